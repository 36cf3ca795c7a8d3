/*
 * Checks the tamsel keyword registry: which id each keyword gets, which of the three lookups finds
 * it, and how LegalizeTamName uses the registry to turn a string into a legal name. Blocks, fields
 * and functions are looked up separately but draw their ids from one running count, tamkeycount,
 * so the order of registration decides the numbers. A table of expected records drives the core
 * checks through one helper that picks the lookup. The registry is global and no test here clears
 * it, while several expect exact next ids or no keywords at all, so the tests count on each
 * starting in a fresh process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tnChannelSet.h"
#include "tnKeywords.h"
#include "tnMotion.h"
#include "tnValue.h"

namespace {

// Selects the lookup that lookUp uses: tamkey, tamfield or tamfunc.
enum Table { BLOCK, FIELD, FUNC };

// One keyword as the registry should hold it. A name alone does not identify a record: "texture"
// is both block 5 and field 20 of "attribute", so table and owner belong to the identity.
struct Expected {
    int id;
    Table table;
    const char* name;
    const char* owner;  // a field's block keyword
};

// Every keyword of the core language with the id its registration order gives it.
const Expected coreKeywords[] = {
    {1, BLOCK, "include", nullptr}, {2, BLOCK, "connect", nullptr}, {3, BLOCK, "to", nullptr},
    {4, BLOCK, "attribute", nullptr}, {5, BLOCK, "texture", nullptr},
    {6, FIELD, "ambient", "attribute"}, {7, FIELD, "diffuse", "attribute"},
    {8, FIELD, "color", "attribute"}, {9, FIELD, "blur", "attribute"},
    {10, FIELD, "dullness", "attribute"}, {11, FIELD, "fresnel", "attribute"},
    {12, FIELD, "glossiness", "attribute"}, {13, FIELD, "hsv", "attribute"},
    {14, FIELD, "refraction", "attribute"}, {15, FIELD, "rgb", "attribute"},
    {16, FIELD, "rtransparency", "attribute"}, {17, FIELD, "shademode", "attribute"},
    {18, FIELD, "specular", "attribute"}, {19, FIELD, "stexture", "attribute"},
    {20, FIELD, "texture", "attribute"}, {21, FIELD, "transexp", "attribute"},
    {22, FIELD, "transparency", "attribute"}, {23, FIELD, "wrap", "attribute"},
    {24, FIELD, "maxtrans", "attribute"}, {25, FIELD, "mintrans", "attribute"},
    {26, BLOCK, "segment", nullptr}, {27, BLOCK, "light", nullptr},
    {28, BLOCK, "node", nullptr}, {29, BLOCK, "edge", nullptr}, {30, BLOCK, "face", nullptr},
    {31, BLOCK, "curve", nullptr}, {32, BLOCK, "patch", nullptr},
    {33, FIELD, "attribute", "segment"}, {34, FIELD, "attribute", "light"},
    {35, FIELD, "attributes", "segment"}, {36, FIELD, "centerofmass", "segment"},
    {37, FIELD, "density", "segment"}, {38, FIELD, "display_mode", "segment"},
    {39, FIELD, "inertia", "segment"}, {40, FIELD, "mass", "segment"},
    {41, FIELD, "psurf", "segment"}, {42, FIELD, "psurf", "light"},
    {43, FIELD, "sphere", "segment"}, {44, FIELD, "vrpd", "segment"},
    {45, FIELD, "location", "node"}, {46, FIELD, "intensity", "light"},
    {47, FIELD, "attenuation", "light"}, {48, FIELD, "concentration", "light"},
    {49, FIELD, "color", "light"}, {50, FIELD, "ambient", "light"},
    {51, FIELD, "path", "segment"},
    {52, BLOCK, "site", nullptr}, {53, FIELD, "globalforce", "site"},
    {54, FIELD, "globalmoment", "site"}, {55, FIELD, "localforce", "site"},
    {56, FIELD, "localmoment", "site"}, {57, FIELD, "location", "site"},
    {58, FIELD, "moment", "site"},
    {59, BLOCK, "joint", nullptr}, {60, FIELD, "displacement", "joint"},
    {61, FIELD, "damp", "joint"}, {62, FIELD, "llimit", "joint"}, {63, FIELD, "ndata", "joint"},
    {64, FIELD, "pdata", "joint"}, {65, FIELD, "nstrength", "joint"},
    {66, FIELD, "pstrength", "joint"}, {67, FIELD, "stiff", "joint"},
    {68, FIELD, "stiffness", "joint"}, {69, FIELD, "tolerance", "joint"},
    {70, FIELD, "type", "joint"}, {71, FIELD, "ulimit", "joint"}, {72, FIELD, "rest", "joint"},
    {73, BLOCK, "figure", nullptr}, {74, FIELD, "archive", "figure"},
    {75, FIELD, "attachment", "figure"}, {76, FIELD, "root", "figure"},
    {77, FIELD, "Smooth", "figure"}, {78, FIELD, "location", "figure"},
    {79, FIELD, "mesh", "figure"}, {80, FIELD, "human_version", "figure"},
    {81, BLOCK, "posture", nullptr}, {82, FIELD, "root", "posture"},
    {83, FIELD, "location", "posture"}, {84, FIELD, "user_defined", "posture"},
    {85, BLOCK, "postureref", nullptr},
    {86, BLOCK, "constraint", nullptr}, {87, FIELD, "displacement", "constraint"},
    {88, FIELD, "endeffector", "constraint"}, {89, FIELD, "goal", "constraint"},
    {90, FIELD, "param", "constraint"}, {91, FIELD, "poweight", "constraint"},
    {92, FIELD, "startjoint", "constraint"}, {93, FIELD, "priority", "constraint"},
    {94, FIELD, "type", "constraint"}, {95, FIELD, "weight", "constraint"},
    {96, FIELD, "site_scale", "segment"}, {97, FIELD, "node_scale", "segment"},
    {98, FUNC, "R", nullptr}, {99, FUNC, "T", nullptr}, {100, FUNC, "abs", nullptr},
    {101, FUNC, "quat", nullptr}, {102, FUNC, "scale", nullptr},
    {103, FUNC, "trans", nullptr}, {104, FUNC, "xyz", nullptr},
    {105, FUNC, "siteref", nullptr}, {106, FUNC, "segmentref", nullptr},
    {107, FUNC, "jointref", nullptr},
};

// Finds the record for an expected keyword, or null when its own name is not registered. A field's
// owner is resolved by name first and its id read without a check, so the owner block must already
// be registered.
Tamkey* lookUp(const Expected& k)
{
    switch (k.table) {
    case BLOCK: return tamkey(k.name);
    case FIELD: return tamfield(k.name, tamkey(k.owner)->id);
    default: return tamfunc(k.name);
    }
}

// Shared by the three callbacks below, so their return values also show the order in which they
// ran.
int calls = 0;
int countingBlock(Tamkey*, const char*) { return ++calls; }
// Adds the index instead of one, so the result proves that the index argument arrived.
int countingField(Tamkey*, tnValue*, void*, int index) { return calls += index; }
// Writes a number into result so that the caller can see the kind change, and counts the call like
// the block callback.
int countingFunc(tnValue* result, tnValue*, Tamkey*)
{
    result->set(1.0f);
    return ++calls;
}

// The core keywords registered without an action: the three the grammar knows itself.
const std::set<std::string> silentKeywords{"include/", "connect/", "to/"};

}  // namespace

TEST(Keywords, CoreIdsFollowTheRegistrationOrder)
{
    ASSERT_EQ(1, InitTamselParser());
    // The count is also the next free id: 107 keywords take ids 1 to 107, and id 0 is left to
    // TK_UNDEF.
    EXPECT_EQ(108, tamkeycount);
    // Seeded with 0, the id no keyword holds, so a full run gives 107 + 1 = 108 entries.
    std::set<int> ids{0};
    for (const Expected& k : coreKeywords) {
        Tamkey* key = lookUp(k);
        ASSERT_NE(nullptr, key) << k.name << " of " << (k.owner ? k.owner : "-");
        EXPECT_EQ(k.id, key->id) << k.name;
        EXPECT_STREQ(k.name, key->name);
        // Blocks and functions have no owner and carry -1 here; a field carries its block's id,
        // for example 59 for the fields of "joint".
        EXPECT_EQ(k.owner ? tamkey(k.owner)->id : -1, key->block) << k.name;
        // The set is keyed by name, slash and owner, so block "include" becomes "include/" and the
        // segment field "attribute" becomes "attribute/segment". Without the owner, a field could
        // be mistaken for a block of the same name.
        bool acts = silentKeywords.count(k.name + std::string("/") + (k.owner ? k.owner : "")) == 0;
        // blockfn is read for fields and functions too, which works as a null test as long as the
        // callback members share their storage.
        EXPECT_EQ(acts, key->callback.blockfn != nullptr) << k.name;
        ids.insert(key->id);
    }
    EXPECT_EQ(108u, ids.size());  // no gap and no id twice
    // The size alone would still allow a skipped number with a higher last id; 108 distinct ids
    // topped by 107 rule that out.
    EXPECT_EQ(107, *ids.rbegin());
}

// The array copies the ids when it is built, so it has to come after InitTamselParser. The last
// three cases stay at 0, the value of TK_UNDEF, since the core registration gives them no id.
TEST(Keywords, ExportedIds)
{
    InitTamselParser();
    struct Case {
        const char* name;
        int id;
        int expected;
    };
    const Case cases[] = {
        {"TK_UNDEF", TK_UNDEF, 0},         {"TK_INCLUDE", TK_INCLUDE, 1},
        {"TK_ATTRIBUTE", TK_ATTRIBUTE, 4}, {"TK_TEXTURE", TK_TEXTURE, 5},
        {"TK_SEGMENT", TK_SEGMENT, 26},    {"TK_LIGHT", TK_LIGHT, 27},
        {"TK_NODE", TK_NODE, 28},          {"TK_EDGE", TK_EDGE, 29},
        {"TK_FACE", TK_FACE, 30},          {"TK_CURVE", TK_CURVE, 31},
        {"TK_PATCH", TK_PATCH, 32},        {"TK_SITE", TK_SITE, 52},
        {"TK_JOINT", TK_JOINT, 59},        {"TK_DISPLACEMENT", TK_DISPLACEMENT, 60},
        {"TK_FIGURE", TK_FIGURE, 73},      {"TK_CONSTRAINT", TK_CONSTRAINT, 86},
        {"TK_JOINTCOUPLE", TK_JOINTCOUPLE, 0}, {"TK_TARN", TK_TARN, 0},
        {"TK_WINDOW", TK_WINDOW, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.id) << c.name;
}

TEST(Keywords, SecondInitRegistersNothing)
{
    InitTamselParser();
    // The return value is 1 on the first call as well, so it cannot tell the two apart; the
    // unchanged count below does.
    EXPECT_EQ(1, InitTamselParser());
    EXPECT_EQ(108, tamkeycount);
    EXPECT_EQ(0, TK_UNDEF);
    EXPECT_EQ(26, TK_SEGMENT);
}

TEST(Keywords, LookupsKeepTheirTables)
{
    InitTamselParser();
    Tamkey* ofJoint = tamfield("displacement", TK_JOINT);
    ASSERT_NE(nullptr, ofJoint);
    Tamkey* ofConstraint = tamfield("displacement", TK_CONSTRAINT);
    ASSERT_NE(nullptr, ofConstraint);
    // The same field name under two blocks makes two records, so the block id has to take part in
    // the search.
    EXPECT_NE(ofJoint, ofConstraint);
    EXPECT_EQ(nullptr, tamfield("displacement", TK_SEGMENT));
    // An owner of -1 asks for a field outside any block; it is not a wildcard that matches a field
    // of some block.
    EXPECT_EQ(nullptr, tamfield("displacement", -1));

    EXPECT_EQ(nullptr, tamkey("location"));  // a field, not a block
    EXPECT_EQ(nullptr, tamkey("xyz"));
    EXPECT_EQ(nullptr, tamfunc("figure"));
    ASSERT_NE(nullptr, tamfunc("xyz"));
    EXPECT_EQ(104, tamfunc("xyz")->id);
    EXPECT_EQ(nullptr, tamfunc("XYZ"));  // names compare byte for byte
    EXPECT_EQ(nullptr, tamkey(""));
    EXPECT_EQ(nullptr, tamkey(nullptr));

    // "texture" is both a block and a field of "attribute".
    EXPECT_EQ(5, tamkey("texture")->id);
    EXPECT_EQ(20, tamfield("texture", TK_ATTRIBUTE)->id);
}

// tamkeyword answers only for a function whose name is also a block or a field with owner -1.
// "texture" is block and field but no function, so it gives null like the rest.
TEST(Keywords, NoLibraryKeywordIsBothBlockAndFunction)
{
    InitTamselParser();
    for (const Expected& k : coreKeywords)
        EXPECT_EQ(nullptr, tamkeyword(k.name)) << k.name;
}

TEST(Keywords, KeywordIsAFunctionThatIsAlsoABlockOrTopField)
{
    InitTamselParser();
    DefineTamselFunc("dual", nullptr);
    EXPECT_EQ(nullptr, tamkeyword("dual"));
    int block = DefineTamselBlock("dual", nullptr);
    ASSERT_NE(nullptr, tamkeyword("dual"));
    // Of the two records named "dual", the function's is returned, not the block's.
    EXPECT_EQ(tamfunc("dual"), tamkeyword("dual"));
    EXPECT_NE(block, tamkeyword("dual")->id);

    DefineTamselFunc("loose", nullptr);
    // A field inside "figure" does not make the name count; the same field registered with owner
    // -1 does.
    DefineTamselAssign("loose", TK_FIGURE, nullptr);
    EXPECT_EQ(nullptr, tamkeyword("loose"));
    DefineTamselAssign("loose", -1, nullptr);
    EXPECT_EQ(tamfunc("loose"), tamkeyword("loose"));
}

TEST(Keywords, LaterRegistrationsAreFoundAndCarryTheirCallbacks)
{
    InitTamselParser();
    ASSERT_NE(nullptr, tamkey("figure"));  // the tables are sorted now
    // The names are picked to land at the front, the end and the middle of an alphabetical order,
    // so a registration that left the earlier sorting in place would be likely to show in the
    // lookups.
    int block = DefineTamselBlock("aardvark", countingBlock);
    int field = DefineTamselAssign("zebra", block, countingField);
    int func = DefineTamselFunc("mid", countingFunc);
    // The three records go to different tables yet get consecutive ids, because the tables share
    // one count.
    EXPECT_EQ(108, block);
    EXPECT_EQ(109, field);
    EXPECT_EQ(110, func);
    EXPECT_EQ(111, tamkeycount);

    Tamkey* b = tamkey("aardvark");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(-1, b->block);
    EXPECT_EQ(1, b->callback.blockfn(b, "name"));
    Tamkey* f = tamfield("zebra", block);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(block, f->block);
    // The counter stood at 1 after the block callback, so index 10 gives 11, and the function
    // callback then gives 12. Calling them in another order would change these numbers.
    EXPECT_EQ(11, f->callback.fieldfn(f, nullptr, nullptr, 10));
    Tamkey* fn = tamfunc("mid");
    ASSERT_NE(nullptr, fn);
    tnValue result;
    EXPECT_EQ(12, fn->callback.funcfn(&result, nullptr, fn));
    EXPECT_EQ(tnValue::V_NUMBER, result.kind);
    // Earlier keywords are still found after the tables were sorted again.
    EXPECT_EQ(73, tamkey("figure")->id);
    EXPECT_EQ(60, tamfield("displacement", TK_JOINT)->id);
}

// The block id 0x10000 + 7 is 65543; its low 16 bits are 7, so the field is filed under block 7.
// The stored value is signed, as -1 is kept for records without an owner.
TEST(Keywords, FieldBlockIdIsKeptAs16Bits)
{
    int id = DefineTamselAssign("wide", 0x10000 + 7, nullptr);
    Tamkey* key = tamfield("wide", 7);
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(id, key->id);
    EXPECT_EQ(7, key->block);
    // The lookup cuts its block argument the same way, so the uncut id reaches the same record.
    EXPECT_EQ(key, tamfield("wide", 0x10000 + 7));
}

// Both registrations are accepted. Which record a lookup returns is left open, so callers must not
// rely on the first or the last one winning.
TEST(Keywords, NameRegisteredTwiceIsFoundAsEitherRecord)
{
    int first = DefineTamselBlock("again", nullptr);
    int second = DefineTamselBlock("again", nullptr);
    ASSERT_NE(nullptr, tamkey("again"));
    int found = tamkey("again")->id;
    EXPECT_TRUE(found == first || found == second);
}

// A refused registration returns -1 and must leave the count alone, or later ids would shift.
TEST(Keywords, NullNameTakesNoId)
{
    int before = tamkeycount;
    EXPECT_EQ(-1, DefineTamselBlock(nullptr, nullptr));
    EXPECT_EQ(-1, DefineTamselAssign(nullptr, 3, nullptr));
    EXPECT_EQ(-1, DefineTamselFunc(nullptr, nullptr));
    EXPECT_EQ(before, tamkeycount);
}

// Bytes that are not legal in a name become underscores one for one, and a name that starts with
// none of the legal first characters, or is empty, gets one underscore in front. The suffix is
// added only when the name is a block or function keyword. The name of five bytes with two
// accented letters thus gives five characters plus the leading one, six in all.
TEST(Keywords, LegalizeTamName)
{
    InitTamselParser();
    struct Case {
        const char* name;
        const char* suffix;
        const char* legal;
    };
    const Case cases[] = {
        {"12 arm", "", "_12_arm"},
        {"segment", "_cs", "segment_cs"},
        {"figure", "_cs", "figure_cs"},
        {"texture", "_bcs", "texture_bcs"},  // a block keyword as well as a field
        {"xyz", "_figure", "xyz_figure"},    // a function keyword
        {"location", "_cs", "location"},     // a field of some block only
        {"a.b-c", "_cs", "a_b_c"},
        {"", "_cs", "_"},
        {"_hidden", "_cs", "_hidden"},
        {"Arm2", "_cs", "Arm2"},
        {"figure", "-x.y", "figure_x_y"},  // the suffix is made legal too
        {"figure", nullptr, "figure"},
        {nullptr, "_cs", "_"},
        {"\xc3\xa9t\xc3\xa9", "", "___t__"},  // bytes with the high bit set
        {"left arm\t", "", "left_arm_"},
    };
    for (const Case& c : cases) {
        char out[64];
        // Filling the buffer first makes a missing terminator visible, since the comparison would
        // run on into the # signs.
        std::memset(out, '#', sizeof out);
        LegalizeTamName(out, c.name, c.suffix);
        EXPECT_STREQ(c.legal, out) << (c.name ? c.name : "(null)");
    }
}

// Source and destination are the same buffer here. "9 lives" grows from 7 to 8 characters, so the
// text must be shifted without overwriting bytes not yet read, and the buffer needs room for the
// longer result.
TEST(Keywords, LegalizeTamNameInPlace)
{
    InitTamselParser();
    char name[32] = "9 lives";
    LegalizeTamName(name, name, "_s");
    EXPECT_STREQ("_9_lives", name);
    char keyword[32] = "joint";
    LegalizeTamName(keyword, keyword, "_cs");
    EXPECT_STREQ("joint_cs", keyword);
}

// InitTamselParser is left out on purpose: without registered keywords the suffix is not added,
// and the call must still work on empty tables.
TEST(Keywords, LegalizeTamNameBeforeTheTablesExist)
{
    char out[32];
    LegalizeTamName(out, "segment", "_cs");
    EXPECT_STREQ("segment", out);  // not yet a keyword
}

// A name made legal before a keyword is registered, then again after: the keyword counts at once.
TEST(Keywords, LegalizeTamNameSeesKeywordsRegisteredLater)
{
    char out[32];
    LegalizeTamName(out, "segment", "_cs");
    EXPECT_STREQ("segment", out);
    InitTamselParser();
    // The same call as before now gives another result, so an answer found before registration
    // must not be kept for later calls.
    LegalizeTamName(out, "segment", "_cs");
    EXPECT_STREQ("segment_cs", out);
    LegalizeTamName(out, "wobble", "_cs");
    EXPECT_STREQ("wobble", out);
    DefineTamselFunc("wobble", nullptr);
    LegalizeTamName(out, "wobble", "_cs");
    EXPECT_STREQ("wobble_cs", out);
    DefineTamselAssign("jiggle", 3, nullptr);  // a field of one block only
    LegalizeTamName(out, "jiggle", "_cs");
    EXPECT_STREQ("jiggle", out);
}

// The boot registers the channel-set statements, then the motion blocks, after the core.
TEST(Keywords, ChannelSetAndMotionIdsFollowTheCore)
{
    // The order of these three calls fixes the ids: the core ends at 107, the channel-set
    // statements take 108 to 120, and the motion keywords 121 to 130.
    InitTamselParser();
    InitChannelParseTab();
    InitMotionParseTab();
    const Expected later[] = {
        {108, BLOCK, "channelset", nullptr},     {109, FIELD, "size", "channelset"},
        {110, FIELD, "count", "channelset"},     {111, FIELD, "fps", "channelset"},
        {112, BLOCK, "sharedchannel", nullptr},  {113, FIELD, "type", "sharedchannel"},
        {114, FIELD, "object", "sharedchannel"}, {115, FIELD, "protofiletype", "sharedchannel"},
        {116, FIELD, "frame", "sharedchannel"},  {117, BLOCK, "boundchannelset", nullptr},
        {118, FIELD, "channelset", "boundchannelset"},
        {119, FIELD, "figures", "boundchannelset"},
        {120, FIELD, "bindings", "boundchannelset"},
        {121, BLOCK, "motion", nullptr},         {122, FIELD, "figure", "motion"},
        {123, FIELD, "starttime", "motion"},     {124, FIELD, "duration", "motion"},
        {125, FIELD, "off", "motion"},           {126, FIELD, "velocitycontrol", "motion"},
        {127, FIELD, "weightfunction", "motion"}, {128, FIELD, "type", "motion"},
        {129, FIELD, "data", "motion"},          {130, BLOCK, "motiongroup", nullptr},
    };
    for (const Expected& k : later) {
        // The owner matters here too: "channelset" is block 108 and also field 118 of
        // "boundchannelset".
        Tamkey* key = lookUp(k);
        ASSERT_NE(nullptr, key) << k.name;
        EXPECT_EQ(k.id, key->id) << k.name;
    }
    EXPECT_EQ(131, tamkeycount);
    // Repeated in the opposite order, so neither step may depend on the other having just run to
    // know that its keywords are registered.
    InitMotionParseTab();
    InitChannelParseTab();
    EXPECT_EQ(131, tamkeycount);  // a second boot step registers nothing
}
