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
        tick();
    }

    static void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            tnSim::advance();
    }

    tnHumanImp* human = nullptr;
};
