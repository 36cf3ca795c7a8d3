#include "tnChannelSet.h"

// Channel-set motions save nothing yet: no motion plays a channel set.
int ArchiveChannelSetMotions(FILE*) { return 0; }
