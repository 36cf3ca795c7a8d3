#pragma once
// var_metric: a projected variable-metric minimiser under sparse linear inequality rows. The
// search direction is -H g with H kept inside the null space of the active rows; a row becomes
// active when a step reaches it and is dropped when its multiplier says the function falls away
// from it. H is updated by BFGS or DFP after each free step; steps come from a cubic line search.
// The stop reason is left in reachreturn (ConstraintSet.h).
#include <vector>

// One term of a limit row: coefficient x variable.
struct LimitTerm {
    int var;
    float coeff;
};

// A row reads: the sum of its terms is at most its bound.
using LimitRow = std::vector<LimitTerm>;

// Largest problem the minimiser accepts.
constexpr int VAR_METRIC_MAX_VARS = 160;
constexpr int VAR_METRIC_MAX_ROWS = 400;

// Sets f and all n gradient entries at x; may change x (the posture solver clamps into limits).
using VarMetricObjective = int (*)(float* f, float* gradient, float* x, int n);
// Called after every line search that lowered the function.
using VarMetricProgress = int (*)(float* x, int n, void* data);

// Minimises from x (updated in place) subject to the m rows with their bounds, the first e of them
// equalities. target: the value below which it stops at once; it also sets the gradient and
// decrease tolerances (target / 40, target / 80). tolerance: how close to a row counts as on it.
// timeShare: the budget in milliseconds on entry (0 or less: none), the elapsed milliseconds on
// return; null for no budget. The objective value at the returned x, or -1 on failure (x is then
// the start, or the point reached when a restart found it infeasible); -1 with an error, before
// any step, for rows or bounds missing or a start, bound, target or tolerance that is not finite.
float var_metric(const LimitRow* rows, int n, int e, int m, const float* bounds, float* x,
                 VarMetricObjective objective, float target, float tolerance,
                 VarMetricProgress progress, void* data, int* timeShare);
