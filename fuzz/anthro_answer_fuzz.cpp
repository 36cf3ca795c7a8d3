// Fuzz target: arbitrary bytes as an equation object's answer and as the test human's "weight"
// property read back by its scaler: a finite number or -1, never a crash.
#include <cmath>
#include <cstdint>
#include <string>

#include "AnthroFuzzHuman.h"
#include "tnAnthroQuery.h"
#include "tnAnthroScale.h"
#include "tnFigureImp.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnValue.h"

namespace {

tnAnthroScale* testScaler()
{
    static tnAnthroScale* scaler = readFuzzHumanScaler("human.fig");
    return scaler;
}

bool numberOrNone(float value) { return value == -1.0f || std::isfinite(value); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tnAnthroScale* scaler = testScaler();
    check(scaler != nullptr);
    const std::string text(reinterpret_cast<const char*>(data), size);

    const float answer = anthroAnswerValue(text.c_str());
    check(answer == -1.0f || (std::isfinite(answer) && answer > 0));

    // The property keeps its own copy; a long text's heap copy here is ours to release.
    tnValue* weight = new tnValue(text.c_str());
    scaler->getHuman()->getFigure()->setProperty("weight", *weight);
    tnValue::destroy(weight);
    for (tnScene::massUnits units : {tnScene::kg, tnScene::gram, tnScene::lb})
        check(numberOrNone(scaler->getWeight(units)));
    return 0;
}
