// The skin scaler's 26 standard measurements on the skin-scaling rig: the designed values in every
// unit, a scene left as it was found, the thumb-tip reach pose and missing sites.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gList.h"
#include "skinanthro/SkinScaleRig.h"
#include "tnJoint.h"
#include "tnSegment.h"

namespace {

using MEASUREMENT = tnAnthroScale::MEASUREMENT;

// The scaler's own unit and the reach pose opened for the tests.
class MeasurementProbe : public tnSmoothSkinAnthroImp {
public:
    using tnSmoothSkinAnthroImp::tnSmoothSkinAnthroImp;
    using tnSmoothSkinAnthroImp::_thumbTipReachPose_;
    // Sets the unit that the one-argument getMeasurement answers in. It stays set, so a test that
    // switches it has to put centimetres back if later calls rely on them.
    void useUnit(int units) { anthroDistUnits = static_cast<short>(units); }
};

// Centimetres per unit, mm to mi.
const double kCentimetres[7] = {0.1, 1, 100, 2.54, 30.48, 91.44, 160934.4};

// Puts the values of all joints end to end. A joint adds as many as getAngles reports, so the
// joints have no fixed stride, and two lists match by index just while the figure keeps its joints
// in the same order.
std::vector<float> jointValues(tnFigure* figure)
{
    std::vector<float> out;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        float v[6] = {};
        const int n = joint->getAngles(v, 0);
        out.insert(out.end(), v, v + n);
    }
    return out;
}

// What a measurement must leave as it found it.
struct SceneState {
    std::vector<float> joints;
    std::vector<gVector> sites;
    // Compared by pointer: a measurement that roots the figure at another site must put back the
    // very same one.
    tnSite* root = nullptr;
    int support = 0, simulationMode = 0;
    int head = 0, eyes = 0, neck = 0, torso = 0, torsoCentered = 0, torsoParams = 0, root_ = 0, balance = 0;
    int stepBalance = 0, stepPelvis = 0, arm[2] = {}, foot[2] = {}, knee[2] = {};
    float interpX = 0, interpZ = 0;
    gVector torsoAngles;

    static SceneState of(tnHuman* h)
    {
        SceneState s;
        tnFigure* figure = h->getFigure();
        s.joints = jointValues(figure);
        // The global site positions also catch a body that was moved or turned as a whole, which
        // leaves the joint values unchanged.
        for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
            for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
                gVector p;
                site->getGlobalPosition(p);
                s.sites.push_back(p);
            }
        s.root = figure->getRoot();
        s.support = h->getSupport();
        // Belongs to the global scene object and not to the human, but a measurement has to
        // restore it as well.
        s.simulationMode = tn.simulationMode;
        s.head = h->getHeadControlType();
        s.eyes = h->getEyesControlType();
        s.neck = h->getNeckCentered();
        s.torso = h->getTorsoControlType();
        s.torsoCentered = h->getTorsoCentered();
        s.torsoParams = h->getTorsoParams();
        h->getTorsoAngles(s.torsoAngles);
        s.root_ = h->getRootControlType();
        s.balance = h->getBalanceControlType();
        s.stepBalance = h->getStepBalanceControlType();
        s.stepPelvis = h->getStepPelvisControlType();
        for (int side = 0; side < 2; ++side) {
            s.arm[side] = h->getArmControlType(side);
            s.foot[side] = h->getFootControlType(side);
            s.knee[side] = h->getKneeControlType(side);
        }
        s.interpX = h->getBalanceControlInterpX();
        s.interpZ = h->getBalanceControlInterpZ();
        return s;
    }

    void expectSame(const SceneState& o) const
    {
        // The size checks are ASSERTs because the loops after them index both lists up to the size
        // of this one.
        ASSERT_EQ(joints.size(), o.joints.size());
        for (size_t i = 0; i < joints.size(); ++i)
            EXPECT_NEAR(joints[i], o.joints[i], 1e-5f) << "joint value " << i;
        ASSERT_EQ(sites.size(), o.sites.size());
        // ASSERT ends the comparison at the first displaced site; a shifted body would otherwise
        // report nearly every site and axis.
        for (size_t i = 0; i < sites.size(); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(sites[i][k], o.sites[i][k], 2e-3f) << "site " << i << " axis " << k;
        EXPECT_EQ(root, o.root);
        EXPECT_EQ(support, o.support);
        EXPECT_EQ(simulationMode, o.simulationMode);
        // Both arrays must list the controls in the same order. The number in a failure message is
        // the position here: 2 is the neck, 7 the balance, 10 and 11 the arms.
        const int a[] = {head, eyes, neck, torso, torsoCentered, torsoParams, root_, balance, stepBalance,
                         stepPelvis, arm[0], arm[1], foot[0], foot[1], knee[0], knee[1]};
        const int b[] = {o.head, o.eyes, o.neck, o.torso, o.torsoCentered, o.torsoParams, o.root_, o.balance,
                         o.stepBalance, o.stepPelvis, o.arm[0], o.arm[1], o.foot[0], o.foot[1], o.knee[0],
                         o.knee[1]};
        for (size_t i = 0; i < sizeof a / sizeof a[0]; ++i)
            EXPECT_EQ(a[i], b[i]) << "control " << i;
        EXPECT_EQ(interpX, o.interpX);
        EXPECT_EQ(interpZ, o.interpZ);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(torsoAngles[k], o.torsoAngles[k], 1e-6f);
    }
};

class SkinMeasurementsTest : public SkinScaleRig {
protected:
    void SetUp() override
    {
        SkinScaleRig::SetUp();
        if (HasFatalFailure())
            return;
        probe = std::make_unique<MeasurementProbe>(human, "ANSUR");
        // Drops messages from the setup, so the error checks see just those of the measurements.
        messages.clear();
    }

    // A human standing on its right foot somewhere in the scene, bent, with controls on and the
    // simulation running: what a measurement must give back.
    void setTheScene()
    {
        ASSERT_EQ(1, human->setSupport(tnHuman::RIGHT_FOOT));
        human->bendTorso(tnHuman::BEND_FROM_WAIST, gVector(0.1f, -0.05f, 0.03f), 0, 0, 0, 0, 50, 0);
        const float elbow[1] = {0.7f};
        figure->findJoint("left_elbow")->setAngles(elbow, 0);
        const float hip[3] = {-0.3f, 0.1f, 0.05f};
        figure->findJoint("left_hip")->setAngles(hip, 0);
        human->setKneeControl(tnHuman::LEFT, tnHuman::KNEE_HOLD_CURRENT);
        human->setNeckCentered(1);
        human->setTorsoCentered(1);
        // Different values for X and Z, so a restore that mixes them up is noticed.
        human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.25f, 0.0f);
        human->setStepBalanceControl(tnHuman::STEP_BEFORE_LOSING_BALANCE);
        gMatrix place;
        // Turned about all three axes and moved away from the origin, so a length taken along a
        // world axis is right just when the body is first brought into a known position.
        place.setRotation(gVector(0.2f, 1.1f, -0.1f));
        place.setTranslation(gVector(150.0f, 3.0f, -220.0f));
        human->setLocation(place);
        tn.simulationMode = 1;
    }

    std::unique_ptr<MeasurementProbe> probe;
};

// The scene is compared after each measurement and not once at the end, so the trace names the
// measurement that left something changed, and one cannot hide behind the next.
TEST_F(SkinMeasurementsTest, EveryMeasurementIsTheDesignedOneAndTheSceneStaysAsItWas)
{
    // Keyed by the measurement's number as text, "0" to "25".
    const auto designed = measurements();
    ASSERT_EQ(26u, designed.size());
    setTheScene();
    const SceneState before = SceneState::of(human);
    for (int m = 0; m < 26; ++m) {
        SCOPED_TRACE("measurement " + std::to_string(m));
        EXPECT_NEAR(designed.at(std::to_string(m)), probe->getMeasurement(MEASUREMENT(m), tnScene::cm), 2e-3f);
        before.expectSame(SceneState::of(human));
    }
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
}

// The two-argument form answers in the unit asked for, the one-argument form in the scaler's own.
TEST_F(SkinMeasurementsTest, EveryUnitOfTheUnitTable)
{
    for (int m : {0, 1, 17, 25}) {
        SCOPED_TRACE("measurement " + std::to_string(m));
        const float cm = probe->getMeasurement(MEASUREMENT(m), tnScene::cm);
        // Rules out the -1 of a failed measurement, which would otherwise be converted and used as
        // the expected value.
        ASSERT_GT(cm, 1.0f);
        for (int unit = 0; unit < 7; ++unit) {
            SCOPED_TRACE("unit " + std::to_string(unit));
            // 170 cm is expected as 1700 in millimetres and as about 66.93 in inches.
            const float expected = static_cast<float>(cm / kCentimetres[unit]);
            EXPECT_FLOAT_EQ(expected, probe->getMeasurement(MEASUREMENT(m), tnScene::distUnits(unit)));
            probe->useUnit(unit);
            EXPECT_FLOAT_EQ(expected, probe->getMeasurement(MEASUREMENT(m)));
            probe->useUnit(tnScene::cm);
        }
        // 7 is the first number past the table. An unknown unit answers -1 instead of an
        // unconverted length.
        for (int unit : {7, -1, 9})
            EXPECT_EQ(-1.0f, probe->getMeasurement(MEASUREMENT(m), tnScene::distUnits(unit))) << unit;
    }
}

// The -1 is a marker and must not be converted: in millimetres it would otherwise come out as -10.
TEST_F(SkinMeasurementsTest, AnUnknownMeasurementIsMinusOneInEveryUnitAndMovesNothing)
{
    setTheScene();
    const SceneState before = SceneState::of(human);
    for (int m : {26, -1, 1000}) {
        for (int unit = 0; unit < 8; ++unit) {
            EXPECT_EQ(-1.0f, probe->getMeasurement(MEASUREMENT(m), tnScene::distUnits(unit))) << m << " " << unit;
            // The two-argument form is also tried with the unknown unit 7, while the scaler's own
            // unit is set to known ones alone.
            if (unit < 7) {
                probe->useUnit(unit);
                EXPECT_EQ(-1.0f, probe->getMeasurement(MEASUREMENT(m))) << m << " " << unit;
            }
        }
    }
    before.expectSame(SceneState::of(human));
    EXPECT_TRUE(messages.errors().empty());
}

TEST_F(SkinMeasurementsTest, AMissingSiteIsMinusOneWithItsErrorAndMovesNothing)
{
    setTheScene();
    tnSite* back = site("t10.back");
    ASSERT_NE(nullptr, back);
    // Renaming makes the lookup by name fail while the site stays in the figure, so the scene
    // comparison still covers it.
    back->setName("elsewhere");
    const SceneState before = SceneState::of(human);
    // Measurement 25 reads t10.back. The scene must be whole again even though the measurement
    // breaks off.
    EXPECT_EQ(-1.0f, probe->getMeasurement(tnAnthroScale::MEASUREMENT(25), tnScene::cm));
    EXPECT_EQ(std::vector<std::string>{"ERROR: smooth-skin scaling: no site t10.back\n"}, messages.errors());
    before.expectSame(SceneState::of(human));
    // The others are still measured.
    messages.clear();
    EXPECT_NEAR(measurements().at("0"), probe->getMeasurement(MEASUREMENT(0), tnScene::cm), 2e-3f);
    EXPECT_TRUE(messages.errors().empty());
}

// The seated posture with the right arm reaching forward and the thumb turned out; every other joint
// as seated.
TEST_F(SkinMeasurementsTest, TheThumbTipReachPose)
{
    ASSERT_EQ(1, human->poseBody("seated_erect"));
    std::vector<std::vector<float>> expected;
    // One snapshot serves both loops, so expected[i] and joints[i] mean the same joint.
    const std::vector<tnJoint*> joints = gList::snapshot<tnJoint>(figure->getJoints());
    for (tnJoint* joint : joints) {
        std::vector<float> v(6, 0.0f);
        // getAngles fills the six-value buffer first and the vector is then cut to the count it
        // returns, so fixed joints end up empty.
        v.resize(static_cast<size_t>(joint->getAngles(v.data(), 0)));
        const std::string name = joint->getName();
        if (name == "right_shoulder") {
            ASSERT_GE(v.size(), 3u);
            v[0] = v[1] = 0.0f;
            // A quarter turn, 90 degrees, in the third shoulder value. The elbow is stretched to 0
            // and the thumb's base joint is set to 0.6981317, which is 40 degrees.
            v[2] = 1.5707964f;
        } else if (name == "right_elbow" || name == "rthumb0") {
            ASSERT_GE(v.size(), 1u);
            v[0] = name == "rthumb0" ? 0.6981317f : 0.0f;
        }
        expected.push_back(v);
    }
    // From anywhere else: the pose starts by seating the body.
    ASSERT_EQ(1, human->poseBody("TPose"));
    probe->_thumbTipReachPose_();
    for (size_t i = 0; i < joints.size(); ++i) {
        std::vector<float> v(6, 0.0f);
        v.resize(static_cast<size_t>(joints[i]->getAngles(v.data(), 0)));
        ASSERT_EQ(expected[i].size(), v.size());
        for (size_t k = 0; k < v.size(); ++k)
            EXPECT_NEAR(expected[i][k], v[k], 1e-6f) << joints[i]->getName() << " value " << k;
    }
}

}  // namespace
