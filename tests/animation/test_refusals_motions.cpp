// Motions, groups and the timeline called with what they cannot use: null objects, unknown codes,
// sides, indices and types out of range. Each row runs in a child of its own.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "gMatrix.h"
#include "gVector.h"
#include "support/ChainFigure.h"
#include "support/HumanMotionScene.h"
#include "support/RefusalRows.h"
#include "support/ScratchDir.h"
#include "tnCallback.h"
#include "tnChannelSetMotion.h"
#include "tnFigureFunctions.h"
#include "tnGenericMotions.h"
#include "tnHuman.h"
#include "tnHumanArmMotion.h"
#include "tnHumanBalanceMotion.h"
#include "tnHumanFootMotion.h"
#include "tnHumanHeadMotion.h"
#include "tnHumanPelvisMotion.h"
#include "tnHumanStepMotion.h"
#include "tnHumanTorsoMotion.h"
#include "tnJointMotion.h"
#include "tnMaterial.h"
#include "tnMotionGroup.h"
#include "tnMotionText.h"
#include "tnPathMotion.h"
#include "tnScriptMotion.h"
#include "tnSim.h"
#include "tnTimeline.h"
#include "tnWriter.h"

namespace {

using refusal::Says;

// Adds two helpers to the human scene. The rows run inside the test body, so they may take figure
// by reference. A row is a name, a check that returns true when the call behaved, and a third
// member where the default for what the call reports does not fit.
class MotionRefusals : public HumanMotionTest {
protected:
    // Whether writing the motion's block was refused.
    static bool refusedText(tnMotion* motion, int templateMode = 0)
    {
        std::string text;
        // The text itself is thrown away. What counts is whether the shared refusal counter rises
        // during this one call, so refusals counted earlier do not matter.
        const unsigned long before = tnWriteRefusals();
        sprintmotion(text, motion, 0, templateMode);
        return tnWriteRefusals() > before;
    }
    template <class M>
    M* made(int code)
    {
        return make<M>(code, "m");
    }
};

TEST_F(MotionRefusals, Motion)
{
    // The third create row builds its plain figure as a temporary, which lives until the whole
    // expression ends and so is valid during create. The time rows exceed MAX_FRAME by one frame
    // for the start and go to minus three times it for the duration.
    refusal::run({
        {"create unknown code", [&] { return tnMotion::create(9999, "m", figure) == nullptr; },
         Says::Nothing},
        {"create human code without figure",
         [&] { return tnMotion::create(tnHumanMotion::ARM, "m", nullptr) == nullptr; },
         Says::Nothing},
        {"create human code on a figure without human",
         [&] { return tnMotion::create(tnHumanMotion::ARM, "m", Chain("plain", 1).figure) == nullptr; },
         Says::Nothing},
        {"FindMotion null list", [] { return FindMotion(nullptr, "m") == nullptr; }, Says::Nothing},
        {"FindMotion null name",
         [] { return FindMotion(tn.motions, nullptr) == nullptr; }, Says::Nothing},
        {"motiontimefraction null motion", [] { return motiontimefraction(nullptr, 3) == 0.0f; },
         Says::Nothing},
        {"setStartTime beyond the reach",
         [] { return tnDummyMotion("d").setStartTime(tnMotion::MAX_FRAME + 1) == 0; }},
        {"setDuration negative beyond the reach",
         [] { return tnDummyMotion("d").setDuration(-3 * tnMotion::MAX_FRAME) == 0; }},
        // A code the text cannot name would be written as "" and lose the motion on reading.
        {"setVelocityControl 99",
         [] {
             tnJointMotion m("j");
             // A valid code other than the initial one is set first. A fresh motion holds
             // VC_CONSTANT, as the next row shows, so finding VC_EASE afterwards proves that 99
             // was ignored and not turned into the default.
             m.setVelocityControl(tnMotion::VC_EASE);
             m.setVelocityControl(99);
             return m.getVelocityControl() == tnMotion::VC_EASE;
         }},
        {"setVelocityControl -1",
         [] {
             tnJointMotion m("j");
             m.setVelocityControl(-1);
             return m.getVelocityControl() == tnMotion::VC_CONSTANT;
         }},
        {"setWeightFunction -5",
         [] {
             tnJointMotion m("j");
             m.setWeightFunction(tnMotion::WF_DECAY);
             m.setWeightFunction(-5);
             return m.getWeightFunction() == tnMotion::WF_DECAY;
         }},
        {"setWeightFunction 5",
         [] {
             tnJointMotion m("j");
             // One past WF_INCREASE is tried here. The row does not read the code back but
             // searches the text for an empty pair of quotes, the form an unnamed code would take.
             m.setWeightFunction(tnMotion::WF_INCREASE + 1);
             std::string text;
             m.appendText(text, 0);
             return text.find("\"\"") == std::string::npos;
         }},
        {"setInterpType 3",
         [] {
             tnJointMotion m("j");
             // 3 and, in the next row, -4 lie on either side of the accepted types; a new motion
             // must still hold IT_DEFAULT after each.
             m.setInterpType(3);
             return m.getInterpType() == tnMotion::IT_DEFAULT;
         }},
        {"setInterpType -4",
         [] {
             tnJointMotion m("j");
             m.setInterpType(-4);
             return m.getInterpType() == tnMotion::IT_DEFAULT;
         }},
    });
}

TEST_F(MotionRefusals, JointMotion)
{
    // The motions in these rows have no joints, so an index from either side, such as -1 or 5,
    // finds no entry: setters return 0 and getters null. The last row differs: a null figure is no
    // error for CreateJointMotion, which still gives a motion whose init returns 1.
    refusal::run({
        {"addJoint null", [] { return tnJointMotion("j").addJoint(nullptr) == 0; },
         Says::Nothing},
        {"addFigureJoints null", [] { return tnJointMotion("j").addFigureJoints(nullptr, 1) == 0; },
         Says::Nothing},
        {"setNthAngle negative",
         [] { const float a[6] = {}; return tnJointMotion("j").setNthAngle(-1, a) == 0; },
         Says::Nothing},
        {"setNthAngle past the count",
         [] { const float a[6] = {}; return tnJointMotion("j").setNthAngle(5, a) == 0; },
         Says::Nothing},
        {"setNthAngle null row", [] { return tnJointMotion("j").setNthAngle(0, nullptr) == 0; },
         Says::Nothing},
        {"setNthAngle NaN row",
         [] {
             const float a[6] = {0, std::nanf(""), 0, 0, 0, 0};
             tnJointMotion m("j");
             float kept[6] = {};
             // Once the row is refused, two outcomes pass: there is no row 0 to read, or its
             // second value, the one that was NaN in the request, is finite. The null test comes
             // first, so kept is examined only after a successful read.
             return m.setNthAngle(0, a) == 0 &&
                    (m.getNthEndAngles(0, kept) == nullptr || std::isfinite(kept[1]));
         }},
        {"getNthJoint out of range", [] { return tnJointMotion("j").getNthJoint(7) == nullptr; },
         Says::Nothing},
        {"getNthStartAngles out of range",
         [] { float o[6]; return tnJointMotion("j").getNthStartAngles(-2, o) == nullptr; },
         Says::Nothing},
        {"getNthEndAngles out of range",
         [] { float o[6]; return tnJointMotion("j").getNthEndAngles(200, o) == nullptr; },
         Says::Nothing},
        {"CreateJointMotion null figure",
         [] { tnMotion* m = CreateJointMotion("j", nullptr); return m && m->init() == 1; },
         Says::Nothing},
    });
}

TEST_F(MotionRefusals, GenericMotions)
{
    // Missing parts are treated differently by kind. A figure motion without a figure still
    // returns 1 from preaction and apply, while the segment scale and colour motions return 0 from
    // init without their segment or material. The timed attach rows leave out the site first, then
    // the figure.
    refusal::run({
        {"CreateGenericMotion unknown code",
         [&] { return CreateGenericMotion(9999, "g", figure) == nullptr; },
         Says::Nothing},
        {"figure motion null result",
         [] { return tnFigureMotion("f").getEndLocation(nullptr) == 0; }, Says::Nothing},
        {"figure motion without figure runs",
         [] { tnFigureMotion f("f"); return f.preaction() == 1 && f.apply(0) == 1; }, Says::Nothing},
        {"scale motion null result", [] { return tnScaleMotion("s").getStart(nullptr) == 0; },
         Says::Nothing},
        {"segment scale motion without segment", [] { return tnScaleSegMotion("s").init() == 0; },
         Says::Nothing},
        {"colour motion without material", [] { return tnColorMotion("c").init() == 0; },
         Says::Nothing},
        {"timed attach null site", [&] { return tnTimedAttach("a", figure).setParams(nullptr) == 0; },
         Says::Nothing},
        {"timed attach without figure",
         [&] { return tnTimedAttach("a").setParams(figure->findSite("human.pelvis.center")) == 0; },
         Says::Nothing},
        {"ColoredByMotion null", [] { return ColoredByMotion(nullptr) == 0; }, Says::Nothing},
        // An end that is not finite would reach the figure, scale or colour at every frame.
        {"figure motion NaN end",
         [&] {
             tnFigureMotion f("f", figure);
             gMatrix end;
             end.m[3][2] = std::nanf("");
             gMatrix kept;
             // The operands run left to right: the end is refused first, then read back.
             // getEndLocation must return 1, so the motion still has an end to give, and the
             // element that was NaN in the request must be finite in it.
             return f.setParams(end) == 0 && f.getEndLocation(&kept) == 1 &&
                    std::isfinite(kept.m[3][2]);
         }},
        {"scale motion inf end",
         [&] {
             tnScaleMotion m("s", figure);
             gVector end(1, HUGE_VALF, 1);
             gVector kept;
             return m.setParams(end) == 0 && m.getEnd(&kept) == 1 && std::isfinite(kept.v[1]);
         }},
        {"segment scale motion NaN end",
         [] { return tnScaleSegMotion("s").setParams(gVector(std::nanf(""), 1, 1)) == 0; }},
        {"colour motion inf end",
         [] {
             gVector end(0.5f, 0.5f, -HUGE_VALF);
             return tnColorMotion("c").setParams(end) == 0;
         }},
    });
}

TEST_F(MotionRefusals, HumanMotion)
{
    // The second row passes the scene's good figure, so its null result is due to the code 17. The
    // first row is the reverse, a good code with no figure.
    refusal::run({
        {"create null figure",
         [] { return tnHumanMotion::create(tnHumanMotion::ARM, "m", nullptr) == nullptr; },
         Says::Nothing},
        {"create code outside the family",
         [&] { return tnHumanMotion::create(17, "m", figure) == nullptr; },
         Says::Nothing},
        {"CheckJointLimits null", [] { return CheckJointLimits(nullptr) == 0; },
         Says::Nothing},
    });
}

namespace {

// NaN compares unequal to everything, itself included, so a stored NaN is looked for with isfinite
// or by comparing with a value read earlier.
const float kNaN = std::nanf("");

gMatrix notFinite(float value)
{
    gMatrix m;
    m.m[3][1] = value;
    return m;
}

// The motion's goal read back through its getGoal, still finite and where the row set it.
template <class M>
bool goalKept(const M* m)
{
    gMatrix goal;
    m->getGoal(&goal);
    // Both halves are needed. If the refused goal had been stored, element [3][1] would be NaN or
    // infinite; if the goal had been reset instead, [3][0] would no longer be the 3 that placed()
    // wrote. 3 is exact as a float, so plain equality will do.
    return std::isfinite(goal.m[3][1]) && goal.m[3][0] == 3.0f;
}

// A finite goal marked by the 3 at [3][0]. Rows pass it first to have something to keep, or pass
// it as the valid part beside a bad code or number.
gMatrix placed()
{
    gMatrix m;
    m.m[3][0] = 3.0f;
    return m;
}

}  // namespace

// The arm and head motions (few calls each, so one table): goals that are not finite and codes
// outside their enumerations are refused, the stored goal kept.
TEST_F(MotionRefusals, HumanArmAndHeadMotions)
{
    refusal::run({
        {"arm NaN goal",
         [&] {
             auto* m = made<tnHumanArmMotion>(tnHumanMotion::ARM);
             // This result is not tested here, but goalKept would fail if the goal had not been
             // stored.
             m->setParams(tnHuman::LEFT, tnHuman::ARM_SHOULDER, 0, nullptr, placed());
             return m->setParams(tnHuman::LEFT, tnHuman::ARM_SHOULDER, 0, nullptr,
                                 notFinite(kNaN)) == 0 &&
                    goalKept(m);
         }},
        {"arm side 4",
         [&] {
             // Base and goal are those the first row stores, which leaves the side as the reason
             // for the 0.
             return made<tnHumanArmMotion>(tnHumanMotion::ARM)
                        ->setParams(4, tnHuman::ARM_SHOULDER, 0, nullptr, placed()) == 0;
         }},
        {"arm base 3",
         [&] {
             return made<tnHumanArmMotion>(tnHumanMotion::ARM)
                        ->setParams(tnHuman::LEFT, 3, 0, nullptr, placed()) == 0;
         }},
        {"arm control type 12",
         [&] {
             return made<tnHumanArmControlMotion>(tnHumanMotion::ARM_CONTROL)
                        ->setParams(tnHuman::LEFT, 12, 0, nullptr) == 0;
         }},
        {"head inf goal",
         [&] {
             auto* m = made<tnHumanHeadMotion>(tnHumanMotion::HEAD);
             m->setParams(placed());
             return m->setParams(notFinite(HUGE_VALF)) == 0 && goalKept(m);
         }},
        {"eye NaN goal",
         [&] {
             auto* m = made<tnHumanEyeMotion>(tnHumanMotion::EYE);
             m->setParams(placed());
             return m->setParams(notFinite(kNaN)) == 0 && goalKept(m);
         }},
        {"head control type 5",
         [&] {
             return made<tnHumanHeadControlMotion>(tnHumanMotion::HEAD_CONTROL)
                        ->setParams(5, nullptr, nullptr, 0) == 0;
         }},
    });
}

// The balance, foot, heel and step motions (one table): values that are not finite and codes or
// sides outside their range are refused.
TEST_F(MotionRefusals, HumanBalanceFootAndStepMotions)
{
    // Each row spoils one argument and gives the rest plain values, so a 0 points to that
    // argument. Rows with a spoiled goal also read the stored goal back; the others test the
    // result alone.
    refusal::run({
        {"balance NaN interp",
         [&] {
             return made<tnHumanBalanceMotion>(tnHumanMotion::BALANCE)
                        ->setParams(0, kNaN, 0.5f, placed()) == 0;
         }},
        {"balance inf goal",
         [&] {
             auto* m = made<tnHumanBalanceMotion>(tnHumanMotion::BALANCE);
             // Direction 1 with both numbers at 0.5 is stored first and then repeated, so the goal
             // is the sole difference between the two calls.
             m->setParams(1, 0.5f, 0.5f, placed());
             return m->setParams(1, 0.5f, 0.5f, notFinite(HUGE_VALF)) == 0 && goalKept(m);
         }},
        {"balance direction 2",
         [&] {
             return made<tnHumanBalanceMotion>(tnHumanMotion::BALANCE)
                        ->setParams(2, 0.5f, 0.5f, placed()) == 0;
         }},
        {"balance control inf interp",
         [&] {
             return made<tnHumanBalanceControlMotion>(tnHumanMotion::BALANCE_CONTROL)
                        ->setParams(tnHuman::FOLLOW_FEET, 0.5f, HUGE_VALF) == 0;
         }},
        {"balance control type 9",
         [&] {
             return made<tnHumanBalanceControlMotion>(tnHumanMotion::BALANCE_CONTROL)
                        ->setParams(9, 0.5f, 0.5f) == 0;
         }},
        {"foot NaN goal",
         [&] {
             auto* m = made<tnHumanFootMotion>(tnHumanMotion::FOOT);
             m->setParams(tnHuman::LEFT, placed());
             return m->setParams(tnHuman::LEFT, notFinite(kNaN)) == 0 && goalKept(m);
         }},
        {"foot side 3",
         [&] { return made<tnHumanFootMotion>(tnHumanMotion::FOOT)->setParams(3, placed()) == 0; }},
        {"foot control type 5",
         [&] {
             // This row and the next split the two codes: type 5 with a valid side, then side 3
             // with type 0.
             return made<tnHumanFootControlMotion>(tnHumanMotion::FOOT_CONTROL)
                        ->setParams(tnHuman::LEFT, 5, nullptr) == 0;
         }},
        {"foot control side 3",
         [&] {
             return made<tnHumanFootControlMotion>(tnHumanMotion::FOOT_CONTROL)
                        ->setParams(3, 0, nullptr) == 0;
         }},
        {"knee control type 3",
         [&] {
             return made<tnHumanKneeControlMotion>(tnHumanMotion::KNEE_CONTROL)
                        ->setParams(tnHuman::LEFT, 3) == 0;
         }},
        {"heel NaN height",
         [&] {
             return made<tnHumanHeelMotion>(tnHumanMotion::HEEL)
                        ->setParams(tnHuman::LEFT, kNaN, 1.0f) == 0;
         }},
        {"heel inf weight",
         [&] {
             return made<tnHumanHeelMotion>(tnHumanMotion::HEEL)
                        ->setParams(tnHuman::LEFT, 1.0f, HUGE_VALF) == 0;
         }},
        {"heel side 5",
         [&] {
             return made<tnHumanHeelMotion>(tnHumanMotion::HEEL)->setParams(5, 1.0f, 1.0f) == 0;
         }},
        {"step NaN goal",
         [&] {
             auto* m = made<tnHumanStepMotion>(tnHumanMotion::STEP);
             // The three numbers 5, 0.5 and 1 are repeated in the second call, so the NaN goal is
             // what is refused.
             m->setParams(tnHuman::LEFT, placed(), 5.0f, 0.5f, 1.0f);
             return m->setParams(tnHuman::LEFT, notFinite(kNaN), 5.0f, 0.5f, 1.0f) == 0 &&
                    goalKept(m);
         }},
        {"step NaN height",
         [&] {
             return made<tnHumanStepMotion>(tnHumanMotion::STEP)
                        ->setParams(tnHuman::LEFT, placed(), kNaN, 0.5f, 1.0f) == 0;
         }},
        {"step inf weights",
         [&] {
             return made<tnHumanStepMotion>(tnHumanMotion::STEP)
                        ->setParams(tnHuman::LEFT, placed(), 5.0f, HUGE_VALF, 1.0f) == 0;
         }},
        {"step side 5",
         [&] {
             return made<tnHumanStepMotion>(tnHumanMotion::STEP)
                        ->setParams(5, placed(), 5.0f, 0.5f, 1.0f) == 0;
         }},
    });
}

// The torso and pelvis motions (one table).
TEST_F(MotionRefusals, HumanTorsoAndPelvisMotions)
{
    // The torso setters take long argument lists, so the rows repeat one set of ordinary values
    // and change one item at a time: the goal, the resistance that is 100 elsewhere, or the
    // leading code.
    refusal::run({
        {"torso NaN goal",
         [&] {
             auto* m = made<tnHumanTorsoMotion>(tnHumanMotion::TORSO);
             m->setParams(tnHuman::BEND_FROM_WAIST, gVector(0.1f, 0, 0), 1, 17, 17, 1, 100, 1);
             // The stored goal is read back and not compared with 0.1, so the row does not depend
             // on how the setter keeps it. goalKept does not fit, as this getGoal fills a vector
             // and not a matrix.
             gVector before;
             m->getGoal(before);
             gVector after;
             // The comma expression reads the goal after the second setParams and then compares.
             // If the NaN had been stored, the comparison would be false; if setParams does not
             // return 0, the read is skipped and the row fails.
             return m->setParams(tnHuman::BEND_FROM_WAIST, gVector(kNaN, 0, 0), 1, 17, 17, 1,
                                 100, 1) == 0 &&
                    (m->getGoal(after), after.v[0] == before.v[0]);
         }},
        {"torso NaN resistance",
         [&] {
             return made<tnHumanTorsoMotion>(tnHumanMotion::TORSO)
                        ->setParams(tnHuman::BEND_FROM_WAIST, gVector(0.1f, 0, 0), 1, 17, 17, 1,
                                    kNaN, 1) == 0;
         }},
        {"torso mode 7",
         [&] {
             return made<tnHumanTorsoMotion>(tnHumanMotion::TORSO)
                        ->setParams(7, gVector(0.1f, 0, 0), 1, 17, 17, 1, 100, 1) == 0;
         }},
        {"torso control inf resistance",
         [&] {
             return made<tnHumanTorsoControlMotion>(tnHumanMotion::TORSO_CONTROL)
                        ->setParams(tnHuman::TORSO_KEEP_VERTICAL, 1, 17, 17, 1, HUGE_VALF, 1,
                                    0) == 0;
         }},
        {"torso control type 9",
         [&] {
             return made<tnHumanTorsoControlMotion>(tnHumanMotion::TORSO_CONTROL)
                        ->setParams(9, 1, 17, 17, 1, 100, 1, 0) == 0;
         }},
        {"pelvis NaN goal",
         [&] {
             auto* m = made<tnHumanPelvisMotion>(tnHumanMotion::PELVIS);
             m->setParams(placed());
             return m->setParams(notFinite(kNaN)) == 0 && goalKept(m);
         }},
        {"pelvis control type 3",
         [&] {
             return made<tnHumanPelvisControlMotion>(tnHumanMotion::PELVIS_CONTROL)
                        ->setParams(3) == 0;
         }},
    });
}

// Made without a human, a human motion refuses to start and does nothing when driven.
template <class M>
bool humanless()
{
    // Built directly and not through create, which returns null for a missing figure and would
    // leave nothing to drive.
    M m("m", nullptr);
    m.setDuration(2);
    // The three steps are driven in order without a successful init. Their results are dropped,
    // because coming back at all is the point: a crash would end the row's child.
    m.preaction();
    m.apply(1);
    m.postaction();
    return m.init() == 0;
}

TEST_F(MotionRefusals, HumanMotionWithoutHuman)
{
    // humanless needs no captured state, so each instance of it serves as a row's check. A class
    // added here must have a constructor that takes a name and a null figure.
    refusal::run({
        {"arm", humanless<tnHumanArmMotion>},
        {"arm control", humanless<tnHumanArmControlMotion>},
        {"torso", humanless<tnHumanTorsoMotion>},
        {"torso control", humanless<tnHumanTorsoControlMotion>},
        {"pelvis", humanless<tnHumanPelvisMotion>},
        {"pelvis control", humanless<tnHumanPelvisControlMotion>},
        {"foot", humanless<tnHumanFootMotion>},
        {"head", humanless<tnHumanHeadMotion>},
        {"eye", humanless<tnHumanEyeMotion>},
        {"balance", humanless<tnHumanBalanceMotion>},
        {"balance control", humanless<tnHumanBalanceControlMotion>},
        {"foot control", humanless<tnHumanFootControlMotion>},
        {"head control", humanless<tnHumanHeadControlMotion>},
        {"knee control", humanless<tnHumanKneeControlMotion>},
        {"heel", humanless<tnHumanHeelMotion>},
        {"step", humanless<tnHumanStepMotion>},
    });
}

// Path and script motions without their path, object or class: each call refuses or does nothing.
TEST_F(MotionRefusals, PathAndScriptMotions)
{
    // Not every null is an error here: setting a null object on a script motion returns 1. Where a
    // row accepts any result of 0 or more, the call has to return without a negative code, and 0
    // and 1 are equally good. The last row's trailing dot leaves no name after it, so the text is
    // no dotted identifier.
    refusal::run({
        {"path motion setParams 99",
         [] {
             tnPathMotion m("p", nullptr);
             // REVERSE is stored first, so the row can show that 99 left the direction as it was.
             m.setParams(tnPathMotion::REVERSE);
             return m.setParams(99) == 0 && m.getDirection() == tnPathMotion::REVERSE;
         }},
        {"path motion setParams -1",
         [] { return tnPathMotion("p", nullptr).setParams(-1) == 0; }},
        {"path motion without a path runs",
         [] {
             tnPathMotion m("p", nullptr);
             // The chain stops at the first negative result, so postaction is reached only when
             // the two steps before it went through. The row as a whole expects a warning.
             return m.preaction() >= 0 && m.apply(1) >= 0 && m.postaction() >= 0;
         },
         Says::Warning},
        {"path motion scan null", [] { return tnPathMotion("p", nullptr).scan(nullptr) >= 0; }},
        {"figure path motion null figure scan",
         [] { return tnFigurePathMotion("p", nullptr, nullptr).scan(nullptr) >= 0; }},
        {"script motion null class", [] {
             tnScriptMotion m("s");
             m.setClass(nullptr);
             return m.getClass() == nullptr;
         }, Says::Nothing},
        {"script motion null object", [] { return tnScriptMotion("s").setObject(nullptr) == 1; },
         Says::Nothing},
        {"script motion callMethod without object",
         [] { return tnScriptMotion("s").callMethod(nullptr, nullptr) == nullptr; }, Says::Nothing},
        {"script motion without object runs",
         [] {
             tnScriptMotion m("s");
             return m.init() >= 0 && m.preaction() >= 0 && m.apply(1) >= 0 && m.postaction() >= 0;
         },
         Says::Nothing},
        {"isDottedIdentifier null", [] { return isDottedIdentifier(nullptr) == 0; }, Says::Nothing},
        {"isDottedIdentifier a.", [] { return isDottedIdentifier("a.") == 0; }, Says::Nothing},
    });
}

TEST_F(MotionRefusals, ChannelSetMotion)
{
    // create hands back a motion even for a null set, and the rows rely on that by calling through
    // the result at once; the refusal comes later, from init or from setParams.
    refusal::run({
        {"null set", [] { return tnChannelSetMotion::create("c", nullptr)->init() == 0; }},
        {"direction out of range",
         [] { return tnChannelSetMotion::create("c", nullptr)->setParams(5) == 0; }},
    });
}

TEST_F(MotionRefusals, MotionGroup)
{
    // defaultms and motiongroups are globals, so the rows reach them without a capture.
    // sprintmotiongroup has a char* form and a string form, and a null group is tried on both,
    // since each has to cope with it.
    refusal::run({
        {"add null", [] { return defaultms->add(nullptr) == 0; },
         Says::Nothing},
        {"ismember null", [] { return defaultms->ismember(nullptr) == 0; }, Says::Nothing},
        {"findMotion null", [] { return defaultms->findMotion(nullptr) == nullptr; }, Says::Nothing},
        {"save null path", [] { return tnMotionGroup("g").save(nullptr) == 0; }},
        {"save empty path", [] { return tnMotionGroup("g").save("") == 0; }},
        {"FindMotionGroup null list",
         [] { return FindMotionGroup(nullptr, "default") == nullptr; }, Says::Nothing},
        {"FindMotionGroup null name",
         [] { return FindMotionGroup(motiongroups, nullptr) == nullptr; }, Says::Nothing},
        {"sprintmotiongroup null group",
         [] { char b[64] = ""; return sprintmotiongroup(b, nullptr, 0, 0) == 0; },
         Says::Nothing},
        {"sprintmotiongroup null text",
         [] { return sprintmotiongroup(static_cast<char*>(nullptr), defaultms, 0, 0) == 0; },
         Says::Nothing},
        {"sprintmotiongroup string null group",
         [] { std::string s; return sprintmotiongroup(s, nullptr, 0, 0) == 0; },
         Says::Nothing},
    });
}

TEST_F(MotionRefusals, MotionText)
{
    // Rows that end in return true have no result to test; they pass by coming back from the call
    // with the expected report. Where they have a buffer, the cursor is set just past its open
    // bracket. Code 22 without a figure is refused normally but written when template mode is 1,
    // where the block names a parameter.
    refusal::run({
        {"sprintmotion null motion", [] { char b[64] = ""; return sprintmotion(b, nullptr, 0, 0) == 0; },
         Says::Nothing},
        {"sprintmotion null buffer",
         [] { tnDummyMotion d("d"); return sprintmotion(static_cast<char*>(nullptr), &d, 0, 0) == 0; }},
        {"sprintmotion string null motion",
         [] { std::string s; return sprintmotion(s, nullptr, 0, 0) == 0; },
         Says::Nothing},
        {"sprintframes null buffer", [] { return sprintframes(nullptr, 30) == 0; }},
        {"RecordArgument null cursor", [] { RecordArgumentInt(nullptr, 3); return true; }},
        {"RecordArgumentTransform null matrix",
         [] { char b[64] = "("; char* c = b + 1; RecordArgumentTransform(&c, nullptr); return true; },
         Says::Nothing},
        {"RecordArgumentVector null values",
         [] { char b[64] = "("; char* c = b + 1; RecordArgumentVector(&c, nullptr, 3); return true; }},
        {"RecordArgumentVector negative count",
         [] { char b[64] = "("; char* c = b + 1; const float v[3] = {}; RecordArgumentVector(&c, v, -3); return true; },
         Says::Nothing},
        {"RecordArgumentPartialVector null given",
         [] { char b[64] = "("; char* c = b + 1; const float v[3] = {}; RecordArgumentPartialVector(&c, v, nullptr, 3); return true; },
         Says::Nothing},
        // The reader drops a block of a type that drives a figure when it names none.
        {"sprintmotion figure motion without a figure",
         [] { return refusedText(tnMotion::create(22, "f", nullptr)); }},
        {"sprintmotion scale motion without a figure",
         [] { tnScaleMotion m("s"); return refusedText(&m); }},
        {"sprintmotion joint motion without a figure",
         [] { return refusedText(tnMotion::create(19, "j", nullptr)); }},
        {"sprintmotion support motion without a figure",
         [&] {
             tnTimedAttach m("a");
             m.setParams(figure->findSite("human.pelvis.center"));
             return refusedText(&m);
         }},
        {"sprintmotion support motion whose site went",
         [&] {
             // The site belongs to a second figure made for this row, so deleting it leaves the
             // motion's own figure whole and the missing site is the reason for the refusal.
             Chain post("post", 1);
             tnTimedAttach m("a", figure);
             m.setParams(post.out[0]);
             // The site is deleted after setParams, when the motion already holds it. The motion
             // has to let go of it, or the writer would follow a pointer to a site that no longer
             // exists.
             DeleteSite(post.out[0]);
             return m.getSite() == nullptr && refusedText(&m);
         }},
        {"sprintmotion support motion without a site",
         [&] { tnTimedAttach m("a", figure); return refusedText(&m); }},
        {"sprintmotion colour motion needs no figure",
         [] { tnColorMotion m("c", tnMaterial::create("paint")); return !refusedText(&m); },
         Says::Nothing},
        {"sprintmotion template figure motion names its parameter",
         [] { return !refusedText(tnMotion::create(22, "f", nullptr), 1); }, Says::Nothing},
        {"saveMotions figure motion without a figure",
         [] {
             tnMotion* m = tnMotion::create(22, "f", nullptr);
             m->init();
             tn.timeline->add(m);
             ScratchDir dir;
             // The file exists beforehand with known content, because the row has to show that a
             // refused save leaves an earlier file as it was.
             const std::string path = dir.write("motions.env", "old");
             // Opening the target itself in mode w would empty it, so the motions must be found
             // writable before that happens.
             const int saved = env->saveMotions(path.c_str(), "w", 1, 0);
             std::ifstream file(path);
             // The whole file is read and must equal the old text exactly, so a cut file and an
             // added block both fail the row.
             return saved == 0 && std::string{std::istreambuf_iterator<char>(file), {}} == "old";
         }},
    });
}

TEST_F(MotionRefusals, Timeline)
{
    // The insert and delete rows both pass a negative amount of four times MAX_FRAME. Stepping far
    // back is not refused: that row asks that time has not gone below 0 and that nothing is
    // reported.
    refusal::run({
        {"add null", [] { return tn.timeline->add(nullptr) == 0; }, Says::Nothing},
        {"findMotion null", [] { return tn.timeline->findMotion(nullptr) == nullptr; }, Says::Nothing},
        {"playback null type", [] { return tn.timeline->playback(1, nullptr, -1, -1) == 0; }},
        {"playback unknown type", [] { return tn.timeline->playback(1, "sideways", -1, -1) == 0; }},
        {"insertTime cutting", [] { return tn.timeline->insertTime(0, -tnMotion::MAX_FRAME * 4) == 0; }},
        {"deleteTime negative", [] { return tn.timeline->deleteTime(0, -tnMotion::MAX_FRAME * 4) == 0; }},
        {"step far", [] { tn.timeline->step(-100000); return tn.timeline->getTime() >= 0; }, Says::Nothing},
        {"setRealtimeFactor NaN",
         [] {
             // 2 is stored first and is exact as a float. NaN would fail the equality, and so
             // would a reset to another factor, so the row passes only if the old factor stayed.
             tn.timeline->setRealtimeFactor(2.0f);
             tn.timeline->setRealtimeFactor(std::nanf(""));
             return tn.timeline->getRealtimeFactor() == 2.0f;
         }},
        {"setRealtimeFactor inf",
         [] {
             tn.timeline->setRealtimeFactor(2.0f);
             tn.timeline->setRealtimeFactor(HUGE_VALF);
             return tn.timeline->getRealtimeFactor() == 2.0f;
         }},
        {"setTime LONG_MAX",
         [] {
             tn.timeline->setTime(7, 0);
             // A refused setTime returns the time that still holds, not an error code, so both the
             // result and getTime must be 7. LONG_MAX leaves no room for adding even one frame in
             // a long.
             return tn.timeline->setTime(LONG_MAX, 0) == 7 && tn.timeline->getTime() == 7;
         }},
        {"setTime -5",
         [] {
             tn.timeline->setTime(7, 0);
             // A negative time is refused as well and not cut to 0, which would show as 0 in place
             // of 7.
             return tn.timeline->setTime(-5, 0) == 7 && tn.timeline->getTime() == 7;
         }},
        {"setRealtime NaN",
         [] {
             tn.timeline->setTime(7, 0);
             // Time arrives here as a floating point number, so NaN has to be caught before it is
             // converted to a frame; that conversion has no defined result in C++.
             tn.timeline->setRealtime(std::nanf(""), 1, 1);
             return tn.timeline->getTime() == 7;
         }},
        {"setTime past the reach",
         [] {
             tn.timeline->setTime(7, 0);
             // One frame past MAX_FRAME is the smallest excess. The second argument is 1 here and
             // 0 in the other setTime rows.
             tn.timeline->setTime(tnMotion::MAX_FRAME + 1, 1);
             return tn.timeline->getTime() == 7;
         }},
    });
}

TEST_F(MotionRefusals, SimAndCallbacks)
{
    // bindCallback takes more than one kind of function, so the null is cast to Func or Func2 to
    // choose the form under test. execCallbacks gives no result to test; its row passes by
    // returning.
    refusal::run({
        {"bindCallback null list",
         [] { return tnSim::bindCallback(nullptr, "n", tnCallback::Func(nullptr), nullptr) == nullptr; }},
        {"bindCallback null function",
         [] { return tnSim::bindCallback("tn_simfunc", "n", tnCallback::Func(nullptr), nullptr) == nullptr; }},
        {"bindCallback two-argument null function",
         [] { return tnSim::bindCallback("w", "n", tnCallback::Func2(nullptr), nullptr) == nullptr; }},
        {"findCallback null names",
         [] { return tnSim::findCallback(nullptr, nullptr, nullptr) == nullptr; }, Says::Nothing},
        {"findCallbackByFunction null",
         [] { return tnSim::findCallbackByFunction(nullptr, nullptr, nullptr) == nullptr; }, Says::Nothing},
        {"execCallbacks null list", [] { tnSim::execCallbacks(nullptr, nullptr); return true; },
         Says::Nothing},
        {"isParserFigureOpt null", [] { return tnSim::isParserFigureOpt(nullptr) == 0; }, Says::Nothing},
        {"BindSimulationFunction null", [] { return BindSimulationFunction(nullptr, nullptr) == nullptr; }},
        {"UnbindSimulationFunction null", [] { return UnbindSimulationFunction(nullptr) == 0; },
         Says::Nothing},
        {"setStepFactor NaN",
         [] {
             // 0.25 is a power of two and exact as a float, so the equality test is exact, and
             // finding it again shows that NaN was not stored.
             tnSim::setStepFactor(0.25f);
             tnSim::setStepFactor(std::nanf(""));
             return tnSim::getStepFactor() == 0.25f;
         }},
        {"setStepFactor inf",
         [] {
             // The factor is set again because each row runs in its own child and cannot rely on
             // what the row above stored.
             tnSim::setStepFactor(0.25f);
             tnSim::setStepFactor(HUGE_VALF);
             return tnSim::getStepFactor() == 0.25f;
         }},
    });
}

}  // namespace
