// Inverse dynamics of a human-like figure of 36 DOFs beside Orocos KDL's Newton-Euler solvers:
// pelvis root; lumbar, thorax, neck and head joints of 3 DOFs; shoulders 3, elbows 1, wrists 2;
// hips 3, knees 1, ankles 2; box bodies. 1,000 postures with rates from a fixed seed, the same
// values and masses on both sides:
//  static   the force tree's Compute(1) against TreeIdSolver_RNE with rates of zero;
//  dynamic  rates loaded once from the recorded channels, then per posture the tree's steps
//           against TreeIdSolver_RNE;
//  chain    the pelvis-to-hand chain, dynamic, against ChainIdSolver_RNE.
// Tarn reads each posture from the figure, so its loop poses the figure first (Pose_tarn times
// that alone). Before any timing every torque of every sample is checked against KDL's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "InvDynamics.h"
#include "benchHost.h"
#include "gList.h"
#include "support/InvDynFigure.h"
#include "tnChannel.h"
#include "tnChannelClasses.h"
#include "tnGlobal.h"
#include "tnSim.h"

#if TARN_BENCH_KDL
#include <kdl/chainidsolver_recursive_newton_euler.hpp>
#include <kdl/treeidsolver_recursive_newton_euler.hpp>

#include "support/KdlModel.h"
#endif

namespace {

Point at(float x, float y, float z) { return {x, y, z}; }

gMatrix offset(float x, float y, float z)
{
    gMatrix m;
    m.setTranslation(gVector(x, y, z));
    return m;
}

Dof rot(float x, float y, float z) { return {'r', x, y, z, 0}; }

// Sites are not turned, so that both sides meet the same exactly orthonormal frames and agree to
// rounding; y is up, lengths in cm.
IdBody body(const char* name, int parent, const gMatrix& onParent, std::vector<Dof> dofs,
            Point low, Point high)
{
    IdBody b;
    b.name = name;
    b.parent = parent;
    b.onParent = onParent;
    b.dofs = std::move(dofs);
    b.low = low;
    b.high = high;
    return b;
}

enum { PELVIS, ABDOMEN, THORAX, NECK, HEAD, L_UPPER, L_FORE, L_HAND };

std::vector<IdBody> human()
{
    const std::vector<Dof> ball = {rot(0, 0, 1), rot(1, 0, 0), rot(0, 1, 0)};
    const std::vector<Dof> hinge = {rot(0, 0, 1)};
    const std::vector<Dof> saddle = {rot(1, 0, 0), rot(0, 0, 1)};
    std::vector<IdBody> b;
    b.push_back(body("pelvis", -1, gMatrix(), {}, at(-14, -8, -9), at(14, 10, 9)));
    b.push_back(body("abdomen", PELVIS, offset(0, 10, 0), ball, at(-12, 0, -8), at(12, 15, 8)));
    b.push_back(body("thorax", ABDOMEN, offset(0, 15, 0), ball, at(-16, 0, -10), at(16, 28, 10)));
    b.push_back(body("neck", THORAX, offset(0, 28, 0), ball, at(-4, 0, -4), at(4, 10, 4)));
    b.push_back(body("head", NECK, offset(0, 10, 0), ball, at(-8, 0, -9), at(8, 22, 11)));
    for (int side = 0; side < 2; side++) {
        const float s = side == 0 ? 1 : -1;
        const std::string n = side == 0 ? "l_" : "r_";
        const int upper = static_cast<int>(b.size());
        b.push_back(body((n + "upperarm").c_str(), THORAX, offset(18 * s, 24, 0), ball,
                         at(-3, -30, -3), at(3, 0, 3)));
        b.push_back(body((n + "forearm").c_str(), upper, offset(0, -30, 0), hinge,
                         at(-2.5f, -26, -2.5f), at(2.5f, 0, 2.5f)));
        b.push_back(body((n + "hand").c_str(), upper + 1, offset(0, -26, 0), saddle,
                         at(-4, -18, -1.5f), at(4, 0, 1.5f)));
    }
    for (int side = 0; side < 2; side++) {
        const float s = side == 0 ? 1 : -1;
        const std::string n = side == 0 ? "l_" : "r_";
        const int thigh = static_cast<int>(b.size());
        b.push_back(body((n + "thigh").c_str(), PELVIS, offset(9 * s, -8, 0), ball,
                         at(-6, -42, -6), at(6, 0, 6)));
        b.push_back(body((n + "shank").c_str(), thigh, offset(0, -42, 0), hinge,
                         at(-4.5f, -40, -4.5f), at(4.5f, 0, 4.5f)));
        b.push_back(body((n + "foot").c_str(), thigh + 1, offset(0, -40, 0), saddle,
                         at(-4, -7, -5), at(4, 0, 20)));
    }
    return b;
}

// Values on a grid of 2^-12 rad: the channel frames q, q + d1, q + d1 + d2 and the rates the tree
// forms from them, (d1) fr and (d2 - d1) fr^2, are then exact in single precision, so both sides
// get the very same rates.
const float kStep = 1.0f / 4096;

struct Samples {
    int count = 0;
    std::vector<IdValues> q, qd, qdd;                   // per sample, per body, chain order
    std::vector<std::vector<std::vector<float>>> frames; // per sample: per body, 3 x DOFs
};

Samples makeSamples(const std::vector<IdBody>& bodies, int count)
{
    std::mt19937 rng(45);
    std::uniform_int_distribution<int> angle(-4096, 4096), d1(-400, 400), d2(-100, 100);
    const double fr = frameRate;
    Samples s;
    s.count = count;
    for (int n = 0; n < count; n++) {
        IdValues q(bodies.size()), qd(bodies.size()), qdd(bodies.size());
        std::vector<std::vector<float>> frames(bodies.size());
        for (size_t i = 1; i < bodies.size(); i++)
            for (size_t k = 0; k < bodies[i].dofs.size(); k++) {
                const float f0 = angle(rng) * kStep, a = d1(rng) * kStep, b = a + d2(rng) * kStep;
                q[i].push_back(f0);
                qd[i].push_back(double(a) * fr);
                qdd[i].push_back((double(b) - a) * fr * fr);
                frames[i].push_back(f0);
                frames[i].push_back(f0 + a);
                frames[i].push_back(f0 + a + b);
            }
        s.q.push_back(q);
        s.qd.push_back(qd);
        s.qdd.push_back(qdd);
        s.frames.push_back(frames);
    }
    return s;
}

// The figure, its whole tree and its pelvis-to-hand tree, and the recorded channels: sample n's
// frames at 3n, 3n + 1 and 3n + 2.
struct Tarn {
    std::vector<IdBody> bodies = human();
    std::unique_ptr<IdFigure> fig;
    std::unique_ptr<InvDynamics> whole, chain;
    std::vector<int> chainBodies = {ABDOMEN, THORAX, L_UPPER, L_FORE, L_HAND};
    std::vector<int> allBodies;
    std::vector<float> postures;
    std::vector<int> offset;
    int dofs = 0;

    Tarn()
    {
        benchStart();
        fig.reset(new IdFigure("human", bodies));
        whole.reset(idTree(*fig));
        chain.reset(idTree(*fig, {PELVIS, ABDOMEN, THORAX, L_UPPER, L_FORE, L_HAND}));
        for (size_t i = 1; i < bodies.size(); i++)
            allBodies.push_back(static_cast<int>(i));
    }

    void record(const Samples& s)
    {
        const long frames = 3L * s.count;
        if (!FindChannel(tarnchannels, fig->base->getFullName(), fig->base))
            gList::append(&tarnchannels, new SiteChannel(fig->base, 0, frames));
        for (size_t i = 1; i < bodies.size(); i++) {
            tnJointImp* joint = fig->joints[i];
            // A host may already record the joint: its channel is the one the tree finds.
            auto* channel = dynamic_cast<tnJointChannel*>(
                FindChannel(tarnchannels, joint->getFullName(), joint));
            if (channel) {
                channel->settime(0, frames);
            } else {
                channel = new tnJointChannel(joint, 0, frames);
                gList::append(&tarnchannels, channel);
            }
            for (int n = 0; n < s.count; n++)
                for (int f = 0; f < 3; f++) {
                    tnJointChannel::Data d = {};
                    for (size_t k = 0; k < bodies[i].dofs.size(); k++)
                        d.values[k] = s.frames[n][i][3 * k + f];
                    channel->put(3L * n + f, &d);
                }
        }
    }

    // Every sample's joint values in one float block, as setAngles takes them (the peer gets its
    // prepared arrays too): sample n's body i at n * dofs + offset[i].
    void prepare(const Samples& s)
    {
        offset.assign(bodies.size(), 0);
        dofs = 0;
        for (size_t i = 1; i < bodies.size(); i++) {
            offset[i] = dofs;
            dofs += static_cast<int>(bodies[i].dofs.size());
        }
        postures.clear();
        for (int n = 0; n < s.count; n++)
            for (size_t i = 1; i < bodies.size(); i++)
                for (double v : s.q[n][i])
                    postures.push_back(static_cast<float>(v));
    }

    // Puts the joints of the bodies given into sample n's posture.
    void pose(int n, const std::vector<int>& which)
    {
        float* values = postures.data() + static_cast<size_t>(n) * dofs;
        for (int i : which)
            fig->joints[i]->setAngles(values + offset[i], 0);
    }

    // The dynamic steps after the rates were loaded.
    static void steps(InvDynamics& t)
    {
        t.GetTarnJointAngles();
        t.ResetSegmentMasses();
        t.SetExternalForces();
        t.ComputeVelocities();
        t.ComputeForces();
    }

    IdValues torques(InvDynamics& t, const std::vector<int>& which)
    {
        IdValues out(bodies.size());
        for (int i : which) {
            out[i].assign(bodies[i].dofs.size(), 0);
            t.GetJointTorque(fig->joints[i], out[i].data());
        }
        return out;
    }
};

int sampleCount() { return benchSmoke() ? 16 : 1000; }

Tarn& tarn()
{
    static Tarn t;
    return t;
}

const Samples& samples()
{
    static const Samples s = makeSamples(tarn().bodies, sampleCount());
    return s;
}

#if TARN_BENCH_KDL

struct Kdl {
    std::unique_ptr<IdModel> model;
    std::unique_ptr<KdlModel> tree;
    std::unique_ptr<KDL::TreeIdSolver_RNE> treeSolver;
    KDL::Chain chain;
    std::vector<std::pair<int, int>> chainDofs;  // (body, chain place) per chain joint
    std::unique_ptr<KDL::ChainIdSolver_RNE> chainSolver;
    std::vector<KDL::JntArray> q, qd, qdd, chainQ, chainQd, chainQdd;
    KDL::JntArray zero, torques, chainTorques;
    KDL::Wrenches chainWrenches;

    Kdl(Tarn& t, const Samples& s)
    {
        model.reset(new IdModel(*t.fig, t.bodies));
        tree.reset(new KdlModel(*model));
        treeSolver.reset(new KDL::TreeIdSolver_RNE(tree->tree, tree->gravity));
        chain = tree->chainTo(*model, L_HAND, chainDofs);
        chainSolver.reset(new KDL::ChainIdSolver_RNE(chain, tree->gravity));
        chainWrenches.assign(chain.getNrOfSegments(), KDL::Wrench::Zero());
        for (int n = 0; n < s.count; n++) {
            q.emplace_back();
            qd.emplace_back();
            qdd.emplace_back();
            tree->toJoints(s.q[n], q.back());
            tree->toJoints(s.qd[n], qd.back());
            tree->toJoints(s.qdd[n], qdd.back());
            chainQ.push_back(chainJoints(s.q[n]));
            chainQd.push_back(chainJoints(s.qd[n]));
            chainQdd.push_back(chainJoints(s.qdd[n]));
        }
        zero.resize(tree->tree.getNrOfJoints());
        torques.resize(tree->tree.getNrOfJoints());
        chainTorques.resize(chain.getNrOfJoints());
    }

    KDL::JntArray chainJoints(const IdValues& v) const
    {
        KDL::JntArray out(static_cast<unsigned>(chainDofs.size()));
        for (size_t j = 0; j < chainDofs.size(); j++)
            out(j) = v[chainDofs[j].first][chainDofs[j].second];
        return out;
    }

    IdValues chainResult() const
    {
        IdValues out(model->bodies.size());
        for (size_t j = 0; j < chainDofs.size(); j++) {
            auto& joint = out[chainDofs[j].first];
            joint.resize(std::max<size_t>(joint.size(), chainDofs[j].second + 1));
            joint[chainDofs[j].second] = chainTorques(j);
        }
        return out;
    }
};

Kdl& kdl()
{
    static Kdl k(tarn(), samples());
    return k;
}

// The largest difference between two sets of torques over the largest of KDL's, for the bodies
// given.
double relativeError(const IdValues& tarnSide, const IdValues& kdlSide, const std::vector<int>& which)
{
    double largest = 0, error = 0;
    for (int i : which)
        for (size_t k = 0; k < kdlSide[i].size(); k++) {
            largest = std::max(largest, std::fabs(kdlSide[i][k]));
            error = std::max(error, std::fabs(tarnSide[i][k] - kdlSide[i][k]));
        }
    return largest > 0 ? error / largest : error;
}

// Every sample's torques, static, dynamic and for the chain, against KDL's; empty when all agree
// within 1e-9 of the sample's largest torque.
std::string disagreement()
{
    Tarn& t = tarn();
    const Samples& s = samples();
    Kdl& k = kdl();
    const std::vector<int> chainBodies = t.chainBodies;
    char text[256];
    for (int n = 0; n < s.count; n++) {
        tnSim::SetCurrentTime(3L * n, 0);
        if (tn.currentTime != 3L * n)
            return "the scene's time does not move";
        t.pose(n, t.allBodies);
        t.whole->Compute(1);
        k.treeSolver->CartToJnt(k.q[n], k.zero, k.zero, KDL::WrenchMap(), k.torques);
        double e = relativeError(t.torques(*t.whole, t.allBodies), k.tree->fromJoints(k.torques), t.allBodies);
        if (!(e <= 1e-9)) {
            std::snprintf(text, sizeof text, "static torques of sample %d off KDL's by %g", n, e);
            return text;
        }
        if (!t.whole->ReadMotionChannels())
            return "the whole tree found no rates";
        Tarn::steps(*t.whole);
        k.treeSolver->CartToJnt(k.q[n], k.qd[n], k.qdd[n], KDL::WrenchMap(), k.torques);
        e = relativeError(t.torques(*t.whole, t.allBodies), k.tree->fromJoints(k.torques), t.allBodies);
        if (!(e <= 1e-9)) {
            std::snprintf(text, sizeof text, "dynamic torques of sample %d off KDL's by %g", n, e);
            return text;
        }
        if (!t.chain->ReadMotionChannels())
            return "the chain tree found no rates";
        Tarn::steps(*t.chain);
        k.chainSolver->CartToJnt(k.chainQ[n], k.chainQd[n], k.chainQdd[n], k.chainWrenches,
                                 k.chainTorques);
        e = relativeError(t.torques(*t.chain, chainBodies), k.chainResult(), chainBodies);
        if (!(e <= 1e-9)) {
            std::snprintf(text, sizeof text, "chain torques of sample %d off KDL's by %g", n, e);
            return text;
        }
    }
    return "";
}

// Checked once, before the first timing; every benchmark fails while it does not hold.
bool agrees(benchmark::State& state)
{
    static const std::string problem = [] {
        Tarn& t = tarn();
        t.prepare(samples());
        t.record(samples());
        return disagreement();
    }();
    if (problem.empty())
        return true;
    state.SkipWithError(problem.c_str());
    return false;
}

#else

// Without KDL there is nothing to check against: only the rates must load.
bool agrees(benchmark::State& state)
{
    static const bool loaded = [] {
        tarn().prepare(samples());
        tarn().record(samples());
        tnSim::SetCurrentTime(0, 0);
        return tarn().whole->ReadMotionChannels() == 1;
    }();
    if (!loaded)
        state.SkipWithError("the rates do not load from the channels");
    return loaded;
}

#endif

// Rates of sample 0, loaded once for the dynamic loops of both sides.
void loadRates(InvDynamics& t)
{
    tnSim::SetCurrentTime(0, 0);
    tarn().pose(0, tarn().allBodies);
    t.ReadMotionChannels();
}

void Pose_tarn(benchmark::State& state)
{
    if (!agrees(state))
        return;
    Tarn& t = tarn();
    const Samples& s = samples();
    for (auto _ : state)
        for (int n = 0; n < s.count; n++)
            t.pose(n, t.allBodies);
    state.SetItemsProcessed(state.iterations() * s.count);
}
BENCHMARK(Pose_tarn)->Unit(benchmark::kMicrosecond);

void Static_tarn(benchmark::State& state)
{
    if (!agrees(state))
        return;
    Tarn& t = tarn();
    const Samples& s = samples();
    for (auto _ : state)
        for (int n = 0; n < s.count; n++) {
            t.pose(n, t.allBodies);
            t.whole->Compute(1);
        }
    state.SetItemsProcessed(state.iterations() * s.count);
}
BENCHMARK(Static_tarn)->Unit(benchmark::kMicrosecond);

void Dynamic_tarn(benchmark::State& state)
{
    if (!agrees(state))
        return;
    Tarn& t = tarn();
    const Samples& s = samples();
    loadRates(*t.whole);
    for (auto _ : state)
        for (int n = 0; n < s.count; n++) {
            t.pose(n, t.allBodies);
            Tarn::steps(*t.whole);
        }
    state.SetItemsProcessed(state.iterations() * s.count);
}
BENCHMARK(Dynamic_tarn)->Unit(benchmark::kMicrosecond);

void Chain_tarn(benchmark::State& state)
{
    if (!agrees(state))
        return;
    Tarn& t = tarn();
    const Samples& s = samples();
    loadRates(*t.chain);
    for (auto _ : state)
        for (int n = 0; n < s.count; n++) {
            t.pose(n, t.chainBodies);
            Tarn::steps(*t.chain);
        }
    state.SetItemsProcessed(state.iterations() * s.count);
}
BENCHMARK(Chain_tarn)->Unit(benchmark::kMicrosecond);

#if TARN_BENCH_KDL

void Static_kdl(benchmark::State& state)
{
    if (!agrees(state))
        return;
    Kdl& k = kdl();
    const int count = samples().count;
    for (auto _ : state)
        for (int n = 0; n < count; n++)
            k.treeSolver->CartToJnt(k.q[n], k.zero, k.zero, KDL::WrenchMap(), k.torques);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(Static_kdl)->Unit(benchmark::kMicrosecond);

void Dynamic_kdl(benchmark::State& state)
{
    if (!agrees(state))
        return;
    Kdl& k = kdl();
    const int count = samples().count;
    for (auto _ : state)
        for (int n = 0; n < count; n++)
            k.treeSolver->CartToJnt(k.q[n], k.qd[0], k.qdd[0], KDL::WrenchMap(), k.torques);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(Dynamic_kdl)->Unit(benchmark::kMicrosecond);

void Chain_kdl(benchmark::State& state)
{
    if (!agrees(state))
        return;
    Kdl& k = kdl();
    const int count = samples().count;
    for (auto _ : state)
        for (int n = 0; n < count; n++)
            k.chainSolver->CartToJnt(k.chainQ[n], k.chainQd[0], k.chainQdd[0], k.chainWrenches,
                                     k.chainTorques);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(Chain_kdl)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace
