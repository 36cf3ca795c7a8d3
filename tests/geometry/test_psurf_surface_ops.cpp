// Whole-surface operations: copies, transforms, scaling, the per-attribute materials, face areas
// and merging one surface into another.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "PointNear.h"
#include "psurf.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "support/StartUp.h"
#include "tnGlobal.h"
#include "tnMaterial.h"
#include "tnMatrix.h"

namespace {

// The attribute table is the segment's to free; a surface of no segment leaves it to its holder.
struct TableHolder {
    std::vector<tnMaterial**> tables;
    // Frees the tables but not the materials they point to. As a destructor it also runs when a
    // failed ASSERT leaves the test early.
    ~TableHolder()
    {
        for (tnMaterial** table : tables)
            psurffree(table);
    }
};

// A rigid transform: a rotation of angle about a unit axis, then a translation.
void rigid(float m[4][4], const float* axis, float angle, const float* move)
{
    // The matrix is for points written as rows, p' = p m, so the translation stands in the last
    // row. About z by a quarter turn c = 0, s = 1 and t = 1, the first row is (0, 1, 0), and the
    // point (1, 0, 0) goes to (0, 1, 0). The axis must have unit length, or the result is no
    // rotation.
    float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    float x = axis[0], y = axis[1], z = axis[2];
    float rows[3][3] = {{t * x * x + c, t * x * y + s * z, t * x * z - s * y},
                        {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
                        {t * x * z + s * y, t * y * z - s * x, t * z * z + c}};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++)
            m[i][j] = rows[i][j];
        m[i][3] = 0;
        m[3][i] = move[i];
    }
    m[3][3] = 1;
}

}  // namespace

TEST(PsurfSurfaceOps, CopyIsIndependent)
{
    PsurfPtr cube = unitCube();
    cube->setName("box");
    cube->setFileName("box.pss");
    cube->initTexCoords();
    cube->setTexCoord(2, 1, 0.5f, 0.25f);
    cube->updateAllFields();
    getpsurffields(cube.get(), tnGeometry::FACE_EQUATIONS | tnGeometry::FACE_CENTER);
    // An address with no material behind it. The test only compares it, and nothing called here
    // may look into it.
    tnMaterial* shared[1] = {reinterpret_cast<tnMaterial*>(0x10)};
    cube->attributes = shared;

    PsurfPtr copy(copypsurf(cube.get()));
    ASSERT_NE(copy, nullptr);
    TableHolder held{{copy->attributes}};
    EXPECT_STREQ(copy->getName(), "box");
    EXPECT_EQ(copy->getFileName(), nullptr);
    EXPECT_EQ(copy->flags, cube->flags & ~0x280400u);  // no display lists, no face equations
    EXPECT_EQ(copy->nedges, 12);
    EXPECT_NE(copy->attributes, cube->attributes);
    EXPECT_EQ(copy->attributes[0], shared[0]);
    float u, v;
    EXPECT_EQ(copy->getFaceTexCoords(2, 1, u, v), 1);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(faceNodes(*copy, 5), faceNodes(*cube, 5));
    EXPECT_EQ(copy->edgedl, nullptr);

    // The copy's arrays are its own.
    copy->nodes[0][0] = 7;
    copy->facenodes[0][0] = 5;
    copy->facenormals[0][2] = 9;
    copy->nodefaces[0][0] = 4;
    EXPECT_EQ(cube->nodes[0][0], 0);
    EXPECT_EQ(cube->facenodes[0][0], 0);
    EXPECT_EQ(cube->facenormals[0][2], -1);
    EXPECT_EQ(cube->nodefaces[0][0], 0);
    // The local array shared is gone before cube is destroyed, so the surface must not still point
    // to it.
    cube->attributes = nullptr;
    EXPECT_EQ(copypsurf(nullptr), nullptr);
}

TEST(PsurfSurfaceOps, TransformMovesPointsAndTurnsNormals)
{
    PsurfPtr s = unitSquare();
    // The fields are made before the move so that there are normals and centres to carry along and
    // derived fields to invalidate.
    getpsurffields(s.get(), tnGeometry::NODE_NORMALS | tnGeometry::FACE_CENTER |
                                tnGeometry::FACE_EQUATIONS | tnGeometry::DIMENSIONS);
    // Set by hand to a value other than zero, so that the transform can be seen to clear it.
    s->bsphere[3] = 1;
    int before = tnGlobal::getTimestamp();
    float move[4][4];
    transtomatrix(move, 1, 2, 3);
    EXPECT_EQ(transformpsurf(s.get(), move), 1);
    // The corner (1, 1, 0) moved by (1, 2, 3). The centre (0.5, 0.5, 0) moves likewise, while the
    // normal, being a direction, must ignore the translation.
    EXPECT_TRUE(looselyAt(s->nodes[2], {2, 3, 3}));
    EXPECT_TRUE(looselyAt(s->facecenters[0], {1.5f, 2.5f, 3}));
    EXPECT_TRUE(looselyAt(s->facenormals[0], {0, 0, 1}));
    EXPECT_GT(s->timestamp, before);
    // Fields of the old placement are remade on demand.
    EXPECT_EQ(s->flags & (tnGeometry::FACE_EQUATIONS | tnGeometry::DIMENSIONS), 0u);
    EXPECT_EQ(s->bsphere[3], 0);

    // A quarter turn about z turns the normal (1, 0, 0) into (0, 1, 0).
    PsurfPtr wall = buildPsurf({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}}, {{0, 1, 2}});
    getpsurffields(wall.get(), tnGeometry::FACE_NORMAL);
    ASSERT_TRUE(looselyAt(wall->facenormals[0], {1, 0, 0}));
    float turn[4][4], zAxis[3] = {0, 0, 1}, none[3] = {0, 0, 0};
    rigid(turn, zAxis, PI / 2, none);
    transformpsurf(wall.get(), turn);
    EXPECT_TRUE(looselyAt(wall->facenormals[0], {0, 1, 0}));

    tnPsurf empty;
    // A surface without nodes has nothing to move, which is reported as 0.
    EXPECT_EQ(transformpsurf(&empty, move), 0);
}

// Random rigid transforms and their inverses restore the surface; after any transform the normals
// and centres are those computed from the moved nodes.
TEST(PsurfSurfaceOps, TransformAgreesWithRecomputation)
{
    std::mt19937 random(77);
    // Values from a library distribution may differ between standard libraries. That does no harm
    // here, since the test compares computed results with each other and not with recorded ones.
    std::uniform_real_distribution<float> any(-1, 1);
    PsurfPtr cube = unitCube();
    getpsurffields(cube.get(), tnGeometry::NODE_NORMALS | tnGeometry::FACE_CENTER);
    PsurfPtr original(copypsurf(cube.get()));
    for (int trial = 0; trial < 20; trial++) {
        float axis[3] = {any(random), any(random), any(random)}, move[3] = {any(random), any(random), any(random)};
        // rigid gives a rotation only for an axis of unit length.
        unitize(axis);
        float m[4][4], back[4][4];
        rigid(m, axis, 3 * any(random), move);
        inverthomomatrix(back, m);
        transformpsurf(cube.get(), m);
        PsurfPtr fresh(copypsurf(cube.get()));
        // The copy arrives with the normals and centres that the transform made. They have to go
        // before the next call computes them from the nodes, or the transform would be compared
        // with itself.
        zappsurf(fresh.get(), 0, -1, -1);
        getpsurffields(fresh.get(), tnGeometry::NODE_NORMALS | tnGeometry::FACE_CENTER);
        for (int f = 0; f < 6; f++) {
            EXPECT_TRUE(componentsNear(cube->facenormals[f], fresh->facenormals[f], 3, LOOSE_TOL));
            EXPECT_TRUE(componentsNear(cube->facecenters[f], fresh->facecenters[f], 3, LOOSE_TOL));
        }
        for (int v = 0; v < 8; v++)
            EXPECT_TRUE(componentsNear(cube->nodenormals[v], fresh->nodenormals[v], 3, LOOSE_TOL));
        // The same cube serves all trials, so each has to bring it back. Rounding errors add up
        // over the twenty trials, and a cube that did not return stops the test through the ASSERT
        // below.
        transformpsurf(cube.get(), back);
        for (int v = 0; v < 8; v++)
            ASSERT_TRUE(componentsNear(cube->nodes[v], original->nodes[v], 3, LOOSE_TOL));
    }
}

TEST(PsurfSurfaceOps, ScaleNonUniformlyRenormalisesNormals)
{
    PsurfPtr s = buildPsurf({{1, 0, 0}, {0, 1, 0}, {0, 1, 1}}, {{0, 1, 2}});
    // Starting from 1 lets the recorded scale afterwards be read as the factors themselves.
    s->scale[0] = s->scale[1] = s->scale[2] = 1;
    // A patch put in only so that its changed mark can be seen to be set by the scaling.
    s->patches = psurfalloc<Pspatch>(1);
    s->npatches = 1;
    getpsurffields(s.get(), tnGeometry::FACE_NORMAL | tnGeometry::FACE_CENTER);
    // The triangle lies in the plane x + y = 1, so its unit normal is (1, 1, 0) divided by the
    // root of 2.
    float r = 1 / std::sqrt(2.0f);
    ASSERT_TRUE(looselyAt(s->facenormals[0], {r, r, 0}));
    float factor[3] = {2, 1, 1};
    EXPECT_EQ(scalepsurf(s.get(), factor), 1);
    EXPECT_TRUE(looselyAt(s->nodes[0], {2, 0, 0}));
    EXPECT_TRUE(looselyAt(s->facecenters[0], {2.0f / 3, 2.0f / 3, 1.0f / 3}));
    // Normals scale by the reciprocal factors: (1, 1, 0) becomes (0.5, 1, 0), whose length is the
    // root of 1.25. Multiplying by the factors themselves would give (2, 1, 0), which is not
    // perpendicular to the scaled face.
    float k = 1 / std::sqrt(1.25f);
    EXPECT_TRUE(looselyAt(s->facenormals[0], {0.5f * k, k, 0}));
    EXPECT_TRUE(looselyAt(s->scale, {2, 1, 1}));
    EXPECT_EQ(s->patches[0].changed, 1);
    // The same normal as computed from the scaled nodes.
    PsurfPtr fresh(copypsurf(s.get()));
    zappsurf(fresh.get(), 0, -1, -1);
    getpsurffields(fresh.get(), tnGeometry::FACE_NORMAL);
    EXPECT_TRUE(componentsNear(fresh->facenormals[0], s->facenormals[0], 3, LOOSE_TOL));

    // A zero factor flattens the surface and turns the normal along that axis.
    float flat[3] = {0, 1, 1};
    // Zero has no reciprocal, so this case cannot follow the ordinary rule. All nodes now have x =
    // 0, and the normal of that plane is the x axis.
    scalepsurf(s.get(), flat);
    EXPECT_TRUE(looselyAt(s->nodes[0], {0, 0, 0}));
    EXPECT_TRUE(looselyAt(s->facenormals[0], {1, 0, 0}));
}

TEST(PsurfSurfaceOps, Areas)
{
    float p[3] = {0, 0, 0}, q[3] = {3, 0, 0}, r[3] = {0, 4, 0};
    // triarea gives twice the area: the legs 3 and 4 give 12 here, while facearea gives 6 for the
    // same triangle.
    EXPECT_FLOAT_EQ(triarea(p, q, r), 12);
    PsurfPtr triangle = buildPsurf({{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{0, 1, 2}});
    EXPECT_FLOAT_EQ(facearea(triangle.get(), 0), 6);
    EXPECT_FLOAT_EQ(facearea(unitSquare().get(), 0), 1);
    // The triangle has only face 0, and a face number past the end has area 0.
    EXPECT_EQ(facearea(triangle.get(), 1), 0);
}

TEST(PsurfSurfaceOps, MaterialsPerAttribute)
{
    startUp();
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}},
                            {0, 2});
    tnMaterial** table = getpsurfattributes(s.get());
    TableHolder held{{table}};
    ASSERT_NE(table, nullptr);
    // The faces use attributes 0 and 2. The table is sized by the highest one, so it has three
    // entries though no face uses attribute 1.
    EXPECT_EQ(s->nattributes, 3);
    EXPECT_NE(table[0], nullptr);
    EXPECT_NE(table[2], table[0]);
    EXPECT_EQ(getpsurfattributes(s.get()), table);  // made once
    EXPECT_EQ(getfaceattribute(s.get(), 1), table[2]);
    EXPECT_EQ(getfaceattribute(s.get(), 2), nullptr);
    // One past the last entry of the table, which must give null and not read beyond it.
    s->faceattributes[0] = 3;
    EXPECT_EQ(getfaceattribute(s.get(), 0), nullptr);
    // Without the flag the face attributes do not count, even though the array still holds a valid
    // 2 for this face.
    s->flags &= ~tnGeometry::FACE_ATTRIBUTE;
    EXPECT_EQ(getfaceattribute(s.get(), 1), nullptr);
}

TEST(PsurfSurfaceOps, MergeAppendsTheSecondSurfaceAsCsurfs)
{
    PsurfPtr a = unitSquare(0);
    PsurfPtr b = buildPsurf({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{0, 1, 2}}, {1});
    tnMaterial* first[1] = {reinterpret_cast<tnMaterial*>(0x10)};
    tnMaterial* second[2] = {reinterpret_cast<tnMaterial*>(0x20),
                             reinterpret_cast<tnMaterial*>(0x30)};
    // This table comes from psurfalloc because the merge has to make room in it for the second
    // surface's materials. The holder below takes the table only after the merge, when its final
    // address is known.
    a->attributes = psurfalloc<tnMaterial*>(1);
    a->attributes[0] = first[0];
    b->attributes = second;
    // Only the second surface has colours and texture coordinates. The merge must make room for
    // them in the first as well, with zero colours for its nodes and no coordinates for its face.
    b->nodecolors = psurfalloc<float[3]>(3);
    b->nodecolors[2][1] = 1;
    b->initTexCoords();
    b->setTexCoord(0, 2, 0.5f, 0.5f);
    b->curves = psurfalloc<Pscurve>(1);
    b->ncurves = 1;
    b->curves[0].npoints = 2;
    b->curves[0].points = psurfalloc<int>(2);
    b->curves[0].points[1] = 2;
    b->csurfs[0].ccount = 1;
    getpsurffields(b.get(), tnGeometry::FACE_NORMAL | tnGeometry::EDGE_HEAD);

    EXPECT_EQ(mergepsurfs(a.get(), b.get()), 1);
    TableHolder held{{a->attributes}};
    ASSERT_EQ(a->ncsurfs, 2);
    EXPECT_EQ(a->csurfs[0].ncount, 4);
    EXPECT_EQ(a->csurfs[1].ncount, 3);
    EXPECT_EQ(a->csurfs[1].fcount, 1);
    EXPECT_EQ(a->nnodes, 7);
    EXPECT_EQ(a->nfaces, 2);
    // The first surface has four nodes, so the second's 0, 1 and 2 become 4, 5 and 6. The curve's
    // point 2 becomes 6 in the same way.
    EXPECT_EQ(faceNodes(*a, 1), (std::vector<int>{4, 5, 6}));
    // The second surface's attributes come after the first's.
    EXPECT_EQ(a->faceattributes[1], 2);
    ASSERT_EQ(a->nattributes, 3);
    EXPECT_EQ(a->attributes[0], first[0]);
    EXPECT_EQ(a->attributes[2], second[1]);
    EXPECT_TRUE(looselyAt(a->nodes[6], {5, 1, 0}));
    EXPECT_TRUE(looselyAt(a->nodecolors[6], {0, 1, 0}));
    EXPECT_TRUE(looselyAt(a->nodecolors[0], {0, 0, 0}));
    float u, v;
    EXPECT_EQ(a->getFaceTexCoords(1, 2, u, v), 1);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(a->getFaceTexCoords(0, 0, u, v), 0);
    ASSERT_EQ(a->ncurves, 1);
    EXPECT_EQ(a->curves[0].points[1], 6);
    // The whole word is compared, so the normals and edge heads made for the second surface alone
    // must not be claimed for the merged one.
    EXPECT_EQ(a->flags, 0x2801u | tnGeometry::NODE_COLORS | tnGeometry::FACE_TEXTURE);
    checkpsurf(a.get());
    // Four edges of the square and three of the triangle, which have no node in common.
    EXPECT_EQ(a->nedges, 7);

    // The second surface is left empty and usable.
    EXPECT_EQ(b->nnodes, 0);
    EXPECT_EQ(b->nfaces, 0);
    EXPECT_EQ(b->ncsurfs, 0);
    EXPECT_EQ(b->ncurves, 0);
    EXPECT_EQ(b->nodes, nullptr);
    EXPECT_EQ(b->facenodes, nullptr);
    EXPECT_EQ(b->facenormals, nullptr);
    EXPECT_EQ(b->nedges, 0);
    // Asking an emptied surface for its fields must work and find no coordinates, though its
    // arrays are now null.
    EXPECT_EQ(getessentialpsurffields(b.get()) & tnGeometry::NODE_COORDINATES, 0);
    EXPECT_EQ(b->getNumSingleFaceRegions(), 0);
    // second is a local array that goes before the surface does, so the pointer is taken out.
    b->attributes = nullptr;
}

TEST(PsurfSurfaceOps, MergeWithTheSameMaterialsKeepsTheAttributes)
{
    MessageCapture messages;
    // Both surfaces point to this one table, so face attributes need no shift: the second's 1
    // stays 1 and the count stays 2 instead of becoming 4.
    tnMaterial* table[2] = {reinterpret_cast<tnMaterial*>(0x10),
                            reinterpret_cast<tnMaterial*>(0x20)};
    PsurfPtr a = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {1});
    PsurfPtr b = buildPsurf({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}}, {1});
    a->attributes = table;
    b->attributes = table;
    EXPECT_EQ(mergepsurfs(a.get(), b.get()), 1);
    EXPECT_EQ(a->faceattributes[1], 1);
    EXPECT_EQ(a->nattributes, 2);
    // The table must stay the very same one. It is a local array, which the merge may neither free
    // nor enlarge.
    EXPECT_EQ(a->attributes, table);
    a->attributes = b->attributes = nullptr;

    // Merging a surface into itself or merging nothing is refused with 0, and without an error
    // message, as the last check shows.
    EXPECT_EQ(mergepsurfs(a.get(), a.get()), 0);
    EXPECT_EQ(mergepsurfs(a.get(), nullptr), 0);
    EXPECT_TRUE(messages.errors().empty());
}
