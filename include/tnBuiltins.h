#pragma once
// The description language's function calls and its built-in functions. A built-in writes its
// value into result (a fresh undefined value) from its argument: one expression, a vector of
// expressions chained by next, or null for an empty list. key names the function in messages.
#include "tnValue.h"

struct Tamkey;

// Runs the registered function of that name, or makes result an unresolved call value holding a
// copy of the name and of args. Returns 1.
int dofuncall(tnValue* result, const char* name, tnValue* args);

int tamfunc_xyz(tnValue* result, tnValue* args, Tamkey* key);
int tamfunc_trans(tnValue* result, tnValue* args, Tamkey* key);
int tamfunc_scale(tnValue* result, tnValue* args, Tamkey* key);
int tamfunc_quat(tnValue* result, tnValue* args, Tamkey* key);
int tamfunc_rdof(tnValue* result, tnValue* args, Tamkey* key);  // "R"
int tamfunc_tdof(tnValue* result, tnValue* args, Tamkey* key);  // "T"
int tamfunc_abs(tnValue* result, tnValue* args, Tamkey* key);
// "siteref", "segmentref" and "jointref".
int tamfunc_ref(tnValue* result, tnValue* args, Tamkey* key);
