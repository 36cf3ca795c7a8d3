#pragma once
// The flat function layer over constraints that the readers, the scene and the human model call.

class gList;

// Re-captures every hold constraint of the list that is not switched off at its end effector's
// current transform.
void SetActiveHoldConstraints(gList* constraints);
