// Motions of a human whose figure hangs from nothing: the first placement they reach destroys the
// figure with its human and its motions, and the calls that reached it stop there and answer as a
// failure instead of going on with what went. Each case runs in a child, so that one reaching freed
// memory fails alone under the sanitizers.
#include <cstdlib>
#include <functional>

#include "support/StandingHuman.h"
#include "tnHumanFootMotion.h"
#include "tnMotionGroup.h"

class MotionsOfAGoingFigureTest : public StandingHumanTest {
protected:
    tnHumanFootMotion* footMotion()
    {
        auto* m = static_cast<tnHumanFootMotion*>(tnMotion::create(41, "step", figure));
        EXPECT_NE(nullptr, m);
        return m;
    }
};

TEST_F(MotionsOfAGoingFigureTest, AFootMotionRetimedOrGivenParametersStopsWhenItsFigureGoes)
{
    struct Case {
        const char* what;
        std::function<bool(tnHumanFootMotion*)> call;  // true when it answered as it must
    };
    const Case cases[] = {
        {"updatetime",
         [](tnHumanFootMotion* m) {
             m->updatetime();
             return true;
         }},
        {"the default group's updatetime",
         [](tnHumanFootMotion*) {
             defaultms->getGroupMotion()->updatetime();
             return true;
         }},
        {"setParams", [](tnHumanFootMotion* m) { return m->setParams(0, gMatrix()) == 0; }},
        {"init", [](tnHumanFootMotion* m) { return m->init() == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                tnHumanFootMotion* m = footMotion();
                defaultms->add(m);  // a member the group re-times, not yet initialised
                figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
                const bool answered = c.call(m);
                std::exit(answered && env->findFigure("human") == nullptr ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}
