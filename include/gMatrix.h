#pragma once
// gMatrix: a row-major 4x4 float transform for row vectors (v' = v M): rows 0..2 are the x, y and
// z axes, row 3 the origin; a x b applies a first. A plain value whose array can be handed to the
// flat routines of tnMatrix.h and tnRotation.h. Like gVector it holds and computes with any value,
// NaN included: the setters that store transforms in the scene refuse those that are not finite.
#include "gVector.h"

class gMatrix {
public:
    typedef float (*Rows)[4];
    typedef const float (*ConstRows)[4];

    float m[4][4];

    gMatrix() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
    gMatrix(const gMatrix&) = default;
    gMatrix(const float rows[4][4]);
    gMatrix& operator=(const gMatrix&) = default;
    ~gMatrix() = default;

    operator Rows() { return m; }
    operator ConstRows() const { return m; }

    void id();
    void copy(const gMatrix& other);

    gVector getTranslation() const { return gVector(m[3][0], m[3][1], m[3][2]); }
    // Row 3 = (t, 1); returns the updated matrix.
    gMatrix setTranslation(const gVector& t);
    // Row i's first three columns; the zero vector for i outside 0..2, reported.
    gVector getAxis(int i) const;
    // Reported and ignored for i outside 0..2; column 3 is left alone.
    void setAxis(int i, const gVector& axis);

    // The rotation as angles of order "XYZ".
    gVector getXYZ() const;
    int getXYZ(gVector& angles) const;
    // The rotation as angles of the order; the zero vector for an order that is refused.
    gVector getRot(const char* order) const;
    // The rotation of "XYZ" angles, keeping the translation.
    void setRotation(const gVector& angles);

    // this = this x other: full product, and the affine product of hmatmult.
    int mult(const gMatrix& other);
    int orthoMult(const gMatrix& other);
    // General inverse in place; 0 for a singular matrix, which is then left as it was.
    int inverse();
    // Inverse of a rigid transform in place.
    int orthoInverse();
    // this = the rigid transform between a (t = 0) and b (t = 1).
    void interp(const gMatrix& a, const gMatrix& b, float t);
    // The rotation's angle in 0..pi, and its axis into axis.
    float toAxisAngle(gVector& axis) const;
    // The rotation by angle about the normalised axis, translation zero.
    void fromAxisAngle(const gVector& axis, float angle);

    // Element-wise over all 16 elements.
    int add(const gMatrix& other);
    int sub(const gMatrix& other);
    int scale(float s);
    void transpose();

    // Repairs axes that are no longer orthonormal: 1 when it repaired, 0 when they passed the check.
    int homogenize();

    // Copies turned by angle: about this matrix's own axis i through its origin; about the world
    // direction dir (unit length) through its origin; about the line through frame's origin along
    // frame's axis i. An axis index outside 0..2 is reported and gives an unturned copy.
    gMatrix rotateAround(int i, float angle) const;
    gMatrix rotateAroundAxis(const gVector& dir, float angle) const;
    gMatrix rotateAroundFrame(const gMatrix& frame, int i, float angle) const;
};

// 1 when all 16 elements are exactly equal.
int operator==(const gMatrix& a, const gMatrix& b);
