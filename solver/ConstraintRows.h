#pragma once
// The limit rows of a constraint set and the write-back of solver values into joints and joint
// groups. Internal to the solver.
class tnGroupJoints;
class tnJointImp;
struct ConstraintSet;

// Fills the set's limit rows and bounds from the current limits and every variable's start value
// into x (nvars floats). While solving, joint values outside their limits are clamped into them
// and stored first, and a DOF that wraps over a full turn comes in from the other end. Rows stop
// at the first block that no longer fits. The row count, or -1 when a joint group's limit table
// is too large.
int BuildLimitRows(ConstraintSet* set, float* x, bool solving);
// Whether a joint or joint group the set numbers has been deleted since the set was made.
bool BlocksGone(const ConstraintSet* set);
// Sets the group's parameters from values when one differs from the current.
void StoreGroupValues(tnGroupJoints* group, float* values);
// Clamps values (tree order) into the joint's limits in force, in place, and sets the joint from
// them when one differs from the current.
void StoreJointValues(tnJointImp* joint, float* values);
