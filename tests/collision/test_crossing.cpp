// The surface crossing test: nodes inside and edges through the other surface taken as convex.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "psurf.h"
#include "support/CollisionBodies.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "tnCollision.h"

namespace {

const char* const TOO_LARGE = "geometry too large for collision detection algorithm";

class Crossing : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }

    // A body of one segment with the surface, at world.
    SurfaceSegment* solo(PsurfPtr surface, const gMatrix& world = gMatrix())
    {
        bodies.push_back(std::make_unique<Body>("b" + std::to_string(bodies.size()), world));
        return bodies.back()->add("s", std::move(surface));
    }
    static gMatrix at(const SurfaceSegment* s) { return globalOf(const_cast<SurfaceSegment*>(s)); }

    std::vector<std::unique_ptr<Body>> bodies;
};

}  // namespace

TEST_F(Crossing, NestedCubesMeetByTheNodeTestOfTheInnerOne)
{
    // Turned and moved so that the test really runs in the frame of the surface tested against.
    gMatrix world = transform(0.3f, -0.4f, 1.1f, 5, -2, 7);
    SurfaceSegment* big = solo(box({0, 0, 0}, {10, 10, 10}), world);
    SurfaceSegment* small = solo(box({4, 4, 4}, {6, 6, 6}), world);
    EXPECT_EQ(CheckCollision(small, big, nullptr, 0), 1);
    EXPECT_EQ(CheckCollision(big, small, nullptr, 0), 1);
    EXPECT_EQ(nodes_in_convex(small, big, at(small), at(big)), 1);
    EXPECT_EQ(nodes_in_convex(big, small, at(big), at(small)), 0);
    EXPECT_EQ(edges_cross_convex(big, small, at(big), at(small), nullptr, 0), 0);
}

TEST_F(Crossing, PlusSignMeetsOnlyThroughAnEdge)
{
    SurfaceSegment* bar = solo(box({-3, -0.5f, -0.5f}, {3, 0.5f, 0.5f}));
    SurfaceSegment* cross = solo(box({-0.3f, -3, -0.2f}, {0.3f, 3, 0.2f}));
    EXPECT_EQ(CheckCollision(bar, cross, nullptr, 0), 1);
    EXPECT_EQ(nodes_in_convex(bar, cross, at(bar), at(cross)), 0);
    EXPECT_EQ(nodes_in_convex(cross, bar, at(cross), at(bar)), 0);
    EXPECT_EQ(edges_cross_convex(bar, cross, at(bar), at(cross), nullptr, 0), 0);
    EXPECT_EQ(edges_cross_convex(cross, bar, at(cross), at(bar), nullptr, 0), 1);

    // Lifted clear of the bar: the boxes still overlap in x and y but nothing meets.
    bodies[1]->place(translation(0, 0, 0.75f));
    EXPECT_EQ(CheckCollision(bar, cross, nullptr, 0), 0);
}

TEST_F(Crossing, BoxesApartAreRejected)
{
    SurfaceSegment* a = solo(box({0, 0, 0}, {1, 1, 1}));
    SurfaceSegment* b = solo(box({0, 0, 0}, {1, 1, 1}), translation(1.5f, 0, 0));
    EXPECT_EQ(CheckCollision(a, b, nullptr, 0), 0);
    bodies[1]->place(translation(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(CheckCollision(a, b, nullptr, 0), 1);
}

TEST_F(Crossing, ConcaveSurfaceIsTakenAsTheHullOfItsPlanes)
{
    PsurfPtr l = lPrism();
    ASSERT_EQ(getpsurffields(l.get(), tnGeometry::FACE_NORMAL | tnGeometry::FACE_VERTEX), 0u);
    struct Case {
        Point p;
        int inside;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, 1},
        // Inside the L, beyond the plane of an inner face (x = 1 or y = 1).
        {{1.5f, 0.5f, 0.5f}, 0},
        {{0.5f, 1.5f, 0.5f}, 0},
        {{1.5f, 1.5f, 0.5f}, 0},
        {{0.5f, 0.5f, 1.5f}, 0},
        {{1, 1, 1}, 1},  // on the planes counts as inside
    };
    for (const Case& c : cases) {
        Point p = c.p;
        EXPECT_EQ(point_in_convex(p.data(), l.get()), c.inside) << p[0] << " " << p[1] << " " << p[2];
    }

    // A small cube in the arm of the L beyond that plane: no node inside.
    SurfaceSegment* prism = solo(lPrism());
    SurfaceSegment* cube = solo(box({1.4f, 0.4f, 0.4f}, {1.6f, 0.6f, 0.6f}));
    EXPECT_EQ(nodes_in_convex(cube, prism, at(cube), at(prism)), 0);
}

TEST_F(Crossing, FacesWithoutAPlaneTakeNoPart)
{
    // A two-vertex face with a normal that would reject every point were it read, and a surface
    // whose only face spans nothing.
    PsurfPtr cube = buildPsurf(cubeNodes(), {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 7}});
    ASSERT_EQ(getpsurffields(cube.get(), tnGeometry::FACE_VERTEX) & tnGeometry::FACE_VERTEX, 0u);
    getpsurffields(cube.get(), tnGeometry::FACE_NORMAL);
    cube->facenormals[6][0] = cube->facenormals[6][1] = cube->facenormals[6][2] = -1;
    float centre[3] = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(point_in_convex(centre, cube.get()), 1);

    PsurfPtr stick = buildPsurf({{0, 0, 0}, {1, 1, 1}}, {{0, 1}});
    getpsurffields(stick.get(), tnGeometry::FACE_NORMAL);
    EXPECT_EQ(point_in_convex(centre, stick.get()), 0);
    tnPsurf none;
    EXPECT_EQ(point_in_convex(centre, &none), 0);
}

TEST_F(Crossing, SurfaceWithoutFacesIsNeverEnteredButItsNodesStillHit)
{
    SurfaceSegment* cloud = solo(buildPsurf({{0.5f, 0.5f, 0.5f}, {5, 5, 5}}, {}));
    SurfaceSegment* cube = solo(box({0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(nodes_in_convex(cube, cloud, at(cube), at(cloud)), 0);
    EXPECT_EQ(nodes_in_convex(cloud, cube, at(cloud), at(cube)), 1);
    EXPECT_EQ(CheckCollision(cube, cloud, nullptr, 0), 1);
}

TEST_F(Crossing, EdgeTestAsksForTheFieldsItReads)
{
    // Fresh surfaces: no face normals, no edges until the edge test asks for them.
    SurfaceSegment* bar = solo(box({-3, -0.5f, -0.5f}, {3, 0.5f, 0.5f}));
    SurfaceSegment* cross = solo(box({-0.3f, -3, -0.2f}, {0.3f, 3, 0.2f}));
    ASSERT_EQ(bar->surface()->facenormals, nullptr);
    EXPECT_EQ(edges_cross_convex(cross, bar, at(cross), at(bar), nullptr, 0), 1);
}

TEST_F(Crossing, CallersBufferLimitsTheCrossingsOfAnEdge)
{
    SurfaceSegment* cube = solo(box({0, 0, 0}, {1, 1, 1}));
    // Every edge of the long triangle crosses two face planes of the cube, or none.
    SurfaceSegment* through = solo(buildPsurf({{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {2, 0.5f, 0.6f}},
                                              {{0, 1, 2}}));
    // Its edges from the inner node cross one plane each.
    SurfaceSegment* half = solo(buildPsurf({{0.5f, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {2, 0.5f, 0.6f}},
                                           {{0, 1, 2}}));
    void* slots[4] = {};
    MessageCapture messages;
    EXPECT_EQ(edges_cross_convex(half, cube, at(half), at(cube), slots, 3), 1);
    EXPECT_TRUE(messages.errors().empty());
    EXPECT_EQ(edges_cross_convex(through, cube, at(through), at(cube), slots, 3), 0);
    EXPECT_EQ(messages.errors(), std::vector<std::string>{TOO_LARGE});

    messages.clear();
    EXPECT_EQ(edges_cross_convex(through, cube, at(through), at(cube), slots, 4), 1);
    EXPECT_EQ(edges_cross_convex(through, cube, at(through), at(cube), nullptr, 0), 1);
    EXPECT_TRUE(messages.errors().empty());

    // The overflowing edge test gives 0, and the reverse tests go on and find the pair.
    EXPECT_EQ(CheckCollision(through, cube, slots, 3), 1);
    EXPECT_EQ(messages.errors().size(), 1u);
}

TEST_F(Crossing, BufferOfFewerThanTwoSlotsIsRefusedUntouched)
{
    SurfaceSegment* cube = solo(box({0, 0, 0}, {1, 1, 1}));
    SurfaceSegment* half = solo(buildPsurf({{0.5f, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {2, 0.5f, 0.6f}},
                                           {{0, 1, 2}}));
    for (int size : {-1, 0, 1}) {
        int mark = 0;
        void* slots[4] = {&mark, &mark, &mark, &mark};
        MessageCapture messages;
        EXPECT_EQ(edges_cross_convex(half, cube, at(half), at(cube), slots, size), 0) << size;
        EXPECT_EQ(messages.errors(), std::vector<std::string>{TOO_LARGE}) << size;
        for (void* slot : slots)
            EXPECT_EQ(slot, &mark) << size;
    }
}

TEST(CrossingOrder, ByParameterSmallestFirst)
{
    crossing low{{0, 0, 0}, 0.25f}, high{{0, 0, 0}, 0.75f}, same{{1, 1, 1}, 0.25f};
    crossing* a = &low;
    crossing* b = &high;
    crossing* c = &same;
    EXPECT_EQ(compare_crossings(&a, &b), -1);
    EXPECT_EQ(compare_crossings(&b, &a), 1);
    EXPECT_EQ(compare_crossings(&a, &c), 0);
}
