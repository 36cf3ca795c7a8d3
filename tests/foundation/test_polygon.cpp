/*
 * Checks the geometry routines on shapes simple enough to work out by hand. The polygon tests
 * share a unit square whose edge planes are computed before each test and then fed to the inside
 * test and the nearest-feature search. The remaining tests call the edge, plane, line, box and
 * axis routines directly with their own data. Result codes are checked along with the coordinates,
 * since the code tells which kind of feature or special case was met.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tnPolygon.h"

namespace {

// The unit square in the plane z = 0, counter-clockwise seen from +z.
class UnitSquare : public ::testing::Test {
protected:
    const float verts[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const float normal[3] = {0, 0, 1};
    float planes[4][4];

    void SetUp() override { computepolyeqns(4, verts, normal, planes); }

    // Fills the outputs with -1 before the call, so a test can tell what distancetopolygon wrote
    // from what it left alone. The result is 0 for a point on the polygon, 1 for one that projects
    // onto the face, 2 when an edge is nearest and 3 when a vertex is.
    int nearest(float x, float y, float z)
    {
        const float p[3] = {x, y, z};
        dist = -1;
        closest[0] = closest[1] = closest[2] = -1;
        feature = -1;
        return distancetopolygon(p, 4, verts, normal, planes, &dist, closest, &feature);
    }
    float dist;
    float closest[3];
    short feature;
};

TEST_F(UnitSquare, EdgePlanesPointInwards)
{
    // Plane i belongs to the edge ending at vertex i: plane 1 is the edge y = 0 from (0,0) to (1,0).
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {-1, 0, 0, -1}, {0, -1, 0, -1}};
    // The fourth number is the normal's dot product with a point of the edge, to be subtracted:
    // for plane 2, (-1, 0, 0, -1), a point at x = 0.25 gives -0.25 + 1 = 0.75, positive and
    // therefore inside.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(planes[i][k], expected[i][k]) << i << ' ' << k;
}

TEST_F(UnitSquare, InsideTestCountsTheBorderAsInside)
{
    struct {
        float x, y;
        int inside;
    } cases[] = {{0.5f, 0.5f, 1}, {0, 0.5f, 1}, {1, 1, 1}, {1.01f, 0.5f, 0},
                 {0.5f, -0.01f, 0}, {-1, -1, 0}, {0.5f, 2, 0}};
    for (const auto& c : cases) {
        const float p[3] = {c.x, c.y, 3};  // height along the normal does not matter
        EXPECT_EQ(ptinpoly(4, planes, p), c.inside) << c.x << ' ' << c.y;
    }
}

TEST_F(UnitSquare, PointAboveTheFaceProjectsOntoIt)
{
    EXPECT_EQ(nearest(0.5f, 0.5f, 2), 1);
    // The face distance is signed and negative on the side the normal points to: z = 2 gives -2,
    // and z = -3 below gives 3.
    EXPECT_FLOAT_EQ(dist, -2);
    EXPECT_FLOAT_EQ(closest[0], 0.5f);
    EXPECT_FLOAT_EQ(closest[1], 0.5f);
    EXPECT_FLOAT_EQ(closest[2], 0);
    EXPECT_EQ(feature, -1);  // not written for the face
    EXPECT_EQ(nearest(0.25f, 0.75f, -3), 1);
    EXPECT_FLOAT_EQ(dist, 3);
}

TEST_F(UnitSquare, PointOnTheFaceLiesOnThePolygon)
{
    EXPECT_EQ(nearest(0.5f, 0.5f, 0), 0);
    EXPECT_FLOAT_EQ(dist, 0);
    // The search allows a small tolerance: 0.00005 off the plane still counts as on it, 0.0002
    // does not.
    EXPECT_EQ(nearest(0.5f, 0.5f, 5e-5f), 0);
    EXPECT_EQ(nearest(0.5f, 0.5f, 2e-4f), 1);
}

TEST_F(UnitSquare, PointBesideAnEdgeFindsTheEdge)
{
    EXPECT_EQ(nearest(2, 0.5f, 0), 2);
    EXPECT_FLOAT_EQ(dist, 1);
    // Edge features are numbered by the vertex they start from, whereas the edge planes go by the
    // vertex they end at: this edge is feature 1 but plane 2.
    EXPECT_EQ(feature, 1);  // the edge from (1, 0) to (1, 1)
    EXPECT_FLOAT_EQ(closest[0], 1);
    EXPECT_FLOAT_EQ(closest[1], 0.5f);
    EXPECT_EQ(nearest(0.5f, -3, 4), 2);
    // The nearest point is (0.5, 0, 0), so the offset is (0, -3, 4) and its length 5.
    EXPECT_FLOAT_EQ(dist, 5);  // unsigned, measured from the point itself
    EXPECT_EQ(feature, 0);
}

TEST_F(UnitSquare, PointOffACornerFindsTheVertex)
{
    // Each point lies beyond two adjacent edges at once, so the corner they share is nearest:
    // (-0.5, 1.5) is left of x = 0 and above y = 1, which gives vertex 3 at (0, 1).
    struct {
        float x, y;
        short vertex;
    } cases[] = {{2, 2, 2}, {-1, -1, 0}, {3, -1, 1}, {-0.5f, 1.5f, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(nearest(c.x, c.y, 0), 3) << c.x << ' ' << c.y;
        EXPECT_EQ(feature, c.vertex) << c.x << ' ' << c.y;
        EXPECT_FLOAT_EQ(closest[0], verts[c.vertex][0]);
        EXPECT_FLOAT_EQ(closest[1], verts[c.vertex][1]);
    }
    nearest(2, 2, 0);
    EXPECT_FLOAT_EQ(dist, std::sqrt(2.0f));
}

TEST(Edge, FootIsClampedToTheEnds)
{
    // The result tells where the foot fell: 0 for clamped to a, 1 for clamped to b, 2 for on the
    // edge. The point (5, 4, 0) projects to x = 5, is pulled back to x = 2 and so lies 5 away (3
    // across, 4 up). A foot exactly on an end, as for (2, 3, 0), is not clamped and still gives 2.
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
    struct {
        float p[3];
        int result;
        float foot[3];
        float dist;
    } cases[] = {{{5, 4, 0}, 1, {2, 0, 0}, 5},
                 {{-3, 0, 4}, 0, {0, 0, 0}, 5},
                 {{0.5f, 1, 0}, 2, {0.5f, 0, 0}, 1},
                 {{2, 3, 0}, 2, {2, 0, 0}, 3}};
    for (const auto& c : cases) {
        float dist, foot[3];
        EXPECT_EQ(distancetoedge(c.p, a, b, &dist, foot), c.result) << c.p[0];
        EXPECT_FLOAT_EQ(dist, c.dist);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(foot[k], c.foot[k]);
    }
}

TEST(PlaneLine, MeetsThePlaneOrReportsParallel)
{
    // The normal has length 2 on purpose of the check that it need not be a unit vector. The plane
    // is z = 3, so the line reaches it after three steps of d: (1, 2, 0) + 3 * (1, 1, 1) = (4, 5,
    // 3).
    const float n[3] = {0, 0, 2}, p[3] = {7, 7, 3}, l[3] = {1, 2, 0};
    const float d[3] = {1, 1, 1};
    float out[3] = {-9, -9, -9};
    EXPECT_EQ(planelineint(out, n, p, l, d), 1);
    EXPECT_FLOAT_EQ(out[0], 4);
    EXPECT_FLOAT_EQ(out[1], 5);
    EXPECT_FLOAT_EQ(out[2], 3);
    // At right angles to n, so the line runs parallel to the plane; the result is 0 and the output
    // keeps its old contents.
    const float flat[3] = {1, -1, 0};
    float untouched[3] = {-9, -9, -9};
    EXPECT_EQ(planelineint(untouched, n, p, l, flat), 0);
    EXPECT_EQ(untouched[0], -9);
    EXPECT_EQ(untouched[2], -9);
}

TEST(CommonNormal, SkewLinesMeetTheirCommonPerpendicular)
{
    const float p1[3] = {0, 0, 0}, d1[3] = {1, 0, 0};
    const float p2[3] = {0, 1, 5}, d2[3] = {0, 0, 1};
    float pa[3], pb[3], n[3];
    EXPECT_EQ(commonnormal(pa, pb, n, p1, d1, p2, d2), 0);
    // The normal follows the cross product of d1 and d2, here (0, -1, 0), so its sign depends on
    // the order of the lines and it need not point from the first line to the second.
    const float expectA[3] = {0, 0, 0}, expectB[3] = {0, 1, 0}, expectN[3] = {0, -1, 0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(pa[k], expectA[k]);
        EXPECT_FLOAT_EQ(pb[k], expectB[k]);
        EXPECT_FLOAT_EQ(n[k], expectN[k]);
    }
}

TEST(CommonNormal, ObliqueLinesGiveTheClosestPoints)
{
    // Line 1 along x through (0, 0, 0); line 2 through (3, 2, 4) along (1, 0, 1) crosses the plane
    // y = 2 above the x axis at (-1, 2, 0).
    const float p1[3] = {0, 0, 0}, d1[3] = {2, 0, 0};
    // Neither direction has unit length, so a routine that took its line parameters for distances
    // would miss these points.
    const float p2[3] = {3, 2, 4}, d2[3] = {1, 0, 1};
    float pa[3], pb[3], n[3];
    EXPECT_EQ(commonnormal(pa, pb, n, p1, d1, p2, d2), 0);
    EXPECT_NEAR(pa[0], -1, 1e-6);
    EXPECT_NEAR(pa[1], 0, 1e-6);
    EXPECT_NEAR(pa[2], 0, 1e-6);
    EXPECT_NEAR(pb[0], -1, 1e-6);
    EXPECT_NEAR(pb[1], 2, 1e-6);
    EXPECT_NEAR(pb[2], 0, 1e-6);
}

TEST(CommonNormal, ParallelLinesGiveTheNearestPointOfTheSecondLine)
{
    const float p1[3] = {1, 0, 0}, d1[3] = {1, 0, 0};
    // Opposite in direction and twice as long, yet still parallel. With no unique perpendicular,
    // the result is 1, the normal is zero, pa is p1 itself and pb is the foot of p1 on the second
    // line, (1, 3, 0).
    const float p2[3] = {5, 3, 0}, d2[3] = {-2, 0, 0};
    float pa[3], pb[3], n[3];
    EXPECT_EQ(commonnormal(pa, pb, n, p1, d1, p2, d2), 1);
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(n[1], 0);
    EXPECT_EQ(n[2], 0);
    EXPECT_FLOAT_EQ(pa[0], 1);
    EXPECT_FLOAT_EQ(pa[1], 0);
    EXPECT_FLOAT_EQ(pb[0], 1);
    EXPECT_FLOAT_EQ(pb[1], 3);
    EXPECT_FLOAT_EQ(pb[2], 0);
}

TEST(Boxes, OverlapOnAllThreeAxes)
{
    const float aMin[3] = {0, 0, 0}, aMax[3] = {1, 1, 1};
    struct {
        float bMin[3], bMax[3];
        int overlap;
    } cases[] = {{{0.5f, 0.5f, 0.5f}, {2, 2, 2}, 1},     // corners overlap
                 {{1, 0, 0}, {2, 1, 1}, 1},              // share a face
                 {{-1, -1, -1}, {3, 3, 3}, 1},           // b encloses a
                 {{0.2f, 0.2f, 0.2f}, {0.4f, 0.4f, 0.4f}, 1},  // a encloses b
                 {{0, 0, 1.5f}, {1, 1, 2}, 0},           // apart on z only
                 {{-2, 0, 0}, {-0.1f, 1, 1}, 0}};        // apart on x
    for (const auto& c : cases) {
        EXPECT_EQ(bbox_int_p(aMin, aMax, c.bMin, c.bMax), c.overlap) << c.bMin[0] << ' ' << c.bMin[2];
        // Swapping the boxes must not change the answer.
        EXPECT_EQ(bbox_int_p(c.bMin, c.bMax, aMin, aMax), c.overlap);
    }
}

TEST(ClosestAxis, PicksTheMostParallelRowAndTurnsTheDirectionAlongIt)
{
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The dot products with the three rows are 0, -0.9 and 0.1. Row 1 has the largest size, and as
    // its product is negative the whole vector is negated in place.
    float v[3] = {0, -0.9f, 0.1f};
    EXPECT_EQ(closestaxis(identity, v), 1);
    EXPECT_FLOAT_EQ(v[0], 0);
    EXPECT_FLOAT_EQ(v[1], 0.9f);
    EXPECT_FLOAT_EQ(v[2], -0.1f);

    // On a tie the earlier row wins, here and in the next case.
    float ties[3] = {1, 1, 1};
    EXPECT_EQ(closestaxis(identity, ties), 0);
    float yz[3] = {0, -1, 1};
    EXPECT_EQ(closestaxis(identity, yz), 1);
    EXPECT_FLOAT_EQ(yz[1], 1);
    float zOnly[3] = {0.1f, 0.2f, 0.5f};
    EXPECT_EQ(closestaxis(identity, zOnly), 2);
    EXPECT_FLOAT_EQ(zOnly[0], 0.1f);

    // A frame turned a quarter about z: its x axis is world y.
    const float turned[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 5, 5, 1}};
    // The products are -2 with row 0 and -0.1 with row 1, so row 0 wins and the vector is flipped.
    // The fourth row, 5 5 5, has no part in the choice.
    float alongY[3] = {0.1f, -2, 0};
    EXPECT_EQ(closestaxis(turned, alongY), 0);
    EXPECT_FLOAT_EQ(alongY[1], 2);
}

}  // namespace
