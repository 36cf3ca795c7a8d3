#include "tnFileWriters.h"

#include <cstdlib>

#include "tnFindfile.h"

// Attribute blocks come with the block writers. Until then no palette is written, so an existing
// one is never replaced by a file without its materials.
int WriteUserPalette(gList* materials)
{
    if (materials == nullptr)
        return 0;
    char* path = getUserPaletteFile(0);
    if (path == nullptr)
        return 0;
    free(path);
    return 0;
}
