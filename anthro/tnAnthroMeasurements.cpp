#include <algorithm>
#include <cstring>
#include <vector>

#include "gList.h"
#include "tnAnthroBodyShape.h"
#include "tnAnthroScaleImp.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnPosture.h"
#include "tnSegment.h"
#include "tnSite.h"

namespace {

constexpr int kMeasurementCount = 26;
constexpr const char* kSeated = "seated_erect";
constexpr const char* kSeatedFile = "seated_erect.post";
constexpr const char* kStanding = "stand_straight";

// The pose a measurement is taken in. SEATED_FIGURE stands up again through the figure's own
// pose, which leaves the controls as they are.
enum class Pose { CURRENT, SEATED, SEATED_FIGURE, REACH };

// A link (taken in the present pose), or two "segment.site" names and a scene axis.
struct MeasurementRow {
    Pose pose;
    int link;
    const char* a;
    const char* b;
    int axis;
};

using S = tnAnthroScaleImp;
const MeasurementRow kMeasurements[kMeasurementCount] = {
    {Pose::CURRENT, S::LINK_STATURE, nullptr, nullptr, 0},
    {Pose::SEATED, 0, "l5.front", "l5.back", 2},
    {Pose::CURRENT, S::LINK_ANKLE_HEIGHT, nullptr, nullptr, 0},
    {Pose::CURRENT, S::LINK_ACROMION_HEIGHT, nullptr, nullptr, 0},
    {Pose::CURRENT, S::LINK_ACROMION_FINGERTIP, nullptr, nullptr, 0},
    {Pose::CURRENT, S::LINK_BIACROMIAL_BREADTH, nullptr, nullptr, 0},
    {Pose::CURRENT, S::LINK_BIDELTOID_BREADTH, nullptr, nullptr, 0},
    {Pose::SEATED, 0, "lower_torso.butt", "right_lower_leg.knee", 2},
    {Pose::SEATED, 0, "lower_torso.proximal", "right_lower_arm.elbow", 1},
    {Pose::SEATED_FIGURE, 0, "right_lower_arm.elbow", "right_finger12.tip", 2},
    {Pose::CURRENT, S::LINK_FOOT_BREADTH, nullptr, nullptr, 0},
    {Pose::CURRENT, S::LINK_FOOT_LENGTH, nullptr, nullptr, 0},
    {Pose::CURRENT, S::LINK_HAND_BREADTH, nullptr, nullptr, 0},
    {Pose::CURRENT, S::LINK_HAND_LENGTH, nullptr, nullptr, 0},
    {Pose::CURRENT, S::LINK_HEAD_BREADTH, nullptr, nullptr, 0},
    {Pose::CURRENT, S::LINK_HEAD_HEIGHT, nullptr, nullptr, 0},
    {Pose::CURRENT, S::LINK_HEAD_LENGTH, nullptr, nullptr, 0},
    {Pose::CURRENT, S::LINK_HIP_BREADTH, nullptr, nullptr, 0},
    {Pose::CURRENT, S::LINK_INTERPUPIL_DISTANCE, nullptr, nullptr, 0},
    {Pose::SEATED_FIGURE, 0, "right_upper_arm.acromion", "right_lower_arm.elbow", 1},
    {Pose::SEATED, 0, "lower_torso.proximal", "right_clavicle.acromion", 1},
    {Pose::SEATED, 0, "right_eyeball.sight", "lower_torso.proximal", 1},
    {Pose::SEATED, 0, "bottom_head.top", "lower_torso.proximal", 1},
    {Pose::SEATED, 0, "right_foot.normal", "right_upper_leg.knee", 1},
    {Pose::SEATED, 0, "right_upper_leg.front", "right_upper_leg.back", 1},
    {Pose::REACH, 0, "t10.back", "right_thumb2.tip", 2},
};

bool hasPosture(tnFigure* figure, const char* name)
{
    for (tnPosture* posture : gList::snapshot<tnPosture>(figure->getPostures()))
        if (posture->getName() && std::strcmp(posture->getName(), name) == 0)
            return true;
    return false;
}

}  // namespace

// The seated and reach poses stand the body up again, or put the joints back where they were when
// the figure has no standing posture.
float tnAnthroScaleImp::getMeasurementCM(MEASUREMENT m)
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (m < 0 || m >= kMeasurementCount || !figure)
        return -1.0f;
    const MeasurementRow& row = kMeasurements[m];
    if (row.pose == Pose::CURRENT)
        return getLinkMeasurement(static_cast<LINK>(row.link));
    std::vector<float> before = saveJoints();
    if (row.pose == Pose::REACH)
        thumbtipReachPose();
    else
        poseSeatedErect();
    const float cm = hasPosture(figure, kSeated) ? humanSiteDistance(row.a, row.b, row.axis) : -1.0f;
    if (row.pose == Pose::SEATED_FIGURE && hasPosture(figure, kStanding))
        figure->pose(kStanding);
    else
        standStraight(before);
    return cm;
}

// Without the figure's posture or a file found for it the body is left as it is: an empty posture
// added in its place would pose nothing.
void tnAnthroScaleImp::poseSeatedErect()
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure)
        return;
    if (hasPosture(figure, kSeated)) {
        m_human->poseBody(kSeated);
        return;
    }
    auto* imp = dynamic_cast<tnFigureImp*>(figure);
    char found[TN_PATH_MAX];
    if (findfile(found, kSeatedFile, imp ? imp->getFilePath() : nullptr))
        m_human->poseFromFile(kSeated, kSeatedFile);
}

void tnAnthroScaleImp::lockMeasurement(MEASUREMENT m)
{
    if (!isMeasurementLocked(m))
        m_locked.push_back(m);
}

void tnAnthroScaleImp::unlockMeasurement(MEASUREMENT m)
{
    m_locked.erase(std::remove(m_locked.begin(), m_locked.end(), m), m_locked.end());
}

void tnAnthroScaleImp::getLockedMeasurementsList(std::vector<MEASUREMENT>& out)
{
    out.insert(out.end(), m_locked.begin(), m_locked.end());
}

bool tnAnthroScaleImp::isMeasurementLocked(MEASUREMENT m)
{
    return std::find(m_locked.begin(), m_locked.end(), m) != m_locked.end();
}

tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::scaleMeasurement(MEASUREMENT m, float value, bool lock, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!placeable(m_human, __func__))
        return ANTHRO_INVALID_VALUE;
    if (!validateScaleValue(m, value))
        return ANTHRO_INVALID_VALUE;
    storeAnchorSite(anchor);
    {
        ScalingFrame frame(*this);
        // A target the check allowed but the scaler then misses is not reported.
        scaleMeasurementCM(m, value, false);
        if (lock)
            lockMeasurement(m);
        else
            unlockMeasurement(m);
    }
    restoreAnchorSite();
    return going(m_human) ? ANTHRO_INVALID_VALUE : ANTHRO_OK;
}

bool tnAnthroScaleImp::validateScaleValue(MEASUREMENT m, float value)
{
    tnDeferredDestruction deferred;
    if (!placeable(m_human, __func__))
        return false;
    return scaleMeasurementCM(m, value, true);
}

// A target beyond kLargest is refused with the small ones: no body of floats reaches it.
bool tnAnthroScaleImp::scaleMeasurementCM(MEASUREMENT m, float value, bool checkOnly)
{
    using Scaler = bool (tnAnthroScaleImp::*)(float, bool);
    static const Scaler scalers[kMeasurementCount] = {
        &S::scaleStature, &S::scaleAbdominalDepth, &S::scaleAnkleHeight,
        &S::scaleAcromionHeight, &S::scaleArmLength, &S::scaleBiacromialBreadth,
        &S::scaleBideltoidBreadth, &S::scaleButtockKneeLength, &S::scaleElbowRestHeight,
        &S::scaleElbowFingertipLength, &S::scaleFootBreadth, &S::scaleFootLength,
        &S::scaleHandBreadth, &S::scaleHandLength, &S::scaleHeadBreadth,
        &S::scaleHeadHeight, &S::scaleHeadLength, &S::scaleHipBreadth,
        &S::scaleInterpupilDistance, &S::scaleShoulderElbowLength, &S::scaleSittingAcromialHeight,
        &S::scaleSittingEyeHeight, &S::scaleSittingHeight, &S::scaleSitKneeHeight,
        &S::scaleThighClearance, &S::scaleThumbtipReachLength,
    };
    const double cm = value * distanceFactor(m_distUnits);
    if (isMeasurementLocked(m) || !(cm > 1.0 && withinLargest(cm)))
        return false;
    ScalingFrame frame(*this);
    if (m < 0 || m >= kMeasurementCount)
        return true;
    // A question leaves the masses alone: recomputed here they would replace the ones the body has
    // (from a file, a copy, or its surfaces; all 0 without a "weight") though nothing changed.
    if (checkOnly) {
        tnAnthroBodyShape shape(m_human->getFigure());
        const bool possible = (this->*scalers[m])(static_cast<float>(cm), true);
        shape.restore();
        return possible;
    }
    const bool reached = (this->*scalers[m])(static_cast<float>(cm), false);
    if (reached)
        computeAndUpdateSegmentsMass();
    return reached;
}
