// The skin's deformation: bone matrices brought up to date, and the vertices bound to a changed
// bone blended anew from their rest data.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tnBone.h"
#include "tnFigure.h"
#include "tnHuman.h"
#include "tnLandmark.h"
#include "tnMatrix.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnPlatform.h"
#include "tnSegmentImp.h"
#include "tnSmoothSkin.h"
#include "tnTwistLink.h"

namespace {

using BlendRecord = tnMeshInternals::BlendRecord;

// Whether a bone of the record changed; empty slots (any index not below count) never do.
inline bool dependsOnChange(const BlendRecord& r, const short* changed, unsigned count)
{
    for (int k = 0; k < 4; k++) {
        const unsigned b = static_cast<unsigned>(r.bones[k]);
        if (b < count && changed[b])
            return true;
    }
    return false;
}

// Four floats in one register; the compilers' vector types keep the blend to a few instructions
// per slot on any target.
typedef float Row __attribute__((vector_size(16)));

inline Row row(const float* r)
{
    Row out;
    std::memcpy(&out, r, sizeof out);
    return out;
}

// With M the weighted sum of the bones' moves from rest, p = rest . M and n = restNormal . rot(M):
// for each slot o(k) . G[b] = rest . move[b], and restNormal . (N(k) o R[b]) the same without
// translation.
inline void blend(const BlendRecord& r, const gMatrix* moves, unsigned count, float* p, float* n)
{
    Row x = {0, 0, 0, 0}, y = x, z = x, t = x;
    for (int k = 0; k < 4; k++) {
        const unsigned b = static_cast<unsigned>(r.bones[k]);
        if (b >= count)
            continue;
        const float(*m)[4] = moves[b].m;
        const float w = r.weights[k];
        x += w * row(m[0]);
        y += w * row(m[1]);
        z += w * row(m[2]);
        t += w * row(m[3]);
    }
    const Row position = r.rest[0] * x + r.rest[1] * y + r.rest[2] * z + t;
    const Row normal = r.restNormal[0] * x + r.restNormal[1] * y + r.restNormal[2] * z;
    p[0] = position[0];
    p[1] = position[1];
    p[2] = position[2];
    n[0] = normal[0];
    n[1] = normal[1];
    n[2] = normal[2];
}

// The box of the vertices, kept in registers: stores into the mesh's box could alias the
// vertices.
void boxVertices(const float* vertices, int n, float* min, float* max)
{
    float lx = vertices[0], ly = vertices[1], lz = vertices[2];
    float hx = lx, hy = ly, hz = lz;
    for (int v = 1; v < n; v++) {
        const float* p = vertices + 3 * v;
        lx = std::min(lx, p[0]);
        ly = std::min(ly, p[1]);
        lz = std::min(lz, p[2]);
        hx = std::max(hx, p[0]);
        hy = std::max(hy, p[1]);
        hz = std::max(hz, p[2]);
    }
    min[0] = lx;
    min[1] = ly;
    min[2] = lz;
    max[0] = hx;
    max[1] = hy;
    max[2] = hz;
}

}  // namespace

void tnSmoothSkinImpl::figureInverses(gMatrix& inverseLocation, gMatrix& inverseRotation)
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    inverseLocation = gMatrix();
    if (figure)
        figure->getLocation(inverseLocation);
    inverseRotation = inverseLocation;
    inverseRotation.setTranslation(gVector());
    inverseLocation.inverse();
    inverseRotation.inverse();
}

void tnSmoothSkinImpl::computeBoneMatrix(int b, const gMatrix& inverseLocation,
                                         const gMatrix& inverseRotation)
{
    gMatrix& global = m_boneMatrices[b];
    gMatrix& rotation = m_boneRotations[b];
    if (m_bones[b])
        m_bones[b]->getGlobal(global);
    rotation = global;
    rotation.setTranslation(gVector());
    if (s_skinFrame == FIGURE_FRAME) {
        global.mult(inverseLocation);
        rotation.mult(inverseRotation);
    }
}

void tnSmoothSkinImpl::updateTwistLinks()
{
    for (int l = 0; l < m_nTwistLinks; l++)
        if (m_twistLinks[l])
            m_twistLinks[l]->update();
}

void tnSmoothSkinImpl::_updateSegments()
{
    updateTwistLinks();
    gMatrix inverse, inverseRotation;
    figureInverses(inverse, inverseRotation);
    for (int b = 0; b < getNumBones(); b++) {
        tnBone* bone = m_bones[b];
        // A bone that told update it changed has recorded the change: it is not asked again.
        const bool stale = b == m_staleBone || (bone && bone->upToDate() == 0);
        m_boneChanged[b] = stale ? 1 : 0;
        if (!stale)
            continue;
        computeBoneMatrix(b, inverse, inverseRotation);
        if (bone)
            for (int i = 0; i < bone->getNLandmarks(); i++)
                bone->getLandmark(i)->setTimestamp();
    }
    m_staleBone = -1;
}

// A link places its twist bones when it initialises and hands vertices to them with their frames
// of that moment: the deformation moves those vertices from these frames.
void tnSmoothSkinImpl::bindTwistBones()
{
    gMatrix inverse, inverseRotation;
    figureInverses(inverse, inverseRotation);
    for (int b = segmentBoneCount(); b < getNumBones(); b++) {
        computeBoneMatrix(b, inverse, inverseRotation);
        m_restInverses[b] = m_boneMatrices[b];
        m_restInverses[b].inverse();
        m_boneMoves[b] = gMatrix();
        m_boneChanged[b] = 1;
    }
}

void tnSmoothSkinImpl::_updateMeshes()
{
    m_vtxUpdateStart = tnPlatform::getTime();
    const int updating = m_updating;
    m_updating = 1;
    const unsigned count = static_cast<unsigned>(getNumBones());
    const short* changed = m_boneChanged;
    for (unsigned b = 0; b < count; b++)
        if (changed[b])
            hmatmult(m_boneMoves[b].m, m_restInverses[b].m, m_boneMatrices[b].m);
    const gMatrix* moves = m_boneMoves;
    for (int i = 0; i < getNumMeshes(); i++) {
        tnMeshGeometry* mesh = m_meshes[i];
        if (s_disableRigidMeshSkinning && mesh->getRigidSegment())
            continue;
        // update stands aside while the meshes deform, so the arrays come as they stand.
        float* vertices = mesh->getVertices();
        float* normals = mesh->getNormals();
        const BlendRecord* records = mesh->getMeshInternals()->getBlendRecords();
        const int n = mesh->getNumNodes();
        bool any = false;
        for (int v = 0; v < n; v++) {
            if (!dependsOnChange(records[v], changed, count))
                continue;
            blend(records[v], moves, count, vertices + 3 * v, normals + 3 * v);
            any = true;
        }
        if (any && s_computeBBoxes && n > 0)
            boxVertices(vertices, n, mesh->getStoredMin(), mesh->getStoredMax());
    }
    m_updating = updating;
    m_vtxUpdateEnd = tnPlatform::getTime();
}

void tnSmoothSkinImpl::_initializeRigInfo(int* counters)
{
    _updateSegments();
    const int count = getNumBones();
    std::vector<gMatrix> inverseRotations(static_cast<size_t>(count));
    for (int b = 0; b < count; b++) {
        inverseRotations[static_cast<size_t>(b)] = m_boneRotations[b];
        inverseRotations[static_cast<size_t>(b)].inverse();
        m_restInverses[b] = m_boneMatrices[b];
        m_restInverses[b].inverse();
        // Every bone stands at its rest frame until it next changes.
        m_boneMoves[b] = gMatrix();
    }
    for (int i = 0; i < getNumMeshes(); i++) {
        tnMeshGeometry* mesh = m_meshes[i];
        tnMeshInternals* internals = mesh->getMeshInternals();
        const float* vertices = mesh->getVertices();
        const float* normals = mesh->getNormals();
        if (counters)
            std::fill(counters, counters + count, 0);
        const BlendRecord* records = internals->getBlendRecords();
        for (int v = 0; v < mesh->getNumNodes(); v++) {
            internals->bindAtRest(v, vertices + 3 * v, normals + 3 * v, m_boneMatrices,
                                  inverseRotations.data(), count);
            if (counters)
                for (int b : records[v].bones)
                    if (b >= 0 && b < count)
                        counters[b]++;
        }
        if (counters)
            for (int b = 0; b < segmentBoneCount(); b++) {
                tnSegmentBone* bone = segmentBone(b);
                if (counters[b] == 0 || bone == nullptr)
                    continue;
                bone->addMesh(mesh);
                // A bone without a segment has no bookkeeping to join.
                if (tnSegment* segment = bone->getSegment()) {
                    internals->getSegments().emplace_back(segment);
                    if (auto* imp = dynamic_cast<tnSegmentImp*>(segment))
                        imp->addBone(bone);
                }
            }
    }
    for (int l = 0; l < m_nTwistLinks; l++)
        if (m_twistLinks[l])
            m_twistLinks[l]->initialize(m_bones, segmentBoneCount());
    bindTwistBones();
    if (!counters)
        return;
    for (int i = 0; i < getNumMeshes(); i++) {
        tnMeshGeometry* mesh = m_meshes[i];
        const BlendRecord* records = mesh->getMeshInternals()->getBlendRecords();
        const int n = mesh->getNumNodes();
        if (n == 0)
            continue;
        const int first = records[0].bones[0];
        bool rigid = true;
        for (int v = 0; v < n && rigid; v++)
            rigid = static_cast<unsigned>(records[v].bones[1]) >= static_cast<unsigned>(count) &&
                    records[v].bones[0] == first;
        tnSegmentBone* bone = rigid ? segmentBone(first) : nullptr;
        tnSegment* segment = bone ? bone->getSegment() : nullptr;
        if (segment == nullptr)
            continue;
        mesh->setRigidSegment(segment);
        gMatrix global;
        segment->getGlobal(global);
        mesh->setInitialState(global);
    }
    for (int i = 0; i < getNumMeshes(); i++)
        m_meshes[i]->getMeshInternals()->validateSharedVertices();
}
