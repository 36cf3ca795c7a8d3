/*
 * Changes one body measurement to a target in cm while the locked measurements keep their values.
 * With checkOnly set, a scale method answers whether the target can be met and leaves the body at
 * its old size, in some cases by making the change and undoing it; without it, the method changes
 * the body and lets other parts make up for what a lock forbids. Several range tests run only in
 * the check, so a caller asks first and changes afterwards. Kept values are read before the first
 * change, and the part scaled last is driven against the kept or target measurement itself, which
 * absorbs the rounding of the steps before.
 */
#include <functional>
#include <utility>
#include <vector>

#include "tnAnthroScaleImp.h"

namespace {

using S = tnAnthroScaleImp;

// The part of a stature change that goes to head and neck together. For 10 cm that is 0.8 cm, and
// the other 9.2 cm go through neckHeight().
constexpr float kHeadAndNeckShare = 0.08f;
constexpr float kLeastHeadHeight = 5.0f;
// The least sitting acromial height. For the sitting eye height and sitting height it is what must
// remain below the neck and head lengths.
constexpr float kLeastSittingHeight = 5.0f;

// Locks a measurement that was free for its own lifetime, so that a make-up operation does not
// undo the change; a measurement the caller locked stays locked.
class TemporaryLock {
public:
    // Whether the lock is this object's own is settled before it locks, so a measurement the
    // caller had locked is neither locked again nor unlocked at the end.
    TemporaryLock(S& scaler, S::MEASUREMENT m) : m_scaler(scaler), m_measurement(m), m_mine(!scaler.isMeasurementLocked(m))
    {
        if (m_mine)
            m_scaler.lockMeasurement(m);
    }
    ~TemporaryLock() { release(); }
    // A copy would unlock the same measurement a second time, perhaps while the first object still
    // relies on the lock.
    TemporaryLock(const TemporaryLock&) = delete;
    TemporaryLock& operator=(const TemporaryLock&) = delete;
    void release()
    {
        if (m_mine)
            m_scaler.unlockMeasurement(m_measurement);
        // Cleared so that the destructor does nothing after an early release, as in the undo of
        // scaleHeadHeight().
        m_mine = false;
    }

private:
    S& m_scaler;
    S::MEASUREMENT m_measurement;
    bool m_mine;
};

// Runs its action when it goes.
class AtExit {
public:
    explicit AtExit(std::function<void()> action) : m_action(std::move(action)) {}
    // The action runs on whichever return leaves the scope. What it captures by reference must be
    // declared before this object, so that it is still alive then.
    ~AtExit() { m_action(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    std::function<void()> m_action;
};

}  // namespace

// A change d of height low in the body that a locked acromion height, or else a locked stature,
// must not feel: asked first, then made up by the chains above, with `held` locked meanwhile.
class tnAnthroScaleImp::HeightKeeper {
public:
    // `stature` is the height before the change and `d` the change to come. A locked acromion
    // height takes precedence: the stature is looked after here only when the acromion is free.
    HeightKeeper(S& scaler, S::MEASUREMENT held, float stature, float d)
        : m_scaler(scaler), m_held(held), m_stature(stature), m_d(d),
          m_acromion(scaler.isMeasurementLocked(S::MEAS_ACROMION_HEIGHT)),
          m_statureKept(!m_acromion && scaler.isMeasurementLocked(S::MEAS_STATURE))
    {
    }
    // Must be asked before the body changes, which is why the stature is tested at its value less
    // d. With a stature of 175 and d of 2 it asks for 173, whereas makeUp() later asks for 175 on
    // a body that has grown to about 177.
    bool possible()
    {
        // Without this lock the chains could meet the request by changing the very measurement
        // being scaled.
        TemporaryLock lock(m_scaler, m_held);
        if (m_acromion)
            return m_scaler.acromionHeight(-m_d, true);
        return !m_statureKept || m_scaler.scaleStature(m_stature - m_d, true);
    }
    void makeUp()
    {
        TemporaryLock lock(m_scaler, m_held);
        if (m_acromion)
            m_scaler.acromionHeight(-m_d, false);
        else if (m_statureKept)
            m_scaler.scaleStature(m_stature, false);
    }

private:
    S& m_scaler;
    S::MEASUREMENT m_held;
    float m_stature, m_d;
    bool m_acromion, m_statureKept;
};

// A locked acromion height leaves only the head and neck to change. Otherwise the change is split
// by kHeadAndNeckShare, and if one of the two ways cannot take its part, the other is asked for
// the whole.
bool tnAnthroScaleImp::scaleStature(float target, bool checkOnly)
{
    const float d = target - getMeasurementCM(MEAS_STATURE);
    if (isMeasurementLocked(MEAS_ACROMION_HEIGHT))
        return headAndNeckHeight(d, checkOnly);
    const float share = kHeadAndNeckShare * d;
    if (!headAndNeckHeight(share, true))
        return neckHeight(d, checkOnly);
    if (!neckHeight(d - share, true))
        return headAndNeckHeight(d, checkOnly);
    if (checkOnly)
        return true;
    headAndNeckHeight(share, false);
    // The rest is measured again instead of using d - share, so a miss of the first step within
    // its tolerance is made up here.
    neckHeight(target - getMeasurementCM(MEAS_STATURE), false);
    return true;
}

// The thumb-tip reach is measured from the back, so a deeper trunk carries the arm forward; half
// the change is counted. For a depth from 22 to 26 and a reach of 80, the arm must be able to
// shrink to a reach of 78 on the unchanged body.
bool tnAnthroScaleImp::scaleAbdominalDepth(float target, bool checkOnly)
{
    const bool reachKept = isMeasurementLocked(MEAS_THUMBTIP_REACH_LENGTH);
    if (!reachKept && checkOnly)
        return true;
    const float reach = reachKept ? getMeasurementCM(MEAS_THUMBTIP_REACH_LENGTH) : 0.0f;
    const float d = target - getMeasurementCM(MEAS_ABDOMINAL_DEPTH);
    if (reachKept && !scaleThumbtipReachLength(reach - d / 2, true))
        return false;
    if (checkOnly)
        return true;
    deltaDimension(PART_TORSO, 2, target, MEAS_ABDOMINAL_DEPTH);
    // The trunk has already moved the reach, so the arm is driven to the old value itself and not
    // to reach - d / 2.
    if (reachKept)
        scaleThumbtipReachLength(reach, false);
    return true;
}

bool tnAnthroScaleImp::scaleAnkleHeight(float target, bool checkOnly)
{
    const float d = target - getMeasurementCM(MEAS_ANKLE_HEIGHT);
    if (isMeasurementLocked(MEAS_SITTING_KNEE_HEIGHT)) {
        // The calf gives back what the foot gains.
        const float knee = getMeasurementCM(MEAS_SITTING_KNEE_HEIGHT);
        // At least 1 cm must be left for the calf. A knee height of 50, knee depth of 6 and ankle
        // target of 10 leave 34.
        if (knee - target - getLinkMeasurement(LINK_KNEE_DEPTH) < 1.0f)
            return false;
        if (!checkOnly) {
            deltaAnkleHeight(target, MEAS_ANKLE_HEIGHT);
            // Must follow the ankle change: the calf is scaled until the sitting knee height is
            // back at its old value.
            deltaCalfLength(knee, MEAS_SITTING_KNEE_HEIGHT);
        }
        return true;
    }
    const bool acromionKept = isMeasurementLocked(MEAS_ACROMION_HEIGHT);
    if (!acromionKept && !isMeasurementLocked(MEAS_STATURE)) {
        if (!checkOnly)
            deltaAnkleHeight(target, MEAS_ANKLE_HEIGHT);
        return true;
    }
    const MEASUREMENT kept = acromionKept ? MEAS_ACROMION_HEIGHT : MEAS_STATURE;
    const float before = getMeasurementCM(kept);
    // Keeps the chains that restore the acromion height or stature from taking the change back out
    // of the ankle.
    TemporaryLock lock(*this, MEAS_ANKLE_HEIGHT);
    // Asked while the ankle is still at its old height, so the request is the opposite of the
    // coming change.
    if (!(acromionKept ? acromionHeight(-d, true) : scaleStature(before - d, true)))
        return false;
    if (checkOnly)
        return true;
    deltaAnkleHeight(target, MEAS_ANKLE_HEIGHT);
    // The difference is measured after the ankle has moved, so it holds the change that really
    // came about and not the planned d.
    if (acromionKept)
        acromionHeight(before - getMeasurementCM(MEAS_ACROMION_HEIGHT), false);
    else
        scaleStature(before, false);
    return true;
}

bool tnAnthroScaleImp::scaleAcromionHeight(float target, bool checkOnly)
{
    const float d = target - getMeasurementCM(MEAS_ACROMION_HEIGHT);
    const bool statureKept = isMeasurementLocked(MEAS_STATURE);
    // With the stature locked, the head and neck must give up what the shoulders gain. Both halves
    // are checked before either is carried out.
    if (statureKept && !headAndNeckHeight(-d, true))
        return false;
    if (!acromionHeight(d, true))
        return false;
    if (checkOnly)
        return true;
    acromionHeight(d, false);
    if (statureKept)
        headAndNeckHeight(-d, false);
    return true;
}

bool tnAnthroScaleImp::scaleArmLength(float target, bool checkOnly)
{
    const bool elbowFingertipKept = isMeasurementLocked(MEAS_ELBOW_FINGERTIP_LENGTH);
    // A locked elbow rest height pins the upper arm as a locked shoulder-elbow length does. If the
    // forearm and hand are pinned too, nothing is left to change the arm length.
    const bool upperArmKept =
        isMeasurementLocked(MEAS_SHOULDER_ELBOW_LENGTH) || isMeasurementLocked(MEAS_ELBOW_REST_HEIGHT);
    if (elbowFingertipKept && upperArmKept)
        return false;
    const bool reachKept = isMeasurementLocked(MEAS_THUMBTIP_REACH_LENGTH);
    const bool handKept = isMeasurementLocked(MEAS_HAND_LENGTH);
    const float arm = getMeasurementCM(MEAS_ARM_LENGTH);
    const float reach = reachKept ? getMeasurementCM(MEAS_THUMBTIP_REACH_LENGTH) : 0.0f;
    const float hand = getMeasurementCM(MEAS_HAND_LENGTH);
    const float shoulder = humanSiteDistance("right_clavicle.acromion", "right_upper_arm.proximal", 1);
    const float upperArm = getLinkMeasurement(LINK_UPPER_ARM_LENGTH);
    const float forearm = getLinkMeasurement(LINK_LOWER_ARM_LENGTH);
    const float d = target - arm;
    // The reach would grow with the arm, so the thumb must be able to give back the whole
    // difference.
    if (reachKept && !thumbLength(-d, true))
        return false;
    if (upperArmKept) {
        // The forearm needs at least 1 cm, and the hand its full length when locked or 1 cm when
        // free. Shoulder 2, upper arm 28 and a locked hand of 19 put the least arm length at 50.
        if (checkOnly)
            return !(target < shoulder + upperArm + 1 + (handKept ? hand : 1));
        if (handKept)
            deltaForearmLength(target, MEAS_ARM_LENGTH);
        else
            deltaForearmFingertip(target, MEAS_ARM_LENGTH);
    } else if (elbowFingertipKept) {
        if (checkOnly)
            return !(target < shoulder + 1 + forearm + hand);
        deltaBicepLength(target, MEAS_ARM_LENGTH);
    } else {
        if (checkOnly)
            return !(target < shoulder + 1 + 1 + (handKept ? hand : 1));
        deltaBicepForearmFingertip(target, MEAS_ARM_LENGTH);
    }
    // The thumb takes only the gap that is measured after the arm has changed.
    if (reachKept)
        thumbLength(reach - getMeasurementCM(MEAS_THUMBTIP_REACH_LENGTH), false);
    return true;
}

bool tnAnthroScaleImp::scaleBiacromialBreadth(float target, bool checkOnly)
{
    const float bideltoid = getLinkMeasurement(LINK_BIDELTOID_BREADTH);
    const float biacromial = getLinkMeasurement(LINK_BIACROMIAL_BREADTH);
    const bool bideltoidKept = isMeasurementLocked(MEAS_BIDELTOID_BREADTH);
    // The arms must still add 1 cm beyond the shoulders. With 45 across the deltoids and 38 across
    // the acromions, a target of 43 leaves 2 and passes, while 44.5 leaves 0.5 and is refused.
    if (checkOnly)
        return !(bideltoidKept && (bideltoid - biacromial) - (target - biacromial) < 1);
    deltaDimension(PART_TORSO, 0, target, MEAS_BIACROMIAL_BREADTH);
    if (bideltoidKept)
        deltaArmBreadth(bideltoid, MEAS_BIDELTOID_BREADTH);
    return true;
}

bool tnAnthroScaleImp::scaleBideltoidBreadth(float target, bool checkOnly)
{
    const float bideltoid = getLinkMeasurement(LINK_BIDELTOID_BREADTH);
    const float biacromial = getLinkMeasurement(LINK_BIACROMIAL_BREADTH);
    const bool biacromialKept = isMeasurementLocked(MEAS_BIACROMIAL_BREADTH);
    // With the shoulders free, both breadths keep their proportion: from 45 and 36, a target of 48
    // gives shoulders of 38.4. With the shoulders locked this value is not applied and the arms
    // take the whole change.
    const float shoulders = target * biacromial / bideltoid;
    if (checkOnly)
        return !(target < 2 || shoulders < 1 ||
                 (biacromialKept && (bideltoid - biacromial) + (target - bideltoid) < 1));
    if (!biacromialKept)
        deltaDimension(PART_TORSO, 0, shoulders, MEAS_BIACROMIAL_BREADTH);
    deltaArmBreadth(target, MEAS_BIDELTOID_BREADTH);
    return true;
}

bool tnAnthroScaleImp::scaleButtockKneeLength(float target, bool checkOnly)
{
    // The thigh must stay at least 1 cm longer than the knee and buttock depths together.
    if (checkOnly && target < getLinkMeasurement(LINK_KNEE_DEPTH) + getLinkMeasurement(LINK_BUTTOCK_DEPTH) + 1)
        return false;
    const float stature = getMeasurementCM(MEAS_STATURE);
    const float d = target - getMeasurementCM(MEAS_BUTTOCK_KNEE_LENGTH);
    HeightKeeper keeper(*this, MEAS_BUTTOCK_KNEE_LENGTH, stature, d);
    if (!keeper.possible())
        return false;
    if (checkOnly)
        return true;
    // The order matters: possible() speaks of the body before this step, and makeUp() corrects the
    // height after it.
    deltaThighLength(target, MEAS_BUTTOCK_KNEE_LENGTH);
    keeper.makeUp();
    return true;
}

bool tnAnthroScaleImp::scaleElbowRestHeight(float target, bool checkOnly)
{
    const float rest = getMeasurementCM(MEAS_ELBOW_REST_HEIGHT);
    const float d = target - rest;
    // Raising the elbow shortens the upper arm by the same amount, and 1 cm of it must remain. An
    // upper arm of 28 allows a rise of 27.
    if (checkOnly && d > getLinkMeasurement(LINK_UPPER_ARM_LENGTH) - 1)
        return false;
    const bool armKept = isMeasurementLocked(MEAS_ARM_LENGTH);
    const bool reachKept = isMeasurementLocked(MEAS_THUMBTIP_REACH_LENGTH);
    // The upper arm changes, so a kept arm length or reach has to be restored by the forearm and
    // hand, which a locked elbow-fingertip length rules out.
    if (isMeasurementLocked(MEAS_ELBOW_FINGERTIP_LENGTH) && (reachKept || armKept))
        return false;
    if (checkOnly)
        return true;
    const float arm = getMeasurementCM(MEAS_ARM_LENGTH);
    const float reach = reachKept ? getMeasurementCM(MEAS_THUMBTIP_REACH_LENGTH) : 0.0f;
    deltaElbowRestHeight(target, MEAS_ELBOW_REST_HEIGHT);
    if (armKept)
        deltaElbowFingertip(arm, MEAS_ARM_LENGTH);
    else if (reachKept)
        deltaElbowFingertip(reach, MEAS_THUMBTIP_REACH_LENGTH);
    return true;
}

bool tnAnthroScaleImp::scaleElbowFingertipLength(float target, bool checkOnly)
{
    const bool armKept = isMeasurementLocked(MEAS_ARM_LENGTH);
    const bool reachKept = isMeasurementLocked(MEAS_THUMBTIP_REACH_LENGTH);
    // With the upper arm pinned and this length changing, nothing is left to restore a kept arm
    // length or reach.
    if ((isMeasurementLocked(MEAS_ELBOW_REST_HEIGHT) || isMeasurementLocked(MEAS_SHOULDER_ELBOW_LENGTH)) &&
        (armKept || reachKept))
        return false;
    if (armKept && reachKept)
        return false;
    const float elbowFingertip = getMeasurementCM(MEAS_ELBOW_FINGERTIP_LENGTH);
    const MEASUREMENT kept = armKept ? MEAS_ARM_LENGTH : MEAS_THUMBTIP_REACH_LENGTH;
    const float keptValue = armKept || reachKept ? getMeasurementCM(kept) : 0.0f;
    const float hand = getMeasurementCM(MEAS_HAND_LENGTH);
    if (checkOnly && target < hand + 1)
        return false;
    // Done in the check as well, because the make-up below can only be judged on the changed body;
    // undo() takes it back.
    deltaElbowFingertip(target, MEAS_ELBOW_FINGERTIP_LENGTH);
    auto undo = [&] {
        if (isMeasurementLocked(MEAS_HAND_LENGTH)) {
            deltaElbowFingertip(elbowFingertip, MEAS_ELBOW_FINGERTIP_LENGTH);
            return;
        }
        // A free hand may have changed along with the forearm. It is put back first and then
        // locked, so that restoring the total returns the forearm to its old length and not to
        // another split of the same sum.
        deltaDimension(PART_HAND, 1, hand, MEAS_HAND_LENGTH);
        TemporaryLock handLock(*this, MEAS_HAND_LENGTH);
        deltaElbowFingertip(elbowFingertip, MEAS_ELBOW_FINGERTIP_LENGTH);
    };
    if (!armKept && !reachKept) {
        if (checkOnly)
            undo();
        return true;
    }
    // Stops the make-up from changing the elbow-fingertip length again, which leaves the work to
    // the other parts of the arm.
    TemporaryLock lock(*this, MEAS_ELBOW_FINGERTIP_LENGTH);
    auto makeUp = [&](bool k) {
        return armKept ? scaleArmLength(keptValue, k) : scaleThumbtipReachLength(keptValue, k);
    };
    if (!makeUp(true)) {
        undo();
        return false;
    }
    if (checkOnly)
        undo();
    else
        makeUp(false);
    return true;
}

// No lock is consulted, so a check passes any target. The same holds for the foot length, hand
// breadth and head length below.
bool tnAnthroScaleImp::scaleFootBreadth(float target, bool checkOnly)
{
    if (!checkOnly)
        deltaDimension(PART_FOOT, 1, target, MEAS_FOOT_BREADTH);
    return true;
}

bool tnAnthroScaleImp::scaleFootLength(float target, bool checkOnly)
{
    if (!checkOnly)
        deltaDimension(PART_FOOT, 0, target, MEAS_FOOT_LENGTH);
    return true;
}

bool tnAnthroScaleImp::scaleHandBreadth(float target, bool checkOnly)
{
    if (!checkOnly)
        deltaDimension(PART_HAND, 0, target, MEAS_HAND_BREADTH);
    return true;
}

bool tnAnthroScaleImp::scaleHeadLength(float target, bool checkOnly)
{
    if (!checkOnly)
        deltaDimension(PART_HEAD, 0, target, MEAS_HEAD_LENGTH);
    return true;
}

bool tnAnthroScaleImp::scaleHandLength(float target, bool checkOnly)
{
    const bool armKept = isMeasurementLocked(MEAS_ARM_LENGTH);
    const bool reachKept = isMeasurementLocked(MEAS_THUMBTIP_REACH_LENGTH);
    // One adjustment of the forearm or upper arm cannot hold both the arm length and the thumb-tip
    // reach.
    if (armKept && reachKept)
        return false;
    const float arm = getMeasurementCM(MEAS_ARM_LENGTH);
    const float reach = getMeasurementCM(MEAS_THUMBTIP_REACH_LENGTH);
    const float elbowFingertip = getMeasurementCM(MEAS_ELBOW_FINGERTIP_LENGTH);
    const float hand = getMeasurementCM(MEAS_HAND_LENGTH);
    const float d = target - hand;
    // The hand to a length, the forearm keeping the elbow-fingertip length.
    auto handTo = [&](float length) {
        deltaDimension(PART_HAND, 1, length, MEAS_HAND_LENGTH);
        // With the hand locked, the correction of the elbow-fingertip length falls to the forearm
        // and leaves the new hand length alone.
        TemporaryLock handLock(*this, MEAS_HAND_LENGTH);
        deltaElbowFingertip(elbowFingertip, MEAS_ELBOW_FINGERTIP_LENGTH);
    };
    if (isMeasurementLocked(MEAS_ELBOW_FINGERTIP_LENGTH)) {
        // The forearm keeps at least 1 cm: an elbow-fingertip length of 48 allows a hand of at
        // most 47.
        if (checkOnly && target > elbowFingertip - 1)
            return false;
        if (checkOnly && !reachKept)
            return true;
        // With the reach locked the check makes this change too, since the gap left for the thumb
        // depends on the new hand. Each later return of a check or a failure puts the old hand
        // back.
        handTo(target);
        if (!reachKept)
            return true;
        const float gap = reach - getMeasurementCM(MEAS_THUMBTIP_REACH_LENGTH);
        if (!thumbLength(gap, true)) {
            handTo(hand);
            return false;
        }
        if (checkOnly)
            handTo(hand);
        else
            thumbLength(gap, false);
        return true;
    }
    if (armKept || reachKept) {
        // With the upper arm pinned, the forearm alone gives way to the hand.
        if (isMeasurementLocked(MEAS_ELBOW_REST_HEIGHT) || isMeasurementLocked(MEAS_SHOULDER_ELBOW_LENGTH)) {
            if (checkOnly)
                return !(target > elbowFingertip - 1);
            handTo(target);
            return true;
        }
        const float upperArm = getLinkMeasurement(LINK_UPPER_ARM_LENGTH);
        const float forearm = getLinkMeasurement(LINK_LOWER_ARM_LENGTH);
        if (checkOnly)
            return !(target > upperArm + forearm + hand - 2 - 2 - 2);
        deltaDimension(PART_HAND, 1, target, MEAS_HAND_LENGTH);
        // The upper arm gives up its proportional share of the change. For d of 2, with an upper
        // arm of 28 and a forearm of 25, it loses about 1.06; the forearm then moves until the
        // kept measurement is back.
        deltaDimension(PART_UPPER_ARM, 2, upperArm - d * (upperArm / (upperArm + forearm)), LINK_UPPER_ARM_LENGTH);
        if (armKept)
            deltaDimension(PART_LOWER_ARM, 2, arm, MEAS_ARM_LENGTH);
        else
            deltaDimension(PART_LOWER_ARM, 2, reach, MEAS_THUMBTIP_REACH_LENGTH);
        return true;
    }
    if (!checkOnly)
        deltaDimension(PART_HAND, 1, target, MEAS_HAND_LENGTH);
    return true;
}

bool tnAnthroScaleImp::scaleHeadBreadth(float target, bool checkOnly)
{
    // Both breadths follow the same axis of the head, so a lock on one blocks a change of the
    // other.
    if (isMeasurementLocked(MEAS_INTERPUPIL_DISTANCE))
        return false;
    // The pupils move in proportion and must stay 1 cm apart: from a breadth of 15 and a distance
    // of 6, a target of 16 gives 6.4.
    if (checkOnly)
        return !(target * getMeasurementCM(MEAS_INTERPUPIL_DISTANCE) / getMeasurementCM(MEAS_HEAD_BREADTH) < 1);
    deltaDimension(PART_HEAD, 1, target, MEAS_HEAD_BREADTH);
    return true;
}

bool tnAnthroScaleImp::scaleInterpupilDistance(float target, bool checkOnly)
{
    if (isMeasurementLocked(MEAS_HEAD_BREADTH))
        return false;
    if (!checkOnly)
        deltaDimension(PART_HEAD, 1, target, MEAS_INTERPUPIL_DISTANCE);
    return true;
}

bool tnAnthroScaleImp::scaleHeadHeight(float target, bool checkOnly)
{
    const bool statureKept = isMeasurementLocked(MEAS_STATURE);
    // The head lies above the acromion, so making up for it below the shoulders would break the
    // acromion lock.
    if (statureKept && isMeasurementLocked(MEAS_ACROMION_HEIGHT))
        return false;
    if (isMeasurementLocked(MEAS_SITTING_EYE_HEIGHT) || isMeasurementLocked(MEAS_SITTING_HEIGHT))
        return false;
    if (target < kLeastHeadHeight)
        return false;
    const float head = getMeasurementCM(MEAS_HEAD_HEIGHT);
    const float stature = getMeasurementCM(MEAS_STATURE);
    // Applied even for a check, because scaleStature() has to judge the body with its new head.
    // Both the failing path and a passed check go through undo().
    deltaDimension(PART_HEAD, 2, target, MEAS_HEAD_HEIGHT);
    TemporaryLock lock(*this, MEAS_HEAD_HEIGHT);
    auto undo = [&] {
        // The lock is given up before the head is driven back; the destructor then finds nothing
        // left to unlock.
        lock.release();
        deltaDimension(PART_HEAD, 2, head, MEAS_HEAD_HEIGHT);
    };
    // With the head height kept, the stature is taken back through the neck and below.
    if (statureKept && !scaleStature(stature, true)) {
        undo();
        return false;
    }
    if (checkOnly)
        undo();
    else if (statureKept)
        scaleStature(stature, false);
    return true;
}

bool tnAnthroScaleImp::scaleHipBreadth(float target, bool checkOnly)
{
    auto halfPelvis = [&] { return humanSiteDistance("lower_torso.proximal", "lower_torso.rhip_lateral", 0); };
    const float half = getMeasurementCM(MEAS_HIP_BREADTH) / 2;
    // The pelvis keeps its share of the half breadth. A hip breadth of 36 with a pelvis half of 15
    // and a target of 40 give 20 * 15 / 18, about 16.67, and leave about 3.33 for the leg; both
    // must be at least 1.
    const float pelvis = target / 2 * (halfPelvis() / half);
    const float leg = target / 2 - pelvis;
    if (checkOnly)
        return !(pelvis < 1 || leg < 1);
    converge(pelvis, halfPelvis,
             [&](float r) { return bodyPartScale(PART_PELVIS, gVector(1.0f, r, 1.0f)) == ANTHRO_OK; });
    // The pelvis is settled by now, so the legs close the remaining gap to the hip breadth. The
    // lower leg takes the same factors as the upper, which keeps the two in step.
    converge(target, [&] { return getMeasurementCM(MEAS_HIP_BREADTH); }, [&](float r) {
        return bodyPartScale(PART_UPPER_LEG, gVector(1.0f, r, 1.0f)) == ANTHRO_OK &&
               bodyPartScale(PART_LOWER_LEG, gVector(1.0f, r, 1.0f)) == ANTHRO_OK;
    });
    return true;
}

bool tnAnthroScaleImp::scaleShoulderElbowLength(float target, bool checkOnly)
{
    // Both measurements depend on the length of the upper arm, so it cannot change while the elbow
    // rest height is held.
    if (isMeasurementLocked(MEAS_ELBOW_REST_HEIGHT))
        return false;
    const bool armKept = isMeasurementLocked(MEAS_ARM_LENGTH);
    const bool reachKept = isMeasurementLocked(MEAS_THUMBTIP_REACH_LENGTH);
    if (isMeasurementLocked(MEAS_ELBOW_FINGERTIP_LENGTH) && (armKept || reachKept))
        return false;
    // Forearm and hand cannot keep both the arm length and the thumb-tip reach.
    if (armKept && reachKept)
        return false;
    const float shoulderElbow = getMeasurementCM(MEAS_SHOULDER_ELBOW_LENGTH);
    const float d = target - shoulderElbow;
    // The part of this length outside the upper arm stays, and the upper arm needs 1 cm. A length
    // of 36 with an upper arm of 28 makes 9 the least target.
    if (checkOnly && target < shoulderElbow - getLinkMeasurement(LINK_UPPER_ARM_LENGTH) + 1)
        return false;
    if (armKept || reachKept) {
        const MEASUREMENT kept = armKept ? MEAS_ARM_LENGTH : MEAS_THUMBTIP_REACH_LENGTH;
        // What remains after giving back d: forearm and hand together for a kept arm length, the
        // forearm alone for a kept reach. At least 2 cm must be left.
        const float left = armKept ? getMeasurementCM(MEAS_ELBOW_FINGERTIP_LENGTH) - d
                                   : getLinkMeasurement(LINK_LOWER_ARM_LENGTH) - d;
        if (checkOnly)
            return !(left < 2);
        const float keptValue = getMeasurementCM(kept);
        deltaDimension(PART_UPPER_ARM, 2, target, MEAS_SHOULDER_ELBOW_LENGTH);
        deltaForearmFingertip(keptValue, kept);
        return true;
    }
    if (!checkOnly)
        deltaDimension(PART_UPPER_ARM, 2, target, MEAS_SHOULDER_ELBOW_LENGTH);
    return true;
}

// Shared by the three sitting heights. `own` is the one being scaled, and lockA and lockB are the
// other two, which would move with the trunk and so must be free. Torso and pelvis take the
// change, and the legs take it back when a standing height is locked.
bool tnAnthroScaleImp::scaleSittingHeightOf(MEASUREMENT own, float smallest, MEASUREMENT lockA, MEASUREMENT lockB,
                                            LINK torso, float target, bool checkOnly)
{
    if (target < smallest)
        return false;
    if (isMeasurementLocked(lockA) || isMeasurementLocked(lockB) || isMeasurementLocked(MEAS_ELBOW_REST_HEIGHT))
        return false;
    const bool statureKept = isMeasurementLocked(MEAS_STATURE);
    const bool acromionKept = isMeasurementLocked(MEAS_ACROMION_HEIGHT);
    // The legs must make up for the trunk, which they cannot do with both the thigh and the lower
    // leg pinned.
    if ((statureKept || acromionKept) && isMeasurementLocked(MEAS_BUTTOCK_KNEE_LENGTH) &&
        isMeasurementLocked(MEAS_SITTING_KNEE_HEIGHT))
        return false;
    const MEASUREMENT kept = acromionKept ? MEAS_ACROMION_HEIGHT : MEAS_STATURE;
    const float keptValue = statureKept || acromionKept ? getMeasurementCM(kept) : 0.0f;
    const float d = target - getMeasurementCM(own);
    if (checkOnly)
        return !(statureKept || acromionKept) || thighCalfAnkleHeight(-d, true);
    std::vector<float> saved = saveJoints();
    // The link and pelvis lengths below are read in this pose. There is no return before
    // standStraight(), so the saved joints are handed back on this path.
    poseSeatedErect();
    const float a = getLinkMeasurement(torso);
    const float pelvis = humanSiteDistance("lower_torso.distal", "lower_torso.proximal", 1);
    // The torso takes its proportional share: for d of 4, a torso of 45 and a pelvis of 15, it
    // goes to 48.
    deltaDimension(PART_TORSO, 1, a + d * (a / (a + pelvis)), torso);
    // The pelvis takes the rest.
    deltaDimension(PART_PELVIS, 2, target, own);
    // keptValue dates from before the trunk changed, so the difference is what the legs have to
    // give.
    if (statureKept || acromionKept)
        thighCalfAnkleHeight(keptValue - getMeasurementCM(kept), false);
    standStraight(saved);
    return true;
}

bool tnAnthroScaleImp::scaleSittingAcromialHeight(float target, bool checkOnly)
{
    // No neck or head length enters a shoulder height, so the least value is the plain constant.
    return scaleSittingHeightOf(MEAS_SITTING_ACROMIAL_HEIGHT, kLeastSittingHeight, MEAS_SITTING_HEIGHT,
                                MEAS_SITTING_EYE_HEIGHT, LINK_ACROMION_TO_PELVIS, target, checkOnly);
}

bool tnAnthroScaleImp::scaleSittingEyeHeight(float target, bool checkOnly)
{
    // The neck and the distance up to the eyes are not scaled here, so the target must cover them
    // and still leave kLeastSittingHeight for the trunk.
    const float smallest = getLinkMeasurement(LINK_NECK_TO_ACROMION) + getLinkMeasurement(LINK_NECK_LENGTH) +
                           getLinkMeasurement(LINK_NECK_TO_SIGHT) + kLeastSittingHeight;
    return scaleSittingHeightOf(MEAS_SITTING_EYE_HEIGHT, smallest, MEAS_SITTING_HEIGHT, MEAS_SITTING_ACROMIAL_HEIGHT,
                                LINK_NECK_TO_PELVIS, target, checkOnly);
}

bool tnAnthroScaleImp::scaleSittingHeight(float target, bool checkOnly)
{
    const float smallest = getLinkMeasurement(LINK_NECK_TO_ACROMION) + getLinkMeasurement(LINK_NECK_LENGTH) +
                           getLinkMeasurement(LINK_NECK_TO_HEAD_TOP) + kLeastSittingHeight;
    return scaleSittingHeightOf(MEAS_SITTING_HEIGHT, smallest, MEAS_SITTING_ACROMIAL_HEIGHT, MEAS_SITTING_EYE_HEIGHT,
                                LINK_NECK_TO_PELVIS, target, checkOnly);
}

bool tnAnthroScaleImp::scaleSitKneeHeight(float target, bool checkOnly)
{
    const float knee = getMeasurementCM(MEAS_SITTING_KNEE_HEIGHT);
    const float d = target - knee;
    if (!calfAnkleHeight(d, true))
        return false;
    // The 0 stands in only when the stature is unlocked, and HeightKeeper does not use the value
    // then.
    const float stature = isMeasurementLocked(MEAS_STATURE) ? getMeasurementCM(MEAS_STATURE) : 0.0f;
    HeightKeeper keeper(*this, MEAS_SITTING_KNEE_HEIGHT, stature, d);
    if (!keeper.possible())
        return false;
    if (checkOnly)
        return true;
    calfAnkleHeight(d, false);
    // Corrects a locked acromion height or stature only now, because makeUp() expects the lower
    // leg to have its new length.
    keeper.makeUp();
    return true;
}

bool tnAnthroScaleImp::scaleThighClearance(float target, bool checkOnly)
{
    const bool kneeKept = isMeasurementLocked(MEAS_SITTING_KNEE_HEIGHT);
    // A thicker thigh under a locked knee height must be made up by the lower leg, which would
    // change the standing heights.
    if (kneeKept && (isMeasurementLocked(MEAS_STATURE) || isMeasurementLocked(MEAS_ACROMION_HEIGHT)))
        return false;
    if (!kneeKept) {
        if (!checkOnly)
            deltaThighDepth(target, MEAS_THIGH_CLEARANCE);
        return true;
    }
    const float knee = getMeasurementCM(MEAS_SITTING_KNEE_HEIGHT);
    const float ankle = getMeasurementCM(MEAS_ANKLE_HEIGHT);
    const float clearance = getMeasurementCM(MEAS_THIGH_CLEARANCE);
    const float calf = getLinkMeasurement(LINK_LOWER_LEG_LENGTH);
    // The new knee depth can only be read once the thigh has changed, so a check applies the
    // change too and reverses it before answering.
    deltaThighDepth(target, MEAS_THIGH_CLEARANCE);
    const float kneeOffset = getLinkMeasurement(LINK_KNEE_DEPTH);
    const bool ankleKept = isMeasurementLocked(MEAS_ANKLE_HEIGHT);
    // A free ankle shrinks or grows in proportion with the calf. A knee height of 50 and new knee
    // depth of 10 leave 40; an ankle of 8 beside a calf of 34 then gets 40 * 8 / 42, about 7.62,
    // and the calf keeps about 32.38.
    const float newAnkle = ankleKept ? ankle : (knee - kneeOffset) * ankle / (calf + ankle);
    const float rest = knee - kneeOffset - newAnkle;
    if (checkOnly) {
        deltaThighDepth(clearance, MEAS_THIGH_CLEARANCE);
        return !((!ankleKept && newAnkle < 1) || rest < 1);
    }
    if (!ankleKept)
        deltaAnkleHeight(newAnkle, MEAS_ANKLE_HEIGHT);
    // Comes last, so the calf takes whatever the ankle left of the way to the locked knee height.
    deltaCalfLength(knee, MEAS_SITTING_KNEE_HEIGHT);
    return true;
}

bool tnAnthroScaleImp::scaleThumbtipReachLength(float target, bool checkOnly)
{
    const bool upperArmKept =
        isMeasurementLocked(MEAS_ELBOW_REST_HEIGHT) || isMeasurementLocked(MEAS_SHOULDER_ELBOW_LENGTH);
    const bool elbowFingertipKept = isMeasurementLocked(MEAS_ELBOW_FINGERTIP_LENGTH);
    if (elbowFingertipKept && upperArmKept)
        return false;
    // Stand up again after the reach pose, as the thumb operation does: the hand length and
    // the other standing measures of a caller's later steps need it.
    std::vector<float> saved = saveJoints();
    // Declared after `saved`, so the joints still exist when it runs. It covers the check as well,
    // which also takes up the reach pose.
    AtExit standUp([&] { standStraight(saved); });
    thumbtipReachPose();
    auto along = [&](const char* a, const char* b) { return humanSiteDistance(a, b, 2); };
    // The lengths from here on are measured along axis 2 in the reach pose, and the limits below
    // add them up from the back to the thumb tip.
    const float reach = along("t10.back", "right_thumb2.tip");
    const float back = along("t10.back", "right_upper_arm.proximal");
    const float upperArm = along("right_upper_arm.proximal", "right_lower_arm.elbow");
    const float forearm = along("right_lower_arm.elbow", "right_lower_arm.distal");
    const float wrist = along("right_lower_arm.distal", "right_thumb0.base0");
    const float thumb = thumbReach();
    const float upperArmLength = along("right_upper_arm.proximal", "right_upper_arm.distal");
    const float forearmLength = along("right_lower_arm.proximal", "right_lower_arm.distal");
    const float d = target - reach;
    // With the arm length held, only the thumb can change the reach.
    if (isMeasurementLocked(MEAS_ARM_LENGTH))
        return thumbLength(d, checkOnly);
    // The thumb, scaled with the hand, to a length measured in this pose.
    auto thumbTo = [&](float length) {
        converge(length, [&] { return thumbReach(); },
                 [&](float r) { return bodyPartScale(PART_HAND, gVector(1.0f, r, 1.0f)) == ANTHRO_OK; });
    };
    const bool handKept = isMeasurementLocked(MEAS_HAND_LENGTH);
    if (upperArmKept && handKept) {
        // The forearm alone changes and must keep 2 cm; the back, upper arm, wrist and thumb enter
        // at their present lengths.
        if (checkOnly)
            return !(target < back + upperArm + 2 + thumb + wrist);
        deltaDimension(PART_LOWER_ARM, 2, target, MEAS_THUMBTIP_REACH_LENGTH);
        return true;
    }
    if (upperArmKept) {
        // The thumb takes its proportional share of the change, and the forearm is then driven to
        // the reach itself, which covers the rest.
        const float newThumb = thumb + d * thumb / (thumb + forearm + wrist);
        if (checkOnly)
            return !(newThumb < 1);
        thumbTo(newThumb);
        deltaForearmLength(target, MEAS_THUMBTIP_REACH_LENGTH);
        return true;
    }
    if (elbowFingertipKept) {
        // Forearm and hand are pinned, so only the upper arm changes, and 1 cm of it must remain.
        if (checkOnly)
            return !(target < back + thumb + wrist + forearm + 1);
        deltaBicepLength(target, MEAS_THUMBTIP_REACH_LENGTH);
        return true;
    }
    if (handKept) {
        const float arms = forearmLength + upperArmLength;
        // The change is shared in proportion to length: for d of 5.5, a forearm of 25 and an upper
        // arm of 30 gain 2.5 and 3.
        const float newForearm = forearmLength + d * forearmLength / arms;
        const float newUpperArm = upperArmLength + d * upperArmLength / arms;
        if (checkOnly)
            return !(target < back + 1 + 2 + wrist + thumb || newForearm < 1 || newUpperArm < 1);
        deltaDimension(PART_UPPER_ARM, 2, newUpperArm, LINK_UPPER_ARM_LENGTH);
        deltaForearmLength(target, MEAS_THUMBTIP_REACH_LENGTH);
        return true;
    }
    const float sum = forearmLength + upperArmLength + thumb;
    const float newThumb = thumb + d * thumb / sum;
    const float newForearm = forearmLength + d * forearmLength / sum;
    const float newUpperArm = upperArmLength + d * upperArmLength / sum;
    if (checkOnly)
        return !(target < back + 1 + 2 + wrist + 1 || newThumb < 1 || newForearm < 1 || newUpperArm < 1);
    // Thumb and upper arm go to their computed lengths first. The forearm comes last and is driven
    // against the reach, so newForearm serves only the check.
    thumbTo(newThumb);
    deltaDimension(PART_UPPER_ARM, 2, newUpperArm, LINK_UPPER_ARM_LENGTH);
    deltaForearmLength(target, MEAS_THUMBTIP_REACH_LENGTH);
    return true;
}
