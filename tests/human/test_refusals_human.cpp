// The human's flat functions, its spine, shoulder, symmetry and behaviour records and the joint
// groups called with null figures, humans, buffers and groups, and indices out of range. Each row
// runs in a child.
#include <cstdio>

#include "humanBehaviors.h"
#include "support/RefusalRows.h"
#include "support/TestHuman.h"
#include "tnGroupJoints.h"
#include "tnHumanSymmetry.h"
#include "tnHumanUtility.h"
#include "tnShoulderComplex.h"
#include "tnSpine.h"

namespace {

class HumanRefusals : public MadeHumanTest {
protected:
    float v[64] = {};
};

TEST_F(HumanRefusals, TheFlatHumanLayerWithANullFigure)
{
    const auto quiet = refusal::Says::Nothing;
    refusal::run({
        {"InitHumanFigure", [] { return InitHumanFigure(nullptr) == nullptr; }, quiet},
        {"InitHumanFigureConstraints",
         [] { return InitHumanFigureConstraints(nullptr) == nullptr; }, quiet},
        {"ReleaseBehaviorConstraint", [] { return ReleaseBehaviorConstraint(nullptr) == nullptr; },
         quiet},
        {"ComputeFootBalancePoint",
         [&] { return ComputeFootBalancePoint(nullptr, v, v, v, v) == 0; }, quiet},
        {"FindFootBalanceInterp", [&] { return FindFootBalanceInterp(v, v, nullptr) == 0; }, quiet},
        {"ComputeBodyTrans",
         [] {
             gMatrix m;
             return ComputeBodyTrans(nullptr, &m) == 0;
         },
         quiet},
        {"BalanceBehavior", [] { return BalanceBehavior(nullptr), true; }, quiet},
        {"SupportPoly", [] { return SupportPoly(nullptr) == 0; }, quiet},
        {"BalanceSteppingBehavior", [] { return BalanceSteppingBehavior(nullptr) == 1; }, quiet},
        {"SetFigureSupport", [] { return SetFigureSupport(nullptr, 0) == 0; }, quiet},
        {"SetBalanceControl", [] { return SetBalanceControl(nullptr, 0, 0.5f, 0.0f), true; },
         quiet},
        {"SetHandControl", [] { return SetHandControl(nullptr, 0, 0, 0, nullptr) == nullptr; },
         quiet},
        {"SetFootControl", [] { return SetFootControl(nullptr, 0, 0, nullptr) == nullptr; }, quiet},
        {"SetFootSupport", [] { return SetFootSupport(nullptr, 0) == nullptr; }, quiet},
        {"sprinthumanbehaviors",
         [] {
             char b[8] = "x";
             return sprinthumanbehaviors(b, nullptr, nullptr, 0, 0) == 0 && b[0] == '\0';
         },
         quiet},
        {"WriteHumanBehaviors", [] { return WriteHumanBehaviors(nullptr, stdout, 0, 0) == 1; },
         quiet},
    });
}

TEST_F(HumanRefusals, NullBuffersFilesAndHumans)
{
    const auto quiet = refusal::Says::Nothing;
    refusal::run({
        {"WriteHumanBehaviors null file",
         [&] { return WriteHumanBehaviors(figure, nullptr, 0, 0) == 1; }, quiet},
        {"storeHumanBehaviors null human",
         [] {
             humanBehaviors b;
             storeHumanBehaviors(nullptr, &b);
             return true;
         },
         quiet},
        {"storeHumanBehaviors null record",
         [&] { return storeHumanBehaviors(human, nullptr), true; }, quiet},
        {"restoreHumanBehaviors null human",
         [] { return restoreHumanBehaviors(nullptr, humanBehaviors{}), true; }, quiet},
        {"humanJointValueCount null", [] { return humanJointValueCount(nullptr) == 0; }, quiet},
        {"resetHumanJoints null human", [&] { return resetHumanJoints(nullptr, v, 3) == 0; },
         quiet},
        {"resetHumanJoints null values", [&] { return resetHumanJoints(human, nullptr, 3) == 0; },
         quiet},
        {"symmetry start null",
         [] { return tnHumanSymmetry::start(nullptr, tnHumanSymmetry::arm, tnHuman::LEFT) == 0; },
         quiet},
        {"symmetry start kind 9",
         [&] {
             return tnHumanSymmetry::start(human, static_cast<tnHumanSymmetry::symType>(9),
                                           tnHuman::LEFT) == 0;
         },
         quiet},
        {"symmetry stop null",
         [] { return tnHumanSymmetry::stop(nullptr, tnHumanSymmetry::arm) == 0; }, quiet},
        {"symmetry getState null",
         [] { return tnHumanSymmetry::getState(nullptr, tnHumanSymmetry::arm) == 0; }, quiet},
        {"symmetry killAll null", [] { return tnHumanSymmetry::killAll(nullptr), true; }, quiet},
        {"tnHumanUtility storeBehaviors null",
         [] { return tnHumanUtility::storeBehaviors(nullptr, nullptr), true; }, quiet},
        {"tnHuman destroy null", [] { return tnHuman::destroy(nullptr) == 1; }, quiet},
        {"tnHuman initHuman null", [] { return tnHuman::initHuman(nullptr) == nullptr; }, quiet},
        {"tnHuman readFromFile null",
         [] { return tnHuman::readFromFile(nullptr, nullptr) == nullptr; }},
        {"tnHumanImp create null", [] { return tnHumanImp::create(nullptr) == nullptr; }, quiet},
        {"copyAnthroscale null", [&] { return !human->copyAnthroscale(nullptr); }},
        {"getFingerJoint finger 9",
         [&] { return human->getFingerJoint(tnHuman::LEFT, 9, 0) == nullptr; }, quiet},
        {"getThumbSegment joint -1",
         [&] { return human->getThumbSegment(tnHuman::LEFT, -1) == nullptr; }, quiet},
        {"setHeadEyeTrackObject null",
         [&] { return static_cast<tnHumanImp*>(human)->setHeadEyeTrackObject(nullptr) == 0; }},
    });
}

TEST_F(HumanRefusals, SpineShoulderAndGroupCalls)
{
    const auto quiet = refusal::Says::Nothing;
    tnJoint* fingers[4][3];
    tnJoint* thumb[4];
    refusal::run({
        {"InitShoulderComplex null", [] { return InitShoulderComplex(nullptr, nullptr) == 0; },
         quiet},
        {"RefillShoulderComplex null",
         [] { return RefillShoulderComplex(nullptr, nullptr, nullptr) == 0; }, quiet},
        {"GetFingerJoints null figure",
         [&] { return GetFingerJoints(nullptr, fingers, thumb, 0) == 0; }},
        {"GetFingerSegments null figure",
         [] {
             tnSegment* f[4][3];
             tnSegment* t[3];
             return GetFingerSegments(nullptr, f, t, 0) == 0;
         }},
        {"GetFingerJoints null table",
         [&] {
             return GetFingerJoints(static_cast<tnFigureImp*>(figure), nullptr, thumb, 0) == 0;
         }},
        {"InitCspine null", [&] { return InitCspine(nullptr, figure) == 0; }},
        {"SetCspineParameters null", [] { return SetCspineParameters(nullptr, 0, 1, 0, 0) == 0; }},
        {"InitSpineAngles null", [] { return InitSpineAngles(nullptr) == 0; }},
        {"SetSpineJointAngles null", [] { return SetSpineJointAngles(nullptr, nullptr), true; }},
        {"do_spine null", [] { return do_spine(nullptr) == 0; }},
        {"do_cspine null", [] { return do_cspine(nullptr) == 0; }},
        {"check_spine_parameters null", [] { return check_spine_parameters(nullptr) == 0; }},
        {"Calcprtcpn null", [] { return Calcprtcpn(nullptr) == 0; }},
        {"MakeCspineGroup null", [] { return MakeCspineGroup(nullptr) == 0; }},
        {"UnbindSpineGroup null", [] { return UnbindSpineGroup(nullptr) == 0; }},
        {"plot_resistance null result",
         [] {
             tnSpine s{};
             return plot_resistance(&s, nullptr, 0.5f, 0, 0) == 0;
         }},
        {"InitSpine null", [&] { return InitSpine(nullptr, figure) == 0; }},
        {"InitSpine null figure",
         [] {
             tnSpine s{};
             return InitSpine(&s, nullptr) == 0;
         },
         quiet},
        {"SpineFits null", [] { return !SpineFits(nullptr, nullptr, nullptr); }, quiet},
        {"SetSpineParameters null", [] { return SetSpineParameters(nullptr, 0, 1, 0, 0) == 0; }},
        {"UnbindSpineNeck null", [] { return UnbindSpineNeck(nullptr) == 0; }},
        {"Bendspine null", [] { return Bendspine(nullptr) == 0; }},
        {"plot_resistance null", [] { return plot_resistance(nullptr, nullptr, 0.0f, 0, 0) == 0; }},
        {"MakeSpineGroup null", [] { return MakeSpineGroup(nullptr) == 0; }},
        {"InitializeSpineGroup null", [] { return InitializeSpineGroup(nullptr) == 0; }, quiet},
        {"SetSpineGroupKeepingPosture null",
         [] { return SetSpineGroupKeepingPosture(nullptr, nullptr) == 0; }, quiet},
        {"defineupperbody null", [] { return defineupperbody(nullptr) == 0; }},
        {"setupperbody null", [] { return setupperbody(nullptr) == 1; }, quiet},
        {"GetGroupLimits null", [&] { return GetGroupLimits(nullptr, v, v, 0) == 0; }},
        {"UpdateGroup null", [] { return UpdateGroup(nullptr) == 0; }, quiet},
        {"SetGroupValid null", [] { return SetGroupValid(nullptr, 1), true; }, quiet},
        {"GetGroupValid null", [] { return GetGroupValid(nullptr) == 0; }, quiet},
        {"GetGroupPara null", [&] { return GetGroupPara(nullptr, v) == 0; }, quiet},
        {"GetParaLimits null", [&] { return GetParaLimits(nullptr, v) == 0; }, quiet},
        {"SetGroupPara null", [&] { return SetGroupPara(nullptr, v) == 0; }, quiet},
        {"DeleteGroup null", [] { return DeleteGroup(nullptr), true; }, quiet},
    });
}

} // namespace
