#include "tnChannelSet.h"

#include <initializer_list>

#include "tnKeywords.h"

gList* tnChannelSet::globalList = nullptr;

namespace {

int channelSetBlock = -1;
int sharedChannelBlock = -1;
int boundChannelSetBlock = -1;

}  // namespace

// The keywords take their ids now, so that the motion and human keywords after them keep theirs;
// channel sets are not read yet, so the blocks have no actions.
int InitChannelParseTab()
{
    if (channelSetBlock >= 0)
        return 1;
    channelSetBlock = DefineTamselBlock("channelset", nullptr);
    for (const char* name : {"size", "count", "fps"})
        DefineTamselAssign(name, channelSetBlock, nullptr);
    sharedChannelBlock = DefineTamselBlock("sharedchannel", nullptr);
    for (const char* name : {"type", "object", "protofiletype", "frame"})
        DefineTamselAssign(name, sharedChannelBlock, nullptr);
    boundChannelSetBlock = DefineTamselBlock("boundchannelset", nullptr);
    for (const char* name : {"channelset", "figures", "bindings"})
        DefineTamselAssign(name, boundChannelSetBlock, nullptr);
    return 1;
}
