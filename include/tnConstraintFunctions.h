#pragma once
// The flat function layer over constraints that the solver, the readers, the scene, motions and the
// human model call: working goals, joint chains, registration, hold, rest-angle and limit-spring
// constraints, blended site goals, and the ordering of the active constraints into constraint
// sets.
#include "tnFigureConstraints.h"

class gList;
class gMatrix;
class tnConstraint;
class tnFigureImp;
class tnJoint;
class tnSegmentImp;
class tnSite;
struct ConstraintSet;

// The goal transform of a site from the constraints that move it: one goal as it is, several
// blended by their weights' position and orientation shares. 0 (out = the site's global
// transform) when no constraint moves it; else 1.
int GetSiteGoal(tnSite* site, gMatrix* out);
// Prepares the constraint's working goal; a step above 0 limits how far one pass moves it (length
// units for the point, twice the step in degrees for the frame), and a limited goal stamps the
// constraint with -1. 0 for objectives that need nothing prepared or a missing transform, and
// with an error for a step that is not finite.
int InitializeGoal(tnConstraint* constraint, float step);
// Registers the constraint with its end-effector figure once both ends exist; 1 when it is listed.
int AddConstraintToGlobalList(tnConstraint* constraint);
// Puts the end and goal sites' display back as it was when they became the constraint's.
void ResetConstraintDisplay(tnConstraint* constraint);

// A fixed goal holding the site where it is now, named "figure.name" (name: the site's segment's
// name when null); registered. Null for a null site.
tnConstraint* CreateHoldConstraint(tnSite* site, const char* name);
// Sets the joint's DOF values (chain order) and makes them its rest values; without a constraint
// makes the rest-angle constraint "figure.joint_rest". The constraint, registered. Here and in
// SetJointLimitSpring values that are not finite are refused: null with an error.
tnConstraint* SetPreferredAngle(tnJoint* joint, float* values, tnConstraint* constraint);
// Stores values as the DOFs' spring widths above their lower limits; without a constraint makes
// the limit-spring constraint "figure.joint_limit" (priority -1: it joins the sets whose chains
// pass the joint). The constraint, registered.
tnConstraint* SetJointLimitSpring(tnJoint* joint, float* values, tnConstraint* constraint);
// setActive.
int SetConstraintStatus(tnConstraint* constraint, int active);
// Gives every joint of the scene the stiffness on each DOF; the constraint is not consulted.
void SetChainStiffness(tnConstraint* constraint, float stiffness);
// m: the displacement in front of the goal; null removes it. Stamps the constraint with 0. Here and
// in SetHoldConstraint an m that is not finite is refused with an error and nothing changes.
void SetConstraintDisplacement(tnConstraint* constraint, gMatrix* m);
// A fixed goal takes m (null: the end effector's transform, or under aim and view the goal's own)
// whole under align_frame, else its translation; the displacement goes. Other goals are left.
void SetHoldConstraint(tnConstraint* constraint, gMatrix* m);
// Re-captures the figure's behaviour-owned fixed goals, all stamped with one new timestamp.
void SetBehaviorHoldConstraints(tnFigureImp* figure);
// Re-captures every fixed goal of the list that is not switched off.
void SetActiveHoldConstraints(gList* constraints);

// Builds the scene's constraint sets from its active, registered constraints and shares the time
// limit among them.
void OrderConstraints(int timeLimit);
// The same over the list's registered constraints, switched off or not, into *sets (whose old
// sets are deleted).
void OrderSetOfConstraints(gList* constraints, gList** sets, int timeLimit);
// -1, 0 or 1 as a's priority is below, equal to or above b's (qsort style, pointers to set
// pointers).
int CompareSetPriority(const void* a, const void* b);

// Meets the constraint in closed form, without moving a joint: its end effector's figure is moved
// rigidly (through its root site) so that the end effector lands where the constraint wants it.
// 1; 0 when the constraint has no end effector on a rooted figure.
int SolveSpecialCaseConstraint(tnConstraint* constraint);

// Forwarders to the constraint's methods.
tnSegmentImp* EndEffectorSegment(tnConstraint* constraint);
tnSegmentImp* GoalSegment(tnConstraint* constraint);
int GetEndEffectorTransform(tnConstraint* constraint, gMatrix* m);
int GetGoalTransform(tnConstraint* constraint, gMatrix* m);
int GetGoal(tnConstraint* constraint, gMatrix* m);
// The goal point into three floats.
int GetGoalPoint(tnConstraint* constraint, float* point);
