// Constraint histories: potentials recorded check by check, throttling once they settle, waking on
// any change, and the history settings.
#include <gtest/gtest.h>

#include <vector>

#include "support/BodyFigure.h"
#include "tnConstrHistory.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"

// Gives each test one constraint from the shoulder to the tip with its goal on the left knee. The
// goal thus hangs from the leg, outside the chain, and can be moved without touching the end
// effector.
class HistoryTest : public BodyFigureTest {
protected:
    void SetUp() override
    {
        // Has to come first: it builds the figure whose tip, shoulder and knee are used next.
        BodyFigureTest::SetUp();
        c = reach("c", tip, shoulder);
        c->setGoalSite(lknee);
        history = c->getHistory();
    }

    // Stands in for one solver pass: sets the potential the solve would have left and records it.
    // The result is 1 once the constraint has settled.
    int check(float potential)
    {
        c->setPotential(potential);
        return history->checkHistory();
    }

    tnConstraint* c = nullptr;
    tnConstrHistory* history = nullptr;
};

// With the default history of five and delta of 0.01, four alike potentials aren't enough. The
// fifth completes a history that spans 0.5 to 0.5085, that is 0.0085, and the constraint settles.
TEST_F(HistoryTest, SettlesOnceTheLastPotentialsAgreeAndWakesOnAJump)
{
    const std::vector<float> potentials = {0.50f, 0.505f, 0.507f, 0.508f, 0.5085f};
    for (size_t i = 0; i + 1 < potentials.size(); i++) {
        EXPECT_EQ(0, check(potentials[i])) << i;
        EXPECT_EQ(0, history->checkThrottled());
    }
    EXPECT_EQ(1, check(potentials.back()));
    EXPECT_EQ(1, history->isThrottled());
    EXPECT_EQ(1, history->checkThrottled());
    EXPECT_EQ(1, history->checkThrottled()) << "replayed while nothing changes";
    // 0.02 above the last potential, twice the delta, so the constraint wakes at once.
    EXPECT_EQ(0, check(0.5285f));
    EXPECT_EQ(0, history->isThrottled());
}

TEST_F(HistoryTest, AtRestBelowTheDeltaSettlesOnTheFirstCheck)
{
    EXPECT_EQ(1, check(0.005f));
}

TEST_F(HistoryTest, AnyChangeWakesASettledConstraint)
{
    // A potential of 0 settles in a single check, which lets each case below start again from a
    // settled constraint.
    ASSERT_EQ(1, check(0));
    float angle = 0.3f;
    lhip->setAngles(&angle, 0);  // moves the goal site
    EXPECT_EQ(0, history->checkThrottled());
    EXPECT_EQ(0, history->isThrottled());
    // Once awake it stays awake: an unchanged scene doesn't settle it again until another check is
    // recorded.
    EXPECT_EQ(0, history->checkThrottled());

    ASSERT_EQ(1, check(0));
    wrist->setAngles(&angle, 0);  // moves the end effector
    EXPECT_EQ(0, history->checkThrottled());

    ASSERT_EQ(1, check(0));
    c->setTimestamp(-1);  // a goal cut short
    EXPECT_EQ(0, history->checkThrottled());
}

// A pass that cut the goal short measured the potential against a point on the way; a constraint
// still walking toward its goal never settles, however alike its potentials.
TEST_F(HistoryTest, GoalCutShortNeverSettles)
{
    ASSERT_EQ(1, InitializeGoal(c, 1.0f));
    ASSERT_EQ(1, c->isGoalCutShort()) << "the knee lies more than 1 cm from the tip";
    // With the stamp back at 0, the cut has to be remembered apart from the timestamp. A potential
    // of 0 would otherwise settle on the first check.
    c->setTimestamp(0);  // as the solve stamps a constraint whose goal it cut
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(0, check(0)) << i;
    EXPECT_EQ(0, history->checkThrottled());
    // A step of 0 sets no limit, so the whole goal is used and the mark is cleared.
    ASSERT_EQ(1, InitializeGoal(c, 0.0f));
    EXPECT_EQ(0, c->isGoalCutShort());
    EXPECT_EQ(1, check(0)) << "the goal itself, met";
}

TEST_F(HistoryTest, EndEffectorOfNoFrameIsNotCompared)
{
    // With no end effector there is no frame to compare, and that absence must not count as a
    // change that wakes the constraint.
    tnConstraint fixed("fixed");
    gMatrix goal;
    fixed.setGoalTransform(&goal);
    tnConstrHistory* h = fixed.getHistory();
    ASSERT_EQ(1, h->checkHistory());
    EXPECT_EQ(1, h->checkThrottled());
}

TEST_F(HistoryTest, ChainFromTheFigureRootNeverSettles)
{
    // A null start joint resolves to the figure's root. Such a chain stays awake even at a
    // potential of 0, which settles the shoulder chain at once.
    c->setStartJoint(nullptr);
    ASSERT_EQ(body->getRootJoint(), c->getStartJoint());
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(0, check(0));
    EXPECT_EQ(0, history->checkThrottled());
}

TEST_F(HistoryTest, ShorterHistoryComparesFewerPotentials)
{
    // Two potentials now fill the history, so 3 and 3.001, which differ by less than the delta,
    // settle on the second check.
    ASSERT_EQ(1, tnConstrHistory::setHistorySize(2));
    EXPECT_EQ(0, check(3));
    EXPECT_EQ(1, check(3.001f));
}

TEST(HistorySettings, RefusedValuesLeaveTheSettings)
{
    EXPECT_EQ(5, tnConstrHistory::getHistorySize());
    EXPECT_EQ(2, tnConstrHistory::getMinHistorySize());
    EXPECT_EQ(10, tnConstrHistory::getMaxHistorySize());
    // The size setter answers 1 even for a refused value, so the size has to be read back to learn
    // whether it was taken. 1 and 11 lie just outside the limits; 10, the upper limit itself, is
    // accepted.
    EXPECT_EQ(1, tnConstrHistory::setHistorySize(1));
    EXPECT_EQ(1, tnConstrHistory::setHistorySize(11));
    EXPECT_EQ(5, tnConstrHistory::getHistorySize());
    EXPECT_EQ(1, tnConstrHistory::setHistorySize(10));
    EXPECT_EQ(10, tnConstrHistory::getHistorySize());

    EXPECT_FLOAT_EQ(0.01f, tnConstrHistory::getHistoryDelta());
    // Unlike the size setter, this one answers 0 for a refusal. The delta has to be above zero.
    EXPECT_EQ(0, tnConstrHistory::setHistoryDelta(0));
    EXPECT_EQ(0, tnConstrHistory::setHistoryDelta(-1));
    EXPECT_FLOAT_EQ(0.01f, tnConstrHistory::getHistoryDelta());
    EXPECT_EQ(1, tnConstrHistory::setHistoryDelta(0.5f));
    EXPECT_FLOAT_EQ(0.5f, tnConstrHistory::getHistoryDelta());

    EXPECT_EQ(1, tnConstrHistory::getThrottleOn());
    EXPECT_EQ(0, tnConstrHistory::setThrottleOn(0));
    // The switch answers with its new state, and a value with other bits set still reads back as
    // plain 1.
    EXPECT_EQ(1, tnConstrHistory::setThrottleOn(0x10001));
    EXPECT_EQ(1, tnConstrHistory::getThrottleOn());
}
