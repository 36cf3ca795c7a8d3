// Edges derived from faces and the edge display list.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "psurf.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "support/PsurfText.h"

namespace {

// The polylines of an edge display list: vertex counts, colour words and the node pairs walked.
struct Polyline {
    // A polyline of count vertices draws count - 1 edges; a closed one repeats its first vertex at
    // the end.
    unsigned count;
    // The face attribute is in the top byte, above the 24-bit colour.
    unsigned color;
    unsigned half;
    std::vector<Point> points;
};

// Word 0 holds the length, which counts neither itself nor the closing zero word. Each polyline
// takes three header words and three floats per vertex, so a closed square takes 3 + 3 * 5 = 18
// words, at positions 1 to 18, with the zero at 19.
std::vector<Polyline> polylines(const tnPsurf& s)
{
    std::vector<Polyline> out;
    const DLentry* list = s.edgedl;
    unsigned length = list[0].i;
    unsigned at = 1;
    while (at < length + 1) {
        Polyline p{list[at].i, list[at + 1].i, list[at + 2].i, {}};
        for (unsigned k = 0; k < p.count; k++) {
            const DLentry* v = list + at + 3 + 3 * k;
            p.points.push_back({v[0].f, v[1].f, v[2].f});
        }
        out.push_back(p);
        at += 3 + 3 * p.count;
    }
    // Landing exactly here shows that the vertex counts add up to the stated length; a wrong count
    // would overshoot it.
    EXPECT_EQ(at, length + 1);
    EXPECT_EQ(list[length + 1].i, 0u);
    return out;
}

// The edge joining a and b in either direction, or -1.
int edgeBetween(const tnPsurf& s, int a, int b)
{
    for (int e = 0; e < s.nedges; e++)
        if ((s.edgeheads[e] == a && s.edgetails[e] == b) ||
            (s.edgeheads[e] == b && s.edgetails[e] == a))
            return e;
    return -1;
}

// 1 when face f walks from tail to head of edge e.
bool walksTailToHead(const tnPsurf& s, int f, int e)
{
    // The modulo below pairs the last vertex with the first, so the side that closes the face is
    // also tested.
    int n = s.nfacenodes[f];
    for (int k = 0; k < n; k++)
        if (s.facenodes[f][k] == s.edgetails[e] && s.facenodes[f][(k + 1) % n] == s.edgeheads[e])
            return true;
    return false;
}

}  // namespace

TEST(PsurfEdges, CubeHasTwelveEdgesEachWithBothFaces)
{
    PsurfPtr s = unitCube();
    // getpsurffields returns 0 on success, whereas psurfedges and genedgedl return 1.
    ASSERT_EQ(getpsurffields(s.get(), 0x3C0), 0);
    ASSERT_EQ(s->nedges, 12);
    // Each pair is stored smaller node first, so an edge built once per direction would collapse
    // here and leave fewer than 12 pairs.
    std::set<std::pair<int, int>> pairs;
    for (int e = 0; e < 12; e++) {
        EXPECT_GE(s->edgelefts[e], 0);
        EXPECT_GE(s->edgerights[e], 0);
        EXPECT_NE(s->edgelefts[e], s->edgerights[e]);
        EXPECT_LT(s->edgelefts[e], s->edgerights[e]);  // the first face in face order is left
        // The left face's walking direction decides which node is the tail and which the head.
        EXPECT_TRUE(walksTailToHead(*s, s->edgelefts[e], e));
        // Still clear at this stage; building the display list sets bit 0.
        EXPECT_EQ(s->edgeflags[e], 0);
        pairs.insert(std::minmax(s->edgeheads[e], s->edgetails[e]));
        if (e > 0) {  // numbered by tail node
            EXPECT_LE(s->edgetails[e - 1], s->edgetails[e]);
        }
    }
    EXPECT_EQ(pairs.size(), 12u);
}

// Each side is met by one face only, which becomes its left face, and -1 marks the empty right
// side. Tails follow the face's order, so the closing side runs from 3 to 0.
TEST(PsurfEdges, SquareEdgesHaveNoRightFace)
{
    PsurfPtr s = unitSquare();
    ASSERT_EQ(psurfedges(s.get()), 1);
    ASSERT_EQ(s->nedges, 4);
    const int tails[4] = {0, 1, 2, 3}, heads[4] = {1, 2, 3, 0};
    for (int e = 0; e < 4; e++) {
        EXPECT_EQ(s->edgetails[e], tails[e]);
        EXPECT_EQ(s->edgeheads[e], heads[e]);
        EXPECT_EQ(s->edgelefts[e], 0);
        EXPECT_EQ(s->edgerights[e], -1);
    }
}

// In the consistent case the faces walk the diagonal in opposite directions, in the other case
// both walk 2 to 0. Either way it must be matched by its two nodes regardless of direction, giving
// 3 + 3 - 1 = 5 edges.
TEST(PsurfEdges, SharedEdgesWhateverTheWinding)
{
    struct Case {
        const char* name;
        FaceList faces;
    };
    const Case cases[] = {{"consistent", {{0, 1, 2}, {0, 2, 3}}},
                          {"inconsistent", {{0, 1, 2}, {2, 0, 3}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, c.faces);
        ASSERT_EQ(psurfedges(s.get()), 1);
        EXPECT_EQ(s->nedges, 5);
        int shared = edgeBetween(*s, 0, 2);
        ASSERT_GE(shared, 0);
        EXPECT_EQ(s->edgelefts[shared], 0);
        EXPECT_EQ(s->edgerights[shared], 1);
    }
}

TEST(PsurfEdges, ThirdFaceOnAnEdgeIsNotRecorded)
{
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
                            {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
    ASSERT_EQ(psurfedges(s.get()), 1);
    int e = edgeBetween(*s, 0, 1);
    EXPECT_EQ(s->edgelefts[e], 0);
    EXPECT_EQ(s->edgerights[e], 1);
    // Nine face sides, three of them on the edge 0-1, leave 7 edges; the third face still
    // contributes its other two.
    EXPECT_EQ(s->nedges, 7);
}

// Edges are built one csurf at a time, so having no csurfs counts as success with no edges, even
// though a face exists.
TEST(PsurfEdges, NoCsurfNoEdges)
{
    PsurfPtr s = unitSquare();
    s->ncsurfs = 0;
    ASSERT_EQ(psurfedges(s.get()), 1);
    EXPECT_EQ(s->nedges, 0);
}

TEST(PsurfEdges, CountedPerCsurf)
{
    // Two csurfs: a triangle (nodes 0-2) and a square (nodes 3-6).
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1},
                             {0, 1, 1}},
                            {{0, 1, 2}, {3, 4, 5, 6}});
    s->ncsurfs = 2;
    s->csurfs = psurfresize(s->csurfs, 1, 2);
    // The first value is the node count and the third the face count. Csurfs take consecutive runs
    // of nodes and faces, so this one owns nodes 0 to 2 and the next owns nodes 3 to 6.
    s->csurfs[0] = {3, 0, 1, 0, 0};
    s->csurfs[1] = {4, 0, 1, 0, 0};
    ASSERT_EQ(psurfedges(s.get()), 1);
    EXPECT_EQ(s->nedges, 7);
    EXPECT_EQ(s->csurfs[0].ecount, 3);
    EXPECT_EQ(s->csurfs[1].ecount, 4);
    EXPECT_EQ(s->edgetails[3], 3);  // the second csurf's edges follow, with psurf node numbers
}

// The second csurf owns only node 3, but its face also names nodes 1 and 2 of the first csurf.
TEST(PsurfEdges, FaceOutsideItsCsurfIsRefused)
{
    MessageCapture messages;
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                            {{0, 1, 2}, {1, 2, 3}});
    s->setName("bad");
    s->ncsurfs = 2;
    s->csurfs = psurfresize(s->csurfs, 1, 2);
    s->csurfs[0] = {3, 0, 1, 0, 0};
    s->csurfs[1] = {1, 0, 1, 0, 0};
    EXPECT_EQ(psurfedges(s.get()), 0);
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{"could not build edgelist for psurf bad\n"});
    // After the refusal no edge array is left behind for a caller to mistake for a result.
    EXPECT_EQ(s->edgeheads, nullptr);
}

TEST(PsurfDisplayList, SquareWords)
{
    PsurfPtr s = unitSquare(2);
    ASSERT_EQ(getpsurffields(s.get(), tnGeometry::EDGE_DISPLAYLIST), 0);
    const DLentry* list = s->edgedl;
    // Three header words and five vertices of three floats: 3 + 15 = 18.
    ASSERT_EQ(list[0].i, 18u);
    EXPECT_EQ(list[1].i, 5u);
    // Attribute 2 in the top byte over white; the next word is the colour with each ff channel
    // halved to 7f and no attribute.
    EXPECT_EQ(list[2].i, 0x02ffffffu);
    EXPECT_EQ(list[3].i, 0x7f7f7fu);
    const float path[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    for (int k = 0; k < 5; k++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(list[4 + 3 * k + c].f, path[k][c]) << "vertex " << k;
    EXPECT_EQ(list[19].i, 0u);
    EXPECT_GT(s->edgedltime, 0);
}

TEST(PsurfDisplayList, PolylinesKeepToOneAttributeAndCoverEveryEdge)
{
    // Two squares side by side with attributes 0 and 1; their shared edge is in the left one's
    // polylines (its first face).
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
                            {{0, 1, 4, 3}, {1, 2, 5, 4}}, {0, 1});
    ASSERT_EQ(genedgedl(s.get()), 1);
    unsigned edges = 0;
    for (const Polyline& p : polylines(*s)) {
        unsigned attribute = p.color >> 24;
        EXPECT_LE(attribute, 1u);
        edges += p.count - 1;
    }
    // Two squares have 8 sides and share one, so 7 shows that the shared edge is drawn once and
    // not once per face.
    EXPECT_EQ(edges, 7u);
}

TEST(PsurfDisplayList, LongChainIsCutAt256Vertices)
{
    // One face of 600 vertices on a circle: a single chain of 600 edges of one attribute.
    std::vector<Point> nodes;
    std::vector<int> face;
    for (int i = 0; i < 600; i++) {
        float a = 2 * 3.14159265f * i / 600;
        nodes.push_back({std::cos(a), std::sin(a), 0});
        face.push_back(i);
    }
    PsurfPtr s = buildPsurf(nodes, {face});
    ASSERT_EQ(genedgedl(s.get()), 1);
    unsigned edges = 0;
    std::vector<unsigned> counts;
    for (const Polyline& p : polylines(*s)) {
        EXPECT_GE(p.count, 2u);
        EXPECT_LE(p.count, 256u);
        counts.push_back(p.count);
        edges += p.count - 1;
    }
    EXPECT_EQ(edges, 600u);
    // Each piece starts again at the vertex where the previous one ended, so the pieces draw 255 +
    // 255 + 90 = 600 edges.
    EXPECT_EQ(counts, (std::vector<unsigned>{256, 256, 91}));
    for (int e = 0; e < s->nedges; e++)
        EXPECT_EQ(s->edgeflags[e] & 1, 1);
}

TEST(PsurfDisplayList, NotBuiltWithoutFaces)
{
    PsurfPtr nodesOnly = buildPsurf({{0, 0, 0}, {1, 0, 0}}, {});
    // There is no face to derive edges from, so one edge and its flag bits are put in by hand; an
    // edge alone is not enough for a display list.
    nodesOnly->nedges = 1;
    nodesOnly->edgeheads = psurfalloc<int>(1);
    nodesOnly->edgetails = psurfalloc<int>(1);
    nodesOnly->edgeheads[0] = 1;
    nodesOnly->flags |= 0xC0;
    EXPECT_EQ(genedgedl(nodesOnly.get()), 0);
    EXPECT_EQ(nodesOnly->edgedl, nullptr);
}

TEST(PsurfDisplayList, Printed)
{
    MessageCapture messages;
    PsurfPtr s = unitSquare();
    s->setName("sq");
    ASSERT_EQ(genedgedl(s.get()), 1);
    EXPECT_EQ(printedgedl(s.get()), 1);
    std::vector<std::string> infos = messages.texts('I');
    std::vector<std::string> expected = {"edge display list: \"sq\" len=18\n",
                                         "nvertices: 5 color=ffffff halfcolor=7f7f7f\n",
                                         " (0.00,0.00,0.00)\n", " (1.00,0.00,0.00)\n",
                                         " (1.00,1.00,0.00)\n", " (0.00,1.00,0.00)\n",
                                         " (0.00,0.00,0.00)\n"};
    // Other info messages may come first, so only the last seven are compared: the heading, the
    // polyline line and five vertices.
    std::vector<std::string> tail(infos.end() - 7, infos.end());
    EXPECT_EQ(tail, expected);
    EXPECT_TRUE(messages.errors().empty());

    messages.clear();
    // Without a display list the length is printed as 0 and reported through the same error as an
    // excessive length, yet the return value is still 1.
    PsurfPtr bare = buildPsurf({{0, 0, 0}}, {});
    bare->setName("bare");
    EXPECT_EQ(printedgedl(bare.get()), 1);
    EXPECT_EQ(messages.texts('I'), std::vector<std::string>{"edge display list: \"bare\" len=0\n"});
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"display list too long: len=0\n"});

    messages.clear();
    // Word 1 is the first polyline's vertex count. 2000 vertices would need 6003 words where the
    // list has 18, so the printer must reject the count instead of walking past the end.
    s->edgedl[1].i = 2000;
    printedgedl(s.get());
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{"bad nvertex count: 2000 len=18 count=1\n"});
}

// A file's own edges are replaced by those built from its faces when the face sides are asked for:
// node and face edge lists and the edge display list made from the file's edges must not survive.
TEST(PsurfEdges, RebuildingFromFacesDropsListsOfTheFileEdges)
{
    // The text numbers nodes from 1: three nodes, one edge joining the first two, and one
    // triangle.
    PsurfPtr s = parsePsurfText("0 0 0\n1 0 0\n0 1 0\n;\n1 2\n;\n1 2 3;\n;;\n");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->nedges, 1);
    ASSERT_EQ(getpsurffields(s.get(), tnGeometry::NODE_EDGE_REFS), 0);
    // Node edge lists can be made from the file's single edge, so this request does not rebuild
    // the edges.
    ASSERT_EQ(s->nedges, 1);
    // Face sides are known only for edges built from faces, so the single edge is replaced by the
    // triangle's three.
    ASSERT_EQ(getpsurffields(s.get(), tnGeometry::EDGE_LEFT_FACE), 0);
    ASSERT_EQ(s->nedges, 3);
    // The cleared flag makes the next request build the node lists anew, instead of keeping lists
    // that refer to the old edge.
    EXPECT_EQ(s->flags & tnGeometry::NODE_EDGE_REFS, 0u);
    ASSERT_EQ(getpsurffields(s.get(), tnGeometry::NODE_EDGE_REFS | tnGeometry::EDGE_DISPLAYLIST), 0);
    for (int v = 0; v < 3; v++) {
        // In a triangle each node touches two edges; a list kept from the file's edge would have
        // at most one.
        ASSERT_EQ(s->nnodeedges[v], 2);
        for (int i = 0; i < 2; i++)
            EXPECT_LT(s->nodeedges[v][i], s->nedges);
    }
    ASSERT_EQ(polylines(*s).size(), 1u);
    // One closed loop of three edges, with the first vertex repeated; a list made from the file's
    // edge would have only 2 vertices.
    EXPECT_EQ(polylines(*s)[0].count, 4u);
}
