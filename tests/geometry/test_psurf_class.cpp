// The geometry class tnPsurf: type, names, accessors, removal of derived fields, bounding boxes,
// texture coordinates and the editing operations with their limits.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "gMatrix.h"
#include "gVector.h"
#include "PointNear.h"
#include "psurf.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "tnType.h"

// Exercises tnPsurf directly on small surfaces built in memory, mainly unit cubes and squares.
// Many fields are derived: flags records which are held, an accessor computes what it needs, and
// removeAttribute or an edit discards them so that the next request computes them afresh. The
// tests follow that cycle through normals, edges, boxes and texture coordinates, then check how
// edits renumber faces and nodes and when they are refused. Failure is reported through return
// values, so the expected numbers here are the contract callers rely on.
static_assert(!std::is_copy_constructible_v<tnPsurf> && !std::is_copy_assignable_v<tnPsurf>);
// The surface keeps its nodes and normals behind plain pointers, so a member-wise copy would leave
// two objects pointing to the same arrays.
static_assert(!std::is_copy_constructible_v<tnGeometry> && !std::is_copy_assignable_v<tnGeometry>);


TEST(PsurfClass, TypeAndNames)
{
    tnPsurf s;
    EXPECT_EQ(s.getType(), tnPsurf::getClassType());
    EXPECT_STREQ(tnPsurf::getClassType()->getName(), "tnPsurf");
    EXPECT_EQ(s.flags, 0u);
    EXPECT_EQ(s.nodes, nullptr);
    EXPECT_EQ(s.scale[0], 0);
    EXPECT_EQ(s.setName("arm.pss"), 1);
    EXPECT_STREQ(s.getName(), "arm.pss");
    EXPECT_STREQ(s.getFullName(), "arm.pss");
    EXPECT_STREQ(s.setFileName("/data/arm.pss"), "/data/arm.pss");
    EXPECT_STREQ(s.getFileName(), "/data/arm.pss");
    // Null is accepted as a file name and comes back as null.
    EXPECT_EQ(s.setFileName(nullptr), nullptr);
}

TEST(PsurfClass, PlainAccessors)
{
    PsurfPtr s = unitCube();
    EXPECT_EQ(s->getNumNodes(), 8);
    EXPECT_EQ(s->getNumFaces(), 6);
    EXPECT_EQ(s->getNumEdges(), 0);  // nothing computed yet
    EXPECT_EQ(s->getNumMaterials(), 1);
    EXPECT_EQ(s->getNumCsurfs(), 1);
    gVector v(9, 9, 9);
    EXPECT_EQ(s->getNodeCoordinates(7, nullptr), 0);
    EXPECT_EQ(s->getNodeCoordinates(7, &v), 1);
    EXPECT_TRUE(at(v, {1, 1, 1}));
    // v still holds (1, 1, 1) from the node above, so the zeros show that the call really writes a
    // colour.
    s->getNodeColor(3, v);
    EXPECT_TRUE(at(v, {0, 0, 0}));
    s->getScaleVector(&v);
    EXPECT_TRUE(at(v, {1, 1, 1}));
    EXPECT_EQ(s->getMaterial(0), nullptr);
    EXPECT_EQ(s->getMaterial(5), nullptr);
}

TEST(PsurfClass, AccessorsComputeTheirFields)
{
    PsurfPtr s = unitCube();
    gVector v;
    s->getFaceNormal(1, v);
    EXPECT_TRUE(at(v, {0, 0, 1}));
    EXPECT_EQ(s->getFaceCenter(2, v), 1);
    EXPECT_TRUE(at(v, {0.5f, 0, 0.5f}));
    // Normals and centres do not need edges, so the count is still 0. The next call asks for a
    // face's edges and thereby fills them in: 6 faces * 4 sides / 2 faces per edge = 12.
    EXPECT_EQ(s->getNumEdges(), 0);
    EXPECT_EQ(s->getNumFaceEdges(0), 4);
    EXPECT_EQ(s->getNumEdges(), 12);
    int e = s->getFaceEdge(0, 1);
    int head = s->getEdgeHead(e), tail = s->getEdgeTail(e);
    // Which end is the head is not fixed, so both directions are accepted.
    EXPECT_TRUE((head == 2 && tail == 3) || (head == 3 && tail == 2));
    // On a closed cube each edge has a face on both sides; an outer edge of an open surface has a
    // negative right face.
    EXPECT_GE(s->getEdgeRight(e), 0);
    EXPECT_EQ(s->getNumNodeFaces(0), 3);
    EXPECT_EQ(s->getNodeFace(0, 2), 4);
    EXPECT_EQ(s->getNumNodeEdges(5), 3);
    EXPECT_EQ(s->getNumFaceVertices(3), 4);
    EXPECT_EQ(s->getFaceNode(3, 1), 6);
    EXPECT_EQ(s->getFaceSmoothShade(0), 0);
    EXPECT_EQ(s->getFaceMaterial(0), 0);
    EXPECT_NEAR(s->getFaceArea(0), 1, TOL);
    // Out of range: 0, or the output untouched.
    v.set(7, 7, 7);
    s->getFaceNormal(6, v);
    EXPECT_TRUE(at(v, {7, 7, 7}));
    EXPECT_EQ(s->getFaceCenter(-1, v), 0);
    // The face has corners 0 to 3, so 4 is just past the end. The 0 returned is also a valid node
    // number, so a caller must check the range itself to tell them apart.
    EXPECT_EQ(s->getFaceNode(0, 4), 0);
    EXPECT_EQ(s->getEdgeHead(12), 0);
    EXPECT_EQ(s->getNodeEdge(8, 0), 0);

    tnPsurf empty;
    EXPECT_EQ(empty.getNumFaceVertices(0), 0);
    EXPECT_EQ(empty.getEdgeLeft(0), 0);
}

TEST(PsurfClass, Areas)
{
    PsurfPtr s = buildPsurf({{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{0, 1, 2}});
    EXPECT_NEAR(s->getFaceArea(0), 6, TOL);
    // triarea gives twice the area, 3 * 4 = 12 for this right triangle, while getFaceArea gives
    // the real 6.
    EXPECT_NEAR(triarea(s->nodes[0], s->nodes[1], s->nodes[2]), 12, TOL);
    EXPECT_NEAR(unitSquare()->getFaceArea(0), 1, TOL);
}

TEST(PsurfClass, RemoveAttribute)
{
    PsurfPtr s = unitCube();
    gVector before, after;
    s->getNodeNormal(0, before);
    float (*normals)[3] = s->nodenormals;
    EXPECT_EQ(s->hasAttribute(tnGeometry::NODE_NORMALS), 1);
    EXPECT_EQ(s->removeAttribute(tnGeometry::NODE_NORMALS), 0u);
    EXPECT_EQ(s->hasAttribute(tnGeometry::NODE_NORMALS), 0);
    // A wrong value is planted in the array so that a getter which merely read the old contents
    // would be caught.
    s->nodenormals[0][0] = 5;
    s->getNodeNormal(0, after);
    EXPECT_EQ(s->nodenormals, normals);  // recomputed into the same array
    EXPECT_TRUE(at(after, {before[0], before[1], before[2]}));

    unsigned flags = s->flags;
    auto both = static_cast<tnGeometry::hasFlag>(tnGeometry::NODE_NORMALS |
                                                 tnGeometry::NODE_COORDINATES);
    // The result holds the bits that could not be removed. One such bit blocks the whole request:
    // the normals asked for along with the coordinates stay, and flags does not change.
    EXPECT_EQ(s->removeAttribute(both), 0x1u);
    EXPECT_EQ(s->flags, flags);
    EXPECT_EQ(s->removeAttribute(tnGeometry::FACE_TEXTURE), unsigned(tnGeometry::FACE_TEXTURE));
    auto derived = static_cast<tnGeometry::hasFlag>(0x343DA);
    EXPECT_EQ(s->removeAttribute(derived), 0u);
    EXPECT_EQ(s->flags & 0x343DAu, 0u);
    EXPECT_EQ(s->removeAttribute(static_cast<tnGeometry::hasFlag>(0x300000)), 0u);
}

TEST(PsurfClass, BoundingBoxes)
{
    PsurfPtr one = buildPsurf({{1, 2, 3}}, {});
    // The box starts inside out, so the first point sets both corners: min(9, 1) = 1 and max(-9,
    // 1) = 1 on the x axis.
    float min[3] = {9, 9, 9}, max[3] = {-9, -9, -9};
    EXPECT_EQ(one->bbox(static_cast<float(*)[4]>(nullptr), min, max, 0), 1);
    EXPECT_TRUE(at(min, {1, 2, 3}));
    EXPECT_TRUE(at(max, {1, 2, 3}));

    PsurfPtr cube = unitCube();
    gMatrix m;
    m.setTranslation(gVector(0, 0, -5));
    // The moved cube spans (0, 0, -5) to (1, 1, -4). Joined with the point (1, 2, 3) already held,
    // the box becomes (0, 0, -5) to (1, 2, 3).
    EXPECT_EQ(cube->bbox(m, min, max, 1), 1);  // widens the box already held
    EXPECT_TRUE(at(min, {0, 0, -5}));
    EXPECT_TRUE(at(max, {1, 2, 3}));

    tnPsurf empty;
    // With no nodes the call returns 0 and leaves the box alone, even though the last argument
    // does not ask for widening.
    EXPECT_EQ(empty.bbox(m, min, max, 0), 0);
    EXPECT_TRUE(at(min, {0, 0, -5}));
}

TEST(PsurfClass, SetNodeLocationDropsNormalsOnly)
{
    PsurfPtr s = unitSquare();
    // The fields have to be present before the move, or the checks below could not tell a dropped
    // field from one never computed.
    ASSERT_EQ(getpsurffields(s.get(), 0x114002), 0);
    gVector p(0, 0, 1);
    s->setNodeLocation(0, p);
    EXPECT_TRUE(at(s->nodes[0], {0, 0, 1}));
    EXPECT_GT(s->timestamp, 0);
    EXPECT_FALSE(s->flags & (tnGeometry::NODE_NORMALS | tnGeometry::FACE_NORMAL));
    EXPECT_TRUE(s->flags & tnGeometry::FACE_CENTER);
    EXPECT_TRUE(s->flags & tnGeometry::DIMENSIONS);
    // With node 0 raised to z = 1 the true centre is (0.5, 0.5, 0.25), but the stored one stays at
    // z = 0. Code that needs the new centre must remove FACE_CENTER first.
    EXPECT_TRUE(at(s->facecenters[0], {0.5f, 0.5f, 0}));  // until asked for after a removal
}

TEST(PsurfClass, TextureCoordinates)
{
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    float u = 9, v = 9;
    // Without coordinates the call returns 0 but still overwrites u and v with 0.
    EXPECT_EQ(s->getFaceTexCoords(0, 0, u, v), 0);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
    // The flag is set although no face has coordinates, so only the return value tells whether a
    // face has any.
    EXPECT_TRUE(s->flags & tnGeometry::FACE_TEXTURE);

    s->initTexCoordsFace(1);
    s->setTexCoord(1, 2, 0.25f, 0.75f);
    s->setTexCoord(0, 0, 1, 1);  // the face has no arrays: nothing happens
    EXPECT_EQ(s->getFaceTexCoords(1, 2, u, v), 1);
    EXPECT_EQ(u, 0.25f);
    EXPECT_EQ(v, 0.75f);
    EXPECT_EQ(s->getFaceTexCoords(0, 0, u, v), 0);
    EXPECT_EQ(s->getFaceTexCoords(1, 3, u, v), 0);

    // This gives arrays to all faces and also resets those that had them: the 0.25 set above reads
    // as 0 afterwards.
    s->initTexCoords();
    EXPECT_EQ(s->getFaceTexCoords(1, 2, u, v), 1);
    EXPECT_EQ(u, 0);
    s->removeTexCoords();
    for (int f = 0; f < 2; f++)
        EXPECT_EQ(s->getFaceTexCoords(f, 0, u, v), 0);
    EXPECT_EQ(s->faceus, nullptr);
}

TEST(PsurfClass, EditingLimits)
{
    PsurfPtr square = unitSquare();
    // A surface's only face cannot be deleted.
    EXPECT_EQ(square->deleteFace(0), 0);
    EXPECT_EQ(square->deleteNode(0, 1), 0);
    PsurfPtr triangle = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(triangle->deleteNode(0, 0), 0);
    EXPECT_EQ(triangle->nnodes, 3);

    // 257 corners are one more than createFace takes; CreateFaceAndNode shows that 256 still pass.
    std::vector<int> many(257, 0);
    EXPECT_EQ(square->createFace(NodeList(many).get()), 0);
    EXPECT_EQ(square->createFace(NodeList({0, 1, 9}).get()), 0);
    EXPECT_EQ(square->nfaces, 1);

    PsurfPtr cube = unitCube();
    // A nonzero stalemask blocks each of these edits. They return 0 and the counts below stay as
    // they were.
    cube->stalemask = 1;
    EXPECT_EQ(cube->createNode(), 0);
    EXPECT_EQ(cube->createFace(NodeList({0, 1, 2}).get()), 0);
    EXPECT_EQ(cube->deleteFace(0), 0);
    EXPECT_EQ(cube->deleteEdge(0), 0);
    EXPECT_EQ(cube->deleteNode(0, 0), 0);
    EXPECT_EQ(cube->nfaces, 6);
    EXPECT_EQ(cube->nnodes, 8);
}

TEST(PsurfClass, CreateFaceAndNode)
{
    PsurfPtr s = unitSquare();
    getpsurffields(s.get(), tnGeometry::FACE_NORMAL | tnGeometry::EDGE_HEAD);
    // The ring repeats nodes 0 to 3 to reach 256 corners, so a face may name a node more than
    // once.
    std::vector<int> ring(256);
    for (int i = 0; i < 256; i++)
        ring[i] = i % 4;
    EXPECT_EQ(s->createFace(NodeList(ring).get()), 1);
    EXPECT_EQ(s->nfacenodes[1], 256);
    PsurfPtr t = unitSquare();
    int n = t->createNode();
    // createNode returns the index of the new node, which is placed at the origin, and not a
    // success flag of 1.
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(at(t->nodes[4], {0, 0, 0}));
    EXPECT_EQ(t->createFace(NodeList({1, 2, 4}).get()), 1);
    EXPECT_EQ(faceNodes(*t, 1), (std::vector<int>{1, 2, 4}));
    // Derived fields were discarded and the references rebuilt for the new counts.
    EXPECT_EQ(t->flags & tnGeometry::FACE_NORMAL, 0u);
    EXPECT_TRUE(t->flags & tnGeometry::NODE_FACE_REFS);
    // The square has 4 edges. The triangle shares the one from 1 to 2 and adds 2 to 4 and 4 to 1,
    // which makes 6.
    EXPECT_EQ(t->nedges, 6);
    EXPECT_EQ(t->csurfs[0].ncount, 5);
    EXPECT_EQ(t->csurfs[0].fcount, 2);
    gVector normal;
    t->getFaceNormal(1, normal);
    EXPECT_TRUE(at(normal, {0, 0, 1}));
}

TEST(PsurfClass, DeleteFaceEdgeAndNode)
{
    PsurfPtr cube = unitCube();
    EXPECT_EQ(cube->deleteFace(1), 1);
    EXPECT_EQ(cube->nfaces, 5);
    // The last face fills the gap, so a face index kept from before the deletion may now mean
    // another face or none.
    EXPECT_EQ(faceNodes(*cube, 1), (std::vector<int>{1, 3, 7, 5}));  // the last face moved up
    // Each side of the deleted face still belongs to a neighbour, so no edge disappears.
    EXPECT_EQ(cube->nedges, 12);

    // The square's two triangles merge when the edge between them goes.
    PsurfPtr halves =
        buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    getpsurffields(halves.get(), 0x3C0);
    int diagonal = -1;
    // Only the diagonal has a face on both sides, so it is the one edge whose right face is not
    // negative.
    for (int e = 0; e < halves->nedges; e++)
        if (halves->edgerights[e] >= 0)
            diagonal = e;
    ASSERT_GE(diagonal, 0);
    EXPECT_EQ(halves->deleteEdge(diagonal), 1);
    ASSERT_EQ(halves->nfaces, 1);
    // The merged ring starts at node 2 but keeps the winding of 0, 1, 2, 3. Of the 5 edges the 4
    // outer ones remain.
    EXPECT_EQ(faceNodes(*halves, 0), (std::vector<int>{2, 3, 0, 1}));
    EXPECT_EQ(halves->nedges, 4);

    PsurfPtr quads = buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                                {{0, 1, 2, 3}, {1, 4, 2}});
    // The square loses a corner and becomes a triangle. Nodes above the deleted one move down by
    // one, in the faces as well as in the node array.
    EXPECT_EQ(quads->deleteNode(3, 0), 1);
    EXPECT_EQ(quads->nnodes, 4);
    EXPECT_EQ(faceNodes(*quads, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(faceNodes(*quads, 1), (std::vector<int>{1, 3, 2}));  // node 4 is now node 3
    EXPECT_TRUE(at(quads->nodes[3], {2, 0, 0}));
}

TEST(PsurfClass, ReverseFaceKeepsTextureCoordinatesWithTheirVertices)
{
    PsurfPtr s = unitSquare();
    // The arrays must exist first, since setTexCoord does nothing on a face without them.
    s->initTexCoords();
    for (int k = 0; k < 4; k++)
        s->setTexCoord(0, k, float(k), 0);
    EXPECT_EQ(s->reverseFace(0), 1);
    EXPECT_EQ(faceNodes(*s, 0), (std::vector<int>{3, 2, 1, 0}));
    gVector normal;
    s->getFaceNormal(0, normal);
    EXPECT_TRUE(at(normal, {0, 0, -1}));
    float u, v;
    ASSERT_EQ(s->getFaceTexCoords(0, 0, u, v), 1);
    // Corner 0 is now node 3, which was given u = 3. A reversal of the nodes alone would leave u
    // at 0 here.
    EXPECT_EQ(u, 3);
}

TEST(PsurfClass, SingleFaceRegions)
{
    PsurfPtr s = buildPsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0},
                             {9, 0, 0}, {10, 0, 0}, {9, 1, 0}},
                            {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {7, 8, 6}});
    // Faces 0 and 1 touch nothing else. Faces 2 and 3 use the same three nodes and form one region
    // of two faces, so they do not count.
    EXPECT_EQ(s->getNumSingleFaceRegions(), 2);
    for (int f = 0; f < 4; f++)
        EXPECT_EQ(s->faceflags[f] & 2, 0);
}

TEST(PsurfClass, UpdateAllFields)
{
    PsurfPtr s = unitCube();
    s->updateAllFields();
    EXPECT_EQ(s->flags & 0x147FD3u, 0x147FD3u & ~0x1000u);  // nothing computes the face flag
    EXPECT_EQ(s->recomputeNormals(), 1);
}

TEST(PsurfClass, WritingAndArchives)
{
    MessageCapture messages;
    PsurfPtr s = unitSquare();
    char path[] = "/nonexistent-dir/x.pss";
    EXPECT_EQ(s->write(path, 0, 1), 0);
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{"ERROR: cannot write /nonexistent-dir/x.pss\n"});
    EXPECT_EQ(s->saveToArchive(nullptr, nullptr, 0), 0);
    EXPECT_EQ(s->saveToArchive(nullptr, nullptr, 1), -1);
    char missing[] = "no-such-surface.pss";
    EXPECT_EQ(tnGeometry::read(missing, nullptr), nullptr);
}
