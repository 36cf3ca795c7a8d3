// Leg motions: a foot to a goal, the foot and knee controls for a span, and a heel raised or
// flattened.
#include "tnHumanFootMotion.h"

#include "MotionValues.h"
#include "NamedType.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureConstraints.h"
#include "tnFinite.h"
#include "tnHuman.h"
#include "tnMotionSides.h"
#include "tnHumanMotionWatch.h"
#include "tnMotionText.h"
#include "tnNames.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnValue.h"

namespace {

// The goal object of a constraint whose goal is a site or a segment, else null.
tnSegment* goalObject(tnConstraint* c)
{
    if (!c)
        return nullptr;
    const int kind = c->getGoalType();
    if (kind == tnValue::V_SITE || kind == tnValue::V_SEGMENT)
        return c->getGoalSegment();
    return nullptr;
}

}  // namespace

// ---- foot ----

tnHumanFootMotion::tnHumanFootMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, FOOT)
{
}

int tnHumanFootMotion::setParams(int side, gMatrix goal)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!knownMotionCode(this, "side", side, whichside) ||
        !finiteMotionValues(this, allFinite(goal)))
        return 0;
    tnHumanMotion::setParams();
    m_side = side;
    m_goal = goal;
    activate(1);
    m_humanFoot = nullptr;
    init();
    return watch.standing() ? 1 : 0;
}

int tnHumanFootMotion::getGoal(gMatrix* goal) const
{
    if (!goal)
        return 0;
    *goal = m_goal;
    return 1;
}

const NamedType* tnHumanFootMotion::getSideTypes() { return sides; }

// Standing on the foot that moves hands the support to the other foot. False when the human
// refused it; the caller asks its watch whether the figure goes.
bool tnHumanFootMotion::handOverSupport()
{
    const int support = m_human->getSupport();
    if (m_side == 0 && support == tnHuman::LEFT_FOOT)
        return m_human->setSupport(tnHuman::RIGHT_FOOT) != 0;
    if (m_side == 1 && support == tnHuman::RIGHT_FOOT)
        return m_human->setSupport(tnHuman::LEFT_FOOT) != 0;
    return true;
}

int tnHumanFootMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnConstraint* foot = m_human->setFootControl(sideOf(m_side), tnHuman::FOOT_HOLD_REL_HUMAN, nullptr);
    if (!watch.standing())
        return 0;
    m_humanFoot = foot;
    if (m_human->getBalanceControlType() == tnHuman::RELEASE_BALANCE) {
        m_endSite = m_human->getFootDistalSite(m_side);
    } else {
        m_endSite = m_human->getToesSite(m_side);
        if (!handOverSupport() || !watch.standing())
            return 0;
    }
    if (m_constraint.get())
        m_constraint.get()->setEndEffectorSite(m_endSite.get());
    else
        m_constraint = makeOwnConstraint(m_endSite.get(), "foot");
    if (m_manip && m_constraint.get())
        m_constraint.get()->setEndEffectorSite(m_endSite.get());
    return tnHumanMotion::init();
}

int tnHumanFootMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!handOverSupport())
        return watch.standing() ? 1 : 0;
    if (m_endSite.get())
        m_start = globalOf(m_endSite.get());
    return 1;
}

int tnHumanFootMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!ownConstraint(m_constraint))
        return watch.standing() ? 1 : 0;
    SetConstraintStatus(m_constraint.get(), 1);
    SetConstraintStatus(m_humanFoot.get(), 0);
    const float f = timeFraction(frame);
    const float v = velocitycontrol(getVelocityControl(), f);
    // The orientation follows f squared whatever the velocity control.
    gMatrix target = interpolate(m_start, m_goal, velocitycontrol(1, f));
    for (int k = 0; k < 3; ++k)
        target.m[3][k] = m_start.m[3][k] + v * (m_goal.m[3][k] - m_start.m[3][k]);
    holdWeighted(m_constraint.get(), target, f);
    return 1;
}

int tnHumanFootMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    SetConstraintStatus(m_constraint.get(), 0);
    SetConstraintStatus(m_humanFoot.get(), 1);
    m_human->setFootControl(sideOf(m_side), tnHuman::FOOT_HOLD_REL_HUMAN, nullptr);
    if (!watch.standing())
        return 0;
    if (m_humanFoot.get())
        SetHoldConstraint(m_humanFoot.get(), nullptr);
    return 1;
}

int tnHumanFootMotion::sprint(char** cursor)
{
    RecordArgumentTransform(cursor, &m_goal);
    RecordArgumentInt(cursor, m_side);
    RecordArgumentFloat(cursor, m_weight);
    return 1;
}

int tnHumanFootMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readMatrix(&list, &m_goal);
    float side = static_cast<float>(m_side);
    if (readFloat(&list, &side))
        m_side = static_cast<int>(side);
    readFloat(&list, &m_weight);
    return init();
}

// ---- foot control ----

tnHumanFootControlMotion::tnHumanFootControlMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, FOOT_CONTROL)
{
    setVelocityControl(VC_UNSHAPED);
}

int tnHumanFootControlMotion::setParams(int side, int type, tnSegment* reference)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!knownMotionCode(this, "side", side, whichside) ||
        !knownMotionCode(this, "foot control", type, foot_controls, old_foot_controls))
        return 0;
    tnHumanMotion::setParams();
    m_side = side;
    m_type = type;
    m_reference = reference;
    return init();
}

tnSegment* tnHumanFootControlMotion::getRef() const
{
    return drives(0) ? m_sideRef[0].get() : m_sideRef[1].get();
}

int tnHumanFootControlMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    const bool seated = m_human->getSupport() == tnHuman::SEATED;
    for (int side = 0; side < 2; ++side) {
        m_constraint[side] = nullptr;
        if (drives(side))
            m_constraint[side] =
                seated ? m_human->getSoleConstraint(side) : m_human->getFootConstraint(side);
        if (m_type == tnHuman::FOOT_HOLD_REL_OBJECT && drives(side))
            m_sideRef[side] = m_reference.get();
    }
    const char* name = TypeName(m_type, foot_controls);
    description("foot: %s", name ? name : "");
    return tnHumanMotion::init();
}

// One recorded type serves both sides: with both feet it is the right foot's.
int tnHumanFootControlMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    for (int side = 0; side < 2; ++side) {
        if (!drives(side))
            continue;
        m_recordedType = m_human->getFootControlType(side);
        m_recordedGoal[side] = goalObject(m_constraint[side].get());
        m_human->setFootControl(sideOf(side), static_cast<tnHuman::footCtrlType>(m_type),
                                m_sideRef[side].get());
        if (!watch.standing())
            return 0;
    }
    return 1;
}

int tnHumanFootControlMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    for (int side = 0; side < 2; ++side) {
        if (!drives(side))
            continue;
        m_human->setFootControl(sideOf(side), static_cast<tnHuman::footCtrlType>(m_recordedType),
                                m_recordedGoal[side].get());
        if (!watch.standing())
            return 0;
    }
    return 1;
}

int tnHumanFootControlMotion::sprint(char** cursor)
{
    writeName(cursor, m_side, whichside);
    writeName(cursor, m_type, foot_controls, old_foot_controls);
    if (m_type == tnHuman::FOOT_HOLD_REL_OBJECT)
        writeSegment(cursor, m_reference.get());
    return 1;
}

int tnHumanFootControlMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readName(&list, &m_side, whichside);
    readName(&list, &m_type, foot_controls, old_foot_controls);
    if (m_type == tnHuman::FOOT_HOLD_REL_OBJECT)
        readSegment(&list, &m_reference);
    return init();
}

// ---- knee control ----

tnHumanKneeControlMotion::tnHumanKneeControlMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, KNEE_CONTROL)
{
    setVelocityControl(VC_UNSHAPED);
}

int tnHumanKneeControlMotion::setParams(int side, int type)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!knownMotionCode(this, "side", side, whichside) ||
        !knownMotionCode(this, "knee control", type, knee_controls, old_knee_controls))
        return 0;
    tnHumanMotion::setParams();
    m_side = side;
    m_type = type;
    return init();
}

int tnHumanKneeControlMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    m_knee[0] = (m_side == 0 || m_side == 2) ? m_human->getKneeRestConstraint(0) : nullptr;
    m_knee[1] = (m_side == 1 || m_side == 2) ? m_human->getKneeRestConstraint(1) : nullptr;
    const char* name = TypeName(m_type, knee_controls);
    description("knee: %s", name ? name : "");
    return tnHumanMotion::init();
}

int tnHumanKneeControlMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    for (int side = 0; side < 2; ++side)
        m_recorded[side] = m_human->getKneeControlType(side);
    for (int side = 0; side < 2; ++side) {
        if (m_knee[side].get())
            m_human->setKneeControl(sideOf(side), static_cast<tnHuman::kneeCtrlType>(m_type));
        if (!watch.standing())
            return 0;
    }
    return 1;
}

int tnHumanKneeControlMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    for (int side = 0; side < 2; ++side) {
        if (m_knee[side].get())
            m_human->setKneeControl(sideOf(side),
                                    static_cast<tnHuman::kneeCtrlType>(m_recorded[side]));
        if (!watch.standing())
            return 0;
    }
    return 1;
}

int tnHumanKneeControlMotion::sprint(char** cursor)
{
    writeName(cursor, m_side, whichside);
    writeName(cursor, m_type, knee_controls, old_knee_controls);
    return 1;
}

int tnHumanKneeControlMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readName(&list, &m_side, whichside);
    readName(&list, &m_type, knee_controls, old_knee_controls);
    return init();
}

// ---- heel ----

tnHumanHeelMotion::tnHumanHeelMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, HEEL)
{
    setClassWeightFunction(WF_DECAY);
}

int tnHumanHeelMotion::setParams(int side, float height, float heelWeight)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!knownMotionCode(this, "side", side, sides) ||
        !finiteMotionValues(this, std::isfinite(height) && std::isfinite(heelWeight)))
        return 0;
    tnHumanMotion::setParams();
    m_side = side;
    m_height = height;
    m_heelWeight = heelWeight;
    init();
    return watch.standing() ? 1 : 0;
}

int tnHumanHeelMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    m_site = m_human->getFootDistalSite(m_side);
    m_sole = m_human->getSoleConstraint(m_side);
    if (m_constraint.get()) {
        m_constraint.get()->setEndEffectorSite(m_site.get());
    } else if ((m_constraint = makeOwnConstraint(m_site.get(), "heel_motion"))) {
        gMatrix identity;
        SetHoldConstraint(m_constraint.get(), &identity);
        m_constraint.get()->setObjectiveTypes(tnConstraint::none, tnConstraint::point_to_plane);
        m_constraint.get()->setPOWeight(1.0f);
        gVector up(0, 1, 0);
        m_constraint.get()->setPlaneNormal(&up);
    }
    if (m_constraint.get())
        ConstraintJoints(m_constraint.get(), nullptr);
    if (m_height != 0.0f)
        description("raise [%.0f,%.1f]", m_height, m_heelWeight);
    else
        description("flatten [%.1f]", m_heelWeight);
    return tnHumanMotion::init();
}

// Flattening brings the site down to the floor plane y = 0.
int tnHumanHeelMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!m_site.get())
        return 1;
    m_site.get()->getGlobalPosition(m_startPoint);
    m_goalPoint = m_startPoint;
    m_goalPoint[1] = m_height != 0.0f ? m_startPoint[1] + m_height : 0.0f;
    return 1;
}

int tnHumanHeelMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!ownConstraint(m_constraint))
        return watch.standing() ? 1 : 0;
    SetConstraintStatus(m_constraint.get(), 1);
    SetConstraintStatus(m_sole.get(), 0);
    const float f = timeFraction(frame);
    const float v = velocitycontrol(getVelocityControl(), f);
    gMatrix target;
    GetGoalTransform(m_constraint.get(), &target);
    for (int k = 0; k < 3; ++k)
        target.m[3][k] = m_startPoint[k] + v * (m_goalPoint[k] - m_startPoint[k]);
    SetHoldConstraint(m_constraint.get(), &target);
    m_constraint.get()->setWeight(weightfunction(getWeightFunction(), m_heelWeight, f));
    return 1;
}

int tnHumanHeelMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (m_sole.get()) {
        SetHoldConstraint(m_sole.get(), nullptr);
        SetConstraintStatus(m_sole.get(), 1);
    }
    SetConstraintStatus(m_constraint.get(), 0);
    return 1;
}

int tnHumanHeelMotion::sprint(char** cursor)
{
    writeName(cursor, m_side, sides);
    RecordArgumentFloat(cursor, m_height);
    RecordArgumentFloat(cursor, m_heelWeight);
    return 1;
}

int tnHumanHeelMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readName(&list, &m_side, sides);
    readFloat(&list, &m_height);
    readFloat(&list, &m_heelWeight);
    return init();
}
