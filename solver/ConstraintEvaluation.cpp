// Solver passes: one over the scene's constraint sets, one over an explicit list, and the solve of
// one set.
#include <cmath>
#include <vector>

#include "ConstraintRows.h"
#include "ConstraintSet.h"
#include "SolverValues.h"
#include "gList.h"
#include "tnConstrHistory.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureConstraints.h"
#include "tnGlobal.h"
#include "tnGroupJoints.h"
#include "tnJointImp.h"
#include "tnObjective.h"
#include "tnScene.h"
#include "tnTree.h"
#include "tnValue.h"

namespace {

constexpr float TARGET = 0.25f;
constexpr float ON_ROW = 1e-6f;

// The host's progress callback takes no arguments.
struct HostProgress {
    int (*callback)();
};

int callHost(float*, int, void* data)
{
    static_cast<HostProgress*>(data)->callback();
    return 1;
}

bool allThrottled(const ConstraintSet* set)
{
    for (int i = 0; i < set->count; i++)
        if (!set->constraints[i]->getHistory()->checkThrottled())
            return false;
    return true;
}

void prepareGoals(const ConstraintSet* set, float step)
{
    for (int i = 0; i < set->count; i++)
        InitializeGoal(set->constraints[i], step);
}

void checkHistories(gList* sets)
{
    for (ConstraintSet* set : gList::snapshot<ConstraintSet>(sets))
        for (int i = 0; i < set->count; i++)
            set->constraints[i]->getHistory()->checkHistory();
}

bool listed(gList* sets, ConstraintSet* set) { return findcirclistnode(sets, set, nullptr) != nullptr; }

// A goal cut short (-1) stays out of date: it gets 0, every other constraint the current stamp.
void stampConstraints(ConstraintSet* set)
{
    int stamp = tnGlobal::getTimestamp();
    for (int i = 0; i < set->count; i++) {
        tnConstraint* c = set->constraints[i];
        c->setTimestamp(c->getTimestamp() < 0 ? 0 : stamp);
    }
}

// The outcome on the set's first constraint. A set found up to date (never solved here) leaves
// the result its constraint already carries; a failed solve is reported as not solved.
void storeOutcome(ConstraintSet* set, float result)
{
    if (set->count == 0 || (result == 0.0f && set->reason < 0))
        return;
    tnConstraint* first = set->constraints[0];
    int reason = set->reason;
    first->setProperty("reachreturn", tnValue(static_cast<float>(reason)));
    first->setProperty("reachreturn_reason", tnValue(reason >= 0 ? reachreasons[reason] : ""));
    first->setProperty("reachreturn_potential", tnValue(result));
}

// Fills the set's raw joint and group pointers for one solve and empties them on every way out,
// so that no pointer outlives the solve that checked its handle.
class SolvingPointers {
public:
    explicit SolvingPointers(ConstraintSet* set) : m_set(set)
    {
        set->solvingJoints.clear();
        set->solvingGroups.clear();
        for (const VariableBlock& block : set->blocks) {
            set->solvingJoints.push_back(block.joint.get());
            set->solvingGroups.push_back(block.joints.get());
        }
    }
    ~SolvingPointers()
    {
        // A callback that dropped the sets took this one with them.
        if (currentSet == m_set) {
            m_set->solvingJoints.clear();
            m_set->solvingGroups.clear();
        }
    }
    SolvingPointers(const SolvingPointers&) = delete;
    SolvingPointers& operator=(const SolvingPointers&) = delete;

private:
    ConstraintSet* m_set;
};

// Whether a placement during the solve made one of the set's figures go.
bool figureGoing(const ConstraintSet* set)
{
    for (const VariableBlock& block : set->blocks)
        if (tnJointImp* joint = block.joint.get())
            if (tnDeferredDestruction::isGoing(joint->getFigure()))
                return true;
    return false;
}

}  // namespace

// A set that lost a joint or group is dropped with the others, to be made again at the next pass.
float SolveConstraints(ConstraintSet* set, int (*callback)(), int* timeShare)
{
    tnDeferredDestruction deferred;
    if (set != nullptr && BlocksGone(set)) {
        DeleteConstraintSets();
        return -1.0f;
    }
    if (set == nullptr || !ConstraintSetOutOfDate(set))
        return 0.0f;
    currentSet = set;
    SolvingPointers solving(set);
    std::vector<float> x(static_cast<size_t>(set->nvars) + 1, 0.0f);
    int rows = BuildLimitRows(set, x.data(), true);
    if (rows < 0)
        return -1.0f;
    HostProgress progress{callback};
    float f = var_metric(set->rows.data(), set->nvars, 0, rows, set->bounds.data(), x.data(),
                         ConstraintSetObjective, TARGET, ON_ROW, callback ? callHost : nullptr,
                         &progress, timeShare);
    // A callback may have dropped the sets, or made a figure go, while the minimiser ran.
    if (currentSet != set || figureGoing(set))
        return -1.0f;
    if (f >= 0.0f)
        StoreVariables(x.data(), set->nvars);
    set->reason = f >= 0.0f ? reachreturn : -1;
    stampConstraints(set);
    return f < 0.0f ? -1.0f : std::sqrt(f);
}

void EvaluateConstraints(int timeLimit, float stepFactor, int (*callback)())
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!finiteOrRefused(std::isfinite(stepFactor), "EvaluateConstraints", "step factor"))
        return;
    if (!tn.constraintSolver || env == nullptr || env->getConstraints() == nullptr)
        return;
    if (!env->isCleanTree())
        MkTamselTree();
    if (env->constraintSets == nullptr)
        OrderConstraints(timeLimit);
    std::vector<ConstraintSet*> sets = gList::snapshot<ConstraintSet>(env->constraintSets);
    if (sets.empty())
        return;
    if (timeLimit > 0)
        for (ConstraintSet* set : sets)
            set->timeShare = static_cast<int>(static_cast<float>(timeLimit) / sets.size());
    bool throttle = tnConstrHistory::getThrottleOn() && timeLimit > 0;
    tn.passTotal = 0.0f;
    for (ConstraintSet* set : sets) {
        if (!listed(env->constraintSets, set) || (throttle && allThrottled(set)))
            continue;
        prepareGoals(set, stepFactor * tn.goalScale);
        tn.passTotal += SolveConstraints(set, callback, timeLimit > 0 ? &set->timeShare : nullptr);
    }
    if (throttle)
        checkHistories(env->constraintSets);
}

void EvaluateSetOfConstraints(gList* constraints, int timeLimit, float stepFactor,
                              int (*callback)())
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!finiteOrRefused(std::isfinite(stepFactor), "EvaluateSetOfConstraints", "step factor"))
        return;
    if (env == nullptr)
        return;
    if (!env->isCleanTree())
        MkTamselTree();
    OrderSetOfConstraints(constraints, &explicitSets, timeLimit);
    bool throttle = tnConstrHistory::getThrottleOn() != 0;
    tn.passTotal = 0.0f;
    for (ConstraintSet* set : gList::snapshot<ConstraintSet>(explicitSets)) {
        if (!listed(explicitSets, set) || (throttle && allThrottled(set)))
            continue;
        prepareGoals(set, stepFactor);
        float result =
            SolveConstraints(set, callback, timeLimit > 0 ? &set->timeShare : nullptr);
        tn.passTotal += result;
        if (listed(explicitSets, set))
            storeOutcome(set, result);
    }
    if (throttle)
        checkHistories(explicitSets);
}
