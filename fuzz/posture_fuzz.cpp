// Fuzz target: arbitrary bytes as a posture's cached text, applied to a small figure, then the
// posture written back and applied again from its own text.
#include <cstdint>
#include <string>

#include "TamselFuzz.h"
#include "tnPosture.h"
#include "tnReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tamselFuzzReady();
    ReadTamselString("figure man { segment a { } segment b { } site a.p { } site b.q { } "
                     "joint j { connect a.p to b.q; type = R(x) * R(z); } root = man.a.p; }");
    auto* figure = static_cast<tnFigureImp*>(env->findFigure("man"));
    if (figure) {
        tnPosture* posture = tnPosture::create(figure, "p");
        std::string text(reinterpret_cast<const char*>(data), size);
        ReadPostureText(figure, posture, text.c_str());
        if (tnPosture* same = tnPosture::find(figure, "p")) {
            same->saveToBuffer();
            same->apply();
        }
    }
    tamselFuzzDone();
    return 0;
}
