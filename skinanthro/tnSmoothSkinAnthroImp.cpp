#include "tnSmoothSkinAnthroImp.h"

#include "tnSmoothSkin.h"

// The dimension equations and body-part scalers come with the skin scaling; until then every
// scaling is refused, nothing is measured and nothing copied.
tnSmoothSkinAnthroImp::tnSmoothSkinAnthroImp(tnHuman* human, const char* name)
    : human(human), anthroDatabase(name ? name : "")
{
    smoothSkin = human ? static_cast<tnSmoothSkinImpl*>(human->getSmoothSkin()) : nullptr;
    for (int i = 0; i < anthroDimensions::count; ++i)
        scalingDimensions[i] = -1;
}

tnSmoothSkinAnthroImp::~tnSmoothSkinAnthroImp() = default;

using MSG = tnAnthroScale::ANTHRO_MSG;

MSG tnSmoothSkinAnthroImp::scalePercentileHeight(float, tnSite*) { return ANTHRO_NOT_SUPPORTED; }
MSG tnSmoothSkinAnthroImp::scalePercentileWeight(float, tnSite*) { return ANTHRO_NOT_SUPPORTED; }
MSG tnSmoothSkinAnthroImp::scalePercentileHeightNWeight(float, float, tnSite*) { return ANTHRO_NOT_SUPPORTED; }
MSG tnSmoothSkinAnthroImp::scaleHeightNpercentileWeight(float, float, tnSite*) { return ANTHRO_NOT_SUPPORTED; }
MSG tnSmoothSkinAnthroImp::scaleWeightNpercentileHeight(float, float, tnSite*) { return ANTHRO_NOT_SUPPORTED; }
MSG tnSmoothSkinAnthroImp::scaleHeightNweight(float, float, tnSite*) { return ANTHRO_NOT_SUPPORTED; }
MSG tnSmoothSkinAnthroImp::scaleHeight(float, tnSite*) { return ANTHRO_NOT_SUPPORTED; }
MSG tnSmoothSkinAnthroImp::scaleWeight(float, tnSite*) { return ANTHRO_NOT_SUPPORTED; }
bool tnSmoothSkinAnthroImp::copyAnthroscale(tnHuman*) { return false; }
MSG tnSmoothSkinAnthroImp::scaleBodyPart(BODY_PART, gVector, tnSite*) { return ANTHRO_NOT_SUPPORTED; }
tnAnthroScale::BODY_PART_DIM tnSmoothSkinAnthroImp::getBodyPartDim(BODY_PART, int) { return BODY_PART_DIM(0); }
float tnSmoothSkinAnthroImp::getWeight(tnScene::massUnits) { return -1; }
float tnSmoothSkinAnthroImp::getWeight() { return -1; }
void tnSmoothSkinAnthroImp::lockMeasurement(MEASUREMENT) {}
void tnSmoothSkinAnthroImp::unlockMeasurement(MEASUREMENT) {}
void tnSmoothSkinAnthroImp::getLockedMeasurementsList(std::vector<MEASUREMENT>& out) { out.clear(); }
bool tnSmoothSkinAnthroImp::isMeasurementLocked(MEASUREMENT) { return false; }
MSG tnSmoothSkinAnthroImp::scaleMeasurement(MEASUREMENT, float, bool, tnSite*) { return ANTHRO_NOT_SUPPORTED; }
bool tnSmoothSkinAnthroImp::validateScaleValue(MEASUREMENT, float) { return false; }
char* tnSmoothSkinAnthroImp::getAntrhoDatabaseName() { return anthroDatabase.data(); }
void tnSmoothSkinAnthroImp::changeAnthroDatabase(char* name) { anthroDatabase = name ? name : ""; }
bool tnSmoothSkinAnthroImp::setAnthroDistUnits(tnScene::distUnits) { return false; }
bool tnSmoothSkinAnthroImp::setAnthroWeightUnits(tnScene::massUnits) { return false; }
tnScene::distUnits tnSmoothSkinAnthroImp::getAnthroDistUnits() { return tnScene::cm; }
tnScene::massUnits tnSmoothSkinAnthroImp::getAnthroWeightUnits() { return tnScene::kg; }
tnAnthroScale::HUMAN_TYPE tnSmoothSkinAnthroImp::getHumanType() { return HUMAN_FEMALE; }
tnHuman* tnSmoothSkinAnthroImp::getHuman() { return human; }
void tnSmoothSkinAnthroImp::computeAndUpdateSegmentsMass() {}

void tnSmoothSkinAnthroImp::getScalingMeasurements(float* out)
{
    if (!out)
        return;
    for (int i = 0; i < 49; ++i)
        out[i] = -1;
}
