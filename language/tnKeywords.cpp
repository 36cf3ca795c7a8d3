/*
 * Keeps the parser's keywords in three tables, for blocks, fields and functions, and finds them
 * again by name and owning block. Registration appends a record, takes the next id from one shared
 * counter and marks the table unsorted; the next lookup sorts it and then searches by halves.
 * InitTamselParser registers the core keywords in a fixed order and stores block ids in the TK_
 * variables, which later field registrations use as owners. The names without an owner also feed a
 * set that decides which object names must be altered to be legal identifiers.
 */
#include "tnKeywords.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "NonUniformScale.h"
#include "language/tnBlocks.h"
#include "language/tnPathBlocks.h"
#include "tnArguments.h"
#include "tnBuiltins.h"

// The next id to hand out. Blocks, fields and functions all draw from it, so an id is unique
// across the three tables and not just within one.
int tamkeycount = 0;

// These ids stay 0 until their keyword is registered, so reading one before then gives the same
// value as an undefined block.
int TK_UNDEF = 0;
int TK_INCLUDE = 0;
int TK_ATTRIBUTE = 0;
int TK_TEXTURE = 0;
int TK_SEGMENT = 0;
int TK_LIGHT = 0;
int TK_NODE = 0;
int TK_EDGE = 0;
int TK_FACE = 0;
int TK_CURVE = 0;
int TK_PATCH = 0;
int TK_SITE = 0;
int TK_JOINT = 0;
int TK_DISPLACEMENT = 0;
int TK_FIGURE = 0;
int TK_CONSTRAINT = 0;
// Set by InitHumanParseTab, which takes a value above 0 as the sign that its keywords are already
// registered.
int TK_JOINTCOUPLE = 0;
int TK_TARN = 0;
int TK_WINDOW = 0;

namespace {

// One keyword table, sorted lazily by the first lookup after a registration.
struct Tamtable {
    // Held by value: growth and sorting both move records, so a Tamkey pointer may not be kept
    // across a registration or the lookup that follows it.
    std::vector<Tamkey> keys;
    bool unsorted = false;
};

Tamtable& blockTable()
{
    // Made on the first call, so a registration that runs during static initialisation still finds
    // a constructed table.
    static Tamtable table;
    return table;
}
Tamtable& fieldTable()
{
    static Tamtable table;
    return table;
}
Tamtable& funcTable()
{
    static Tamtable table;
    return table;
}

// Names in byte order, equal names by block id.
bool keyBefore(const Tamkey& a, const Tamkey& b)
{
    // Name and owner together are the key, which lets "displacement" exist for joint, constraint
    // and jointcouple alike. Register a pair only once: std::sort keeps no order between equals,
    // so which of two would be found is not fixed.
    int order = std::strcmp(a.name, b.name);
    return order != 0 ? order < 0 : a.block < b.block;
}

// Set when a table gains a key, so that the keyword names are gathered again.
bool& keywordNamesStale()
{
    static bool stale = true;
    return stale;
}

// Appends a record without callback; the caller fills in the member of its table. A null name is
// refused and takes no id.
Tamkey* addKey(Tamtable& table, const char* name, int block)
{
    if (!name)
        return nullptr;
    Tamkey key{};
    // Only the pointer is stored, so the text must outlive the table; string literals do.
    key.name = name;
    // The counter is an int but the record holds a short, so ids must stay within a short's range.
    key.id = static_cast<short>(tamkeycount++);
    key.block = static_cast<short>(block);
    table.keys.push_back(key);
    table.unsorted = true;
    keywordNamesStale() = true;
    // Valid only until the next registration or sort, so callers set the callback and read the id
    // at once.
    return &table.keys.back();
}

Tamkey* findKey(Tamtable& table, const char* name, int block)
{
    if (!name)
        return nullptr;
    // Sorting here rather than in addKey means a run of registrations costs one sort.
    if (table.unsorted) {
        std::sort(table.keys.begin(), table.keys.end(), keyBefore);
        table.unsorted = false;
    }
    Tamkey probe{};
    probe.name = name;
    probe.block = static_cast<short>(block);
    auto found = std::lower_bound(table.keys.begin(), table.keys.end(), probe, keyBefore);
    // lower_bound gives the first record not before the probe, which may be a later name or owner.
    // If the probe is not before it either, the two are equal.
    if (found == table.keys.end() || keyBefore(probe, *found))
        return nullptr;
    return &*found;
}

// The core tables register their keywords here; the order of the calls below fixes every id.
int block(const char* name, TamBlockCallback callback = nullptr)
{
    return DefineTamselBlock(name, callback);
}

void fields(int owner, std::initializer_list<const char*> names, TamFieldCallback callback = nullptr)
{
    // The owner's block must be registered first, since its id is copied into each field record.
    for (const char* name : names)
        DefineTamselAssign(name, owner, callback);
}

void registerAttributeKeywords()
{
    TK_ATTRIBUTE = block("attribute", tamblock_attribute);
    TK_TEXTURE = block("texture", tamblock_texture);
    fields(TK_ATTRIBUTE,
           {"ambient", "diffuse", "color", "blur", "dullness", "fresnel", "glossiness", "hsv",
            "refraction", "rgb", "rtransparency", "shademode", "specular", "stexture", "texture",
            "transexp", "transparency", "wrap", "maxtrans", "mintrans"},
           tamfield_attribute);
}

// The "path" field's action belongs to the path support of the figure model.
void registerSegmentKeywords()
{
    TK_SEGMENT = block("segment", tamblock_segment);
    TK_LIGHT = block("light", tamblock_segment);
    TK_NODE = block("node", tamblock_item);
    TK_EDGE = block("edge", tamblock_item);
    TK_FACE = block("face", tamblock_item);
    TK_CURVE = block("curve", tamblock_item);
    TK_PATCH = block("patch", tamblock_item);
    // A field without an action of its own falls back to tamfield_segment in the loop below; only
    // "path" names another.
    struct Field {
        const char* name;
        int owner;
        TamFieldCallback action = nullptr;
    };
    const Field segmentFields[] = {
        {"attribute", TK_SEGMENT},    {"attribute", TK_LIGHT},     {"attributes", TK_SEGMENT},
        {"centerofmass", TK_SEGMENT}, {"density", TK_SEGMENT},     {"display_mode", TK_SEGMENT},
        {"inertia", TK_SEGMENT},      {"mass", TK_SEGMENT},        {"psurf", TK_SEGMENT},
        {"psurf", TK_LIGHT},          {"sphere", TK_SEGMENT},      {"vrpd", TK_SEGMENT},
        {"location", TK_NODE},        {"intensity", TK_LIGHT},     {"attenuation", TK_LIGHT},
        {"concentration", TK_LIGHT},  {"color", TK_LIGHT},         {"ambient", TK_LIGHT},
        {"path", TK_SEGMENT, tamfield_path},
    };
    for (const Field& f : segmentFields)
        DefineTamselAssign(f.name, f.owner, f.action ? f.action : tamfield_segment);
}

void registerSiteKeywords()
{
    TK_SITE = block("site", tamblock_site);
    fields(TK_SITE, {"globalforce", "globalmoment", "localforce", "localmoment"},
           tamfield_siteforce);
    DefineTamselAssign("location", TK_SITE, tamfield_sitelocation);
    fields(TK_SITE, {"moment"}, tamfield_siteforce);
}

void registerJointKeywords()
{
    TK_JOINT = block("joint", tamblock_joint);
    // A field id, unlike the other TK_ values set here, and that of the joint's "displacement"
    // only; fields of that name in other blocks have ids of their own.
    TK_DISPLACEMENT = DefineTamselAssign("displacement", TK_JOINT, tamfield_joint);
    fields(TK_JOINT,
           {"damp", "llimit", "ndata", "pdata", "nstrength", "pstrength", "stiff", "stiffness",
            "tolerance", "type", "ulimit", "rest"},
           tamfield_joint);
}

void registerFigureKeywords()
{
    TK_FIGURE = block("figure", tamblock_figure);
    fields(TK_FIGURE,
           {"archive", "attachment", "root", "Smooth", "location", "mesh", "human_version"},
           tamfield_figure);
    // This id gets no TK_ variable; code elsewhere asks for it with tamblockid("posture").
    int posture = block("posture", tamblock_posture);
    fields(posture, {"root", "location", "user_defined"}, tamfield_figure);
    block("postureref", tamblock_posture);
}

void registerConstraintKeywords()
{
    TK_CONSTRAINT = block("constraint", tamblock_constraint);
    fields(TK_CONSTRAINT,
           {"displacement", "endeffector", "goal", "param", "poweight", "startjoint", "priority",
            "type", "weight"},
           tamfield_constraint);
}

// Called between the constraints and the functions, so ids taken there come before those of the
// functions.
void registerScaleKeywords() { InitScaleParseTab(); }

void registerFunctionKeywords()
{
    const struct {
        const char* name;
        TamFuncCallback callback;
    } functions[] = {{"R", tamfunc_rdof},          {"T", tamfunc_tdof},
                     {"abs", tamfunc_abs},         {"quat", tamfunc_quat},
                     {"scale", tamfunc_scale},     {"trans", tamfunc_trans},
                     {"xyz", tamfunc_xyz},         {"siteref", tamfunc_ref},
                     {"segmentref", tamfunc_ref},  {"jointref", tamfunc_ref}};
    for (const auto& f : functions)
        DefineTamselFunc(f.name, f.callback);
}

// Plain ASCII ranges, so the result does not depend on the locale and bytes above 127 are never
// letters.
bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isLegal(unsigned char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// Block and function names and the fields of no owner, gathered once for the names made legal per
// object, so that one hash look-up stands for three table searches.
const std::unordered_set<std::string>& keywordNames()
{
    static std::unordered_set<std::string> names;
    if (keywordNamesStale()) {
        names.clear();
        // Blocks and functions are registered with owner -1 and so pass the test below; a field of
        // a block does not. "joint" is thus a keyword here, while "llimit" is not and may name an
        // object unchanged.
        for (Tamtable* table : {&blockTable(), &funcTable(), &fieldTable()})
            for (const Tamkey& key : table->keys)
                if (key.block == -1)
                    names.insert(key.name);
        keywordNamesStale() = false;
    }
    return names;
}

bool isKeyword(const char* name) { return name && keywordNames().count(name) > 0; }

}  // namespace

int DefineTamselBlock(const char* name, TamBlockCallback callback)
{
    Tamkey* key = addKey(blockTable(), name, -1);
    if (!key)
        return -1;
    key->callback.blockfn = callback;
    return key->id;
}

namespace {

std::unordered_map<int, TamBlockEndCallback>& blockEnds()
{
    static std::unordered_map<int, TamBlockEndCallback> ends;
    return ends;
}

}  // namespace

int DefineTamselBlockEnd(int block, TamBlockEndCallback callback)
{
    // A linear search, because the table is ordered by name and not by id. Ids of fields and
    // functions are refused too, as only the block table is searched.
    const bool known = std::any_of(blockTable().keys.begin(), blockTable().keys.end(),
                                   [block](const Tamkey& key) { return key.id == block; });
    if (!known)
        return 0;
    // A null callback removes the entry, and a second one for the same block replaces the first.
    if (callback)
        blockEnds()[block] = callback;
    else
        blockEnds().erase(block);
    return 1;
}

TamBlockEndCallback tamblockendcallback(int block)
{
    auto found = blockEnds().find(block);
    return found == blockEnds().end() ? nullptr : found->second;
}

int DefineTamselAssign(const char* name, int owner, TamFieldCallback callback)
{
    Tamkey* key = addKey(fieldTable(), name, owner);
    if (!key)
        return -1;
    key->callback.fieldfn = callback;
    return key->id;
}

int DefineTamselFunc(const char* name, TamFuncCallback callback)
{
    Tamkey* key = addKey(funcTable(), name, -1);
    if (!key)
        return -1;
    key->callback.funcfn = callback;
    return key->id;
}

std::vector<std::pair<std::string, std::string>> tamfieldnames()
{
    // Pairs of block name and field name. Fields whose owner is no registered block are left out,
    // and the order is that of the field table: as registered before a sort, by name after it.
    std::vector<std::pair<std::string, std::string>> names;
    for (const Tamkey& field : fieldTable().keys)
        for (const Tamkey& owner : blockTable().keys)
            if (owner.id == field.block)
                names.emplace_back(owner.name, field.name);
    return names;
}

std::vector<std::string> tamblocknames()
{
    std::vector<std::string> names;
    for (const Tamkey& block : blockTable().keys)
        names.emplace_back(block.name);
    return names;
}

Tamkey* tamkey(const char* name) { return findKey(blockTable(), name, -1); }
Tamkey* tamfield(const char* name, int owner) { return findKey(fieldTable(), name, owner); }
Tamkey* tamfunc(const char* name) { return findKey(funcTable(), name, -1); }

Tamkey* tamkeyword(const char* name)
{
    // Gives the function's record only when the name also belongs to a block or to a field without
    // owner. "segment" gives null because no function has that name. The later lookups may sort
    // their own tables but not the function table, so the pointer stays good.
    Tamkey* function = tamfunc(name);
    if (function && (tamkey(name) || tamfield(name, -1)))
        return function;
    return nullptr;
}

// A second call would register every keyword again under new ids, so it is ignored.
int InitTamselParser()
{
    static bool done = false;
    if (done)
        return 1;
    done = true;
    // Takes a number without adding a record, so no keyword shares it. If nothing was registered
    // earlier, TK_UNDEF is 0, "include" 1, "connect" 2, "to" 3 and "attribute" 4.
    TK_UNDEF = tamkeycount++;
    TK_INCLUDE = block("include");
    block("connect");
    block("to");
    registerAttributeKeywords();
    registerSegmentKeywords();
    registerSiteKeywords();
    registerJointKeywords();
    registerFigureKeywords();
    registerConstraintKeywords();
    registerScaleKeywords();
    registerFunctionKeywords();
    return 1;
}

// Built in a string first, so out may be the name itself.
void LegalizeTamName(char* out, const char* name, const char* suffix)
{
    if (!tnGiven(out, "LegalizeTamName", "room"))
        return;
    if (!name)
        name = "";
    std::string legal;
    unsigned char first = static_cast<unsigned char>(name[0]);
    // An empty name lands here too, its first byte being the terminator, and becomes "_". "2nd
    // arm" becomes "_2nd arm" here and "_2nd_arm" after the loop below; the keyword "joint" with
    // suffix "_" becomes "joint_".
    if (!isLetter(first) && first != '_')
        legal = std::string("_") + name;
    else if (isKeyword(name))
        legal = std::string(name) + (suffix ? suffix : "");
    else
        legal = name;
    // Works byte by byte, so a character of several bytes turns into as many underscores. The
    // suffix is cleaned as well.
    for (char& c : legal)
        if (!isLegal(static_cast<unsigned char>(c)))
            c = '_';
    // The caller's buffer must hold the name, the terminator and the longer of one underscore and
    // the suffix.
    std::memcpy(out, legal.c_str(), legal.size() + 1);
}

// A name is legal when LegalizeTamName leaves it unchanged. The suffix passed must not be empty,
// or a keyword would come back the same and count as legal.
int LegalIdentifier(const char* name)
{
    if (!name || !*name)
        return 0;
    // At most one underscore is added, in front or behind, so a name of 5 characters needs 7 bytes
    // with its terminator and gets 8.
    std::string legal(std::strlen(name) + 3, '\0');
    LegalizeTamName(&legal[0], name, "_");
    return std::strcmp(legal.c_str(), name) == 0 ? 1 : 0;
}
