// Every public call that can reach a placement, made on a standing and on a seated human whose
// figure hangs from nothing: none touches freed memory and each answers as a failure once its
// placement destroyed the figure. Each row runs in a child, so that one reaching freed memory
// fails alone under the sanitizers.
#include <cstdlib>
#include <functional>

#include "human/GoingFigureCalls.h"
#include "support/StandingHuman.h"

// Each stance is a test of its own, so that the two run side by side.
class GoingFigureCallsTest : public StandingHumanTest, public testing::WithParamInterface<going::Stance> {
protected:
    void runAll(const std::vector<going::Call>& calls)
    {
        ASSERT_FALSE(calls.empty());
        const going::Stance stance = GetParam();
        for (const going::Call& c : calls) {
            SCOPED_TRACE(c.what + (stance == going::Stance::Seated ? " (seated)" : " (standing)"));
            // _Exit: the child's leak check at exit would cost more than the call.
            EXPECT_EXIT(
                {
                    if (stance == going::Stance::Seated && !human->setSupport(tnHuman::SEATED))
                        std::_Exit(2);
                    if (c.before)
                        c.before(human, stance);
                    figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
                    std::_Exit(c.call(human, stance) ? 0 : 1);
                },
                testing::ExitedWithCode(0), "");
        }
    }
};

TEST_P(GoingFigureCallsTest, HumanCallsOnAFigureCutLooseStopOrAnswerAsTheyMust)
{
    runAll(going::humanCalls());
}

TEST_P(GoingFigureCallsTest, MotionCallsOnAFigureCutLooseStopOrAnswerAsTheyMust)
{
    runAll(going::motionCalls());
}

INSTANTIATE_TEST_SUITE_P(Stances, GoingFigureCallsTest,
                         testing::Values(going::Stance::Standing, going::Stance::Seated),
                         [](const testing::TestParamInfo<going::Stance>& info) {
                             return info.param == going::Stance::Seated ? "Seated" : "Standing";
                         });

// A human made without its behaviour constraints, then cut loose: making them stands it on its
// toes, which re-roots the figure hanging from nothing, and the figure goes with the human.
class ConstraintsOnAFigureCutLooseTest : public TestHumanTest {};

TEST_F(ConstraintsOnAFigureCutLooseTest, MakingThemAnswersNoHuman)
{
    const std::pair<const char*, std::function<bool(tnFigureImp*)>> calls[] = {
        {"InitHumanFigureConstraints", [](tnFigureImp* f) { return InitHumanFigureConstraints(f) == nullptr; }},
        {"SetFigureSupport", [](tnFigureImp* f) { return SetFigureSupport(f, tnHuman::SEATED) == 0; }},
        {"tnHuman::initHuman", [](tnFigureImp* f) { return tnHuman::initHuman(f) == nullptr; }},
    };
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        EXPECT_EXIT(
            {
                if (!InitHumanFigure(figure))
                    std::_Exit(2);
                figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
                std::_Exit(call(figure) && env->findFigure("human") == nullptr ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}
