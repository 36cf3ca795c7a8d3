// Fuzz target: arbitrary bytes read as the "data" values of every human motion class on the test
// human, each motion written back and played over a short span.
#include <cstdint>
#include <string>

#include "FileFindingFuzz.h"
#include "TamselFuzz.h"
#include "tnChannelSet.h"
#include "tnFigureImp.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnHumanMotion.h"
#include "tnMotion.h"
#include "tnTimeline.h"

namespace {

tnFigure* testHuman()
{
    static tnFigure* figure = [] {
        tamselFuzzReady();
        tn.timeline = new tnTimeline;
        InitChannelParseTab();
        InitMotionParseTab();
        tnMotion::Init();
        const std::string path = std::string(TARN_SOURCE_ROOT) + "/tests/data/human/human.fig";
        tnFigureImp* human = tnFigureImp::readFromFile(path.c_str(), "human");
        check(human != nullptr && InitHumanFigureConstraints(human) != nullptr);
        return static_cast<tnFigure*>(human);
    }();
    return figure;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tnFigure* figure = testHuman();
    const std::string text = "(" + std::string(reinterpret_cast<const char*>(data), size) + ");";
    for (int code = 35; code <= 50; ++code) {
        tnMotion* motion = tnMotion::create(code, "fuzzed", figure);
        check(motion != nullptr);
        motion->parse(text.c_str());
        motion->serialize();
        motion->setStartTime(0);
        motion->setDuration(2);
        motion->init();
        motion->preaction();
        for (long t = 0; t <= 2; ++t)
            motion->apply(t);
        motion->postaction();
        delete motion;
    }
    // The motions' own constraints stay with the scene; drop them so inputs do not pile up.
    for (tnConstraint* constraint : gList::snapshot<tnConstraint>(env->getConstraints()))
        if (constraint->isMotion())
            DeleteConstraint(constraint);
    return 0;
}
