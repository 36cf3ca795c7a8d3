// Reaching random reachable targets with a 7-DOF chain: seven one-rotation joints (axes z, y, x,
// z, ...) between eight segments 10 cm long. Targets come from forward kinematics of random
// configurations (fixed seed); every solve starts from the zero configuration. Beside the posture
// solver (a position goal, no time limit), Orocos KDL's ChainIkSolverPos_LMA on the same position
// task and ChainIkSolverPos_NR_JL, which has no position-only mode and so solves the full pose.
// Reported per solver: the time per solve, the share of targets reached within 0.5 cm and the
// distribution of the final distances (median, 90th percentile, maximum). Both position solvers
// stop at 0.5 cm. With TARN_BENCH_SMOKE set, a few targets only.
//
// The whole human (tests/data/human/human.fig made a human) with a position goal on each palm
// centre and each foot's distal site, the arms' chains given from the shoulders and the legs' from
// the hips, targets from random values within the limbs' limits (tests/support/HumanReach.h):
// the four goals solved together, and each alone, from the zero pose; beside KDL's LMA on each
// limb's own joints (built from the same sites and axes), which ignores limits. Reported: the time
// per set of four goals and, per limb, the share reached within 0.5 cm.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchDistances.h"
#include "benchHost.h"
#include "support/HumanReach.h"
#include "tnHumanFunctions.h"
#include "ConstraintSet.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnMatrix.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"

#if TARN_BENCH_KDL
#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_lma.hpp>
#include <kdl/chainiksolverpos_nr_jl.hpp>
#include <kdl/chainiksolvervel_pinv.hpp>
#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>
#endif

namespace {

constexpr int JOINTS = 7;
constexpr float LINK = 10.0f;
constexpr float REACHED = 0.5f;
constexpr float PI = 3.14159265f;

int targetCount() { return std::getenv("TARN_BENCH_SMOKE") ? 20 : 200; }

int axisOf(int i) { return 2 - i % 3; }

struct TarnArm {
    std::vector<tnJointImp*> joints;
    tnSiteImp* end = nullptr;
    tnConstraint* goal = nullptr;

    TarnArm()
    {
        benchStart();
        auto* figure = new tnFigureImp("arm");
        tnSiteImp* previous = nullptr;
        gMatrix link;
        transtomatrix(link.m, LINK, 0.0f, 0.0f);
        float lower[] = {-PI}, upper[] = {PI};
        for (int i = 0; i <= JOINTS; ++i) {
            auto* segment = new tnSegmentImp(("seg" + std::to_string(i)).c_str(), figure);
            auto* in = new tnSiteImp("in", segment);
            auto* out = new tnSiteImp("out", segment);
            out->setLocation(&link);
            if (i == 0) {
                figure->setRootSite(in);
            } else {
                tnJointImp* joint = tnJointImp::create(("j" + std::to_string(i)).c_str(), figure);
                joint->assignConnectivity(previous, in);
                gVector axis(axisOf(i - 1) == 0, axisOf(i - 1) == 1, axisOf(i - 1) == 2);
                joint->appendDOF(tnJoint::rotational, axis);
                SetJointLimits(joint, lower, upper);
                joints.push_back(joint);
            }
            previous = out;
        }
        figure->setBeingRead(0);
        end = previous;
        MkTamselTree();
        goal = new tnConstraint("reach");
        goal->setEndEffectorSite(end);
        goal->setObjectiveTypes(tnConstraint::none, tnConstraint::point_to_point);
        goal->setPOWeight(1.0f);
        gMatrix m;
        goal->setGoalTransform(&m);
        goal->addToList();
        goal->setStartJoint(joints.front());
    }

    void pose(const float* q)
    {
        for (int j = 0; j < JOINTS; ++j)
            SetJointAngles(joints[static_cast<size_t>(j)], &q[j], 0);
    }

    gVector endPosition()
    {
        gMatrix m;
        GetSiteGlobal(end, &m);
        return m.getTranslation();
    }
};

TarnArm& tarnArm()
{
    static TarnArm arm;
    return arm;
}

// Random configurations and the end positions they give; shared by every solver.
struct Targets {
    std::vector<std::vector<float>> q;
    std::vector<gVector> p;

    Targets()
    {
        std::mt19937 random(2025);
        std::uniform_real_distribution<float> angle(-1.2f, 1.2f);
        TarnArm& arm = tarnArm();
        for (int t = 0; t < targetCount(); ++t) {
            std::vector<float> config(JOINTS);
            for (float& a : config)
                a = angle(random);
            arm.pose(config.data());
            q.push_back(config);
            p.push_back(arm.endPosition());
        }
    }
};

const Targets& targets()
{
    static const Targets t;
    return t;
}

float distance(const gVector& a, const gVector& b)
{
    gVector d = a;
    d.sub(b);
    return d.mag();
}

void Reach_tarn(benchmark::State& state)
{
    TarnArm& arm = tarnArm();
    const Targets& t = targets();
    const float zero[JOINTS] = {};
    BenchDistances distances(targetCount(), REACHED);
    size_t index = 0;
    for (auto _ : state) {
        arm.pose(zero);
        gMatrix goal;
        goal.setTranslation(t.p[index]);
        arm.goal->setGoalTransform(&goal);
        tnConstraint::evaluate(arm.goal, 0, 0);
        if (reachreturn < 0) {
            state.SkipWithError("the posture solver failed");
            return;
        }
        distances.last[index] = distance(arm.endPosition(), t.p[index]);
        for (tnJointImp* joint : arm.joints) {
            float angle = 0.0f;
            GetJointAngles(joint, &angle, 0);
            if (angle < -PI || angle > PI) {
                state.SkipWithError("the posture solver left a joint outside its limits");
                return;
            }
        }
        index = (index + 1) % t.p.size();
    }
    distances.report(state);
}
BENCHMARK(Reach_tarn);

// ---- The whole human ----

int humanTargetCount() { return std::getenv("TARN_BENCH_SMOKE") ? 10 : 100; }

HumanReach& humanReach()
{
    static HumanReach* reach = [] {
        benchStart();
        const std::string file = std::string(TARN_SOURCE_ROOT) + "/tests/data/human/human.fig";
        tnFigureImp* figure = tnFigureImp::readFromFile(file.c_str(), "human");
        if (figure == nullptr || InitHumanFigure(figure) == nullptr) {
            std::fprintf(stderr, "bench_reach: the test human did not read\n");
            std::exit(1);
        }
        auto* r = new HumanReach(figure);
        r->drawTargets(114, humanTargetCount());
        r->zeroPose();
        return r;
    }();
    return *reach;
}

// Each limb's last distance for each target set. The counters: per limb the share reached, and
// over all four the share reached and the distribution of the distances.
struct LimbDistances {
    std::vector<BenchDistances> limbs;

    LimbDistances() : limbs(humanLimbs().size(), BenchDistances(humanTargetCount(), REACHED)) {}

    void report(benchmark::State& state) const
    {
        const char* names[] = {"left_arm", "right_arm", "left_leg", "right_leg"};
        BenchDistances all(0, REACHED);
        for (size_t l = 0; l < limbs.size(); l++) {
            long reached = 0, seen = 0;
            for (double d : limbs[l].last) {
                seen += d >= 0.0 ? 1 : 0;
                reached += (d >= 0.0 && d < REACHED) ? 1 : 0;
            }
            if (seen > 0)
                state.counters[names[l]] = static_cast<double>(reached) / seen;
            all.last.insert(all.last.end(), limbs[l].last.begin(), limbs[l].last.end());
        }
        all.report(state);
    }
};

// The whole human's goals solved one way: together, each alone, or together once a tick.
using HumanSolve = std::vector<float> (*)(HumanReach&, size_t);

void WholeHuman_tarn(benchmark::State& state, HumanSolve solve)
{
    HumanReach& reach = humanReach();
    LimbDistances distances;
    size_t index = 0;
    for (auto _ : state) {
        const std::vector<float> miss = solve(reach, index);
        if (reachreturn < 0) {
            state.SkipWithError("the posture solver failed");
            return;
        }
        for (size_t l = 0; l < miss.size(); l++)
            distances.limbs[l].last[index] = miss[l];
        index = (index + 1) % reach.targets.size();
    }
    distances.report(state);
}

void WholeHuman_tarn_together(benchmark::State& state)
{
    WholeHuman_tarn(state, [](HumanReach& reach, size_t t) { return reach.solveTogether(t); });
}
// Each target set once, in order: a solve starts where the joint groups were left by the last.
BENCHMARK(WholeHuman_tarn_together)->Iterations(humanTargetCount());

void WholeHuman_tarn_alone(benchmark::State& state)
{
    WholeHuman_tarn(state, [](HumanReach& reach, size_t t) { return reach.solveAlone(t); });
}
BENCHMARK(WholeHuman_tarn_alone)->Iterations(humanTargetCount());

// The four goals solved once a tick for 60 ticks, as a host runs the simulation.
void WholeHuman_tarn_ticks(benchmark::State& state)
{
    WholeHuman_tarn(state, [](HumanReach& reach, size_t t) { return reach.solveByTicks(t, 60); });
}
BENCHMARK(WholeHuman_tarn_ticks)->Iterations(humanTargetCount());

#if TARN_BENCH_KDL

struct KdlArm {
    KDL::Chain chain;
    KDL::JntArray lower, upper;

    KdlArm() : lower(JOINTS), upper(JOINTS)
    {
        const KDL::Frame link(KDL::Vector(LINK, 0.0, 0.0));
        const KDL::Joint::JointType types[3] = {KDL::Joint::RotX, KDL::Joint::RotY,
                                                KDL::Joint::RotZ};
        chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), link));
        for (int i = 0; i < JOINTS; ++i) {
            chain.addSegment(KDL::Segment(KDL::Joint(types[axisOf(i)]), link));
            lower(i) = -PI;
            upper(i) = PI;
        }
    }

    KDL::Frame frameOf(const std::vector<float>& q)
    {
        KDL::JntArray joints(JOINTS);
        for (int j = 0; j < JOINTS; ++j)
            joints(j) = q[static_cast<size_t>(j)];
        KDL::ChainFkSolverPos_recursive fk(chain);
        KDL::Frame frame;
        fk.JntToCart(joints, frame);
        return frame;
    }
};

KdlArm& kdlArm()
{
    static KdlArm arm;
    return arm;
}

// KDL's goal frames, made once: the same targets as the posture solver's.
const std::vector<KDL::Frame>& kdlGoals()
{
    static const std::vector<KDL::Frame> goals = [] {
        std::vector<KDL::Frame> frames;
        for (const std::vector<float>& q : targets().q)
            frames.push_back(kdlArm().frameOf(q));
        return frames;
    }();
    return goals;
}

// Both chains must place the end alike, or the comparison means nothing.
bool chainsAgree()
{
    const Targets& t = targets();
    for (size_t i = 0; i < t.p.size(); i++) {
        const KDL::Vector& p = kdlGoals()[i].p;
        if (distance(gVector(p.x(), p.y(), p.z()), t.p[i]) > 1e-2f)
            return false;
    }
    return true;
}

template <class Solver>
void reachWith(benchmark::State& state, Solver& solver)
{
    if (!chainsAgree()) {
        state.SkipWithError("the two chains place the end differently");
        return;
    }
    const std::vector<KDL::Frame>& goals = kdlGoals();
    KDL::ChainFkSolverPos_recursive fk(kdlArm().chain);
    KDL::JntArray start(JOINTS), result(JOINTS);
    KDL::Frame got;
    BenchDistances distances(targetCount(), REACHED);
    size_t index = 0;
    for (auto _ : state) {
        solver.CartToJnt(start, goals[index], result);
        fk.JntToCart(result, got);
        distances.last[index] = (got.p - goals[index].p).Norm();
        index = (index + 1) % goals.size();
    }
    distances.report(state);
}

// The LMA compares the norm of the weighted error with its tolerance, so 0.5 stops it at 0.5 cm,
// where the posture solver's target (0.25 on the squared distance) stops it.
constexpr double LMA_EPS = 0.5;

void Reach_kdl_LMA(benchmark::State& state)
{
    Eigen::Matrix<double, 6, 1> weights;
    weights << 1, 1, 1, 0, 0, 0;  // the position alone, as the posture solver's goal
    KDL::ChainIkSolverPos_LMA solver(kdlArm().chain, weights, LMA_EPS);
    reachWith(state, solver);
}
BENCHMARK(Reach_kdl_LMA);

void Reach_kdl_NR_JL(benchmark::State& state)
{
    KdlArm& arm = kdlArm();
    KDL::ChainFkSolverPos_recursive fk(arm.chain);
    KDL::ChainIkSolverVel_pinv velocity(arm.chain);
    KDL::ChainIkSolverPos_NR_JL solver(arm.chain, arm.lower, arm.upper, fk, velocity);
    reachWith(state, solver);
    state.SetLabel("solves the full 6-D pose (it has no position-only mode): not like with like");
}
BENCHMARK(Reach_kdl_NR_JL);

// One KDL chain per limb from the limb's joints at the zero pose: a fixed segment to each joint's
// entry site, then a segment per DOF in tree order turning about its axis (world axes at the zero
// pose), and a fixed segment to the limb's end site. The base is the world: the rest of the body
// stays in the zero pose.
struct KdlLimb {
    KDL::Chain chain;
    std::vector<tnJointImp*> joints;
    tnSiteImp* end;

    explicit KdlLimb(const HumanLimb& limb) : end(humanReach().site(limb.end))
    {
        HumanReach& reach = humanReach();
        reach.zeroPose();
        KDL::Vector previous = KDL::Vector::Zero();
        for (const char* name : limb.joints) {
            tnJointImp* joint = reach.joint(name);
            joints.push_back(joint);
            GetJointAxes(joint);
            gMatrix M;
            GetSiteGlobal(joint->getRootSite(), &M);
            const KDL::Vector origin(M.m[3][0], M.m[3][1], M.m[3][2]);
            for (int s = 0; s < joint->getNDOFs(); s++) {
                const float* e = joint->getAxisCache() + 3 * s;
                const int along = e[0] != 0.0f ? 0 : (e[1] != 0.0f ? 1 : 2);
                const double sign = e[along] < 0.0f ? -1.0 : 1.0;
                const KDL::Vector axis(sign * M.m[along][0], sign * M.m[along][1],
                                       sign * M.m[along][2]);
                if (origin != previous)
                    chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None),
                                                  KDL::Frame(origin - previous)));
                chain.addSegment(
                    KDL::Segment(KDL::Joint(KDL::Vector::Zero(), axis, KDL::Joint::RotAxis)));
                previous = origin;
            }
        }
        gMatrix m;
        GetSiteGlobal(end, &m);
        const KDL::Vector tip(m.m[3][0], m.m[3][1], m.m[3][2]);
        chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), KDL::Frame(tip - previous)));
    }

    // The chain places the end where the figure does for random values within the limits.
    bool agrees()
    {
        HumanReach& reach = humanReach();
        std::mt19937 random(7);
        KDL::ChainFkSolverPos_recursive fk(chain);
        bool same = true;
        for (int trial = 0; trial < 5 && same; trial++) {
            reach.zeroPose();
            KDL::JntArray q(chain.getNrOfJoints());
            unsigned k = 0;
            for (tnJointImp* joint : joints) {
                float lower[6], upper[6], values[6];
                const int n = GetJointLimits(joint, lower, upper, 1);
                for (int d = 0; d < n; d++) {
                    values[d] = std::uniform_real_distribution<float>(lower[d], upper[d])(random);
                    q(k++) = values[d];
                }
                SetJointAngles(joint, values, 1);
            }
            gMatrix m;
            GetSiteGlobal(end, &m);
            KDL::Frame got;
            fk.JntToCart(q, got);
            same = distance(gVector(got.p.x(), got.p.y(), got.p.z()), m.getTranslation()) < 1e-2f;
        }
        reach.zeroPose();
        return same;
    }
};

std::vector<KdlLimb>& kdlLimbs()
{
    static std::vector<KdlLimb> limbs = [] {
        std::vector<KdlLimb> all;
        for (const HumanLimb& limb : humanLimbs())
            all.emplace_back(limb);
        return all;
    }();
    return limbs;
}

void WholeHuman_kdl_LMA(benchmark::State& state)
{
    std::vector<KdlLimb>& limbs = kdlLimbs();
    for (KdlLimb& limb : limbs)
        if (!limb.agrees()) {
            state.SkipWithError("a limb's KDL chain places its end differently");
            return;
        }
    Eigen::Matrix<double, 6, 1> weights;
    weights << 1, 1, 1, 0, 0, 0;
    std::vector<std::unique_ptr<KDL::ChainIkSolverPos_LMA>> solvers;
    std::vector<std::unique_ptr<KDL::ChainFkSolverPos_recursive>> fks;
    for (KdlLimb& limb : limbs) {
        solvers.emplace_back(new KDL::ChainIkSolverPos_LMA(limb.chain, weights, LMA_EPS));
        fks.emplace_back(new KDL::ChainFkSolverPos_recursive(limb.chain));
    }
    const HumanReach& reach = humanReach();
    LimbDistances distances;
    size_t index = 0;
    for (auto _ : state) {
        for (size_t l = 0; l < limbs.size(); l++) {
            const unsigned n = limbs[l].chain.getNrOfJoints();
            KDL::JntArray start(n), result(n);
            const gVector& target = reach.targets[index][l];
            const KDL::Frame goal(KDL::Vector(target[0], target[1], target[2]));
            solvers[l]->CartToJnt(start, goal, result);
            KDL::Frame got;
            fks[l]->JntToCart(result, got);
            distances.limbs[l].last[index] = (got.p - goal.p).Norm();
        }
        index = (index + 1) % reach.targets.size();
    }
    distances.report(state);
}
BENCHMARK(WholeHuman_kdl_LMA)->Iterations(humanTargetCount());

#endif


}  // namespace
