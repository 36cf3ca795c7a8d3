// The smooth-skin scaling driver: measure the body, decide the targets, reshape it part by part,
// stretch the calves to the stature, and keep the result as figure properties.
#include <cmath>
#include <cstdio>
#include <string>

#include "tnAnthroQuery.h"
#include "tnAnthroScaleImp.h"
#include "tnFigure.h"
#include "tnGlobal.h"
#include "tnMeshGeometry.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSkinAnthroRatio.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"
#include "tnValue.h"

namespace skinDriver {

// Bounds the loops that pair anthroDimensionNames with the record's operator[], so a name and its
// field must share one index. Height and weight travel under their own property names.
constexpr int kBodyDimensions = 46;
// A stature within this much (cm) of its target leaves the calves alone.
constexpr float kStatureTolerance = 0.05f;

// A saved figure is outside input: only text that reads whole as a positive finite number counts,
// as with the database module's answers.
bool positiveNumber(const std::string& text, float& out)
{
    const float value = anthroAnswerValue(text.c_str());
    // Written as a negated comparison so that NaN, for which every comparison is false, is turned
    // away together with zero and negatives. On refusal out keeps its old value.
    if (!(value > 0))
        return false;
    out = value;
    return true;
}

void setTextProperty(tnFigure* figure, const char* name, const char* format, double value)
{
    // The largest float printed with "%f" takes 39 digits, a point and 6 decimals, so 64 bytes
    // hold any float the callers pass.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    figure->setProperty(name, tnValue(text));
}

tnSite* sceneSite(const char* name) { return tnscene ? tnscene->findSite(name) : nullptr; }

gVector globalPosition(tnSite* site)
{
    gVector p;
    if (site)
        site->getGlobalPosition(p);
    return p;
}

}  // namespace skinDriver

// Both arguments at -1 mean that nothing was asked for, and the figure stays untouched; a single
// -1 goes on. After that the order matters: measurement and the pelvis band need the unscaled
// body, the calf correction needs the reshaped one, and saving comes last.
bool tnSmoothSkinAnthroImp::_scaleHuman_(float stature, float weight, bool persisted)
{
    if (stature == -1.0f && weight == -1.0f)
        return false;
    anthroDimensions current{};
    _measureAnthroDimensions_(&current);

    anthroDimensions target{};
    if (persisted) {
        // Anything the figure does not carry keeps its measured value.
        target = current;
        tnFigure* figure = human->getFigure();
        for (int i = 0; i < skinDriver::kBodyDimensions; ++i) {
            float value = 0;
            std::string text;
            tnAnthroScaleImp::propertyText(figure, anthroDimensionNames[i], text);
            // Reading by index relies on _saveScalingDimAsFigProps_ having written the same names
            // in the same order.
            if (skinDriver::positiveNumber(text, value))
                target[i] = value;
        }
        target.HT = stature;
        target.WT = weight;
        scalingDimensions = target;
    } else {
        // An intermediate record: the second computation takes it together with the measured one
        // to fill the target.
        anthroDimensions alpha{};
        _computeALPHA1dimensions_(stature, weight, &alpha, current);
        _computeBETAdimensions_(stature, weight, &target, current, alpha);
        // Copied before BICEP_L is reduced below, since saving reads this member: a computed 30 is
        // saved as 30 while the arm is aimed at 27.
        scalingDimensions = target;
    }

    // The stream gathers text in memory, and its destructor appends it to the trace file when this
    // block ends, so the table is out before any part is scaled.
    if (DebugFile file = s_openAnthroDebug_()) {
        std::fputs("==================================================\n", file.get());
        std::fprintf(file.get(), "STATURE: %f  WEIGHT: %f PERSISTED: %d MOCAP: %d\n\n", stature, weight,
                     persisted ? 1 : 0, 0);
        std::fputs("Dim\t\t\t\tRequired\t\tCurrent\t\t\tRatio\n\n", file.get());
        fprintDebug(file.get(), target, current);
        std::fputs("\n\n", file.get());
    }

    // The lower-pelvis band, on the body before it changes.
    std::string hPoint = "lower_torso.h_point";
    tnSite* h = _getHumanSite_(&hPoint[0]);
    std::string buttockLevel = "buttock_level_anterior", buttock = "buttock_right";
    std::string patellaLevel = "midpatella_level_posterior_right", patella = "midpatella_right";
    std::string patellaMedial = "midpatella_level_medial_right", patellaLateral = "midpatella_level_lateral_right";
    pelvisBandNear = std::fabs(_getNearVal_(h, 1, &buttockLevel[0], &buttock[0], nullptr, nullptr));
    pelvisBandFar = std::fabs(_getFarVal_(h, 1, &patellaLevel[0], &patella[0], &patellaMedial[0], &patellaLateral[0]));
    // For a male the band is drawn in by 10 at each end: distances of 12 and 48 become 22 and 38.
    if (humanType == HUMAN_MALE) {
        pelvisBandFar -= 10;
        pelvisBandNear += 10;
    }

    // The upper arm is aimed short of its computed length; what is saved stays unreduced.
    if (!persisted)
        target.BICEP_L *= 0.9f;

    // Both branches run the parts in the same order, on the record measured at the start; nothing
    // is measured again here between parts. The last flag is true only for computed targets.
    if (humanType == HUMAN_MALE) {
        _betaHeadNeck_(current, target);
        _betaHands_(current, target);
        _betaArms_(current, target);
        _betaLegs_(current, target);
        _betaTorsoAndPelvis_(current, target, !persisted);
    } else {
        _betaHeadNeckFemale_(current, target);
        _betaHandsFemale_(current, target);
        _betaArmsFemale_(current, target);
        _betaLegsFemale_(current, target);
        _betaTorsoAndPelvisFemale_(current, target, !persisted);
    }
    // Has to follow every part, because it measures the stature they have produced together.
    _correctCalfToMatchStature_(target.HT);
    // This writes the measured stature as "height", so the line that stores the requested one must
    // stay after it.
    _saveScalingDimAsFigProps_();
    // The stature asked for, not the one measured within the calf correction's tolerance: reading
    // the figure back scales it to "height" again, and a measured value would creep on every read.
    skinDriver::setTextProperty(human->getFigure(), "height", "%f", stature);
    return true;
}

// Makes up the remaining stature error in the lower legs alone, then carries the foot meshes along
// by as much as the foot sites moved.
void tnSmoothSkinAnthroImp::_correctCalfToMatchStature_(float stature)
{
    const float d = stature - getMeasurement(MEASUREMENT(0), tnScene::cm);
    // A difference that is not finite would spoil the ratio and every vertex it reaches, so it
    // ends the correction too.
    if (!std::isfinite(d) || (d > -skinDriver::kStatureTolerance && d < skinDriver::kStatureTolerance))
        return;
    tnFigure* figure = human->getFigure();
    std::string rightFootName = "right_foot.proximal", leftFootName = "left_foot.proximal";
    std::string rightKneeName = "right_lower_leg.proximal", rightAnkleName = "right_lower_leg.distal";
    std::string leftKneeName = "left_lower_leg.proximal";
    tnSite* rightFoot = _getHumanSite_(&rightFootName[0]);
    tnSite* leftFoot = _getHumanSite_(&leftFootName[0]);
    tnSite* rightKnee = _getHumanSite_(&rightKneeName[0]);
    tnSite* leftKnee = _getHumanSite_(&leftKneeName[0]);
    tnSite* rightAnkle = _getHumanSite_(&rightAnkleName[0]);
    // Only the right leg is required, as it supplies the calf length for both sides; a missing
    // left knee just skips that calf's mesh.
    if (!rightKnee || !rightAnkle)
        return;
    const gVector rightBefore = skinDriver::globalPosition(rightFoot);
    const gVector leftBefore = skinDriver::globalPosition(leftFoot);

    const float l = std::fabs(_distance_(rightKnee, rightAnkle)[2]);
    // The whole difference goes into the calf: with a length of 40 and 2 missing, the factor is 42
    // / 40 = 1.05.
    const float ratio = skinRatio::ratio(l + d, l);
    const struct {
        tnSite* knee;
        const char* calf;
        const char* segment;
    } legs[] = {{rightKnee, "calf_right", "right_lower_leg"}, {leftKnee, "calf_left", "left_lower_leg"}};
    for (const auto& leg : legs) {
        tnMeshGeometry* calf = smoothSkin->getMeshGeometry(const_cast<char*>(leg.calf));
        if (leg.knee && calf) {
            _scaleNodes_(leg.knee, calf, 2, ratio, 2.0f, l + 10);
            _scaleLandmarks_(leg.knee, calf, 2, ratio, 2.0f, l + 10);
        }
        // The sites are scaled even when the mesh or knee is missing, and only along z, the axis
        // on which the length was taken.
        if (tnSegment* segment = figure->findSegment(leg.segment))
            _scaleSites_(segment, gVector(1, 1, ratio));
    }

    // Read only after the sites are scaled, since the offset is the difference between the two
    // global positions.
    const gVector dr = skinDriver::globalPosition(rightFoot) - rightBefore;
    const gVector dl = skinDriver::globalPosition(leftFoot) - leftBefore;
    // The offsets are differences of global positions, so they are applied in the world's frame
    // rather than a joint's.
    tnSite* world = skinDriver::sceneSite("world.base");
    const struct {
        const char* mesh;
        gVector offset;
    } feet[] = {{"foot_right", dr}, {"foot_left", dl}};
    for (const auto& foot : feet) {
        tnMeshGeometry* mesh = smoothSkin->getMeshGeometry(const_cast<char*>(foot.mesh));
        _displaceNodes_(world, mesh, foot.offset);
        _displaceLandmarks_(world, mesh, foot.offset);
    }
}

// Only the height is measured afresh; weight and body dimensions are the targets held in
// scalingDimensions, which a later persisted scaling reads back.
void tnSmoothSkinAnthroImp::_saveScalingDimAsFigProps_()
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!figure)
        return;
    anthroDimensions measured{};
    _measureAnthroDimensions_(&measured);
    skinDriver::setTextProperty(figure, "height", "%f", measured.HT);
    skinDriver::setTextProperty(figure, "weight", "%f", scalingDimensions.WT);
    figure->setProperty("ANTHRO_DATABASE", tnValue(anthroDatabase.c_str()));
    // A dimension still at -1 is stored as "-1.000000"; on reading, positiveNumber refuses it and
    // the measured value stands.
    for (int i = 0; i < skinDriver::kBodyDimensions; ++i)
        skinDriver::setTextProperty(figure, anthroDimensionNames[i], "%f", scalingDimensions[i]);
}
