// A human whose figure is cut, joined or re-hung: its trunk chain, shoulder groups and parts follow
// the figure as reading the written scene makes them, and its behaviour constraints go with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gList.h"
#include "support/SceneRoundTrip.h"
#include "support/TestHuman.h"
#include "tnConstraint.h"
#include "tnFileWriters.h"
#include "tnFigureFunctions.h"
#include "tnGroupJoints.h"
#include "tnHumanImp.h"
#include "tnNames.h"
#include "tnSpine.h"

namespace {

class HumanEditTest : public TestHumanTest, public SceneRoundTrip {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        InitHumanParseTab();  // the human statements its file holds
        human = static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure));
        ASSERT_NE(nullptr, human);
    }

    // The group the shoulder's joint is driven by, and the one of its name.
    tnGroupJoints* groupOf(const char* shoulder) { return joint(shoulder)->getGroup(); }
    tnGroupJoints* named(const char* shoulder)
    {
        return FindJointGroup(figure->getGroups(), shoulder);
    }

    static int behaviourConstraints()
    {
        int n = 0;
        for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
            n += c->isBehavior() ? 1 : 0;
        return n;
    }

    // Cuts the upper body off at the trunk and joins it on again with a rigid joint.
    void splitAndJoinTheTrunk()
    {
        tnSite* below = site("vertebra_9.top");
        tnSite* above = site("vertebra_10.base");
        auto* upper = static_cast<tnFigureImp*>(tnFigure::editSplit(joint("spine_10")));
        ASSERT_NE(nullptr, upper);
        EXPECT_EQ(nullptr, upper->getHuman());
        ASSERT_NE(nullptr, tnJoint::createBetweenSites(below, above));
        ASSERT_EQ(figure, joint("left_shoulder")->getFigure());
    }

    // The chain the spine model holds, as joint names.
    std::vector<std::string> chain() const
    {
        std::vector<std::string> names;
        for (const tnHandle<tnJointImp>& j : human->getSpine()->joints)
            names.push_back(j.get() ? j.get()->getName() : "(gone)");
        return names;
    }

    tnHumanImp* human = nullptr;
};

// Cut off the upper body at the trunk and joined on again: the shoulder joints left their groups
// with the part that went, and are grouped again as a human read back groups them.
TEST_F(HumanEditTest, TrunkSplitOffAndJoinedAgainGroupsTheShouldersAgain)
{
    ASSERT_EQ(1, human->setSupport(tnHuman::LEFT_FOOT));  // hung from its left toes
    const float heel = human->getFootBalanceOffset(0)[2];
    const float leg = human->getLegLength();
    splitAndJoinTheTrunk();
    // Measured as creation measures them, from the lower torso, though the human hangs from its toes.
    EXPECT_FLOAT_EQ(heel, human->getFootBalanceOffset(0)[2]);
    EXPECT_FLOAT_EQ(leg, human->getLegLength());
    for (const char* shoulder : {"left_shoulder", "right_shoulder"}) {
        SCOPED_TRACE(shoulder);
        ASSERT_NE(nullptr, named(shoulder));
        EXPECT_EQ(named(shoulder), groupOf(shoulder));
        EXPECT_EQ(2, named(shoulder)->getMemberCount());
    }
    // The rigid joint the join makes takes the cut joint's place: one joint fewer in the trunk.
    EXPECT_EQ(17, human->getSpine()->jointCount);
    EXPECT_EQ(16, human->getSpine()->group.get()->getMemberCount());
    expectReadsBackAsWritten();
}

// A shoulder group and the trunk's group renamed stay the human's: refilled in their places, they
// are written under the names reading makes them by, in the order it makes them.
TEST_F(HumanEditTest, RenamedGroupsStayTheHumansThroughAnEdit)
{
    tnGroupJoints* left = named("left_shoulder");
    tnGroupJoints* trunk = human->getSpine()->group.get();
    ASSERT_NE(nullptr, left);
    ASSERT_NE(nullptr, trunk);
    left->setName("renamed");
    trunk->setName("bent");
    splitAndJoinTheTrunk();
    EXPECT_EQ(left, groupOf("left_shoulder"));
    EXPECT_EQ(trunk, human->getSpine()->group.get());
    EXPECT_EQ(nullptr, named("left_shoulder"));
    EXPECT_EQ(nullptr, FindJointGroup(figure->getGroups(), "spine"));
    expectReadsBackAsWritten();
}

// The neck hung from a finger: the trunk now runs through the arm and starts at the left shoulder,
// which the spine model takes from its group, as it does when the figure is read.
TEST_F(HumanEditTest, ANeckHungFromAFingerRunsTheTrunkThroughTheArm)
{
    ASSERT_NE(nullptr, tnJoint::createBetweenSites(site("left_finger31.tip"), site("neck.base")));
    const std::vector<std::string> names = chain();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ("left_shoulder", names.front());
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "spine_15"));
    EXPECT_EQ(nullptr, groupOf("left_shoulder"));
    EXPECT_EQ(named("right_shoulder"), groupOf("right_shoulder"));
    expectReadsBackAsWritten();
}

// A trunk joint deleted leaves no way from the neck down to the waist: the spine model has nothing
// to hold, so the figure is no human as its file reads, and is written as a plain one.
TEST_F(HumanEditTest, ATrunkCutInTwoIsWrittenAsAPlainFigure)
{
    const float far[3] = {11.0f, -5.4f, 0.0f};  // well beyond the joint's limits
    SetJointAngles(joint("spine_2"), far, 0);
    ASSERT_EQ(1, tnJoint::destroy(joint("spine_6")));
    EXPECT_FALSE(tnHumanImp::canCreate(figure));
    messages.clear();
    std::string first, second;
    readBack(first, second);  // a figure in two pieces does not verify
    EXPECT_EQ(first, second);
    for (const std::string& error : errors())
        EXPECT_EQ(std::string::npos, error.find("do not lie in its chain")) << error;
    tnFigureImp* read = static_cast<tnFigureImp*>(env->findFigure("human"));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(nullptr, read->getHuman());
}

// A human joined below a plain figure goes, and the figure becomes a human of its own: the old
// human's behaviour constraints go with it instead of driving the figure beside the new ones.
TEST_F(HumanEditTest, AHumanMergedIntoAPlainFigureTakesItsBehaviourConstraintsAlong)
{
    const int made = behaviourConstraints();
    ASSERT_LT(0, made);
    auto* box = static_cast<tnFigureImp*>(CreateFigure(nullptr, "box"));
    ASSERT_NE(nullptr, tnJoint::createBetweenSites(box->getRoot(), site("lower_torso.proximal")));
    ASSERT_NE(nullptr, box->getHuman());
    EXPECT_EQ(made, behaviourConstraints());
    expectReadsBackAsWritten();
    EXPECT_EQ(made, behaviourConstraints());
}

// A human hung from its toes whose trunk is cut, written to a file of its own, with or without its
// head sight: reading the scene tries to make a human of the figure, which roots it at its lower
// torso, gives it a head sight it lacks and, failing, undoes both. The figure is then still what its
// file holds, and reads back as a reference to the file.
class CutHumanInItsOwnFile : public HumanEditTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CutHumanInItsOwnFile, ReadsBackAsAReferenceToIt)
{
    const bool sightLost = GetParam();
    ASSERT_EQ(1, human->setSupport(tnHuman::LEFT_FOOT));
    ASSERT_EQ(1, tnJoint::destroy(joint("spine_2")));
    if (sightLost) {
        ASSERT_EQ(1, DeleteSite(site("bottom_head.sight")));
    }
    ScratchDir files;
    ASSERT_EQ(1, WriteFigureFile(figure, (files.path() + "/cut.fig").c_str(), 1, 0, nullptr, 0));
    std::string first, second;
    readBack(first, second);  // a figure in two pieces does not verify
    EXPECT_NE(std::string::npos, first.find("figure [\"")) << first;
    EXPECT_EQ(first, second);
    auto* read = static_cast<tnFigureImp*>(env->findFigure("human"));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(nullptr, read->getHuman());
    EXPECT_EQ(0, read->getModified());
    EXPECT_EQ("human.left_toes.distal", std::string(read->getRoot()->getFullName()));
    EXPECT_EQ(sightLost, read->findSite("human.bottom_head.sight") == nullptr);
}

INSTANTIATE_TEST_SUITE_P(HeadSight, CutHumanInItsOwnFile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Lost" : "Kept";
                         });

}  // namespace
