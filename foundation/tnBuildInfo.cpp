#include <cstdio>

#include "tnKit.h"

#ifndef TARN_BUILD_TAG
#define TARN_BUILD_TAG "dev"
#endif

// The account and machine are fixed neutral texts: a build never records who or where built it.
char* tnKit::getBuildInfo()
{
    static char line[256];
    snprintf(line, sizeof line, "%s %s (%s@%s) %s\n", __DATE__, __TIME__, "tarn", "builder",
             TARN_BUILD_TAG);
    return line;
}
