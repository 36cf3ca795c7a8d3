// Whole-surface operations: copy, transform, scale, merge, the per-attribute materials and writing
// a surface piece by piece.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "psurf.h"
#include "support/MathAssertions.h"
#include "support/PsurfBuilders.h"
#include "support/PsurfText.h"
#include "support/ScratchDirectory.h"
#include "support/StartUp.h"
#include "support/SurfacedSegments.h"
#include "tnAttributeFunctions.h"
#include "tnMaterialImp.h"
#include "tnMatrix.h"
#include "tnRotation.h"

namespace {

// Translations below reach 10 per axis, where neighbouring floats lie about 1e-6 apart, so
// rounding in a transform and its inverse stays well under this.
constexpr float TOL = 1e-4f;

// Transforming by a random rigid transform and then by its inverse gives back nodes, normals and
// face centres; the face centres stay the means of their faces' nodes.
TEST(PsurfWhole, TransformAndItsInverseRestoreTheSurface)
{
    // The fixed seed gives the same transforms on every run, so a failing round can be repeated.
    std::mt19937 random(22);
    std::uniform_real_distribution<float> angle(-3, 3);
    std::uniform_real_distribution<float> offset(-10, 10);
    for (int round = 0; round < 20; round++) {
        PsurfPtr s = unitCube();
        // The fields are made before the transform because the loops below read their arrays
        // directly, without asking for them again: the transform itself has to carry them along.
        getpsurffields(s.get(), tnGeometry::FACE_NORMAL | tnGeometry::NODE_NORMALS |
                                    tnGeometry::FACE_CENTER);
        PsurfPtr reference = unitCube();
        getpsurffields(reference.get(), tnGeometry::FACE_NORMAL | tnGeometry::NODE_NORMALS |
                                            tnGeometry::FACE_CENTER);
        gMatrix m;
        xyztomatrix(m.m, angle(random), angle(random), angle(random));
        m.setTranslation(gVector(offset(random), offset(random), offset(random)));
        gMatrix inverse;
        inverthomomatrix(inverse.m, m.m);
        ASSERT_EQ(1, transformpsurf(s.get(), m.m));
        for (int f = 0; f < 6; f++) {
            // The centres are checked between the two transforms because an error that the inverse
            // undoes would not show afterwards. A cube face has four corners, hence the factor
            // 0.25.
            float mean[3] = {0, 0, 0};
            for (int k = 0; k < 4; k++)
                vecadd(mean, mean, s->nodes[s->facenodes[f][k]]);
            vecscalarmult(mean, mean, 0.25f);
            EXPECT_TRUE(componentsNear(mean, s->facecenters[f], 3, TOL));
        }
        ASSERT_EQ(1, transformpsurf(s.get(), inverse.m));
        for (int i = 0; i < 8; i++) {
            EXPECT_TRUE(componentsNear(reference->nodes[i], s->nodes[i], 3, TOL));
            EXPECT_TRUE(componentsNear(reference->nodenormals[i], s->nodenormals[i], 3, TOL));
        }
        for (int f = 0; f < 6; f++) {
            EXPECT_TRUE(componentsNear(reference->facenormals[f], s->facenormals[f], 3, TOL));
            EXPECT_TRUE(componentsNear(reference->facecenters[f], s->facecenters[f], 3, TOL));
        }
    }
}

TEST(PsurfWhole, TransformRotatesNormalsAndRefreshesTheBox)
{
    PsurfPtr s = unitCube();
    // The box is made before the move, so one left as it was would still be there to fail the
    // check on bbmin below.
    getpsurffields(s.get(), tnGeometry::FACE_NORMAL | tnGeometry::DIMENSIONS);
    gMatrix m;
    xyztomatrix(m.m, 0, 0, PI / 2);
    m.setTranslation(gVector(5, 0, 0));
    ASSERT_EQ(1, transformpsurf(s.get(), m.m));
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0); the translation by 5 must not enter a
    // normal.
    EXPECT_TRUE(componentsNear(s->facenormals[5], gVector(0, 1, 0).v, 3, TOL));  // the +x face
    getpsurffields(s.get(), tnGeometry::DIMENSIONS);
    // The turn maps (x, y) to (-y, x), so the cube's x range 0..1 becomes -1..0 and, moved by 5,
    // 4..5.
    EXPECT_TRUE(componentsNear(s->bbmin, gVector(4, 0, 0).v, 3, TOL));
    // A surface without nodes is reported as not transformed, with 0 rather than 1.
    tnPsurf empty;
    EXPECT_EQ(0, transformpsurf(&empty, m.m));
}

TEST(PsurfWhole, ScalingRenormalisesNormalsAndRecordsTheScale)
{
    // The quad stands upright on the diagonal from (0, 0) to (1, -1). With its corners in the
    // order 0, 3, 2, 1 its normal is (0, 0, 1) x (1, -1, 0) = (1, 1, 0) before unitizing.
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, -1, 0}, {1, -1, 1}, {0, 0, 1}}, {{0, 3, 2, 1}});
    getpsurffields(s.get(), tnGeometry::FACE_NORMAL | tnGeometry::FACE_CENTER);
    float normal[3] = {1, 1, 0};
    unitize(normal);
    ASSERT_TRUE(componentsNear(s->facenormals[0], normal, 3, TOL));
    float twice[3] = {2, 1, 1};
    ASSERT_EQ(1, scalepsurf(s.get(), twice));
    // Normals scale by the inverse factors: (1, 1, 0) becomes (1/2, 1, 0), which is still
    // perpendicular to the stretched edge (2, -1, 0). Scaling it like a position would give (2, 1,
    // 0), which is not.
    float expected[3] = {0.5f, 1, 0};
    unitize(expected);
    EXPECT_TRUE(componentsNear(s->facenormals[0], expected, 3, TOL));
    EXPECT_TRUE(componentsNear(s->nodes[1], gVector(2, -1, 0).v, 3, TOL));
    EXPECT_TRUE(componentsNear(s->facecenters[0], gVector(1, -0.5f, 0.5f).v, 3, TOL));
    EXPECT_TRUE(componentsNear(s->scale, twice, 3, TOL));
}

// The copy owns all its arrays (the curves and patches too): changing it leaves the original, and
// it is written as the original is.
TEST(PsurfWhole, CopyIsIndependentAndComplete)
{
    startUp();
    PsurfPtr s = parsePsurfData("square.pss");
    ASSERT_NE(nullptr, s);
    getpsurffields(s.get(), tnGeometry::FACE_NORMAL | tnGeometry::FACE_EDGE);
    PsurfPtr c(copypsurf(s.get()));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(writtenPsurf(s.get(), 0, 1), writtenPsurf(c.get(), 0, 1));
    EXPECT_EQ(s->ncurves, c->ncurves);
    // This also needs the file to hold curves, as two null pointers would compare equal.
    EXPECT_NE(s->curves, c->curves);
    c->nodes[0][0] = 9;
    c->facenodes[0][0] = 2;
    EXPECT_EQ(0, s->nodes[0][0]);
    EXPECT_EQ(0, s->facenodes[0][0]);
}

TEST(PsurfWhole, MergeAppendsPartsAndShiftsDifferentMaterials)
{
    startUp();
    PsurfPtr a = unitCube();
    // The faces alternate between two attributes, so the shift can be seen for both: b's 0 and 1
    // follow a's single attribute and become 1 and 2.
    PsurfPtr b = buildPsurf(cubeNodes(), cubeFaces(), {0, 1, 0, 1, 0, 1});
    getpsurfattributes(a.get());
    getpsurfattributes(b.get());
    // Taken before the merge, which empties b; the merged table must hold this very material, not
    // a replacement.
    tnMaterial* bSecond = b->attributes[1];
    ASSERT_EQ(1, mergepsurfs(a.get(), b.get()));
    EXPECT_EQ(16, a->nnodes);
    EXPECT_EQ(12, a->nfaces);
    EXPECT_EQ(2, a->ncsurfs);
    EXPECT_EQ(3, a->nattributes);
    EXPECT_EQ(bSecond, a->attributes[2]);
    EXPECT_EQ(1, a->faceattributes[6]);
    EXPECT_EQ(2, a->faceattributes[7]);
    // b's node numbers move up by a's 8 nodes, so its first face, now face 6, starts at node 8
    // instead of 0.
    EXPECT_EQ(8, a->facenodes[6][0]);
    EXPECT_EQ(0, getpsurffields(a.get(), tnGeometry::FACE_NORMAL | tnGeometry::EDGE_HEAD));
    EXPECT_EQ(24, a->nedges);
    // b is left an empty, usable surface.
    EXPECT_EQ(0, b->nnodes);
    EXPECT_EQ(0, b->nfaces);
    EXPECT_EQ(0, b->ncsurfs);
    // Asking for every field checks that the emptied surface can still be worked on; the result
    // itself is not compared.
    getpsurffields(b.get(), ~0u);
    std::free(a->attributes);
    std::free(b->attributes);
    // Cleared so that nothing reads the freed tables when the surfaces are released.
    a->attributes = b->attributes = nullptr;
}

TEST(PsurfWhole, MergeWithTheSameMaterialsKeepsTheAttributes)
{
    PsurfPtr a = unitCube();
    PsurfPtr b = unitCube();
    ASSERT_EQ(1, mergepsurfs(a.get(), b.get()));
    EXPECT_EQ(1, a->nattributes);
    // Face 11 is the last one that came from b; its attribute stays 0 instead of moving up to 1.
    EXPECT_EQ(0, a->faceattributes[11]);
}

// A surface that no segment gave materials makes one default scene material per attribute, whose
// colour the edge display list shows.
TEST(PsurfWhole, AttributesAreMadeOnFirstUseAndColourTheEdges)
{
    startUp();
    PsurfPtr s = unitSquare(1);
    tnMaterial** table = getpsurfattributes(s.get());
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(table, getpsurfattributes(s.get()));
    ASSERT_NE(nullptr, table[1]);
    EXPECT_TRUE(table[0]->isOwner(nullptr));
    // Set before the display list is asked for, since the colours are written into the list.
    SetAttributeColor(table[1], 1, 0, 0.5f);
    ASSERT_EQ(0, getpsurffields(s.get(), tnGeometry::EDGE_DISPLAYLIST));
    // The low three bytes are red, green and blue: 1 gives 255, 0 gives 0, and 0.5 gives 127.5,
    // cut to 127. The next word holds them halved: 127, 0 and 63.
    EXPECT_EQ(0x017f00ffu, s->edgedl[2].i);
    EXPECT_EQ(0x3f007fu, s->edgedl[3].i);
    std::free(s->attributes);
    s->attributes = nullptr;
}

std::string fileText(const std::string& path)
{
    // A file that can't be opened yields an empty string, not an error.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PsurfPieces, ConnectedSetsAreWrittenOneFileEach)
{
    ScratchDirectory dir;
    PsurfPtr two = twoCubes();
    EXPECT_EQ(2, csurfize(two.get(), nullptr, dir.path("cube").c_str()));
    PsurfPtr first = parsePsurfText(fileText(dir.path("cube0.pss")));
    PsurfPtr second = parsePsurfText(fileText(dir.path("cube1.pss")));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(8, second->nnodes);
    EXPECT_EQ(6, second->nfaces);
    EXPECT_EQ(3, second->nodes[0][0]);
    // Node numbers restart at 0 in each file, so the second cube's faces refer to its own 8 nodes.
    EXPECT_EQ(std::vector<int>({0, 2, 3, 1}),
              std::vector<int>(second->facenodes[0], second->facenodes[0] + 4));
    PsurfPtr one = unitCube();
    // A surface in one piece returns 0, not 1, and no file is made for it.
    EXPECT_EQ(0, csurfize(one.get(), nullptr, dir.path("single").c_str()));
    std::ifstream none(dir.path("single0.pss"));
    EXPECT_FALSE(none.good());
}

TEST(PsurfPieces, PartsWrittenIntoAGivenFileStayInIt)
{
    PsurfPtr parts = twoCubeParts();
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    EXPECT_EQ(2, splitAlongCsurfs(parts.get(), file, nullptr));
    // Writing after the split shows that the stream was left open for its owner.
    std::fputs("still open\n", file);
    // The buffer and size are certain to be current only after a flush or close, so the text is
    // taken after this; the buffer is then the caller's to free.
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(0u, text.find("/* csurf: 0, ncount: 8, fcount: 6*/\n"));
    EXPECT_NE(std::string::npos, text.find("/* csurf: 1, ncount: 8, fcount: 6*/\n"));
    EXPECT_NE(std::string::npos, text.find("still open\n"));
    PsurfPtr one = unitCube();
    EXPECT_EQ(0, splitAlongCsurfs(one.get(), stdout, nullptr));
}

}  // namespace
