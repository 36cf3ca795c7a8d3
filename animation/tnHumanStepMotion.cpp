// The step motion: a foot along a lifted cubic path with the sole plane raised under it.
#include "tnHumanStepMotion.h"

#include <algorithm>
#include <cmath>

#include "MotionValues.h"
#include "NamedType.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnFigureFunctions.h"
#include "tnFinite.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnMatrix.h"
#include "tnMotionText.h"
#include "tnHumanMotionWatch.h"
#include "tnNames.h"
#include "tnSite.h"

namespace {

// Row 3 of a matrix holds the position and rows 0 to 2 the axes; setTranslation, levelFrame and
// the placement code all count on that layout.
gVector translationOf(const gMatrix& m) { return gVector(m.m[3][0], m.m[3][1], m.m[3][2]); }

void setTranslation(gMatrix& m, const gVector& p)
{
    for (int k = 0; k < 3; ++k)
        m.m[3][k] = p[k];
}

}  // namespace

// Builds an upright frame from a heading: z loses its vertical part, y is world up and x is y
// cross z. A z of (3,5,4) becomes (0.6,0,0.8), which gives x as (0.8,0,-0.6). Row 3 is not
// touched, so the position has to be set separately. The heading needs some horizontal length, or
// nothing is left to normalize.
void tnHumanStepMotion::levelFrame(gMatrix& m, gVector z)
{
    z[1] = 0.0f;
    z.normalize();
    const gVector y(0, 1, 0);
    float x[3];
    crossproduct(x, y, z);
    for (int k = 0; k < 3; ++k) {
        m.m[0][k] = x[k];
        m.m[1][k] = y[k];
        m.m[2][k] = z[k];
    }
}

tnHumanStepMotion::tnHumanStepMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, STEP)
{
    setClassWeightFunction(WF_CONSTANT);
}

// The balance and pelvis steps delete their own constraint here; with the plain step type the
// constraint outlives the motion.
tnHumanStepMotion::~tnHumanStepMotion()
{
    leaveSpanGoing();
    const int code = getMotionType();
    if ((code == BALANCE_STEP || code == PELVIS_STEP) && m_constraint.get())
        DeleteConstraint(m_constraint.get());
}

// Picks the constraint this step stands in for: the sole's while balance is released, otherwise
// the foot's. It reads m_side, so the side has to be set first, and init() has to follow, because
// it takes the end effector site from m_reference.
void tnHumanStepMotion::chooseReference()
{
    m_reference = m_human->getBalanceControlType() == tnHuman::RELEASE_BALANCE
                      ? m_human->getSoleConstraint(m_side)
                      : m_human->getFootConstraint(m_side);
}

int tnHumanStepMotion::setParams(int side, const gMatrix& goal, float height, float poWeight,
                                 float constrWeight)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // Both checks run before a field is written, so a refused call leaves the earlier parameters
    // as they were.
    if (!knownMotionCode(this, "side", side, sides) ||
        !finiteMotionValues(this, allFinite(goal) && std::isfinite(height) &&
                                      std::isfinite(poWeight) && std::isfinite(constrWeight)))
        return 0;
    tnHumanMotion::setParams();
    m_side = side;
    m_goal = goal;
    m_height = height;
    m_poWeight = poWeight;
    m_constrWeight = constrWeight;
    chooseReference();
    return init();
}

int tnHumanStepMotion::getGoal(gMatrix* goal) const
{
    if (!goal)
        return 0;
    *goal = m_goal;
    return 1;
}

int tnHumanStepMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    m_sole = m_human->getSoleConstraint(m_side);
    tnSite* site = m_reference.get() ? m_reference.get()->getEndEffectorSite() : nullptr;
    // A second init(), after new parameters or a scan, keeps the constraint and just moves it to
    // the new reference's site. Without a reference the site is null, and preaction() then leaves
    // m_start alone.
    if (m_constraint.get())
        m_constraint.get()->setEndEffectorSite(site);
    else
        m_constraint = makeOwnConstraint(site, "foot_motion");
    if (m_constraint.get())
        m_constraint.get()->setPOWeight(m_poWeight);
    const char* side = TypeName(m_side, sides);
    description("%s foot (%.0f,%.0f,%.0f) [%.0fcm,%.1f]", side ? side : "", m_goal.m[3][0],
                m_goal.m[3][1], m_goal.m[3][2], m_height, m_constrWeight);
    return tnHumanMotion::init();
}

// Lays out the four control points of a cubic Bezier from m_start to m_goal. The inner two sit
// near one and two thirds of the way, so ground travel stays almost proportional to v. They are
// lifted by m_height above the straight line, or put at m_height itself when absoluteHeight is
// set. With both ends at 0 and a height of 10 the control heights are 0, 10, 10, 0, and the curve
// passes 7.5 halfway, not 10.
void tnHumanStepMotion::planPath(bool absoluteHeight)
{
    const gVector p0 = translationOf(m_start);
    const gVector p3 = translationOf(m_goal);
    m_path[0] = p0;
    m_path[3] = p3;
    const float at[2] = {0.33f, 0.66f};
    for (int i = 0; i < 2; ++i) {
        gVector p;
        for (int k = 0; k < 3; ++k)
            p[k] = p0[k] + at[i] * (p3[k] - p0[k]);
        p[1] = absoluteHeight ? m_height : p[1] + m_height;
        m_path[i + 1] = p;
    }
}

int tnHumanStepMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // The start is taken before the control changes below, so the path begins where the end
    // effector stood when the motion took over.
    if (m_constraint.get() && m_constraint.get()->getEndEffectorSite())
        m_start = globalOf(m_constraint.get()->getEndEffectorSite());
    const int code = getMotionType();
    // The recorded values are read after the take-over, as the behaviours expect.
    if (code == BALANCE_STEP) {
        m_human->setBalanceControl(tnHuman::HOLD_POSITION, 0.0f, 0.0f);
        // The control setters can cost the motion its figure, so the watch is asked again before
        // m_human is used.
        if (!watch.standing())
            return 0;
        if (tnConstraint* balance = m_human->getBalanceConstraint()) {
            balance->setWeight(5.0f);
            balance->setBeingMoved(1);
            m_recordedWeight = balance->getWeight();
        }
        m_recordedType = m_human->getBalanceControlType();
    } else if (code == PELVIS_STEP) {
        m_human->setPelvisControl(tnHuman::PELVIS_HOLD_ORIENTATION);
        if (!watch.standing())
            return 0;
        if (tnConstraint* pelvis = m_human->getPelvisConstraint()) {
            pelvis->setWeight(5.0f);
            pelvis->setBeingMoved(1);
            m_recordedWeight = pelvis->getWeight();
        }
        m_recordedType = m_human->getPelvisControlType();
    }
    // For a plain step this is the path used throughout. The balance and pelvis steps plan again
    // on each applied frame, once their goal has been placed.
    planPath(false);
    float y0 = 0.0f;
    if (m_sole.get() && m_sole.get()->getEndEffectorSite()) {
        gMatrix goal;
        GetSiteGoal(m_sole.get()->getEndEffectorSite(), &goal);
        y0 = goal.m[3][1];
    }
    // Control heights for the sole, blended in apply() with the same weights as the path. The
    // larger second value makes the sole rise early and come down late: with y0 at 0 and a height
    // of 10 it is 11.25 halfway and peaks near 11.5 at about v = 0.42. It ends at the height it
    // started from, whatever the goal's height.
    m_profile[0] = y0;
    m_profile[1] = y0 + 2.0f * m_height;
    m_profile[2] = y0 + m_height;
    m_profile[3] = y0;
    FreeSteppingFoot(figureImp(), m_side);
    return watch.standing() ? 1 : 0;
}

// Distance along the goal's z axis that both placements subtract, so that the offset point of the
// foot, not its origin, lands on the chosen spot. It is 0 when the human has no offset.
float tnHumanStepMotion::footSetBack() const
{
    // The right foot's offset serves either foot.
    const float* offset = m_human->getFootBalanceOffset(1);
    return offset ? offset[2] : 0.0f;
}

// Puts the goal on the line from m_target through the centre of mass, seen from above, at twice
// their distance apart. Only the position changes; the goal keeps its rotation. Without a centre
// of mass site the previous goal stands.
void tnHumanStepMotion::placeBalanceStep()
{
    tnFigureImp* figure = figureImp();
    tnSite* com = figure ? figure->getCOMSite() : nullptr;
    if (!com)
        return;
    gVector q;
    com->getGlobalPosition(q);
    gVector d(q[0] - m_target[0], 0.0f, q[2] - m_target[2]);
    const float dist = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    // When the two points coincide d stays zero, which avoids a division by zero and leaves the
    // goal at m_target less the set-back.
    if (dist > 0.0f)
        d = gVector(d[0] / dist, 0.0f, d[2] / dist);
    const float leg = m_human->getLegLength();
    // The stride is held between 0.3 and 0.65 of the leg length. For a leg of 90 that is 27 to
    // 58.5: a distance of 5 gives 27, 20 gives 40 and 50 gives 58.5.
    const float s = std::min(std::max(2.0f * dist, 0.3f * leg), 0.65f * leg);
    const float back = footSetBack();
    gVector place;
    for (int k = 0; k < 3; ++k)
        place[k] = m_target[k] + s * d[k] - back * m_goal.m[2][k];
    setTranslation(m_goal, place);
}

// Turns the goal first and then places it, because the position is measured along the new x and z
// axes: m_sideways along x from m_stance, less the set-back along z.
void tnHumanStepMotion::placePelvisStep()
{
    gMatrix pelvisGoal;
    tnConstraint* pelvis = m_human->getPelvisConstraint();
    if (pelvis && pelvis->getEndEffectorSite())
        GetSiteGoal(pelvis->getEndEffectorSite(), &pelvisGoal);
    gVector u(pelvisGoal.m[0][0], 0.0f, pelvisGoal.m[0][2]);
    u.normalize();
    // Here m_target acts as a direction, where placeBalanceStep() uses it as a point. The new
    // heading is chosen so that u lies midway between it and m_target: u (1,0,0) with m_target
    // (0.8,0,0.6) gives (1.2,0,-0.6) before normalizing.
    levelFrame(m_goal, gVector(2 * u[0] - m_target[0], 0.0f, 2 * u[2] - m_target[2]));
    const float back = footSetBack();
    gVector place;
    for (int k = 0; k < 3; ++k)
        place[k] = m_stance[k] + m_sideways * m_goal.m[0][k] - back * m_goal.m[2][k];
    setTranslation(m_goal, place);
}

int tnHumanStepMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!ownConstraint(m_constraint))
        return watch.standing() ? 1 : 0;
    // The motion's constraint drives the same site as the reference, so the reference is switched
    // off while the step runs; postaction() switches it on again.
    SetConstraintStatus(m_constraint.get(), 1);
    SetConstraintStatus(m_reference.get(), 0);
    const float f = timeFraction(frame);
    const float v = velocitycontrol(getVelocityControl(), f);
    const int code = getMotionType();
    // These steps follow the body as it moves, so goal and path are rebuilt for each frame while
    // m_start stays fixed. The placement writes into m_goal, so getGoal() and sprint() give the
    // latest one.
    if (code == BALANCE_STEP) {
        placeBalanceStep();
        planPath(true);
    } else if (code == PELVIS_STEP) {
        placePelvisStep();
        planPath(false);
    }
    gMatrix target = interpolate(m_start, m_goal, v);
    const float w = 1.0f - v;
    // Bernstein weights, which add up to 1: v = 0 gives the first control point, v = 1 the last,
    // and v = 0.5 gives 0.125, 0.375, 0.375, 0.125.
    const float b[4] = {w * w * w, 3 * v * w * w, 3 * v * v * w, v * v * v};
    gVector p(0, 0, 0);
    float sole = 0.0f;
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k)
            p[k] += b[i] * m_path[i][k];
        sole += b[i] * m_profile[i];
    }
    // The rotation stays the interpolated one; the straight-line position is replaced by the point
    // on the curve.
    setTranslation(target, p);
    // The sole's goal keeps its place and rotation and takes a new height alone.
    if (m_sole.get()) {
        gMatrix soleGoal;
        GetGoalTransform(m_sole.get(), &soleGoal);
        soleGoal.m[3][1] = sole;
        SetHoldConstraint(m_sole.get(), &soleGoal);
    }
    SetHoldConstraint(m_constraint.get(), &target);
    // The weight follows the plain time fraction f, not the velocity-shaped v that moves the foot.
    m_constraint.get()->setWeight(weightfunction(getWeightFunction(), m_constrWeight, f));
    return 1;
}

// Hands the foot back: first the balance or pelvis control with its recorded type and weight, then
// the reference constraint in place of the motion's own, then the stepping flag and the root
// control.
int tnHumanStepMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    const int code = getMotionType();
    if (code == BALANCE_STEP) {
        float x = 0.0f, z = 0.0f;
        // The balance point is worked out from where the feet now stand, so the restored control
        // takes in the step just made.
        m_human->findFootBalanceInterp(&x, &z);
        m_human->setBalanceControl(static_cast<tnHuman::balanceCtrlType>(m_recordedType), x, z);
        if (!watch.standing())
            return 0;
        if (tnConstraint* balance = m_human->getBalanceConstraint()) {
            SetHoldConstraint(balance, nullptr);
            balance->setBeingMoved(0);
            balance->setWeight(m_recordedWeight);
        }
    } else if (code == PELVIS_STEP) {
        m_human->setPelvisControl(static_cast<tnHuman::pelvisCtrlType>(m_recordedType));
        if (!watch.standing())
            return 0;
        if (tnConstraint* pelvis = m_human->getPelvisConstraint()) {
            SetHoldConstraint(pelvis, nullptr);
            pelvis->setBeingMoved(0);
            pelvis->setWeight(m_recordedWeight);
        }
    }
    SetConstraintStatus(m_constraint.get(), 0);
    if (m_reference.get()) {
        SetConstraintStatus(m_reference.get(), 1);
        SetHoldConstraint(m_reference.get(), nullptr);
    }
    m_human->setHumanFlag(tnHuman::HF_STEPPING, 0);
    m_human->setRootControl(tnHuman::ROOT_ENABLE);
    if (!watch.standing())
        return 0;
    return 1;
}

// The order of the arguments is the one scan() reads them in; change both together.
int tnHumanStepMotion::sprint(char** cursor)
{
    writeName(cursor, m_side, sides);
    RecordArgumentTransform(cursor, &m_goal);
    RecordArgumentFloat(cursor, m_height);
    RecordArgumentFloat(cursor, m_poWeight);
    RecordArgumentFloat(cursor, m_constrWeight);
    return 1;
}

int tnHumanStepMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readName(&list, &m_side, sides);
    readMatrix(&list, &m_goal);
    readFloat(&list, &m_height);
    readFloat(&list, &m_poWeight);
    readFloat(&list, &m_constrWeight);
    // Has to come after the side is read and before init(), as in setParams().
    chooseReference();
    return init();
}
