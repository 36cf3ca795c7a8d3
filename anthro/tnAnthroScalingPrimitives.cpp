/*
 * Brings single body measurements to a target by scaling parts step by step, and spreads a change
 * of height over chains of body pieces. The delta methods hand converge a measure and a scaling
 * step, and it repeats them until the two agree. The height methods take a change in cm and a
 * checkOnly flag: with it they only answer whether locks and least sizes allow the change, without
 * it they make it. A method that splits a change over others asks all of them first, then applies
 * one share, measures again and gives the remainder to the last piece.
 */
#include <cmath>

#include "tnAnthroScaleImp.h"
#include "tnFigure.h"
#include "tnJoint.h"
#include "tnSegment.h"

namespace {

// Bounds the loop for a measure that never comes within tolerance, for instance because the scaled
// part hardly affects it.
constexpr int kMaxPasses = 100;
// Smallest pieces of the body chains, in cm.
constexpr float kLeastPiece = 1.0f;
// The size tests are strict, so a head or neck of exactly 3 cm is still allowed.
constexpr float kLeastHeadOrNeck = 3.0f;
constexpr float kLeastTorso = 5.0f;

const char* const kThumbSegments[] = {"left_thumb0", "left_thumb1", "left_thumb2",
                                      "right_thumb0", "right_thumb1", "right_thumb2"};

// Sets one DOF of the named joint through its limits; a missing joint or DOF is left alone.
void setJointDOF(tnFigure* figure, const char* name, int dof, float value)
{
    tnJoint* joint = figure ? figure->findJoint(name) : nullptr;
    const int n = joint ? joint->getNDOFs() : 0;
    if (dof >= n)
        return;
    // setAngles takes the whole set, so the current angles are read first and only one is
    // replaced; the other DOFs keep their values.
    std::vector<float> values(static_cast<size_t>(n));
    joint->getAngles(values.data(), 0);
    values[static_cast<size_t>(dof)] = value;
    joint->setAngles(values.data(), 0);
}

}  // namespace

// Measures once for the starting value; the overload below suits a caller that already has it.
void tnAnthroScaleImp::converge(float target, const std::function<float()>& measure,
                                const std::function<bool(float)>& step)
{
    converge(target, measure(), measure, step);
}

void tnAnthroScaleImp::converge(float target, float current, const std::function<float()>& measure,
                                const std::function<bool(float)>& step)
{
    for (int pass = 0; pass < kMaxPasses && std::fabs(target - current) > kTolerance; ++pass) {
        // The ratio is applied to the part but worked out from the whole measure, so several
        // passes may be needed. Target 50 over a scaled 20 and a fixed 20: ratio 1.25 makes 25 and
        // a measure of 45, then 1.11 makes 27.8 and 47.8, and so on.
        const float ratio = target / current;
        // Stops on a measure or target that is not positive, such as the -1 of a failed
        // measurement, on an infinite ratio and on a refused step. Passes already made stay in
        // effect.
        if (!(current > 0) || !(ratio > 0) || !std::isfinite(ratio) || !step(ratio))
            return;
        current = measure();
    }
}

void tnAnthroScaleImp::deltaAlong(BODY_PART part, unsigned int axis, float target,
                                  const std::function<float()>& measure)
{
    if (axis > 2)
        return;
    converge(target, measure, [&](float ratio) {
        // The other two axes keep factor 1, so only the wanted dimension is scaled.
        gVector s(1.0f, 1.0f, 1.0f);
        s[static_cast<int>(axis)] = ratio;
        return bodyPartScale(part, s) == ANTHRO_OK;
    });
}

void tnAnthroScaleImp::deltaDimension(BODY_PART part, unsigned int axis, float target, MEASUREMENT m)
{
    deltaAlong(part, axis, target, [&] { return getMeasurementCM(m); });
}

void tnAnthroScaleImp::deltaDimension(BODY_PART part, unsigned int axis, float target, LINK link)
{
    deltaAlong(part, axis, target, [&] { return getLinkMeasurement(link); });
}

// Which axis means length depends on the part: it is 2 for the arm and leg segments here, while
// the hand's length and the torso's height lie on axis 1. The foot's axis 2 is the ankle height.
void tnAnthroScaleImp::deltaThighDepth(float target, MEASUREMENT m) { deltaDimension(PART_UPPER_LEG, 0, target, m); }
void tnAnthroScaleImp::deltaForearmLength(float target, MEASUREMENT m) { deltaDimension(PART_LOWER_ARM, 2, target, m); }
void tnAnthroScaleImp::deltaBicepLength(float target, MEASUREMENT m) { deltaDimension(PART_UPPER_ARM, 2, target, m); }
void tnAnthroScaleImp::deltaAnkleHeight(float target, MEASUREMENT m) { deltaDimension(PART_FOOT, 2, target, m); }
void tnAnthroScaleImp::deltaCalfLength(float target, MEASUREMENT m) { deltaDimension(PART_LOWER_LEG, 2, target, m); }
void tnAnthroScaleImp::deltaThighLength(float target, MEASUREMENT m) { deltaDimension(PART_UPPER_LEG, 2, target, m); }

void tnAnthroScaleImp::deltaElbowRestHeight(float target, MEASUREMENT)
{
    const float rest = getMeasurementCM(MEAS_ELBOW_REST_HEIGHT);
    // An elbow that cannot be measured gives no rise to take up.
    if (!(rest > 0))
        return;
    // A higher elbow means a shorter upper arm, hence the minus: resting at 22 with target 24, an
    // upper arm of 30 gets the target 28.
    deltaDimension(PART_UPPER_ARM, 2, getLinkMeasurement(LINK_UPPER_ARM_LENGTH) - (target - rest),
                   LINK_UPPER_ARM_LENGTH);
}

void tnAnthroScaleImp::deltaElbowFingertip(float target, MEASUREMENT m)
{
    // The difference and the old lengths are taken before anything is scaled, because the hand's
    // share depends on them.
    const float d = target - getMeasurementCM(m);
    const float hand = getMeasurementCM(MEAS_HAND_LENGTH);
    const float elbowFingertip = getMeasurementCM(MEAS_ELBOW_FINGERTIP_LENGTH);
    // The hand takes its proportion of the change: for 48 to 50 with a hand of 19 it goes to 19 +
    // 2 * 19 / 48 = 19.79. A locked hand is left out.
    if (!isMeasurementLocked(MEAS_HAND_LENGTH) && elbowFingertip > 0)
        deltaDimension(PART_HAND, 1, hand + d * (hand / elbowFingertip), MEAS_HAND_LENGTH);
    // Measures the full length again, so the forearm takes whatever the hand did not.
    deltaDimension(PART_LOWER_ARM, 2, target, m);
}

void tnAnthroScaleImp::deltaForearmFingertip(float target, MEASUREMENT m)
{
    const float d = target - getMeasurementCM(m);
    const float hand = getMeasurementCM(MEAS_HAND_LENGTH);
    const float forearm = getLinkMeasurement(LINK_LOWER_ARM_LENGTH);
    // The share is worked out against hand plus forearm link, not against the measurement being
    // changed.
    if (!isMeasurementLocked(MEAS_HAND_LENGTH) && hand + forearm > 0)
        deltaDimension(PART_HAND, 1, hand + d * (hand / (hand + forearm)), MEAS_HAND_LENGTH);
    deltaDimension(PART_LOWER_ARM, 2, target, m);
}

void tnAnthroScaleImp::deltaBicepForearmFingertip(float target, MEASUREMENT m)
{
    const float d = target - getMeasurementCM(m);
    const float hand = getMeasurementCM(MEAS_HAND_LENGTH);
    const float forearm = getLinkMeasurement(LINK_LOWER_ARM_LENGTH);
    const float upperArm = getLinkMeasurement(LINK_UPPER_ARM_LENGTH);
    float forearmTarget;
    if (isMeasurementLocked(MEAS_HAND_LENGTH)) {
        forearmTarget = forearm + d * (forearm / (forearm + upperArm));
    } else {
        // A change of 6 over upper arm 30, forearm 25 and hand 20 gives the hand 1.6 and the
        // forearm 2. The upper arm comes last and is driven by the whole measurement, so it takes
        // the remaining 2.4 and any error of the other two.
        const float sum = upperArm + forearm + hand;
        deltaDimension(PART_HAND, 1, hand + d * (hand / sum), MEAS_HAND_LENGTH);
        forearmTarget = forearm + d * (forearm / sum);
    }
    deltaDimension(PART_LOWER_ARM, 2, forearmTarget, LINK_LOWER_ARM_LENGTH);
    deltaDimension(PART_UPPER_ARM, 2, target, m);
}

void tnAnthroScaleImp::deltaArmBreadth(float target, MEASUREMENT m)
{
    converge(target, [&] { return getMeasurementCM(m); }, [&](float r) {
        // One ratio widens all three parts; it goes on axis 2 for the hand, whose axis 1 is its
        // length. A refusal ends the attempt, but parts already scaled in that pass keep their new
        // breadth.
        return bodyPartScale(PART_UPPER_ARM, gVector(1.0f, r, 1.0f)) == ANTHRO_OK &&
               bodyPartScale(PART_LOWER_ARM, gVector(1.0f, r, 1.0f)) == ANTHRO_OK &&
               bodyPartScale(PART_HAND, gVector(1.0f, 1.0f, r)) == ANTHRO_OK;
    });
}

bool tnAnthroScaleImp::thighLength(float change, bool checkOnly)
{
    if (isMeasurementLocked(MEAS_BUTTOCK_KNEE_LENGTH))
        return false;
    const float thigh = getLinkMeasurement(LINK_HIP_TO_KNEE) + change;
    // The least size is tested only in this mode, so a caller must ask with checkOnly before it
    // applies a change.
    if (checkOnly)
        return !(thigh < kLeastPiece);
    deltaDimension(PART_UPPER_LEG, 2, thigh, LINK_HIP_TO_KNEE);
    return true;
}

bool tnAnthroScaleImp::calfAnkleHeight(float change, bool checkOnly)
{
    if (isMeasurementLocked(MEAS_SITTING_KNEE_HEIGHT))
        return false;
    const float ankle = getLinkMeasurement(LINK_ANKLE_HEIGHT);
    const float calf = getLinkMeasurement(LINK_KNEE_TO_ANKLE);
    // With the ankle locked the calf takes all of it, and it must stay at least 1 cm longer than
    // the knee depth. Unlike the least sizes below, this is tested in both modes.
    if (isMeasurementLocked(MEAS_ANKLE_HEIGHT)) {
        const float newCalf = calf + change;
        if (kLeastPiece + getLinkMeasurement(LINK_KNEE_DEPTH) > newCalf)
            return false;
        if (!checkOnly)
            deltaDimension(PART_LOWER_LEG, 2, newCalf, LINK_KNEE_TO_ANKLE);
        return true;
    }
    // Split in proportion: ankle 8 and calf 40 with a change of 6 become 9 and 45.
    const float newAnkle = ankle + change * ankle / (ankle + calf);
    const float rest = calf + ankle + change - newAnkle;
    if (checkOnly)
        return !(newAnkle < kLeastPiece || rest < kLeastPiece);
    deltaDimension(PART_FOOT, 2, newAnkle, MEAS_ANKLE_HEIGHT);
    // Uses the ankle as it now measures: if the foot stopped at 8.8 instead of 9, the calf goes to
    // 45.2 and the sum is still 54.
    deltaDimension(PART_LOWER_LEG, 2, calf + ankle + change - getLinkMeasurement(LINK_ANKLE_HEIGHT),
                   LINK_KNEE_TO_ANKLE);
    return true;
}

bool tnAnthroScaleImp::thighCalfAnkleHeight(float change, bool checkOnly)
{
    const bool thighKept = isMeasurementLocked(MEAS_BUTTOCK_KNEE_LENGTH);
    const bool calfKept = isMeasurementLocked(MEAS_SITTING_KNEE_HEIGHT);
    if (thighKept && calfKept)
        return false;
    auto legs = [&] {
        return getLinkMeasurement(LINK_HIP_TO_KNEE) + getLinkMeasurement(LINK_KNEE_TO_ANKLE) +
               getLinkMeasurement(LINK_ANKLE_HEIGHT);
    };
    const float sum = legs();
    if (thighKept || calfKept) {
        // With one of the two locked, the other takes the whole change; it is asked first and
        // applied only if it agrees.
        auto piece = [&](float c, bool k) { return thighKept ? calfAnkleHeight(c, k) : thighLength(c, k); };
        if (!piece(change, true))
            return false;
        if (!checkOnly)
            piece(change, false);
        return true;
    }
    // Thigh 42 out of a sum of 90 takes 4.2 of a change of 9, and calf with ankle get 4.8. Both
    // must agree before either is changed.
    const float thighShare = change * getLinkMeasurement(LINK_HIP_TO_KNEE) / sum;
    if (!thighLength(thighShare, true) || !calfAnkleHeight(change - thighShare, true))
        return false;
    if (checkOnly)
        return true;
    thighLength(thighShare, false);
    // What is still lacking after the thigh: had it gained only 4, the legs would measure 94 and 9
    // + 90 - 94 = 5 would be left.
    calfAnkleHeight(change + sum - legs(), false);
    return true;
}

bool tnAnthroScaleImp::torsoPelvisHeight(LINK torso, float change, bool checkOnly)
{
    if (isMeasurementLocked(MEAS_SITTING_EYE_HEIGHT) || isMeasurementLocked(MEAS_SITTING_ACROMIAL_HEIGHT) ||
        isMeasurementLocked(MEAS_SITTING_HEIGHT))
        return false;
    // Changing the torso moves the elbow against the seat, and only the upper arm can make up for
    // it. A lock on any length that includes the upper arm therefore rules the change out.
    const bool elbowKept = isMeasurementLocked(MEAS_ELBOW_REST_HEIGHT);
    if (elbowKept && (isMeasurementLocked(MEAS_ARM_LENGTH) || isMeasurementLocked(MEAS_SHOULDER_ELBOW_LENGTH) ||
                      isMeasurementLocked(MEAS_THUMBTIP_REACH_LENGTH)))
        return false;
    const float a = getLinkMeasurement(torso);
    const float p = getLinkMeasurement(LINK_PELVIS_TO_HIP);
    // Torso 50 and pelvis 10 with a change of 6 become 55 and 11; the torso needs at least 5 cm
    // and the pelvis 1.
    const float newTorso = a + change * a / (a + p);
    const float newPelvis = p + change * p / (a + p);
    if (checkOnly)
        return !(newTorso < kLeastTorso || newPelvis < kLeastPiece);
    // Only a kept elbow needs the seated measure before the change.
    const float rest = elbowKept ? getMeasurementCM(MEAS_ELBOW_REST_HEIGHT) : 0.0f;
    deltaDimension(PART_PELVIS, 2, newPelvis, LINK_PELVIS_TO_HIP);
    // The pelvis is measured again and the torso takes the rest, so the sum comes out at a + p +
    // change.
    deltaDimension(PART_TORSO, 1, a + p + change - getLinkMeasurement(LINK_PELVIS_TO_HIP), torso);
    // Brings the elbow back to its earlier rest height: if it rose from 22 to 26, the upper arm
    // goes from 30 to 30 - (22 - 26) = 34.
    if (elbowKept)
        deltaDimension(PART_UPPER_ARM, 2,
                       getLinkMeasurement(LINK_SHOULDER_ELBOW_LENGTH) -
                           (rest - getMeasurementCM(MEAS_ELBOW_REST_HEIGHT)),
                       LINK_SHOULDER_ELBOW_LENGTH);
    return true;
}

// This and neckTorsoPelvisHeight differ only in the link that marks the top of the torso, the
// acromion or the neck.
bool tnAnthroScaleImp::acroTorsoPelvisHeight(float change, bool checkOnly)
{
    return torsoPelvisHeight(LINK_ACROMION_TO_PELVIS, change, checkOnly);
}

bool tnAnthroScaleImp::neckTorsoPelvisHeight(float change, bool checkOnly)
{
    return torsoPelvisHeight(LINK_NECK_TO_PELVIS, change, checkOnly);
}

bool tnAnthroScaleImp::heightAbovePelvis(LINK torso, float change, bool checkOnly)
{
    const bool sittingKept = isMeasurementLocked(MEAS_SITTING_EYE_HEIGHT) ||
                             isMeasurementLocked(MEAS_SITTING_ACROMIAL_HEIGHT) ||
                             isMeasurementLocked(MEAS_SITTING_HEIGHT);
    const bool thighKept = isMeasurementLocked(MEAS_BUTTOCK_KNEE_LENGTH);
    const bool calfKept = isMeasurementLocked(MEAS_SITTING_KNEE_HEIGHT);
    if (sittingKept && thighKept && calfKept)
        return false;
    if (isMeasurementLocked(MEAS_ELBOW_REST_HEIGHT) && thighKept && calfKept &&
        (isMeasurementLocked(MEAS_ARM_LENGTH) || isMeasurementLocked(MEAS_SHOULDER_ELBOW_LENGTH) ||
         isMeasurementLocked(MEAS_THUMBTIP_REACH_LENGTH)))
        return false;
    // Locked sitting measures rule out torso and pelvis, so the legs carry the whole change.
    if (sittingKept)
        return thighCalfAnkleHeight(change, checkOnly);
    if (thighKept && calfKept)
        return torsoPelvisHeight(torso, change, checkOnly);
    // The upper share goes to torso and pelvis, the rest to the leg pieces that may change; the
    // leg pieces take what the re-measured sum still lacks.
    auto upper = [&] { return getLinkMeasurement(torso) + getLinkMeasurement(LINK_PELVIS_TO_HIP); };
    auto lower = [&] {
        // Counts only the leg pieces that may change, so that the proportion below leaves locked
        // ones out.
        float sum = 0.0f;
        if (!thighKept)
            sum += getLinkMeasurement(LINK_HIP_TO_KNEE);
        if (!calfKept)
            sum += getLinkMeasurement(LINK_KNEE_TO_ANKLE) + getLinkMeasurement(LINK_ANKLE_HEIGHT);
        return sum;
    };
    // Both legs locked has been dealt with above, so a kept thigh means the calf is free, and the
    // other way round.
    auto legs = [&](float c, bool k) {
        if (thighKept)
            return calfAnkleHeight(c, k);
        if (calfKept)
            return thighLength(c, k);
        return thighCalfAnkleHeight(c, k);
    };
    const float sum = upper() + lower();
    // Torso and pelvis of 60 and free leg pieces of 90 share a change of 15 as 6 and 9. Both sides
    // are asked before anything is scaled.
    const float share = change * upper() / sum;
    if (!torsoPelvisHeight(torso, share, true) || !legs(change - share, true))
        return false;
    if (checkOnly)
        return true;
    if (calfKept) {
        // The thigh first; torso and pelvis take the rest.
        legs(change - share, false);
        torsoPelvisHeight(torso, sum + change - upper() - lower(), false);
    } else {
        torsoPelvisHeight(torso, share, false);
        // Old sum plus change minus the present sum is what is still lacking, so an error in the
        // first step goes to the second.
        legs(sum + change - upper() - lower(), false);
    }
    return true;
}

bool tnAnthroScaleImp::acromionHeight(float change, bool checkOnly)
{
    return heightAbovePelvis(LINK_ACROMION_TO_PELVIS, change, checkOnly);
}

bool tnAnthroScaleImp::neckHeight(float change, bool checkOnly)
{
    return heightAbovePelvis(LINK_NECK_TO_PELVIS, change, checkOnly);
}

bool tnAnthroScaleImp::headAndNeckHeight(float change, bool checkOnly)
{
    const float head = getLinkMeasurement(LINK_NECK_TO_HEAD_TOP);
    const float neck = getLinkMeasurement(LINK_NECK_LENGTH);
    if (isMeasurementLocked(MEAS_SITTING_HEIGHT) || isMeasurementLocked(MEAS_SITTING_EYE_HEIGHT))
        return false;
    // A locked head height leaves the whole change to the neck.
    if (isMeasurementLocked(MEAS_HEAD_HEIGHT)) {
        if (checkOnly)
            return !(neck + change < kLeastHeadOrNeck);
        deltaDimension(PART_NECK, 2, neck + change, LINK_NECK_LENGTH);
        return true;
    }
    // Head 24 and neck 8 with a change of 4 become 27 and 9.
    const float newHead = head + change * head / (head + neck);
    const float newNeck = neck + change * neck / (head + neck);
    if (checkOnly)
        return !(newNeck < kLeastHeadOrNeck || newHead < kLeastHeadOrNeck);
    deltaDimension(PART_HEAD, 2, newHead, LINK_NECK_TO_HEAD_TOP);
    // The neck's target comes from the head as it now measures, which keeps the sum of both exact.
    deltaDimension(PART_NECK, 2, head + neck + change - getLinkMeasurement(LINK_NECK_TO_HEAD_TOP), LINK_NECK_LENGTH);
    return true;
}

void tnAnthroScaleImp::thumbtipReachPose()
{
    // The whole-body pose comes first, so that the three joints set after it keep their values.
    poseSeatedErect();
    tnFigure* figure = m_human->getFigure();
    setJointDOF(figure, "right_shoulder", 2, 1.5707964f);
    setJointDOF(figure, "right_elbow", 0, 0.0f);
    setJointDOF(figure, "rthumb0", 0, 0.6981317f);
}

float tnAnthroScaleImp::thumbReach()
{
    // Only the right thumb is measured, along axis 2; a site that is not found gives -1, which
    // thumbLength treats as not measurable.
    return humanSiteDistance("right_thumb0.base0", "right_thumb2.tip", 2);
}

bool tnAnthroScaleImp::thumbLength(float change, bool checkOnly)
{
    // Saved before the pose below moves the joints, since even a mere check has to pose the body
    // to measure it.
    std::vector<float> saved = saveJoints();
    thumbtipReachPose();
    const float thumb = thumbReach();
    tnFigure* figure = m_human->getFigure();
    std::vector<tnSegment*> segments;
    for (const char* name : kThumbSegments)
        if (tnSegment* segment = figure->findSegment(name))
            segments.push_back(segment);
    // Both thumbs change alike or not at all: without all six segments or a measurable thumb the
    // change cannot be made, in either mode.
    const bool measurable = segments.size() == 6 && thumb > 0;
    // As elsewhere, the least size counts only when checking; an applied change relies on an
    // earlier check.
    const bool possible = measurable && (!checkOnly || !(change + thumb < kLeastPiece));
    if (measurable && !checkOnly)
        converge(thumb + change, [&] { return thumbReach(); }, [&](float r) {
            // The ratio from the right thumb goes to all six segments, so both sides change by the
            // same factor.
            gVector s(1.0f, r, 1.0f);
            for (tnSegment* segment : segments)
                segment->applyScale(s, 0);
            figure->setModified(1);
            return true;
        });
    // Runs in both modes and also when nothing could be measured, because the body was posed
    // either way.
    standStraight(saved);
    return possible;
}

std::vector<float> tnAnthroScaleImp::saveJoints()
{
    std::vector<float> values(static_cast<size_t>(jointSnapshotSize()) + 1);
    // The call with count 0 fills the buffer and tells how many values there are; the one with n
    // hands them back, so that saving leaves the pose as it was. The result is cut to n values.
    const int n = resetFigureJoints(values.data(), 0);
    if (n > 0)
        resetFigureJoints(values.data(), n);
    values.resize(static_cast<size_t>(n));
    return values;
}

void tnAnthroScaleImp::standStraight(std::vector<float>& saved)
{
    // The saved joints are only the fallback for when the named pose cannot be taken, so the body
    // normally ends up standing straight and not in its earlier pose.
    if (!m_human->poseBody("stand_straight") && !saved.empty())
        resetFigureJoints(saved.data(), static_cast<int>(saved.size()));
}
