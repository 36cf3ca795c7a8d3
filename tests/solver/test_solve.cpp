// Solving constraint sets: reaching with chains of joints, limits that clamp or wrap, the row
// capacity, the stored outcome of explicit evaluations, and special-case constraints.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "ConstraintSet.h"
#include "gList.h"
#include "support/ChainFigure.h"
#include "support/PointGoal.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "tnConstraintFunctions.h"
#include "tnDOF.h"
#include "tnJointFunctions.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnTree.h"

namespace {

constexpr float HALF_PI = 1.5707963f;

float angleOf(tnJointImp* joint)
{
    float value = 0;
    GetJointAngles(joint, &value, 1);
    return value;
}

// An angle of a DOF without limits, brought into [-pi, pi): whole turns are the same pose.
float turnOf(tnJointImp* joint)
{
    const float pi = 3.14159265f;
    return angleOf(joint) - 2 * pi * std::floor((angleOf(joint) + pi) / (2 * pi));
}

float distance(const gMatrix& a, const float* b)
{
    float d[3] = {a.m[3][0] - b[0], a.m[3][1] - b[1], a.m[3][2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

std::string reasonOf(tnConstraint* c)
{
    tnValue value;
    if (!c->getProperty("reachreturn_reason", &value) || value.kind != tnValue::V_STRING)
        return "(none)";
    return value.text;
}

float numberProperty(tnConstraint* c, const char* name)
{
    tnValue value;
    return c->getProperty(name, &value) ? value.number : -99.0f;
}

class Solve : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }

    tnSiteImp* worldSite(const char* name, float x, float y, float z)
    {
        return site(name, static_cast<tnSegmentImp*>(env->getWorld()), translation(x, y, z));
    }
};

TEST_F(Solve, OneJointReachesAQuarterTurn)
{
    Chain arm("arm", 2);
    tnConstraint* c = pointGoal("reach", arm.out[1], arm.joints[0], 10, 10, 0);
    tnConstraint::evaluate(c, 0, 0);
    // The first trial of the identity metric lies 200 rad out: the searches end 8 turns round.
    EXPECT_NEAR(51.834001f, angleOf(arm.joints[0]), 1e-3f);
    EXPECT_NEAR(HALF_PI, turnOf(arm.joints[0]), 0.05f);
    EXPECT_EQ("MIN", reasonOf(c));
    EXPECT_EQ(2.0f, numberProperty(c, "reachreturn"));
    const float goal[] = {10, 10, 0};
    EXPECT_NEAR(distance(globalOf(arm.out[1]), goal), numberProperty(c, "reachreturn_potential"),
                1e-5f);
}

TEST_F(Solve, ThreeJointsReachAGoalSiteAndReportAnUnreachableOne)
{
    Chain arm("arm", 4);
    const float goal[] = {12, 17, 0};
    tnConstraint* c = pointGoal("reach", arm.out[3], arm.joints[0], worldSite("g", 12, 17, 0));
    tnConstraint::evaluate(c, 0, 0);
    EXPECT_EQ("MIN", reasonOf(c));
    EXPECT_LT(distance(globalOf(arm.out[3]), goal), 0.5f);

    // Forty away with thirty of reach: the arm stretches toward the goal and stops short.
    tnConstraint* far = pointGoal("far", arm.out[3], arm.joints[0], worldSite("f", 10, 40, 0));
    c->setActive(0);
    tnConstraint::evaluate(far, 0, 0);
    EXPECT_NE("MIN", reasonOf(far));
    EXPECT_GT(numberProperty(far, "reachreturn_potential"), 5.0f);
    gMatrix end = globalOf(arm.out[3]);
    const float base[] = {10, 0, 0};
    EXPECT_NEAR(30.0f, distance(end, base), 0.2f) << "fully stretched";
}

// A DOF limited to [0, 2 pi) wraps: a start just below 0 comes in at the top of the range, where
// the goal is met. With limits of exactly 2 pi it is clamped to 0 and held there by the limit.
TEST_F(Solve, ValueBelowAWrappingRangeComesInFromTheTop)
{
    struct Case {
        float upper;
        float expected;
    } cases[] = {{6.283185f, 6.183185f}, {6.2831855f, 0.0f}};
    for (const Case& k : cases) {
        Chain arm(("arm" + std::to_string(k.upper)).c_str(), 2);
        tnJointImp* j = arm.joints[0];
        float lower[] = {0.0f}, upper[] = {k.upper}, start[] = {-0.1f};
        SetJointLimits(j, lower, upper);
        SetJointAngles(j, start, 0);  // refused: outside the limits
        SetJointDOF(j, j->getDOFs(), -0.1f);
        gMatrix goal = globalOf(arm.out[1]);
        tnConstraint* c = pointGoal("hold", arm.out[1], j, goal.m[3][0], goal.m[3][1], 0);
        tnConstraint::evaluate(c, 0, 0);
        EXPECT_NEAR(k.expected, angleOf(j), 1e-3f) << k.upper;
        c->setActive(0);
    }
}

// Setting limits leaves the values as they are: the solve, not the setter, brings -0.1 into
// [0, 2 pi), and it wraps it to the top of the range, where the goal already is.
TEST_F(Solve, LimitsSetAfterAValueLeaveItToTheSolve)
{
    Chain arm("arm", 2);
    tnJointImp* j = arm.joints[0];
    float start[] = {-0.1f}, lower[] = {0.0f}, upper[] = {6.283185f};
    SetJointAngles(j, start, 0);
    SetJointLimits(j, lower, upper);
    EXPECT_EQ(-0.1f, angleOf(j));
    gMatrix goal = globalOf(arm.out[1]);
    tnConstraint* c = pointGoal("hold", arm.out[1], j, goal.m[3][0], goal.m[3][1], 0);
    tnConstraint::evaluate(c, 0, 0);
    EXPECT_NEAR(6.183185f, angleOf(j), 1e-4f);
    EXPECT_EQ("EPS", reasonOf(c));
}

TEST_F(Solve, ValuesOutsideLimitsAreClampedAndStoredBeforeTheSolve)
{
    Chain arm("arm", 2);
    tnJointImp* j = arm.joints[0];
    float lower[] = {-0.5f}, upper[] = {0.5f};
    SetJointLimits(j, lower, upper);
    SetJointDOF(j, j->getDOFs(), 1.2f);
    tnConstraint* c = pointGoal("up", arm.out[1], j, 10, 10, 0);
    tnConstraint::evaluate(c, 0, 0);
    EXPECT_NEAR(0.5f, angleOf(j), 1e-5f) << "the goal lies beyond the upper limit";
}

// 75 limited joints fill 150 rows; a 3-DOF joint after them would need (150 + 2) x 3 > 400, so
// it gets none, yet its variables start from its current values and stay in its limits.
TEST_F(Solve, JointsPastTheRowCapacityGetNoRowsButKeepTheirValues)
{
    Chain arm("long", 77);
    float lower[] = {-1.0f}, upper[] = {1.0f};
    for (int i = 0; i < 75; i++)
        SetJointLimits(arm.joints[static_cast<size_t>(i)], lower, upper);
    tnJointImp* last = arm.joints[75];
    gVector x(1, 0, 0), y(0, 1, 0);
    last->appendDOF(tnJoint::rotational, x);
    last->appendDOF(tnJoint::rotational, y);
    float lows[] = {-1, -1, -1}, highs[] = {1, 1, 1}, values[] = {0.3f, 0.2f, 0.1f};
    SetJointLimits(last, lows, highs);
    MkTamselTree();
    SetJointAngles(last, values, 1);
    gMatrix here = globalOf(arm.out[76]);
    tnConstraint* c = pointGoal("stay", arm.out[76], arm.joints[0], here.m[3][0], here.m[3][1],
                                here.m[3][2]);
    gList* list = nullptr;
    gList::append(&list, c);
    ConstraintSet* set = GenConstraintSet(list);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(78, set->nvars);
    EXPECT_EQ(150, set->rowCount);
    DeleteConstraintSet(set);
    gList::destroy(&list, nullptr);

    tnConstraint::evaluate(c, 0, 0);
    float after[3];
    GetJointAngles(last, after, 1);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(values[i], after[i], 0.02f) << i;
    EXPECT_LT(distance(globalOf(arm.out[76]), here.m[3]), 0.5f);
}

TEST_F(Solve, MoreConstraintsThanTheRecordOnceHeldShareOneSet)
{
    Chain arm("arm", 2);
    // Weighted so that together they pull as one.
    for (int i = 0; i < 401; i++)
        pointGoal(("c" + std::to_string(i)).c_str(), arm.out[1], arm.joints[0], 10, 10, 0)
            ->setWeight(1.0f / 401);
    EvaluateConstraints(0, 0, nullptr);
    ASSERT_EQ(1, circlistlength(env->constraintSets));
    EXPECT_EQ(401, static_cast<ConstraintSet*>(env->constraintSets->next->data)->count);
    EXPECT_NEAR(HALF_PI, turnOf(arm.joints[0]), 0.05f);
}

TEST_F(Solve, ASetFoundUpToDateKeepsItsConstraintsLastResult)
{
    Chain arm("arm", 2);
    tnConstraint* c = pointGoal("reach", arm.out[1], arm.joints[0], 10, 10, 0);
    tnConstraint::evaluate(c, 0, 0);
    ASSERT_EQ("MIN", reasonOf(c));
    float potential = numberProperty(c, "reachreturn_potential");
    tnConstraint::evaluate(c, 0, 0);
    EXPECT_EQ("MIN", reasonOf(c));
    EXPECT_EQ(2.0f, numberProperty(c, "reachreturn"));
    EXPECT_EQ(potential, numberProperty(c, "reachreturn_potential"));
}

TEST_F(Solve, PassDoesNothingWithTheSolverOffAndSkipsSetsUpToDate)
{
    Chain arm("arm", 2);
    pointGoal("reach", arm.out[1], arm.joints[0], 10, 10, 0);
    tnSim::setConstraintSolver(0);
    EvaluateConstraints(30, 0.1f, nullptr);
    EXPECT_EQ(0.0f, angleOf(arm.joints[0]));
    EXPECT_EQ(nullptr, env->constraintSets);
    tnSim::setConstraintSolver(1);
    EvaluateConstraints(0, 0, nullptr);
    EXPECT_NEAR(HALF_PI, turnOf(arm.joints[0]), 0.05f);
    auto* set = static_cast<ConstraintSet*>(env->constraintSets->next->data);
    EXPECT_EQ(0.0f, SolveConstraints(set, nullptr, nullptr)) << "up to date";
}

TEST_F(Solve, SpecialCasePointGoalTranslatesTheFigureOnly)
{
    Chain arm("arm", 3);
    float bend[] = {0.4f};
    SetJointAngles(arm.joints[0], bend, 0);
    SetJointAngles(arm.joints[1], bend, 0);
    gMatrix before = globalOf(arm.out[2]);
    tnConstraint* c = pointGoal("place", arm.out[2], nullptr, 50, -20, 7);
    InitializeGoal(c, 0);
    EXPECT_EQ(1, SolveSpecialCaseConstraint(c));
    gMatrix after = globalOf(arm.out[2]);
    const float goal[] = {50, -20, 7};
    EXPECT_LT(distance(after, goal), 1e-3f);
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(before.m[r][k], after.m[r][k], 1e-5f);
    EXPECT_FLOAT_EQ(0.4f, angleOf(arm.joints[0]));
    EXPECT_FLOAT_EQ(0.4f, angleOf(arm.joints[1]));
}


// Far goals pull with gradients far larger than the curvature behind them, so the identity
// metric's first steps swing the joints against their limits; from there most goals are still
// met, and every solve ends inside the limits with a stop reason.
TEST_F(Solve, FarReachableGoalsAreMostlyMetWithinTheLimitsFromTheStraightPose)
{
    constexpr int JOINTS = 7;
    const float pi = 3.14159265f, lower[] = {-pi}, upper[] = {pi};
    Chain arm("arm", JOINTS + 1);
    for (int j = 0; j < JOINTS; ++j) {
        // Axes z, y, x, z ...: the chain twists out of its plane.
        tnJointImp* joint = arm.joints[static_cast<size_t>(j)];
        joint->clearDOFs();
        int along = 2 - j % 3;
        gVector axis(along == 0, along == 1, along == 2);
        joint->appendDOF(tnJoint::rotational, axis);
        SetJointLimits(joint, lower, upper);
    }
    MkTamselTree();
    tnConstraint* c = pointGoal("reach", arm.out[JOINTS], arm.joints[0], 0, 0, 0);
    std::mt19937 random(2025);
    std::uniform_real_distribution<float> angle(-1.2f, 1.2f);
    int missed = 0;
    for (int target = 0; target < 40; ++target) {
        float q[JOINTS];
        for (float& a : q)
            a = angle(random);
        for (int j = 0; j < JOINTS; ++j)
            SetJointAngles(arm.joints[static_cast<size_t>(j)], &q[j], 0);
        gMatrix goal;
        GetSiteGlobal(arm.out[JOINTS], &goal);
        const float zero = 0.0f;
        for (tnJointImp* joint : arm.joints)
            SetJointAngles(joint, &zero, 0);
        c->setGoalTransform(&goal);
        tnConstraint::evaluate(c, 0, 0);
        gMatrix end;
        GetSiteGlobal(arm.out[JOINTS], &end);
        EXPECT_NE("", reasonOf(c)) << "target " << target;
        if (distance(end, goal.m[3]) >= 0.5f)
            ++missed;
        for (tnJointImp* joint : arm.joints) {
            EXPECT_GE(angleOf(joint), -pi) << "target " << target;
            EXPECT_LE(angleOf(joint), pi) << "target " << target;
        }
    }
    EXPECT_LE(missed, 4) << "of 40";
}

}  // namespace
