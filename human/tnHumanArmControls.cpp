// What each hand of a human does, where its arm chain starts, and the shoulder angles.
#include <cmath>
#include <vector>

#include "tnAngleUnits.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnFigureConstraints.h"
#include "tnGroupJoints.h"
#include "tnHumanFinite.h"
#include "tnHumanImp.h"
#include "tnHumanSides.h"
#include "tnHumanSymmetry.h"
#include "tnJointImp.h"
#include "tnPy.h"
#include "tnPyImp.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSpine.h"

namespace {

// Null for a missing shoulder and for a joint that is not a tnJointImp, so callers test only the
// group.
tnGroupJoints* shoulderGroup(tnJoint* shoulder)
{
    auto* joint = dynamic_cast<tnJointImp*>(shoulder);
    return joint ? joint->getGroup() : nullptr;
}

// The fixed reach of a hand to its knee: the palm turned to rest on the knee.
gMatrix kneeReach(int side)
{
    gMatrix m;
    // The second and third angles differ in size between the sides, so neither reach can be
    // derived from the other by changing signs.
    if (side == tnHuman::LEFT)
        xyztomatrix(m.m, -3.1415925f, -0.92502445f, 1.8325957f);
    else
        xyztomatrix(m.m, 3.1415925f, -1.2217305f, 1.2217305f);
    return m;
}

}  // namespace

// Checks everything it can first, then moves the start of the arm's chain if the base changed,
// sets the hand constraint's goal for the type, and records the type last. Returns the hand's
// constraint, or null when the request is refused.
tnConstraint* tnHuman::setArmControl(sides side, armCtrlType type, armJoint base,
                                     tnSegment* reference, tnSite* goal)
{
    const int s = pick(side);
    const int previous = getArmControlType(s);
    const Side& d = m_side[s];
    // 6 is no control: the constraint is only switched on.
    if ((type != 6 && !acceptCode(this, "set its arm control", type, hand_types, old_hand_types)) ||
        !acceptCode(this, "set its arm control", base, armjoints))
        return nullptr;
    // The parts needed depend on the request: a human without a knee can still hold its hips.
    // These tests come before the first change, so a refusal here leaves the arm as it was.
    if (!canRun("set its arm control", {&d.hand, &d.shoulder, &d.palm}) ||
        (base == ARM_WAIST && !canRun("set its arm control", {&m_waist})) ||
        (type == ARM_HIPS && !canRun("set its arm control", {&d.hipHandle})) ||
        (type == ARM_KNEES && !canRun("set its arm control", {&d.knee})))
        return nullptr;
    tnConstraint* c = d.hand.get();
    tnJoint* shoulder = d.shoulder.get();
    // Must use the type read on entry, since the stored one is overwritten below.
    if (previous == ARM_FOLLOW_OPPOSITE && type != ARM_FOLLOW_OPPOSITE)
        tnHumanSymmetry::stop(this, tnHumanSymmetry::arm);
    // The chain is set to start exactly at the joint: setStartJoint would widen a start inside
    // the shoulder group past the spine group to the waist, and the base could not be told apart.
    if (base == ARM_WAIST && c->getStartJoint() != m_waist.get()) {
        // Reached only when the chain starts elsewhere, so repeating a call with the same base
        // leaves the torso control alone. A real move to the waist replaces it with holding the
        // orientation, and a move back to the shoulder releases it.
        ConstraintJoints(c, m_waist.get());
        UnbindSpineNeck(m_spine);
        setTorsoControl(TORSO_HOLD_ORIENTATION);
        DeleteConstraintSets();
    } else if (base == ARM_SHOULDER && c->getStartJoint() != shoulder) {
        ConstraintJoints(c, shoulder);
        DeleteConstraintSets();
        setTorsoControl(TORSO_RELEASE);
    }
    if (type != ARM_RELEASE && type != ARM_FOLLOW_OPPOSITE) {
        SetConstraintStatus(c, 1);
        gMatrix hand;
        // Where the palm is now, taken before any goal changes; the holds relative to an object or
        // the world use it as their goal, so the hand stays put.
        m_side[s].palm.get()->getGlobal(hand);
        switch (type) {
        case ARM_HIPS:
            c->setEndEffectorSite(m_side[s].palm.get());
            c->setGoalSite(m_side[s].hipHandle.get());
            SetConstraintDisplacement(c, nullptr);
            // The end effector may just have changed, so the chain is set again from the same
            // start joint, which keeps the base.
            ConstraintJoints(c, c->getStartJoint());
            DeleteConstraintSets();
            break;
        case ARM_KNEES: {
            c->setGoalSite(m_side[s].knee.get()->site(1));
            gMatrix reach = kneeReach(s);
            SetConstraintDisplacement(c, &reach);
            break;
        }
        case ARM_HOLD_REL_HUMAN:
            SetConstraintDisplacement(c, nullptr);
            c->setGoalTransform(nullptr);
            break;
        case ARM_HOLD_REL_OBJECT:
            if (!reference)
                return nullptr;
            c->setGoalRelativeSegment(reference, &hand);
            break;
        case ARM_SITE:
            if (!goal)
                return nullptr;
            c->setGoalSite(goal);
            SetConstraintDisplacement(c, nullptr);
            break;
        case ARM_HOLD_REL_WORLD:
            // Without a scene there is no world segment to hold to, and the goal stays as it was.
            if (env)
                c->setGoalRelativeSegment(env->getWorld(), &hand);
            break;
        default:
            break;
        }
    } else {
        SetConstraintStatus(c, 0);
    }
    if (type == ARM_FOLLOW_OPPOSITE) {
        const int other = 1 - s;
        // Two arms following each other would have no leader, so the other one is released first,
        // keeping its own base. The nested call asks for a release and so cannot recurse again.
        if (getArmControlType(other) == ARM_FOLLOW_OPPOSITE)
            setArmControl(static_cast<sides>(other), ARM_RELEASE,
                          static_cast<armJoint>(getArmControlBase(other)), nullptr, nullptr);
        // Stored before the symmetry starts, so that anything reading the type meanwhile already
        // sees this arm as following.
        setField(m_sideWord[s], 0, 4, type);
        tnHumanSymmetry::start(this, tnHumanSymmetry::arm, static_cast<sides>(s));
    }
    // The field is four bits wide at shift 0, so a type code must stay within 0 to 15.
    setField(m_sideWord[s], 0, 4, type);
    return c;
}

// The base is not stored but read from the chain's start joint: anything other than the waist
// counts as the shoulder. Testing m_waist first keeps a null start from matching a missing waist.
int tnHuman::getArmControlBase(int side) const
{
    tnConstraint* c = m_side[pick(side)].hand.get();
    return c && m_waist.get() && c->getStartJoint() == m_waist.get() ? ARM_WAIST : ARM_SHOULDER;
}

tnSegment* tnHuman::getArmControlRef(int side) const
{
    tnConstraint* c = m_side[pick(side)].hand.get();
    return c && getArmControlType(side) == ARM_HOLD_REL_OBJECT ? c->getGoalSegment() : nullptr;
}

// Releasing an arm only switches its constraint off and leaves the goal site in place, so the type
// decides whether that site still means anything.
tnSite* tnHuman::getArmControlGoal(int side) const
{
    tnConstraint* c = m_side[pick(side)].hand.get();
    const int type = getArmControlType(side);
    if (!c || (type != ARM_HIPS && type != ARM_KNEES && type != ARM_SITE))
        return nullptr;
    return c->getGoalSite();
}

// On failure the result is 0 and angles is untouched.
int tnHuman::getShoulderAngles(int side, gVector& angles) const
{
    if (!knownSide(side))
        return 0;
    tnGroupJoints* group = shoulderGroup(m_side[side].shoulder.get());
    const float* q = group ? group->getParameters() : nullptr;
    if (!q || group->getParameterCount() < 3)
        return 0;
    angles = gVector(q[0], q[1], q[2]);
    return 1;
}

namespace {

int shoulderLimits(tnJoint* shoulder, gVector& out, bool upper)
{
    tnGroupJoints* group = shoulderGroup(shoulder);
    if (!group)
        return 0;
    // Starts from the caller's values, and an axis without limits keeps them. With (5, 5, 5)
    // passed in and only axis 1 limited to -1..2, the upper limits come out as (5, 2, 5), still
    // with result 1.
    gVector limits = out;
    for (int k = 0; k < 3; ++k) {
        float low = limits[k], high = limits[k];
        if (GetGroupLimits(group, &low, &high, k))
            limits[k] = upper ? high : low;
    }
    out = limits;
    return 1;
}

constexpr float kHalfPiBelow = 1.5707963f;  // one float below the nearest to pi / 2
constexpr float kQuarterPi = 0.7853982f;

// The member joint's angles read again as the equivalent triple nearest its range: a first angle
// beyond a right angle is turned half round.
bool equivalentTriple(tnJoint* member, float chosen[3])
{
    float lo[3], hi[3], a[3];
    member->getLowerLimits(lo, 0);
    member->getUpperLimits(hi, 0);
    member->getAngles(a, 0);
    // The result says whether the triple needs replacing; chosen is filled either way.
    bool out = std::fabs(a[0]) > kHalfPiBelow;
    for (int k = 0; k < 3; ++k)
        out = out || a[k] < lo[k] || a[k] > hi[k];
    const float b[3] = {a[0] - kPi, kPi - a[1], a[2] - kPi};
    const float c[3] = {a[0] + kPi, kPi - a[1], a[2] - kPi};
    const float A = std::fabs(a[0]), B = std::fabs(b[0]), C = std::fabs(c[0]);
    const float* pick = b;
    // b is the usual choice: a first angle of 2.0 gives b -1.14 and c 5.14, so b wins. At 0.5, b
    // is -2.64, more than a quarter pi larger, so a stays. At -3.0, b is -6.14 and c 0.14, so c
    // wins; it must be smaller than a by more than a right angle, which takes a first angle below
    // about -2.36.
    if (A + kQuarterPi < B || C + kQuarterPi < B)
        pick = C < A - kHalfPiBelow ? c : a;
    for (int k = 0; k < 3; ++k)
        chosen[k] = pick[k];
    return out;
}

}  // namespace

int tnHuman::getShoulderUpperLimits(int side, gVector& limits) const
{
    return knownSide(side) ? shoulderLimits(m_side[side].shoulder.get(), limits, true) : 0;
}

int tnHuman::getShoulderLowerLimits(int side, gVector& limits) const
{
    return knownSide(side) ? shoulderLimits(m_side[side].shoulder.get(), limits, false) : 0;
}

int tnHuman::setShoulderAngles(int side, const gVector& angles)
{
    if (!knownSide(side))
        return 0;
    tnGroupJoints* group = shoulderGroup(m_side[side].shoulder.get());
    float* q = group ? group->getParameters() : nullptr;
    if (!q || group->getParameterCount() < 3)
        return 0;
    // The test runs on a copy holding all the group's parameters, because q points at the live
    // ones and a refused value must not reach them.
    std::vector<float> wanted(q, q + group->getParameterCount());
    for (int k = 0; k < 3; ++k)
        wanted[k] = angles[k];
    if (!acceptFinite(this, "set its shoulder angles",
                      allFinite(angles) && group->drivesFinite(wanted.data())))
        return 0;
    DeleteConstraintSets();
    for (int k = 0; k < 3; ++k)
        q[k] = angles[k];
    // Carries the new parameters to the member joints, so the first member's angles can be read
    // back below.
    UpdateGroup(group);
    tnGroupJoints::Member* first = group->getMember(0);
    tnJoint* joint = first ? first->joint.get() : nullptr;
    if (joint) {
        float chosen[3];
        if (equivalentTriple(joint, chosen)) {
            joint->setAngles(chosen, 0);
            // The member was set directly rather than through the group, so the group is marked
            // valid again.
            SetGroupValid(group, 1);
        }
    }
    return 1;
}

// The figure's name reaches the script as a value, never as code text, so that no figure name can
// change what is run.
gVector* tnHuman::synchShoulderAngles(int side)
{
    tnDeferredDestruction deferred;
    if (!m_figure || !m_figure->getName())
        return nullptr;
    if (tnPyImp::Set_Global("__main__", "_tarn_shoulder_figure", "s", m_figure->getName()) != 0)
        return nullptr;
    // The script finds the figure by the name just stored, as an attribute of the scene. Any side
    // other than RIGHT solves the left shoulder.
    return tnPy::evalToVector(side == RIGHT
                                  ? "getattr(scene, _tarn_shoulder_figure).SolveShoulder('right')"
                                  : "getattr(scene, _tarn_shoulder_figure).SolveShoulder('left')");
}
