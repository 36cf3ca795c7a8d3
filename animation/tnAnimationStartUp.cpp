// The start-up steps of the animation subsystem, as far as they exist: weak, so that the timeline,
// motions and channels take over each step as they come.
#include "tnChannel.h"
#include "tnChannelSet.h"
#include "tnMotion.h"
#include "tnTimeline.h"

__attribute__((weak)) tnTimeline::tnTimeline() {}

// No motion types or groups exist yet.
__attribute__((weak)) int tnMotion::Init() { return 1; }

__attribute__((weak)) int InitMotionParseTab() { return 1; }

// No channel types exist yet.
__attribute__((weak)) int tnChannel::Init() { return 1; }

__attribute__((weak)) int InitChannelParseTab() { return 1; }
