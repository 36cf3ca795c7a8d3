// Interactive manipulations: a body part dragged to a goal for one interactive step. Most bind a
// one-shot callback on "manip_post_eval_constr" that hands control back once the solve is done.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ConstraintSet.h"
#include "tnCallback.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureConstraints.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnHumanFinite.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnHumanMotion.h"
#include "tnHumanSides.h"
#include "tnJoint.h"
#include "tnMatrix.h"
#include "tnSegment.h"
#include "tnSim.h"
#include "tnSite.h"
#include "tnSpine.h"

namespace {

const char* const kAfterSolve = "manip_post_eval_constr";
constexpr float kDragWeight = 5.0f;

// What one pending manipulation hands back after the solve.
struct ManipRecord {
    // The human's destruction drops its records (dropManipulations) before any could fire.
    tnHuman* human = nullptr;
    float weight = 0.0f;
    int type = 0;  // the saved control type, or the side
    int active = 0;
    // Each of these may be deleted before the callback fires: it then reads null and is skipped.
    tnHandle<tnJoint> wrist;
    tnHandle<tnSite> endEffector;
    tnHandle<tnConstraint> c;
    tnCallback* callback = nullptr;

    tnConstraint* constraint() const { return c.get(); }
};

// Every record whose callback is still bound, so that a human's destruction can find its own.
std::vector<ManipRecord*>& pending()
{
    static std::vector<ManipRecord*> records;
    return records;
}

ManipRecord* newRecord(tnHuman* human, tnConstraint* c)
{
    auto* r = new ManipRecord;
    r->human = human;
    r->c = c;
    r->weight = c ? c->getWeight() : 0.0f;
    return r;
}

void bindAfterSolve(ManipRecord* r, const char* name, tnCallback::Func func)
{
    r->callback = tnSim::bindCallback(kAfterSolve, name, func, r);
    pending().push_back(r);
}

// The callback's last act: it unbinds itself and frees its record.
int finish(ManipRecord* r, tnCallback* self)
{
    auto& list = pending();
    list.erase(std::remove(list.begin(), list.end(), r), list.end());
    tnSim::unbindCallback(self);
    delete r;
    return 1;
}

bool fixedGoal(tnConstraint* c) { return c->getGoalType() == tnValue::V_MATRIX; }

gVector siteGlobalPosition(tnSite* site)
{
    gVector p;
    if (site)
        site->getGlobalPosition(p);
    return p;
}

// The constraint on, with its chain, without offset or displacement.
void takeOver(tnConstraint* c)
{
    if (!c->getJoints())
        ConstraintJoints(c, c->getStartJoint());
    c->setResetOffset(0);
    SetConstraintStatus(c, 1);
    SetConstraintDisplacement(c, nullptr);
}

// Points the constraint at the goal for the next solve.
void setGoal(tnConstraint* c, gMatrix goal)
{
    takeOver(c);
    if (fixedGoal(c)) {
        // Only the orientation is dragged when only the orientation is sought.
        if (c->getOrientationType() == tnConstraint::align_frame &&
            c->getPositionType() == tnConstraint::none)
            goal.setTranslation(siteGlobalPosition(c->getEndEffectorSite()));
        c->setGoalTransform(&goal);
        c->setTimestamp();
    }
    InitializeGoal(c, 1.0f);
}

// The root joint of the site's segment: for the palm, the wrist.
tnJoint* rootJointOfSite(tnSite* site)
{
    tnSegment* segment = site ? site->getSegment() : nullptr;
    tnSite* root = segment ? segment->getRootSite() : nullptr;
    return root ? root->getRootJoint() : nullptr;
}

// The point given in the head sight site's frame, in global coordinates.
gVector fromSightFrame(tnSite* sight, const float* point)
{
    gMatrix frame;
    if (sight)
        GetSiteGlobal(sight, &frame);
    float out[3];
    vecmult(out, point, frame.m);
    return gVector(out[0], out[1], out[2]);
}

float potentialOf(const tnConstraint* c) { return c ? c->getPotential() : 0.0f; }

tnHuman::sides sideOf(int side) { return side == 0 ? tnHuman::LEFT : tnHuman::RIGHT; }

tnFigureImp* figureOf(tnHuman* human) { return dynamic_cast<tnFigureImp*>(human->getFigure()); }

// A human whose figure is going is left as it is: the callback only ends.
bool standing(const ManipRecord* r) { return tnDeferredDestruction::standing(r->human->getFigure()); }

int afterBalance(void* data, tnCallback* self)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    auto* r = static_cast<ManipRecord*>(data);
    tnHuman* human = r->human;
    tnConstraint* c = r->constraint();
    const bool stepping = human->getHumanFlags() & tnHuman::HF_STEPPING;
    if (c && r->type != tnHuman::RELEASE_BALANCE && !stepping && standing(r)) {
        SetHoldConstraint(c, nullptr);
        c->setBeingMoved(0);
        float x = 0.0f, z = 0.0f;
        human->findFootBalanceInterp(&x, &z);
        // Through release elevation and back: the vertical line returns and follow-feet balance
        // keeps the new place.
        human->setBalanceControl(tnHuman::RELEASE_ELEVATION, x, z);
        human->setBalanceControl(static_cast<tnHuman::balanceCtrlType>(r->type), x, z);
        c->setWeight(r->weight);
    }
    return finish(r, self);
}

int afterArm(void* data, tnCallback* self)
{
    auto* r = static_cast<ManipRecord*>(data);
    if (!standing(r))
        return finish(r, self);
    if (tnJoint* wrist = r->wrist.get())
        wrist->setFrozen(0);
    if (tnConstraint* c = r->constraint())
        if (tnSite* end = r->endEffector.get())
            c->setEndEffectorSite(end);
    r->human->setArmControl(sideOf(r->type), tnHuman::ARM_RELEASE, tnHuman::ARM_SHOULDER, nullptr,
                            nullptr);
    return finish(r, self);
}

int afterPelvis(void* data, tnCallback* self)
{
    auto* r = static_cast<ManipRecord*>(data);
    tnConstraint* c = r->constraint();
    if (c && !(r->human->getHumanFlags() & tnHuman::HF_STEPPING) && standing(r)) {
        c->setWeight(r->weight);
        SetHoldConstraint(c, nullptr);
        c->setBeingMoved(0);
        r->human->setPelvisControl(static_cast<tnHuman::pelvisCtrlType>(r->type));
        SetConstraintStatus(c, r->active);
    }
    return finish(r, self);
}

int afterHeel(void* data, tnCallback* self)
{
    auto* r = static_cast<ManipRecord*>(data);
    if (tnConstraint* c = r->constraint())
        c->setWeight(r->weight);
    return finish(r, self);
}

int afterHead(void* data, tnCallback* self)
{
    auto* r = static_cast<ManipRecord*>(data);
    if (!standing(r))
        return finish(r, self);
    r->human->setHeadControl(tnHuman::HEAD_RELEASE, nullptr, nullptr);
    static_cast<tnHumanImp*>(r->human)->recordHeadFixation();
    return finish(r, self);
}

int afterEyes(void* data, tnCallback* self)
{
    auto* r = static_cast<ManipRecord*>(data);
    if (!standing(r))
        return finish(r, self);
    r->human->setEyesControl(tnHuman::EYES_RELEASE, nullptr, nullptr);
    static_cast<tnHumanImp*>(r->human)->recordEyesFixation();
    return finish(r, self);
}

}  // namespace

void tnHumanImp::dropManipulations(tnHuman* human)
{
    const std::vector<ManipRecord*> records = pending();
    for (ManipRecord* r : records) {
        if (r->human != human)
            continue;
        auto& list = pending();
        list.erase(std::remove(list.begin(), list.end(), r), list.end());
        if (tnCallback* bound = tnSim::findCallback(kAfterSolve, r->callback->name.c_str(), r))
            tnSim::unbindCallback(bound);
        delete r;
    }
}

void tnHumanImp::recordHeadFixation() { recordFixation(m_headC.get()); }

void tnHumanImp::recordEyesFixation() { recordFixation(m_side[0].eyeC.get()); }

int tnHuman::moveBalance(gMatrix goal)
{
    tnDeferredDestruction deferred;
    if (!canRun("move its balance", {&m_balanceC}) ||
        !acceptFinite(this, "move its balance", allFinite(goal)))
        return 0;
    tnConstraint* c = m_balanceC.get();
    ManipRecord* r = newRecord(this, c);
    r->type = getBalanceControlType();
    c->setWeight(kDragWeight);
    c->setObjectiveTypes(c->getOrientationType(), tnConstraint::point_to_point);
    c->setBeingMoved(1);
    setGoal(c, goal);
    bindAfterSolve(r, "moveBalance post manip", afterBalance);
    return 1;
}

int tnHuman::moveArm(sides side, armJoint base, armEndEff endEffector, tnSite* site, gMatrix goal)
{
    if (!acceptFinite(this, "move its arm", allFinite(goal)))
        return 0;
    const int s = pick(side);
    tnConstraint* c = setArmControl(sideOf(s), ARM_HOLD_REL_HUMAN, base, nullptr, nullptr);
    if (!c)
        return 0;
    ManipRecord* r = newRecord(this, c);
    r->endEffector = c->getEndEffectorSite();
    r->type = s;
    if (endEffector == DRAG_ATTACHED_OBJECT && site)
        c->setEndEffectorSite(site);
    if (endEffector == WITHOUT_WRIST) {
        r->wrist = rootJointOfSite(m_side[s].palm.get());
        if (tnJoint* wrist = r->wrist.get())
            wrist->setFrozen(1);
    }
    SetHoldConstraint(c, nullptr);
    setGoal(c, goal);
    bindAfterSolve(r, "moveArm post manip", afterArm);
    return 1;
}

int tnHuman::rotatePelvis(gMatrix goal)
{
    if (!canRun("rotate its pelvis", {&m_pelvisC}) ||
        !acceptFinite(this, "rotate its pelvis", allFinite(goal)))
        return 0;
    tnConstraint* c = m_pelvisC.get();
    ManipRecord* r = newRecord(this, c);
    r->type = getPelvisControlType();
    r->active = c->isActive();
    c->setWeight(kDragWeight);
    c->setBeingMoved(1);
    setPelvisControl(PELVIS_HOLD_ORIENTATION);
    takeOver(c);
    // The pelvis turns where it is, whatever its goal was.
    goal.setTranslation(siteGlobalPosition(c->getEndEffectorSite()));
    c->setGoalTransform(&goal);
    c->setTimestamp();
    InitializeGoal(c, 1.0f);
    bindAfterSolve(r, "rotatePelvis post manip", afterPelvis);
    return 1;
}

int tnHuman::moveFoot(sides side, gMatrix goal)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!acceptFinite(this, "move its foot", allFinite(goal)))
        return 0;
    const int s = pick(side);
    tnConstraint* c = setFootControl(sideOf(s), FOOT_HOLD_REL_HUMAN, nullptr);
    if (getBalanceControlType() == RELEASE_BALANCE) {
        c = m_side[s].sole.get();
    } else if (side == LEFT && m_support == LEFT_FOOT) {
        c = m_side[0].foot.get();
        if (!setSupport(RIGHT_FOOT))
            return 0;
    } else if (side == RIGHT && m_support == RIGHT_FOOT) {
        c = m_side[1].foot.get();
        if (!setSupport(LEFT_FOOT))
            return 0;
    }
    if (c)
        setGoal(c, goal);
    return 1;
}

int tnHuman::moveHeel(sides side, gMatrix goal)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!acceptFinite(this, "move its heel", allFinite(goal)))
        return 0;
    const int s = pick(side);
    tnConstraint* c = SetFootSupport(figureOf(this), s);
    // Standing on the other foot re-roots a figure hanging from nothing, which destroys it.
    if (!tnDeferredDestruction::standing(m_figure))
        return 0;
    if (!c && !canRun("move its heel", {&m_side[s].sole}))
        return 0;
    if (!c)
        c = m_side[s].sole.get();
    ManipRecord* r = newRecord(this, c);
    c->setWeight(kDragWeight);
    setGoal(c, goal);
    bindAfterSolve(r, "moveHeel post manip", afterHeel);
    return 1;
}

int tnHuman::moveHead(gMatrix goal)
{
    if (!canRun("move its head", {&m_headC, &m_headSight}) ||
        !acceptFinite(this, "move its head", allFinite(goal)))
        return 0;
    tnConstraint* c = m_headC.get();
    UnbindSpineNeck(m_spine);
    gMatrix fixed;
    if (fixedGoal(c)) {
        fixed.setTranslation(fromSightFrame(m_headSight.get(), m_fixation));
        c->setGoalTransform(&fixed);
    } else {
        gVector point;
        c->getGoalPoint(point);
        fixed.setTranslation(point);
        c->setGoalTransform(&fixed);
        SetConstraintDisplacement(c, nullptr);
    }
    setGoal(c, goal);
    SetHoldConstraint(c, nullptr);
    bindAfterSolve(newRecord(this, c), "moveHead post manip", afterHead);
    return 1;
}

int tnHuman::moveEyes(gMatrix goal)
{
    if (!canRun("move its eyes", {&m_side[0].eyeC, &m_side[1].eyeC}) ||
        !acceptFinite(this, "move its eyes", allFinite(goal)))
        return 0;
    for (Side& side : m_side) {
        tnConstraint* c = side.eyeC.get();
        if (!fixedGoal(c)) {
            gMatrix here;
            c->setGoalTransform(&here);
        }
        c->setResetOffset(0);
        SetConstraintStatus(c, 1);
        SetHoldConstraint(c, &goal);
    }
    tnGlobal::setTimestamp();
    bindAfterSolve(newRecord(this, m_side[0].eyeC.get()), "moveEyes post manip", afterEyes);
    return 1;
}

float tnHuman::getMoveBalancePotential() const { return potentialOf(m_balanceC.get()); }

float tnHuman::getMoveArmPotential(int side) const
{
    return knownSide(side) ? potentialOf(m_side[side].hand.get()) : -1.0f;
}

float tnHuman::getRotatePelvisPotential() const { return potentialOf(m_pelvisC.get()); }

float tnHuman::getMoveFootPotential(int side) const
{
    if (!knownSide(side))
        return -1.0f;
    const Side& s = m_side[side];
    return potentialOf(getBalanceControlType() == RELEASE_BALANCE ? s.sole.get() : s.foot.get());
}

float tnHuman::getMoveHeelPotential(int side) const
{
    return potentialOf(m_side[side != 0 ? 1 : 0].sole.get());
}

float tnHuman::getMoveHeadPotential() const { return potentialOf(m_headC.get()); }

float tnHuman::getMoveEyesPotential() const
{
    const float l = potentialOf(m_side[0].eyeC.get());
    const float r = potentialOf(m_side[1].eyeC.get());
    return std::sqrt(l * l + r * r);
}

int tnHuman::getMoveHeadGoal(gMatrix& goal)
{
    const float ahead[3] = {0.0f, 0.0f, -100.0f};
    goal = gMatrix();
    goal.setTranslation(fromSightFrame(m_headSight.get(), ahead));
    return 1;
}

int tnHuman::getMoveEyesGoal(gMatrix& goal)
{
    goal = gMatrix();
    goal.setTranslation(fromSightFrame(m_headSight.get(), m_fixation));
    return 1;
}

// Callbacks may destroy the figure outright, with this human and the motion: from the first on,
// the figure and the motion are reached through handles only.
int tnHumanImp::execPoseMotion(tnHumanMotion* motion)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const tnHandle<tnFigureImp> figure(dynamic_cast<tnFigureImp*>(m_figure));
    const tnHandle<tnMotion> posing(motion);
    auto alive = [&] { return tnDeferredDestruction::standing(figure.get()) && (!motion || posing.get()); };
    auto fire = [&](const char* list) {
        tnSim::execCallbacks(list, nullptr);
        return alive();
    };
    if (!fire("manip_pre"))
        return 0;
    if (motion) {
        motion->activate(1);
        motion->preaction();
        if (!alive())
            return 0;
        motion->apply(1);
    }
    if (!alive() || !fire("manip_prebehave"))
        return 0;
    execBehaviors(figure.get());
    if (!alive())
        return 0;
    EvaluateConstraints(tn.timeLimit, tn.stepFactor, nullptr);
    if (!alive())
        return 0;
    execPostBehaviors(figure.get());
    if (!fire("manip_postbehave"))
        return 0;
    if (motion) {
        motion->postaction();
        if (!alive())
            return 0;
        motion->activate(0);
    }
    return fire("manip_post") ? 1 : 0;
}
