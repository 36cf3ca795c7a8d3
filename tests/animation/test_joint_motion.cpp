// Joint motions: the short way round a turn, the limits on joints and rows, and the data text with
// angles in degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/MotionScene.h"
#include "tnJointFunctions.h"
#include "tnJointMotion.h"
#include "tnMotionText.h"

namespace {

// Adds two shortcuts to the motion fixture, so that each test can get a typed joint motion from
// the factory and read a joint's first angle.
class JointMotionTest : public MotionTest {
protected:
    // Goes through the type factory by code 19, as a reader of motions would, and checks the type
    // it gets. The check is an EXPECT because an ASSERT can't be used in a function that returns a
    // value, so a failure is recorded and null still goes back to the caller.
    tnJointMotion* make(const char* name, tnFigure* figure)
    {
        auto* m = dynamic_cast<tnJointMotion*>(tnMotion::create(19, name, figure));
        EXPECT_NE(nullptr, m);
        return m;
    }

    // Returns the first DOF only. A joint of several DOFs has to be read with GetJointAngles into
    // a full row of six.
    static float value(tnJoint* joint)
    {
        float row[6] = {};
        GetJointAngles(joint, row, 0);
        return row[0];
    }
};

}  // namespace

// Drives a joint of one DOF from start to end over the default 30 frames and reads it at the
// middle and at the end. Lower and upper limits of 0 stand for a joint without limits.
TEST_F(JointMotionTest, RotationTakesTheShortWayOnlyWithoutAnUpperLimit)
{
    struct Case {
        const char* name;
        tnJoint::DOFType type;
        float lower, upper;
        float start, end;
        float atHalf, atEnd;
    };
    // "limited" has an upper limit of 4, so it runs straight from 3 to -3 and is at 0 halfway.
    // "near" turns by 1.0, less than half a turn, so nothing is added to its end.
    const Case cases[] = {
        // 3.0 to -3.0 up through pi to -3.0 + 6.28318
        {"wraps", tnJoint::rotational, 0, 0, 3.0f, -3.0f, 3.14159f, 3.28318f},
        {"limited", tnJoint::rotational, -4, 4, 3.0f, -3.0f, 0.0f, -3.0f},
        {"slides", tnJoint::translational, 0, 0, 0.0f, 10.0f, 5.0f, 10.0f},
        {"near", tnJoint::rotational, 0, 0, 0.5f, 1.5f, 1.0f, 1.5f},
    };
    for (const Case& c : cases) {
        // A chain of one segment has no joints of its own, so the joint under test is built by
        // hand with just the DOF and limits of the case.
        Chain bob(c.name, 1);
        auto* second = new tnSegmentImp("seg1", bob.figure);
        auto* in = new tnSiteImp("in", second);
        tnJointImp* joint = tnJointImp::create("j", bob.figure);
        joint->assignConnectivity(bob.out[0], in);
        // A rotation turns about z, a translation slides along x.
        gVector axis(c.type == tnJoint::rotational ? 0.0f : 1.0f, 0, c.type == tnJoint::rotational ? 1.0f : 0.0f);
        joint->appendDOF(c.type, axis);
        const float lower[1] = {c.lower}, upper[1] = {c.upper};
        joint->setLowerLimits(lower);
        joint->setUpperLimits(upper);
        const float start[6] = {c.start};
        // The start row is never given to the motion. It takes it from the joint as it stands, so
        // the joint must be posed before preaction.
        SetJointAngles(joint, start, 0);

        tnJointMotion* m = make("turn", bob.figure);
        ASSERT_EQ(1, m->addJoint(joint));
        const float end[6] = {c.end};
        ASSERT_EQ(1, m->setNthAngle(0, end));
        m->setParams();
        m->preaction();
        // Fifteen of 30 frames is a fraction of 0.5, and the speed is constant by default, so the
        // value is the midpoint: (3.0 + 3.28318) / 2 = 3.14159 for "wraps".
        m->apply(m->getStartTime() + 15);
        EXPECT_NEAR(c.atHalf, value(joint), 1e-4) << c.name;
        m->apply(m->getStartTime() + 30);
        EXPECT_NEAR(c.atEnd, value(joint), 1e-4) << c.name;
        // The kept start row must not follow the joint, which apply has moved by now. Otherwise
        // each frame would start from the result of the last one.
        EXPECT_NEAR(c.start, m->getNthStartAngles(0, nullptr)[0], 1e-6);
    }
}

TEST_F(JointMotionTest, JointsAndRowsAreBounded)
{
    Chain bob("bob", 131);  // 130 joints of one rotation
    tnJointMotion* m = make("all", bob.figure);
    EXPECT_EQ(0, m->addJoint(nullptr));
    // A return of 0 doesn't mean that nothing was added: the first 128 of the 130 joints stay in
    // the motion, in the figure's order.
    EXPECT_EQ(0, m->addFigureJoints(bob.figure, 1));
    EXPECT_EQ(128, m->getNumberOfJoints());
    EXPECT_EQ(static_cast<tnJoint*>(bob.joints[127]), m->getNthJoint(127));
    EXPECT_EQ(nullptr, m->getNthJoint(128));
    EXPECT_EQ(0, m->addJoint(bob.joints[128]));
    const float row[6] = {1, 2, 3, 4, 5, 6};
    // The index equals the number of joints, which is allowed while there is room, but rows end at
    // 127.
    EXPECT_EQ(0, m->setNthAngle(128, row));
    EXPECT_EQ(nullptr, m->getNthEndAngles(128, nullptr));

    tnJointMotion* next = make("next", nullptr);
    // With no joints yet only row 0 can be set. Row 1 would leave a gap before it.
    EXPECT_EQ(0, next->setNthAngle(1, row));
    EXPECT_EQ(1, next->setNthAngle(0, row));  // the row the next joint added takes
    ASSERT_EQ(1, next->addJoint(bob.joints[0]));
    float out[6];
    // With a buffer the row is copied out. Other tests pass nullptr and read through the returned
    // pointer.
    ASSERT_NE(nullptr, next->getNthEndAngles(0, out));
    // All six values are kept, although the joint that took the row has a single DOF.
    EXPECT_EQ(6.0f, out[5]);
    EXPECT_EQ(nullptr, next->getNthStartAngles(1, out));
    next->init();
    // The motion was made without a figure, so this one can only have come from its joint.
    EXPECT_EQ(static_cast<tnFigure*>(bob.figure), next->getFigure());
    EXPECT_STREQ("1 joint(s)", next->getDescription());
}

TEST_F(JointMotionTest, TwoJointsWrittenInDegreesReadBackInRadians)
{
    Chain bob("bob", 3);
    const float limits[1] = {1.0f};
    // Limits of -1 to 1 put the end angle of 2.0 set below out of reach, to show that the text
    // carries the angle as given.
    bob.joints[1]->setUpperLimits(limits);
    const float lower[1] = {-1.0f};
    bob.joints[1]->setLowerLimits(lower);
    tnJointMotion* m = make("bend", bob.figure);
    m->addJoint(bob.joints[0]);
    m->addJoint(bob.joints[1]);
    const float quarter[6] = {1.5707964f};
    const float beyond[6] = {2.0f};  // outside the second joint's limits
    m->setNthAngle(0, quarter);
    m->setNthAngle(1, beyond);
    m->setStartTime(0);
    m->setDuration(30);
    m->setParams();
    const float before = value(bob.joints[1]);
    // Copied into a string at once, because serialize returns a text that later calls share.
    const std::string data = m->serialize();
    // Only as many angles are written as the joint has DOFs, here one of the six. 1.5707964 rad is
    // 90 degrees, and 2.0 * 57.29578 = 114.5916, not the 57.2958 that the limit of 1.0 would give.
    EXPECT_EQ("(2\n\t,(joint)bob.j1\n\t,(90.0000deg)\n\t,(joint)bob.j2\n\t,(114.5916deg)\n\t);", data);
    EXPECT_EQ(before, value(bob.joints[1]));  // writing leaves the joint alone

    // Made without a figure: the joints are found by the full names in the text, and the figure
    // follows from them.
    tnJointMotion* back = make("back", nullptr);
    back->parse(data.c_str());
    EXPECT_TRUE(errors().empty());
    ASSERT_EQ(2, back->getNumberOfJoints());
    EXPECT_EQ(static_cast<tnJoint*>(bob.joints[1]), back->getNthJoint(1));
    EXPECT_NEAR(1.5707964f, back->getNthEndAngles(0, nullptr)[0], 1e-5);
    EXPECT_NEAR(2.0f, back->getNthEndAngles(1, nullptr)[0], 1e-5);
    EXPECT_EQ(static_cast<tnFigure*>(bob.figure), back->getFigure());

    // A block written whole reads back through the motion reader.
    std::vector<char> buffer(8192, '\0');
    sprintmotion(buffer.data(), m, 0, 0);
    // With the first motion gone, the one found as "bend" can only be the one that was read.
    delete m;
    read(buffer.data());
    EXPECT_TRUE(errors().empty()) << buffer.data();
    auto* again = dynamic_cast<tnJointMotion*>(defaultms->findMotion("bend"));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(data, std::string(again->serialize()));
}

// 128 joints whose full names are near the longest argument make a data text of over 100 KB: the
// shared text keeps its first 1023 characters and nothing is written past the working text.
TEST_F(JointMotionTest, SerializingLongJointNamesKeepsTheStartOfTheText)
{
    // 129 segments give 128 joints, just the number a motion can hold, so adding them all
    // succeeds.
    Chain chain(std::string(1000, 'c').c_str(), 129);
    tnJointMotion* m = make("long", chain.figure);
    ASSERT_EQ(1, m->addFigureJoints(chain.figure, 1));
    ASSERT_EQ(128, m->getNumberOfJoints());
    const std::string data = m->serialize();
    EXPECT_EQ(1023u, data.size());
    // The count and cast take 14 characters, the figure's name 1000 and the rest 7. That is 1021
    // of the 1023 kept, so the text breaks off inside the first angle.
    const std::string first = "(128\n\t,(joint)" + std::string(1000, 'c') + ".j1\n\t,(";
    EXPECT_EQ(first, data.substr(0, first.size()));
}

TEST_F(JointMotionTest, RefusedData)
{
    Chain bob("bob", 2);
    tnJointMotion* m = make("m", bob.figure);
    // The count of 129 is one more than a motion holds. The whole text is refused, so even the
    // valid first joint isn't added.
    const std::string tooMany = "(129,(joint)bob.j1,(1deg));";
    m->parse(tooMany.c_str());
    EXPECT_EQ(std::vector<std::string>{"motion failed to initialize"}, errors());
    EXPECT_EQ(0, m->getNumberOfJoints());
    // Cleared so that the check below sees only the errors of the next read.
    messages.clear();

    // A number stands where the joint belongs. The failed block must not leave a half-made motion
    // in the default group.
    read("motion bad { figure = (figure)bob; type = \"joint\"; data = (1, 5, (1deg)); }");
    EXPECT_FALSE(errors().empty());
    EXPECT_EQ(nullptr, defaultms->findMotion("bad"));
}

// Rows of joints mixing rotations and translations read back as written.
TEST_F(JointMotionTest, RandomRowsReadBackAsWritten)
{
    Chain bob("bob", 4);
    gVector x(1, 0, 0), y(0, 1, 0);
    // The joints now have one DOF, three DOFs (rotation, translation, rotation) and two DOFs, so
    // rows of different lengths follow each other in the text.
    bob.joints[1]->appendDOF(tnJoint::translational, x);
    bob.joints[1]->appendDOF(tnJoint::rotational, y);
    bob.joints[2]->appendDOF(tnJoint::translational, y);
    std::vector<tnJoint*> joints(bob.joints.begin(), bob.joints.end());

    // The fixed seed makes a failure repeatable.
    std::mt19937 random(107);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    tnJointMotion* m = make("r", bob.figure);
    for (size_t i = 0; i < joints.size(); ++i) {
        float row[6];
        for (float& v : row)
            v = angle(random);
        // The row goes in before its joint: i equals the number of joints so far, the one index
        // past the end that is allowed.
        m->setNthAngle(static_cast<int>(i), row);
        ASSERT_EQ(1, m->addJoint(joints[i]));
    }
    m->setParams();
    tnJointMotion* back = make("back", nullptr);
    back->parse(m->serialize());
    ASSERT_TRUE(errors().empty()) << m->serialize();
    ASSERT_EQ(m->getNumberOfJoints(), back->getNumberOfJoints());
    for (int i = 0; i < m->getNumberOfJoints(); ++i) {
        // Only the joint's own DOFs are written, so the rest of the random row can't come back and
        // isn't compared.
        const int n = m->getNthJoint(i)->getNDOFs();
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(m->getNthEndAngles(i, nullptr)[k], back->getNthEndAngles(i, nullptr)[k], 2e-4)
                << i << " " << k;
    }
}

// Each DOF of a mixed joint is treated by its own kind: the rotation wraps, the translation does not.
TEST_F(JointMotionTest, MixedJointTreatsEachDofByItsKind)
{
    Chain bob("bob", 2);
    gVector x(1, 0, 0);
    // The chain's joint already has its rotation, so the translation becomes the second value of
    // the row.
    bob.joints[0]->appendDOF(tnJoint::translational, x);
    const float start[6] = {3.0f, 0.0f};
    SetJointAngles(bob.joints[0], start, 0);
    tnJointMotion* m = make("mixed", bob.figure);
    // The rotation ends at -3 + 6.28318 = 3.28318 and is at 3.14159 halfway. Were the translation
    // wrapped too, 10 would become 3.71682 and its middle about 1.86 instead of 5.
    const float end[6] = {-3.0f, 10.0f};
    m->setNthAngle(0, end);
    m->addJoint(bob.joints[0]);
    m->setParams();
    m->preaction();
    m->apply(m->getStartTime() + 15);
    float row[6] = {};
    GetJointAngles(bob.joints[0], row, 0);
    EXPECT_NEAR(3.14159f, row[0], 1e-4);
    EXPECT_NEAR(5.0f, row[1], 1e-4);
}
