// One side of a human following the other, and the neck and trunk kept centred, one tick at a
// time. Each running symmetry is a callback on "tn_simfunc" whose datum is the human; it is found
// again by its list, its function and its human, so that renaming the figure never leaves one
// behind.
#include "tnHumanSymmetry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tnCallback.h"
#include "tnFigure.h"
#include "tnGroupJoints.h"
#include "tnJointImp.h"
#include "tnSim.h"
#include "tnSpine.h"

namespace {

// Drives per-human callbacks that copy joint values from one side of the body to the other, or
// hold chosen DOFs of the neck and trunk at zero. A start request picks a tick function by type,
// turns down a pair of sides that would follow each other, adjusts the knee or torso control where
// needed and binds the tick with the human as its datum. Each tick then looks its joints up afresh
// and sends its targets through setTowards, which writes nothing when the joint is already there.
// The datum is a bare pointer that the ticks dereference, so a human's callbacks have to be
// stopped before it is destroyed.
constexpr const char* kList = "tn_simfunc";

// Column 0 is the left joint and column 1 the right; copyPairs picks follower and leader by
// column, so a swapped row would copy the wrong way.
const char* const kArmPairs[][2] = {
    {"left_clavicle_joint", "right_clavicle_joint"},
    {"left_shoulder", "right_shoulder"},
    {"left_elbow", "right_elbow"},
    {"left_wrist", "right_wrist"},
    {"left_finger00", "right_finger00"},
    {"left_finger10", "right_finger10"},
    {"left_finger20", "right_finger20"},
    {"left_finger30", "right_finger30"},
    {"lpinfinger31", "rpinfinger31"},
    {"lpinfinger32", "rpinfinger32"},
    {"lringfinger22", "rringfinger22"},
    {"lringfinger21", "rringfinger21"},
    {"lmidfinger12", "rmidfinger12"},
    {"lmidfinger11", "rmidfinger11"},
    {"linfinger02", "rinfinger02"},
    {"linfinger01", "rinfinger01"},
    {"lthumb0", "rthumb0"},
    {"lthumb1", "rthumb1"},
    {"lthumb2", "rthumb2"},
    {"lthumbAxis", "rthumbAxis"},
};

const char* const kLegPairs[][2] = {
    {"left_hip", "right_hip"},
    {"left_knee", "right_knee"},
    {"left_ankle", "right_ankle"},
    {"left_toes", "right_toes"},
};

tnHuman* humanOfData(void* data) { return static_cast<tnHuman*>(data); }

// Sets the joint to the targets when any differs from its value by more than 0.001; a joint
// outside every group is kept within its limits. Whether the joint was set.
bool setTowards(tnJoint* joint, float targets[6])
{
    const int n = std::min(joint->getNDOFs(), 6);
    if (n <= 0)
        return false;
    // The limits are applied to the caller's array before the comparison. With an upper limit of
    // 1.0, a target of 1.2 becomes 1.0, and a joint already resting at 1.0 is not set again on
    // every tick.
    auto* imp = dynamic_cast<tnJointImp*>(joint);
    if (!imp || !imp->getGroup()) {
        float upper[6], lower[6];
        joint->getUpperLimits(upper, 0);
        joint->getLowerLimits(lower, 0);
        for (int i = 0; i < n; ++i)
            targets[i] = std::max(std::min(targets[i], upper[i]), lower[i]);
    }
    float current[6];
    joint->getAngles(current, 0);
    // One DOF out of tolerance is enough to write the whole set; differences of 0.001 or less are
    // left standing, which spares the joint needless updates.
    for (int i = 0; i < n; ++i)
        if (std::fabs(targets[i] - current[i]) > 0.001f) {
            joint->setAngles(targets, 0);
            return true;
        }
    return false;
}

// N is deduced from the table, so pairs can be added without keeping a count. A human with no
// figure still gives 1, while the ticks give 0 for a null human.
template <size_t N>
int copyPairs(tnHuman* human, const char* const (&pairs)[N][2], bool leftFollows)
{
    tnFigure* figure = human->getFigure();
    if (!figure)
        return 1;
    for (const auto& pair : pairs) {
        tnJoint* follower = figure->findJoint(pair[leftFollows ? 0 : 1]);
        tnJoint* leader = figure->findJoint(pair[leftFollows ? 1 : 0]);
        // A figure lacking either joint of a pair skips that pair and still mirrors the rest.
        if (!follower || !leader)
            continue;
        // Starts at zero so that a DOF the leader lacks has a defined target in the follower.
        // Values are copied with no change of sign, so the two joints must measure their DOFs in
        // mirrored senses.
        float values[6] = {};
        leader->getAngles(values, 0);
        setTowards(follower, values);
    }
    return 1;
}

int armTick(void* data, tnCallback*)
{
    tnHuman* human = humanOfData(data);
    if (!human)
        return 0;
    // The side is not kept in the callback but read on each tick, so one arm callback serves both
    // directions. Any left type other than ARM_FOLLOW_OPPOSITE makes the right arm the follower.
    const bool left = human->getArmControlType(tnHuman::LEFT) == tnHuman::ARM_FOLLOW_OPPOSITE;
    return copyPairs(human, kArmPairs, left);
}

int footTick(void* data, tnCallback*)
{
    tnHuman* human = humanOfData(data);
    if (!human)
        return 0;
    const bool left = human->getFootControlType(tnHuman::LEFT) == tnHuman::FOOT_FOLLOW_OPPOSITE;
    return copyPairs(human, kLegPairs, left);
}

// Zeroes the listed DOFs of the named joint, keeping the others.
void centreJoint(tnFigure* figure, const char* name, int zeroA, int zeroB)
{
    tnJoint* joint = figure->findJoint(name);
    if (!joint)
        return;
    float values[6] = {};
    // The current values are read first so that the DOFs not being zeroed are written back
    // unchanged.
    joint->getAngles(values, 0);
    values[zeroA] = 0.0f;
    values[zeroB] = 0.0f;
    setTowards(joint, values);
}

int neckTick(void* data, tnCallback*)
{
    tnHuman* human = humanOfData(data);
    if (!human)
        return 0;
    if (tnFigure* figure = human->getFigure()) {
        // The DOF left free differs between the two joints: index 0 at the base of the neck, index
        // 1 at the atlanto-occipital joint.
        centreJoint(figure, "base_of_neck", 1, 2);
        centreJoint(figure, "atlanto_occipital", 0, 2);
    }
    return 1;
}

int torsoTick(void* data, tnCallback*)
{
    tnHuman* human = humanOfData(data);
    if (!human)
        return 0;
    tnSpine* spine = human->getSpine();
    if (!spine)
        return 1;
    InitSpineAngles(spine);
    // Taking the smallest of the three keeps i inside the joints vector even when jointCount
    // claims more; a count of zero or less skips the loop.
    const int count = std::min<int>({spine->jointCount, tnSpine::MAX_JOINTS,
                                     static_cast<int>(spine->joints.size())});
    bool moved = false;
    for (int i = 0; i < count; ++i) {
        tnJointImp* joint = spine->joints[static_cast<size_t>(i)].get();
        // The model's row is zeroed along with the joint, and even where the joint pointer is
        // null, so that do_spine does not start from the old bend. DOF 0 is kept.
        spine->angles[i][1] = 0.0f;
        spine->angles[i][2] = 0.0f;
        float values[6] = {spine->angles[i][0], 0.0f, 0.0f};
        if (joint && setTowards(joint, values))
            moved = true;
    }
    // A trunk that is already centred stops here, which avoids solving the spine again on every
    // tick.
    if (!moved)
        return 1;
    // Starts at 1 to match the joint loop: component 0 keeps its value, while 1 and 2 are cleared
    // both in torsoAngles and in the current-value column of summedDegrees.
    for (int k = 1; k < 3; ++k) {
        spine->torsoAngles[k] = 0.0f;
        spine->summedDegrees[k][0] = 0.0f;
    }
    do_spine(spine);
    if (tnGroupJoints* group = spine->group.get()) {
        float* q = group->getParameters();
        // A null q ends the loop at once, and a group with two parameters receives just the first
        // two angles.
        for (int k = 0; q && k < std::min(3, group->getParameterCount()); ++k)
            q[k] = spine->torsoAngles[k];
        SetGroupValid(group, 1);
    }
    return 1;
}

// The tick function is also the key by which a running callback is found, so two kinds must not
// share one.
struct Kind {
    tnCallback::Func tick;
    const char* format;
};

const Kind* kindOf(int type)
{
    // Indexed directly by symType, so the rows must stay in the order of that enum, and the bound
    // below must grow with the table.
    static const Kind kinds[] = {{armTick, "%s: arm symmetry"},
                                 {footTick, "%s: foot symmetry"},
                                 {neckTick, "%s: neck centered"},
                                 {torsoTick, "%s: torso centered"}};
    return type >= 0 && type < 4 ? &kinds[type] : nullptr;
}

tnCallback* running(tnHuman* human, int type)
{
    const Kind* kind = kindOf(type);
    // A null human or an unknown type gives null, which lets stop and getState take either without
    // a check of their own.
    return human && kind ? tnSim::findCallbackByFunction(kList, kind->tick, human) : nullptr;
}

const char* leftOrRight(int side) { return side == tnHuman::LEFT ? "left" : "right"; }

}  // namespace

int tnHumanSymmetry::start(tnHuman* human, symType type, tnHuman::sides side)
{
    const Kind* kind = kindOf(type);
    if (!human || !kind)
        return 0;
    tnFigure* figure = human->getFigure();
    char name[1024];
    // The label is cut to fit the buffer if the figure's name is long; that does no harm to
    // lookup, which does not use it.
    std::snprintf(name, sizeof name, kind->format,
                  figure && figure->getName() ? figure->getName() : "");
    const int opposite = side == tnHuman::LEFT ? 1 : side == tnHuman::RIGHT ? 0 : 2;
    switch (type) {
    case arm:
        // If the other arm already follows this one, each would take its values from the other, so
        // the request is refused before any control is changed.
        if (human->getArmControlType(opposite) == tnHuman::ARM_FOLLOW_OPPOSITE) {
            std::printf("tnHumanSymmetry::start %s (%s): LOOP!!\n", name, leftOrRight(side));
            return 0;
        }
        break;
    case foot:
        if (human->getFootControlType(opposite) == tnHuman::FOOT_FOLLOW_OPPOSITE) {
            std::printf("tnHumanSymmetry::start %s (%s): LOOP!\n", name, leftOrRight(side));
            return 0;
        }
        human->setKneeControl(side, tnHuman::KNEE_RELEASE);
        break;
    case torso:
        human->setTorsoControl(tnHuman::TORSO_RELEASE);
        break;
    default:
        break;
    }
    // At most one callback of each kind is bound per human through here. The knee or torso release
    // above has already happened by this point, so a 0 does not mean that nothing changed.
    if (running(human, type))
        return 0;
    tnSim::bindCallback(kList, name, kind->tick, human);
    return 1;
}

int tnHumanSymmetry::stop(tnHuman* human, symType type)
{
    tnCallback* callback = running(human, type);
    if (!callback)
        return 0;
    return tnSim::unbindCallback(callback);
}

int tnHumanSymmetry::getState(tnHuman* human, symType type) { return running(human, type) ? 1 : 0; }

void tnHumanSymmetry::killAll(tnHuman* human)
{
    // Kinds that are not running make stop return 0, so this can be called at any time.
    for (symType type : {arm, foot, neck, torso})
        stop(human, type);
}
