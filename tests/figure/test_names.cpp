// Names, lookup by name and dotted path, unique names, the flat creators and renamers, and the
// exported enumeration tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DofPhys.h"
#include "FigureParts.h"
#include "NamedType.h"
#include "gList.h"
#include "support/Instrumented.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "tnConstraint.h"
#include "tnDOF.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnNames.h"
#include "tnReaders.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSim.h"
#include "tnTypeTable.h"

namespace {

// ---- the exported tables ----

struct Table {
    // The name serves only to label a failure; the rows end at one whose name is null.
    const char* name;
    const NamedType* rows;
};

const Table exportedTables[] = {
    {"display_mode", tnSegmentImp::display_mode},
    {"tarncollisionmodes", tarncollisionmodes},
    {"collisiondisplay", collisiondisplay},
    {"collisiontypes", collisiontypes},
    {"balance_controls", balance_controls},
    {"torso_controls", torso_controls},
    {"pelvis_controls", pelvis_controls},
    {"hand_types", hand_types},
    {"head_controls", head_controls},
    {"eye_controls", eye_controls},
    {"foot_controls", foot_controls},
    {"knee_controls", knee_controls},
    {"stepping_behaviors", stepping_behaviors},
    {"whichside", whichside},
    {"armjoints", armjoints},
    {"armmoveopts", armmoveopts},
    {"armreferences", armreferences},
    {"sides", sides},
    {"goal_types", goal_types},
    {"end_effector_types", end_effector_types},
    {"orient_objective_types", orient_objective_types},
    {"pos_objective_types", pos_objective_types},
    {"support_types", support_types},
    {"interpolation_types", interpolation_types},
    {"weight_functions", weight_functions},
    {"velocity_controls", velocity_controls},
    {"cm_directions", cm_directions},
    {"path_directions", path_directions},
    {"angle_list", angle_list},
    {"axis_types", axis_types},
    {"spineparm_types", spineparm_types},
    {"cspineparm_types", cspineparm_types},
    {"old_balance_controls", old_balance_controls},
    {"old_torso_controls", old_torso_controls},
    {"old_pelvis_controls", old_pelvis_controls},
    {"old_hand_types", old_hand_types},
    {"old_foot_controls", old_foot_controls},
    {"old_knee_controls", old_knee_controls},
};

TEST(NamedTypes, EveryWordOfEveryTableFindsItsOwnRow)
{
    for (const Table& table : exportedTables) {
        SCOPED_TRACE(table.name);
        // Room for eight names with at most seven rows allowed, so TypeNames stays within the
        // array for every table listed above.
        const char* names[8] = {};
        int count = TypeNames(names, table.rows);
        ASSERT_GE(count, 1);
        ASSERT_LE(count, 7);
        for (int i = 0; i < count; ++i) {
            // This compares pointers and not texts: TypeNames has to hand out the table's own
            // strings, without copying them.
            EXPECT_EQ(table.rows[i].name, names[i]);  // the table's own text
            // The odd starting value shows that FindNamedType really stored something, even for a
            // row whose value is 0.
            int value = 12345;
            EXPECT_EQ(1, FindNamedType(&value, names[i], table.rows)) << names[i];
            EXPECT_EQ(table.rows[i].value, value) << names[i];
        }
        EXPECT_EQ(nullptr, table.rows[count].name);
    }
}

struct Row {
    const char* name;
    int value;
};

// The older control words keep exactly the rows that old files carry.
TEST(NamedTypes, TheOldControlTablesHoldTheirRowsInOrder)
{
    struct OldTable {
        const char* name;
        const NamedType* rows;
        std::vector<Row> expected;
    };
    const OldTable tables[] = {
        {"old_balance_controls", old_balance_controls, {{"seated", 4}}},
        {"old_torso_controls", old_torso_controls, {{"none", 1}, {"set parameters", 2}}},
        {"old_pelvis_controls", old_pelvis_controls, {{"hold orientation", 0}, {"follow feet", 1}}},
        {"old_hand_types",
         old_hand_types,
         {{"hips", 1}, {"knees", 2}, {"hold global location", 3}, {"hold local location", 4}}},
        {"old_foot_controls",
         old_foot_controls,
         {{"pivot", 1}, {"hold global location", 3}, {"hold local location", 2}, {"follow balance line", 4}}},
        {"old_knee_controls", old_knee_controls, {{"keep vertical", 1}, {"hold current orientation", 2}}},
    };
    // The type tables are looked up at the end of each turn, so start-up has to be over before a
    // null from findTable can mean that the table is left out.
    startUp();
    for (const OldTable& table : tables) {
        SCOPED_TRACE(table.name);
        size_t i = 0;
        for (; table.rows[i].name; ++i) {
            // Stops before expected is read past its end when a table has a row too many. A row
            // too few shows after the loop, where i is the number of rows found: 4 for
            // old_hand_types.
            ASSERT_LT(i, table.expected.size());
            EXPECT_STREQ(table.expected[i].name, table.rows[i].name);
            EXPECT_EQ(table.expected[i].value, table.rows[i].value);
        }
        EXPECT_EQ(table.expected.size(), i);
        // i now stands at the closing row, whose value is held to 0 besides its null name.
        EXPECT_EQ(0, table.rows[i].value);
        EXPECT_EQ(nullptr, tnTypeTable::findTable(table.name));  // exported, not registered
    }
}

TEST(NamedTypes, WordsAreMatchedExactly)
{
    struct Case {
        const NamedType* table;
        const char* word;
        long found;
        int value;
    };
    // The match takes the whole word with its case and blanks: the table's word is spelled
    // continous, so Continous and continuous both miss, as does a trailing blank. The empty and
    // null words miss as well. A real value may be negative, like -17, so success is told by the
    // return value and not by the sign.
    const Case cases[] = {
        {tnSegmentImp::display_mode, "transparent", 1, 3},
        {tnSegmentImp::display_mode, "shaded", 1, 2},
        {tarncollisionmodes, "continous", 1, 1},
        {tarncollisionmodes, "Continous", 0, -1},
        {tarncollisionmodes, "continuous", 0, -1},
        {goal_types, "closest node", 1, -17},
        {goal_types, "closest", 0, -1},
        {goal_types, "closest node ", 0, -1},
        {axis_types, "curl from neck", 0, -1},
        {axis_types, "", 0, -1},
        {axis_types, nullptr, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word ? c.word : "(null)");
        int value = -1;
        EXPECT_EQ(c.found, FindNamedType(&value, c.word, c.table));
        EXPECT_EQ(c.value, value);  // a miss leaves the cell alone
    }
}

TEST(NamedTypes, TypeNameGivesTheFirstRowOfAValue)
{
    // Two words stand for 3 in this table, transparent_shaded and transparent. FindNamedType
    // accepts either, but going back from the value gives the earlier row, so a file written with
    // the second word would come back with the first.
    EXPECT_STREQ("transparent_shaded", TypeName(3, tnSegmentImp::display_mode));
    EXPECT_STREQ("wireframe", TypeName(1, tnSegmentImp::display_mode));
    EXPECT_EQ(nullptr, TypeName(5, tnSegmentImp::display_mode));
    EXPECT_EQ(nullptr, TypeName(0, tnSegmentImp::display_mode));  // not the null row's 0
    EXPECT_STREQ("closest node", TypeName(-17, goal_types));
    EXPECT_STREQ("center of mass", TypeName(2, support_types));
    // The pointer is compared, which pins the answer to row 3 of the table itself.
    EXPECT_EQ(hand_types[3].name, TypeName(0, hand_types));
}

TEST(NamedTypes, TypeNamesListsTheRowsInOrder)
{
    const char* names[8] = {};
    ASSERT_EQ(3, TypeNames(names, axis_types));
    EXPECT_STREQ("x", names[0]);
    EXPECT_STREQ("y", names[1]);
    EXPECT_STREQ("z", names[2]);
    EXPECT_EQ(nullptr, names[3]);  // nothing written past the rows

    // The same array is used again, and its first three entries are overwritten. The two names for
    // the value 3 are listed separately, since rows are counted and not values.
    ASSERT_EQ(5, TypeNames(names, tnSegmentImp::display_mode));
    EXPECT_STREQ("transparent_wireframe", names[3]);
    EXPECT_STREQ("transparent", names[4]);
}

// ---- a small scene ----

// bob: head and torso; sites top on the head and neck on the torso; the joint neck between them.
struct NeckedBob {
    NeckedBob()
    {
        // Each part is given its parent, so the figure is made before the segments and these
        // before their sites. The joint uses the head's site base and not top, which leaves top
        // free of joints.
        figure = NewFigure("bob");
        head = NewSegment("head", figure);
        torso = NewSegment("torso", figure);
        top = NewSite("top", head);
        headBase = NewSite("base", head);
        neckSite = NewSite("neck", torso);
        neck = NewJoint("neck", figure);
        neck->assignConnectivity(neckSite, headBase);
        figure->setBeingRead(0);
    }
    // These pointers only refer to objects of the scene. The struct has no destructor, so the
    // objects outlive it.
    tnFigureImp* figure;
    tnSegmentImp *head, *torso;
    tnSiteImp *top, *headBase, *neckSite;
    tnJointImp* neck;
};

class NamesTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

// ---- lookup in a list ----

TEST_F(NamesTest, ListLookupsMatchTheNameNotTheFullName)
{
    NeckedBob bob;
    tnConstraint* grip = NewConstraint("grip");
    EXPECT_EQ(bob.figure, FindFigure(env->getFigures(), "bob"));
    EXPECT_EQ(bob.torso, FindSegment(bob.figure->getSegments(), "torso"));
    EXPECT_EQ(bob.top, FindSite(bob.head->getSites(), "top"));
    EXPECT_EQ(bob.neck, FindJoint(bob.figure->getJoints(), "neck"));
    EXPECT_EQ(grip, FindConstraint(env->getConstraints(), "grip"));

    // The lists are compared with getName, so a dotted path finds nothing even though the same
    // object would answer getFullName with it.
    EXPECT_EQ(nullptr, FindSegment(bob.figure->getSegments(), "bob.torso"));
    EXPECT_EQ(nullptr, FindSite(bob.head->getSites(), "bob.head.top"));
    EXPECT_EQ(nullptr, FindSite(bob.head->getSites(), "neck"));  // a site of the torso
    EXPECT_EQ(nullptr, FindFigure(env->getFigures(), nullptr));
    EXPECT_EQ(nullptr, FindJoint(bob.figure->getJoints(), nullptr));
    EXPECT_EQ(nullptr, FindConstraint(env->getConstraints(), "grab"));
    // A list without entries is itself a null pointer, as figure->getSites() is at the end of the
    // random parts test, so a null list has to count as empty.
    EXPECT_EQ(nullptr, FindSegment(nullptr, "torso"));
}

TEST_F(NamesTest, JointGroupsAreFoundByName)
{
    NeckedBob bob;
    // The constructor enters the group in the figure it is given; nothing else here adds it to
    // getGroups().
    auto* spine = new tnGroupJoints("spine", 2, bob.figure);
    auto* arm = new tnGroupJoints("arm", 1, bob.figure);
    EXPECT_EQ(spine, FindJointGroup(bob.figure->getGroups(), "spine"));
    EXPECT_EQ(arm, FindJointGroup(bob.figure->getGroups(), "arm"));
    EXPECT_EQ(nullptr, FindJointGroup(bob.figure->getGroups(), "bob.arm"));
    EXPECT_EQ(nullptr, FindJointGroup(bob.figure->getGroups(), nullptr));
}

// ---- lookup by dotted path ----

TEST_F(NamesTest, PathLookupsConsumeWhatTheyUse)
{
    NeckedBob bob;
    char text[] = "bob.head.top";

    char* path = text;
    // A lookup moves the caller's pointer past what it used and leaves the text alone, which is
    // why the same array serves three times. When nothing remains the pointer becomes null and
    // does not point at an empty string.
    EXPECT_EQ(bob.top, FindSiteByName(nullptr, &path));
    EXPECT_EQ(nullptr, path);

    path = text;
    // Without a figure to search in, the path has to begin with the figure's name, so two
    // components are used up here and top remains.
    EXPECT_EQ(bob.head, FindSegmentByName(nullptr, &path));
    EXPECT_STREQ("top", path);

    path = text;
    EXPECT_EQ(bob.figure, FindFigureByName(0, &path));
    EXPECT_STREQ("head.top", path);
    // The caller goes on from where the figure left the path.
    EXPECT_EQ(bob.head, FindSegmentByName(bob.figure, &path));
    EXPECT_EQ(bob.top, FindSiteByName(bob.head, &path));
    EXPECT_EQ(nullptr, path);
}

TEST_F(NamesTest, PathComponentsEndAtDotsBlanksAndCommas)
{
    NeckedBob bob;
    const char* texts[] = {"bob.neck", "bob neck", "bob,neck"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        std::string copy = t;
        // The functions take the address of a char pointer, so each text is copied into a string
        // that can be written to.
        char* path = &copy[0];
        EXPECT_EQ(bob.neck, FindJointByName(nullptr, &path));
        EXPECT_EQ(nullptr, path);
    }
    char rest[] = "neck,more";
    char* path = rest;
    // With the figure given, the path starts at the joint. The comma that ended the name is
    // consumed with it, leaving more and not a leading comma.
    EXPECT_EQ(bob.neck, FindJointByName(bob.figure, &path));
    EXPECT_STREQ("more", path);
}

TEST_F(NamesTest, TheWorldIsNamedWorld)
{
    tnSegmentImp* world = static_cast<tnSegmentImp*>(env->getWorld());
    char whole[] = "world";
    char* path = whole;
    // The world has no figure in front of it, so this single component is a complete segment path
    // where any segment of bob needs two.
    EXPECT_EQ(world, FindSegmentByName(nullptr, &path));

    char site[] = "world.base";
    path = site;
    EXPECT_EQ(env->getRootSite(), FindSiteByName(nullptr, &path));
    EXPECT_EQ(nullptr, path);
}

TEST_F(NamesTest, PathLookupsAnswerNullForWhatIsNotThere)
{
    NeckedBob bob;
    // The last four break off before a site is named or name one that does not exist: bob.head is
    // a good segment path but no site path.
    const char* misses[] = {"ann.head.top", "bob.arm.top", "bob.head.tip", "bob.head", "bob", ""};
    for (const char* t : misses) {
        SCOPED_TRACE(t);
        std::string copy = t;
        char* path = &copy[0];
        EXPECT_EQ(nullptr, FindSiteByName(nullptr, &path));
    }
    char joint[] = "bob.hip";
    char* path = joint;
    EXPECT_EQ(nullptr, FindJointByName(nullptr, &path));
    // Two kinds of null are meant: first a pointer variable that holds null, as a used-up path
    // does, then no variable at all. The first lets lookups be chained without testing the path in
    // between.
    path = nullptr;
    EXPECT_EQ(nullptr, FindFigureByName(0, &path));
    EXPECT_EQ(nullptr, FindSegmentByName(nullptr, &path));
    EXPECT_EQ(nullptr, FindSiteByName(bob.head, &path));
    EXPECT_EQ(nullptr, FindJointByName(bob.figure, &path));
    EXPECT_EQ(nullptr, FindFigureByName(0, nullptr));
    EXPECT_EQ(nullptr, FindConstraintByName(0, nullptr));
    EXPECT_EQ(nullptr, FindItemByName(nullptr, nullptr, tnValue::V_NODE, nullptr));
}

TEST_F(NamesTest, ConstraintsAreNamedByTheWholeRemainingText)
{
    tnConstraint* grip = NewConstraint("grip");
    char whole[] = "grip";
    char* path = whole;
    EXPECT_EQ(grip, FindConstraintByName(0, &path));
    // Constraints belong to no figure and are compared with the text as it stands, dots included.
    // So grip.x is a different name, and the pointer stays put whether the lookup succeeds or not.
    EXPECT_EQ(whole, path);  // nothing consumed

    char longer[] = "grip.x";
    path = longer;
    EXPECT_EQ(nullptr, FindConstraintByName(0, &path));
    EXPECT_EQ(longer, path);
}

// ---- surface items ----

TEST_F(NamesTest, ItemNamesAreTheSegmentPathAndAOneBasedNumber)
{
    NeckedBob bob;
    char buffer[64];
    // Indexes count from 0 and names from 1, so index 4 is written as 5.
    EXPECT_EQ(1, fullitemname(buffer, bob.head, 4));
    EXPECT_STREQ("bob.head.5", buffer);
    fullitemname(buffer, static_cast<tnSegmentImp*>(env->getWorld()), 0);
    EXPECT_STREQ("world.1", buffer);
    fullitemname(buffer, nullptr, 2);
    EXPECT_STREQ("(nil).3", buffer);
    // The one is added in a type wider than short: 32767 has to become 32768 and must not wrap to
    // a negative number.
    fullitemname(buffer, bob.head, std::numeric_limits<short>::max());
    EXPECT_STREQ("bob.head.32768", buffer);
}

TEST_F(NamesTest, AnItemNameLeadsBackToItsSegmentPath)
{
    NeckedBob bob;
    char buffer[64];
    fullitemname(buffer, bob.head, 4);
    // The segment part of the name resolves; a segment without a surface has no items to number.
    char* path = buffer;
    int index = -1;
    // The path is used up although no item is found, so a null path afterwards is no sign of
    // success. The index is left as it was, which the -1 shows.
    EXPECT_EQ(nullptr, FindItemByName(nullptr, &path, tnValue::V_NODE, &index));
    EXPECT_EQ(nullptr, path);
    EXPECT_EQ(-1, index);

    path = buffer;
    ASSERT_EQ(bob.head, FindSegmentByName(nullptr, &path));
    // FindSegmentByName stops after the segment and leaves the number, which is how a caller can
    // take the item part on its own.
    EXPECT_STREQ("5", path);
}

TEST_F(NamesTest, ItemLookupRefusesWhatIsNoItem)
{
    NeckedBob bob;
    // bob.head has no surface, so even the well-formed 5 finds nothing. V_SITE is among the kinds
    // because sites are numbered by no surface and must be refused too.
    const char* paths[] = {"5", "0", "-1", "x", "9x", ""};
    const tnValue::vType kinds[] = {tnValue::V_NODE, tnValue::V_EDGE, tnValue::V_FACE,
                                    tnValue::V_CURVE, tnValue::V_PATCH, tnValue::V_SITE};
    for (const char* t : paths) {
        for (tnValue::vType kind : kinds) {
            SCOPED_TRACE(std::string(t) + " kind " + std::to_string(kind));
            // A new copy and a new index for each pair, because a lookup may move the path and the
            // check on the index needs its starting value.
            std::string copy = t;
            char* path = &copy[0];
            int index = -1;
            EXPECT_EQ(nullptr, FindItemByName(bob.head, &path, kind, &index));
            EXPECT_EQ(-1, index);
        }
    }
    // Without a segment the path must name one first.
    char unknown[] = "bob.arm.1";
    char* path = unknown;
    int index = -1;
    EXPECT_EQ(nullptr, FindItemByName(nullptr, &path, tnValue::V_FACE, &index));
    // The segment is found here but the path ends with it, so there is no number left to read.
    char bare[] = "bob.head";
    path = bare;
    EXPECT_EQ(nullptr, FindItemByName(nullptr, &path, tnValue::V_FACE, &index));
    EXPECT_EQ(-1, index);
}

// ---- unique names ----

std::set<std::string>& takenNames()
{
    // The lookup handed to UniqueName is a plain function and cannot carry data of its own, so the
    // taken names are shared between unique and takenLookup through this one set.
    static std::set<std::string> names;
    return names;
}

tnObject* takenLookup(gList*, const char* name)
{
    // UniqueName only asks whether the answer is null. env stands for any object, and the list is
    // not looked at.
    return takenNames().count(name) ? env : nullptr;
}

std::string unique(const char* wanted, std::set<std::string> taken, const char* suffix = "_x")
{
    takenNames() = std::move(taken);
    // The buffer is the two lengths plus 14, so arm with _x gets 3 + 2 + 14 = 19 characters. It
    // starts full of # and not of zeros, so an end mark that was never written cannot go
    // unnoticed.
    std::vector<char> result(std::strlen(wanted) + std::strlen(suffix) + 14, '#');
    UniqueName(result.data(), wanted, suffix, takenLookup, nullptr);
    return result.data();
}

TEST_F(NamesTest, UniqueNamesNumberAClashAfterAnUnderscoreWhenTheNameEndsInADigit)
{
    EXPECT_EQ("arm", unique("arm", {}));
    EXPECT_EQ("arm0", unique("arm", {"arm"}));
    EXPECT_EQ("arm1", unique("arm", {"arm", "arm0"}));
    EXPECT_EQ("arm3", unique("arm", {"arm", "arm0", "arm1", "arm2"}));
    EXPECT_EQ("arm2", unique("arm2", {"arm"}));
    // A digit put straight after arm2 would give arm20, which looks like number 20 of arm; the
    // underscore keeps the two apart.
    EXPECT_EQ("arm2_0", unique("arm2", {"arm2"}));
    EXPECT_EQ("arm2_1", unique("arm2", {"arm2", "arm2_0"}));
    // The name is made legal first and only then looked up: 1knee becomes _1knee, which is the
    // taken name, and the number goes after it. The empty name likewise becomes a single
    // underscore before it is numbered.
    EXPECT_EQ("_1knee0", unique("1knee", {"_1knee"}));
    EXPECT_EQ("left_arm", unique("left arm", {}));
    EXPECT_EQ("_", unique("", {}));
    EXPECT_EQ("_0", unique("", {"_"}));

    // The set is filled by hand because unique() measures its arguments with strlen and so cannot
    // pass null for the name and the suffix.
    takenNames() = {"_"};
    char result[16];
    UniqueName(result, nullptr, nullptr, takenLookup, nullptr);
    EXPECT_STREQ("_0", result);
    UniqueName(result, "arm", "_x", nullptr, nullptr);  // nothing to ask: only made legal
    EXPECT_STREQ("arm", result);
}

TEST_F(NamesTest, KeywordsTakeTheSuffixOfTheirKind)
{
    NeckedBob bob;
    std::vector<char> result(64);
    // Nothing in these lists is called segment. The suffix comes from the word being a keyword,
    // which could not be read back as a name, and not from a clash.
    UniqueFigureName(result.data(), "segment", env->getFigures());
    EXPECT_STREQ("segment_figure", result.data());
    UniqueSegmentName(result.data(), "segment", bob.figure->getSegments());
    EXPECT_STREQ("segment_segment", result.data());
    UniqueSiteName(result.data(), "segment", bob.head->getSites());
    EXPECT_STREQ("segment_site", result.data());
    UniqueJointName(result.data(), "segment", bob.figure->getJoints());
    EXPECT_STREQ("segment_joint", result.data());
}

TEST_F(NamesTest, TheKindedFunctionsLookInTheirList)
{
    NeckedBob bob;
    std::vector<char> result(64);
    UniqueFigureName(result.data(), "bob", env->getFigures());
    EXPECT_STREQ("bob0", result.data());
    UniqueSegmentName(result.data(), "head", bob.figure->getSegments());
    EXPECT_STREQ("head0", result.data());
    UniqueSiteName(result.data(), "top", bob.head->getSites());
    EXPECT_STREQ("top0", result.data());
    // Only the list handed in counts, so top stays as it is on the torso while the head has a site
    // of that name.
    UniqueSiteName(result.data(), "top", bob.torso->getSites());  // the head's top is elsewhere
    EXPECT_STREQ("top", result.data());
    UniqueJointName(result.data(), "neck", bob.figure->getJoints());
    EXPECT_STREQ("neck0", result.data());

    // The joint bears the legal form already. Asking for 1knee therefore clashes only once the
    // underscore has been put in front.
    NewJoint("_1knee", bob.figure);
    UniqueJointName(result.data(), "1knee", bob.figure->getJoints());
    EXPECT_STREQ("_1knee0", result.data());
}

TEST_F(NamesTest, LongNamesFitTheDocumentedRoom)
{
    // Within the room the header asks for; the sanitizer build catches a write past it.
    std::string wanted = "9" + std::string(300, 'a') + "7";
    std::set<std::string> taken = {"_" + wanted};
    for (int i = 0; i < 12; ++i)
        taken.insert("_" + wanted + "_" + std::to_string(i));
    EXPECT_EQ("_" + wanted + "_12", unique(wanted.c_str(), taken, ""));

    std::string keyword = "segment";
    EXPECT_EQ("segment_a_very_long_suffix", unique(keyword.c_str(), {}, "_a_very_long_suffix"));
}

// ---- creation ----

TEST_F(NamesTest, CreatorsPlaceTheNewObjects)
{
    NeckedBob bob;
    EXPECT_STREQ("bob", bob.figure->getName());
    EXPECT_NE(nullptr, findcirclistnode(env->getFigures(), bob.figure, nullptr));
    EXPECT_STREQ("bob.head", bob.head->getFullName());
    EXPECT_EQ(bob.figure, bob.head->getFigure());
    EXPECT_STREQ("bob.head.top", bob.top->getFullName());
    EXPECT_EQ(bob.head, bob.top->getSegment());
    EXPECT_STREQ("bob.neck", bob.neck->getFullName());
    EXPECT_EQ(bob.neck, FindJoint(bob.figure->getJoints(), "neck"));

    tnConstraint* grip = NewConstraint("grip");
    ASSERT_NE(nullptr, grip);
    EXPECT_STREQ("grip", grip->getName());
    EXPECT_EQ(grip, env->findConstraint("grip"));

    // The classes keep names unique among siblings.
    tnSegmentImp* second = NewSegment("head", bob.figure);
    EXPECT_STREQ("head0", second->getName());
    tnSiteImp* site = NewSite("top", bob.head);
    EXPECT_STREQ("top0", site->getName());
}

TEST_F(NamesTest, NewDofRepairsAnAxisOffTheCoordinateAxes)
{
    MessageCapture messages;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // An axis passes only with exactly one component that is finite and not zero. These have none,
    // several, or one that is not a number or infinite, and each is replaced by the z axis with a
    // single message.
    const float bad[][3] = {{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0.5f, -2}, {nan, 0, 0},
                            {0, inf, 0}};
    for (const auto& axis : bad) {
        SCOPED_TRACE(std::to_string(axis[0]) + " " + std::to_string(axis[1]) + " " +
                     std::to_string(axis[2]));
        messages.clear();
        tnDOF* dof = NewDof('r', axis);
        ASSERT_NE(nullptr, dof);
        EXPECT_EQ(0.0f, dof->axis[0]);
        EXPECT_EQ(0.0f, dof->axis[1]);
        EXPECT_EQ(1.0f, dof->axis[2]);
        EXPECT_EQ(std::vector<std::string>{"invalid DOF axis: must be +/- x,y,z axis\n"},
                  messages.errors());
        DeleteDof(dof);
    }
}

TEST_F(NamesTest, NewDofKeepsAnAxisAlongOneCoordinateAxisAsGiven)
{
    MessageCapture messages;
    // Length and sign are kept, so (0,2,0) is not scaled to 1 and a negative direction stays
    // negative. A negative zero counts as zero, which leaves (0,-0,3) with one component in use.
    const float good[][3] = {{0, 2, 0}, {-1, 0, 0}, {0, 0, -0.25f}, {0, -0.0f, 3}};
    for (const auto& axis : good) {
        tnDOF* dof = NewDof('t', axis);
        ASSERT_NE(nullptr, dof);
        EXPECT_EQ(axis[0], dof->axis[0]);
        EXPECT_EQ(axis[1], dof->axis[1]);
        EXPECT_EQ(axis[2], dof->axis[2]);
        EXPECT_EQ('t', dof->kind);
        EXPECT_EQ(0.0f, dof->value);
        EXPECT_EQ(0.0f, dof->upper);
        EXPECT_EQ(0.0f, dof->lower);
        EXPECT_EQ(0.0f, dof->tolerance);
        EXPECT_EQ(0.0f, dof->rest);
        // Both limits are 0 in a new record, and that must not be taken as a range that allows no
        // movement.
        EXPECT_EQ(0, dof->limitsInForce());
        EXPECT_EQ(nullptr, dof->next);
        EXPECT_EQ(nullptr, dof->prev);
        EXPECT_EQ(nullptr, dof->phys);
        DeleteDof(dof);
    }
    EXPECT_TRUE(messages.errors().empty());
}

TEST_F(NamesTest, TheDofPhysicsRecordIsMadeZeroedOnce)
{
    const float z[3] = {0, 0, 1};
    tnDOF* dof = NewDof('r', z);
    // NewDof leaves phys null; the record is made by the first call of GetDofPhys.
    DofPhys* phys = GetDofPhys(dof);
    ASSERT_NE(nullptr, phys);
    EXPECT_EQ(0.0f, phys->stiffness);
    EXPECT_EQ(0.0f, phys->damping);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(0.0f, phys->pdata[r][c]);
            EXPECT_EQ(0.0f, phys->ndata[r][c]);
        }
    // The value written here has to survive the next calls: they return the same record and do not
    // clear it again. A null dof gets null and no record.
    phys->stiffness = 0.5f;
    EXPECT_EQ(phys, GetDofPhys(dof));
    EXPECT_EQ(0.5f, GetDofPhys(dof)->stiffness);
    EXPECT_EQ(nullptr, GetDofPhys(nullptr));
    DeleteDof(dof);
}

// ---- renaming ----

TEST_F(NamesTest, RenamingKeepsNamesUniqueAndFullNamesCurrent)
{
    NeckedBob bob;
    // A rename answers 1 even when the name given is not the one asked for: torso is taken by the
    // sibling, so the head becomes torso0. The site's full name has to follow at once, though the
    // site itself was not renamed.
    EXPECT_EQ(1, RenameSegment(bob.head, "torso"));
    EXPECT_STREQ("torso0", bob.head->getName());
    EXPECT_STREQ("bob.torso0", bob.head->getFullName());
    EXPECT_STREQ("bob.torso0.top", bob.top->getFullName());

    EXPECT_EQ(1, RenameSite(bob.top, "base"));
    EXPECT_STREQ("base0", bob.top->getName());
    EXPECT_STREQ("bob.torso0.base0", bob.top->getFullName());

    NewJoint("hip", bob.figure);
    EXPECT_EQ(1, RenameJoint(bob.neck, "hip"));
    EXPECT_STREQ("hip0", bob.neck->getName());
    EXPECT_STREQ("bob.hip0", bob.neck->getFullName());

    NewFigure("ann");
    // The figure's name stands in front of every part's full name, so this rename has to reach
    // segments, joints and sites. The earlier renames stay in force, giving ann0.torso0.base0.
    EXPECT_EQ(1, RenameFigure(bob.figure, "ann"));
    EXPECT_STREQ("ann0", bob.figure->getName());
    EXPECT_STREQ("ann0.torso0", bob.head->getFullName());
    EXPECT_STREQ("ann0.hip0", bob.neck->getFullName());
    EXPECT_STREQ("ann0.torso0.base0", bob.top->getFullName());
}

TEST_F(NamesTest, RenamingASiteWithoutANameOnlyRefreshesItsFullName)
{
    NeckedBob bob;
    // A null name is a request to rebuild the full name and succeeds; a null object, as in the
    // four calls below, gives 0.
    EXPECT_EQ(1, RenameSite(bob.top, nullptr));
    EXPECT_STREQ("top", bob.top->getName());
    EXPECT_STREQ("bob.head.top", bob.top->getFullName());

    EXPECT_EQ(0, RenameFigure(nullptr, "x"));
    EXPECT_EQ(0, RenameSegment(nullptr, "x"));
    EXPECT_EQ(0, RenameSite(nullptr, "x"));
    EXPECT_EQ(0, RenameJoint(nullptr, "x"));
}

// Names longer than 1023 characters would not read back: renaming to one is refused and the object
// keeps its names; a new object takes the first 1023 characters; numbering stays within 1023.
TEST_F(NamesTest, NamesStayWithinTheLongestThatReadsBack)
{
    NeckedBob bob;
    // make hides what differs between the kinds, the parent and the way of creating, so one loop
    // can hold all seven to the same limit.
    struct Case {
        const char* what;
        std::function<tnObject*(const char*)> make;
    };
    const Case cases[] = {
        {"figure", [](const char* n) { return NewFigure(n); }},
        {"segment", [&bob](const char* n) { return NewSegment(n, bob.figure); }},
        {"site", [&bob](const char* n) { return NewSite(n, bob.head); }},
        {"joint", [&bob](const char* n) { return NewJoint(n, bob.figure); }},
        {"group", [&bob](const char* n) { return new tnGroupJoints(n, 1, bob.figure); }},
        {"constraint", [](const char* n) { return NewConstraint(n); }},
        {"material", [&bob](const char* n) {
             // Taken over by the figure: numbered among its materials.
             tnMaterialImp* m = tnMaterialImp::create(n, env);
             m->makeLocal(bob.figure);
             return m;
         }},
    };
    const std::string longest(1023, 'q'), over(1024, 'q'), far(5000, 'r');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A capture for each case, so the counts of 1 and 2 messages below start from none.
        MessageCapture messages;
        tnObject* first = c.make(longest.c_str());
        EXPECT_EQ(longest, first->getName());
        const std::string full = first->getFullName();
        // The numbered names are cut: a third must not take the second's.
        const std::string second = c.make(longest.c_str())->getName();
        const std::string third = c.make(longest.c_str())->getName();
        // A number after 1023 characters would make 1024, so some of the q's must give way to it.
        // The length stays at the limit and the three names still differ, with no message, since
        // the user asked for nothing too long.
        EXPECT_EQ(1023u, second.size());
        EXPECT_EQ(1023u, third.size());
        EXPECT_EQ(3u, std::set<std::string>({longest, second, third}).size());
        EXPECT_EQ(std::vector<std::string>{}, messages.errors());

        // Renaming refuses and does not cut, because the object already has a good name to keep.
        // The message shows only the first 200 characters of that name.
        EXPECT_EQ(0, first->setName(over.c_str()));
        EXPECT_EQ(longest, first->getName());
        EXPECT_EQ(full, first->getFullName());
        ASSERT_EQ(1u, messages.errors().size());
        EXPECT_EQ(c.what + (" " + longest.substr(0, 200)) +
                      ": a name of 1024 characters is refused (at most 1023)\n",
                  messages.errors()[0]);

        // A new object has no earlier name to fall back on, so here the text is cut and the object
        // is made. This is the second message of the case, as the refusal above is still held.
        EXPECT_EQ(far.substr(0, 1023), c.make(far.c_str())->getName());
        ASSERT_EQ(2u, messages.errors().size());
        EXPECT_EQ(c.what + std::string(": a name of 5000 characters is cut to its first 1023\n"),
                  messages.errors()[1]);
    }
}

// ---- figure order ----

TEST_F(NamesTest, FiguresWithAHumanComeFirst)
{
    std::vector<tnFigureImp*> figures;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        figures.push_back(NewFigure(name));
    // The humans come after all six figures were made, so the list is still in order of creation
    // until arrangefigurelist is called.
    figures[5]->setHuman(new TestHuman);
    figures[2]->setHuman(new TestHuman);
    figures[3]->setHuman(new TestHuman);
    EXPECT_EQ(1, arrangefigurelist());

    std::vector<std::string> order;
    // Holds whether the figure before had a human and starts true, so the list may open with
    // either kind. Once a figure without one has been passed, a human fails the check.
    bool humanSeen = true;
    for (gList* node = circlistiterator(env->getFigures(), nullptr); node;
         node = circlistiterator(env->getFigures(), node)) {
        auto* figure = static_cast<tnFigure*>(node->data);
        order.push_back(figure->getName());
        bool human = figure->getHuman() != nullptr;
        EXPECT_FALSE(human && !humanSeen) << figure->getName() << " after a figure without a human";
        humanSeen = human;
    }
    EXPECT_EQ(6u, order.size());
    // Compared as sets: that c, d and f come first is demanded, but not their order among
    // themselves.
    EXPECT_EQ(std::set<std::string>({"c", "d", "f"}),
              std::set<std::string>(order.begin(), order.begin() + 3));
}

TEST_F(NamesTest, FigureOrderIsCheckedAgainAfterAHumanCame)
{
    NewFigure("a");
    NewFigure("b");
    NewFigure("c")->setHuman(new TestHuman);
    // c got its human after it was listed, so the list stood as a, b, c until now. Making d moves
    // c to the front, and the others keep their order.
    NewFigure("d");  // a new figure arranges the list
    std::vector<std::string> order;
    for (gList* node = circlistiterator(env->getFigures(), nullptr); node;
         node = circlistiterator(env->getFigures(), node))
        order.push_back(static_cast<tnFigure*>(node->data)->getName());
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b", "d"}), order);
}

// ---- the scene's figures by name ----

// The name a figure's setName gives, recomputed over the plain list as the figure's own name
// counts as taken.
std::string plainFigureName(const std::string& wanted)
{
    return tnObject::uniqueNameFor(wanted, env->getFigures(),
                                   std::max<size_t>(1024, wanted.size() + 32));
}

// Creates, renames and deletes figures (also taking one off the list by hand) in a fixed random
// order with names that clash, are numbered or are keywords; every name given and every lookup
// must be what a walk of the list gives.
TEST_F(NamesTest, FigureNamesFromTheIndexMatchAWalkOfTheList)
{
    // The pool mixes names with their own numbered forms, so a search for a free number runs into
    // names that were asked for directly: arm with arm0 and arm1, leg2 with leg2_0. segment needs
    // its suffix and x y has to be made legal.
    const char* pool[] = {"arm", "arm0", "arm1", "leg2", "leg2_0", "leg", "segment", "x y"};
    std::mt19937 random(20261215);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    std::vector<tnFigureImp*> listed;
    std::vector<tnFigureImp*> unlisted;
    for (int step = 0; step < 400; ++step) {
        const std::string wanted = pool[pick(std::size(pool))];
        // With no listed figure there is nothing to rename or delete, so the step creates one.
        // Otherwise, of ten values, four create, three rename, two delete and one takes the figure
        // off the list.
        const size_t action = listed.empty() ? 0 : pick(10);
        if (action < 4) {
            // Made bare, or with a segment and a site as CreateFigure makes it.
            const std::string expected = plainFigureName(wanted);
            tnFigure* made = action == 3 ? CreateFigure(nullptr, wanted.c_str())
                                         : NewFigure(wanted.c_str());
            listed.push_back(static_cast<tnFigureImp*>(made));
            ASSERT_EQ(expected, listed.back()->getName()) << "step " << step;
        } else if (action < 7) {
            tnFigureImp* figure = listed[pick(listed.size())];
            // Worked out before the rename, while the list is as setName finds it. As the figure's
            // own name counts as taken, renaming arm to arm gives arm0 if that is free.
            const std::string expected = plainFigureName(wanted);
            figure->setName(wanted.c_str());
            ASSERT_EQ(expected, figure->getName()) << "step " << step;
        } else {
            const size_t at = pick(listed.size());
            tnFigureImp* figure = listed[at];
            listed.erase(listed.begin() + static_cast<long>(at));
            if (action == 9) {
                env->delFigure(figure);  // off the list, still alive: its renames are not indexed
                unlisted.push_back(figure);
                // This name may also belong to a listed figure. The lookups below then show
                // whether the rename of an unlisted figure has disturbed what the scene finds.
                figure->setName("arm");
            } else {
                DeleteFigure(figure);
            }
        }
        std::set<std::string> names;
        for (tnFigureImp* figure : listed)
            EXPECT_TRUE(names.insert(figure->getName()).second) << figure->getName() << " twice";
        // The whole pool is asked for, so names that no figure bears have to give null both ways,
        // and a name left behind by a deletion or rename would be noticed.
        for (const char* name : pool)
            ASSERT_EQ(tnObject::find(env->getFigures(), name), env->findFigure(name)) << name;
        for (const std::string& name : names)
            ASSERT_EQ(tnObject::find(env->getFigures(), name.c_str()), env->findFigure(name.c_str()));
    }
    MessageCapture quiet;
    // These figures are off the scene's list, so the test has to destroy them itself; those still
    // listed are left to the scene.
    for (tnFigureImp* figure : unlisted)
        tnFigure::destroy(figure);
}

// ---- a figure's parts by name ----

// The first object of the list bearing the name, found by walking the list.
tnObject* walkedPart(gList* list, const char* name)
{
    // The list is circular: the iterator starts when given null and returns null after the last
    // node. The walk compares names itself and does not call tnObject::find, which is the function
    // being compared with it.
    for (gList* node = circlistiterator(list, nullptr); node; node = circlistiterator(list, node)) {
        auto* object = static_cast<tnObject*>(node->data);
        if (object && object->getName() && std::strcmp(object->getName(), name) == 0)
            return object;
    }
    return nullptr;
}

// The name that naming wanted on the list gives, the names in use found by walking the list.
std::string walkedUniqueName(gList* list, const std::string& wanted)
{
    // This form of uniqueNameFor asks a function whether a name is taken, the other asks the list.
    // Since both follow the same numbering, a difference can only come from how names are looked
    // up.
    auto taken = [list](const std::string& name) {
        return walkedPart(list, name.c_str()) != nullptr;
    };
    return tnObject::uniqueNameFor(wanted, taken, 1024);
}

// Every part list of the scene: the figure's three, each segment's sites and the scene's three.
std::vector<gList*> partLists(tnFigureImp* figure)
{
    // The pointers are the heads of circular lists and may change or become null as parts come and
    // go, so the lists are gathered anew for every comparison.
    std::vector<gList*> lists = {figure->getSegments(), figure->getJoints(), figure->getSites(),
                                 env->getSegments(),    env->getSites(),     env->getJoints()};
    for (tnSegment* segment : gList::snapshot<tnSegment>(env->getSegments()))
        lists.push_back(segment->getSites());
    return lists;
}

// Each list answers every name of the pool and every name it holds, and names each of them, as a
// walk of it does.
void expectListsAnswerAsWalks(tnFigureImp* figure, const std::vector<std::string>& pool)
{
    for (gList* list : partLists(figure)) {
        std::vector<std::string> names = pool;
        for (tnObject* object : gList::snapshot<tnObject>(list))
            if (object->getName())
                names.push_back(object->getName());
        for (const std::string& name : names) {
            // These assertions leave only this function, so the caller has to look at HasFailure
            // itself.
            ASSERT_EQ(walkedPart(list, name.c_str()), tnObject::find(list, name.c_str())) << name;
            ASSERT_EQ(walkedUniqueName(list, name), tnObject::uniqueNameFor(name, list, 1024))
                << name;
        }
    }
}

// Makes, renames (also without the uniqueness search, as the parser's fast lookup does), connects,
// lists twice and deletes segments, sites and joints of one figure in a fixed random order, with
// names that clash or are numbered forms of others; every name given, every lookup and every
// joint's listing must be what a walk of the lists gives.
TEST_F(NamesTest, PartNamesFromTheIndexMatchWalksOfTheLists)
{
    const std::vector<std::string> pool = {"a", "a0", "a1", "b2", "b2_0", "b", "segment", "x y"};
    std::mt19937 random(20270104);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    tnFigureImp* figure = NewFigure("parts");
    // The scene has segments and sites that are not this test's, the world's among them, so the
    // end is compared with these counts and not with zero.
    const int segmentsBefore = circlistlength(env->getSegments());
    const int sitesBefore = circlistlength(env->getSites());
    std::vector<tnSegmentImp*> segments;
    std::vector<tnSiteImp*> sites;
    std::vector<tnJointImp*> joints;
    auto forget = [](auto& parts, auto* part) {
        // The part must be in the vector: find would otherwise return end(), which erase does not
        // accept.
        parts.erase(std::find(parts.begin(), parts.end(), part));
    };
    // The segment's sites go with it; its joints are disconnected first.
    auto deleteSegment = [&](tnSegmentImp* segment) {
        // Both loops run over snapshots because disconnecting a joint changes the site's own list
        // of joints. The sites leave the test's vector before the segment is deleted, while their
        // pointers can still be read.
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
            for (tnJointImp* joint : gList::snapshot<tnJointImp>(site->getJoints()))
                AssignJointConnectivity(joint, nullptr, nullptr);
            forget(sites, static_cast<tnSiteImp*>(site));
        }
        forget(segments, segment);
        delete segment;
    };
    MessageCapture quiet;
    for (int step = 0; step < 300; ++step) {
        const std::string wanted = pool[pick(pool.size())];
        // An action whose condition does not hold, such as renaming a site when there is none,
        // matches no later branch either. The step then changes nothing and only repeats the
        // checks.
        const size_t action = segments.empty() ? 0 : pick(16);
        if (action < 3) {
            const std::string expected = walkedUniqueName(figure->getSegments(), wanted);
            segments.push_back(NewSegment(wanted.c_str(), figure));
            ASSERT_EQ(expected, segments.back()->getName()) << "step " << step;
        } else if (action < 6) {
            tnSegmentImp* segment = segments[pick(segments.size())];
            const std::string expected = walkedUniqueName(segment->getSites(), wanted);
            sites.push_back(NewSite(wanted.c_str(), segment));
            ASSERT_EQ(expected, sites.back()->getName()) << "step " << step;
        } else if (action == 6) {
            const std::string expected = walkedUniqueName(figure->getJoints(), wanted);
            joints.push_back(NewJoint(wanted.c_str(), figure));
            ASSERT_EQ(expected, joints.back()->getName()) << "step " << step;
        } else if (action == 7) {
            tnSegmentImp* segment = segments[pick(segments.size())];
            const std::string expected = walkedUniqueName(figure->getSegments(), wanted);
            segment->setName(wanted.c_str());
            ASSERT_EQ(expected, segment->getName()) << "step " << step;
        } else if (action == 8 && !sites.empty()) {
            tnSiteImp* site = sites[pick(sites.size())];
            // Sites are unique within their segment only, so the expected name is sought among the
            // sites of the segment that holds this one.
            const std::string expected = walkedUniqueName(site->getSegment()->getSites(), wanted);
            site->setName(wanted.c_str());
            ASSERT_EQ(expected, site->getName()) << "step " << step;
        } else if (action == 9 && !joints.empty()) {
            tnJointImp* joint = joints[pick(joints.size())];
            const std::string expected = walkedUniqueName(figure->getJoints(), wanted);
            joint->setName(wanted.c_str());
            ASSERT_EQ(expected, joint->getName()) << "step " << step;
        } else if (action == 10) {
            // Names shared within a list: the first in list order is found.
            tnObject* part = pick(2) ? static_cast<tnObject*>(segments[pick(segments.size())])
                                     : sites.empty() ? nullptr : sites[pick(sites.size())];
            if (part)
                part->tnObject::setName(wanted.c_str());
        } else if (action == 11 && !joints.empty() && sites.size() > 1) {
            // The two sites are drawn independently and may be of one segment or even the same
            // site, and the joint may already be connected elsewhere.
            AssignJointConnectivity(joints[pick(joints.size())], sites[pick(sites.size())],
                                    sites[pick(sites.size())]);
        } else if (action == 12 && !joints.empty()) {
            tnJointImp* joint = joints[pick(joints.size())];
            forget(joints, joint);
            deletejoint(joint);
        } else if (action == 13 && !sites.empty()) {
            tnSiteImp* site = sites[pick(sites.size())];
            // A site that joints still use is left alone, so no joint is left naming a deleted
            // site.
            if (site->getJoints() == nullptr) {
                forget(sites, site);
                DeleteSite(site);
            }
        } else if (action == 14) {
            deleteSegment(segments[pick(segments.size())]);
        } else if (action == 15) {
            env->addSegment(segments[pick(segments.size())]);  // listed twice: each node goes
        }
        for (tnJointImp* joint : joints)
            ASSERT_EQ(listed(figure->getJoints(), joint), figure->listsJoint(joint));
        expectListsAnswerAsWalks(figure, pool);
        // Stops at the first step that went wrong and names it; later steps would only repeat the
        // failure.
        if (HasFailure())
            FAIL() << "step " << step;
    }
    for (tnJointImp* joint : joints)
        deletejoint(joint);  // a disconnected joint has left its figure's list
    while (!segments.empty())
        deleteSegment(segments.back());
    // With every segment gone the figure has no sites left, and its empty list is a null pointer.
    EXPECT_EQ(nullptr, figure->getSites());
    EXPECT_EQ(segmentsBefore, circlistlength(env->getSegments()));
    EXPECT_EQ(sitesBefore, circlistlength(env->getSites()));
    DeleteFigure(figure);
}

// The seconds the fastest of five runs of work took.
template <class Work>
double fastestOfFive(Work work)
{
    // The start is longer than any run, so the first run replaces it. Taking the least of five
    // drops runs that were held up by other work on the machine.
    double fastest = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, took.count());
    }
    return fastest;
}

// Finding a site, naming one after it and taking it off and back on its segment's list cost about
// as much on a segment of 10,000 sites as on one of ten: none of them walks the list.
TEST_F(NamesTest, FindingNamingAndUnlistingASiteDoNotWalkItsSegment)
{
    tnFigureImp* figure = NewFigure("many");
    // The work is done on the site made last, which a walk from the front would reach only after
    // all the others. Each run repeats the four operations 500 times to rise above the clock's
    // resolution.
    auto sitesTimed = [figure](const char* name, int count) {
        tnSegmentImp* segment = NewSegment(name, figure);
        tnSiteImp* last = nullptr;
        for (int i = 0; i < count; ++i)
            last = NewSite(("s" + std::to_string(i)).c_str(), segment);
        return fastestOfFive([segment, last] {
            char numbered[64];
            for (int i = 0; i < 500; ++i) {
                EXPECT_EQ(last, FindSite(segment->getSites(), last->getName()));
                UniqueSiteName(numbered, last->getName(), segment->getSites());
                // The site is taken off and put back within the turn, so every turn and both sizes
                // begin with a full list.
                EXPECT_EQ(1, segment->delSite(last));
                segment->addSite(last);
            }
            // The last names are s9 and s9999; both end in a digit, so the number follows an
            // underscore.
            EXPECT_EQ(std::string(last->getName()) + "_0", numbered);
        });
    };
    const double few = sitesTimed("few", 10);
    const double many = sitesTimed("many", 10000);
    DeleteFigure(figure);
    // Walks made it a thousand times as much; instrumented builds are too slow for a bound.
    if (!instrumentedBuild()) {
        // The lists differ by a factor of 1000 and the bound allows 10, far from either outcome.
        // The added 2 ms keep a very small time for ten sites from making the bound too tight.
        EXPECT_LT(many, 10 * few + 0.002) << few << " s for 10 sites";
    }
}

// A star of segments l0 ... l39 joined to base, read from blocks in a fixed random order: segments
// opened again, sites named before their segment's block, joints connected again to other sites.
// Every part is found where its name puts it as a walk of the lists finds it, and every joint
// joins the sites its last connect statement names.
TEST_F(NamesTest, ReadPartsAreWhereWalksOfTheListsFindThem)
{
    std::mt19937 random(20270105);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    // These two maps are the test's own model of the text: every statement added to it is entered
    // here as well, and the figure read is compared with them at the end.
    std::map<std::string, std::set<std::string>> sites;     // segment -> its sites
    std::map<int, std::pair<std::string, std::string>> ends;  // joint -> its base and leaf sites
    std::string text = "figure star {\n";
    for (int step = 0; step < 600; ++step) {
        const int leaf = static_cast<int>(pick(40));
        const std::string segment = pick(3) ? "l" + std::to_string(leaf) : "base";
        const std::string site = "p" + std::to_string(pick(6));
        const size_t action = pick(4);
        if (action == 0) {
            text += "    segment " + segment + " { }\n";
            // Naming the key is enough to enter the segment with no sites. A segment met before
            // keeps its sites, just as a block opened again adds to it.
            sites[segment];
        } else if (action == 1) {
            text += "    site " + segment + "." + site + " { }\n";
            sites[segment].insert(site);
        } else {
            const std::string leafName = "l" + std::to_string(leaf);
            // A connect statement is written only when both segments have a site by now, so it
            // never names a site that comes later in the text.
            if (sites["base"].empty() || sites[leafName].empty())
                continue;
            const std::set<std::string>& bases = sites["base"];
            const std::set<std::string>& leaves = sites[leafName];
            auto from = std::next(bases.begin(), static_cast<long>(pick(bases.size())));
            auto to = std::next(leaves.begin(), static_cast<long>(pick(leaves.size())));
            text += "    joint j" + std::to_string(leaf) + " { connect base." + *from + " to " +
                    leafName + "." + *to + "; }\n";
            // A later statement for the same joint replaces the entry, so ends holds what the last
            // one said.
            ends[leaf] = {*from, *to};
        }
    }
    text += "}\n";
    MessageCapture messages;
    ReadTamselString(text.c_str());
    EXPECT_EQ(std::vector<std::string>(), messages.errors());
    auto* star = static_cast<tnFigureImp*>(env->findFigure("star"));
    ASSERT_NE(nullptr, star) << text;

    std::vector<std::string> names;
    for (const auto& [segment, its] : sites) {
        names.push_back(segment);
        names.insert(names.end(), its.begin(), its.end());
    }
    for (const auto& [leaf, sitesOf] : ends)
        names.push_back("j" + std::to_string(leaf));
    expectListsAnswerAsWalks(star, names);
    // Opening a block again must not make a second segment, so the number read equals the number
    // of different names, however often each was written. The counts of sites and joints are held
    // to the same rule.
    EXPECT_EQ(static_cast<int>(sites.size()), star->getNSegments());
    for (const auto& [segment, its] : sites) {
        auto* found = static_cast<tnSegmentImp*>(walkedPart(star->getSegments(), segment.c_str()));
        ASSERT_NE(nullptr, found) << segment;
        EXPECT_EQ(static_cast<int>(its.size()), found->getNSites()) << segment;
    }
    EXPECT_EQ(static_cast<int>(ends.size()), star->getNJoints());
    tnSegment* base = static_cast<tnSegment*>(walkedPart(star->getSegments(), "base"));
    for (const auto& [leaf, sitesOf] : ends) {
        const std::string name = "j" + std::to_string(leaf);
        auto* joint = static_cast<tnJointImp*>(walkedPart(star->getJoints(), name.c_str()));
        ASSERT_NE(nullptr, joint) << name;
        auto* leafSegment = static_cast<tnSegment*>(
            walkedPart(star->getSegments(), ("l" + std::to_string(leaf)).c_str()));
        // site(1) is the one named after connect, on base, and site(2) the one after to, on the
        // leaf. Sites of one name occur on many segments, so each is sought in its own segment's
        // list.
        EXPECT_EQ(walkedPart(base->getSites(), sitesOf.first.c_str()), joint->site(1)) << name;
        EXPECT_EQ(walkedPart(leafSegment->getSites(), sitesOf.second.c_str()), joint->site(2))
            << name;
    }
}

}  // namespace

namespace {

// ---- many objects of one name ----

TEST_F(NamesTest, ThousandsOfOneNameTakeTheLowestFreeNumbersQuickly)
{
    NeckedBob bob;
    const auto start = std::chrono::steady_clock::now();
    std::vector<tnJointImp*> joints;
    for (int i = 0; i < 3000; ++i)
        joints.push_back(NewJoint("j", bob.figure));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_STREQ("j", joints[0]->getName());
    EXPECT_STREQ("j0", joints[1]->getName());
    // The first joint takes the plain name and the numbers start at 0 with the second, so joint i
    // is called j followed by i - 1, and the last, index 2999, is j2998.
    EXPECT_STREQ("j2998", joints[2999]->getName());
    // A scan of the list per number tried took tens of seconds here; instrumented builds are too
    // slow for the bound to say anything.
    if (!instrumentedBuild()) {
        EXPECT_LT(seconds, 10.0);
    }

    // Index 5 holds j4 by the same count. Numbering takes the lowest gap and does not go on from
    // the highest number; once the gap is filled, the next free name is j2999.
    tnJoint::destroy(joints[5]);  // "j4" is free again and is the lowest
    EXPECT_STREQ("j4", NewJoint("j", bob.figure)->getName());
    std::vector<char> result(32);
    UniqueJointName(result.data(), "j", bob.figure->getJoints());
    EXPECT_STREQ("j2999", result.data());
}

// ---- the parser's name maps ----

class ParserNamesTest : public NamesTest {
protected:
    void SetUp() override
    {
        NamesTest::SetUp();
        // The search option and the parser flag are set before the figure is made, so the figure
        // and all its parts are created under the conditions of a read.
        tnSim::setOptimizeTamselSearch(tnSim::SEARCH_FIGURES);
        env->inParser = 1;
        figure = NewFigure("bob");
    }
    // env is shared by the tests of the program, so a flag left on would make later tests name
    // their parts as if a file were being read.
    void TearDown() override { env->inParser = 0; }
    tnFigureImp* figure = nullptr;
};

TEST_F(ParserNamesTest, TheMapsForgetDeletedParts)
{
    tnSegmentImp* arm = NewSegment("arm", figure);
    tnJointImp* elbow = NewJoint("elbow", figure);
    EXPECT_EQ(arm, figure->findSegmentParser("arm"));
    EXPECT_EQ(elbow, figure->findJointParser("elbow"));
    // The segment is removed by delete and the joint through tnJoint::destroy, so the maps have to
    // be told on both ways out.
    delete arm;
    tnJoint::destroy(elbow);
    // New entries are compared with the old keys: freed texts under the address sanitizer.
    tnSegmentImp* leg = NewSegment("leg", figure);
    tnJointImp* knee = NewJoint("knee", figure);
    EXPECT_EQ(nullptr, figure->findSegmentParser("arm"));
    EXPECT_EQ(nullptr, figure->findJointParser("elbow"));
    EXPECT_EQ(leg, figure->findSegmentParser("leg"));
    EXPECT_EQ(knee, figure->findJointParser("knee"));
}

TEST_F(ParserNamesTest, TheMapsFollowRenames)
{
    tnSegmentImp* arm = NewSegment("arm", figure);
    tnJointImp* elbow = NewJoint("elbow", figure);
    EXPECT_EQ(1, RenameSegment(arm, "hand"));
    EXPECT_EQ(1, RenameJoint(elbow, "wrist"));
    // The new parts are entered after the renames, so old keys still in the maps would be met
    // while these are placed. The old names must then give null and the new ones the same objects
    // as before.
    NewSegment("leg", figure);
    NewJoint("knee", figure);
    EXPECT_EQ(arm, figure->findSegmentParser("hand"));
    EXPECT_EQ(elbow, figure->findJointParser("wrist"));
    EXPECT_EQ(nullptr, figure->findSegmentParser("arm"));
    EXPECT_EQ(nullptr, figure->findJointParser("elbow"));
}

TEST_F(ParserNamesTest, ALaterPartOfTheSameNameKeepsItsEntry)
{
    tnSegmentImp* first = NewSegment("arm", figure);
    tnSegmentImp* second = NewSegment("arm", figure);  // no uniqueness search while reading
    // The map has one entry for a name and the later part takes it over. Deleting the first must
    // therefore remove the entry only if it is still its own, or the second could no longer be
    // found.
    EXPECT_EQ(second, figure->findSegmentParser("arm"));
    delete first;
    EXPECT_EQ(second, figure->findSegmentParser("arm"));
    // This empties the map but not the figure: the second segment still exists, and only the
    // parser's way to it is gone.
    figure->cleanUpParser();
    EXPECT_EQ(nullptr, figure->findSegmentParser("arm"));
}

}  // namespace
