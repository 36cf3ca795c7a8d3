// A human's controls written as the "behavior" statements that set them again when read.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "NamedType.h"
#include "gMatrix.h"
#include "tnBlockWriters.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnGroupJoints.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnNames.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSpine.h"
#include "tnWriter.h"

namespace {

constexpr int NO_SIDE_WORD = -1;

// A value that its table does not name (an older control the setters still take) is written as a
// word no table holds, so that reading it back reports it instead of setting another control.
std::string controlWord(int value, const NamedType* table)
{
    if (const char* name = TypeName(value, table))
        return name;
    return "unnamed " + std::to_string(value);
}

// A control that only an older word names reads back as a release, as the reader takes every
// such word; it is written as the release it becomes.
int asRead(int value, const NamedType* table, const NamedType* old)
{
    int release = 0;
    if (!TypeName(value, table) && TypeName(value, old) && FindNamedType(&release, "release", table))
        return release;
    return value;
}

class BehaviorText {
public:
    explicit BehaviorText(int level)
    {
        char blanks[64] = {};
        setindent(blanks, level);
        m_indent = blanks;
    }

    // behavior = ("part"[,"side"],"control"[,arguments]);
    void line(const char* part, int side, const std::string& control, const std::string& arguments = "")
    {
        m_text += m_indent + "behavior = (\"" + part + "\"";
        if (side != NO_SIDE_WORD)
            m_text += side == 0 ? ",\"left\"" : ",\"right\"";
        m_text += ",\"" + control + "\"";
        if (!arguments.empty())
            m_text += "," + arguments;
        m_text += ");\n";
    }

    static std::string quoted(const std::string& text) { return "\"" + text + "\""; }

    std::string& text() { return m_text; }
    const std::string& indent() const { return m_indent; }

private:
    std::string m_indent;
    std::string m_text;
};

// Fixed-point as every writer prints it: "0.00", never "-0.00".
std::string fixed(float x, int decimals)
{
    char buffer[512];
    sprintfixed(buffer, x, decimals);
    return buffer;
}

void balanceLines(BehaviorText& out, tnHumanImp* human)
{
    const int type = human->getBalanceControlType();
    // Every balance line but the elevation's own lets the elevation go when read, so holding it is
    // written after any of them, a release's too.
    if (type == tnHuman::RELEASE_BALANCE)
        out.line("balance", NO_SIDE_WORD, "release");
    if (type == tnHuman::FOLLOW_FEET) {
        // Against the feet where they stand, not at their goals: the file holds no foot goals and
        // reading holds the feet where they are, so these numbers read back as written.
        float x = 0, z = 0;
        human->writtenBalanceInterp(&x, &z);
        out.line("balance", NO_SIDE_WORD, "follow feet", fixed(x, 2) + "," + fixed(z, 2));
    }
    if (type == tnHuman::HOLD_POSITION)
        out.line("balance", NO_SIDE_WORD, "hold current position");
    tnConstraint* c = human->getBalanceConstraint();
    if (c && c->getPositionType() == tnConstraint::point_to_point)
        out.line("balance", NO_SIDE_WORD, "hold current elevation");
}

// The support a balance line leaves when read into a human as reading makes it (balance released,
// seated): releasing seats it, following the feet or holding the position stands it on the left
// foot; -1 for a line that leaves the support alone.
int supportAfterReading(int balanceType)
{
    if (balanceType == tnHuman::RELEASE_BALANCE)
        return tnHuman::SEATED;
    if (balanceType == tnHuman::FOLLOW_FEET || balanceType == tnHuman::HOLD_POSITION)
        return tnHuman::LEFT_FOOT;
    return -1;
}

// A line beyond the listed behaviour lines: the support again after the balance line when reading
// that line would move it, so that a seated human whose balance follows the feet stays seated.
void supportLine(BehaviorText& out, tnHuman* human)
{
    const int moved = supportAfterReading(human->getBalanceControlType());
    const char* support = TypeName(human->getSupport(), support_types);
    if (moved >= 0 && moved != human->getSupport() && support)
        out.text() += out.indent() + "support = \"" + support + "\";\n";
}

// Whole percent as the line has it, more decimals only where those would not read back.
std::string resistanceText(float percent)
{
    char exact[512];
    sprintexactly(exact, percent, 0);
    return exact;
}

// The spine's settings follow every torso control, a released one too: they are the spine's own
// (set by setTorsoSpineParams, changed by freeing the neck) and no other line holds them.
void torsoLines(BehaviorText& out, tnHuman* human)
{
    const int type = asRead(human->getTorsoControlType(), torso_controls, old_torso_controls);
    char buffer[160];
    // The interp flag as a number, so that it reads back.
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d,", human->getTorsoLow(), human->getTorsoHigh(),
                  human->getTorsoInitiator(), human->getTorsoResistor());
    const std::string arguments = buffer + resistanceText(human->getTorsoResistance()) + "," +
                                  (human->getTorsoInterp() ? "1" : "0");
    // Centring read back releases the torso control: the control's line follows it.
    out.line("torso", NO_SIDE_WORD, "centered", human->getTorsoCentered() ? "1" : "0");
    out.line("torso", NO_SIDE_WORD, controlWord(type, torso_controls), arguments);
}

// Holding the torso's orientation, as the torso line or an arm line based at the waist sets it when
// read, starts the spine group again from zero: its parameters are written once more after them.
void spineCoupleLine(BehaviorText& out, tnHumanImp* human)
{
    bool resets = human->getTorsoControlType() == tnHuman::TORSO_HOLD_ORIENTATION;
    for (int side = 0; side < 2; ++side)
        resets = resets || (human->getArmControlType(side) != tnHuman::ARM_RELEASE &&
                            human->getArmControlBase(side) == tnHuman::ARM_WAIST);
    tnSpine* spine = human->getSpine();
    tnGroupJoints* group = spine ? spine->group.get() : nullptr;
    const char* name = group ? human->readName(group) : nullptr;
    if (!resets || !name || !GetGroupValid(group) || group->getParameterCount() != 3)
        return;
    const float* q = group->getParameters();
    if (q[0] == 0.0f && q[1] == 0.0f && q[2] == 0.0f)
        return;
    std::string values;
    for (int k = 0; k < 3; ++k) {
        char number[64];
        sprinttrimmed(number, q[k]);
        values += (k ? "," : "") + std::string(number);
    }
    out.text() += out.indent() + "jointcouple " + legalname(name) + "->displacement = (" + values +
                  ");\n";
}

void armLine(BehaviorText& out, tnHuman* human, int side, int released)
{
    int type = asRead(human->getArmControlType(side), hand_types, old_hand_types);
    // A hold whose object or site went names nothing the reader could find: it is written as the hold
    // relative to the human the reader then makes of it, where the hand is.
    if ((type == tnHuman::ARM_HOLD_REL_OBJECT && !human->getArmControlRef(side)) ||
        (type == tnHuman::ARM_SITE && !human->getArmControlGoal(side)))
        type = tnHuman::ARM_HOLD_REL_HUMAN;
    if (type == tnHuman::ARM_RELEASE) {
        if (released)
            out.line("arm", side, "release");
        return;
    }
    std::string arguments = BehaviorText::quoted(
        human->getArmControlBase(side) == tnHuman::ARM_WAIST ? "waist" : "shoulder");
    if (type == tnHuman::ARM_HOLD_REL_OBJECT)
        arguments += "," + BehaviorText::quoted(writtenPartName(human->getArmControlRef(side)));
    else if (type == tnHuman::ARM_SITE)
        arguments += "," + BehaviorText::quoted(writtenPartName(human->getArmControlGoal(side)));
    out.line("arm", side, controlWord(type, hand_types), arguments);
}

// The control each foot is written with. As for a hand, a foot held to an object that went is
// written held relative to the human. Reading releases a foot on an older control, and a human
// following its feet whose second foot is released sits down: while it stands, a foot the writer
// would otherwise release for that reason alone is written held where it stands.
std::array<int, 2> writtenFeet(tnHuman* human)
{
    std::array<int, 2> type{};
    for (int side = 0; side < 2; ++side) {
        type[side] = asRead(human->getFootControlType(side), foot_controls, old_foot_controls);
        if (type[side] == tnHuman::FOOT_HOLD_REL_OBJECT && !human->getFootControlRef(side))
            type[side] = tnHuman::FOOT_HOLD_REL_HUMAN;
    }
    if (human->getBalanceControlType() != tnHuman::FOLLOW_FEET ||
        type[0] != tnHuman::FOOT_RELEASE || type[1] != tnHuman::FOOT_RELEASE)
        return type;
    for (int side = 0; side < 2; ++side)
        if (human->getFootControlType(side) != tnHuman::FOOT_RELEASE)
            type[side] = tnHuman::FOOT_HOLD_REL_HUMAN;
    return type;
}

void footLine(BehaviorText& out, tnHuman* human, int side, int type, int released)
{
    if (type == tnHuman::FOOT_RELEASE) {
        if (released)
            out.line("foot", side, "release");
        return;
    }
    std::string arguments;
    if (type == tnHuman::FOOT_HOLD_REL_OBJECT)
        arguments = BehaviorText::quoted(writtenPartName(human->getFootControlRef(side)));
    out.line("foot", side, controlWord(type, foot_controls), arguments);
}

// The arguments of a fixation: the goal's translation without a reference site, the site alone
// when the goal is the identity, else the site and the goal.
std::string fixation(tnSite* site, const gMatrix& goal)
{
    std::string text(512, '\0');
    if (!site) {
        text.resize(static_cast<size_t>(sprinttranslation(&text[0], goal.m[3])));
        return text;
    }
    std::string arguments = BehaviorText::quoted(writtenPartName(site));
    if (goal == gMatrix())
        return arguments;
    text.resize(static_cast<size_t>(sprinttransform(&text[0], goal.m)));
    return arguments + "," + text;
}

// The head's or the eyes' line: a fixation with its target, a release only when asked for; the
// third control (follow eyes, fixate + head) writes nothing.
void sightLine(BehaviorText& out, const char* part, int type, int released, tnSite* site,
               const gMatrix& goal)
{
    if (type == 1)
        out.line(part, NO_SIDE_WORD, "fixate", fixation(site, goal));
    else if (type == 0 && released)
        out.line(part, NO_SIDE_WORD, "release");
}

void headLine(BehaviorText& out, tnHuman* human, int released)
{
    gMatrix goal;
    human->getHeadControlGoal(goal);
    sightLine(out, "head", human->getHeadControlType(), released, human->getHeadControlRef(), goal);
}

void eyesLine(BehaviorText& out, tnHuman* human, int released)
{
    gMatrix goal;
    human->getEyesControlGoal(goal);
    sightLine(out, "eyes", human->getEyesControlType(), released, human->getEyesControlRef(), goal);
}

// Copies the text out (when there is room) and answers its length.
int deliver(char* buffer, const std::string& text)
{
    if (buffer)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

}  // namespace

std::string tnHumanImp::behaviorText(int level, int wrap, int released)
{
    BehaviorText out(level);
    if (wrap)
        out.text() += std::string("figure ") + (m_figure ? m_figure->getName() : "") + " {\n";
    // Written off as well as on, as the root below: a posture read over a figure that steps (or
    // roots itself otherwise) must set it back.
    out.line("step_balance", NO_SIDE_WORD, controlWord(getStepBalanceControlType(), stepping_behaviors));
    balanceLines(out, this);
    supportLine(out, this);
    out.line("pelvis", NO_SIDE_WORD,
             controlWord(asRead(getPelvisControlType(), pelvis_controls, old_pelvis_controls),
                         pelvis_controls));
    out.line("root", NO_SIDE_WORD, getRootControlType() == ROOT_DISABLE ? "disable" : "enable");
    for (int side = 0; side < 2; ++side)
        out.line("knees", side,
                 controlWord(asRead(getKneeControlType(side), knee_controls, old_knee_controls),
                             knee_controls));
    for (int side = 0; side < 2; ++side)
        armLine(out, this, side, released);
    // After the arms: an arm line read back moves its hand's chain to the base it names, which
    // also sets the torso control, so the torso's own line must come later to hold.
    torsoLines(out, this);
    spineCoupleLine(out, this);
    const std::array<int, 2> feet = writtenFeet(this);
    for (int side = 0; side < 2; ++side)
        footLine(out, this, side, feet[side], released);
    // The neck is centred or not whether or not head and eyes track.
    const std::string neck = getNeckCentered() ? "1" : "0";
    tnSite* tracked = getHeadEyeTracking() ? getHeadEyeTrackObject() : nullptr;
    if (tracked) {
        out.line("head_eye_tracking", NO_SIDE_WORD, writtenPartName(tracked));
        out.line("neck", NO_SIDE_WORD, "centered", neck);
    } else {
        headLine(out, this, released);
        out.line("neck", NO_SIDE_WORD, "centered", neck);
        eyesLine(out, this, released);
    }
    if (wrap)
        out.text() += "}\n";
    return out.text();
}

int tnHumanImp::sprintBehavior(char* buffer, int level, int wrap, int released)
{
    return deliver(buffer, behaviorText(level, wrap, released));
}

int sprinthumanbehaviors(char* buffer, tnFigureImp* figure, const char* wrap, int level, int released)
{
    auto* human = figure ? dynamic_cast<tnHumanImp*>(figure->getHuman()) : nullptr;
    if (!human) {
        if (buffer)
            buffer[0] = '\0';
        return 0;
    }
    return human->sprintBehavior(buffer, level, wrap ? 1 : 0, released);
}

int WriteHumanBehaviors(tnFigureImp* figure, FILE* file, int level, long)
{
    auto* human = figure ? dynamic_cast<tnHumanImp*>(figure->getHuman()) : nullptr;
    if (!human || !file)
        return 1;
    const std::string text = human->behaviorText(level + 1, 1, 1);
    std::fwrite(text.data(), 1, text.size(), file);
    return 1;
}
