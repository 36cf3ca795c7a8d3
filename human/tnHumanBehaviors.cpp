// The human's behaviours per step: before each solve the balance goal follows the feet, the support
// follows its goal and the weight, hands and pelvis follow their controls; after it a torso that is
// to stay vertical is straightened.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Dstruct.h"
#include "gList.h"
#include "tnAngleUnits.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnGroupJoints.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnHumanOfFigure.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSite.h"
#include "tnSpine.h"

namespace {

constexpr float kStraightEnough = 0.08f;  // radians of torso angle left alone
constexpr int kHandBesideBody = 6;  // a hand type no table names: the hand rests by the body

gVector globalPosition(tnSite* site)
{
    gMatrix m;
    GetSiteGlobal(site, &m);
    return m.getTranslation();
}

gVector floorPoint(tnSite* site)
{
    gVector p = globalPosition(site);
    p[1] = 0.0f;
    return p;
}

// The y of (b - a) x (c - a), formed in single precision.
float turn(const gVector& a, const gVector& b, const gVector& c)
{
    const float ux = b[0] - a[0], uz = b[2] - a[2];
    const float vx = c[0] - a[0], vz = c[2] - a[2];
    return uz * vx - ux * vz;
}

// Strictly inside the triangle: a point on an edge is outside.
bool insideTriangle(const gVector& p, const gVector& q, const gVector& r, const gVector& point)
{
    const float first = turn(r, p, point) * turn(point, p, q);
    const float second = turn(p, q, point) * turn(point, q, r);
    return first > 0.0f && second > 0.0f;
}

gVector midpoint(const gVector& a, const gVector& b)
{
    return gVector(0.5f * (a[0] + b[0]), 0.5f * (a[1] + b[1]), 0.5f * (a[2] + b[2]));
}

float dotXZ(const gVector& a, const gVector& b) { return a[0] * b[0] + a[2] * b[2]; }

gVector minus(const gVector& a, const gVector& b)
{
    return gVector(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// A fixed goal's transform (goal kind hold); false for other goals.
bool holdGoal(tnConstraint* c, gMatrix& m)
{
    return c && c->getGoalType() == tnValue::V_MATRIX && c->getGoalTransform(&m);
}

void setTranslation(gMatrix& m, float x, float y, float z) { m.setTranslation(gVector(x, y, z)); }

// A goal re-held where it already is would only mark its set out of date and re-solve it.
void reholdWhenMoved(tnConstraint* c, const gMatrix& held, gMatrix& wanted)
{
    if (!eqmat(wanted.m, held.m))
        SetHoldConstraint(c, &wanted);
}

bool motionSystemOn() { return tn.motionSystemOn != 0; }

// Whether every part a behaviour needs is still there: the human forgot the deleted ones (with a
// warning) and a behaviour short of one does nothing.
bool all(std::initializer_list<const void*> parts)
{
    for (const void* part : parts)
        if (!part)
            return false;
    return true;
}

bool haveFeet(const tnHuman* human)
{
    return all({human->getToesSite(0), human->getToesSite(1)});
}

}  // namespace

// Five extra balance passes while a centre of mass still moves more than 1 cm; the feet's balance
// point moves 1 cm before follow-feet balance holds again.
tnHuman::BalanceSettings tnHuman::balance = {5, 1.0f, 1.0f};

int SupportPoly(tnFigureImp* figure)
{
    tnHumanImp* human = humanOf(figure);
    if (!human || !all({human->getHeelSite(0), human->getHeelSite(1), human->getToeTipSite(0),
                        human->getToeTipSite(1), figure->getCOMSite()}))
        return 0;
    const gVector leftHeel = floorPoint(human->getHeelSite(0));
    const gVector rightHeel = floorPoint(human->getHeelSite(1));
    const gVector rightToe = floorPoint(human->getToeTipSite(1));
    const gVector leftToe = floorPoint(human->getToeTipSite(0));
    const gVector com = floorPoint(figure->getCOMSite());
    gVector q[4] = {leftToe, leftHeel, rightHeel, rightToe};
    const gVector d = minus(midpoint(q[0], q[1]), midpoint(q[3], q[2]));
    const gVector n(-d[2], 0.0f, d[0]);
    if (dotXZ(minus(q[0], q[1]), n) < 0.0f)
        std::swap(q[0], q[1]);
    if (dotXZ(minus(q[3], q[2]), n) < 0.0f)
        std::swap(q[2], q[3]);
    // One reflex corner at most is folded away.
    if (insideTriangle(q[0], q[1], q[2], q[3]))
        q[3] = q[2];
    else if (insideTriangle(q[0], q[1], q[3], q[2]))
        q[2] = q[3];
    else if (insideTriangle(q[2], q[3], q[0], q[1]))
        q[1] = q[0];
    else if (insideTriangle(q[2], q[3], q[1], q[0]))
        q[0] = q[1];
    const bool inside =
        insideTriangle(q[0], q[1], q[2], com) || insideTriangle(q[0], q[2], q[3], com);
    human->storeSupportPolygon(q, leftToe, leftHeel, rightToe, rightHeel, inside);
    return inside ? 1 : 0;
}

void tnHumanImp::storeSupportPolygon(const gVector corners[4], const gVector& leftToe,
                                     const gVector& leftHeel, const gVector& rightToe,
                                     const gVector& rightHeel, bool inside)
{
    // The drawn polygon floats half a centimetre above the floor.
    for (int i = 0; i < 4; ++i) {
        m_supportPolygon[i][0] = corners[i][0];
        m_supportPolygon[i][1] = 0.5f;
        m_supportPolygon[i][2] = corners[i][2];
    }
    const gVector* raw[4] = {&leftToe, &leftHeel, &rightToe, &rightHeel};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            m_supportPolygon[4 + i][c] = (*raw[i])[c];
    if (inside)
        m_flags |= HF_COM_SUPPORTED;
    else
        m_flags &= ~HF_COM_SUPPORTED;
}

void tnHumanImp::followFeet()
{
    if (getBalanceControlType() != FOLLOW_FEET || !m_balanceC.get() || !m_balanceC.get()->isActive() ||
        !haveFeet(this))
        return;
    float point[3], left[3], right[3], direction[3];
    computeFootBalancePoint(point, left, right, direction);
    const float dx = point[0] - m_balancePoint[0], dy = point[1] - m_balancePoint[1],
                dz = point[2] - m_balancePoint[2];
    if (!motionSystemOn() &&
        std::sqrt(dx * dx + dy * dy + dz * dz) <= balance.reholdDistance)
        return;
    for (int c = 0; c < 3; ++c)
        m_balancePoint[c] = point[c];
    gMatrix goal;
    m_balanceC.get()->getGoalTransform(&goal);
    const gVector com = globalPosition(static_cast<tnFigureImp*>(m_figure)->getCOMSite());
    setTranslation(goal, point[0], com[1], point[2]);
    SetHoldConstraint(m_balanceC.get(), &goal);
}

// A figure hanging from another's site re-captures its hold goals each time that site moves.
void tnHumanImp::followAttachment()
{
    auto* figure = static_cast<tnFigureImp*>(m_figure);
    tnSite* hanger = figure->getAttachedTo();
    if (!hanger || (env && hanger == env->getRootSite()))
        return;
    gMatrix now;
    GetSiteGlobal(hanger, &now);
    if (eqmat(now.m, m_attachment.m))
        return;
    SetBehaviorHoldConstraints(figure);
    m_attachment = now;
}

void tnHumanImp::followSupportGoal()
{
    auto* figure = static_cast<tnFigureImp*>(m_figure);
    if ((m_support == LEFT_FOOT || m_support == RIGHT_FOOT) && m_side[m_support].toes.get()) {
        gMatrix goal, location;
        GetSiteGoal(m_side[m_support].toes.get(), &goal);
        figure->getLocation(location);
        if (!eqmat(goal.m, location.m))
            figure->setLocation(&goal);
    } else if (m_support == SEATED && m_balanceC.get()) {
        tnSite* site = m_balanceC.get()->getEndEffectorSite();
        if (!site)
            return;
        gMatrix goal, now;
        GetSiteGoal(site, &goal);
        GetSiteGlobal(site, &now);
        gMatrix wanted = goal;
        if (getBalanceControlType() != RELEASE_BALANCE) {
            wanted = now;
            wanted.setTranslation(goal.getTranslation());
        }
        if (!eqmat(wanted.m, now.m))
            SetSiteGlobal(site, &wanted);
    }
}

// The soles slide with their feet: only their height is held.
void tnHumanImp::followSoles()
{
    for (Side& side : m_side) {
        gMatrix held;
        if (!side.footDistal.get() || !holdGoal(side.sole.get(), held))
            continue;
        const gVector at = globalPosition(side.footDistal.get());
        gMatrix goal = held;
        goal.m[3][0] = at[0];
        goal.m[3][2] = at[2];
        reholdWhenMoved(side.sole.get(), held, goal);
    }
}

void BalanceBehavior(tnFigureImp* figure)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (tnHumanImp* human = humanOf(figure))
        human->balanceBehavior();
}

void tnHumanImp::balanceBehavior()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    followFeet();
    followAttachment();
    // Following the support's goal places the figure: one hanging from nothing goes.
    followSupportGoal();
    if (!tnDeferredDestruction::standing(m_figure))
        return;
    if (getBalanceControlType() != RELEASE_BALANCE)
        followSoles();
    if (m_support != SEATED && m_pelvisC.get() && m_lowerTorso.get()) {
        gMatrix held;
        if (holdGoal(m_pelvisC.get(), held)) {
            gMatrix goal = held;
            goal.setTranslation(globalPosition(m_lowerTorso.get()));
            reholdWhenMoved(m_pelvisC.get(), held, goal);
        }
    }
}

void PelvisBehavior(tnFigureImp* figure)
{
    tnHumanImp* human = humanOf(figure);
    tnConstraint* pelvis = human ? human->getPelvisConstraint() : nullptr;
    gMatrix held;
    if (!holdGoal(pelvis, held) || !human->getLowerTorsoSite() || !haveFeet(human))
        return;
    gMatrix frame;
    human->computeBodyTrans(&frame);
    frame.setTranslation(globalPosition(human->getLowerTorsoSite()));
    if (!eqmat(frame.m, held.m))
        SetHoldConstraint(pelvis, &frame);
}

void RootBehavior(tnFigureImp* figure)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    tnHumanImp* human = humanOf(figure);
    if (!human || !human->getLowerTorsoSite() || !haveFeet(human) || !figure->getCOMSite())
        return;
    float point[3], L[3], R[3], direction[3];
    human->computeFootBalancePoint(point, L, R, direction);
    const float top = std::fmax(L[1], R[1]);
    const float h = globalPosition(human->getLowerTorsoSite())[1] - top;
    const float leg = human->getLegLength();
    const bool seated = human->getSupport() == tnHuman::SEATED;
    if (h < 0.75f * leg) {
        if (!seated && human->setSupport(tnHuman::SEATED))
            SetBehaviorHoldConstraints(figure);
        return;
    }
    if (h <= 0.8f * leg)
        return;
    const float lo = seated ? 0.5f : 0.4f;
    const float hi = seated ? 0.5f : 0.6f;
    const float D[3] = {R[0] - L[0], R[1] - L[1], R[2] - L[2]};
    const float length2 = D[0] * D[0] + D[1] * D[1] + D[2] * D[2];
    if (length2 <= 0.0f)
        return;
    const gVector M = globalPosition(figure->getCOMSite());
    const float t = ((M[0] - L[0]) * D[0] + (M[2] - L[2]) * D[2]) / length2;
    if (t < lo) {
        if (human->getSupport() != tnHuman::LEFT_FOOT)
            SetFigureSupport(figure, tnHuman::LEFT_FOOT);
    } else if (t > hi) {
        if (human->getSupport() != tnHuman::RIGHT_FOOT)
            SetFigureSupport(figure, tnHuman::RIGHT_FOOT);
    }
}

void HandBehavior(tnFigureImp* figure)
{
    tnHumanImp* human = humanOf(figure);
    if (!human)
        return;
    // The hand rests at a fixed place beside the upper body, at the height of the centre of mass.
    static const float angles[2][3] = {{-175.0f, 0.0f, -75.0f}, {-175.0f, 0.0f, -125.0f}};
    static const float offsets[2][3] = {{25.0f, 35.0f, 45.0f}, {25.0f, -35.0f, -45.0f}};
    for (int side = 0; side < 2; ++side) {
        if (human->getArmControlType(side) != kHandBesideBody ||
            !all({human->getNeckJoint(), human->getHandConstraint(side), figure->getCOMSite()}))
            continue;
        gMatrix W;
        GetSiteGlobal(human->getNeckJoint()->site(1), &W);
        gMatrix R;
        xyztomatrix(R.m, angles[side][0] * kDegToRad, angles[side][1] * kDegToRad,
                    angles[side][2] * kDegToRad);
        R.setTranslation(gVector(offsets[side][0], offsets[side][1], offsets[side][2]));
        gMatrix G;
        hmatmult(G.m, R.m, W.m);
        G.m[3][1] = globalPosition(figure->getCOMSite())[1];
        SetHoldConstraint(human->getHandConstraint(side), &G);
    }
}

namespace {

// Sets the bent angles on the spine joints of the active range and hands the targets to the spine
// group.
void applySpine(tnSpine* spine)
{
    const int from = std::min(spine->low, spine->high);
    const int to = std::max(spine->low, spine->high);
    for (int i = from; i <= to && i < spine->jointCount; ++i) {
        tnJointImp* joint = spine->joints[static_cast<size_t>(i)].get();
        if (joint && joint->setAngles(spine->angles[i], 0) != 1)
            error("error setting joint angles for %s\n", joint->getName());
    }
    if (tnGroupJoints* group = spine->group.get()) {
        if (float* parameters = group->getParameters())
            for (int k = 0; k < 3 && k < group->getParameterCount(); ++k)
                parameters[k] = spine->torsoAngles[k];
        SetGroupValid(group, 1);
    }
}

}  // namespace

void VerticalizeTorso(tnFigureImp* figure)
{
    tnHumanImp* human = humanOf(figure);
    tnSpine* spine = human ? human->getSpine() : nullptr;
    if (!spine || !human->getWaistJoint() || !InitSpineAngles(spine))
        return;
    gMatrix F;
    GetSiteGlobal(human->getWaistJoint()->site(1), &F);
    const float flex = std::asin(std::fmax(-1.0f, std::fmin(1.0f, F.m[0][1])));
    const float lat = -std::asin(std::fmax(-1.0f, std::fmin(1.0f, F.m[1][1])));
    if (debugOn(dbg::spine))
        std::printf("flex=%f lat=%f X=(%.2f,%.2f,%.2f) Y=(%.2f,%.2f,%.2f)\n", flex, lat, F.m[0][0],
                    F.m[0][1], F.m[0][2], F.m[1][0], F.m[1][1], F.m[1][2]);
    float target[3] = {flex, spine->summedDegrees[1][0] * kDegToRad, lat};
    int settled = 0;
    for (int k = 0; k < 3; ++k) {
        const float current = spine->summedDegrees[k][0] * kDegToRad;
        const float lower = spine->summedDegrees[k][2] * kDegToRad;
        const float upper = spine->summedDegrees[k][1] * kDegToRad;
        if (target[k] < lower)
            target[k] = lower;
        else if (target[k] > upper)
            target[k] = upper;
        if (std::fabs(target[k] - current) < kStraightEnough) {
            target[k] = current;
            ++settled;
        }
    }
    if (settled == 3) {
        if (debugOn(dbg::cutd))
            std::printf("not doing spine\n");
        return;
    }
    if (debugOn(dbg::cutd))
        std::printf("spine (%.f,%.2f,%.2f)\n", target[0], target[1], target[2]);
    for (int k = 0; k < 3; ++k)
        spine->torsoAngles[k] = target[k];
    do_spine(spine);
    applySpine(spine);
}

// The balance, root, pelvis and stepping behaviours may place a figure hanging from nothing, which
// then goes: each is followed by a look, and a going figure answers 0.
int tnHumanImp::execBehaviors(tnFigureImp* figure)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!doHumanBehaviors)
        return 0;
    if (figure && !tnDeferredDestruction::standing(figure))
        return 0;
    // A human whose constraints are not made yet has nothing to act on.
    tnHumanImp* human = humanOf(figure);
    if (!human || !human->hasConstraints())
        return 1;
    human->forgetDeparted();
    if (!motionSystemOn())
        figure->setCOM();
    SupportPoly(figure);
    auto standing = [figure] { return tnDeferredDestruction::standing(figure) != nullptr; };
    BalanceBehavior(figure);
    if (!standing())
        return 0;
    HandBehavior(figure);
    if (human->getBalanceControlType() == RELEASE_BALANCE)
        return 1;
    if (human->getRootControlType() == ROOT_ENABLE)
        RootBehavior(figure);
    if (!standing())
        return 0;
    if (human->getPelvisControlType() == PELVIS_FOLLOW_FEET)
        PelvisBehavior(figure);
    else if (human->getPelvisControlType() == PELVIS_HOLD_ORIENTATION &&
             human->getSupport() == SEATED)
        human->holdPelvisOrientation();
    if (!standing())
        return 0;
    if ((human->getHumanFlags() & HF_STEPPING) || motionSystemOn())
        return 1;
    // Both may step in one call: the stepping flag is not looked at again.
    if (human->getStepBalanceControlType() == STEP_BEFORE_LOSING_BALANCE &&
        human->getBalanceConstraint() && human->getBalanceConstraint()->getBeingMoved())
        BalanceSteppingBehavior(figure);
    if (!standing())
        return 0;
    if (human->getStepPelvisControlType() == STEP_WHEN_PELVIS_TWISTED &&
        human->getPelvisConstraint() && human->getPelvisConstraint()->getBeingMoved())
        PelvisSteppingBehavior(figure);
    return standing() ? 1 : 0;
}

// Seated with the pelvis held: the pelvis keeps its held orientation where it now is.
void tnHumanImp::holdPelvisOrientation()
{
    gMatrix goal;
    if (!m_pelvisC.get() || !m_lowerTorso.get() || !m_pelvisC.get()->getGoalTransform(&goal))
        return;
    gMatrix now;
    GetSiteGlobal(m_lowerTorso.get(), &now);
    goal.setTranslation(now.getTranslation());
    if (goal == now)
        return;
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    // The lower torso roots a seated human: moving it places the figure.
    SetSiteGlobal(m_lowerTorso.get(), &goal);
    if (tnDeferredDestruction::standing(m_figure))
        SetHoldConstraint(m_pelvisC.get(), &goal);
}

int tnHumanImp::execPostBehaviors(tnFigureImp* figure)
{
    if (!doHumanBehaviors)
        return 0;
    tnHumanImp* human = humanOf(figure);
    if (human && human->hasConstraints() &&
        human->getTorsoControlType() == TORSO_KEEP_VERTICAL)
        VerticalizeTorso(figure);
    return 1;
}

namespace {

int forEachHuman(int (*pass)(tnFigureImp*))
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!env)
        return 1;
    // One human's pass may take another's figure (a callback, a script): each is looked at first.
    std::vector<tnHandle<tnFigure>> figures;
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->humans))
        figures.emplace_back(figure);
    for (const tnHandle<tnFigure>& figure : figures)
        if (tnFigure* standing = tnDeferredDestruction::standing(figure.get()))
            pass(dynamic_cast<tnFigureImp*>(standing));
    return 1;
}

}  // namespace

int ExecuteBehaviorFunctions() { return forEachHuman(tnHumanImp::execBehaviors); }

int ExecutePostBehaviorFunctions() { return forEachHuman(tnHumanImp::execPostBehaviors); }
