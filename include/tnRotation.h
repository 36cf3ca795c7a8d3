#pragma once
// Rotations in their several forms: three angles about named axes in a given order, a matrix, an
// axis and an angle, and a unit quaternion (w, x, y, z: scalar first). Angles are radians; matrices
// follow tnMatrix.h (row vectors, axes in rows 0..2, origin in row 3).
//
// An axis order is three letters, the first angle belonging to the first letter ("XYZ", "ZXZ").
//
// Like tnMatrix.h these are the inner maths of every transform: the caller guarantees arrays of
// the sizes named and finite values; only the axis order of mattorot is checked.

// m = R3 x R2 x R1, Rn the rotation about the n-th letter's axis by angles[n-1]; row 3 is the
// identity's. X, Y, Z in either case; any other letter (or a missing one) turns about z.
void rottomatrix(float m[4][4], const float* angles, const char* order);
// The angles for order of m's rotation part, so that rottomatrix gives it back. The order takes
// upper-case X, Y, Z with no letter equal to its neighbour; another is reported and gives 0.
int mattorot(float* angles, const char* order, const float m[4][4]);
// mattorot with order "XYZ" into three floats.
void matrixtoxyz(float* ax, float* ay, float* az, const float m[4][4]);
// The matrix of rottomatrix with order "XYZ", in closed form.
void xyztomatrix(float m[4][4], float ax, float ay, float az);
// Rotation by angle about axis (unit length unless a coordinate axis, whose sign gives the turn;
// the zero axis turns about +z); translation zero.
void axisangletomatrix(float m[4][4], const float* axis, float angle);

// Quaternions.
void axistoq(float* q, float angle, const float* axis);
// angle in 0..2 pi and the axis of q; the zero axis when the angle is 0.
void qtoaxis(float* angle, float* axis, const float* q);
// Writes q's rotation into rows and columns 0..2 and column 3; the translation row is left alone.
void qtomatrix(float m[4][4], const float* q);
// The unit quaternion of m's rotation part, w never negative.
void matrixtoq(float* q, const float m[4][4]);
// out = a b; out may be a or b.
void qmult(float* out, const float* a, const float* b);
// out = (-w, x, y, z), the inverse rotation of a unit quaternion.
void qinverse(float* out, const float* q);
// out = 2 (p . q) q - p.
void qdouble(float* out, const float* p, const float* q);
// out = p + q, normalised.
void qbisect(float* out, const float* p, const float* q);
// Spherical interpolation from q1 (t = 0) to q2 (t = 1); q2 is not flipped to the near hemisphere,
// align it first with qclosersign.
void slerp(float* out, const float* q1, const float* q2, float t);
// Negates q (result 1) when -q lies nearer to ref than q does, else 0.
int qclosersign(float* q, const float* ref);

// a moved by whole turns into base..base + 2 pi.
float modangle(float a, float base);
// out = v turned by angle about the line through center (the origin when null) along the unit axis.
void vecrot(float* out, const float* v, const float* axis, const float* center, float angle);
