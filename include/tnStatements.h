#pragma once
// Statement actions of the description language (assignments and connections, as parsed and
// before evaluation) and the checks every field callback shares. Each statement returns 1 (0 after
// reporting no name or an index that is not finite); each check returns 1 for an acceptable value
// and 0 after reporting one, a number that is not finite and a null result included.
#include "tnValue.h"

struct Tamkey;

int doassign(const char* name, tnValue* value);
int doindexassign(const char* name, float index, tnValue* value);
int doconnect(tnValue* a, tnValue* b);

int preparevec3(Tamkey* key, tnValue* value, float out[3]);
int checkblock(Tamkey* key, int block, int expected);
int checktype(tnValue* value, int kind, const char* name);
// The text of a string of either length (a file name may pass the inline limit); null after
// invalidexpr's report for any other value.
char* checkstring(tnValue* value, const char* name);
int argfloat(tnValue* value, float* out);
int argvec(tnValue* value, float out[3]);
int parse_a_vec_float(tnValue* value, float* out, const char* name);
// The field's value evaluated to one finite number; 0 after a report, out unchanged.
int finitefield(tnValue* value, float* out, const char* field);
// The same truncated toward zero to an int; a number beyond an int is refused too.
int wholefield(tnValue* value, int* out, const char* field);
int wholevalue(float number, int* out, const char* field);
// n numbers that must all be finite; 0 after the field's report.
int finitevalues(const float* values, int n, const char* field);
// Every number the value holds, in nested lists and matrices too, finite; 0 after the report.
int finitevalue(tnValue* value, const char* field);
// One or several 3-vectors into out (room for n); how many, or 0 after a report.
int valtovectors(tnValue* value, float out[][3], int n, Tamkey* key);
