// The motion-capture entries of the smooth-skin scaler on the skin-scaling rig: the lengths derived
// from a stature, the limits of head and neck, one segment at a time, inputs refused before anything
// changes, and a result that depends only on the lengths given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "humanBehaviors.h"
#include "skinanthro/SkinScaleBody.h"
#include "skinanthro/SkinScaleRig.h"
#include "tnValue.h"

namespace mocapEntryTests {

struct MocapScaler : public tnSmoothSkinAnthroImp {
    MocapScaler(tnHuman* human, const char* name) : tnSmoothSkinAnthroImp(human, name) {}
    using tnSmoothSkinAnthroImp::_getDimFromMocapSensors_;
    using tnSmoothSkinAnthroImp::humanType;
    using tnSmoothSkinAnthroImp::mocapSensorDims;
    using tnSmoothSkinAnthroImp::mocapTargetDims;
    using tnSmoothSkinAnthroImp::scalingDimensions;
};

// Lengths of the rig a little changed: upper arm, forearm, thigh, lower leg, torso.
float kLengths[5] = {36, 28, 46, 44, 47};

class SkinScaleMocap : public SkinScaleRig {
protected:
    void SetUp() override
    {
        SkinScaleRig::SetUp();
        if (HasFatalFailure())
            return;
        s = std::make_unique<MocapScaler>(human, "ANSUR");
        // The unscaled body in the scaling posture, where the entries measure it.
        humanBehaviors snapshot;
        int mode = 0, count = 0;
        tnHuman::supportType support = tnHuman::SEATED;
        std::vector<float> joints(static_cast<size_t>(tnSmoothSkinAnthroImp::s_jointBufferSize_(human)));
        tnSmoothSkinAnthroImp::s_preScaling_(human, &snapshot, &mode, joints.data(), &count, &support);
        skin->initializeToMeshState(1);
        lowerTorso = std::fabs(globalPosition("lower_torso.distal")[1] - globalPosition("lower_torso.proximal")[1]);
        const double top = std::fabs(globalPosition("bottom_head.top")[1]);
        headTop = top - std::fabs(globalPosition("bottom_head.proximal")[1]);
        chin = top - std::fabs(globalPosition("bottom_head.menton")[1]);
        tnSmoothSkinAnthroImp::s_postScaling_(human, snapshot, mode, joints.data(), count, support);
    }
    bool hasProperty(const char* name)
    {
        tnValue value;
        return figure->getProperty(name, &value) != 0;
    }
    SkinScaleBody body() { return SkinScaleBody::of(figure, skin); }
    // The vertices of one mesh.
    std::vector<gVector> vertices(tnMeshGeometry* m)
    {
        std::vector<gVector> out;
        for (int v = 0; v < m->getNumNodes(); ++v) {
            gVector p;
            m->getNodeCoords(v, p);
            out.push_back(p);
        }
        return out;
    }
    static bool sameVertices(const std::vector<gVector>& a, const std::vector<gVector>& b, float tolerance)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!nearVector(a[i], b[i], tolerance))
                return false;
        return true;
    }

    // The derivation by hand, in double precision, from the rig's dimension file.
    struct Derived {
        double pelvis, room, headTopH, neck, head;
    };
    Derived derive(double stature, const float* l, double lowerTorsoFactor)
    {
        const std::map<std::string, float> d = dims();
        Derived r{};
        const double hip = l[4] * lowerTorsoFactor;
        r.pelvis = hip / d.at("PELVIS_H") * lowerTorso;
        r.room = stature - (l[4] + hip + l[2] + l[3] + d.at("FOOT_H"));
        r.headTopH = 11 + 0.058333333333333334 * (stature - 120);
        r.neck = r.room - r.headTopH;
        if (r.neck < 5) {
            r.neck = 5;
            r.headTopH = r.room - 5;
        }
        r.head = chin * r.headTopH / headTop;
        return r;
    }
    void expectDerived(const Derived& r)
    {
        EXPECT_NEAR(s->mocapTargetDims[5], r.pelvis, 1e-3);
        EXPECT_NEAR(s->mocapTargetDims[6], r.head, 1e-3);
        EXPECT_NEAR(s->mocapTargetDims[7], r.neck, 1e-3);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(s->mocapTargetDims[i], kLengths[i]) << i;
    }

    std::unique_ptr<MocapScaler> s;
    double lowerTorso = 0, headTop = 0, chin = 0;
};

TEST_F(SkinScaleMocap, TheRigIsWhatTheHandComputationAssumes)
{
    EXPECT_NEAR(lowerTorso, 16.8, 1e-3);
    EXPECT_NEAR(headTop, 20.8, 1e-3);
    EXPECT_NEAR(chin, 22.9, 1e-3);
}

TEST_F(SkinScaleMocap, AMansLowerTorsoHeadAndNeckAreDerived)
{
    ASSERT_EQ(s->getHumanType(), tnAnthroScale::HUMAN_MALE);
    const Derived r = derive(180, kLengths, 0.147);
    ASSERT_TRUE(s->scaleForMocap(180, 70, kLengths));
    expectDerived(r);
    // 47 x 0.147 / 8.2 x 16.8; the head top 14.5 cm, the neck what is left.
    EXPECT_NEAR(s->mocapTargetDims[5], 14.1545, 1e-3);
    EXPECT_NEAR(r.headTopH, 14.5, 1e-9);
    EXPECT_NEAR(s->mocapTargetDims[7], 180 - (47 * 1.147 + 46 + 44 + 7.6 + 14.5), 1e-3);
    // The record holds the new shape, measured again where the lengths changed.
    EXPECT_TRUE(hasProperty("height"));
    EXPECT_NEAR(s->scalingDimensions.BICEP_L, 36, 0.05);
    EXPECT_NEAR(s->scalingDimensions.THIGH_L, 46, 0.05);
    EXPECT_NEAR(s->scalingDimensions.CALF_L, 44, 0.05);
    EXPECT_FLOAT_EQ(s->scalingDimensions.WT, s->getWeight());
    EXPECT_TRUE(body().finite());
}

TEST_F(SkinScaleMocap, AWomansLowerTorsoIsLongerByTheRatioOfTheFactors)
{
    figure->setProperty("gender", tnValue("female"));
    s = std::make_unique<MocapScaler>(human, "ANSUR");
    ASSERT_EQ(s->getHumanType(), tnAnthroScale::HUMAN_FEMALE);
    const Derived male = derive(180, kLengths, 0.147);
    const Derived r = derive(180, kLengths, 0.161);
    ASSERT_TRUE(s->scaleForMocap(180, 70, kLengths));
    expectDerived(r);
    EXPECT_NEAR(s->mocapTargetDims[5] / male.pelvis, 0.161 / 0.147, 1e-5);
    EXPECT_NEAR(male.room - r.room, 47 * (0.161 - 0.147), 1e-9);
}

// The smallest stature that leaves 12 cm is accepted; the float below it is refused. At 170 cm the
// neck takes its 5 cm and the head top the remaining 7.
TEST_F(SkinScaleMocap, TwelveCentimetresForHeadAndNeckAreEnough)
{
    // 47 x 1.147 + 46 + 44 + 7.6 = 151.509; the torso is chosen for S = 158.
    float lengths[5] = {36, 28, 46, 44, 0};
    lengths[4] = static_cast<float>((158.0 - 46 - 44 - dims().at("FOOT_H")) / 1.147);
    const double s158 = derive(0, lengths, 0.147).room;  // -S
    float stature = static_cast<float>(-s158 + 12);
    while (stature - (-s158) < 12)
        stature = std::nextafter(stature, 1000.0f);
    while (std::nextafter(stature, 0.0f) - (-s158) >= 12)
        stature = std::nextafter(stature, 0.0f);
    ASSERT_NEAR(stature, 170, 1e-3);

    const SkinScaleBody unscaled = body();
    EXPECT_FALSE(s->scaleForMocap(std::nextafter(stature, 0.0f), 70, lengths));
    EXPECT_EQ(s->mocapTargetDims[7], -1);
    EXPECT_FALSE(hasProperty("height"));
    EXPECT_EQ(s->scalingDimensions.HT, -1);
    expectSameBody(unscaled, body(), 1e-3f);
    ASSERT_TRUE(s->scaleForMocap(stature, 70, lengths));
    const Derived r = derive(stature, lengths, 0.147);
    EXPECT_NEAR(r.headTopH, 7, 1e-4);
    EXPECT_NEAR(s->mocapTargetDims[7], 5, 1e-4);
    EXPECT_NEAR(s->mocapTargetDims[6], chin * 7 / headTop, 1e-3);
}

// 150 cm with S = 137: R = 13, H would be 12.75, so the neck is 5 and H 8.
TEST_F(SkinScaleMocap, TheNeckNeverGoesBelowFiveCentimetres)
{
    float lengths[5] = {30, 24, 42, 40, 0};
    lengths[4] = static_cast<float>((137.0 - 42 - 40 - dims().at("FOOT_H")) / 1.147);
    const Derived r = derive(150, lengths, 0.147);
    ASSERT_NEAR(r.room, 13, 1e-4);
    ASSERT_TRUE(s->scaleForMocap(150, 70, lengths));
    EXPECT_NEAR(s->mocapTargetDims[7], 5, 1e-4);
    EXPECT_NEAR(r.headTopH, 8, 1e-4);
    EXPECT_NEAR(s->mocapTargetDims[6], chin * 8 / headTop, 1e-3);
}

// Too short a stature after a scaling: the body is the unscaled one, entries 0-5 hold the new
// lengths, and the record and the properties still tell of the earlier scaling.
TEST_F(SkinScaleMocap, ARefusalLeavesTheUnscaledBody)
{
    const SkinScaleBody unscaled = body();
    ASSERT_TRUE(s->scaleBodyPartForMocap(2, 50));
    const float earlierHeight = s->scalingDimensions.HT;
    tnValue height;
    ASSERT_NE(0, figure->getProperty("height", &height));
    const std::string heightText = height.tamsprint();

    EXPECT_FALSE(s->scaleForMocap(140, 70, kLengths));
    // The masses too are the unscaled body's, not recomputed.
    expectSameBody(unscaled, body(), 1e-3f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s->mocapTargetDims[i], kLengths[i]);
    EXPECT_NEAR(s->mocapTargetDims[5], derive(140, kLengths, 0.147).pelvis, 1e-3);
    EXPECT_EQ(s->mocapTargetDims[6], -1);
    EXPECT_EQ(s->mocapTargetDims[7], -1);
    EXPECT_EQ(s->scalingDimensions.HT, earlierHeight);
    EXPECT_EQ(s->scalingDimensions.THIGH_L, 50);
    tnValue still;
    ASSERT_NE(0, figure->getProperty("height", &still));
    EXPECT_EQ(std::string(still.tamsprint()), heightText);
}

TEST_F(SkinScaleMocap, TheWeightHasNoEffect)
{
    ASSERT_TRUE(s->scaleForMocap(180, 40, kLengths));
    const SkinScaleBody light = body();
    const anthroDimensions lightRecord = s->scalingDimensions;
    ASSERT_TRUE(s->scaleForMocap(180, 140, kLengths));
    expectSameBody(light, body(), 1e-4f);
    for (int i = 0; i < anthroDimensions::count; ++i)
        EXPECT_EQ(s->scalingDimensions[i], lightRecord[i]) << anthroDimensionNames[i];
}

// The upper arm alone: the arm meshes move, nothing else; the record is the unscaled one but for
// BICEP_L, the stature not measured again.
TEST_F(SkinScaleMocap, OneUpperArmLengthChangesOnlyTheUpperArms)
{
    ASSERT_TRUE(s->scaleBodyPartForMocap(0, -1));  // nothing given: the unscaled body measured
    const anthroDimensions unscaled = s->scalingDimensions;
    const SkinScaleBody before = body();
    std::vector<std::vector<gVector>> meshesBefore;
    for (int i = 0; i < skin->getNumMeshes(); ++i)
        meshesBefore.push_back(vertices(skin->getMeshGeometry(i)));

    ASSERT_TRUE(s->scaleBodyPartForMocap(0, 40));
    for (int i = 0; i < anthroDimensions::count; ++i) {
        const float expected = anthroDimensions::fields[i] == &anthroDimensions::BICEP_L ? 40 : unscaled[i];
        EXPECT_EQ(s->scalingDimensions[i], expected) << "field " << i;
    }
    // The forearms are carried along, and the palms' wrist seams follow them.
    const std::set<tnMeshGeometry*> arms = {mesh("bicep_left"),   mesh("bicep_right"), mesh("forearm_left"),
                                            mesh("forearm_right"), mesh("palm_left"),  mesh("palm_right")};
    for (int i = 0; i < skin->getNumMeshes(); ++i) {
        tnMeshGeometry* m = skin->getMeshGeometry(i);
        const bool changed = !sameVertices(vertices(m), meshesBefore[i], 1e-4f);
        const bool upperArm = m == mesh("bicep_left") || m == mesh("bicep_right");
        EXPECT_TRUE(!upperArm || changed) << "mesh " << i;
        EXPECT_TRUE(arms.count(m) || !changed) << "mesh " << i;
    }
    const SkinScaleBody after = body();
    for (const auto& [name, location] : before.sites) {
        const bool upperArm = name.rfind("left_upper_arm.", 0) == 0 || name.rfind("right_upper_arm.", 0) == 0;
        EXPECT_TRUE(upperArm || nearMatrix(after.sites.at(name), location, 1e-4f)) << name;
    }
    EXPECT_FALSE(nearMatrix(after.sites.at("left_upper_arm.distal"), before.sites.at("left_upper_arm.distal"), 1e-2f));
    EXPECT_FALSE(
        nearMatrix(after.sites.at("right_upper_arm.distal"), before.sites.at("right_upper_arm.distal"), 1e-2f));
}

TEST_F(SkinScaleMocap, MinusOneWithdrawsOneLengthAndKeepsTheOthers)
{
    ASSERT_TRUE(s->scaleBodyPartForMocap(2, 50));
    const SkinScaleBody thighOnly = body();
    ASSERT_TRUE(s->scaleBodyPartForMocap(0, 40));
    const SkinScaleBody both = body();
    EXPECT_FALSE(sameVertices(both.vertices, thighOnly.vertices, 1e-2f));
    ASSERT_TRUE(s->scaleBodyPartForMocap(0, -1));
    expectSameBody(thighOnly, body(), 1e-3f);
    EXPECT_EQ(s->scalingDimensions.THIGH_L, 50);
}

TEST_F(SkinScaleMocap, TheSameCallTwiceGivesTheSameBody)
{
    ASSERT_TRUE(s->scaleBodyPartForMocap(4, 48));
    const SkinScaleBody first = body();
    ASSERT_TRUE(s->scaleBodyPartForMocap(4, 48));
    expectSameBody(first, body(), 1e-3f);
}

// scaleForMocap sets all eight lengths, and a later single change applies all of them again.
TEST_F(SkinScaleMocap, AfterTheFullScalingEveryLengthIsAppliedAgain)
{
    ASSERT_TRUE(s->scaleForMocap(180, 70, kLengths));
    for (float entry : s->mocapTargetDims)
        EXPECT_NE(entry, -1);
    const SkinScaleBody full = body();
    ASSERT_TRUE(s->scaleBodyPartForMocap(0, kLengths[0]));
    expectSameBody(full, body(), 1e-3f);
    ASSERT_TRUE(s->scaleBodyPartForMocap(1, 30));
    EXPECT_FALSE(sameVertices(body().vertices, full.vertices, 1e-2f));
    EXPECT_NEAR(s->scalingDimensions.THIGH_L, kLengths[2], 1e-5);
    EXPECT_NEAR(s->scalingDimensions.NECK_L, s->mocapTargetDims[7], 1e-5);
}

// Random calls, refused values among them, end on the same body as setting the final lengths directly
// from nothing, in another order.
TEST_F(SkinScaleMocap, TheBodyDependsOnlyOnTheLengthsGiven)
{
    const float low[8] = {28, 22, 38, 36, 38, 12, 19, 6};
    const float high[8] = {42, 32, 52, 48, 52, 22, 27, 14};
    const float refused[] = {0, -3, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             1e30f, -std::numeric_limits<float>::infinity()};
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> index(0, 7), kind(0, 5), bad(0, 5);
    float expected[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    for (int call = 0; call < 14; ++call) {
        const int i = index(random);
        const int k = kind(random);
        if (k == 0) {
            EXPECT_FALSE(s->scaleBodyPartForMocap(i, refused[bad(random)]));
        } else {
            const float value =
                k == 1 ? -1.0f : std::uniform_real_distribution<float>(low[i], high[i])(random);
            ASSERT_TRUE(s->scaleBodyPartForMocap(i, value));
            expected[i] = value;
        }
        for (int e = 0; e < 8; ++e)
            ASSERT_EQ(s->mocapTargetDims[e], expected[e]) << "call " << call << ", entry " << e;
        ASSERT_TRUE(body().finite()) << "call " << call;
    }
    const SkinScaleBody random_ = body();
    for (int e = 0; e < 8; ++e)
        ASSERT_TRUE(s->scaleBodyPartForMocap(e, -1));
    for (int e = 7; e >= 0; --e)
        ASSERT_TRUE(s->scaleBodyPartForMocap(e, expected[e]));
    expectSameBody(random_, body(), 1e-3f);
}

TEST_F(SkinScaleMocap, InvalidInputsAreRefusedBeforeAnythingChanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const SkinScaleBody before = body();
    EXPECT_FALSE(s->scaleForMocap(180, 70, nullptr));
    for (float stature : {0.0f, -170.0f, nan, inf, 1e30f})
        EXPECT_FALSE(s->scaleForMocap(stature, 70, kLengths)) << stature;
    for (int i = 0; i < 5; ++i)
        for (float bad : {0.0f, -1.0f, nan, inf, 1e30f}) {
            float lengths[5];
            std::memcpy(lengths, kLengths, sizeof lengths);
            lengths[i] = bad;
            EXPECT_FALSE(s->scaleForMocap(180, 70, lengths)) << i << " " << bad;
        }
    for (int index : {-1, 8, 1000})
        EXPECT_FALSE(s->scaleBodyPartForMocap(index, 30)) << index;
    for (float bad : {0.0f, -2.0f, -0.5f, nan, inf, -inf, 1e30f})
        EXPECT_FALSE(s->scaleBodyPartForMocap(3, bad)) << bad;
    expectSameBody(before, body(), 0);
    for (float entry : s->mocapTargetDims)
        EXPECT_EQ(entry, -1);
    EXPECT_FALSE(hasProperty("height"));
    EXPECT_EQ(s->scalingDimensions.HT, -1);
}

// A mesh the motion-capture scalers share with the full scaling, and a site only they read.
TEST_F(SkinScaleMocap, ARigWithoutAnElementIsRefused)
{
    const struct {
        const char* kind;
        const char* name;
    } cases[] = {{"mesh", "calf_left"}, {"site", "left_upper_arm.distal"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool isMesh = std::string(c.kind) == "mesh";
        tnObject* renamed = isMesh ? static_cast<tnObject*>(mesh(c.name)) : static_cast<tnObject*>(site(c.name));
        ASSERT_NE(0, renamed->setName(isMesh ? "shin_left" : "elbow"));
        const SkinScaleBody before = body();
        messages.clear();
        EXPECT_FALSE(s->scaleForMocap(180, 70, kLengths));
        EXPECT_FALSE(s->scaleBodyPartForMocap(0, 40));
        const std::string expected = std::string("ERROR: smooth-skin scaling: no ") + c.kind + " " + c.name + "\n";
        EXPECT_EQ(messages.errors(), std::vector<std::string>({expected, expected}));
        expectSameBody(before, body(), 0);
        for (float entry : s->mocapTargetDims)
            EXPECT_EQ(entry, -1);
        EXPECT_FALSE(hasProperty("height"));
        if (isMesh) {
            ASSERT_NE(0, mesh("shin_left")->setName(c.name));
        }
    }
}

// The eyelids and the hands' meshes are read only by the full scaling's scalers, and the left toes'
// tip is only the anchor: without them both motion-capture entries scale the body, holding no site
// in place, while scaleHeightNweight still asks for what its scalers read (and not the anchor).
TEST_F(SkinScaleMocap, ARigWithoutWhatOnlyTheFullScalingReadsIsScaled)
{
    tnSegment* eyelid = figure->findSegment("eyelid_upper_left");
    tnMeshGeometry* nail = mesh("fingernail_index_left");
    tnSite* toes = site("left_toes.distal");
    ASSERT_NE(eyelid, nullptr);
    ASSERT_NE(nail, nullptr);
    ASSERT_NE(toes, nullptr);
    ASSERT_NE(0, eyelid->setName("lid"));
    ASSERT_NE(0, nail->setName("nail"));
    delete toes;
    const SkinScaleBody unscaled = body();
    gMatrix location;
    figure->getLocation(location);
    messages.clear();

    EXPECT_EQ(s->scaleHeightNweight(180, 70, nullptr), tnAnthroScale::ANTHRO_NOT_SUPPORTED);
    EXPECT_EQ(messages.errors(), std::vector<std::string>({"ERROR: smooth-skin scaling: no segment eyelid_upper_left\n",
                                                           "ERROR: smooth-skin scaling: no mesh fingernail_index_left\n"}));
    messages.clear();

    ASSERT_TRUE(s->scaleForMocap(180, 70, kLengths));
    expectDerived(derive(180, kLengths, 0.147));
    const SkinScaleBody scaled = body();
    EXPECT_TRUE(scaled.finite());
    EXPECT_NE(scaled.vertices, unscaled.vertices);
    ASSERT_TRUE(s->scaleBodyPartForMocap(0, 40));
    EXPECT_TRUE(body().finite());
    EXPECT_NE(body().vertices, scaled.vertices);
    // The human's own balance control stands on the left toes' tip, and says so when its controls
    // come back; the scaler has nothing to report.
    for (const std::string& error : messages.errors())
        EXPECT_NE(error.find("cannot set its balance control"), std::string::npos) << error;
    gMatrix after;
    figure->getLocation(after);
    EXPECT_TRUE(nearMatrix(after, location, 1e-4f));
}

TEST_F(SkinScaleMocap, SensorLengthsGiveTargetsOnlyWhenAllAreSet)
{
    anthroDimensions target;
    for (int i = 0; i < anthroDimensions::count; ++i)
        target[i] = static_cast<float>(100 + i);
    target.HT = 180;
    target.FOOT_H = 7.6f;
    const anthroDimensions untouched = target;
    EXPECT_FALSE(s->_getDimFromMocapSensors_(&target));  // as constructed
    const float sensors[6] = {33, 27, 44, 42, 45, 8};
    for (int i = 0; i < 5; ++i)
        s->mocapSensorDims[i] = sensors[i];
    EXPECT_FALSE(s->_getDimFromMocapSensors_(&target));  // the pelvis still -1
    EXPECT_EQ(0, std::memcmp(&target, &untouched, sizeof target));

    s->mocapSensorDims[5] = sensors[5];
    ASSERT_TRUE(s->_getDimFromMocapSensors_(&target));
    EXPECT_EQ(target.PELVIS_H, 8);
    EXPECT_EQ(target.TORSO_L, 45);
    EXPECT_EQ(target.FULL_TORSO_L, 53);
    // S = 53 + 44 + 42 + 7.6, R = 33.4, H = 14.5, the neck 18.9.
    EXPECT_NEAR(target.HEAD_TOP_H, 14.5, 1e-5);
    EXPECT_NEAR(target.NECK_L, 18.9, 1e-4);
    EXPECT_NEAR(target.HEAD_H, chin * 14.5 / headTop, 1e-4);

    // Too short for head and neck: false, the lengths written.
    anthroDimensions shorter = untouched;
    shorter.HT = 150;
    EXPECT_FALSE(s->_getDimFromMocapSensors_(&shorter));
    EXPECT_EQ(shorter.THIGH_L, 44);
    EXPECT_EQ(shorter.HEAD_TOP_H, untouched.HEAD_TOP_H);
}

}  // namespace mocapEntryTests
