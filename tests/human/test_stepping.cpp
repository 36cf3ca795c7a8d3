// The stepping behaviours of a standing test human: when a step is due, which foot takes it, the
// step motion they hand to the timeline, and the step played out over the following ticks.
#include <cmath>
#include <cstdint>

#include "support/StandingHuman.h"
#include "tnConstraintFunctions.h"
#include "tnHumanFunctions.h"
#include "tnHumanStepMotion.h"

namespace {

constexpr int NONE = -1;

}  // namespace

class SteppingTest : public StandingHumanTest {
protected:
    // The feet's balance points.
    void feet(gVector& L, gVector& R)
    {
        float p[3], d[3];
        human->computeFootBalancePoint(p, L, R, d);
    }

    // Puts the centre of mass at the fraction t along the feet and s to the front of their line,
    // refreshes the support polygon and runs balance stepping; the step it started, or null.
    tnHumanStepMotion* balanceStepAt(float t, float s)
    {
        gVector L, R;
        feet(L, R);
        gVector u(R[0] - L[0], 0.0f, R[2] - L[2]);
        u.normalize();
        comAt(gVector(L[0] + t * (R[0] - L[0]) + s * u[2], 0.0f, L[2] + t * (R[2] - L[2]) - s * u[0]));
        SupportPoly(figure);
        EXPECT_EQ(1, BalanceSteppingBehavior(figure));
        return lastStep();
    }

    tnHumanStepMotion* lastStep()
    {
        const auto& motions = tn.timeline->getMotions();
        return motions.empty() ? nullptr : dynamic_cast<tnHumanStepMotion*>(motions.back());
    }

    // Takes a started step back, so that the next case starts alike.
    void undoStep(int support)
    {
        while (tnMotion* m = lastStep())
            delete m;
        human->setHumanFlag(tnHuman::HF_STEPPING, 0);
        human->setRootControl(tnHuman::ROOT_ENABLE);
        human->setSupport(static_cast<tnHuman::supportType>(support));
        tn.motionSystemOn = 0;
        tn.steppingActive = 0;
    }

    // Moves the right foot's held goal in the ground plane.
    void shiftRightFoot(float dx, float dz)
    {
        tnConstraint* foot = human->getFootConstraint(1);
        gMatrix m;
        foot->getGoalTransform(&m);
        m.m[3][0] += dx;
        m.m[3][2] += dz;
        SetHoldConstraint(foot, &m);
    }

    // The pelvis dragged to face along the ground-plane angle (degrees from +x toward +z).
    void twistPelvis(double degrees)
    {
        const double a = degrees * M_PI / 180.0;
        gMatrix m;
        const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
        m.m[0][0] = c, m.m[0][1] = 0, m.m[0][2] = s;
        m.m[2][0] = -s, m.m[2][1] = 0, m.m[2][2] = c;
        human->rotatePelvis(m);
    }

    // Floor points of feet pointing along the angles (degrees from +x toward +z), heels at the
    // feet's balance points.
    void feetPointing(double left, double right)
    {
        gVector L, R;
        feet(L, R);
        auto toe = [](const gVector& heel, double degrees) {
            const double a = degrees * M_PI / 180.0;
            return gVector(heel[0] + 25.0f * static_cast<float>(std::cos(a)), 0.0f,
                           heel[2] + 25.0f * static_cast<float>(std::sin(a)));
        };
        const gVector lh(L[0], 0.0f, L[2]), rh(R[0], 0.0f, R[2]);
        const gVector corners[4] = {toe(lh, left), lh, rh, toe(rh, right)};
        human->storeSupportPolygon(corners, toe(lh, left), lh, toe(rh, right), rh, true);
    }
};

// The test human stands with its feet side by side along z, toes toward +x, 16 cm apart: much less
// than 0.6 leg lengths. Its toe line lies about 20 cm ahead of the feet's balance points, its heel
// line 5 cm behind.
TEST_F(SteppingTest, BalanceStepsPastThePolygonOrNearAFootWithTheFootTheRulesChoose)
{
    struct Case {
        float rightDx, rightDz;  // the right foot's goal moved
        float t, s;
        int side;
    };
    const Case cases[] = {
        {0, 0, 0.45f, 10.0f, NONE},            // inside, toward the toes
        {0, 0, 0.45f, -3.0f, NONE},            // inside, toward the heels
        {0, 0, 0.21f, 0.0f, NONE},             // near the left foot, not yet at 0.2
        {0, 0, 0.79f, 0.0f, NONE},
        {0, 0, 0.45f, 30.0f, tnHuman::RIGHT},  // past the toe line: the nearer half's other foot
        {0, 0, 0.55f, 30.0f, tnHuman::LEFT},
        {0, 0, 0.45f, -10.0f, tnHuman::RIGHT}, // behind the heel line
        {0, 0, 0.19f, 0.0f, tnHuman::LEFT},    // feet close: the foot the weight goes over steps
        {0, 0, 0.81f, 0.0f, tnHuman::RIGHT},
        {0, 50, 0.1f, 0.0f, tnHuman::RIGHT},   // feet wide: the other foot steps
        {0, 50, 0.9f, 0.0f, tnHuman::LEFT},
        {30, 0, 0.4f, 25.0f, tnHuman::LEFT},   // right foot 30 ahead, weight gone past the toes
        {30, 0, 0.6f, -80.0f, tnHuman::RIGHT}, // ... or behind the heels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rightDx << "," << c.rightDz << " t=" << c.t
                                        << " s=" << c.s);
        shiftRightFoot(c.rightDx, c.rightDz);
        tnHumanStepMotion* step = balanceStepAt(c.t, c.s);
        if (c.side == NONE) {
            EXPECT_EQ(nullptr, step);
            EXPECT_FALSE(human->getHumanFlags() & tnHuman::HF_STEPPING);
            EXPECT_EQ(0, tn.motionSystemOn);
        } else {
            ASSERT_NE(nullptr, step);
            EXPECT_EQ(c.side, step->getSide());
        }
        undoStep(tnHuman::LEFT_FOOT);
        shiftRightFoot(-c.rightDx, -c.rightDz);
    }
}

TEST_F(SteppingTest, TheBalanceStepIsAShortLevelStepOfTheChosenFootStartingNextFrame)
{
    tn.currentTime = 7;
    tnHumanStepMotion* step = balanceStepAt(0.45f, 30.0f);
    ASSERT_NE(nullptr, step);
    EXPECT_STREQ("balance_stepping", step->getName());
    EXPECT_EQ(tnHumanStepMotion::BALANCE_STEP, step->getMotionType());
    EXPECT_TRUE(step->hasFlag(tnMotion::MF_DELETE));
    EXPECT_TRUE(step->isActive());
    EXPECT_EQ(8, step->getStartTime());
    EXPECT_EQ(5, step->getDuration());
    EXPECT_FLOAT_EQ(5.0f, step->getHeight());
    EXPECT_FLOAT_EQ(2.0f, step->getConstrWeight());
    // Its own constraint moves the right foot's toes, the site the foot constraint holds.
    tnConstraint* own = step->getConstraint();
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(human->getFootConstraint(1)->getEndEffectorSite(), own->getEndEffectorSite());
    EXPECT_TRUE(own->isMotion());
    // The goal: the toes' frame where they are, levelled.
    gMatrix goal, toes;
    step->getGoal(&goal);
    GetSiteGlobal(own->getEndEffectorSite(), &toes);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(toes.m[3][k], goal.m[3][k]);
    EXPECT_NEAR(1.0f, goal.m[1][1], 1e-6);
    EXPECT_NEAR(0.0f, goal.m[2][1], 1e-6);
    EXPECT_NEAR(0.0f, goal.m[0][1], 1e-6);
    gVector z(toes.m[2][0], 0.0f, toes.m[2][2]);
    z.normalize();
    EXPECT_NEAR(z[0], goal.m[2][0], 1e-5);
    EXPECT_NEAR(z[2], goal.m[2][2], 1e-5);
    EXPECT_TRUE(human->getHumanFlags() & tnHuman::HF_STEPPING);
    EXPECT_EQ(1, tn.motionSystemOn);
    EXPECT_EQ(1, tn.steppingActive);
}

// Stepping with the supporting foot hands the support over and stops the root control from taking
// it back; other supports stay.
TEST_F(SteppingTest, AStepWithTheSupportingFootMovesTheSupport)
{
    struct Case {
        int support, supportAfter, rootAfter;
    };
    const Case cases[] = {
        {tnHuman::RIGHT_FOOT, tnHuman::LEFT_FOOT, tnHuman::ROOT_DISABLE},
        {tnHuman::LEFT_FOOT, tnHuman::LEFT_FOOT, tnHuman::ROOT_ENABLE},
        {tnHuman::CENTER_OF_MASS, tnHuman::CENTER_OF_MASS, tnHuman::ROOT_ENABLE},
        {tnHuman::SEATED, tnHuman::SEATED, tnHuman::ROOT_ENABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.support);
        human->setSupport(static_cast<tnHuman::supportType>(c.support));
        human->setRootControl(tnHuman::ROOT_ENABLE);
        tnHumanStepMotion* step = balanceStepAt(0.45f, 30.0f);  // the right foot steps
        ASSERT_NE(nullptr, step);
        ASSERT_EQ(tnHuman::RIGHT, step->getSide());
        EXPECT_EQ(c.supportAfter, human->getSupport());
        EXPECT_EQ(c.rootAfter, human->getRootControlType());
        undoStep(c.support);
    }
}

// The host drags the centre of mass forward tick after tick. The first tick whose behaviours find
// it out of range starts a step; the step blocks any other while it plays and is gone after it.
TEST_F(SteppingTest, DraggingTheBalanceStepsOnceAndTheStepIsDeletedAfterItsEnd)
{
    human->setStepBalanceControl(tnHuman::STEP_BEFORE_LOSING_BALANCE);
    gVector start;
    figure->getCOMSite()->getGlobalPosition(start);
    auto drag = [&](int i) {
        gMatrix goal;
        goal.setTranslation(gVector(start[0] + 5.0f * static_cast<float>(i), start[1], start[2]));
        human->moveBalance(goal);
        tick();
    };
    int i = 0;
    while (tn.timeline->numMotions() == 0 && i < 20)
        drag(++i);
    ASSERT_EQ(1, tn.timeline->numMotions()) << "no step while dragging";
    tnHumanStepMotion* step = lastStep();
    ASSERT_NE(nullptr, step);
    EXPECT_EQ(tnHumanStepMotion::BALANCE_STEP, step->getMotionType());
    EXPECT_EQ(1, tn.motionSystemOn);
    const long first = step->getStartTime();
    EXPECT_EQ(tn.currentTime + 1, first);
    const std::uint64_t ownSerial = tnObject::liveSerial(step->getConstraint());
    tnConstraint* own = step->getConstraint();
    const int side = step->getSide();

    // The step plays over its five frames while the drag goes on; no second step starts.
    for (int frame = 1; frame <= 5; ++frame) {
        drag(++i);
        EXPECT_EQ(1, tn.timeline->numMotions());
        EXPECT_TRUE(human->getHumanFlags() & tnHuman::HF_STEPPING);
        EXPECT_EQ(1, tn.motionSystemOn);
    }
    EXPECT_EQ(ownSerial, tnObject::liveSerial(own));
    drag(++i);  // the end frame: the step ends and goes, with its constraint
    EXPECT_EQ(first + 5, tn.currentTime);
    EXPECT_EQ(0, tn.timeline->numMotions());
    EXPECT_EQ(0u, tnObject::liveSerial(own));
    EXPECT_EQ(0, tn.motionSystemOn);
    EXPECT_FALSE(human->getHumanFlags() & tnHuman::HF_STEPPING);
    EXPECT_EQ(tnHuman::ROOT_ENABLE, human->getRootControlType());
    EXPECT_TRUE(human->getFootConstraint(side)->isActive());
}

TEST_F(SteppingTest, NoStepWithoutTheSwitchOrTheDragOrWhileOneIsUnderWay)
{
    gVector start;
    figure->getCOMSite()->getGlobalPosition(start);
    gMatrix goal;
    goal.setTranslation(gVector(start[0] + 60.0f, start[1], start[2]));
    // Switched off: dragging never steps.
    for (int i = 0; i < 5; ++i) {
        human->moveBalance(goal);
        tick();
    }
    EXPECT_EQ(0, tn.timeline->numMotions());
    // Switched on, but the stepping flag is up.
    human->setStepBalanceControl(tnHuman::STEP_BEFORE_LOSING_BALANCE);
    human->setHumanFlag(tnHuman::HF_STEPPING, 1);
    human->moveBalance(goal);
    tick();
    EXPECT_EQ(0, tn.timeline->numMotions());
    // Switched on, the same place: only while the balance constraint is being moved.
    human->setHumanFlag(tnHuman::HF_STEPPING, 0);
    human->getBalanceConstraint()->setBeingMoved(0);
    tnHumanImp::execBehaviors(figure);
    EXPECT_EQ(0, tn.timeline->numMotions());
    human->getBalanceConstraint()->setBeingMoved(1);
    tnHumanImp::execBehaviors(figure);
    EXPECT_EQ(1, tn.timeline->numMotions());
}

// The pelvis faces +x; the feet point along the angles (degrees from +x toward +z). The pelvis is
// twisted from the left foot by minus its angle and from the right foot by the right foot's angle:
// past 45 degrees the foot it is twisted from steps, past -20 (looked at after both 45s) too.
TEST_F(SteppingTest, APelvisTwistedPastFortyFiveDegreesFromAFootSteps)
{
    struct Case {
        double left, right;
        int side;
    };
    const Case cases[] = {
        {-45.0, -15.0, NONE},  // exactly 45 from the left foot
        {-45.01, -15.0, tnHuman::LEFT},
        {-10.0, 20.0, NONE},
        {14.0, 44.0, NONE},
        {15.0, 45.5, tnHuman::RIGHT},
        {-15.0, -15.0, NONE},  // both within 20
        {-25.0, -25.0, tnHuman::RIGHT},
        {25.0, 25.0, tnHuman::LEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
        twistPelvis(0.0);
        feetPointing(c.left, c.right);
        const int stepped = PelvisSteppingBehavior(figure);
        tnHumanStepMotion* step = lastStep();
        if (c.side == NONE) {
            EXPECT_EQ(0, stepped);
            EXPECT_EQ(nullptr, step);
        } else {
            EXPECT_EQ(1, stepped);
            ASSERT_NE(nullptr, step);
            EXPECT_EQ(c.side, step->getSide());
            EXPECT_STREQ("pelvis_stepping", step->getName());
            EXPECT_EQ(tnHumanStepMotion::PELVIS_STEP, step->getMotionType());
            gMatrix goal;
            step->getGoal(&goal);
            EXPECT_TRUE(goal == gMatrix());
        }
        undoStep(tnHuman::LEFT_FOOT);
    }
}

// Through the tick: the pelvis dragged 50 degrees round steps with the foot it is twisted from.
TEST_F(SteppingTest, RotatingThePelvisFarEnoughStepsInTheTick)
{
    human->setStepPelvisControl(tnHuman::STEP_WHEN_PELVIS_TWISTED);
    twistPelvis(50.0);
    tick();
    tnHumanStepMotion* step = lastStep();
    ASSERT_NE(nullptr, step);
    EXPECT_EQ(tnHumanStepMotion::PELVIS_STEP, step->getMotionType());
    EXPECT_EQ(tnHuman::LEFT, step->getSide());
    EXPECT_EQ(human->getFootConstraint(0)->getEndEffectorSite(),
              step->getConstraint()->getEndEffectorSite());
    EXPECT_EQ(1, tn.motionSystemOn);
    tick(6);
    EXPECT_EQ(0, tn.timeline->numMotions());
    EXPECT_EQ(0, human->getPelvisConstraint()->getBeingMoved());
}
