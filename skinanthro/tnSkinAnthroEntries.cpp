// The scaling entries of the smooth-skin scaler: percentiles, statures and weights turned into one
// stature and weight, checked, and the body reshaped inside the scaling frame.
#include <string>
#include <vector>

#include "humanBehaviors.h"
#include "sgFactory.h"
#include "tnAnthroPercentiles.h"
#include "tnAnthroScaleImp.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"
#include "tnValue.h"

namespace skinEntries {

// The percentile lookups' results are compared with this exactly; a match ends the entry with
// ANTHRO_NO_PERCENTILE_VALUE before the body is touched.
constexpr float kNoValue = -1.0f;

// Both bounds count as inside. A NaN fails both comparisons and gives false, which a test for
// value < low || value > high would let through.
bool inRange(float value, float low, float high) { return value >= low && value <= high; }

// Every type other than HUMAN_FEMALE is looked up as male.
tnHuman::gender sexOf(tnAnthroScale::HUMAN_TYPE type)
{
    return type == tnAnthroScale::HUMAN_FEMALE ? tnHuman::FEMALE : tnHuman::MALE;
}

}  // namespace skinEntries

using MSG = tnAnthroScale::ANTHRO_MSG;

// Keeps the present weight, which goes on unconverted because scaleHeightNweight takes the
// scaler's own units.
MSG tnSmoothSkinAnthroImp::scalePercentileHeight(float percentile, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!tnAnthroScaleImp::placeable(human, __func__))
        return ANTHRO_INVALID_VALUE;
    const float cm = getStatureValueInCM(anthroDatabase.c_str(), percentile, skinEntries::sexOf(humanType));
    if (cm == skinEntries::kNoValue)
        return ANTHRO_NO_PERCENTILE_VALUE;
    return scaleHeightNweight(_convertCMtoAnthroDistUnits_(cm), getWeight(), anchor);
}

MSG tnSmoothSkinAnthroImp::scalePercentileWeight(float percentile, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!tnAnthroScaleImp::placeable(human, __func__))
        return ANTHRO_INVALID_VALUE;
    const float kg = getWeightValueInKG(anthroDatabase.c_str(), percentile, skinEntries::sexOf(humanType));
    if (kg == skinEntries::kNoValue)
        return ANTHRO_NO_PERCENTILE_VALUE;
    // The present stature is measured in centimetres, then put into the scaler's distance units,
    // since scaleHeightNweight converts from those units again.
    const float stature = _convertCMtoAnthroDistUnits_(getMeasurement(MEASUREMENT(0), tnScene::cm));
    // The conversion starts from grams, so 70 kg goes in as 70000.
    return scaleHeightNweight(stature, _convertGtoAnthroWtUnits_(kg * 1000), anchor);
}

// Both lookups must succeed before scaling starts, so one missing percentile never leaves the body
// half changed.
MSG tnSmoothSkinAnthroImp::scalePercentileHeightNWeight(float staturePercentile, float weightPercentile,
                                                        tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!tnAnthroScaleImp::placeable(human, __func__))
        return ANTHRO_INVALID_VALUE;
    const tnHuman::gender sex = skinEntries::sexOf(humanType);
    const float cm = getStatureValueInCM(anthroDatabase.c_str(), staturePercentile, sex);
    if (cm == skinEntries::kNoValue)
        return ANTHRO_NO_PERCENTILE_VALUE;
    const float kg = getWeightValueInKG(anthroDatabase.c_str(), weightPercentile, sex);
    if (kg == skinEntries::kNoValue)
        return ANTHRO_NO_PERCENTILE_VALUE;
    return scaleHeightNweight(_convertCMtoAnthroDistUnits_(cm), _convertGtoAnthroWtUnits_(kg * 1000), anchor);
}

// The stature is in the scaler's distance units and is range-checked only in scaleHeightNweight,
// so a missing weight percentile is reported before a bad stature.
MSG tnSmoothSkinAnthroImp::scaleHeightNpercentileWeight(float stature, float weightPercentile, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!tnAnthroScaleImp::placeable(human, __func__))
        return ANTHRO_INVALID_VALUE;
    const float kg = getWeightValueInKG(anthroDatabase.c_str(), weightPercentile, skinEntries::sexOf(humanType));
    if (kg == skinEntries::kNoValue)
        return ANTHRO_NO_PERCENTILE_VALUE;
    return scaleHeightNweight(stature, _convertGtoAnthroWtUnits_(kg * 1000), anchor);
}

MSG tnSmoothSkinAnthroImp::scaleWeightNpercentileHeight(float weight, float staturePercentile, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!tnAnthroScaleImp::placeable(human, __func__))
        return ANTHRO_INVALID_VALUE;
    const float cm = getStatureValueInCM(anthroDatabase.c_str(), staturePercentile, skinEntries::sexOf(humanType));
    if (cm == skinEntries::kNoValue)
        return ANTHRO_NO_PERCENTILE_VALUE;
    return scaleHeightNweight(_convertCMtoAnthroDistUnits_(cm), weight, anchor);
}

MSG tnSmoothSkinAnthroImp::scaleHeight(float stature, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!tnAnthroScaleImp::placeable(human, __func__))
        return ANTHRO_INVALID_VALUE;
    return scaleHeightNweight(stature, getWeight(), anchor);
}

MSG tnSmoothSkinAnthroImp::scaleWeight(float weight, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!tnAnthroScaleImp::placeable(human, __func__))
        return ANTHRO_INVALID_VALUE;
    const float stature = _convertCMtoAnthroDistUnits_(getMeasurement(MEASUREMENT(0), tnScene::cm));
    return scaleHeightNweight(stature, weight, anchor);
}

// All the other entries end here. The checks come first, while the body is still unchanged; then
// the posture is frozen, the mesh reshaped and the posture put back.
MSG tnSmoothSkinAnthroImp::scaleHeightNweight(float stature, float weight, tnSite* anchor)
{
    // Declared first, so it is destroyed after all other locals, the snapshot and joint buffer
    // included. Calls through the other entries nest it inside theirs.
    tnDeferredDestruction deferred;
    if (!tnAnthroScaleImp::placeable(human, __func__))
        return ANTHRO_INVALID_VALUE;
    // Values that are no numbers are out of range like any other.
    double statureCM, weightKG;
    if (!tnAnthroScaleImp::statureAndWeightInCMKG(stature, weight, anthroDistUnits, anthroWeightUnits, humanType,
                                                  anthroDatabase, statureCM, weightKG))
        return ANTHRO_INVALID_VALUE;
    // Narrowing comes before the range check, so 250.000001 rounds to 250 and passes.
    const auto cm = static_cast<float>(statureCM), kg = static_cast<float>(weightKG);
    // The limits are in centimetres and kilograms whatever the scaler's units: a stature of 1.75 m
    // is tested as 175.
    if (!skinEntries::inRange(cm, 120, 250) || !skinEntries::inRange(kg, 25, 250))
        return ANTHRO_INVALID_VALUE;
    if (!_rigIsComplete_(RigUse::SCALING))
        return ANTHRO_NOT_SUPPORTED;

    tnFigure* figure = human->getFigure();
    // Without an anchor the left toes' distal site serves. The name sits in a string because the
    // lookup takes a writable char pointer.
    if (!anchor) {
        std::string toes = "left_toes.distal";
        anchor = _getHumanSite_(&toes[0]);
    }
    humanBehaviors snapshot;
    // Must precede s_preScaling_, which changes posture and support; the matching restore follows
    // s_postScaling_, once both are back.
    _storeAnchorSite_(anchor);
    int simulationMode = 0, jointCount = 0;
    tnHuman::supportType support = tnHuman::SEATED;
    // s_preScaling_ gets only a raw pointer and no capacity, so the buffer must be sized from this
    // figure beforehand.
    std::vector<float> joints(static_cast<size_t>(s_jointBufferSize_(human)));
    s_preScaling_(human, &snapshot, &simulationMode, joints.data(), &jointCount, &support);
    // A placement that made the figure go stops the scaling; the simulation mode comes back.
    const auto stopped = [&] { return tnAnthroScaleImp::goingRestoring(human, simulationMode); };
    if (stopped())
        return ANTHRO_INVALID_VALUE;

    smoothSkin->initializeToMeshState(1);
    smoothSkin->notifyEditsOn();
    if (stopped())
        return ANTHRO_INVALID_VALUE;
    tnValue saved;
    // Worked out before the mesh data is restored. The figure is asked for the saved dimension
    // only when this object holds no original coordinates.
    const bool persisted = originalNodeCoords.empty() && figure->getProperty(anthroDimensionNames[0], &saved);
    _restoreOriginalMeshData_();
    _scaleHuman_(cm, kg, persisted);
    _synchroniseSeams_();
    smoothSkin->notifyEditsComplete();
    if (stopped())
        return ANTHRO_INVALID_VALUE;
    smoothSkin->unBuildSceneGraph();
    if (sgFigure* display = figure->getSG())
        display->unBuild();

    // Brings the simulation mode back even if the human goes meanwhile, so the test after it needs
    // no restoring.
    s_postScaling_(human, snapshot, simulationMode, joints.data(), jointCount, support);
    _restoreAnchorSite_();
    if (tnAnthroScaleImp::going(human))
        return ANTHRO_INVALID_VALUE;
    computeAndUpdateSegmentsMass();
    // Tested once more after the mass update: a failure here can be returned although the body is
    // already reshaped.
    return tnAnthroScaleImp::going(human) ? ANTHRO_INVALID_VALUE : ANTHRO_OK;
}
