#include "tnHumanTorsoMotion.h"

#include <algorithm>
#include <cmath>

#include "NamedType.h"
#include "gList.h"
#include "tnConstraintFunctions.h"
#include "tnEval.h"
#include "tnFigureImp.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnMotionText.h"
#include "tnNames.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnSpine.h"
#include "tnTypeTable.h"
#include "tnValue.h"

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float RAD_TO_DEG = 57.29578049f;

// The two presets over the trunk's range: curl from the neck, bend from the waist.
constexpr int PRESET_LOW = 1;
constexpr int PRESET_HIGH = 17;

const char* torsoControlName(int type)
{
    const char* name = TypeName(type, torso_controls);
    if (!name)
        name = TypeName(type, old_torso_controls);
    return name ? name : "";
}

}  // namespace

// ---- torso motion ----

tnHumanTorsoMotion::tnHumanTorsoMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, TORSO)
{
    setWeightFunction(WF_CONSTANT);
}

int tnHumanTorsoMotion::setParams(int mode, gVector goal, int low, int high, int initiator,
                                  int resistor, float resistance, int interp)
{
    tnHumanMotion::setParams();
    m_mode = mode;
    m_goal = goal;
    m_low = low;
    m_high = high;
    m_initiator = initiator;
    m_resistor = resistor;
    m_resistance = resistance;
    m_interp = interp;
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
    description("(%.0f,%.0f,%.0f)", m_goal[0] * RAD_TO_DEG, m_goal[1] * RAD_TO_DEG,
                m_goal[2] * RAD_TO_DEG);
    return tnHumanMotion::init();
}

int tnHumanTorsoMotion::preaction()
{
    tnSpine* spine = m_human->getSpine();
    if (!spine)
        return 1;
    m_human->setTorsoControl(tnHuman::TORSO_RELEASE);
    if (m_mode == tnHuman::INPUT_PARAMETERS) {
        m_human->setTorsoSpineParams(m_low, m_high, m_initiator, m_resistor, m_resistance, m_interp);
    } else {
        if (m_mode == tnHuman::CURL_FROM_NECK)
            m_human->setTorsoSpineParams(PRESET_LOW, PRESET_HIGH, PRESET_LOW, PRESET_HIGH, 100.0f, 1);
        else if (m_mode == tnHuman::BEND_FROM_WAIST)
            m_human->setTorsoSpineParams(PRESET_LOW, PRESET_HIGH, PRESET_HIGH, PRESET_LOW, 100.0f, 1);
        spine->resistance = 1.0f;
        spine->interp = 1;
    }
    InitSpineAngles(spine);
    m_start = gVector(spine->torsoAngles[0], spine->torsoAngles[1], spine->torsoAngles[2]);
    return 1;
}

// Within the spine's summed limits, and snapped to the summed angle within one degree of it.
float tnHumanTorsoMotion::limitedAngle(int axis, float angle) const
{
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

void tnHumanTorsoMotion::setSpineJoints()
{
    tnSpine* spine = m_human->getSpine();
    const int count = std::min<int>(spine->jointCount, static_cast<int>(spine->joints.size()));
    for (int i = 0; i < count; ++i) {
        tnJointImp* joint = spine->joints[static_cast<size_t>(i)];
        if (!joint)
            continue;
        if (!joint->setAngles(spine->angles[i], 0))
            error("error setting joint angles for %s\n", joint->getName());
        CheckJointLimits(joint);
    }
}

int tnHumanTorsoMotion::apply(long frame)
{
    tnSpine* spine = m_human->getSpine();
    if (!spine)
        return 1;
    SetConstraintStatus(m_human->getSpineConstraint(), 0);
    const float v = velocitycontrol(getVelocityControl(), timeFraction(frame));
    for (int i = 0; i < 3; ++i)
        spine->torsoAngles[i] = limitedAngle(i, m_start[i] + v * (m_goal[i] - m_start[i]));
    do_spine(spine);
    if (tnSim::getOptimizeSetRoot() && env)
        for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
            if (auto* imp = dynamic_cast<tnFigureImp*>(figure))
                imp->setCleanTree(0);
    if (env)
        env->setCleanTree(0);
    setSpineJoints();
    if (tnGroupJoints* group = spine->group) {
        float* values = group->getParameters();
        for (int k = 0; values && k < std::min(3, group->getParameterCount()); ++k)
            values[k] = spine->torsoAngles[k];
    }
    return 1;
}

int tnHumanTorsoMotion::sprint(char** cursor)
{
    // The spine's parameters at the time of writing, then the goal in degrees.
    tnSpine* spine = m_human->getSpine();
    RecordArgumentInt(cursor, spine ? spine->low : m_low);
    RecordArgumentInt(cursor, spine ? spine->high : m_high);
    RecordArgumentInt(cursor, spine ? spine->initiator : m_initiator);
    RecordArgumentInt(cursor, spine ? spine->resistor : m_resistor);
    RecordArgumentFloat(cursor, spine ? spine->resistance * 100.0f : m_resistance);
    RecordArgumentQuoteString(cursor, (spine ? spine->interp : m_interp) ? "yes" : "no");
    const float degrees[3] = {m_goal[0] * RAD_TO_DEG, m_goal[1] * RAD_TO_DEG,
                              m_goal[2] * RAD_TO_DEG};
    RecordArgumentVector(cursor, degrees, 3);
    return 1;
}

int tnHumanTorsoMotion::scan(tnValue* list)
{
    tnSpine* spine = m_human->getSpine();
    readInt(&list, &m_low);
    readInt(&list, &m_high);
    readInt(&list, &m_initiator);
    readInt(&list, &m_resistor);
    if (spine)
        SetSpineParameters(spine, m_low, m_high, m_initiator, m_resistor);
    m_mode = tnHuman::INPUT_PARAMETERS;
    if (m_low == PRESET_LOW && m_high == PRESET_HIGH && m_initiator == PRESET_LOW &&
        m_resistor == PRESET_HIGH)
        m_mode = tnHuman::CURL_FROM_NECK;
    else if (m_low == PRESET_LOW && m_high == PRESET_HIGH && m_initiator == PRESET_HIGH &&
             m_resistor == PRESET_LOW)
        m_mode = tnHuman::BEND_FROM_WAIST;
    if (readFloat(&list, &m_resistance) && spine)
        spine->resistance = m_resistance / 100.0f;
    m_interp = readWord(&list) == "yes" ? 1 : 0;
    if (spine)
        spine->interp = m_interp;
    float degrees[3];
    if (readVector(&list, degrees, 3)) {
        if (spine)
            InitSpineAngles(spine);
        for (int i = 0; i < 3; ++i) {
            if (spine)
                spine->summedDegrees[i][0] = degrees[i];
            m_goal[i] = degrees[i] * DEG_TO_RAD;
        }
    }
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
    tnHumanMotion::setParams();
    m_type = type;
    m_low = low;
    m_high = high;
    m_initiator = initiator;
    m_resistor = resistor;
    m_resistance = resistance;
    m_interp = interp;
    m_centered = centered;
    return init();
}

tnTypeTable* tnHumanTorsoControlMotion::getTorsoControlTypes()
{
    return tnTypeTable::findTable("torso_controls");
}

int tnHumanTorsoControlMotion::init()
{
    description("spine: %s centered=%d", torsoControlName(m_type), m_centered);
    return tnHumanMotion::init();
}

int tnHumanTorsoControlMotion::preaction()
{
    m_recorded.type = m_human->getTorsoControlType();
    m_recorded.low = m_human->getTorsoLow();
    m_recorded.high = m_human->getTorsoHigh();
    m_recorded.resistor = m_human->getTorsoResistor();
    m_recorded.initiator = m_human->getTorsoInitiator();
    m_recorded.resistance = m_human->getTorsoResistance();
    m_recorded.interp = m_human->getTorsoInterp();
    m_recorded.centered = m_human->getTorsoCentered();
    m_human->setTorsoControl(static_cast<tnHuman::torsoCtrlType>(m_type));
    if (m_type == tnHuman::TORSO_SET_PARAMETERS)
        m_human->setTorsoSpineParams(m_low, m_high, m_initiator, m_resistor, m_resistance,
                                     m_interp);
    m_human->setTorsoCentered(m_centered);
    return 1;
}

int tnHumanTorsoControlMotion::postaction()
{
    SetTorsoControl(figureImp(), m_recorded.type);
    if (tnSpine* spine = m_human->getSpine()) {
        spine->low = m_recorded.low;
        spine->high = m_recorded.high;
        spine->resistor = m_recorded.resistor;
        spine->initiator = m_recorded.initiator;
        spine->resistance = m_recorded.resistance / 100.0f;
        MakeSpineGroup(spine);
    }
    m_human->setTorsoCentered(m_recorded.centered);
    return 1;
}

int tnHumanTorsoControlMotion::sprint(char** cursor)
{
    RecordArgumentQuoteString(cursor, torsoControlName(m_type));
    RecordArgumentInt(cursor, m_low);
    RecordArgumentInt(cursor, m_high);
    RecordArgumentInt(cursor, m_initiator);
    RecordArgumentInt(cursor, m_resistor);
    RecordArgumentFloat(cursor, m_resistance);
    RecordArgumentInt(cursor, m_interp);
    if (m_centered)
        RecordArgumentQuoteString(cursor, "center");
    return 1;
}

int tnHumanTorsoControlMotion::scan(tnValue* list)
{
    readName(&list, &m_type, torso_controls, old_torso_controls);
    readInt(&list, &m_low);
    readInt(&list, &m_high);
    readInt(&list, &m_initiator);
    readInt(&list, &m_resistor);
    readFloat(&list, &m_resistance);
    m_interp = 1;
    if (hasMore(list) && readInt(&list, &m_interp))
        m_interp = m_interp ? 1 : 0;
    m_centered = hasMore(list) && readWord(&list) == "center" ? 1 : 0;
    return init();
}
