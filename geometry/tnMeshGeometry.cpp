/*
 * Holds a triangle mesh in flat arrays, three floats per vertex for positions and for normals and
 * three 16-bit indices per face, and answers geometry queries from them. Accessors that read these
 * arrays first let the figure's smooth skin update, so callers get the deformed shape. Edge,
 * colour and editing calls return fixed values or do nothing. Bone weights and seams are kept in a
 * tnMeshInternals object that the constructor creates and the destructor deletes. The mesh can
 * also be written out as psurf text.
 */
#include "tnMeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gVector.h"
#include "sg.h"
#include "sgFactory.h"
#include "tnArguments.h"
#include "tnFigure.h"
#include "tnFinite.h"
#include "tnHuman.h"
#include "tnMaterial.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnMeshInternals.h"
#include "tnSegment.h"
#include "tnSmoothSkin.h"
#include "tnTextFile.h"

namespace {

constexpr unsigned MESH_FLAGS =
    tnGeometry::NODE_COORDINATES | tnGeometry::NODE_NORMALS | tnGeometry::FACE_VERTEX;

// Compares bytes, not values: a matrix holding -0.0 where the identity has 0.0 does not count as
// the identity, and bbox then transforms every vertex.
bool isIdentity(const float m[4][4])
{
    return std::memcmp(m, idmat, sizeof idmat) == 0;
}

void widen(float* min, float* max, const float* low, const float* high)
{
    for (int j = 0; j < 3; j++) {
        min[j] = std::min(min[j], low[j]);
        max[j] = std::max(max[j], high[j]);
    }
}

// Each component of a and b differs by less than epsilon.
bool within(const float* a, const float* b, float epsilon)
{
    // Written as a negated less-than so that a NaN counts as apart. A difference of exactly
    // epsilon is also apart, so with epsilon 0 no two points are within it.
    for (int j = 0; j < 3; j++)
        if (!(std::fabs(a[j] - b[j]) < epsilon))
            return false;
    return true;
}

}  // namespace

// Negative counts become 0, and the product is formed in size_t so that three times a large count
// does not overflow int. The arrays are not initialised here: their contents must be filled in
// before they are read.
tnMeshGeometry::tnMeshGeometry(int vertexCount, int faceCount, tnFigure* figure)
    : m_vertices(new float[3 * static_cast<size_t>(std::max(vertexCount, 0))]),
      m_normals(new float[3 * static_cast<size_t>(std::max(vertexCount, 0))]),
      m_faces(new unsigned short[3 * static_cast<size_t>(std::max(faceCount, 0))]),
      m_internals(nullptr), m_vertexCount(std::max(vertexCount, 0)),
      m_faceCount(std::max(faceCount, 0)), m_flags(MESH_FLAGS), m_sg(nullptr), m_figure(figure),
      m_min{}, m_max{}
{
    // Created in the body, once the counts are set, because the tnMeshInternals constructor asks
    // this mesh for its number of nodes.
    m_internals = new tnMeshInternals(this);
    if (sg::factory != nullptr)
        m_sg = sg::factory->sgMakeMesh(this);
}

tnMeshGeometry::~tnMeshGeometry()
{
    delete[] m_vertices;
    delete[] m_normals;
    delete[] m_faces;
    delete m_internals;
    delete m_sg;
}

tnFigure* tnMeshGeometry::getFigure() { return m_figure.get(); }
tnSegment* tnMeshGeometry::getRigidSegment() { return m_rigidSegment.get(); }
void tnMeshGeometry::setRigidSegment(tnSegment* segment) { m_rigidSegment = segment; }
void tnMeshGeometry::setMaterial(tnMaterial* material) { m_material = material; }

// Does nothing unless the mesh has a figure, the figure a human and the human a smooth skin. The
// cast relies on the skin being a tnSmoothSkinImpl.
void tnMeshGeometry::updateSkin()
{
    tnFigure* figure = m_figure.get();
    tnHuman* human = figure ? figure->getHuman() : nullptr;
    tnSmoothSkin* skin = human ? human->getSmoothSkin() : nullptr;
    if (skin != nullptr)
        static_cast<tnSmoothSkinImpl*>(skin)->update();
}

// Returns the mesh's own array, not a copy, so writes through the pointer change the mesh. The
// skin is updated at the call only; a pointer kept for later does not trigger another update.
float* tnMeshGeometry::getVertices()
{
    updateSkin();
    return m_vertices;
}

float* tnMeshGeometry::getNormals()
{
    updateSkin();
    return m_normals;
}

unsigned short* tnMeshGeometry::getFaces()
{
    updateSkin();
    return m_faces;
}

int tnMeshGeometry::getNumLandmarks() { return m_internals->getNumLandmarks(); }
tnLandmark* tnMeshGeometry::getLandmark(int i) { return m_internals->getLandmark(i); }
int tnMeshGeometry::getVertexBones(int vertex, int* bones)
{
    return m_internals->getVertexBones(vertex, bones);
}

// True when at least one of the given bits is set, not only when all of them are.
int tnMeshGeometry::hasAttribute(hasFlag bits) { return (m_flags & bits) != 0 ? 1 : 0; }
unsigned tnMeshGeometry::removeAttribute(hasFlag) { return 1; }
void tnMeshGeometry::getScaleVector(gVector* scale)
{
    if (scale)
        scale->set(0, 0, 0);
}

void tnMeshGeometry::getNodeCoords(int node, gVector& out)
{
    updateSkin();
    // For an index outside the mesh, out keeps whatever the caller had in it.
    if (isVertex(node))
        out.set(m_vertices[3 * node], m_vertices[3 * node + 1], m_vertices[3 * node + 2]);
}

void tnMeshGeometry::getNodeNormal(int node, gVector& out)
{
    updateSkin();
    if (isVertex(node))
        out.set(m_normals[3 * node], m_normals[3 * node + 1], m_normals[3 * node + 2]);
}

void tnMeshGeometry::getNodeColor(int, gVector&) {}
void tnMeshGeometry::getFaceNormal(int, gVector&) {}
int tnMeshGeometry::getNumFaceVertices(int) { return 3; }
int tnMeshGeometry::getNumEdges() { return -1; }
int tnMeshGeometry::getNumFaceEdges(int) { return 3; }
int tnMeshGeometry::getFaceEdge(int, int) { return -1; }

int tnMeshGeometry::getFaceNode(int face, int k)
{
    updateSkin();
    if (!isFace(face) || k < 0 || k > 2)
        return -1;
    return m_faces[3 * face + k];
}

int tnMeshGeometry::getFaceTexCoords(int, int, float&, float&)
{
    updateSkin();
    return 0;
}

int tnMeshGeometry::getFaceSmoothShade(int) { return 1; }
int tnMeshGeometry::getNumMaterials() { return 1; }
tnMaterial* tnMeshGeometry::getMaterial(int) { return m_material.get(); }
int tnMeshGeometry::getFaceMaterial(int) { return 0; }
int tnMeshGeometry::getFaceCenter(int, gVector&) { return 0; }
void tnMeshGeometry::updateAllFields() {}
void tnMeshGeometry::loadMaterials() {}
char* tnMeshGeometry::getFileName() { return nullptr; }
int tnMeshGeometry::getEdgeHead(int) { return -1; }
int tnMeshGeometry::getEdgeTail(int) { return -1; }
int tnMeshGeometry::getEdgeLeft(int) { return -1; }
int tnMeshGeometry::getEdgeRight(int) { return -1; }

// Without a transform the stored box m_min to m_max is used; with one, each vertex is transformed
// and measured. When accumulate is set, min and max must already hold a box, since they are only
// widened. A transformed mesh with no vertices leaves both untouched and still returns 1.
int tnMeshGeometry::bbox(int transform, gMatrix m, float* min, float* max, int accumulate)
{
    if (!tnGiven(min, "tnMeshGeometry::bbox", "result") || !tnGiven(max, "tnMeshGeometry::bbox", "result"))
        return 0;
    updateSkin();
    if (transform) {
        for (int i = 0; i < m_vertexCount; i++) {
            float v[3];
            vecmult(v, m_vertices + 3 * i, m);
            // The first vertex starts the box unless accumulating. For x values 2 and then -1, min
            // and max are both 2 after the first vertex, and -1 and 2 after the second.
            if (accumulate || i > 0)
                widen(min, max, v, v);
            else
                for (int j = 0; j < 3; j++)
                    min[j] = max[j] = v[j];
        }
    } else if (accumulate) {
        widen(min, max, m_min, m_max);
    } else {
        std::memcpy(min, m_min, sizeof m_min);
        std::memcpy(max, m_max, sizeof m_max);
    }
    return 1;
}

// A null matrix counts as the identity.
int tnMeshGeometry::bbox(float (*m)[4], float* min, float* max, int accumulate)
{
    // The identity test picks the stored box over a pass through all the vertices.
    gMatrix matrix = m ? gMatrix(m) : gMatrix();
    return bbox(isIdentity(matrix.m) ? 0 : 1, matrix, min, max, accumulate);
}

int tnMeshGeometry::bbox(gMatrix m, float* min, float* max, int accumulate)
{
    return bbox(isIdentity(m.m) ? 0 : 1, m, min, max, accumulate);
}

void tnMeshGeometry::setNodeLocation(int node, gVector& p)
{
    if (!isVertex(node))
        return;
    if (!allFinite(p)) {
        error("node %d: a location that is not finite is refused\n", node);
        return;
    }
    // Only the position is written; the normal and the stored box keep their values.
    std::memcpy(m_vertices + 3 * node, p.v, sizeof p.v);
}

int tnMeshGeometry::deleteNode(int, int) { return 0; }
int tnMeshGeometry::deleteEdge(int) { return 0; }
int tnMeshGeometry::deleteFace(int) { return 0; }
int tnMeshGeometry::createNode() { return 0; }
int tnMeshGeometry::createFace(gList*) { return 0; }
int tnMeshGeometry::reverseFace(int) { return 0; }
int tnMeshGeometry::saveToArchive(char*, char*, int) { return 0; }

// Writes the vertices, a line with ";;", the faces and another ";;". base is the number given to
// the first vertex: with base 1, corners 0, 1 and 2 are written as "1 2 3". All vertices are
// written, even those of faces left out, so the numbering stays valid.
void tnMeshGeometry::putPsurfText(FILE* file, int base, float epsilon) const
{
    for (int i = 0; i < m_vertexCount; i++) {
        const float* v = m_vertices + 3 * i;
        std::fprintf(file, "%4.6f %4.6f %4.6f\n", double(v[0]), double(v[1]), double(v[2]));
    }
    std::fputs(";;\n", file);
    for (int f = 0; f < m_faceCount; f++) {
        const unsigned short* corner = m_faces + 3 * f;
        // A face that names a vertex the mesh does not have is left out with the degenerate ones.
        if (corner[0] >= m_vertexCount || corner[1] >= m_vertexCount ||
            corner[2] >= m_vertexCount)
            continue;
        const float* p0 = m_vertices + 3 * corner[0];
        const float* p1 = m_vertices + 3 * corner[1];
        const float* p2 = m_vertices + 3 * corner[2];
        // A face is dropped when two of its corners lie closer than epsilon on every axis. With
        // epsilon 0.001, corners 0.0005 apart in x and equal in y and z count as one point.
        if (within(p1, p2, epsilon) || within(p1, p0, epsilon) || within(p0, p2, epsilon))
            continue;
        std::fprintf(file, "%d %d %d [attribute 0];\n", base + corner[0], base + corner[1],
                     base + corner[2]);
    }
    std::fputs(";;\n", file);
}

void tnMeshGeometry::writeToPsurf(char* path, int base, float epsilon)
{
    // The message uses the captured path and ignores the argument, so one lambda serves both the
    // null path and WriteStreamFile.
    auto report = [&](const char*) {
        std::printf("ERROR: tnMeshGeoemtry::writeToPsurf unable to open %s\n", path ? path : "(null)");
    };
    if (!path) {
        report("");
        return;
    }
    WriteStreamFile(path, [&](FILE* file) {
        putPsurfText(file, base, epsilon);
        return true;
    }, report);
}
