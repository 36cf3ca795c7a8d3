#include "tnMotion.h"

// No motion or motion group can be made yet: there is nothing to delete.
int tnMotion::destroyAll() { return 1; }
