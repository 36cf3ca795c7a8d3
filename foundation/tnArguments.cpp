/*
 * Checks call arguments: a failed check names the call and the argument through error() and
 * returns false, so a caller can test and leave in one condition.
 */
#include "tnArguments.h"

#include <cmath>

#include "tnMessages.h"

bool tnGiven(const void* p, const char* call, const char* what)
{
    if (p == nullptr)
        error("%s: no %s\n", call, what);
    return p != nullptr;
}

bool tnInRange(long index, long count, const char* call, const char* what)
{
    // The count itself is out of range: of 3, indices 0 to 2 pass.
    const bool inRange = index >= 0 && index < count;
    if (!inRange)
        error("%s: no %s %ld (%ld of them)\n", call, what, index, count);
    return inRange;
}

bool tnFiniteArg(double value, const char* call, const char* what)
{
    const bool finite = std::isfinite(value);
    if (!finite)
        error("%s: %s %g is not finite\n", call, what, value);
    return finite;
}
