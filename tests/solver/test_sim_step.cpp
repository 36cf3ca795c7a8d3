// The per-tick entry: refusal in mode 0 and on re-entry, the interactive step's order and time
// limit, and the balance passes of an animation frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gList.h"
#include "support/ChainFigure.h"
#include "support/PointGoal.h"
#include "support/StartUp.h"
#include "tnHuman.h"
#include "tnHumanImp.h"
#include "tnJointFunctions.h"
#include "tnScene.h"
#include "tnSim.h"

namespace {

// Runs tnSim::advance() one tick at a time and checks its return value, the callbacks it fires,
// the time limit it sets and the number of solves it makes. Callbacks bound to several lists
// append their list's name to one shared record, so that record shows the order across lists. The
// balance tests add a figure that is moved during each solve and count how often a frame solves
// again.
std::vector<std::string>& fired()
{
    static std::vector<std::string> names;
    return names;
}

int note(void* data, tnCallback*)
{
    fired().push_back(static_cast<const char*>(data));
    return 1;
}

// The list name doubles as the callback's data, which is how note() knows what to record. The
// binding keeps only a pointer, so pass string literals.
void listen(const char* list) { tnSim::bindCallback(list, "test", note, const_cast<char*>(list)); }

// Starts at -1 so that a nested call that never ran differs from one refused with 0.
int reentered = -1;
int advanceAgain(void*, tnCallback*)
{
    reentered = tnSim::advance();
    return 1;
}

class SimStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        // The 5 bounds the repeated balance solves: a frame makes at most 5 + 1 = 6.
        tnHuman::balance = {5, 1.0f, 1.0f};
    }
};

TEST_F(SimStep, ModeZeroRefusesTheTick)
{
    listen("simulation_pre");
    listen("tn_simfunc");
    tnSim::setSimulationMode(0);
    tn.motionSystemOn = 1;
    EXPECT_EQ(0, tnSim::advance());
    EXPECT_EQ(0, tn.currentTime);
    EXPECT_TRUE(fired().empty());
}

TEST_F(SimStep, InteractiveStepFiresItsListsInOrderAndRefusesReentry)
{
    listen("simulation_pre");
    // Runs inside the outer tick, so the nested advance() must return 0 and add no names, while
    // the outer one still returns 1.
    tnSim::bindCallback("simulation_pre", "again", advanceAgain, nullptr);
    listen("tn_simfunc");
    listen("manip_post_eval_constr");
    // Bound only to show that an interactive step leaves this list alone.
    listen("motion_pre_advance");
    EXPECT_EQ(1, tnSim::advance());
    EXPECT_EQ(0, reentered);
    EXPECT_EQ((std::vector<std::string>{"simulation_pre", "tn_simfunc", "manip_post_eval_constr"}),
              fired());
    EXPECT_EQ(0, tn.currentTime);
    fired().clear();
    tn.playbackOn = 1;
    EXPECT_EQ(1, tnSim::advance());
    EXPECT_EQ(std::vector<std::string>{"tn_simfunc"}, fired());
}

TEST_F(SimStep, TimePerIterationSetsTheLimitFromActiveConstraints)
{
    Chain arm("arm", 2);
    for (const char* name : {"a", "b", "c", "d"})
        pointGoal(name, arm.out[1], arm.joints[0], 10, 10, 0);
    // Four goals less one inactive leave three, and 3 x 10 gives the limit of 30.
    static_cast<tnConstraint*>(env->getConstraints()->data)->setActive(0);
    tnSim::setTimePerIter(10);
    EXPECT_EQ(30, tnSim::getTimeLimit());
    // Overwritten by the next tick, which derives 30 again; with a time per iteration of 0, the
    // 100 stays.
    tnSim::setTimeLimit(100);
    tnSim::advance();
    EXPECT_EQ(30, tnSim::getTimeLimit());
    tnSim::setTimePerIter(0);
    tnSim::setTimeLimit(100);
    tnSim::advance();
    EXPECT_EQ(100, tnSim::getTimeLimit());
}

// A human whose figure the solver keeps moving: each solve stops after one iteration (so that
// its set stays out of date) and its line search shifts the figure by 2 cm.
class Drifter : public tnHumanImp {};

int solves = 0;
// The data is the figure to move, so the binding must pass a tnFigure.
int drift(void* figure, tnCallback*)
{
    solves++;
    gMatrix m;
    GetFigureLocation(static_cast<tnFigure*>(figure), &m);
    m.m[3][0] += 2.0f;
    SetFigureLocation(static_cast<tnFigure*>(figure), &m);
    return 1;
}

class BalancePasses : public SimStep {
protected:
    void SetUp() override
    {
        SimStep::SetUp();
        arm = std::make_unique<Chain>("walker", 3);
        arm->figure->setHuman(new Drifter);
        gList::append(&env->humans, arm->figure);
        pointGoal("reach", arm->out[2], arm->joints[0], 0, 25, 0);
        tnSim::bindCallback("tn_var_metric_search", "drift", drift, arm->figure);
        tnSim::setMaxIters(1);
        tn.motionSystemOn = 1;
    }

    std::unique_ptr<Chain> arm;
};

TEST_F(BalancePasses, AFrameSolvesUpToBalanceIterationsPlusOneWhileTheCentreMoves)
{
    listen("motion_post_advance");
    listen("motion_post_generate");
    EXPECT_EQ(1, tnSim::advance());
    EXPECT_EQ(6, solves);
    EXPECT_EQ(1, tn.currentTime);
    EXPECT_EQ((std::vector<std::string>{"motion_post_advance", "motion_post_generate"}), fired());
    EXPECT_EQ(0, tn.motionSystemOn) << "no motion is left";
}

TEST_F(BalancePasses, LimitsDuringAnimationSolveOnce)
{
    // The figure still drifts here, so a single solve shows that this setting ends the repeats.
    tnSim::setUseLimitsDuringAnim(1);
    tnSim::keepMotionSysOn(1);
    tnSim::advance();
    EXPECT_EQ(1, solves);
    EXPECT_EQ(1, tn.motionSystemOn);
}

TEST_F(BalancePasses, ASettledCentreEndsTheLoop)
{
    // The drift is replaced by a callback that only counts: with the figure no longer shifted, the
    // first solve is also the last.
    tnSim::unbindCallback(tnSim::findCallback("tn_var_metric_search", "drift", arm->figure));
    tnSim::bindCallback("tn_var_metric_search", "count", [](void*, tnCallback*) {
        solves++;
        return 1;
    }, nullptr);
    tnSim::advance();
    EXPECT_EQ(1, solves);
}

}  // namespace
