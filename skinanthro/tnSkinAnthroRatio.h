#pragma once
// Scale factors of the body-part scalers: the ratio of a target dimension to a current one, and a
// fixed adjustment of such a factor. A factor that cannot be formed is the neutral 1, so no
// missing dimension ever reaches a vertex, landmark or site.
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

// A factor times a fixed constant in double precision; the caller rounds it back to single.
inline double adjusted(float factor, double constant) { return static_cast<double>(factor) * constant; }

}  // namespace skinRatio
