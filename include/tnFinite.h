#pragma once
// Whether values handed to the library are all finite: a NaN or an infinity that got into a joint,
// a node or a placement would spread through every transform computed from it.
#include <cmath>

#include "gMatrix.h"
#include "gVector.h"

inline bool allFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

inline bool allFinite(const gVector& v) { return allFinite(v.v, 3); }
inline bool allFinite(const gMatrix& m) { return allFinite(&m.m[0][0], 16); }
