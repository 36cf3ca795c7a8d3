#include <algorithm>
#include <cmath>

#include "tnArguments.h"
#include "tnBone.h"
#include "tnJoint.h"
#include "tnMatrix.h"
#include "tnNode.h"
#include "tnRotation.h"
#include "tnSite.h"
#include "tnTwistLink.h"

namespace {

// The timestamp recorded for a watched object that is missing.
constexpr int TWIST_NOTHING_WATCHED = -2;

int twistStampOf(const tnObject* object) { return object ? object->getTimestamp() : TWIST_NOTHING_WATCHED; }

// The site's global transform; the identity without a site.
gMatrix twistSiteFrame(tnSite* site)
{
    gMatrix m;
    if (site)
        site->getGlobal(m);
    return m;
}

}  // namespace

tnTwistBone::tnTwistBone(tnTwistLink* link, float relativeOffset, float scale)
    : m_link(link), m_scale(scale), m_relativeOffset(relativeOffset)
{
    if (tnGiven(link, "tnTwistBone", "twist link"))
        initialize();
}

// A bone without a link has no place of its own: it stays at the origin, never up to date.
void tnTwistBone::initialize()
{
    if (!m_link)
        return;
    m_offsetDistance = m_relativeOffset * m_link->getLinkLength();
    m_localOffset = gVector();
    const int axis = m_link->getFromSiteAxisID();
    if (axis >= 0 && axis <= 2)
        m_localOffset.v[axis] = m_offsetDistance;
    gMatrix from = twistSiteFrame(m_link->getFromSite());
    from.setTranslation(gVector());
    vecmult0(m_worldOffset.v, m_localOffset.v, from.m);
}

void tnTwistBone::getOffset(int local, gVector& offset) { offset = local ? m_localOffset : m_worldOffset; }

void tnTwistBone::getGlobal(gMatrix& m)
{
    if (!m_link) {
        m = gMatrix();
        return;
    }
    if (m_link->getManualComputation()) {
        m = m_manual;
        return;
    }
    if (m_link->getOutgoingBoneMode()) {
        _getOutgoingBoneGlobal(m);
        return;
    }
    float angles[6] = {0, 0, 0, 0, 0, 0};
    if (tnJoint* joint = m_link->getJoint())
        joint->getAngles(angles, 0);
    const int index = m_link->getTwistAngleIndex();
    const float angle = index >= 0 && index < 6 ? angles[index] : 0.0f;
    const float theta = (angle - m_link->getRestAngle()) * static_cast<float>(m_link->getSign());
    gMatrix frame = twistSiteFrame(m_link->getFromSite());
    gVector t = frame.getTranslation();
    frame.setTranslation(gVector());
    float along[3];
    vecmult0(along, m_localOffset.v, frame.m);
    t.add(gVector(along[0], along[1], along[2]));
    const gVector axis = frame.getAxis(m_link->getFromSiteAxisID());
    m = frame;
    // A zero axis (an axis number outside 0..2) turns nothing.
    if (axis.mag() > 0) {
        gMatrix turn;
        axisangletomatrix(turn.m, axis.v, theta * m_scale);
        m.mult(turn);
    }
    m.setTranslation(t);
}

// Only the joint's two sites decide the frame: no other site is looked up.
void tnTwistBone::_getOutgoingBoneGlobal(gMatrix& m)
{
    if (!m_link) {
        m = gMatrix();
        return;
    }
    tnJoint* joint = m_link->getJoint();
    const gMatrix a = twistSiteFrame(joint ? joint->getFromSite() : nullptr);
    gMatrix b = twistSiteFrame(joint ? joint->getToSite() : nullptr);
    gVector t = b.getTranslation();
    b.setTranslation(gVector());
    float along[3];
    vecmult0(along, m_localOffset.v, b.m);
    t.add(gVector(along[0], along[1], along[2]));
    const gVector zB = b.getAxis(2), zA = a.getAxis(2);
    float n[3];
    crossproduct(n, zB.v, zA.v);
    // The from-site frame swung so that its z axis lies along the to-site's.
    gMatrix swung = a;
    if (std::sqrt(dotproduct(n, n)) > 5e-7f) {
        unitize(n);
        const float lengths = zB.mag() * zA.mag();
        const float c = lengths > 0 ? std::clamp(zB.dotProd(zA) / lengths, -1.0f, 1.0f) : 1.0f;
        swung = swung.rotateAroundAxis(gVector(n[0], n[1], n[2]), -std::acos(c));
    }
    float qE[4], qB[4], q[4];
    matrixtoq(qE, swung.m);
    matrixtoq(qB, b.m);
    if (dotproduct4(qE, qB) < 0)
        for (float& c : qB)
            c = -c;
    slerp(q, qE, qB, m_scale);
    m = gMatrix();
    qtomatrix(m.m, q);
    m.setTranslation(t);
}

// The three watched objects are the segment of the joint's from-site, the joint and the link's
// from-site; one that went counts as missing.
int tnTwistBone::upToDate()
{
    if (!m_link)
        return 0;
    tnJoint* joint = m_link->getJoint();
    tnSite* jointSite = joint ? joint->getFromSite() : nullptr;
    tnSegment* segment = jointSite ? jointSite->getSegment() : nullptr;
    const int stamps[3] = {twistStampOf(segment), twistStampOf(joint), twistStampOf(m_link->getFromSite())};
    if (stamps[0] == m_segmentTimestamp && stamps[1] == m_jointTimestamp && stamps[2] == m_siteTimestamp)
        return segment ? segment->getNodeFlag(tnNode::NF_VALID) : 1;
    m_segmentTimestamp = stamps[0];
    m_jointTimestamp = stamps[1];
    m_siteTimestamp = stamps[2];
    return 0;
}
