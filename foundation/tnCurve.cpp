/*
 * Evaluates cubic Hermite segments, given by end values and end derivatives, by turning each into
 * a Bezier cubic over u from 0 to 1. The conversion scales derivatives by the interval length, the
 * evaluators work in u, and the Hermite derivative routines scale their results back to x. The
 * many-channel routines share one interval between channels and first refuse counts their fixed
 * buffers cannot hold. Nothing clamps x to the interval, so a value outside it extrapolates the
 * cubic.
 */
#include "tnCurve.h"

#include "foundation/tnOptionalElement.h"
#include "tnMessages.h"

namespace {

// Working Bezier segments of the many-channel Hermite routines live in fixed buffers.
constexpr int MAX_CHANNELS = 100;

bool channelsFit(const char* routine, int n)
{
    if (n >= 0 && n <= MAX_CHANNELS)
        return true;
    if (n < 0)
        error("%s: %d channels\n", routine, n);
    else
        error("%s: %d channels, at most %d\n", routine, n, MAX_CHANNELS);
    return false;
}

// Derivatives with respect to u become derivatives with respect to x = t0 + u h.
void perParameter(float h, float* first, float* second, float* third)
{
    // Each order of derivative takes one more factor 1/h: with h = 2 a first derivative of 6
    // becomes 3 and a second of 6 becomes 1.5. h must not be zero, so callers handle t1 == t0
    // before coming here.
    if (first)
        *first /= h;
    if (second)
        *second = *second / h / h;
    if (third)
        *third = *third / h / h / h;
}

}  // namespace

// The slopes are per unit of u. A Bezier cubic starts with derivative 3 (b[1] - b[0]), hence the
// thirds: values 0 and 3 with both slopes 3 give 0, 1, 2, 3, a straight line.
int slopetobezier(float* b, float p0, float p1, float s0, float s1)
{
    b[0] = p0;
    b[1] = p0 + s0 / 3.0f;
    b[2] = p1 - s1 / 3.0f;
    b[3] = p1;
    return 1;
}

int vslopetobezier(float b[][4], const float* p0, const float* p1, const float* s0, const float* s1,
                   int n)
{
    for (int i = 0; i < n; ++i)
        slopetobezier(b[i], p0[i], p1[i], s0[i], s1[i]);
    return 1;
}

int hertobezier(float* b, float t0, float t1, float p0, float p1, float d0, float d1)
{
    // Derivatives per unit of t become slopes per unit of u: over an interval of length 2, a
    // derivative of 3 becomes a slope of 6.
    return slopetobezier(b, p0, p1, d0 * (t1 - t0), d1 * (t1 - t0));
}

int vhertobezier(float b[][4], float t0, float t1, const float* p0, const float* p1, const float* d0,
                 const float* d1, int n)
{
    for (int i = 0; i < n; ++i)
        hertobezier(b[i], t0, t1, p0[i], p1[i], d0[i], d1[i]);
    return 1;
}

float valbezier(const float* b, float u)
{
    float a = 1.0f - u;
    // De Casteljau's repeated interpolation written out; u = 0 gives b[0] and u = 1 gives b[3].
    return a * (a * (b[0] * a + b[1] * u) + u * (b[1] * a + b[2] * u)) +
           u * (a * (b[1] * a + b[2] * u) + u * (b[2] * a + b[3] * u));
}

int dbezier(const float* b, float u, float* first, float* second, float* third)
{
    float d0 = b[1] - b[0];
    float d1 = b[2] - b[1];
    float d2 = b[3] - b[2];
    float a = 1.0f - u;
    if (first)
        *first = 3.0f * (a * (d0 * a + d1 * u) + u * (d1 * a + d2 * u));
    if (second)
        *second = 6.0f * ((d1 - d0) * a + (d2 - d1) * u);
    // The third derivative of a cubic is constant, so u plays no part.
    if (third)
        *third = 6.0f * (d2 - d1 - (d1 - d0));
    return 1;
}

int valvecbezier(float* out, const float b[][4], float u, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = valbezier(b[i], u);
    return 1;
}

int dvecbezier(const float b[][4], float u, int n, float* first, float* second, float* third)
{
    for (int i = 0; i < n; ++i)
        dbezier(b[i], u, element(first, i), element(second, i), element(third, i));
    return 1;
}

// A zero-length interval (t1 == t0) has no cubic: its value is p0.
float hermit(float x, float t0, float t1, float p0, float p1, float d0, float d1)
{
    if (t1 == t0)
        return p0;
    float b[4];
    hertobezier(b, t0, t1, p0, p1, d0, d1);
    return valbezier(b, (x - t0) / (t1 - t0));
}

// A zero-length interval gives the first derivative d0 and no curvature.
int dhermit(float x, float t0, float t1, float p0, float p1, float d0, float d1, float* first,
            float* second, float* third)
{
    if (t1 == t0) {
        if (first)
            *first = d0;
        if (second)
            *second = 0.0f;
        if (third)
            *third = 0.0f;
        return 1;
    }
    float h = t1 - t0;
    float b[4];
    hertobezier(b, t0, t1, p0, p1, d0, d1);
    dbezier(b, (x - t0) / h, first, second, third);
    perParameter(h, first, second, third);
    return 1;
}

int vechermit(float* out, float x, float t0, float t1, const float* p0, const float* p1,
              const float* d0, const float* d1, int n)
{
    if (!channelsFit("vechermit", n))
        return 0;
    // Must come before the division by t1 - t0 below.
    if (t1 == t0) {
        for (int i = 0; i < n; ++i)
            out[i] = p0[i];
        return 1;
    }
    float b[MAX_CHANNELS][4];
    vhertobezier(b, t0, t1, p0, p1, d0, d1, n);
    return valvecbezier(out, b, (x - t0) / (t1 - t0), n);
}

int dvechermit(float*, float x, float t0, float t1, const float* p0, const float* p1,
               const float* d0, const float* d1, int n, float* first, float* second, float* third)
{
    if (!channelsFit("dvechermit", n))
        return 0;
    if (t1 == t0) {
        for (int i = 0; i < n; ++i)
            dhermit(x, t0, t1, p0[i], p1[i], d0[i], d1[i], element(first, i), element(second, i),
                    element(third, i));
        return 1;
    }
    float h = t1 - t0;
    float b[MAX_CHANNELS][4];
    vhertobezier(b, t0, t1, p0, p1, d0, d1, n);
    dvecbezier(b, (x - t0) / h, n, first, second, third);
    // The derivatives are still with respect to u here and are rescaled in place, channel by
    // channel.
    for (int i = 0; i < n; ++i)
        perParameter(h, element(first, i), element(second, i), element(third, i));
    return 1;
}
