// The skin's deformation: bone matrices brought up to date, and the vertices bound to a changed
// bone blended anew from their rest data.
#include <algorithm>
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

// p = sum of w (o . G), n = sum of w (restNormal . N . R), with the weights already in the record.
inline void blend(const BlendRecord& r, const gMatrix* matrices, unsigned count, float* p, float* n)
{
    float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0;
    for (int k = 0; k < 4; k++) {
        const unsigned b = static_cast<unsigned>(r.bones[k]);
        if (b >= count)
            continue;
        const float(*m)[4] = matrices[b].m;
        const float* o = r.weightedOffsets[k];
        const float* q = r.weightedNormals[k];
        const float w = r.weights[k];
        px += o[0] * m[0][0] + o[1] * m[1][0] + o[2] * m[2][0] + w * m[3][0];
        py += o[0] * m[0][1] + o[1] * m[1][1] + o[2] * m[2][1] + w * m[3][1];
        pz += o[0] * m[0][2] + o[1] * m[1][2] + o[2] * m[2][2] + w * m[3][2];
        nx += q[0] * m[0][0] + q[1] * m[1][0] + q[2] * m[2][0];
        ny += q[0] * m[0][1] + q[1] * m[1][1] + q[2] * m[2][1];
        nz += q[0] * m[0][2] + q[1] * m[1][2] + q[2] * m[2][2];
    }
    p[0] = px;
    p[1] = py;
    p[2] = pz;
    n[0] = nx;
    n[1] = ny;
    n[2] = nz;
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

void tnSmoothSkinImpl::_updateSegments()
{
    // Twist links update here.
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

void tnSmoothSkinImpl::_updateMeshes()
{
    m_vtxUpdateStart = tnPlatform::getTime();
    const int updating = m_updating;
    m_updating = 1;
    const unsigned count = static_cast<unsigned>(getNumBones());
    const short* changed = m_boneChanged;
    const gMatrix* matrices = m_boneMatrices;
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
            blend(records[v], matrices, count, vertices + 3 * v, normals + 3 * v);
            any = true;
        }
        if (any && s_computeBBoxes && n > 0) {
            float* low = mesh->getStoredMin();
            float* high = mesh->getStoredMax();
            for (int j = 0; j < 3; j++)
                low[j] = high[j] = vertices[j];
            for (int v = 1; v < n; v++)
                for (int j = 0; j < 3; j++) {
                    low[j] = std::min(low[j], vertices[3 * v + j]);
                    high[j] = std::max(high[j], vertices[3 * v + j]);
                }
        }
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
    // Twist links initialise here with the bones and the number of segment bones.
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
