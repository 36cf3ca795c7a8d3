/*
 * Checks that the tnSim settings hold the expected values at load and after
 * tnGlobal::setStartValues, and that their setters write to the place the getters read. Much of
 * that state is in the global record tn, the rest in variables such as keepOn and COMEpsilon, and
 * it outlives each test. Most tests therefore call setStartValues first, and the order of the
 * tests matters. Setting the current time is different: it goes through the timeline, which must
 * exist for the time to move.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tnFigure.h"
#include "tnGlobal.h"
#include "tnHuman.h"
#include "tnSim.h"
#include "tnTimeline.h"

namespace {

// Must run before anything in the process calls setStartValues or a setter. After start-up the
// time limit is 30 and the simulation mode 1, where this test expects 0 for both. GoogleTest runs
// the tests of a suite in the order they are defined unless told to shuffle, so keep this one
// first.
TEST(SimSettings, LoadValues)
{
    EXPECT_EQ(tnSim::getMaxIters(), 0);
    EXPECT_EQ(tnSim::getTimePerIter(), 0);
    EXPECT_EQ(tnSim::getUseLimitsDuringAnim(), 0);
    EXPECT_EQ(tnSim::getOptimizeSetRoot(), 0);
    EXPECT_EQ(tnSim::getOptimizeTamselSearch(), tnSim::SEARCH_NONE);
    EXPECT_EQ(tnSim::keepMotionSysOn(), 0);
    EXPECT_EQ(tnSim::getHumanBehaviors(), 1);
    EXPECT_FLOAT_EQ(tnSim::getFigureCOMEpsilon(), 1.0f);
    // The record's settings wait for start-up.
    EXPECT_EQ(tnSim::getSimulationMode(), 0);
    EXPECT_EQ(tnSim::getTimeLimit(), 0);
}

// The current frame is set through the global timeline, which tells its listeners; the second
// argument changes nothing.
TEST(SimSettings, SetCurrentTimeMovesTheTimeline)
{
    tnGlobal::setStartValues();
    tnSim::SetCurrentTime(9, 1);  // no timeline yet: nothing to move
    EXPECT_EQ(tnSim::getCurrentTime(), 0);
    tn.timeline = new tnTimeline;
    // Static so that the lambda can count without a capture; only a captureless lambda converts to
    // the plain function pointer that the + asks for.
    static int told = 0;
    tnSim::bindCallback("tnTimeline::setTime", "count", +[](void*, tnCallback*) { return ++told; },
                        nullptr);
    // The frames go back as well as forward, from 12 to 5 and then to 40, and the second argument
    // varies without effect.
    const struct {
        long frame;
        int ignored;
    } rows[] = {{12, 0}, {5, 1}, {40, -7}};
    for (const auto& row : rows) {
        tnSim::SetCurrentTime(row.frame, row.ignored);
        EXPECT_EQ(tnSim::getCurrentTime(), row.frame);
        EXPECT_EQ(tn.timeline->getTime(), row.frame);
    }
    // One call for each row. The earlier move to frame 9 came before the callback was bound and
    // had no timeline, so it adds nothing.
    EXPECT_EQ(told, 3);
    delete tn.timeline;
    // The record outlives the test, so the pointer is cleared to keep later code from reaching the
    // deleted timeline.
    tn.timeline = nullptr;
}

TEST(SimSettings, DefaultsAfterStartUp)
{
    tnGlobal::setStartValues();
    EXPECT_EQ(tnSim::getTimeLimit(), 30);
    EXPECT_FLOAT_EQ(tnSim::getStepFactor(), 0.1f);
    EXPECT_EQ(tnSim::getConstraintSolver(), 1);
    EXPECT_EQ(tnSim::getSimulationMode(), 1);
    EXPECT_EQ(tnSim::getHumanBehaviors(), 1);
    EXPECT_EQ(tnSim::getCurrentTime(), 0);
    EXPECT_EQ(tnSim::getMaxIters(), 0);
    EXPECT_EQ(tnSim::getTimePerIter(), 0);
    EXPECT_EQ(tnSim::getUseLimitsDuringAnim(), 0);
    EXPECT_EQ(tnSim::getOptimizeSetRoot(), 0);
    EXPECT_EQ(tnSim::getOptimizeTamselSearch(), tnSim::SEARCH_NONE);
}

// Each integer setting is stored as given, into the place the rest of the library reads.
TEST(SimSettings, IntegerSettersStoreAsGiven)
{
    // Holds a setter and getter with the variable behind them. A null store means that only the
    // getter is checked.
    struct Row {
        const char* name;
        void (*set)(int);
        int (*get)();
        const int* store;
    };
    // keepMotionSysOn is one overloaded name for both setting and reading; the types of the two
    // fields pick the right overload.
    const Row rows[] = {
        {"time limit", tnSim::setTimeLimit, tnSim::getTimeLimit, &tn.timeLimit},
        {"max iterations", tnSim::setMaxIters, tnSim::getMaxIters, &tnSim::maxIters},
        {"time per iteration", tnSim::setTimePerIter, tnSim::getTimePerIter, &tnSim::timePerIter},
        {"limits during animation", tnSim::setUseLimitsDuringAnim, tnSim::getUseLimitsDuringAnim,
         &tnSim::useLimitsDuringAnim},
        {"constraint solver", tnSim::setConstraintSolver, tnSim::getConstraintSolver,
         &tn.constraintSolver},
        {"human behaviours", tnSim::setHumanBehaviors, tnSim::getHumanBehaviors, &doHumanBehaviors},
        {"optimise set root", tnSim::setOptimizeSetRoot, tnSim::getOptimizeSetRoot, nullptr},
        {"simulation mode", tnSim::setSimulationMode, tnSim::getSimulationMode, &tn.simulationMode},
        {"keep motion system on", tnSim::keepMotionSysOn, tnSim::keepMotionSysOn, &keepOn},
    };
    tnGlobal::setStartValues();
    for (const Row& row : rows) {
        // 250 would expose a setting squeezed to 0 or 1, and -3 one clamped at zero. -3 is also
        // what each setting is left with, so tests of default values belong above this one.
        for (int value : {0, 1, 250, -3}) {
            row.set(value);
            EXPECT_EQ(row.get(), value) << row.name;
            if (row.store) {
                EXPECT_EQ(*row.store, value) << row.name;
            }
        }
    }
}

TEST(SimSettings, StepFactorAndSearchLevel)
{
    tnGlobal::setStartValues();
    tnSim::setStepFactor(0.25f);
    EXPECT_FLOAT_EQ(tnSim::getStepFactor(), 0.25f);
    EXPECT_FLOAT_EQ(tn.stepFactor, 0.25f);
    tnSim::setOptimizeTamselSearch(tnSim::SEARCH_FIGURES);
    EXPECT_EQ(tnSim::getOptimizeTamselSearch(), tnSim::SEARCH_FIGURES);
    // Pins the number behind the name, so adding or reordering levels before it fails here.
    EXPECT_EQ(static_cast<int>(tnSim::getOptimizeTamselSearch()), 3);
}

TEST(SimSettings, CurrentTimeReadsTheRecord)
{
    tnGlobal::setStartValues();
    // Writes the record directly, with no timeline involved, to show where the getter reads from.
    tn.currentTime = 42;
    EXPECT_EQ(tnSim::getCurrentTime(), 42);
}

TEST(SimSettings, FigureCOMEpsilonRefusesValuesOutsideZeroToOne)
{
    tnSim::setFigureCOMEpsilon(0.5f);
    ASSERT_FLOAT_EQ(COMEpsilon, 0.5f);
    // 1.0001 sits just past the upper end. NaN needs care: comparisons with it are false, so a
    // test for "below 0 or above 1" would accept it.
    for (float refused : {1.5f, -0.1f, 1.0001f, NAN, INFINITY}) {
        tnSim::setFigureCOMEpsilon(refused);
        EXPECT_FLOAT_EQ(tnSim::getFigureCOMEpsilon(), 0.5f) << refused;
    }
    // Both ends of the range are accepted. Finishing on 1 also puts back the value found at load.
    tnSim::setFigureCOMEpsilon(0.0f);
    EXPECT_EQ(tnSim::getFigureCOMEpsilon(), 0.0f);
    tnSim::setFigureCOMEpsilon(1.0f);
    EXPECT_EQ(COMEpsilon, 1.0f);
}

}  // namespace
