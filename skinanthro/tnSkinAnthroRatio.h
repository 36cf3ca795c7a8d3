#pragma once
// Quotients of the body-part scalers, kept finite: a scaler must never carry a NaN or an infinity
// into a vertex, landmark, site or mass.
#include <cmath>

namespace skinRatio {

// target / current in single precision; 1 (leave as is) when the current value is 0 or the
// missing-value mark -1, or when the quotient is not finite.
inline float ratio(float target, float current)
{
    if (current == 0.0f || current == -1.0f)
        return 1.0f;
    const float r = target / current;
    return std::isfinite(r) ? r : 1.0f;
}

// A fixed adjustment of a factor, in double precision; callers round the result back to float.
inline double adjusted(float factor, double constant) { return static_cast<double>(factor) * constant; }

}  // namespace skinRatio
