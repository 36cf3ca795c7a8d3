// World-space fields of a segment's surface and its bounding sphere.
#include <gtest/gtest.h>

#include <cmath>

#include "psurf.h"
#include "support/MathAssertions.h"
#include "support/PsurfBuilders.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "support/SurfaceSegment.h"
#include "tnCollision.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnSegmentImp.h"

namespace {

// Checks how GetPsurfGlobals derives world nodes, face normals, a box and a bounding sphere from a
// surface's local nodes, and when it derives them anew. The fixture holds a unit cube shifted to x
// = 10 by its figure's root site. The tests move it or grow its arrays, call again, and read the
// results from the surface and from a four-float sphere, centre first and radius last. A return of
// 0 means the fields were filled, 1 that there was no geometry to use.
constexpr float TOL = 1e-5f;

::testing::AssertionResult at(const float* a, std::initializer_list<float> b)
{
    // Three components are compared, so b must hold at least three values, and a sphere's radius
    // in a[3] needs a check of its own.
    return componentsNear(a, std::data(b), 3, TOL);
}

class PsurfGlobals : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        figure = new tnFigureImp("fig");
        segment = new SurfaceSegment("box", figure, unitCube());
        base = site("base", segment);
        figure->setRootSite(base);
        figure->setBeingRead(0);
        moveTo(10, 0, 0);
    }
    void TearDown() override { tnFigure::destroy(figure); }

    // A figure rooted at a site of its segment sits with that site at the origin: a root site at
    // -p puts the segment at p.
    void moveTo(float x, float y, float z)
    {
        gMatrix m = translation(-x, -y, -z);
        base->setLocation(&m);
    }

    tnFigureImp* figure = nullptr;
    tnSiteImp* base = nullptr;
    SurfaceSegment* segment = nullptr;
};

}  // namespace

TEST_F(PsurfGlobals, WorldNodesNormalsBoxAndSphere)
{
    tnPsurf* s = segment->surface();
    ASSERT_EQ(getpsurffields(s, tnGeometry::DIMENSIONS), 0);
    float sphere[4];
    ASSERT_EQ(GetPsurfGlobals(segment, sphere), 0);
    EXPECT_TRUE(at(sphere, {10.5f, 0.5f, 0.5f}));
    // Half the diagonal of the unit cube: sqrt(1 + 1 + 1) / 2, about 0.866.
    EXPECT_NEAR(sphere[3], std::sqrt(3.0f) / 2, TOL);
    // The surface's own sphere stays in local space; the one handed back is the same sphere moved
    // by 10 along x.
    EXPECT_TRUE(at(s->bsphere, {0.5f, 0.5f, 0.5f}));
    for (int v = 0; v < 8; v++)
        EXPECT_TRUE(at(s->gnodes[v], {s->nodes[v][0] + 10, s->nodes[v][1], s->nodes[v][2]}));
    EXPECT_TRUE(at(s->bbmin, {10, 0, 0}));
    EXPECT_TRUE(at(s->bbmax, {11, 1, 1}));
    EXPECT_TRUE(at(s->localmin, {0, 0, 0}));
    EXPECT_TRUE(at(s->localmax, {1, 1, 1}));
    // A translation turns no normal, so the world normals equal the local ones.
    EXPECT_TRUE(at(s->gfacenormals[0], {0, 0, -1}));
    EXPECT_TRUE(at(s->gfacenormals[5], {1, 0, 0}));
}

TEST_F(PsurfGlobals, RecomputedOnlyAfterAChange)
{
    tnPsurf* s = segment->surface();
    float sphere[4];
    ASSERT_EQ(GetPsurfGlobals(segment, sphere), 0);
    int stamp = s->globaltime;
    // The address is kept to show later that a refresh writes into the same array.
    float (*world)[3] = s->gnodes;
    ASSERT_EQ(GetPsurfGlobals(segment, sphere), 0);
    // Nothing moved between the two calls, so an unchanged stamp shows that the stored fields were
    // reused.
    EXPECT_EQ(s->globaltime, stamp);

    moveTo(0, 5, 0);
    ASSERT_EQ(GetPsurfGlobals(segment, sphere), 0);
    EXPECT_GT(s->globaltime, stamp);
    EXPECT_EQ(s->gnodes, world);  // refreshed in place
    // Node 7 is the corner (1, 1, 1), and 5 along y takes it to (1, 6, 1).
    EXPECT_TRUE(at(s->gnodes[7], {1, 6, 1}));
    EXPECT_TRUE(at(sphere, {0.5f, 5.5f, 0.5f}));
}

TEST_F(PsurfGlobals, SegmentWithoutSurface)
{
    tnSegmentImp* bare = new tnSegmentImp("bare", figure);
    float sphere[4] = {7, 7, 7, 7};
    EXPECT_EQ(GetPsurfGlobals(bare, sphere), 1);
    // The preset 7 survives, since a segment without a surface leaves the result alone.
    EXPECT_EQ(sphere[0], 7);
    EXPECT_EQ(GetPsurfGlobals(nullptr, sphere), 1);
}

TEST_F(PsurfGlobals, FaceOfTwoVerticesHasNoWorldNormal)
{
    // Face 0 is a triangle running counter-clockwise in the plane z = 0, so it faces +z. Face 1
    // has two vertices, which span no plane, and gets a zero normal.
    SurfaceSegment* flat = new SurfaceSegment(
        "flat", figure, buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 1}}));
    float sphere[4];
    ASSERT_EQ(GetPsurfGlobals(flat, sphere), 0);
    EXPECT_TRUE(at(flat->surface()->gfacenormals[1], {0, 0, 0}));
    EXPECT_TRUE(at(flat->surface()->gfacenormals[0], {0, 0, 1}));
}

TEST(PsurfBoundingSphere, MeanAndLargestDistance)
{
    // The centre is the mean of the nodes, ((0 + 4 + 2) / 3, (0 + 0 + 3) / 3) = (2, 1), not the
    // middle of their box, which is (2, 1.5). The distances are sqrt(5), sqrt(5) and 2, and the
    // largest is the radius.
    PsurfPtr s = buildPsurf({{0, 0, 0}, {4, 0, 0}, {2, 3, 0}}, {});
    EXPECT_EQ(getpsurfboundingsphere(s.get()), 1);
    EXPECT_TRUE(at(s->bsphere, {2, 1, 0}));
    EXPECT_NEAR(s->bsphere[3], std::sqrt(5.0f), TOL);

    tnPsurf empty;
    EXPECT_EQ(getpsurfboundingsphere(&empty), 1);
    EXPECT_EQ(empty.bsphere[3], 0);
}

TEST_F(PsurfGlobals, WorldArraysFollowTheCounts)
{
    tnPsurf* s = segment->surface();
    float sphere[4];
    ASSERT_EQ(GetPsurfGlobals(segment, sphere), 0);
    // The surface grows without moving: nodes 8 to 15 a copy of the cube 3 along y, and faces
    // without vertices yet.
    ASSERT_EQ(newnode(s, 8), 8);
    for (int v = 8; v < 16; v++) {
        s->nodes[v][0] = s->nodes[v - 8][0];
        s->nodes[v][1] = s->nodes[v - 8][1] + 3;
        s->nodes[v][2] = s->nodes[v - 8][2];
    }
    // The return value is the index of the first added face, so the new ones are 6 and 7.
    ASSERT_EQ(newface(s, 2), 6);
    ASSERT_EQ(GetPsurfGlobals(segment, sphere), 0);
    for (int v = 8; v < 16; v++)
        EXPECT_TRUE(at(s->gnodes[v], {s->nodes[v][0] + 10, s->nodes[v][1], s->nodes[v][2]})) << v;
    // The location is unchanged here, so the grown counts alone must trigger the refresh: y
    // reaches 1 + 3 = 4.
    EXPECT_TRUE(at(s->bbmax, {11, 4, 1}));
    EXPECT_TRUE(at(s->gfacenormals[7], {0, 0, 0}));
    EXPECT_TRUE(at(s->gfacenormals[5], {1, 0, 0}));

    // Moved after the growth: every node is refreshed inside the arrays.
    moveTo(0, 0, 0);
    ASSERT_EQ(GetPsurfGlobals(segment, sphere), 0);
    EXPECT_TRUE(at(s->gnodes[15], {1, 4, 1}));
}

TEST_F(PsurfGlobals, SurfaceWithoutNodesIsNoGeometry)
{
    SurfaceSegment* empty = new SurfaceSegment("empty", figure, buildPsurf({}, {}));
    float sphere[4] = {7, 7, 7, 7};
    EXPECT_EQ(GetPsurfGlobals(empty, sphere), 1);
    EXPECT_EQ(sphere[0], 7);
    // No world array is made for a surface without nodes.
    EXPECT_EQ(empty->surface()->gnodes, nullptr);
}
