// A joint's methods and the joint-level free functions called with bad arguments: null sites,
// buffers and joints, DOF indices and kinds out of range. Each row runs in a child.
#include <gtest/gtest.h>

#include <string>

#include "gMatrix.h"
#include "gVector.h"
#include "support/KneeFigure.h"
#include "support/RefusalRows.h"
#include "tnJointImp.h"

namespace {

class JointRefusals : public KneeFigureTest {
protected:
    void SetUp() override
    {
        KneeFigureTest::SetUp();
        gVector z(0, 0, 1);
        knee->appendDOF(tnJoint::rotational, z);
    }
    float v[6] = {0, 0, 0, 0, 0, 0};
    gMatrix m;
};

TEST_F(JointRefusals, TheJointsMethods)
{
    gVector axis(0, 0, 1);
    gVector none(0, 0, 0);
    refusal::run({
        {"getDOFAxis -1", [&] { return knee->getDOFAxis(-1, axis) == 0; }, refusal::Says::Nothing},
        {"getDOFAxis past the chain", [&] { return knee->getDOFAxis(1, axis) == 0; }, refusal::Says::Nothing},
        {"getDOFType past the chain", [&] { return knee->getDOFType(5) == 0; }, refusal::Says::Nothing},
        {"appendDOF kind 0", [&] { return knee->appendDOF(static_cast<tnJoint::DOFType>(0), axis) == 0 && knee->getNDOFs() == 1; }},
        {"appendDOF kind 7", [&] { return knee->appendDOF(static_cast<tnJoint::DOFType>(7), axis) == 0 && knee->getNDOFs() == 1; }},
        {"appendDOF no axis", [&] { return knee->appendDOF(tnJoint::rotational, none) == 0 && knee->getNDOFs() == 1; }},
        {"getOtherSite null", [&] { return knee->getOtherSite(nullptr) == nullptr; }, refusal::Says::Nothing},
        {"getDisplacement null results", [&] { return knee->getDisplacement(nullptr, nullptr) == 1; }, refusal::Says::Nothing},
        {"setDisplacement null", [&] { return knee->setDisplacement(nullptr, nullptr) == 0; }},
        {"searchProperty null name", [&] { tnValue value; return knee->searchProperty(nullptr, &value) == 0; }, refusal::Says::Nothing},
        {"searchProperty null value", [&] { return knee->searchProperty("x", nullptr) == 0; }, refusal::Says::Nothing},
        {"setLowerLimits null", [&] { return knee->setLowerLimits(nullptr) == 0; }, refusal::Says::Nothing},
        {"getStiffness null", [&] { return knee->getStiffness(nullptr) == 1; }, refusal::Says::Nothing},
        {"getDamp null", [&] { return knee->getDamp(nullptr) == 1; }, refusal::Says::Nothing},
        {"setStiffness null", [&] { return knee->setStiffness(nullptr) == 1; }, refusal::Says::Nothing},
    });
}

TEST_F(JointRefusals, TheClassCallsAndFreeFunctions)
{
    char* noPath = nullptr;
    char buffer[64];
    std::string part;
    refusal::run({
        {"find null figure and path", [&] { return tnJoint::find(nullptr, &noPath) == nullptr; }, refusal::Says::Nothing},
        {"find null path", [&] { return tnJoint::find(fig, nullptr) == nullptr; }, refusal::Says::Nothing},
        {"find in list null name", [&] { return tnJointImp::find(fig->getJoints(), nullptr) == nullptr; }, refusal::Says::Nothing},
        {"resolve null", [&] { return tnJoint::resolve(nullptr) == nullptr; }, refusal::Says::Nothing},
        {"editRemove null", [&] { return tnJoint::editRemove(nullptr) == nullptr; }, refusal::Says::Nothing},
        {"createBetweenSites null", [&] { return tnJoint::createBetweenSites(nullptr, bBase) == nullptr; }, refusal::Says::Nothing},
        {"createBetweenSites same site", [&] { return tnJoint::createBetweenSites(bBase, bBase) == nullptr; }, refusal::Says::Nothing},
        {"destroy null", [&] { return tnJoint::destroy(nullptr) == 0; }, refusal::Says::Nothing},
        {"createInMemory null figure", [&] { return tnJoint::createInMemory(nullptr, "j") == nullptr; }},
        {"GetJointDisplacement null", [&] { return GetJointDisplacement(nullptr, &m, &m) == 0; }},
        {"SetJointDisplacement null", [&] { return SetJointDisplacement(nullptr, &m, &m, 0) == 0; }},
        {"updatejoint null", [&] { return updatejoint(nullptr) == 0; }},
        {"specialcasejoint null", [&] { return specialcasejoint(nullptr) == 0; }},
        {"AssignJointConnectivity null", [&] { return AssignJointConnectivity(nullptr, aS, bBase) == 0; }},
        {"unrefjoint null site", [&] { return unrefjoint(nullptr, knee) == 0; }, refusal::Says::Nothing},
        {"unrefjoint null joint", [&] { return unrefjoint(aS, nullptr) == 1; }},
        {"invalidatejointvisitor null", [&] { return invalidatejointvisitor(nullptr, nullptr) == 0; }},
        {"invalidatesegmentvisitor null", [&] { return invalidatesegmentvisitor(nullptr, nullptr) == 0; }},
        {"invalidatesitevisitor null", [&] { return invalidatesitevisitor(nullptr, nullptr) == 0; }},
        {"nextpathpart null text", [&] { return nextpathpart(nullptr, buffer) == nullptr; }},
        {"nextpathpart null part", [&] { char t[] = "a.b"; return nextpathpart(t, nullptr) == nullptr; }},
        {"nextpathpart null path", [&] { return (nextpathpart(nullptr, part), part.empty()); }},
        {"segmentitemname null buffer", [&] { return segmentitemname(nullptr, b) == 0; }},
        {"segmentitemname null segment", [&] { return segmentitemname(buffer, nullptr) == 1 && std::string(buffer) == "(nil)"; },
         refusal::Says::Nothing},
    });
}

}  // namespace
