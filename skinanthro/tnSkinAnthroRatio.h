#pragma once
// The quotients of the body-part scalers. A dimension without a usable current value leaves its
// part of the body as it is, so no infinity or NaN can reach a vertex, landmark, site or mass.
#include <cmath>

namespace skinRatio {

// target / current in single precision; 1 when current is 0 or -1 (no value) or the quotient is
// not finite.
inline float ratio(float target, float current)
{
    if (current == 0.0f || current == -1.0f)
        return 1.0f;
    const float r = target / current;
    return std::isfinite(r) ? r : 1.0f;
}

// A fixed adjustment of a factor, taken in double precision; the caller rounds it back to single
// precision where it keeps it.
inline double adjusted(float factor, double constant) { return static_cast<double>(factor) * constant; }

}  // namespace skinRatio
