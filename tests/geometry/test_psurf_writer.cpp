// The psurf writer: the exact text of the square example, the base-0 banner, verbose comments,
// and text that reads back to the same surface, over the corpus of tests/data/psurf and over
// random surfaces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/MessageCapture.h"
#include "support/PsurfText.h"

namespace {

using G = tnGeometry;

// Compares the whole text, so field widths, the blank before each bracket and the order of the
// sections are all pinned. Indices are written from 1, and settings such as a resolution may
// appear only where the expected text shows them.
TEST(PsurfWriter, SquareExampleText)
{
    PsurfPtr s = parsePsurfData("square.pss");
    ASSERT_NE(s, nullptr);
    int result = 0;
    std::string text = writtenPsurf(s.get(), 0, 1, &result);
    EXPECT_EQ(result, 1);
    // The last three nodes are expected with an explicit black, so every node line of this surface
    // carries a colour.
    const std::string black = " [ rgb( 0.000000, 0.000000, 0.000000) ]\n";
    EXPECT_EQ(text,
              "    0.000000     0.000000     0.000000 [ rgb( 1.000000, 0.000000, 0.000000) ]\n"
              "    1.000000     0.000000     0.000000" + black +
              "    1.000000     1.000000     0.000000" + black +
              "    0.000000     1.000000     0.000000" + black +
              ";;\n"
              "1 2 3 [smooth] [attribute 0];\n"
              "1 3 4 [attribute 1] [texture (0.00,0.00) (1.00,1.00) (0.00,1.00) ];\n"
              "curves:\n"
              "1 2 3[type bezier] [times 0.000 0.500 1.000];\n"
              "1 3 4[type bezier];\n"
              "patches:\n"
              "1 2 [type ruled] [ures 8 8] [vres 8 8];\n"
              ";;\n");
}

TEST(PsurfWriter, VerboseText)
{
    // One triangle without edge lines. The single ";" after the nodes and after the empty edge
    // list replaces the ";;" that ends the nodes at verbosity 0. The centre of gravity follows
    // from the nodes: x is (0 + 1 + 0) / 3, printed as 0.33.
    PsurfPtr s = parsePsurfText("0 0 0\n1 0 0\n0 1 0\n;;\n1 2 3;\n;;\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(writtenPsurf(s.get(), 1, 1),
              "{ number of nodes: 3 }\n"
              "{1}\t    0.000000     0.000000     0.000000\n"
              "{2}\t    1.000000     0.000000     0.000000\n"
              "{3}\t    0.000000     1.000000     0.000000\n"
              ";\n"
              "{ number of edges: 0 }\n"
              ";\n"
              "{ number of faces: 1 }\n"
              "{1}\t1 2 3 [attribute 0];\n"
              ";;\n"
              "{\n"
              "  min: (0.00,0.00,0.00)\n"
              "  max: (1.00,1.00,0.00)\n"
              "  center of gravity: (0.33,0.33,0.00)\n"
              "}\n");
}

// Edge lines at verbosity 2: the label, the faces comment when known, then the nodes once.
TEST(PsurfWriter, VerboseEdgesReadBackOneEdgePerLine)
{
    PsurfPtr s = parsePsurfData("edges.pss");
    ASSERT_NE(s, nullptr);
    std::string text = writtenPsurf(s.get(), 2, 1);
    // The labels in braces count from 1 like the indices after them. Each edge's nodes must stand
    // outside the braces once only, or reading back would give more than three edges.
    EXPECT_NE(text.find("{1,1}\t1 2\n{2,2}\t2 3\n{3,3}\t3 1\n"), std::string::npos) << text;
    PsurfPtr back = parsePsurfText(text);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->nedges, 3);
    // The second edge, "2 3" in the text, is stored from 0 as head 1 and tail 2.
    EXPECT_EQ(back->edgeheads[1], 1);
    EXPECT_EQ(back->edgetails[1], 2);

    // A single triangle, in spite of the variable's name, with one edge given in the text.
    PsurfPtr cube = parsePsurfText("0 0 0\n1 0 0\n0 1 0\n;\n1 2\n;\n1 2 3;\n;;\n");
    ASSERT_NE(cube, nullptr);
    // The derived fields must be present before writing, because the comments checked below print
    // them. A return of 0 means they were all obtained.
    ASSERT_EQ(getpsurffields(cube.get(), G::NODE_NORMALS | G::NODE_FACE_REFS | 0x3C0 |
                                             G::FACE_NORMAL | G::FACE_EDGE),
              0);
    text = writtenPsurf(cube.get(), 2, 1);
    // The edge borders face 1 only. The 0 in second place cannot be a face, since faces are
    // numbered from 1 here.
    EXPECT_NE(text.find("{1,1}\t{ faces: 1 0 }"), std::string::npos) << text;
    // The nodes run counter-clockwise in the xy plane, so the normal is (1,0,0) x (0,1,0) =
    // (0,0,1).
    EXPECT_NE(text.find(" { faces: 1 local normal: (0.00,0.00,1.00) }"), std::string::npos);
    EXPECT_NE(text.find(" { edges: 1 2 3 normal: ("), std::string::npos);
    back = parsePsurfText(text);
    ASSERT_NE(back, nullptr);
    // One edge comes back, as many as the source text listed, although the face's comment names
    // three: what stands in braces does not count as data.
    EXPECT_EQ(back->nedges, 1);
    EXPECT_EQ(back->nfaces, 1);
}

TEST(PsurfWriter, BaseZeroIsForInspection)
{
    PsurfPtr s = parsePsurfData("cube.pss");
    ASSERT_NE(s, nullptr);
    std::string text = writtenPsurf(s.get(), 0, 0);
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // test for a prefix.
    EXPECT_EQ(text.rfind("***** psurf with indices starting at 0 *****\n", 0), 0u) << text;
    // The same face would read "1 3 4 2" with indices from 1.
    EXPECT_NE(text.find("\n0 2 3 1 [attribute 1];\n"), std::string::npos) << text;
    // Set up before the parse, so that the expected error is caught here.
    MessageCapture messages;
    EXPECT_EQ(parsePsurfText(text), nullptr);
    EXPECT_EQ(messages.errors()[0], "parse error");
}

TEST(PsurfWriter, NothingIsWrittenWithoutTheFields)
{
    tnPsurf empty;
    // Starts at a value the writer is not expected to return, so the 0 below shows that the result
    // was really set.
    int result = -1;
    EXPECT_EQ(writtenPsurf(&empty, 0, 1, &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fwritepsurf(nullptr, stdout, 0, 1), 0);
}

TEST(PsurfWriter, WritesToAPath)
{
    PsurfPtr s = parsePsurfData("cube.pss");
    ASSERT_NE(s, nullptr);
    // mkstemp replaces the six X characters in place, so the path has to be a writable array.
    char path[] = "/tmp/tarn_psurf_writeXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the name is needed from here on, as write() takes a path.
    close(fd);
    ASSERT_EQ(s->write(path, 0, 1), 1);
    // The lexer has to be pointed at the file before parsepsurf, which is given no file of its
    // own. The raw pointer it returns goes straight into a PsurfPtr.
    ASSERT_TRUE(initlex(path, "psurf: "));
    PsurfPtr back(parsepsurf(nullptr));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nfaces, 6);
    unlink(path);
}

// Two surfaces agree in everything the text carries. Edges: those each csurf wrote.
void expectSameSurface(const tnPsurf* a, const tnPsurf* b, int verbosity)
{
    // The counts are asserted, not just expected, because the loops below index both surfaces with
    // the counts of the first. A failed assertion leaves this function only, not the test that
    // called it.
    ASSERT_EQ(a->ncsurfs, b->ncsurfs);
    ASSERT_EQ(a->nnodes, b->nnodes);
    ASSERT_EQ(a->nfaces, b->nfaces);
    ASSERT_EQ(a->ncurves, b->ncurves);
    ASSERT_EQ(a->npatches, b->npatches);
    EXPECT_EQ(a->nattributes, b->nattributes);
    EXPECT_EQ(a->big, b->big);
    // Flags outside this mask are left out of the comparison, since derived fields may be present
    // on one side and absent on the other.
    const unsigned primary = G::NODE_COORDINATES | G::NODE_COLORS | ESSENTIAL_FIELDS | G::BIG_PSURF;
    EXPECT_EQ(a->flags & primary, b->flags & primary);
    for (int n = 0; n < a->nnodes; n++)
        for (int k = 0; k < 3; k++) {
            // Coordinates are written with six decimals, so a rounding error of about 5e-7 and the
            // precision of a float have to fit in the tolerance.
            EXPECT_NEAR(a->nodes[n][k], b->nodes[n][k], 1e-5) << n;
            if (a->nodecolors) {
                EXPECT_NEAR(a->nodecolors[n][k], b->nodecolors[n][k], 1e-6) << n;
            }
        }
    // Edges lie in one array for the whole surface, and the two offsets can drift apart. Say csurf
    // 0 has faces and 3 edges, csurf 1 no faces and 2 edges: at verbosity 0 only the last two are
    // written, so edge 3 of the first surface is compared with edge 0 of the second.
    int edgesBefore = 0, edgesBack = 0;
    for (int c = 0; c < a->ncsurfs; c++) {
        const Pscsurf& x = a->csurfs[c];
        const Pscsurf& y = b->csurfs[c];
        EXPECT_EQ(x.ncount, y.ncount) << c;
        EXPECT_EQ(x.fcount, y.fcount) << c;
        EXPECT_EQ(x.ccount, y.ccount) << c;
        EXPECT_EQ(x.pcount, y.pcount) << c;
        // At verbosity 0 a csurf with faces is written without its edges; one without faces keeps
        // them at every verbosity.
        int written = verbosity > 0 || x.fcount == 0 ? x.ecount : 0;
        ASSERT_EQ(y.ecount, written) << c;
        for (int e = 0; e < written; e++) {
            EXPECT_EQ(a->edgeheads[edgesBefore + e], b->edgeheads[edgesBack + e]);
            EXPECT_EQ(a->edgetails[edgesBefore + e], b->edgetails[edgesBack + e]);
        }
        edgesBefore += x.ecount;
        edgesBack += y.ecount;
    }
    for (int f = 0; f < a->nfaces; f++) {
        ASSERT_EQ(a->nfacenodes[f], b->nfacenodes[f]) << f;
        for (int k = 0; k < a->nfacenodes[f]; k++)
            EXPECT_EQ(a->facenodes[f][k], b->facenodes[f][k]) << f;
        EXPECT_EQ(a->faceattributes[f], b->faceattributes[f]) << f;
        EXPECT_EQ(a->faceflags[f] & 1, b->faceflags[f] & 1) << f;
        // A missing array and a missing row both count as no pairs. The number of pairs is kept
        // apart from the number of vertices, as a face may carry two pairs and more corners.
        int pairs = a->faceus && a->faceus[f] ? a->nfacetexcoords[f] : 0;
        int pairsBack = b->faceus && b->faceus[f] ? b->nfacetexcoords[f] : 0;
        ASSERT_EQ(pairs, pairsBack) << f;
        for (int k = 0; k < pairs; k++) {
            // A texture list is written with two decimals, so a coordinate may move by half of
            // 0.01.
            EXPECT_NEAR(a->faceus[f][k], b->faceus[f][k], 0.005) << f;
            EXPECT_NEAR(a->facevs[f][k], b->facevs[f][k], 0.005) << f;
        }
        // A surface without the texture array is treated as having -1 on each face.
        EXPECT_EQ(a->facetextures ? a->facetextures[f] : -1, b->facetextures ? b->facetextures[f] : -1);
    }
    for (int c = 0; c < a->ncurves; c++) {
        const Pscurve& x = a->curves[c];
        const Pscurve& y = b->curves[c];
        ASSERT_EQ(x.npoints, y.npoints) << c;
        for (int k = 0; k < x.npoints; k++) {
            EXPECT_EQ(x.points[k], y.points[k]) << c;
            if (x.times) {
                // Times are written with three decimals, hence half of 0.001.
                EXPECT_NEAR(x.times[k], y.times[k], 0.0005) << c;
            }
        }
        EXPECT_EQ(x.times == nullptr, y.times == nullptr) << c;
        EXPECT_EQ(x.type, y.type) << c;
        EXPECT_EQ(x.res, y.res) << c;
        EXPECT_EQ(x.attribute, y.attribute) << c;
    }
    for (int p = 0; p < a->npatches; p++) {
        const Pspatch& x = a->patches[p];
        const Pspatch& y = b->patches[p];
        ASSERT_EQ(x.ncurves, y.ncurves) << p;
        for (int k = 0; k < x.ncurves; k++)
            EXPECT_EQ(x.curves[k], y.curves[k]) << p;
        EXPECT_EQ(x.type, y.type) << p;
        EXPECT_EQ(x.attribute, y.attribute) << p;
        EXPECT_EQ(x.ures, y.ures) << p;
        EXPECT_EQ(x.ures2, y.ures2) << p;
        EXPECT_EQ(x.vres, y.vres) << p;
        EXPECT_EQ(x.vres2, y.vres2) << p;
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(x.axis[k], y.axis[k], 1e-5) << p;
            EXPECT_NEAR(x.origin[k], y.origin[k], 1e-5) << p;
        }
    }
}

// Written and read again at each verbosity, a surface keeps what its text carries.
void expectRoundTrip(tnPsurf* s, const std::string& name)
{
    for (int verbosity = 0; verbosity <= 2; verbosity++) {
        // A fresh capture for each verbosity, so an error is reported against the pass that caused
        // it.
        MessageCapture messages;
        int result = 0;
        // The base is 1 because text written from 0 is refused by the reader.
        std::string text = writtenPsurf(s, verbosity, 1, &result);
        EXPECT_EQ(result, 1) << name;
        PsurfPtr back = parsePsurfText(text);
        ASSERT_NE(back, nullptr) << name << " verbosity " << verbosity << "\n" << text;
        EXPECT_TRUE(messages.errors().empty()) << name;
        // Failures inside the helper carry the helper's line numbers; the trace adds which surface
        // and verbosity they belong to.
        SCOPED_TRACE(name + " verbosity " + std::to_string(verbosity));
        expectSameSurface(s, back.get(), verbosity);
    }
}

TEST(PsurfWriter, CorpusReadsBack)
{
    for (const char* name : {"square.pss", "cube.pss", "textures.pss", "csurfs.pss", "edges.pss",
                             "nodes.pss", "big.pss"}) {
        PsurfPtr s = parsePsurfData(name);
        ASSERT_NE(s, nullptr) << name;
        expectRoundTrip(s.get(), name);
    }
}

// The editing primitives move the last node or face into a freed slot without keeping the csurf
// table: a face of the second csurf then uses a node of the first, or an item lies past the table.
// Written at every verbosity, such a surface reads back without an error, node for node and face
// for face, as one csurf (its edges, which need the table, are left out of a verbose text).
TEST(PsurfWriter, SurfaceEditedAcrossCsurfsReadsBack)
{
    // Face indices start again at 1 in each csurf: "1 2 3" in the second square means nodes 4, 5
    // and 6 of the whole surface, counted from 0.
    const std::string twoSquares = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n;;\n1 2 3;\n1 3 4 [attribute 1];\n;;\n"
                                   "0 0 1\n1 0 1\n1 1 1\n0 1 1\n;;\n1 2 3;\n1 3 4;\n;;\n";
    const struct {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        int (*edit)(tnPsurf*);
    } edits[] = {
        {"last node moved into the first csurf", [](tnPsurf* s) { return deletenode(s, 0, 0); }},
        {"last face moved into the first csurf", [](tnPsurf* s) { return deleteface(s, 0); }},
        {"node added past the table", [](tnPsurf* s) {
             // The surface has eight nodes, so the new one gets index 8, past the 4 + 4 that the
             // csurf table covers. It then goes into face 0 between nodes 0 and 1. The x of 0.5 is
             // exact both as a float and in six decimals.
             const int n = newnode(s, 1);
             s->nodes[n][0] = 0.5f;
             return addvertex(s, 0, 0, 1, n);
         }},
    };
    auto vertices = [](const tnPsurf* s, int f) {
        return std::vector<int>(s->facenodes[f], s->facenodes[f] + s->nfacenodes[f]);
    };
    for (const auto& edit : edits) {
        PsurfPtr s = parsePsurfText(twoSquares);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->ncsurfs, 2);
        ASSERT_EQ(edit.edit(s.get()), 1) << edit.name;
        for (int verbosity = 0; verbosity <= 2; verbosity++) {
            SCOPED_TRACE(std::string(edit.name) + " verbosity " + std::to_string(verbosity));
            MessageCapture messages;
            const std::string text = writtenPsurf(s.get(), verbosity, 1);
            if (verbosity == 0) {  // a verbose text asks for edges, which the table cannot give
                // The streamed front() is evaluated only when the expectation fails, that is, when
                // the list has an entry.
                EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
            }
            // Drops what the writer reported, so the check after the parse sees the reader's
            // errors alone.
            messages.clear();
            PsurfPtr back = parsePsurfText(text);
            ASSERT_NE(back, nullptr) << text;
            EXPECT_TRUE(messages.errors().empty()) << messages.errors().front() << text;
            // The text is written as one piece although the surface was read as two, which lets a
            // face refer to any node.
            EXPECT_EQ(back->ncsurfs, 1);
            ASSERT_EQ(back->nnodes, s->nnodes) << text;
            ASSERT_EQ(back->nfaces, s->nfaces) << text;
            for (int n = 0; n < s->nnodes; n++)
                for (int k = 0; k < 3; k++)
                    EXPECT_EQ(back->nodes[n][k], s->nodes[n][k]) << n;
            for (int f = 0; f < s->nfaces; f++) {
                EXPECT_EQ(vertices(back.get(), f), vertices(s.get(), f)) << f;
                EXPECT_EQ(back->faceattributes[f], s->faceattributes[f]) << f;
            }
        }
    }
}

// Settings the reader keeps from line to line are written where the text would otherwise give
// another value.
TEST(PsurfWriter, CurveAndPatchSettingsAreWritten)
{
    PsurfPtr s = parsePsurfData("csurfs.pss");
    ASSERT_NE(s, nullptr);
    std::string text = writtenPsurf(s.get(), 0, 1);
    EXPECT_NE(text.find("\n4 3[type bezier] [res 8];\n"), std::string::npos) << text;
    // The tube and the sphere after it are both expected with their own ures and vres, even though
    // the values are equal.
    EXPECT_NE(text.find("\n3 [tube (1,2) (3,4)] [ures 6 6] [vres 5 5];\n"), std::string::npos);
    EXPECT_NE(text.find("\n4 [type sphere] [ures 6 6] [vres 5 5] [attribute 2];\n"),
              std::string::npos);
    PsurfPtr big = parsePsurfData("big.pss");
    EXPECT_EQ(writtenPsurf(big.get(), 0, 1).rfind("[big]\n", 0), 0u);
}

// A face with the two pairs of "atexture 0" and more vertices is written as it was read.
TEST(PsurfWriter, TwoPairsWithoutANumber)
{
    PsurfPtr s = parsePsurfData("textures.pss");
    ASSERT_NE(s, nullptr);
    std::string text = writtenPsurf(s.get(), 0, 1);
    // Three vertices with two pairs: the writer must go by the stored number of pairs, not by the
    // number of corners.
    EXPECT_NE(text.find("3 4 5 [attribute 2] [atexture 0 (0.25,0.25) (0.75,0.75)];"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("2 3 5 [attribute 0] [atexture 3 (0,0) (1,1)];"), std::string::npos);
}

// Random surfaces of several csurfs, written and read back.
class RandomPsurf {
public:
    // A fixed seed gives the same surfaces on each run with the same standard library.
    explicit RandomPsurf(unsigned seed) : m_random(seed) {}

    std::string text()
    {
        std::string out;
        // Running totals over all csurfs. Edges and faces are numbered within their csurf and draw
        // from n, while curves and patches may refer back to nodes and curves of earlier csurfs
        // and draw from these totals.
        int nodes = 0, curves = 0;
        if (chance(10))
            out += "[big]\n";
        int csurfs = between(1, 3);
        for (int c = 0; c < csurfs; c++) {
            int n = between(3, 12);
            for (int i = 0; i < n; i++) {
                out += number(-5, 5) + " " + number(-5, 5) + " " + number(-5, 5);
                if (chance(3))
                    out += " [rgb(" + number(0, 1) + "," + number(0, 1) + "," + number(0, 1) + ")]";
                out += "\n";
            }
            nodes += n;
            out += ";\n";
            // Edges are listed only where there are no faces, so they are written at every
            // verbosity and can always be compared.
            int faces = between(0, 8);
            if (faces == 0)
                for (int e = between(0, 4); e > 0; e--)
                    out += std::to_string(between(1, n)) + " " + std::to_string(between(1, n)) + "\n";
            out += ";\n";
            for (int f = 0; f < faces; f++)
                out += face(n);
            int ncurves = between(0, 3);
            if (ncurves > 0)
                out += "curves:\n";
            for (int i = 0; i < ncurves; i++)
                out += curve(nodes);
            curves += ncurves;
            // Without a curve there is nothing for a patch to refer to, and between(1, 0) would be
            // an invalid range.
            int npatches = curves > 0 ? between(0, 3) : 0;
            if (npatches > 0)
                out += "patches:\n";
            for (int i = 0; i < npatches; i++)
                out += patch(curves);
            out += ";;\n";
        }
        return out;
    }

private:
    // Both ends are included, so between(1, n) gives a valid index counted from 1.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int oneIn) { return between(1, oneIn) == 1; }
    std::string number(int low, int high, int decimals = 4)
    {
        double x = std::uniform_real_distribution<double>(low, high)(m_random);
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", decimals, x);
        return text;
    }
    std::string attribute() { return chance(3) ? " [attribute " + std::to_string(between(0, 4)) + "]" : ""; }

    std::string face(int n)
    {
        // Corners are drawn independently, so a face may have fewer than three of them or name a
        // node twice.
        int k = between(1, 6);
        std::string out;
        for (int i = 0; i < k; i++)
            out += std::to_string(between(1, n)) + " ";
        if (chance(4))
            out += "[smooth] ";
        out += attribute();
        // A texture list has one pair for each corner, an atexture exactly two whatever the corner
        // count. A face gets at most one of them.
        if (chance(4)) {
            out += " [texture";
            for (int i = 0; i < k; i++)
                out += " (" + number(0, 1, 2) + "," + number(0, 1, 2) + ")";
            out += "]";
        } else if (chance(5)) {
            out += " [atexture " + std::to_string(between(0, 5)) + " (" + number(0, 1, 3) + "," +
                   number(0, 1, 3) + ") (" + number(0, 1, 3) + "," + number(0, 1, 3) + ")]";
        }
        return out + ";\n";
    }

    std::string curve(int nodes)
    {
        int k = between(1, 4);
        std::string out;
        for (int i = 0; i < k; i++)
            out += std::to_string(between(1, nodes)) + " ";
        if (chance(3))
            out += "[type bezier] ";
        if (chance(3))
            out += "[res " + std::to_string(between(1, 40)) + "] ";
        out += attribute();
        if (chance(3)) {
            // One time for each point; the times are random and need not ascend.
            out += " [times";
            for (int i = 0; i < k; i++)
                out += " " + number(0, 1, 3);
            out += "]";
        }
        return out + ";\n";
    }

    std::string patch(int curves)
    {
        static const char* const types[] = {"surfrev", "ruled", "coons", "sphere"};
        std::string out;
        // Kinds 0 to 3 index the table of names, 4 is the bezier net and 5 the tube. A ruled patch
        // takes two curves, a coons patch four, the others start from one.
        int kind = between(0, 5);
        int count = kind == 1 ? 2 : kind == 2 ? 4 : 1;
        for (int i = 0; i < count; i++)
            out += std::to_string(between(1, curves)) + " ";
        if (kind == 4)  // a bezier net: one curve taken twice
            out += out;
        if (kind < 4)
            out += std::string("[type ") + types[kind] + "]";
        else if (kind == 4)
            out += "[type bezier]";
        else
            out += "[tube (" + number(0, 3) + "," + number(0, 3) + ") (" + number(0, 3) + "," +
                   number(0, 3) + ")]";
        if (chance(2))
            out += " [ures " + std::to_string(between(1, 20)) + " " + std::to_string(between(1, 20)) + "]";
        if (chance(2))
            out += " [vres " + std::to_string(between(1, 20)) + "]";
        return out + attribute() + ";\n";
    }

    std::mt19937 m_random;
};

TEST(PsurfWriter, RandomSurfacesReadBack)
{
    // One generator serves all rounds, so a surface depends on those drawn before it. The failing
    // text is therefore put in the name, to be rerun alone.
    RandomPsurf generator(20240613);
    for (int i = 0; i < 150; i++) {
        std::string text = generator.text();
        MessageCapture messages;
        PsurfPtr s = parsePsurfText(text);
        ASSERT_NE(s, nullptr) << text;
        expectRoundTrip(s.get(), "random surface " + std::to_string(i) + ":\n" + text);
    }
}

}  // namespace
