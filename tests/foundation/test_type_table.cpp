/*
 * Checks tables that pair words with integer tokens, the global list that tables join when created
 * and leave when destroyed, and a factory that also maps tokens to create functions. The tables
 * registered by Init are compared row by row with a literal copy kept here, and with the exported
 * arrays where there are any. The remaining tests make small tables of their own and delete them,
 * since the global list is shared by the whole process. Lookups favour the newest row or table,
 * while lists come out in the order of addition.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "NamedType.h"
#include "tnTypeTable.h"

namespace {

using Row = std::pair<std::string, int>;
using Rows = std::vector<Row>;

// One expected table: the name it is registered under, the exported array it should equal, and its
// rows.
struct Fixed {
    const char* table;
    const NamedType* array;  // null when the rows belong to no exported array
    Rows rows;
};

// Every table the start-up registers, in registration order, with its rows in addition order.
const std::vector<Fixed>& fixedTables()
{
    // The order of the tables and of the rows within them is part of what is checked, so a new
    // table or row must go in at its registered place. Words are compared exactly, so they must be
    // spelled as registered, "continous" included.
    static const std::vector<Fixed> tables = {
        {"collision_modes", tarncollisionmodes, {{"on demand", 0}, {"continous", 1}}},
        {"collision_display", collisiondisplay, {{"none", 2}, {"highlight", 4}, {"highlight faces", 32}}},
        {"collision_types", collisiontypes,
         {{"bounding box only", 1}, {"bounding sphere only", 2}, {"Gilbert & Johnson", 3},
          {"Moore & Wilhelms", 4}, {"Modified M & W", 5}}},
        {"balance_controls", balance_controls,
         {{"follow feet", 0}, {"hold current position", 1}, {"hold current elevation", 2},
          {"release elevation", 3}, {"release", 4}, {"use upper body", 5}}},
        {"torso_controls", torso_controls, {{"keep vertical", 0}, {"hold orientation", 3}, {"release", 1}}},
        {"pelvis_controls", pelvis_controls, {{"release", 2}}},
        {"hand_types", hand_types,
         {{"hold rel. to human", 3}, {"hold rel. to object", 4}, {"site", 5}, {"release", 0},
          {"follow opposite arm", 8}, {"hold rel. to world", 7}}},
        {"head_controls", head_controls, {{"release", 0}, {"fixate", 1}, {"follow eyes", 2}}},
        {"eye_controls", eye_controls, {{"release", 0}, {"fixate", 1}, {"fixate + head", 2}}},
        {"root_controls", nullptr, {{"enable", 1}, {"disable", 0}}},
        {"foot_controls", foot_controls,
         {{"release", 0}, {"hold rel. to human", 3}, {"hold rel. to object", 2}, {"hold rel. to world", 6},
          {"follow opposite foot", 8}}},
        {"knee_controls", knee_controls, {{"release", 0}}},
        {"which_side", whichside, {{"left", 0}, {"right", 1}, {"both", 2}}},
        {"arm_joints", armjoints, {{"shoulder", 0}, {"waist", 1}}},
        {"arm_move_options", armmoveopts, {{"without wrist", 0}, {"include wrist", 1}, {"drag attached object", 2}}},
        {"arm_references", armreferences, {{"forearm", 0}, {"palm", 1}, {"attached object", 2}}},
        {"sides", sides, {{"left", 0}, {"right", 1}, {"no side", 2}}},
        {"stepping_controls", stepping_behaviors,
         {{"take step before losing balance", 1}, {"take step when pelvis twisted", 2}, {"off", 0}}},
        {"goal_types", goal_types,
         {{"site", 14}, {"node", 17}, {"face", 19}, {"closest node", -17}, {"hold", 6}, {"transform", -6},
          {"relative transform", 12}}},
        {"end_effector_types", end_effector_types, {{"site", 14}, {"node", 17}, {"closest node", -17}}},
        {"orient_objective_types", orient_objective_types,
         {{"none", 1}, {"align_frame", 7}, {"align_direction", 9}, {"planar_direction", 13}, {"aim", 8},
          {"view", 10}}},
        {"pos_objective_types", pos_objective_types,
         {{"none", 1}, {"point_to_point", 2}, {"point_to_line", 3}, {"point_to_plane", 4}, {"limit_spring", 12},
          {"rest_angle", 11}}},
        {"support_types", support_types, {{"left foot", 0}, {"right foot", 1}, {"seated", 3}, {"center of mass", 2}}},
        {"interpolation_types", interpolation_types, {{"linear", 0}, {"spline", 2}}},
        {"weight_functions", weight_functions,
         {{"constant", 0}, {"decay", 1}, {"increase", 4}, {"ease in/ease out", 2}, {"none", 3}}},
        {"velocity_controls", velocity_controls,
         {{"constant", 0}, {"accelerate", 1}, {"decelerate", 2}, {"ease in/ease out", 3}}},
        {"cm_directions", cm_directions, {{"between feet", 0}, {"location", 1}}},
        {"angle_list", angle_list, {{"deg", 2}, {"rad", 1}}},
        {"axis_types", axis_types, {{"x", 0}, {"y", 1}, {"z", 2}}},
        {"spineparm_types", spineparm_types, {{"curl from neck", 1}, {"bend from waist", 2}, {"input parameters", 3}}},
        {"cspineparm_types", cspineparm_types, {{"curl from head", 1}, {"input parameters", 2}}},
        {"path_directions", path_directions, {{"forward", 1}, {"reverse", 2}}},
        {"channelset_motion_directions", nullptr, {{"forward", 0}, {"reverse", 1}}},
    };
    return tables;
}

// Turns the pointers into strings, so that comparing two results compares the text and not the
// addresses. Repeated words are kept.
std::vector<std::string> names(const tnTypeTable* table)
{
    std::list<const char*> list;
    table->getNameList(list);
    return {list.begin(), list.end()};
}

// The list starts empty because getTokenList leaves what a list already holds in place.
std::vector<int> tokens(const tnTypeTable* table)
{
    std::list<int> list;
    table->getTokenList(list);
    return {list.begin(), list.end()};
}

// Reads up to the row with a null name, which the array must have. The array itself must not be
// null, as its first row is read at once.
Rows arrayRows(const NamedType* array)
{
    Rows rows;
    for (const NamedType* row = array; row->name; ++row)
        rows.emplace_back(row->name, row->value);
    return rows;
}

// The answer a newest-first search gives: the last row of the addition order that matches.
int lastToken(const Rows& rows, const std::string& word)
{
    // A word without a row gives -1, the same answer as findToken. The loop runs on after a match
    // so that a later row overrides an earlier one: rows a=1 and a=2 give 2.
    int token = -1;
    for (const Row& row : rows)
        if (row.first == word)
            token = row.second;
    return token;
}

// The same search from token to word. The empty result for an unknown token does not arise in the
// test below, which asks only for tokens taken from the same rows.
std::string lastWord(const Rows& rows, int token)
{
    std::string word;
    for (const Row& row : rows)
        if (row.second == token)
            word = row.first;
    return word;
}

TEST(TypeTableInitTest, RegistersThirtyThreeTablesInOrder)
{
    // The list may already hold tables, so the new ones are located by the earlier size and not by
    // a fixed position.
    std::list<tnTypeTable*> before;
    tnTypeTable::getTableList(before);
    EXPECT_EQ(tnTypeTable::Init(), 1);
    std::list<tnTypeTable*> after;
    tnTypeTable::getTableList(after);
    // This has to stop the test on failure: the loop below advances the iterator once for each of
    // the 33 expected tables without looking for the end.
    ASSERT_EQ(after.size(), before.size() + 33);
    auto table = std::next(after.begin(), before.size());  // creation order: the new ones come last
    for (const Fixed& fixed : fixedTables())
        EXPECT_STREQ((*table++)->getTableName(), fixed.table);
}

TEST(TypeTableInitTest, EveryTableHoldsItsRowsAndAnswersLookups)
{
    // Init is called here as well, so that the test does not depend on another one having run
    // first.
    tnTypeTable::Init();
    for (const Fixed& fixed : fixedTables()) {
        SCOPED_TRACE(fixed.table);
        const tnTypeTable* table = tnTypeTable::findTable(fixed.table);
        ASSERT_NE(table, nullptr);
        std::vector<std::string> words;
        std::vector<int> codes;
        for (const Row& row : fixed.rows) {
            words.push_back(row.first);
            codes.push_back(row.second);
        }
        // Comparing whole lists catches extra, missing and misplaced rows, which the lookups below
        // would not all notice.
        EXPECT_EQ(names(table), words);
        EXPECT_EQ(tokens(table), codes);
        for (const Row& row : fixed.rows) {
            // The expected token comes from lastToken and not from the row itself, so the check
            // stays right if a table ever repeats a word.
            EXPECT_EQ(table->findToken(row.first.c_str()), lastToken(fixed.rows, row.first)) << row.first;
            // A null name must end the test here, because the next line compares the result with a
            // std::string, which reads through the pointer.
            ASSERT_NE(table->findName(row.second), nullptr);
            EXPECT_EQ(table->findName(row.second), lastWord(fixed.rows, row.second)) << row.second;
        }
        EXPECT_EQ(table->findToken("no such word"), -1);
        // No expected row uses 999, so this is the answer for an unknown token.
        EXPECT_EQ(table->findName(999), nullptr);
        // arrayRows reads its argument at once, so tables without an exported array must skip this
        // check.
        if (fixed.array) {
            EXPECT_EQ(arrayRows(fixed.array), fixed.rows);
        }
    }
}

TEST(TypeTableInitTest, LookupsAreExactAndCaseSensitive)
{
    tnTypeTable::Init();
    const tnTypeTable* side = tnTypeTable::findTable("which_side");
    EXPECT_EQ(side->findToken("both"), 2);
    EXPECT_EQ(side->findToken("Both"), -1);
    // A trailing blank counts as part of the word; the text is not trimmed before it is compared.
    EXPECT_EQ(side->findToken("both "), -1);
    EXPECT_EQ(side->findToken(nullptr), -1);
    EXPECT_STREQ(tnTypeTable::findTable("axis_types")->findName(1), "y");
    EXPECT_EQ(tnTypeTable::findTable("collision_modes")->findToken("Continous"), -1);
    // Tokens may be negative: -17 is a real row here, distinct from the -1 that reports a miss.
    EXPECT_EQ(tnTypeTable::findTable("goal_types")->findToken("closest node"), -17);
    // Tables kept elsewhere are not among the fixed ones.
    EXPECT_EQ(tnTypeTable::findTable("display_mode"), nullptr);
    EXPECT_EQ(tnTypeTable::findTable("old_hand_types"), nullptr);
}

TEST(TypeTableTest, NewerRowsWinAndListsGiveAdditionOrder)
{
    tnTypeTable* table = tnTypeTable::create("letters");
    EXPECT_EQ(table->addEntry("a", 1), 1);
    EXPECT_EQ(table->addEntry("a", 2), 1);
    EXPECT_EQ(table->addEntry("b", 2), 1);
    // Searching from the newest row, "a" meets a=2 before a=1, and token 2 meets "b" before the
    // second "a". Token 1 still finds the oldest row, so newer rows hide older ones without
    // removing them.
    EXPECT_EQ(table->findToken("a"), 2);
    EXPECT_STREQ(table->findName(2), "b");
    EXPECT_STREQ(table->findName(1), "a");
    EXPECT_EQ(names(table), (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_EQ(tokens(table), (std::vector<int>{1, 2, 2}));
    delete table;
}

TEST(TypeTableTest, ListsGoAheadOfTheCallersContent)
{
    tnTypeTable* table = tnTypeTable::create("digits");
    table->addEntry("one", 1);
    table->addEntry("two", 2);
    // The 99 shows that the list is not cleared: the table's tokens go in front of it, still in
    // addition order. A caller that wants only the table's rows must pass an empty list.
    std::list<int> codes = {99};
    table->getTokenList(codes);
    EXPECT_EQ(codes, (std::list<int>{1, 2, 99}));
    std::list<const char*> words = {"old"};
    table->getNameList(words);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_STREQ(words.front(), "one");
    EXPECT_STREQ(words.back(), "old");
    // The null entry marks the caller's own content, which must still be last after the call.
    std::list<tnTypeTable*> tables = {nullptr};
    tnTypeTable::getTableList(tables);
    EXPECT_EQ(tables.back(), nullptr);
    EXPECT_EQ(*std::next(tables.rbegin()), table);  // the newest table comes just before
    delete table;
}

TEST(TypeTableTest, RowsKeepTheirOwnCopyOfTheWord)
{
    tnTypeTable* table = tnTypeTable::create("copies");
    char word[] = "left";
    table->addEntry(word, 7);
    // The new word has the same length and so fits the array. If the table had kept the caller's
    // pointer, it would now find "lift" and no longer "left".
    strcpy(word, "lift");
    EXPECT_EQ(table->findToken("left"), 7);
    EXPECT_EQ(table->findToken("lift"), -1);
    EXPECT_STREQ(table->findName(7), "left");
    delete table;
}

TEST(TypeTableTest, NullWordsAndNamesAreRefused)
{
    EXPECT_EQ(tnTypeTable::create(nullptr), nullptr);
    tnTypeTable* table = tnTypeTable::create("strict");
    EXPECT_EQ(table->addEntry(nullptr, 3), 0);
    // A refused row must leave no trace, neither under its token nor in the token list.
    EXPECT_EQ(table->findName(3), nullptr);
    EXPECT_TRUE(tokens(table).empty());
    EXPECT_EQ(tnTypeTable::findTable(nullptr), nullptr);
    // Either argument may be null; the copy then answers 0, where a completed one answers 1.
    EXPECT_EQ(tnTypeTable_copyNamedType(nullptr, axis_types), 0);
    EXPECT_EQ(tnTypeTable_copyNamedType(table, nullptr), 0);
    delete table;
}

TEST(TypeTableTest, RegistryFindsTheNewestOfANameAndForgetsDestroyedTables)
{
    // Makes sure that no table of this name is left from elsewhere, as the later checks would
    // otherwise find that one.
    EXPECT_EQ(tnTypeTable::findTable("twin"), nullptr);
    tnTypeTable* older = tnTypeTable::create("twin");
    tnTypeTable* newer = tnTypeTable::create("twin");
    EXPECT_EQ(tnTypeTable::findTable("twin"), newer);
    // A leading part of a name is no match.
    EXPECT_EQ(tnTypeTable::findTable("twi"), nullptr);
    delete newer;
    // Deleting the newer table uncovers the older one, so the two must be separate entries in the
    // registry.
    EXPECT_EQ(tnTypeTable::findTable("twin"), older);
    delete older;
    EXPECT_EQ(tnTypeTable::findTable("twin"), nullptr);
    // The list is checked as well as the search by name. A destroyed table left in it would be a
    // dangling pointer for whoever walks the list.
    std::list<tnTypeTable*> tables;
    tnTypeTable::getTableList(tables);
    for (tnTypeTable* table : tables)
        EXPECT_STRNE(table->getTableName(), "twin");
}

TEST(TypeTableTest, CopyingAnArrayStopsAtItsNullRow)
{
    // The row after the null one shows where copying ends: three rows arrive and "beyond" does
    // not. The repeated "x" is copied too, and its later value 5 wins the lookup.
    const NamedType rows[] = {{"x", 0}, {"y", 1}, {"x", 5}, {nullptr, 0}, {"beyond", 9}};
    tnTypeTable* table = tnTypeTable::create("axes");
    EXPECT_EQ(tnTypeTable_copyNamedType(table, rows), 1);
    EXPECT_EQ(names(table), (std::vector<std::string>{"x", "y", "x"}));
    EXPECT_EQ(table->findToken("x"), 5);
    EXPECT_EQ(table->findToken("beyond"), -1);
    delete table;
}

// Stand-ins for the create functions a factory's users register.
void* makeWalk() { return reinterpret_cast<void*>(1); }
// The three functions return different made-up pointers so that a test can tell which one was
// called. The pointers are only compared and must not be dereferenced.
void* makeReach() { return reinterpret_cast<void*>(2); }
void* makeReachV2() { return reinterpret_cast<void*>(3); }

TEST(TypeFactoryTest, MapsTokensToTheirNewestCreateFunction)
{
    tnTypeFactory* factory = new tnTypeFactory("motions");
    EXPECT_EQ(factory->addEntry("walk", 10, makeWalk), 1);
    EXPECT_EQ(factory->addEntry("reach", 11, makeReach), 1);
    EXPECT_EQ(factory->addEntry("reach", 11, makeReachV2), 1);
    EXPECT_EQ(factory->findFactory(10), &makeWalk);
    // Token 11 has two create functions. Calling the one found gives 3 and not 2, so the later
    // record is in use.
    EXPECT_EQ(factory->findFactory(11)(), makeReachV2());
    EXPECT_EQ(factory->findFactory(12), nullptr);
    // The rows are an ordinary table's.
    EXPECT_EQ(factory->findToken("walk"), 10);
    EXPECT_STREQ(factory->findName(11), "reach");
    // Each call with a word adds a row as well as a create function, hence "reach" twice.
    EXPECT_EQ(names(factory), (std::vector<std::string>{"walk", "reach", "reach"}));
    EXPECT_EQ(tnTypeTable::findTable("motions"), factory);
    // Deletes the factory through its base type, as code holding only a tnTypeTable pointer would.
    // This relies on a virtual destructor and must take the factory out of the registry too.
    tnTypeTable* asTable = factory;
    delete asTable;
    EXPECT_EQ(tnTypeTable::findTable("motions"), nullptr);
}

TEST(TypeFactoryTest, RowsAndRecordsAreAddedIndependently)
{
    tnTypeFactory factory("channels");
    EXPECT_EQ(factory.addEntry("param", 1), 1);  // a row with no create function
    EXPECT_EQ(factory.findToken("param"), 1);
    EXPECT_EQ(factory.findFactory(1), nullptr);
    // A null word gives no row, yet the answer is 1 because the create function is still recorded.
    // That differs from the two-argument addEntry of a plain table, which answers 0 for a null
    // word.
    EXPECT_EQ(factory.addEntry(nullptr, 2, makeWalk), 1);  // a record with no row
    EXPECT_EQ(factory.findName(2), nullptr);
    EXPECT_EQ(factory.findFactory(2), &makeWalk);
    EXPECT_EQ(factory.addEntry("null", 3, nullptr), 1);
    // A recorded null function looks the same as no record, so a null answer does not prove that
    // the token was never added. The row is there all the same, as the next check shows.
    EXPECT_EQ(factory.findFactory(3), nullptr);
    EXPECT_EQ(factory.findToken("null"), 3);
}

}  // namespace
