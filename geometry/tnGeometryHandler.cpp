#include "tnGeometryHandler.h"

// No loaders exist yet: only the once-only answer. Weak, so that the handlers take it over.
__attribute__((weak)) int tnGeometryHandler::Init()
{
    static bool done = false;
    if (done)
        return 0;
    done = true;
    return 1;
}
