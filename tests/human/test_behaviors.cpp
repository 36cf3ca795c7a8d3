// The behaviours per step of a standing test human, over simulation ticks.
#include <cmath>
#include <string>

#include "Dstruct.h"
#include "support/TestHuman.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnGlobal.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnSim.h"
#include "tnFigureFunctions.h"
#include "tnSiteImp.h"
#include "tnSpine.h"

class BehaviorTest : public TestHumanTest {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        human = static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure));
        ASSERT_NE(nullptr, human);
        human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
        tn.simulationMode = 1;
        tick();
    }

    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            tnSim::advance();
    }

    // The x and z of the balance constraint's goal.
    gVector balanceGoal()
    {
        gMatrix m;
        human->getBalanceConstraint()->getGoalTransform(&m);
        return gVector(m.m[3][0], 0.0f, m.m[3][2]);
    }

    // Moves the right foot's held goal along x.
    void moveRightFoot(float dx)
    {
        tnConstraint* foot = human->getFootConstraint(1);
        gMatrix m;
        foot->getGoalTransform(&m);
        m.m[3][0] += dx;
        SetHoldConstraint(foot, &m);
    }

    // The sum of the trunk joints' first DOF: the bend forward.
    float trunkFlexion()
    {
        tnSpine* spine = human->getSpine();
        float sum = 0.0f;
        for (int i = 0; i < spine->jointCount; ++i) {
            float v[3] = {};
            GetJointAngles(spine->joints[static_cast<size_t>(i)].get(), v, 0);
            sum += v[0];
        }
        return sum;
    }

    // How far (radians) the top of the trunk leans from the vertical.
    float trunkLean()
    {
        gMatrix top;
        site("neck.base")->getGlobal(top);
        return std::acos(std::fmin(1.0f, -top.m[2][1]));  // local z runs down the body
    }

    tnHumanImp* human = nullptr;
};

TEST_F(BehaviorTest, TheBalanceGoalFollowsTheFeetOnlyOnceTheyMoveFarEnough)
{
    moveRightFoot(4.0f);  // far enough: the goal is held at the feet's point again
    tick();
    const gVector before = balanceGoal();
    ASSERT_NEAR(before[0], human->getBalancePoint()[0], 1e-4);
    moveRightFoot(1.5f);  // the balance point, half way between the feet, moves 0.75 cm
    tick();
    EXPECT_FLOAT_EQ(before[0], balanceGoal()[0]);
    EXPECT_FLOAT_EQ(before[2], balanceGoal()[2]);

    moveRightFoot(1.5f);  // now 1.5 cm from where the goal was held
    tick();
    EXPECT_NEAR(before[0] + 1.5f, balanceGoal()[0], 1e-3);
    EXPECT_NEAR(before[2], balanceGoal()[2], 1e-3);
    EXPECT_NEAR(balanceGoal()[0], human->getBalancePoint()[0], 1e-4);
}

TEST_F(BehaviorTest, NothingRunsWhileHumanBehavioursAreOff)
{
    const gVector before = balanceGoal();
    moveRightFoot(4.0f);
    tnSim::setHumanBehaviors(0);
    EXPECT_EQ(0, tnHumanImp::execBehaviors(figure));
    EXPECT_EQ(0, tnHumanImp::execPostBehaviors(figure));
    tick();
    EXPECT_FLOAT_EQ(before[0], balanceGoal()[0]);
}

// The support follows the weight: on a foot once the centre of mass passes 0.4 or 0.6 of the way
// from the left foot to the right, and from seated on whichever side of half way it lies.
TEST_F(BehaviorTest, TheSupportFollowsTheCentreOfMassAlongTheFeet)
{
    struct Case {
        int from;
        float t;
        int to;
    };
    const Case cases[] = {
        {tnHuman::LEFT_FOOT, 0.59f, tnHuman::LEFT_FOOT},
        {tnHuman::LEFT_FOOT, 0.61f, tnHuman::RIGHT_FOOT},
        {tnHuman::RIGHT_FOOT, 0.41f, tnHuman::RIGHT_FOOT},
        {tnHuman::RIGHT_FOOT, 0.39f, tnHuman::LEFT_FOOT},
        {tnHuman::SEATED, 0.505f, tnHuman::RIGHT_FOOT},
        {tnHuman::SEATED, 0.495f, tnHuman::LEFT_FOOT},
    };
    float p[3], L[3], R[3], d[3];
    human->computeFootBalancePoint(p, L, R, d);
    // The fraction is measured against the feet's full distance, their difference in height too.
    const float D[3] = {R[0] - L[0], R[1] - L[1], R[2] - L[2]};
    const float scale = (D[0] * D[0] + D[1] * D[1] + D[2] * D[2]) / (D[0] * D[0] + D[2] * D[2]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        human->setSupport(static_cast<tnHuman::supportType>(c.from));
        const float f = c.t * scale;
        comAt(gVector(L[0] + f * D[0], 0.0f, L[2] + f * D[2]));
        RootBehavior(figure);
        EXPECT_EQ(c.to, human->getSupport());
    }
}

// Under the motion system a tick leaves the centre of mass where it was put until the solve; the
// support follows it to the foot it passes.
TEST_F(BehaviorTest, ShiftingTheWeightOverTicksSwitchesTheSupportFoot)
{
    ASSERT_EQ(tnHuman::LEFT_FOOT, human->getSupport());
    auto weightAt = [&](float t) {
        // The support foot is pinned to its goal first, as the tick's balance behaviour would do.
        BalanceBehavior(figure);
        float p[3], L[3], R[3], d[3];
        human->computeFootBalancePoint(p, L, R, d);
        comAt(gVector(L[0] + t * (R[0] - L[0]), 0.0f, L[2] + t * (R[2] - L[2])));
        tn.motionSystemOn = 1;
        tick();
    };
    weightAt(0.55f);
    EXPECT_EQ(tnHuman::LEFT_FOOT, human->getSupport());
    weightAt(0.8f);
    EXPECT_EQ(tnHuman::RIGHT_FOOT, human->getSupport());
    EXPECT_EQ(human->getToesSite(1), figure->getRoot());
    weightAt(0.45f);
    EXPECT_EQ(tnHuman::RIGHT_FOOT, human->getSupport());
    weightAt(0.2f);
    EXPECT_EQ(tnHuman::LEFT_FOOT, human->getSupport());
    EXPECT_EQ(human->getToesSite(0), figure->getRoot());
}

TEST_F(BehaviorTest, KeepVerticalStraightensABentTrunkAfterTheSolve)
{
    human->bendTorso(tnHuman::BEND_FROM_WAIST, gVector(0.4f, 0.0f, 0.0f), 0, 0, 0, 0, 0, 0);
    ASSERT_GT(trunkLean(), 0.3f);
    human->setTorsoControl(tnHuman::TORSO_KEEP_VERTICAL);
    tick();
    EXPECT_LT(trunkLean(), 0.08f);
    EXPECT_LT(std::fabs(trunkFlexion()), 0.1f);
}

TEST_F(BehaviorTest, AStraightTrunkIsLeftAloneUnderTheDebugSwitch)
{
    human->setTorsoControl(tnHuman::TORSO_KEEP_VERTICAL);
    tick();
    const float flexion = trunkFlexion();
    dstruct.word[dbg::cutd.word] |= dbg::cutd.bit;
    testing::internal::CaptureStdout();
    tick();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("not doing spine\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("spine (")) << out;
    EXPECT_FLOAT_EQ(flexion, trunkFlexion());

    human->bendTorso(tnHuman::BEND_FROM_WAIST, gVector(0.4f, 0.0f, 0.0f), 0, 0, 0, 0, 0, 0);
    human->setTorsoControl(tnHuman::TORSO_KEEP_VERTICAL);
    testing::internal::CaptureStdout();
    tick();
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("spine ("));
}

// Sites a human's controls point at go while the behaviours keep running: the hand reaching a site,
// the arm symmetry and the eyes tracking a site. The ticks after never read what was deleted.
TEST_F(BehaviorTest, DeletedGoalsLeaveTheTicksSafe)
{
    tnSite* reach = tnSite::create("reach", env->getWorld());
    tnSite* look = tnSite::create("look", env->getWorld());
    gMatrix m;
    m.setTranslation(gVector(30, 100, 20));
    reach->setGlobal(&m);
    m.setTranslation(gVector(100, 150, 0));
    look->setGlobal(&m);
    ASSERT_NE(nullptr, human->setArmControl(tnHuman::LEFT, tnHuman::ARM_SITE,
                                            tnHuman::ARM_SHOULDER, nullptr, reach));
    human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_FOLLOW_OPPOSITE, tnHuman::ARM_SHOULDER,
                         nullptr, nullptr);
    ASSERT_EQ(1, human->setEyesControl(tnHuman::EYES_FIXATE_HEAD, nullptr, look));
    tick(2);
    DeleteSite(static_cast<tnSiteImp*>(reach));
    DeleteSite(static_cast<tnSiteImp*>(look));
    tick(2);
    EXPECT_EQ(nullptr, human->getHeadEyeTrackObject());
    EXPECT_EQ(0, human->getHeadEyeTracking());
}
