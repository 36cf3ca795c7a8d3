// Forward kinematics of a long serial chain: 70 one-rotation joints between 71 segments 10 cm long,
// the axes cycling through z, y and x. Timed are a joint change followed by the end site's global
// transform, and 1,000 joint changes followed by one global read; beside each, Orocos KDL's
// recursive solver on the same chain (when KDL is at hand), which always walks the whole chain.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "benchHost.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnMatrix.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

#if TARN_BENCH_KDL
#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>
#endif

namespace {

constexpr int JOINTS = 70;
constexpr float LINK = 10.0f;
constexpr int CHANGES = 1024;  // a power of two: the index wraps with a mask

// Random joints and angles, shared by both sides so that they do the same work.
struct Changes {
    int joint[CHANGES];
    float angle[CHANGES];

    Changes()
    {
        std::mt19937 random(2024);
        std::uniform_int_distribution<int> pick(0, JOINTS - 1);
        std::uniform_real_distribution<float> angles(-1.0f, 1.0f);
        for (int i = 0; i < CHANGES; ++i) {
            joint[i] = pick(random);
            angle[i] = angles(random);
        }
    }
};

const Changes& changes()
{
    static const Changes c;
    return c;
}

// The axis of joint i: z, y, x, z, ...
int axisOf(int i) { return 2 - i % 3; }

struct TarnChain {
    std::vector<tnJointImp*> joints;
    tnSiteImp* end = nullptr;

    TarnChain()
    {
        benchStart();

        auto* figure = new tnFigureImp("chain");
        tnSiteImp* previous = nullptr;
        gMatrix link;
        transtomatrix(link.m, LINK, 0.0f, 0.0f);
        for (int i = 0; i <= JOINTS; ++i) {
            std::string name = "seg" + std::to_string(i);
            auto* segment = new tnSegmentImp(name.c_str(), figure);
            auto* in = new tnSiteImp("in", segment);
            auto* out = new tnSiteImp("out", segment);
            out->setLocation(&link);
            if (i == 0) {
                figure->setRootSite(in);
            } else {
                std::string jointName = "j" + std::to_string(i);
                tnJointImp* joint = tnJointImp::create(jointName.c_str(), figure);
                joint->assignConnectivity(previous, in);
                gVector axis(axisOf(i - 1) == 0, axisOf(i - 1) == 1, axisOf(i - 1) == 2);
                joint->appendDOF(tnJoint::rotational, axis);
                joints.push_back(joint);
            }
            previous = out;
        }
        figure->setBeingRead(0);
        end = previous;
        gMatrix m;
        end->getGlobal(&m);  // roots the tree
    }

    void set(int joint, float angle) { joints[joint]->setAngles(&angle, 0); }

    float angle(int joint) const
    {
        float value = 0.0f;
        joints[joint]->getAngles(&value, 0);
        return value;
    }

    gMatrix read()
    {
        gMatrix m;
        end->getGlobal(&m);
        return m;
    }
};

TarnChain& tarnChain()
{
    static TarnChain chain;
    return chain;
}

// Without KDL there is nothing to check the chain against.
#if !TARN_BENCH_KDL
void checkTarn(benchmark::State&) {}
#else
void checkTarn(benchmark::State& state);
#endif

void ChangeThenRead_tarn(benchmark::State& state)
{
    TarnChain& chain = tarnChain();
    const Changes& c = changes();
    int i = 0;
    for (auto _ : state) {
        chain.set(c.joint[i], c.angle[i]);
        gMatrix m = chain.read();
        benchmark::DoNotOptimize(m);
        i = (i + 1) & (CHANGES - 1);
    }
    checkTarn(state);
}
BENCHMARK(ChangeThenRead_tarn);

// Each round starts 1,000 changes further on in the list, so that every round really moves joints.
void ThousandChangesOneRead_tarn(benchmark::State& state)
{
    TarnChain& chain = tarnChain();
    const Changes& c = changes();
    int start = 0;
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n) {
            int i = (start + n) & (CHANGES - 1);
            chain.set(c.joint[i], c.angle[i]);
        }
        gMatrix m = chain.read();
        benchmark::DoNotOptimize(m);
        start = (start + 1000) & (CHANGES - 1);
    }
    checkTarn(state);
}
BENCHMARK(ThousandChangesOneRead_tarn);

#if TARN_BENCH_KDL

struct KdlChain {
    KDL::Chain chain;
    KDL::JntArray q;

    KdlChain() : q(JOINTS)
    {
        const KDL::Frame link(KDL::Vector(LINK, 0.0, 0.0));
        const KDL::Joint::JointType types[3] = {KDL::Joint::RotX, KDL::Joint::RotY,
                                                KDL::Joint::RotZ};
        chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), link));
        for (int i = 0; i < JOINTS; ++i)
            chain.addSegment(KDL::Segment(KDL::Joint(types[axisOf(i)]), link));
    }
};

KdlChain& kdlChain()
{
    static KdlChain chain;
    return chain;
}

// The end frame KDL computes from scratch for Tarn's present joint values. Tarn keeps row vectors
// (axes in rows, origin in row 3), KDL column vectors: Tarn's m[r][c] is KDL's M(c, r).
double disagreement(TarnChain& tarn, const KdlChain& kdl)
{
    KDL::JntArray q(JOINTS);
    for (int j = 0; j < JOINTS; ++j)
        q(j) = tarn.angle(j);
    KDL::ChainFkSolverPos_recursive solver(kdl.chain);
    KDL::Frame frame;
    solver.JntToCart(q, frame);
    gMatrix m = tarn.read();
    double error = 0.0;
    for (int r = 0; r < 3; ++r) {
        error = std::fmax(error, std::fabs(frame.p(r) - m.m[3][r]) / (JOINTS * LINK));
        for (int c = 0; c < 3; ++c)
            error = std::fmax(error, std::fabs(frame.M(c, r) - m.m[r][c]));
    }
    return error;
}

// After a run of incremental updates Tarn's end frame must still be the one computed from scratch:
// the two sides then did the same work.
void checkTarn(benchmark::State& state)
{
    double error = disagreement(tarnChain(), kdlChain());
    state.counters["disagreement"] = error;
    if (!(error < 1e-4))
        state.SkipWithError("Tarn's end frame is not KDL's for the same joint values");
}

void ChangeThenRead_kdl(benchmark::State& state)
{
    KdlChain& chain = kdlChain();
    KDL::ChainFkSolverPos_recursive solver(chain.chain);
    const Changes& c = changes();
    KDL::Frame frame;
    int i = 0;
    for (auto _ : state) {
        chain.q(c.joint[i]) = c.angle[i];
        solver.JntToCart(chain.q, frame);
        benchmark::DoNotOptimize(frame);
        i = (i + 1) & (CHANGES - 1);
    }
}
BENCHMARK(ChangeThenRead_kdl);

void ThousandChangesOneRead_kdl(benchmark::State& state)
{
    KdlChain& chain = kdlChain();
    KDL::ChainFkSolverPos_recursive solver(chain.chain);
    const Changes& c = changes();
    KDL::Frame frame;
    int start = 0;
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n) {
            int i = (start + n) & (CHANGES - 1);
            chain.q(c.joint[i]) = c.angle[i];
        }
        benchmark::ClobberMemory();
        solver.JntToCart(chain.q, frame);
        benchmark::DoNotOptimize(frame);
        start = (start + 1000) & (CHANGES - 1);
    }
}
BENCHMARK(ThousandChangesOneRead_kdl);

#endif

}  // namespace
