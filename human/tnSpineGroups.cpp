// The spine joint groups: the solver drives a whole vertebral chain through three parameters, one
// per DOF. A parameter of 0 leaves every member at rest, +1 takes it to its upper limit and -1 to
// its lower; in between each member follows its weight, so the bend starts at the initiator.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "gList.h"
#include "tnArguments.h"
#include "tnFigureImp.h"
#include "tnFinite.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSpine.h"
#include "tnTree.h"

namespace {

// Member arrays of the group, three values per member (tree DOF order).
constexpr auto kRest = tnGroupJoints::BASE_ANGLES;
constexpr auto kWeight = tnGroupJoints::PARTICIPATION;
constexpr auto kUpper = tnGroupJoints::UPPER_TARGETS;
constexpr auto kLower = tnGroupJoints::LOWER_TARGETS;

// Member k's three values of each per-member array.
struct MemberValues {
    MemberValues(tnGroupJoints* group, int k)
        : rest(group->getMemberArray(kRest) + 3 * k),
          weight(group->getMemberArray(kWeight) + 3 * k),
          upper(group->getMemberArray(kUpper) + 3 * k),
          lower(group->getMemberArray(kLower) + 3 * k)
    {
    }
    const float *rest, *weight, *upper, *lower;
};

// Where parameter j puts member v: the share of the way from the rest angle to the limit it bends
// toward, linear with slope w near 0 and the whole way at |q| = 1.
struct Blend {
    double share;
    double limit;
};

Blend blend(const MemberValues& v, int j, float q)
{
    const double b = std::fabs(q);
    const double w = v.weight[j];
    return {(w + (1.0 - w) * b) * b, q > 0.0f ? v.upper[j] : v.lower[j]};
}

// Member k's angles from the parameters.
template <int K>
void spineMember(tnGroupJoints* group, float* out, const float* q)
{
    const MemberValues v(group, K);
    for (int j = 0; j < 3; ++j) {
        const Blend at = blend(v, j, q[j]);
        out[j] = static_cast<float>(v.rest[j] + at.share * (at.limit - v.rest[j]));
    }
}

template <int K>
void spineDerivative(tnGroupJoints* group, float* out, const float* q)
{
    const MemberValues v(group, K);
    const float *rest = v.rest, *weight = v.weight, *upper = v.upper, *lower = v.lower;
    std::fill(out, out + 9, 0.0f);
    for (int j = 0; j < 3; ++j) {
        const float b = std::fabs(q[j]) > 0.001f ? std::fabs(q[j]) : 0.0f;
        float c = 0.5f * (upper[j] - lower[j]);
        if (q[j] > 0.001f)
            c = upper[j] - rest[j];
        else if (q[j] < -0.001f)
            c = rest[j] - lower[j];
        out[3 * j + j] = c * (weight[j] + 2.0f * (1.0f - weight[j]) * b);
    }
    if (const float* f = group->getParameterWeights())
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 3; ++j)
                out[3 * r + j] *= 1.0f - f[j];
}

struct MemberFunctions {
    tnGroupJoints::AngleFunction angles;
    tnGroupJoints::DerivativeFunction derivative;
};

template <size_t... K>
constexpr std::array<MemberFunctions, sizeof...(K)> memberTable(std::index_sequence<K...>)
{
    return {{{&spineMember<K>, &spineDerivative<K>}...}};
}

constexpr auto kFunctions = memberTable(std::make_index_sequence<tnSpine::MAX_JOINTS>());

// Each parameter in [-1, 1].
constexpr float kDefaultLimits[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1},  {0, -1, 0, 1},
                                        {0, 1, 0, 1},  {0, 0, -1, 1}, {0, 0, 1, 1}};

struct GroupKind {
    const char* name;
    const char* countMessage;
    const char* dofMessage;
    int slots;
};

const GroupKind kTrunk = {"spine", "Total number of joints in the joint list of input spine. \n",
                          "spine couple should have 3 dofs!", tnSpine::MAX_JOINTS};
const GroupKind kNeck = {"cspine", "Total number of joints in the joint list of input cspine. \n",
                         "cspine couple should have 3 dofs!", tnSpine::MAX_NECK_JOINTS};

// Per member weight of each parameter: the bend starts at the initiator, fades with distance and,
// with resistance, toward the resistor; the largest weight is 1.
void computeWeights(tnSpine* spine, int lo, int hi, float weights[][3])
{
    const int n = spine->jointCount;
    const float base = 0.5f;
    const float half = 0.5f * static_cast<float>(n - 1);
    const float span = half + std::fabs(static_cast<float>(spine->initiator) - half);
    const float slope = span > 0.0f ? (base * base - base) / span : 0.0f;
    const int far = spine->resistor > spine->initiator ? 0 : n - 1;
    for (int j = 0; j < 3; ++j) {
        float r = 0.0f;
        plot_resistance(spine, &r, spine->participation[j], far, 0);
        float largest = 0.0f;
        for (int i = lo; i <= hi; ++i) {
            const float d = static_cast<float>(i - spine->initiator);
            float w = (slope * std::fabs(d) + base) * std::max(0.0f, r * d + 1.0f);
            weights[i - lo][j] = w;
            largest = std::max(largest, w);
        }
        for (int i = lo; i <= hi; ++i)
            weights[i - lo][j] = largest > 1e-7f ? weights[i - lo][j] / largest : 1.0f;
    }
}

int makeGroup(tnSpine* spine, const GroupKind& kind)
{
    tnFigureImp* figure = spine->figure;
    if (!figure)
        return 0;
    // The chain's own group stays its group when renamed; a new one is found or made by name.
    tnGroupJoints* group = spine->group.get();
    if (!group)
        group = FindJointGroup(figure->getGroups(), kind.name);
    if (!group)
        group = new tnGroupJoints(kind.name, 0, figure);
    UnbindSpineGroup(spine);
    const int n = spine->jointCount;
    if (static_cast<int>(spine->joints.size()) != n) {
        error("%s", kind.countMessage);
        return 0;
    }
    for (const tnHandle<tnJointImp>& joint : spine->joints)
        if (!joint.get()) {
            error("%s of figure %s lost a joint: no group is built\n", kind.name,
                  figure->getName());
            return 0;
        }
    spine->group = group;
    const int lo = std::min(spine->low, spine->high), hi = std::max(spine->low, spine->high);
    // A range outside the chain would read past the joints.
    if (lo < 0 || hi >= n) {
        error("%s joints %d to %d do not lie in its chain of %d joints\n", kind.name, spine->low,
              spine->high, n);
        return 0;
    }
    group->setMemberRange(static_cast<int16_t>(spine->low), static_cast<int16_t>(spine->high));
    if (spine->initiator < lo || spine->initiator > hi) {
        error("initiator %d is not between lowjoint %d and highjoint %d\n", spine->initiator,
              spine->low, spine->high);
        return 0;
    }
    // Checked before any weight or limit is read at the range's indices, not member by member.
    if (hi >= static_cast<int>(kFunctions.size())) {
        error("member function unknown\n");
        error("function generator is bad\n");
        return 0;
    }
    if (hi >= kind.slots) {
        error("%s holds at most %d joints: joint %d has no place\n", kind.name, kind.slots, hi);
        return 0;
    }
    float weights[tnSpine::MAX_JOINTS][3];
    computeWeights(spine, lo, hi, weights);

    group->clearMembers();
    if (group->getParameterCount() > 0 && group->getParameterCount() != 3)
        warning("%s", kind.dofMessage);
    if (group->getParameterCount() != 3)
        group->setParameterCount(3);
    if (group->getLimitRowCount() == 0)
        group->setLimitRows(6, &kDefaultLimits[0][0]);

    for (int i = lo; i <= hi; ++i) {
        const int k = i - lo;
        tnJointImp* joint = spine->joints[static_cast<size_t>(i)].get();
        group->addMember(joint, kFunctions[static_cast<size_t>(k)].angles,
                         kFunctions[static_cast<size_t>(k)].derivative);
        joint->setGroup(group, k);
    }
    float* weight = group->getMemberArray(kWeight);
    float* upper = group->getMemberArray(kUpper);
    float* lower = group->getMemberArray(kLower);
    for (int i = lo; i <= hi; ++i)
        for (int j = 0; j < 3; ++j) {
            const int at = 3 * (i - lo) + j;
            weight[at] = weights[i - lo][j];
            upper[at] = spine->limits[i][2 - j][0];
            lower[at] = spine->limits[i][2 - j][1];
        }
    return InitializeSpineGroup(group);
}

}  // namespace

int MakeSpineGroup(tnSpine* spine)
{
    return tnGiven(spine, "MakeSpineGroup", "spine") ? makeGroup(spine, kTrunk) : 0;
}

int MakeCspineGroup(tnSpine* spine)
{
    return tnGiven(spine, "MakeCspineGroup", "spine") ? makeGroup(spine, kNeck) : 0;
}

int InitializeSpineGroup(tnGroupJoints* group)
{
    if (!group || group->getParameterCount() != 3)
        return 0;
    std::fill(group->getParameters(), group->getParameters() + 3, 0.0f);
    float* rest = group->getMemberArray(kRest);
    for (int k = 0; k < group->getMemberCount(); ++k) {
        tnJoint* joint = group->getMember(k)->joint.get();
        float values[6];
        if (!joint || joint->getNDOFs() != 3 || GetJointAngles(joint, values, 1) != 3) {
            error("Incorrect number of DOFs in joint %d\n",
                  std::min(group->getFirstMember(), group->getLastMember()) + k);
            return 0;
        }
        std::copy(values, values + 3, rest + 3 * k);
    }
    SetGroupValid(group, 1);
    return 1;
}

int SetSpineGroupKeepingPosture(tnGroupJoints* group, const float* parameters)
{
    // Checked before the group is zeroed, so that a refusal leaves it as it was.
    if (group && !tnGiven(parameters, "SetSpineGroupKeepingPosture", "parameters"))
        return 0;
    if (parameters && !allFinite(parameters, 3)) {
        error("SetSpineGroupKeepingPosture: a parameter that is not finite is refused\n");
        return 0;
    }
    if (!InitializeSpineGroup(group))
        return 0;
    float* rest = group->getMemberArray(kRest);
    for (int k = 0; k < group->getMemberCount(); ++k) {
        const MemberValues v(group, k);
        for (int j = 0; j < 3; ++j) {
            // Inverts the member function; a parameter at a limit leaves the rest where the joint is.
            const Blend at = blend(v, j, parameters[j]);
            if (std::fabs(1.0 - at.share) > 1e-6)
                rest[3 * k + j] =
                    static_cast<float>((rest[3 * k + j] - at.share * at.limit) / (1.0 - at.share));
        }
    }
    std::copy(parameters, parameters + 3, group->getParameters());
    SetGroupValid(group, 1);
    return 1;
}

int UnbindSpineGroup(tnSpine* spine)
{
    if (!tnGiven(spine, "UnbindSpineGroup", "spine"))
        return 0;
    for (const tnHandle<tnJointImp>& joint : spine->joints)
        if (joint.get())
            joint.get()->setGroup(nullptr, 0);
    return 1;
}

int setupperbody(tnSegmentImp* segment)
{
    if (segment)
        segment->setUpperBody(1);
    return 1;
}

int defineupperbody(tnFigureImp* figure)
{
    tnHuman* human = figure ? figure->getHuman() : nullptr;
    tnJoint* waist = human ? human->getWaistJoint() : nullptr;
    auto* above = waist ? static_cast<tnSiteImp*>(waist->site(0)) : nullptr;
    if (!above) {
        error("figure %s has no human waist: no upper body to mark\n",
              figure && figure->getName() ? figure->getName() : "");
        return 0;
    }
    traverseenvfromroot(
        above, [](tnSegmentImp* segment, void**) { return setupperbody(segment); }, nullptr,
        nullptr, nullptr, 1);
    return 1;
}
