// The constraint calls with bad arguments: null constraints, joints, sites and transforms, node
// and face indices and objective types out of range, joints of another figure. Each row runs in a
// child.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "ConstraintSet.h"
#include "gMatrix.h"
#include "gVector.h"
#include "support/KneeFigure.h"
#include "support/RefusalRows.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureConstraints.h"
#include "tnObjective.h"

namespace {

class ConstraintRefusals : public KneeFigureTest {
protected:
    void SetUp() override
    {
        KneeFigureTest::SetUp();
        gVector z(0, 0, 1);
        knee->appendDOF(tnJoint::rotational, z);
        c = tnConstraint::create("c");
        c->setEndEffectorSite(bBase);
        c->setGoalTransform(&m);
    }
    tnConstraint* c = nullptr;
    gMatrix m;
    gVector v;
    float p[3] = {0, 0, 0};
};

TEST_F(ConstraintRefusals, TheFlatConstraintLayer)
{
    const auto quiet = refusal::Says::Nothing;
    refusal::run({
        {"GetSiteGoal null site", [&] { return GetSiteGoal(nullptr, &m) == 0; }, quiet},
        {"GetSiteGoal null result", [&] { return GetSiteGoal(bBase, nullptr) == 0; }, quiet},
        {"InitializeGoal null", [] { return InitializeGoal(nullptr, 0.0f) == 0; }, quiet},
        {"AddConstraintToGlobalList null", [] { return AddConstraintToGlobalList(nullptr) == 0; },
         quiet},
        {"ResetConstraintDisplay null", [] { return ResetConstraintDisplay(nullptr), true; },
         quiet},
        {"CreateHoldConstraint null site",
         [] { return CreateHoldConstraint(nullptr, "h") == nullptr; }, quiet},
        {"SetPreferredAngle null joint",
         [&] { return SetPreferredAngle(nullptr, p, nullptr) == nullptr; }, quiet},
        {"SetJointLimitSpring null joint",
         [&] { return SetJointLimitSpring(nullptr, p, nullptr) == nullptr; }, quiet},
        {"SetConstraintStatus null", [] { return SetConstraintStatus(nullptr, 1) == 0; }, quiet},
        {"SetConstraintDisplacement null",
         [&] { return SetConstraintDisplacement(nullptr, &m), true; }, quiet},
        {"SetHoldConstraint null", [&] { return SetHoldConstraint(nullptr, &m), true; }, quiet},
        {"SetBehaviorHoldConstraints null",
         [] { return SetBehaviorHoldConstraints(nullptr), true; }, quiet},
        {"OrderSetOfConstraints null sets",
         [] { return OrderSetOfConstraints(nullptr, nullptr, 0), true; }, quiet},
        {"CompareSetPriority null", [] { return CompareSetPriority(nullptr, nullptr) == 0; }},
        {"SolveSpecialCaseConstraint null", [] { return SolveSpecialCaseConstraint(nullptr) == 0; },
         quiet},
        {"EndEffectorSegment null", [] { return EndEffectorSegment(nullptr) == nullptr; }, quiet},
        {"GoalSegment null", [] { return GoalSegment(nullptr) == nullptr; }, quiet},
        {"GetEndEffectorTransform null", [&] { return GetEndEffectorTransform(nullptr, &m) == 0; },
         quiet},
        {"GetEndEffectorTransform null result",
         [&] { return GetEndEffectorTransform(c, nullptr) == 0; }, quiet},
        {"GetGoalTransform null", [&] { return GetGoalTransform(nullptr, &m) == 0; }, quiet},
        {"GetGoalTransform null result", [&] { return GetGoalTransform(c, nullptr) == 0; }, quiet},
        {"GetGoal null", [&] { return GetGoal(nullptr, &m) == 0; }, quiet},
        {"GetGoal null result", [&] { return GetGoal(c, nullptr) == 0; }, quiet},
        {"GetGoalPoint null", [&] { return GetGoalPoint(nullptr, p) == 0; }, quiet},
        {"GetGoalPoint null result", [&] { return GetGoalPoint(c, nullptr) == 0; }, quiet},
        {"ConstraintJoints null", [&] { return ConstraintJoints(nullptr, knee) == nullptr; },
         quiet},
        {"DeleteFigureConstraints null", [] { return DeleteFigureConstraints(nullptr) == 1; },
         quiet},
        {"KeepWatchingJoint null", [] { return KeepWatchingJoint(nullptr), true; }, quiet},
        {"DeleteStartingConstraints null", [] { return DeleteStartingConstraints(nullptr), true; },
         quiet},
        {"DeleteConstraintSet null", [] { return DeleteConstraintSet(nullptr) == 1; }, quiet},
        {"ConstraintSetOutOfDate null", [] { return ConstraintSetOutOfDate(nullptr) == 0; }, quiet},
        {"SolveConstraints null",
         [] { return SolveConstraints(nullptr, nullptr, nullptr) == 0.0f; }, quiet},
        {"StoreVariables null", [] { return StoreVariables(nullptr, 3) == 0; }, quiet},
        {"num_dofs null", [] { return num_dofs(nullptr) == 0; }, quiet},
    });
}

TEST_F(ConstraintRefusals, TheConstraintsMethods)
{
    const auto quiet = refusal::Says::Nothing;
    refusal::run({
        {"create null name", [] { return tnConstraint::create(nullptr) == nullptr; }, quiet},
        {"destroy null", [] { return tnConstraint::destroy(nullptr) == 0; }, quiet},
        {"setGoalRelativeSegment null segment",
         [&] {
             c->setGoalRelativeSegment(nullptr, &m);
             return c->getGoalSegment() == nullptr;
         },
         quiet},
        {"getEndEffectorTransform null", [&] { return c->getEndEffectorTransform(nullptr) == 0; },
         quiet},
        {"getGoalDisplacement null", [&] { return c->getGoalDisplacement(nullptr) == 0; }, quiet},
        {"setObjectiveTypes orientation 99",
         [&] { return c->setObjectiveTypes(99, tnConstraint::point_to_point) == 0; }, quiet},
        {"setObjectiveTypes position -1",
         [&] { return c->setObjectiveTypes(tnConstraint::none, -1) == 0; }, quiet},
        {"setLineVector null", [&] { return c->setLineVector(nullptr) == 0; }, quiet},
        {"getLineVector null", [&] { return c->getLineVector(nullptr) == 0; }, quiet},
        {"setPlaneNormal null", [&] { return c->setPlaneNormal(nullptr) == 0; }, quiet},
        {"setAimDirection null", [&] { return c->setAimDirection(nullptr) == 0; }, quiet},
        {"setDirectionVectors null", [&] { return c->setDirectionVectors(nullptr, nullptr) == 1; },
         quiet},
        {"getDirectionVectors null", [&] { return c->getDirectionVectors(nullptr, nullptr) == 1; },
         quiet},
        {"setPlaneNormalVectors null", [&] { return c->setPlaneNormalVectors(nullptr, &v) == 1; },
         quiet},
        {"getPlaneNormalVectors null",
         [&] { return c->getPlaneNormalVectors(nullptr, nullptr) == 1; }, quiet},
        {"evaluate null", [] { return tnConstraint::evaluate(nullptr, 0.0f, 1.0f) == 0; }, quiet},
        {"setPreferredAngle null",
         [] { return tnConstraint::setPreferredAngle(nullptr) == nullptr; }, quiet},
        {"setJointLimitSpring null",
         [] { return tnConstraint::setJointLimitSpring(nullptr, nullptr) == nullptr; }, quiet},
        {"tamsprint null", [&] { return c->tamsprint(nullptr, 0) == 0; }, quiet},
        {"usesTwoDirections 99", [] { return !tnConstraint::usesTwoDirections(99); }, quiet},
    });
}

} // namespace

namespace {

// The objective's axis products refuse what they cannot use and leave the result alone; the
// terms and the Jacobian are the inner loop, whose callers guarantee their input.
TEST_F(ConstraintRefusals, TheObjectivesAxisProducts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    float dst[4][4] = {{7}}, id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float flat[16] = {7};
    const float x[3] = {1, 0, 0}, nanAxis[3] = {0, nan, 0};
    auto kept = [&] { return dst[0][0] == 7.0f && flat[0] == 7.0f; };
    refusal::run({
        {"axisanglematmult null axis",
         [&] { return axisanglematmult(dst, nullptr, 0.5f, id), kept(); }},
        {"axisanglematmult NaN angle", [&] { return axisanglematmult(dst, x, nan, id), kept(); }},
        {"axisanglematmult inf angle", [&] { return axisanglematmult(dst, x, inf, id), kept(); }},
        {"axisanglematmult NaN axis",
         [&] { return axisanglematmult(dst, nanAxis, 0.5f, id), kept(); }},
        {"axisanglematmult null matrix",
         [&] { return axisanglematmult(dst, x, 0.5f, nullptr), kept(); }},
        {"axistranslation null axis",
         [&] { return axistranslation(flat, nullptr, 1.0f) == 0 && kept(); }},
        {"axistranslation inf distance",
         [&] { return axistranslation(flat, x, inf) == 0 && kept(); }},
        {"axistranslation NaN axis",
         [&] { return axistranslation(flat, nanAxis, 1.0f) == 0 && kept(); }},
        {"axistranslation null result", [&] { return axistranslation(nullptr, x, 1.0f) == 0; }},
        {"objective null constraint",
         [&] {
             float value = 3;
             return objective(&value, nullptr, nullptr, nullptr, nullptr, nullptr) == 0 &&
                    value == 0.0f;
         }},
        {"num_dofs null chain", [] { return num_dofs(nullptr) == 0; }, refusal::Says::Nothing},
    });
}

}  // namespace
