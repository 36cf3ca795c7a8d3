/*
 * Wraps the C library's clocks and double-precision math for callers that work in floats, and adds
 * byte clearing and a small text formatter. Init probes the monotonic clock and keeps its rate,
 * which getTime divides by; the other functions need no setup.
 */
#include "tnPlatform.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "tnMessages.h"

// The high-resolution counter is CLOCK_MONOTONIC, counted in nanoseconds.
double tnPlatform::s_frequency = 0.0;

namespace {
constexpr double NANOSECONDS_PER_SECOND = 1e9;
}

void tnPlatform::Init()
{
    timespec resolution;
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) {
        error("no high res clock\n");
        return;
    }
    s_frequency = NANOSECONDS_PER_SECOND;
}

int tnPlatform::getTicks()
{
    // clock() counts processor time used by the process, not elapsed time. Widening before the
    // multiplication keeps a 32-bit clock_t from overflowing; at 1000000 clocks a second, 2500000
    // become 2500 milliseconds.
    return static_cast<int>(static_cast<long long>(clock()) * 1000 / CLOCKS_PER_SEC);
}

double tnPlatform::getTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    double counter = static_cast<double>(now.tv_sec) * NANOSECONDS_PER_SECOND + now.tv_nsec;
    // Before Init the counter's own rate stands in for the kept frequency.
    double frequency = s_frequency > 0.0 ? s_frequency : NANOSECONDS_PER_SECOND;
    // Counter over rate is seconds, so the result is in microseconds: 2.5e9 counts at 1e9 a second
    // give 2500000.
    return counter * (1.0 / frequency) * 1000000.0;
}

float fsqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
float fsin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float fasin(float x) { return static_cast<float>(std::asin(static_cast<double>(x))); }
float fcos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float ftan(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
float facos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
float fatan(float x) { return static_cast<float>(std::atan(static_cast<double>(x))); }
float fatan2(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
float fceil(float x) { return std::ceil(x); }

// Same C linkage and signature as the C library's bzero, so one definition serves both names.
extern "C" void bzero(void* p, size_t n) noexcept
{
    unsigned char* bytes = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = 0;
}

char* gettxt(const char* a, const char* b)
{
    // One static buffer serves all calls: the next call overwrites the text, and anything past 255
    // characters is cut off.
    static char text[256];
    snprintf(text, sizeof text, "parser getxt: %s %s\n", a ? a : "", b ? b : "");
    return text;
}
