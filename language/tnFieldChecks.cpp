// The checks that field callbacks share: each reports a value it cannot take in the same words
// for every field.
#include <cmath>
#include <cstring>

#include "tnEval.h"
#include "tnFieldReports.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnStatements.h"
#include "tnArguments.h"

namespace {

// A field given a number that is not finite keeps its old value: no field can hold one.
bool finiteField(const float* v, int n, const char* field)
{
    // Stops at the first bad element, so a call reports one error at most however many are bad;
    // with n of 0 there is nothing to refuse and it returns true.
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) {
            error("invalid value in '%s' assignment: not a finite number\n", field ? field : "");
            return false;
        }
    }
    return true;
}

// Calls itself on the elements of a vector, so a nan inside ((1,2,3),(4,nan,6)) is found at the
// second level. It reports nothing itself: finitevalue turns a false into the message.
bool holdsOnlyFinite(tnValue* value)
{
    tnValue v;
    switch (evalval(&v, value)) {
    case tnValue::V_NUMBER: return std::isfinite(v.number);
    case tnValue::V_MATRIX:
        for (const auto& row : v.matrix)
            for (float x : row)
                if (!std::isfinite(x))
                    return false;
        return true;
    case tnValue::V_VECTOR:
        for (tnValue* e = static_cast<tnValue*>(v.ref.object); e; e = e->next)
            if (!holdsOnlyFinite(e))
                return false;
        return true;
    // Other kinds have no number checked here and pass, as does an empty vector above, whose list
    // is null.
    default: return true;
    }
}

}  // namespace

// A null value passes without an error, so a caller that needs a value must test for one itself.
int finitevalue(tnValue* value, const char* field)
{
    if (!value || holdsOnlyFinite(value))
        return 1;
    error("invalid value in '%s' assignment: not a finite number\n", field ? field : "");
    return 0;
}

// Returns 0 for a null array without a message; the null test comes first so that finiteField does
// not read through it.
int finitevalues(const float* values, int n, const char* field)
{
    return values && finiteField(values, n, field) ? 1 : 0;
}

// Evaluates the expression and writes out only after both checks pass, so a failed call leaves the
// caller's old value in place. A null or non-number value is reported as a wrong type, a nan or
// infinity as not finite.
int finitefield(tnValue* value, float* out, const char* field)
{
    if (!tnGiven(out, "finitefield", "result"))
        return 0;
    tnValue v;
    if (!value || evalval(&v, value) != tnValue::V_NUMBER) {
        invalidexpr(field ? field : "");
        return 0;
    }
    if (!finiteField(&v.number, 1, field))
        return 0;
    *out = v.number;
    return 1;
}

// Truncates toward zero instead of refusing a fraction: 2.9 gives 2 and -2.9 gives -2. The finite
// test runs before the range test, so a nan gets its own message.
int wholevalue(float number, int* out, const char* field)
{
    if (!tnGiven(out, "wholevalue", "result") || !finiteField(&number, 1, field))
        return 0;
    // -2^31 <= number < 2^31: exactly the floats whose truncation an int holds.
    if (!(number >= -2147483648.0f && number < 2147483648.0f)) {
        error("invalid value in '%s' assignment: %g is not a whole number an int holds\n",
              field ? field : "", static_cast<double>(number));
        return 0;
    }
    *out = static_cast<int>(number);
    return 1;
}

int wholefield(tnValue* value, int* out, const char* field)
{
    // The number passes through a local float, so out stays untouched until wholevalue has
    // accepted the range.
    float number = 0;
    if (!tnGiven(out, "wholefield", "result") || !finitefield(value, &number, field))
        return 0;
    return wholevalue(number, out, field);
}

int preparevec3(Tamkey* key, tnValue* value, float out[3])
{
    const char* name = key ? key->name : "";
    if (!tnGiven(out, "preparevec3", "result"))
        return 0;
    float v[3] = {0, 0, 0};
    int count = valtovec(v, 3, value);
    // A count of 0 is reported as a wrong type, a count such as 2 as a wrong length. The elements
    // wait in v until they pass, so out never holds half a vector.
    if (count == 0) {
        invalidexpr(name);
        return 0;
    }
    if (count != 3) {
        invalidveclen(name, 3);
        return 0;
    }
    if (!finiteField(v, 3, name))
        return 0;
    std::memcpy(out, v, sizeof v);
    return 1;
}

int checkblock(Tamkey* key, int block, int expected)
{
    if (block == expected)
        return 1;
    invalidblock(key ? key->name : "");
    return 0;
}

// Compares the kind as it stands, without evaluating: a caller holding an expression runs evalval
// first, as locationField does.
int checktype(tnValue* value, int kind, const char* name)
{
    if (value && value->kind == kind)
        return 1;
    invalidexpr(name);
    return 0;
}

// Hands back the pointer that get filled in, with no copy made here, or null once the error is
// reported.
char* checkstring(tnValue* value, const char* name)
{
    char* text = nullptr;
    if (value && value->get(text))
        return text;
    invalidexpr(name);
    return nullptr;
}

// Unlike finitefield it does not evaluate: the argument must already be of number kind.
int argfloat(tnValue* value, float* out)
{
    if (!tnGiven(out, "argfloat", "result"))
        return 0;
    if (value && value->kind == tnValue::V_NUMBER) {
        if (!finiteField(&value->number, 1, "number"))
            return 0;
        *out = value->number;
        return 1;
    }
    error("expecting a number\n");
    return 0;
}

int argvec(tnValue* value, float out[3])
{
    if (!tnGiven(out, "argvec", "result"))
        return 0;
    float v[3] = {0, 0, 0};
    if (valtovec(v, 3, value) != 3) {
        error("expecting a vector\n");
        return 0;
    }
    if (!finiteField(v, 3, "vector"))
        return 0;
    std::memcpy(out, v, sizeof v);
    return 1;
}

int parse_a_vec_float(tnValue* value, float* out, const char* name)
{
    if (!tnGiven(out, "parse_a_vec_float", "result"))
        return 0;
    // No element at this place counts as a vector that is too short; an element of the wrong kind
    // gets the other message below.
    if (!value) {
        error("invalid length of vec: expecting %s field\n", name ? name : "");
        return 0;
    }
    tnValue v;
    if (evalval(&v, value) == tnValue::V_NUMBER) {
        if (!finiteField(&v.number, 1, name))
            return 0;
        *out = v.number;
        return 1;
    }
    error("invalid  %s field in vector\n", name ? name : "");
    return 0;
}

// Takes two forms and returns how many rows it filled: (1,2,3) fills out[0] and gives 1,
// ((1,2,3),(4,5,6)) gives 2 when n allows it. On an error it returns 0, and rows stored before the
// bad element stay in out, so the contents count only when the result is not 0.
int valtovectors(tnValue* value, float out[][3], int n, Tamkey* key)
{
    const char* name = key ? key->name : "";
    if (!tnGiven(out, "valtovectors", "result"))
        return 0;
    if (!value || value->kind != tnValue::V_VECTOR) {
        invalidexpr(name);
        return 0;
    }
    tnValue first;
    evalval(&first, static_cast<tnValue*>(value->ref.object));
    // The first element alone picks the form; valtovec then holds the rest to it.
    if (first.kind == tnValue::V_NUMBER) {
        float v[3];
        if (valtovec(v, 3, value) != 3 || n < 1) {
            invalidveclen(name, 3);
            return 0;
        }
        if (!finiteField(v, 3, name))
            return 0;
        std::memcpy(out[0], v, sizeof v);
        return 1;
    }
    if (first.kind != tnValue::V_VECTOR) {
        invalidexpr(name);
        return 0;
    }
    int count = 0;
    for (tnValue* element = static_cast<tnValue*>(value->ref.object); element;
         element = element->next, ++count) {
        float v[3];
        // Room is tested before the copy: with n of 2, a third element arrives with count 2 and is
        // refused instead of being written past out.
        if (valtovec(v, 3, element) != 3 || count >= n) {
            invalidveclen(name, 3);
            return 0;
        }
        if (!finiteField(v, 3, name))
            return 0;
        std::memcpy(out[count], v, sizeof v);
    }
    return count;
}
