/*
 * Keeps named tables that map words to integer tokens and back, plus a variant that also maps
 * tokens to creation functions. A table joins one process-wide list when constructed and leaves it
 * when destroyed. Rows and tables alike go in at the front and searches stop at the first match,
 * so the newest of two duplicates hides the older. Init fills the list from constant arrays and
 * has to run before findTable can return those tables.
 */
#include "tnTypeTable.h"

#include <algorithm>
#include <cstring>

#include "NamedType.h"
#include "tnArguments.h"

// Allocated by the first table and never freed: tables normally live until the process ends.
std::list<tnTypeTable*>* tnTypeTable::s_tableList = nullptr;

tnTypeTable::tnTypeTable(const char* name) : m_name(name ? name : "")
{
    // The pointer starts as a constant null, so even a table built during static initialisation
    // gets a usable list.
    if (s_tableList == nullptr)
        s_tableList = new std::list<tnTypeTable*>;
    s_tableList->push_front(this);
}

tnTypeTable::~tnTypeTable()
{
    // The list exists by now, since the constructor made it.
    auto self = std::find(s_tableList->begin(), s_tableList->end(), this);
    if (self != s_tableList->end())
        s_tableList->erase(self);
}

tnTypeTable* tnTypeTable::create(const char* name)
{
    return tnGiven(name, "tnTypeTable::create", "name") ? new tnTypeTable(name) : nullptr;
}

int tnTypeTable::addEntry(const char* word, int token)
{
    if (!tnGiven(word, "tnTypeTable::addEntry", "word"))
        return 0;
    m_rows.push_front({word, token});
    return 1;
}

// Gives -1 for a null or unknown word, so a row whose own token is -1 looks like a miss.
int tnTypeTable::findToken(const char* word) const
{
    if (word == nullptr)
        return -1;
    for (const Row& row : m_rows)
        if (row.word == word)
            return row.token;
    return -1;
}

const char* tnTypeTable::findName(int token) const
{
    for (const Row& row : m_rows)
        if (row.token == token)
            return row.word.c_str();
    return nullptr;
}

// Pushing newest-first rows to the front restores the order of adding: enable (1) then disable (0)
// yields 1, 0. Whatever the caller's list already held stays behind them.
int tnTypeTable::getTokenList(std::list<int>& tokens) const
{
    for (const Row& row : m_rows)
        tokens.push_front(row.token);
    return 1;
}

// The pointers lead into the rows' own strings and must not be used after the table is destroyed.
int tnTypeTable::getNameList(std::list<const char*>& names) const
{
    for (const Row& row : m_rows)
        names.push_front(row.word.c_str());
    return 1;
}

tnTypeTable* tnTypeTable::findTable(const char* name)
{
    if (name == nullptr || s_tableList == nullptr)
        return nullptr;
    for (tnTypeTable* table : *s_tableList)
        if (table->m_name == name)
            return table;
    return nullptr;
}

int tnTypeTable::getTableList(std::list<tnTypeTable*>& tables)
{
    if (s_tableList)
        for (tnTypeTable* table : *s_tableList)
            tables.push_front(table);
    return 1;
}

// Reads rows until one has a null name, so each array must end with a row such as {nullptr, 0};
// that row's value is not added.
int tnTypeTable_copyNamedType(tnTypeTable* table, const NamedType* types)
{
    if (!tnGiven(table, __func__, "table") || !tnGiven(types, __func__, "rows"))
        return 0;
    for (const NamedType* row = types; row->name; ++row)
        table->addEntry(row->name, row->value);
    return 1;
}

tnTypeFactory::tnTypeFactory(const char* name) : tnTypeTable(name) {}

tnTypeFactory::~tnTypeFactory() = default;

int tnTypeFactory::addEntry(const char* word, int token, CreateFunc create)
{
    // A factory may be known by its token alone: no word is no row, and no error.
    if (word)
        tnTypeTable::addEntry(word, token);
    // Creation functions sit apart from the word rows, so findFactory also finds tokens added
    // without a word.
    m_factories.push_front({token, create});
    return 1;
}

tnTypeFactory::CreateFunc tnTypeFactory::findFactory(int token) const
{
    for (const auto& record : m_factories)
        if (record.first == token)
            return record.second;
    return nullptr;
}

namespace {

// Rows that belong to no exported array.
const NamedType rootControls[] = {{"enable", 1}, {"disable", 0}, {nullptr, 0}};
const NamedType channelsetMotionDirections[] = {{"forward", 0}, {"reverse", 1}, {nullptr, 0}};

struct FixedTable {
    const char* name;
    const NamedType* rows;
};

// In registration order.
const FixedTable fixedTables[] = {
    {"collision_modes", tarncollisionmodes},
    {"collision_display", collisiondisplay},
    {"collision_types", collisiontypes},
    {"balance_controls", balance_controls},
    {"torso_controls", torso_controls},
    {"pelvis_controls", pelvis_controls},
    {"hand_types", hand_types},
    {"head_controls", head_controls},
    {"eye_controls", eye_controls},
    {"root_controls", rootControls},
    {"foot_controls", foot_controls},
    {"knee_controls", knee_controls},
    {"which_side", whichside},
    {"arm_joints", armjoints},
    {"arm_move_options", armmoveopts},
    {"arm_references", armreferences},
    {"sides", sides},
    {"stepping_controls", stepping_behaviors},
    {"goal_types", goal_types},
    {"end_effector_types", end_effector_types},
    {"orient_objective_types", orient_objective_types},
    {"pos_objective_types", pos_objective_types},
    {"support_types", support_types},
    {"interpolation_types", interpolation_types},
    {"weight_functions", weight_functions},
    {"velocity_controls", velocity_controls},
    {"cm_directions", cm_directions},
    {"angle_list", angle_list},
    {"axis_types", axis_types},
    {"spineparm_types", spineparm_types},
    {"cspineparm_types", cspineparm_types},
    {"path_directions", path_directions},
    {"channelset_motion_directions", channelsetMotionDirections},
};

}  // namespace

// Each call creates a new set of tables, and a repeated call would put its set ahead of the
// earlier one in findTable.
int tnTypeTable::Init()
{
    for (const FixedTable& fixed : fixedTables)
        tnTypeTable_copyNamedType(create(fixed.name), fixed.rows);
    return 1;
}
