#pragma once
// tnMeshGeometry: one triangle mesh of a smooth skin, deformed by the skin from the bones of a
// human figure. It answers the geometry interface from its arrays (bringing the skin up to date
// first), refuses every edit, and keeps its rig data in a tnMeshInternals. Vertex and face counts
// are fixed at construction; faces index vertices with 16 bits.
#include <cstdio>

#include "gMatrix.h"
#include "tnGeometry.h"
#include "tnHandle.h"

class sgMesh;
class tnFigure;
class tnLandmark;
class tnMaterial;
class tnMeshInternals;
class tnSegment;

class tnMeshGeometry : public tnGeometry {
public:
    // Arrays for the counts (contents unset), rig records, identity initial state, zero bounds and
    // a display node from the factory.
    tnMeshGeometry(int vertexCount, int faceCount, tnFigure* figure);
    ~tnMeshGeometry() override;
    // Copies would share arrays, rig data and display node with their original.
    tnMeshGeometry(const tnMeshGeometry&) = delete;
    tnMeshGeometry& operator=(const tnMeshGeometry&) = delete;

    tnMeshInternals* getMeshInternals() { return m_internals; }
    sgMesh* getSG() { return m_sg; }
    tnFigure* getFigure();
    tnSegment* getRigidSegment();
    void setRigidSegment(tnSegment* segment);
    void getInitialState(gMatrix& m) { m = m_initialState; }
    void setInitialState(const gMatrix& m) { m_initialState = m; }
    void setMaterial(tnMaterial* material);
    // The stored bounds, kept by the skin's deformation.
    float* getStoredMin() { return m_min; }
    float* getStoredMax() { return m_max; }

    // The arrays in place, after the skin is brought up to date: three floats per vertex, three
    // vertex indices per face.
    float* getVertices();
    float* getNormals();
    unsigned short* getFaces();

    int getNumLandmarks();
    tnLandmark* getLandmark(int i);
    int getVertexBones(int vertex, int* bones);

    // Box of the vertices through m (transform set) or the stored bounds, widening min and max
    // when accumulating. 1.
    int bbox(int transform, gMatrix m, float* min, float* max, int accumulate);
    // Psurf text: the vertex positions as they stand, then the faces numbered from base, leaving
    // out faces two of whose vertices lie within epsilon on every axis. A file that cannot be
    // opened is reported on standard output.
    void writeToPsurf(char* path, int base, float epsilon);

    int hasAttribute(hasFlag bits) override;
    unsigned removeAttribute(hasFlag bits) override;
    void getScaleVector(gVector* scale) override;
    int getNumNodes() override { return m_vertexCount; }
    void getNodeCoords(int node, gVector& out) override;
    void getNodeNormal(int node, gVector& out) override;
    void getNodeColor(int node, gVector& out) override;
    int getNumFaces() override { return m_faceCount; }
    void getFaceNormal(int face, gVector& out) override;
    int getNumFaceVertices(int face) override;
    int getNumEdges() override;
    int getNumFaceEdges(int face) override;
    int getFaceEdge(int face, int k) override;
    int getFaceNode(int face, int k) override;
    int getFaceTexCoords(int face, int k, float& u, float& v) override;
    int getFaceSmoothShade(int face) override;
    int getNumMaterials() override;
    tnMaterial* getMaterial(int i) override;
    int getFaceMaterial(int face) override;
    int getFaceCenter(int face, gVector& out) override;
    void updateAllFields() override;
    void loadMaterials() override;
    char* getFileName() override;
    int getEdgeHead(int edge) override;
    int getEdgeTail(int edge) override;
    int getEdgeLeft(int edge) override;
    int getEdgeRight(int edge) override;
    int bbox(float (*m)[4], float* min, float* max, int accumulate) override;
    int bbox(gMatrix m, float* min, float* max, int accumulate) override;
    // Moves vertex node until the next deformation rewrites it.
    void setNodeLocation(int node, gVector& p) override;
    int deleteNode(int node, int withFaces) override;
    int deleteEdge(int edge) override;
    int deleteFace(int face) override;
    int createNode() override;
    int createFace(gList* nodes) override;
    int reverseFace(int face) override;
    int saveToArchive(char* owner, char* id, int flags) override;

private:
    void updateSkin();
    void putPsurfText(FILE* file, int base, float epsilon) const;
    bool isVertex(int v) const { return v >= 0 && v < m_vertexCount; }
    bool isFace(int f) const { return f >= 0 && f < m_faceCount; }

    float* m_vertices;
    float* m_normals;
    unsigned short* m_faces;
    tnMeshInternals* m_internals;
    int m_vertexCount;
    int m_faceCount;
    // Null once the material goes: the mesh then shows as one without a material.
    tnHandle<tnMaterial> m_material;
    unsigned m_flags;
    sgMesh* m_sg;
    // Null once the figure goes: the mesh then deforms no more.
    tnHandle<tnFigure> m_figure;
    float m_min[3];
    float m_max[3];
    // Null once the segment goes: the mesh is then skinned like any other.
    tnHandle<tnSegment> m_rigidSegment;
    gMatrix m_initialState;
};
