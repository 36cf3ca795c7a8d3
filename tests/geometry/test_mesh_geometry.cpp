// Skin mesh geometry: what it answers through the geometry interface, its boxes and its psurf text.
#include <gtest/gtest.h>

#include <string>

#include "support/MathAssertions.h"
#include "support/MeshBuilders.h"
#include "support/ScratchDir.h"
#include "tnMaterial.h"
#include "tnMatrix.h"
#include "tnMeshInternals.h"

namespace {

// Two triangles that share the edge between vertices 1 and 2. Vertex 3 is raised to z = 3, so the
// mesh spans 0 to 1, 0 to 2 and 0 to 3 on the three axes.
MeshPtr square()
{
    return buildMesh({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1, 2, 3}}, {{0, 1, 2}, {2, 1, 3}});
}

}  // namespace

TEST(MeshGeometry, AnswersAsAThinTriangleMeshAndRefusesEdits)
{
    MeshPtr mesh = square();
    EXPECT_EQ(mesh->hasAttribute(tnGeometry::NODE_COORDINATES), 1);
    EXPECT_EQ(mesh->hasAttribute(tnGeometry::FACE_VERTEX), 1);
    EXPECT_EQ(mesh->hasAttribute(tnGeometry::FACE_NORMAL), 0);
    EXPECT_EQ(mesh->getNumNodes(), 4);
    EXPECT_EQ(mesh->getNumFaces(), 2);
    // The answer is -1 and not 0, which sets it apart from a mesh with no edges.
    EXPECT_EQ(mesh->getNumEdges(), -1);
    EXPECT_EQ(mesh->getNumFaceVertices(1), 3);
    EXPECT_EQ(mesh->getFaceNode(1, 2), 3);
    // Corner 3 and face 2 are each one past the end. They answer -1 because 0 is a valid node
    // number.
    EXPECT_EQ(mesh->getFaceNode(1, 3), -1);
    EXPECT_EQ(mesh->getFaceNode(2, 0), -1);
    EXPECT_EQ(mesh->getFileName(), nullptr);
    EXPECT_EQ(mesh->getNumMaterials(), 1);
    float u = 0, v = 0;
    EXPECT_EQ(mesh->getFaceTexCoords(0, 0, u, v), 0);

    EXPECT_EQ(mesh->createNode(), 0);
    EXPECT_EQ(mesh->deleteNode(0, 1), 0);
    EXPECT_EQ(mesh->deleteFace(0), 0);
    EXPECT_EQ(mesh->reverseFace(0), 0);
    EXPECT_EQ(mesh->saveToArchive(nullptr, nullptr, 0), 0);
    // The refused edits must also have changed nothing, so the node count and a corner are read
    // again.
    EXPECT_EQ(mesh->getNumNodes(), 4);
    EXPECT_EQ(mesh->getFaceNode(0, 0), 0);

    gVector p(7, 8, 9), out;
    // Moving a vertex does take effect, unlike the edits above that add, delete or reverse.
    mesh->setNodeLocation(3, p);
    mesh->getNodeCoords(3, out);
    EXPECT_EQ(out, p);
    // Each mesh has its own rig data, sized to its vertices.
    int bones[4];
    EXPECT_EQ(mesh->getVertexBones(3, bones), 1);
    EXPECT_EQ(mesh->getVertexBones(4, bones), 0);
}

TEST(MeshGeometry, BoxesFromStoredBoundsOrTransformedVertices)
{
    MeshPtr mesh = square();
    const float low[3] = {-1, -1, -1}, high[3] = {5, 5, 5};
    std::memcpy(mesh->getStoredMin(), low, sizeof low);
    std::memcpy(mesh->getStoredMax(), high, sizeof high);
    float min[3], max[3];

    // The stored bounds differ from the vertices' real extent, so the result shows its source: an
    // identity matrix gives the stored -1 to 5 and not 0 to 3.
    ASSERT_EQ(mesh->bbox(gMatrix(), min, max, 0), 1);
    EXPECT_TRUE(componentsNear(min, low, 3, 0));
    EXPECT_TRUE(componentsNear(max, high, 3, 0));

    gMatrix moved;
    moved.setTranslation(gVector(10, 0, 0));
    // With a real transform the box comes from the moved vertices: x runs from 0 + 10 to 1 + 10.
    // Moving the stored bounds would have given 9 to 15.
    mesh->bbox(moved, min, max, 0);
    const float movedLow[3] = {10, 0, 0}, movedHigh[3] = {11, 2, 3};
    EXPECT_TRUE(componentsNear(min, movedLow, 3, 0));
    EXPECT_TRUE(componentsNear(max, movedHigh, 3, 0));

    // Accumulating into a box that already holds the mesh changes nothing, either way.
    float wideLow[3] = {-50, -50, -50}, wideHigh[3] = {50, 50, 50};
    std::memcpy(min, wideLow, sizeof min);
    std::memcpy(max, wideHigh, sizeof max);
    mesh->bbox(moved, min, max, 1);
    // The cast picks the overload that takes a plain array, here with a null matrix.
    mesh->bbox(static_cast<float(*)[4]>(nullptr), min, max, 1);
    EXPECT_TRUE(componentsNear(min, wideLow, 3, 0));
    EXPECT_TRUE(componentsNear(max, wideHigh, 3, 0));
}

TEST(MeshGeometry, WritesPsurfTextSkippingDegenerateTriangles)
{
    // Face 2 has vertices 3 and 4 within the epsilon on every axis; face 3 only on two axes.
    MeshPtr mesh = buildMesh({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1, 2, 3}, {1, 2, 3.00001f},
                              {1, 2.5f, 3}},
                             {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {2, 3, 5}});
    ScratchDir dir;
    std::string path = dir.path() + "/mesh.pss";
    // Vertices 3 and 4 differ by 0.00001 in z, under the epsilon of 0.00005, so face 2 is left
    // out. Vertices 3 and 5 differ by 0.5 in y, so face 3 stays. Vertex 4 is still written though
    // no remaining face uses it, which keeps the numbering intact. The text counts from 1, so face
    // {2, 3, 5} becomes "3 4 6".
    mesh->writeToPsurf(path.data(), 1, 5e-5f);
    EXPECT_EQ(dir.read("mesh.pss"),
              "0.000000 0.000000 0.000000\n"
              "1.000000 0.000000 0.000000\n"
              "0.000000 2.000000 0.000000\n"
              "1.000000 2.000000 3.000000\n"
              "1.000000 2.000000 3.000010\n"
              "1.000000 2.500000 3.000000\n"
              ";;\n"
              "1 2 3 [attribute 0];\n"
              "3 2 4 [attribute 0];\n"
              "3 4 6 [attribute 0];\n"
              ";;\n");

    // The failure is seen only as a message on standard output, so the capture must begin before
    // the call.
    testing::internal::CaptureStdout();
    std::string missing = dir.path() + "/no/such/dir/mesh.pss";
    mesh->writeToPsurf(missing.data(), 1, 5e-5f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: tnMeshGeoemtry::writeToPsurf unable to open " + missing + "\n");
}
