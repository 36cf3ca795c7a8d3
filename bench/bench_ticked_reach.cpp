// A planar arm (upper arm 30 cm, forearm 25 cm, both turning about z within their limits) reaching
// points made from random joint values within the limits (fixed seed), each from the arm bent 5
// degrees at both joints. Beside each other: the simulation's ticks as a host runs them (60 calls of
// tnSim::advance, each one solver pass walking the goal at most one goal step), one solve of the
// constraint without a step limit (tnConstraint::evaluate), and Orocos KDL's
// ChainIkSolverPos_LMA on the same position task when KDL is at hand (it ignores the limits; the
// targets lie within them). Reported per way: the time per target, the share of targets reached
// within 0.5 cm and the final distances (median, 90th percentile, maximum); for the ticks also the
// mean number of ticks until the hand was within 0.5 cm. With TARN_BENCH_SMOKE set, a few targets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "benchDistances.h"
#include "benchHost.h"
#include "support/PlanarArm.h"
#include "tnSim.h"

#if TARN_BENCH_KDL
#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_lma.hpp>
#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>
#endif

namespace {

constexpr float UPPER = 30.0f, FORE = 25.0f;
constexpr float REACHED = 0.5f;
constexpr float DEGREES = 3.14159265f / 180.0f;
constexpr float BENT = PlanarArm::BENT;
constexpr int TICKS = 60;

int targetCount() { return std::getenv("TARN_BENCH_SMOKE") ? 20 : 300; }

PlanarArm& tarnArm()
{
    static PlanarArm arm =
        (benchStart(), PlanarArm(std::string(TARN_SOURCE_ROOT) + "/tests/data/solver/planar_arm.env"));
    return arm;
}

// The targets' joint values (radians) and the hand positions they give.
struct Targets {
    std::vector<float> shoulder, elbow;
    std::vector<gVector> p;

    Targets()
    {
        std::mt19937 random(114);
        std::uniform_real_distribution<float> s(-90, 90), e(0, 150);
        PlanarArm& arm = tarnArm();
        for (int t = 0; t < targetCount() && arm.ready(); t++) {
            shoulder.push_back(s(random) * DEGREES);
            elbow.push_back(e(random) * DEGREES);
            arm.pose(shoulder.back(), elbow.back());
            p.push_back(arm.handAt());
        }
    }
};

const Targets& targets()
{
    static const Targets t;
    return t;
}

BenchDistances distancesOfAll() { return BenchDistances(targetCount(), REACHED); }

bool armReady(benchmark::State& state)
{
    if (tarnArm().ready() && !targets().p.empty())
        return true;
    state.SkipWithError("the planar arm did not read");
    return false;
}

void TickedReach_tarn_ticks(benchmark::State& state)
{
    if (!armReady(state))
        return;
    PlanarArm& arm = tarnArm();
    const Targets& t = targets();
    BenchDistances distances = distancesOfAll();
    double ticksToReach = 0.0;
    long reachedCount = 0;
    size_t index = 0;
    for (auto _ : state) {
        arm.pose(BENT, BENT);
        arm.aimAt(t.p[index]);
        int reachedAt = -1;
        for (int i = 1; i <= TICKS; i++) {
            tnSim::advance();
            if (reachedAt < 0 && (arm.handAt() - t.p[index]).mag() < REACHED)
                reachedAt = i;
        }
        distances.last[index] = (arm.handAt() - t.p[index]).mag();
        if (reachedAt > 0) {
            ticksToReach += reachedAt;
            reachedCount++;
        }
        index = (index + 1) % t.p.size();
    }
    distances.report(state);
    if (reachedCount > 0)
        state.counters["ticks_to_reach"] = ticksToReach / reachedCount;
    state.SetLabel("60 ticks per target");
}
// Every target once, so that the counters describe them all.
BENCHMARK(TickedReach_tarn_ticks)->Iterations(targetCount());

void TickedReach_tarn_one_solve(benchmark::State& state)
{
    if (!armReady(state))
        return;
    PlanarArm& arm = tarnArm();
    const Targets& t = targets();
    BenchDistances distances = distancesOfAll();
    size_t index = 0;
    for (auto _ : state) {
        arm.pose(BENT, BENT);
        arm.aimAt(t.p[index]);
        tnConstraint::evaluate(arm.reach, 0, 0);
        distances.last[index] = (arm.handAt() - t.p[index]).mag();
        index = (index + 1) % t.p.size();
    }
    distances.report(state);
}
BENCHMARK(TickedReach_tarn_one_solve)->Iterations(targetCount());

#if TARN_BENCH_KDL

void TickedReach_kdl_LMA(benchmark::State& state)
{
    if (!armReady(state))
        return;
    KDL::Chain chain;
    chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::RotZ), KDL::Frame(KDL::Vector(UPPER, 0, 0))));
    chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::RotZ), KDL::Frame(KDL::Vector(FORE, 0, 0))));
    const Targets& t = targets();
    KDL::ChainFkSolverPos_recursive fk(chain);
    // Both arms must place the hand alike, or the comparison means nothing.
    for (size_t i = 0; i < t.p.size(); i++) {
        KDL::JntArray q(2);
        q(0) = t.shoulder[i];
        q(1) = t.elbow[i];
        KDL::Frame frame;
        fk.JntToCart(q, frame);
        if ((frame.p - KDL::Vector(t.p[i][0], t.p[i][1], t.p[i][2])).Norm() > 1e-2) {
            state.SkipWithError("the two arms place the hand differently");
            return;
        }
    }
    Eigen::Matrix<double, 6, 1> weights;
    weights << 1, 1, 1, 0, 0, 0;  // the position alone, as the constraint's goal
    // Its tolerance on the norm of the weighted error stops it at 0.5 cm, as the posture solver.
    KDL::ChainIkSolverPos_LMA solver(chain, weights, REACHED);
    KDL::JntArray start(2), result(2);
    start(0) = BENT;
    start(1) = BENT;
    BenchDistances distances = distancesOfAll();
    size_t index = 0;
    for (auto _ : state) {
        KDL::Frame goal(KDL::Vector(t.p[index][0], t.p[index][1], t.p[index][2]));
        solver.CartToJnt(start, goal, result);
        KDL::Frame got;
        fk.JntToCart(result, got);
        distances.last[index] = (got.p - goal.p).Norm();
        index = (index + 1) % t.p.size();
    }
    distances.report(state);
    state.SetLabel("ignores the joint limits");
}
BENCHMARK(TickedReach_kdl_LMA)->Iterations(targetCount());

#endif

}  // namespace
