// A whole human reaching random targets within reach and limits, both arms and both legs: the
// four goals solved together and each goal alone, every solve from the zero pose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HumanReach.h"
#include "support/TestHuman.h"
#include "tnSim.h"

namespace {

class HumanReachTest : public TestHumanTest {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        ASSERT_NE(nullptr, InitHumanFigure(figure));
    }
};

// Setting the limbs' joints for a target moves the shoulder joints on their own, out of step with
// their shoulder groups, and the zero pose leaves the groups' parameters where the last solve put
// them. The minimiser must start from a pose its variables describe: started from the members'
// own values, its first gradient belonged to no pose, the first line search found nothing and
// most arm goals were left where they started (together 47 and 48 of 100 reached, alone 47 and
// 67). The floors sit a little under what the solver reaches now (together 59 and 56, alone 91
// and 79, the legs 85 and 82 either way); the rest stop where the minimiser stops: on limits, at
// a straight limb, at the shoulder rhythm's break.
TEST_F(HumanReachTest, RandomReachableTargetsFromTheZeroPose)
{
    HumanReach reach(figure);
    const int count = 100;
    reach.drawTargets(114, count);
    struct Way {
        const char* name;
        std::vector<float> (HumanReach::*solve)(size_t);
        std::vector<int> floor;  // per limb: left arm, right arm, left leg, right leg
    };
    const Way ways[] = {
        {"together", &HumanReach::solveTogether, {56, 53, 82, 79}},
        {"alone", &HumanReach::solveAlone, {87, 75, 82, 79}},
    };
    for (const Way& way : ways) {
        std::vector<int> reached(humanLimbs().size(), 0);
        for (size_t t = 0; t < static_cast<size_t>(count); t++) {
            const std::vector<float> miss = (reach.*way.solve)(t);
            for (size_t l = 0; l < miss.size(); l++)
                reached[l] += miss[l] < HUMAN_REACHED ? 1 : 0;
        }
        for (size_t l = 0; l < reached.size(); l++)
            EXPECT_GE(reached[l], way.floor[l]) << way.name << ", " << humanLimbs()[l].end;
    }
}

// The same goals solved once a tick, as a host runs the simulation, from the zero pose each time.
// Per target the two ways may stop at different points (each tick's solve walks a goal step at a
// time, and the minimiser's stops depend on the path), but the ticks reach as many in all as one
// solve; the floors sit a little under what they reach now (27, 28, 38 and 36 of 40).
TEST_F(HumanReachTest, TicksReachAsManyAsOneSolve)
{
    // Each tick solves to the end however slow the build: what the ticks reach must not hang on
    // the clock.
    tnSim::setTimeLimit(0);
    HumanReach reach(figure);
    const int count = 40;
    reach.drawTargets(114, count);
    const std::vector<int> floor = {24, 25, 35, 33};
    std::vector<int> once(humanLimbs().size(), 0), ticked(humanLimbs().size(), 0);
    for (size_t t = 0; t < static_cast<size_t>(count); t++) {
        const std::vector<float> solved = reach.solveTogether(t);
        const std::vector<float> walked = reach.solveByTicks(t, 60);
        for (size_t l = 0; l < solved.size(); l++) {
            once[l] += solved[l] < HUMAN_REACHED ? 1 : 0;
            ticked[l] += walked[l] < HUMAN_REACHED ? 1 : 0;
        }
    }
    int allOnce = 0, allTicked = 0;
    for (size_t l = 0; l < ticked.size(); l++) {
        EXPECT_GE(ticked[l], floor[l]) << humanLimbs()[l].end;
        allOnce += once[l];
        allTicked += ticked[l];
    }
    EXPECT_GE(allTicked, allOnce);
}

}  // namespace
