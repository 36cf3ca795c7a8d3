#include "tnMeshInternals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "tnLandmark.h"
#include "tnMatrix.h"
#include "tnMeshGeometry.h"
#include "tnMessages.h"
#include "tnSmoothSkin.h"

namespace {

// Vertices hashed into cubic cells a little over twice as wide as the tolerance (the margin
// absorbs float rounding of the distance test): the partners of a
// vertex lie in its own cell or the neighbouring one on the nearer side along each axis, so pairing
// costs eight lookups per vertex.
class SeamGrid {
public:
    SeamGrid(const float* vertices, int count, float tolerance)
        : m_vertices(vertices), m_tolerance(tolerance), m_cell(2.02f * std::max(tolerance, 1e-4f))
    {
        std::vector<std::pair<std::uint64_t, int>> keyed;
        keyed.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; i++)
            if (finite(vertices + 3 * i))
                keyed.emplace_back(key(cellOf(vertices + 3 * i)), i);
        std::sort(keyed.begin(), keyed.end());
        m_order.reserve(keyed.size());
        m_ranges.reserve(keyed.size());
        for (size_t i = 0; i < keyed.size(); i++) {
            if (i == 0 || keyed[i].first != keyed[i - 1].first)
                m_ranges[keyed[i].first] = {static_cast<int>(i), 0};
            m_ranges[keyed[i].first].second++;
            m_order.push_back(keyed[i].second);
        }
    }

    // The vertices within the tolerance of p on every axis, ascending.
    void partners(const float* p, std::vector<int>& out) const
    {
        out.clear();
        if (!finite(p))
            return;
        std::int64_t first[3], step[3];
        for (int j = 0; j < 3; j++) {
            double position = double(p[j]) / double(m_cell);
            first[j] = index(p[j]);
            step[j] = position - std::floor(position) < 0.5 ? -1 : 1;
        }
        for (int corner = 0; corner < 8; corner++) {
            Cell c{first[0] + ((corner & 1) ? step[0] : 0), first[1] + ((corner & 2) ? step[1] : 0),
                   first[2] + ((corner & 4) ? step[2] : 0)};
            auto found = m_ranges.find(key(c));
            if (found == m_ranges.end())
                continue;
            for (int i = found->second.first; i < found->second.first + found->second.second; i++)
                if (close(p, m_vertices + 3 * m_order[static_cast<size_t>(i)]))
                    out.push_back(m_order[static_cast<size_t>(i)]);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    struct Cell {
        std::int64_t x, y, z;
    };

    static bool finite(const float* p)
    {
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    }
    std::int64_t index(float v) const
    {
        double i = std::floor(double(v) / double(m_cell));
        return static_cast<std::int64_t>(std::clamp(i, -1e15, 1e15));
    }
    Cell cellOf(const float* p) const { return {index(p[0]), index(p[1]), index(p[2])}; }
    static std::uint64_t key(const Cell& c)
    {
        std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return h;
    }
    bool close(const float* a, const float* b) const
    {
        return std::fabs(a[0] - b[0]) <= m_tolerance && std::fabs(a[1] - b[1]) <= m_tolerance &&
               std::fabs(a[2] - b[2]) <= m_tolerance;
    }

    const float* m_vertices;
    float m_tolerance;
    float m_cell;
    // The vertices ordered by cell key, and each key's run in that order. Distinct cells may share
    // a key (and the same run may then be visited twice); the exact test and the final unique
    // sort out both.
    std::vector<int> m_order;
    std::unordered_map<std::uint64_t, std::pair<int, int>> m_ranges;
};

const char* nameOf(tnMeshGeometry* mesh)
{
    return mesh && mesh->getName() ? mesh->getName() : "(null)";
}

}  // namespace

tnMeshInternals::tnMeshInternals(tnMeshGeometry* mesh)
    : m_mesh(mesh), m_rig(static_cast<size_t>(mesh ? mesh->getNumNodes() : 0)),
      m_blend(m_rig.size())
{
    for (VertexRig& rig : m_rig)
        std::memset(&rig, 0, sizeof rig);
    for (BlendRecord& record : m_blend)
        std::memset(&record, 0, sizeof record);
}

void tnMeshInternals::setNeighbors(std::list<tnMeshGeometry*> meshes)
{
    m_neighbors.clear();
    for (tnMeshGeometry* mesh : meshes)
        m_neighbors.push_back(Neighbor{mesh, {}, {}, 0});
}

tnMeshGeometry* tnMeshInternals::getNeighbor(int i) const
{
    return i >= 0 && i < getNNeighbors() ? m_neighbors[static_cast<size_t>(i)].mesh : nullptr;
}

void tnMeshInternals::_identifySharedVertices(int i)
{
    if (i < 0 || i >= getNNeighbors())
        return;
    Neighbor& neighbor = m_neighbors[static_cast<size_t>(i)];
    if (neighbor.identified)
        return;
    float tolerance = tnSmoothSkin::s_seamVertexEpsilon;
    if (neighbor.mesh != nullptr && tolerance >= 0) {
        // The arrays as they stand: the skin pairs while it is built, before any deformation.
        const float* mine = m_mesh->getVertices();
        SeamGrid grid(neighbor.mesh->getVertices(), neighbor.mesh->getNumNodes(), tolerance);
        std::vector<int> partners;
        for (int a = 0; a < m_mesh->getNumNodes(); a++) {
            grid.partners(mine + 3 * a, partners);
            for (int b : partners) {
                neighbor.own.push_back(a);
                neighbor.theirs.push_back(b);
            }
        }
    }
    neighbor.identified = 1;
}

void tnMeshInternals::getSharedVertices(int i, std::list<int>& own, std::list<int>& theirs) const
{
    if (i < 0 || i >= getNNeighbors())
        return;
    const Neighbor& neighbor = m_neighbors[static_cast<size_t>(i)];
    own.insert(own.end(), neighbor.own.begin(), neighbor.own.end());
    theirs.insert(theirs.end(), neighbor.theirs.begin(), neighbor.theirs.end());
}

void tnMeshInternals::synchroniseBoundaries()
{
    float* vertices = m_mesh->getVertices();
    float* normals = m_mesh->getNormals();
    for (Neighbor& neighbor : m_neighbors) {
        if (neighbor.mesh == nullptr)
            continue;
        float* theirVertices = neighbor.mesh->getVertices();
        float* theirNormals = neighbor.mesh->getNormals();
        for (size_t k = 0; k < neighbor.own.size(); k++) {
            int a = neighbor.theirs[k];
            int b = neighbor.own[k];
            std::memcpy(theirVertices + 3 * a, vertices + 3 * b, 3 * sizeof(float));
            std::memcpy(theirNormals + 3 * a, normals + 3 * b, 3 * sizeof(float));
            copyRigInfo(neighbor.mesh, a, m_mesh, b);
        }
    }
}

void tnMeshInternals::validateSharedVertices()
{
    if (m_neighbors.empty() || m_mesh->getRigidSegment() != nullptr)
        return;
    for (Neighbor& neighbor : m_neighbors) {
        if (neighbor.mesh == nullptr)
            continue;
        tnMeshInternals* theirs = neighbor.mesh->getMeshInternals();
        for (size_t k = 0; k < neighbor.own.size(); k++) {
            int a = neighbor.theirs[k];
            int b = neighbor.own[k];
            for (int j = 0; j < 4; j++) {
                const BlendRecord& mine = m_blend[static_cast<size_t>(b)];
                const BlendRecord& other = theirs->m_blend[static_cast<size_t>(a)];
                if (mine.bones[j] != other.bones[j] ||
                    std::fabs(mine.weights[j] - other.weights[j]) > 1e-4f)
                    _matchWeights(b, a, neighbor.mesh);
            }
        }
    }
}

void tnMeshInternals::_matchWeights(int a, int b, tnMeshGeometry* neighbor)
{
    tnMeshInternals* theirs = neighbor->getMeshInternals();
    BlendRecord& mine = m_blend[static_cast<size_t>(a)];
    BlendRecord& other = theirs->m_blend[static_cast<size_t>(b)];
    if (std::equal(mine.bones, mine.bones + 4, other.bones)) {
        float sum = 0;
        for (int j = 0; j < 4; j++) {
            if (mine.bones[j] == -1)
                continue;
            if (std::fabs(mine.weights[j] - other.weights[j]) > 1e-4f)
                mine.weights[j] = other.weights[j] = (mine.weights[j] + other.weights[j]) / 2;
            sum += mine.weights[j];
        }
        float d = 1 - sum;
        if (std::fabs(d) > 1e-6f) {
            mine.weights[0] += d;
            other.weights[0] += d;
        }
        refreshSlots(a);
        theirs->refreshSlots(b);
    } else {
        bool oneBone = std::any_of(mine.weights, mine.weights + 4,
                                   [](float w) { return std::fabs(w - 1) <= 1e-6f; });
        if (oneBone)
            copyRigInfo(neighbor, b, m_mesh, a);
        else
            copyRigInfo(m_mesh, a, neighbor, b);
    }
    tnLog("INFO: Resetting bones/weights for coincident vertices of meshes %s %s - vertex %d "
          "(%d %2.6f, %d %2.6f, %d %2.6f %d %2.6f), vertex %d (%d %2.6f, %d %2.6f, %d %2.6f, "
          "%d %2.6f)",
          nameOf(m_mesh), nameOf(neighbor), a, mine.bones[0], double(mine.weights[0]),
          mine.bones[1], double(mine.weights[1]), mine.bones[2], double(mine.weights[2]),
          mine.bones[3], double(mine.weights[3]), b, other.bones[0], double(other.weights[0]),
          other.bones[1], double(other.weights[1]), other.bones[2], double(other.weights[2]),
          other.bones[3], double(other.weights[3]));
}

void tnMeshInternals::resetRigInfo(int v)
{
    if (isVertex(v)) {
        std::fill(m_blend[static_cast<size_t>(v)].bones, m_blend[static_cast<size_t>(v)].bones + 4, -1);
        refreshSlots(v);
    }
}

void tnMeshInternals::setInfluence(int v, int slot, int bone, float weight)
{
    if (!isVertex(v) || slot < 0 || slot > 3)
        return;
    m_blend[static_cast<size_t>(v)].bones[slot] = bone;
    m_blend[static_cast<size_t>(v)].weights[slot] = weight;
    refreshSlot(v, slot);
}

void tnMeshInternals::setRigInfo(int v, int slot, int bone, float weight, gMatrix frame,
                                 gVector restNormal, gVector position)
{
    if (!isVertex(v) || slot < 0 || slot > 3)
        return;
    VertexRig& rig = m_rig[static_cast<size_t>(v)];
    cpvector(rig.restNormal, restNormal.v);
    m_blend[static_cast<size_t>(v)].bones[slot] = bone;
    m_blend[static_cast<size_t>(v)].weights[slot] = weight;
    float offset[3];
    vecsub(offset, position.v, frame.m[3]);
    frame.setTranslation(gVector());
    frame.inverse();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            rig.frames[slot][i][j] = frame.m[i][j];
    vecmult(rig.offsets[slot], offset, frame);
    // The rest normal is shared by every slot: each slot's turned copy follows it.
    refreshSlots(v);
}

void tnMeshInternals::bindAtRest(int v, const float position[3], const float normal[3],
                                 const gMatrix* boneMatrices, const gMatrix* inverseRotations,
                                 int boneCount)
{
    if (!isVertex(v))
        return;
    VertexRig& rig = m_rig[static_cast<size_t>(v)];
    const BlendRecord& record = m_blend[static_cast<size_t>(v)];
    cpvector(rig.restNormal, normal);
    for (int k = 0; k < 4; k++) {
        const int b = record.bones[k];
        if (b < 0 || b >= boneCount)
            continue;
        const gMatrix& inverse = inverseRotations[b];
        float offset[3];
        vecsub(offset, position, boneMatrices[b].m[3]);
        vecmult0(rig.offsets[k], offset, inverse.m);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                rig.frames[k][i][j] = inverse.m[i][j];
    }
    refreshSlots(v);
}

void tnMeshInternals::refreshSlot(int v, int k)
{
    const VertexRig& rig = m_rig[static_cast<size_t>(v)];
    BlendRecord& record = m_blend[static_cast<size_t>(v)];
    const float w = record.bones[k] < 0 ? 0.0f : record.weights[k];
    const float(*n)[3] = rig.frames[k];
    for (int j = 0; j < 3; j++) {
        record.weightedOffsets[k][j] = w * rig.offsets[k][j];
        const float turned =
            rig.restNormal[0] * n[0][j] + rig.restNormal[1] * n[1][j] + rig.restNormal[2] * n[2][j];
        record.weightedNormals[k][j] = w * turned;
    }
}

void tnMeshInternals::refreshSlots(int v)
{
    for (int k = 0; k < 4; k++)
        refreshSlot(v, k);
}

int tnMeshInternals::getVertexBones(int v, int bones[4]) const
{
    if (!isVertex(v))
        return 0;
    std::memcpy(bones, m_blend[static_cast<size_t>(v)].bones, 4 * sizeof(int));
    return 1;
}

int tnMeshInternals::getVertexWeights(int v, float weights[4]) const
{
    if (!isVertex(v))
        return 0;
    std::memcpy(weights, m_blend[static_cast<size_t>(v)].weights, 4 * sizeof(float));
    return 1;
}

int tnMeshInternals::getVertexOffsets(int v, gVector& o0, gVector& o1, gVector& o2,
                                      gVector& o3) const
{
    if (!isVertex(v))
        return 0;
    const VertexRig& rig = m_rig[static_cast<size_t>(v)];
    gVector* out[] = {&o0, &o1, &o2, &o3};
    for (int k = 0; k < 4; k++)
        out[k]->set(rig.offsets[k][0], rig.offsets[k][1], rig.offsets[k][2]);
    return 1;
}

int tnMeshInternals::getVertexFrames(int v, gMatrix& f0, gMatrix& f1, gMatrix& f2,
                                     gMatrix& f3) const
{
    if (!isVertex(v))
        return 0;
    const VertexRig& rig = m_rig[static_cast<size_t>(v)];
    gMatrix* out[] = {&f0, &f1, &f2, &f3};
    for (int k = 0; k < 4; k++) {
        *out[k] = gMatrix();
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                out[k]->m[i][j] = rig.frames[k][i][j];
    }
    return 1;
}

int tnMeshInternals::getVertexRestNormal(int v, gVector& n) const
{
    if (!isVertex(v))
        return 0;
    const float* r = m_rig[static_cast<size_t>(v)].restNormal;
    n.set(r[0], r[1], r[2]);
    return 1;
}

void tnMeshInternals::copyRigInfo(tnMeshGeometry* to, int toVertex, tnMeshGeometry* from,
                                  int fromVertex)
{
    tnMeshInternals* target = to ? to->getMeshInternals() : nullptr;
    tnMeshInternals* source = from ? from->getMeshInternals() : nullptr;
    if (target && source && target->isVertex(toVertex) && source->isVertex(fromVertex)) {
        target->m_rig[static_cast<size_t>(toVertex)] =
            source->m_rig[static_cast<size_t>(fromVertex)];
        target->m_blend[static_cast<size_t>(toVertex)] =
            source->m_blend[static_cast<size_t>(fromVertex)];
    }
}

void tnMeshInternals::buildVertex2Faces()
{
    if (m_vertex2FacesBuilt)
        return;
    m_vertex2Faces.assign(m_rig.size(), {});
    const unsigned short* faces = m_mesh->getFaces();
    for (int f = 0; f < m_mesh->getNumFaces(); f++)
        for (int k = 0; k < 3; k++)
            if (isVertex(faces[3 * f + k]))
                m_vertex2Faces[faces[3 * f + k]].push_back(f);
    m_vertex2FacesBuilt = true;
}

void tnMeshInternals::recomputeNormals() { buildVertex2Faces(); }

int tnMeshInternals::getNVertex2Faces(int v)
{
    buildVertex2Faces();
    return isVertex(v) ? static_cast<int>(m_vertex2Faces[static_cast<size_t>(v)].size()) : 0;
}

void tnMeshInternals::getVertex2Faces(int v, std::list<int>& faces)
{
    buildVertex2Faces();
    if (isVertex(v))
        faces.insert(faces.end(), m_vertex2Faces[static_cast<size_t>(v)].begin(),
                     m_vertex2Faces[static_cast<size_t>(v)].end());
}

void tnMeshInternals::freeVertex2Faces()
{
    m_vertex2Faces.clear();
    m_vertex2FacesBuilt = false;
}

void tnMeshInternals::setLandmarkRefs(std::list<tnLandmarkImpl*> landmarks)
{
    m_landmarks.assign(landmarks.begin(), landmarks.end());
}

tnLandmark* tnMeshInternals::getLandmark(int i) const
{
    return i >= 0 && i < getNumLandmarks() ? m_landmarks[static_cast<size_t>(i)] : nullptr;
}

tnSegment* tnMeshInternals::getSegment(int i) const
{
    return i >= 0 && i < getNSegments() ? m_segments[static_cast<size_t>(i)].get() : nullptr;
}
