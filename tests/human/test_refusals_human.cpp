// The human's flat functions, its spine, shoulder, symmetry and behaviour records and the joint
// groups called with null figures, humans, buffers and groups, and indices out of range. Each row
// runs in a child.
#include <cmath>
#include <cstdio>
#include <vector>

#include "humanBehaviors.h"
#include "support/RefusalRows.h"
#include "support/TestHuman.h"
#include "tnGroupJoints.h"
#include "tnHumanSymmetry.h"
#include "tnHumanFunctions.h"
#include "tnHumanUtility.h"
#include "tnShoulderComplex.h"
#include "tnSpine.h"

namespace {

// Adds a scratch array to the human and figure of MadeHumanTest. The rows reach all three through
// the lambdas' reference capture.
class HumanRefusals : public MadeHumanTest {
protected:
    // Zeroed for each test and used wherever a call wants floats, at times for several arguments
    // at once, as in ComputeFootBalancePoint. The rows read nothing back from it, so the overlap
    // does not matter as long as the call refuses.
    float v[64] = {};
};

// Every row here is expected to refuse without a message, so each carries quiet. Callers of this
// layer learn of a null figure only from the returned value, where there is one.
TEST_F(HumanRefusals, TheFlatHumanLayerWithANullFigure)
{
    const auto quiet = refusal::Says::Nothing;
    // The refusing value differs by function: 0 or a null pointer for many, but 1 for
    // BalanceSteppingBehavior and WriteHumanBehaviors, so a test for zero does not work across the
    // layer. Rows written as a call followed by a comma and true drop the call's result; they pass
    // if the call comes back at all.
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
             // A real matrix for the result, so that the null figure is the only reason to refuse.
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
             // The buffer starts as "x" so that the check for an empty string means something: a
             // call that returned 0 without touching the buffer would leave 'x' in b[0] and fail
             // the row. The refusal must still terminate the caller's string.
             char b[8] = "x";
             return sprinthumanbehaviors(b, nullptr, nullptr, 0, 0) == 0 && b[0] == '\0';
         },
         quiet},
        {"WriteHumanBehaviors", [] { return WriteHumanBehaviors(nullptr, stdout, 0, 0) == 1; },
         quiet},
    });
}

// Each row takes away one thing, such as the file, the human or the record, and where the call has
// other arguments to supply they are often real. Rows without quiet, such as readFromFile and
// copyAnthroscale, leave the message field at its default.
TEST_F(HumanRefusals, NullBuffersFilesAndHumans)
{
    const auto quiet = refusal::Says::Nothing;
    refusal::run({
        {"WriteHumanBehaviors null file",
         [&] { return WriteHumanBehaviors(figure, nullptr, 0, 0) == 1; }, quiet},
        {"storeHumanBehaviors null human",
         [] {
             // A real record, so that only the human is missing. The row does not look at the
             // record afterwards; it passes once the call has returned.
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
             // The human is real and LEFT is a proper side, which leaves the kind as the one
             // argument to refuse. The cast is needed because 9 does not convert to the
             // enumeration by itself.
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

// The spine and group functions are called directly, below the human's own methods. Besides null
// pointers, the last two rows use the human's real spine group, to show that bad parameters are
// refused even when the group is good.
TEST_F(HumanRefusals, SpineShoulderAndGroupCalls)
{
    const auto quiet = refusal::Says::Nothing;
    // Four fingers of three joints each, and four joints for the thumb. Neither table is
    // initialised, so the calls have to refuse before reading an element.
    tnJoint* fingers[4][3];
    tnJoint* thumb[4];
    // As in the flat layer, the refusing value is not uniform: setupperbody answers 1 for null
    // while defineupperbody answers 0. A change that makes the two alike would break a row here.
    refusal::run({
        {"InitShoulderComplex null", [] { return InitShoulderComplex(nullptr, nullptr) == 0; },
         quiet},
        {"RefillShoulderComplex null",
         [] { return RefillShoulderComplex(nullptr, nullptr, nullptr) == 0; }, quiet},
        {"GetFingerJoints null figure",
         [&] { return GetFingerJoints(nullptr, fingers, thumb, 0) == 0; }},
        {"GetFingerSegments null figure",
         [] {
             // The segment tables differ from the joint tables in the thumb, which has three
             // segments here against four joints above, so the two kinds of table cannot share one
             // declaration.
             tnSegment* f[4][3];
             tnSegment* t[3];
             return GetFingerSegments(nullptr, f, t, 0) == 0;
         }},
        {"GetFingerJoints null table",
         [&] {
             // The figure is cast to the implementation type that this call takes. Figure and
             // thumb table are real, so the missing finger table is what has to be caught.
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
             // The empty braces value-initialise the spine instead of leaving plain members
             // indeterminate. With a spine present, the null result is what gets refused; a later
             // row passes a null spine as well.
             tnSpine s{};
             return plot_resistance(&s, nullptr, 0.5f, 0, 0) == 0;
         }},
        {"InitSpine null", [&] { return InitSpine(nullptr, figure) == 0; }},
        {"InitSpine null figure",
         [] {
             // Again a value-initialised spine, this time so that InitSpine has a valid target and
             // only the figure is missing.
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
        {"SetSpineGroupKeepingPosture null parameters",
         [&] {
             // get() only lends the group, whose ownership stays with the spine's smart pointer.
             // Here the parameters are missing, not the group.
             return SetSpineGroupKeepingPosture(human->getSpine()->group.get(), nullptr) == 0;
         }},
        {"SetSpineGroupKeepingPosture NaN",
         [&] {
             // The same group is used for the reading before, the call and the reading after, so a
             // difference can only come from the refused call.
             tnGroupJoints* group = human->getSpine()->group.get();
             // Only the middle value is bad, so a check that looked at the first parameter alone
             // would let it through.
             const float bad[3] = {0, std::nanf(""), 0};
             float before[3] = {}, after[3] = {};
             GetGroupPara(group, before);
             const int answer = SetSpineGroupKeepingPosture(group, bad);
             GetGroupPara(group, after);
             // Requiring group keeps the row from passing on a null one, which would also be
             // answered with 0. The comparison fails if the NaN was stored too, since NaN is not
             // equal even to itself.
             return group && answer == 0 && before[1] == after[1];
         }},
    });
}

// The human's own calls given codes outside their enumerations, sides and parts out of range
// and values that are not finite: refused with the human left as it was.
TEST_F(HumanRefusals, Human)
{
    const auto quiet = refusal::Says::Nothing;
    const float nan = std::nanf("");
    using H = tnHuman;
    // Serves as input for setAnthroScale and as the place for the result in the getters. The rows
    // do not read it, as a refused getter is judged by its answer.
    gVector dims;
    // Given to the head and eye controls so that the unknown code is refused, and not a missing
    // matrix.
    gMatrix m;
    // Codes are tried past the end of an enumeration and, in several rows, below its start with
    // -1, since a check of the upper bound alone would miss the negative ones. Calls that return a
    // constraint refuse with a null pointer, the others here with 0 or 0.0.
    refusal::run({
        {"setAnthroScale part 11",
         [&] {
             return human->setAnthroScale(static_cast<H::anthroPart>(11), dims) == 0;
         }},
        {"getAnthroScale part -1",
         [&] { return human->getAnthroScale(static_cast<H::anthroPart>(-1), dims) == 0; }},
        {"shapeHand NaN amount", [&] { return human->shapeHand(H::LEFT, "open", nan) == 0; }},
        {"shapeHand null shape", [&] { return human->shapeHand(H::LEFT, nullptr, 50) == 0; }},
        {"setSupport 7",
         [&] {
             // An answer of 0 alone would not show that the code was kept out: the setter could
             // store 7 and then fail. Reading the support back covers that, and the balance, arm
             // and foot rows do the same.
             return human->setSupport(static_cast<H::supportType>(7)) == 0 &&
                    human->getSupport() != 7;
         }},
        {"setBalanceControl 9",
         [&] {
             return human->setBalanceControl(static_cast<H::balanceCtrlType>(9), 0.5f,
                                              0.5f) == 0 &&
                    human->getBalanceControlType() != 9;
         }},
        {"setStepBalanceControl 2",
         [&] {
             return human->setStepBalanceControl(static_cast<H::stepBalanceCtrlType>(2)) ==
                    0;
         }},
        {"setStepPelvisControl -1",
         [&] {
             return human->setStepPelvisControl(static_cast<H::stepPelvisCtrlType>(-1)) == 0;
         }},
        {"setArmControl 12",
         [&] {
             // The joint is a proper one, so the control type is what gets refused. The next row
             // turns this round, with the valid type ARM_RELEASE and a joint of 4.
             return human->setArmControl(H::LEFT, static_cast<H::armCtrlType>(12),
                                         H::ARM_SHOULDER, nullptr, nullptr) == nullptr &&
                    human->getArmControlType(H::LEFT) != 12;
         }},
        {"setArmControl base 4",
         [&] {
             return human->setArmControl(H::LEFT, H::ARM_RELEASE,
                                         static_cast<H::armJoint>(4), nullptr,
                                         nullptr) == nullptr;
         }},
        {"setShoulderAngles side 5",
         [&] { return human->setShoulderAngles(5, gVector(0, 0, 0)) == 0; }, quiet},
        {"getShoulderAngles side -1",
         [&] { return human->getShoulderAngles(-1, dims) == 0; }, quiet},
        {"setTorsoControl 8",
         [&] { return human->setTorsoControl(static_cast<H::torsoCtrlType>(8)) == 0; }},
        {"bendTorso mode 7",
         [&] {
             return human->bendTorso(static_cast<H::torsoParams>(7), gVector(0.1f, 0, 0), 1,
                                     17, 17, 1, 100, 1) == 0;
         }},
        {"setPelvisControl 3",
         [&] { return human->setPelvisControl(static_cast<H::pelvisCtrlType>(3)) == 0; }},
        {"setFootControl 5",
         [&] {
             return human->setFootControl(H::LEFT, static_cast<H::footCtrlType>(5),
                                          nullptr) == nullptr &&
                    human->getFootControlType(H::LEFT) != 5;
         }},
        {"setKneeControl 3",
         [&] {
             return human->setKneeControl(H::LEFT, static_cast<H::kneeCtrlType>(3)) == 0;
         }},
        {"setHeadControl 3",
         [&] {
             return human->setHeadControl(static_cast<H::headCtrlType>(3), &m, nullptr) ==
                    0;
         }},
        {"setEyesControl -1",
         [&] {
             return human->setEyesControl(static_cast<H::eyeCtrlType>(-1), &m, nullptr) ==
                    0;
         }},
        {"queryPosture 99",
         [&] {
             // The refusing value 0.0 is also a possible measurement, so the caller cannot tell an
             // unknown query from a real zero by the result.
             return human->queryPosture(static_cast<H::postureQueryType>(99), H::LEFT,
                                        H::queryAbsolute) == 0.0f;
         },
         quiet},
        {"getLandmarkSite 14",
         [&] {
             return human->getLandmarkSite(static_cast<H::landmarkSite>(14)) == nullptr;
         },
         quiet},
        {"getLandmarkJoint -1",
         [&] {
             return human->getLandmarkJoint(static_cast<H::landmarkJoint>(-1)) == nullptr;
         },
         quiet},
    });
}

// The flat human layer's codes and values, and the behaviour records given back with values
// that are not finite: refused, the human's controls and joints as they were.
TEST_F(HumanRefusals, HumanFunctionsAndRecords)
{
    const float nan = std::nanf("");
    // The flat functions take the implementation type while the fixture holds the figure by its
    // general one, so it is cast once for all rows.
    auto* imp = static_cast<tnFigureImp*>(figure);
    // Set before the rows run, so every child starts from this control and this pair. The two
    // numbers differ from each other and from the 0.5 used in the rows, so a swapped or wrongly
    // stored value shows up.
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.25f, 0.75f);
    // Exact comparison works because 0.25 and 0.75 have exact binary forms. A stored NaN fails it
    // as well, as NaN equals nothing.
    auto interpKept = [&] {
        return human->getBalanceControlInterpX() == 0.25f &&
               human->getBalanceControlInterpZ() == 0.75f;
    };
    // Reads the joints again and compares them with an earlier copy. The copy has to hold
    // humanJointValueCount values, because its size is also the size of the buffer that
    // resetHumanJoints fills.
    auto jointsKept = [&](const std::vector<float>& before) {
        std::vector<float> now(before.size());
        // A last argument of 0 reads the joints into the buffer; 1 sets the joints from it.
        resetHumanJoints(human, now.data(), 0);
        return now == before;
    };
    // In rows of the form call, check, the comma runs the call first, drops any result and returns
    // the check. This is how functions are tested here by what they leave behind and not by what
    // they answer.
    refusal::run({
        {"SetBalanceControl NaN",
         [&] { return SetBalanceControl(imp, tnHuman::FOLLOW_FEET, nan, 0.5f), interpKept(); }},
        {"SetBalanceControl inf",
         [&] {
             // HUGE_VALF is positive infinity, and it sits in the second number where the row
             // above has NaN in the first, so both positions and both kinds of value are tried.
             return SetBalanceControl(imp, tnHuman::HOLD_POSITION, 0.5f, HUGE_VALF), interpKept();
         }},
        {"SetBalanceControl 9",
         [&] {
             // The numbers are finite here and only the code is wrong. If the call stored them
             // before looking at the code, the getters would give 0.5 instead of 0.25 and 0.75 and
             // the row would fail.
             SetBalanceControl(imp, 9, 0.5f, 0.5f);
             return human->getBalanceControlType() == tnHuman::FOLLOW_FEET && interpKept();
         }},
        {"SetTorsoControl 9",
         [&] {
             // The torso control was not set by this test, so its current type is read first and
             // compared afterwards.
             const int before = human->getTorsoControlType();
             return SetTorsoControl(imp, 9), human->getTorsoControlType() == before;
         }},
        {"SetHandControl 12",
         [&] { return SetHandControl(imp, 12, tnHuman::LEFT, 0, nullptr) == nullptr; }},
        {"SetFootControl 5",
         [&] { return SetFootControl(imp, 5, tnHuman::LEFT, nullptr) == nullptr; }},
        {"SetKneeControl 3",
         [&] {
             // The knee's type is likewise taken as found, before the refused call.
             const int before = human->getKneeControlType(tnHuman::LEFT);
             return SetKneeControl(imp, 3, tnHuman::LEFT),
                    human->getKneeControlType(tnHuman::LEFT) == before;
         }},
        {"SetFigureSupport 9", [&] { return SetFigureSupport(imp, 9) == 0; }},
        {"resetHumanJoints NaN values",
         [&] {
             std::vector<float> before(static_cast<size_t>(humanJointValueCount(human)));
             resetHumanJoints(human, before.data(), 0);
             // Sets the joints from the values just read, so that the later comparison is with
             // joints that were set from this very vector.
             resetHumanJoints(human, before.data(), 1);
             std::vector<float> bad = before;
             // One bad value in the middle of otherwise good ones: the whole set has to be
             // refused, and looking at the first value alone would not find it.
             bad[bad.size() / 2] = nan;
             return resetHumanJoints(human, bad.data(), 1) == 0 && jointsKept(before);
         }},
        {"noteBalanceRead NaN",
         [&] {
             // The pair is read before the note and again after settleBalancesRead, so the row
             // covers noting and settling alike. Reading it right after noteBalanceRead would
             // leave the settling step untested.
             float x = 0, z = 0;
             human->writtenBalanceInterp(&x, &z);
             human->noteBalanceRead(nan, 0.5f);
             tnHumanImp::settleBalancesRead();
             float x2 = 0, z2 = 0;
             human->writtenBalanceInterp(&x2, &z2);
             return x2 == x && z2 == z;
         }},
        {"restoreHumanBehaviors NaN interp",
         [&] {
             // The record is filled from the human first, so every field but the one spoiled below
             // holds the human's own value and nothing else in it gives a reason to refuse.
             humanBehaviors b;
             storeHumanBehaviors(human, &b);
             b.balanceInterpZ = nan;
             return restoreHumanBehaviors(human, b), interpKept();
         }},
        {"applyBehaviors inf interp",
         [&] {
             // The same approach for the other record type, humanBehavior, with infinity in X
             // where the row above has NaN in Z. The answer of applyBehaviors is dropped; the
             // human's pair decides.
             humanBehavior b;
             tnHumanUtility::storeBehaviors(human, &b);
             b.balanceInterpX = HUGE_VALF;
             return tnHumanUtility::applyBehaviors(human, b), interpKept();
         }},
    });
}

} // namespace
