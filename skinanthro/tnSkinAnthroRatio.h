#pragma once
// The body-part scalers' quotients: a dimension that is missing (-1), zero or gives no finite
// quotient scales nothing, so no NaN or infinity reaches a vertex, landmark or site.
#include <cmath>

namespace skinRatio {

// target / current in single precision; 1 when current is 0 or -1 or the quotient is not finite.
inline float ratio(float target, float current)
{
    if (current == 0.0f || current == -1.0f)
        return 1.0f;
    const float r = target / current;
    return std::isfinite(r) ? r : 1.0f;
}

// A fixed adjustment: factor times constant in double precision, for the caller to round back to
// single precision.
inline double adjusted(float factor, double constant) { return static_cast<double>(factor) * constant; }

// target - current for a length; 0 wherever the ratio would be neutral, so that what a limb carries
// stays with it.
inline float lengthChange(float target, float current)
{
    if (current == 0.0f || current == -1.0f)
        return 0.0f;
    const float change = target - current;
    return std::isfinite(change) ? change : 0.0f;
}

}  // namespace skinRatio
