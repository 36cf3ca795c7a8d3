// Copying another human's scaling onto a skinned human, and handing out this scaler's body
// dimensions to a scaler that copies from it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gList.h"
#include "humanBehaviors.h"
#include "sgFactory.h"
#include "tnAnthroScaleImp.h"
#include "tnFigure.h"
#include "tnSegPhys.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"
#include "tnValue.h"
#include "skinanthro/tnSkinAnthroRatio.h"
#include "tnDeferredDestruction.h"

namespace skinCopy {

using D = anthroDimensions;

// A value the other scaler could not give (-1, zero, negative or not finite).
bool absent(float value) { return !(value > 0.0f) || !std::isfinite(value); }

// The segmented scaler leaves 14 dimensions unmeasured and gives whole torso and buttock depths:
// they are completed from this body's own dimensions M, scaled like a measured neighbour. A source
// value that is absent leaves M's value in its field and in those completed from it.
D completedTargets(const float* source, const D& M, bool male)
{
    D S, T;
    for (int i = 0; i < D::count; ++i) {
        S[i] = source[i];
        T[i] = absent(S[i]) ? M[i] : S[i];
    }

    const float wristB = skinRatio::ratio(T.ELBOW_B, M.ELBOW_B);
    const float wristD = skinRatio::ratio(T.ELBOW_D, M.ELBOW_D);
    T.WRIST_B = M.WRIST_B * wristB;
    T.WRIST_D = M.WRIST_D * wristD;

    // The source's front depth is the whole chest depth, shared out as this body shares its own.
    const float b = !absent(S.CHEST_ANT_D) ? skinRatio::ratio(T.CHEST_ANT_D, M.CHEST_ANT_D + M.CHEST_PST_D)
                                              : 1.0f;
    const float c = skinRatio::ratio(T.CHEST_B, M.CHEST_B);
    T.CHEST_ANT_D = b * M.CHEST_ANT_D;
    T.CHEST_PST_D = b * M.CHEST_PST_D;
    T.WAIST_ANT_D = b * M.WAIST_ANT_D;
    T.WAIST_PST_D = b * M.WAIST_PST_D;
    T.WAIST_B = c * M.WAIST_B;

    T.FULL_TORSO_L = !absent(S.TORSO_L) && !absent(S.PELVIS_H) ? T.TORSO_L + T.PELVIS_H : M.FULL_TORSO_L;

    // Likewise the whole buttock depth, with the sexes' own split of it.
    if (!absent(S.BUTT_ANT_D)) {
        const float e = skinRatio::ratio(T.BUTT_ANT_D, M.BUTT_ANT_D + M.BUTT_PST_D);
        const double front = male ? 0.815 : 0.9;
        const double back = male ? 0.815 : 0.68;
        T.BUTT_ANT_D = static_cast<float>(skinRatio::adjusted(e * M.BUTT_ANT_D, front));
        T.BUTT_PST_D = static_cast<float>(skinRatio::adjusted(e * M.BUTT_PST_D, back));
    } else {
        T.BUTT_ANT_D = M.BUTT_ANT_D;
        T.BUTT_PST_D = M.BUTT_PST_D;
    }

    const float g = skinRatio::ratio(T.THIGH_B, M.THIGH_B);
    const float h = skinRatio::ratio(T.THIGH_D, M.THIGH_D);
    T.THIGH_INT_B = g * M.THIGH_INT_B;
    T.THIGH_INT_D = h * M.THIGH_INT_D;

    const float p = skinRatio::ratio(T.CALF_B, M.CALF_B);
    const float q = skinRatio::ratio(T.CALF_D, M.CALF_D);
    T.KNEE_B = p * M.KNEE_B;
    T.KNEE_D = q * M.KNEE_D;
    T.ANK_MIN_B = p * M.ANK_MIN_B;
    T.ANK_MIN_D = q * M.ANK_MIN_D;
    T.ANKLE_B = p * M.ANKLE_B;
    T.ANKLE_D = q * M.ANKLE_D;
    return T;
}

}  // namespace skinCopy

// The rig is checked before either path changes anything: a copy onto a body the scalers cannot
// reach is refused whole.
bool tnSmoothSkinAnthroImp::copyAnthroscale(tnHuman* source)
{
    tnDeferredDestruction deferred;
    tnFigure* theirs = source ? source->getFigure() : nullptr;
    if (!source || source == human || !human || !human->getFigure() || !theirs || !theirs->getHuman())
        return false;
    if (!tnAnthroScaleImp::placeable(human, __func__) || !tnAnthroScaleImp::placeable(source, __func__))
        return false;
    const bool skinned = source->getSmoothSkin() != nullptr;
    if (!_rigIsComplete_(skinned ? RigUse::SCALING : RigUse::SEGMENTED_COPY))
        return false;
    const bool copied = skinned ? copyFromSmoothSkinHuman(source) : copyFromSegmentedHuman(source);
    if (!copied || tnAnthroScaleImp::going(human) || tnAnthroScaleImp::going(source))
        return false;
    // Both paths leave the source with a scaler.
    tnAnthroScale* sourceScaler = source->getAnthroscale();
    const char* name = sourceScaler ? sourceScaler->getAntrhoDatabaseName() : nullptr;
    anthroDatabase = name ? name : "";
    copyFigureProperties(source);
    copyMassAndCOM(source);
    return true;
}

bool tnSmoothSkinAnthroImp::copyFromSmoothSkinHuman(tnHuman* source)
{
    auto* theirs = dynamic_cast<tnSmoothSkinAnthroImp*>(source->getAnthroscale());
    if (!theirs)
        return false;
    float stature = theirs->getMeasurement(tnAnthroScale::MEAS_STATURE, tnScene::cm);
    float weight = theirs->getWeight(tnScene::kg);
    float dims[anthroDimensions::count];
    theirs->getScalingMeasurements(dims);
    // A value the source could not give is refused by the range check rather than derived from
    // the other (-1 would ask for that).
    if (skinCopy::absent(stature))
        stature = 0;
    if (skinCopy::absent(weight))
        weight = 0;

    tnFigure* figure = human->getFigure();
    std::string database;
    if (!tnAnthroScaleImp::propertyText(source->getFigure(), "ANTHRO_DATABASE", database))
        database = "ANSUR";
    figure->setProperty("ANTHRO_DATABASE", tnValue(database.c_str()));
    setAnthroWeightUnits(tnScene::kg);
    setAnthroDistUnits(tnScene::cm);
    for (int i = 0; i < 46; ++i)
        tnAnthroScaleImp::setNumberProperty(figure, anthroDimensionNames[i], dims[i]);
    // A never-scaled human takes the properties just written as its targets; its answer is not
    // passed on.
    scaleHeightNweight(stature, weight, nullptr);
    return true;
}

bool tnSmoothSkinAnthroImp::copyFromSegmentedHuman(tnHuman* source)
{
    tnAnthroScale* sourceScaler = source->getAnthroscale();
    if (!sourceScaler)
        sourceScaler = source->initAnthroscale("ANSUR");
    auto* theirs = dynamic_cast<tnAnthroScaleImp*>(sourceScaler);
    if (!theirs || !smoothSkin)
        return false;
    float S[anthroDimensions::count];
    theirs->getScalingMeasurements(S);

    tnFigure* figure = human->getFigure();
    humanBehaviors snapshot;
    std::string anchorName("left_toes.distal");
    _storeAnchorSite_(_getHumanSite_(anchorName.data()));
    std::vector<float> joints(static_cast<size_t>(s_jointBufferSize_(human)));
    int simulationMode = 0;
    int jointCount = 0;
    tnHuman::supportType support = tnHuman::SEATED;
    s_preScaling_(human, &snapshot, &simulationMode, joints.data(), &jointCount, &support);
    smoothSkin->initializeToMeshState(1);
    smoothSkin->notifyEditsOn();
    _restoreOriginalMeshData_();

    anthroDimensions M;
    _measureAnthroDimensions_(&M);
    // Kilograms inside, whatever the scaler's weight unit.
    M.WT = getWeight(tnScene::kg);
    const anthroDimensions T = skinCopy::completedTargets(S, M, humanType == HUMAN_MALE);
    scalingDimensions = T;
    // The male scalers whatever the sex, all on the one measurement.
    _betaHeadNeck_(M, T);
    _betaHands_(M, T);
    _betaArms_(M, T);
    _betaLegs_(M, T);
    _betaTorsoAndPelvis_(M, T, false);
    _saveScalingDimAsFigProps_();
    _synchroniseSeams_();

    smoothSkin->notifyEditsComplete();
    smoothSkin->unBuildSceneGraph();
    if (sgFigure* display = figure->getSG())
        display->unBuild();
    s_postScaling_(human, snapshot, simulationMode, joints.data(), jointCount, support);
    _restoreAnchorSite_();
    return true;
}

void tnSmoothSkinAnthroImp::copyFigureProperties(tnHuman* source)
{
    tnFigure* mine = human->getFigure();
    tnFigure* theirs = source->getFigure();
    for (const char* name : {"weight", "stature"}) {
        double number = 0;
        if (tnAnthroScaleImp::propertyNumber(theirs, name, number))
            tnAnthroScaleImp::setNumberProperty(mine, name, number);
    }
    tnValue database;
    if (theirs->getProperty("ANTHRO_DATABASE", &database) == 1)
        mine->setProperty("ANTHRO_DATABASE", tnValue(anthroDatabase.c_str()));
}

void tnSmoothSkinAnthroImp::copyMassAndCOM(tnHuman* source)
{
    tnAnthroScaleImp::copySegmentMasses(human->getFigure(), source->getFigure());
}

// Measured once, in the skin's mesh state with every joint at zero; kept from then on.
void tnSmoothSkinAnthroImp::getScalingMeasurements(float* out)
{
    tnDeferredDestruction deferred;
    if (!out)
        return;
    if (scalingDimensions.HEAD_B == -1) {
        // Without a skin, or with a figure that placing would destroy, nothing is measured.
        if (!human || !human->getFigure() || !smoothSkin || !tnAnthroScaleImp::placeable(human, __func__)) {
            for (int i = 0; i < anthroDimensions::count; ++i)
                out[i] = -1;
            return;
        }
        tnFigure* figure = human->getFigure();
        gMatrix location;
        figure->getLocation(location);
        humanBehaviors behaviors;
        s_storeBehaviors_(human, &behaviors);
        std::vector<float> joints(static_cast<size_t>(s_jointBufferSize_(human)));
        const int jointCount = s_resetFigureJoints_(human, joints.data(), 0);
        const auto support = static_cast<tnHuman::supportType>(human->getSupport());
        // A placement that made the figure go leaves nothing measured.
        const auto stopped = [&] {
            if (!tnAnthroScaleImp::going(human))
                return false;
            for (int i = 0; i < anthroDimensions::count; ++i)
                out[i] = -1;
            return true;
        };
        smoothSkin->initializeToMeshState(1);
        smoothSkin->notifyEditsOn();
        if (stopped())
            return;
        anthroDimensions measured;
        _measureAnthroDimensions_(&measured);
        smoothSkin->notifyEditsComplete();
        if (stopped())
            return;
        human->setLocation(location);
        if (stopped())
            return;
        human->setSupport(support);
        if (stopped())
            return;
        s_resetFigureJoints_(human, joints.data(), jointCount);
        s_restoreBehaviors_(human, behaviors);
        if (stopped())
            return;
        measured.WT = getWeight(tnScene::kg);
        scalingDimensions = measured;
    }
    for (int i = 0; i < anthroDimensions::count; ++i)
        out[i] = scalingDimensions[i];
}
