// The constraint calls with bad arguments: null constraints, joints, sites and transforms, node
// and face indices and objective types out of range, joints of another figure. Each row runs in a
// child.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ConstraintSet.h"
#include "VarMetric.h"
#include "gList.h"
#include "gMatrix.h"
#include "gVector.h"
#include "support/KneeFigure.h"
#include "support/RefusalRows.h"
#include "tnConstraint.h"
#include "tnConstrHistory.h"
#include "tnConstraintFunctions.h"
#include "tnFinite.h"
#include "tnJointFunctions.h"
#include "tnValue.h"
#include "tnFigureConstraints.h"
#include "tnObjective.h"

namespace {

// Gives the tests one constraint in a known state: a goal with 5 at [3][0], a line along x, an aim
// along y and a goal direction along z, on a knee joint with a rotational DOF. The Kept helpers
// look for exactly those numbers, so a call that should be refused but stores its argument, or
// clears what was there, makes its row false. Change a value in SetUp and the matching helper has
// to change with it.
class ConstraintRefusals : public KneeFigureTest {
protected:
    // The base SetUp has to come first, because the lines after it already use knee and bBase.
    void SetUp() override
    {
        KneeFigureTest::SetUp();
        gVector z(0, 0, 1);
        knee->appendDOF(tnJoint::rotational, z);
        c = tnConstraint::create("c");
        c->setEndEffectorSite(bBase);
        // This 5 is the mark goalKept looks for. The constraint is given the matrix through a
        // pointer to the member m, which many rows later pass again as a usable argument.
        m.m[3][0] = 5.0f;
        c->setGoalTransform(&m);
        gVector x(1, 0, 0), y(0, 1, 0), zz(0, 0, 1);
        c->setLineVector(&x);
        c->setDirectionVectors(&y, &zz);
    }
    static bool finite(const gMatrix& matrix) { return allFinite(matrix); }
    // The goal, line and directions the fixture set up, read back unchanged.
    bool goalKept()
    {
        // The getter must answer 1 before the matrix is looked at. The 5 alone would not be
        // enough: the bad matrices carry their NaN or infinity at [1][2], so a copy that spoiled
        // only that entry would still show 5 at [3][0]. The finite check covers that case.
        gMatrix goal;
        return c->getGoalTransform(&goal) == 1 && finite(goal) && goal.m[3][0] == 5.0f;
    }
    bool lineKept()
    {
        // The x component is compared because the fixture's line is (1, 0, 0). nanVector has 0
        // there and infVector has infinity, so storing either one fails the comparison.
        gVector line;
        return c->getLineVector(&line) == 1 && line.v[0] == 1.0f && allFinite(line);
    }
    bool directionsKept()
    {
        // Aim is recognised by its y component and goal by its z component, so a call that swapped
        // the two would fail as well as one that overwrote them.
        gVector aim, goal;
        c->getDirectionVectors(&aim, &goal);
        return aim.v[1] == 1.0f && goal.v[2] == 1.0f && allFinite(aim) && allFinite(goal);
    }
    // Exact comparison is right here, since an untouched value is bit for bit the same. A stored
    // NaN would fail too, because NaN equals nothing, not even itself.
    bool historyDeltaKept() { return tnConstrHistory::getHistoryDelta() == historyDelta; }
    float kneeRest()
    {
        // Only the first value is returned. The rows that use this put their NaN or infinity in
        // the first entry of the array they pass, so a stored value would show up here instead of
        // 0.
        float rest[2] = {};
        GetJointRest(knee, rest);
        return rest[0];
    }
    static constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    static constexpr float inf = std::numeric_limits<float>::infinity();
    tnConstraint* c = nullptr;
    gMatrix m;
    gVector v;
    // Built by badMatrix, which is static and so needs no other member to be initialised first.
    gMatrix nanMatrix = badMatrix(nan);
    gMatrix infMatrix = badMatrix(inf);
    gVector nanVector{0, nan, 1};
    gVector infVector{inf, 0, 0};
    // Read while the fixture is being constructed, before a row can try to change it. The rows
    // compare with this reading, so the tests do not depend on what the default number is.
    float historyDelta = tnConstrHistory::getHistoryDelta();
    // Three usable zeros, passed where a null joint or constraint should be the only thing wrong
    // with the call. Other rows offer it as a place for a result.
    float p[3] = {0, 0, 0};

private:
    // Spoils a single entry away from the corners and the last row. A check that looked only at
    // the translation or the diagonal would miss it, so the rows using these matrices need every
    // entry to be examined.
    static gMatrix badMatrix(float value)
    {
        gMatrix bad;
        bad.m[1][2] = value;
        return bad;
    }
};

// Covers the free functions; the class's own methods have their own test below. Null answers are
// not uniform: most calls report 0 or a null pointer, but DeleteFigureConstraints and
// DeleteConstraintSet answer 1 for null, so having nothing to delete counts as done. Callers may
// depend on either answer.
TEST_F(ConstraintRefusals, TheFlatConstraintLayer)
{
    // Passed as the third field of most null rows. The rows with NaN or infinity, and
    // CompareSetPriority, leave that field out and take its default.
    const auto quiet = refusal::Says::Nothing;
    // A row holds when its lambda returns true. Functions whose result is not tested are written
    // as "call, true": the comma runs the call, drops its result and yields true, so such a row
    // asks only that the call comes back. Where a state can be read, a helper such as goalKept
    // stands in place of true.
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
        {"InitializeGoal NaN step", [&] { return InitializeGoal(c, nan) == 0; }},
        {"InitializeGoal inf step", [&] { return InitializeGoal(c, inf) == 0; }},
        {"SetPreferredAngle NaN values",
         [&] {
             // Both halves matter: a null result alone would not show whether the joint's rest had
             // been overwritten before the call gave up.
             float bad[2] = {nan, 0};
             return SetPreferredAngle(knee, bad, nullptr) == nullptr && kneeRest() == 0.0f;
         }},
        {"SetJointLimitSpring inf values",
         [&] {
             float bad[2] = {inf, 0};
             return SetJointLimitSpring(knee, bad, nullptr) == nullptr && kneeRest() == 0.0f;
         }},
        {"SetChainStiffness NaN",
         [&] {
             // Stiffness is read before and after instead of being compared with a fixed number.
             // If NaN had been stored, before[0] == after[0] would be false.
             float before[2] = {}, after[2] = {};
             knee->getStiffness(before);
             SetChainStiffness(c, nan);
             knee->getStiffness(after);
             return before[0] == after[0];
         }},
        {"SetConstraintDisplacement NaN",
         [&] {
             // Three things must hold: the displacement is not switched on, it can still be read,
             // and it has no bad entry. A call that stored the matrix but left the switch off
             // would fail on the last.
             SetConstraintDisplacement(c, &nanMatrix);
             gMatrix d;
             return c->useDisplacement() == 0 && c->getGoalDisplacement(&d) == 1 && finite(d);
         }},
        {"SetHoldConstraint inf", [&] { return SetHoldConstraint(c, &infMatrix), goalKept(); }},
        {"EvaluateConstraints NaN step",
         [&] { return EvaluateConstraints(0, nan, nullptr), c->getPotential() == 0.0f; }},
        {"EvaluateSetOfConstraints inf step",
         [&] {
             // The list is destroyed before the potential is read, so destroying it with a null
             // second argument must leave c alive. A potential still at 0 shows that the refused
             // evaluation left no result in the constraint.
             gList* one = nullptr;
             gList::append(&one, c);
             EvaluateSetOfConstraints(one, 0, inf, nullptr);
             gList::destroy(&one, nullptr);
             return c->getPotential() == 0.0f;
         }},
    });
}

// Covers the members of tnConstraint and tnConstrHistory. Calls that take one vector answer 0 for
// null, while those that take a pair answer 1, even when both pointers are null, so each half of a
// pair may be left out. A NaN or infinity in either half refuses the whole pair.
TEST_F(ConstraintRefusals, TheConstraintsMethods)
{
    const auto quiet = refusal::Says::Nothing;
    // Each row spoils one argument and keeps the others usable, so a refusal can be traced to it:
    // type 99 goes with a valid position type, and -1 with a valid orientation type. The limit
    // 1e30 is finite, so a NaN and infinity check lets it through, yet it is far above the largest
    // 32-bit int, about 2.1e9, and converting it would be undefined. The plane normal rows read
    // back the line and the directions, which a refused normal must also leave alone.
    refusal::run({
        {"create null name", [] { return tnConstraint::create(nullptr) == nullptr; }, quiet},
        {"destroy null", [] { return tnConstraint::destroy(nullptr) == 0; }, quiet},
        {"setGoalRelativeSegment null segment",
         [&] {
             // The matrix is usable here, so the missing segment is the only fault, and the
             // constraint must still have no goal segment afterwards.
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
        {"setGoalTransform NaN", [&] { return c->setGoalTransform(&nanMatrix), goalKept(); }},
        {"setGoalTransform inf", [&] { return c->setGoalTransform(&infMatrix), goalKept(); }},
        {"updateGoalTransform NaN", [&] { return c->updateGoalTransform(&nanMatrix), goalKept(); }},
        {"setGoalRelativeSegment inf",
         [&] {
             // The segment is good and only the matrix is bad. The goal type must still be
             // V_MATRIX, which rules out a half-done call that took the segment and dropped the
             // transform.
             c->setGoalRelativeSegment(a, &infMatrix);
             return c->getGoalType() == tnValue::V_MATRIX && goalKept();
         }},
        {"setPOWeight NaN",
         [&] {
             // A usable weight is stored first, so the row tells a kept value from one reset to a
             // default. 0.25 is exact in binary, which makes the == comparison sound. The
             // setWeight rows instead expect the 1.0 a new constraint starts with.
             c->setPOWeight(0.25f);
             return c->setPOWeight(nan) == 0 && c->getPOWeight() == 0.25f;
         }},
        {"setWeight NaN", [&] { return c->setWeight(nan), c->getWeight() == 1.0f; }},
        {"setWeight inf", [&] { return c->setWeight(inf), c->getWeight() == 1.0f; }},
        {"setLineVector NaN", [&] { return c->setLineVector(&nanVector) == 0 && lineKept(); }},
        {"setPlaneNormal inf", [&] { return c->setPlaneNormal(&infVector) == 0 && lineKept(); }},
        {"setAimDirection NaN",
         [&] { return c->setAimDirection(&nanVector) == 0 && directionsKept(); }},
        {"setDirectionVectors NaN goal",
         [&] { return c->setDirectionVectors(&v, &nanVector) == 0 && directionsKept(); }},
        {"setPlaneNormalVectors inf direction",
         [&] { return c->setPlaneNormalVectors(&infVector, &v) == 0 && directionsKept(); }},
        {"evaluate NaN time limit",
         [&] { return tnConstraint::evaluate(c, nan, 0.1f) == 0 && c->getPotential() == 0.0f; }},
        {"evaluate time limit past int",
         [&] { return tnConstraint::evaluate(c, 1e30f, 0.1f) == 0; }},
        {"evaluate inf step", [&] { return tnConstraint::evaluate(c, 0, inf) == 0; }},
        {"evaluateSet NaN step",
         [&] { return tnConstraint::evaluateSet(nullptr, 0, nan) == 0; }},
        {"setJointLimitSpring NaN values",
         [&] {
             // The static method must refuse on its own account, with the same two checks as the
             // free function of that name.
             float bad[2] = {nan, 0};
             return tnConstraint::setJointLimitSpring(knee, bad) == nullptr && kneeRest() == 0.0f;
         }},
        {"setHistoryDelta NaN",
         [&] { return tnConstrHistory::setHistoryDelta(nan) == 0 && historyDeltaKept(); }},
        {"setHistoryDelta inf",
         [&] { return tnConstrHistory::setHistoryDelta(inf) == 0 && historyDeltaKept(); }},
    });
}

} // namespace

namespace {

// The objective's axis products refuse what they cannot use and leave the result alone; the
// terms and the Jacobian are the inner loop, whose callers guarantee their input.
TEST_F(ConstraintRefusals, TheObjectivesAxisProducts)
{
    // These locals hide the fixture's members of the same names and hold the same values.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The 7 marks the result as untouched. A finished product could not leave it there: a rotation
    // times the identity has entries from -1 to 1, and a turn about x gives 1 at [0][0].
    float dst[4][4] = {{7}}, id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float flat[16] = {7};
    const float x[3] = {1, 0, 0}, nanAxis[3] = {0, nan, 0};
    // Looks at both arrays whichever function was called, so one helper serves the matrix and the
    // flat result. Only the first element of each is compared.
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
             // Starts at 3 so that the 0 expected afterwards must have been written by the call.
             // Unlike the axis products, objective clears its result when it refuses.
             float value = 3;
             return objective(&value, nullptr, nullptr, nullptr, nullptr, nullptr) == 0 &&
                    value == 0.0f;
         }},
        {"num_dofs null chain", [] { return num_dofs(nullptr) == 0; }, refusal::Says::Nothing},
    });
}

}  // namespace

namespace {

// The sum of (x[i] - 1) squared, lowest at 0 where every x is 1, with 2(x[i] - 1) as its gradient.
// At the start (0, 0) it gives 2 with gradient (-2, -2), so a minimiser that went ahead would have
// reason to move x, and the unchanged start means something.
int bowl(float* f, float* gradient, float* x, int n)
{
    *f = 0.0f;
    for (int i = 0; i < n; ++i) {
        *f += (x[i] - 1.0f) * (x[i] - 1.0f);
        gradient[i] = 2.0f * (x[i] - 1.0f);
    }
    return 1;
}

// The minimiser refuses a problem it cannot start from, and leaves the start as it was.
TEST_F(ConstraintRefusals, VarMetric)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One row and one finite bound that are usable together, so each constraint row below can
    // spoil or omit just one of them.
    const LimitRow row{{0, 1.0f}};
    const float bound = 4.0f, infBound = inf;
    // Puts the arguments that vary into var_metric's own order and fills the rest with 0 and null.
    // A refusal is a return of exactly -1 with the start left alone. The objective defaults to
    // bowl, so only the null objective row has to name one.
    auto refused = [&](float* x, int n, int m, const LimitRow* rows, const float* bounds,
                       float target, float tolerance, VarMetricObjective f = bowl) {
        // Copied before the call, to be compared afterwards. NaN never equals itself, so a start
        // whose first entry is NaN counts as unchanged when it is still NaN. It is read whatever n
        // is, so x must have at least one element.
        const float first = x[0];
        return var_metric(rows, n, 0, m, bounds, x, f, target, tolerance, nullptr, nullptr,
                          nullptr) == -1.0f &&
               (first == x[0] || (std::isnan(first) && std::isnan(x[0])));
    };
    float x[2] = {0, 0};
    // The NaN is in the second place, so checking only the first variable would let this start
    // through.
    float nanX[2] = {0, nan};
    // The count rows pass the same two-element x whatever n claims, so n has to be refused before
    // x is read up to it. One more than VAR_METRIC_MAX_VARS is the smallest count that is too
    // large. In the two rows with a missing array, m is 1 while either the rows or the bounds are
    // null; with m at 0, both may be null.
    refusal::run({
        {"null objective",
         [&] { return refused(x, 2, 0, nullptr, nullptr, 1e-4f, 1e-3f, nullptr); }},
        {"negative count", [&] { return refused(x, -1, 0, nullptr, nullptr, 1e-4f, 1e-3f); }},
        {"too many variables",
         [&] { return refused(x, VAR_METRIC_MAX_VARS + 1, 0, nullptr, nullptr, 1e-4f, 1e-3f); }},
        {"rows without their array",
         [&] { return refused(x, 2, 1, nullptr, &bound, 1e-4f, 1e-3f); }},
        {"rows without bounds", [&] { return refused(x, 2, 1, &row, nullptr, 1e-4f, 1e-3f); }},
        {"NaN start", [&] { return refused(nanX, 2, 0, nullptr, nullptr, 1e-4f, 1e-3f); }},
        {"inf bound", [&] { return refused(x, 2, 1, &row, &infBound, 1e-4f, 1e-3f); }},
        {"NaN target", [&] { return refused(x, 2, 0, nullptr, nullptr, nan, 1e-3f); }},
        {"inf tolerance", [&] { return refused(x, 2, 0, nullptr, nullptr, 1e-4f, inf); }},
    });
}

}  // namespace
