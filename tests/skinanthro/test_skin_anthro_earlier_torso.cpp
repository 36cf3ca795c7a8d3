// The earlier torso and pelvis scaler on the skin-scaling rig, inside the mesh edit: a body at its
// own dimensions, the shallower neck of a tall body, the shoulder-width passes, the landmark
// correction and a higher pelvis carrying the trunk and limbs, against positions worked out again.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "skinanthro/TorsoScaleRig.h"
#include "tnLandmark.h"

namespace skinEarlierTorsoTest {

using torsoRig::compare;
using torsoRig::Frame;
using torsoRig::Vec;

class EarlierTorsoTest : public TorsoScaleRig {
protected:
    // pelvis_lower's landmarks corrected over the pelvis base with breadth factors graded from
    // thighIntB at the base to 1 at the h-point and the heights scaled by height.
    std::map<std::string, Vec> correctedPelvisLandmarks(const torsoRig::BodyState& before, double thighIntB,
                                                        double height)
    {
        const Frame base = frameOf("lower_torso.proximal");
        const double high = world("lower_torso.h_point")[1] - world("lower_torso.proximal")[1];
        std::map<std::string, Vec> out;
        tnMeshGeometry* pelvis = mesh("pelvis_lower");
        for (int i = 0; i < pelvis->getNumLandmarks(); ++i) {
            const std::string name = pelvis->getLandmark(i)->getName();
            Vec k = base.in(torsoRig::translation(before.landmarks.at(name)));
            if (0 < k[2] && k[2] < high) {
                k[1] *= thighIntB + (1 - thighIntB) * k[2] / high;
                k[2] *= height;
            }
            out[name] = base.out(k);
        }
        return out;
    }
};

TEST_F(EarlierTorsoTest, ABodyScaledToItsOwnDimensionsKeepsItsTrunk)
{
    const torsoRig::BodyState before = state();
    const anthroDimensions d = designed();
    scaler->_scaleTorsoAndPelvis_(d, d);
    expectKept(before, state(), 1e-4);
    EXPECT_TRUE(messages.texts('E').empty());
}

// From a target stature of 190 cm the depth factors of "thorax_neck" are 0.85 times their ratios;
// below it they are the ratios themselves.
TEST_F(EarlierTorsoTest, ATallBodysNeckIsShallower)
{
    for (float stature : {189.9f, 190.0f}) {
        SCOPED_TRACE(stature);
        const double k = stature < 190 ? 1 : 0.85;
        const torsoRig::BodyState before = state();
        anthroDimensions d = designed();
        d.HT = stature;
        const double low = level({"chest_level_left", "chest_level_right"}, false) - 10;
        const double high =
            level({"neck_level_posterior", "infrathyroid", "neck_level_left", "neck_level_right"}, true) + 10;
        std::vector<Vec> expected;
        const Frame h = frameOf("lower_torso.h_point");
        int inBand = 0;
        for (const Vec& w : before.vertices.at("thorax_neck")) {
            Vec p = h.in(w);
            if (low < p[1] && p[1] < high) {
                p[2] *= k;
                ++inBand;
            }
            expected.push_back(h.out(p));
        }
        EXPECT_EQ(16, inBand);
        scaler->_scaleTorsoAndPelvis_(d, d);
        const torsoRig::BodyState after = state();
        expectKept(before, after, 1e-4, {"thorax_neck"});
        const auto worst = compare(expected, after.vertices.at("thorax_neck"), "thorax_neck");
        EXPECT_LE(worst.value, 1e-4) << worst.where;
        tnMeshGeometry* m = mesh("thorax_neck");
        for (int i = 0; i < m->getNumNodes(); ++i)
            setVertexWorld(m, i, before.vertices.at("thorax_neck")[i]);
    }
}

class EarlierShoulderWidth : public EarlierTorsoTest, public ::testing::WithParamInterface<bool> {};

// The goal is the chest ratio times the starting span; the passes stop within 0.01 of it, and
// never run more than ten.
TEST_P(EarlierShoulderWidth, PassesUntilTheSpanMeetsTheGoalAndNoMoreThanTen)
{
    const bool converges = GetParam();
    expectShoulderPasses(converges ? -0.2 : -0.47, converges,
                         [this](const anthroDimensions& current, const anthroDimensions& target) {
                             scaler->_scaleTorsoAndPelvis_(current, target);
                         });
}

INSTANTIATE_TEST_SUITE_P(Spans, EarlierShoulderWidth, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "stops_within_a_hundredth" : "ten_passes");
                         });

// The crotch, set halfway between the pelvis base and the h-point, takes the mean of the
// thigh-intersection and buttock breadth ratios; the region's bounds are heights over the base.
TEST_F(EarlierTorsoTest, APelvisLandmarkHalfwayUpTakesTheMeanBreadthRatio)
{
    const Vec base = world("lower_torso.proximal");
    const double high = world("lower_torso.h_point")[1] - base[1];
    auto* crotch = dynamic_cast<tnLandmarkImpl*>(landmark("crotch"));
    ASSERT_NE(nullptr, crotch);
    gMatrix t = tPose("crotch");
    t.setTranslation(gVector(3, static_cast<float>(base[1] + high / 2), 0.5f));
    crotch->setTPoseMatrix(t);
    const torsoRig::BodyState before = state();
    anthroDimensions current = designed(), target = current;
    target.THIGH_INT_B = current.THIGH_INT_B * 2;
    const auto expected = correctedPelvisLandmarks(before, 2, 1);
    scaler->_scaleTorsoAndPelvis_(current, target);
    const torsoRig::BodyState after = state();
    std::set<std::string> pelvis;
    for (const auto& entry : expected) {
        pelvis.insert(entry.first);
        EXPECT_LE(torsoRig::distance(entry.second, torsoRig::translation(after.landmarks.at(entry.first))), 1e-4)
            << entry.first;
    }
    // Across the body is the base frame's y: the world's x.
    EXPECT_NEAR(3 * 1.5, torsoRig::translation(after.landmarks.at("crotch"))[0], 1e-4);
    expectKept(before, after, 1e-4, {}, pelvis);
}

// A higher pelvis: the lower torso's sites rise along its z, the upper torso meshes follow the
// h-point, pelvis_lower grows about the base, the limbs, neck and head follow their joints, and both
// thighs are rescaled about the knees by the right leg's factor though the left hip, set higher,
// rises more.
TEST_F(EarlierTorsoTest, AHigherPelvisCarriesTrunkAndLimbs)
{
    tnSite* leftHip = site("lower_torso.left_hip");
    gVector hip;
    leftHip->getPosition(hip);
    hip[2] += 1;
    leftHip->setPosition(hip);

    struct Carried {
        const char* joint;
        std::vector<const char*> meshes;
        const char* knee;
    };
    const std::vector<Carried> carried = {
        {"right_upper_leg.proximal", {"thigh_right", "calf_right", "foot_right"}, "right_upper_leg.distal"},
        {"left_upper_leg.proximal", {"thigh_left", "calf_left", "foot_left"}, "left_upper_leg.distal"},
        {"left_upper_arm.proximal", {"bicep_left", "forearm_left"}, nullptr},
        {"right_upper_arm.proximal", {"bicep_right", "forearm_right"}, nullptr},
        {"lower_torso.h_point", {"abdomen_pelvis", "thorax_abdomen", "thorax_upper", "thorax_neck"}, nullptr},
        {"bottom_head.proximal", {"neck", "head"}, nullptr}};
    std::map<std::string, Vec> start;
    for (const Carried& c : carried)
        start[c.joint] = world(c.joint);
    const double thighLength = world("lower_torso.proximal")[1] - world("right_upper_leg.distal")[1];
    std::map<std::string, Vec> lowerTorsoSites;
    for (tnSite* s : gList::snapshot<tnSite>(figure->findSegment("lower_torso")->getSites())) {
        gVector p;
        s->getPosition(p);
        lowerTorsoSites[s->getName()] = torsoRig::vec(p);
    }
    const torsoRig::BodyState before = state();
    const Frame base = frameOf("lower_torso.proximal");

    anthroDimensions current = designed(), target = current;
    target.PELVIS_H = current.PELVIS_H * 1.1f;
    scaler->_scaleTorsoAndPelvis_(current, target);
    const torsoRig::BodyState after = state();

    for (const auto& entry : lowerTorsoSites) {
        gVector p;
        site("lower_torso." + entry.first)->getPosition(p);
        const Vec scaled = {entry.second[0], entry.second[1], entry.second[2] * 1.1};
        EXPECT_LE(torsoRig::distance(scaled, torsoRig::vec(p)), 1e-4) << entry.first;
    }
    const auto pelvis = [&] {
        std::vector<Vec> out;
        for (const Vec& w : before.vertices.at("pelvis_lower")) {
            Vec p = base.in(w);
            p[2] *= 1.1;
            out.push_back(base.out(p));
        }
        return out;
    }();
    auto worst = compare(pelvis, after.vertices.at("pelvis_lower"), "pelvis_lower");
    EXPECT_LE(worst.value, 1e-4) << worst.where;
    for (const auto& entry : correctedPelvisLandmarks(before, 1, 1.1))
        EXPECT_LE(torsoRig::distance(entry.second, torsoRig::translation(after.landmarks.at(entry.first))), 1e-4)
            << entry.first;

    const double rightRise = world("right_upper_leg.proximal")[1] - start["right_upper_leg.proximal"][1];
    ASSERT_GT(world("left_upper_leg.proximal")[1] - start["left_upper_leg.proximal"][1], rightRise + 0.05);
    const double f = std::fabs((thighLength - rightRise) / thighLength);
    ASSERT_LT(f, 0.99);
    for (const Carried& c : carried) {
        SCOPED_TRACE(c.joint);
        const Vec d = torsoRig::minus(world(c.joint), start[c.joint]);
        EXPECT_GT(torsoRig::distance(d, {0, 0, 0}), 0.5);
        const bool torso = std::string(c.joint) == "lower_torso.h_point";
        for (const char* name : c.meshes) {
            const bool thigh = c.knee && std::string(name).rfind("thigh", 0) == 0;
            auto follow = [&](const Vec& v) {
                const Vec moved = torsoRig::plus(v, d);
                if (!thigh)
                    return moved;
                const Frame knee = frameOf(c.knee);
                Vec p = knee.in(moved);
                p[2] *= f;
                return knee.out(p);
            };
            std::vector<Vec> expected;
            for (const Vec& v : before.vertices.at(name))
                expected.push_back(follow(v));
            worst = compare(expected, after.vertices.at(name), name);
            EXPECT_LE(worst.value, 1e-4) << worst.where;
            // The torso meshes' landmarks are corrected, not carried.
            tnMeshGeometry* m = mesh(name);
            for (int i = 0; !torso && i < m->getNumLandmarks(); ++i) {
                const std::string lm = m->getLandmark(i)->getName();
                EXPECT_LE(torsoRig::distance(follow(torsoRig::translation(before.landmarks.at(lm))),
                                             torsoRig::translation(after.landmarks.at(lm))),
                          1e-4)
                    << lm;
            }
        }
    }
}

}  // namespace skinEarlierTorsoTest
