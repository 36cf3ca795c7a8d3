#pragma once
// The posture solver's objective: one term per constraint, its gradient over a few task
// coordinates of the end effector (its position and up to two directions), and the Jacobian of
// those coordinates over the DOFs of the constraint's joint chain. Lengths in scene units, angles
// in radians, single precision.
//
// The terms, jacobi and ConstraintSetObjective are the solver's inner loop on raw arrays: their
// callers guarantee arrays of the sizes named and finite values (the constraint and joint setters
// refuse values that are not finite), and they check nothing.
class gList;
class tnConstraint;

// The orientation terms' scale (11.4592 squared) and the stiffness of a limit spring.
constexpr double ORIENTATION_SCALE = 131.31326464;
constexpr float limitSpringStiffness = 5.0f;

// The constraint's term over chain (tnJointImp* data): its value, its gradient over the task rows
// and, when J is given, the Jacobian (rows x *columns, row-major; *columns written). The number of
// task rows; 0 for rest_angle and limit_spring, whose gradient is over the chain's DOFs (tree
// order); -1 for an orientation objective without a term while it is in use. 0 with an error for
// a null constraint.
int objective(float* value, float* gradient, float* J, int* columns, gList* chain,
              tnConstraint* constraint);
// The Jacobian of the position p and directions q1, q2 (each may be null) over the chain's DOFs:
// rows 0-2 p, then q1, then q2, of the ones given; the column count.
int jacobi(float* J, gList* chain, const float* p, const float* q1, const float* q2);
// The sum of the chain joints' DOF counts.
int num_dofs(gList* chain);
// dst = the rotation by angle about the coordinate axis (its sign the direction) times m. A null
// array or an axis or angle that is not finite is refused with an error and dst left alone.
void axisanglematmult(float dst[4][4], const float* axis, float angle, float m[4][4]);
// dst = the translation by distance along axis; 1, or 0 refused as above.
int axistranslation(float dst[16], const float* axis, float distance);

// Terms: value and gradient (either may be null) over their inputs; each returns 1.
int point_term(float* value, float* gradient, const float* goal, const float* p);
int line_term(float* value, float* gradient, const float* point, const float* direction,
              const float* p);
int plane_term(float* value, float* gradient, const float* point, const float* normal,
               const float* p);
int frame_term(float* value, float* gradient, const float* goalX, const float* goalY,
               const float* x, const float* y);
int direction_term(float* value, float* gradient, const float* goal, const float* v);
int planar_term(float* value, float* gradient, const float* normal, const float* v);
// Gradient rows: over p, over v and, with the x axis given, over x.
int aim_term(float* value, float* gradient, const float* goal, const float* p, const float* v,
             const float* x);

// The minimiser's objective over the set being solved (currentSet): poses the figures from x and
// sums the weighted terms, their gradients mapped onto the variables; 1.
int ConstraintSetObjective(float* f, float* gradient, float* x, int n);
