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
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) {
            error("invalid value in '%s' assignment: not a finite number\n", field ? field : "");
            return false;
        }
    }
    return true;
}

}  // namespace

int preparevec3(Tamkey* key, tnValue* value, float out[3])
{
    const char* name = key ? key->name : "";
    if (!tnGiven(out, "preparevec3", "result"))
        return 0;
    float v[3] = {0, 0, 0};
    int count = valtovec(v, 3, value);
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

int checktype(tnValue* value, int kind, const char* name)
{
    if (value && value->kind == kind)
        return 1;
    invalidexpr(name);
    return 0;
}

char* checkstring(tnValue* value, const char* name)
{
    char* text = nullptr;
    if (value && value->get(text))
        return text;
    invalidexpr(name);
    return nullptr;
}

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
