#pragma once
// tnTypeTable: a named enumeration, rows of a word and an integer token, kept in one registry of
// tables found by name. tnTypeFactory: a table whose tokens also map to create functions.
//
// Rows, tables and factory records are kept newest first, so lookups answer with the most recent
// match; the get...List calls push onto the front of the caller's list and so hand back the order
// of addition. The caller's lists are std::lists passed by reference.
#include <list>
#include <string>
#include <utility>

struct NamedType;

class tnTypeTable {
public:
    // Null, with an error, for a null name; table names need not be unique.
    static tnTypeTable* create(const char* name);
    // Leaves the registry.
    virtual ~tnTypeTable();

    tnTypeTable(const tnTypeTable&) = delete;
    tnTypeTable& operator=(const tnTypeTable&) = delete;

    // 0, with an error, for a null word; words and tokens may repeat.
    int addEntry(const char* word, int token);
    // -1 when no row holds the word (or it is null).
    int findToken(const char* word) const;
    // The table's own copy of the word, or null.
    const char* findName(int token) const;
    const char* getTableName() const { return m_name.c_str(); }
    int getTokenList(std::list<int>& tokens) const;
    // The words are the table's own copies: valid while the table lives.
    int getNameList(std::list<const char*>& names) const;

    // The most recently created table of that name, or null.
    static tnTypeTable* findTable(const char* name);
    static int getTableList(std::list<tnTypeTable*>& tables);
    // Registers the library's fixed enumerations; run once at start-up.
    static int Init();

protected:
    // A null name is kept as the empty name.
    explicit tnTypeTable(const char* name);

private:
    struct Row {
        std::string word;
        int token;
    };

    std::list<Row> m_rows;
    std::string m_name;

    static std::list<tnTypeTable*>* s_tableList;
};

class tnTypeFactory : public tnTypeTable {
public:
    // Stored untyped: each factory's users cast to and from the signature they register.
    typedef void* (*CreateFunc)();

    explicit tnTypeFactory(const char* name);
    ~tnTypeFactory() override;

    using tnTypeTable::addEntry;
    // Adds the row, then the (token, create) record; the record goes in even when the word is null
    // (then without a row).
    int addEntry(const char* word, int token, CreateFunc create);
    // The create function most recently added for the token, or null.
    CreateFunc findFactory(int token) const;

private:
    std::list<std::pair<int, CreateFunc>> m_factories;
};

// Adds the rows of a NamedType array in array order, up to its null-named row; 0, with an error,
// for a null table or array.
int tnTypeTable_copyNamedType(tnTypeTable* table, const NamedType* types);
