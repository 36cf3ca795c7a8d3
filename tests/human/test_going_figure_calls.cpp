// Every public call that can reach a placement, made on a standing and on a seated human whose
// figure hangs from nothing: none touches freed memory and each answers as a failure once its
// placement destroyed the figure. Each row runs in a child, so that one reaching freed memory
// fails alone under the sanitizers.
#include <cstdlib>

#include "human/GoingFigureCalls.h"
#include "support/StandingHuman.h"

class GoingFigureCallsTest : public StandingHumanTest {
protected:
    void runAll(const std::vector<going::Call>& calls)
    {
        ASSERT_FALSE(calls.empty());
        for (going::Stance stance : {going::Stance::Standing, going::Stance::Seated}) {
            for (const going::Call& c : calls) {
                SCOPED_TRACE(c.what + (stance == going::Stance::Seated ? " (seated)" : " (standing)"));
                EXPECT_EXIT(
                    {
                        if (stance == going::Stance::Seated && !human->setSupport(tnHuman::SEATED))
                            std::exit(2);
                        if (c.before)
                            c.before(human, stance);
                        figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
                        std::exit(c.call(human, stance) ? 0 : 1);
                    },
                    testing::ExitedWithCode(0), "");
            }
        }
    }
};

TEST_F(GoingFigureCallsTest, HumanCallsOnAFigureCutLooseStopOrAnswerAsTheyMust)
{
    runAll(going::humanCalls());
}

TEST_F(GoingFigureCallsTest, MotionCallsOnAFigureCutLooseStopOrAnswerAsTheyMust)
{
    runAll(going::motionCalls());
}
