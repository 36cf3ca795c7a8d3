// Fuzz target: arbitrary bytes as an equation object's answer and as the "weight" property of the
// test human and of the skinned test human, read back by each one's scaler: a finite number or -1,
// the same from both, never a crash.
#include <cmath>
#include <cstdint>
#include <string>

#include "AnthroFuzzHuman.h"
#include "tnAnthroQuery.h"
#include "tnAnthroScale.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnSmoothSkinAnthroImp.h"
#include "tnValue.h"

namespace {

tnAnthroScale* testScaler()
{
    static tnAnthroScale* scaler = readFuzzHumanScaler("human.fig");
    return scaler;
}

// The skinned test human with its skin built from the rig beside it. Both files name their figure
// "human" and root it by that name, so the other human is renamed before this one is read.
tnAnthroScale* skinScaler()
{
    static tnAnthroScale* scaler = [] {
        tnAnthroScale* other = testScaler();
        check(other != nullptr);
        check(other->getHuman()->getFigure()->setName("anthro_human") == 1);
        const std::string data = std::string(TARN_SOURCE_ROOT) + "/tests/data/skin";
        check(setinstallationpaths(data.c_str(), TARN_SOURCE_ROOT) != 0);
        tnFigureImp* figure = tnFigureImp::readFromFile((data + "/skin_human.fig").c_str(), "human");
        check(figure != nullptr);
        tnHuman* human = tnHuman::initHuman(figure);
        check(human != nullptr && human->getSmoothSkin() != nullptr);
        tnAnthroScale* made = human->initAnthroscale("ANSUR");
        check(dynamic_cast<tnSmoothSkinAnthroImp*>(made) != nullptr);
        return made;
    }();
    return scaler;
}

bool numberOrNone(float value) { return value == -1.0f || std::isfinite(value); }

void setWeightText(tnAnthroScale* scaler, const std::string& text)
{
    // The property keeps its own copy; a long text's heap copy here is ours to release.
    tnValue* weight = new tnValue(text.c_str());
    scaler->getHuman()->getFigure()->setProperty("weight", *weight);
    tnValue::destroy(weight);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tnAnthroScale* skin = skinScaler();
    tnAnthroScale* scaler = testScaler();
    const std::string text(reinterpret_cast<const char*>(data), size);

    const float answer = anthroAnswerValue(text.c_str());
    check(answer == -1.0f || (std::isfinite(answer) && answer > 0));

    // Both scalers read the text through the same code, in every unit.
    setWeightText(scaler, text);
    setWeightText(skin, text);
    for (tnScene::massUnits units : {tnScene::kg, tnScene::gram, tnScene::lb}) {
        const float weight = scaler->getWeight(units);
        check(numberOrNone(weight));
        check(skin->getWeight(units) == weight);
        check(skin->setAnthroWeightUnits(units));
        check(skin->getWeight() == weight);
    }
    return 0;
}
