// Torso and torso-control motions on the test human's spine.
#include <cmath>
#include <string>

#include "support/HumanMotionScene.h"
#include "tnGroupJoints.h"
#include "tnHumanTorsoMotion.h"
#include "tnSpine.h"
#include "tnTypeTable.h"

namespace {

// Radians per degree. Goals and torso angles are in radians, while the spine's summed values and
// the descriptions are in degrees.
constexpr float DEG = 0.017453292f;

}  // namespace

// Builds torso motions of 10 frames and reads the spine they act on. The motions store their
// parameters and hand them to the spine in preaction, so a test has to call that before it looks
// at the spine.
class TorsoMotionTest : public HumanMotionTest {
protected:
    tnHumanTorsoMotion* torso(int mode, const gVector& goal)
    {
        auto* m = make<tnHumanTorsoMotion>(tnHumanMotion::TORSO);
        // After the goal come the low and high joint, the initiator, the resistor, the resistance
        // in percent and the interpolation flag.
        m->setParams(mode, goal, 2, 15, 3, 14, 50.0f, 0);
        m->setDuration(10);
        return m;
    }
    tnSpine* spine() { return human->getSpine(); }
    // The second index picks the summed angle itself with 0, its upper limit with 1 and its lower
    // limit with 2, converted here from degrees to radians.
    float summed(int axis, int which) { return spine()->summedDegrees[axis][which] * DEG; }
};

TEST_F(TorsoMotionTest, MiddleFrameAndTheSpinesLimits)
{
    EXPECT_EQ(10037, tnMotion::getMotionTypeTable()->findToken("torso"));
    auto* m = make<tnHumanTorsoMotion>(10037);
    ASSERT_NE(nullptr, m);
    m->setParams(3, gVector(10 * DEG, -20 * DEG, 0), 1, 17, 1, 17, 100.0f, 1);
    EXPECT_EQ(0, m->isActive());
    EXPECT_STREQ("(10,-20,0)", m->getDescription());

    // Halfway at the middle frame, the joints set and the spine group following.
    m->setDuration(10);
    m->preaction();
    // The start angles are copied, since apply overwrites the spine's values that the blend began
    // from.
    const gVector start(spine()->torsoAngles[0], spine()->torsoAngles[1], spine()->torsoAngles[2]);
    m->apply(5);
    for (int k = 0; k < 2; ++k) {
        // From a start of 0 the middle frame would give 5 degrees on the first axis and -10 on the
        // second. The three checks that follow make sure that this value is at least a degree from
        // the summed angle and inside both limits; otherwise the snap or the limit would decide
        // the result and not the blend.
        const float expected = start[k] + 0.5f * ((k == 0 ? 10 : -20) * DEG - start[k]);
        ASSERT_GE(std::fabs(expected - summed(k, 0)), DEG) << k;
        ASSERT_LT(expected, summed(k, 1)) << k;
        ASSERT_GT(expected, summed(k, 2)) << k;
        EXPECT_NEAR(expected, spine()->torsoAngles[k], 1e-5f) << k;
    }
    tnGroupJoints* group = spine()->group.get();
    ASSERT_NE(nullptr, group);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(spine()->torsoAngles[k], group->getParameters()[k]);
    float sum = 0.0f;
    for (int i = 0; i < spine()->jointCount; ++i) {
        float a[3];
        spine()->joints[static_cast<size_t>(i)].get()->getAngles(a, 0);
        sum += a[0];
    }
    float planned = 0.0f;
    for (int i = 0; i < spine()->jointCount; ++i)
        planned += spine()->angles[i][0];
    // The joints must have really received the angles planned for them, so the first angle is
    // added up over the whole spine on both sides.
    EXPECT_NEAR(planned, sum, 1e-3f);
}

// Beyond the summed limit the angle stops there; within a degree of the summed angle it is set to it.
TEST_F(TorsoMotionTest, LimitsAndTheOneDegreeSnap)
{
    // 50 is in radians and far outside what a spine can do, so the upper limit must decide the
    // result.
    tnHumanTorsoMotion* far = torso(3, gVector(50.0f, 0, 0));
    far->preaction();
    const float upper = summed(0, 1);
    far->apply(10);
    EXPECT_FLOAT_EQ(upper, spine()->torsoAngles[0]);

    tnHumanTorsoMotion* near = torso(3, gVector(0, 0, 0));
    near->preaction();
    // The summed angle is read first and the goal then placed half a degree from it, inside the
    // one-degree range, so the end angle must equal the summed angle and not the goal.
    const float at = summed(1, 0);
    near->setParams(3, gVector(0, at + 0.5f * DEG, 0), 2, 15, 3, 14, 50.0f, 0);
    near->setDuration(10);
    near->preaction();
    near->apply(10);
    EXPECT_FLOAT_EQ(summed(1, 0), spine()->torsoAngles[1]);
}

TEST_F(TorsoMotionTest, PresetsIgnoreTheStoredParameters)
{
    const struct {
        int mode, low, high, initiator, resistor;
        float resistance;
        // torso() stores the same parameters for each mode. Modes 1 and 2 must put their own fixed
        // values in place of them; for mode 3 the stored values and the expected ones are the
        // same.
        int interp;
    } cases[] = {{1, 1, 17, 1, 17, 100.0f, 1}, {2, 1, 17, 17, 1, 100.0f, 1}, {3, 2, 15, 3, 14, 50.0f, 0}};
    for (const auto& c : cases) {
        tnHumanTorsoMotion* m = torso(c.mode, gVector(0, 0, 0));
        m->preaction();
        EXPECT_EQ(tnHuman::TORSO_RELEASE, human->getTorsoControlType());
        // Low and high are compared as an unordered pair, because the spine may hold the two ends
        // in either order.
        EXPECT_EQ(std::min(c.low, c.high), std::min(spine()->low, spine()->high)) << c.mode;
        EXPECT_EQ(std::max(c.low, c.high), std::max(spine()->low, spine()->high)) << c.mode;
        EXPECT_EQ(c.initiator, spine()->initiator) << c.mode;
        EXPECT_EQ(c.resistor, spine()->resistor) << c.mode;
        // Motions give the resistance in percent, the spine holds it as a fraction: 50 becomes
        // 0.5.
        EXPECT_FLOAT_EQ(c.resistance / 100.0f, spine()->resistance) << c.mode;
        EXPECT_EQ(c.interp, spine()->interp) << c.mode;
    }
}

// Written and read back with its own parameters; reading chooses the mode from the indices.
TEST_F(TorsoMotionTest, WrittenAndReadBack)
{
    const struct {
        int initiator, resistor, mode;
    } cases[] = {{1, 17, 1}, {17, 1, 2}, {3, 14, 3}};
    for (const auto& c : cases) {
        auto* m = make<tnHumanTorsoMotion>(tnHumanMotion::TORSO);
        // The mode given is 3 each time, so a 1 or 2 read back can come only from the initiator
        // and resistor: 1 and 17 give mode 1, 17 and 1 give mode 2, and 3 and 14 give mode 3.
        m->setParams(3, gVector(12 * DEG, 0, -7 * DEG), 1, 17, c.initiator, c.resistor, 40.0f, 1);
        m->preaction();
        auto* back = roundTrip(m);
        EXPECT_EQ(c.mode, back->getSpineMode()) << m->serialize();
        EXPECT_EQ(c.initiator, back->getTorsoInitiator());
        EXPECT_EQ(c.resistor, back->getTorsoResistor());
        EXPECT_FLOAT_EQ(40.0f, back->getTorsoResistance());
        EXPECT_EQ(1, back->getTorsoInterp());
        EXPECT_EQ(c.initiator, spine()->initiator);
        EXPECT_FLOAT_EQ(0.4f, spine()->resistance);
        gVector goal;
        // getGoal returns 0 here and still fills in the goal, so its result must not be taken for
        // a failure.
        EXPECT_EQ(0, back->getGoal(goal));
        EXPECT_NEAR(12 * DEG, goal[0], 1e-4f);
        EXPECT_NEAR(-7 * DEG, goal[2], 1e-4f);
    }
}

// A motion writes its own spine parameters, not those the spine holds when it is written, and
// reading it leaves the spine alone until the motion starts: each of two motions keeps its own.
TEST_F(TorsoMotionTest, EachMotionWritesAndReadsItsOwnParameters)
{
    auto* m = make<tnHumanTorsoMotion>(tnHumanMotion::TORSO);
    m->setParams(3, gVector(5 * DEG, 0, 0), 2, 16, 16, 2, 63.497f, 1);
    // The spine gets different values after the motion was set up, so text taken from the spine
    // would show 5 and 10 instead of 16 and 2.
    human->setTorsoSpineParams(2, 15, 5, 10, 50.0f, 0);
    const std::string data = m->serialize();
    EXPECT_NE(std::string::npos, data.find("2,16,16,2,63.497,\"yes\"")) << data;
    auto* back = roundTrip(m);
    EXPECT_EQ(data, std::string(back->serialize()));
    // Compared exactly, without a tolerance: the written decimals must lead back to the same
    // float.
    EXPECT_EQ(63.497f, back->getTorsoResistance());
    EXPECT_EQ(1, back->getTorsoInterp());
    EXPECT_EQ(5, spine()->initiator);
    EXPECT_EQ(10, spine()->resistor);
    EXPECT_FLOAT_EQ(0.5f, spine()->resistance);
    EXPECT_EQ(0, spine()->interp);
    // Only now do the motion's parameters reach the spine, with 63.497 percent arriving as
    // 0.63497.
    back->preaction();
    EXPECT_EQ(16, spine()->initiator);
    EXPECT_FLOAT_EQ(0.63497f, spine()->resistance);
}

TEST_F(TorsoMotionTest, TorsoControlGivesAndRestoresTheSpine)
{
    EXPECT_EQ(10038, tnMotion::getMotionTypeTable()->findToken("torso control"));
    human->setTorsoControl(tnHuman::TORSO_KEEP_VERTICAL);
    // Known values for the spine, all different from those given to the motion, so that both the
    // handing over and the restoring can be seen.
    human->setTorsoSpineParams(1, 17, 1, 17, 100.0f, 1);
    const struct {
        int type;
        bool givesParameters;
    } cases[] = {{tnHuman::TORSO_SET_PARAMETERS, true}, {tnHuman::TORSO_RELEASE, false}};
    for (const auto& c : cases) {
        auto* m = make<tnHumanTorsoControlMotion>(10038);
        ASSERT_NE(nullptr, m);
        m->setParams(c.type, 2, 15, 3, 14, 30.0f, 0, 0);
        EXPECT_EQ(0, m->isActive());
        m->preaction();
        EXPECT_EQ(c.type, human->getTorsoControlType());
        // Only the set-parameters type hands its values to the spine, giving initiator 3 and
        // resistance 0.3; a release leaves the 1 and 1.0 set above.
        EXPECT_EQ(c.givesParameters ? 3 : 1, spine()->initiator);
        EXPECT_FLOAT_EQ(c.givesParameters ? 0.3f : 1.0f, spine()->resistance);
        m->postaction();
        // postaction restores the control type and the spine parameters alike, for either type of
        // motion.
        EXPECT_EQ(tnHuman::TORSO_KEEP_VERTICAL, human->getTorsoControlType());
        EXPECT_EQ(1, spine()->initiator);
        EXPECT_EQ(17, spine()->resistor);
        EXPECT_FLOAT_EQ(1.0f, spine()->resistance);
    }
}

TEST_F(TorsoMotionTest, TorsoControlReadBack)
{
    const struct {
        int type, interp, centered;
        const char* description;
    } cases[] = {{0, 1, 1, "spine: keep vertical centered=1"},
                 {2, 0, 0, "spine: set parameters centered=0"},
                 {3, 1, 0, "spine: hold orientation centered=0"}};
    for (const auto& c : cases) {
        auto* m = make<tnHumanTorsoControlMotion>(tnHumanMotion::TORSO_CONTROL);
        m->setParams(c.type, 2, 15, 3, 14, 30.0f, c.interp, c.centered);
        EXPECT_STREQ(c.description, m->getDescription());
        auto* back = roundTrip(m);
        EXPECT_EQ(c.type, back->getType()) << m->serialize();
        EXPECT_EQ(2, back->getTorsoLow());
        EXPECT_EQ(15, back->getTorsoHigh());
        EXPECT_EQ(3, back->getTorsoInitiator());
        EXPECT_EQ(14, back->getTorsoResistor());
        EXPECT_FLOAT_EQ(30.0f, back->getTorsoResistance());
        EXPECT_EQ(c.interp, back->getTorsoInterp());
        EXPECT_EQ(c.centered, back->getTorsoCenter());
    }
    auto* shortText = make<tnHumanTorsoControlMotion>(tnHumanMotion::TORSO_CONTROL);
    // The text may end after the resistance; the interpolation flag then reads as 1 and the
    // centred flag as 0.
    shortText->parse("(\"release\",1,17,1,17,100.00);");
    EXPECT_EQ(1, shortText->getTorsoInterp());
    EXPECT_EQ(0, shortText->getTorsoCenter());
    // Values that are not understood in the last two places, here a number and an unknown word,
    // lead to the same 1 and 0.
    shortText->parse("(\"release\",1,17,1,17,100.00,5,\"other\");");
    EXPECT_EQ(1, shortText->getTorsoInterp());
    EXPECT_EQ(0, shortText->getTorsoCenter());
}
