#pragma once
// A value handed to a setter of the figure model that is not finite is reported and not taken:
// every transform, box, mass or angle computed from it would be NaN.
#include "gMatrix.h"
#include "gVector.h"
#include "tnFinite.h"
#include "tnMessages.h"

inline bool finiteValues(const float* values, int count, const char* call, const char* owner)
{
    if (allFinite(values, count))
        return true;
    error("%s: %s: a value that is not finite is refused\n", call, owner ? owner : "");
    return false;
}

inline bool finiteValues(const gVector& v, const char* call, const char* owner)
{
    return finiteValues(v.v, 3, call, owner);
}

inline bool finiteValues(const gMatrix& m, const char* call, const char* owner)
{
    return finiteValues(&m.m[0][0], 16, call, owner);
}

inline bool finiteValue(float value, const char* call, const char* owner)
{
    return finiteValues(&value, 1, call, owner);
}
