// Composite edits: extruding nodes, edges and faces, triangulating and dividing faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PointNear.h"
#include "psurf.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"

namespace {

bool contains(const std::vector<int>& list, int v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

// After compaction: the surface is closed, convex where it should be and wound outward.
void expectClosedOutward(tnPsurf* s, bool convex)
{
    // The capture has to exist before the checking calls, because their findings are read back
    // from it as messages and not from return values.
    MessageCapture messages;
    zappsurf(s, 1, -1, -1);
    checkpsurf(s);
    verifypsurf(s);
    convexpsurf(s);
    // The streamed text is evaluated when the assertion fails and not otherwise, so indexing
    // element 0 is never reached with an empty list.
    EXPECT_TRUE(messages.errors().empty()) << messages.errors()[0];
    // convexpsurf runs for either kind of surface, but its warnings count as failures just where
    // the caller promises a convex result. Errors fail the test in both cases.
    if (convex) {
        EXPECT_TRUE(messages.warnings().empty()) << messages.warnings()[0];
    }
    for (int f = 0; f < s->nfaces; f++)
        EXPECT_EQ(fixfaceorientation(s, f), 0) << "face " << f;
}

}  // namespace

TEST(PsurfExtrude, ExtrudeFaceOfACube)
{
    PsurfPtr cube = unitCube();
    EXPECT_EQ(extrudeface(cube.get(), 1, 1.0f), 1);  // the top, +z
    // Four new nodes follow the cube's eight, giving 12, and four side faces follow its six,
    // giving 10. The extruded face keeps number 1 and is moved onto the new nodes, which lie at z
    // = 1 + 1 = 2.
    EXPECT_EQ(cube->nnodes, 12);
    EXPECT_EQ(cube->nfaces, 10);
    EXPECT_EQ(faceNodes(*cube, 1), (std::vector<int>{8, 9, 10, 11}));
    EXPECT_TRUE(at(cube->nodes[8], {0, 0, 2}));
    EXPECT_TRUE(at(cube->nodes[10], {1, 1, 2}));
    // One side quadrilateral per edge, wound like the face it came from.
    EXPECT_EQ(faceNodes(*cube, 6), (std::vector<int>{4, 5, 9, 8}));
    // New nodes are numbered in the corner order of the face, not by the old node numbers: 8
    // stands above 4 and 9 above 5, but 10 stands above 7 and 11 above 6.
    EXPECT_EQ(faceNodes(*cube, 9), (std::vector<int>{6, 4, 8, 11}));
    EXPECT_EQ(cube->faceattributes[6], 0);
    expectClosedOutward(cube.get(), true);
}

TEST(PsurfExtrude, ExtrudeNodeOfACubeCorner)
{
    PsurfPtr cube = unitCube();
    // Each of the three edges at the corner is cut 0.25 from it, at 1 - 0.25 = 0.75, which gives 8
    // + 3 nodes and 6 + 3 faces. Node 7 itself is then raised by 0.5 along the diagonal (1, 1, 1).
    EXPECT_EQ(extrudenode(cube.get(), 7, 0.25f, 0.5f), 1);
    EXPECT_EQ(cube->nnodes, 11);
    EXPECT_EQ(cube->nfaces, 9);
    std::vector<std::array<float, 3>> made;
    for (int v = 8; v < 11; v++)
        made.push_back({cube->nodes[v][0], cube->nodes[v][1], cube->nodes[v][2]});
    // Sorting makes the test independent of the order in which the edges are cut. Arrays compare
    // by x, then y, then z, so the cut on the edge along x comes first.
    std::sort(made.begin(), made.end());
    EXPECT_TRUE(at(made[0].data(), {0.75f, 1, 1}));
    EXPECT_TRUE(at(made[1].data(), {1, 0.75f, 1}));
    EXPECT_TRUE(at(made[2].data(), {1, 1, 0.75f}));
    // A step of 0.5 along the unit diagonal adds 0.5 / 1.732 = 0.289 to each coordinate, so the
    // corner ends near 1.289.
    float out = 1 + 0.5f / std::sqrt(3.0f);
    EXPECT_TRUE(at(cube->nodes[7], {out, out, out}));
    int triangles = 0;
    for (int f = 0; f < cube->nfaces; f++) {
        std::vector<int> list = faceNodes(*cube, f);
        // Exactly three triangles may hold the raised node. A cube face that still named node 7
        // would fail the size check or push the count past three.
        if (contains(list, 7)) {
            EXPECT_EQ(list.size(), 3u);
            triangles++;
        }
    }
    EXPECT_EQ(triangles, 3);
    // The spike rises above the planes of the three faces around it, which leaves dents along its
    // base, so warnings about convexity are acceptable here.
    expectClosedOutward(cube.get(), false);
}

TEST(PsurfExtrude, ExtrudeEdgeOfACube)
{
    PsurfPtr cube = unitCube();
    int e = findedge(cube.get(), 6, 7);
    // A failed lookup stops the test, because the edge number is passed straight on to the
    // extrusion.
    ASSERT_GE(e, 0);
    EXPECT_EQ(extrudeedge(cube.get(), e, 0.25f, 0.5f), 1);
    EXPECT_EQ(cube->nnodes, 12);
    EXPECT_EQ(cube->nfaces, 10);
    // A ridge: a quadrilateral along the edge in each of its faces, a triangle at each end.
    int ridges = 0, corners = 0;
    for (int f = 0; f < cube->nfaces; f++) {
        std::vector<int> list = faceNodes(*cube, f);
        bool head = contains(list, 6), tail = contains(list, 7);
        // The comparison results are added as 0 or 1. A face with both ends and four nodes is a
        // ridge side, while a triangle with exactly one of the ends closes the ridge there.
        ridges += head && tail && list.size() == 4;
        corners += (head != tail) && list.size() == 3;
    }
    EXPECT_EQ(ridges, 2);
    EXPECT_EQ(corners, 2);
    EXPECT_GT(cube->nodes[6][2], 1.0f);
    EXPECT_GT(cube->nodes[7][1], 1.0f);
    expectClosedOutward(cube.get(), false);
}

TEST(PsurfExtrude, SplitEdgeForExtrusionStopsShortOfTheOtherEnd)
{
    PsurfPtr square = unitSquare();
    int e = findedge(square.get(), 1, 2);
    // The distance is measured from the node that is named: 0.25 back from node 2 at (1, 1, 0)
    // gives y = 0.75.
    int near = splitedgeforextrusion(square.get(), e, 2, 0.25f);
    EXPECT_TRUE(at(square->nodes[near], {1, 0.75f, 0}));
    // Ten units do not fit on an edge of length 1, so the cut is held at 0.95 of the way and keeps
    // clear of node 1.
    int far = splitedgeforextrusion(square.get(), findedge(square.get(), 0, 1), 0, 10.0f);
    EXPECT_TRUE(at(square->nodes[far], {0.95f, 0, 0}));
    EXPECT_EQ(splitedgeforextrusion(square.get(), 40, 0, 1.0f), -1);
}

TEST(PsurfExtrude, SplitFaceAtExtrudedEdgeReportsAWrongFace)
{
    MessageCapture messages;
    PsurfPtr square = unitSquare();
    EXPECT_EQ(splitfaceatextrudededge(square.get(), -1, 0, 1), 0);
    EXPECT_EQ(splitfaceatextrudededge(square.get(), 0, 2, 0), 0);
    // Both calls return 0, yet the whole list holds a single message, so one of the two refusals
    // is silent.
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{"something's wrong with the left face!\n"});
}

TEST(PsurfExtrude, TriangulateFaceCountsTheTriangleInItsCsurf)
{
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0},
                             {5, 1, 0}, {9, 0, 0}, {9, 1, 0}},
                            {{0, 1, 2}, {3, 4, 5, 6}, {4, 7, 8, 5}}, {0, 2, 1});
    s->ncsurfs = 2;
    // The array must grow from one entry to two before the second is written. The first entry
    // covers face 0, the second faces 1 and 2.
    s->csurfs = psurfresize(s->csurfs, 1, 2);
    s->csurfs[0] = {3, 0, 1, 0, 0};
    s->csurfs[1] = {6, 0, 2, 0, 0};
    s->faceflags[1] = 1;
    EXPECT_EQ(triangulateface(s.get(), 1), 1);
    ASSERT_EQ(s->nfaces, 4);
    EXPECT_EQ(faceNodes(*s, 1), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(faceNodes(*s, 2), (std::vector<int>{5, 6, 3}));
    // The new triangle goes directly behind the face it was cut from, which keeps the faces of one
    // csurf together. The second count therefore rises from 2 to 3 and the first stays at 1.
    EXPECT_EQ(faceNodes(*s, 3), (std::vector<int>{4, 7, 8, 5}));  // moved up one place
    EXPECT_EQ(s->faceattributes[2], 2);
    EXPECT_EQ(s->faceflags[2], 1);
    EXPECT_EQ(s->faceattributes[3], 1);
    EXPECT_EQ(s->csurfs[0].fcount, 1);
    EXPECT_EQ(s->csurfs[1].fcount, 3);
    EXPECT_EQ(s->flags, 0x2801u);  // compacted
    EXPECT_EQ(triangulateface(s.get(), 0), 0);  // not a quadrilateral
}

TEST(PsurfExtrude, ConvexifyFace)
{
    struct Case {
        const char* name;
        std::vector<Point> corners;
        FaceList after;
    };
    // In the first dart the turn at P2 is (-1, 1) x (1, 1) = -2, against the winding. Cutting
    // P1-P3 there would run outside the outline and leave a reversed piece.
    const Case cases[] = {
        {"convex quadrilateral", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}},
        // Reflex corner at P2: the diagonal P0-P2 runs inside.
        {"dart, reflex at P2", {{0, 0, 0}, {2, -1, 0}, {1, 0, 0}, {2, 1, 0}}, {{0, 1, 2}, {2, 3, 0}}},
        // Reflex corner at P1: the cut runs P1-P3 instead.
        {"dart, reflex at P1", {{2, -1, 0}, {1, 0, 0}, {2, 1, 0}, {0, 0, 0}}, {{1, 2, 3}, {3, 0, 1}}},
    };
    for (const Case& c : cases) {
        PsurfPtr s = buildPsurf(c.corners, {{0, 1, 2, 3}});
        // The result is 1 even when nothing needs cutting, as for the convex quadrilateral and the
        // triangle below, so the face count is what shows a split.
        EXPECT_EQ(convexifyface(s.get(), 0), 1);
        ASSERT_EQ(s->nfaces, static_cast<int>(c.after.size())) << c.name;
        for (size_t f = 0; f < c.after.size(); f++)
            EXPECT_EQ(faceNodes(*s, static_cast<int>(f)), c.after[f]) << c.name;
        // Each piece is wound like the quadrilateral.
        getpsurffields(s.get(), tnGeometry::FACE_NORMAL);
        for (int f = 0; f < s->nfaces; f++)
            EXPECT_TRUE(at(s->facenormals[f], {0, 0, 1})) << c.name;
    }
    PsurfPtr triangle = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(convexifyface(triangle.get(), 0), 1);
    EXPECT_EQ(triangle->nfaces, 1);
}

TEST(PsurfExtrude, DivideFaceAtVertices)
{
    MessageCapture messages;
    PsurfPtr square = unitSquare(4);
    EXPECT_EQ(dividefaceatvertices(square.get(), 0), 1);
    ASSERT_EQ(square->nfaces, 4);
    // Face 0 is reused for the triangle on the closing edge 3-0, and the triangles on the other
    // edges are appended. Node 4 is the new centre that all four share.
    EXPECT_EQ(faceNodes(*square, 0), (std::vector<int>{0, 4, 3}));
    EXPECT_EQ(faceNodes(*square, 1), (std::vector<int>{1, 4, 0}));
    EXPECT_EQ(faceNodes(*square, 3), (std::vector<int>{3, 4, 2}));
    EXPECT_TRUE(at(square->nodes[4], {0.5f, 0.5f, 0}));
    EXPECT_EQ(square->faceattributes[3], 4);
    EXPECT_EQ(messages.texts('I').back(), "original:  0 4 3\n");
    zappsurf(square.get(), 1, -1, -1);
    getpsurffields(square.get(), tnGeometry::FACE_NORMAL);
    for (int f = 0; f < 4; f++) {
        EXPECT_TRUE(at(square->facenormals[f], {0, 0, 1}));
        // Each triangle has a base of 1 and a height of 0.5, hence an area of 0.25.
        EXPECT_NEAR(facearea(square.get(), f), 0.25f, TOL);
    }
}

TEST(PsurfExtrude, DivideFaceAtEdges)
{
    MessageCapture messages;
    PsurfPtr strip = quadStrip(2);
    EXPECT_EQ(dividefaceatedges(strip.get(), 0), 1);
    // Four quadrilaterals around the centre; the neighbour gained the shared edge's midpoint.
    ASSERT_EQ(strip->nfaces, 5);
    // Without the midpoint in the neighbour's list, the undivided edge would face two half edges
    // and the surface would no longer join there.
    EXPECT_EQ(strip->nfacenodes[1], 5);
    int centre = strip->nnodes - 1;
    EXPECT_TRUE(at(strip->nodes[centre], {0.5f, 0.5f, 0}));
    // Face 1 is left out because it is the neighbour. The divided face keeps number 0 and its
    // other three quarters are appended as 2, 3 and 4.
    for (int f : {0, 2, 3, 4}) {
        std::vector<int> list = faceNodes(*strip, f);
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[2], centre);
    }
    int listings = 0;
    for (const std::string& text : messages.texts('I'))
        listings += text.rfind("original: ", 0) == 0;
    EXPECT_EQ(listings, 2);
    zappsurf(strip.get(), 1, -1, -1);
    for (int f = 0; f < strip->nfaces; f++) {
        if (f != 1) {
            EXPECT_NEAR(facearea(strip.get(), f), 0.25f, TOL);
        }
    }
    // The neighbour is included this time: its extra node lies on a straight edge and must not
    // disturb its normal.
    getpsurffields(strip.get(), tnGeometry::FACE_NORMAL);
    for (int f = 0; f < strip->nfaces; f++)
        EXPECT_TRUE(at(strip->facenormals[f], {0, 0, 1}));
}
