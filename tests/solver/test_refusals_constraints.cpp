// The constraint calls with bad arguments: null constraints, joints, sites and transforms, node
// and face indices and objective types out of range, joints of another figure. Each row runs in a
// child.
#include <gtest/gtest.h>

#include <string>

#include "ConstraintSet.h"
#include "gMatrix.h"
#include "gVector.h"
#include "support/KneeFigure.h"
#include "support/RefusalRows.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureConstraints.h"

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
    refusal::run({
        {"GetSiteGoal null site", [&] { return GetSiteGoal(nullptr, &m) == 0; }, refusal::Says::Nothing},
        {"GetSiteGoal null result", [&] { return GetSiteGoal(bBase, nullptr) == 0; }, refusal::Says::Nothing},
        {"InitializeGoal null", [] { return InitializeGoal(nullptr, 0.0f) == 0; }, refusal::Says::Nothing},
        {"AddConstraintToGlobalList null", [] { return AddConstraintToGlobalList(nullptr) == 0; }, refusal::Says::Nothing},
        {"ResetConstraintDisplay null", [] { ResetConstraintDisplay(nullptr); return true; }, refusal::Says::Nothing},
        {"CreateHoldConstraint null site", [] { return CreateHoldConstraint(nullptr, "h") == nullptr; }, refusal::Says::Nothing},
        {"SetPreferredAngle null joint", [&] { return SetPreferredAngle(nullptr, p, nullptr) == nullptr; }, refusal::Says::Nothing},
        {"SetJointLimitSpring null joint", [&] { return SetJointLimitSpring(nullptr, p, nullptr) == nullptr; }, refusal::Says::Nothing},
        {"SetConstraintStatus null", [] { return SetConstraintStatus(nullptr, 1) == 0; }, refusal::Says::Nothing},
        {"SetConstraintDisplacement null", [&] { SetConstraintDisplacement(nullptr, &m); return true; }, refusal::Says::Nothing},
        {"SetHoldConstraint null", [&] { SetHoldConstraint(nullptr, &m); return true; }, refusal::Says::Nothing},
        {"SetBehaviorHoldConstraints null", [] { SetBehaviorHoldConstraints(nullptr); return true; }, refusal::Says::Nothing},
        {"OrderSetOfConstraints null sets", [] { OrderSetOfConstraints(nullptr, nullptr, 0); return true; }, refusal::Says::Nothing},
        {"CompareSetPriority null", [] { return CompareSetPriority(nullptr, nullptr) == 0; }},
        {"SolveSpecialCaseConstraint null", [] { return SolveSpecialCaseConstraint(nullptr) == 0; }, refusal::Says::Nothing},
        {"EndEffectorSegment null", [] { return EndEffectorSegment(nullptr) == nullptr; }, refusal::Says::Nothing},
        {"GoalSegment null", [] { return GoalSegment(nullptr) == nullptr; }, refusal::Says::Nothing},
        {"GetEndEffectorTransform null", [&] { return GetEndEffectorTransform(nullptr, &m) == 0; }, refusal::Says::Nothing},
        {"GetEndEffectorTransform null result", [&] { return GetEndEffectorTransform(c, nullptr) == 0; }, refusal::Says::Nothing},
        {"GetGoalTransform null", [&] { return GetGoalTransform(nullptr, &m) == 0; }, refusal::Says::Nothing},
        {"GetGoalTransform null result", [&] { return GetGoalTransform(c, nullptr) == 0; }, refusal::Says::Nothing},
        {"GetGoal null", [&] { return GetGoal(nullptr, &m) == 0; }, refusal::Says::Nothing},
        {"GetGoal null result", [&] { return GetGoal(c, nullptr) == 0; }, refusal::Says::Nothing},
        {"GetGoalPoint null", [&] { return GetGoalPoint(nullptr, p) == 0; }, refusal::Says::Nothing},
        {"GetGoalPoint null result", [&] { return GetGoalPoint(c, nullptr) == 0; }, refusal::Says::Nothing},
        {"ConstraintJoints null", [&] { return ConstraintJoints(nullptr, knee) == nullptr; }, refusal::Says::Nothing},
        {"DeleteFigureConstraints null", [] { return DeleteFigureConstraints(nullptr) == 1; }, refusal::Says::Nothing},
        {"KeepWatchingJoint null", [] { KeepWatchingJoint(nullptr); return true; }, refusal::Says::Nothing},
        {"DeleteStartingConstraints null", [] { DeleteStartingConstraints(nullptr); return true; }, refusal::Says::Nothing},
        {"DeleteConstraintSet null", [] { return DeleteConstraintSet(nullptr) == 1; }, refusal::Says::Nothing},
        {"ConstraintSetOutOfDate null", [] { return ConstraintSetOutOfDate(nullptr) == 0; }, refusal::Says::Nothing},
        {"SolveConstraints null", [] { return SolveConstraints(nullptr, nullptr, nullptr) == 0.0f; }, refusal::Says::Nothing},
        {"StoreVariables null", [] { return StoreVariables(nullptr, 3) == 0; }, refusal::Says::Nothing},
        {"num_dofs null", [] { return num_dofs(nullptr) == 0; }, refusal::Says::Nothing},
    });
}

TEST_F(ConstraintRefusals, TheConstraintsMethods)
{
    refusal::run({
        {"create null name", [] { return tnConstraint::create(nullptr) == nullptr; }, refusal::Says::Nothing},
        {"destroy null", [] { return tnConstraint::destroy(nullptr) == 0; }, refusal::Says::Nothing},
        {"setGoalRelativeSegment null segment", [&] { c->setGoalRelativeSegment(nullptr, &m); return c->getGoalSegment() == nullptr; }, refusal::Says::Nothing},
        {"getEndEffectorTransform null", [&] { return c->getEndEffectorTransform(nullptr) == 0; }, refusal::Says::Nothing},
        {"getGoalDisplacement null", [&] { return c->getGoalDisplacement(nullptr) == 0; }, refusal::Says::Nothing},
        {"setObjectiveTypes orientation 99", [&] { return c->setObjectiveTypes(99, tnConstraint::point_to_point) == 0; }, refusal::Says::Nothing},
        {"setObjectiveTypes position -1", [&] { return c->setObjectiveTypes(tnConstraint::none, -1) == 0; }, refusal::Says::Nothing},
        {"setLineVector null", [&] { return c->setLineVector(nullptr) == 0; }, refusal::Says::Nothing},
        {"getLineVector null", [&] { return c->getLineVector(nullptr) == 0; }, refusal::Says::Nothing},
        {"setPlaneNormal null", [&] { return c->setPlaneNormal(nullptr) == 0; }, refusal::Says::Nothing},
        {"setAimDirection null", [&] { return c->setAimDirection(nullptr) == 0; }, refusal::Says::Nothing},
        {"setDirectionVectors null", [&] { return c->setDirectionVectors(nullptr, nullptr) == 1; }, refusal::Says::Nothing},
        {"getDirectionVectors null", [&] { return c->getDirectionVectors(nullptr, nullptr) == 1; }, refusal::Says::Nothing},
        {"setPlaneNormalVectors null", [&] { return c->setPlaneNormalVectors(nullptr, &v) == 1; }, refusal::Says::Nothing},
        {"getPlaneNormalVectors null", [&] { return c->getPlaneNormalVectors(nullptr, nullptr) == 1; }, refusal::Says::Nothing},
        {"evaluate null", [] { return tnConstraint::evaluate(nullptr, 0.0f, 1.0f) == 0; }, refusal::Says::Nothing},
        {"setPreferredAngle null", [] { return tnConstraint::setPreferredAngle(nullptr) == nullptr; }, refusal::Says::Nothing},
        {"setJointLimitSpring null", [] { return tnConstraint::setJointLimitSpring(nullptr, nullptr) == nullptr; }, refusal::Says::Nothing},
        {"tamsprint null", [&] { return c->tamsprint(nullptr, 0) == 0; }, refusal::Says::Nothing},
        {"usesTwoDirections 99", [] { return !tnConstraint::usesTwoDirections(99); }, refusal::Says::Nothing},
    });
}

}  // namespace
