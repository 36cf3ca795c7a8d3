// The psurf reader: the square and cube examples, options and their sticky settings, numbering
// over several csurfs, and the errors that refuse a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Dstruct.h"
#include "support/MessageCapture.h"
#include "support/PsurfText.h"
#include "tnMessages.h"

namespace {

using G = tnGeometry;

// A vector lets a test compare the whole list at once and prints both lists on a mismatch. The
// index is not checked here, so the face must exist.
std::vector<int> faceNodeList(const tnPsurf* s, int f)
{
    return std::vector<int>(s->facenodes[f], s->facenodes[f] + s->nfacenodes[f]);
}

std::vector<int> curvePoints(const tnPsurf* s, int c)
{
    return std::vector<int>(s->curves[c].points, s->curves[c].points + s->curves[c].npoints);
}

std::vector<int> patchCurves(const tnPsurf* s, int p)
{
    return std::vector<int>(s->patches[p].curves, s->patches[p].curves + s->patches[p].ncurves);
}

// Three nodes and the given text after them: a triangle's faces, options ...
std::string triangleWith(const std::string& faces)
{
    // The first ";" ends the nodes and the second the empty edge section, so the given text starts
    // in the face section. The ";;" at the end closes the group. Vertices 1 to 3 are the valid
    // ones.
    return "0 0 0\n1 0 0\n0 1 0\n;;\n" + faces + "\n;;\n";
}

TEST(PsurfParser, SquareExample)
{
    MessageCapture messages;
    PsurfPtr s = parsePsurfData("square.pss");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(messages.all().empty());
    EXPECT_EQ(s->nnodes, 4);
    EXPECT_EQ(s->nedges, 1);
    EXPECT_EQ(s->edgeheads[0], 0);
    EXPECT_EQ(s->edgetails[0], 1);
    // Counts and pointers that later lines index through are checked with ASSERT, which leaves the
    // test before a missing array could be read.
    ASSERT_EQ(s->nfaces, 2);
    EXPECT_EQ(faceNodeList(s.get(), 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(faceNodeList(s.get(), 1), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(s->faceflags[0], 1);
    EXPECT_EQ(s->faceflags[1], 0);
    EXPECT_EQ(s->faceattributes[0], 0);
    EXPECT_EQ(s->faceattributes[1], 1);
    EXPECT_EQ(s->nattributes, 2);
    // Texture pairs on the second face only; no texture numbers.
    ASSERT_NE(s->faceus, nullptr);
    EXPECT_EQ(s->faceus[0], nullptr);
    ASSERT_EQ(s->nfacetexcoords[1], 3);
    EXPECT_FLOAT_EQ(s->faceus[1][1], 1);
    EXPECT_FLOAT_EQ(s->facevs[1][2], 1);
    EXPECT_EQ(s->facetextures, nullptr);
    // The first colour read belongs to the first node, whichever node it was written on.
    ASSERT_NE(s->nodecolors, nullptr);
    EXPECT_FLOAT_EQ(s->nodecolors[0][0], 1);
    EXPECT_FLOAT_EQ(s->nodecolors[1][0], 0);

    ASSERT_EQ(s->ncurves, 2);
    EXPECT_EQ(curvePoints(s.get(), 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s->curves[0].type, 0);
    EXPECT_EQ(s->curves[0].res, 16);
    ASSERT_NE(s->curves[0].times, nullptr);
    // Times go with the points one for one, so index 1 is the middle point's. A curve without the
    // option has a null array, not one filled with defaults.
    EXPECT_FLOAT_EQ(s->curves[0].times[1], 0.5f);
    EXPECT_EQ(s->curves[1].times, nullptr);
    ASSERT_EQ(s->npatches, 1);
    const Pspatch& patch = s->patches[0];
    EXPECT_EQ(patchCurves(s.get(), 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(patch.type, 1);
    EXPECT_EQ(patch.ures, 8);
    EXPECT_EQ(patch.vres2, 8);
    EXPECT_EQ(patch.changed, 1);
    EXPECT_FLOAT_EQ(patch.axis[1], 1);

    // With a single csurf, its counts are those of the whole surface.
    ASSERT_EQ(s->ncsurfs, 1);
    EXPECT_EQ(s->csurfs[0].ncount, 4);
    EXPECT_EQ(s->csurfs[0].ecount, 1);
    EXPECT_EQ(s->csurfs[0].fcount, 2);
    EXPECT_EQ(s->csurfs[0].ccount, 2);
    EXPECT_EQ(s->csurfs[0].pcount, 1);
    EXPECT_EQ(s->flags, ESSENTIAL_FIELDS | G::NODE_COLORS | G::EDGE_HEAD | G::EDGE_TAIL);
    // whatpsurfhas is checked apart from the flags member. It names FACE_TEXTURE here because one
    // face has pairs; the cube below has none, and the bit is absent from its result.
    EXPECT_EQ(whatpsurfhas(s.get()), G::NODE_COORDINATES | G::NODE_COLORS | G::NODE_FLAG |
                                         G::EDGE_HEAD | G::EDGE_TAIL | G::FACE_VERTEX |
                                         G::FACE_FLAG | G::FACE_ATTRIBUTE | G::FACE_TEXTURE);
    EXPECT_STREQ(s->filename, psurfDataPath("square.pss").c_str());
    EXPECT_EQ(s->globaltime, -1);
    EXPECT_FLOAT_EQ(s->scale[2], 1);
    EXPECT_EQ(s->where, 0u);
}

// The example as the format's table lays it out names a second curve that it never gives.
TEST(PsurfParser, SquareExampleWithOneCurveRefusesItsPatch)
{
    MessageCapture messages;
    PsurfPtr s = parsePsurfText(
        "0 0 0\n1 0 0 [ rgb( 1, 0, 0) ]\n1 1 0\n0 1 0\n;\n1 2\n;\n"
        "1 2 3 [smooth] [attribute 0];\n1 3 4 [attribute 1] [texture (0,0) (1,1) (0,1)];\n"
        "curves:\n1 2 3 [type bezier] [times 0 0.5 1];\n"
        "patches:\n1 2 [type ruled] [ures 8 8] [vres 8 8];\n;;\n");
    EXPECT_EQ(s, nullptr);
    // The patch names curves 1 and 2, but one is defined. The message says "vertex" for a curve
    // number as well. The parse goes on to the patch check, where the second error follows from
    // the first, since a ruled patch cannot be made from one curve.
    EXPECT_EQ(messages.errors(),
              (std::vector<std::string>{"invalid vertex 2: 1 curve defined\n",
                                        "patch 1: its curves do not fit a ruled patch\n"}));
}

TEST(PsurfParser, CubeExample)
{
    MessageCapture messages;
    PsurfPtr s = parsePsurfData("cube.pss");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(messages.all().empty());
    EXPECT_EQ(s->nnodes, 8);
    ASSERT_EQ(s->nfaces, 6);
    EXPECT_EQ(faceNodeList(s.get(), 0), (std::vector<int>{0, 2, 3, 1}));
    // [attribute 1] stays in force until [attribute 0], which, written after the fourth face's
    // ";", is among that face's options; [flat] clears a smooth mark.
    for (int f = 0; f < 6; f++)
        EXPECT_EQ(s->faceattributes[f], f < 3 ? 1 : 0) << f;
    EXPECT_EQ(s->faceflags[2], 1);
    EXPECT_EQ(s->faceflags[5], 0);
    EXPECT_EQ(s->nattributes, 2);
    // The file gives no edges of its own, so the twelve checked at the end come from
    // getpsurffields.
    EXPECT_EQ(s->nedges, 0);
    EXPECT_EQ(s->nodecolors, nullptr);
    EXPECT_EQ(s->faceus, nullptr);
    EXPECT_EQ(s->flags, ESSENTIAL_FIELDS);
    EXPECT_EQ(whatpsurfhas(s.get()),
              G::NODE_COORDINATES | G::NODE_FLAG | G::FACE_VERTEX | G::FACE_FLAG |
                  G::FACE_ATTRIBUTE);
    // The surface read is closed: every derived edge has two faces.
    ASSERT_EQ(getpsurffields(s.get(), 0x3C0), 0);
    // Each of the 6 quads has 4 sides and two faces share an edge: 6 * 4 / 2 = 12. An edge with
    // one face would have -1 as its right face.
    ASSERT_EQ(s->nedges, 12);
    for (int e = 0; e < 12; e++)
        EXPECT_GE(s->edgerights[e], 0) << e;
}

// One file and the message it must give first. The text is a std::string because most cases are
// joined from pieces at run time; the name serves to tell the cases apart in a failure.
struct RefusedCase {
    const char* name;
    std::string text;
    const char* firstError;
};

// Every file here is refused: null, with this message first.
TEST(PsurfParser, RefusedFiles)
{
    // Eight nodes make 8 the last valid vertex and 9 the first one past the end, which tests the
    // bound itself.
    std::string octagon = "0 0 0\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n5 0 0\n6 0 0\n7 0 0\n;;\n";
    std::string many;
    // Vertex 1 exists, so nothing but the length of the list, 257, can be the reason for refusing
    // this face.
    for (int i = 0; i < 257; i++)
        many += "1 ";
    // Several cases sit right at a limit: vertex 0, since numbering starts at 1, or attribute
    // 65536. The large numbers fail in two ways: 1e30 fits a float but not an int, so it is
    // reported as 2147483647, the largest 32-bit int, while 1e39 is beyond the largest float,
    // about 3.4e38, and is refused as a number.
    const std::vector<RefusedCase> cases = {
        {"past the nodes", octagon + "1 2 9;\n;;\n", "invalid vertex 9: 8 nodes defined\n"},
        {"one node", "0 0 0\n;;\n1 2;\n;;\n", "invalid vertex 2: 1 node defined\n"},
        {"vertex 0", triangleWith("1 0 2;"), "invalid vertex 0: 3 nodes defined\n"},
        {"negative vertex", triangleWith("1 -2 3;"), "invalid vertex -2: 3 nodes defined\n"},
        {"huge vertex", triangleWith("1 2 1e30;"), "invalid vertex 2147483647: 3 nodes defined\n"},
        {"edge", "0 0 0\n1 0 0\n;\n1 3\n;\n;;\n", "invalid vertex 3: 2 nodes defined\n"},
        {"257 vertices", triangleWith(many + ";"), "too many vertices in face 1\n"},
        {"curve past the nodes", triangleWith("curves:\n1 4;"), "invalid vertex 4: 3 nodes defined\n"},
        {"undefined type", triangleWith("1 2 3 [type cubic];"), "undefined type\n"},
        {"negative attribute", triangleWith("1 2 3 [attribute -1];"),
         "invalid attribute -1: attributes are numbered from 0 to 65535\n"},
        {"attribute 65536", triangleWith("1 2 3 [attribute 65536];"),
         "invalid attribute 65536: attributes are numbered from 0 to 65535\n"},
        {"too few pairs", triangleWith("1 2 3 [texture (0,0) (1,0)];"), "too few texture coords\n"},
        {"pair before its vertex", triangleWith("1 [texture (0,0) (1,0)] 2 3;"),
         "too many texture coords\n"},
        {"pairs outside a face", triangleWith("[texture (0,0)] 1 2 3;"),
         "invalid location of texture coords\n"},
        {"pairs after the face's end", triangleWith("1 2 3; [texture (0,0) (1,0) (1,1)]"),
         "invalid location of texture coords\n"},
        {"two texture options", triangleWith("1 2 3 [texture (0,0) (1,0) (1,1)] [atexture 1 (0,0) (1,1)];"),
         "can't have more than one set of texture coordinates\n"},
        {"pairs after atexture", triangleWith("1 2 3 [atexture 1 (0,0) (1,1)] [texture (0,0)];"),
         "can't have more than one set of texture coordinates\n"},
        {"negative texture number", triangleWith("1 2 3 [atexture -1 (0,0) (1,1)];"),
         "invalid texture number -1: texture numbers are numbered from 0 to 32767\n"},
        {"times outside a curve", triangleWith("1 2 3 [times 0 1];"),
         "invalid location of time coords\n"},
        {"too few times", triangleWith("curves:\n1 2 3 [times 0 1];"), "too few time values\n"},
        {"too many times", triangleWith("curves:\n1 2 [times 0 0.5 1];"), "too many time values\n"},
        {"ruled over one curve", triangleWith("curves:\n1 2;\npatches:\n1 [type ruled];"),
         "patch 1: its curves do not fit a ruled patch\n"},
        {"bezier net of unequal curves", triangleWith("curves:\n1 2;\n1 2 3;\npatches:\n1 2;"),
         "patch 1: its curves do not fit a bezier patch\n"},
        {"patch past the curves", triangleWith("curves:\n1 2;\npatches:\n1 2 [type ruled];"),
         "invalid vertex 2: 1 curve defined\n"},
        {"number out of range", "0 0 1e39\n1 0 0\n0 1 0\n;;\n1 2 3;\n;;\n",
         "number 1e39 out of range\n"},
        {"asterisks", triangleWith("******\n1 2 3;"), "parse error"},
        {"minus and a word", triangleWith("1 2 - x;"), "parse error"},
        {"no closing semicolon", "0 0 0\n1 0 0\n;;;", "parse error"},
        {"bad node", "0 0 0\n1 ] 0\n0 1 0\n;;\n;;\n", "parse error"},
    };
    // A fresh capture for each case makes errors()[0] that case's own first message. Later
    // messages are not compared, as one fault may bring others after it.
    for (const RefusedCase& c : cases) {
        MessageCapture messages;
        PsurfPtr s = parsePsurfText(c.text);
        EXPECT_EQ(s, nullptr) << c.name;
        // The next line reads element 0, so an empty list has to end the test here.
        ASSERT_FALSE(messages.errors().empty()) << c.name;
        EXPECT_EQ(messages.errors()[0], c.firstError) << c.name;
    }
}

// Error rules let reading go on, so that later faults are reported too.
TEST(PsurfParser, ErrorRulesReportOnward)
{
    // The stray "*" spoils the first face, which gives two messages. Reading picks up again at the
    // next face, whose vertex 5 is then checked against the 3 nodes. One such error is enough for
    // a null result at the end.
    MessageCapture messages;
    PsurfPtr s = parsePsurfText("0 0 0\n1 0 0\n0 1 0\n;;\n1 2 * 3;\n1 2 5;\n;;\n");
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(messages.errors(),
              (std::vector<std::string>{"parse error", "error in face\n",
                                        "invalid vertex 5: 3 nodes defined\n"}));
}

TEST(PsurfParser, ErrorsNameTheFileAndLine)
{
    // mkstemp writes the chosen name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char path[] = "/tmp/tarn_psurf_lineXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "0 0 0\n1 0 0\n0 1 0\n;;\n1 2 4;\n;;\n";
    // write may store fewer bytes than asked, and a shortened file would give a different error or
    // none.
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    MessageCapture messages;
    // The parse's errors do not add to the count of the caller's.
    seterrorcnt(5);
    // initlex opens the input and sets the prefix for its messages; parsepsurf then reads from
    // that input. A null argument means no scaling.
    ASSERT_TRUE(initlex(path, "psurf: "));
    EXPECT_EQ(parsepsurf(nullptr), nullptr);
    // seterrorcnt returns the count it replaces. It is still the 5 set before the parse, although
    // the parse reported an error.
    EXPECT_EQ(seterrorcnt(0), 5);
    EXPECT_EQ(messages.kinds('E'), "etm");
    EXPECT_EQ(messages.texts('E')[0], "psurf: error: \"" + std::string(path) + "\", line 5: \n");
    EXPECT_EQ(messages.texts('E')[1], "1 2 4;\n");
    // The input was ended with the parse: nothing is left to read.
    EXPECT_EQ(terminatelex(), 0);
    unlink(path);
}

// A null result is therefore not proof of an error: a file without nodes gives the same, and the
// messages are what tells the two apart.
TEST(PsurfParser, NoNodeGivesNullSilently)
{
    for (const char* text : {"", ";;;;", "{ only a comment }", ";;\n;;\n"}) {
        MessageCapture messages;
        EXPECT_EQ(parsePsurfText(text), nullptr) << text;
        EXPECT_TRUE(messages.all().empty()) << text;
    }
}

TEST(PsurfParser, NodesOnly)
{
    MessageCapture messages;
    PsurfPtr s = parsePsurfData("nodes.pss");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nnodes, 2);
    EXPECT_FLOAT_EQ(s->nodes[0][0], -1.5f);
    EXPECT_FLOAT_EQ(s->nodes[0][2], 0.3f);
    EXPECT_EQ(s->nfaces, 0);
    // Without faces the surface has its coordinates as its one field, not the ESSENTIAL_FIELDS
    // that surfaces with faces get.
    EXPECT_EQ(s->flags, static_cast<unsigned>(G::NODE_COORDINATES));
    // The count starts at 1 for the default attribute 0. No face carries that attribute, and so
    // the warning about the numbering comes even for this file.
    EXPECT_EQ(s->nattributes, 1);
    EXPECT_EQ(messages.warnings(),
              (std::vector<std::string>{"psurf attributes are not numbered consecutively from 0!\n"}));
    // getpsurffields returns the fields it could not supply, with 0 for full success. There are no
    // faces to take normals from, so the request comes back whole.
    EXPECT_EQ(getpsurffields(s.get(), G::FACE_NORMAL), static_cast<int>(G::FACE_NORMAL));
}

TEST(PsurfParser, EdgesWithoutFaces)
{
    PsurfPtr s = parsePsurfData("edges.pss");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->nedges, 3);
    EXPECT_EQ(s->edgeheads[2], 2);
    EXPECT_EQ(s->edgetails[2], 0);
    // The edges add their two fields to the coordinates; with no faces in the file, no face field
    // is set.
    EXPECT_EQ(s->flags, static_cast<unsigned>(G::NODE_COORDINATES | G::EDGE_HEAD | G::EDGE_TAIL));
    EXPECT_EQ(s->nattributes, 1);  // edges take no attribute
}

TEST(PsurfParser, AttributeNumbering)
{
    MessageCapture messages;
    PsurfPtr gap = parsePsurfText(triangleWith("1 2 3;\n3 2 1 [attribute 2];"));
    ASSERT_NE(gap, nullptr);
    // The count is the highest attribute plus one, 2 + 1 = 3, and not the number in use. Attribute
    // 1 has no face, which brings the warning.
    EXPECT_EQ(gap->nattributes, 3);
    EXPECT_EQ(messages.warnings().size(), 1u);
    // The captured warning is dropped, so that the check after the next parse sees that parse's
    // messages alone.
    messages.clear();
    PsurfPtr consecutive = parsePsurfText(triangleWith("1 2 3;\n3 2 1 [attribute 1];"));
    ASSERT_NE(consecutive, nullptr);
    EXPECT_EQ(consecutive->nattributes, 2);
    EXPECT_TRUE(messages.warnings().empty());
    // A curve's attribute counts as well, though no face has it.
    PsurfPtr curve = parsePsurfText(triangleWith("1 2 3;\ncurves:\n1 2 [attribute 4];"));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->nattributes, 5);
    EXPECT_EQ(curve->curves[0].attribute, 4);
}

TEST(PsurfParser, TokensAndComments)
{
    MessageCapture messages;
    // Numbers are taken in threes whatever the line breaks: the first line holds two nodes, with a
    // comment inside the second. On the next line the minus applies across the blank, and 0x10 is
    // read as hexadecimal 16.
    PsurfPtr s = parsePsurfText(
        "{ comment } 0 0 0 1 { between numbers } 0 0\n"
        "0 - 1.5 0x10\n"
        ";;\n"
        "1 2 { inside a face } 3 [\"smooth\"] [foo 1 2 bar];\n"
        ";;\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nnodes, 3);
    EXPECT_FLOAT_EQ(s->nodes[2][1], -1.5f);
    EXPECT_FLOAT_EQ(s->nodes[2][2], 16);
    EXPECT_EQ(s->faceflags[0], 1);  // a quoted keyword is the keyword
    // The unknown option is skipped up to its bracket, numbers and words included. It costs one
    // warning, and the surface is still returned.
    EXPECT_EQ(messages.warnings(), (std::vector<std::string>{"unrecognized option\n"}));
    EXPECT_TRUE(messages.errors().empty());
}

// A word longer than the word pool keeps is cut, not stored past its room.
TEST(PsurfParser, LongWordsAreCut)
{
    MessageCapture messages;
    // Both ways of reading a word are tried at this length, bare and quoted. As a type name the
    // word is an error and gives null; as an unknown option it does not stop the surface from
    // being built.
    std::string word(5000, 'w');
    EXPECT_EQ(parsePsurfText(triangleWith("1 2 3 [type " + word + "];")), nullptr);
    EXPECT_EQ(messages.errors(), (std::vector<std::string>{"undefined type\n"}));
    EXPECT_NE(parsePsurfText(triangleWith("1 2 3 [" + word + " \"" + word + "\"];")), nullptr);
}

TEST(PsurfParser, TexturesAndColors)
{
    PsurfPtr s = parsePsurfData("textures.pss");
    ASSERT_NE(s, nullptr);
    // Colours on the first two nodes; the rest stay black.
    EXPECT_FLOAT_EQ(s->nodecolors[0][2], 0.75f);
    EXPECT_FLOAT_EQ(s->nodecolors[1][0], 1);
    EXPECT_FLOAT_EQ(s->nodecolors[4][0], 0);
    EXPECT_TRUE(s->flags & G::NODE_COLORS);
    // The array exists because one face names a texture number, and faces without one hold -1. In
    // the square example no face does, and the pointer is null.
    ASSERT_NE(s->facetextures, nullptr);
    EXPECT_EQ(s->facetextures[0], -1);
    EXPECT_EQ(s->facetextures[1], 3);
    EXPECT_EQ(s->facetextures[2], -1);  // atexture 0: the pairs without a number
    EXPECT_EQ(s->nfacetexcoords[0], 3);
    // The number of pairs belongs to the face and may be smaller than its number of vertices, so
    // code must take its bound from nfacetexcoords and not from nfacenodes.
    EXPECT_EQ(s->nfacetexcoords[1], 2);
    EXPECT_EQ(s->nfacetexcoords[2], 2);
    EXPECT_FLOAT_EQ(s->facevs[2][1], 0.75f);
    EXPECT_EQ(s->faceus[3], nullptr);
    EXPECT_EQ(s->faceattributes[3], 1);
    EXPECT_EQ(s->faceflags[3], 1);
    // Asking for texture coordinates through the class reads only the pairs a face has.
    float u = -1, v = -1;
    // Face 1 has two pairs, so index 2 is refused with 0 and index 1 is the last that gives 1. The
    // starting value -1 makes sure that the u checked below was really written.
    EXPECT_EQ(s->getFaceTexCoords(1, 2, u, v), 0);
    EXPECT_EQ(s->getFaceTexCoords(1, 1, u, v), 1);
    EXPECT_FLOAT_EQ(u, 1);
}

TEST(PsurfParser, CsurfsAreNumberedOverTheWholeSurface)
{
    MessageCapture messages;
    PsurfPtr s = parsePsurfData("csurfs.pss");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(messages.errors().empty());
    ASSERT_EQ(s->ncsurfs, 2);
    EXPECT_EQ(s->csurfs[1].ncount, 5);
    EXPECT_EQ(s->csurfs[1].fcount, 2);
    EXPECT_EQ(s->csurfs[1].ccount, 3);
    EXPECT_EQ(s->csurfs[1].pcount, 3);
    // The second csurf has 5 of the 9 nodes, which leaves 4 for the first. Its own nodes are
    // therefore 4 to 8, and face 1 starts at 4.
    EXPECT_EQ(s->nnodes, 9);
    EXPECT_EQ(faceNodeList(s.get(), 1), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(s->faceattributes[1], 1);
    EXPECT_EQ(s->faceattributes[2], 2);
    ASSERT_EQ(s->ncurves, 5);
    EXPECT_EQ(s->curves[1].res, 8);
    EXPECT_EQ(curvePoints(s.get(), 2), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(s->curves[2].attribute, 1);
    EXPECT_EQ(s->curves[3].res, 32);
    // Three of the five curves are in the second csurf, this one among them, and yet it joins node
    // 0 of the first csurf to node 4. References can thus reach back into an earlier csurf; patch
    // 3 does the same with curves 0 to 3.
    EXPECT_EQ(curvePoints(s.get(), 4), (std::vector<int>{0, 4}));
    ASSERT_EQ(s->npatches, 4);
    EXPECT_EQ(patchCurves(s.get(), 1), (std::vector<int>{2}));
    // The tube's numbers lie in the first two components of axis and origin: 1, 2 and 3, 4. They
    // do not carry over, as the sphere after it has 1 and not 2 in axis[1].
    const Pspatch& tube = s->patches[1];
    EXPECT_EQ(tube.type, 6);
    EXPECT_FLOAT_EQ(tube.axis[0], 1);
    EXPECT_FLOAT_EQ(tube.axis[1], 2);
    EXPECT_FLOAT_EQ(tube.origin[0], 3);
    EXPECT_FLOAT_EQ(tube.origin[1], 4);
    EXPECT_EQ(tube.ures, 6);
    EXPECT_EQ(s->patches[2].type, 5);
    EXPECT_EQ(s->patches[2].attribute, 2);
    EXPECT_FLOAT_EQ(s->patches[2].axis[1], 1);
    EXPECT_EQ(s->patches[3].type, 2);
    EXPECT_EQ(patchCurves(s.get(), 3), (std::vector<int>{0, 1, 2, 3}));
}

TEST(PsurfParser, ParseDefaultsComeBackForEveryParse)
{
    // This first parse moves the sticky settings away from their defaults. Its surface is released
    // at once; what matters is whether any setting survives into the second parse.
    ASSERT_NE(parsePsurfText(triangleWith("[big] [attribute 3] [smooth] 1 2 3 [type sphere] [res 4];"
                                          "\ncurves:\n1 2;")),
              nullptr);
    PsurfPtr s = parsePsurfText(triangleWith("1 2 3;\ncurves:\n1 2;\npatches:\n1;"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->faceattributes[0], 0);
    EXPECT_EQ(s->faceflags[0], 0);
    EXPECT_EQ(s->big, 0u);
    // These are the defaults: a resolution of 16 for curves and type 3, bezier, for patches. The
    // values 4 and sphere from the first parse must not show here.
    EXPECT_EQ(s->curves[0].res, 16);
    EXPECT_EQ(s->patches[0].type, 3);
}

// Every keyword of the table, in its long and short spellings.
TEST(PsurfParser, KeywordSpellings)
{
    MessageCapture messages;
    // The sections are opened with "curve" and "patch", singular and without a colon, where other
    // tests write "curves:" and "patches:". The fourth patch has no [type], since [tube] sets the
    // type by itself.
    PsurfPtr s = parsePsurfText(triangleWith(
        "1 2 3 [smooth] [flat] [bound 2];\n"
        "curve\n1 2 [time 0 1] [resolution 5];\n2 3 [times 0 1] [res 6] [type bezier];\n"
        "patch\n1 [uresolution 3 4] [vresolution 5 6] [type surfrev];\n"
        "2 1 2 1 [ures 7] [vres 9] [type coons];\n"
        "2 [type sphere];\n1 [tube (1,1) (1,1)];\n1 2 [type ruled];"));
    ASSERT_NE(s, nullptr);
    // An unknown word would give the "unrecognized option" warning, so an empty list shows that
    // each spelling was recognized, [bound 2] included, which has no check of its own.
    EXPECT_TRUE(messages.all().empty());
    EXPECT_EQ(s->faceflags[0], 0);
    EXPECT_EQ(s->curves[0].res, 5);
    EXPECT_EQ(s->curves[1].res, 6);
    EXPECT_NE(s->curves[1].times, nullptr);
    EXPECT_EQ(s->patches[0].ures2, 4);
    EXPECT_EQ(s->patches[0].vres2, 6);
    // The checks from here on pin the type numbers: surfrev 0, ruled 1, coons 2, sphere 5 and tube
    // 6.
    EXPECT_EQ(s->patches[0].type, 0);
    EXPECT_EQ(s->patches[1].ures, 7);
    EXPECT_EQ(s->patches[1].ures2, 4);  // the one-number form keeps the second value
    EXPECT_EQ(s->patches[1].type, 2);
    EXPECT_EQ(s->patches[2].type, 5);
    EXPECT_EQ(s->patches[3].type, 6);
    EXPECT_EQ(s->patches[4].type, 1);
}

TEST(PsurfParser, BigSurface)
{
    PsurfPtr s = parsePsurfData("big.pss");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->big, 1u);
    EXPECT_EQ(s->flags, ESSENTIAL_FIELDS | G::BIG_PSURF);
    // The returned bit says that edge heads were not supplied: for a big surface they are not
    // derived, even though it has been read without error.
    EXPECT_EQ(getpsurffields(s.get(), G::EDGE_HEAD), static_cast<int>(G::EDGE_HEAD));
}

TEST(PsurfParser, Scale)
{
    float scale[3] = {2, 3, 4};
    PsurfPtr s = parsePsurfText(triangleWith("1 2 3;"), scale);
    ASSERT_NE(s, nullptr);
    // Each axis has its own factor: node 1 at x = 1 moves to 1 * 2 = 2, and node 2 at y = 1 moves
    // to 1 * 3 = 3. The factors are also kept in the surface.
    EXPECT_FLOAT_EQ(s->nodes[1][0], 2);
    EXPECT_FLOAT_EQ(s->nodes[2][1], 3);
    EXPECT_FLOAT_EQ(s->scale[2], 4);
}

// A psurf read in the middle of another input leaves that input where it was.
TEST(PsurfParser, RunsAsANestedInput)
{
    // One token, "outer", is taken before the nested parse, so the outer input is left halfway.
    // Afterwards dolex has to go on with "token", which shows that the position was restored and
    // not started again.
    sinitlex("outer token", "tamsel: ");
    ASSERT_EQ(dolex(), LX_IDENTIFIER);
    PsurfPtr s = parsePsurfText(triangleWith("1 2 3;"));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(dolex(), LX_IDENTIFIER);
    EXPECT_STREQ(lextext, "token");
    EXPECT_EQ(dolex(), LX_EOF);
    // Reaching LX_EOF does not end an input; terminatelex does. The first call ends the outer
    // input and returns 1, the second finds none left and returns 0.
    EXPECT_EQ(terminatelex(), 1);
    EXPECT_EQ(terminatelex(), 0);
}

TEST(PsurfParser, TokenTrace)
{
    dstruct.word[dbg::lex.word] |= dbg::lex.bit;
    // The trace goes to standard output, so the capture has to begin before the parse and end
    // right after it.
    testing::internal::CaptureStdout();
    PsurfPtr s = parsePsurfText("0 0 0;;\n;");
    std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s, nullptr);  // the end comes before the group is closed
    // The first line is 30 characters long with its newline; the other 3 are the start of the next
    // line, which shows that a second token follows in the same form.
    EXPECT_EQ(trace.substr(0, 33), "yylex: 16 token=284 LX_NUMBER\nyyl");
    EXPECT_NE(trace.find("yylex: 8 token=259 LX_SEMI\n"), std::string::npos);
}

}  // namespace
