#pragma once
// Inside the parser: the small actions of the grammar that build values and step the statement
// pools, kept out of the grammar file.
#include "tnValue.h"

// Start of a parse: frees the pools' blocks and what the last parse left.
void tambegin();
// After a top-level statement: in statement mode the parse ends here.
void tamstatementdone();
// After any complete statement: the pools are rewound.
void tamrewind();
// Closes the block an open pushed: only when the depth grew past the one noted before the open.
void tamclose(int depthBefore);
// A file reference whose block stays open for the braces or arrow after it; the depth before.
int tamopenfileref(const char* keyword, const char* file, tnValue* args, const char* name);

void tamsetparsevalue(tnValue* value);
void tamsetvariable(const char* name);
void tamreport(const char* message);

char* tamnumbername(float number);
tnValue* tamkindvalue(tnValue::vType kind);
tnValue* tamoperator(tnValue* left, tnValue* right, int op);
tnValue* tamunitorcast(tnValue* value, const char* word);
tnValue* tamvariable(const char* name);
tnValue* tamstringvalue(const char* text);
tnValue* tamlist(tnValue* first, tnValue* more);
tnValue* tammoreexprs(tnValue* more, tnValue* next);

// A parsed number as an int: out-of-range values stop at the ends, NaN gives 0.
int tamtoint(float value);

struct SYMBOL;
// Stores an evaluated value as the variable's own deep copy (its DOF chains too), releasing what
// the variable held before, so that the value outlives the statement pools.
void tamstoresymbol(SYMBOL* symbol, tnValue* value);

class tnObject;
// The object of a block-state entry as the tnObject it is, by the block it was recorded for.
tnObject* tamblockobject(int block, void* object);
