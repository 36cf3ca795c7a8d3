#pragma once
// The flat function layer over joints, their DOF chains, figure locations and segment transforms.
// Values cross it in radians and centimetres unless a function says degrees; value buffers hold one
// value per DOF (six at most), or six for a figure's root joint. A null joint is reported and
// answers 0 (-1 from SetJointAngles); a null result buffer is skipped.
#include "tnDOF.h"

class gMatrix;
class tnFigure;
class tnJoint;
class tnJointImp;
class tnSegment;
class tnSegmentImp;

// ---- limits, tolerances and physical values (chain order unless an order is given) ----

// Lower, then upper limits; a null array leaves that side alone. 1.
int SetJointLimits(tnJointImp* joint, const float* lower, const float* upper);
// Both limit arrays in tree order (order non-zero) or chain order; the count, or 0 when the two
// counts disagree.
int GetJointLimits(tnJointImp* joint, float* lower, float* upper, long order);
int SetJointTolerance(tnJointImp* joint, const float* values);
int GetJointTolerance(tnJointImp* joint, float* values);
int SetJointRest(tnJointImp* joint, const float* values);
int GetJointRest(tnJointImp* joint, float* values);
// Stiffness above 1 is stored as 1.
int SetJointStiffness(tnJointImp* joint, const float* values);
int GetJointStiffness(tnJointImp* joint, float* values);
int SetJointDamp(tnJointImp* joint, const float* values);
int GetJointDamp(tnJointImp* joint, float* values);
// The "pstrength" and "nstrength" values, one number per DOF, each times 32.1522309711, into the
// arrays given (either may be null). The element count of the last value read; 0 when a requested
// value is missing, or when neither array is given.
int GetJointStrength(tnJointImp* joint, float* positive, float* negative);
// Fills the joint's axis, kind and weight caches in tree order (the weights only while some weight
// differs from 1: 1 - stiffness, times 57.29371 for a translation); the DOF count.
int GetJointAxes(tnJointImp* joint);

// ---- values ----

// The joint's values in tree order (order non-zero) or chain order; their count.
int GetJointAngles(tnJoint* joint, float* values, long order);
// The values in chain order with rotations in degrees; the number of DOF records (0 for a root
// joint, whose six values stay in radians).
int GetJointAnglesDeg(tnJointImp* joint, float* values);
// setAngles: 1, 0 when a value lay outside limits in force, -1 when nothing was taken.
int SetJointAngles(tnJoint* joint, const float* values, long order);
// Stores the value into that DOF of the joint without a limit check; 1, or 0 (reported) for a DOF
// the joint does not have.
int SetJointDOF(tnJointImp* joint, tnDOF* dof, float value);
// Every DOF back to 0, or to its spring's neutral value (the tolerance) when the joint has limit
// springs; the joint's group parameters become 0. 1.
int ResetJoint(tnJointImp* joint);
// Every DOF back to its previous value, without stamping the joint; 1.
int ResetJointToPrevious(tnJointImp* joint);

// ---- DOF chains (the first record of a chain, which may be null; countdofs is in tnDOF.h) ----

// 1 for a chain of exactly three rotations, else 0.
int is3rotdof(tnDOF* dof);
// 1 when the chosen quantity is 0 in every record: 'd' value, 'u' upper, 'l' lower limit,
// 't' tolerance, 'r' rest; 'p' (damping) and 's' (stiffness) always count as 0.
int zerodof(tnDOF* dof, char which);
// Degrees to radians in place at each rotation's position of the chain; translations stay.
int convertangledegrees(tnDOF* dof, float* values);
// m = T(first) x T(second) x ... in chain order; the identity for an empty chain.
int dofstomatrix(float m[4][4], tnDOF* dof);
// Sets the record's value from a transform: a rotation's signed angle about its axis (left alone
// for a rotation about another axis), a translation's signed distance along its axis.
int matrixtodof(tnDOF* dof, const float m[4][4]);

// ---- locations and segment transforms ----

// The figure's location (its root site's global transform) into out when given; a pointer to the
// root site's cached global transform, null for a figure without a root site.
gMatrix* GetFigureLocation(tnFigure* figure, gMatrix* out);
// The figure's setLocation and its result.
int SetFigureLocation(tnFigure* figure, gMatrix* m);
// 1 when the figure's root joint hangs from a site, after the scene's tree is brought up to date;
// 0 for a null figure or one hanging from nothing, which any placement destroys.
int FigureHangsFromASite(tnFigure* figure);
// Like the site functions these return nothing and ignore a null segment.
// The segment's global transform, brought up to date, into out when given.
void GetSegmentGlobal(tnSegment* segment, gMatrix* out);
void SetSegmentGlobal(tnSegmentImp* segment, gMatrix* m);
// The segment's setCoordGlobal for the point (three floats).
void SetCoordGlobal(tnSegmentImp* segment, const float* point, gMatrix* m);
// The display flag of the first display type, without spreading below the segment.
void SetSegmentDisplay(tnSegmentImp* segment, int value);
