#pragma once
// The flat function layer over the human model.

class tnConstraint;

// Releases the human control that owns a behaviour constraint.
void ReleaseBehaviorConstraint(tnConstraint* constraint);
// Runs the behaviours (post behaviours) of every human figure of the scene, in list order, while
// doHumanBehaviors is not 0; 1.
int ExecuteBehaviorFunctions();
int ExecutePostBehaviorFunctions();
