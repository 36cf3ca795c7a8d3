// psurf files: finding, reading and writing. The reader and writer come with the psurf file format;
// until then nothing is found and nothing is written.
#include "psurf.h"

// Comes with the psurf file format.
tnPsurf* readpsurf(char*, char*, char*, float*) { return nullptr; }

char* wherepsurf(int code)
{
    static char const* const places[] = {"the current directory",
                                         "an archive in the current directory",
                                         "a parent directory", "an archive a parent directory",
                                         "an installed file", "an installed archive"};
    static char unknown[] = "huh?";
    if (code < 1 || code > 6)
        return unknown;
    return const_cast<char*>(places[code - 1]);
}

// Comes with the psurf file format.
int fwritepsurf(tnPsurf*, FILE*, int, int) { return 0; }
