// Every public call that can reach a placement, made on a standing and on a seated human whose
// figure hangs from nothing: none touches freed memory and each answers as a failure once its
// placement destroyed the figure. Each row runs in a child, so that one reaching freed memory
// fails alone under the sanitizers.
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

#include "human/GoingFigureCalls.h"
#include "support/StandingHuman.h"

// Each stance and each quarter of the rows is a test of its own, so that they run side by side.
constexpr int kShards = 4;

class GoingFigureCallsTest : public StandingHumanTest,
                             public testing::WithParamInterface<std::tuple<going::Stance, int>> {
protected:
    void runAll(const std::vector<going::Call>& calls)
    {
        ASSERT_FALSE(calls.empty());
        const auto [stance, shard] = GetParam();
        for (size_t i = static_cast<size_t>(shard); i < calls.size(); i += kShards) {
            const going::Call& c = calls[i];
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
                         testing::Combine(testing::Values(going::Stance::Standing, going::Stance::Seated),
                                          testing::Range(0, kShards)),
                         [](const testing::TestParamInfo<std::tuple<going::Stance, int>>& info) {
                             const bool seated = std::get<0>(info.param) == going::Stance::Seated;
                             return std::string(seated ? "Seated" : "Standing") +
                                    std::to_string(std::get<1>(info.param));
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
