/*
 * Shifts a human's balance toward a goal over a span of frames and, in a second motion, switches
 * the balance control for a span and then restores the old type. The shift aims either at a place
 * or at a point between the feet given by two interpolation values: init shapes the constraint for
 * it, preaction records the start, apply moves the target and postaction settles the human's
 * balance settings. With m_manip set, the human's own balance constraint is borrowed instead of a
 * new one being made, which changes what postaction must restore.
 */
#include "tnHumanBalanceMotion.h"

#include "MotionValues.h"
#include "NamedType.h"
#include "gVector.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFinite.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnMessages.h"
#include "tnMotionText.h"
#include "tnHumanMotionWatch.h"
#include "tnNames.h"
#include "tnSite.h"
#include "tnTypeTable.h"

namespace {

constexpr float BALANCE_WEIGHT = 5.0f;

}  // namespace

// ---- balance motion ----

tnHumanBalanceMotion::tnHumanBalanceMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, BALANCE)
{
    m_weight = BALANCE_WEIGHT;
}

// Stores only what the direction uses: the two interpolation values for BETWEEN_FEET, the matrix
// for LOCATION. Unused arguments must still be finite, or the call is refused before anything is
// stored.
int tnHumanBalanceMotion::setParams(int direction, float interpX, float interpZ, gMatrix goal)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!knownMotionCode(this, "direction", direction, cm_directions) ||
        !finiteMotionValues(this, std::isfinite(interpX) && std::isfinite(interpZ) &&
                                      allFinite(goal)))
        return 0;
    tnHumanMotion::setParams();
    m_direction = direction;
    if (direction == BETWEEN_FEET) {
        m_goalX = interpX;
        m_goalZ = interpZ;
    } else if (direction == LOCATION) {
        m_goal = goal;
    }
    return init();
}

// Returns 1 once the goal is copied and 0 when out is null, the reverse of
// tnHumanArmMotion::copyOut.
int tnHumanBalanceMotion::getGoal(gMatrix* out) const
{
    if (!out)
        return 0;
    *out = m_goal;
    return 1;
}

tnTypeTable* tnHumanBalanceMotion::getBalanceControlTypes()
{
    return tnTypeTable::findTable("balance_controls");
}

// Runs from init while the motion has no constraint. It has no watch of its own, though
// setBalanceControl can doom the figure: init's deferred destruction puts the deletion off until
// init returns, and init asks its watch right after this call.
void tnHumanBalanceMotion::makeConstraint()
{
    tnConstraint* balance = m_human->getBalanceConstraint();
    if (m_manip) {
        m_constraint = balance;
        if (!m_constraint.get())
            return;
        // Under m_manip, m_direction is reused to remember the balance control in force, which
        // postaction puts back. It must be read before the next call replaces that control with
        // HOLD_POSITION.
        m_direction = m_human->getBalanceControlType();
        if (m_direction != tnHuman::RELEASE_BALANCE)
            m_human->setBalanceControl(tnHuman::HOLD_POSITION, 0.0f, 0.0f);
        SetHoldConstraint(m_constraint.get(), nullptr);
        m_constraint.get()->setObjectiveTypes(m_constraint.get()->getOrientationType(),
                                        tnConstraint::point_to_point);
    } else {
        m_constraint = makeOwnConstraint(balance ? balance->getEndEffectorSite() : nullptr,
                                         "com_motion");
        if (!m_constraint.get())
            return;
    }
    m_constraint.get()->setObjectiveTypes(tnConstraint::none, m_constraint.get()->getPositionType());
    m_constraint.get()->setPOWeight(1.0f);
    m_constraint.get()->setFlag(tnConstraint::CF_MOTION, 1);
    // Left switched off here; apply turns it on, so the constraint does not pull before the motion
    // runs.
    SetConstraintStatus(m_constraint.get(), 0);
}

int tnHumanBalanceMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // Between the feet the text names the nearer side and its share: a goalX of 0.75 reads right
    // 75%, 0.25 reads left 75%, and exactly 0.5 reads left 50%.
    if (m_direction == LOCATION)
        description("location (%.0f,%.0f,%.0f) [%.1f]", m_goal.m[3][0], m_goal.m[3][1],
                    m_goal.m[3][2], m_weight);
    else if (m_goalX > 0.5f)
        description("right %.0f%% [%.1f,%.1f]", 100.0f * m_goalX, m_goalZ, m_weight);
    else
        description("left %.0f%% [%.1f,%.1f]", 100.0f * (1.0f - m_goalX), m_goalZ, m_weight);
    if (!m_constraint.get())
        makeConstraint();
    if (!watch.standing())
        return 0;
    if (m_constraint.get()) {
        // The goal form follows the direction: a point for a place, a line along (0,1,0) for a
        // balance between the feet.
        if (m_direction != BETWEEN_FEET) {
            m_constraint.get()->setObjectiveTypes(m_constraint.get()->getOrientationType(),
                                            tnConstraint::point_to_point);
        } else {
            gMatrix identity;
            m_constraint.get()->setGoalTransform(&identity);
            m_constraint.get()->setObjectiveTypes(m_constraint.get()->getOrientationType(),
                                            tnConstraint::point_to_line);
            gVector up(0.0f, 1.0f, 0.0f);
            m_constraint.get()->setLineVector(&up);
        }
    }
    m_weight = BALANCE_WEIGHT;
    return tnHumanMotion::init();
}

int tnHumanBalanceMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!ownConstraint(m_constraint))
        return watch.standing() ? 1 : 0;
    // The start takes the same form as the goal, a matrix for a place or two interpolation values
    // between the feet, so apply can blend the two directly.
    if (m_direction != BETWEEN_FEET)
        m_start = globalOf(m_constraint.get()->getEndEffectorSite());
    else
        FindFootBalanceInterp(&m_startX, &m_startZ, figureImp());
    SetHoldConstraint(m_constraint.get(), nullptr);
    return 1;
}

int tnHumanBalanceMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!ownConstraint(m_constraint))
        return watch.standing() ? 1 : 0;
    const float f = timeFraction(frame);
    const float v = velocitycontrol(getVelocityControl(), f);
    // The human's own balance constraint would compete with this motion's, so it is switched off.
    // Under m_manip both are the same constraint, which has to stay on.
    if (!m_manip)
        SetConstraintStatus(m_human->getBalanceConstraint(), 0);
    SetConstraintStatus(m_constraint.get(), 1);
    gMatrix target;
    if (m_direction != BETWEEN_FEET) {
        target = interpolate(m_start, m_goal, v);
    } else {
        // Blends the interpolation values, not the position: from a startX of 0.5 to a goalX of
        // 1.0, v of 0.5 gives 0.75. They are stored on the human first because
        // ComputeFootBalancePoint is given only the figure and its output arrays.
        m_human->setBalanceInterp(m_startX + v * (m_goalX - m_startX),
                                  m_startZ + v * (m_goalZ - m_startZ));
        float point[3], left[3], right[3], direction[3];
        ComputeFootBalancePoint(figureImp(), point, left, right, direction);
        m_human->setBalancePoint(point);
        // The vertical through the balance point is the goal; the height stays free.
        GetEndEffectorTransform(m_constraint.get(), &target);
        target.m[3][0] = point[0];
        target.m[3][2] = point[2];
    }
    holdWeighted(m_constraint.get(), target, f);
    return 1;
}

int tnHumanBalanceMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnConstraint* balance = m_human->getBalanceConstraint();
    if (m_manip) {
        SetConstraintStatus(balance, 1);
        // Mirrors makeConstraint, which leaves RELEASE_BALANCE in place, so that type needs no
        // restoring. Another type goes back by way of RELEASE_ELEVATION, with the interpolation
        // found at the end of the motion, and the watch is asked after both changes.
        if (m_direction != tnHuman::RELEASE_BALANCE) {
            float x = 0.0f, z = 0.0f;
            m_human->findFootBalanceInterp(&x, &z);
            m_human->setBalanceControl(tnHuman::RELEASE_ELEVATION, x, z);
            if (!watch.standing())
                return 0;
            m_human->setBalanceControl(static_cast<tnHuman::balanceCtrlType>(m_direction), x, z);
            if (!watch.standing())
                return 0;
        }
        return 1;
    }
    SetConstraintStatus(m_constraint.get(), 0);
    // Stores the balance the body really reached rather than the goal, since a weighted constraint
    // need not get all the way.
    if (m_direction == BETWEEN_FEET) {
        float x = 0.0f, z = 0.0f;
        FindFootBalanceInterp(&x, &z, figureImp());
        m_human->setBalanceInterp(x, z);
    }
    if (balance)
        SetHoldConstraint(balance, nullptr);
    return 1;
}

// The direction decides the layout: two floats for BETWEEN_FEET, a transform otherwise, then the
// weight. scan branches the same way, so both must change together.
int tnHumanBalanceMotion::sprint(char** cursor)
{
    writeName(cursor, m_direction, cm_directions);
    if (m_direction == BETWEEN_FEET) {
        RecordArgumentFloat(cursor, m_goalX);
        RecordArgumentFloat(cursor, m_goalZ);
    } else {
        RecordArgumentTransform(cursor, &m_goal);
    }
    RecordArgumentFloat(cursor, m_weight);
    return 1;
}

int tnHumanBalanceMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // An unknown direction name only brings a warning; reading goes on by whatever m_direction
    // then holds.
    int known = 0;
    if (readName(&list, &m_direction, cm_directions, nullptr, &known) && !known)
        warning("invalid type in CM Motion\n");
    if (m_direction == BETWEEN_FEET) {
        readFloat(&list, &m_goalX);
        readFloat(&list, &m_goalZ);
    } else {
        readMatrix(&list, &m_goal);
    }
    readFloat(&list, &m_weight);
    return init();
}

// ---- balance control motion ----

tnHumanBalanceControlMotion::tnHumanBalanceControlMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, BALANCE_CONTROL), m_type(human ? human->getBalanceControlType() : 0)
{
    // The type starts as the control in force, or 0 without a human. The interpolation is copied
    // only under FOLLOW_FEET; otherwise it starts at 0.5 and 0.0.
    const bool followsFeet = human && m_type == tnHuman::FOLLOW_FEET;
    m_interpX = followsFeet ? human->getBalanceControlInterpX() : 0.5f;
    m_interpZ = followsFeet ? human->getBalanceControlInterpZ() : 0.0f;
}

int tnHumanBalanceControlMotion::setParams(int type, float interpX, float interpZ)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!knownMotionCode(this, "balance control", type, balance_controls,
                         old_balance_controls) ||
        !finiteMotionValues(this, std::isfinite(interpX) && std::isfinite(interpZ)))
        return 0;
    tnHumanMotion::setParams();
    m_type = type;
    m_interpX = interpX;
    m_interpZ = interpZ;
    return init();
}

int tnHumanBalanceControlMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (getStartTime() >= 0)
        description("%s", nameOf(m_type, balance_controls));
    return tnHumanMotion::init();
}

int tnHumanBalanceControlMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // For an elevation control the former state is read off the balance constraint: point_to_point
    // counts as held, another position type or no constraint as released. Other requests record
    // the human's control type.
    if (m_type == tnHuman::HOLD_ELEVATION || m_type == tnHuman::RELEASE_ELEVATION) {
        tnConstraint* balance = m_human->getBalanceConstraint();
        const bool point = balance && balance->getPositionType() == tnConstraint::point_to_point;
        m_recordedType = point ? tnHuman::HOLD_ELEVATION : tnHuman::RELEASE_ELEVATION;
    } else {
        m_recordedType = m_human->getBalanceControlType();
    }
    SetBalanceControl(figureImp(), m_type, m_interpX, m_interpZ);
    return watch.standing() ? 1 : 0;
}

int tnHumanBalanceControlMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // The interpolation passed is the human's present one, not m_interpX and m_interpZ, so only
    // the control type is put back.
    SetBalanceControl(figureImp(), m_recordedType, m_human->getBalanceControlInterpX(),
                      m_human->getBalanceControlInterpZ());
    return watch.standing() ? 1 : 0;
}

int tnHumanBalanceControlMotion::sprint(char** cursor)
{
    writeName(cursor, m_type, balance_controls, old_balance_controls);
    if (m_type == tnHuman::FOLLOW_FEET) {
        RecordArgumentFloat(cursor, m_interpX);
        RecordArgumentFloat(cursor, m_interpZ);
    }
    return 1;
}

int tnHumanBalanceControlMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readName(&list, &m_type, balance_controls, old_balance_controls);
    // The two floats are present only for FOLLOW_FEET, so the type must be read first; for another
    // type the values already held stay.
    if (m_type == tnHuman::FOLLOW_FEET) {
        readFloat(&list, &m_interpX);
        readFloat(&list, &m_interpZ);
    }
    return init();
}
