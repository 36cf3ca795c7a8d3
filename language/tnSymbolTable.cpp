/*
 * Keeps variables by name in a fixed array of buckets, each a chain through the records' own next
 * links. getsymbol looks a name up and installs a record only on a miss.
 */
#include "tnSymbolTable.h"

#include <cstring>
#include <new>

#include "tnMessages.h"

SYMBOL* symtab[SYMBOL_BUCKETS];

// Adds up the bytes, so order does not count: "ab" and "ba" both give 195 and share a bucket.
int hashsymbol(const char* name)
{
    if (!name)
        return 0;
    unsigned int sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        sum += *p;
    return static_cast<int>(sum % SYMBOL_BUCKETS);
}

SYMBOL* lookupsymbol(const char* name)
{
    if (!name)
        return nullptr;
    for (SYMBOL* s = symtab[hashsymbol(name)]; s; s = s->next)
        if (std::strcmp(s->name, name) == 0)
            return s;
    return nullptr;
}

// A name too long for the record is refused rather than cut, so two long names never alias.
SYMBOL* installsymbol(const char* name)
{
    if (!name || std::strlen(name) >= static_cast<size_t>(SYMBOL_NAME_SIZE))
        return nullptr;
    SYMBOL* s = new (std::nothrow) SYMBOL();
    if (!s)
        return nullptr;
    std::strcpy(s->name, name);
    int bucket = hashsymbol(name);
    // No check for duplicates: a second record of the same name would hide the first.
    s->next = symtab[bucket];
    symtab[bucket] = s;
    return s;
}

SYMBOL* getsymbol(const char* name)
{
    if (SYMBOL* s = lookupsymbol(name))
        return s;
    SYMBOL* s = installsymbol(name);
    if (!s)
        error("can't install symbol!\n");
    return s;
}
