#pragma once
// The description language's keyword registry: three tables (blocks, fields of a block, functions)
// whose keywords take their ids from one counter in registration order, so the three id sets
// never overlap. Each keyword carries the callback the parser runs when it meets it.

class tnValue;
struct Tamkey;

// Opens a block: finds or makes the block's object and records it in the parser state.
typedef int (*TamBlockCallback)(Tamkey* key, const char* name);
// Closes a block: runs when the block ends, with the object and index the block left.
typedef void (*TamBlockEndCallback)(void* object, int index);
// Takes a field's value as parsed, with the object and index of the current block.
typedef int (*TamFieldCallback)(Tamkey* key, tnValue* value, void* object, int index);
// Writes a function's result from its argument (a single value, a vector or null).
typedef int (*TamFuncCallback)(tnValue* result, tnValue* args, Tamkey* key);

struct Tamkey {
    const char* name;  // kept as given, not copied: must live as long as the process
    short id;
    short block;  // a field's block id; -1 for blocks and functions
    union {
        TamBlockCallback blockfn;
        TamFieldCallback fieldfn;
        TamFuncCallback funcfn;
    } callback;  // the member of the keyword's table; may be null
};

// The next keyword id.
extern int tamkeycount;

// Keyword ids, 0 until their keyword registers. TK_UNDEF is the top level (no open block).
// TK_TARN and TK_WINDOW are never registered by the library; a host may store its own ids there.
extern int TK_UNDEF;
extern int TK_INCLUDE;
extern int TK_ATTRIBUTE;
extern int TK_TEXTURE;
extern int TK_SEGMENT;
extern int TK_LIGHT;
extern int TK_NODE;
extern int TK_EDGE;
extern int TK_FACE;
extern int TK_CURVE;
extern int TK_PATCH;
extern int TK_SITE;
extern int TK_JOINT;
extern int TK_DISPLACEMENT;
extern int TK_FIGURE;
extern int TK_CONSTRAINT;
extern int TK_JOINTCOUPLE;
extern int TK_TARN;
extern int TK_WINDOW;

// Each registration returns the new keyword's id (-1, taking none, for a null name). The block id
// of a field is kept as 16 bits.
int DefineTamselBlock(const char* name, TamBlockCallback callback);
int DefineTamselAssign(const char* name, int block, TamFieldCallback callback);
int DefineTamselFunc(const char* name, TamFuncCallback callback);
// Gives a registered block the step its end runs (null: none); 0 for a block id no keyword took.
int DefineTamselBlockEnd(int block, TamBlockEndCallback callback);
// The step the block's end runs; null when it has none.
TamBlockEndCallback tamblockendcallback(int block);

// Lookups, null for an unknown name. A returned record lives in its table: the next registration
// in that table or the sort that follows it may move it.
Tamkey* tamkey(const char* name);
Tamkey* tamfield(const char* name, int block);
Tamkey* tamfunc(const char* name);
// The function keyword of a name that is also a block keyword or a field of block -1.
Tamkey* tamkeyword(const char* name);

// Registers the core language once, fixing its ids; later calls do nothing. Returns 1.
int InitTamselParser();

// Writes into out a legal identifier made from name: "_" in front of a name that does not start
// with a letter or "_", suffix after a keyword, every other character that is not a letter, digit
// or "_" turned into "_". out must hold strlen(name) + strlen(suffix) + 2 bytes (a null out is
// refused with an error). A null name or suffix counts as empty.
void LegalizeTamName(char* out, const char* name, const char* suffix);
// 1 when the name is a legal identifier as it stands (LegalizeTamName would not change it).
int LegalIdentifier(const char* name);
