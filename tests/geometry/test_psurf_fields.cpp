// Presence of a surface's fields and the derived fields computed on demand: normals, references,
// centres, dimensions and face equations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "PointNear.h"
#include "psurf.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "tnMatrix.h"
#include "tnRotation.h"

namespace {

::testing::AssertionResult vecNear(const float* a, std::initializer_list<float> b,
                                   float tolerance = TOL)
{
    // The braced values live until the end of the caller's full expression, so the pointer stays
    // valid during the comparison. The list must hold at least three values, since its length is
    // not checked.
    return componentsNear(a, std::data(b), 3, tolerance);
}

// Copying into a vector lets a whole reference list be compared at once, including its length and
// order. The data must hold at least count entries.
std::vector<int> list(const int* data, int count) { return std::vector<int>(data, data + count); }

}  // namespace

TEST(PsurfFields, AnsweredWithoutComputingWhenNothingIsMissing)
{
    // The return value is the set of requested bits that could not be supplied, so 0 means
    // success. A null surface is the exception and yields 1.
    EXPECT_EQ(getpsurffields(nullptr, 0x4000), 1);
    PsurfPtr s = unitSquare();
    EXPECT_EQ(getpsurffields(s.get(), 0), 0);
    EXPECT_EQ(getpsurffields(s.get(), ESSENTIAL_FIELDS), 0);
    EXPECT_EQ(getessentialpsurffields(s.get()), 0);
    // Asking for fields that are already there must not trigger other work: no normals appear and
    // the flags stay as they were.
    EXPECT_EQ(s->facenormals, nullptr);
    EXPECT_EQ(s->flags, ESSENTIAL_FIELDS);
}

TEST(PsurfFields, MissingBitsComeBack)
{
    PsurfPtr s = unitSquare();
    s->flags &= ~tnGeometry::FACE_TEXTURE;
    // Optional texture coordinates are present once asked for.
    EXPECT_EQ(getpsurffields(s.get(), tnGeometry::FACE_TEXTURE), 0);
    EXPECT_TRUE(s->flags & tnGeometry::FACE_TEXTURE);
    // The flag returns without any coordinates being allocated, so code that sees FACE_TEXTURE set
    // must still test faceus for null.
    EXPECT_EQ(s->faceus, nullptr);
    // The face display list is never built.
    EXPECT_EQ(getpsurffields(s.get(), 0x80000 | 0x4000), 0x80000);
    EXPECT_TRUE(s->flags & tnGeometry::FACE_NORMAL);

    PsurfPtr coloured = unitSquare();
    coloured->flags |= tnGeometry::NODE_COLORS;
    EXPECT_EQ(getpsurffields(coloured.get(), 0x400 | 0x40), 0x400);

    PsurfPtr big = unitSquare();
    big->flags |= tnGeometry::BIG_PSURF;
    // On a surface marked as big, every requested bit but 0x4000 is refused, so face normals
    // remain available there.
    EXPECT_EQ(getpsurffields(big.get(), 0x3C0 | 0x400 | 0x80000 | 0x4000), 0x3C0 | 0x400 | 0x80000);

    PsurfPtr nodesOnly = buildPsurf({{0, 0, 0}, {1, 0, 0}}, {});
    EXPECT_EQ(nodesOnly->flags, tnGeometry::NODE_COORDINATES);
    // There are no faces to take normals from, so the bit is handed back. In the next request the
    // coordinates are present and just the face attribute bit returns.
    EXPECT_EQ(getpsurffields(nodesOnly.get(), 0x4000), 0x4000);
    EXPECT_EQ(getpsurffields(nodesOnly.get(), 0x2000 | 0x1), 0x2000);
}

TEST(PsurfFields, WhatPsurfHasLooksAtTheArrays)
{
    PsurfPtr s = unitSquare();
    // The answer is worked out from the arrays and not read from flags, which is why it grows
    // below once texture coordinates, normals and dimensions exist.
    EXPECT_EQ(whatpsurfhas(s.get()), 0x1 | 0x20 | 0x800 | 0x1000 | 0x2000);
    s->initTexCoords();
    getpsurffields(s.get(), tnGeometry::FACE_NORMAL | tnGeometry::DIMENSIONS);
    EXPECT_EQ(whatpsurfhas(s.get()), 0x1 | 0x20 | 0x800 | 0x1000 | 0x2000 | 0x40000 | 0x4000 |
                                         0x100000);
    s->flags &= ~tnGeometry::FACE_NORMAL;  // a bit cleared: the array is still there
    EXPECT_TRUE(whatpsurfhas(s.get()) & tnGeometry::FACE_NORMAL);
}

TEST(PsurfFields, FieldNames)
{
    EXPECT_STREQ(psurffieldname(0), "header");
    // With two bits set, the name is that of the lower one: 0x2000 gives the face attribute
    // although 0x4000, the face normal, is set too.
    EXPECT_STREQ(psurffieldname(0x6000), "face attribute");
    EXPECT_STREQ(psurffieldname(0x100000), "(null)");
    EXPECT_STREQ(psurffieldname(0x4000000), "site scale");
    char text[600];
    // Zero reads differently in the two functions: a single name gives the header, while a list
    // gives a note that it is empty.
    EXPECT_STREQ(sprintpsurffields(text, sizeof text, 0), "(none)");
    EXPECT_STREQ(sprintpsurffields(text, sizeof text, 0x3 | 0x80000),
                 "node coordinates, node normals, face display");
    EXPECT_STREQ(sprintpsurffields(text, sizeof text, 0x100000), "(null)");
    char small[12];
    // Twelve bytes hold eleven characters and the terminator, so the text is cut inside a word but
    // still ends properly.
    EXPECT_STREQ(sprintpsurffields(small, sizeof small, 0x3), "node coordi");
}

TEST(PsurfFields, ProgressTextKeepsPercentSignsOfTheName)
{
    MessageCapture messages;
    PsurfPtr s = unitSquare();
    // The name carries a conversion on purpose. If the finished message were used as a format a
    // second time, the %s would ask for an argument that nobody passed.
    s->setFileName("100%s.pss");
    setmessageinterval(-1);  // every progress message is due
    getpsurffields(s.get(), tnGeometry::FACE_NORMAL);
    std::vector<std::string> infos = messages.texts('I');
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos[0], "computing psurf info for \"100%s.pss\"...");
}

TEST(PsurfNormals, FaceNormalsFollowTheWinding)
{
    struct Case {
        const char* name;
        PsurfPtr surface;
        Point normal;
    };
    // The cases cover what can spoil a normal: an edge of zero length, a reflex corner and
    // reversed winding. Faces without area must give the zero vector, not the result of dividing
    // by a zero length.
    Case cases[] = {
        {"square", unitSquare(), {0, 0, 1}},
        {"repeated vertex",
         buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 1, 2, 3}}), {0, 0, 1}},
        {"clockwise", buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{2, 1, 0}}), {0, 0, -1}},
        {"concave hexagon", concaveHexagon(), {0, 0, 1}},
        {"collinear", buildPsurf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}), {0, 0, 0}},
        {"all equal", buildPsurf({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{0, 1, 2}}), {0, 0, 0}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(psurffacenormals(c.surface.get()), 1);
        EXPECT_TRUE(vecNear(c.surface->facenormals[0], {c.normal[0], c.normal[1], c.normal[2]}));
    }
}

TEST(PsurfNormals, CubeFaceAndNodeNormals)
{
    PsurfPtr s = unitCube();
    // Node normals are built from face normals and node-to-face references, so this single request
    // fills those as well, and the checks below read all three.
    ASSERT_EQ(getpsurffields(s.get(), tnGeometry::NODE_NORMALS), 0);
    const Point outward[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int f = 0; f < 6; f++)
        EXPECT_TRUE(vecNear(s->facenormals[f], {outward[f][0], outward[f][1], outward[f][2]}));
    // Three right-angled corners of equal weight: the normalised mean of the face normals.
    float k = 1 / std::sqrt(3.0f);
    EXPECT_TRUE(vecNear(s->nodenormals[0], {-k, -k, -k}));
    EXPECT_TRUE(vecNear(s->nodenormals[7], {k, k, k}));
    EXPECT_TRUE(s->flags & tnGeometry::NODE_FACE_REFS);
}

TEST(PsurfNormals, NodeNormalWeightsFacesByTheirCornerAngle)
{
    // Node 0 has a right angle in the square (normal +z) and half a right angle in the triangle
    // (normal +x): weights (pi/2)/3.14159 and (pi/4)/3.14159.
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}},
                            {{0, 1, 2, 3}, {0, 3, 5}});
    ASSERT_EQ(psurfnormals(s.get()), 1);
    EXPECT_TRUE(vecNear(s->facenormals[1], {1, 0, 0}));
    // The weights are about 0.5 and 0.25. Their length is 0.559, so the expected normal is about
    // (0.447, 0, 0.894), leaning towards the square. The common divisor cancels out when the
    // vector is normalised.
    float a = (PI / 2) / 3.14159f, b = (PI / 4) / 3.14159f;
    float length = std::sqrt(a * a + b * b);
    EXPECT_TRUE(vecNear(s->nodenormals[0], {b / length, 0, a / length}));
}

TEST(PsurfNormals, NodeInNoFace)
{
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}});
    ASSERT_EQ(getpsurffields(s.get(), tnGeometry::NODE_NORMALS), 0);
    // A node outside every face does not make the request fail. It gets a zero normal, a count of
    // 0 and a null list, so callers must check the count before reading the list.
    EXPECT_TRUE(vecNear(s->nodenormals[3], {0, 0, 0}));
    EXPECT_EQ(s->nnodefaces[3], 0);
    EXPECT_EQ(s->nodefaces[3], nullptr);
    EXPECT_EQ(s->getNumNodeFaces(3), 0);
}

TEST(PsurfReferences, CubeNodeFaceNodeEdgeAndFaceEdge)
{
    PsurfPtr s = unitCube();
    ASSERT_EQ(psurfrefs(s.get()), 1);
    // Faces are listed in rising order: node 0 lies on the faces at z = 0, y = 0 and x = 0, which
    // are numbers 0, 2 and 4.
    EXPECT_EQ(list(s->nodefaces[0], s->nnodefaces[0]), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(list(s->nodefaces[7], s->nnodefaces[7]), (std::vector<int>{1, 3, 5}));
    for (int v = 0; v < 8; v++) {
        ASSERT_EQ(s->nnodeedges[v], 3);
        for (int k = 0; k < 3; k++) {
            int e = s->nodeedges[v][k];
            EXPECT_TRUE(s->edgeheads[e] == v || s->edgetails[e] == v);
        }
    }
    for (int f = 0; f < 6; f++) {
        ASSERT_EQ(s->nfaceedges[f], 4);
        for (int k = 0; k < 4; k++) {
            int e = s->faceedges[f][k];
            // Slot k holds the edge from corner k to the next one, with the last slot wrapping
            // round to corner 0. Either direction is accepted, because two faces share the edge
            // and run along it in opposite senses.
            int a = s->facenodes[f][k], b = s->facenodes[f][(k + 1) % 4];
            EXPECT_TRUE((s->edgeheads[e] == a && s->edgetails[e] == b) ||
                        (s->edgeheads[e] == b && s->edgetails[e] == a))
                << "face " << f << " slot " << k;
        }
    }
}

TEST(PsurfReferences, NodeNamedTwiceCountsTwice)
{
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 0, 2}});
    ASSERT_EQ(psurfnodetofaceref(s.get()), 1);
    // The list has one entry per corner and not per distinct face, so its length can exceed the
    // number of faces around the node.
    EXPECT_EQ(list(s->nodefaces[0], s->nnodefaces[0]), (std::vector<int>{0, 0}));
}

TEST(PsurfReferences, WithoutEdgesNoFaceEdges)
{
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}}, {});
    EXPECT_EQ(psurffacetoedgeref(s.get()), 0);
    // The combined call passes on the failure of its face-to-edge step, and the flag stays clear
    // so that no reader takes the references as present.
    EXPECT_EQ(psurfrefs(s.get()), 0);
    EXPECT_FALSE(s->flags & tnGeometry::FACE_EDGE);
}

TEST(PsurfReferences, ConnectedFacesShareNodes)
{
    // Faces 0 and 1 touch at node 2 only; face 2 stands apart.
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {5, 5, 0},
                             {6, 5, 0}, {6, 6, 0}},
                            {{0, 1, 2}, {2, 3, 4}, {5, 6, 7}});
    int out[3] = {-1, -1, -1};
    // Sharing one node is enough to connect two faces. The seed is written first and its
    // neighbours follow, so the output needs room for as many faces as the region can hold.
    EXPECT_EQ(connectedfaces(s.get(), 1, out), 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(s->faceflags[0] & 2, 2);
    // Marks are not cleared: the region already found is skipped, the seed is always written.
    EXPECT_EQ(connectedfaces(s.get(), 0, out), 1);
    EXPECT_EQ(connectedfaces(s.get(), 2, out), 1);
}

TEST(PsurfReferences, LongStripIsWalkedWithoutRecursion)
{
    PsurfPtr s = quadStrip(200000);
    // This runs before the walk on purpose: the full count below would fall short if it left faces
    // marked as visited.
    EXPECT_EQ(s->getNumSingleFaceRegions(), 0);
    std::vector<int> out(static_cast<size_t>(s->nfaces));
    EXPECT_EQ(connectedfaces(s.get(), 0, out.data()), s->nfaces);
    // Everything but the face flag, which nothing computes.
    ASSERT_EQ(getpsurffields(s.get(), 0x147FD3 | 0x20000 | 0x210000), 0x1000);
    // The first quadrilateral brings four edges and each further one adds three, since it shares
    // one with its predecessor: 4, 7, 10 and so on.
    EXPECT_EQ(s->nedges, 3 * 200000 + 1);
}

TEST(PsurfDimensions, Blocks)
{
    PsurfPtr one = buildPsurf({{1, 2, 3}}, {});
    ASSERT_EQ(psurfdimensions(one.get()), 1);
    EXPECT_TRUE(vecNear(one->cog, {1, 2, 3}));
    EXPECT_TRUE(vecNear(one->localmin, {1, 2, 3}));
    EXPECT_TRUE(vecNear(one->bbmax, {1, 2, 3}));
    EXPECT_TRUE(vecNear(one->span, {0, 0, 0}));
    EXPECT_EQ(one->diagonal, 0);

    PsurfPtr none = buildPsurf({}, {});
    // The preset 7 shows that the radius is left alone when there are no nodes, although the call
    // succeeds and the centre and box read as zero.
    none->bsphere[3] = 7;
    ASSERT_EQ(psurfdimensions(none.get()), 1);
    EXPECT_TRUE(vecNear(none->cog, {0, 0, 0}));
    EXPECT_TRUE(vecNear(none->bbmin, {0, 0, 0}));
    EXPECT_EQ(none->bsphere[3], 7);

    PsurfPtr cube = unitCube();
    ASSERT_EQ(getpsurffields(cube.get(), tnGeometry::DIMENSIONS), 0);
    EXPECT_TRUE(vecNear(cube->cog, {0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(vecNear(cube->localmax, {1, 1, 1}));
    EXPECT_NEAR(cube->diagonal, std::sqrt(3.0f), TOL);

    tnPsurf empty;
    // A default-constructed surface is refused, unlike the one built from empty lists above.
    EXPECT_EQ(psurfdimensions(&empty), 0);
}

TEST(PsurfCentres, FaceAndEdgeCentres)
{
    PsurfPtr s = unitCube();
    ASSERT_EQ(getpsurffields(s.get(), tnGeometry::FACE_CENTER), 0);
    EXPECT_TRUE(vecNear(s->facecenters[0], {0.5f, 0.5f, 0}));
    EXPECT_TRUE(vecNear(s->facecenters[5], {1, 0.5f, 0.5f}));
    float mid[3];
    ASSERT_EQ(psurfedgecenter(s.get(), 0, mid), 1);
    // The expected point comes from the edge's own ends, so the test does not depend on how edges
    // are numbered.
    const float* head = s->nodes[s->edgeheads[0]];
    const float* tail = s->nodes[s->edgetails[0]];
    EXPECT_TRUE(vecNear(mid, {(head[0] + tail[0]) / 2, (head[1] + tail[1]) / 2,
                              (head[2] + tail[2]) / 2}));
    // A cube has edges 0 to 11, so 12 is the first number out of range.
    EXPECT_EQ(psurfedgecenter(s.get(), 12, mid), 0);

    PsurfPtr hexagon = concaveHexagon();
    ASSERT_EQ(psurffacecenters(hexagon.get()), 1);
    EXPECT_TRUE(vecNear(hexagon->facecenters[0], {1, 1, 0}));
}

TEST(PsurfFaceEquations, PlanesOfTheEdges)
{
    PsurfPtr s = unitSquare();
    ASSERT_EQ(getpsurffields(s.get(), tnGeometry::FACE_EQUATIONS), 0);
    // Plane 1 belongs to the edge from vertex 0 to vertex 1: (0,0,1) x (1,0,0) = (0,1,0), d = 0.
    EXPECT_TRUE(componentsNear(s->faceplanes[0][1], std::data({0.0f, 1.0f, 0.0f, 0.0f}), 4, TOL));
    // Plane k belongs to the edge that ends at vertex k, so plane 0 is the closing edge from 3 to
    // 0: (0, 0, 1) x (0, -1, 0) = (1, 0, 0). The normals point into the face.
    EXPECT_TRUE(componentsNear(s->faceplanes[0][0], std::data({1.0f, 0.0f, 0.0f, 0.0f}), 4, TOL));
    // The inward distance from the edge at x = 1 is 1 - x. It is 0 for the second point, which
    // counts as inside, and -0.01 for the third, which does not.
    float centre[3] = {0.5f, 0.5f, 0}, onEdge[3] = {1, 0.5f, 0}, beyond[3] = {1.01f, 0.5f, 0};
    EXPECT_EQ(ptinface(s.get(), 0, centre), 1);
    EXPECT_EQ(ptinface(s.get(), 0, onEdge), 1);
    EXPECT_EQ(ptinface(s.get(), 0, beyond), 0);
}

TEST(PsurfFaceEquations, RebuiltAtNewSizesAfterAnEdit)
{
    PsurfPtr s = unitSquare();
    ASSERT_EQ(computefaceeqns(s.get()), 1);
    ASSERT_EQ(s->createFace(NodeList({0, 2, 3}).get()), 1);
    // The equations were computed for one face, so they must be rebuilt before face 1 can be
    // tested. The point lies in the new triangle because x >= 0 and x <= y <= 1.
    ASSERT_EQ(getpsurffields(s.get(), tnGeometry::FACE_EQUATIONS), 0);
    float inTriangle[3] = {0.2f, 0.6f, 0};
    EXPECT_EQ(ptinface(s.get(), 1, inTriangle), 1);
}

// Rigidly moving a surface moves its derived fields with it.
TEST(PsurfNormals, RandomRigidMotionsCarryNormalsAndCentres)
{
    // A fixed seed repeats the same twenty motions on each run, so a failure can be reproduced.
    std::mt19937 random(1313);
    std::uniform_real_distribution<float> angle(-PI, PI), offset(-10, 10);
    for (int trial = 0; trial < 20; trial++) {
        float m[4][4];
        xyztomatrix(m, angle(random), angle(random), angle(random));
        // The translation sits in the fourth row, as points are multiplied as row vectors.
        m[3][0] = offset(random);
        m[3][1] = offset(random);
        m[3][2] = offset(random);
        std::vector<Point> moved = cubeNodes();
        for (Point& p : moved)
            vecmult(p.data(), p.data(), m);
        PsurfPtr cube = unitCube(), copy = buildPsurf(moved, cubeFaces());
        ASSERT_EQ(getpsurffields(cube.get(), 0x14002), 0);
        ASSERT_EQ(getpsurffields(copy.get(), 0x14002), 0);
        for (int f = 0; f < 6; f++) {
            float n[3], c[3];
            // Normals are directions and take the rotation alone, while centres are points and
            // take the translation too. Using the same product for both would shift the normals by
            // up to 10 units per axis.
            vecmult0(n, cube->facenormals[f], m);
            vecmult(c, cube->facecenters[f], m);
            EXPECT_TRUE(componentsNear(copy->facenormals[f], n, 3, 1e-4f));
            EXPECT_TRUE(componentsNear(copy->facecenters[f], c, 3, 1e-4f));
        }
        for (int v = 0; v < 8; v++) {
            float n[3];
            vecmult0(n, cube->nodenormals[v], m);
            EXPECT_TRUE(componentsNear(copy->nodenormals[v], n, 3, 1e-4f));
        }
    }
}
