// The human statements: "support" and "behavior" in figure and posture blocks, and "jointcouple"
// blocks with their "limit" and "displacement" fields.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "NamedType.h"
#include "gMatrix.h"
#include "language/tnBlocks.h"
#include "language/tnParserActions.h"
#include "tnEval.h"
#include "tnFieldReports.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnHumanImp.h"
#include "tnHumanFunctions.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnParserState.h"
#include "tnPosture.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSmoothSkin.h"
#include "tnSpine.h"
#include "tnStatements.h"
#include "tnTypeTable.h"

namespace {

int TK_POSTURE_BLOCK = -1;

constexpr int MAX_BEHAVIOR_ELEMENTS = 10;
constexpr int MAX_DISPLACEMENTS = 6;
constexpr float RADIANS_PER_DEGREE_FLOAT = 0.017453292f;

// The figure of the current block: a figure block's own, a posture block's posture's, a segment
// block's segment's.
tnFigureImp* blockFigure()
{
    int block = 0;
    void* object = nullptr;
    int index = 0;
    gettamstate(&block, &object, &index);
    if (!object)
        return nullptr;
    if (block == TK_FIGURE)
        return static_cast<tnFigureImp*>(object);
    if (block == TK_POSTURE_BLOCK)
        return dynamic_cast<tnFigureImp*>(static_cast<tnPosture*>(object)->getFigure());
    if (block == TK_SEGMENT)
        return static_cast<tnSegmentImp*>(object)->getFigureImp();
    return nullptr;
}

const char* textOf(tnValue& v)
{
    char* text = nullptr;
    return v.get(text) ? text : nullptr;
}

bool isNumber(const tnValue& v) { return v.kind == tnValue::V_NUMBER; }
// A number that is a whole number an int holds; false after the report for one that is not.
bool intOf(const tnValue& v, int* out) { return isNumber(v) && wholevalue(v.number, out, "behavior"); }

// The value of a word in the current table, then in the table of older words.
bool lookup(int* value, const char* word, const NamedType* table, const NamedType* old = nullptr)
{
    if (!word)
        return false;
    if (FindNamedType(value, word, table))
        return true;
    return old && FindNamedType(value, word, old);
}

// A word of a table registered by name (the eye and root controls).
bool lookupRegistered(int* value, const char* word, const char* tableName)
{
    tnTypeTable* table = tnTypeTable::findTable(tableName);
    const int token = word && table ? table->findToken(word) : -1;
    if (token < 0)
        return false;
    *value = token;
    return true;
}

// As a figure block reads a site: "segment.site" names one of the block's figure, a full name any.
tnSite* siteNamed(const char* name) { return name ? lookupsite(name, 0) : nullptr; }

tnSegment* segmentNamed(const char* name) { return name ? lookupsegment(name, 0) : nullptr; }

// One behaviour statement: its elements and the human they act on. Each part returns the reason
// of its failure, or null.
struct Behavior {
    tnHuman* human;
    tnValue* e;
    int n;

    const char* word(int i) { return i < n ? textOf(e[i]) : nullptr; }

    const char* side(tnHuman::sides* out)
    {
        int value = 0;
        if (!lookup(&value, word(1), whichside))
            return "missing or unknown side";
        *out = static_cast<tnHuman::sides>(value);
        return nullptr;
    }

    // A control that is no longer allowed is reported and becomes a release.
    static void noLonger(const char* part, const char* word)
    {
        warning("%s control '%s' is no longer allowed. Set to 'release'.", part, word);
    }

    const char* hand()
    {
        tnHuman::sides s;
        if (const char* why = side(&s))
            return why;
        int control = 0;
        if (!lookup(&control, word(2), hand_types, old_hand_types))
            return "no such hand control";
        int base = tnHuman::ARM_SHOULDER;
        tnSegment* reference = nullptr;
        tnSite* goal = nullptr;
        if (control != tnHuman::ARM_RELEASE) {
            if (!lookup(&base, word(3), armjoints))
                return "no such arm joint";
            if (control == tnHuman::ARM_HOLD_REL_OBJECT && !(reference = segmentNamed(word(4))))
                return "no such segment";
            if (control == tnHuman::ARM_SITE && !(goal = siteNamed(word(4))))
                return "no such site";
            if (control == tnHuman::ARM_HIPS || control == tnHuman::ARM_KNEES) {
                noLonger("Arm", word(2));
                control = tnHuman::ARM_RELEASE;
                base = tnHuman::ARM_SHOULDER;
            }
        }
        human->setArmControl(s, static_cast<tnHuman::armCtrlType>(control),
                             static_cast<tnHuman::armJoint>(base), reference, goal);
        return nullptr;
    }

    const char* foot()
    {
        tnHuman::sides s;
        if (const char* why = side(&s))
            return why;
        int control = 0;
        if (!lookup(&control, word(2), foot_controls, old_foot_controls))
            return "no such foot control";
        tnSegment* reference = nullptr;
        if (control == tnHuman::FOOT_HOLD_REL_OBJECT && !(reference = segmentNamed(word(3))))
            return "no such segment";
        if (control == tnHuman::FOOT_PIVOT || control == tnHuman::FOOT_FOLLOW_BALANCE_LINE) {
            noLonger("Foot", word(2));
            control = tnHuman::FOOT_RELEASE;
        }
        human->setFootControl(s, static_cast<tnHuman::footCtrlType>(control), reference);
        return nullptr;
    }

    // The interp flag: a number, or the quoted "yes" or "no" that older files hold.
    bool interpFlag(int* out)
    {
        if (isNumber(e[7]))
            return intOf(e[7], out);
        const char* text = textOf(e[7]);
        if (text && (!std::strcmp(text, "yes") || !std::strcmp(text, "no"))) {
            *out = text[0] == 'y' ? 1 : 0;
            return true;
        }
        return false;
    }

    const char* torso()
    {
        const char* first = word(1);
        if (n == 3 && first && !std::strcmp(first, "centered") && isNumber(e[2])) {
            int centered = 0;
            if (!intOf(e[2], &centered))
                return "bad torso parameters";
            human->setTorsoCentered(centered);
            return nullptr;
        }
        int control = 0;
        if (!lookup(&control, first, torso_controls, old_torso_controls))
            return "no such torso control";
        const bool older = control == tnHuman::TORSO_SET_PARAMETERS;
        if (older)
            noLonger("Torso", first);
        // A release needs no spine settings (older files give none); when they follow, they hold.
        if (older || (control == tnHuman::TORSO_RELEASE && n < 8)) {
            human->setTorsoControl(tnHuman::TORSO_RELEASE);
            return nullptr;
        }
        int interp = 0;
        int spine[4] = {};
        bool ok = n >= 8 && interpFlag(&interp) && isNumber(e[6]);
        for (int i = 0; ok && i < 4; ++i)
            ok = intOf(e[i + 2], &spine[i]);
        if (!ok)
            return "bad torso parameters";
        // The spine's displacement is written before this line and the rebuild below zeroes it: the
        // rebuilt group takes it back without moving the joints, so it reads back as written.
        float displacement[3] = {};
        const bool bent = spineDisplacement(displacement);
        human->setTorsoControl(static_cast<tnHuman::torsoCtrlType>(control));
        human->setTorsoSpineParams(spine[0], spine[1], spine[2], spine[3], e[6].number, interp);
        if (bent && SetSpineGroupKeepingPosture(human->getSpine()->group.get(), displacement))
            human->synchTorsoAngles();
        return nullptr;
    }

    // The spine group's three parameters; false when there is no such group or they are all zero.
    bool spineDisplacement(float* out) const
    {
        tnGroupJoints* group = human->getSpine() ? human->getSpine()->group.get() : nullptr;
        if (!group || group->getParameterCount() != 3)
            return false;
        std::copy(group->getParameters(), group->getParameters() + 3, out);
        return out[0] != 0 || out[1] != 0 || out[2] != 0;
    }

    const char* balance()
    {
        int control = 0;
        if (!lookup(&control, word(1), balance_controls, old_balance_controls))
            return "no such balance control";
        switch (control) {
        case tnHuman::RELEASE_BALANCE:
        case tnHuman::HOLD_ELEVATION:
        // Holding the current position is set as well, not ignored: the writer writes it, so it must read back.
        case tnHuman::HOLD_POSITION:
            human->setBalanceControl(static_cast<tnHuman::balanceCtrlType>(control), 0, 0);
            break;
        case tnHuman::FOLLOW_FEET:
            if (n < 4 || !isNumber(e[2]) || !isNumber(e[3]))
                return "bad balance parameters";
            human->setBalanceControl(tnHuman::FOLLOW_FEET, e[2].number, e[3].number);
            if (auto* imp = dynamic_cast<tnHumanImp*>(human))
                imp->noteBalanceRead(e[2].number, e[3].number);
            break;
        default:  // accepted, changing nothing
            break;
        }
        return nullptr;
    }

    const char* stepBalance()
    {
        int control = 0;
        if (!lookup(&control, word(1), stepping_behaviors))
            return "no such step balance control";
        // "off" turns stepping off, as the writer writes it for a human that does not step; the
        // word for a twisted pelvis changes nothing.
        if (control == tnHuman::STEP_BEFORE_LOSING_BALANCE || control == tnHuman::STEP_BALANCE_OFF)
            human->setStepBalanceControl(static_cast<tnHuman::stepBalanceCtrlType>(control));
        return nullptr;
    }

    void headEyeTracking()
    {
        if (n != 2)
            return;
        if (tnSite* site = siteNamed(word(1)))
            human->setEyesControl(tnHuman::EYES_FIXATE_HEAD, nullptr, site);
    }

    // The target of a fixation: a site name, a transform, or a site name and a transform. A name
    // that names no site still counts, giving no site.
    bool target(tnSite** site, gMatrix* goal, bool* hasGoal)
    {
        const char* name = word(2);
        *hasGoal = false;
        *site = nullptr;
        gMatrix* out = goal;
        if (n == 4 && name && e[3].kind == tnValue::V_MATRIX) {
            *site = siteNamed(name);
            *hasGoal = e[3].get(out) != 0;
            return true;
        }
        if (n == 3 && name) {
            *site = siteNamed(name);
            return true;
        }
        if (n == 3 && e[2].kind == tnValue::V_MATRIX) {
            *hasGoal = e[2].get(out) != 0;
            return true;
        }
        return false;
    }

    // "eyes" and "head": release, fixate on a target, or a third control that changes nothing.
    template <typename Set>
    const char* sight(const char* unknown, const char* badTarget, Set set, bool known, int control)
    {
        if (!known)
            return unknown;
        if (control == 0) {
            set(0, nullptr, nullptr);
        } else if (control == 1) {
            tnSite* site;
            gMatrix goal;
            bool hasGoal;
            if (!target(&site, &goal, &hasGoal))
                return badTarget;
            set(1, hasGoal ? &goal : nullptr, site);
        }
        return nullptr;
    }

    const char* eyes()
    {
        int control = 0;
        const bool known = lookupRegistered(&control, word(1), "eye_controls");
        return sight("no such eye control", "bad eye control parameters",
                     [this](int type, gMatrix* goal, tnSite* site) {
                         human->setEyesControl(static_cast<tnHuman::eyeCtrlType>(type), goal, site);
                     },
                     known, control);
    }

    const char* head()
    {
        int control = 0;
        const bool known = lookup(&control, word(1), head_controls);
        return sight("no such head control", "bad head control parameters",
                     [this](int type, gMatrix* goal, tnSite* site) {
                         human->setHeadControl(static_cast<tnHuman::headCtrlType>(type), goal, site);
                     },
                     known, control);
    }

    const char* neck()
    {
        const char* first = word(1);
        int centered = 0;
        if (n != 3 || !first || std::strcmp(first, "centered") || !isNumber(e[2]))
            return "no such neck control";
        if (!intOf(e[2], &centered))
            return "bad neck parameters";
        human->setNeckCentered(centered);
        return nullptr;
    }

    const char* pelvis()
    {
        int control = 0;
        if (!lookup(&control, word(1), pelvis_controls, old_pelvis_controls))
            return "no such pelvis control";
        if (control == tnHuman::PELVIS_HOLD_ORIENTATION || control == tnHuman::PELVIS_FOLLOW_FEET) {
            noLonger("Pelvis", word(1));
            control = tnHuman::PELVIS_RELEASE;
        }
        human->setPelvisControl(static_cast<tnHuman::pelvisCtrlType>(control));
        return nullptr;
    }

    const char* knees()
    {
        tnHuman::sides s;
        if (const char* why = side(&s))
            return why;
        int control = 0;
        if (!lookup(&control, word(2), knee_controls, old_knee_controls))
            return "no such knee control";
        if (control == tnHuman::KNEE_KEEP_VERTICAL || control == tnHuman::KNEE_HOLD_CURRENT) {
            noLonger("Knee", word(2));
            control = tnHuman::KNEE_RELEASE;
        }
        human->setKneeControl(s, static_cast<tnHuman::kneeCtrlType>(control));
        return nullptr;
    }

    const char* root()
    {
        int control = 0;
        if (!lookupRegistered(&control, word(1), "root_controls"))
            return "no such root control";
        human->setRootControl(static_cast<tnHuman::rootCtrlType>(control));
        return nullptr;
    }

    // The reason of a failure, or null; a part word of no part is ignored.
    const char* run(const char* part)
    {
        auto is = [part](const char* name) { return !std::strcmp(part, name); };
        if (is("hand") || is("arm"))
            return hand();
        if (is("foot"))
            return foot();
        if (is("torso"))
            return torso();
        if (is("balance"))
            return balance();
        if (is("step_balance"))
            return stepBalance();
        if (is("head_eye_tracking")) {
            headEyeTracking();
            return nullptr;
        }
        if (is("eyes"))
            return eyes();
        if (is("head"))
            return head();
        if (is("neck"))
            return neck();
        if (is("pelvis"))
            return pelvis();
        if (is("knees"))
            return knees();
        if (is("root"))
            return root();
        return nullptr;
    }
};

tnGroupJoints* groupOf(void* object) { return static_cast<tnGroupJoints*>(static_cast<tnNode*>(object)); }

}  // namespace

int tamfield_humansupport(Tamkey* key, tnValue* value, void*, int)
{
    tnFigureImp* figure = blockFigure();
    int block = 0;
    gettamstate(&block, nullptr, nullptr);
    if (figure && block == TK_FIGURE && !figure->isBeingRead() && figure->getHuman())
        if (tnSmoothSkin* skin = figure->getHuman()->getSmoothSkin())
            static_cast<tnSmoothSkinImpl*>(skin)->unBuildSceneGraph();
    tnValue v;
    evalval(&v, value);
    int support = 0;
    if (!figure || !lookup(&support, textOf(v), support_types)) {
        invalidexpr(key->name);
        return 1;
    }
    SetFigureSupport(figure, support);
    return 1;
}

int tamfield_humanbehavior(Tamkey*, tnValue* value, void*, int)
{
    tnFigureImp* figure = blockFigure();
    if (!figure)
        return 0;
    tnHuman* human = InitHumanFigureConstraints(figure);
    if (!human) {
        error("can't initialize %s\n", figure->getName());
        return 0;
    }
    // A number that is not finite leaves every control as it was.
    if (!finitevalue(value, "behavior"))
        return 1;
    tnValue elements[MAX_BEHAVIOR_ELEMENTS];
    int n = valtoarray(elements, MAX_BEHAVIOR_ELEMENTS, value);
    if (n > MAX_BEHAVIOR_ELEMENTS)
        n = MAX_BEHAVIOR_ELEMENTS;
    const char* part = n > 0 ? textOf(elements[0]) : nullptr;
    Behavior behavior{human, elements, n};
    const char* why = part ? behavior.run(part) : "not a behavior";
    if (!why)
        return 0;
    error("bad behavior: %s\n", why);
    return 1;
}

int tamblock_jointcouple(Tamkey* key, const char* name)
{
    const int enclosing = tamenclosingblock();
    if (enclosing != TK_UNDEF && enclosing != TK_FIGURE && enclosing != TK_POSTURE_BLOCK)
        error("invalid jointcouple block\n");
    std::vector<char> work(TAM_NAME_MAX);
    char* parts[2] = {nullptr, nullptr};
    tnGroupJoints* group = nullptr;
    if (name && splitfullname(name, work.data(), parts)) {
        tnFigureImp* figure = parts[0] ? lookupfigure(parts[0], 1) : blockFigure();
        if (figure && InitHumanFigure(figure))
            group = FindJointGroup(figure->getGroups(), parts[1]);
    }
    if (!group) {
        error("invalid jointcouple %s: could not be created or found\n", name ? name : "");
        settamstate(TK_UNDEF, nullptr, 0);
        return 0;
    }
    settamstate(key->id, static_cast<tnNode*>(group), 0);
    return 1;
}

int tamfield_jointcouplelimit(Tamkey* key, tnValue* value, void* object, int)
{
    if (!object)
        return 0;
    tnGroupJoints* group = groupOf(object);
    tnValue v;
    evalval(&v, value);
    if (v.kind != tnValue::V_VECTOR) {
        invalidexpr(key->name);
        return 0;
    }
    // Rows as written; the bound in degrees becomes radians.
    std::vector<float> rows;
    int count = 0;
    for (tnValue* row = static_cast<tnValue*>(v.ref.object); row; row = row->next, ++count) {
        float numbers[5];
        tnValue single = *row;
        single.next = nullptr;
        if (valtovec(numbers, 5, &single) != 4) {
            invalidexpr(key->name);
            return 0;
        }
        rows.insert(rows.end(), numbers, numbers + 3);
        rows.push_back(numbers[3] * RADIANS_PER_DEGREE_FLOAT);
    }
    // Rows hold three coefficients and the bound: they fit only a group of three parameters, and
    // give a group without parameters yet its three.
    if (group->getParameterCount() == 0)
        group->setParameterCount(3);
    if (group->getParameterCount() != 3) {
        invalidexpr(key->name);
        return 0;
    }
    group->setLimitRows(count, rows.empty() ? nullptr : rows.data());
    return 1;
}

int tamfield_jointcoupledisplacement(Tamkey* key, tnValue* value, void* object, int)
{
    if (!object)
        return 0;
    tnGroupJoints* group = groupOf(object);
    float values[MAX_DISPLACEMENTS] = {};
    int n = valtovec(values, MAX_DISPLACEMENTS, value);
    if (n > 0 && !finitevalues(values, std::min(n, MAX_DISPLACEMENTS), key->name))
        return 1;
    if (n <= 0) {
        invalidexpr(key->name);
        return 1;
    }
    if (n > MAX_DISPLACEMENTS)
        n = MAX_DISPLACEMENTS;
    if (group->getParameterCount() == 0)
        group->setParameterCount(n);
    if (n != group->getParameterCount()) {
        // The values stay as they were: a short or long row would misplace every angle.
        invalidexpr(key->name);
        return 1;
    }
    std::copy(values, values + n, group->getParameters());
    SetGroupValid(group, 1);
    tnFigureImp* figure = group->getFigure();
    const char* name = group->getName();
    if (name && !std::strcmp(name, "spine") && figure && figure->getHuman())
        figure->getHuman()->synchTorsoAngles();
    return 1;
}

int InitHumanParseTab()
{
    if (TK_JOINTCOUPLE > 0)
        return 1;
    TK_POSTURE_BLOCK = tamblockid("posture");
    DefineTamselAssign("support", TK_FIGURE, tamfield_humansupport);
    DefineTamselAssign("behavior", TK_FIGURE, tamfield_humanbehavior);
    DefineTamselAssign("behavior", TK_POSTURE_BLOCK, tamfield_humanbehavior);
    DefineTamselAssign("support", TK_POSTURE_BLOCK, tamfield_humansupport);
    TK_JOINTCOUPLE = DefineTamselBlock("jointcouple", tamblock_jointcouple);
    DefineTamselAssign("limit", TK_JOINTCOUPLE, tamfield_jointcouplelimit);
    DefineTamselAssign("displacement", TK_JOINTCOUPLE, tamfield_jointcoupledisplacement);
    return 1;
}
