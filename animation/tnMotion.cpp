#include "tnMotion.h"

// No motion or motion group can be made yet: there is nothing to delete.
int tnMotion::destroyAll() { return 1; }

// No motion can be placed on the timeline yet: none applies itself, and none is left.
int ApplyActiveMotions() { return 1; }

int UpdateMotions() { return 0; }
