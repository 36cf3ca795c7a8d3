// Human motions whose own constraint or whose reference segment is deleted while they are on the
// timeline: the motion makes a new constraint, or drops the reference and keeps its goal.
#include <string>

#include "support/HumanMotionScene.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnHumanArmMotion.h"
#include "tnHumanPelvisMotion.h"
#include "tnRotation.h"
#include "tnSegment.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

bool anyContains(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos)
            return true;
    return false;
}

gMatrix segmentGlobalOf(tnSegment* segment)
{
    gMatrix m;
    segment->getGlobal(m);
    return m;
}

}  // namespace

class HumanMotionLifetimeTest : public HumanMotionTest {};

// The reference belongs to another figure, which goes in the middle of the motion.
TEST_F(HumanMotionLifetimeTest, ArmMotionDropsADeletedReferenceKeepingTheGoalWhereItLastWas)
{
    auto* other = new tnFigureImp("other");
    auto* reference = new tnSegmentImp("box", other);
    auto* root = new tnSiteImp("proximal", reference);
    other->setRoot(root);
    const std::string text = std::string("(\"left\",\"palm\",(site)") +
                             human->getPalmSite(0)->getFullName() + ",trans(5cm,6cm,7cm)," +
                             "\"yes\",(segment)" + reference->getFullName() + ",2.0,0);";
    auto* arm = make<tnHumanArmMotion>(tnHumanMotion::ARM, "follower");
    arm->parse(text.c_str());
    ASSERT_EQ(reference, arm->getReference());
    arm->setStartTime(0);
    arm->setDuration(4);
    gMatrix goal;
    arm->getGoal(&goal);
    gMatrix offset = goal;
    gMatrix inverse = segmentGlobalOf(reference);
    inverse.inverse();
    offset.mult(inverse);

    // The reference turns, the hand's goal turns with it, then the reference goes.
    gMatrix turned;
    xyztomatrix(turned.m, 0.3f, 0.5f, 0.0f);
    turned.setTranslation(gVector(10.0f, 0.0f, -4.0f));
    other->setLocation(&turned);
    gMatrix ride = offset;
    ride.mult(segmentGlobalOf(reference));
    arm->preaction();
    arm->apply(1);
    DeleteFigure(other);
    messages.clear();
    arm->apply(2);
    arm->apply(3);

    EXPECT_EQ(nullptr, arm->getReference());
    EXPECT_TRUE(anyContains(messages.warnings(), "reference segment was deleted"));
    gMatrix kept;
    arm->getGoal(&kept);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ride.m[r][c], kept.m[r][c], 1e-4f) << r << "," << c;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(goal.m[3][c], kept.m[3][c], 1e-4f);
    arm->postaction();
    EXPECT_NE(std::string::npos, std::string(arm->serialize()).find("\"no\""));
}

// A motion's own constraint deleted through the ordinary call is made again at the next frame.
TEST_F(HumanMotionLifetimeTest, DeletedOwnConstraintIsMadeAgain)
{
    auto* pelvis = make<tnHumanPelvisMotion>(tnHumanMotion::PELVIS);
    ASSERT_NE(nullptr, pelvis);
    pelvis->setParams(gMatrix());
    pelvis->setStartTime(0);
    pelvis->setDuration(4);
    auto* arm = make<tnHumanArmMotion>(tnHumanMotion::ARM, "a");
    gMatrix goal;
    human->getPalmSite(0)->getGlobal(goal);
    arm->setParams(0, 0, 1, nullptr, goal);
    arm->setStartTime(0);
    arm->setDuration(4);
    ASSERT_NE(nullptr, pelvis->getConstraint());
    ASSERT_NE(nullptr, arm->getConstraint());
    DeleteConstraint(pelvis->getConstraint());
    DeleteConstraint(arm->getConstraint());
    run(pelvis);
    run(arm);
    EXPECT_NE(nullptr, pelvis->getConstraint());
    EXPECT_NE(nullptr, arm->getConstraint());
    EXPECT_TRUE(anyContains(messages.warnings(), "its constraint was deleted"));
}
