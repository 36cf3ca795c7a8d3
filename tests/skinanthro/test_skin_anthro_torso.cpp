// The torso and pelvis scaler on the skin-scaling rig, inside the mesh edit as the driver runs it:
// a body scaled to its own dimensions, the constants of the female and lower-pelvis variants, the
// shoulder-width passes, the stretch along the spine, the limbs carried with their joints, the
// landmark correction and the thorax displacement, each against positions worked out again.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "skinanthro/TorsoScaleRig.h"
#include "tnLandmark.h"

namespace skinTorsoTest {

using torsoRig::compare;
using torsoRig::Frame;
using torsoRig::Vec;

// Each point's coordinates in a frame changed by rule and brought back to the world.
template <class Rule>
std::vector<Vec> inFrame(const std::vector<Vec>& points, const Frame& frame, Rule rule)
{
    std::vector<Vec> out;
    for (const Vec& w : points) {
        Vec p = frame.in(w);
        rule(p);
        out.push_back(frame.out(p));
    }
    return out;
}

float ratio(float target, float current) { return target / current; }

class TorsoScalerTest : public TorsoScaleRig {
protected:
    double buttockLevel() { return level({"buttock_level_anterior", "buttock_right"}, false); }
    double waistTop() { return level({"omphalion", "waist_posterior", "waist_left", "waist_right"}, true); }

    // abdomen_pelvis as the female cross-section leaves it when every ratio is 1: the front depth
    // graded from 2.5 at the buttock level to 1 at two above the waist's top.
    std::vector<Vec> femaleAbdomen(const std::vector<Vec>& before)
    {
        const double low = buttockLevel(), high = waistTop() + 2;
        return inFrame(before, frameOf("lower_torso.h_point"), [&](Vec& p) {
            if (low < p[1] && p[1] < high && p[2] >= 0)
                p[2] *= 2.5 + (1 - 2.5) * (p[1] - low) / (high - low);
        });
    }

    // pelvis_lower with breadth, back depth and front depth factors in the h-point frame.
    std::vector<Vec> pelvisByFactors(const std::vector<Vec>& before, double breadth, double back, double front)
    {
        return inFrame(before, frameOf("lower_torso.h_point"), [&](Vec& p) {
            p[2] *= p[2] > 0 ? front : back;
            p[0] *= breadth;
        });
    }
};

// ---- a body scaled to its own dimensions ----

TEST_F(TorsoScalerTest, AManScaledToHisOwnDimensionsKeepsHisTrunk)
{
    const torsoRig::BodyState before = state();
    scaler->measurePelvisBand();
    const anthroDimensions d = designed();
    scaler->_betaTorsoAndPelvis_(d, d, false);
    expectKept(before, state(), 1e-4);
    EXPECT_FALSE(scaler->scaledNodeCheck);
    EXPECT_EQ(tnHuman::LEFT, scaler->scalingSide);
    EXPECT_TRUE(messages.texts('E').empty());
}

// With the lower pelvis, "ANSUR" and a target weight of 55 kg, the lower pelvis alone changes: by
// 0.91 across and behind, 0.825 in front.
TEST_F(TorsoScalerTest, AMansLowerPelvisTakesTheCorrectionFactorsEvenAtHisOwnDimensions)
{
    const torsoRig::BodyState before = state();
    scaler->measurePelvisBand();
    anthroDimensions current = designed(), target = current;
    target.WT = 55;
    scaler->_betaTorsoAndPelvis_(current, target, true);
    const torsoRig::BodyState after = state();
    expectKept(before, after, 1e-4, {"pelvis_lower"});
    const auto expected = pelvisByFactors(before.vertices.at("pelvis_lower"), 0.91, 0.91, 0.825);
    const auto worst = compare(expected, after.vertices.at("pelvis_lower"), "pelvis_lower");
    EXPECT_LE(worst.value, 1e-4) << worst.where;
}

// ---- the lower pelvis ----

struct FactorCase {
    const char* name;
    const char* database;
    tnAnthroScale::HUMAN_TYPE type;
    float stature, weight;
    double breadth, back, front;
};

void PrintTo(const FactorCase& c, std::ostream* out) { *out << c.name; }

class LowerPelvisFactors : public TorsoScalerTest, public ::testing::WithParamInterface<FactorCase> {};

// Every ratio 1: what changes is the correction alone.
TEST_P(LowerPelvisFactors, ScaleTheLowerPelvisInTheHPointFrame)
{
    const FactorCase& c = GetParam();
    scaler->anthroDatabase = c.database;
    scaler->humanType = c.type;
    scaler->measurePelvisBand();
    const torsoRig::BodyState before = state();
    anthroDimensions current = designed(), target = current;
    target.HT = c.stature;
    target.WT = c.weight;
    scaler->_betaLowerPelvis_(current, target);
    const torsoRig::BodyState after = state();
    expectKept(before, after, 1e-4, {"pelvis_lower"});
    const auto expected = pelvisByFactors(before.vertices.at("pelvis_lower"), c.breadth, c.back, c.front);
    const auto worst = compare(expected, after.vertices.at("pelvis_lower"), "pelvis_lower");
    EXPECT_LE(worst.value, 1e-4) << worst.where;
}

INSTANTIATE_TEST_SUITE_P(
    DatabaseSexStatureAndWeight, LowerPelvisFactors,
    ::testing::Values(
        FactorCase{"ansur_55kg", "ANSUR", tnAnthroScale::HUMAN_MALE, 175, 55, 0.91, 0.91, 0.825},
        FactorCase{"ansur_75kg", "ANSUR", tnAnthroScale::HUMAN_MALE, 190, 75, 0.845, 0.845, 0.76},
        FactorCase{"other_185cm", "CAESAR", tnAnthroScale::HUMAN_MALE, 185, 55, 1, 1, 1},
        FactorCase{"other_185cm_heavy", "CAESAR", tnAnthroScale::HUMAN_MALE, 185, 90, 1, 1, 1},
        FactorCase{"other_above_185cm", "CAESAR", tnAnthroScale::HUMAN_MALE, 185.1f, 55, 0.965, 0.975, 0.885},
        FactorCase{"other_below_185cm", "CAESAR", tnAnthroScale::HUMAN_MALE, 184.9f, 65, 0.8425, 0.8675, 0.7675},
        FactorCase{"ansur_in_other_case", "ansur", tnAnthroScale::HUMAN_MALE, 180, 55, 0.875, 0.9, 0.8},
        FactorCase{"female", "ANSUR", tnAnthroScale::HUMAN_FEMALE, 175, 55, 1, 1, 1}),
    [](const ::testing::TestParamInfo<FactorCase>& info) { return std::string(info.param.name); });

// The ratios grade from the buttock's at |y| = pelvisBandFar to the knee's at pelvisBandNear and
// run on beyond both; a band of no length keeps the buttock's throughout.
TEST_F(TorsoScalerTest, TheLowerPelvisGradesFromTheButtockRatiosToTheKneeRatios)
{
    scaler->anthroDatabase = "CAESAR";
    std::mt19937 random(20240613);
    std::uniform_real_distribution<float> factor(0.7f, 1.4f);
    for (bool emptyBand : {false, true}) {
        SCOPED_TRACE(emptyBand ? "a band of no length" : "the measured band");
        scaler->measurePelvisBand();
        if (emptyBand)
            scaler->pelvisBandNear = scaler->pelvisBandFar;
        anthroDimensions current = designed(), target = current;
        target.HT = 185;  // correction factors of 1
        for (float anthroDimensions::*field : {&anthroDimensions::BUTT_ANT_D, &anthroDimensions::BUTT_PST_D,
                                               &anthroDimensions::BUTT_B, &anthroDimensions::KNEE_D,
                                               &anthroDimensions::KNEE_B})
            target.*field = current.*field * factor(random);
        const float bA = ratio(target.BUTT_ANT_D, current.BUTT_ANT_D);
        const float bP = ratio(target.BUTT_PST_D, current.BUTT_PST_D);
        const float bB = ratio(target.BUTT_B, current.BUTT_B), kD = ratio(target.KNEE_D, current.KNEE_D);
        const float kB = ratio(target.KNEE_B, current.KNEE_B);
        const double near = scaler->pelvisBandNear, far = scaler->pelvisBandFar;
        const double band = near - far;
        auto graded = [&](double at, double start, double end) {
            return band == 0 ? start : start + (end - start) / band * (at - far);
        };
        const auto before = verticesWorld("pelvis_lower");
        const auto expected = inFrame(before, frameOf("lower_torso.h_point"), [&](Vec& p) {
            const double a = std::fabs(p[1]);
            p[2] *= p[2] > 0 ? graded(a, bA, kD) : graded(a, bP, kD);
            p[0] *= graded(a, bB, kB);
        });
        scaler->_betaLowerPelvis_(current, target);
        const auto worst = compare(expected, verticesWorld("pelvis_lower"), "pelvis_lower");
        EXPECT_LE(worst.value, 1e-4) << worst.where;
    }
}

// ---- the female variants ----

enum class Variant { plain, female, femaleForMocap };

struct FemaleCase {
    const char* name;
    Variant variant;
    const char* database;
    double pelvisBack;  // the back depth factor of pelvis_lower
    double stretch;     // abdomen_pelvis along the h-point's y
};

void PrintTo(const FemaleCase& c, std::ostream* out) { *out << c.name; }

class FemaleVariants : public TorsoScalerTest, public ::testing::WithParamInterface<FemaleCase> {
protected:
    void run(Variant variant, const anthroDimensions& current, const anthroDimensions& target, bool lowerPelvis)
    {
        switch (variant) {
        case Variant::plain: scaler->_betaTorsoAndPelvis_(current, target, lowerPelvis); break;
        case Variant::female: scaler->_betaTorsoAndPelvisFemale_(current, target, lowerPelvis); break;
        case Variant::femaleForMocap: scaler->_betaTorsoAndPelvisFemaleForMocap_(current, target, lowerPelvis); break;
        }
    }
};

// A woman at her own dimensions still changes: the front of abdomen_pelvis by the graded 2.5 and,
// but in the operation meant for men, the back of pelvis_lower by 1.1 ("ANSUR") or 1.05; the mocap
// variant stretches the abdomen besides.
TEST_P(FemaleVariants, ChangeAWomanAtHerOwnDimensionsByTheirConstantsOnly)
{
    const FemaleCase& c = GetParam();
    scaler->humanType = tnAnthroScale::HUMAN_FEMALE;
    scaler->anthroDatabase = c.database;
    scaler->measurePelvisBand();
    const torsoRig::BodyState before = state();
    const anthroDimensions d = designed();
    const auto abdomen = inFrame(femaleAbdomen(before.vertices.at("abdomen_pelvis")), frameOf("lower_torso.h_point"),
                                 [&](Vec& p) { p[1] *= c.stretch; });
    const auto pelvis = inFrame(before.vertices.at("pelvis_lower"), frameOf("lower_torso.h_point"), [&](Vec& p) {
        if (p[2] < 0)
            p[2] *= c.pelvisBack;
    });
    run(c.variant, d, d, true);
    const torsoRig::BodyState after = state();
    expectKept(before, after, 1e-4, {"abdomen_pelvis", "pelvis_lower"});
    auto worst = compare(abdomen, after.vertices.at("abdomen_pelvis"), "abdomen_pelvis");
    EXPECT_LE(worst.value, 1e-4) << worst.where;
    worst = compare(pelvis, after.vertices.at("pelvis_lower"), "pelvis_lower");
    EXPECT_LE(worst.value, 1e-4) << worst.where;
    // The front of abdomen_pelvis moved at all.
    EXPECT_GT(compare(before.vertices.at("abdomen_pelvis"), after.vertices.at("abdomen_pelvis"), "").value, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    ThreeOperations, FemaleVariants,
    ::testing::Values(FemaleCase{"female_ansur", Variant::female, "ANSUR", 1.1, 1},
                      FemaleCase{"female_other", Variant::female, "CAESAR", 1.05, 1},
                      FemaleCase{"mocap_ansur_175cm", Variant::femaleForMocap, "ANSUR", 1.1, 1.175},
                      FemaleCase{"plain_operation", Variant::plain, "ANSUR", 1, 1}),
    [](const ::testing::TestParamInfo<FemaleCase>& info) { return std::string(info.param.name); });

// The mocap variant stretches abdomen_pelvis about the h-point by 1.1 below a target stature of 172
// and by 1.175 from it on; the meshes above do not follow the factor.
TEST_F(TorsoScalerTest, TheMocapVariantStretchesTheAbdomenByItsStatureFactor)
{
    scaler->humanType = tnAnthroScale::HUMAN_FEMALE;
    for (float stature : {171.9f, 172.0f}) {
        SCOPED_TRACE(stature);
        const double factor = stature < 172 ? 1.1 : 1.175;
        const torsoRig::BodyState before = state();
        anthroDimensions d = designed();
        d.HT = stature;
        const auto graded = femaleAbdomen(before.vertices.at("abdomen_pelvis"));
        const auto expected = inFrame(graded, frameOf("lower_torso.h_point"), [&](Vec& p) { p[1] *= factor; });
        scaler->_betaTorsoAndPelvisFemaleForMocap_(d, d, false);
        const torsoRig::BodyState after = state();
        expectKept(before, after, 1e-4, {"abdomen_pelvis"});
        const auto worst = compare(expected, after.vertices.at("abdomen_pelvis"), "abdomen_pelvis");
        EXPECT_LE(worst.value, 1e-4) << worst.where;
        // Back to the unscaled abdomen for the next stature.
        tnMeshGeometry* m = mesh("abdomen_pelvis");
        for (int i = 0; i < m->getNumNodes(); ++i)
            setVertexWorld(m, i, before.vertices.at("abdomen_pelvis")[i]);
    }
}

// ---- the shoulder width ----

struct ShoulderCase {
    const char* name;
    double offAxis;  // b of the span a s + b, as a share of a
    bool converges;
};

void PrintTo(const ShoulderCase& c, std::ostream* out) { *out << c.name; }

class ShoulderWidth : public TorsoScalerTest, public ::testing::WithParamInterface<ShoulderCase> {};

// The passes scale the upper torso across and the clavicles along by their ratio until the span is
// within 0.01 of the goal, and never more than ten times.
TEST_P(ShoulderWidth, PassesUntilTheSpanMeetsTheGoalAndNoMoreThanTen)
{
    expectShoulderPasses(GetParam().offAxis, GetParam().converges,
                         [this](const anthroDimensions& current, const anthroDimensions& target) {
                             scaler->_betaTorsoAndPelvis_(current, target, false);
                         });
}

INSTANTIATE_TEST_SUITE_P(
    Spans, ShoulderWidth,
    ::testing::Values(ShoulderCase{"stops_within_a_hundredth", -0.2, true},
                      ShoulderCase{"ten_passes_short_of_the_goal", -0.47, false}),
    [](const ::testing::TestParamInfo<ShoulderCase>& info) { return std::string(info.param.name); });

// A man's shoulders on the rig are set apart in one pass: both joints move out by the chest ratio.
TEST_F(TorsoScalerTest, TheRigsShouldersMeetTheChestRatioInOnePass)
{
    anthroDimensions current = designed(), target = current;
    target.CHEST_B = current.CHEST_B * 0.9f;
    const double span = shoulderSpan();
    scaler->_betaTorsoAndPelvis_(current, target, false);
    EXPECT_NEAR(span * ratio(target.CHEST_B, current.CHEST_B), shoulderSpan(), 1e-3);
    gVector clavicle;
    site("upper_torso.left_clavicle")->getPosition(clavicle);
    EXPECT_NEAR(2.5 * ratio(target.CHEST_B, current.CHEST_B), clavicle[1], 1e-4);
}

// ---- the stretch along the spine ----

class SpineStretch : public TorsoScalerTest, public ::testing::WithParamInterface<bool> {};

// A longer spine: the torso meshes follow the joints up. A man's thorax_upper is stretched in the
// band about t10 and shifted with the neck elsewhere; a woman's is stretched whole about t10.
TEST_P(SpineStretch, CarriesTheThoraxUpTheSpine)
{
    const bool female = GetParam();
    scaler->humanType = female ? tnAnthroScale::HUMAN_FEMALE : tnAnthroScale::HUMAN_MALE;
    const std::vector<std::string> joints = {"lower_torso.h_point", "l4.proximal", "t10.proximal", "t1.distal",
                                             "neck.proximal"};
    std::map<std::string, Vec> before, after;
    for (const std::string& j : joints)
        before[j] = world(j);
    const auto upper = verticesWorld("thorax_upper"), neck = verticesWorld("thorax_neck");
    anthroDimensions current = designed(), target = current;
    target.TORSO_L = current.TORSO_L * 1.1f;
    scaler->_betaTorsoAndPelvis_(current, target, false);
    for (const std::string& j : joints)
        after[j] = world(j);
    auto height = [](std::map<std::string, Vec>& at, const char* hi, const char* lo) { return at[hi][1] - at[lo][1]; };
    auto rise = [&](const char* hi, const char* lo) { return height(after, hi, lo) - height(before, hi, lo); };
    ASSERT_GT(rise("t1.distal", "t10.proximal"), 1.0);

    // The h-point's offset and the rises of l4 and t10 bring the thorax to t10's new height.
    const double lift = rise("l4.proximal", "lower_torso.h_point") + rise("t10.proximal", "l4.proximal");
    const Vec up =
        torsoRig::plus(torsoRig::minus(after["lower_torso.h_point"], before["lower_torso.h_point"]), {0, lift, 0});
    std::vector<Vec> carried;
    for (const Vec& v : upper)
        carried.push_back(torsoRig::plus(v, up));
    const double rC = height(after, "t1.distal", "t10.proximal") / height(before, "t1.distal", "t10.proximal");
    const double gN = rise("neck.proximal", "t10.proximal");
    int inBand = 0;
    const auto expected = inFrame(carried, frameOf("t10.proximal"), [&](Vec& p) {
        if (female || (-1 < p[1] && p[1] < 2)) {
            p[1] *= rC;
            ++inBand;
        } else {
            p[1] += gN;
        }
    });
    if (!female) {
        EXPECT_EQ(8, inBand) << "the ring about t10";
    }
    auto worst = compare(expected, verticesWorld("thorax_upper"), "thorax_upper");
    EXPECT_LE(worst.value, 1e-4) << worst.where;

    std::vector<Vec> neckExpected;
    for (const Vec& v : neck)
        neckExpected.push_back(torsoRig::plus(v, torsoRig::plus(up, {0, rise("t1.distal", "t10.proximal"), 0})));
    worst = compare(neckExpected, verticesWorld("thorax_neck"), "thorax_neck");
    EXPECT_LE(worst.value, 1e-4) << worst.where;
    EXPECT_FALSE(scaler->scaledNodeCheck);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, SpineStretch, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "female" : "male");
                         });

// ---- the limbs, neck and head carried along ----

// A higher pelvis lifts hips, shoulders and neck: each limb's meshes and landmarks follow their
// joint, and both thighs are rescaled about the knee by the right leg's ratio, though the left hip,
// set higher, rises more.
TEST_F(TorsoScalerTest, LimbsNeckAndHeadFollowTheirJoints)
{
    tnSite* leftHip = site("lower_torso.left_hip");
    gVector hip;
    leftHip->getPosition(hip);
    hip[2] += 1;
    leftHip->setPosition(hip);
    struct Carried {
        const char* joint;
        std::vector<const char*> meshes;
        const char* knee;  // the thigh's knee, for the thigh mesh
    };
    const std::vector<Carried> carried = {
        {"right_upper_leg.proximal", {"thigh_right", "calf_right", "foot_right"}, "right_upper_leg.distal"},
        {"left_upper_leg.proximal", {"thigh_left", "calf_left", "foot_left"}, "left_upper_leg.distal"},
        {"left_upper_arm.proximal", {"bicep_left", "forearm_left"}, nullptr},
        {"right_upper_arm.proximal", {"bicep_right", "forearm_right"}, nullptr},
        {"neck.proximal", {"neck", "head"}, nullptr}};
    std::map<std::string, Vec> joints;
    for (const Carried& c : carried)
        joints[c.joint] = world(c.joint);
    const Vec seat = world("lower_torso.proximal");
    const torsoRig::BodyState before = state();

    anthroDimensions current = designed(), target = current;
    target.PELVIS_H = current.PELVIS_H * 1.1f;
    scaler->_betaTorsoAndPelvis_(current, target, false);
    const torsoRig::BodyState after = state();

    const Vec rightHip = torsoRig::minus(world("right_upper_leg.proximal"), joints["right_upper_leg.proximal"]);
    ASSERT_GT(rightHip[1], 0.5);
    ASSERT_GT(world("left_upper_leg.proximal")[1] - joints["left_upper_leg.proximal"][1], rightHip[1] + 0.05);
    const double length = seat[1] - world("right_lower_leg.proximal")[1];
    const double thighRatio = std::fabs((length - rightHip[1]) / length);
    ASSERT_LT(thighRatio, 0.99);
    for (const Carried& c : carried) {
        SCOPED_TRACE(c.joint);
        const Vec d = torsoRig::minus(world(c.joint), joints[c.joint]);
        EXPECT_GT(torsoRig::distance(d, {0, 0, 0}), 0.5);
        for (const char* name : c.meshes) {
            const bool thigh = c.knee && std::string(name).rfind("thigh", 0) == 0;
            auto follow = [&](const Vec& v) {
                const Vec moved = torsoRig::plus(v, d);
                if (!thigh)
                    return moved;
                const Frame knee = frameOf(c.knee);
                Vec p = knee.in(moved);
                p[2] *= thighRatio;
                return knee.out(p);
            };
            std::vector<Vec> expected;
            for (const Vec& v : before.vertices.at(name))
                expected.push_back(follow(v));
            auto worst = compare(expected, after.vertices.at(name), name);
            EXPECT_LE(worst.value, 1e-4) << worst.where;
            tnMeshGeometry* m = mesh(name);
            for (int i = 0; i < m->getNumLandmarks(); ++i) {
                const std::string lm = m->getLandmark(i)->getName();
                EXPECT_LE(torsoRig::distance(follow(torsoRig::translation(before.landmarks.at(lm))),
                                             torsoRig::translation(after.landmarks.at(lm))),
                          1e-4)
                    << lm;
            }
        }
    }
}

// ---- the landmark correction ----

// The thigh-intersection ratios reach the body only through the landmarks of pelvis_lower, whose
// region runs from the pelvis base to the h-point in heights over the pelvis base: a landmark
// inside takes the breadth and depth factors graded from those ratios to the buttock's.
TEST_F(TorsoScalerTest, LandmarksInsideTheirRegionOverThePelvisBaseTakeTheGradedFactors)
{
    const torsoRig::BodyState before = state();
    const Frame base = frameOf("lower_torso.proximal");
    const double high = world("lower_torso.h_point")[1] - world("lower_torso.proximal")[1];
    anthroDimensions current = designed(), target = current;
    target.THIGH_INT_B = current.THIGH_INT_B * 2;
    target.THIGH_INT_D = current.THIGH_INT_D * 3;
    scaler->_betaTorsoAndPelvis_(current, target, false);
    const torsoRig::BodyState after = state();

    tnMeshGeometry* pelvis = mesh("pelvis_lower");
    std::set<std::string> corrected;
    for (int i = 0; i < pelvis->getNumLandmarks(); ++i) {
        const std::string name = pelvis->getLandmark(i)->getName();
        SCOPED_TRACE(name);
        Vec k = base.in(torsoRig::translation(before.landmarks.at(name)));
        const double h = k[2];
        if (0 < h && h < high) {
            const double t = h / high;
            k[1] *= 2 + (1 - 2) * t;
            k[0] *= 3 + (1 - 3) * t;
            corrected.insert(name);
        }
        EXPECT_LE(torsoRig::distance(base.out(k), torsoRig::translation(after.landmarks.at(name))), 1e-4);
    }
    EXPECT_EQ(5u, corrected.size()) << "the crotch lies below the pelvis base";
    EXPECT_FALSE(corrected.count("crotch"));
    expectKept(before, after, 1e-4, {}, corrected);
}

// With the body placed by whole axes every height is exact: a landmark at the pelvis base's height
// or at the h-point's, the bounds of pelvis_lower's region, keeps its T-pose.
TEST_F(TorsoScalerTest, ALandmarkOnItsRegionsBoundKeepsItsTPose)
{
    gMatrix place;
    place.setAxis(0, gVector(0, 0, 1));
    place.setAxis(1, gVector(1, 0, 0));
    place.setAxis(2, gVector(0, 1, 0));
    place.setTranslation(globalPosition("lower_torso.proximal"));
    ASSERT_EQ(1, human->setLocation(place));
    anthroDimensions current = designed(), target = current;
    target.THIGH_INT_B = current.THIGH_INT_B * 2;
    struct Bound {
        const char* site;
        float inward;
    };
    for (const Bound& bound : {Bound{"lower_torso.proximal", 0.01f}, Bound{"lower_torso.h_point", -0.01f}}) {
        SCOPED_TRACE(bound.site);
        auto* crotch = dynamic_cast<tnLandmarkImpl*>(landmark("crotch"));
        gMatrix t = tPose("crotch");
        t.setTranslation(gVector(3, globalPosition(bound.site)[1], 0.5f));
        crotch->setTPoseMatrix(t);
        scaler->_betaTorsoAndPelvis_(current, target, false);
        EXPECT_EQ(torsoRig::translation(t), torsoRig::translation(tPose("crotch")));
        // Just inside the bound it is corrected.
        t.setTranslation(gVector(3, globalPosition(bound.site)[1] + bound.inward, 0.5f));
        crotch->setTPoseMatrix(t);
        scaler->_betaTorsoAndPelvis_(current, target, false);
        EXPECT_GT(std::fabs(tPose("crotch").m[3][0] - 3), 1e-3);
    }
}

// ---- the thorax displacement ----

struct ThoraxCase {
    const char* name;
    bool check;
    tnHuman::sides side;
    int sparedFrom, sparedTo;  // the nodes left in place
};

void PrintTo(const ThoraxCase& c, std::ostream* out) { *out << c.name; }

class ThoraxDisplacement : public TorsoScalerTest, public ::testing::WithParamInterface<ThoraxCase> {};

// Nodes 0-9 are registered on the right and 10-19 on the left: with the check on, the current
// side's set is passed over; every other node moves by the offset in the site's axes; nothing is
// registered and no landmark moves.
TEST_P(ThoraxDisplacement, MovesTheNodesTheRegisterDoesNotHoldForTheSide)
{
    const ThoraxCase& c = GetParam();
    scaler->_enableScaledNodeCheck_();
    scaler->scalingSide = tnHuman::RIGHT;
    for (int i = 0; i < 10; ++i)
        scaler->scaledNodesRight.insert(i);
    for (int i = 10; i < 20; ++i)
        scaler->scaledNodesLeft.insert(i);
    scaler->scaledNodeCheck = c.check;
    scaler->scalingSide = c.side;
    const std::set<int> left = scaler->scaledNodesLeft, right = scaler->scaledNodesRight;
    const torsoRig::BodyState before = state();
    const auto& nodes = before.vertices.at("thorax_upper");
    const Vec offset = {1, -2, 3};
    // A turned frame, so that the offset is seen to be in the site's axes.
    const Frame arm = frameOf("right_upper_arm.proximal");
    scaler->_displaceThoraxNodes_(site("right_upper_arm.proximal"), mesh("thorax_upper"), gVector(1, -2, 3));
    const torsoRig::BodyState after = state();
    std::vector<Vec> expected;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        expected.push_back(i >= c.sparedFrom && i < c.sparedTo ? nodes[i]
                                                               : arm.out(torsoRig::plus(arm.in(nodes[i]), offset)));
    const auto worst = compare(expected, after.vertices.at("thorax_upper"), "thorax_upper");
    EXPECT_LE(worst.value, 1e-4) << worst.where;
    expectKept(before, after, 1e-6, {"thorax_upper"});
    EXPECT_EQ(left, scaler->scaledNodesLeft);
    EXPECT_EQ(right, scaler->scaledNodesRight);
}

INSTANTIATE_TEST_SUITE_P(
    RegisterStates, ThoraxDisplacement,
    ::testing::Values(ThoraxCase{"right_set_spared", true, tnHuman::RIGHT, 0, 10},
                      ThoraxCase{"left_set_spared", true, tnHuman::LEFT, 10, 20},
                      ThoraxCase{"no_side_uses_the_left_set", true, tnHuman::NO_SIDE, 10, 20},
                      ThoraxCase{"check_off_moves_all", false, tnHuman::RIGHT, 0, 0}),
    [](const ::testing::TestParamInfo<ThoraxCase>& info) { return std::string(info.param.name); });

// ---- what the text leaves open ----

// A current record without values (0, or -1 everywhere) gives every ratio its neutral 1: the
// trunk stays as it is whatever the target.
TEST_F(TorsoScalerTest, ACurrentRecordWithoutValuesLeavesTheTrunkAsItIs)
{
    for (float none : {0.0f, -1.0f}) {
        SCOPED_TRACE(none);
        const torsoRig::BodyState before = state();
        anthroDimensions current{}, target = designed();
        for (int i = 0; i < anthroDimensions::count; ++i) {
            current[i] = none;
            target[i] *= 1.3f;
        }
        scaler->_betaTorsoAndPelvis_(current, target, false);
        scaler->_betaTorsoAndPelvisFemale_(current, target, false);
        expectKept(before, state(), 1e-4);
    }
}

// Without a skin the meshes and landmarks stay and the skeleton still changes; without a human
// nothing is found and nothing changes.
TEST_F(TorsoScalerTest, MissingPartsAreSkipped)
{
    anthroDimensions current = designed(), target = current;
    target.TORSO_L = current.TORSO_L * 1.1f;
    const torsoRig::BodyState before = state();
    scaler->human = nullptr;
    scaler->_betaTorsoAndPelvis_(current, target, true);
    expectKept(before, state(), 0);
    scaler->human = human;
    scaler->smoothSkin = nullptr;
    scaler->_betaTorsoAndPelvis_(current, target, true);
    scaler->_betaTorsoAndPelvisFemale_(current, target, true);
    const torsoRig::BodyState after = state();
    for (const auto& entry : before.vertices)
        EXPECT_EQ(entry.second, after.vertices.at(entry.first)) << entry.first;
    for (const auto& entry : before.landmarks)
        EXPECT_EQ(torsoRig::translation(entry.second), torsoRig::translation(after.landmarks.at(entry.first)))
            << entry.first;
    EXPECT_GT(after.sites.at("t1.distal")[1] - before.sites.at("t1.distal")[1], 4.0);
}

}  // namespace skinTorsoTest
