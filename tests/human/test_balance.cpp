// Balance and support controls of the test human.
#include <cmath>
#include <random>
#include <string>

#include "support/StandingHuman.h"
#include "support/TestHuman.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnGlobal.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnJointImp.h"

// Drives a test human's balance, support, root and stepping controls, then checks the constraints
// they switch, the site the figure is rooted at and the geometry of the balance point. The first
// fixture sets the posture before the human is made and keeps the solver out, so its geometric
// checks see a fixed pose. The cut-off-toes fixture leaves making the human to its tests, because
// creation is itself under test there. The standing tests run ticks instead and compare the centre
// of mass, a constraint timestamp or the root joint's exclusion before and after.
class BalanceTest : public TestHumanTest {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        // The right foot a step ahead, so that the feet's line is not along an axis.
        const float hip[3] = {0.0f, -0.35f, 0.0f};
        SetJointAngles(joint("right_hip"), hip, 0);
        tn.simulationMode = 0;  // no solver pass at creation: the posture stays as read
        human = static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure));
        // A fatal failure in SetUp makes gtest skip the test body, which is why the tests use
        // human without checking it again.
        ASSERT_NE(nullptr, human);
    }

    // The call fills four arrays at once, so local ones take the results and a caller passes only
    // those it wants. Each non-null argument must have room for three floats.
    gVector balancePoint(float* left = nullptr, float* right = nullptr, float* direction = nullptr)
    {
        float p[3], l[3], r[3], d[3];
        human->computeFootBalancePoint(p, l, r, d);
        for (int i = 0; i < 3; ++i) {
            if (left)
                left[i] = l[i];
            if (right)
                right[i] = r[i];
            if (direction)
                direction[i] = d[i];
        }
        return gVector(p[0], p[1], p[2]);
    }

    tnHumanImp* human = nullptr;
};

TEST_F(BalanceTest, FromSeatedBackToStandingOnTheLeftFoot)
{
    ASSERT_EQ(tnHuman::RELEASE_BALANCE, human->getBalanceControlType());
    EXPECT_EQ(1, human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.3f, 2.0f));
    EXPECT_EQ(tnHuman::FOLLOW_FEET, human->getBalanceControlType());
    EXPECT_FLOAT_EQ(0.3f, human->getBalanceControlInterpX());
    EXPECT_FLOAT_EQ(2.0f, human->getBalanceControlInterpZ());
    // Nothing here calls setSupport: following the feet moves the support to the left foot by
    // itself and roots the figure at that foot's toes.
    EXPECT_EQ(tnHuman::LEFT_FOOT, human->getSupport());
    EXPECT_EQ(human->getToesSite(0), figure->getRoot());
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        EXPECT_EQ(1, human->getFootConstraint(side)->isActive());
        tnConstraint* sole = human->getSoleConstraint(side);
        EXPECT_EQ(1, sole->isActive());
        EXPECT_EQ(tnConstraint::point_to_plane, sole->getPositionType());
        EXPECT_FLOAT_EQ(1.0f, sole->getPOWeight());
        EXPECT_EQ(tnHuman::FOOT_HOLD_REL_HUMAN, human->getFootControlType(side));
    }
    tnConstraint* balance = human->getBalanceConstraint();
    EXPECT_EQ(1, balance->isActive());
    EXPECT_EQ(figure->getCOMSite(), balance->getEndEffectorSite());
    EXPECT_EQ(tnConstraint::point_to_line, balance->getPositionType());

    // Back to seated: the pelvis roots the figure and, with the pelvis released, balance is off.
    human->setBalanceControl(tnHuman::RELEASE_BALANCE, 0.5f, 0.0f);
    EXPECT_EQ(tnHuman::SEATED, human->getSupport());
    EXPECT_EQ(human->getLowerTorsoSite(), figure->getRoot());
    EXPECT_EQ(0, human->getFootConstraint(0)->isActive());
    EXPECT_EQ(0, balance->isActive());
    // Releasing also undoes the retargeting, not just the activation: the end effector goes from
    // the centre of mass back to the lower torso, and the sole goal from a plane back to a point.
    EXPECT_EQ(human->getLowerTorsoSite(), balance->getEndEffectorSite());
    EXPECT_EQ(tnConstraint::point_to_point, human->getSoleConstraint(1)->getPositionType());
}

TEST_F(BalanceTest, ElevationTypesChangeOnlyTheObjective)
{
    human->setBalanceControl(tnHuman::HOLD_POSITION, 0, 0);
    // The elevation values go through the same setter but are not stored as the balance type.
    // Holding elevation turns the goal into a point, and releasing it gives back a line, along
    // which movement is free.
    human->setBalanceControl(tnHuman::HOLD_ELEVATION, 0, 0);
    EXPECT_EQ(tnHuman::HOLD_POSITION, human->getBalanceControlType());
    EXPECT_EQ(tnConstraint::point_to_point, human->getBalanceConstraint()->getPositionType());
    human->setBalanceControl(tnHuman::RELEASE_ELEVATION, 0, 0);
    EXPECT_EQ(tnHuman::HOLD_POSITION, human->getBalanceControlType());
    EXPECT_EQ(tnConstraint::point_to_line, human->getBalanceConstraint()->getPositionType());
    // This value too leaves the stored type alone; it only shows up in the upper body flag.
    human->setBalanceControl(tnHuman::USE_UPPER_BODY, 0, 0);
    EXPECT_EQ(tnHuman::HOLD_POSITION, human->getBalanceControlType());
    EXPECT_EQ(1, human->getUseUpperBody());
}

TEST_F(BalanceTest, TheBalancePointLiesBetweenTheFeetAndToTheSide)
{
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.25f, 3.0f);
    float l[3], r[3], d[3];
    const gVector p = balancePoint(l, r, d);
    // The direction is level and of unit length, so the side offset below is a true distance and
    // does not change the height.
    EXPECT_NEAR(0.0f, d[1], 1e-6);
    EXPECT_NEAR(1.0f, std::hypot(d[0], d[2]), 1e-5);
    // The first number is a fraction of the way from left to right foot, the second a distance
    // along (d[2], 0, -d[0]), which is square to the direction. With d = (0, 0, 1) the 3.0 adds 3
    // to x; with d = (1, 0, 0) it takes 3 from z.
    EXPECT_NEAR(l[0] + 0.25f * (r[0] - l[0]) + 3.0f * d[2], p[0], 1e-4);
    EXPECT_NEAR(l[1] + 0.25f * (r[1] - l[1]), p[1], 1e-4);
    EXPECT_NEAR(l[2] + 0.25f * (r[2] - l[2]) - 3.0f * d[0], p[2], 1e-4);
    // The foot's point lies back from the toes, under the standing left foot's sole point.
    EXPECT_FLOAT_EQ(-18.0f, human->getFootBalanceOffset(0)[2]);
    gVector sole;
    human->getFootDistalSite(0)->getGlobalPosition(sole);
    // Only x and z are compared, since the two points need to share a vertical line, not a height.
    EXPECT_NEAR(sole[0], l[0], 1e-3);
    EXPECT_NEAR(sole[2], l[2], 1e-3);
}

TEST_F(BalanceTest, TheInverseFindsTheCentreOfMassAheadBetweenAndBehindTheFeet)
{
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
    std::mt19937 random(5);
    // Fractions below 0 lie past the left foot and those above 1 past the right, so the inverse is
    // tried outside the feet as well as between them.
    std::uniform_real_distribution<float> along(-1.0f, 2.0f), aside(-25.0f, 25.0f);
    for (int trial = 0; trial < 40; ++trial) {
        const float x = along(random), z = aside(random);
        human->setBalanceControl(tnHuman::FOLLOW_FEET, x, z);
        // The forward computation supplies the target, so the inverse must give back the same x
        // and z that were set just before.
        comAt(balancePoint());
        float fx = 0, fz = 0;
        ASSERT_EQ(1, human->findFootBalanceInterp(&fx, &fz));
        EXPECT_NEAR(x, fx, 1e-4) << trial;
        // The looser tolerance fits the quantity: z is a distance of up to 25, while x is a
        // fraction of the step between the feet.
        EXPECT_NEAR(z, fz, 2e-3) << trial;
        float gx = 0, gz = 0;
        ASSERT_EQ(1, FindFootBalanceInterp(&gx, &gz, figure));
        EXPECT_FLOAT_EQ(fx, gx);
    }
}

TEST_F(BalanceTest, ACentreOfMassOverTheRightFootIsAllTheWay)
{
    float r[3];
    balancePoint(nullptr, r);
    // Going all the way from l to r gives l + 1 * (r - l) = r with no side offset, hence the
    // expected 1 and 0.
    comAt(gVector(r[0], r[1], r[2]));
    float x = 0, z = 0;
    human->findFootBalanceInterp(&x, &z);
    EXPECT_NEAR(1.0f, x, 1e-5);
    EXPECT_NEAR(0.0f, z, 1e-3);
}

TEST_F(BalanceTest, SupportReRootsOnlyOnAChange)
{
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
    EXPECT_EQ(1, human->setSupport(tnHuman::RIGHT_FOOT));
    EXPECT_EQ(human->getToesSite(1), figure->getRoot());
    // Moving the root by hand makes a repeated request visible: if the next call re-rooted, the
    // root would jump back to the right toes.
    figure->setRoot(human->getToesSite(0));
    human->setSupport(tnHuman::RIGHT_FOOT);  // unchanged: stays where it is
    EXPECT_EQ(human->getToesSite(0), figure->getRoot());
    // The centre of mass is recorded as the support but brings no root of its own, so the root
    // stays at the left toes.
    human->setSupport(tnHuman::CENTER_OF_MASS);
    EXPECT_EQ(tnHuman::CENTER_OF_MASS, human->getSupport());
    EXPECT_EQ(human->getToesSite(0), figure->getRoot());
    human->setSupport(tnHuman::SEATED);
    EXPECT_EQ(human->getLowerTorsoSite(), figure->getRoot());
}

TEST_F(BalanceTest, RootAndSteppingSwitches)
{
    // A value outside the enum is ignored and the control stays at 0.
    human->setRootControl(static_cast<tnHuman::rootCtrlType>(2));
    EXPECT_EQ(0, human->getRootControlType());
    human->setRootControl(tnHuman::ROOT_ENABLE);
    EXPECT_EQ(1, human->getRootControlType());
    EXPECT_EQ(1, human->setStepBalanceControl(tnHuman::STEP_BEFORE_LOSING_BALANCE));
    EXPECT_EQ(1, human->setStepPelvisControl(tnHuman::STEP_WHEN_PELVIS_TWISTED));
    // The refused value returns 0 and leaves the setting made one line earlier, which is read back
    // as 1 below.
    EXPECT_EQ(0, human->setStepPelvisControl(static_cast<tnHuman::stepPelvisCtrlType>(2)));
    EXPECT_EQ(1, human->getStepBalanceControlType());
    EXPECT_EQ(1, human->getStepPelvisControlType());
    // The two stepping switches are independent: turning the balance one off must not clear the
    // pelvis one.
    human->setStepBalanceControl(tnHuman::STEP_BALANCE_OFF);
    EXPECT_EQ(0, human->getStepBalanceControlType());
    EXPECT_EQ(1, human->getStepPelvisControlType());
}

TEST_F(BalanceTest, TheBodyFrameIsTheFeetsLevelledFrameReordered)
{
    gMatrix body;
    ASSERT_EQ(1, ComputeBodyTrans(figure, &body));
    gMatrix toes;
    human->getToesSite(0)->getGlobal(toes);
    // Both feet stand level and parallel: rows z, x, y of the toes' frame.
    const int order[3] = {2, 0, 1};
    // Row r of the body frame is matched with row order[r] of the toes: body row 0 with toes row
    // 2, row 1 with row 0, row 2 with row 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(toes.m[order[r]][c], body.m[r][c], 1e-4) << r << c;
    EXPECT_FLOAT_EQ(0.0f, body.m[3][0]);
    EXPECT_FLOAT_EQ(1.0f, body.m[3][3]);
}

TEST_F(BalanceTest, TheFlatEntriesNeedAHuman)
{
    auto* plain = new tnFigureImp("plain");
    float p[3], l[3], r[3], d[3], x, z;
    gMatrix m;
    EXPECT_EQ(0, ComputeFootBalancePoint(plain, p, l, r, d));
    EXPECT_EQ(0, FindFootBalanceInterp(&x, &z, plain));
    EXPECT_EQ(0, ComputeBodyTrans(plain, &m));
    // The same call succeeds on the figure that has a human, so the zeros above come from the
    // figure passed in, not from the other arguments.
    EXPECT_EQ(1, ComputeFootBalancePoint(figure, p, l, r, d));
}

// Left toes whose joint went are cut off from the body: a human rooted there would lose its body's
// place, so neither making the human nor standing it up roots it there; it stays seated where it
// was, and says why.
class CutOffToesTest : public TestHumanTest {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        tn.simulationMode = 0;
        // A turned and shifted placement, set while the toes are still attached, makes a lost
        // location show up as a mismatch.
        placed.setRotation(gVector(0.3f, 1.1f, -0.2f));
        placed.setTranslation(gVector(-12.0f, 3.0f, 25.0f));
        ASSERT_EQ(1, figure->setLocation(&placed));
        ASSERT_EQ(1, deletejoint(joint("left_toes")));
    }

    // Compares the three rotation rows and the translation row with the placement from SetUp, then
    // looks at the latest warning. The warnings must be checked for emptiness before back() is
    // called.
    void expectSeatedWhereItWas(tnHuman* human)
    {
        EXPECT_EQ(tnHuman::SEATED, human->getSupport());
        EXPECT_EQ(human->getLowerTorsoSite(), figure->getRoot());
        gMatrix location;
        figure->getLocation(location);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(placed.m[r][c], location.m[r][c], 1e-4f) << r << "," << c;
        // The streamed front() is evaluated only if the expectation fails, that is, when there is
        // at least one error.
        EXPECT_TRUE(errors().empty()) << errors().front();
        ASSERT_FALSE(warnings().empty());
        EXPECT_NE(std::string::npos, warnings().back().find("cut off")) << warnings().back();
    }

    gMatrix placed;
};

TEST_F(CutOffToesTest, MakingTheHumanLeavesItWhereItWas)
{
    tnHuman* human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    expectSeatedWhereItWas(human);
}

TEST_F(CutOffToesTest, StandingUpKeepsItSeatedWhereItWas)
{
    tnHuman* human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    for (auto type : {tnHuman::FOLLOW_FEET, tnHuman::HOLD_POSITION}) {
        SCOPED_TRACE(type);
        // The request still succeeds and the type is stored; only the move onto the foot is
        // declined.
        EXPECT_EQ(1, human->setBalanceControl(type, 0.5f, 0.0f));
        EXPECT_EQ(type, human->getBalanceControlType());
        expectSeatedWhereItWas(human);
        // Releasing between rounds makes the second type start from a released balance, as the
        // first did.
        human->setBalanceControl(tnHuman::RELEASE_BALANCE, 0.5f, 0.0f);
    }
}

// Once the posture settled, re-holding the soles and the pelvis where they already are must not
// mark the set out of date: each such re-solve took a line search and crept the body along.
TEST_F(StandingHumanTest, ASettledPostureIsNotSolvedAgain)
{
    tick(40);
    float before[3];
    figure->computeCOM(before);
    // The stamp is taken after settling; if re-holding the pelvis marked it as changed, the stamp
    // would differ after the next 20 ticks even if the body had hardly moved.
    const long pelvisStamp = human->getPelvisConstraint()->getTimestamp();
    tick(20);
    float after[3];
    figure->computeCOM(after);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(before[i], after[i]) << i;
    EXPECT_EQ(pelvisStamp, human->getPelvisConstraint()->getTimestamp());
}

// Ticks that have nothing to do must leave a standing human standing where it stands. The
// behaviours let the pelvis goal follow the solved pelvis, so the first ticks may settle the
// posture a little; a solve that turned the whole figure about its support foot would swing it
// by centimetres, tick after tick.
class StandingStillTest : public StandingHumanTest {
protected:
    // Straight-line distance from a saved position to the centre of mass as it is now, computed
    // afresh on each call.
    float distanceFrom(const float start[3])
    {
        float c[3];
        figure->computeCOM(c);
        return std::sqrt((c[0] - start[0]) * (c[0] - start[0]) +
                         (c[1] - start[1]) * (c[1] - start[1]) +
                         (c[2] - start[2]) * (c[2] - start[2]));
    }
};

TEST_F(StandingStillTest, TheCentreOfMassSettlesWithinTwoMillimetresAndThenStaysPut)
{
    float start[3];
    figure->computeCOM(start);
    tick(3);
    float settled[3];
    figure->computeCOM(settled);
    EXPECT_LT(distanceFrom(start), 0.2f);
    for (int t = 4; t <= 100; ++t) {
        tick();
        // Both bounds are measured from fixed positions, so they limit the total drift: 0.001
        // covers all 97 ticks from 4 to 100 together, and a slow creep cannot pass by being small
        // per tick.
        ASSERT_LT(distanceFrom(settled), 0.001f) << "tick " << t;
        ASSERT_LT(distanceFrom(start), 0.2f) << "tick " << t;
    }
}

TEST_F(StandingStillTest, OnlyAFootSupportTakesTheRootJointFromTheSolver)
{
    auto* root = static_cast<tnJointImp*>(figure->getRootJoint());
    // The order matters: the human starts on the left foot, and coming back to it last, after two
    // supports that clear the exclusion, shows that the exclusion is set again.
    const struct {
        tnHuman::supportType support;
        int excluded;
    } cases[] = {{tnHuman::RIGHT_FOOT, 1}, {tnHuman::SEATED, 0}, {tnHuman::CENTER_OF_MASS, 0},
                 {tnHuman::LEFT_FOOT, 1}};
    EXPECT_EQ(1, root->getExcluded());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.support);
        human->setSupport(c.support);
        EXPECT_EQ(c.excluded, root->getExcluded());
    }
}
