#pragma once
// The flat function layer over the human model.

class tnConstraint;

// Releases the human control that owns a behaviour constraint.
void ReleaseBehaviorConstraint(tnConstraint* constraint);
