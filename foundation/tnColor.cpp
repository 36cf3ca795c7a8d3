#include "tnColor.h"

#include <algorithm>
#include <cmath>

#include "tnArguments.h"
#include "tnFinite.h"
#include "tnMessages.h"

namespace {

// Warped hue in degrees to the sector coordinate 0..6.
float hueToSector(float degrees)
{
    if (degrees < 120.0f)
        return degrees / 120.0f;
    if (degrees < 180.0f)
        return degrees / 60.0f - 1.0f;
    if (degrees < 240.0f)
        return degrees / 30.0f - 4.0f;
    return degrees / 60.0f;
}

float sectorToHue(float e)
{
    float degrees;
    if (e < 1.0f)
        degrees = 120.0f * e;
    else if (e < 2.0f)
        degrees = 60.0f * e + 60.0f;
    else if (e < 4.0f)
        degrees = 30.0f * e + 120.0f;
    else
        degrees = 60.0f * e;
    return degrees / 360.0f;
}

// Components that are not finite have no colour (and no packed byte): refused with an error.
bool finiteColour(const char* call, float a, float b, float c)
{
    const float values[3] = {a, b, c};
    if (allFinite(values, 3))
        return true;
    error("%s: colour (%g, %g, %g) is not finite\n", call, a, b, c);
    return false;
}

int byteOf(long packed, int shift) { return static_cast<int>((packed >> shift) & 255); }

}  // namespace

void hsvtorgb(float h, float s, float v, float* r, float* g, float* b)
{
    if (!tnGiven(r, __func__, "red") || !tnGiven(g, __func__, "green") ||
        !tnGiven(b, __func__, "blue") || !finiteColour(__func__, h, s, v))
        return;
    if (s == 0.0f) {
        *r = *g = *b = v;
        return;
    }
    float e = hueToSector(360.0f * h);
    // Range test before the conversion to int so that huge or NaN hues write nothing.
    float whole = std::trunc(e);
    if (!(whole >= 0.0f && whole <= 6.0f))
        return;
    int f = static_cast<int>(whole);
    float x = e - whole;
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * x);
    float t = v * (1.0f - s * (1.0f - x));
    const float rgb[7][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v},
                             {t, p, v}, {v, p, q}, {v, t, p}};
    *r = rgb[f][0];
    *g = rgb[f][1];
    *b = rgb[f][2];
}

void rgbtohsv(float r, float g, float b, float* h, float* s, float* v)
{
    if (!tnGiven(h, __func__, "hue") || !tnGiven(s, __func__, "saturation") ||
        !tnGiven(v, __func__, "value") || !finiteColour(__func__, r, g, b))
        return;
    float high = std::max({r, g, b});
    float low = std::min({r, g, b});
    *v = high;
    if (high == low) {
        // A grey has no hue; 0 is written so that the output is never left undefined.
        *s = 0.0f;
        *h = 0.0f;
        return;
    }
    float range = high - low;
    *s = range / high;
    float rc = (high - r) / range;
    float gc = (high - g) / range;
    float bc = (high - b) / range;
    float e;
    if (r == high)
        e = bc - gc;
    else if (g == high)
        e = 2.0f + rc - bc;
    else
        e = 4.0f + gc - rc;
    if (e < 0.0f)
        e += 6.0f;
    *h = sectorToHue(e);
}

void rgbtogray(float* gray, float r, float g, float b)
{
    if (!tnGiven(gray, __func__, "result") || !finiteColour(__func__, r, g, b))
        return;
    *gray = 0.3f * r + 0.59f * g + 0.11f * b;
}

void tobw(int* packed)
{
    if (!tnGiven(packed, __func__, "colour"))
        return;
    // The weights in hundredths keep the integer part exact where floats would round across it.
    int level = (30 * byteOf(*packed, 0) + 59 * byteOf(*packed, 8) + 11 * byteOf(*packed, 16)) / 100;
    int inverse = 255 - std::min(level, 255);
    *packed = inverse | inverse << 8 | inverse << 16;
}

void c3ftocpack(long* packed, const float* rgb)
{
    if (!tnGiven(packed, __func__, "result") || !tnGiven(rgb, __func__, "colour") ||
        !finiteColour(__func__, rgb[0], rgb[1], rgb[2]))
        return;
    // Beyond an int the truncation has no answer.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(255.0f * rgb[i]) < 2147483648.0f)) {
            error("%s: colour component %g is too large to pack\n", __func__, rgb[i]);
            return;
        }
    long r = static_cast<long>(static_cast<int>(255.0f * rgb[0]));
    long g = static_cast<long>(static_cast<int>(255.0f * rgb[1]));
    long b = static_cast<long>(static_cast<int>(255.0f * rgb[2]));
    // Arithmetic rather than shifts: an out-of-range negative component stays defined.
    *packed = b * 65536 + g * 256 + r;
}

void cpacktoc3f(float* rgb, long packed)
{
    if (!tnGiven(rgb, __func__, "result"))
        return;
    rgb[0] = byteOf(packed, 0) / 255.0f;
    rgb[1] = byteOf(packed, 8) / 255.0f;
    rgb[2] = byteOf(packed, 16) / 255.0f;
}
