// The shoulder complexes and the finger lookups of the test human.
#include <cmath>
#include <random>

#include "support/TestHuman.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnNames.h"
#include "tnShoulderComplex.h"

// Each test starts with the human's constraints already set up, which is why the shoulder groups
// can be looked up by name without being built first.
class ShoulderTest : public TestHumanTest {
protected:
    void SetUp() override
    {
        // Has to run first, because the next call needs the figure.
        TestHumanTest::SetUp();
        human = InitHumanFigureConstraints(figure);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use human
        // without checking it.
        ASSERT_NE(nullptr, human);
    }
    tnHuman* human = nullptr;
};

TEST_F(ShoulderTest, EachShoulderIsAGroupOfShoulderAndClavicle)
{
    for (const char* side : {"left", "right"}) {
        SCOPED_TRACE(side);
        const std::string shoulder = std::string(side) + "_shoulder";
        tnGroupJoints* group = FindJointGroup(figure->getGroups(), shoulder.c_str());
        ASSERT_NE(nullptr, group);
        ASSERT_EQ(2, group->getMemberCount());
        // Member order matters: the shoulder is member 0 and the clavicle member 1, and the
        // clavicle joint must report the same index itself.
        EXPECT_EQ(joint(shoulder.c_str()), group->getMember(0)->joint.get());
        EXPECT_EQ(joint((std::string(side) + "_clavicle").c_str()), group->getMember(1)->joint.get());
        EXPECT_EQ(1, joint((std::string(side) + "_clavicle").c_str())->getMemberIndex());
        ASSERT_EQ(3, group->getParameterCount());
        ASSERT_EQ(6, group->getLimitRowCount());
        // A row holds three coefficients and a bound, read as a·q <= bound. Rows one and two give
        // 0 <= q0 <= pi, the next pair -pi/4 <= q1 <= 3pi/4, and the last pair -3pi/4 <= q2 <=
        // pi/2.
        const float rows[24] = {-1, 0, 0, 0,          1, 0, 0, 3.1415925f, 0, -1, 0, 0.7853981f,
                                0,  1, 0, 2.3561945f, 0, 0, 1, 1.5707963f, 0, 0,  -1, 2.3561945f};
        for (int k = 0; k < 24; ++k)
            EXPECT_FLOAT_EQ(rows[k], group->getLimitRows()[k]) << k;
    }
}

TEST_F(ShoulderTest, AtRestTheClavicleSitsOnTheRegression)
{
    const float q[3] = {0, 0, 0};
    float clavicle[2], shoulder[3];
    clavicleDriver(nullptr, clavicle, q);
    EXPECT_FLOAT_EQ(0.0f, clavicle[0]);
    // The terms do not cancel fully: 0.1235 - 0.1235693 leaves about -0.0000693. The tolerance of
    // 1e-6 is tight enough to tell that remainder from zero.
    EXPECT_NEAR(1.6943 - 1.5708 - 0.12356930602841948, clavicle[1], 1e-6);
    shoulderDriver(nullptr, shoulder, q);
    // Only the first rotation (about x by -U(0) + 1.5708 = -0.1235) is left, and the offset
    // nearly cancels it.
    EXPECT_NEAR(0.0f, shoulder[0], 1e-6);
    // The same remainder as the clavicle's with the opposite sign, about +0.0000693.
    EXPECT_NEAR(-0.1235 + 0.12356930602841948, shoulder[1], 1e-6);
    EXPECT_NEAR(0.0f, shoulder[2], 1e-6);
}

TEST_F(ShoulderTest, JacobiansMatchTheDrivers)
{
    std::mt19937 random(3);
    // The ranges lie inside the group's limits with room for the difference step: x starts at 0.2
    // where the limit is 0, and y at -0.6 where it is about -0.785.
    std::uniform_real_distribution<float> x(0.2f, 2.0f), y(-0.6f, 1.2f), z(-1.2f, 1.0f);
    for (int trial = 0; trial < 40; ++trial) {
        const float q[3] = {x(random), y(random), z(random)};
        float js[9], jc[6];
        shoulderJacobian(nullptr, js, q);
        clavicleJacobian(nullptr, jc, q);
        for (int k = 0; k < 3; ++k) {
            // Central difference: each parameter is moved by h both ways, hence the division by
            // 2h. The Jacobians are stored by rows, so entry 3 * r + k is output r against
            // parameter k; the clavicle's two outputs need six entries.
            const float h = 1e-3f;
            float qa[3] = {q[0], q[1], q[2]}, qb[3] = {q[0], q[1], q[2]};
            qa[k] += h;
            qb[k] -= h;
            float sa[3], sb[3], ca[2], cb[2];
            shoulderDriver(nullptr, sa, qa);
            shoulderDriver(nullptr, sb, qb);
            clavicleDriver(nullptr, ca, qa);
            clavicleDriver(nullptr, cb, qb);
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR((sa[r] - sb[r]) / (2 * h), js[3 * r + k], 5e-3) << trial << " " << r << k;
            for (int r = 0; r < 2; ++r)
                EXPECT_NEAR((ca[r] - cb[r]) / (2 * h), jc[3 * r + k], 1e-3) << trial;
        }
    }
}

TEST_F(ShoulderTest, AnExistingGroupKeepsItsLimits)
{
    tnGroupJoints* group = FindJointGroup(figure->getGroups(), "left_shoulder");
    // A single row in place of the usual six, so that a second initialisation which rebuilt the
    // limits would show in the count. The member count of 2 likewise shows that the joints were
    // not added again.
    const float rows[1][4] = {{1, 0, 0, 1.0f}};
    group->setLimitRows(1, &rows[0][0]);
    ASSERT_EQ(1, InitShoulderComplex(joint("left_shoulder"), joint("left_clavicle")));
    EXPECT_EQ(1, group->getLimitRowCount());
    EXPECT_EQ(2, group->getMemberCount());
}

TEST_F(ShoulderTest, FingersAreFoundByTheirNames)
{
    // The first argument is the side, 0 for left and 1 for right. The tens digit of the name gives
    // the finger and the units digit the joint, so "lpinfinger31" is finger 3, joint 1.
    EXPECT_EQ(joint("lpinfinger31"), human->getFingerJoint(0, 3, 1));
    EXPECT_EQ(joint("rindexfinger02"), human->getFingerJoint(1, 0, 2));
    EXPECT_EQ(joint("lthumb2"), human->getThumbJoint(0, 2));
    EXPECT_EQ(nullptr, human->getThumbJoint(0, 3));
    EXPECT_EQ(segment("left_finger12"), human->getFingerSegment(0, 1, 2));
    EXPECT_EQ(segment("right_thumb0"), human->getThumbSegment(1, 0));
}

TEST_F(ShoulderTest, NamesOutsideTheTablesAreIgnored)
{
    // The call must also fill these arrays when it returns 0: the thumb axis case reads them after
    // a failed lookup and expects null for the missing joint, not a pointer left by an earlier
    // pass.
    tnJoint* fingers[4][3];
    tnJoint* thumb[4];
    struct Case {
        const char* from;
        const char* to;
        int result;
    } cases[] = {
        {"lpinfinger32", "lpinfinger42", 0},  // tens digit beyond the fourth finger
        {"lpinfinger32", "lpinfinger35", 0},  // units digit beyond the third joint
        {"lpinfinger32", "lpinfinger", 0},    // no number
        {"lthumb0", "lthumbAxis0", 0},        // the thumb axis fills slot 3 only
        {"lthumb1", "lthumb9", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // Renaming takes one joint out of the complete set, so the lookup of the left side fails
        // for that joint alone.
        joint(c.from)->setName(c.to);
        EXPECT_EQ(c.result, GetFingerJoints(figure, fingers, thumb, 0));
        if (std::string(c.to) == "lthumbAxis0") {
            EXPECT_EQ(joint("lthumbAxis0"), thumb[3]);
            EXPECT_EQ(nullptr, thumb[0]);
        }
        // The joint now answers only to its new name, so it is found by that and renamed back. The
        // lookup after it must return 1 again, or the next case would start from an incomplete
        // hand.
        joint(c.to)->setName(c.from);
        EXPECT_EQ(1, GetFingerJoints(figure, fingers, thumb, 0));
    }
    tnSegment* segs[4][3];
    tnSegment* thumbs[3];
    EXPECT_EQ(1, GetFingerSegments(figure, segs, thumbs, 1));
    // Units digits run from 0 to 2, so 23 has no slot and 22 is now missing. Only the right side
    // fails; the left lookup is unaffected.
    segment("right_finger22")->setName("right_finger23");
    EXPECT_EQ(0, GetFingerSegments(figure, segs, thumbs, 1));
    EXPECT_EQ(1, GetFingerSegments(figure, segs, thumbs, 0));
}
