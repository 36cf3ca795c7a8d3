// The force tree's Newton-Euler computation, its rates from recorded channels, loads and results.
#include <algorithm>
#include <cmath>

#include "InvDynamics.h"
#include "InvDynamicsKit.h"
#include "gList.h"
#include "gMatrix.h"
#include "tnArguments.h"
#include "tnChannel.h"
#include "tnDOF.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSite.h"
#include "tnSiteImp.h"

using namespace idkit;

namespace {

bool isTranslation(const double screw[6]) { return screw[0] == 0 && screw[1] == 0 && screw[2] == 0; }

}  // namespace

void InvDynamics::Compute(int mode)
{
    tnDeferredDestruction deferred;
    run(mode);
}

bool InvDynamics::computeWhole(const Handle& tree, int mode)
{
    tnDeferredDestruction deferred;
    InvDynamics* t = tree.get();
    return t && t->run(mode);
}

bool InvDynamics::run(int mode)
{
    if (!m_active)
        return true;
    GetTarnJointAngles();
    ResetSegmentMasses();
    if (mode == 2) {
        if (ReadMotionChannels() < 0)
            return false;  // the tree may be gone: nothing of it is touched
    } else {
        ResetVelocities();
    }
    SetExternalForces();
    ComputeVelocities();
    ComputeForces();
    return true;
}

void InvDynamics::GetTarnJointAngles()
{
    tnSegmentImp* root = m_active ? m_segments[1].segment.get() : nullptr;
    if (!root)
        return;
    gMatrix global;
    GetSegmentGlobal(root, &global);
    fromGMatrix(m_dynGlobal[1], global.m, 0.01);
    for (int i = 2; i <= m_nSegments; ++i) {
        const _dSegment& entry = m_segments[i];
        tnJointImp* joint = entry.nDofs > 0 ? entry.joint.get() : nullptr;
        if (!joint)
            continue;
        // Reads no more values than the set-up counted and the buffer takes.
        float values[kJointValues];
        const int have = joint->getNDOFs();
        if (have > kJointValues)
            continue;
        GetJointAngles(joint, values, 0);
        const int n = std::min(entry.nDofs, have);
        for (int k = 0; k < n; ++k) {
            _dNode& link = m_links[dofLink(entry, k)];
            link.q = isTranslation(link.jointScrew) ? values[k] / 100.0 : values[k];
        }
    }
    ResetTransformations();
}

namespace {

using Link = InvDynamics::_dNode;

// A general link's transform from its joint value: placement o DOF o child site.
void makeLink(Link& link, bool placed, bool sited)
{
    static const double origin[3] = {0, 0, 0};
    Transform& t = link.link;
    double sign = 1;
    const int axis = rotationAxis(link.jointScrew, &sign);
    if (axis >= 0) {
        if (placed)
            t = link.placement;
        else
            identityT(t);
        turnColumns(t.R, axis, std::cos(sign * link.q), std::sin(sign * link.q));
    } else {
        Transform dof;
        identityT(dof);
        dofTransform(dof, link.jointScrew, origin, link.q);
        if (placed)
            composeT(t, link.placement, dof);
        else
            t = dof;
    }
    if (sited) {
        const Transform turned = t;
        composeT(t, turned, link.childSite);
    }
}

// One link's velocity and acceleration from its parent's, for a link turning about axis K: the
// parent's vectors turned back (after undoing the shift), plus the joint's rate along its screw
// (sg e_K; 0) and the rate's cross term.
template <int K>
void turnMotion(Link& link, const Link& parent)
{
    constexpr int a = turnFirst(K), b = turnSecond(K);
    const double* pv = parent.velocity;
    const double* pa = parent.acceleration;
    double v[6], acc[6];
    if (link.kind == InvDynamics::LINK_SHIFT_TURN) {
        double dv[3], da[3];
        cross3(dv, link.placement.p, pv);
        sub3(dv, pv + 3, dv);
        cross3(da, link.placement.p, pa);
        sub3(da, pa + 3, da);
        turnBack<K>(v + 3, link.c, link.s, dv);
        turnBack<K>(acc + 3, link.c, link.s, da);
    } else {
        turnBack<K>(v + 3, link.c, link.s, pv + 3);
        turnBack<K>(acc + 3, link.c, link.s, pa + 3);
    }
    turnBack<K>(v, link.c, link.s, pv);
    turnBack<K>(acc, link.c, link.s, pa);
    const double sg = link.linkScrew[K], qs = sg * link.qd;
    v[K] += qs;
    acc[a] += qs * v[b];
    acc[b] -= qs * v[a];
    acc[3 + a] += qs * v[3 + b];
    acc[3 + b] -= qs * v[3 + a];
    acc[K] += sg * link.qdd;
    copy6(link.velocity, v);
    copy6(link.acceleration, acc);
}

void generalMotion(Link& link, const Link& parent)
{
    double v[6], acc[6], vj[6], aj[6], c[6];
    scale6(vj, link.qd, link.linkScrew);
    scale6(aj, link.qdd, link.linkScrew);
    applyXinv(v, link.link, parent.velocity);
    add6(v, v, vj);
    applyXinv(acc, link.link, parent.acceleration);
    crm6(c, v, vj);
    add6(acc, acc, c);
    add6(acc, acc, aj);
    copy6(link.velocity, v);
    copy6(link.acceleration, acc);
}

// into += X(T) f for a link turning about axis K, T = shift o turn. Works on locals and adds
// once, so that no wide load reads narrow stores just made.
template <int K>
[[gnu::always_inline]] inline void addTurnForce(double into[6], const Link& link, const double f[6])
{
    double o[6];
    turnAbout<K>(o, link.c, link.s, f);
    turnAbout<K>(o + 3, link.c, link.s, f + 3);
    if (link.kind == InvDynamics::LINK_SHIFT_TURN) {
        double m[3];
        cross3(m, link.placement.p, o);
        add3(o + 3, o + 3, m);
    }
    add6(into, into, o);
}

// into += X(T) f for the link's transform T; inlined, so that a carried force stays in registers.
[[gnu::always_inline]] inline void addLinkForce(double into[6], const Link& link, const double f[6])
{
    if (link.kind == InvDynamics::LINK_GENERAL) {
        double o[6];
        applyX(o, link.link, f);
        add6(into, into, o);
    } else if (link.axis == 0) {
        addTurnForce<0>(into, link, f);
    } else if (link.axis == 1) {
        addTurnForce<1>(into, link, f);
    } else {
        addTurnForce<2>(into, link, f);
    }
}

}  // namespace

// Globals are composed from the root's along the link transforms, so that torques depend only on
// joint values, sites and the root's placement. A turning link turns the frame's columns; only
// the body link keeps its segment's global.
void InvDynamics::ResetTransformations()
{
    if (m_nSegments < 1)
        return;
    m_links[1].global = m_dynGlobal[1];
    for (int i = 2; i <= m_nSegments; ++i) {
        const _dSegment& entry = m_segments[i];
        const Transform& above = m_dynGlobal[entry.parent];
        Transform& G = m_dynGlobal[i];
        for (int L = entry.firstLink; L <= entry.bodyLink; ++L) {
            _dNode& link = m_links[L];
            const bool first = L == entry.firstLink;
            if (link.kind == LINK_GENERAL) {
                makeLink(link, first && link.placementFlag, L == entry.bodyLink && link.childSiteFlag);
                if (first) {
                    composeT(G, above, link.link);
                } else {
                    const Transform before = G;
                    composeT(G, before, link.link);
                }
                continue;
            }
            const double t = link.jointScrew[link.axis] * link.q;
            link.c = std::cos(t);
            link.s = std::sin(t);
            if (first) {
                copy33(G.R, above.R);
                copy3(G.p, above.p);
                if (link.kind == LINK_SHIFT_TURN) {
                    double shift[3];
                    mulv33(shift, above.R, link.placement.p);
                    add3(G.p, G.p, shift);
                }
            }
            turnColumns(G.R, link.axis, link.c, link.s);
        }
        // The segment's own global: its origin lies the joint site's offset back from the frame's.
        Transform& global = m_links[entry.bodyLink].global;
        double shift[3];
        copy33(global.R, G.R);
        mulv33(shift, G.R, &m_siteOffset[3 * i]);
        sub3(global.p, G.p, shift);
    }
}

void InvDynamics::ResetSegmentMasses()
{
    for (int i = 2; i <= m_nSegments; ++i) {
        tnSegmentImp* segment = m_segments[i].segment.get();
        tnSegPhys* phys = segment ? segment->getPhysical() : nullptr;
        if (phys)
            m_mass[i] = phys->getMass() / 1000.0;
    }
}

void InvDynamics::ResetVelocities()
{
    m_atRest = true;
    for (int L = 1; L <= m_nLinks; ++L) {
        _dNode& link = m_links[L];
        link.qd = link.qdd = 0;
        zero6(link.velocity);
        zero6(link.acceleration);
    }
}

void InvDynamics::savePosture()
{
    float* out = m_posture.data();
    float* end = out + m_posture.size();
    for (gList* node = nullptr; (node = gList::iterator(m_figure.get()->getJoints(), node));) {
        auto* joint = static_cast<tnJoint*>(node->data);
        if (out + kJointValues > end)
            break;
        if (joint->getNDOFs() <= kJointValues)
            joint->getAngles(out, 0);
        out += kJointValues;
    }
}

void InvDynamics::restorePosture()
{
    const float* in = m_posture.data();
    const float* end = in + m_posture.size();
    for (gList* node = nullptr; (node = gList::iterator(m_figure.get()->getJoints(), node));) {
        auto* joint = static_cast<tnJoint*>(node->data);
        if (in + kJointValues > end)
            break;
        if (joint->getNDOFs() > 0 && joint->getNDOFs() <= kJointValues)
            joint->setAngles(in, 0);
        in += kJointValues;
    }
}

// Each move of the time runs the host's callbacks, which may delete this tree or its parts: after
// each the tree is looked at only through a handle, and once broken not at all.
bool InvDynamics::probeRootSite(long a, double P[3][3])
{
    const Handle self(this);
    const std::string figure = m_figureName;
    const int lost = lostParts();
    const auto whole = [&self, lost] {
        InvDynamics* tree = self.get();
        return tree && tree->lostParts() == lost;
    };
    for (int f = 0; f < 3; ++f) {
        if (f > 0) {
            tnSim::SetCurrentTime(a + f, 0);
            if (!whole())
                break;
        }
        gMatrix global;
        GetSiteGlobal(m_rootSite.get(), &global);
        set3(P[f], global.m[3][0], global.m[3][1], global.m[3][2]);
    }
    // The time comes back however the probe ended; a part that went stays gone.
    tnSim::SetCurrentTime(a, 0);
    if (whole())
        return true;
    error("ERROR: the force tree of the figure '%s', or a part of it, went while the tree computed; "
          "the computation stops\n",
          figure.c_str());
    return false;
}

int InvDynamics::ReadMotionChannels()
{
    tnDeferredDestruction deferred;
    tnSiteImp* site = m_rootSite.get();
    tnFigureImp* figure = m_figure.get();
    if (!site || !figure || !m_active)
        return 0;
    if (!FindChannel(tarnchannels, site->getFullName(), site)) {
        error("Error : Could not find channel for site %s!\n", site->getName());
        return 0;
    }
    m_atRest = false;
    const float fr = frameRate;
    gMatrix location;
    figure->getLocation(location);
    savePosture();
    double P[3][3];
    if (!probeRootSite(tnSim::getCurrentTime(), P))
        return -1;
    // A posture never recorded is put back as it was.
    restorePosture();
    // The placement may destroy the figure (a root joint without a site), and with it this tree.
    const Handle self(this);
    m_figure.get()->setLocation(location);
    if (!self.get() || !tnDeferredDestruction::standing(m_figure.get()))
        return -1;  // nothing of the tree is touched
    double v[3], v2[3], acc[3];
    sub3(v, P[1], P[0]);
    scale3(v, fr, v);
    sub3(v2, P[2], P[1]);
    scale3(v2, fr, v2);
    sub3(acc, v2, v);
    scale3(acc, fr * 0.01, acc);
    scale3(v, 0.01, v);
    _dNode& root = m_links[1];
    mulTv33(root.velocity + 3, root.global.R, v);
    mulTv33(root.acceleration + 3, root.global.R, acc);
    for (int i = 2; i <= m_nSegments; ++i)
        if (!readJointRates(i))
            return 0;
    return 1;
}

int InvDynamics::readJointRates(int i)
{
    const _dSegment& entry = m_segments[i];
    tnJointImp* joint = entry.joint.get();
    if (!joint)
        return 1;
    tnChannel* channel = FindChannel(tarnchannels, joint->getFullName(), joint);
    if (!channel) {
        error("Error : Could not find channel for joint %s!\n", joint->getName());
        return 0;
    }
    float q[3][16];
    const long a = tnSim::getCurrentTime();
    bool stored = channel->getValueSize() <= sizeof(q[0]);
    for (int f = 0; f < 3 && stored; ++f)
        stored = channel->get(a + f, q[f]) != nullptr;
    const int n = std::min<int>(entry.nDofs, static_cast<int>(channel->getValueSize() / sizeof(float)));
    const double fr = frameRate;
    for (int k = 0; k < entry.nDofs; ++k) {
        _dNode& link = m_links[dofLink(entry, k)];
        link.qd = link.qdd = 0;
        if (!stored || k >= n)
            continue;
        const double unit = isTranslation(link.jointScrew) ? 0.01 : 1.0;
        link.qd = (q[1][k] - q[0][k]) * fr * unit;
        link.qdd = ((q[2][k] - q[1][k]) * fr * unit - link.qd) * fr;
    }
    return 1;
}

void InvDynamics::SetExternalForces()
{
    const float g = env ? env->getGravity() : 9.8067f;
    for (int i = 2; i <= m_nSegments; ++i) {
        _dNode& body = m_links[m_segments[i].bodyLink];
        const double w[3] = {0, -g * m_mass[i], 0};
        mulTv33(body.gravityForce, body.global.R, w);
        cross3(body.gravityForce + 3, &m_comOffset[3 * i], body.gravityForce);
        add6(body.externalForce, body.gravityForce, body.attachedForce);
    }
}

void InvDynamics::ComputeVelocities()
{
    // At rest every velocity and acceleration stays the zero ResetVelocities left.
    if (m_atRest)
        return;
    for (int L = 2; L <= m_nLinks; ++L) {
        _dNode& link = m_links[L];
        const _dNode& parent = m_links[link.parent];
        if (link.kind == LINK_GENERAL)
            generalMotion(link, parent);
        else if (link.axis == 0)
            turnMotion<0>(link, parent);
        else if (link.axis == 1)
            turnMotion<1>(link, parent);
        else
            turnMotion<2>(link, parent);
    }
}

void InvDynamics::ComputeForces()
{
    for (int L = 2; L <= m_nLinks; ++L)
        zero6(m_links[L].transmittedForce);
    // A link's first child comes right after it: its force is handed on in registers, the
    // other children's through the parent's transmitted force.
    double carried[6] = {0, 0, 0, 0, 0, 0};
    for (int L = m_nLinks; L >= 2; --L) {
        _dNode& link = m_links[L];
        double bias[6] = {0, 0, 0, 0, 0, 0};
        if (!link.massless && !m_atRest) {
            double Iv[6], c[6];
            inertiaTimes(bias, link.inertia, link.acceleration);
            inertiaTimes(Iv, link.inertia, link.velocity);
            crm6(c, link.velocity, Iv);
            add6(bias, bias, c);
        }
        copy6(link.biasForce, bias);
        double f[6];
        sub6(bias, bias, link.externalForce);
        add6(f, link.transmittedForce, carried);
        add6(f, f, bias);
        copy6(link.transmittedForce, f);
        const double* s = link.linkScrew;
        link.generalizedForce = s[3] * f[0] + s[4] * f[1] + s[5] * f[2] + s[0] * f[3] +
                                s[1] * f[4] + s[2] * f[5];
        // Every link's force climbs into its parent's frame, inside a joint as across one.
        zero6(carried);
        if (link.parent == L - 1)
            addLinkForce(carried, link, f);
        else if (link.parent >= 2)
            addLinkForce(m_links[link.parent].transmittedForce, link, f);
    }
}

void InvDynamics::GetJointTorque(tnJoint* joint, double out[])
{
    const int i = FindIDJoint(joint);
    if (!i)
        return;
    const _dSegment& entry = m_segments[i];
    if (entry.nDofs == 0) {
        out[0] = 0;
        return;
    }
    for (int k = 0; k < entry.nDofs; ++k)
        out[k] = m_links[dofLink(entry, k)].generalizedForce;
}

void InvDynamics::GetSegmentForce(tnSegment* segment, double out[3])
{
    const int i = FindIDSegment(segment);
    if (i)
        copy3(out, m_links[m_segments[i].bodyLink].transmittedForce);
}

void InvDynamics::GetSegmentExternalForce(tnSegment* segment, double out[3])
{
    const int i = FindIDSegment(segment);
    if (!i)
        return;
    // Turned back with the orientation AttachForce used: the segment's current one.
    gMatrix global;
    GetSegmentGlobal(segment, &global);
    Transform now;
    fromGMatrix(now, global.m, 0.01);
    mulv33(out, now.R, m_links[m_segments[i].bodyLink].attachedForce);
}

int InvDynamics::LocalToInertial(tnSegment* segment, double out[3], double in[3])
{
    const int i = FindIDSegment(segment);
    if (!i)
        return 0;
    mulv33(out, m_links[m_segments[i].bodyLink].global.R, in);
    return 1;
}

int InvDynamics::InertialToLocal(tnSegment* segment, double out[3], double in[3])
{
    const int i = FindIDSegment(segment);
    if (!i)
        return 0;
    mulTv33(out, m_links[m_segments[i].bodyLink].global.R, in);
    return 1;
}

void InvDynamics::AttachForce(tnSiteImp* site, double force[3])
{
    if (!tnGiven(force, "InvDynamics::AttachForce", "force") || refusesForce(site, force))
        return;
    const int i = site ? FindIDSegment(site->getSegment()) : 0;
    tnSite* jointSite = i ? m_segments[i].jointSite.get() : nullptr;
    if (!jointSite)
        return;
    double at[3], r[3], f[3];
    gMatrix location, global;
    site->getLocation(&location);
    set3(at, location.m[3][0] * 0.01, location.m[3][1] * 0.01, location.m[3][2] * 0.01);
    sub3(r, at, &m_siteOffset[3 * i]);
    // The segment's orientation now, whatever the tree's last posture update saw.
    GetSegmentGlobal(site->getSegment(), &global);
    Transform now;
    fromGMatrix(now, global.m, 0.01);
    mulTv33(f, now.R, force);
    double* attached = m_links[m_segments[i].bodyLink].attachedForce;
    double moment[3];
    cross3(moment, r, f);
    add3(attached, attached, f);
    add3(attached + 3, attached + 3, moment);
}

void InvDynamics::ClearSegmentForces(tnSegment* segment)
{
    const int i = FindIDSegment(segment);
    if (i)
        zero6(m_links[m_segments[i].bodyLink].attachedForce);
}
