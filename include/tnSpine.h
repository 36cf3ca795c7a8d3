#pragma once
// tnSpine: a chain of three-DOF vertebral joints (the trunk, or the neck) that bends as one. Three
// targets, the wanted sums of the joints' first, second and third DOF, are spread over the active
// joints from an initiating joint, fading toward a resisting one, never beyond a joint's limits.
// The spine joint groups let the solver drive the whole chain through three parameters.
#include <vector>

#include "tnHandle.h"
#include "tnGroupJoints.h"
#include "tnJointImp.h"

class tnFigureImp;
class tnGroupJoints;
class tnJointImp;
class tnSegmentImp;

struct tnSpine {
    static constexpr int MAX_JOINTS = 18;      // the trunk
    static constexpr int MAX_NECK_JOINTS = 8;  // the neck

    float torsoAngles[3];          // targets (radians): wanted sums of DOF 0, 1, 2
    float remaining[3];            // target minus the current sum over the active joints
    int bendMode[3];               // 0 bend toward a limit, 1 straighten toward neutral
    float participation[3];        // fraction of the available range a bend uses
    float neutral[MAX_JOINTS][3];  // radians
    float angles[MAX_JOINTS][3];   // working angles (radians), chain DOF order
    float limits[MAX_JOINTS][3][2];  // upper, then lower limit
    int limitSelector[3];          // 0 upper, 1 lower
    int initiator;
    int resistor;
    int low, high;     // the active range, either order
    float resistance;  // 0 to 1
    int jointCount;
    int interp;
    float summedDegrees[3][3];  // per DOF: sum of angles, of upper limits, of lower limits
    // Path order; a deleted joint reads null and the spine skips it (its angles stay unread).
    std::vector<tnHandle<tnJointImp>> joints;
    // The figure that owns the human and so this spine.
    tnFigureImp* figure;
    // Built from the spine, or null; a deleted group reads null and the spine drives none.
    tnHandle<tnGroupJoints> group;

};

// The trunk's chain, from below "base_of_neck" down to "waist"; 0 for a figure without a human or
// a chain that is empty or longer than the model holds (after an error), else 1.
int InitSpine(tnSpine* spine, tnFigureImp* figure);
// Whether the trunk between these neck and waist joints has joints and is short enough for
// InitSpine; nothing changes and nothing is reported.
bool SpineFits(tnFigureImp* figure, tnJoint* neck, tnJoint* waist);
// The neck's chain, from below the last joint whose name holds "atlanto" down to "base_of_neck";
// as InitSpine, at most 8 joints.
int InitCspine(tnSpine* spine, tnFigureImp* figure);
// Store the four indices and rebuild the trunk's ("spine") or neck's ("cspine") joint group.
int SetSpineParameters(tnSpine* spine, int low, int high, int initiator, int resistor);
int SetCspineParameters(tnSpine* spine, int low, int high, int initiator, int resistor);
// Frees the topmost trunk joint for the neck when low is 0 (rebuilding the group); 1.
int UnbindSpineNeck(tnSpine* spine);
// Reads the joints' angles and limits; the torso angles become their sums. 1, or 0 when a joint
// does not have three DOFs.
int InitSpineAngles(tnSpine* spine);
// Sets every trunk joint to its working angles (an error names a joint that refuses them), then
// hands the joint to check, which keeps it within its limits the caller's way.
void SetSpineJointAngles(tnSpine* spine, void (*check)(tnJointImp*));
// The bending steps below work on the record as InitSpineAngles and check_spine_parameters left it
// and run at every solver evaluation of the spine group: the caller guarantees finite values.
// Bend the working angles toward the torso angles; 1 when no joint had to be clamped.
int do_spine(tnSpine* spine);
int do_cspine(tnSpine* spine);
// 1 when the indices and resistance are usable (low and high put in order), else 0 after an error.
int check_spine_parameters(tnSpine* spine);
int Calcprtcpn(tnSpine* spine);
int Bendspine(tnSpine* spine);
int plot_resistance(tnSpine* spine, float* out, float x, int far, int mode);
int joint_will_participate(int mode, float remaining, float angle);

// The spine joint groups "spine" and "cspine": 1, or 0 after an error.
int MakeSpineGroup(tnSpine* spine);
int MakeCspineGroup(tnSpine* spine);
// Zeroes the parameters and reads the members' rest angles; 1, or 0 after an error.
int InitializeSpineGroup(tnGroupJoints* group);
// Gives the group the three parameters without moving its members: each member's rest angles become
// the ones the parameters carry to its current angles. 1, or 0 after an error (also for missing
// parameters or ones that are not finite, the group then left as it was).
int SetSpineGroupKeepingPosture(tnGroupJoints* group, const float* parameters);
// Clears the group link of every joint of the spine's chain; 1.
int UnbindSpineGroup(tnSpine* spine);
// Marks as upper body every segment reached from the child-side site of the human's waist joint;
// 1, or 0 after an error for a figure without a human or waist.
int defineupperbody(tnFigureImp* figure);
// Sets the segment's upper-body mark; 1.
int setupperbody(tnSegmentImp* segment);
