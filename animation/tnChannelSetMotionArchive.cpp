#include <cstdio>
#include <string>

#include "tnBoundChannelSet.h"
#include "tnChannelSet.h"
#include "tnChannelSetMotion.h"
#include "tnFileArchive.h"
#include "tnMessages.h"

// The channel sets go ahead of the motion blocks that play them, so that a reader meets each set
// before the motion naming it.
int ArchiveChannelSetMotions(FILE* file)
{
    int saved = 0;
    int lines = 0;
    for (tnMotion* motion : tnMotion::all()) {
        auto* played = dynamic_cast<tnChannelSetMotion*>(motion);
        if (!played || !motion->getTimeline())
            continue;
        tnBoundChannelSet* bound = played->getBoundChannelSet();
        tnChannelSet* set = bound ? bound->getChannelSet() : nullptr;
        if (!set) {
            error("ChannelSetMotion %s : cannot save channelset", motion->getName() ? motion->getName() : "");
            continue;
        }
        const char* made = tnFileArchive::makePath(set->getName(), "_chset.env", nullptr, nullptr);
        if (!made) {
            error("ChannelSetMotion %s : cannot save channelset", motion->getName() ? motion->getName() : "");
            continue;
        }
        const std::string path = made;
        if (!set->saveSubset(path.c_str(), nullptr, set->getName(), 0, set->getSize(), 1, set->getFPS()))
            continue;
        saved++;
        if (!file)
            continue;
        tnTakeWriting::firstCopy(set);  // the motions' text written after this need not repeat it
        const char* relative = tnFileArchive::getRelPath(path.c_str());
        std::fprintf(file, "%schannelset [\"%s\"] %s;\n", lines == 0 ? "\n" : "",
                     relative ? relative : path.c_str(), set->getName());
        lines++;
    }
    if (file && lines > 0)
        std::fprintf(file, "\n");
    return saved;
}
