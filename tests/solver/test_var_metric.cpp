// The variable-metric minimiser on synthetic problems: feasibility of the start, unconstrained and
// bounded descent, box-constrained quadratics against their closed-form minima, and the stops on
// the time budget and the iteration limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "ConstraintSet.h"
#include "VarMetric.h"
#include "support/MessageCapture.h"
#include "tnPlatform.h"
#include "tnSim.h"

namespace {

// Bounds lo <= x_i <= hi as two rows per variable.
struct Box {
    std::vector<LimitRow> rows;
    std::vector<float> bounds;

    void add(int var, float lo, float hi)
    {
        rows.push_back({LimitTerm{var, -1.0f}});
        bounds.push_back(-lo);
        rows.push_back({LimitTerm{var, 1.0f}});
        bounds.push_back(hi);
    }
    int count() const { return static_cast<int>(rows.size()); }
};

// The problem the objective callbacks read (they take no datum).
struct Quadratic {
    std::vector<float> a, c;
} quadratic;

int quadraticObjective(float* f, float* g, float* x, int n)
{
    *f = 0.0f;
    for (int i = 0; i < n; i++) {
        float d = x[i] - quadratic.c[static_cast<size_t>(i)];
        *f += quadratic.a[static_cast<size_t>(i)] * d * d;
        g[i] = 2.0f * quadratic.a[static_cast<size_t>(i)] * d;
    }
    return 1;
}

int rosenbrock(float* f, float* g, float* x, int)
{
    float a = 1.0f - x[0], b = x[1] - x[0] * x[0];
    *f = a * a + 100.0f * b * b;
    g[0] = -2.0f * a - 400.0f * x[0] * b;
    g[1] = 200.0f * b;
    return 1;
}

int slowRosenbrock(float* f, float* g, float* x, int n)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return rosenbrock(f, g, x, n);
}

int progressCalls = 0;
int countProgress(float*, int, void*)
{
    progressCalls++;
    return 1;
}

// var_metric, with the check that the value it returns is the objective at the x it returns.
float minimise(const LimitRow* rows, int n, int e, int m, const float* bounds, float* x,
               VarMetricObjective objective, float target, float tolerance,
               VarMetricProgress progress, void* data, int* timeShare)
{
    float f = var_metric(rows, n, e, m, bounds, x, objective, target, tolerance, progress, data,
                         timeShare);
    if (f >= 0.0f) {
        std::vector<float> at(x, x + n), gradient(static_cast<size_t>(n));
        float value = -1.0f;
        objective(&value, gradient.data(), at.data(), n);
        EXPECT_EQ(value, f) << "the value returned belongs to the x returned";
    }
    return f;
}

class VarMetric : public ::testing::Test {
protected:
    void SetUp() override { tnPlatform::Init(); }
};

TEST_F(VarMetric, StartOutsideARowByMoreThanTheSlackIsRefused)
{
    MessageCapture messages;
    quadratic = {{1.0f}, {3.0f}};
    Box box;
    box.add(0, -1.0f, 1.0f);
    float x[] = {1.02f};
    EXPECT_EQ(-1.0f, minimise(box.rows.data(), 1, 0, box.count(), box.bounds.data(), x,
                                quadraticObjective, 0.25f, 1e-6f, nullptr, nullptr, nullptr));
    EXPECT_EQ(1.02f, x[0]);
    EXPECT_EQ(-1, reachreturn);
    auto errors = messages.texts('E');
    ASSERT_FALSE(errors.empty());
    const std::string& text = errors.back();
    EXPECT_NE(std::string::npos, text.find("initial point is not feasible: #1 i=1 x=-0.02"));
    EXPECT_NE(std::string::npos, text.find("b[i]=1.0"));
    EXPECT_NE(std::string::npos, text.find("1.000000 * 1.020000 +\n"));
    EXPECT_NE(std::string::npos, text.find("= 1.02"));
}

TEST_F(VarMetric, SlightlyInfeasibleStartIsTakenWithItsRowActive)
{
    MessageCapture messages;
    quadratic = {{1.0f}, {3.0f}};
    Box box;
    box.add(0, -1.0f, 1.0f);
    float x[] = {1.005f};
    float f = minimise(box.rows.data(), 1, 0, box.count(), box.bounds.data(), x,
                         quadraticObjective, 0.25f, 1e-6f, nullptr, nullptr, nullptr);
    // On its row from the start, the variable cannot move outward, and no step was taken.
    EXPECT_FLOAT_EQ(1.005f, x[0]);
    EXPECT_FLOAT_EQ(1.995f * 1.995f, f);
    EXPECT_EQ(1, reachreturn) << "EPS";
    EXPECT_TRUE(messages.texts('E').empty());
}

TEST_F(VarMetric, UnconstrainedConvexQuadraticConverges)
{
    quadratic = {{1.0f, 2.0f, 0.5f, 4.0f, 1.5f}, {1.0f, -2.0f, 3.0f, 0.5f, -1.0f}};
    float x[] = {0, 0, 0, 0, 0};
    progressCalls = 0;
    float f = minimise(nullptr, 5, 0, 0, nullptr, x, quadraticObjective, 1e-6f, 1e-6f,
                         countProgress, nullptr, nullptr);
    EXPECT_LT(f, 1e-6f);
    EXPECT_EQ(2, reachreturn) << "MIN";
    for (int i = 0; i < 5; i++)
        EXPECT_NEAR(quadratic.c[static_cast<size_t>(i)], x[i], 2e-3f);
    EXPECT_GT(progressCalls, 0);
}

TEST_F(VarMetric, BoundedRosenbrockEndsOnTheActiveBound)
{
    // The unconstrained minimum (1, 1) lies outside x <= 0.5; on that bound the best y is 0.25.
    Box box;
    box.add(0, -2.0f, 0.5f);
    box.add(1, -1.0f, 2.0f);
    float x[] = {-1.2f, 1.0f};
    float f = minimise(box.rows.data(), 2, 0, box.count(), box.bounds.data(), x, rosenbrock,
                         1e-6f, 1e-6f, nullptr, nullptr, nullptr);
    EXPECT_NEAR(0.5f, x[0], 1e-4f);
    EXPECT_NEAR(0.25f, x[1], 1e-2f);
    EXPECT_NEAR(0.25f, f, 1e-3f);
    EXPECT_NE(2, reachreturn) << "the target lies below the bounded minimum";
    EXPECT_NE(-1, reachreturn);
}

// Separable quadratics in random boxes have their minimum at the centres clamped into the boxes;
// some centres lie outside, so rows are added and dropped on the way.
TEST_F(VarMetric, RandomBoxedQuadraticsReachTheClampedCentres)
{
    std::mt19937 random(19);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int problem = 0; problem < 60; problem++) {
        int n = 1 + static_cast<int>(unit(random) * 8);
        quadratic.a.assign(static_cast<size_t>(n), 0.0f);
        quadratic.c.assign(static_cast<size_t>(n), 0.0f);
        Box box;
        std::vector<float> x(static_cast<size_t>(n)), expected(static_cast<size_t>(n));
        for (size_t i = 0; i < x.size(); i++) {
            float lo = -2.0f + unit(random), hi = lo + 0.5f + 2.0f * unit(random);
            box.add(static_cast<int>(i), lo, hi);
            quadratic.a[i] = 0.2f + 3.0f * unit(random);
            quadratic.c[i] = -4.0f + 8.0f * unit(random);
            x[i] = lo + (hi - lo) * unit(random);
            expected[i] = std::fmin(hi, std::fmax(lo, quadratic.c[i]));
        }
        float f = minimise(box.rows.data(), n, 0, box.count(), box.bounds.data(), x.data(),
                             quadraticObjective, 1e-7f, 1e-6f, nullptr, nullptr, nullptr);
        ASSERT_GE(f, 0.0f) << "problem " << problem;
        for (size_t i = 0; i < x.size(); i++)
            EXPECT_NEAR(expected[i], x[i], 2e-3f) << "problem " << problem << " variable " << i;
    }
}

TEST_F(VarMetric, ShortTimeBudgetStopsOnTimeWithTheElapsedMilliseconds)
{
    float x[] = {-1.2f, 1.0f};
    int share = 5;
    float f = minimise(nullptr, 2, 0, 0, nullptr, x, slowRosenbrock, 1e-9f, 1e-6f, nullptr,
                         nullptr, &share);
    EXPECT_GE(f, 0.0f);
    EXPECT_EQ(3, reachreturn) << "TIM";
    EXPECT_GT(share, 5);
    EXPECT_LT(share, 200);
}

TEST_F(VarMetric, IterationLimitStopsOnTime)
{
    tnSim::setMaxIters(2);
    float x[] = {-1.2f, 1.0f};
    minimise(nullptr, 2, 0, 0, nullptr, x, rosenbrock, 1e-9f, 1e-6f, nullptr, nullptr, nullptr);
    EXPECT_EQ(3, reachreturn);
}

// The objective descends from 10001 to 1: the value at the end must not be the entry value less
// the decrease, which single precision rounds to 1 where f(x) is 1.0001.
int shiftedParabola(float* f, float* g, float* x, int)
{
    float d = x[0] - 100.0f;
    *f = d * d + 1.0f;
    g[0] = 2.0f * d;
    return 1;
}

TEST_F(VarMetric, ReturnedValueIsTheObjectiveAtTheReturnedPoint)
{
    float x[] = {0.0f};
    float f = minimise(nullptr, 1, 0, 0, nullptr, x, shiftedParabola, 0.25f, 1e-6f, nullptr,
                       nullptr, nullptr);
    EXPECT_NEAR(100.0f, x[0], 0.02f);
    EXPECT_GE(f, 1.0f);
}

// One link of 10 turning about its pivot toward a goal a quarter turn away: f = 200 (1 - sin x).
// From the straight pose the identity metric's first trial lies 200 rad out; the line searches
// then end at the points below (the method's steps, worked in double precision), the last one
// below the target, 8 turns and a quarter round.
int oneLink(float* f, float* g, float* x, int)
{
    *f = 200.0f * (1.0f - std::sin(x[0]));
    g[0] = -200.0f * std::cos(x[0]);
    return 1;
}

std::vector<float> searchEnds;
int recordSearchEnd(float* x, int, void*)
{
    searchEnds.push_back(x[0]);
    return 1;
}

TEST_F(VarMetric, OneLinkQuarterTurnTakesTheMethodsSteps)
{
    float x[] = {0.0f};
    searchEnds.clear();
    float f = minimise(nullptr, 1, 0, 0, nullptr, x, oneLink, 0.25f, 1e-6f, recordSearchEnd,
                       nullptr, nullptr);
    EXPECT_EQ(2, reachreturn) << "MIN";
    const float expected[] = {52.242224f, 51.905405f, 51.834001f};
    ASSERT_EQ(3u, searchEnds.size());
    for (size_t i = 0; i < searchEnds.size(); i++)
        EXPECT_NEAR(expected[i], searchEnds[i], 2e-4f) << "line search " << i;
    EXPECT_NEAR(51.834001f, x[0], 2e-4f);
    EXPECT_NEAR(5.187e-4f, f, 2e-5f);
}

TEST_F(VarMetric, SizeLimitsAreRefused)
{
    MessageCapture messages;
    std::vector<float> x(VAR_METRIC_MAX_VARS + 1, 0.0f);
    quadratic = {std::vector<float>(x.size(), 1.0f), std::vector<float>(x.size(), 0.0f)};
    EXPECT_EQ(-1.0f, minimise(nullptr, VAR_METRIC_MAX_VARS + 1, 0, 0, nullptr, x.data(),
                                quadraticObjective, 0.25f, 1e-6f, nullptr, nullptr, nullptr));
    std::vector<LimitRow> rows(VAR_METRIC_MAX_ROWS + 1, LimitRow{LimitTerm{0, 1.0f}});
    std::vector<float> bounds(rows.size(), 1.0f);
    EXPECT_EQ(-1.0f, minimise(rows.data(), 1, 0, static_cast<int>(rows.size()), bounds.data(),
                                x.data(), quadraticObjective, 0.25f, 1e-6f, nullptr, nullptr,
                                nullptr));
    EXPECT_EQ((std::vector<std::string>{"Too many variables -- more than 160 \n",
                                        "Constrs too many. Exceed 400 \n"}),
              messages.texts('E'));
}

}  // namespace
