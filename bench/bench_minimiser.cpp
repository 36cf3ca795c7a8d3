// The variable-metric minimiser beside NLopt's bounded L-BFGS on bounded problems with known
// minima: the 2-D Rosenbrock function in a box that cuts off its minimum (f* = 0.25 at (0.5,
// 0.25)), and a 20-D separable quadratic in a box (f* at the centres clamped into the box). Both
// stop when f - f* falls below 1e-3; reported are the time per solve and the evaluations. NLopt keeps
// n update pairs, the curvature the variable-metric method's full n x n matrix holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "VarMetric.h"
#include "benchHost.h"

#if TARN_BENCH_NLOPT
#include <nlopt.h>
#endif

namespace {

constexpr double TOLERANCE = 1e-3;

struct Problem {
    int n;
    std::vector<double> lower, upper, start;
    double best;
    double (*f)(const double* x, double* g, int n);
};

double rosenbrock(const double* x, double* g, int)
{
    double a = 1 - x[0], b = x[1] - x[0] * x[0];
    if (g) {
        g[0] = -2 * a - 400 * x[0] * b;
        g[1] = 200 * b;
    }
    return a * a + 100 * b * b;
}

std::vector<double> weights, centres;

double quadratic(const double* x, double* g, int n)
{
    double f = 0;
    for (int i = 0; i < n; i++) {
        double d = x[i] - centres[static_cast<size_t>(i)];
        f += weights[static_cast<size_t>(i)] * d * d;
        if (g)
            g[i] = 2 * weights[static_cast<size_t>(i)] * d;
    }
    return f;
}

const Problem& rosenbrockProblem()
{
    static const Problem p{2, {-2, -1}, {0.5, 2}, {-1.2, 1.0}, 0.25, rosenbrock};
    return p;
}

const Problem& quadraticProblem()
{
    static const Problem p = [] {
        Problem q{20, {}, {}, {}, 0.0, quadratic};
        std::mt19937 random(5);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < q.n; i++) {
            q.lower.push_back(-1 - unit(random));
            q.upper.push_back(1 + unit(random));
            q.start.push_back(0);
            weights.push_back(0.5 + 4 * unit(random));
            centres.push_back(-4 + 8 * unit(random));
            double at = std::fmin(q.upper.back(), std::fmax(q.lower.back(), centres.back()));
            q.best += weights.back() * (at - centres.back()) * (at - centres.back());
        }
        return q;
    }();
    return p;
}

// The minimiser's callback takes no datum.
const Problem* active = nullptr;
long evaluations = 0;

int shifted(float* f, float* g, float* x, int n)
{
    double xd[VAR_METRIC_MAX_VARS], gd[VAR_METRIC_MAX_VARS];  // no heap block per evaluation
    std::copy(x, x + n, xd);
    *f = static_cast<float>(active->f(xd, gd, n) - active->best);
    std::copy(gd, gd + n, g);
    evaluations++;
    return 1;
}

// Both sides must reach the tolerance on every solve, or their times are not comparable.
void finish(benchmark::State& state, long solves, long reached)
{
    state.counters["evaluations"] = static_cast<double>(evaluations) / solves;
    state.counters["success"] = static_cast<double>(reached) / solves;
    if (reached != solves)
        state.SkipWithError("a solve stopped short of the tolerance");
}

void solveVarMetric(benchmark::State& state, const Problem& problem)
{
    benchStart();
    active = &problem;
    std::vector<LimitRow> rows;
    std::vector<float> bounds;
    for (int i = 0; i < problem.n; i++) {
        rows.push_back({LimitTerm{i, -1.0f}});
        bounds.push_back(static_cast<float>(-problem.lower[static_cast<size_t>(i)]));
        rows.push_back({LimitTerm{i, 1.0f}});
        bounds.push_back(static_cast<float>(problem.upper[static_cast<size_t>(i)]));
    }
    evaluations = 0;
    long solves = 0, reached = 0;
    for (auto _ : state) {
        std::vector<float> x(problem.start.begin(), problem.start.end());
        float f = var_metric(rows.data(), problem.n, 0, static_cast<int>(rows.size()),
                             bounds.data(), x.data(), shifted, static_cast<float>(TOLERANCE),
                             1e-6f, nullptr, nullptr, nullptr);
        reached += f >= 0 && f < TOLERANCE;
        solves++;
    }
    finish(state, solves, reached);
}

void Rosenbrock_var_metric(benchmark::State& state) { solveVarMetric(state, rosenbrockProblem()); }
BENCHMARK(Rosenbrock_var_metric);

void Quadratic_var_metric(benchmark::State& state) { solveVarMetric(state, quadraticProblem()); }
BENCHMARK(Quadratic_var_metric);

#if TARN_BENCH_NLOPT

double nloptObjective(unsigned n, const double* x, double* g, void* data)
{
    evaluations++;
    return static_cast<const Problem*>(data)->f(x, g, static_cast<int>(n));
}

void solveNlopt(benchmark::State& state, const Problem& problem)
{
    nlopt_opt opt = nlopt_create(NLOPT_LD_LBFGS, static_cast<unsigned>(problem.n));
    nlopt_set_lower_bounds(opt, problem.lower.data());
    nlopt_set_upper_bounds(opt, problem.upper.data());
    nlopt_set_min_objective(opt, nloptObjective, const_cast<Problem*>(&problem));
    nlopt_set_stopval(opt, problem.best + TOLERANCE);
    nlopt_set_maxeval(opt, 100000);
    // The variable-metric method keeps a full n x n matrix: as much curvature as n update pairs.
    nlopt_set_vector_storage(opt, static_cast<unsigned>(problem.n));
    evaluations = 0;
    long solves = 0, reached = 0;
    for (auto _ : state) {
        std::vector<double> x = problem.start;
        double f = 0;
        nlopt_optimize(opt, x.data(), &f);
        reached += f - problem.best < TOLERANCE;
        solves++;
    }
    nlopt_destroy(opt);
    finish(state, solves, reached);
}

void Rosenbrock_nlopt_lbfgs(benchmark::State& state) { solveNlopt(state, rosenbrockProblem()); }
BENCHMARK(Rosenbrock_nlopt_lbfgs);

void Quadratic_nlopt_lbfgs(benchmark::State& state) { solveNlopt(state, quadraticProblem()); }
BENCHMARK(Quadratic_nlopt_lbfgs);

#endif

}  // namespace
