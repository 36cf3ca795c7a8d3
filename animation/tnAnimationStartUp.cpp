// The start-up steps of the animation subsystem that do not exist yet: weak, so that the channels
// take over each step as they come.
#include "tnChannel.h"

// No channel types exist yet.
__attribute__((weak)) int tnChannel::Init() { return 1; }
