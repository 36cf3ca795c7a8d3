#pragma once
// The shoulder complex: one joint group per side, named after the shoulder joint, whose three
// parameters drive the shoulder joint and the clavicle joint above it through measured regressions,
// so that the clavicle follows the arm. Also the lookups of a hand's finger and thumb parts by name.
class tnFigureImp;
class tnGroupJoints;
class tnJoint;
class tnSegment;

// Builds or refills the side's shoulder group; 1, or 0 after an error.
int InitShoulderComplex(tnJoint* shoulder, tnJoint* above);
// Refills the given shoulder group, whatever its name now, with the shoulder and the joint above
// it; 1, or 0 (nothing changes) without both joints or the group.
int RefillShoulderComplex(tnGroupJoints* group, tnJoint* shoulder, tnJoint* above);

// Member functions of the shoulder group: the shoulder joint's three angles and the clavicle's two
// from the parameters, and their derivatives (element 3r + k: output r, parameter k). The solver
// calls them at every trial point: it guarantees the group and finite parameters.
void shoulderDriver(tnGroupJoints* group, float* out, const float* q);
void shoulderJacobian(tnGroupJoints* group, float* out, const float* q);
void clavicleDriver(tnGroupJoints* group, float* out, const float* q);
void clavicleJacobian(tnGroupJoints* group, float* out, const float* q);

// The hand's finger joints [finger][joint] and thumb joints (three, then the thumb axis) of the
// side (1 right, else left), found from names such as "lpinfinger31" and "rthumb2"; 1 when every
// finger joint and thumb joints 0 to 2 were found.
int GetFingerJoints(tnFigureImp* figure, tnJoint* fingers[4][3], tnJoint* thumb[4], int side);
// The same for segments named "left_finger12", "right_thumb0" and so on.
int GetFingerSegments(tnFigureImp* figure, tnSegment* fingers[4][3], tnSegment* thumb[3],
                      int side);
