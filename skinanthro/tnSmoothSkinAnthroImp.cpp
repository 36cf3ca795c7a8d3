// The skin scaler's object: construction, units, weight, and the interface operations that only
// read or set fields or that this scaler does not offer.
#include "tnSmoothSkinAnthroImp.h"

#include "tnAnthroScaleImp.h"
#include "tnSmoothSkin.h"

// Accepts a null human or name; a null name is kept as an empty one, since a string must not be
// built from a null pointer.
tnSmoothSkinAnthroImp::tnSmoothSkinAnthroImp(tnHuman* human, const char* name)
    : human(human), anthroDatabase(name ? name : "")
{
    humanType = tnAnthroScaleImp::humanTypeOf(human);
    // Null when there is no human or when its skin is not a tnSmoothSkinImpl, so code that uses
    // smoothSkin has to test it first.
    smoothSkin = human ? dynamic_cast<tnSmoothSkinImpl*>(human->getSmoothSkin()) : nullptr;
    for (int i = 0; i < anthroDimensions::count; ++i)
        scalingDimensions[i] = -1;
}

tnSmoothSkinAnthroImp::~tnSmoothSkinAnthroImp() = default;

using MSG = tnAnthroScale::ANTHRO_MSG;

// A skin is reshaped whole: no body part or single measurement is scaled, and nothing is locked.
MSG tnSmoothSkinAnthroImp::scaleBodyPart(BODY_PART, gVector, tnSite*) { return ANTHRO_NOT_SUPPORTED; }
tnAnthroScale::BODY_PART_DIM tnSmoothSkinAnthroImp::getBodyPartDim(BODY_PART, int) { return BODY_PART_DIM(0); }
void tnSmoothSkinAnthroImp::lockMeasurement(MEASUREMENT) {}
void tnSmoothSkinAnthroImp::unlockMeasurement(MEASUREMENT) {}
// The caller's list is left as it came, not cleared, so entries already in it remain.
void tnSmoothSkinAnthroImp::getLockedMeasurementsList(std::vector<MEASUREMENT>&) {}
bool tnSmoothSkinAnthroImp::isMeasurementLocked(MEASUREMENT) { return false; }
MSG tnSmoothSkinAnthroImp::scaleMeasurement(MEASUREMENT, float, bool, tnSite*) { return ANTHRO_NOT_SUPPORTED; }
bool tnSmoothSkinAnthroImp::validateScaleValue(MEASUREMENT, float) { return false; }
float tnSmoothSkinAnthroImp::_getMeasurement_(tnAnthroScale::MEASUREMENT) { return -1; }

// The unit comes from the call here; the overload without arguments reads anthroWeightUnits, so
// only that one follows setAnthroWeightUnits.
float tnSmoothSkinAnthroImp::getWeight(tnScene::massUnits units) { return tnAnthroScaleImp::weightIn(human, units); }
float tnSmoothSkinAnthroImp::getWeight() { return tnAnthroScaleImp::weightIn(human, anthroWeightUnits); }

// Points into anthroDatabase's own buffer, so a pointer kept across changeAnthroDatabase may no
// longer be valid.
char* tnSmoothSkinAnthroImp::getAntrhoDatabaseName() { return anthroDatabase.data(); }
void tnSmoothSkinAnthroImp::changeAnthroDatabase(char* name) { anthroDatabase = name ? name : ""; }

bool tnSmoothSkinAnthroImp::setAnthroDistUnits(tnScene::distUnits units)
{
    // The test relies on mm being the lowest and mi the highest distance unit in the enum; a value
    // outside is refused and the earlier unit stays in force.
    if (units < tnScene::mm || units > tnScene::mi)
        return false;
    anthroDistUnits = static_cast<short>(units);
    return true;
}

bool tnSmoothSkinAnthroImp::setAnthroWeightUnits(tnScene::massUnits units)
{
    if (units < tnScene::gram || units > tnScene::lb)
        return false;
    anthroWeightUnits = static_cast<short>(units);
    return true;
}

tnScene::distUnits tnSmoothSkinAnthroImp::getAnthroDistUnits()
{
    return static_cast<tnScene::distUnits>(anthroDistUnits);
}
tnScene::massUnits tnSmoothSkinAnthroImp::getAnthroWeightUnits()
{
    return static_cast<tnScene::massUnits>(anthroWeightUnits);
}
tnAnthroScale::HUMAN_TYPE tnSmoothSkinAnthroImp::getHumanType() { return humanType; }
tnHuman* tnSmoothSkinAnthroImp::getHuman() { return human; }

// Converts to the unit anthroDistUnits holds at the time of the call, so results obtained before
// and after a change of unit cannot be compared.
float tnSmoothSkinAnthroImp::_convertCMtoAnthroDistUnits_(float cm)
{
    return tnAnthroScaleImp::centimetresIn(cm, anthroDistUnits);
}

float tnSmoothSkinAnthroImp::_convertGtoAnthroWtUnits_(float grams)
{
    return tnAnthroScaleImp::gramsIn(grams, anthroWeightUnits);
}
