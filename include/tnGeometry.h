#pragma once
// tnGeometry: the shape of a segment or figure seen through its operations, whatever it is made
// of (a polygon surface, a skin mesh). Display peers, collision, physics and the writer read nodes,
// faces, edges, normals, materials and texture coordinates through it and edit the topology
// without knowing the representation.
#include "tnObject.h"

class gList;
class gMatrix;
class gVector;
class tnFigure;
class tnMaterial;

class tnGeometry : public tnObject {
public:
    // Presence bits of a surface's fields (primary and derived).
    enum hasFlag : unsigned {
        NODE_COORDINATES = 0x1,
        NODE_NORMALS = 0x2,
        NODE_COLORS = 0x4,
        NODE_FACE_REFS = 0x8,
        NODE_EDGE_REFS = 0x10,
        NODE_FLAG = 0x20,
        EDGE_HEAD = 0x40,
        EDGE_TAIL = 0x80,
        EDGE_LEFT_FACE = 0x100,
        EDGE_RIGHT_FACE = 0x200,
        EDGE_DISPLAYLIST = 0x400,
        FACE_VERTEX = 0x800,
        FACE_FLAG = 0x1000,
        FACE_ATTRIBUTE = 0x2000,
        FACE_NORMAL = 0x4000,
        FACE_COLOR = 0x8000,
        FACE_CENTER = 0x10000,
        FACE_EDGE = 0x20000,
        FACE_TEXTURE = 0x40000,
        FACE_DISPLAY = 0x80000,
        DIMENSIONS = 0x100000,
        FACE_EQUATIONS = 0x200000,
        BIG_PSURF = 0x1000000,
        SITE_SCALE = 0x4000000
    };

    tnGeometry() = default;
    ~tnGeometry() override = default;
    // A geometry's arrays belong to it alone: no member-wise copies.
    tnGeometry(const tnGeometry&) = delete;
    tnGeometry& operator=(const tnGeometry&) = delete;

    // The surface of a psurf file (scaled when scale is given); null when not found or unreadable.
    static tnGeometry* read(char* filename, gVector* scale);
    // A one-segment figure made from a psurf file, or null.
    static tnFigure* readFromFile(char* file, char* name);

    // 1 when any of the bits is present.
    virtual int hasAttribute(hasFlag bits) = 0;
    // Drops derived fields so that they are recomputed when next asked for; the bits that cannot
    // be dropped (nothing changes then), else 0.
    virtual unsigned removeAttribute(hasFlag bits) = 0;
    virtual void getScaleVector(gVector* scale) = 0;
    virtual int getNumNodes() = 0;
    virtual void getNodeCoords(int node, gVector& out) = 0;
    virtual void getNodeNormal(int node, gVector& out) = 0;
    virtual void getNodeColor(int node, gVector& out) = 0;
    virtual int getNumFaces() = 0;
    virtual void getFaceNormal(int face, gVector& out) = 0;
    virtual int getNumFaceVertices(int face) = 0;
    virtual int getNumEdges() = 0;
    virtual int getNumFaceEdges(int face) = 0;
    virtual int getFaceEdge(int face, int k) = 0;
    virtual int getFaceNode(int face, int k) = 0;
    virtual int getFaceTexCoords(int face, int k, float& u, float& v) = 0;
    virtual int getFaceSmoothShade(int face) = 0;
    virtual int getNumMaterials() = 0;
    virtual tnMaterial* getMaterial(int i) = 0;
    virtual int getFaceMaterial(int face) = 0;
    virtual int getFaceCenter(int face, gVector& out) = 0;
    virtual void updateAllFields() = 0;
    virtual void loadMaterials() = 0;
    virtual char* getFileName() = 0;
    virtual int getEdgeHead(int edge) = 0;
    virtual int getEdgeTail(int edge) = 0;
    virtual int getEdgeLeft(int edge) = 0;
    virtual int getEdgeRight(int edge) = 0;
    // Bounding box of the nodes taken through m (untransformed for a null m); with accumulate the
    // box already in min and max is widened. 0 when there is nothing to measure, and 0 with an
    // error for a matrix that is not finite.
    virtual int bbox(float (*m)[4], float* min, float* max, int accumulate) = 0;
    virtual int bbox(gMatrix m, float* min, float* max, int accumulate) = 0;
    virtual void setNodeLocation(int node, gVector& p) = 0;
    virtual int deleteNode(int node, int withFaces) = 0;
    virtual int deleteEdge(int edge) = 0;
    virtual int deleteFace(int face) = 0;
    virtual int createNode() = 0;
    // nodes: a list whose data are node indices (cast to pointers).
    virtual int createFace(gList* nodes) = 0;
    virtual int reverseFace(int face) = 0;
    virtual int saveToArchive(char* owner, char* id, int flags) = 0;
};
