// The motion table: "motiongroup" and "motion" blocks and the motion's fields.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "NamedType.h"
#include "language/tnBlocks.h"
#include "language/tnParserActions.h"
#include "tnDeferredDestruction.h"
#include "tnEval.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnMotion.h"
#include "tnMotionGroup.h"
#include "tnNames.h"
#include "tnParserState.h"
#include "tnStatements.h"
#include "tnTimeline.h"
#include "tnTypeTable.h"

namespace {

// Turns the text of a motion block into a typed motion held by a motion group. Opening the block
// records a placeholder of type 0 in the parser's block state; the field handlers then fill
// whatever object that state holds, and "type" swaps the placeholder for a motion made for that
// type. A figure must therefore come before a type that needs one, and "data" after the type. A
// refused figure, time or control deletes the motion and clears the state, so the block's later
// fields find null and return 0.
int TK_MOTION = -1;
int TK_MOTIONGROUP = -1;

// Tokens from this value up are second spellings of a type: 10003 stands for the same code as 3.
constexpr int ALIAS = 10000;

// The block state keeps the tnObject address as a plain pointer, so the cast has to pass through
// tnObject before it reaches tnMotion.
tnMotion* motionOf(void* object) { return static_cast<tnMotion*>(static_cast<tnObject*>(object)); }

// The motion is gone and the rest of its block fills nothing.
int dropMotion(tnMotion* motion)
{
    // The block state is cleared while the motion still lives, because entries are matched by the
    // live object at the address.
    tamreplaceobject(static_cast<tnObject*>(motion), nullptr);
    delete motion;
    return 1;
}

// Returns false after reporting, which makes the caller drop the whole motion rather than just
// ignore the field.
bool namedField(tnMotion* motion, const char* field, tnValue& v)
{
    char* text = nullptr;
    if (!v.get(text)) {
        error("motion: bad string, got %s\n", valname(v.kind));
        return false;
    }
    bool velocity = !std::strcmp(field, "velocitycontrol");
    int value = 0;
    if (!FindNamedType(&value, text, velocity ? velocity_controls : weight_functions)) {
        error("motion: bad control\n");
        return false;
    }
    if (velocity)
        motion->setVelocityControl(value);
    else
        motion->setWeightFunction(value);
    return true;
}

bool motionFieldOk(Tamkey* key, tnValue& v, tnMotion* motion)
{
    const char* name = key->name;
    if (!std::strcmp(name, "figure")) {
        tnFigure* figure = nullptr;
        if (v.kind != tnValue::V_FIGURE || !v.get(figure)) {
            error("motion: bad figure\n");
            return false;
        }
        motion->setFigure(figure);
        return true;
    }
    bool isNumber = !std::strcmp(name, "starttime") || !std::strcmp(name, "duration") ||
                    !std::strcmp(name, "off");
    if (isNumber) {
        if (v.kind != tnValue::V_NUMBER) {
            error("motion: bad number\n");
            return false;
        }
        // Whole frames, halves away from zero; a number no frame count holds is refused.
        int whole = 0;
        if (!wholevalue(std::round(v.number), &whole, name))
            return false;
        // "off" is inverted and read by its lowest bit: 1 gives activate(false), while 0 and 2
        // both give activate(true).
        if (!std::strcmp(name, "starttime"))
            motion->setStartTime(whole);
        else if (!std::strcmp(name, "duration"))
            motion->setDuration(whole);
        else
            motion->activate(!(whole & 1));
        return true;
    }
    if (!std::strcmp(name, "velocitycontrol") || !std::strcmp(name, "weightfunction"))
        return namedField(motion, name, v);
    error("invalid motion assignment\n");
    return false;
}

// A second "type" would change the code but not the class of the motion, so it is refused.
int motionTypeField(tnValue* value, tnMotion* motion)
{
    const char* text = valtostring(value);
    // Without a text or a type table the token is -1; it stays negative as a code, so no motion is
    // created from it below.
    int token = text && tnMotion::types ? tnMotion::types->findToken(text) : -1;
    int code = token >= ALIAS ? token - ALIAS : token;
    const char* name = motion->getName() ? motion->getName() : "";
    // The placeholder starts with type 0, so any other type means it was already replaced; that
    // motion is kept and its block reads on.
    if (motion->getMotionType() != 0) {
        const char* old = tnMotion::types ? tnMotion::types->findName(motion->getMotionType()) : nullptr;
        error("motion %s: cannot change type %s to %s\n", name, old ? old : "?", text ? text : "");
        return 1;
    }
    auto* figure = static_cast<tnFigureImp*>(motion->getFigure());
    if (!figure && tnMotion::needsFigure(code)) {
        error("motion %s: figure not found!\n", name);
        return dropMotion(motion);
    }
    // The group is taken from the old motion before it is deleted and handed to the new one; name,
    // figure and group are what carries over.
    tnMotionGroup* group = motion->getMotionGroup();
    tnMotion* made = code >= 0 ? tnMotion::create(code, name, figure) : nullptr;
    // From here the block's later fields reach the new motion, or null if none was made.
    tamreplaceobject(static_cast<tnObject*>(motion), made ? static_cast<tnObject*>(made) : nullptr);
    delete motion;
    if (!made) {
        error("unknown motion type!\n");
        return 1;
    }
    made->setGroup(group);
    if (tn.timeline)
        tn.timeline->add(made);
    return 1;
}

}  // namespace

// Reuses a group already known by that name, so a second block of the same name adds to it. Wrong
// nesting is reported, but the block still opens.
int tamblock_motiongroup(Tamkey* key, const char* name)
{
    if (tamenclosingblock() != TK_UNDEF)
        error("invalid motiongroup block");
    tnMotionGroup* group = FindMotionGroup(motiongroups, name);
    if (!group)
        group = new tnMotionGroup(name);
    settamstate(key->id, static_cast<tnObject*>(group), 0);
    return 1;
}

int tamblock_motion(Tamkey* key, const char* name)
{
    int enclosing = tamenclosingblock();
    if (enclosing != TK_MOTIONGROUP && enclosing != TK_UNDEF)
        error("invalid motion block");
    // A motion outside a group block, or in one whose object is gone, goes to the default group.
    tnMotionGroup* group = defaultms;
    if (enclosing == TK_MOTIONGROUP && tamstate->object.get())
        group = static_cast<tnMotionGroup*>(static_cast<tnObject*>(tamstate->object.get()));
    const char* kind = "motion";
    if (group) {
        // Names are compared within the one group, so a motion of the same name in another group
        // stays.
        tnMotion* old = group->findMotion(name);
        // A wrongly nested block of the same name must not delete the motion its outer block fills.
        if (old && !tamreadinginto(static_cast<tnObject*>(old))) {
            delete old;
            kind = "(over) motion";
        }
    }
    // The class is not known until "type" is read, so a plain motion holds the name, group and
    // early fields.
    auto* placeholder = new tnMotion(name, 0);
    placeholder->setGroup(group);
    settamstate(key->id, static_cast<tnObject*>(placeholder), 0);
    infofile(kind, placeholder->getName() ? placeholder->getName() : "", nullptr, nullptr);
    return 1;
}

int tamfield_motion(Tamkey* key, tnValue* value, void* object, int)
{
    tnValue v;
    evalval(&v, value);
    tnMotion* motion = motionOf(object);
    if (!motion)
        return 0;
    // One bad field costs the whole motion, yet 1 is returned so that the field counts as handled.
    if (!motionFieldOk(key, v, motion))
        dropMotion(motion);
    return 1;
}

int tamfield_motiontype(Tamkey* key, tnValue* value, void* object, int)
{
    tnMotion* motion = motionOf(object);
    if (!motion)
        return 0;
    if (!std::strcmp(key->name, "type"))
        return motionTypeField(value, motion);
    // A vector is passed to scan as its first element, from which the rest follow by their next
    // links; a single value is passed as it is. A null result drops the motion like a failed scan.
    tnValue* data = value && value->kind == tnValue::V_VECTOR
                        ? static_cast<tnValue*>(value->ref.object)
                        : value;
    // The reader owns a motion whose set-up failed: a figure that the set-up's placement destroys
    // goes, with what it carries, only after the motion is dropped here.
    tnDeferredDestruction deferred;
    // A number that is not finite would reach the class's own data: the motion keeps its own.
    if (!finitevalue(value, key->name))
        return 1;
    if (!data || !motion->scan(data)) {
        error("motion failed to initialize");
        return dropMotion(motion);
    }
    return 1;
}

int InitMotionParseTab()
{
    // A repeated call must not define the blocks and fields again.
    if (TK_MOTION >= 0)
        return 1;
    // The block comes first because the fields below are attached to the id it returns.
    TK_MOTION = DefineTamselBlock("motion", tamblock_motion);
    for (const char* name : {"figure", "starttime", "duration", "off", "velocitycontrol",
                             "weightfunction"})
        DefineTamselAssign(name, TK_MOTION, tamfield_motion);
    for (const char* name : {"type", "data"})
        DefineTamselAssign(name, TK_MOTION, tamfield_motiontype);
    TK_MOTIONGROUP = DefineTamselBlock("motiongroup", tamblock_motiongroup);
    return 1;
}
