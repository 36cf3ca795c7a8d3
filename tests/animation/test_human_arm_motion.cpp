// Arm and arm-control motions on the test human: the hand's path to its goal, the wrist kept still,
// the hand controls switched and restored, and the data values written and read back.
#include <cmath>

#include "support/HumanMotionScene.h"
#include "tnConstraint.h"
#include "tnHumanArmMotion.h"
#include "tnJoint.h"
#include "tnSegment.h"
#include "tnTypeTable.h"

namespace {

// The angle (radians) of the rotation taking a's frame to b's.
float turnBetween(const gMatrix& a, const gMatrix& b)
{
    // For two rotations, the sum of the products of matching entries is the trace of the relative
    // rotation, which equals 1 + 2 cos(angle). Identical frames sum to 3, giving cosine 1 and
    // angle 0; a quarter turn sums to 1, giving cosine 0 and angle pi/2. This holds only while the
    // upper 3x3 parts carry no scale.
    float trace = 0.0f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            trace += a.m[r][c] * b.m[r][c];
    // Rounding can push the cosine slightly past 1 or -1, where acos returns NaN, so it is clamped
    // first.
    return std::acos(std::max(-1.0f, std::min(1.0f, (trace - 1.0f) / 2.0f)));
}

gMatrix goalFrom(const gMatrix& start)
{
    // The offsets are written after the turn, so the goal's position is start plus (20, -10, 6)
    // whatever the rotation did to the translation row. The quarter turn gives the orientation
    // checks a known total of pi/2.
    gMatrix goal = start.rotateAround(1, static_cast<float>(M_PI / 2));
    goal.m[3][0] = start.m[3][0] + 20.0f;
    goal.m[3][1] = start.m[3][1] - 10.0f;
    goal.m[3][2] = start.m[3][2] + 6.0f;
    return goal;
}

}  // namespace

class ArmMotionTest : public HumanMotionTest {
protected:
    // Makes an arm motion with a fixed goal and no reference segment, lasting 10 frames, so frame
    // 5 is its middle. Tests wanting another span set the duration again afterwards.
    tnHumanArmMotion* arm(int side, int option, const gMatrix& goal)
    {
        auto* m = make<tnHumanArmMotion>(tnHumanMotion::ARM);
        m->setParams(side, 0, option, nullptr, goal);
        m->setDuration(10);
        return m;
    }
    gMatrix palm(int side) { return globalOf(human->getPalmSite(side)); }
    static gMatrix globalOf(tnSite* s)
    {
        gMatrix m;
        s->getGlobal(m);
        return m;
    }
};

TEST_F(ArmMotionTest, AliasesAndSetParams)
{
    // Both alias words resolve to codes that differ from the type the motion reports: a motion
    // made with 10035 says it is ARM.
    EXPECT_EQ(10035, tnMotion::getMotionTypeTable()->findToken("hand"));
    EXPECT_EQ(36, tnMotion::getMotionTypeTable()->findToken("hand control"));
    auto* byAlias = make<tnHumanArmMotion>(10035);
    ASSERT_NE(nullptr, byAlias);
    EXPECT_EQ(tnHumanMotion::ARM, byAlias->getMotionType());
    EXPECT_FLOAT_EQ(2.0f, byAlias->getWeight());
    ASSERT_NE(nullptr, make<tnHumanArmControlMotion>(36));

    tnHumanArmMotion* m = arm(1, 1, gMatrix());
    EXPECT_EQ(1, m->isActive());
    EXPECT_EQ(human->getPalmSite(1), m->getEndSite());
    tnConstraint* c = m->getConstraint();
    ASSERT_NE(nullptr, c);
    EXPECT_TRUE(c->isMotion());
    // The motion is active as soon as its parameters are set, but its constraint stays off until
    // the motion runs.
    EXPECT_EQ(0, c->isActive());
    EXPECT_EQ(tnConstraint::align_frame, c->getOrientationType());
    EXPECT_EQ(tnConstraint::point_to_point, c->getPositionType());
    // A repeated init must keep the constraint already made; a second one would leave earlier
    // pointers to it stale.
    m->init();
    EXPECT_EQ(c, m->getConstraint());
    EXPECT_STREQ("right [1.0]", m->getDescription());
    // The return value is 1 for a null pointer and 0 when the goal is written out, so it can't be
    // read as a success flag.
    EXPECT_EQ(1, m->getGoal(nullptr));
    gMatrix out;
    EXPECT_EQ(0, m->getGoal(&out));
}

// Position runs with the velocity control (0: linear) while orientation accelerates (f squared).
TEST_F(ArmMotionTest, MiddleFrameHalfwayInPositionQuarterInOrientation)
{
    // The starting pose is read before preaction, so the expected values below rest on where the
    // hand was and not on anything the motion changes.
    const gMatrix start = palm(0);
    tnHumanArmMotion* m = arm(0, 1, goalFrom(start));
    m->preaction();
    m->apply(5);
    EXPECT_EQ(1, m->getConstraint()->isActive());
    gMatrix target;
    ASSERT_TRUE(m->getConstraint()->getGoalTransform(&target));
    const gMatrix goal = goalFrom(start);
    // Frame 5 of 10 gives f = 0.5, so the target should be offset from the start by (10, -5, 3),
    // half of (20, -10, 6).
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(0.5f * (start.m[3][c] + goal.m[3][c]), target.m[3][c], 1e-3f) << c;
    // Orientation uses f squared = 0.25 of the quarter turn: pi/8 done and 3 pi/8 left. Checking
    // both angles also shows the target lies on the direct arc between the two frames, since they
    // add up to pi/2.
    EXPECT_NEAR(M_PI / 8, turnBetween(start, target), 1e-3);
    EXPECT_NEAR(3 * M_PI / 8, turnBetween(target, goal), 1e-3);
    m->postaction();
    EXPECT_EQ(0, m->getConstraint()->isActive());
}

TEST_F(ArmMotionTest, WithoutWristFreezesTheWristOnlyDuringTheSpan)
{
    // The wrist is reached from the palm: the joint at the root site of the segment that carries
    // the palm site.
    tnJoint* wrist = human->getPalmSite(0)->getSegment()->getRootSite()->getRootJoint();
    ASSERT_NE(nullptr, wrist);
    for (int option : {0, 1, 2}) {
        tnHumanArmMotion* m = arm(0, option, palm(0));
        // Checked on each pass, so a freeze left behind by the previous option would show up here
        // before the next motion starts.
        EXPECT_EQ(0, wrist->getFrozen());
        m->preaction();
        // Only option 0 freezes the wrist; 1 and 2 leave it free. postaction has to release it in
        // the first case and change nothing in the others.
        EXPECT_EQ(option == 0 ? 1 : 0, wrist->getFrozen()) << option;
        m->apply(3);
        m->postaction();
        EXPECT_EQ(0, wrist->getFrozen()) << option;
    }
}

// Read back, the goal rides with the reference segment.
TEST_F(ArmMotionTest, WrittenAndReadBackFollowingItsReference)
{
    tnSegment* pelvis = segment("lower_torso");
    const gMatrix goal = goalFrom(palm(1));
    tnHumanArmMotion* m = arm(1, 0, goal);
    m->setDuration(4);
    m->setStartTime(0);
    auto* readBack = roundTrip(m);
    EXPECT_EQ(1, readBack->getSide());
    EXPECT_EQ(0, readBack->getGoalType());
    EXPECT_EQ(m->getEndSite(), readBack->getEndSite());
    // No reference was given to setParams, so none may appear after reading, and the goal must
    // come back unchanged as a full matrix.
    EXPECT_EQ(nullptr, readBack->getReference());
    gMatrix back;
    readBack->getGoal(&back);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(goal.m[r][c], back.m[r][c], 1e-3f);

    // The fields are side, goal type, end site, goal transform, wrist choice, reference segment,
    // weight and base. The last three are read back individually below.
    std::string withRef = std::string("(\"left\",\"palm\",(site)") +
                          human->getPalmSite(0)->getFullName() + ",trans(5cm,6cm,7cm)," +
                          "\"yes\",(segment)" + pelvis->getFullName() + ",3.5,1);";
    auto* follower = make<tnHumanArmMotion>(tnHumanMotion::ARM, "f");
    follower->parse(withRef.c_str());
    EXPECT_EQ(pelvis, follower->getReference());
    EXPECT_EQ(1, follower->getGoalType());  // "palm" through the older table
    EXPECT_EQ(1, follower->getBase());
    EXPECT_FLOAT_EQ(3.5f, follower->getWeight());
    EXPECT_TRUE(follower->isInitialised());
    auto* again = roundTrip(follower);
    // Writing the parsed motion out again must keep the reference and base, so text in the older
    // wording survives a second trip.
    EXPECT_EQ(pelvis, again->getReference());
    EXPECT_EQ(1, again->getBase());
}

// Both hands are set at the start; at the end both get the one recorded type, the right hand's.
TEST_F(ArmMotionTest, ArmControlForBothHandsRestoresTheRecordedType)
{
    // The hands start with different types on purpose. Were they equal, the checks after
    // postaction could not tell which hand's type had been recorded.
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_RELEASE, tnHuman::ARM_SHOULDER, nullptr, nullptr);
    human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_HOLD_REL_WORLD, tnHuman::ARM_SHOULDER, nullptr,
                         nullptr);
    auto* m = make<tnHumanArmControlMotion>(tnHumanMotion::ARM_CONTROL);
    EXPECT_EQ(tnMotion::VC_UNSHAPED, m->getVelocityControl());
    // Side 2 means both hands; 0 is the left and 1 the right.
    m->setParams(2, tnHuman::ARM_HOLD_REL_HUMAN, tnHuman::ARM_SHOULDER, nullptr);
    EXPECT_EQ(0, m->isActive());
    EXPECT_STREQ("hand: hold rel. to human", m->getDescription());
    m->preaction();
    EXPECT_EQ(tnHuman::ARM_HOLD_REL_HUMAN, human->getArmControlType(0));
    EXPECT_EQ(tnHuman::ARM_HOLD_REL_HUMAN, human->getArmControlType(1));
    m->postaction();
    // The left hand began as ARM_RELEASE but ends with ARM_HOLD_REL_WORLD, because one recorded
    // type is written to both.
    EXPECT_EQ(tnHuman::ARM_HOLD_REL_WORLD, human->getArmControlType(0));
    EXPECT_EQ(tnHuman::ARM_HOLD_REL_WORLD, human->getArmControlType(1));
}

TEST_F(ArmMotionTest, ArmControlOfOneSideOrNone)
{
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_RELEASE, tnHuman::ARM_SHOULDER, nullptr, nullptr);
    human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_RELEASE, tnHuman::ARM_SHOULDER, nullptr, nullptr);
    tnSite* goal = site("lower_torso.h_point");
    auto* m = make<tnHumanArmControlMotion>(tnHumanMotion::ARM_CONTROL);
    m->setParams(1, tnHuman::ARM_SITE, tnHuman::ARM_WAIST, goal);
    EXPECT_EQ(goal, m->getRef());
    m->preaction();
    // With side 1 the left hand must keep its type while the right one takes both the new type and
    // the goal site.
    EXPECT_EQ(tnHuman::ARM_RELEASE, human->getArmControlType(0));
    EXPECT_EQ(tnHuman::ARM_SITE, human->getArmControlType(1));
    EXPECT_EQ(goal, human->getArmControlGoal(1));
    m->postaction();
    EXPECT_EQ(tnHuman::ARM_RELEASE, human->getArmControlType(1));

    // Release keeps the start joint it had; a side outside 0 to 2 drives no hand.
    m->setParams(1, tnHuman::ARM_RELEASE, tnHuman::ARM_SHOULDER, nullptr);
    EXPECT_EQ(tnHuman::ARM_WAIST, m->getStartJoint());
    m->setParams(5, tnHuman::ARM_HOLD_REL_HUMAN, tnHuman::ARM_SHOULDER, nullptr);
    // Both actions run, so neither the switch nor the restore may touch a hand. The hands are
    // still ARM_RELEASE from the check above, which differs from the type asked for.
    m->preaction();
    m->postaction();
    EXPECT_EQ(tnHuman::ARM_RELEASE, human->getArmControlType(0));
    EXPECT_EQ(tnHuman::ARM_RELEASE, human->getArmControlType(1));
}

TEST_F(ArmMotionTest, ArmControlWrittenAndReadBack)
{
    tnSegment* pelvis = segment("lower_torso");
    tnSite* goal = site("lower_torso.h_point");
    struct Case {
        int side, type, joint;
        tnNode* reference;
    };
    // Each type is paired with the kind of reference it is tested with: a segment for the object
    // hold, a site for ARM_SITE and none for the world hold. The cases also cover all three sides
    // and both start joints.
    for (const Case& c : {Case{0, tnHuman::ARM_HOLD_REL_OBJECT, 1, pelvis},
                          Case{1, tnHuman::ARM_SITE, 0, goal},
                          Case{2, tnHuman::ARM_HOLD_REL_WORLD, 1, nullptr}}) {
        auto* m = make<tnHumanArmControlMotion>(tnHumanMotion::ARM_CONTROL);
        m->setParams(c.side, c.type, c.joint, c.reference);
        auto* back = roundTrip(m);
        EXPECT_EQ(c.side, back->getSide()) << m->serialize();
        EXPECT_EQ(c.type, back->getType()) << m->serialize();
        EXPECT_EQ(c.joint, back->getStartJoint()) << m->serialize();
        // This compares pointers: the name in the text must resolve to the same node of the scene,
        // not to an equal one.
        EXPECT_EQ(c.reference, back->getRef()) << m->serialize();
    }
}
