#pragma once
// The library's contact with the operating system's clocks, and small single-precision wrappers.
#include <cstddef>
#include <strings.h>

class tnPlatform {
public:
    // Reads the high-resolution clock's frequency; "no high res clock" when there is none.
    static void Init();
    // Processor time in milliseconds since the process started.
    static int getTicks();
    // Microseconds of the monotonic high-resolution clock since an arbitrary origin.
    static double getTime();

private:
    static double s_frequency;
};

// They answer as the C library's functions do for any float, NaN and infinities included, and
// store nothing: the inner maths of many routines, whose values are refused where they are set.
float fsqrt(float x);
float fsin(float x);
float fasin(float x);
float fcos(float x);
float ftan(float x);
float facos(float x);
float fatan(float x);
float fatan2(float y, float x);
float fceil(float x);

// bzero keeps the C library's declaration (from <strings.h>); the library defines it with the same
// C linkage and signature, clearing the bytes one by one.

// "parser getxt: <a> <b>" in a static buffer, reused by every call; a null word prints empty.
char* gettxt(const char* a, const char* b);
