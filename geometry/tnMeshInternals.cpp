/*
 * Keeps the skinning data of one mesh and the vertex pairs along its seams with neighbouring
 * meshes. m_rig and m_blend run in parallel, one entry per vertex with four bone slots each:
 * m_blend holds bones, weights and the rest pose, m_rig the offsets and frames relative to the
 * bones. Influences are set first and then bound with bindAtRest, or both are done slot by slot
 * with setRigInfo. For seams, setNeighbors comes first, then _identifySharedVertices for each
 * neighbour; validateSharedVertices and synchroniseBoundaries work on the pairs it finds.
 */
#include "tnMeshInternals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tnArguments.h"
#include "tnLandmark.h"
#include "tnMatrix.h"
#include "tnMeshGeometry.h"
#include "tnMessages.h"
#include "tnSeamGrid.h"
#include "tnSmoothSkin.h"

namespace {

const char* nameOf(tnMeshGeometry* mesh)
{
    return mesh && mesh->getName() ? mesh->getName() : "(null)";
}

}  // namespace

tnMeshInternals::tnMeshInternals(tnMeshGeometry* mesh)
    : m_mesh(mesh), m_rig(static_cast<size_t>(mesh ? mesh->getNumNodes() : 0)),
      m_blend(m_rig.size())
{
    // Zeroed slots name bone 0 with weight 0; they are not marked as empty. resetRigInfo writes
    // the -1 that stands for no bone.
    for (VertexRig& rig : m_rig)
        std::memset(&rig, 0, sizeof rig);
    for (BlendRecord& record : m_blend)
        std::memset(&record, 0, sizeof record);
}

// Replaces the earlier neighbours and drops their vertex pairs. Null meshes keep their place, so
// indices match the order of the given list.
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
    // Pairs are searched for once per neighbour. Calling setNeighbors again is what clears the
    // flag, for instance after the vertices have moved.
    if (neighbor.identified)
        return;
    float tolerance = tnSmoothSkin::s_seamVertexEpsilon;
    // The arrays as they stand: the skin pairs while it is built, before any deformation.
    if (neighbor.mesh != nullptr &&
        SeamGrid::pairVertices(m_mesh->getVertices(), m_mesh->getNumNodes(),
                               neighbor.mesh->getVertices(), neighbor.mesh->getNumNodes(),
                               tolerance, neighbor.own, neighbor.theirs))
        warning("seam of meshes %s and %s: vertices with more than %d partners within %g keep "
                "their %d nearest\n",
                nameOf(m_mesh), nameOf(neighbor.mesh), int(SeamGrid::MOST_PARTNERS),
                double(tolerance), int(SeamGrid::MOST_PARTNERS));
    neighbor.identified = 1;
}

// Appends to both lists without clearing them. Entry k of own pairs with entry k of theirs, so the
// two must stay in step; a vertex with several partners appears once per pair.
void tnMeshInternals::getSharedVertices(int i, std::list<int>& own, std::list<int>& theirs) const
{
    if (i < 0 || i >= getNNeighbors())
        return;
    const Neighbor& neighbor = m_neighbors[static_cast<size_t>(i)];
    own.insert(own.end(), neighbor.own.begin(), neighbor.own.end());
    theirs.insert(theirs.end(), neighbor.theirs.begin(), neighbor.theirs.end());
}

// Copies one way: this mesh's positions, normals and rig data overwrite those of the paired
// vertices in each neighbour. Nothing is averaged, so the order in which meshes are synchronised
// decides whose values remain.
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
            // Copying the rig as well gives both vertices the same bones, weights and offsets, so
            // that later deformation does not open the seam.
            copyRigInfo(neighbor.mesh, a, m_mesh, b);
        }
    }
}

// Makes paired vertices agree on bones and weights. A mesh with a rigid segment is skipped.
// Weights up to 1e-4 apart count as equal, so 0.50000 against 0.50005 is left alone.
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
            // _matchWeights changes both records as a whole, so the slots after a mismatch are
            // compared using the updated values.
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

// With the same bones in the same slots, differing weights are averaged; otherwise one vertex
// takes over the other's whole rig. a is a vertex of this mesh and b one of the neighbour.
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
        // Averaging can leave a sum other than 1, and slot 0 takes up the difference. Weights 0.6
        // and 0.4 against 0.5 and 0.4 average to 0.55 and 0.4, the sum is 0.95, and the missing
        // 0.05 makes slot 0 0.6 on both sides.
        float d = 1 - sum;
        if (std::fabs(d) > 1e-6f) {
            mine.weights[0] += d;
            other.weights[0] += d;
        }
    } else {
        // If this vertex follows a single bone with weight 1, the neighbour takes its rig. In all
        // other cases this vertex takes the neighbour's, so a fully weighted vertex on this side
        // wins.
        bool oneBone = std::any_of(mine.weights, mine.weights + 4,
                                   [](float w) { return std::fabs(w - 1) <= 1e-6f; });
        if (oneBone)
            copyRigInfo(neighbor, b, m_mesh, a);
        else
            copyRigInfo(m_mesh, a, neighbor, b);
    }
    // mine and other are references, so the log shows the values after the change.
    tnLog("INFO: Resetting bones/weights for coincident vertices of meshes %s %s - vertex %d "
          "(%d %2.6f, %d %2.6f, %d %2.6f %d %2.6f), vertex %d (%d %2.6f, %d %2.6f, %d %2.6f, "
          "%d %2.6f)",
          nameOf(m_mesh), nameOf(neighbor), a, mine.bones[0], double(mine.weights[0]),
          mine.bones[1], double(mine.weights[1]), mine.bones[2], double(mine.weights[2]),
          mine.bones[3], double(mine.weights[3]), b, other.bones[0], double(other.weights[0]),
          other.bones[1], double(other.weights[1]), other.bones[2], double(other.weights[2]),
          other.bones[3], double(other.weights[3]));
}

// Only the bones are cleared; the weights stay. Both bindAtRest and _matchWeights skip slots whose
// bone is -1.
void tnMeshInternals::resetRigInfo(int v)
{
    if (isVertex(v))
        std::fill(m_blend[static_cast<size_t>(v)].bones, m_blend[static_cast<size_t>(v)].bones + 4, -1);
}

// Sets bone and weight only. The slot's offset and frame still belong to the earlier binding until
// bindAtRest is called.
void tnMeshInternals::setInfluence(int v, int slot, int bone, float weight)
{
    if (!isVertex(v) || slot < 0 || slot > 3)
        return;
    m_blend[static_cast<size_t>(v)].bones[slot] = bone;
    m_blend[static_cast<size_t>(v)].weights[slot] = weight;
}

// The deformation moves every slot by its bone's move from the bone's rest frame of the last
// binding: frame is that rest frame, kept for the slot's record.
void tnMeshInternals::setRigInfo(int v, int slot, int bone, float weight, gMatrix frame,
                                 gVector restNormal, gVector position)
{
    if (!isVertex(v) || slot < 0 || slot > 3)
        return;
    VertexRig& rig = m_rig[static_cast<size_t>(v)];
    BlendRecord& record = m_blend[static_cast<size_t>(v)];
    // The rest position and normal are stored once per vertex, not per slot, so the last call
    // decides them; pass the same values for all four slots.
    cpvector(record.restNormal, restNormal.v);
    cpvector(record.rest, position.v);
    record.bones[slot] = bone;
    record.weights[slot] = weight;
    float offset[3];
    // Row 3 of the frame is the bone's origin, and it must be read before the translation is
    // cleared on the next line. Clearing it leaves only the rotation part to invert.
    vecsub(offset, position.v, frame.m[3]);
    frame.setTranslation(gVector());
    frame.inverse();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            rig.frames[slot][i][j] = frame.m[i][j];
    // The offset is now expressed in the bone's own rest axes. With the bone at (1,0,0), the
    // vertex at (3,0,0) and no rotation, it is (2,0,0).
    vecmult(rig.offsets[slot], offset, frame);
}

// Binds all slots of a vertex at once from rotations inverted beforehand, so the inversion is not
// repeated for every vertex. The bones must already be in place, because they index both matrix
// arrays. With boneCount 0 the matrices may be null, and only the rest position and normal are
// stored.
void tnMeshInternals::bindAtRest(int v, const float position[3], const float normal[3],
                                 const gMatrix* boneMatrices, const gMatrix* inverseRotations,
                                 int boneCount)
{
    if (!isVertex(v) || !tnGiven(position, "tnMeshInternals::bindAtRest", "position") ||
        !tnGiven(normal, "tnMeshInternals::bindAtRest", "normal") ||
        (boneCount > 0 && (!tnGiven(boneMatrices, "tnMeshInternals::bindAtRest", "bone matrices") ||
                           !tnGiven(inverseRotations, "tnMeshInternals::bindAtRest", "bone rotations"))))
        return;
    VertexRig& rig = m_rig[static_cast<size_t>(v)];
    BlendRecord& record = m_blend[static_cast<size_t>(v)];
    cpvector(record.rest, position);
    cpvector(record.restNormal, normal);
    for (int k = 0; k < 4; k++) {
        const int b = record.bones[k];
        // Empty slots and bones beyond the arrays are passed over, and keep their earlier offset
        // and frame.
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
}

// Returns 0 and leaves the result alone for a vertex outside the mesh. Slots holding -1 are copied
// as they are, so callers have to expect them.
int tnMeshInternals::getVertexBones(int v, int bones[4]) const
{
    if (!isVertex(v) || !tnGiven(bones, "tnMeshInternals::getVertexBones", "result"))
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
    // All four offsets are written, including those of slots without a bone, so read them together
    // with getVertexBones.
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
    // Each result starts as the identity, so the row and column around the stored 3x3 rotation are
    // valid and the translation is zero.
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
    const float* r = m_blend[static_cast<size_t>(v)].restNormal;
    n.set(r[0], r[1], r[2]);
    return 1;
}

// Copies rig and blend entries together, because offsets and frames only make sense for the bones
// they were computed from. The destination comes first in the argument list. If a mesh is null or
// a vertex out of range, nothing is copied.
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

// Lists for each vertex the faces that use it, and keeps the table until freeVertex2Faces. Faces
// (0,1,2) and (2,1,3) give vertex 1 the list 0, 1 and vertex 3 just 1. Corners outside the mesh
// are ignored, and a face that names a vertex twice is listed twice for it.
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

// Appends to the caller's list in ascending face order; earlier entries stay.
void tnMeshInternals::getVertex2Faces(int v, std::list<int>& faces)
{
    buildVertex2Faces();
    if (isVertex(v))
        faces.insert(faces.end(), m_vertex2Faces[static_cast<size_t>(v)].begin(),
                     m_vertex2Faces[static_cast<size_t>(v)].end());
}

// Resetting the flag makes the next query rebuild the table, so call this after the faces change.
void tnMeshInternals::freeVertex2Faces()
{
    m_vertex2Faces.clear();
    m_vertex2FacesBuilt = false;
}

// Replaces the earlier landmarks; getLandmark counts from 0 in the order given here.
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
