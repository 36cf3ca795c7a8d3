// Consistent winding, writing a surface apart into psurf files, and the checks of edges,
// references and convexity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "psurf.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "support/ScratchDir.h"

namespace {

// The cube with face `flipped` wound the wrong way.
PsurfPtr cubeWithFlippedFace(int flipped)
{
    FaceList faces = cubeFaces();
    std::reverse(faces[flipped].begin(), faces[flipped].end());
    return buildPsurf(cubeNodes(), faces);
}

// An L-shaped prism of height 1 over concaveHexagon's outline, wound outward: top, bottom, then
// the six sides; the vertical edge 1-7 at the reflex corner is its one concave edge.
PsurfPtr lPrism()
{
    // Nodes 0 to 5 run counter-clockwise seen from above, and node i + 6 lies straight over node
    // i. The top can therefore follow the outline, while the bottom has to run it backwards to
    // face outward.
    std::vector<Point> base = {{2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}};
    std::vector<Point> nodes = base;
    for (const Point& p : base)
        nodes.push_back({p[0], p[1], 1});
    FaceList faces = {{6, 7, 8, 9, 10, 11}, {5, 4, 3, 2, 1, 0}};
    // Side i becomes face i + 2 and walks the bottom edge against the bottom face's direction. The
    // modulo closes the ring: i = 5 gives {5, 0, 6, 11}.
    for (int i = 0; i < 6; i++)
        faces.push_back({i, (i + 1) % 6, (i + 1) % 6 + 6, i + 6});
    return buildPsurf(nodes, faces);
}

std::string readAll(FILE* file)
{
    // C requires a positioning call between writing a stream and reading it; the rewind also makes
    // the read begin at the first byte written.
    std::rewind(file);
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    return text;
}

// Each search resumes one character past the last match, so overlapping matches count: "\n;;\n" is
// found twice in "\n;;\n;;\n", whose middle newline serves both.
size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

}  // namespace

TEST(PsurfOrient, OrientPsurfReversesTheOddFaceOut)
{
    for (int flipped = 0; flipped < 6; flipped++) {
        MessageCapture messages;
        PsurfPtr s = cubeWithFlippedFace(flipped);
        EXPECT_EQ(orientpsurf(s.get()), 1);
        std::vector<std::string> expected;
        if (flipped == 0) {
            // The first face sets the winding: the other five turn.
            for (int f = 1; f < 6; f++)
                expected.push_back("reversing face " + std::to_string(f));
        } else {
            expected.push_back("reversing face " + std::to_string(flipped));
            // The second reversal undoes the first, so the face gets back its exact node list,
            // starting node included, and not just a rotation of it.
            EXPECT_EQ(faceNodes(*s, flipped), cubeFaces()[flipped]);
        }
        // The order of the warnings depends on the walk from face to face, hence the sort; with
        // one-digit face numbers, text order is the numeric order in which expected was filled.
        std::vector<std::string> warned = messages.warnings();
        std::sort(warned.begin(), warned.end());
        EXPECT_EQ(warned, expected) << "flipped " << flipped;
        EXPECT_TRUE(messages.errors().empty());
        for (int f = 0; f < 6; f++)
            EXPECT_EQ(s->faceflags[f] & 2, 2);
        // Wound consistently: every edge is walked once each way.
        zappsurf(s.get(), 1, -1, -1);
        checkpsurf(s.get());
        // properlyoriented is 1 for a face that walks the given pair from the second node to the
        // first, so the right face has to walk from head to tail. The cube is closed, which gives
        // each edge a right face to ask about.
        for (int e = 0; e < s->nedges; e++)
            EXPECT_TRUE(properlyoriented(s.get(), s->edgerights[e], s->edgetails[e],
                                         s->edgeheads[e]));
    }
}

TEST(PsurfOrient, ReorientFaceKeepsItsEdgeListInStep)
{
    PsurfPtr s = unitCube();
    // faceedges is a derived field and has to be asked for before it is read. The list is copied
    // because reorientface changes it in place.
    getpsurffields(s.get(), tnGeometry::FACE_EDGE);
    std::vector<int> edges(s->faceedges[2], s->faceedges[2] + 4);
    // Face 2 is {0, 1, 5, 4} and walks from 0 to 1. It fits a neighbour that walks from 1 to 0, so
    // the pair 0, 1 gives 0 and the pair 1, 0 gives 1.
    EXPECT_EQ(properlyoriented(s.get(), 2, 0, 1), 0);
    EXPECT_EQ(properlyoriented(s.get(), 2, 1, 0), 1);
    EXPECT_EQ(reorientface(s.get(), 2), 1);
    EXPECT_EQ(faceNodes(*s, 2), (std::vector<int>{4, 5, 1, 0}));
    // Edge k joins vertices k and k + 1. The edges were 0-1, 1-5, 5-4, 4-0 and become 4-5, 5-1,
    // 1-0, 0-4: the first three change places and the last stays. Reversing all four would put the
    // list one step off the nodes.
    EXPECT_EQ(std::vector<int>(s->faceedges[2], s->faceedges[2] + 4),
              (std::vector<int>{edges[2], edges[1], edges[0], edges[3]}));
    for (int k = 0; k < 4; k++) {
        int e = s->faceedges[2][k];
        int a = s->facenodes[2][k], b = s->facenodes[2][(k + 1) % 4];
        EXPECT_TRUE((s->edgeheads[e] == a && s->edgetails[e] == b) ||
                    (s->edgeheads[e] == b && s->edgetails[e] == a));
    }
}

// A long strip whose every other face is flipped: the walk from the first face reaches the last
// one through every face in between, a million deep.
TEST(PsurfOrient, OrientsAMillionFacesInOneChain)
{
    constexpr int count = 1000000;
    PsurfPtr s = quadStrip(count);
    // A reversed quad starts with its former last node, so the first node alone tells, further
    // down, whether the face was turned back.
    for (int f = 1; f < count; f += 2)
        std::reverse(s->facenodes[f], s->facenodes[f] + 4);
    // Half a million faces are turned, each with a warning, so warnings are silenced for this
    // call. The silence must not outlast it, or later tests would miss theirs.
    setwarninghandler(tnMsgSilenced());
    EXPECT_EQ(orientpsurf(s.get()), 1);
    setwarninghandler(nullptr);
    for (int f = 0; f < count; f++)
        ASSERT_EQ(s->facenodes[f][0], 2 * f) << "face " << f;
}

TEST(PsurfOrient, CsurfizeWritesEachConnectedSetToItsOwnFile)
{
    MessageCapture messages;
    ScratchDir dir;
    PsurfPtr s = twoCubes();
    s->faceflags[7] = 1;
    s->faceattributes[8] = 3;
    std::string base = dir.path() + "/part";
    // The result is the number of files written. They are numbered from 0, so 2 stands for
    // part0.pss and part1.pss.
    EXPECT_EQ(csurfize(s.get(), nullptr, base.c_str()), 2);
    std::vector<std::string> writing;
    // With a start position of 0, rfind can match at the very beginning alone, which makes it a
    // prefix test; other information messages are passed over.
    for (const std::string& text : messages.texts('I'))
        if (text.rfind("writing to ", 0) == 0)
            writing.push_back(text);
    EXPECT_EQ(writing, (std::vector<std::string>{"writing to " + base + "0.pss...\n",
                                                 "writing to " + base + "1.pss...\n"}));
    std::string first = dir.read("part0.pss"), second = dir.read("part1.pss");
    EXPECT_EQ(first.substr(0, first.find('\n') + 1),
              "{  0 }     0.000000     0.000000     0.000000 { 0 }\n");
    EXPECT_EQ(countOf(first, "\n;;\n"), 2u);
    EXPECT_NE(first.find(";;\n1 3 4 2 [attribute 0] ; \t{   1,    1 }\n"), std::string::npos);
    // Every piece names its faces' attributes where they change, so that it keeps its materials.
    EXPECT_EQ(countOf(second, "[attribute"), 3u);
    // The numbers around a node count from 0: node 7 of this piece is node 8 + 7 = 15 of the whole
    // surface. Vertices in the face lines count from 1 within the piece.
    EXPECT_NE(second.find("{  7 }     4.000000     1.000000     1.000000 { 15 }\n"),
              std::string::npos);
    // Faces in the order the connected set was found, numbered over all sets and within this one.
    EXPECT_NE(second.find(";;\n1 3 4 2 [attribute 0] ; \t{   7,    1 }\n"
                          "1 2 6 5 [attribute 3] ; \t{   8,    2 }\n"),
              std::string::npos);
    EXPECT_NE(second.find("5 6 8 7 [smooth] ; \t{  12,    6 }\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(base + "2.pss"));
    for (int f = 0; f < s->nfaces; f++)
        EXPECT_EQ(s->faceflags[f] & 2, 0);

    // One connected surface writes nothing.
    PsurfPtr cube = unitCube();
    EXPECT_EQ(csurfize(cube.get(), nullptr, (dir.path() + "/whole").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/whole0.pss"));
}

TEST(PsurfOrient, CsurfizeIntoAGivenFile)
{
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                            {{0, 1, 2}, {3, 4, 4, 5}}, {1, 2});
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Both sets go into the given file, yet the result is 0, as no piece files are made. The
    // stream is left open for the caller to read and close.
    EXPECT_EQ(csurfize(s.get(), file, nullptr), 0);
    std::string text = readAll(file);
    std::fclose(file);
    // Without a base name every set names its attributes; a repeated vertex is written once.
    EXPECT_NE(text.find("1 2 3 [attribute 1] ; \t{   1,    1 }\n"), std::string::npos);
    // Vertices 3, 4, 4, 5 come out as 1 2 3: the numbering starts again with each set, and the
    // second 4 is dropped.
    EXPECT_NE(text.find("1 2 3 [attribute 2] ; \t{   2,    1 }\n"), std::string::npos);
    EXPECT_EQ(countOf(text, ";;\n"), 4u);
}

TEST(PsurfOrient, PieceFilesGoExactlyWhereTheBaseNameSays)
{
    MessageCapture messages;
    ScratchDir dir;
    PsurfPtr s = twoCubes();
    std::string odd = dir.path() + "/p%s%n";
    // The printf conversions in this name must reach the file system as plain characters, so the
    // name cannot be used as a format string.
    EXPECT_EQ(csurfize(s.get(), nullptr, odd.c_str()), 2);
    EXPECT_TRUE(std::filesystem::exists(odd + "0.pss"));
    EXPECT_TRUE(std::filesystem::exists(odd + "1.pss"));

    std::string missing = dir.path() + "/no-such-dir/part";
    // The first failed open ends the writing: there are two sets, but one error is reported and no
    // file is counted.
    EXPECT_EQ(csurfize(s.get(), nullptr, missing.c_str()), 0);
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{"can't open " + missing + "0.pss for output\n"});
    EXPECT_EQ(csurfize(s.get(), nullptr, nullptr), 0);
}

TEST(PsurfOrient, SplitAlongCsurfs)
{
    ScratchDir dir;
    PsurfPtr a = unitSquare(0);
    PsurfPtr b = buildPsurf({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{0, 1, 2}}, {2});
    b->faceflags[0] = 1;
    ASSERT_EQ(mergepsurfs(a.get(), b.get()), 1);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // The parts here are the csurfs recorded in the merged surface. They are counted even when
    // they go into a given file, where csurfize returns 0.
    EXPECT_EQ(splitAlongCsurfs(a.get(), file, nullptr), 2);
    EXPECT_GE(std::fputs("still open", file), 0);
    std::string text = readAll(file);
    std::fclose(file);
    EXPECT_EQ(text.rfind("/* csurf: 0, ncount: 4, fcount: 1*/\n", 0), 0u);
    EXPECT_NE(text.find("/* csurf: 1, ncount: 3, fcount: 1*/\n    5.000000     0.000000     0.000000\n"),
              std::string::npos);
    // The triangle's nodes are 4 to 6 of the merged surface but count from 1 within their part;
    // its attribute 2 has become 3 in the merge.
    EXPECT_NE(text.find("1 2 3 [smooth] [attribute 3]; \n"), std::string::npos);

    EXPECT_EQ(splitAlongCsurfs(a.get(), nullptr, (dir.path() + "/c").c_str()), 2);
    EXPECT_NE(dir.read("c1.pss").find("1 2 3 [smooth] [attribute 3]; \n"), std::string::npos);
    EXPECT_EQ(splitAlongCsurfs(unitCube().get(), nullptr, (dir.path() + "/one").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/one0.pss"));
}

TEST(PsurfOrient, VerifyReportsWhatDisagrees)
{
    MessageCapture messages;
    PsurfPtr cube = unitCube();
    EXPECT_EQ(verifypsurf(cube.get()), 1);
    EXPECT_TRUE(messages.errors().empty());

    int e01 = findedge(cube.get(), 0, 1), e13 = findedge(cube.get(), 1, 3);
    // Edge numbers and left and right faces are derived data, so the expected line is put together
    // from the cube's own arrays instead of being spelled out.
    auto edgeLine = [&](int e) {
        char text[120];
        std::snprintf(text, sizeof text, "edge %d (%d->%d) faces (%d,%d): not in face 0\n", e,
                      cube->edgeheads[e], cube->edgetails[e], cube->edgelefts[e],
                      cube->edgerights[e]);
        return std::string(text);
    };
    cube->facenodes[0][3] = 5;  // {0, 2, 3, 5}: the edges are not recomputed
    // Face 0 was {0, 2, 3, 1}. Its new pairs 3-5 and 5-0 are no edges of the cube, node 5 does not
    // list the face, node 1 still does, and edges 0-1 and 1-3 still name it. The comparison fixes
    // the order of these reports too.
    verifypsurf(cube.get());
    EXPECT_EQ(messages.errors(),
              (std::vector<std::string>{"can't find edge 3 -> 5\n", "can't find edge 5 -> 0\n",
                                        "node 5 should reference face 0\n",
                                        "node 1 is not in face 0\n", edgeLine(e01),
                                        edgeLine(e13)}));
}

TEST(PsurfOrient, ConvexPsurfReportsOpenAndConcaveEdges)
{
    MessageCapture messages;
    EXPECT_EQ(convexpsurf(unitCube().get()), 1);
    EXPECT_TRUE(messages.errors().empty());
    EXPECT_TRUE(messages.warnings().empty());

    PsurfPtr prism = lPrism();
    convexpsurf(prism.get());
    EXPECT_TRUE(messages.errors().empty());
    // Messages count edges and faces from 1, while findedge counts from 0. The edge lies between
    // sides 0 and 1 of the prism, which are faces 2 and 3 and are reported as 3 and 4.
    int concave = findedge(prism.get(), 1, 7);
    EXPECT_EQ(messages.warnings(), std::vector<std::string>{
                                       "concave angle at edge " + std::to_string(concave + 1) +
                                       ": between faces 3 and 4\n"});

    messages.clear();
    FaceList open = cubeFaces();
    open.erase(open.begin() + 1);  // no top
    PsurfPtr box = buildPsurf(cubeNodes(), open);
    convexpsurf(box.get());
    std::vector<std::string> expected;
    // A right face of -1 marks an edge with a single face. Without the top, its four border edges
    // are left so. Open edges are errors, whereas a concave edge is a warning.
    for (int e = 0; e < box->nedges; e++)
        if (box->edgerights[e] == -1)
            expected.push_back("psurf not closed: edge " + std::to_string(e + 1) + " is open\n");
    EXPECT_EQ(expected.size(), 4u);
    EXPECT_EQ(messages.errors(), expected);
    EXPECT_TRUE(messages.warnings().empty());
}
