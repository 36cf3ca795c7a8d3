// Where the head and the eyes of a human look, the fixation point, and neck centring.
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnHumanFinite.h"
#include "tnHumanImp.h"
#include "tnHumanSymmetry.h"
#include "tnMatrix.h"
#include "tnSite.h"
#include "tnSpine.h"
#include "tnValue.h"

namespace {

// A site goal takes the transform as its displacement; otherwise the transform is the fixed goal.
// False with neither.
bool fixate(tnConstraint* c, gMatrix* transform, tnSite* site)
{
    // The site wins when both are given, and the transform may then be null.
    if (site) {
        c->setGoalSite(site);
        SetConstraintDisplacement(c, transform);
        return true;
    }
    if (!transform)
        return false;
    c->setGoalTransform(transform);
    return true;
}

// The transform a fixating constraint was given back: the displacement of a site goal, else the
// fixed goal (or, for objectives that keep none, where the end effector is).
void fixationGoal(tnConstraint* c, gMatrix* transform, tnSite** site)
{
    // A goal of site type whose site is null falls through to the transform below.
    if (c->getGoalType() == tnValue::V_SITE && c->getGoalSite()) {
        if (transform)
            c->getGoalDisplacement(transform);
        *site = c->getGoalSite();
        return;
    }
    // The site is not written on this path, so callers clear it beforehand.
    if (transform) {
        const int o = c->getOrientationType();
        if (o == tnConstraint::aim || o == tnConstraint::view)
            c->getGoalTransform(transform);
        else
            c->getEndEffectorTransform(transform);
    }
}

}  // namespace

// A site goal is recorded at the site's present point (with its displacement).
void tnHuman::recordFixation(tnConstraint* c)
{
    // Keeps the goal point in the head sight's own frame. With an unrotated sight at (0, 10, 0), a
    // goal at (0, 10, -100) is stored as (0, 0, -100). Without a constraint, a sight or a goal
    // point the earlier fixation stays.
    gVector point;
    if (!c || !m_headSight.get() || !c->getGoalPoint(point))
        return;
    gMatrix sight, inverse;
    m_headSight.get()->getGlobal(sight);
    inverthomomatrix(inverse.m, sight.m);
    float local[3];
    vecmult(local, point, inverse.m);
    for (int k = 0; k < 3; ++k)
        m_fixation[k] = local[k];
}

int tnHuman::setHeadControl(headCtrlType type, gMatrix* transform, tnSite* site)
{
    // All checks come before any change. Fixating also needs the head sight, as the fixation point
    // is recorded relative to it.
    if (!acceptCode(this, "set its head control", type, head_controls) ||
        !canRun("set its head control", {&m_headC}) ||
        (type == HEAD_FIXATE && !canRun("set its head control", {&m_headSight})) ||
        !acceptFinite(this, "set its head control", !transform || allFinite(*transform)))
        return 0;
    switch (type) {
    case HEAD_RELEASE:
    // Following the eyes only switches the head's constraint off here; the tracking itself is
    // turned on by setEyesControl.
    case HEAD_FOLLOW_EYES:
        SetConstraintStatus(m_headC.get(), 0);
        break;
    case HEAD_FIXATE:
        if (!fixate(m_headC.get(), transform, site))
            return 0;
        // The neck joints serve the head while it fixates.
        UnbindSpineNeck(m_spine);
        SetConstraintStatus(m_headC.get(), 1);
        // Reads the point back from the constraint, so the goal must be set by now.
        recordFixation(m_headC.get());
        break;
    default:
        return 0;
    }
    // Stored before the eyes are released: setEyesControl releases a head still marked as
    // following. If a following head is told to fixate, the reverse order would undo the fixation
    // just made.
    setField(m_body, kHeadShift, 2, type);
    if (type != HEAD_FOLLOW_EYES && getEyesControlType() == EYES_FIXATE_HEAD)
        setEyesControl(EYES_RELEASE, nullptr, nullptr);
    return 1;
}

int tnHuman::setEyesControl(eyeCtrlType type, gMatrix* transform, tnSite* site)
{
    auto* self = static_cast<tnHumanImp*>(this);
    tnConstraint* left = m_side[0].eyeC.get();
    tnConstraint* right = m_side[1].eyeC.get();
    if (!acceptCode(this, "set its eyes control", type, eye_controls) ||
        !canRun("set its eyes control", {&m_side[0].eyeC, &m_side[1].eyeC}) ||
        !acceptFinite(this, "set its eyes control", !transform || allFinite(*transform)))
        return 0;
    // Without a site, the object tracked before is kept.
    if (type == EYES_FIXATE_HEAD) {
        if (site)
            self->setHeadEyeTrackObject(site);
        self->setHeadEyeTracking(1);
        // This cannot bounce back, because setHeadControl leaves the eyes alone when its type is
        // following.
        setHeadControl(HEAD_FOLLOW_EYES, nullptr, nullptr);
    } else {
        self->setHeadEyeTracking(0);
        // Must precede the switch below. The eyes may still be stored as fixating with the head,
        // and then the head's release calls back here to release them, turning both constraints
        // off. That inner call finds the head already released and goes no deeper; the outer one
        // then applies the type really asked for.
        if (getHeadControlType() == HEAD_FOLLOW_EYES)
            setHeadControl(HEAD_RELEASE, nullptr, nullptr);
    }
    switch (type) {
    case EYES_RELEASE:
    // Eyes fixating with the head keep their constraints off; their target is the tracked object.
    case EYES_FIXATE_HEAD:
        SetConstraintStatus(left, 0);
        SetConstraintStatus(right, 0);
        break;
    case EYES_FIXATE:
        if (!fixate(left, transform, site) || !fixate(right, transform, site))
            return 0;
        SetConstraintStatus(left, 1);
        SetConstraintStatus(right, 1);
        // Both eyes were given the same goal, so the left one speaks for the pair.
        recordFixation(left);
        break;
    default:
        return 0;
    }
    setField(m_body, kEyesShift, 2, type);
    return 1;
}

// The type and site pointers must be valid; the transform may be null and is filled only while the
// head fixates. The answer is 1 in either case.
int tnHuman::getHeadControl(int* type, gMatrix* transform, tnSite** site)
{
    *site = nullptr;
    *type = getHeadControlType();
    if (*type == HEAD_FIXATE && m_headC.get())
        fixationGoal(m_headC.get(), transform, site);
    return 1;
}

// Unless the head is fixating, the goal keeps the caller's value even though 1 is returned.
int tnHuman::getHeadControlGoal(gMatrix& goal)
{
    int type;
    tnSite* site;
    return getHeadControl(&type, &goal, &site);
}

tnSite* tnHuman::getHeadControlRef()
{
    int type;
    tnSite* site;
    getHeadControl(&type, nullptr, &site);
    return site;
}

// For eyes fixating with the head, the site is the tracked object and the transform is left as it
// was.
int tnHuman::getEyesControl(int* type, gMatrix* transform, tnSite** site)
{
    *site = nullptr;
    *type = getEyesControlType();
    tnConstraint* left = m_side[0].eyeC.get();
    tnConstraint* right = m_side[1].eyeC.get();
    if (*type == EYES_FIXATE_HEAD) {
        *site = static_cast<tnHumanImp*>(this)->getHeadEyeTrackObject();
    } else if (*type == EYES_FIXATE && left && right) {
        // A site is reported only when both eyes still have one; otherwise the left eye's goal
        // transform is given.
        const bool sites = left->getGoalType() == tnValue::V_SITE && left->getGoalSite() &&
                           right->getGoalType() == tnValue::V_SITE && right->getGoalSite();
        if (sites) {
            fixationGoal(left, transform, site);
        } else if (transform) {
            left->getGoalTransform(transform);
        }
    }
    return 1;
}

int tnHuman::getEyesControlGoal(gMatrix& goal)
{
    int type;
    tnSite* site;
    return getEyesControl(&type, &goal, &site);
}

// Gives the tracked object when the eyes fixate with the head, and null when they are released or
// fixate a plain transform.
tnSite* tnHuman::getEyesControlRef()
{
    int type;
    tnSite* site;
    getEyesControl(&type, nullptr, &site);
    return site;
}

// The point is in the head sight's frame when it comes from recordFixation, not in world
// coordinates.
int tnHuman::getEyeFixation(gVector& point) const
{
    point = gVector(m_fixation[0], m_fixation[1], m_fixation[2]);
    return 1;
}

int tnHuman::setNeckCentered(int on)
{
    return on ? tnHumanSymmetry::start(this, tnHumanSymmetry::neck, NO_SIDE)
              : tnHumanSymmetry::stop(this, tnHumanSymmetry::neck);
}

int tnHuman::getNeckCentered() { return tnHumanSymmetry::getState(this, tnHumanSymmetry::neck); }

// Only replaces the stored point: no constraint goal moves, and the next recorded fixation
// overwrites it.
int tnHuman::setFixationPoint(const float point[3])
{
    return storeFinitePoint(this, "fixate there", m_fixation, point);
}
