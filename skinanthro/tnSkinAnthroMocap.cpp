// The motion-capture entries of the smooth-skin scaler: a stature and measured segment lengths, or
// one segment length at a time, turned into target lengths of eight segments and applied to the
// unscaled body inside the scaling frame.
#include <cmath>
#include <string>
#include <vector>

#include "humanBehaviors.h"
#include "sgFactory.h"
#include "tnAnthroScaleImp.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnGlobal.h"
#include "tnMessages.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinMocapEntries {

constexpr int kEntries = 8;
constexpr float kNotSet = -1.0f;
constexpr double kMaleLowerTorso = 0.147;
constexpr double kFemaleLowerTorso = 0.161;
constexpr double kHeadAndNeckMin = 12;
constexpr double kNeckMin = 5;
// Beyond any human segment or stature; larger values would overflow the scaled vertices.
constexpr double kLongest = 1000;

bool isLength(float value) { return std::isfinite(value) && value > 0 && value <= kLongest; }

// Height of the head top above the head joint for a stature, and the split of the room r left for
// head and neck into that height and the neck, the neck never under 5 cm.
void splitHeadAndNeck(double stature, double room, double* headTop, double* neck)
{
    *headTop = 11 + 0.058333333333333334 * (stature - 120);
    *neck = room - *headTop;
    if (*neck < kNeckMin) {
        *neck = kNeckMin;
        *headTop = room - kNeckMin;
    }
}

tnSite* humanSite(tnFigure* figure, const char* name)
{
    if (!figure || !figure->getName())
        return nullptr;
    return figure->findSite((std::string(figure->getName()) + "." + name).c_str());
}

double globalY(tnSite* site)
{
    gVector p;
    site->getGlobalPosition(p);
    return p[1];
}

// The head-top-to-chin height for a target head-top height h: the present chin height in proportion.
// A present head of no height keeps the present chin height.
bool chinHeight(tnFigure* figure, double headTop, double* out)
{
    tnSite* top = humanSite(figure, "bottom_head.top");
    tnSite* joint = humanSite(figure, "bottom_head.proximal");
    tnSite* chin = humanSite(figure, "bottom_head.menton");
    if (!top || !joint || !chin)
        return false;
    const double c = std::fabs(globalY(top)) - std::fabs(globalY(joint));
    const double m = std::fabs(globalY(top)) - std::fabs(globalY(chin));
    *out = c == 0 ? m : m * (headTop / c);
    return true;
}

// The posture half of the scaling frame, held from the opening to the closing of one call.
struct Posture {
    humanBehaviors snapshot;
    int simulationMode = 0;
    int jointCount = 0;
    tnHuman::supportType support = tnHuman::SEATED;
    std::vector<float> joints;
};

// Anchor on the left toes (none on a rig without them), human frozen, skin in its rig pose with an
// edit open, body unscaled.
// False when a placement made the figure go: the simulation mode is back and nothing goes on.
bool openFrame(tnSmoothSkinAnthroImp& scaler, tnHuman* human, tnSmoothSkinImpl* skin, Posture* posture)
{
    scaler._storeAnchorSite_(humanSite(human->getFigure(), "left_toes.distal"));
    posture->joints.resize(static_cast<size_t>(tnSmoothSkinAnthroImp::s_jointBufferSize_(human)));
    tnSmoothSkinAnthroImp::s_preScaling_(human, &posture->snapshot, &posture->simulationMode,
                                         posture->joints.data(), &posture->jointCount, &posture->support);
    if (!tnAnthroScaleImp::going(human)) {
        skin->initializeToMeshState(1);
        skin->notifyEditsOn();
    }
    if (tnAnthroScaleImp::going(human)) {
        tn.simulationMode = posture->simulationMode;
        return false;
    }
    scaler._restoreOriginalMeshData_();
    return true;
}

// The edit closed, the posture undone and the figure put back on its anchor.
void releaseFrame(tnSmoothSkinAnthroImp& scaler, tnHuman* human, tnSmoothSkinImpl* skin, Posture* posture)
{
    skin->notifyEditsComplete();
    tnSmoothSkinAnthroImp::s_postScaling_(human, posture->snapshot, posture->simulationMode,
                                          posture->joints.data(), posture->jointCount, posture->support);
    scaler._restoreAnchorSite_();
}

// As releaseFrame, with the display peers un-built for the new shape and the masses recomputed.
void closeFrame(tnSmoothSkinAnthroImp& scaler, tnHuman* human, tnSmoothSkinImpl* skin, Posture* posture)
{
    skin->notifyEditsComplete();
    if (tnAnthroScaleImp::going(human)) {
        tn.simulationMode = posture->simulationMode;
        return;
    }
    skin->unBuildSceneGraph();
    if (sgFigure* display = human->getFigure()->getSG())
        display->unBuild();
    tnSmoothSkinAnthroImp::s_postScaling_(human, posture->snapshot, posture->simulationMode,
                                          posture->joints.data(), posture->jointCount, posture->support);
    scaler._restoreAnchorSite_();
    if (!tnAnthroScaleImp::going(human))
        scaler.computeAndUpdateSegmentsMass();
}

}  // namespace skinMocapEntries

bool tnSmoothSkinAnthroImp::scaleForMocap(float stature, float weight, float* lengths)
{
    tnDeferredDestruction deferred;
    (void)weight;  // accepted for the host's sake; the segment lengths alone decide the shape
    if (!lengths) {
        error("ERROR: motion-capture scaling: no segment lengths\n");
        return false;
    }
    bool valid = skinMocapEntries::isLength(stature);
    for (int i = 0; i < 5; ++i)
        valid = valid && skinMocapEntries::isLength(lengths[i]);
    if (!valid) {
        error("ERROR: motion-capture scaling: the stature and lengths must be positive lengths in cm\n");
        return false;
    }
    if (!_rigIsComplete_(RigUse::MOCAP) || !tnAnthroScaleImp::placeable(human, __func__))
        return false;

    skinMocapEntries::Posture posture;
    if (!skinMocapEntries::openFrame(*this, human, smoothSkin, &posture))
        return false;
    anthroDimensions current;
    _measureAnthroDimensions_(&current);

    for (int i = 0; i < 5; ++i)
        mocapTargetDims[i] = lengths[i];
    const double torso = lengths[4];
    const double hip = torso * (humanType == HUMAN_MALE ? skinMocapEntries::kMaleLowerTorso
                                                        : skinMocapEntries::kFemaleLowerTorso);
    std::string lowerTorsoFar = "lower_torso.distal", lowerTorsoNear = "lower_torso.proximal";
    const double lowerTorso = _distance_(_getHumanSite_(&lowerTorsoFar[0]), _getHumanSite_(&lowerTorsoNear[0]), 2);
    // A hip height of 0 on the rig leaves no proportion to keep: the lower torso keeps its length.
    mocapTargetDims[5] = static_cast<float>(current.PELVIS_H == 0 ? lowerTorso : hip / current.PELVIS_H * lowerTorso);

    const double fullTorso = torso + hip;
    const double legs = fullTorso + lengths[2] + lengths[3] + current.FOOT_H;
    const double room = stature - legs;
    double headTop = 0, neck = 0, chin = 0;
    if (room < skinMocapEntries::kHeadAndNeckMin) {
        skinMocapEntries::releaseFrame(*this, human, smoothSkin, &posture);
        return false;
    }
    skinMocapEntries::splitHeadAndNeck(stature, room, &headTop, &neck);
    skinMocapEntries::chinHeight(human->getFigure(), headTop, &chin);
    mocapTargetDims[6] = static_cast<float>(chin);
    mocapTargetDims[7] = static_cast<float>(stature - (legs + headTop));

    _mocapScaleHead_(mocapTargetDims[6]);
    _mocapScaleNeck_(mocapTargetDims[7]);
    _mocapScaleBicep_(mocapTargetDims[0]);
    _mocapScaleForearm_(mocapTargetDims[1]);
    _mocapScaleThigh_(mocapTargetDims[2]);
    _mocapScaleCalf_(mocapTargetDims[3]);
    _mocapScaleTorso_(mocapTargetDims[4]);
    _mocapScalePelvis_(mocapTargetDims[5]);

    anthroDimensions scaled;
    _measureAnthroDimensions_(&scaled);
    for (float anthroDimensions::* field :
         {&anthroDimensions::HEAD_H, &anthroDimensions::NECK_L, &anthroDimensions::BICEP_L,
          &anthroDimensions::FOREARM_L, &anthroDimensions::THIGH_L, &anthroDimensions::CALF_L,
          &anthroDimensions::TORSO_L, &anthroDimensions::PELVIS_H, &anthroDimensions::HEAD_TOP_H,
          &anthroDimensions::FULL_TORSO_L, &anthroDimensions::HT})
        current.*field = scaled.*field;

    scalingDimensions = current;
    _saveScalingDimAsFigProps_();
    _synchroniseSeams_();
    skinMocapEntries::closeFrame(*this, human, smoothSkin, &posture);
    return !tnAnthroScaleImp::going(human);
}

bool tnSmoothSkinAnthroImp::scaleBodyPartForMocap(int index, float value)
{
    tnDeferredDestruction deferred;
    if (index < 0 || index >= skinMocapEntries::kEntries) {
        error("ERROR: motion-capture scaling: no segment %d\n", index);
        return false;
    }
    if (value != skinMocapEntries::kNotSet && !skinMocapEntries::isLength(value)) {
        error("ERROR: motion-capture scaling: %g is no length for segment %d\n", static_cast<double>(value), index);
        return false;
    }
    if (!_rigIsComplete_(RigUse::MOCAP) || !tnAnthroScaleImp::placeable(human, __func__))
        return false;

    skinMocapEntries::Posture posture;
    if (!skinMocapEntries::openFrame(*this, human, smoothSkin, &posture))
        return false;
    anthroDimensions current;
    _measureAnthroDimensions_(&current);
    mocapTargetDims[index] = value;

    using Scale = void (tnSmoothSkinAnthroImp::*)(float);
    const struct {
        int entry;
        Scale scale;
        float anthroDimensions::* field;
    } order[] = {
        {6, &tnSmoothSkinAnthroImp::_mocapScaleHead_, &anthroDimensions::HEAD_H},
        {7, &tnSmoothSkinAnthroImp::_mocapScaleNeck_, &anthroDimensions::NECK_L},
        {0, &tnSmoothSkinAnthroImp::_mocapScaleBicep_, &anthroDimensions::BICEP_L},
        {1, &tnSmoothSkinAnthroImp::_mocapScaleForearm_, &anthroDimensions::FOREARM_L},
        {2, &tnSmoothSkinAnthroImp::_mocapScaleThigh_, &anthroDimensions::THIGH_L},
        {3, &tnSmoothSkinAnthroImp::_mocapScaleCalf_, &anthroDimensions::CALF_L},
        {4, &tnSmoothSkinAnthroImp::_mocapScaleTorso_, &anthroDimensions::TORSO_L},
        {5, &tnSmoothSkinAnthroImp::_mocapScalePelvis_, &anthroDimensions::PELVIS_H},
    };
    bool beyondTheArms = false;
    for (const auto& step : order) {
        const float target = mocapTargetDims[step.entry];
        if (target == skinMocapEntries::kNotSet)
            continue;
        (this->*step.scale)(target);
        current.*step.field = target;
        beyondTheArms = beyondTheArms || step.entry > 1;
    }
    // The arms change neither the stature nor the trunk, so only other segments call for measuring.
    if (beyondTheArms) {
        anthroDimensions scaled;
        _measureAnthroDimensions_(&scaled);
        current.HEAD_TOP_H = scaled.HEAD_TOP_H;
        current.FULL_TORSO_L = scaled.FULL_TORSO_L;
        current.HT = scaled.HT;
    }

    scalingDimensions = current;
    _saveScalingDimAsFigProps_();
    _synchroniseSeams_();
    skinMocapEntries::closeFrame(*this, human, smoothSkin, &posture);
    return !tnAnthroScaleImp::going(human);
}

// Sensors left unset (-1 from construction) or holding no length give no targets.
bool tnSmoothSkinAnthroImp::_getDimFromMocapSensors_(anthroDimensions* target)
{
    if (!target)
        return false;
    for (int i = 0; i < 6; ++i)
        if (!skinMocapEntries::isLength(mocapSensorDims[i]))
            return false;
    target->THIGH_L = mocapSensorDims[2];
    target->CALF_L = mocapSensorDims[3];
    target->BICEP_L = mocapSensorDims[0];
    target->FOREARM_L = mocapSensorDims[1];
    target->PELVIS_H = mocapSensorDims[5];
    target->TORSO_L = mocapSensorDims[4];
    target->FULL_TORSO_L = target->PELVIS_H + target->TORSO_L;

    const double legs = static_cast<double>(target->FULL_TORSO_L) + target->THIGH_L + target->CALF_L + target->FOOT_H;
    const double room = target->HT - legs;
    if (room < skinMocapEntries::kHeadAndNeckMin)
        return false;
    double headTop = 0, neck = 0, chin = 0;
    skinMocapEntries::splitHeadAndNeck(target->HT, room, &headTop, &neck);
    if (!skinMocapEntries::chinHeight(human ? human->getFigure() : nullptr, headTop, &chin))
        return false;
    target->HEAD_TOP_H = static_cast<float>(headTop);
    target->HEAD_H = static_cast<float>(chin);
    target->NECK_L = static_cast<float>(target->HT - (legs + target->HEAD_TOP_H));
    return true;
}
