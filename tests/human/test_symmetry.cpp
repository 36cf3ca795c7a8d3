// Symmetry callbacks of the test human, and behaviour snapshots.
#include <cmath>
#include <string>

#include "support/TestHuman.h"
#include "tnCallback.h"
#include "tnHumanSymmetry.h"
#include "tnHumanUtility.h"
#include "tnSim.h"
#include "tnSpine.h"

// Exercises controls that mirror one side of the body onto the other or centre the neck and trunk,
// and the record that saves and restores a human's controls. A test switches a control on through
// the human, poses joints directly, runs one tick with ExecuteSimulationFunctions and reads the
// angles back. The teardown test looks the callbacks up by figure name, kind and human address,
// before and after the figure is destroyed. The last test stores the controls, changes them,
// applies the record and stores again to compare.
class SymmetryTest : public MadeHumanTest {
protected:
    // Only the data pointer is passed on, not the length, so the vector must hold at least as many
    // values as the joint has angles.
    void setJoint(const char* name, std::vector<float> values)
    {
        SetJointAngles(joint(name), values.data(), 0);
    }
};

TEST_F(SymmetryTest, TheFollowingArmCopiesTheLeaderEveryTick)
{
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_FOLLOW_OPPOSITE, tnHuman::ARM_SHOULDER,
                         nullptr, nullptr);
    // If the symmetry is not running there is no point in comparing poses, so the test stops here.
    ASSERT_EQ(1, tnHumanSymmetry::getState(human, tnHumanSymmetry::arm));
    const char* const pairs[][2] = {{"right_shoulder", "left_shoulder"},
                                    {"right_elbow", "left_elbow"},
                                    {"right_wrist", "left_wrist"},
                                    {"rthumb1", "lthumb1"}};
    // Two scales of opposite sign push the angles towards both ends of their ranges, and the
    // second round shows that copying goes on after the first tick.
    for (float scale : {0.3f, -0.2f}) {
        SCOPED_TRACE(scale);
        for (const auto& pair : pairs) {
            // Reading the current angles first gives a vector of the right length for this joint.
            // Angle i then becomes scale * (i + 1) * 0.3, so scale 0.3 gives 0.09, 0.18, 0.27 and
            // scale -0.2 gives -0.06, -0.12, -0.18. Distinct values expose a copy that swaps two
            // angles.
            std::vector<float> v = angles(joint(pair[0]));
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = scale * static_cast<float>(i + 1) * 0.3f;
            SetJointAngles(joint(pair[0]), v.data(), 0);
            // The leader is brought within its own limits before the tick, so the follower is
            // compared with a pose the leader can really hold.
            joint(pair[0])->clampToLimits();
        }
        ExecuteSimulationFunctions();
        for (const auto& pair : pairs) {
            SCOPED_TRACE(pair[1]);
            const std::vector<float> leader = angles(joint(pair[0]));
            const std::vector<float> follower = angles(joint(pair[1]));
            ASSERT_EQ(leader.size(), follower.size());
            // Room for up to six angles, the most the limit calls may write here.
            float lower[6], upper[6];
            joint(pair[1])->getLowerLimits(lower, 0);
            joint(pair[1])->getUpperLimits(upper, 0);
            // The two sides may have different limits, so the expected angle is the leader's
            // clamped into the follower's range. A leader at 0.18 with a follower's upper limit of
            // 0.1 must give 0.1.
            for (size_t i = 0; i < leader.size(); ++i)
                EXPECT_NEAR(std::max(std::min(leader[i], upper[i]), lower[i]), follower[i], 1e-5f);
        }
    }
    // Left stops following: the next tick leaves it alone.
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_RELEASE, tnHuman::ARM_SHOULDER, nullptr,
                         nullptr);
    // The snapshot is taken after the release, so a pose change made by the release itself would
    // not count as following. The vector of 0.1 for the right elbow can use its length because the
    // loop above asserted that both elbows have equally many angles.
    const std::vector<float> kept = angles(joint("left_elbow"));
    setJoint("right_elbow", std::vector<float>(kept.size(), 0.1f));
    ExecuteSimulationFunctions();
    EXPECT_EQ(kept, angles(joint("left_elbow")));
}

TEST_F(SymmetryTest, LoopsAndSecondStartsAreRefused)
{
    // The right arm now follows the left. Starting the left as a follower too would make each arm
    // the source of the other, so start must return 0 and print the exact line.
    human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_FOLLOW_OPPOSITE, tnHuman::ARM_SHOULDER,
                         nullptr, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, tnHumanSymmetry::start(human, tnHumanSymmetry::arm, tnHuman::LEFT));
    EXPECT_EQ("tnHumanSymmetry::start human: arm symmetry (left): LOOP!!\n",
              testing::internal::GetCapturedStdout());
    // The sides are the other way round from the arm case, so the message is checked with the
    // opposite side named. Each capture is ended by GetCapturedStdout before the next one begins,
    // since googletest allows one stdout capture at a time.
    human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_FOLLOW_OPPOSITE, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, tnHumanSymmetry::start(human, tnHumanSymmetry::foot, tnHuman::RIGHT));
    EXPECT_EQ("tnHumanSymmetry::start human: foot symmetry (right): LOOP!\n",
              testing::internal::GetCapturedStdout());

    // Switching centring on returns 1 when it starts and 0 when it is already on, and the second
    // call leaves it on. Stop mirrors this: 1 for the running callback, 0 once there is none.
    EXPECT_EQ(1, human->setNeckCentered(1));
    EXPECT_EQ(0, human->setNeckCentered(1));
    EXPECT_EQ(1, human->getNeckCentered());
    EXPECT_EQ(1, tnHumanSymmetry::stop(human, tnHumanSymmetry::neck));
    EXPECT_EQ(0, tnHumanSymmetry::stop(human, tnHumanSymmetry::neck));
    // A null human and a kind of 4 are both answered with 0.
    EXPECT_EQ(0, tnHumanSymmetry::start(nullptr, tnHumanSymmetry::neck, tnHuman::NO_SIDE));
    EXPECT_EQ(0, tnHumanSymmetry::start(human, static_cast<tnHumanSymmetry::symType>(4),
                                        tnHuman::NO_SIDE));
}

TEST_F(SymmetryTest, CentringStraightensTheNeckAndTrunk)
{
    setJoint("base_of_neck", {0.1f, 0.08f, -0.05f});
    joint("base_of_neck")->clampToLimits();
    // The twist is read back after clamping, because that is the value the tick must preserve. The
    // assertion makes sure the limits left it near 0.1; a twist clamped to 0 would hide a centring
    // that wrongly clears it.
    const float twist = angles(joint("base_of_neck"))[0];
    ASSERT_NEAR(0.1f, twist, 1e-5f);
    // The second and third angles start away from zero, so the tick has a bend to remove from the
    // trunk.
    setJoint("spine_9", {0.05f, 0.1f, 0.08f});
    human->setNeckCentered(1);
    human->setTorsoCentered(1);
    EXPECT_EQ(tnHuman::TORSO_RELEASE, human->getTorsoControlType());
    ExecuteSimulationFunctions();
    const std::vector<float> neck = angles(joint("base_of_neck"));
    // Centring clears the second and third angles and keeps the first, for the neck as a whole
    // joint.
    EXPECT_NEAR(twist, neck[0], 1e-5f);
    EXPECT_NEAR(0.0f, neck[1], 1e-5f);
    EXPECT_NEAR(0.0f, neck[2], 1e-5f);
    gVector torso;
    human->getTorsoAngles(torso);
    EXPECT_FLOAT_EQ(0.0f, torso[1]);
    EXPECT_FLOAT_EQ(0.0f, torso[2]);
    // The overall torso angles could cancel out across joints, so each spine joint is checked as
    // well. Reading v[2] relies on every one of them having three angles.
    for (const tnHandle<tnJointImp>& j : human->getSpine()->joints) {
        const std::vector<float> v = angles(j.get());
        EXPECT_NEAR(0.0f, v[1], 1e-5f) << j.get()->getName();
        EXPECT_NEAR(0.0f, v[2], 1e-5f) << j.get()->getName();
    }
}

// The human is gone with its figure: no callback may keep it, whatever the figure was called.
class SymmetryTeardownTest : public SymmetryTest, public testing::WithParamInterface<bool> {};

TEST_P(SymmetryTeardownTest, DestroyingTheFigureUnbindsEverySymmetry)
{
    const bool rename = GetParam();
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_FOLLOW_OPPOSITE, tnHuman::ARM_SHOULDER,
                         nullptr, nullptr);
    human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_FOLLOW_OPPOSITE, nullptr);
    human->setNeckCentered(1);
    human->setTorsoCentered(1);
    // The address is kept purely as a lookup key. After the figure is destroyed it is passed to
    // findCallback but must not be dereferenced.
    void* gone = human;
    // Finding all four callbacks first gives the later null results their meaning: they were
    // registered and have been removed.
    for (const char* kind : {"arm symmetry", "foot symmetry", "neck centered", "torso centered"})
        ASSERT_NE(nullptr, tnSim::findCallback("tn_simfunc", (std::string("human: ") + kind).c_str(),
                                               gone));
    // The callbacks were registered while the figure was called human. Removal that built its key
    // from the current name would search for "renamed: neck centered" and miss "human: neck
    // centered", so both names are searched below.
    if (rename)
        figure->setName("renamed");
    tnFigure::destroy(figure);
    // Both fixture pointers would dangle from here on, so they are cleared.
    figure = nullptr;
    human = nullptr;
    for (const char* name : {"human", "renamed"})
        for (const char* kind :
             {"arm symmetry", "foot symmetry", "neck centered", "torso centered"})
            EXPECT_EQ(nullptr, tnSim::findCallback("tn_simfunc",
                                                   (std::string(name) + ": " + kind).c_str(), gone));
    ExecuteSimulationFunctions();  // nothing left to reach the freed human
}

INSTANTIATE_TEST_SUITE_P(Names, SymmetryTeardownTest, testing::Bool());

TEST_F(SymmetryTest, StoringThenApplyingRestoresTheControls)
{
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.3f, 1.5f);
    tnSite* target = site("lower_torso.h_point");
    tnSegment* pelvis = segment("lower_torso");
    // Row 3 of the matrix holds the translation. Subtracting 150 from its z moves the goal that
    // far along negative world z from the sight site and keeps the orientation.
    gMatrix ahead;
    human->getHeadSightSite()->getGlobal(ahead);
    ahead.m[3][2] -= 150.0f;
    human->setHeadControl(tnHuman::HEAD_FIXATE, &ahead, nullptr);
    human->setEyesControl(tnHuman::EYES_FIXATE, nullptr, target);
    human->setNeckCentered(1);
    // Each number differs from the zeros used for the reset below: segments 2 to 10, initiator 3,
    // resistor 8 and resistance 60 must all come back from the record.
    human->bendTorso(tnHuman::INPUT_PARAMETERS, gVector(0.1f, -0.05f, 0.0f), 2, 10, 3, 8, 60.0f, 0);
    human->setStepBalanceControl(tnHuman::STEP_BEFORE_LOSING_BALANCE);
    human->setRootControl(tnHuman::ROOT_DISABLE);
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_SITE, tnHuman::ARM_SHOULDER, nullptr, target);
    human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_HOLD_REL_OBJECT, tnHuman::ARM_WAIST, pelvis,
                         nullptr);
    human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_HOLD_REL_OBJECT, pelvis);
    human->setKneeControl(tnHuman::RIGHT, tnHuman::KNEE_HOLD_CURRENT);

    humanBehavior stored{};
    tnHumanUtility::storeBehaviors(human, &stored);
    // The record refers to the same site and segment that were passed in. Index 0 is the left side
    // and 1 the right, so the pelvis appears under arms[1] and feet[0].
    EXPECT_EQ(target, stored.eyesRef);
    EXPECT_EQ(pelvis, stored.arms[1].reference);
    EXPECT_EQ(pelvis, stored.feet[0].reference);

    // Everything changed or released.
    human->setHeadControl(tnHuman::HEAD_RELEASE, nullptr, nullptr);
    human->setEyesControl(tnHuman::EYES_RELEASE, nullptr, nullptr);
    human->setNeckCentered(0);
    human->bendTorso(tnHuman::BEND_FROM_WAIST, gVector(0, 0, 0), 0, 0, 0, 0, 0.0f, 0);
    human->setStepBalanceControl(tnHuman::STEP_BALANCE_OFF);
    human->setRootControl(tnHuman::ROOT_ENABLE);
    // The reset also overwrites the two balance numbers, 0.3 and 1.5, with 0.5 and 0. Finding the
    // first pair again at the end shows that it came from the record.
    human->setBalanceControl(tnHuman::RELEASE_BALANCE, 0.5f, 0.0f);
    for (auto side : {tnHuman::LEFT, tnHuman::RIGHT}) {
        human->setArmControl(side, tnHuman::ARM_RELEASE, tnHuman::ARM_SHOULDER, nullptr, nullptr);
        human->setFootControl(side, tnHuman::FOOT_HOLD_REL_HUMAN, nullptr);
        human->setKneeControl(side, tnHuman::KNEE_RELEASE);
    }

    tnHumanUtility::applyBehaviors(human, stored);
    // Reading back through a second store compares the two records field by field. It starts
    // zeroed, so a field the store skipped cannot match by stale memory.
    humanBehavior back{};
    tnHumanUtility::storeBehaviors(human, &back);
    EXPECT_EQ(stored.headType, back.headType);
    // Row 3 is the goal's position; the rotation rows are not compared.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(stored.headGoal.m[3][c], back.headGoal.m[3][c], 1e-3f);
    EXPECT_EQ(stored.eyesType, back.eyesType);
    EXPECT_EQ(stored.eyesRef, back.eyesRef);
    EXPECT_EQ(1, back.neckCentered);
    EXPECT_EQ(tnHuman::INPUT_PARAMETERS, back.torsoParamMode);
    EXPECT_EQ(stored.torsoType, back.torsoType);
    EXPECT_EQ(2, back.torsoLow);
    EXPECT_EQ(10, back.torsoHigh);
    EXPECT_EQ(3, back.torsoInitiator);
    EXPECT_EQ(8, back.torsoResistor);
    EXPECT_FLOAT_EQ(60.0f, back.torsoResistance);
    EXPECT_EQ(0, back.torsoInterp);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(stored.torsoAngles[k], back.torsoAngles[k], 1e-5f);
    EXPECT_EQ(tnHuman::ROOT_DISABLE, back.rootType);
    EXPECT_EQ(tnHuman::STEP_BEFORE_LOSING_BALANCE, back.stepBalance);
    EXPECT_EQ(tnHuman::FOLLOW_FEET, back.balanceType);
    EXPECT_FLOAT_EQ(0.3f, back.balanceInterpX);
    EXPECT_FLOAT_EQ(1.5f, back.balanceInterpZ);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        EXPECT_EQ(stored.arms[side].type, back.arms[side].type);
        EXPECT_EQ(stored.arms[side].base, back.arms[side].base);
        EXPECT_EQ(stored.arms[side].reference, back.arms[side].reference);
        EXPECT_EQ(stored.arms[side].goal, back.arms[side].goal);
        EXPECT_EQ(stored.feet[side].type, back.feet[side].type);
        EXPECT_EQ(stored.feet[side].reference, back.feet[side].reference);
        EXPECT_EQ(stored.feet[side].knee, back.feet[side].knee);
    }
}
