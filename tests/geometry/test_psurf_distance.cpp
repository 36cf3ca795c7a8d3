// Point, line, ray and plane queries against faces.
#include <gtest/gtest.h>

#include <cmath>

#include "PointNear.h"
#include "psurf.h"
#include "support/MathAssertions.h"
#include "support/PsurfBuilders.h"


// Runs the point, line, ray and plane queries on small known faces and checks the return code,
// distance, nearest point and index each one hands back. The return code says which part of the
// face or edge the answer lies on, and its meaning differs from query to query, so each test
// establishes its own set. Where an index is reported, it is a position within the face, and -1
// stands for an answer that is on no particular side or corner. The tests share no state, since
// each builds its own surface.
TEST(PsurfDistance, PointToSquare)
{
    // Result codes: 0 when the point touches the face, 1 when it is over the interior, 2 when a
    // side is nearest, 3 when a corner is nearest.
    struct Case {
        const char* name;
        Point point;
        int result;
        // Unsigned: the point at z = -3 is expected at distance 3.
        float distance;
        Point nearest;
        // A corner number for result 3 and a side number for result 2, where side k runs from
        // vertex k to the next one; the side x = 0 is therefore 3, closing the loop from vertex 3
        // to vertex 0.
        int index;
    };
    // For example, (-1, -1, 0.5) is nearest to corner (0, 0, 0), at sqrt(1 + 1 + 0.25) = 1.5, and
    // (-2, 0.5, 2) is nearest to (0, 0.5, 0), at sqrt(4 + 4).
    const Case cases[] = {
        {"above the centre", {0.5f, 0.5f, 2}, 1, 2, {0.5f, 0.5f, 0}, -1},
        {"touching", {0.5f, 0.5f, 0.00005f}, 0, 0.00005f, {0.5f, 0.5f, 0}, -1},
        {"below", {0.25f, 0.5f, -3}, 1, 3, {0.25f, 0.5f, 0}, -1},
        {"beyond a corner", {-1, -1, 0.5f}, 3, 1.5f, {0, 0, 0}, 0},
        {"beyond the far corner", {2, 3, 0}, 3, std::sqrt(5.0f), {1, 1, 0}, 2},
        {"beyond a side", {0.5f, -1, 0}, 2, 1, {0.5f, 0, 0}, 0},
        {"beyond the left side, raised", {-2, 0.5f, 2}, 2, std::sqrt(8.0f), {0, 0.5f, 0}, 3},
    };
    PsurfPtr s = unitSquare();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The -1 here and the 99 below are values no case expects, so an output left unwritten
        // fails the checks.
        float point[3] = {c.point[0], c.point[1], c.point[2]}, dist = -1, nearest[3];
        int index = 99;
        EXPECT_EQ(pt_to_face_distance(s.get(), 0, point, &dist, nearest, &index), c.result);
        EXPECT_NEAR(dist, c.distance, TOL);
        EXPECT_TRUE(at(nearest, {c.nearest[0], c.nearest[1], c.nearest[2]}));
        EXPECT_EQ(index, c.index);
    }
    float p[3] = {0, 0, 1}, dist, nearest[3];
    int index;
    // The square has only face 0, so face number 1 is refused with -1.
    EXPECT_EQ(pt_to_face_distance(s.get(), 1, p, &dist, nearest, &index), -1);
}

// Code 0 means the start a is nearest, 1 the end b, and 2 a point strictly between them.
TEST(PsurfDistance, PointToEdge)
{
    float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, dist, nearest[3];
    float before[3] = {-1, 1, 0}, after[3] = {3, 0, 0}, between[3] = {1, 2, 0};
    EXPECT_EQ(pt_to_edge_distance(before, a, b, &dist, nearest), 0);
    EXPECT_NEAR(dist, std::sqrt(2.0f), TOL);
    EXPECT_EQ(pt_to_edge_distance(after, a, b, &dist, nearest), 1);
    EXPECT_TRUE(at(nearest, {2, 0, 0}));
    EXPECT_EQ(pt_to_edge_distance(between, a, b, &dist, nearest), 2);
    EXPECT_NEAR(dist, 2, TOL);
    EXPECT_TRUE(at(nearest, {1, 0, 0}));
}

// Same codes as for a point. The line is infinite, so the height 5 of its given point does not
// affect the distance of 1.
TEST(PsurfDistance, LineToEdge)
{
    float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, up[3] = {0, 0, 1}, dist, nearest[3];
    float across[3] = {0.5f, 1, 5}, past[3] = {2, 1, 0};
    EXPECT_EQ(line_to_edge_distance(across, up, a, b, &dist, nearest), 2);
    EXPECT_NEAR(dist, 1, TOL);
    EXPECT_TRUE(at(nearest, {0.5f, 0, 0}));
    // Clamped to the end; the distance is still measured to the line's foot of the common normal.
    EXPECT_EQ(line_to_edge_distance(past, up, a, b, &dist, nearest), 1);
    EXPECT_TRUE(at(nearest, {1, 0, 0}));
    // The line's foot is (2, 1, 0) and the clamped point (1, 0, 0), giving sqrt(1 + 1) rather than
    // the perpendicular distance 1.
    EXPECT_NEAR(dist, std::sqrt(2.0f), TOL);
}

TEST(PsurfDistance, LineToSquare)
{
    PsurfPtr s = unitSquare();
    float dist, nearest[3];
    int index = 99;
    float through[3] = {0.5f, 0.5f, 3}, down[3] = {0, 0, -1};
    EXPECT_EQ(line_to_face_distance(s.get(), 0, through, down, &dist, nearest, &index), 1);
    // When the line passes through the face, the distance runs from the line's given point to the
    // hit: from z = 3 down to 0.
    EXPECT_NEAR(dist, 3, TOL);
    EXPECT_TRUE(at(nearest, {0.5f, 0.5f, 0}));
    EXPECT_EQ(index, -1);

    float outside[3] = {3, 0.5f, 1}, up[3] = {0, 0, 1};
    EXPECT_EQ(line_to_face_distance(s.get(), 0, outside, up, &dist, nearest, &index), 2);
    EXPECT_NEAR(dist, 2, TOL);
    EXPECT_EQ(index, 1);

    // Parallel to the plane: only the edges are measured, and the answer stays finite.
    float above[3] = {0.5f, 0.5f, 1}, along[3] = {1, 0, 0};
    // Sides 1 and 3 both pass at distance 1 under the line and the lower number is reported; sides
    // 0 and 2 are farther, at sqrt(1.25).
    EXPECT_EQ(line_to_face_distance(s.get(), 0, above, along, &dist, nearest, &index), 2);
    EXPECT_NEAR(dist, 1, TOL);
    EXPECT_EQ(index, 1);
    // Sides 0 and 2 run parallel to this line, so they have no single common normal to solve for.
    EXPECT_TRUE(std::isfinite(nearest[0]) && std::isfinite(nearest[1]));
}

// Code 1 is a hit inside the face, -1 a plane that lies behind the ray's start, and 0 either a
// parallel ray or a hit outside the face.
TEST(PsurfDistance, Rays)
{
    PsurfPtr s = unitSquare();
    float below[3] = {0.5f, 0.25f, -1}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    float sideways[3] = {1, 0, 0}, far[3] = {5, 5, -1}, hit[3] = {9, 9, 9};
    EXPECT_EQ(rayfaceintersection(hit, below, up, s.get(), 0), 1);
    EXPECT_TRUE(at(hit, {0.5f, 0.25f, 0}));
    EXPECT_EQ(rayfaceintersection(hit, below, down, s.get(), 0), -1);
    // The first call overwrote the marker, so it is set again before the parallel case.
    hit[0] = 9;
    EXPECT_EQ(rayfaceintersection(hit, below, sideways, s.get(), 0), 0);
    EXPECT_EQ(hit[0], 9);  // not written when parallel
    EXPECT_EQ(rayfaceintersection(hit, far, up, s.get(), 0), 0);
    EXPECT_TRUE(at(hit, {5, 5, 0}));  // written when the plane is met outside the face
}

// Code 0 means the plane cuts the face; 1 means the face lies wholly on one side, and the index
// then names the nearest vertex.
TEST(PsurfDistance, Planes)
{
    PsurfPtr s = unitSquare();
    float point[3], dist = -1;
    int index = 99;
    float middle[3] = {0.5f, 0, 0}, xAxis[3] = {1, 0, 0};
    EXPECT_EQ(plane_to_face_distance(s.get(), 0, middle, xAxis, &dist, point, &index), 0);
    // The plane x = 0.5 crosses the sides at (0.5, 0, 0) and (0.5, 1, 0); the expected point is
    // halfway between.
    EXPECT_TRUE(at(point, {0.5f, 0.5f, 0}));
    EXPECT_EQ(dist, 0);
    EXPECT_EQ(index, -1);

    float high[3] = {2, 2, 1}, tilted[3];
    float k = 1 / std::sqrt(3.0f);
    // Scaled by k, the normal has length 1. Vertex 2 is then 3k = sqrt(3) from the plane, against
    // 5k for vertex 0.
    tilted[0] = tilted[1] = tilted[2] = k;
    EXPECT_EQ(plane_to_face_distance(s.get(), 0, high, tilted, &dist, point, &index), 1);
    EXPECT_EQ(index, 2);
    EXPECT_NEAR(dist, std::sqrt(3.0f), 1e-4f);
    EXPECT_TRUE(at(point, {1, 1, 0}));

    float level[3] = {0, 0, 2}, zAxis[3] = {0, 0, 1};
    EXPECT_EQ(plane_to_face_distance(s.get(), 0, level, zAxis, &dist, point, &index), 1);
    EXPECT_EQ(index, 0);  // ties: the first vertex
    EXPECT_NEAR(dist, 2, TOL);
}

TEST(PsurfDistance, InsideTestIsForConvexFaces)
{
    PsurfPtr s = concaveHexagon();
    // Only the square where the planes of the notch's two edges meet is accepted.
    float corner[3] = {0.5f, 0.5f, 0}, inLeg[3] = {1.5f, 0.5f, 0}, inArm[3] = {0.5f, 1.5f, 0};
    EXPECT_EQ(ptinface(s.get(), 0, corner), 1);
    EXPECT_EQ(ptinface(s.get(), 0, inLeg), 0);
    EXPECT_EQ(ptinface(s.get(), 0, inArm), 0);
    // A face number that does not exist gives 0, the same answer as a point outside.
    EXPECT_EQ(ptinface(s.get(), 3, corner), 0);
}

TEST(PsurfDistance, ClippingPlanesAndBox)
{
    PsurfPtr s = unitCube();
    // The translation sits in the last row, so the cube's x range 0 to 1 becomes 10 to 11.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}};
    float origin[3] = {0, 0, 0}, x[3] = {1, 0, 0};
    // Both start inside the cube's range, so the call has to move each of them for the checks to
    // pass.
    float nearValue = 10.5f, farValue = 10.5f;
    EXPECT_EQ(psurfclippingplanes(s.get(), m, origin, x, &nearValue, &farValue), 1);
    EXPECT_EQ(nearValue, 10);
    EXPECT_EQ(farValue, 11);
    float min[3], max[3];
    EXPECT_EQ(psurfbbox(s.get(), m, min, max), 1);
    EXPECT_TRUE(at(min, {10, 0, 0}));
    EXPECT_TRUE(at(max, {11, 1, 1}));

    // With no nodes there is no extent to report, and both functions return 0.
    tnPsurf empty;
    EXPECT_EQ(psurfclippingplanes(&empty, m, origin, x, &nearValue, &farValue), 0);
    EXPECT_EQ(psurfbbox(&empty, m, min, max), 0);
}
