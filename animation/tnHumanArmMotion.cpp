/*
 * Moves a human's hand to a goal over a span of frames and, as a second motion, switches how a
 * hand is controlled for a span and then puts the former control back. Settings come from
 * setParams or from saved text through scan, and both routes run init, which binds them to the
 * human's joints, sites and constraints. preaction then records the state that apply interpolates
 * from or that postaction restores. Calls into the human can doom the figure, so the watch is
 * asked again after them before m_human is used further.
 */
#include "tnHumanArmMotion.h"

#include "tnMessages.h"

#include "MotionValues.h"
#include "NamedType.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnEval.h"
#include "tnFigureConstraints.h"
#include "tnFinite.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnMotionSides.h"
#include "tnMotionText.h"
#include "tnHumanMotionWatch.h"
#include "tnJoint.h"
#include "tnNames.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnTypeTable.h"
#include "tnValue.h"

namespace {

constexpr int WITHOUT_WRIST = 0;

}  // namespace

// ---- arm motion ----

tnHumanArmMotion::tnHumanArmMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, ARM)
{
    m_weight = 2.0f;
    setClassWeightFunction(WF_CONSTANT);
}

int tnHumanArmMotion::setParams(int side, int baseJoint, int moveOption, tnSite* endSite,
                                gMatrix goal)
{
    // Locals are destroyed in reverse order, so this one, declared first, outlives the watch: a
    // deferred deletion runs only after the last standing() check.
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // The checks come before the first assignment, so a refused call returns 0 with side, goal and
    // the other fields as they were.
    if (!knownMotionCode(this, "side", side, sides) ||
        !knownMotionCode(this, "base joint", baseJoint, armjoints) ||
        !knownMotionCode(this, "move option", moveOption, armmoveopts, armreferences) ||
        !finiteMotionValues(this, allFinite(goal)))
        return 0;
    tnHumanMotion::setParams();
    m_side = side;
    m_moveOption = moveOption;
    m_endSite = endSite ? endSite : m_human->getPalmSite(side == 0 ? 0 : 1);
    m_baseJoint = baseJoint;
    m_goal = goal;
    // Cleared before init, which would otherwise work out an offset from the reference of an
    // earlier setup.
    m_reference = nullptr;
    init();
    if (!watch.standing())
        return 0;
    activate(1);
    return 1;
}

// Returns 1 when there is nowhere to write and 0 once the matrix is copied, so zero means success
// here.
int tnHumanArmMotion::copyOut(const gMatrix& m, gMatrix* out)
{
    if (!out)
        return 1;
    *out = m;
    return 0;
}

tnTypeTable* tnHumanArmMotion::getSideTypes() { return tnTypeTable::findTable("which_side"); }
tnTypeTable* tnHumanArmMotion::getJointTypes() { return tnTypeTable::findTable("arm_joints"); }
tnTypeTable* tnHumanArmMotion::getArmRefTypes() { return tnTypeTable::findTable("arm_references"); }
tnTypeTable* tnHumanArmMotion::getArmMoveOpts() { return tnTypeTable::findTable("arm_move_options"); }

// Can run again on the same motion: a constraint is made only while there is none, but its end
// site, start joint, offset and description are renewed from the current fields.
int tnHumanArmMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!m_endSite.get())
        m_endSite = m_human->getPalmSite(m_side == 0 ? 0 : 1);
    // The base joint decides how much of the body joins the reach: from the waist for ARM_WAIST,
    // otherwise from the shoulder of m_side.
    tnJoint* start = m_baseJoint == tnHuman::ARM_WAIST ? m_human->getWaistJoint()
                                                       : m_human->getShoulderJoint(m_side);
    if (!m_constraint.get() && m_endSite.get()) {
        m_constraint = makeOwnConstraint(m_endSite.get(), "hand_motion");
        if (m_constraint.get()) {
            m_constraint.get()->setObjectiveTypes(tnConstraint::align_frame, tnConstraint::point_to_point);
            m_constraint.get()->setPriority(1);
        }
    }
    if (m_constraint.get()) {
        m_constraint.get()->setEndEffectorSite(m_endSite.get());
        m_constraint.get()->setStartJoint(start);
    }
    dropGoneReference();
    // The goal is kept relative to the reference, as goal times the inverse of the reference's
    // global matrix. apply multiplies by the current global matrix, so an unmoved reference gives
    // the goal again and a turned one turns the hand with it.
    if (m_reference.get()) {
        gMatrix inverse = globalOf(m_reference.get());
        inverse.inverse();
        m_offset = m_goal;
        m_offset.mult(inverse);
        m_ride = m_goal;
    }
    if (m_constraint.get())
        ConstraintJoints(m_constraint.get(), start);
    description("%s [%.1f]", nameOf(m_side, sides), m_weight);
    return tnHumanMotion::init();
}

// Walks from the end site to its segment, that segment's root site and the joint there; a missing
// link gives null, and preaction then freezes nothing.
tnJoint* tnHumanArmMotion::wristJoint() const
{
    tnSegment* hand = m_endSite.get() ? m_endSite.get()->getSegment() : nullptr;
    tnSite* root = hand ? hand->getRootSite() : nullptr;
    return root ? root->getRootJoint() : nullptr;
}

// Turns a motion whose reference was deleted into one with a fixed goal. The orientation comes
// from m_ride, the last one apply worked out, while the translation stays that of m_goal.
void tnHumanArmMotion::dropGoneReference()
{
    if (!m_reference.gone())
        return;
    warning("motion %s: its reference segment was deleted; the goal stays where it last was\n",
            getName() ? getName() : "");
    m_reference.reset();
    const gVector at = m_goal.getTranslation();
    m_goal = m_ride;
    m_goal.setTranslation(at);
}

// Releases the arm from its current control so that the motion's constraint can lead it, then
// records the end site's transform as the start for apply.
int tnHumanArmMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    dropGoneReference();
    SetConstraintStatus(ownConstraint(m_constraint), 1);
    if (!watch.standing())
        return 0;
    m_human->setArmControl(sideOf(m_side), tnHuman::ARM_RELEASE,
                           static_cast<tnHuman::armJoint>(m_baseJoint), nullptr, nullptr);
    if (!watch.standing())
        return 0;
    m_start = globalOf(m_endSite.get());
    if (m_moveOption == WITHOUT_WRIST) {
        m_frozen = wristJoint();
        if (m_frozen.get())
            m_frozen.get()->setFrozen(1);
    }
    return 1;
}

int tnHumanArmMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    dropGoneReference();
    // With no constraint to drive, the frame is skipped and still counts as done, unless the
    // figure no longer stands.
    if (!ownConstraint(m_constraint))
        return watch.standing() ? 1 : 0;
    SetConstraintStatus(m_constraint.get(), 1);
    const float f = timeFraction(frame);
    const float v = velocitycontrol(getVelocityControl(), f);
    // The hand turns on an accelerating profile whatever the velocity control.
    const float a = velocitycontrol(VC_ACCELERATE, f);
    gMatrix toward = m_goal;
    if (m_reference.get()) {
        toward = m_offset;
        toward.mult(globalOf(m_reference.get()));
        m_ride = toward;
    }
    // Rotation and translation run on separate curves: interpolate turns the hand by a, then row 3
    // is overwritten with a straight-line position by v. A start x of 10, a goal x of 30 and v of
    // 0.25 give 15.
    gMatrix target = interpolate(m_start, toward, a);
    for (int c = 0; c < 3; ++c)
        target.m[3][c] = m_start.m[3][c] + v * (m_goal.m[3][c] - m_start.m[3][c]);
    holdWeighted(m_constraint.get(), target, f);
    return 1;
}

int tnHumanArmMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    SetConstraintStatus(m_constraint.get(), 0);
    m_human->setArmControl(sideOf(m_side), tnHuman::ARM_RELEASE, tnHuman::ARM_SHOULDER, nullptr,
                           nullptr);
    if (!watch.standing())
        return 0;
    // The joint remembered by preaction is unfrozen rather than a fresh wristJoint() result, so an
    // end site changed meanwhile cannot leave the first joint frozen.
    if (m_frozen.get())
        m_frozen.get()->setFrozen(0);
    m_frozen = nullptr;
    return 1;
}

// The order written here is the order scan reads. A gone reference is dropped first, so the text
// says no and carries the goal adjusted for it.
int tnHumanArmMotion::sprint(char** cursor)
{
    dropGoneReference();
    writeName(cursor, m_side, sides);
    writeName(cursor, m_moveOption, armmoveopts, armreferences);
    writeSite(cursor, m_endSite.get());
    RecordArgumentTransform(cursor, &m_goal);
    if (m_reference.get()) {
        RecordArgumentQuoteString(cursor, "yes");
        writeSegment(cursor, m_reference.get());
    } else {
        RecordArgumentQuoteString(cursor, "no");
    }
    RecordArgumentFloat(cursor, m_weight);
    RecordArgumentInt(cursor, m_baseJoint);
    return 1;
}

int tnHumanArmMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readName(&list, &m_side, sides);
    readName(&list, &m_moveOption, armmoveopts, armreferences);
    readSite(&list, &m_endSite);
    readMatrix(&list, &m_goal);
    if (GetString(&list) == "yes")
        readSegment(&list, &m_reference);
    readFloat(&list, &m_weight);
    // The base joint is the last entry and an optional one: text that ends after the weight gets
    // 0, not the value held before.
    m_baseJoint = 0;
    if (hasMore(list))
        readInt(&list, &m_baseJoint);
    return init();
}

// ---- arm control motion ----

tnHumanArmControlMotion::tnHumanArmControlMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, ARM_CONTROL)
{
    setVelocityControl(VC_UNSHAPED);
}

int tnHumanArmControlMotion::setParams(int side, int type, int startJoint, tnNode* reference)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!knownMotionCode(this, "side", side, whichside) ||
        !knownMotionCode(this, "hand control", type, hand_types, old_hand_types) ||
        !knownMotionCode(this, "start joint", startJoint, armjoints))
        return 0;
    tnHumanMotion::setParams();
    m_side = side;
    m_type = type;
    // The reference arrives as a general node; one of the wrong kind becomes null through the
    // cast, and other control types ignore the argument.
    if (type == tnHuman::ARM_HOLD_REL_OBJECT)
        m_refSegment = dynamic_cast<tnSegment*>(reference);
    else if (type == tnHuman::ARM_SITE)
        m_refSite = dynamic_cast<tnSite*>(reference);
    if (type != tnHuman::ARM_RELEASE)
        m_startJoint = startJoint;
    return init();
}

tnNode* tnHumanArmControlMotion::getRef() const
{
    if (m_type == tnHuman::ARM_SITE)
        return m_refSite.get();
    return m_refSegment.get();
}

tnTypeTable* tnHumanArmControlMotion::getSideTypes() { return tnTypeTable::findTable("which_side"); }
tnTypeTable* tnHumanArmControlMotion::getHandTypes() { return tnTypeTable::findTable("hand_types"); }
tnTypeTable* tnHumanArmControlMotion::getArmJointTypes() { return tnTypeTable::findTable("arm_joints"); }

int tnHumanArmControlMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // Sides 0 and 1 select one hand and 2 selects both; an unselected slot is cleared so nothing
    // stays from an earlier side.
    m_constraints[0] = m_side == 0 || m_side == 2 ? m_human->getHandConstraint(0) : nullptr;
    m_constraints[1] = m_side == 1 || m_side == 2 ? m_human->getHandConstraint(1) : nullptr;
    tnNode* reference = nullptr;
    if (m_type == tnHuman::ARM_HOLD_REL_OBJECT)
        reference = m_refSegment.get();
    else if (m_type == tnHuman::ARM_SITE)
        reference = m_refSite.get();
    for (int s = 0; s < 2; ++s)
        if (drives(s) && reference)
            m_refs[s] = reference;
    description("hand: %s", nameOf(m_type, hand_types, old_hand_types));
    return tnHumanMotion::init();
}

int tnHumanArmControlMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // The current type, base joint and goal object of a driven side are recorded before
    // SetHandControl replaces them, so that postaction can hand them back.
    for (int s = 0; s < 2; ++s) {
        if (!drives(s))
            continue;
        // One recorded control serves both sides; the right side's is the one kept.
        m_recordedType = m_human->getArmControlType(s);
        m_recordedJoint = m_human->getArmControlBase(s);
        tnConstraint* hand = m_human->getHandConstraint(s);
        m_recordedGoal[s] = nullptr;
        if (hand && hand->getGoalType() == tnValue::V_SITE)
            m_recordedGoal[s] = hand->getGoalSite();
        else if (hand && hand->getGoalType() == tnValue::V_SEGMENT)
            m_recordedGoal[s] = hand->getGoalSegment();
        SetHandControl(figureImp(), m_type, s, m_startJoint, m_refs[s].get());
        if (!watch.standing())
            return 0;
    }
    return 1;
}

int tnHumanArmControlMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    for (int s = 0; s < 2; ++s) {
        if (!drives(s))
            continue;
        // The recorded goal is offered as both segment and site; the cast that does not fit the
        // node gives null, so setArmControl sees the kind that was recorded.
        m_human->setArmControl(sideOf(s), static_cast<tnHuman::armCtrlType>(m_recordedType),
                               static_cast<tnHuman::armJoint>(m_recordedJoint),
                               dynamic_cast<tnSegment*>(m_recordedGoal[s].get()),
                               dynamic_cast<tnSite*>(m_recordedGoal[s].get()));
        if (!watch.standing())
            return 0;
    }
    return 1;
}

int tnHumanArmControlMotion::sprint(char** cursor)
{
    writeName(cursor, m_side, whichside);
    writeName(cursor, m_type, hand_types, old_hand_types);
    if (m_type == tnHuman::ARM_HOLD_REL_OBJECT)
        writeSegment(cursor, m_refSegment.get());
    else if (m_type == tnHuman::ARM_SITE)
        writeSite(cursor, m_refSite.get());
    writeName(cursor, m_startJoint, armjoints);
    return 1;
}

// The control type has to be read before the reference, since it tells whether a segment, a site
// or nothing follows, just as sprint wrote it.
int tnHumanArmControlMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readName(&list, &m_side, whichside);
    readName(&list, &m_type, hand_types, old_hand_types);
    if (m_type == tnHuman::ARM_HOLD_REL_OBJECT)
        readSegment(&list, &m_refSegment);
    else if (m_type == tnHuman::ARM_SITE)
        readSite(&list, &m_refSite);
    readName(&list, &m_startJoint, armjoints);
    return init();
}
