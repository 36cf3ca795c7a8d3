// Walks of several steps read from text and played on the timeline as a host plays them, frame by
// frame: while a foot steps, the standing foot stays where it stands and the stepping foot follows
// its path.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/MotionHuman.h"
#include "support/ScratchDir.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnHumanStepMotion.h"
#include "tnMatrix.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnSite.h"
#include "tnTimeline.h"

namespace {

constexpr int START_EVERY = 12;  // frames; each step lasts 10
constexpr float STANDS = 0.5f;   // cm the standing foot may give
constexpr float ON_PATH = 1.0f;  // cm the stepping foot may be off its path

struct Step {
    const char* side;
    float x, z;  // where the foot goes, turned to face +x
};

using Walk = std::vector<Step>;

void PrintTo(const Step& step, std::ostream* out)
{
    *out << step.side << " to (" << step.x << "," << step.z << ")";
}

class StepWalk : public ::testing::TestWithParam<Walk> {
protected:
    void SetUp() override
    {
        startUp();
        files = std::make_unique<ScriptFileFinding>();
        tn.timeline = new tnTimeline;
        InitChannelParseTab();
        InitMotionParseTab();
        InitHumanParseTab();
        tnMotion::Init();
    }

    // The test human balancing between its feet, and a step motion for each step.
    void load(const Walk& steps)
    {
        std::string text = "include [\"" + std::string(TARN_TEST_DATA) + "/human/human.fig\"];\n"
                           "figure human { behavior = (\"balance\", \"follow feet\", 0.5, 0); }\n";
        for (size_t i = 0; i < steps.size(); i++) {
            char motion[300];
            std::snprintf(motion, sizeof motion,
                          "motion s%zu { figure = (figure)human; type = \"human_step\"; "
                          "starttime = %zu; duration = 10; data = (\"%s\", "
                          "xyz(0deg,90deg,0deg)*trans(%gcm,0cm,%gcm), 5, 0.3, 1); }\n",
                          i, i * START_EVERY, steps[i].side, steps[i].x, steps[i].z);
            text += motion;
        }
        ASSERT_EQ(1, env->load(dir.write("walk.env", text).c_str()));
        figure = tnFigureImp::find(env->getFigures(), "human");
        ASSERT_NE(nullptr, figure);
        for (size_t i = 0; i < steps.size(); i++) {
            const std::string name = "s" + std::to_string(i);
            for (tnMotion* m : tn.timeline->getMotions())
                if (name == m->getName())
                    motions.push_back(dynamic_cast<tnHumanStepMotion*>(m));
            ASSERT_EQ(i + 1, motions.size());
            ASSERT_NE(nullptr, motions.back());
        }
    }

    gVector toes(const char* side)
    {
        gMatrix m;
        figure->findSite(("human." + std::string(side) + "_foot.toes").c_str())->getGlobal(m);
        return m.getTranslation();
    }

    // The stepping foot's distance from the point of its path it is held to now.
    static float offPath(tnHumanStepMotion* step)
    {
        gMatrix goal, end;
        step->getConstraint()->getGoalTransform(&goal);
        step->getConstraint()->getEndEffectorTransform(&end);
        return (goal.getTranslation() - end.getTranslation()).mag();
    }

    std::unique_ptr<ScriptFileFinding> files;
    ScratchDir dir;
    tnFigureImp* figure = nullptr;
    std::vector<tnHumanStepMotion*> motions;
};

TEST_P(StepWalk, StandingFootStaysAndSteppingFootFollowsItsPath)
{
    const Walk& steps = GetParam();
    load(steps);
    tnSim::setTimeLimit(0);
    tn.timeline->execute(0);
    for (size_t i = 0; i < steps.size(); i++) {
        const char* standing = std::string(steps[i].side) == "left" ? "right" : "left";
        gVector stood;
        for (int f = 0; f <= 10; f++) {
            tnSim::advance();
            ASSERT_EQ(static_cast<long>(i * START_EVERY + f), tn.currentTime);
            if (f == 0)
                stood = toes(standing);
            EXPECT_LT((toes(standing) - stood).mag(), STANDS)
                << "step " << i << ", frame " << tn.currentTime << ": the " << standing
                << " foot moved";
            EXPECT_LT(offPath(motions[i]), ON_PATH)
                << "step " << i << ", frame " << tn.currentTime << ": the " << steps[i].side
                << " foot off its path";
        }
        for (int f = 11; f < START_EVERY && i + 1 < steps.size(); f++)
            tnSim::advance();
    }
}

// Strides of 30 cm from the feet side by side, then 60 cm; the first step by either foot.
INSTANTIATE_TEST_SUITE_P(
    Walks, StepWalk,
    ::testing::Values(Walk{{"left", 48, -9}, {"right", 78, 9}},
                      Walk{{"left", 48, -9}, {"right", 78, 9}, {"left", 108, -9}, {"right", 138, 9}},
                      Walk{{"right", 48, 9}, {"left", 78, -9}, {"right", 108, 9}}));

}  // namespace
