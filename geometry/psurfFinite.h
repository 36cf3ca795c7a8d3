#pragma once
// Numbers handed to the surface routines that are not finite are reported and not used: a node,
// box or scale computed from them would be NaN.
#include "tnFinite.h"
#include "tnMessages.h"

inline bool psurfFinite(const float* values, int count, const char* call)
{
    if (allFinite(values, count))
        return true;
    error("%s: a value that is not finite is refused\n", call);
    return false;
}
