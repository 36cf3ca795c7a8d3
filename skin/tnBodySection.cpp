/*
 * Cuts a section of a skin out of its source meshes, using up to four cross-section planes whose
 * normals are turned to face the part to keep. build orients the planes, then has _cutMesh make
 * one new mesh per source; _getFaces sorts the faces into kept, dropped and split, and _copyMesh
 * carries over vertices, bone weights and kept faces. Vertices and corners made by splitting are
 * gathered in two maps, numbered on from the source's own counts, and written in after the copy.
 * The section owns the built meshes and replaces them at each build.
 */
#include "tnBodySection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "tnCrossSection.h"
#include "tnFigure.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnMessages.h"
#include "tnRigText.h"

namespace {

// KEPT_WHOLE is a face that crosses a plane but stays uncut. SPLIT means its pieces are already
// recorded in the cutter's maps, so the original face must not be kept as well.
enum FaceResult { INSIDE, KEPT_WHOLE, OUTSIDE, SPLIT };
enum Side { IN, OUT, ON };

// Face indices are 16 bits wide.
const int LAST_VERTEX = 65535;

// The normal must point into the part to keep, since a positive distance along it counts as
// inside.
struct Plane {
    gVector point;
    gVector normal;
};

gVector at(const float* array, int i)
{
    return gVector(array[3 * i], array[3 * i + 1], array[3 * i + 2]);
}

// Where a crossing face is cut: the mesh's arrays and the running counters of one mesh.
struct Cutter {
    const float* vertices;
    const float* normals;
    // The counters are references so that numbering runs on from one face to the next; copies
    // would give two split faces the same indices.
    int& vertexCounter;
    int& faceCounter;
    // Maps a vertex index to six floats, the position followed by the normal.
    std::map<int, std::vector<float>>& newVertices;
    // Maps a position in the face array, 3 * face + corner, to a vertex index.
    std::map<int, int>& newCorners;
};

// The point where edge (a, b) meets the plane, with the normal interpolated there; exactly one
// of a and b is outside. An edge along the plane gives its outside corner.
std::vector<float> edgePoint(const Cutter& cut, const Plane& plane, int a, int b, bool bIsOut)
{
    gVector pa = at(cut.vertices, a), pb = at(cut.vertices, b);
    gVector edge = pb - pa;
    // The change in distance from the plane between a and b. Near zero it cannot be divided by, so
    // the outside corner is used: b at t = 1 or a at t = 0.
    const float along = plane.normal * edge;
    float t;
    if (std::fabs(along) < 5e-8f) {
        std::printf("ERROR: line is parallel to plane\n");
        t = bIsOut ? 1.0f : 0.0f;
    } else {
        // With a at distance 3 inside and b at distance 1 outside, this is -3 / -4, so t = 0.75
        // from a towards b. The clamp keeps the point on the edge when rounding or the tolerance
        // would put it past an end.
        t = std::clamp((plane.normal * (plane.point - pa)) / along, 0.0f, 1.0f);
    }
    gVector na = at(cut.normals, a), nb = at(cut.normals, b);
    gVector n(na[0] + t * (nb[0] - na[0]), na[1] + t * (nb[1] - na[1]),
              na[2] + t * (nb[2] - na[2]));
    // Blending two unit normals generally gives a shorter vector, so its length is restored.
    n.normalize();
    return {pa[0] + t * edge[0], pa[1] + t * edge[1], pa[2] + t * edge[2], n[0], n[1], n[2]};
}

// Keeps the inside part of a crossing face, in the face's winding; false (nothing made) when the
// new vertices would not fit the 16-bit face indices.
bool clip(const Cutter& cut, const Plane& plane, const unsigned short* w, const Side* side)
{
    // Starts from the first inside corner and goes round cyclically, which reduces the cases while
    // keeping the winding. testFace sends only faces with at least one corner in and one out, so
    // the fallback to corner 2 is right.
    int k = side[0] == IN ? 0 : side[1] == IN ? 1 : 2;
    const int K = w[k], L = w[(k + 1) % 3], M = w[(k + 2) % 3];
    const Side sL = side[(k + 1) % 3], sM = side[(k + 2) % 3];
    std::vector<std::vector<float>> points;
    std::vector<int> triangles;  // corners; -1 and -2 name the first and second new point
    if (sL == ON && sM == OUT) {
        points = {edgePoint(cut, plane, M, K, false)};
        triangles = {K, L, -1};
    } else if (sL == IN && sM == OUT) {
        // Two corners are inside, so the kept part has four corners, K, L and the two cuts, and is
        // divided into two triangles along the line from K to the first cut.
        points = {edgePoint(cut, plane, L, M, true), edgePoint(cut, plane, M, K, false)};
        triangles = {K, L, -1, K, -1, -2};
    } else if (sL == OUT && sM == IN) {
        points = {edgePoint(cut, plane, K, L, true), edgePoint(cut, plane, L, M, false)};
        triangles = {K, -1, M, M, -1, -2};
    } else if (sL == OUT && sM == ON) {
        points = {edgePoint(cut, plane, K, L, true)};
        triangles = {K, -1, M};
    } else {
        // What remains is K alone inside with L and M both outside, which leaves one small
        // triangle at K.
        points = {edgePoint(cut, plane, K, L, true), edgePoint(cut, plane, K, M, true)};
        triangles = {K, -1, -2};
    }
    const int first = cut.vertexCounter;
    // Checked before anything is stored, so a refusal leaves the maps and counters unchanged. With
    // first at 65535 one more point fits but two do not.
    if (first + static_cast<int>(points.size()) - 1 > LAST_VERTEX)
        return false;
    // Each face adds its own cut points; a neighbour cut along the same edge gets separate
    // vertices at the same place.
    for (const std::vector<float>& p : points)
        cut.newVertices[cut.vertexCounter++] = p;
    for (size_t c = 0; c < triangles.size(); c += 3) {
        const int f = cut.faceCounter++;
        for (int i = 0; i < 3; i++) {
            const int corner = triangles[c + static_cast<size_t>(i)];
            // Turns the placeholders into real indices: with first at 100, -1 becomes 100 and -2
            // becomes 101.
            cut.newCorners[3 * f + i] = corner >= 0 ? corner : first - corner - 1;
        }
    }
    return true;
}

// Tests face f against one plane (tolerance eps); with split set a crossing face is clipped.
FaceResult testFace(const Cutter& cut, const Plane& plane, const unsigned short* w, bool split,
                    bool centre, float eps)
{
    Side side[3];
    int in = 0, out = 0, on = 0;
    for (int c = 0; c < 3; c++) {
        // Signed distance along the normal, positive on the side to keep.
        const float d = (at(cut.vertices, w[c]) - plane.point) * plane.normal;
        side[c] = d > eps ? IN : d < eps ? OUT : ON;
        in += side[c] == IN;
        out += side[c] == OUT;
        on += side[c] == ON;
    }
    // Three corners on the plane count as two with the third not in.
    if (on >= 2)
        return in == 1 ? INSIDE : OUTSIDE;
    if (in == 3 || (on == 1 && in == 2))
        return INSIDE;
    if (out == 3 || (on == 1 && out == 2))
        return OUTSIDE;
    // Splitting takes precedence over the centre test. When the clipped vertices would not fit,
    // the face is kept whole rather than lost, which would leave a hole.
    if (split)
        return clip(cut, plane, w, side) ? SPLIT : KEPT_WHOLE;
    if (!centre)
        return KEPT_WHOLE;
    // Without splitting, the centroid decides where a crossing face belongs, so that two sections
    // meeting at a plane do not both take it. A centroid exactly on the plane is kept, and the
    // neighbour with the opposite normal would keep it too, hence the warning.
    gVector g = at(cut.vertices, w[0]) + at(cut.vertices, w[1]) + at(cut.vertices, w[2]);
    g.scale(1.0f / 3.0f);
    const float d = (g - plane.point) * plane.normal;
    if (d < 0)
        return OUTSIDE;
    if (d == 0)
        std::printf("WARNING: triangle center on plane: likely duplicated\n");
    return KEPT_WHOLE;
}

// LEFT is positive x and RIGHT negative x. Values without a case of their own give positive y.
gVector directionVector(tnBodySection::direction dir)
{
    switch (dir) {
    case tnBodySection::DOWN:
        return gVector(0, -1, 0);
    case tnBodySection::LEFT:
        return gVector(1, 0, 0);
    case tnBodySection::RIGHT:
        return gVector(-1, 0, 0);
    default:
        return gVector(0, 1, 0);
    }
}

// a's normal turned toward b's point.
gVector toward(const tnCrossSection* a, const tnCrossSection* b)
{
    // A negative product means b lies behind a's normal. At zero, with b's point in a's plane, the
    // stored normal is used as it is.
    return (b->m_point - a->m_point) * a->m_normal < 0 ? a->m_reverseNormal : a->m_normal;
}

int planeCount(tnBodySection::boundaryType type)
{
    switch (type) {
    case tnBodySection::PLANE_AND_DIRECTION:
        return 1;
    case tnBodySection::TWO_PLANE:
        return 2;
    case tnBodySection::FOUR_PLANE:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

// The cross sections are kept as plain pointers and read again at each build, so they must stay
// alive as long as build may be called.
tnBodySection::tnBodySection(char* figureName, char* name, boundaryType type, direction dir,
                             tnCrossSection* cs1, tnCrossSection* cs2, tnCrossSection* cs3,
                             tnCrossSection* cs4, std::list<tnMeshGeometry*> sourceMeshes)
    : m_type(type), m_direction(dir), m_crossSections{cs1, cs2, cs3, cs4},
      m_sources(std::move(sourceMeshes))
{
    setName(name);
    setFullName(figureName, name);
}

tnBodySection::~tnBodySection()
{
    _clearBuilt();
    // Only the pointers are dropped; the source meshes are not deleted here.
    m_sources.clear();
}

bool tnBodySection::_orientPlanes(float planes[4][3])
{
    const int count = planeCount(m_type);
    // SUBMESHES needs no planes, so a count of 0 is accepted for that type alone. For the others
    // each plane in use must have its cross section before any is read below.
    bool complete = m_type == SUBMESHES || count > 0;
    for (int k = 0; k < count; k++)
        complete = complete && m_crossSections[k] != nullptr;
    if (!complete) {
        error("error in tnBodySection %s: no cross section for its boundary\n", getName());
        return false;
    }
    gVector normals[4];
    if (m_type == PLANE_AND_DIRECTION) {
        const gVector dir = directionVector(m_direction);
        const float dot = m_crossSections[0]->m_normal * dir;
        if (std::fabs(dot) < 5e-8f)
            error("error in tnBodySection %s: direction is perpendicular to plane normal (dot "
                  "prod %g)\n",
                  getName(), double(dot));
        // The sign picks the normal on the direction's side: with DOWN and a normal of (0, 1, 0)
        // the product is -1 and the reverse normal is taken. A nearly perpendicular direction is
        // reported, yet the sign still decides.
        normals[0] = dot < 0 ? m_crossSections[0]->m_reverseNormal : m_crossSections[0]->m_normal;
    } else {
        // Each pair of planes faces its partner: 1 and 2, then 3 and 4.
        for (int k = 0; k < count; k++)
            normals[k] = toward(m_crossSections[k], m_crossSections[k ^ 1]);
    }
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 3; i++)
            planes[k][i] = normals[k][i];
    return true;
}

// Resetting the pointer and the count makes a second call harmless and leaves the section validly
// empty when build stops early.
void tnBodySection::_clearBuilt()
{
    for (int i = 0; i < m_nBuilt; i++)
        delete m_built[i];
    delete[] m_built;
    m_built = nullptr;
    m_nBuilt = 0;
}

// Earlier results are deleted first, so a build that fails on its planes leaves no meshes. A mesh
// that yields no faces is left out, so there can be fewer results than sources.
void tnBodySection::build(tnMeshGeometry**& meshes, int nMeshes,
                          std::list<tnMeshGeometry*>& madeMeshes, short** faceMarks,
                          int splitFaces, float tolerance, int ignored)
{
    _clearBuilt();
    float planes[4][3] = {};
    if (!_orientPlanes(planes))
        return;
    std::printf("building bodysection %s\n", getName());
    // With no sources named, the section takes each mesh of the skin that is not null. The list
    // stays filled, so later builds look for these same meshes.
    if (m_sources.empty())
        for (int i = 0; i < nMeshes; i++)
            if (meshes[i])
                m_sources.push_back(meshes[i]);

    std::vector<tnMeshGeometry*> made;
    for (tnMeshGeometry* source : m_sources) {
        // The row is the source's place in the skin's array and also selects its row in faceMarks,
        // so the two must be in the same order.
        int row = 0;
        while (row < nMeshes && meshes[row] != source)
            row++;
        // A null source has to be tested separately, because the search would match it with an
        // empty slot in meshes.
        if (source == nullptr || row == nMeshes) {
            error("error in tnBodySection %s: a source mesh is not among the skin's meshes\n",
                  getName());
            continue;
        }
        if (tnMeshGeometry* mesh =
                _cutMesh(planes, source, faceMarks, row, splitFaces, tolerance, ignored))
            made.push_back(mesh);
    }
    m_nBuilt = static_cast<int>(made.size());
    m_built = new tnMeshGeometry*[made.size()];
    for (int i = 0; i < m_nBuilt; i++) {
        m_built[i] = made[static_cast<size_t>(i)];
        // The caller's list gets the same pointers without owning them: they become invalid at the
        // next build or when the section is destroyed, and deleting them elsewhere would free them
        // twice.
        madeMeshes.push_back(m_built[i]);
    }
}

tnMeshGeometry* tnBodySection::_cutMesh(float planes[][3], tnMeshGeometry* source,
                                        short** faceMarks, int row, int splitFaces,
                                        float tolerance, int ignored)
{
    std::list<int> kept;
    NewVertices newVertices;
    NewCorners newCorners;
    const int faceCount = source->getNumFaces();
    const int vertexCount = source->getNumNodes();
    // The whole mesh is taken, without testing planes or setting marks.
    if (m_type == SUBMESHES) {
        for (int f = 0; f < faceCount; f++)
            kept.push_back(f);
    } else {
        _getFaces(planes, source, kept, faceMarks, row, newVertices, newCorners, splitFaces,
                  tolerance, ignored);
    }
    const int F = static_cast<int>(kept.size());
    // Each new face has three entries in the map.
    const int newFaces = static_cast<int>(newCorners.size() / 3);
    if (F == 0 && newFaces == 0)
        return nullptr;

    // All source vertices are carried over, even unused ones, so kept faces need no renumbering
    // and the new vertices follow at the indices already given to them.
    auto* mesh = new tnMeshGeometry(vertexCount + static_cast<int>(newVertices.size()),
                                    F + newFaces, source->getFigure());
    const std::string name = std::string(getName() ? getName() : "") + "_" +
                             (source->getName() ? source->getName() : "");
    tnFigure* figure = source->getFigure();
    mesh->setFullName(figure ? figure->getName() : nullptr, name.c_str());
    mesh->setName(name.c_str());
    _copyMesh(mesh, source, kept, m_type != SUBMESHES);

    float* vertices = mesh->getVertices();
    float* normals = mesh->getNormals();
    tnMeshInternals* rig = mesh->getMeshInternals();
    for (const auto& [index, point] : newVertices) {
        for (int i = 0; i < 3; i++) {
            vertices[3 * index + i] = point[static_cast<size_t>(i)];
            normals[3 * index + i] = point[static_cast<size_t>(3 + i)];
        }
        // A cut vertex has no counterpart in the source to copy bone influences from, so its rig
        // entry is reset.
        rig->resetRigInfo(index);
    }
    unsigned short* faces = mesh->getFaces();
    for (const auto& [position, vertex] : newCorners)
        faces[position - 3 * (faceCount - F)] = static_cast<unsigned short>(vertex);
    return mesh;
}

// The target must have room for all source vertices and for the faces copied. When selected is 0
// keptFaces is ignored and the faces are copied in source order.
void tnBodySection::_copyMesh(tnMeshGeometry* target, tnMeshGeometry* source,
                              std::list<int> keptFaces, int selected)
{
    const float* vertices = source->getVertices();
    const float* normals = source->getNormals();
    const unsigned short* faces = source->getFaces();
    float* toVertices = target->getVertices();
    float* toNormals = target->getNormals();
    unsigned short* toFaces = target->getFaces();
    tnMeshInternals* from = source->getMeshInternals();
    tnMeshInternals* to = target->getMeshInternals();
    for (int v = 0; v < source->getNumNodes(); v++) {
        for (int i = 0; i < 3; i++) {
            toVertices[3 * v + i] = vertices[3 * v + i];
            toNormals[3 * v + i] = normals[3 * v + i];
        }
        int bones[4];
        float weights[4];
        from->getVertexBones(v, bones);
        from->getVertexWeights(v, weights);
        // The four bone slots keep their order, and each weight stays with its bone.
        for (int slot = 0; slot < 4; slot++)
            to->setInfluence(v, slot, bones[slot], weights[slot]);
    }
    auto copyFace = [&](int j, int f) {
        for (int c = 0; c < 3; c++)
            toFaces[3 * j + c] = faces[3 * f + c];
    };
    int j = 0;
    if (selected)
        for (int f : keptFaces)
            copyFace(j++, f);
    else
        for (int f = 0; f < source->getNumFaces(); f++)
            copyFace(j++, f);
    // Only the material at index 0 is carried over.
    target->setMaterial(source->getMaterial(0));
}

void tnBodySection::_getFaces(float planes[][3], tnMeshGeometry* mesh, std::list<int>& keptFaces,
                              short**& faceMarks, int row, NewVertices& newVertices,
                              NewCorners& newCorners, int splitFaces, float tolerance, int)
{
    // Starting at the source's counts keeps new indices clear of existing ones; the cutter
    // advances both counters as it splits.
    int vertexCounter = mesh->getNumNodes();
    int faceCounter = mesh->getNumFaces();
    const Cutter cut{mesh->getVertices(), mesh->getNormals(), vertexCounter, faceCounter,
                     newVertices, newCorners};
    const unsigned short* faces = mesh->getFaces();
    Plane plane[4];
    for (int k = 0; k < planeCount(m_type); k++)
        plane[k] = {m_crossSections[k]->m_point, gVector(planes[k][0], planes[k][1], planes[k][2])};
    // Marks are optional. When given, the row needs an entry for each face of the mesh.
    short* marks = faceMarks ? faceMarks[row] : nullptr;

    for (int f = 0; f < mesh->getNumFaces(); f++) {
        const unsigned short* w = faces + 3 * f;
        // A face naming a vertex the mesh lacks is left out, as writing a psurf leaves it out.
        if (w[0] >= mesh->getNumNodes() || w[1] >= mesh->getNumNodes() ||
            w[2] >= mesh->getNumNodes())
            continue;
        FaceResult result = OUTSIDE;
        if (m_type == FOUR_PLANE) {
            // Each pair of facing planes: the second is tested only when the first found the
            // face inside. Crossing faces are kept whole; with splitting on, the first plane
            // that kept one whole then cuts it.
            FaceResult each[4] = {INSIDE, INSIDE, INSIDE, INSIDE};
            auto testPair = [&](int k) {
                each[k] = testFace(cut, plane[k], w, false, false, tolerance);
                if (each[k] != INSIDE)
                    return each[k];
                return each[k + 1] = testFace(cut, plane[k + 1], w, false, false, tolerance);
            };
            result = testPair(0);
            if (result != OUTSIDE)
                result = testPair(2);
            // Splitting waits until both pairs have been tested, because a clip records its pieces
            // at once and a later OUTSIDE could not take them back.
            for (int k = 0; splitFaces && result != OUTSIDE && k < 4; k++)
                if (each[k] == KEPT_WHOLE) {
                    result = testFace(cut, plane[k], w, true, false, tolerance);
                    break;
                }
        } else {
            // The second plane is asked only about faces wholly inside the first; a face that
            // crosses the first is settled there.
            result = testFace(cut, plane[0], w, splitFaces != 0, true, tolerance);
            if (m_type == TWO_PLANE && result == INSIDE)
                result = testFace(cut, plane[1], w, splitFaces != 0, true, tolerance);
        }
        // Marks are 1 for inside and 2 for a crossing face kept whole. Dropped and split faces
        // leave their mark untouched, and split ones live on only through newCorners.
        if (result == INSIDE || result == KEPT_WHOLE) {
            keptFaces.push_back(f);
            if (marks)
                marks[f] = result == INSIDE ? 1 : 2;
        }
    }
}

// Writes one file per built mesh, named after section and source; before a successful build it
// writes nothing.
void tnBodySection::outputToPsurfs(char* directory, int indexBase, float tolerance)
{
    for (int i = 0; i < m_nBuilt; i++) {
        // The path is held in a local string because the writer is given a pointer into its
        // buffer, which has to last through the call.
        std::string path = rigPsurfPath(directory, m_built[i]->getName());
        m_built[i]->writeToPsurf(path.data(), indexBase, tolerance);
    }
}

// The section keeps ownership, so the pointer is good only until the next build. An index out of
// range gives null.
tnMeshGeometry* tnBodySection::getMesh(int i) const
{
    return i >= 0 && i < m_nBuilt ? m_built[i] : nullptr;
}

tnMeshGeometry* tnBodySection::getMesh(char*) const { return nullptr; }

// Returns the constructor's pointers in order; those beyond the number of planes the type uses may
// be null.
void tnBodySection::getCrossSections(tnCrossSection*& cs1, tnCrossSection*& cs2,
                                     tnCrossSection*& cs3, tnCrossSection*& cs4) const
{
    cs1 = m_crossSections[0];
    cs2 = m_crossSections[1];
    cs3 = m_crossSections[2];
    cs4 = m_crossSections[3];
}
