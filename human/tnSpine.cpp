/*
 * Spreads a wanted bend of the trunk or neck over a chain of three-DOF joints. InitSpine or
 * InitCspine collects the chain and loads its angles and limits; this has to come first. do_spine
 * then checks the parameters, lets Calcprtcpn compare the target in torsoAngles with the sum of
 * the active joints, and lets Bendspine share out the difference axis by axis. These steps change
 * just the angles held in the tnSpine; SetSpineJointAngles passes them on to the joints.
 */
#include "tnSpine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Dstruct.h"
#include "gList.h"
#include "tnArguments.h"
#include "tnFigureImp.h"
#include "tnGroupJoints.h"
#include "tnHumanImp.h"
#include "tnHumanOfFigure.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnTree.h"

namespace {

// In radians. Values within this distance of zero pass both the positive and the negative sign
// test, so noise around zero isn't taken for a bend to the other side.
constexpr float kSignSlack = 0.001f;
// Divisors and participations smaller than this count as zero, which leaves the axis unbent.
constexpr float kTiny = 1e-4f;

// Accepts the two ends in either order, because check_spine_parameters puts them in order only
// when do_spine runs.
bool isActive(const tnSpine* s, int i)
{
    return (s->low <= i && i <= s->high) || (s->high <= i && i <= s->low);
}

tnSegment* segmentOf(tnSite* site) { return site ? site->getSegment() : nullptr; }

// The three-DOF, unfrozen joints on the path from the top segment down to the bottom one.
std::vector<tnJointImp*> chainJoints(tnFigureImp* figure, tnSegment* top, tnSegment* bottom)
{
    std::vector<tnJointImp*> chain;
    if (!top || !bottom)
        return chain;
    // JointPath isn't told the size of the buffer, so it is sized from the figure's joint count
    // with two entries to spare.
    std::vector<tnJointImp*> path(static_cast<size_t>(figure->getNJoints()) + 2, nullptr);
    int n = JointPath(top, bottom, path.data());
    // Frozen joints and those without three DOFs are left out, so a spine index counts the chain's
    // joints, not the steps of the path. A path count of zero or less gives an empty chain.
    for (int i = 0; i < n; ++i)
        if (path[i]->getNDOFs() == 3 && !path[i]->getFrozen())
            chain.push_back(path[i]);
    return chain;
}

// The trunk runs from below the neck joint down to the segment above the waist joint.
std::vector<tnJointImp*> trunkJoints(tnFigureImp* figure, tnJoint* neck, tnJoint* waist)
{
    return chainJoints(figure, neck ? segmentOf(neck->site(2)) : nullptr,
                       waist ? segmentOf(waist->site(1)) : nullptr);
}

// The chain's joints, at most max of them; 0 after an error for a longer chain.
int fillChain(tnSpine* spine, tnFigureImp* figure, const std::vector<tnJointImp*>& chain, int max)
{
    spine->joints.clear();
    spine->figure = figure;
    // Bendspine indexes an array of MAX_JOINTS entries by joint, so a chain that is too long is
    // refused whole instead of being cut short.
    if (static_cast<int>(chain.size()) > max) {
        error("spine chain of figure %s has %d joints, more than %d\n", figure->getName(),
              static_cast<int>(chain.size()), max);
        spine->jointCount = 0;
        return 0;
    }
    spine->joints.assign(chain.begin(), chain.end());
    spine->jointCount = static_cast<int>(spine->joints.size());
    // By default the whole chain is active, the bottom joint initiates and the top joint resists
    // with no strength. An empty neck chain leaves high and initiator at -1, which
    // check_spine_parameters rejects.
    spine->low = 0;
    spine->high = spine->jointCount - 1;
    spine->initiator = spine->jointCount - 1;
    spine->resistor = 0;
    spine->resistance = 0.0f;
    spine->interp = 1;
    std::memset(spine->participation, 0, sizeof spine->participation);
    std::memset(spine->neutral, 0, sizeof spine->neutral);
    std::memset(spine->angles, 0, sizeof spine->angles);
    // Has to come last: it fills the angles just cleared and uses low and high to choose the
    // joints it sums.
    InitSpineAngles(spine);
    return 1;
}

}  // namespace

// A trunk without joints (its neck cut off the waist, or none with three free DOFs) has nothing
// for the spine model to bend and no group to build: it makes no human, as one too long does.
int InitSpine(tnSpine* spine, tnFigureImp* figure)
{
    if (!tnGiven(spine, "InitSpine", "spine"))
        return 0;
    tnHumanImp* human = humanOf(figure);
    if (!human)
        return 0;
    const std::vector<tnJointImp*> chain =
        trunkJoints(figure, human->getNeckJoint(), human->getWaistJoint());
    if (chain.empty()) {
        error("spine chain of figure %s has no joints\n", figure->getName());
        spine->joints.clear();
        spine->jointCount = 0;
        return 0;
    }
    return fillChain(spine, figure, chain, tnSpine::MAX_JOINTS);
}

// Makes the same length test as InitSpine, from 1 to MAX_JOINTS joints, without touching a spine
// or reporting an error.
bool SpineFits(tnFigureImp* figure, tnJoint* neck, tnJoint* waist)
{
    const size_t n = trunkJoints(figure, neck, waist).size();
    return n >= 1 && n <= static_cast<size_t>(tnSpine::MAX_JOINTS);
}

// Collects the neck's chain, from below the joint with "atlanto" in its name down to the segment
// above the neck joint. Unlike InitSpine it accepts an empty chain, which is also what a missing
// joint at either end gives.
int InitCspine(tnSpine* spine, tnFigureImp* figure)
{
    if (!tnGiven(spine, "InitCspine", "spine"))
        return 0;
    tnHumanImp* human = humanOf(figure);
    if (!human)
        return 0;
    tnJoint* atlanto = nullptr;
    // If several names match, the last one in the list is used.
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
        if (joint->getName() && std::strstr(joint->getName(), "atlanto"))
            atlanto = joint;
    tnJoint* neck = human->getNeckJoint();
    return fillChain(spine, figure,
                     chainJoints(figure, atlanto ? segmentOf(atlanto->site(2)) : nullptr,
                                 neck ? segmentOf(neck->site(1)) : nullptr),
                     tnSpine::MAX_NECK_JOINTS);
}

namespace {

void storeParameters(tnSpine* spine, int low, int high, int initiator, int resistor)
{
    spine->low = low;
    spine->high = high;
    spine->initiator = initiator;
    spine->resistor = resistor;
}

}  // namespace

// Stores the values unchecked and rebuilds the group. Their ranges are tested later, when do_spine
// calls check_spine_parameters.
int SetSpineParameters(tnSpine* spine, int low, int high, int initiator, int resistor)
{
    if (!tnGiven(spine, "SetSpineParameters", "spine"))
        return 0;
    storeParameters(spine, low, high, initiator, resistor);
    return MakeSpineGroup(spine);
}

int SetCspineParameters(tnSpine* spine, int low, int high, int initiator, int resistor)
{
    if (!tnGiven(spine, "SetCspineParameters", "spine"))
        return 0;
    storeParameters(spine, low, high, initiator, resistor);
    return MakeCspineGroup(spine);
}

// Takes the top joint, index 0, out of the active range. A range that already starts elsewhere is
// left alone and still counts as success.
int UnbindSpineNeck(tnSpine* spine)
{
    if (!tnGiven(spine, "UnbindSpineNeck", "spine"))
        return 0;
    if (spine->low != 0)
        return 1;
    spine->low = 1;
    // Bendspine refuses an initiator outside the active range, so one at joint 0 has to move along
    // with low.
    if (spine->initiator == 0)
        spine->initiator = 1;
    if (spine->resistor == 0)
        spine->resistor = 1;
    MakeSpineGroup(spine);
    return 1;
}

// Writes the stored angles to the joints. A joint that refuses its angles is reported and the loop
// goes on; check, if given, runs for that joint too.
void SetSpineJointAngles(tnSpine* spine, void (*check)(tnJointImp*))
{
    if (!tnGiven(spine, "SetSpineJointAngles", "spine"))
        return;
    const int count = std::min<int>(spine->jointCount, static_cast<int>(spine->joints.size()));
    for (int i = 0; i < count; ++i) {
        tnJointImp* joint = spine->joints[static_cast<size_t>(i)].get();
        if (!joint)
            continue;
        if (!joint->setAngles(spine->angles[i], 0))
            error("error setting joint angles for %s\n", joint->getName());
        if (check)
            check(joint);
    }
}

// Reads the joints' current angles and limits into the spine and makes their sum the target, so a
// do_spine straight afterwards has almost nothing left to bend. It stops with 0 at the first joint
// that is gone or doesn't give three angles.
int InitSpineAngles(tnSpine* spine)
{
    if (!tnGiven(spine, "InitSpineAngles", "spine"))
        return 0;
    std::memset(spine->summedDegrees, 0, sizeof spine->summedDegrees);
    const int n = std::min<int>(spine->jointCount, static_cast<int>(spine->joints.size()));
    for (int i = 0; i < n; ++i) {
        tnJointImp* joint = spine->joints[static_cast<size_t>(i)].get();
        float values[6], lower[6], upper[6];
        if (!joint)
            return 0;
        if (joint->getNDOFs() != 3 || GetJointAngles(joint, values, 0) != 3) {
            error("Incorrect number of DOFs joint %d\n", i);
            return 0;
        }
        GetJointLimits(joint, lower, upper, 0);
        for (int d = 0; d < 3; ++d) {
            spine->angles[i][d] = values[d];
            // The upper limit goes in slot 0 and the lower in slot 1; limitSelector in Calcprtcpn
            // picks between them by these numbers.
            spine->limits[i][d][0] = upper[d];
            spine->limits[i][d][1] = lower[d];
            if (isActive(spine, i)) {
                spine->summedDegrees[d][0] += values[d] * 57.29578049f;
                spine->summedDegrees[d][1] += upper[d] * 57.29578049f;
                spine->summedDegrees[d][2] += lower[d] * 57.29578049f;
            }
        }
    }
    for (int d = 0; d < 3; ++d)
        spine->torsoAngles[d] = spine->summedDegrees[d][0] * 0.017453292f;
    // The group's first three parameters are the same torso angles, so they are set here to agree
    // with the joints.
    if (spine->group.get() && spine->group.get()->getParameterCount() >= 3) {
        float* q = spine->group.get()->getParameters();
        for (int d = 0; d < 3; ++d)
            q[d] = spine->torsoAngles[d];
        SetGroupValid(spine->group.get(), 1);
    }
    return 1;
}

// Has to pass before Calcprtcpn, which uses low as an index without a test of its own. With no
// joints every index is out of range, so an empty chain fails here.
int check_spine_parameters(tnSpine* spine)
{
    if (!tnGiven(spine, "check_spine_parameters", "spine"))
        return 0;
    auto inRange = [spine](int v) { return 0 <= v && v < spine->jointCount; };
    if (!inRange(spine->initiator))
        return error("initiator not in range\n"), 0;
    if (!inRange(spine->resistor))
        return error("resistor not in range\n"), 0;
    if (!inRange(spine->low))
        return error("lowjoint not in range\n"), 0;
    if (!inRange(spine->high))
        return error("highjoint not in range\n"), 0;
    if (spine->low > spine->high)
        std::swap(spine->low, spine->high);
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    if (!(spine->resistance >= 0.0f && spine->resistance <= 1.0f))
        return error("resistance not in range 0.0 to 1.0\n"), 0;
    return 1;
}

// Decides for each axis how the active joints should move and how much. Mode 0 bends towards the
// limits, mode 1 straightens towards neutral, and modes 2 and 3 mark a target on the other side of
// zero from the present bend.
int Calcprtcpn(tnSpine* spine)
{
    if (!tnGiven(spine, "Calcprtcpn", "spine"))
        return 0;
    const int n = spine->jointCount;
    for (int d = 0; d < 3; ++d) {
        float sum = 0.0f;
        bool mixed = false;
        const bool lowPositive = spine->angles[spine->low][d] >= -kSignSlack;
        for (int i = 0; i < n; ++i) {
            if (!isActive(spine, i))
                continue;
            sum += spine->angles[i][d];
            if ((spine->angles[i][d] >= -kSignSlack) != lowPositive)
                mixed = true;
        }
        const float t = spine->torsoAngles[d];
        spine->remaining[d] = t - sum;
        int& sel = spine->limitSelector[d];
        int& mode = spine->bendMode[d];
        // Joints bent to different sides, or interp switched off, leave no common direction, so
        // the sign of the remainder alone picks the limit.
        if (mixed || spine->interp == 0) {
            sel = spine->remaining[d] >= -kSignSlack ? 0 : 1;
            mode = 0;
        } else if (t >= -kSignSlack && sum >= -kSignSlack) {
            // With a positive bend, a sum short of the target goes on towards the upper limit, and
            // a sum beyond it goes back. For t = 0.3 and sum = 0.5 the mode is 1.
            if (sum <= t)
                sel = 0, mode = 0;
            else
                mode = 1;
        } else if (t <= kSignSlack && sum <= kSignSlack) {
            if (sum >= t)
                sel = 1, mode = 0;
            else
                mode = 1;
        } else if (t < -kSignSlack) {
            sel = 1, mode = 3;
        } else {
            sel = 0, mode = 2;
        }
        float total = 0.0f;
        if (mode != 1)
            for (int k = 0; k < n; ++k)
                total += spine->limits[k][d][sel];
        float& p = spine->participation[d];
        if (mode == 0) {
            // The share of the room left that has to be used: with a target of 0.6, a sum of 0.2
            // and limits adding up to 1.0 it is 0.4 / 0.8 = 0.5.
            p = std::fabs(total - sum) < kTiny ? 0.0f : std::fabs(spine->remaining[d] / (total - sum));
        } else if (mode == 1) {
            p = std::fabs(sum) < kTiny ? 0.0f : std::fabs(spine->remaining[d] / sum);
        } else {
            // To cross zero, the active joints first return to neutral. The whole target then
            // remains, as fillChain sets neutral to zero, and Bendspine handles the rest as an
            // ordinary mode 0.
            for (int i = 0; i < n; ++i)
                if (isActive(spine, i))
                    spine->angles[i][d] = spine->neutral[i][d];
            spine->remaining[d] = t;
            p = std::fabs(total) < kTiny ? 0.0f : std::fabs(t / total);
            mode = 0;
        }
        if (debugOn(dbg::spine))
            std::printf("Calc[%d]: s=%d bend=%d ji=%d prtcpn=%f ma=%f\n", d, mixed ? 1 : 0, mode,
                        sel, p, spine->remaining[d]);
    }
    return 1;
}

// Gives the slope of the fade that Bendspine applies along the chain. With R = 0.5 and x = 0.4, c
// is 0.58; for six joints, initiator 5 and resistor 0, the slope is -0.42 / -5 = 0.084, so the
// fade is 1 at the initiator and 0.58 at the resistor. In mode 1 the sign turns and the resistor
// straightens more readily.
int plot_resistance(tnSpine* spine, float* out, float x, int far, int mode)
{
    if (!tnGiven(spine, "plot_resistance", "spine") || !tnGiven(out, "plot_resistance", "result"))
        return 0;
    const float R = spine->resistance;
    const float c = R * x * x + 1.0f - R;
    // The divisor can be zero only when resistor and initiator are the same joint, since far is
    // otherwise the end away from the resistor.
    if (spine->resistor == spine->initiator)
        *out = 0.0f;
    else if (mode == 0)
        *out = (c - 1.0f) / static_cast<float>(spine->resistor - far);
    else
        *out = (1.0f - c) / static_cast<float>(spine->resistor - far);
    return 1;
}

// When straightening, a joint whose angle has the same sign as the remainder would be bent
// further, so it sits out. With -0.2 remaining, a joint at 0.3 takes part and one at -0.1 doesn't.
int joint_will_participate(int mode, float remaining, float angle)
{
    if (mode == 0)
        return 1;
    if (remaining >= -kSignSlack && angle >= -kSignSlack)
        return 0;
    if (remaining <= kSignSlack && angle <= kSignSlack)
        return 0;
    return 1;
}

// Shares the remainder of each axis among the active joints by weight. The result is 0 if a joint
// had to be stopped at its limit or at neutral, or if the initiator isn't active.
int Bendspine(tnSpine* spine)
{
    if (!tnGiven(spine, "Bendspine", "spine"))
        return 0;
    const int n = spine->jointCount;
    int result = 1;
    for (int d = 0; d < 3; ++d) {
        const float p = spine->participation[d];
        if (std::fabs(p) < kTiny)
            continue;
        const int mode = spine->bendMode[d];
        const float half = 0.5f * static_cast<float>(n - 1);
        // The distance from the initiator to the farther end of the chain: with six joints and
        // initiator 1 it is 2.5 + 1.5 = 4. It is zero only for a single joint, which needs no
        // slope.
        const float span = half + std::fabs(static_cast<float>(spine->initiator) - half);
        float slope = 0.0f;
        // In mode 0 the weight runs from p at the initiator to p * p at the far end: with p = 0.5
        // and span 5 the slope is -0.05, from 0.5 down to 0.25. Mode 1 runs the other way.
        if (span > 0.0f)
            slope = (mode == 1 ? p - p * p : p * p - p) / span;
        const int far = spine->resistor > spine->initiator ? 0 : n - 1;
        if (!isActive(spine, spine->initiator)) {
            error("initiator %d is not between lowjoint %d and highjoint %d\n", spine->initiator,
                  spine->low, spine->high);
            return 0;
        }
        float r = 0.0f;
        plot_resistance(spine, &r, p, far, mode);
        float pull[tnSpine::MAX_JOINTS] = {};
        float S = 0.0f;
        for (int i = 0; i < n; ++i) {
            if (!isActive(spine, i))
                continue;
            const float distance = std::fabs(static_cast<float>(i - spine->initiator));
            const float shape = slope * distance + (mode == 1 ? p * p : p);
            // Cut off at zero so that a strong resistance can't turn a joint's pull around.
            const float fade = std::max(0.0f, r * static_cast<float>(i - spine->initiator) + 1.0f);
            const float goal = mode == 0 ? spine->limits[i][d][spine->limitSelector[d]]
                                         : spine->neutral[i][d];
            // The distance still to go to the goal is part of the weight, so a joint close to its
            // limit moves less.
            pull[i] = shape * fade * (goal - spine->angles[i][d]);
            S += pull[i];
        }
        if (S == 0.0f)
            continue;
        const float rem = spine->remaining[d];
        for (int i = 0; i < n; ++i) {
            if (!isActive(spine, i))
                continue;
            float& angle = spine->angles[i][d];
            // Dividing by S makes the shares add up to the remainder: pulls of 0.3 and 0.1 split
            // 0.2 into 0.15 and 0.05. S also counts joints that sit out, and their shares aren't
            // given to others.
            if (joint_will_participate(mode, rem, angle))
                angle += rem * pull[i] / S;
            if (mode == 1) {
                // A joint that now has the remainder's sign has passed zero while straightening,
                // so it is put at neutral.
                if ((angle > 0.0f && rem > 0.0f) || (angle < 0.0f && rem < 0.0f)) {
                    angle = spine->neutral[i][d];
                    result = 0;
                }
            } else {
                const float goal = spine->limits[i][d][spine->limitSelector[d]];
                // The limit is tested only in the direction of the bend. The amount cut off is not
                // passed on to the other joints.
                if ((rem > 0.0f && angle > goal) || (rem < 0.0f && angle < goal)) {
                    angle = goal;
                    result = 0;
                }
            }
        }
    }
    if (spine->group.get())
        SetGroupValid(spine->group.get(), 1);
    return result;
}

// Runs one solve towards the target in torsoAngles. A 0 can mean refused parameters or a joint
// that was stopped short; in the second case the angles have still been changed.
int do_spine(tnSpine* spine)
{
    if (!tnGiven(spine, "do_spine", "spine"))
        return 0;
    if (!check_spine_parameters(spine))
        return 0;
    Calcprtcpn(spine);
    return Bendspine(spine);
}

// The neck uses the same solver as the trunk; what differs is the chain set up by InitCspine.
int do_cspine(tnSpine* spine)
{
    return tnGiven(spine, "do_cspine", "spine") ? do_spine(spine) : 0;
}
