// The flat joint layer called as a typo would call it: a null joint (what findJoint answers for a
// name it does not know), a null DOF or one of another joint, null buffers and null chains. Each
// row runs in a child under the sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gMatrix.h"
#include "support/KneeFigure.h"
#include "support/RefusalRows.h"
#include "tnDOF.h"
#include "tnJointFunctions.h"
#include "tnMatrix.h"

namespace {

// Sets up two joints in the same figure with one DOF each. The second exists so that a test can
// offer the knee a real DOF that belongs to another joint.
class JointFunctionRefusals : public KneeFigureTest {
protected:
    void SetUp() override
    {
        KneeFigureTest::SetUp();
        gVector z(0, 0, 1);
        knee->appendDOF(tnJoint::rotational, z);
        other = tnJointImp::create("other", fig);
        other->appendDOF(tnJoint::rotational, z);
    }

    tnJointImp* other = nullptr;
    // Six floats are enough for the largest joint used here, the root, for which GetJointAngles
    // answers 6. The knee uses only the first.
    float v[6] = {0, 0, 0, 0, 0, 0};
    float w[6] = {0, 0, 0, 0, 0, 0};
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

TEST_F(JointFunctionRefusals, ANullJointIsRefusedByEveryCall)
{
    // A typed variable rather than a bare nullptr, so the calls receive a tnJointImp pointer just
    // as they would from a failed lookup.
    tnJointImp* j = nullptr;
    // Refusal is 0 throughout except for SetJointAngles, which answers -1, so a caller cannot test
    // all of these the same way. The first SetJointDOF row passes a real DOF, which makes the
    // joint the only bad argument, and the second passes neither.
    refusal::run({
        {"SetJointLimits", [&] { return SetJointLimits(j, v, w) == 0; }},
        {"GetJointLimits", [&] { return GetJointLimits(j, v, w, 0) == 0; }},
        {"SetJointTolerance", [&] { return SetJointTolerance(j, v) == 0; }},
        {"GetJointTolerance", [&] { return GetJointTolerance(j, v) == 0; }},
        {"SetJointRest", [&] { return SetJointRest(j, v) == 0; }},
        {"GetJointRest", [&] { return GetJointRest(j, v) == 0; }},
        {"SetJointStiffness", [&] { return SetJointStiffness(j, v) == 0; }},
        {"GetJointStiffness", [&] { return GetJointStiffness(j, v) == 0; }},
        {"SetJointDamp", [&] { return SetJointDamp(j, v) == 0; }},
        {"GetJointDamp", [&] { return GetJointDamp(j, v) == 0; }},
        {"GetJointStrength", [&] { return GetJointStrength(j, v, w) == 0; }},
        {"GetJointAxes", [&] { return GetJointAxes(j) == 0; }},
        {"GetJointAngles", [&] { return GetJointAngles(j, v, 0) == 0; }},
        {"GetJointAnglesDeg", [&] { return GetJointAnglesDeg(j, v) == 0; }},
        {"SetJointAngles", [&] { return SetJointAngles(j, v, 0) == -1; }},
        {"SetJointDOF", [&] { return SetJointDOF(j, knee->getDOFs(), 1.0f) == 0; }},
        {"SetJointDOF no DOF either", [&] { return SetJointDOF(j, nullptr, 1.0f) == 0; }},
        {"ResetJoint", [&] { return ResetJoint(j) == 0; }},
        {"ResetJointToPrevious", [&] { return ResetJointToPrevious(j) == 0; }},
    });
}

TEST_F(JointFunctionRefusals, ADOFTheJointDoesNotHaveIsRefusedAndLeftAlone)
{
    refusal::run({
        {"null DOF", [&] { return SetJointDOF(knee, nullptr, 1.0f) == 0; }},
        {"another joint's DOF",
         [&] {
             // The DOF starts at 0 and the call asks for 1, so a value still at 0 shows that the
             // other joint was not moved through the knee.
             return SetJointDOF(knee, other->getDOFs(), 1.0f) == 0 &&
                    other->getDOFs()->value == 0.0f;
         }},
    });
}

TEST_F(JointFunctionRefusals, NullBuffersAreSkippedAsTheNeighbouringValueCallsSkipThem)
{
    const auto quiet = refusal::Says::Nothing;
    tnJointImp* root = static_cast<tnJointImp*>(fig->getRootJoint());
    // With no buffer, GetJointAngles still returns 1 for the knee and 6 for the root, so a caller
    // can ask for the size first. GetJointAnglesDeg answers 0 for the root instead. The angle
    // setters have nothing to read and return -1.
    refusal::run({
        {"GetJointTolerance", [&] { return GetJointTolerance(knee, nullptr) == 1; }, quiet},
        {"GetJointLimits", [&] { return GetJointLimits(knee, nullptr, nullptr, 0) == 1; }, quiet},
        {"GetJointAngles", [&] { return GetJointAngles(knee, nullptr, 0) == 1; }, quiet},
        {"GetJointAngles root", [&] { return GetJointAngles(root, nullptr, 0) == 6; }, quiet},
        {"GetJointAnglesDeg", [&] { return GetJointAnglesDeg(knee, nullptr) == 1; }, quiet},
        {"GetJointAnglesDeg root", [&] { return GetJointAnglesDeg(root, nullptr) == 0; }, quiet},
        {"SetJointAngles",
         [&] { return SetJointAngles(knee, nullptr, 0) == -1 && knee->getDOFs()->value == 0.0f; },
         quiet},
        {"SetJointAngles root", [&] { return SetJointAngles(root, nullptr, 0) == -1; }, quiet},
        {"tnJoint::getAngles", [&] { return knee->getAngles(nullptr, 0) == 1; }, quiet},
        {"tnJoint::setAngles", [&] { return knee->setAngles(nullptr, 1) == -1; }, quiet},
    });
}

TEST_F(JointFunctionRefusals, ChainRoutinesTakeANullChainAndRefuseANullBuffer)
{
    const auto quiet = refusal::Says::Nothing;
    tnDOF* dof = knee->getDOFs();
    // A null chain has no DOFs, so convertangledegrees returns 1 even though its values are null
    // as well. Once there is a DOF to convert, null values give 0. matrixtodof returns 0 in both
    // of its rows, and only the Says field tells them apart.
    refusal::run({
        {"matrixtodof null chain", [&] { return matrixtodof(nullptr, m) == 0; }, quiet},
        {"convertangledegrees null chain",
         [&] { return convertangledegrees(nullptr, nullptr) == 1; }, quiet},
        {"matrixtodof null transform", [&] { return matrixtodof(dof, nullptr) == 0; }},
        {"convertangledegrees null values", [&] { return convertangledegrees(dof, nullptr) == 0; }},
        {"dofstomatrix null transform", [&] { return dofstomatrix(nullptr, dof) == 0; }},
    });
}

TEST_F(JointFunctionRefusals, LocationCallsRefuseANullPointAndSkipANullTransform)
{
    const auto quiet = refusal::Says::Nothing;
    gMatrix goal;
    // Rows that end in true have no result to check and pass if the call returns.
    // GetFigureLocation must still return a pointer when it is given nowhere to copy to.
    refusal::run({
        {"SetCoordGlobal null point", [&] { return SetCoordGlobal(b, nullptr, &goal), true; }},
        {"SetCoordGlobal null transform",
         [&] {
             // A good point, so that this row tries the null transform and nothing else.
             const float p[3] = {0, 0, 0};
             SetCoordGlobal(b, p, nullptr);
             return true;
         },
         quiet},
        {"SetSegmentGlobal null transform", [&] { return SetSegmentGlobal(b, nullptr), true; },
         quiet},
        {"SetFigureLocation null transform", [&] { return SetFigureLocation(fig, nullptr) == 0; },
         quiet},
        {"GetFigureLocation null result",
         [&] { return GetFigureLocation(fig, nullptr) != nullptr; }, quiet},
        {"GetSegmentGlobal null result", [&] { return GetSegmentGlobal(b, nullptr), true; }, quiet},
    });
}

// A value that is not finite passes every limit test; each setter refuses it and keeps the old.
TEST_F(JointFunctionRefusals, ValuesThatAreNotFiniteAreRefusedAndTheOldKept)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    tnJointImp* root = static_cast<tnJointImp*>(fig->getRootJoint());
    tnDOF* dof = knee->getDOFs();
    const float lower[1] = {-1}, upper[1] = {1};
    // limitsKept expects exactly -1 and 1. If they could not be installed, the rows below would
    // mean nothing, so the test stops here.
    ASSERT_EQ(SetJointLimits(knee, lower, upper), 1);
    float nanOne[1] = {nan}, infOne[1] = {inf};
    auto kneeKept = [&] { return dof->value == 0.0f; };
    auto limitsKept = [&] { return dof->lower == -1.0f && dof->upper == 1.0f; };
    // Reads all six root values through the public call. x != 0 is also true for NaN, so a stored
    // NaN is caught without a separate test.
    auto rootKept = [&] {
        float now[6];
        GetJointAngles(root, now, 0);
        for (float x : now)
            if (x != 0.0f)
                return false;
        return true;
    };
    // Limits of -1 and 1 cannot stop NaN, since nan < -1 and nan > 1 are both false, so the
    // setters need a check of their own. In the row with only an upper limit, the null lower is
    // skipped but the NaN upper must still be refused.
    refusal::run({
        {"SetJointAngles NaN", [&] { return SetJointAngles(knee, nanOne, 0) == -1 && kneeKept(); }},
        {"SetJointAngles inf unlimited",
         [&] {
             // Infinity is above the upper limit of 1, so the limits come off first; otherwise
             // they could be what turns it away. The fields are written directly, so
             // updateLimitFlag() has to follow. Later rows still expect -1 and 1, which holds
             // because this change stays in the row's child.
             dof->lower = dof->upper = 0;
             dof->updateLimitFlag();
             return SetJointAngles(knee, infOne, 0) == -1 && kneeKept();
         }},
        {"setAngles -inf tree order", [&] {
             float v1[1] = {-inf};
             return knee->setAngles(v1, 1) == -1 && kneeKept();
         }},
        {"SetJointAngles root NaN",
         [&] {
             // Two good values stand before the NaN. All six must be checked before any is stored,
             // or rootKept would find 1 and 2 in the first two places.
             float r[6] = {1, 2, nan, 0, 0, 0};
             return SetJointAngles(root, r, 0) == -1 && rootKept();
         }},
        {"SetJointAngles root inf angle",
         [&] {
             // Here the bad value is the fifth, behind three good non-zero ones, so a check that
             // stopped after the first three would leave the root moved.
             float r[6] = {1, 2, 3, 0, inf, 0};
             return SetJointAngles(root, r, 0) == -1 && rootKept();
         }},
        {"SetJointDOF NaN", [&] { return SetJointDOF(knee, dof, nan) == 0 && kneeKept(); }},
        {"SetJointDOF inf", [&] { return SetJointDOF(knee, dof, -inf) == 0 && kneeKept(); }},
        {"SetJointLimits NaN lower",
         [&] { return SetJointLimits(knee, nanOne, upper) == 0 && limitsKept(); }},
        {"SetJointLimits inf upper",
         [&] { return SetJointLimits(knee, lower, infOne) == 0 && limitsKept(); }},
        {"SetJointLimits NaN upper alone",
         [&] { return SetJointLimits(knee, nullptr, nanOne) == 0 && limitsKept(); }},
        {"setLowerLimits NaN", [&] { return knee->setLowerLimits(nanOne) == 0 && limitsKept(); }},
        {"setUpperLimits inf", [&] { return knee->setUpperLimits(infOne) == 0 && limitsKept(); }},
        {"SetJointTolerance NaN",
         [&] { return SetJointTolerance(knee, nanOne) == 0 && std::isfinite(dof->tolerance); }},
        {"SetJointRest inf", [&] { return SetJointRest(knee, infOne) == 0 && dof->rest == 0; }},
        {"SetJointStiffness NaN", [&] { return SetJointStiffness(knee, nanOne) == 0; }},
        {"SetJointDamp inf", [&] { return SetJointDamp(knee, infOne) == 0; }},
    });
}

} // namespace
