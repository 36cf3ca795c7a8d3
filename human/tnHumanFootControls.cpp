// What each foot and knee of a human does. A standing foot works through its foot constraint; a
// seated one through its sole constraint.
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDOF.h"
#include "tnDeferredDestruction.h"
#include "tnHumanFinite.h"
#include "tnHumanImp.h"
#include "tnHumanSymmetry.h"
#include "tnJointImp.h"
#include "tnScene.h"
#include "tnSite.h"
#include "tnValue.h"

// Stores a control for each foot and knee and sets up the constraints that carry it out. A foot
// request passes through the checks, the stored type and the symmetry between the feet before it
// reaches the constraint that works in the current balance mode. Releasing the last held foot
// while the balance follows the feet also seats the human, which may destroy its figure, so the
// figure is tested again afterwards. The knees use a separate rest constraint and leave the
// balance alone.
tnConstraint* tnHumanImp::workingFootConstraint(int side) const
{
    const Side& s = m_side[pick(side)];
    return getBalanceControlType() == RELEASE_BALANCE ? s.sole.get() : s.foot.get();
}

// Returns the constraint now at work, or null. Null is not a failure by itself: releasing a foot
// or letting it follow the other one ends in null too.
tnConstraint* tnHuman::setFootControl(sides side, footCtrlType type, tnSegment* reference)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!tnDeferredDestruction::standing(m_figure))
        return nullptr;  // going: nothing more is done on it
    if (!acceptCode(this, "set its foot control", type, foot_controls, old_foot_controls))
        return nullptr;
    auto* self = static_cast<tnHumanImp*>(this);
    const int s = pick(side);
    const int other = 1 - s;
    const int previous = getFootControlType(s);
    self->setFootType(s, type);
    // Only a real change away from following ends the foot symmetry; asking for following again
    // leaves it running.
    if (previous == FOOT_FOLLOW_OPPOSITE && type != FOOT_FOLLOW_OPPOSITE)
        tnHumanSymmetry::stop(this, tnHumanSymmetry::foot);
    tnConstraint* c = self->workingFootConstraint(s);
    if (type != FOOT_RELEASE && type != FOOT_FOLLOW_OPPOSITE) {
        const Side& d = m_side[s];
        if (!canRun("set its foot control",
                    {getBalanceControlType() == RELEASE_BALANCE ? &d.sole : &d.foot}))
            return nullptr;
        // The foot's present global placement, read before any goal changes; the object and world
        // holds pass it on as their goal.
        gMatrix at;
        if (tnSite* end = c->getEndEffectorSite())
            end->getGlobal(at);
        switch (type) {
        case FOOT_PIVOT: {
            if (getBalanceControlType() == RELEASE_BALANCE)
                return nullptr;
            // The foot's up axis stays vertical; it may turn about it.
            gVector up(0, 1, 0), upGoal(0, 1, 0);
            // Only the orientation objective changes here; the position type is handed back as it
            // was.
            c->setObjectiveTypes(tnConstraint::align_direction, c->getPositionType());
            c->setDirectionVectors(&up, &upGoal);
            SetHoldConstraint(c, nullptr);
            SetConstraintStatus(c, 1);
            break;
        }
        case FOOT_HOLD_REL_HUMAN:
            c->setObjectiveTypes(tnConstraint::align_frame, c->getPositionType());
            SetConstraintDisplacement(c, nullptr);
            c->setGoalTransform(nullptr);
            SetConstraintStatus(c, 1);
            break;
        case FOOT_HOLD_REL_OBJECT:
        case FOOT_HOLD_REL_WORLD: {
            // The caller's segment serves the object hold, and also the world hold when there is
            // no scene to supply a world.
            tnSegment* segment = type == FOOT_HOLD_REL_WORLD && env ? env->getWorld() : reference;
            if (!segment) {
                // The new type was stored before the segment was known, so the earlier one is put
                // back.
                self->setFootType(s, previous);
                return nullptr;
            }
            SetConstraintStatus(c, 1);
            c->setObjectiveTypes(tnConstraint::align_frame, c->getPositionType());
            c->setGoalRelativeSegment(segment, &at);
            break;
        }
        default:
            // The older words only change the stored type.
            break;
        }
        return c;
    }
    // With neither foot to stand on the human sits down.
    if (getBalanceControlType() == FOLLOW_FEET && getFootControlType(other) == FOOT_RELEASE) {
        setBalanceControl(RELEASE_BALANCE, 0.0f, 0.0f);
        if (!tnDeferredDestruction::standing(m_figure))
            return nullptr;  // seating destroyed the figure hanging from nothing, and this human
    }
    // Both go off, because seating may just have changed which of the two is the working one.
    SetConstraintStatus(m_side[s].foot.get(), 0);
    SetConstraintStatus(m_side[s].sole.get(), 0);
    if (type == FOOT_FOLLOW_OPPOSITE) {
        // Two feet cannot follow each other, so the other is released first. That nested call
        // stops the foot symmetry, hence the start comes after it. It does not seat the human,
        // since this foot's stored type is already following, not released.
        if (getFootControlType(other) == FOOT_FOLLOW_OPPOSITE)
            setFootControl(static_cast<sides>(other), FOOT_RELEASE, nullptr);
        tnHumanSymmetry::start(this, tnHumanSymmetry::foot, static_cast<sides>(s));
    }
    return nullptr;
}

// Answers 1 for a release, a hold relative to the human, or an object hold whose goal is still a
// segment. Other types give 0 with the type still filled in; a bad side gives 0 and leaves the
// type unwritten.
int tnHuman::getFootControl(int side, int* type, tnSegment** reference) const
{
    *reference = nullptr;
    if (side != LEFT && side != RIGHT)
        return 0;
    *type = getFootControlType(side);
    switch (*type) {
    case FOOT_RELEASE:
    case FOOT_HOLD_REL_HUMAN:
        return 1;
    case FOOT_HOLD_REL_OBJECT: {
        tnConstraint* c = static_cast<const tnHumanImp*>(this)->workingFootConstraint(side);
        if (!c || c->getGoalType() != tnValue::V_SEGMENT)
            return 0;
        *reference = c->getGoalSegment();
        return 1;
    }
    default:
        return 0;
    }
}

tnSegment* tnHuman::getFootControlRef(int side) const
{
    // Given a value here because a bad side leaves it unwritten.
    int type = 0;
    tnSegment* reference = nullptr;
    getFootControl(side, &type, &reference);
    return type == FOOT_HOLD_REL_OBJECT ? reference : nullptr;
}

int tnHuman::setKneeControl(sides side, kneeCtrlType type)
{
    if (side != LEFT && side != RIGHT)
        return 0;
    if (!acceptCode(this, "set its knee control", type, knee_controls, old_knee_controls))
        return 0;
    // A release turns nothing on, so it is not held to having the joint and its rest constraint.
    if (type != KNEE_RELEASE && !canRun("set its knee control", {&m_side[side].kneeRest, &m_side[side].knee}))
        return 0;
    tnConstraint* c = m_side[side].kneeRest.get();
    auto* knee = dynamic_cast<tnJointImp*>(m_side[side].knee.get());
    if (type == KNEE_RELEASE) {
        SetConstraintStatus(c, 0);
    } else {
        SetConstraintStatus(c, 1);
        // Keeping vertical rests each DOF at its tolerance value; the other kinds freeze the
        // present angle, so a DOF at 0.5 gets a rest of 0.5.
        for (tnDOF* dof = knee ? knee->getDOFs() : nullptr; dof; dof = dof->next)
            dof->rest = type == KNEE_KEEP_VERTICAL ? dof->tolerance : dof->value;
    }
    // Stored last, so a refused request leaves the old type in place.
    setField(m_sideWord[side], 13, 2, type);
    return 1;
}
