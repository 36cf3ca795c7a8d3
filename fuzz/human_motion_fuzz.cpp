// Fuzz target: arbitrary bytes read as the "data" values of every human motion class on a human
// figure, each motion then written back and run over a few frames.
#include <cstdint>
#include <string>

#include "TamselFuzz.h"
#include "tnChannelSet.h"
#include "tnHumanFunctions.h"
#include "tnMotion.h"
#include "tnTimeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        tamselFuzzReady();
        tn.timeline = new tnTimeline;
        InitChannelParseTab();
        InitMotionParseTab();
        tnMotion::Init();
        return true;
    }();
    (void)ready;
    const std::string path = std::string(TARN_SOURCE_ROOT) + "/tests/data/human/human.fig";
    tnFigureImp* figure = tnFigureImp::readFromFile(path.c_str(), "human");
    check(figure != nullptr);
    tn.simulationMode = 0;
    check(InitHumanFigureConstraints(figure) != nullptr);
    const std::string text = "(" + std::string(reinterpret_cast<const char*>(data), size) + ");";
    for (int code = 35; code <= 50; code++) {
        tnMotion* motion = tnMotion::create(code, "fuzzed", figure);
        check(motion != nullptr);
        motion->parse(text.c_str());
        motion->serialize();
        motion->setDuration(2);
        motion->preaction();
        for (long frame = motion->getStartTime(); frame <= motion->getStartTime() + 2; frame++)
            motion->apply(frame);
        motion->postaction();
    }
    tamselFuzzDone();
    return 0;
}
