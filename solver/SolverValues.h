#pragma once
// A value handed to the solver that is not finite would spread NaN through every goal, term and
// pose it reaches: it is refused where it is passed, with an error naming the call.
#include "tnFinite.h"
#include "tnMessages.h"

inline bool finiteOrRefused(bool finite, const char* call, const char* what)
{
    if (!finite)
        error("%s: a %s that is not finite is refused\n", call, what);
    return finite;
}
