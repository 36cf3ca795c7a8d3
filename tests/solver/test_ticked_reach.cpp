// A goal more than one goal step away, solved once per tick as a host runs the simulation: the
// ticks walk the planar arm's hand all the way, and stop only where a solve stops.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "support/PlanarArm.h"
#include "support/TamselText.h"
#include "tnConstrHistory.h"
#include "tnSim.h"

namespace {

constexpr float DEGREES = 3.14159265f / 180.0f;
constexpr float REACHED = 0.5f;  // cm
constexpr int TICKS = 60;

class TickedReach : public TamselTest {
protected:
    void SetUp() override
    {
        TamselTest::SetUp();
        arm = std::make_unique<PlanarArm>(std::string(TARN_TEST_DATA) + "/solver/planar_arm.env");
        ASSERT_TRUE(arm->ready());
        ASSERT_TRUE(errors().empty()) << errors().front();
    }

    // Both joints at the angles, in degrees.
    void pose(float shoulderAngle, float elbowAngle)
    {
        arm->pose(shoulderAngle * DEGREES, elbowAngle * DEGREES);
    }

    float handFrom(const gVector& goal) { return (arm->handAt() - goal).mag(); }

    // From the bent start, the hand's distance from the goal after the ticks.
    float ticked(const gVector& goal)
    {
        pose(5, 5);
        arm->aimAt(goal);
        for (int i = 0; i < TICKS; i++)
            tnSim::advance();
        return handFrom(goal);
    }

    // From the bent start, the hand's distance from the goal after one solve of the constraint.
    float solvedOnce(const gVector& goal)
    {
        pose(5, 5);
        arm->aimAt(goal);
        tnConstraint::evaluate(arm->reach, 0, 0);
        return handFrom(goal);
    }

    std::unique_ptr<PlanarArm> arm;
};

// The first two landed after one goal step where the potential against the cut goal had settled,
// and the ticks stopped there for good; the last two happened to go on.
TEST_F(TickedReach, TicksWalkTheHandToAFarGoal)
{
    const gVector goals[] = {{45, 20, 0}, {20, 30, 0}, {-10, 40, 0}, {30, -30, 0}};
    for (const gVector& goal : goals) {
        pose(5, 5);
        ASSERT_GT(handFrom(goal), 10.0f) << "more than one goal step away";
        EXPECT_LT(ticked(goal), REACHED) << goal[0] << "," << goal[1];
    }
}

// Targets made from random joint values within the limits, set one after the other in the same
// scene as a host would set them. The ticks stop only where a solve of their own would stop too:
// one more solve from there, nothing skipped, moves the hand no closer. Neither way reaches every
// target (the minimiser stops at some stationary points, the straight arm among them, and the two
// ways pass different ones), but the ticks reach at least as many as one solve.
TEST_F(TickedReach, TicksStopOnlyWhereASolveStops)
{
    std::mt19937 random(114);
    std::uniform_real_distribution<float> shoulderAngle(-90, 90), elbowAngle(0, 150);
    int byOneSolve = 0, byTicks = 0;
    for (int t = 0; t < 200; t++) {
        pose(shoulderAngle(random), elbowAngle(random));
        const gVector goal = arm->handAt();
        const float once = solvedOnce(goal);
        const float ticks = ticked(goal);
        tnConstrHistory::setThrottleOn(0);
        tnConstraint::evaluate(arm->reach, 0, 0);
        tnConstrHistory::setThrottleOn(1);
        EXPECT_NEAR(ticks, handFrom(goal), 0.05f)
            << "target " << t << " (" << goal[0] << "," << goal[1] << ")";
        byOneSolve += once < REACHED;
        byTicks += ticks < REACHED;
    }
    EXPECT_GE(byTicks, byOneSolve);
    EXPECT_GE(byOneSolve, 150) << "one solve reaches most targets";
}

}  // namespace
