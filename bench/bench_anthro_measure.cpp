// The frames of the 64 sites that the anthropometric test human's 49 scaling measurements read
// (tests/data/human/anthro_human.fig), in Tarn and in Orocos KDL's recursive tree solver, like with
// like: both compute every frame afresh each round at zero joint values (Tarn's joints are set
// first, which puts its cached global transforms out of date). KDL's tree holds the same segments,
// joints and sites and is built once, outside the timing; before timing, every KDL site frame is
// checked against Tarn's with the joints zeroed. Beside them, Tarn alone: the 49 measurements as a
// caller gets them, which open the scaling frame (controls, joints, support and location saved, the
// neutral pose taken and everything put back) and read the weight, and that frame on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "benchHost.h"
#include "gList.h"
#include "tnAnthroScaleImp.h"
#include "tnDOF.h"
#include "tnFigureAnthropometry.h"
#include "tnFigureImp.h"
#include "tnHumanFunctions.h"
#include "tnJointImp.h"
#include "tnSegment.h"
#include "tnSite.h"

#if TARN_BENCH_KDL
#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>
#include <kdl/tree.hpp>
#include <kdl/treefksolverpos_recursive.hpp>
#endif

namespace {

// Every site read by one round of the measurements, once per read ("segment.site").
const char* const kSites[] = {
    // the links: head breadth, length and height, neck, arm, hand, leg and foot lengths, stature
    "bottom_head.right", "bottom_head.left", "bottom_head.back", "bottom_head.front", "bottom_head.menton",
    "bottom_head.top", "neck.distal", "neck.proximal", "right_upper_arm.distal", "right_upper_arm.proximal",
    "right_lower_arm.distal", "right_lower_arm.proximal", "right_palm.base", "right_finger12.tip",
    "right_upper_leg.distal", "right_upper_leg.proximal", "right_lower_leg.distal", "right_lower_leg.proximal",
    "right_foot.right", "right_foot.left", "right_foot.heel", "right_toes.toetip", "right_foot.proximal",
    "right_foot.normal", "bottom_head.top", "right_foot.normal",
    // the breadths and depths read directly
    "neck.proximal", "neck.base_rt", "neck.back", "neck.front", "right_upper_arm.left", "right_upper_arm.right",
    "right_upper_arm.back", "right_upper_arm.front", "right_lower_arm.left", "right_lower_arm.right",
    "right_lower_arm.back", "right_lower_arm.front", "right_palm.left", "right_palm.right", "right_palm.back",
    "right_palm.front", "left_clavicle.acromion", "right_clavicle.acromion", "l5.back", "l5.front",
    "l5.proximal", "t1.distal", "lower_torso.h_point", "lower_torso.distal", "lower_torso.left_side",
    "lower_torso.right_side", "lower_torso.butt", "lower_torso.front", "right_upper_leg.left",
    "right_upper_leg.right", "right_upper_leg.back", "right_upper_leg.front", "right_lower_leg.left",
    "right_lower_leg.right", "right_lower_leg.back", "right_lower_leg.knee", "bottom_head.proximal",
    "bottom_head.top",
};
constexpr int kSiteCount = sizeof kSites / sizeof kSites[0];

struct TarnHuman {
    tnFigureImp* figure = nullptr;
    tnAnthroScaleImp* scaler = nullptr;

    TarnHuman()
    {
        benchStart();
        const std::string path = std::string(TARN_SOURCE_ROOT) + "/tests/data/human/anthro_human.fig";
        figure = tnFigureImp::readFromFile(path.c_str(), "human");
        tnHuman* human = figure ? InitHumanFigureConstraints(figure) : nullptr;
        scaler = human ? dynamic_cast<tnAnthroScaleImp*>(human->initAnthroscale("ANSUR")) : nullptr;
    }
};

TarnHuman& tarnHuman()
{
    static TarnHuman human;
    return human;
}

void Measurements_tarn(benchmark::State& state)
{
    TarnHuman& h = tarnHuman();
    if (!h.scaler) {
        state.SkipWithError("the anthropometric test human has no scaler");
        return;
    }
    float out[49];
    for (auto _ : state) {
        h.scaler->getScalingMeasurements(out);
        benchmark::DoNotOptimize(out);
    }
    if (!(out[46] > 0))
        state.SkipWithError("the stature was not measured");
    state.counters["sites"] = kSiteCount;
}
BENCHMARK(Measurements_tarn);

}  // namespace

// The scaling frame is the scaler's own; its test hook opens and closes it.
struct tnAnthroScaleImpTest {
    static void openAndCloseFrame(tnAnthroScaleImp& scaler) { tnAnthroScaleImp::ScalingFrame frame(scaler); }
};

namespace {

void ScalingFrame_tarn(benchmark::State& state)
{
    TarnHuman& h = tarnHuman();
    if (!h.scaler) {
        state.SkipWithError("the anthropometric test human has no scaler");
        return;
    }
    for (auto _ : state)
        tnAnthroScaleImpTest::openAndCloseFrame(*h.scaler);
}
BENCHMARK(ScalingFrame_tarn);

void SiteFrames_tarn(benchmark::State& state)
{
    TarnHuman& h = tarnHuman();
    std::vector<tnSite*> sites;
    for (const char* name : kSites)
        if (tnSite* site = h.figure ? h.figure->findSite((std::string("human.") + name).c_str()) : nullptr)
            sites.push_back(site);
    if (sites.size() != static_cast<size_t>(kSiteCount)) {
        state.SkipWithError("the anthropometric test human lacks a site");
        return;
    }
    std::vector<float> values(static_cast<size_t>(h.figure->getNDOFs()) + 1);
    std::vector<float> zeros(values.size(), 0.0f);
    const int count = resetfigurejoints(h.figure, values.data(), 0);
    gMatrix frame;
    for (auto _ : state) {
        resetfigurejoints(h.figure, zeros.data(), count);
        for (tnSite* site : sites) {
            site->getGlobal(frame);
            benchmark::DoNotOptimize(frame);
        }
    }
    resetfigurejoints(h.figure, values.data(), count);
    state.counters["sites"] = kSiteCount;
}
BENCHMARK(SiteFrames_tarn);

#if TARN_BENCH_KDL

// Tarn's row-vector transform as KDL's column-vector frame: Tarn's m[r][c] is KDL's M(c, r).
KDL::Frame toKdl(const gMatrix& m)
{
    const KDL::Rotation r(m.m[0][0], m.m[1][0], m.m[2][0], m.m[0][1], m.m[1][1], m.m[2][1], m.m[0][2], m.m[1][2],
                          m.m[2][2]);
    return KDL::Frame(r, KDL::Vector(m.m[3][0], m.m[3][1], m.m[3][2]));
}

KDL::Frame localOf(tnSite* site)
{
    gMatrix m;
    site->getLocation(&m);
    return toKdl(m);
}

std::string siteName(tnSite* site) { return std::string(site->getSegment()->getName()) + "." + site->getName(); }

// The figure's tree from the lower torso: per joint one segment whose rotation sits at the parent
// site, about the joint's first DOF axis, with the child site's inverse as tip; per site a fixed
// segment.
struct KdlHuman {
    KDL::Tree tree{"root"};
    KDL::JntArray q;

    explicit KdlHuman(tnFigureImp* figure)
    {
        tnSegment* root = figure->findSegment("lower_torso");
        tree.addSegment(KDL::Segment(root->getName(), KDL::Joint(KDL::Joint::None)), "root");
        std::vector<tnSegment*> pending{root}, done;
        while (!pending.empty()) {
            tnSegment* segment = pending.back();
            pending.pop_back();
            done.push_back(segment);
            for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
                tree.addSegment(KDL::Segment(siteName(site), KDL::Joint(KDL::Joint::None), localOf(site)),
                                segment->getName());
                for (tnJoint* joint : gList::snapshot<tnJoint>(site->getJoints())) {
                    tnSite* other = joint->site(1) == site ? joint->site(2) : joint->site(1);
                    tnSegment* child = other ? other->getSegment() : nullptr;
                    if (!child || std::find(done.begin(), done.end(), child) != done.end() ||
                        std::find(pending.begin(), pending.end(), child) != pending.end())
                        continue;
                    const KDL::Frame a = localOf(site);
                    tree.addSegment(KDL::Segment(child->getName(), jointAt(joint, a), a * localOf(other).Inverse()),
                                    segment->getName());
                    pending.push_back(child);
                }
            }
        }
        q.resize(tree.getNrOfJoints());
        SetToZero(q);
    }

    static KDL::Joint jointAt(tnJoint* joint, const KDL::Frame& at)
    {
        tnDOF* dof = static_cast<tnJointImp*>(joint)->getDOFs();
        if (!dof)
            return KDL::Joint(joint->getName(), KDL::Joint::None);
        KDL::Vector axis(dof->axis[0], dof->axis[1], dof->axis[2]);
        axis.Normalize();
        return KDL::Joint(joint->getName(), at.p, at.M * axis, KDL::Joint::RotAxis);
    }
};

KdlHuman& kdlHuman()
{
    static KdlHuman human(tarnHuman().figure);
    return human;
}

// The largest distance between KDL's site frames and Tarn's, relative to the lower torso, with
// Tarn's joints zeroed; the joints are put back.
double disagreement(TarnHuman& tarn, KdlHuman& kdl)
{
    std::vector<float> values(static_cast<size_t>(tarn.figure->getNDOFs()) + 1);
    const int count = resetfigurejoints(tarn.figure, values.data(), 0);
    gMatrix torso;
    tarn.figure->findSegment("lower_torso")->getGlobal(torso);
    const KDL::Frame base = toKdl(torso).Inverse();
    KDL::TreeFkSolverPos_recursive solver(kdl.tree);
    double error = 0.0;
    for (const char* name : kSites) {
        tnSite* site = tarn.figure->findSite((std::string("human.") + name).c_str());
        KDL::Frame frame;
        if (!site || solver.JntToCart(kdl.q, frame, name) < 0)
            return INFINITY;
        gMatrix global;
        site->getGlobal(global);
        const KDL::Frame expected = base * toKdl(global);
        error = std::fmax(error, (expected.p - frame.p).Norm());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                error = std::fmax(error, std::fabs(expected.M(r, c) - frame.M(r, c)));
    }
    resetfigurejoints(tarn.figure, values.data(), count);
    return error;
}

void SiteFrames_kdl(benchmark::State& state)
{
    TarnHuman& tarn = tarnHuman();
    if (!tarn.figure) {
        state.SkipWithError("the anthropometric test human did not read");
        return;
    }
    KdlHuman& kdl = kdlHuman();
    const double error = disagreement(tarn, kdl);
    state.counters["disagreement"] = error;
    if (!(error < 1e-3)) {
        state.SkipWithError("KDL's site frames are not Tarn's at zero joint values");
        return;
    }
    KDL::TreeFkSolverPos_recursive solver(kdl.tree);
    KDL::Frame frame;
    for (auto _ : state) {
        for (const char* name : kSites) {
            solver.JntToCart(kdl.q, frame, name);
            benchmark::DoNotOptimize(frame);
        }
    }
    state.counters["sites"] = kSiteCount;
}
BENCHMARK(SiteFrames_kdl);

#endif

}  // namespace
