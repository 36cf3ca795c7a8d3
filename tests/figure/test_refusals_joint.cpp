// A joint's methods and the joint-level free functions called with bad arguments: null sites,
// buffers and joints, DOF indices and kinds out of range. Each row runs in a child.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gMatrix.h"
#include "gVector.h"
#include "support/KneeFigure.h"
#include "support/RefusalRows.h"
#include "tnDOF.h"
#include "tnJointImp.h"
#include "tnNames.h"
#include "tnTransforms.h"

namespace {

// Gives the knee a single rotational DOF about z. Index 0 is then the only valid one, 1 is the
// first past the chain, and the rows with -1, 1 and 5 depend on that.
class JointRefusals : public KneeFigureTest {
protected:
    void SetUp() override
    {
        // The base SetUp makes the knee, so it must run before appendDOF.
        KneeFigureTest::SetUp();
        gVector z(0, 0, 1);
        knee->appendDOF(tnJoint::rotational, z);
    }
    float v[6] = {0, 0, 0, 0, 0, 0};
    // A proper matrix for the displacement calls that get a null joint, so that the joint is the
    // only thing missing.
    gMatrix m;
};

TEST_F(JointRefusals, TheJointsMethods)
{
    const auto quiet = refusal::Says::Nothing;
    gVector axis(0, 0, 1);
    // The answer to a null buffer is not uniform. getDisplacement, getStiffness, getDamp and
    // setStiffness return 1, while setLowerLimits and setDisplacement return 0. These rows pin the
    // difference, so bringing the returns into line would break them and possibly callers.
    refusal::run({
        {"getDOFAxis -1", [&] { return knee->getDOFAxis(-1, axis) == 0; }, quiet},
        {"getDOFAxis past the chain", [&] { return knee->getDOFAxis(1, axis) == 0; }, quiet},
        {"getDOFType past the chain", [&] { return knee->getDOFType(5) == 0; }, quiet},
        {"getOtherSite null", [&] { return knee->getOtherSite(nullptr) == nullptr; }, quiet},
        {"getDisplacement null results",
         [&] { return knee->getDisplacement(nullptr, nullptr) == 1; }, quiet},
        {"setDisplacement null", [&] { return knee->setDisplacement(nullptr, nullptr) == 0; }},
        {"searchProperty null name",
         [&] {
             // A real value to write to, which leaves the name as the only null argument; the next
             // row turns this round.
             tnValue value;
             return knee->searchProperty(nullptr, &value) == 0;
         },
         quiet},
        {"searchProperty null value", [&] { return knee->searchProperty("x", nullptr) == 0; },
         quiet},
        {"setLowerLimits null", [&] { return knee->setLowerLimits(nullptr) == 0; }, quiet},
        {"getStiffness null", [&] { return knee->getStiffness(nullptr) == 1; }, quiet},
        {"getDamp null", [&] { return knee->getDamp(nullptr) == 1; }, quiet},
        {"setStiffness null", [&] { return knee->setStiffness(nullptr) == 1; }, quiet},
    });
}

TEST_F(JointRefusals, TheClassCallsAndFreeFunctions)
{
    const auto quiet = refusal::Says::Nothing;
    // find takes the address of a path pointer. The first row gives a valid address that holds
    // null, the second gives no address at all, so both levels are tried.
    char* noPath = nullptr;
    // Left without a value on purpose of no row: fullitemname with -1 must itself write the
    // terminator before the buffer can be read as an empty string. The && puts that read after the
    // check of the return value.
    char buffer[64];
    std::string part;
    // A null is not always a failure here. unrefjoint answers 0 for a null site but 1 for a null
    // joint, and segmentitemname returns 1 for a null segment and writes "(nil)" as its name.
    refusal::run({
        {"find null figure and path", [&] { return tnJoint::find(nullptr, &noPath) == nullptr; },
         quiet},
        {"find null path", [&] { return tnJoint::find(fig, nullptr) == nullptr; }, quiet},
        {"find in list null name",
         [&] { return tnJointImp::find(fig->getJoints(), nullptr) == nullptr; }, quiet},
        {"resolve null", [&] { return tnJoint::resolve(nullptr) == nullptr; }, quiet},
        {"editRemove null", [&] { return tnJoint::editRemove(nullptr) == nullptr; }, quiet},
        {"createBetweenSites null",
         [&] { return tnJoint::createBetweenSites(nullptr, bBase) == nullptr; }, quiet},
        {"createBetweenSites same site",
         [&] { return tnJoint::createBetweenSites(bBase, bBase) == nullptr; }, quiet},
        {"destroy null", [&] { return tnJoint::destroy(nullptr) == 0; }, quiet},
        {"createInMemory null figure",
         [&] { return tnJoint::createInMemory(nullptr, "j") == nullptr; }},
        {"GetJointDisplacement null", [&] { return GetJointDisplacement(nullptr, &m, &m) == 0; }},
        {"SetJointDisplacement null",
         [&] { return SetJointDisplacement(nullptr, &m, &m, 0) == 0; }},
        {"updatejoint null", [&] { return updatejoint(nullptr) == 0; }},
        {"specialcasejoint null", [&] { return specialcasejoint(nullptr) == 0; }},
        {"AssignJointConnectivity null",
         [&] { return AssignJointConnectivity(nullptr, aS, bBase) == 0; }},
        {"unrefjoint null site", [&] { return unrefjoint(nullptr, knee) == 0; }, quiet},
        {"unrefjoint null joint", [&] { return unrefjoint(aS, nullptr) == 1; }},
        {"invalidatejointvisitor null",
         [&] { return invalidatejointvisitor(nullptr, nullptr) == 0; }},
        {"invalidatesegmentvisitor null",
         [&] { return invalidatesegmentvisitor(nullptr, nullptr) == 0; }},
        {"invalidatesitevisitor null",
         [&] { return invalidatesitevisitor(nullptr, nullptr) == 0; }},
        {"nextpathpart null text", [&] { return nextpathpart(nullptr, buffer) == nullptr; }},
        {"nextpathpart null part",
         [&] {
             // A writable array, as the text is passed through a plain char pointer. It is good
             // input, so the missing part buffer is what the call must refuse.
             char t[] = "a.b";
             return nextpathpart(t, nullptr) == nullptr;
         }},
        {"nextpathpart null path", [&] { return (nextpathpart(nullptr, part), part.empty()); }},
        {"segmentitemname null buffer", [&] { return segmentitemname(nullptr, b) == 0; }},
        {"fullitemname -1",
         [&] { return fullitemname(buffer, b, -1) == 0 && std::string(buffer).empty(); }},
        {"fullitemname null buffer", [&] { return fullitemname(nullptr, b, 0) == 0; }},
        {"NewDof null axis", [] { return NewDof('r', nullptr) == nullptr; }},
        {"NewDof NaN axis",
         [] {
             // A NaN axis is handled differently from a null one. NewDof gives no record for null,
             // but here it must return one whose z is 1 in place of the NaN. appendDOF on a joint,
             // by contrast, refuses such an axis.
             const float axis[3] = {0, 0, std::nanf("")};
             tnDOF* dof = NewDof('r', axis);
             return dof != nullptr && dof->axis[2] == 1;
         }},
        {"segmentitemname null segment",
         [&] { return segmentitemname(buffer, nullptr) == 1 && std::string(buffer) == "(nil)"; },
         quiet},
    });
}

} // namespace

namespace {

TEST_F(JointRefusals, DOFRecordsAndTransformUpdates)
{
    const auto quiet = refusal::Says::Nothing;
    // The diagonal holds 2 and not 1, so a call that reset the matrix to identity would show up:
    // t[0][0] would then read 1.
    float t[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    // A null DOF counts as an empty chain: countdofs gives 0 and DeleteDof reports 1 with nothing
    // to delete. updatesite and updatesegment return 0 for null, whereas outofdatefromjoint and
    // jointmoved return 1.
    refusal::run({
        {"countdofs null", [] { return countdofs(nullptr) == 0; }, quiet},
        {"DeleteDof null", [] { return DeleteDof(nullptr) == 1; }, quiet},
        {"doftomatrix null DOF leaves the transform",
         [&] {
             doftomatrix(t, nullptr);
             return t[0][0] == 2.0f;
         }},
        {"doftomatrix null transform", [&] { return doftomatrix(nullptr, knee->getDOFs()), true; }},
        {"updatesite null", [] { return updatesite(nullptr, 0) == 0; }},
        {"updatesegment null", [] { return updatesegment(nullptr, 0) == 0; }},
        {"outofdatefromjoint null", [] { return outofdatefromjoint(nullptr) == 1; }, quiet},
        {"jointmoved null", [] { return jointmoved(nullptr) == 1; }, quiet},
    });
}

} // namespace
