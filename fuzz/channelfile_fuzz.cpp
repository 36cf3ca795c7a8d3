// Fuzz target: arbitrary bytes read as a channel frame file into the recording channels of a small
// scene (every channel class that reads frames), then the frames replayed, printed and written.
#include <cstdint>
#include <cstdio>
#include <string>

#include "TamselFuzz.h"
#include "gMatrix.h"
#include "tnChannelClasses.h"
#include "tnChannelFile.h"
#include "tnGroupJoints.h"
#include "tnJointImp.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTimeline.h"

namespace {

// Two segments joined by one rotation, with a joint group.
tnFigureImp* smallFigure()
{
    auto* figure = new tnFigureImp("bob");
    auto* first = new tnSegmentImp("seg0", figure);
    auto* second = new tnSegmentImp("seg1", figure);
    auto* in = new tnSiteImp("in", first);
    auto* out = new tnSiteImp("out", first);
    auto* end = new tnSiteImp("in", second);
    gMatrix offset;
    offset.setTranslation(gVector(10, 0, 0));
    out->setLocation(&offset);
    tnJointImp* joint = tnJointImp::create("j1", figure);
    joint->assignConnectivity(out, end);
    gVector z(0, 0, 1);
    joint->appendDOF(tnJoint::rotational, z);
    new tnGroupJoints("spine", 2, figure);
    figure->setRootSite(in);
    figure->setBeingRead(0);
    return figure;
}

// Walks a snapshot because each pass takes a channel out of tarnchannels. The channel leaves the
// list before it is deleted, so the list never holds a pointer to a deleted channel.
void deleteRecordingChannels()
{
    for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels)) {
        deletecirclistdata(&tarnchannels, channel, nullptr, nullptr);
        DeleteChannel(channel);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process, on the first input. The timeline made here is shared by the inputs
    // that follow, while the figure and channels below are built again for each one.
    static const bool ready = [] {
        tamselFuzzReady();
        tn.timeline = new tnTimeline;
        tnChannel::Init();
        return true;
    }();
    (void)ready;
    std::FILE* file = std::fopen(fuzzScratch().c_str(), "wb");
    check(file != nullptr);
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    tnFigureImp* figure = smallFigure();
    // The channels appended below join this same list, so one ReadChannels call can fill them all.
    // They are given the same 8 as InitChannels.
    InitChannels(&tarnchannels, 8);
    auto* segment = static_cast<tnSegmentImp*>(figure->findSegment("seg1"));
    VisibilityChannel::enable(segment);
    tnSite* site = figure->findSite("bob.seg0.out");
    appendcirclist(&tarnchannels, new SiteChannel(site, 0, 8));
    appendcirclist(&tarnchannels, new ScaleChannel(figure, 0, 8, "bobscale"));
    appendcirclist(&tarnchannels, new ScaleSegChannel(segment, 0, 8, "segscale"));
    appendcirclist(&tarnchannels, new FlagChannel(0, 8));

    // Must answer 1 whatever the bytes hold, so malformed frames may not make the read as a whole
    // fail.
    check(ReadChannels(fuzzScratch().c_str(), tarnchannels) == 1);
    // One frame before the start, the first, one inside and one past the 8 the channels were made
    // with. The realtime call gets a tenth of each, so 9 becomes about 0.9 and -1 becomes about
    // -0.1.
    for (long frame : {-1L, 0L, 3L, 9L}) {
        StuffChannels(tarnchannels, frame, 1);
        StuffChannelsRealtime(tarnchannels, frame * 0.1f, 1, 1);
        for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels))
            channel->frameText(frame);
    }
    // Overwrites the input in the scratch file, which has already been read by now.
    check(WriteChannels(fuzzScratch().c_str(), tarnchannels) == 1);
    deleteRecordingChannels();
    tamselFuzzDone();
    return 0;
}
