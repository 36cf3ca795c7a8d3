#pragma once
// ConstraintSet: constraints of one priority whose chains meet, solved together. The scene keeps
// its sets (env->constraintSets, data ConstraintSet*) sorted by priority, lowest first; they are
// made by OrderConstraints and dropped by DeleteConstraintSets whenever constraints come, go or
// change state, so that the next solver pass orders them again.
//
// A set numbers the values of the joints and joint groups it moves as solver variables (one block
// per joint or group, in order of first use) and bounds them by limit rows built afresh at each
// solve from the current limits.
#include <vector>

#include "VarMetric.h"
#include "tnHandle.h"

class gList;
class tnConstraint;
class tnGroupJoints;
class tnJointImp;

// The variables of one joint or joint group. A set whose joint or group went is made again: a
// deleted joint drops the sets at once (its constraints watch it), a deleted group leaves its set
// to be found stale at its next solve, and a block read meanwhile is skipped.
struct VariableBlock {
    int group;                        // 1 for a joint group, 0 for a single joint
    tnHandle<tnJointImp> joint;       // the joint, or null for a group
    tnHandle<tnGroupJoints> joints;   // the group, or null for a joint
    int count;                        // DOFs or parameters
    int first;                        // index of the first variable
};

// The joints whose variables act on one constraint's end effector, each with its block (an
// index into blocks).
struct ConstraintChain {
    // tnJointImp*, the nodes owned; a set is dropped before any of its joints is deleted.
    gList* joints = nullptr;
    std::vector<int> blocks;
};

struct ConstraintSet {
    // Owned array, in the order of the list the set was made from; a deleted constraint drops every
    // set first.
    tnConstraint** constraints;
    int count;
    std::vector<VariableBlock> blocks;
    int nvars;
    // Limit rows and their bounds, as the last solve built them; rowCount are in use.
    std::vector<LimitRow> rows;
    std::vector<float> bounds;
    int rowCount;
    std::vector<ConstraintChain> chains;  // one per constraint
    int timeShare;  // milliseconds of the solve; the minimiser leaves the time it took
    int priority;   // the first non-negative priority among the constraints
    std::vector<int> scaled;  // blocks whose variables carry scale factors
    int reason;     // stop reason of the last solve; -1 until one completes
    // Each block's joint and group while the set is being solved, read without the handles'
    // checks at every trial point: a set is dropped (and stops being the current one) before any
    // of its joints or groups goes. Empty outside a solve.
    std::vector<tnJointImp*> solvingJoints;
    std::vector<tnGroupJoints*> solvingGroups;
    // What the set was made from (the listed constraints and everything about their chains that
    // numbering reads), so that a set kept over a drop is taken back only where making it again
    // would give the same set.
    std::vector<const void*> shape;
};

// Limits of the record.
constexpr int SET_MAX_ROWS = 400;
constexpr int SET_MAX_VARS = 400;
constexpr int GROUP_MAX_LIMIT_VALUES = 800;

// Stop reason of the most recent minimiser run (0 "DON" .. 4 "FUN"); -1 before the first one
// completes and after a failed one.
extern int reachreturn;
extern const char* reachreasons[5];

// 1 while tnConstraint::evaluate and evaluateSet run: their sets also take switched-off
// constraints.
extern int explicitEvaluation;
// The sets made by the last EvaluateSetOfConstraints; DeleteConstraintSets drops them too.
extern gList* explicitSets;
// The set being solved; DeleteConstraintSet makes it null, which stops the solve under way.
extern ConstraintSet* currentSet;

// A set of the list's constraints (switched-off ones only while explicitEvaluation is 1), with
// every missing chain computed and its variables numbered; null after an error.
ConstraintSet* GenConstraintSet(gList* constraints);
// Frees the set and what it owns; 1.
int DeleteConstraintSet(ConstraintSet* set);
// GenConstraintSet for the scene's ordering: a set kept by DropConstraintSetsOf that the same
// list would make again is taken back, its joint axes, scale blocks and limit rows made afresh as
// a new set's are.
ConstraintSet* RemakeConstraintSet(gList* constraints);
// Frees the kept sets that the ordering did not take back.
void ForgetKeptConstraintSets();
// 1 when the set must be solved: its last solve ran out of time, or an end effector, goal or
// joint moved since.
int ConstraintSetOutOfDate(ConstraintSet* set);
// Solves the set from the current pose and poses the figures with the result: the square root of
// the final objective, 0 when the set was up to date, -1 on failure. timeShare: the budget in
// milliseconds (null: none).
float SolveConstraints(ConstraintSet* set, int (*callback)(), int* timeShare);
// One solver pass over the scene's sets, lowest priority first; timeLimit 0: no time limit. Here
// and in EvaluateSetOfConstraints a step factor that is not finite is refused with an error.
void EvaluateConstraints(int timeLimit, float stepFactor, int (*callback)());
// Solves the listed constraints as sets of their own (explicitSets) and stores on each set's first
// constraint "reachreturn", "reachreturn_reason" and "reachreturn_potential".
void EvaluateSetOfConstraints(gList* constraints, int timeLimit, float stepFactor,
                              int (*callback)());
// The minimiser's inner loop, run at every trial point: the caller guarantees finite values
// (var_metric checks its start once).
// Poses the joints and groups of currentSet from x, clamping single-joint values into their limits
// in x itself; 0 when x holds fewer values than the blocks.
int StoreVariables(float* x, int n);
// Multiplies the entries of v that belong to scaled blocks of currentSet by their factors.
void MultiRestoreScale(float* v, int n);
