#pragma once
// The test human standing on its left foot under follow-feet balance, ticked once through the
// interactive step, with a timeline and the motion start-up so that steps can be taken.
#include "support/TestHuman.h"
#include "tnChannelSet.h"
#include "tnConstraint.h"
#include "tnMotion.h"
#include "tnSim.h"
#include "tnTimeline.h"

class StandingHumanTest : public TestHumanTest {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        tn.timeline = new tnTimeline;
        InitChannelParseTab();
        InitMotionParseTab();
        tnMotion::Init();
        human = static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure));
        ASSERT_NE(nullptr, human);
        human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
        tn.simulationMode = 1;
        // Each solve runs to its end: within the interactive time budget what a tick reaches would
        // hang on the machine's speed and load.
        tnSim::setTimeLimit(0);
        tick();
    }

    static void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            tnSim::advance();
    }

    tnHumanImp* human = nullptr;
};
