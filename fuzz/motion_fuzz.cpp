// Fuzz target: arbitrary bytes read as motion, motion-group and bound channel-set blocks, then every
// motion, group and bound set written back and the timeline run over what was read; channel sets
// read are written back and destroyed.
#include <cstdint>
#include <string>

#include "TamselFuzz.h"
#include "tnBoundChannelSet.h"
#include "tnChannel.h"
#include "tnChannelSet.h"
#include "tnMotion.h"
#include "tnMotionGroup.h"
#include "tnMotionText.h"
#include "tnPy.h"
#include "tnReaders.h"
#include "tnTimeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        tamselFuzzReady();
        tn.timeline = new tnTimeline;
        tnChannel::Init();
        InitChannelParseTab();
        InitMotionParseTab();
        tnMotion::Init();
        // Script motions run the class they name, which is their point: here the main module gets
        // no builtins, so no input can import or open anything.
        tnPy::evalSimple("__builtins__ = {}");
        return true;
    }();
    (void)ready;
    std::string text(reinterpret_cast<const char*>(data), size);
    ReadTamselString(text.c_str());
    for (tnMotionGroup* group : gList::snapshot<tnMotionGroup>(motiongroups)) {
        std::string written;
        sprintmotiongroup(written, group, 0, 0);
    }
    for (tnBoundChannelSet* bound : gList::snapshot<tnBoundChannelSet>(tnBoundChannelSet::globalList)) {
        std::string written;
        sprintboundchannelset(written, bound, 0);
        bound->stuff(bound->getCurrentFrame(), 0.5f);
    }
    tn.timeline->execute(0);
    for (int frame = 0; frame < 5 && tn.motionSystemOn; frame++) {
        tn.currentTime++;
        tn.timeline->applyActiveMotions();
        tn.motionSystemOn = tn.timeline->updateMotions();
    }
    tn.timeline->stopTime();
    tnMotion::destroyAll();
    for (tnBoundChannelSet* bound : gList::snapshot<tnBoundChannelSet>(tnBoundChannelSet::globalList))
        tnBoundChannelSet::destroy(bound, 0);
    for (tnChannelSet* set : gList::snapshot<tnChannelSet>(tnChannelSet::globalList)) {
        set->saveSubset(fuzzScratch().c_str(), nullptr, nullptr, 0, set->getSize(), 1, set->getFPS());
        tnChannelSet::destroy(set);
    }
    check(tnChannelSet::globalList == nullptr);
    check(defaultms && defaultms->size() == 1);
    tamselFuzzDone();
    return 0;
}
