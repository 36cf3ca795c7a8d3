/*
 * Checks the global record tn through the static functions of tnGlobal: the values setStartValues
 * puts in it, the counter behind setTimestamp and getTimestamp, the timeline pointer, the
 * installed-file list and the cached directory cwd. The tests share one tn and do not restore it,
 * so AllZeroBeforeStartUp holds only if nothing in the process has written to the record yet. The
 * later tests that depend on the record's contents call setStartValues first, after which their
 * order no longer matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tnFindfile.h"
#include "tnGlobal.h"

namespace {

// Fills every field with a value that start-up must overwrite.
void scribble()
{
    tn.motionSystemOn = 1;
    tn.simulationMode = 7;
    tn.steppingActive = 1;
    tn.playbackOn = 1;
    tn.currentTime = 99;
    tn.timeLimit = 5;
    tn.stepFactor = 3.0f;
    tn.passTotal = 4.5f;
    tn.constraintSolver = 0;
    tn.goalScale = 1.0f;
    // Any non-null address will do, since the tests only compare this pointer and never follow it.
    tn.timeline = reinterpret_cast<tnTimeline*>(&tn);
    tn.timestamp = 1234;
}

TEST(GlobalRecord, AllZeroBeforeStartUp)
{
    EXPECT_EQ(tn.simulationMode, 0);
    EXPECT_EQ(tn.timeLimit, 0);
    EXPECT_EQ(tn.stepFactor, 0.0f);
    EXPECT_EQ(tn.constraintSolver, 0);
    EXPECT_EQ(tn.goalScale, 0.0f);
    EXPECT_EQ(tnGlobal::getTimestamp(), 0);
    EXPECT_EQ(tnGlobal::getTimeline(), nullptr);
}

TEST(GlobalRecord, StartUpZeroesThenSetsStartValues)
{
    scribble();
    tnGlobal::setStartValues();
    EXPECT_EQ(tn.motionSystemOn, 0);
    EXPECT_EQ(tn.simulationMode, 1);
    EXPECT_EQ(tn.steppingActive, 0);
    EXPECT_EQ(tn.playbackOn, 0);
    EXPECT_EQ(tn.currentTime, 0);
    EXPECT_EQ(tn.simFuncs, nullptr);
    EXPECT_EQ(tn.timeLimit, 30);
    EXPECT_FLOAT_EQ(tn.stepFactor, 0.1f);
    EXPECT_EQ(tn.passTotal, 0.0f);
    EXPECT_EQ(tn.constraintSolver, 1);
    EXPECT_FLOAT_EQ(tn.goalScale, 100.0f);
    EXPECT_EQ(tn.motions, nullptr);
    // The boot makes the timeline after the start values.
    EXPECT_EQ(tnGlobal::getTimeline(), nullptr);
    EXPECT_EQ(tnGlobal::getTimestamp(), 0);
}

TEST(GlobalRecord, TimestampsCountFromOneAfterStartUp)
{
    scribble();
    tnGlobal::setStartValues();
    // The counter is raised before it is returned, so a zeroed record gives 1 first; two calls
    // here and ten in the loop make 12.
    EXPECT_EQ(tnGlobal::setTimestamp(), 1);
    EXPECT_EQ(tnGlobal::setTimestamp(), 2);
    EXPECT_EQ(tnGlobal::getTimestamp(), 2);
    for (int i = 0; i < 10; i++)
        tnGlobal::setTimestamp();
    EXPECT_EQ(tnGlobal::getTimestamp(), 12);
    EXPECT_EQ(tn.timestamp, 12);
}

TEST(GlobalRecord, TimelineIsTheRecordsOwn)
{
    tnGlobal::setStartValues();
    tnTimeline* timeline = reinterpret_cast<tnTimeline*>(&tn);
    tn.timeline = timeline;
    EXPECT_EQ(tnGlobal::getTimeline(), timeline);
}

// Without the file-finding script module nothing is installed and every answer is 0 or empty.
TEST(GlobalRecord, InstallationListWithoutTheScriptModule)
{
    EXPECT_EQ(tnGlobal::addInstalledFile("/data/figures"), 0);
    EXPECT_EQ(tnGlobal::removeInstalledFile("/data/figures"), 0);
    char* paths[2] = {nullptr, nullptr};
    // The result is the number of slots filled, and each slot gets its own heap string, which the
    // caller must free.
    EXPECT_EQ(tnGlobal::getInstalledFiles(paths, 2), 2);
    for (char* path : paths) {
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, "");
        free(path);
    }
    EXPECT_EQ(tnGlobal::getInstalledFiles(paths, 0), 0);
}

TEST(GlobalRecord, ChangeCWDForgetsTheCachedDirectory)
{
    tnGlobal::changeCWD();
    EXPECT_EQ(cwd, nullptr);
    // A known non-null value, so that the second call has something to forget; the first also
    // shows that changeCWD accepts a null cwd.
    cwd = strdup("/home/someone");
    tnGlobal::changeCWD();
    EXPECT_EQ(cwd, nullptr);
}

}  // namespace
