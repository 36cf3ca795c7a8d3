// A human's controls written and read back into an emptied scene: the lines that set one control
// must not undo another that an earlier line set.
#include <gtest/gtest.h>

#include <string>

#include "support/SceneRoundTrip.h"
#include "support/TestHuman.h"
#include "tnGroupJoints.h"
#include "tnHumanImp.h"
#include "tnSpine.h"

namespace {

class BehaviorRoundTripTest : public TestHumanTest, public SceneRoundTrip {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        InitHumanParseTab();  // the human statements its file holds
        human = static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure));
        ASSERT_NE(nullptr, human);
    }

    // Writes, reads back and writes again; the human read back.
    tnHumanImp* readBackHuman(std::string& first, std::string& second)
    {
        EXPECT_EQ(1, readBack(first, second));
        tnFigureImp* back = tnFigureImp::find(env->getFigures(), "human");
        return back ? dynamic_cast<tnHumanImp*>(back->getHuman()) : nullptr;
    }

    tnHumanImp* human = nullptr;
};

}  // namespace

// An arm held from the waist holds the torso's orientation when its line is read, which starts the
// spine group from zero: the group's bend still reads back.
TEST_F(BehaviorRoundTripTest, SpineBendSurvivesAnArmHeldFromTheWaist)
{
    ASSERT_NE(nullptr, human->setArmControl(tnHuman::LEFT, tnHuman::ARM_HOLD_REL_OBJECT,
                                            tnHuman::ARM_WAIST, segment("lower_torso"), nullptr));
    tnGroupJoints* spine = human->getSpine()->group.get();
    ASSERT_NE(nullptr, spine);
    const float bend[3] = {0.2f, -0.17f, 0.13f};
    ASSERT_EQ(1, SetGroupPara(spine, bend));
    std::string first, second;
    tnHumanImp* back = readBackHuman(first, second);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(tnHuman::ARM_HOLD_REL_OBJECT, back->getArmControlType(tnHuman::LEFT));
    EXPECT_EQ(tnHuman::ARM_WAIST, back->getArmControlBase(tnHuman::LEFT));
    tnGroupJoints* again = back->getSpine()->group.get();
    ASSERT_NE(nullptr, again);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(bend[k], again->getParameters()[k]) << k << "\n" << first;
    EXPECT_EQ(first, second);
}

// Centring the torso releases its control when read; a control set after the centring stays.
TEST_F(BehaviorRoundTripTest, TorsoControlSetAfterCentringStays)
{
    struct Case {
        tnHuman::torsoCtrlType control;
        int centered;
    };
    for (const Case& c : {Case{tnHuman::TORSO_HOLD_ORIENTATION, 1}, Case{tnHuman::TORSO_KEEP_VERTICAL, 1},
                          Case{tnHuman::TORSO_HOLD_ORIENTATION, 0}}) {
        tnFigureImp* now = tnFigureImp::find(env->getFigures(), "human");
        ASSERT_NE(nullptr, now);
        auto* made = dynamic_cast<tnHumanImp*>(now->getHuman());
        ASSERT_NE(nullptr, made);
        made->setTorsoCentered(c.centered);
        ASSERT_EQ(1, made->setTorsoControl(c.control));
        ASSERT_EQ(c.centered, made->getTorsoCentered());
        std::string first, second;
        tnHumanImp* back = readBackHuman(first, second);
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(c.control, back->getTorsoControlType()) << first;
        EXPECT_EQ(c.centered, back->getTorsoCentered()) << first;
        EXPECT_EQ(first, second);
    }
}

// A torso resistance that whole percent would round reads back as it was.
TEST_F(BehaviorRoundTripTest, TorsoResistanceReadsBackExactly)
{
    ASSERT_EQ(1, human->setTorsoSpineParams(2, 15, 5, 10, 63.497f, 1));
    const float fraction = human->getSpine()->resistance;
    std::string first, second;
    tnHumanImp* back = readBackHuman(first, second);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(fraction, back->getSpine()->resistance) << first;
    EXPECT_EQ(first, second);
}
