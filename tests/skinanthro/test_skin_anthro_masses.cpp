// Segment masses and centres of mass of the skinned test human: the 25 measurements and the
// regressions recomputed here from site and landmark positions in the T pose, the shares of each
// region, the pairs, the head's ear site, and bodies that measure nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gList.h"
#include "humanBehaviors.h"
#include "skinanthro/SkinScaleRig.h"
#include "support/ReferenceAffine.h"
#include "tnSegPhys.h"
#include "tnSegmentMassModel.h"
#include "tnSegment.h"
#include "tnValue.h"

// Named, so that the helpers stay apart from the other tests of this folder's unity unit.
namespace skinMassTests {

// The using-declarations lift inherited members to public access, so the tests can call single
// steps of the mass computation. The measuring and weighing steps read the body as it stands, so a
// test that compares them with T-pose values has to hold a TPose around the call, whereas
// computeAndUpdateSegmentsMass is called without one.
class MassProbe : public tnSmoothSkinAnthroImp {
public:
    using tnSmoothSkinAnthroImp::tnSmoothSkinAnthroImp;
    using tnSmoothSkinAnthroImp::_assignSegmentsCOM;
    using tnSmoothSkinAnthroImp::_computeMeasurementsForMassVolume;
    using tnSmoothSkinAnthroImp::_computeSegmentsWeight;
    using tnSmoothSkinAnthroImp::_distanceInGlblCS_;
    using tnSmoothSkinAnthroImp::_getSegmentMidPoint;
    using tnSmoothSkinAnthroImp::humanSegWeights;
    using tnSmoothSkinAnthroImp::massVolMeasurements;
};
using Measures = MassProbe::massVolMeasurements;
using Weights = MassProbe::humanSegWeights;
// Exactly 100 bytes: a measurement added to the record stops the build here, instead of being left
// out silently by fieldsOf, kFieldNames and Field.
static_assert(sizeof(Measures) == 25 * sizeof(float), "25 plain floats");

// The human in its T pose with the skin in its mesh state, as the operation measures it.
class TPose {
public:
    // The joint buffer is sized in the initialiser list because s_preScaling_ receives its bare
    // pointer in the body and has no way to grow it.
    TPose(tnHuman* human, tnSmoothSkinImpl* skin)
        : m_human(human), m_joints(static_cast<size_t>(tnSmoothSkinAnthroImp::s_jointBufferSize_(human)))
    {
        // The state comes back through the pointers and has to stay untouched until the destructor
        // hands the same five items to s_postScaling_.
        tnSmoothSkinAnthroImp::s_preScaling_(human, &m_behaviors, &m_mode, m_joints.data(), &m_count, &m_support);
        skin->initializeToMeshState(1);
    }
    // Restoring in the destructor means that leaving the scope by a return or a failed ASSERT also
    // ends the pose. Two poses in one test therefore sit in separate blocks, the first one closed
    // before the next opens.
    ~TPose()
    {
        tnSmoothSkinAnthroImp::s_postScaling_(m_human, m_behaviors, m_mode, m_joints.data(), m_count, m_support);
    }
    // A copy would hand the same saved state to s_postScaling_ a second time.
    TPose(const TPose&) = delete;
    TPose& operator=(const TPose&) = delete;

private:
    tnHuman* m_human;
    std::vector<float> m_joints;
    humanBehaviors m_behaviors;
    int m_mode = 0, m_count = 0;
    tnHuman::supportType m_support = tnHuman::SEATED;
};

constexpr double kTwoPi = 6.283185307;
// Perimeter of an ellipse by the root-mean-square approximation, from the half axes, which is why
// callers halve the breadths and depths. With a = 3 and b = 4 it gives 6.2832 * sqrt(12.5), about
// 22.2; with a = b it is the exact circle.
double ellipse(double a, double b) { return kTwoPi * std::sqrt((a * a + b * b) / 2); }

// The 25 measurements worked out from the global transforms of sites and landmarks, in double.
struct Reference {
    std::vector<double> fields;  // in the record's order
    // The raw breadth. The record holds just the reduced value, while the forearm circumference
    // and the upper arm's centre need this one.
    double forearmBreadth = 0;
    // Not one of the 25 fields; the head's centre regression needs it.
    double headHeight = 0;
};

// Position i here, in fieldsOf and in Field must mean the same measurement, since nothing but the
// index ties the three together. A change of order in one of them has to be made in all.
const char* const kFieldNames[25] = {
    "stature", "headToTorsoHeight", "shoulderElbowLength", "shoulderFingertipLength", "chestDepth",
    "neckToHipHeight", "t1ToL2Height", "l3Height", "chestBreadth", "reducedForearmBreadth",
    "upperArmCircumference", "forearmCircumference", "thighCircumference", "calfCircumference",
    "headCircumference", "chestCircumference", "waistCircumference", "hipCircumference", "wristCircumference",
    "ankleCircumference", "footLength", "handBreadth", "headLength", "eyeballRadius", "lowerLegLength"};

// Copies by member name rather than over the raw memory, so the order of the result is set by this
// list and not by the layout of the record.
std::vector<float> fieldsOf(const Measures& m)
{
    return {m.stature, m.headToTorsoHeight, m.shoulderElbowLength, m.shoulderFingertipLength, m.chestDepth,
            m.neckToHipHeight, m.t1ToL2Height, m.l3Height, m.chestBreadth, m.reducedForearmBreadth,
            m.upperArmCircumference, m.forearmCircumference, m.thighCircumference, m.calfCircumference,
            m.headCircumference, m.chestCircumference, m.waistCircumference, m.hipCircumference,
            m.wristCircumference, m.ankleCircumference, m.footLength, m.handBreadth, m.headLength,
            m.eyeballRadius, m.lowerLegLength};
}

// Indices into Reference::fields, running from 0 for STATURE to 24 for LOWER_LEG_L.
enum Field {
    STATURE, HEAD_TO_TORSO, SHOULDER_ELBOW, SHOULDER_FINGERTIP, CHEST_DEPTH, NECK_TO_HIP, T1_TO_L2, L3_HEIGHT,
    CHEST_BREADTH, REDUCED_FOREARM_B, UPPER_ARM_C, FOREARM_C, THIGH_C, CALF_C, HEAD_C, CHEST_C, WAIST_C, HIP_C,
    WRIST_C, ANKLE_C, FOOT_L, HAND_B, HEAD_L, EYEBALL_R, LOWER_LEG_L
};

// One side's segments of each share group, each with its coefficient; the clavicle counted on both sides.
struct ShareGroup {
    const char* what;
    // Written out rather than summed, so that EachRegionIsSharedByItsCoefficients can check the
    // coefficients against it and catch a mistyped entry.
    double total;
    std::vector<std::pair<const char*, double>> segments;
};
// A segment gets its coefficient divided by the group's total: the right foot takes 0.932 / 1.096,
// about 85 % of the foot. l3 appears in no group because it alone takes the whole abdomen. The
// hand must stay at index 3, where the region test picks it up.
const std::vector<ShareGroup> kShareGroups = {
    {"thorax", 21.455,
     {{"t1", 0.272}, {"t2", 0.55}, {"t3", 0.629}, {"t4", 0.829}, {"t5", 0.929}, {"t6", 0.936}, {"t7", 1.029},
      {"t8", 1.508}, {"t9", 1.722}, {"t10", 1.701}, {"t11", 1.665}, {"t12", 2.065}, {"l1", 2.022}, {"l2", 2.254},
      {"right_clavicle", 1.672}, {"left_clavicle", 1.672}}},
    {"pelvis", 15.411, {{"l4", 2.384}, {"l5", 2.515}, {"lower_torso", 10.512}}},
    {"foot", 1.096, {{"right_foot", 0.932}, {"right_toes", 0.164}}},
    {"hand", 0.472,
     {{"right_palm", 0.203}, {"right_thumb0", 0.071}, {"right_thumb1", 0.024}, {"right_thumb2", 0.014},
      {"right_finger00", 0.024}, {"right_finger01", 0.009}, {"right_finger02", 0.005}, {"right_finger10", 0.028},
      {"right_finger11", 0.014}, {"right_finger12", 0.009}, {"right_finger20", 0.024}, {"right_finger21", 0.014},
      {"right_finger22", 0.005}, {"right_finger30", 0.014}, {"right_finger31", 0.009}, {"right_finger32", 0.005}}},
};

// Right segments whose left twin gets the same mass and centre.
const char* const kPairs[] = {"clavicle", "foot", "toes", "palm", "thumb0", "thumb1", "thumb2", "finger00",
                              "finger01", "finger02", "finger10", "finger11", "finger12", "finger20", "finger21",
                              "finger22", "finger30", "finger31", "finger32", "eyeball", "upper_arm", "lower_arm",
                              "upper_leg", "lower_leg"};

// Fixture with an independent second calculation of the measurements. G, D and L read the current
// global transforms and return distances without sign; P reads a position local to the segment.
// The comparisons are then made on the masses and centres stored in the figure's segments.
class SkinMassTest : public SkinScaleRig {
protected:
    void SetUp() override
    {
        SkinScaleRig::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the probe would be built on a rig that was not set up.
        if (HasFatalFailure())
            return;
        probe = std::make_unique<MassProbe>(human, "ANSUR");
    }

    refAffine::Mat globalOf(tnSite* s)
    {
        gMatrix m;
        s->getGlobal(m);
        return refAffine::toMat(m);
    }
    // The translation is in row 3, as the matrices act on row vectors.
    refAffine::Vec origin(const refAffine::Mat& m) { return {m[3][0], m[3][1], m[3][2]}; }
    refAffine::Vec landmarkOrigin(const std::string& name)
    {
        gMatrix m;
        landmark(name)->getGlobal(m);
        return origin(refAffine::toMat(m));
    }
    // ASSERT needs a function returning void, so a missing site is reported by name through
    // EXPECT.
    tnSite* need(const std::string& name)
    {
        tnSite* s = site(name);
        EXPECT_NE(nullptr, s) << name;
        return s;
    }
    // Across the world axis k.
    double G(const std::string& a, const std::string& b, int k)
    {
        // World axes match body directions just while the T pose holds: the callers use axis 1 for
        // heights, 0 along the outstretched arm and 2 for depth. Outside a TPose the result
        // depends on where the body stands and how it is bent.
        return std::fabs(origin(globalOf(need(a)))[k] - origin(globalOf(need(b)))[k]);
    }
    // b's origin in a's frame, axis k.
    double D(const std::string& a, const std::string& b, int k)
    {
        // Uses the frame of site a, including its own rotation, so the axis number is that site's
        // and not the world's. For two sites of one segment the result does not change with the
        // pose; from heel to toe tip it depends on the joint between foot and toes.
        return std::fabs(refAffine::point(origin(globalOf(need(b))), refAffine::inverse(globalOf(need(a))))[k]);
    }
    // From landmark a to landmark b in the frame of "lower_torso.h_point", axis k.
    double L(const std::string& a, const std::string& b, int k)
    {
        // Both landmarks go through the same inverse, so their difference is measured along the
        // pelvis axes, however the human is placed in the scene.
        const refAffine::Mat inv = refAffine::inverse(globalOf(need("lower_torso.h_point")));
        return std::fabs(refAffine::point(landmarkOrigin(b), inv)[k] - refAffine::point(landmarkOrigin(a), inv)[k]);
    }
    // A site's position in its own segment's frame.
    gVector P(const std::string& name)
    {
        // Local to the segment, so it can be read before, during or after a TPose with the same
        // result.
        gVector p;
        need(name)->getPosition(p);
        return p;
    }

    // Taken in the T pose.
    Reference reference()
    {
        // Held until the function returns, so the measurements below all see one pose; afterwards
        // the body is back and the caller may open a TPose of its own.
        TPose pose(human, skin);
        Reference r;
        std::vector<double>& f = r.fields;
        // The entries are filled by index and partly build on one another: the head, chest, wrist
        // and ankle circumferences read lengths or circumferences stored above them, so the simple
        // distances must come first.
        f.assign(25, 0.0);
        f[STATURE] = G("bottom_head.top", "right_foot.normal", 1);
        f[HEAD_TO_TORSO] = G("bottom_head.top", "lower_torso.proximal", 1);
        f[SHOULDER_ELBOW] = G("right_clavicle.acromion", "right_lower_arm.elbow", 0);
        f[SHOULDER_FINGERTIP] = G("right_clavicle.acromion", "right_finger12.tip", 0);
        f[CHEST_DEPTH] = G("t10.front", "t10.back", 2);
        // Counts half of the neck and then everything down to the hip point: a 10 cm neck over a
        // 50 cm trunk gives 55.
        f[NECK_TO_HIP] = G("neck.distal", "neck.proximal", 1) / 2 + G("neck.proximal", "lower_torso.h_point", 1);
        f[T1_TO_L2] = G("t1.distal", "l2.proximal", 1);
        f[L3_HEIGHT] = G("l3.distal", "l3.proximal", 1);
        f[CHEST_BREADTH] = L("chest_level_left", "chest_level_right", 0);
        r.forearmBreadth = D("right_lower_arm.right", "right_lower_arm.left", 1);
        // Plain proportion: a forearm 9.51 wide is reduced to 5.28. The circumference below goes
        // on using the raw breadth.
        f[REDUCED_FOREARM_B] = 5.28 * r.forearmBreadth / 9.51;
        f[UPPER_ARM_C] = ellipse(D("right_upper_arm.right", "right_upper_arm.left", 1) / 2,
                                 D("right_upper_arm.front", "right_upper_arm.back", 0) / 2);
        f[FOREARM_C] = ellipse(r.forearmBreadth / 2, D("right_lower_arm.front", "right_lower_arm.back", 0) / 2);
        f[THIGH_C] = ellipse(D("right_upper_leg.right", "right_upper_leg.left", 1) / 2,
                             D("right_upper_leg.front", "right_upper_leg.back", 0) / 2);
        // The depth runs from the knee site to the back site, where the thigh and the arm segments
        // use a front site.
        f[CALF_C] = ellipse(D("right_lower_leg.right", "right_lower_leg.left", 1) / 2,
                            D("right_lower_leg.knee", "right_lower_leg.back", 0) / 2);
        f[FOOT_L] = D("right_foot.heel", "right_toes.toetip", 0);
        f[HAND_B] = D("right_palm.right", "right_palm.left", 0);
        f[HEAD_L] = D("bottom_head.front", "bottom_head.back", 0);
        f[EYEBALL_R] = D("right_eyeball.base", "right_eyeball.sight", 1);
        f[LOWER_LEG_L] = G("right_lower_leg.distal", "right_lower_leg.proximal", 1);
        // Needs HEAD_L from above. A head 19 long and 15 wide gives 31.673 + 19.17 + 4.521, about
        // 55.4.
        f[HEAD_C] = 1.667 * f[HEAD_L] + 1.278 * D("bottom_head.right", "bottom_head.left", 1) + 4.521;
        f[CHEST_C] = 1.605 * f[CHEST_DEPTH] + 1.419 * f[CHEST_BREADTH] + 14.471;
        f[WAIST_C] = 2.001 * D("l5.right", "l5.left", 0) + 1.108 * D("l5.front", "l5.back", 2) - 2.122;
        f[HIP_C] = 1.736 * D("lower_torso.left_side", "lower_torso.right_side", 1) +
                   1.454 * D("lower_torso.front", "lower_torso.butt", 0) + 2.858;
        // Has no site pair of its own: it is derived from the hand breadth and the forearm
        // circumference, so an error in either shows up here too.
        f[WRIST_C] = 0.946 * f[HAND_B] + 0.183 * f[FOREARM_C] + 3.316;
        f[ANKLE_C] = 0.538 * f[CALF_C] + 0.348 * D("right_foot.right", "right_foot.left", 0) + 3.593;
        r.headHeight = L("head_top", "menton", 1);
        return r;
    }

    // In grams, while the regressions in the tests work in kilograms; hence the factors of 1000 in
    // the comparisons.
    float mass(const std::string& segment) { return figure->findSegment(segment.c_str())->getMass(); }
    gVector centre(const std::string& segment)
    {
        gVector c;
        figure->findSegment(segment.c_str())->getPhysical()->getCenterOfMass(c);
        return c;
    }
    // A full copy by segment name, so that the masses before and after a run can be compared as
    // whole maps.
    std::map<std::string, float> allMasses()
    {
        std::map<std::string, float> out;
        for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
            out[s->getName()] = s->getMass();
        return out;
    }
    std::map<std::string, gVector> allCentres()
    {
        std::map<std::string, gVector> out;
        // Segments without a physical part are skipped, so this map can hold fewer names than
        // allMasses.
        for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
            if (tnSegPhys* phys = s->getPhysical()) {
                gVector c;
                phys->getCenterOfMass(c);
                out[s->getName()] = c;
            }
        return out;
    }
    // Goes through the text property, which lets a test pass "nan" as well as a number.
    void setWeight(const char* text) { figure->setProperty("weight", tnValue(text)); }

    std::unique_ptr<MassProbe> probe;
};

// Absolute plus relative tolerance: a stature of 170 may differ by 0.035, a mass of 20000 g by
// about 4, and an expected 0 still has 0.001 of room. Float results compared with double
// references need the relative part.
void expectClose(double expected, double actual, const std::string& what)
{
    EXPECT_NEAR(expected, actual, 1e-3 + 2e-4 * std::fabs(expected)) << what;
}

TEST_F(SkinMassTest, TheMeasurementsAreTakenOnSitesAndLandmarksInTheTPose)
{
    // Opens and closes its own T pose, so the probe's pose below does not nest inside it.
    const Reference ref = reference();
    Measures m{};
    {
        TPose pose(human, skin);
        probe->_computeMeasurementsForMassVolume(&m);
    }
    const std::vector<float> got = fieldsOf(m);
    for (int i = 0; i < 25; ++i)
        expectClose(ref.fields[i], got[i], kFieldNames[i]);
    // The rig's own stature, and lengths no mirror or axis mix-up would keep.
    EXPECT_NEAR(dims().at("HT"), m.stature, 0.5);
    // Both lengths start at the acromion and run along the same world axis, so the fingertip must
    // lie farther out than the elbow.
    EXPECT_GT(m.shoulderFingertipLength, m.shoulderElbowLength);
    EXPECT_GT(m.eyeballRadius, 0.0f);
    EXPECT_GT(m.chestBreadth, 20.0f);
    EXPECT_TRUE(messages.errors().empty());
}

// Rebuilds the masses in kilograms from the reference lengths and compares them in grams. Head,
// trunk, hands and feet are scaled by k so that the body adds up to its weight, whereas upper arm,
// forearm, thigh and shank are expected unscaled.
TEST_F(SkinMassTest, AssignedGramsFollowTheRegionRegressions)
{
    const Reference ref = reference();
    const std::vector<double>& f = ref.fields;
    // Has to equal the rig's own weight, as the test does not set it.
    const double W = 72.5;
    // The shoulder-elbow length from the standard measurement enters the sum behind k, while the
    // upper arm's own mass below uses the record's length. The two may differ, so they must not be
    // swapped.
    const double SE = probe->getMeasurement(tnAnthroScale::MEAS_SHOULDER_ELBOW_LENGTH, tnScene::cm);
    ASSERT_GT(SE, 0.0);
    probe->computeAndUpdateSegmentsMass();

    const double head = 0.104 * f[HEAD_C] + 0.015 * W - 2.189;
    const double trunk = 0.349 * W + 0.423 * f[NECK_TO_HIP] + 0.229 * f[CHEST_C] - 35.46;
    const double upperArm = 0.007 * W + 0.092 * f[UPPER_ARM_C] + 0.05 * SE - 3.101;
    const double forearm = 0.081 * f[WRIST_C] + 0.052 * f[FOREARM_C] - 1.65;
    const double hand = 0.029 * f[WRIST_C] + 0.075 * f[REDUCED_FOREARM_B] + 0.031 * f[HAND_B] - 0.746;
    const double thigh = 0.074 * W + 0.138 * f[THIGH_C] - 4.641;
    const double shank = 0.141 * f[CALF_C] + 0.042 * f[LOWER_LEG_L] - 3.421;
    const double foot = 0.003 * W + 0.048 * f[ANKLE_C] + 0.027 * f[FOOT_L] - 0.869;
    // The limb regions describe one side and count twice. Raw masses adding up to 70 kg for a 72.5
    // kg body give k of about 1.036.
    const double k = W / (head + trunk + 2 * (upperArm + forearm + hand + thigh + shank + foot));
    ASSERT_GT(k, 0.5);
    ASSERT_LT(k, 2.0);
    EXPECT_NE(1.0, k) << "a rig whose k is 1 would not tell normalised from raw masses";

    auto sum = [&](std::initializer_list<const char*> names) {
        double total = 0;
        for (const char* n : names)
            total += mass(n);
        return total;
    };
    const double thoraxGrams = sum({"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11", "t12", "l1",
                                    "l2", "right_clavicle", "left_clavicle"});
    const double pelvisGrams = sum({"l4", "l5", "lower_torso"});
    double handGrams = 0;
    // One hand, the right one, to match the regression for a single hand.
    for (const auto& entry : kShareGroups[3].segments)
        handGrams += mass(entry.first);

    // The eyeballs and ears are carved out of the head region, so the five segments together must
    // give the region's mass again.
    expectClose(1000 * k * head, sum({"bottom_head", "right_eyeball", "left_eyeball", "ear_right", "ear_left"}),
                "head region");
    expectClose(1000 * k * trunk, mass("neck") + thoraxGrams + mass("l3") + pelvisGrams, "trunk region");
    expectClose(1000 * k * hand, handGrams, "hand region");
    expectClose(1000 * k * foot, sum({"right_foot", "right_toes"}), "foot region");
    // The limbs keep their own regressions, the upper arm with the record's own shoulder-elbow length.
    const double ownUpperArm = 0.007 * W + 0.092 * f[UPPER_ARM_C] + 0.05 * f[SHOULDER_ELBOW] - 3.101;
    // No factor k here or in the next three checks.
    expectClose(1000 * ownUpperArm, mass("right_upper_arm"), "upper arm");
    expectClose(1000 * forearm, mass("right_lower_arm"), "forearm");
    expectClose(1000 * thigh, mass("right_upper_leg"), "thigh");
    expectClose(1000 * shank, mass("right_lower_leg"), "shank");

    // The trunk: the neck's fixed share, the rest by the three volumes.
    const double pounds = 2.2 * W;
    const double thorax = 75.01 * pounds + 236.12 * f[CHEST_C] + 316.66 * f[T1_TO_L2] - 23943.81;
    const double abdomen = 290.54 * f[L3_HEIGHT] + 70.58 * f[WAIST_C] - 7.97 * pounds - 3803.99;
    const double pelvis = 362.75 * f[HIP_C] - 23179.36;
    // 2.5 and 45.8 add up to 48.3, so the neck and this rest use up the trunk exactly. A trunk of
    // 30 kg gives the neck about 1553 g and leaves 28447 g for the three volumes, whose quotients
    // add up to 1.
    const double rest = 1000 * k * trunk * 45.8 / 48.3;
    expectClose(1000 * k * trunk * 2.5 / 48.3, mass("neck"), "neck");
    expectClose(rest * thorax / (thorax + abdomen + pelvis), thoraxGrams, "thorax");
    expectClose(rest * abdomen / (thorax + abdomen + pelvis), mass("l3"), "abdomen");
    expectClose(rest * pelvis / (thorax + abdomen + pelvis), pelvisGrams, "pelvis");

    // The head by volume.
    const double headVolume = 216.18 * f[HEAD_C] - 121.84 * f[HEAD_L] - 5593.6;
    // Volume of a sphere, 4 pi r^3 / 3: a radius of 1.2 gives about 7.24.
    const double eyeVolume = 12.566370614 * std::pow(f[EYEBALL_R], 3) / 3;
    expectClose(1000 * k * head * eyeVolume / headVolume, mass("right_eyeball"), "eyeball");
    // What remains after two eyeballs and two ears of volume 5e-6 each.
    expectClose(1000 * k * head * (headVolume - 2 * eyeVolume - 2 * 5e-6) / headVolume, mass("bottom_head"),
                "bottom head");
    // A head of 4500 g and volume 4000 gives an ear about 5.6e-6 g, far below the tolerance of
    // expectClose, which would accept 0 as well; hence the tight bound and the separate check that
    // it is positive.
    EXPECT_NEAR(1000 * k * head * 5e-6 / headVolume, mass("ear_right"), 1e-9);
    EXPECT_GT(mass("ear_right"), 0.0f) << "the ears get their tiny share";
}

// Compares quotients inside a group, where the weight, the regression and k cancel out, so just
// the distribution is tested.
TEST_F(SkinMassTest, EachRegionIsSharedByItsCoefficients)
{
    probe->computeAndUpdateSegmentsMass();
    for (const ShareGroup& group : kShareGroups) {
        double coefficients = 0, grams = 0;
        for (const auto& entry : group.segments) {
            coefficients += entry.second;
            grams += mass(entry.first);
        }
        // Checks the test's own table before it is used to judge the masses.
        EXPECT_NEAR(group.total, coefficients, 1e-9) << group.what;
        // The sum is a divisor below.
        ASSERT_GT(grams, 0.0) << group.what;
        for (const auto& entry : group.segments)
            EXPECT_NEAR(entry.second / group.total, mass(entry.first) / grams, 1e-6)
                << group.what << " " << entry.first;
    }
}

TEST_F(SkinMassTest, LeftAndRightAgreeAndEyelidsAndHairWeighNothing)
{
    // The masses start away from zero, so the zeros checked later must have been written by the
    // run.
    figure->findSegment("eyelid_upper_left")->setMass(50);
    figure->findSegment("eyelid_upper_right")->setMass(50);
    figure->findSegment("hair")->setMass(50);
    // The lower lid gets a value too, but this one has to survive the run together with its
    // centre.
    figure->findSegment("eyelid_lower_left")->setMass(7);
    const gVector lowerLidCentre = centre("eyelid_lower_left");
    probe->computeAndUpdateSegmentsMass();
    for (const char* pair : kPairs) {
        const std::string right = std::string("right_") + pair, left = std::string("left_") + pair;
        EXPECT_GT(mass(right), 0.0f) << right;
        // Exact equality: both sides must receive the same float, not two results that merely come
        // close.
        EXPECT_EQ(mass(right), mass(left)) << pair;
        EXPECT_EQ(centre(right), centre(left)) << pair;
    }
    // Checked apart because the ears carry their side at the end of the name and do not fit the
    // prefix scheme of kPairs.
    EXPECT_EQ(mass("ear_right"), mass("ear_left"));
    EXPECT_EQ(centre("right_eyeball"), gVector(0, 0, 0));
    for (const char* none : {"eyelid_upper_left", "eyelid_upper_right", "hair"})
        EXPECT_EQ(0.0f, mass(none)) << none;
    // Outside the table: kept.
    EXPECT_EQ(7.0f, mass("eyelid_lower_left"));
    EXPECT_EQ(lowerLidCentre, centre("eyelid_lower_left"));
    EXPECT_EQ(1, figure->findSegment("right_upper_leg")->getPhysical()->getCenterofmassFlag());

    Weights w{};
    // Preset to 5 so that a field set to 0 can be told from one left alone.
    w.spare = w.upperEyelid = w.hair = w.jewelry = 5;
    {
        TPose pose(human, skin);
        // This step does not take the pose itself in the test, so the TPose is held here to get
        // the same record as the full run.
        probe->_computeSegmentsWeight(&w);
    }
    EXPECT_EQ(0.0f, w.spare);
    EXPECT_EQ(0.0f, w.upperEyelid);
    EXPECT_EQ(0.0f, w.hair);
    EXPECT_EQ(5.0f, w.jewelry) << "not this scaler's to set";
    // The record is in kilograms and the segment in grams.
    expectClose(w.clavicle * 1000, mass("left_clavicle"), "the record of the T pose");
}

// Works out the centres in segment coordinates: x starts from the back site and z from the upper
// end, each moved by a regression. The extra lengths are outside the 25 measurements, so they are
// read in a second T pose after reference() has closed its own.
TEST_F(SkinMassTest, LimbAndHeadCentresFollowTheirRegressions)
{
    const Reference ref = reference();
    const std::vector<double>& f = ref.fields;
    double calfDepth, kneeBreadth, lowerLegLength, thighDepth, forearmDepth, forearmLength, upperArmDepth,
        upperArmLength, hipHeight, kneeHeight, headBreadth;
    {
        TPose pose(human, skin);
        calfDepth = D("right_lower_leg.knee", "right_lower_leg.back", 0);
        // The knee breadth is derived from the breadth of the lower leg; it enters the centres of
        // both the shank and the thigh.
        kneeBreadth = 0.939456709367 * D("right_lower_leg.right", "right_lower_leg.left", 1);
        lowerLegLength = D("right_lower_leg.proximal", "right_lower_leg.distal", 2);
        thighDepth = D("right_upper_leg.front", "right_upper_leg.back", 0);
        forearmDepth = D("right_lower_arm.front", "right_lower_arm.back", 0);
        forearmLength = D("right_lower_arm.proximal", "right_lower_arm.distal", 2);
        upperArmDepth = D("right_upper_arm.front", "right_upper_arm.back", 0);
        upperArmLength = D("right_upper_arm.proximal", "right_upper_arm.distal", 2);
        hipHeight = G("lower_torso.h_point", "right_foot.normal", 1);
        kneeHeight = G("right_lower_leg.proximal", "right_foot.normal", 1);
        headBreadth = D("bottom_head.left", "bottom_head.right", 1);
    }
    // Must be read before the run: the head's old x goes into the ear term of its new z, and the
    // run overwrites it.
    const gVector headBefore = centre("bottom_head");
    probe->computeAndUpdateSegmentsMass();

    struct Expected {
        const char* segment;
        double x, z;
    };
    // The positions come from the right side and are expected on the left segments, so this also
    // tests that the right centre is carried over.
    const Expected limbs[] = {
        {"left_lower_leg", P("right_lower_leg.back")[0] + 0.503 * calfDepth + 0.101 * lowerLegLength - 4.688,
         P("right_lower_leg.proximal")[2] + 0.309 * kneeHeight - 0.558 * kneeBreadth + 5.786},
        {"left_upper_leg", P("right_upper_leg.back")[0] + 0.595 * thighDepth - 0.956,
         P("right_upper_leg.proximal")[2] + 0.214 * hipHeight + 0.902 * kneeBreadth - 11.66},
        {"left_upper_arm", P("right_upper_arm.back")[0] + 0.595 * upperArmDepth - 0.956,
         P("right_upper_arm.acromion")[2] + 0.329 * upperArmLength - 0.25 * f[UPPER_ARM_C] +
             2.827 * ref.forearmBreadth - 6.168},
        {"left_lower_arm", P("right_lower_arm.back")[0] + 0.79 * forearmDepth - 2.295,
         P("right_lower_arm.proximal")[2] + 0.44 * forearmLength + 0.761 * f[REDUCED_FOREARM_B] - 5.645},
    };
    for (const Expected& e : limbs) {
        const gVector c = centre(e.segment);
        expectClose(e.x, c[0], std::string(e.segment) + " x");
        EXPECT_EQ(0.0f, c[1]) << e.segment;
        expectClose(e.z, c[2], std::string(e.segment) + " z");
    }

    const double Mh = mass("bottom_head") / 1000, Me = mass("right_eyeball") / 1000, Mr = mass("ear_right") / 1000;
    // Takes the moments of both eyeballs and both ears out of the whole head's distance. With Mh =
    // 4, a regression distance of 10, Me = 0.01 at x = 2 and negligible ears, d is (40 - 0.04) / 4
    // = 9.99. The centre then lies d below the top site.
    const double d = (Mh * (0.246 * f[HEAD_C] + 0.159 * ref.headHeight - 6.711) -
                      2 * Me * P("right_eyeball.sight")[0] -
                      2 * Mr * (P("bottom_head.tragion_right")[0] + headBefore[0])) /
                     Mh;
    const gVector head = centre("bottom_head");
    expectClose(P("bottom_head.back")[0] + 0.238 * f[HEAD_C] - 0.57 * headBreadth + 3.376, head[0], "head x");
    expectClose(P("bottom_head.top")[2] - d, head[2], "head z");
}

// The ear's mass is far too small to show the ear site in a real head, so the records are made here.
TEST_F(SkinMassTest, TheHeadFallsBackFromTheTragionToTheHeadsRightSide)
{
    Measures m{};
    // Needs no T pose: both runs below use the same record, and just their difference is checked.
    probe->_computeMeasurementsForMassVolume(&m);
    Weights w{};
    // With head and ear both at 1 the ear term is no longer divided away: moving the ear site by 1
    // in x moves the head's z by 2.
    w.bottomHead = 1;
    w.ear = 1;
    tnSegPhys* head = figure->findSegment("bottom_head")->getPhysical();
    const float start[3] = {1, 0, 2};
    auto headZ = [&] {
        // Put back before each run, because the previous centre is an input; otherwise the second
        // result would also contain the effect of the first.
        head->setCenterOfMass(start);
        probe->_assignSegmentsCOM(m, w);
        return centre("bottom_head")[2];
    };
    const float withTragion = headZ();
    // Read before the site is deleted, as the expected difference needs it afterwards.
    const float tragionX = P("bottom_head.tragion_right")[0];
    delete site("bottom_head.tragion_right");
    messages.clear();
    const float withRight = headZ();
    // The ear moment is subtracted in d and d is subtracted from the top, so a larger x raises z.
    // Sites at x = 8 and x = 7 would differ by 2.
    EXPECT_NEAR(2 * (tragionX - P("bottom_head.right")[0]), withTragion - withRight, 1e-3);
    // If both sites had the same x, the check above would hold without showing which one was used.
    EXPECT_NE(withTragion, withRight);
    EXPECT_TRUE(messages.all().empty()) << "the fallback is silent";
}

// The weight enters the regressions and k, but the centres depend on lengths and on mass ratios
// inside the head, which a new weight leaves as they are.
TEST_F(SkinMassTest, ANewWeightChangesTheMassesButNotTheCentres)
{
    probe->computeAndUpdateSegmentsMass();
    const auto massesFirst = allMasses();
    probe->computeAndUpdateSegmentsMass();
    const auto masses = allMasses();
    // Taken after the second run, when the head's centre has already been through the feedback of
    // its own previous value.
    const auto centres = allCentres();
    EXPECT_EQ(massesFirst, masses) << "an unchanged body gets the same masses";

    setWeight("90");
    probe->computeAndUpdateSegmentsMass();
    const auto heavier = allMasses();
    const auto centresAfter = allCentres();
    for (const char* segment : {"neck", "lower_torso", "bottom_head", "right_palm", "right_upper_leg"})
        EXPECT_GT(heavier.at(segment), masses.at(segment)) << segment;
    // Exact, because the forearm regression has no weight term and its mass is not multiplied by
    // k.
    EXPECT_EQ(masses.at("right_lower_arm"), heavier.at("right_lower_arm")) << "the forearm ignores the weight";
    for (const auto& entry : centres)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(entry.second[k], centresAfter.at(entry.first)[k], 1e-4) << entry.first << " " << k;
}

// The run has to leave the T pose again. The head, both ends of the limbs and the toes are
// sampled, where a joint or root left displaced would show most.
TEST_F(SkinMassTest, TheHumanEndsWhereItStood)
{
    const std::vector<std::string> probes = {"bottom_head.top", "right_toes.toetip", "left_finger12.tip",
                                             "right_lower_leg.distal"};
    std::vector<gVector> before;
    for (const auto& name : probes)
        before.push_back(globalPosition(name));
    probe->computeAndUpdateSegmentsMass();
    for (size_t i = 0; i < probes.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(before[i][k], globalPosition(probes[i])[k], 1e-3) << probes[i] << " " << k;
    EXPECT_TRUE(messages.errors().empty());
}

TEST_F(SkinMassTest, ADegenerateBodyGetsNoNaNMassOrCentre)
{
    // Copies a local position, so the target and the listed sites must belong to the same segment
    // to end up in one point.
    auto collapse = [&](const char* onto, std::initializer_list<const char*> sites) {
        const gVector p = P(onto);
        for (const char* s : sites)
            need(s)->setPosition(p);
    };
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"an eyeball of radius 0", [&] { collapse("right_eyeball.base", {"right_eyeball.sight"}); }},
        {"a forearm without breadth or depth",
         [&] { collapse("right_lower_arm.proximal", {"right_lower_arm.right", "right_lower_arm.left",
                                                     "right_lower_arm.front", "right_lower_arm.back"}); }},
        {"a flat head",
         [&] { collapse("bottom_head.top", {"bottom_head.front", "bottom_head.back", "bottom_head.left",
                                            "bottom_head.right"}); }},
        {"no weight", [&] { setWeight("0"); }},
        {"a weight that is not a number", [&] { setWeight("nan"); }},
    };
    // The steps add up: nothing is undone between them, so the last run has the flat eyeball,
    // forearm and head as well as the weight that is not a number.
    for (const Step& step : steps) {
        step.apply();
        probe->computeAndUpdateSegmentsMass();
        for (const auto& entry : allMasses())
            EXPECT_TRUE(std::isfinite(entry.second)) << step.what << ": mass of " << entry.first;
        for (const auto& entry : allCentres())
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(std::isfinite(entry.second[k])) << step.what << ": centre of " << entry.first;
    }
}

// The chest depth needs t10.front. Without it the run must stop before it writes, so masses and
// centres are compared exactly and not within a tolerance.
TEST_F(SkinMassTest, ARigWithoutAMeasuredSiteChangesNothing)
{
    const auto masses = allMasses();
    const auto centres = allCentres();
    delete site("t10.front");
    messages.clear();
    probe->computeAndUpdateSegmentsMass();
    EXPECT_EQ(masses, allMasses());
    EXPECT_EQ(centres, allCentres());
    // ASSERT, since the next line reads the first element. One entry also means that the failure
    // is reported once.
    ASSERT_EQ(1u, messages.errors().size());
    EXPECT_EQ("ERROR: smooth-skin scaling: no site t10.front\n", messages.errors()[0]);
}

// The names include the figure's, as in "human.bottom_head.top", unlike those passed to site().
// The form that takes names returns a distance without sign along one axis; the form that takes
// sites returns the signed difference, first minus second.
TEST_F(SkinMassTest, GlobalDistancesAndMidpointsByFullName)
{
    std::string top = "human.bottom_head.top", sole = "human.right_foot.normal";
    const gVector a = globalPosition("bottom_head.top"), b = globalPosition("right_foot.normal");
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(std::fabs(a[k] - b[k]), probe->_distanceInGlblCS_(top.data(), sole.data(), k), 1e-4) << k;
    const gVector v = probe->_distanceInGlblCS_(site("bottom_head.top"), site("right_foot.normal"));
    EXPECT_NEAR(a[1] - b[1], v[1], 1e-4);

    std::string arm = "right_lower_arm";
    // Filled with 9 so that an untouched result cannot pass for a midpoint.
    gVector mid(9, 9, 9);
    probe->_getSegmentMidPoint(arm.data(), mid);
    const gVector p = P("right_lower_arm.proximal"), d = P("right_lower_arm.distal");
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR((p[k] + d[k]) / 2, mid[k], 1e-5) << k;

    // The two failures differ in what they leave: an unknown site gives 0, an unknown segment
    // keeps the caller's vector. Each reports one error, which makes the two counted at the end.
    messages.clear();
    std::string nowhere = "human.nowhere.top";
    EXPECT_EQ(0.0f, probe->_distanceInGlblCS_(nowhere.data(), sole.data(), 1));
    std::string noSegment = "no_segment";
    gVector kept(9, 9, 9);
    probe->_getSegmentMidPoint(noSegment.data(), kept);
    EXPECT_EQ(gVector(9, 9, 9), kept);
    EXPECT_EQ(2u, messages.errors().size());
}

}  // namespace skinMassTests

namespace skinMassTests {

// Quotients no ordinary body produces: an eyeball that outweighs any head, whose rest is then none
// and the eyeballs share the head, and a head without mass.
TEST(SegmentMassModelTest, ShareWithoutAFiniteQuotientIsNone)
{
    namespace model = segmentMassModel;
    const model::Regions regions{4, 30, 2, 1.5, 0.5, 7, 3, 1};
    // The huge last value makes the eyeball volume swamp that of the head.
    const model::SplitInputs in{72.5f, 95, 30, 4, 85, 95, 57, 20, 1e30f};
    float kg[model::ENTRY_COUNT];
    // Marks all entries, so the ones the split does not write can be recognised by their -7.
    for (float& v : kg)
        v = -7;
    EXPECT_TRUE(model::splitRegions(model::MALE, regions, in, kg));
    EXPECT_EQ(0.0f, kg[model::HEAD]);
    // The head region of 4 kg is split evenly between two eyeballs.
    EXPECT_FLOAT_EQ(2.0f, kg[model::EYEBALL]);
    EXPECT_EQ(0.0f, kg[model::EAR]);
    EXPECT_NEAR(30 * 2.5 / 48.3, kg[model::NECK], 1e-5);
    EXPECT_EQ(-7.0f, kg[model::UPPER_ARM]) << "the limbs are the caller's";

    // All fields zero, so the head mass that the moments are divided by is zero too.
    model::HeadInputs head{};
    // Starts as true, so the false below must come from the call.
    bool ok = true;
    model::headCentre(head, &ok);
    EXPECT_FALSE(ok) << "no head mass";
}

}  // namespace skinMassTests
