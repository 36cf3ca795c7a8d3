/*
 * Turns the trunk of a human by driving the spine's three summed angles, and switches the torso
 * control for the span of a motion. Both motions keep their own copy of the spine parameters and
 * hand it to the shared spine in preaction(), so setting up or reading a motion does not disturb
 * the pose. The torso motion notes the starting angles there, and apply() blends from them to the
 * goal, limits the result and spreads it over the joints. The control motion records the human's
 * settings in preaction() and puts them back in postaction(), so the two must run as a pair.
 * Angles are radians inside and degrees in text.
 */
#include "tnHumanTorsoMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "MotionValues.h"
#include "NamedType.h"
#include "gList.h"
#include "tnConstraintFunctions.h"
#include "tnEval.h"
#include "tnFigureImp.h"
#include "tnFinite.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnMotionText.h"
#include "tnHumanMotionWatch.h"
#include "tnNames.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnSpine.h"
#include "tnTypeTable.h"
#include "tnValue.h"
#include "tnWriter.h"

namespace {

// The motion's goal and the spine's torsoAngles are in radians. Degrees appear in the description,
// the written text and the spine's summedDegrees table, so conversions belong at those borders.
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float RAD_TO_DEG = 57.29578049f;

// The two presets over the trunk's range: curl from the neck, bend from the waist.
constexpr int PRESET_LOW = 1;
constexpr int PRESET_HIGH = 17;

// Resistance is a percentage here and in the text, while the spine's own field is a fraction: 50
// here is 0.5 there.
tnTorsoSpineParams paramsOf(int low, int high, int initiator, int resistor, float resistance,
                            int interp)
{
    tnTorsoSpineParams p;
    p.low = low;
    p.high = high;
    p.initiator = initiator;
    p.resistor = resistor;
    p.resistance = resistance;
    p.interp = interp;
    return p;
}

void giveSpine(tnHuman* human, const tnTorsoSpineParams& p)
{
    human->setTorsoSpineParams(p.low, p.high, p.initiator, p.resistor, p.resistance, p.interp);
}

// Two decimals, more only where two would not read back as the same resistance.
void writeResistance(char** cursor, float percent)
{
    char text[512];
    sprintexactly(text, percent, 2);
    RecordArgument(cursor, text);
}

// The part of the text both motions share, in the order both scans read. The interp flag is left
// to the callers because they write it differently: a quoted yes or no for the torso motion, a
// number for the control motion.
void writeParams(char** cursor, const tnTorsoSpineParams& p)
{
    RecordArgumentInt(cursor, p.low);
    RecordArgumentInt(cursor, p.high);
    RecordArgumentInt(cursor, p.initiator);
    RecordArgumentInt(cursor, p.resistor);
    writeResistance(cursor, p.resistance);
}

}  // namespace

// ---- torso motion ----

tnHumanTorsoMotion::tnHumanTorsoMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, TORSO)
{
    setClassWeightFunction(WF_CONSTANT);
}

// The goal is in radians. The spine parameters are kept whatever the mode, but preaction() passes
// them on just for INPUT_PARAMETERS; the two presets bring their own.
int tnHumanTorsoMotion::setParams(int mode, gVector goal, int low, int high, int initiator,
                                  int resistor, float resistance, int interp)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!knownMotionCode(this, "spine mode", mode, tnHuman::CURL_FROM_NECK,
                         tnHuman::INPUT_PARAMETERS) ||
        !finiteMotionValues(this, allFinite(goal) && std::isfinite(resistance)))
        return 0;
    tnHumanMotion::setParams();
    m_mode = mode;
    m_goal = goal;
    m_params = paramsOf(low, high, initiator, resistor, resistance, interp);
    return init();
}

int tnHumanTorsoMotion::getGoal(gVector& out) const
{
    out = m_goal;
    return 0;
}

tnTypeTable* tnHumanTorsoMotion::getSpineTypes() { return tnTypeTable::findTable("spineparm_types"); }

int tnHumanTorsoMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    description("(%.0f,%.0f,%.0f)", m_goal[0] * RAD_TO_DEG, m_goal[1] * RAD_TO_DEG,
                m_goal[2] * RAD_TO_DEG);
    return tnHumanMotion::init();
}

int tnHumanTorsoMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnSpine* spine = m_human->getSpine();
    // A human without a spine is no failure: the motion runs its span and apply() leaves by the
    // same test.
    if (!spine)
        return 1;
    // The torso control is released before the spine is set up, so that an active control does not
    // work against the angles this motion writes.
    m_human->setTorsoControl(tnHuman::TORSO_RELEASE);
    if (!watch.standing())
        return 0;
    if (m_mode == tnHuman::INPUT_PARAMETERS) {
        giveSpine(m_human, m_params);
    } else {
        // The presets cover the same range and differ in which end leads: curling starts at 1 and
        // is resisted at 17, bending swaps the two.
        if (m_mode == tnHuman::CURL_FROM_NECK)
            m_human->setTorsoSpineParams(PRESET_LOW, PRESET_HIGH, PRESET_LOW, PRESET_HIGH, 100.0f, 1);
        else if (m_mode == tnHuman::BEND_FROM_WAIST)
            m_human->setTorsoSpineParams(PRESET_LOW, PRESET_HIGH, PRESET_HIGH, PRESET_LOW, 100.0f, 1);
        // Full resistance as the spine's own fraction, the same amount as the 100 percent passed
        // above.
        spine->resistance = 1.0f;
        spine->interp = 1;
    }
    // The start is copied after this call, so the blend begins at the angles the spine has under
    // the parameters just given.
    InitSpineAngles(spine);
    m_start = gVector(spine->torsoAngles[0], spine->torsoAngles[1], spine->torsoAngles[2]);
    return 1;
}

// Within the spine's summed limits, and snapped to the summed angle within one degree of it.
float tnHumanTorsoMotion::limitedAngle(int axis, float angle) const
{
    // Columns of summedDegrees are the current sum, the upper limit and the lower limit. With a
    // sum of 20 and limits of 60 and -30, a request for 75 gives 60, -45 gives -30, and 20.4 snaps
    // to 20. The spine is used without a test, so the caller must have made sure there is one.
    const tnSpine* spine = m_human->getSpine();
    const float sum = spine->summedDegrees[axis][0] * DEG_TO_RAD;
    const float upper = spine->summedDegrees[axis][1] * DEG_TO_RAD;
    const float lower = spine->summedDegrees[axis][2] * DEG_TO_RAD;
    if (lower > angle)
        angle = lower;
    else if (angle > upper)
        angle = upper;
    if (std::fabs(angle - sum) < DEG_TO_RAD)
        angle = sum;
    return angle;
}

int tnHumanTorsoMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnSpine* spine = m_human->getSpine();
    if (!spine)
        return 1;
    // The spine constraint would pull on the same joints, so it is switched off on each applied
    // frame.
    SetConstraintStatus(m_human->getSpineConstraint(), 0);
    const float v = velocitycontrol(getVelocityControl(), timeFraction(frame));
    // The limit applies to the blended angle, not to the goal, so the trunk moves at its normal
    // pace and then stops at the limit. From 0 to a goal of 40 degrees with a limit of 30, v = 0.5
    // gives 20, and from v = 0.75 on the angle stays at 30.
    for (int i = 0; i < 3; ++i)
        spine->torsoAngles[i] = limitedAngle(i, m_start[i] + v * (m_goal[i] - m_start[i]));
    do_spine(spine);
    // With the set-root optimization on, the figures carry a clean mark of their own that has to
    // be cleared too; the environment's mark is cleared in either case. The loop walks a snapshot,
    // not the live list.
    if (tnSim::getOptimizeSetRoot() && env)
        for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
            if (auto* imp = dynamic_cast<tnFigureImp*>(figure))
                imp->setCleanTree(0);
    if (env)
        env->setCleanTree(0);
    // do_spine() has worked out the bend from torsoAngles by now; this call puts it on the joints,
    // and the callback checks the limits of the joints it is given.
    SetSpineJointAngles(spine, [](tnJointImp* joint) { CheckJointLimits(joint); });
    // The spine's joint group holds the three angles as parameters as well. Copying them keeps
    // whatever reads the group, such as a channel, in step with the pose. A group with fewer than
    // three parameters gets as many as it has.
    if (tnGroupJoints* group = spine->group.get()) {
        float* values = group->getParameters();
        for (int k = 0; values && k < std::min(3, group->getParameterCount()); ++k)
            values[k] = spine->torsoAngles[k];
    }
    return 1;
}

int tnHumanTorsoMotion::sprint(char** cursor)
{
    // The motion's own parameters, not the spine's of the moment (another motion or the human's
    // controls may have set those), then the goal in degrees.
    writeParams(cursor, m_params);
    RecordArgumentQuoteString(cursor, m_params.interp ? "yes" : "no");
    // A goal of 0.5236 radians is written as about 30; scan() turns it back.
    const float degrees[3] = {m_goal[0] * RAD_TO_DEG, m_goal[1] * RAD_TO_DEG,
                              m_goal[2] * RAD_TO_DEG};
    RecordArgumentVector(cursor, degrees, 3);
    return 1;
}

// The motion's own fields only: the shared spine takes them when the motion starts.
int tnHumanTorsoMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnTorsoSpineParams& p = m_params;
    readInt(&list, &p.low);
    readInt(&list, &p.high);
    readInt(&list, &p.initiator);
    readInt(&list, &p.resistor);
    // The text holds no mode, so it is derived from the four numbers: 1 17 1 17 is a curl from the
    // neck, 1 17 17 1 a bend from the waist, and something like 1 12 1 12 stays INPUT_PARAMETERS.
    const bool range = p.low == PRESET_LOW && p.high == PRESET_HIGH;
    m_mode = tnHuman::INPUT_PARAMETERS;
    if (range && p.initiator == PRESET_LOW && p.resistor == PRESET_HIGH)
        m_mode = tnHuman::CURL_FROM_NECK;
    else if (range && p.initiator == PRESET_HIGH && p.resistor == PRESET_LOW)
        m_mode = tnHuman::BEND_FROM_WAIST;
    readFloat(&list, &p.resistance);
    // Any word other than yes counts as no.
    p.interp = GetString(&list) == "yes" ? 1 : 0;
    float degrees[3];
    // If the vector cannot be read, the goal keeps its earlier value.
    if (readVector(&list, degrees, 3))
        for (int i = 0; i < 3; ++i)
            m_goal[i] = degrees[i] * DEG_TO_RAD;
    return init();
}

// ---- torso control motion ----

tnHumanTorsoControlMotion::tnHumanTorsoControlMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, TORSO_CONTROL)
{
    setVelocityControl(VC_UNSHAPED);
}

int tnHumanTorsoControlMotion::setParams(int type, int low, int high, int initiator, int resistor,
                                         float resistance, int interp, int centered)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // A type is accepted from the current table or the older one, the same pair that the
    // description, sprint() and scan() use.
    if (!knownMotionCode(this, "torso control", type, torso_controls, old_torso_controls) ||
        !finiteMotionValues(this, std::isfinite(resistance)))
        return 0;
    tnHumanMotion::setParams();
    m_type = type;
    m_params = paramsOf(low, high, initiator, resistor, resistance, interp);
    m_centered = centered;
    return init();
}

tnTypeTable* tnHumanTorsoControlMotion::getTorsoControlTypes()
{
    return tnTypeTable::findTable("torso_controls");
}

int tnHumanTorsoControlMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // The older "set parameters" has no word in the current table: it takes the older one's.
    description("spine: %s centered=%d", nameOf(m_type, torso_controls, old_torso_controls),
                m_centered);
    return tnHumanMotion::init();
}

// Makes the whole change at once, at the start of the motion. The human's settings are recorded
// first, since after setTorsoControl() they could already be those of this motion.
int tnHumanTorsoControlMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    m_recordedType = m_human->getTorsoControlType();
    m_recorded = paramsOf(m_human->getTorsoLow(), m_human->getTorsoHigh(),
                          m_human->getTorsoInitiator(), m_human->getTorsoResistor(),
                          m_human->getTorsoResistance(), m_human->getTorsoInterp());
    m_recordedCentered = m_human->getTorsoCentered();
    m_human->setTorsoControl(static_cast<tnHuman::torsoCtrlType>(m_type));
    if (!watch.standing())
        return 0;
    // Other control types leave the spine parameters alone, though m_params is still kept and
    // written to text. The centered flag is set for all types.
    if (m_type == tnHuman::TORSO_SET_PARAMETERS)
        giveSpine(m_human, m_params);
    m_human->setTorsoCentered(m_centered);
    return 1;
}

int tnHumanTorsoControlMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // The control type goes back before the spine fields, so the recorded parameters are the last
    // ones written.
    SetTorsoControl(figureImp(), m_recordedType);
    if (!watch.standing())
        return 0;
    if (tnSpine* spine = m_human->getSpine()) {
        spine->low = m_recorded.low;
        spine->high = m_recorded.high;
        spine->resistor = m_recorded.resistor;
        spine->initiator = m_recorded.initiator;
        // The getters gave a percentage and the field is a fraction, so a recorded 100 goes back
        // as 1.0.
        spine->resistance = m_recorded.resistance / 100.0f;
        // The range may have changed with low and high, so the group is made again once the fields
        // are in place.
        MakeSpineGroup(spine);
    }
    // The recorded interp flag is not put back.
    m_human->setTorsoCentered(m_recordedCentered);
    return 1;
}

int tnHumanTorsoControlMotion::sprint(char** cursor)
{
    writeName(cursor, m_type, torso_controls, old_torso_controls);
    writeParams(cursor, m_params);
    RecordArgumentInt(cursor, m_params.interp);
    // The word is written just for a centered torso; its absence reads back as not centered.
    if (m_centered)
        RecordArgumentQuoteString(cursor, "center");
    return 1;
}

int tnHumanTorsoControlMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readName(&list, &m_type, torso_controls, old_torso_controls);
    tnTorsoSpineParams& p = m_params;
    readInt(&list, &p.low);
    readInt(&list, &p.high);
    readInt(&list, &p.initiator);
    readInt(&list, &p.resistor);
    readFloat(&list, &p.resistance);
    // Both trailing arguments are optional. Text that ends after the resistance gives interp 1 and
    // no centering; a number there is reduced to 0 or 1, so 0 followed by the word center gives
    // interp 0 and centered 1.
    p.interp = 1;
    if (hasMore(list) && readInt(&list, &p.interp))
        p.interp = p.interp ? 1 : 0;
    m_centered = hasMore(list) && GetString(&list) == "center" ? 1 : 0;
    return init();
}
