/*
 * Spreads a joint's twist along a link by binding the skin vertices between two sites to a row of
 * twist bones. Construction makes the bones; initialize then measures the rest state, sorts the
 * bones by offset, finds the neighbouring segment bones and finishes by weighting the vertices. A
 * vertex's distance along the from site's axis decides whether it falls in the from gap, between
 * bones or in the to gap, and the gap modes decide what happens at the ends. resetVertexWeights
 * hands vertices back to the segment bones using the same distances. Independently of the
 * weighting, update refreshes the twist angle, taken from the joint or computed from four site
 * axes.
 */
#include "tnTwistLink.h"

#include <algorithm>
#include <cmath>

#include "tnBone.h"
#include "tnFigure.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnMessages.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSmoothSkin.h"

namespace {

// Where the link's figure stands, for the skin frame: meshes and the skin's bone matrices are held
// relative to the figure when the skin frame is 1.
struct TwistPlacement {
    // Both matrices are filled in just when relative is true; the methods test that flag before
    // using them.
    gMatrix location;
    gMatrix inverse;
    bool relative = false;

    explicit TwistPlacement(tnJoint* joint)
    {
        // Without a joint or a figure, the placement falls back to global coordinates even if the
        // skin frame asks for the figure's.
        tnFigure* figure = joint ? joint->getFigure() : nullptr;
        relative = tnSmoothSkin::getSkinFrame() == tnSmoothSkin::FIGURE_FRAME && figure;
        if (!relative)
            return;
        figure->getLocation(location);
        inverse = location;
        inverse.inverse();
    }
    // A bone's frame as the skin holds it.
    gMatrix frameOf(tnBone* bone) const
    {
        gMatrix m;
        if (bone)
            bone->getGlobal(m);
        // Takes the figure's location back out of the bone's global frame, so that the frame and
        // the mesh vertices are in the same coordinates when setRigInfo receives them.
        if (relative)
            m.mult(inverse);
        return m;
    }
    // Site frames are global, so a figure-relative vertex has to pass through the figure's
    // location before positionAlong can measure it against them.
    gVector globalPosition(const float* p) const
    {
        if (!relative)
            return gVector(p[0], p[1], p[2]);
        gVector out;
        vecmult(out.v, p, location.m);
        return out;
    }
};

gMatrix twistSiteGlobal(tnSite* site)
{
    gMatrix m;
    if (site)
        site->getGlobal(m);
    return m;
}

// Takes its argument by value because normalize works in place; the caller's vector stays as it
// was. twistCross does the same for cross.
gVector twistUnit(gVector v)
{
    v.normalize();
    return v;
}

gVector twistCross(gVector a, const gVector& b)
{
    a.cross(b);
    return a;
}

// Every slot empty with weight 0.
void twistEmptySlots(tnMeshInternals* rig, int v)
{
    rig->resetRigInfo(v);
    for (int k = 0; k < 4; k++)
        rig->setInfluence(v, k, -1, 0);
}

// The mesh's vertex v with its current normal, as the rig records take them.
gVector twistVertexOf(tnMeshGeometry* mesh, int v)
{
    // Coordinates are packed three floats to a vertex, so vertex 5 starts at float 15. Normals are
    // laid out the same way.
    const float* p = mesh->getVertices() + 3 * v;
    return gVector(p[0], p[1], p[2]);
}

gVector twistNormalOf(tnMeshGeometry* mesh, int v)
{
    const float* n = mesh->getNormals() + 3 * v;
    return gVector(n[0], n[1], n[2]);
}

}  // namespace

// Gap modes other than 0 and 1 become 2, and the computed angle is switched on by exactly 1. A
// missing mesh for gap mode 1 is reported but does not stop construction; replaceAround later
// skips the null mesh.
tnTwistLink::tnTwistLink(tnJoint* joint, int twistAngleIndex, tnSite* fromSite, tnSite* toSite,
                         int axisNumber, tnMeshGeometry* twistMesh, tnMeshGeometry* fromMesh,
                         tnMeshGeometry* toMesh, int fromGapMode, tnSegment* fromSegment,
                         int toGapMode, tnSegment* toSegment, int outgoingBoneMode,
                         int computedAngleFlag, tnSite* angleSite1, int angleAxis1,
                         tnSite* angleSite2, int angleAxis2, tnSite* angleSite3, int angleAxis3,
                         tnSite* angleSite4, int angleAxis4, int nBones, float* offsets,
                         float* scales)
    : m_joint(joint), m_twistAngleIndex(twistAngleIndex), m_fromSite(fromSite), m_toSite(toSite),
      m_axisNumber(axisNumber), m_toSegment(toSegment), m_fromSegment(fromSegment),
      m_toGapMode(toGapMode == 0 || toGapMode == 1 ? toGapMode : 2),
      m_fromGapMode(fromGapMode == 0 || fromGapMode == 1 ? fromGapMode : 2),
      m_twistMesh(twistMesh), m_fromMesh(fromMesh), m_toMesh(toMesh),
      m_outgoingBoneMode(outgoingBoneMode), m_computedAngle(computedAngleFlag == 1 ? 1 : 0),
      m_angleSites{angleSite1, angleSite2, angleSite3, angleSite4},
      m_angleAxes{angleAxis1, angleAxis2, angleAxis3, angleAxis4}
{
    // The link owns these bones and its destructor deletes them. Their index stays -1 until
    // setBoneIndex is called, and a null offsets or scales array counts as zeros.
    for (int i = 0; i < nBones; i++)
        m_boneIndices.emplace_back(
            new tnTwistBone(this, offsets ? offsets[i] : 0.0f, scales ? scales[i] : 0.0f), -1);
    const char* jointName = joint && joint->getName() ? joint->getName() : "(null)";
    if (m_toGapMode == 1 && toMesh == nullptr)
        error("ERROR: for twist joint %s: no TO mesh defined\n", jointName);
    if (m_fromGapMode == 1 && fromMesh == nullptr)
        error("ERROR: for twist joint %s: no FROM mesh defined\n", jointName);
}

tnTwistLink::~tnTwistLink()
{
    for (auto& entry : m_boneIndices)
        delete entry.first;
}

// Can be run again to measure afresh. Call setBoneIndex for the bones first: the first and last
// indices are copied here, and with -1 in them the replacements do nothing.
void tnTwistLink::initialize(tnBone** bones, int nSegmentBones)
{
    tnJoint* joint = m_joint.get();
    float angles[6] = {0, 0, 0, 0, 0, 0};
    if (joint)
        joint->getAngles(angles, 0);
    // The rest angle is the joint's own angle even when the twist angle is computed from sites; an
    // index outside 0..5 gives 0.
    m_restAngle = m_twistAngleIndex >= 0 && m_twistAngleIndex < 6 ? angles[m_twistAngleIndex] : 0.0f;
    update();

    gVector axis;
    if (joint)
        joint->getDOFAxis(m_twistAngleIndex, axis);
    // One negative component is enough to make the sign -1, so an axis of (0, 0, -1) gives -1 and
    // (0, 1, 0) gives 1.
    m_sign = axis[0] < 0 || axis[1] < 0 || axis[2] < 0 ? -1 : 1;
    const gVector from = twistSiteGlobal(m_fromSite.get()).getTranslation();
    const gVector to = twistSiteGlobal(m_toSite.get()).getTranslation();
    // Straight distance between the two sites, used by _weightTerminalGap as the far end of the to
    // gap.
    m_linkLength = (to - from).mag();

    tnSite* jointSite = joint ? joint->getFromSite() : nullptr;
    tnSegment* jointSegment = jointSite ? jointSite->getSegment() : nullptr;
    for (auto& entry : m_boneIndices) {
        tnTwistBone* bone = entry.first;
        bone->initialize();
        // Joining the meshes, joint, site and segment happens on the first run alone; a later run
        // would add the same bones to them again.
        if (m_initialized)
            continue;
        // No null mesh joins a bone.
        for (tnMeshGeometry* mesh : {m_twistMesh, m_fromMesh, m_toMesh})
            if (mesh)
                bone->addMesh(mesh);
        if (auto* imp = dynamic_cast<tnJointImp*>(joint))
            imp->addBone(bone);
        if (auto* imp = dynamic_cast<tnSiteImp*>(m_fromSite.get()))
            imp->addBone(bone);
        if (auto* imp = dynamic_cast<tnSegmentImp*>(jointSegment))
            imp->addBone(bone);
    }

    // Gives the segment's position in the bones array, which is the number the rig's influences
    // use. A null segment, a null array or a segment without a bone there gives -1, and the
    // weighting steps then leave that bone out.
    auto lookup = [&](tnSegment* segment) {
        for (int i = 0; segment && bones && i < nSegmentBones; i++) {
            auto* bone = dynamic_cast<tnSegmentBone*>(bones[i]);
            if (bone && bone->getSegment() == segment)
                return i;
        }
        return -1;
    };
    tnSite* fromSite = m_fromSite.get();
    m_toSegmentBoneIndex = lookup(m_toSegment.get());
    m_fromSegmentBoneIndex = lookup(m_fromSegment.get());
    m_baseBoneIndex = lookup(fromSite ? fromSite->getSegment() : nullptr);
    m_toSegmentBone = m_toSegmentBoneIndex >= 0 ? bones[m_toSegmentBoneIndex] : nullptr;
    m_fromSegmentBone = m_fromSegmentBoneIndex >= 0 ? bones[m_fromSegmentBoneIndex] : nullptr;
    m_baseBone = m_baseBoneIndex >= 0 ? bones[m_baseBoneIndex] : nullptr;

    // getBones inserts into whatever the list already holds, so without this a second run would
    // list the bones twice.
    m_orderedBones.clear();
    getBones(m_orderedBones);
    m_firstBoneIndex = m_lastBoneIndex = -1;
    m_firstOffset = m_lastOffset = 0;
    if (!m_orderedBones.empty()) {
        m_firstBoneIndex = indexOf(m_orderedBones.front());
        m_lastBoneIndex = indexOf(m_orderedBones.back());
        m_firstOffset = m_orderedBones.front()->getOffsetDistance();
        m_lastOffset = m_orderedBones.back()->getOffsetDistance();
    }
    m_initialized = 1;
    _setVertexWeights();
}

int tnTwistLink::indexOf(const tnTwistBone* bone) const
{
    for (const auto& entry : m_boneIndices)
        if (entry.first == bone)
            return entry.second;
    return -1;
}

// In manual mode the twist angle keeps its present value, including when initialize calls this.
void tnTwistLink::update()
{
    if (m_manual)
        return;
    float angles[6] = {0, 0, 0, 0, 0, 0};
    if (tnJoint* joint = m_joint.get())
        joint->getAngles(angles, 0);
    if (m_computedAngle)
        _computeAngle();
    else
        m_twistAngle = m_twistAngleIndex >= 0 && m_twistAngleIndex < 6 ? angles[m_twistAngleIndex] : 0.0f;
}

// Insertion sort by offset: a bone goes before the first listed one whose offset is not smaller.
// Offsets 5, 2, 5 come out as 2, 5, 5 with the later 5 ahead of the earlier. A list passed in with
// entries must already be in this order.
void tnTwistLink::getBones(std::list<tnTwistBone*>& list)
{
    for (auto& entry : m_boneIndices) {
        tnTwistBone* bone = entry.first;
        auto at = std::find_if(list.begin(), list.end(), [bone](tnTwistBone* listed) {
            return listed->getOffsetDistance() >= bone->getOffsetDistance();
        });
        list.insert(at, bone);
    }
}

// The first and last indices copied by initialize are not refreshed here, so a change after it
// needs another initialize.
void tnTwistLink::setBoneIndex(tnTwistBone* bone, int index)
{
    for (auto& entry : m_boneIndices)
        if (entry.first == bone)
            entry.second = index;
}

// The id counts bones in order of offset, from 0; it is not the rig index given to setBoneIndex.
tnTwistBone* tnTwistLink::getBone(int id)
{
    if (id < 0 || id >= getNBones()) {
        error("ERROR: unable to find bone with ID %d; max index is %d\n", id, getNBones() - 1);
        return nullptr;
    }
    return *std::next(m_orderedBones.begin(), id);
}

// Returns what the last update left. With the computed angle off, update refreshes the angle but
// not the axis or the references.
void tnTwistLink::getComputedAngleInfo(float& angle, gVector& twistAxis, gVector& firstReference,
                                       gVector& secondReference)
{
    angle = m_twistAngle;
    twistAxis = m_twistAxis;
    firstReference = m_firstReference;
    secondReference = m_secondReference;
}

float tnTwistLink::positionAlong(const gVector& globalPosition) const
{
    const gMatrix from = twistSiteGlobal(m_fromSite.get());
    // The dot product projects the offset from the from site onto the chosen axis, so sideways
    // distance has no effect and points behind the site are negative. With the site at z = 10 and
    // its axis along global z, a point at z = 25 gives 15.
    return (globalPosition - from.getTranslation()) * from.getAxis(m_axisNumber);
}

// ---- the vertex weighting ----

void tnTwistLink::_setVertexWeights()
{
    // Without a twist mesh or bones there is nothing to hand over.
    if (m_twistMesh == nullptr || m_orderedBones.empty())
        return;
    const TwistPlacement placement(m_joint.get());
    const gMatrix toSegmentFrame = placement.frameOf(m_toSegmentBone);
    const gMatrix firstFrame = placement.frameOf(m_orderedBones.front());
    const gMatrix lastFrame = placement.frameOf(m_orderedBones.back());
    for (int i = 0; i < m_twistMesh->getNumNodes(); i++) {
        const float x = positionAlong(placement.globalPosition(m_twistMesh->getVertices() + 3 * i));
        // The limits are closed at the upper end. With bone offsets 4, 10 and 16, x = 4 belongs to
        // the from gap, x = 16 to the internal bones and x = 17 to the to gap. With a single bone
        // both limits coincide and no vertex is internal. Gap mode 0 leaves a gap's vertices as
        // they are.
        if (x <= m_firstOffset) {
            if (m_fromGapMode == 1)
                _replaceBoneID(i, m_twistMesh, m_fromSegmentBoneIndex, m_firstBoneIndex, firstFrame);
        } else if (x > m_lastOffset) {
            if (m_toGapMode == 1)
                _replaceBoneID(i, m_twistMesh, m_toSegmentBoneIndex, m_lastBoneIndex, lastFrame);
            else if (m_toGapMode == 2 && m_toSegmentBoneIndex >= 0)
                _weightTerminalGap(i, m_twistMesh, m_lastOffset, x, m_lastBoneIndex, m_toSegmentBoneIndex,
                                   lastFrame, toSegmentFrame);
        } else {
            _weightInternalBones(i, m_twistMesh, x);
        }
    }
    if (m_toGapMode == 1)
        replaceAround(m_toMesh, m_toSegmentBoneIndex, m_lastBoneIndex, lastFrame);
    if (m_fromGapMode == 1)
        replaceAround(m_fromMesh, m_fromSegmentBoneIndex, m_firstBoneIndex, firstFrame);
    m_twistMesh->getMeshInternals()->synchroniseBoundaries();
}

// The bone replaced over the whole mesh and its neighbours other than the twist mesh.
void tnTwistLink::replaceAround(tnMeshGeometry* mesh, int oldBone, int newBone, const gMatrix& frame)
{
    if (mesh == nullptr || oldBone < 0)
        return;
    auto replaceAll = [&](tnMeshGeometry* m) {
        for (int j = 0; j < m->getNumNodes(); j++)
            _replaceBoneID(j, m, oldBone, newBone, frame);
    };
    replaceAll(mesh);
    tnMeshInternals* rig = mesh->getMeshInternals();
    // The twist mesh can be a neighbour too, but its vertices are sorted by distance in the
    // callers; replacing the bone throughout would also rebind vertices outside the gap.
    for (int n = 0; n < rig->getNNeighbors(); n++)
        if (tnMeshGeometry* neighbor = rig->getNeighbor(n); neighbor && neighbor != m_twistMesh)
            replaceAll(neighbor);
}

void tnTwistLink::_weightTerminalGap(int vertex, tnMeshGeometry* mesh, float lastOffset, float x,
                                     int lastBone, int toSegmentBone, gMatrix lastBoneFrame,
                                     gMatrix toSegmentBoneFrame)
{
    tnMeshInternals* rig = mesh->getMeshInternals();
    // The blend fills slots 0 and 1, so influences left in slots 2 and 3 would otherwise add to
    // it.
    twistEmptySlots(rig, vertex);
    const float gap = m_linkLength - lastOffset;
    // A last bone at or beyond the to site leaves no gap: the vertex goes to the to segment.
    const float t = gap > 0 ? (x - lastOffset) / gap : 1.0f;
    const gVector position = twistVertexOf(mesh, vertex), normal = twistNormalOf(mesh, vertex);
    // The weight moves linearly from the last twist bone to the to segment. With a link length of
    // 20, a last offset of 15 and x = 17, the gap is 5 and t is 0.4, giving 0.6 and 0.4.
    rig->setRigInfo(vertex, 0, lastBone, 1 - t, lastBoneFrame, normal, position);
    rig->setRigInfo(vertex, 1, toSegmentBone, t, toSegmentBoneFrame, normal, position);
}

// Blends between the two bones around x. With offsets 4, 10 and 16 and x = 13, the bone at 10 is
// passed over, the one at 16 is taken with its predecessor, and t = 3 / 6 gives each half. The
// caller must keep x within the last offset: beyond it no pair is found and the vertex stays with
// empty slots.
void tnTwistLink::_weightInternalBones(int vertex, tnMeshGeometry* mesh, float x)
{
    tnMeshInternals* rig = mesh->getMeshInternals();
    twistEmptySlots(rig, vertex);
    const TwistPlacement placement(m_joint.get());
    const gVector position = twistVertexOf(mesh, vertex), normal = twistNormalOf(mesh, vertex);
    for (auto b = m_orderedBones.begin(); b != m_orderedBones.end(); ++b) {
        auto a = b == m_orderedBones.begin() ? b : std::prev(b);
        // The first bone has no predecessor to blend with, so the search starts in effect at the
        // second.
        if (a == b || (*b)->getOffsetDistance() < x)
            continue;
        const float low = (*a)->getOffsetDistance(), gap = (*b)->getOffsetDistance() - low;
        const float t = gap > 0 ? (x - low) / gap : 1.0f;
        rig->setRigInfo(vertex, 0, indexOf(*a), 1 - t, placement.frameOf(*a), normal, position);
        rig->setRigInfo(vertex, 1, indexOf(*b), t, placement.frameOf(*b), normal, position);
        return;
    }
}

// A missing bone on either side (index -1) changes nothing.
void tnTwistLink::_replaceBoneID(int vertex, tnMeshGeometry* mesh, int oldBone, int newBone,
                                 gMatrix newBoneFrame)
{
    if (oldBone < 0 || newBone < 0)
        return;
    tnMeshInternals* rig = mesh->getMeshInternals();
    int bones[4];
    float weights[4];
    if (!rig->getVertexBones(vertex, bones) || !rig->getVertexWeights(vertex, weights))
        return;
    const gVector position = twistVertexOf(mesh, vertex), normal = twistNormalOf(mesh, vertex);
    // Only the bone and its frame change; the weight and the other slots stay. Weights of 0.7 on
    // bone 7 and 0.3 on bone 3 become 0.7 on bone 12 and 0.3 on bone 3 when 12 replaces 7, so the
    // total is unchanged.
    for (int k = 0; k < 4; k++)
        if (bones[k] == oldBone)
            rig->setRigInfo(vertex, k, newBone, weights[k], newBoneFrame, normal, position);
}

void tnTwistLink::_resetToSingleSegment(int vertex, tnMeshGeometry* mesh, int bone, gMatrix boneFrame)
{
    tnMeshInternals* rig = mesh->getMeshInternals();
    const gVector position = twistVertexOf(mesh, vertex), normal = twistNormalOf(mesh, vertex);
    rig->setRigInfo(vertex, 0, bone, 1.0f, boneFrame, normal, position);
    // The remaining slots are emptied so that the single bone's weight of 1 is the whole total.
    for (int k = 1; k < 4; k++)
        rig->setRigInfo(vertex, k, -1, 0.0f, gMatrix(), normal, position);
}

// Distances are measured again from the present sites and vertices, so vertices fall into the same
// groups as in _setVertexWeights only while those positions agree. Internal vertices go wholly to
// the base bone, whatever mix they had before the twist bones took them.
void tnTwistLink::resetVertexWeights()
{
    if (m_twistMesh == nullptr || m_orderedBones.empty())
        return;
    const TwistPlacement placement(m_joint.get());
    const gMatrix baseFrame = placement.frameOf(m_baseBone);
    const gMatrix toSegmentFrame = placement.frameOf(m_toSegmentBone);
    const gMatrix fromSegmentFrame = placement.frameOf(m_fromSegmentBone);
    for (int i = 0; i < m_twistMesh->getNumNodes(); i++) {
        const float x = positionAlong(placement.globalPosition(m_twistMesh->getVertices() + 3 * i));
        if (x <= m_firstOffset) {
            if (m_fromGapMode == 1)
                _replaceBoneID(i, m_twistMesh, m_firstBoneIndex, m_fromSegmentBoneIndex, fromSegmentFrame);
        } else if (x > m_lastOffset) {
            // Serves modes 1 and 2 alike. A vertex blended 0.6 to the last bone and 0.4 to the to
            // segment ends with both slots on the to segment, which again add up to 1.
            if (m_toGapMode != 0)
                _replaceBoneID(i, m_twistMesh, m_lastBoneIndex, m_toSegmentBoneIndex, toSegmentFrame);
        } else if (m_baseBoneIndex >= 0) {
            // Without a base bone the internal vertices stay with the twist bones.
            _resetToSingleSegment(i, m_twistMesh, m_baseBoneIndex, baseFrame);
        }
    }
    if (m_toGapMode == 1 && m_toSegmentBoneIndex >= 0)
        replaceAround(m_toMesh, m_lastBoneIndex, m_toSegmentBoneIndex, toSegmentFrame);
    if (m_fromGapMode == 1 && m_fromSegmentBoneIndex >= 0)
        replaceAround(m_fromMesh, m_firstBoneIndex, m_fromSegmentBoneIndex, fromSegmentFrame);
}

// ---- the computed angle ----

void tnTwistLink::_computeAngle()
{
    auto axisOf = [this](int k) { return twistSiteGlobal(m_angleSites[k].get()).getAxis(m_angleAxes[k]); };
    // Gives the unit part of w at right angles to v, as (v x w) x v. For v = (1, 0, 0) and w = (1,
    // 1, 0) the inner product is (0, 0, 1) and the result (0, 1, 0).
    auto inPlane = [](const gVector& v, const gVector& w) { return twistUnit(twistCross(twistUnit(twistCross(v, w)), v)); };
    const gVector a1 = m_angleSites[0] ? axisOf(0) : gVector();
    const gVector a2 = m_angleSites[1] ? axisOf(1) : gVector();
    // The twist axis is the second site axis with its part along the first removed, so it is
    // perpendicular to the first.
    const gVector v = inPlane(a1, a2);
    // An axis number outside 0..2 keeps the reference of the previous computation.
    auto referenceOf = [&](int k, const gVector& previous) {
        // A kept reference is still projected again, because the twist axis may have turned since
        // it was stored.
        const bool axis = m_angleAxes[k] >= 0 && m_angleAxes[k] <= 2;
        return inPlane(v, axis ? (m_angleSites[k] ? axisOf(k) : gVector()) : previous);
    };
    const gVector w = referenceOf(2, m_firstReference);
    const gVector u = referenceOf(3, m_secondReference);
    const float d = w * u;
    // The starting value is the answer for perpendicular references, d = 0. Rounding can push the
    // dot product of two unit vectors just past 1 or -1, where acos has no result, so those cases
    // are set directly.
    float angle = 1.5707963f;
    if (d >= 1)
        angle = 0;
    else if (d < -1)
        angle = 3.14159265f;
    else if (d != 0)
        angle = std::acos(d);
    // acos cannot tell the direction of turn; the cross product against the twist axis can. With
    // the axis along z, w along x and u along -y, the cross product points along -z and the angle
    // becomes minus a quarter turn.
    if (twistCross(w, u) * v < 0)
        angle = -angle;
    m_twistAngle = angle;
    m_twistAxis = v;
    // Stored for callers of getComputedAngleInfo and as the fallback for the next computation.
    m_firstReference = w;
    m_secondReference = u;
}
