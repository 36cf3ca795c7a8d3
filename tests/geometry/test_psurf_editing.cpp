// Editing primitives of a polygon surface: deleting edges, nodes and faces, inserting and splitting,
// finding edges, the orientation test, compaction, and the side data that travels with the faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "PointNear.h"
#include "psurf.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "support/PsurfText.h"

namespace {

// The unit square cut along 0-2 into two triangles, wound counter-clockwise seen from +z.
PsurfPtr halvedSquare()
{
    return buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
}

// Per-vertex texture coordinates equal to the vertex's x and y, on every face.
void texFromPositions(tnPsurf* s)
{
    s->initTexCoords();
    for (int f = 0; f < s->nfaces; f++)
        for (int k = 0; k < s->nfacenodes[f]; k++) {
            const float* p = s->nodes[s->facenodes[f][k]];
            s->setTexCoord(f, k, p[0], p[1]);
        }
}

// Every face with texture coordinates has one pair per vertex, equal to the vertex's x and y.
::testing::AssertionResult texFollowsPositions(const tnPsurf& s)
{
    for (int f = 0; f < s.nfaces; f++) {
        if (s.faceus[f] == nullptr)
            continue;
        if (s.nfacetexcoords[f] != s.nfacenodes[f])
            return ::testing::AssertionFailure() << "face " << f << " has "
                                                 << s.nfacetexcoords[f] << " pairs";
        for (int k = 0; k < s.nfacenodes[f]; k++) {
            const float* p = s.nodes[s.facenodes[f][k]];
            if (std::fabs(s.faceus[f][k] - p[0]) > 1e-4f || std::fabs(s.facevs[f][k] - p[1]) > 1e-4f)
                return ::testing::AssertionFailure() << "face " << f << " vertex " << k;
        }
    }
    return ::testing::AssertionSuccess();
}

int facesWithTex(const tnPsurf& s)
{
    int count = 0;
    for (int f = 0; f < s.nfaces; f++)
        count += s.faceus[f] != nullptr;
    return count;
}

}  // namespace

TEST(PsurfEditing, DeleteEdgeMergesTwoTrianglesIntoTheRightTrianglesOrder)
{
    PsurfPtr s = halvedSquare();
    texFromPositions(s.get());
    s->faceattributes[1] = 3;
    int diagonal = findedge(s.get(), 2, 0);
    ASSERT_GE(diagonal, 0);
    // The first face walks 2 -> 0: it is the left face, and the edge's tail is 2.
    EXPECT_EQ(s->edgetails[diagonal], 2);
    EXPECT_EQ(s->edgelefts[diagonal], 0);
    EXPECT_EQ(deleteedge(s.get(), diagonal), 1);
    ASSERT_EQ(s->nfaces, 1);
    // The right face from the tail once around, then the left face's vertex between head and tail.
    EXPECT_EQ(faceNodes(*s, 0), (std::vector<int>{2, 3, 0, 1}));
    EXPECT_EQ(s->faceattributes[0], 3);
    EXPECT_TRUE(texFollowsPositions(*s));
    EXPECT_EQ(facesWithTex(*s), 1);

    PsurfPtr boundary = halvedSquare();
    EXPECT_EQ(deleteedge(boundary.get(), findedge(boundary.get(), 0, 1)), 0);
    ASSERT_EQ(boundary->nfaces, 1);
    EXPECT_EQ(faceNodes(*boundary, 0), (std::vector<int>{0, 2, 3}));
}

TEST(PsurfEditing, DeleteNode)
{
    // From a quad the node is cut out; a triangle using it goes; the last node takes its number.
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                            {{0, 1, 2, 3}, {1, 4, 2}, {4, 0, 2}});
    s->nodecolors = psurfalloc<float[3]>(5);
    s->nodecolors[4][0] = 0.5f;
    EXPECT_EQ(deletenode(s.get(), 0, 0), 1);
    EXPECT_EQ(s->nnodes, 4);
    ASSERT_EQ(s->nfaces, 2);
    EXPECT_EQ(faceNodes(*s, 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(faceNodes(*s, 1), (std::vector<int>{1, 0, 2}));  // node 4 is now node 0
    EXPECT_TRUE(at(s->nodes[0], {2, 0, 0}));
    EXPECT_EQ(s->nodecolors[0][0], 0.5f);

    // With the flag every face of the node goes.
    PsurfPtr strip = quadStrip(3);
    EXPECT_EQ(deletenode(strip.get(), 2, 1), 1);
    EXPECT_EQ(strip->nfaces, 1);
    EXPECT_EQ(faceNodes(*strip, 0), (std::vector<int>{4, 6, 2, 5}));  // node 7 is now node 2

    // The last face cannot go: nothing changes.
    PsurfPtr fan = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
    EXPECT_EQ(deletenode(fan.get(), 0, 0), 0);
    EXPECT_EQ(deletenode(fan.get(), 2, 1), 0);
    EXPECT_EQ(fan->nnodes, 4);
    EXPECT_EQ(fan->nfaces, 2);
    EXPECT_EQ(deletenode(fan.get(), 9, 0), 0);
}

// A face may hold a node more than once: every occurrence goes, a face left with fewer than 3
// vertices goes, and the last node takes the deleted one's number.
TEST(PsurfEditing, DeleteNodeHeldTwiceByAFace)
{
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {2, 0, 0}},
                            {{0, 1, 2, 0, 3, 4}, {1, 5, 2}, {0, 3, 0, 4}, {5, 1, 5, 2, 3}});
    EXPECT_EQ(deletenode(s.get(), 0, 0), 1);
    ASSERT_EQ(s->nfaces, 3);
    EXPECT_EQ(faceNodes(*s, 0), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(faceNodes(*s, 1), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(faceNodes(*s, 2), (std::vector<int>{0, 1, 0, 2, 3}));  // node 5 is now node 0

    // The last node itself held twice: no face is left naming a number past the nodes.
    PsurfPtr last = buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                               {{4, 1, 4, 2, 3}, {0, 1, 2}});
    EXPECT_EQ(deletenode(last.get(), 4, 0), 1);
    ASSERT_EQ(last->nnodes, 4);
    EXPECT_EQ(faceNodes(*last, 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(faceNodes(*last, 1), (std::vector<int>{0, 1, 2}));

    // Every face would go, and the last one cannot: refused, nothing changed.
    PsurfPtr pair = buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 0, 1}, {0, 1, 2}});
    EXPECT_EQ(deletenode(pair.get(), 0, 0), 0);
    EXPECT_EQ(pair->nfaces, 2);
    EXPECT_EQ(faceNodes(*pair, 0), (std::vector<int>{0, 1, 0, 1}));
}

// Random surfaces whose faces repeat nodes, one node deleted, against the faces computed directly
// (as sets, since deleted faces take the last face's slot), with the texture coordinates following
// their nodes and the text written reading back to the same faces.
TEST(PsurfEditing, RandomDeleteNodeAgreesWithADirectComputationAndReadsBack)
{
    std::mt19937 random(4141);
    auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    for (int round = 0; round < 200; round++) {
        int nn = 3 + pick(6);
        std::vector<Point> nodes;
        for (int i = 0; i < nn; i++)
            nodes.push_back({static_cast<float>(i), static_cast<float>(i * i % 7), 0});
        FaceList faces(1 + pick(5));
        for (auto& face : faces)
            for (int k = 3 + pick(4); k > 0; k--)
                face.push_back(pick(nn));
        PsurfPtr s = buildPsurf(nodes, faces);
        texFromPositions(s.get());
        int v = pick(nn);
        bool withFaces = pick(4) == 0;

        FaceList expected;
        for (const auto& face : faces) {
            std::vector<int> kept;
            for (int node : face)
                if (node != v)
                    kept.push_back(node == nn - 1 ? v : node);
            bool held = kept.size() != face.size();
            if (!(held && (withFaces || kept.size() < 3)))
                expected.push_back(kept);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        if (expected.empty()) {
            EXPECT_EQ(deletenode(s.get(), v, withFaces), 0);
            EXPECT_EQ(s->nfaces, static_cast<int>(faces.size()));
            continue;
        }
        ASSERT_EQ(deletenode(s.get(), v, withFaces), 1);
        ASSERT_EQ(s->nnodes, nn - 1);
        FaceList actual;
        for (int f = 0; f < s->nfaces; f++)
            actual.push_back(faceNodes(*s, f));
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        ASSERT_EQ(actual, expected);
        EXPECT_TRUE(texFollowsPositions(*s));

        zappsurf(s.get(), 1, -1, -1);
        MessageCapture messages;
        int result = 0;
        std::string text = writtenPsurf(s.get(), 0, 1, &result);
        ASSERT_EQ(result, 1);
        PsurfPtr back = parsePsurfText(text);
        ASSERT_NE(back, nullptr) << text;
        EXPECT_TRUE(messages.errors().empty()) << text;
        ASSERT_EQ(back->nfaces, s->nfaces);
        for (int f = 0; f < s->nfaces; f++)
            EXPECT_EQ(faceNodes(*back, f), faceNodes(*s, f)) << text;
    }
}

TEST(PsurfEditing, SplitFace)
{
    PsurfPtr hexagon = concaveHexagon();
    hexagon->faceattributes[0] = 2;
    hexagon->faceflags[0] = 1;
    texFromPositions(hexagon.get());
    EXPECT_EQ(splitface(hexagon.get(), 0, 4, 1), 1);
    ASSERT_EQ(hexagon->nfaces, 2);
    EXPECT_EQ(faceNodes(*hexagon, 1), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(faceNodes(*hexagon, 0), (std::vector<int>{0, 1, 4, 5}));
    // The piece looks like the face it was cut from.
    EXPECT_EQ(hexagon->faceattributes[1], 2);
    EXPECT_EQ(hexagon->faceflags[1], 1);
    EXPECT_TRUE(texFollowsPositions(*hexagon));
    EXPECT_EQ(facesWithTex(*hexagon), 2);

    struct Refused {
        int a, b;
    };
    for (Refused r : {Refused{2, 3}, Refused{0, 9}, Refused{-1, 2}}) {
        PsurfPtr square = unitSquare();
        EXPECT_EQ(splitface(square.get(), 0, r.a, r.b), 0) << r.a << ", " << r.b;
        EXPECT_EQ(square->nfaces, 1);
    }
    // A triangle would be left with two vertices.
    PsurfPtr triangle = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(splitface(triangle.get(), 0, 0, 2), 0);
    EXPECT_EQ(faceNodes(*triangle, 0), (std::vector<int>{0, 1, 2}));
}

TEST(PsurfEditing, SplitEdgeAndAddVertex)
{
    PsurfPtr s = halvedSquare();
    texFromPositions(s.get());
    int diagonal = findedge(s.get(), 0, 2);
    int boundary = findedge(s.get(), 1, 2);
    int middle = splitedge(s.get(), diagonal);
    EXPECT_EQ(middle, 4);
    EXPECT_TRUE(at(s->nodes[4], {0.5f, 0.5f, 0}));
    EXPECT_EQ(faceNodes(*s, 0), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(faceNodes(*s, 1), (std::vector<int>{0, 4, 2, 3}));
    EXPECT_EQ(splitedge(s.get(), boundary), 5);  // the edges are as before the edit
    EXPECT_EQ(faceNodes(*s, 0), (std::vector<int>{0, 1, 5, 2, 4}));
    EXPECT_EQ(s->nfacenodes[1], 4);
    EXPECT_TRUE(texFollowsPositions(*s));
    EXPECT_EQ(facesWithTex(*s), 2);

    EXPECT_EQ(addvertex(s.get(), 1, 0, 2, 5), 0);  // 0 and 2 no longer follow one another
    EXPECT_EQ(splitedge(s.get(), 99), -1);
}

TEST(PsurfEditing, GrowingKeepsSideArraysInStep)
{
    PsurfPtr s = unitSquare();
    s->nodecolors = psurfalloc<float[3]>(4);
    s->facetextures = psurfalloc<short>(1);
    s->facetextures[0] = 7;
    texFromPositions(s.get());
    s->ncsurfs = 2;
    s->csurfs = psurfresize(s->csurfs, 1, 2);
    s->csurfs[0].ncount = 2;
    s->csurfs[1].ncount = 2;
    getpsurffields(s.get(), tnGeometry::FACE_EQUATIONS);
    ASSERT_EQ(s->faceplanesize, 1);

    int n = newnode(s.get(), 2);
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(at(s->nodes[5], {0, 0, 0}));
    EXPECT_TRUE(at(s->nodecolors[5], {0, 0, 0}));
    EXPECT_EQ(s->nodeflags[5], 0);
    int f = newface(s.get(), 2);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(s->nfacenodes[2], 0);
    EXPECT_EQ(s->faceattributes[2], 0);
    EXPECT_EQ(s->facetextures[2], -1);
    EXPECT_EQ(s->faceus[2], nullptr);
    EXPECT_EQ(s->nfacetexcoords[2], 0);
    EXPECT_EQ(s->faceplanesize, 3);
    EXPECT_EQ(s->faceplanes[2], nullptr);
    // One csurf holds everything.
    EXPECT_EQ(s->ncsurfs, 1);
    EXPECT_EQ(s->csurfs[0].ncount, 6);
    EXPECT_EQ(s->csurfs[0].fcount, 3);

    // The last face moves into the deleted one's slot with everything it has.
    s->facetextures[2] = 9;
    EXPECT_EQ(deleteface(s.get(), 0), 1);
    EXPECT_EQ(s->nfaces, 2);
    EXPECT_EQ(s->facetextures[0], 9);
    EXPECT_EQ(s->faceplanesize, 2);
    EXPECT_EQ(deleteface(s.get(), 5), 0);
    EXPECT_EQ(deleteface(s.get(), 1), 1);
    EXPECT_EQ(deleteface(s.get(), 0), 0);  // the last face stays
}

TEST(PsurfEditing, FieldsMadeBeforeAnEditAreRemadeForTheNewCounts)
{
    PsurfPtr s = unitSquare();
    getpsurffields(s.get(), tnGeometry::FACE_NORMAL | tnGeometry::NODE_FACE_REFS);
    int n = newnode(s.get(), 1);
    s->nodes[n][0] = 2;
    int f = newface(s.get(), 1);
    int list[] = {1, n, 2};
    s->facenodes[f] = psurfalloc<int>(3);
    std::copy(list, list + 3, s->facenodes[f]);
    s->nfacenodes[f] = 3;
    EXPECT_EQ(getpsurffields(s.get(), tnGeometry::FACE_NORMAL | tnGeometry::NODE_FACE_REFS), 0);
    EXPECT_EQ(s->facenormalsize, 2);
    EXPECT_EQ(s->nodefacesize, 5);
    EXPECT_TRUE(at(s->facenormals[1], {0, 0, 1}));
    EXPECT_EQ(s->nnodefaces[n], 1);
}

TEST(PsurfEditing, ReverseFaceAndOrientationTest)
{
    PsurfPtr cube = unitCube();
    for (int f = 0; f < 6; f++)
        EXPECT_EQ(fixfaceorientation(cube.get(), f), 0) << f;
    EXPECT_EQ(reverseface(cube.get(), 3), 1);
    EXPECT_EQ(faceNodes(*cube, 3), (std::vector<int>{3, 7, 6, 2}));
    zappsurf(cube.get(), 0, -1, -1);
    EXPECT_EQ(fixfaceorientation(cube.get(), 3), 1);
    EXPECT_EQ(fixfaceorientation(cube.get(), 2), 0);
    EXPECT_EQ(reverseface(cube.get(), 6), 0);
}

TEST(PsurfEditing, FindEdge)
{
    MessageCapture messages;
    PsurfPtr cube = unitCube();
    int e = findedge(cube.get(), 0, 1);
    ASSERT_GE(e, 0);
    EXPECT_EQ(findedge(cube.get(), 1, 0), e);
    EXPECT_TRUE(messages.errors().empty());
    EXPECT_EQ(findedge(cube.get(), 0, 7), -1);
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"can't find edge!\n"});
}

TEST(PsurfEditing, Compaction)
{
    MessageCapture messages;
    PsurfPtr s = unitCube();
    s->nodecolors = psurfalloc<float[3]>(8);
    s->flags |= tnGeometry::NODE_COLORS;
    texFromPositions(s.get());
    s->updateAllFields();
    s->bsphere[3] = 2;
    s->stalemask = 1;
    EXPECT_EQ(zappsurf(s.get(), 1, -1, -1), 1);
    // Primary data stay present: node colours and texture coordinates too.
    EXPECT_EQ(s->flags, 0x2801u | tnGeometry::NODE_COLORS | tnGeometry::FACE_TEXTURE);
    EXPECT_EQ(s->nedges, 0);
    EXPECT_EQ(s->facenormals, nullptr);
    EXPECT_EQ(s->bsphere[3], 0);
    EXPECT_EQ(s->stalemask, 0u);
    EXPECT_EQ(checkpsurf(s.get()), 1);
    EXPECT_EQ(s->nedges, 12);
    EXPECT_EQ(s->flags & 0x20158u, 0x20158u);

    EXPECT_EQ(zapedgepsurf(s.get(), 0), 0);
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"zapedgepsurf: not an edge psurf\n"});
}

TEST(PsurfEditing, PrintIndicesAndTraces)
{
    MessageCapture messages;
    int values[] = {3, 1, 4};
    EXPECT_EQ(printindices("> ", values, 3), 1);
    EXPECT_EQ(printindices(nullptr, values, 1), 1);
    EXPECT_EQ(messages.texts('I'), (std::vector<std::string>{">  3 1 4\n", " 3\n"}));

    messages.clear();
    dflag = 1;
    PsurfPtr s = unitSquare();
    EXPECT_EQ(addvertex(s.get(), 0, 2, 1, 9), 1);
    EXPECT_EQ(messages.texts('I'), (std::vector<std::string>{"add vertex: f=0 h=2 t=1 nn=9\n",
                                                             ">  0 1 2 3\n", ">  0 1 9 2 3\n"}));
}

// Random sequences of edits on a flat strip whose texture coordinates are the node's x and y:
// after each edit (and compaction) every index is in range, every side array is as long as the
// faces, and the coordinates still follow the nodes. Only the sides of an extrusion are made
// without coordinates.
TEST(PsurfEditing, RandomEditsKeepSideDataInStep)
{
    for (bool extrusions : {false, true}) {
        std::mt19937 random(1234);
        PsurfPtr s = quadStrip(6);
        texFromPositions(s.get());
        s->facetextures = psurfalloc<short>(s->nfaces);
        for (int step = 0; step < 300; step++) {
            checkpsurf(s.get());
            auto pick = [&](int count) {
                return std::uniform_int_distribution<int>(0, count - 1)(random);
            };
            int f = pick(s->nfaces);
            switch (pick(9)) {
            case 0:
                splitedge(s.get(), pick(s->nedges));
                break;
            case 1:
                splitface(s.get(), f, pick(s->nfacenodes[f]), pick(s->nfacenodes[f]));
                break;
            case 2:
                deleteedge(s.get(), pick(s->nedges));
                break;
            case 3:
                deletenode(s.get(), pick(s->nnodes), 0);
                break;
            case 4:
                dividefaceatvertices(s.get(), f);
                break;
            case 5:
                dividefaceatedges(s.get(), f);
                break;
            case 6:
                convexifyface(s.get(), f);
                triangulateface(s.get(), f);
                break;
            case 7:
                if (extrusions)
                    extrudeface(s.get(), f, 0.5f);
                break;
            default:
                reverseface(s.get(), f);
                break;
            }
            zappsurf(s.get(), 1, -1, -1);
            ASSERT_GE(s->nfaces, 1);
            for (int g = 0; g < s->nfaces; g++)
                for (int k = 0; k < s->nfacenodes[g]; k++)
                    ASSERT_TRUE(s->facenodes[g][k] >= 0 && s->facenodes[g][k] < s->nnodes);
            ASSERT_TRUE(texFollowsPositions(*s)) << "step " << step;
            ASSERT_EQ(s->csurfs[0].fcount, s->nfaces);
        }
        EXPECT_GT(s->nfaces, 100);
        if (extrusions)
            EXPECT_GT(facesWithTex(*s), 0);
        else
            EXPECT_EQ(facesWithTex(*s), s->nfaces);
    }
}
