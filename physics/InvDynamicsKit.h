#pragma once
// The force trees' numeric kit: double-precision 3-vectors, row-major 3x3 matrices (acting on
// column vectors), rigid transforms x' = R x + p, and spatial 6-vectors and 6x6 matrices. Motion
// vectors are (angular; linear), force vectors (force; moment); with these orderings one spatial
// transform X(T) = [[R, 0], [[p]x R, R]] carries both from the lower frame into the upper one.
// Everything works in place on the caller's arrays, allocates nothing and cannot fail; results
// come first in the argument lists. Results may not alias inputs unless a routine says so.
#include <cmath>

#include "InvDynamics.h"

class tnSite;

namespace idkit {

// Values a joint or its channel holds at most.
constexpr int kJointValues = 6;

using Transform = InvDynamics::Transform;

// 3-vectors.
inline void set3(double o[3], double x, double y, double z) { o[0] = x, o[1] = y, o[2] = z; }
inline void zero3(double o[3]) { set3(o, 0, 0, 0); }
inline void copy3(double o[3], const double a[3]) { set3(o, a[0], a[1], a[2]); }
inline void add3(double o[3], const double a[3], const double b[3])
{
    set3(o, a[0] + b[0], a[1] + b[1], a[2] + b[2]);
}
inline void sub3(double o[3], const double a[3], const double b[3])
{
    set3(o, a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}
inline void scale3(double o[3], double s, const double a[3]) { set3(o, s * a[0], s * a[1], s * a[2]); }
inline double dot3(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline void cross3(double o[3], const double a[3], const double b[3])
{
    set3(o, a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}
inline double length3(const double a[3]) { return std::sqrt(dot3(a, a)); }
inline int isZero3(const double a[3])
{
    return std::fabs(a[0]) <= 1e-13 && std::fabs(a[1]) <= 1e-13 && std::fabs(a[2]) <= 1e-13;
}
inline void widen3(double o[3], const float a[3]) { set3(o, a[0], a[1], a[2]); }
inline void narrow3(float o[3], const double a[3])
{
    for (int i = 0; i < 3; ++i)
        o[i] = static_cast<float>(a[i]);
}
// [a]x, so that [a]x w = a x w.
inline void crossMatrix(double o[9], const double a[3])
{
    o[0] = 0, o[1] = -a[2], o[2] = a[1];
    o[3] = a[2], o[4] = 0, o[5] = -a[0];
    o[6] = -a[1], o[7] = a[0], o[8] = 0;
}

// 3x3 matrices.
inline void identity33(double o[9])
{
    for (int i = 0; i < 9; ++i)
        o[i] = (i % 4 == 0) ? 1.0 : 0.0;
}
inline void copy33(double o[9], const double a[9])
{
    for (int i = 0; i < 9; ++i)
        o[i] = a[i];
}
inline void transpose33(double o[9], const double a[9])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            o[3 * i + j] = a[3 * j + i];
}
inline void mul33(double o[9], const double a[9], const double b[9])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            o[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}
// M v.
inline void mulv33(double o[3], const double m[9], const double v[3])
{
    set3(o, m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
         m[6] * v[0] + m[7] * v[1] + m[8] * v[2]);
}
// M^T v.
inline void mulTv33(double o[3], const double m[9], const double v[3])
{
    set3(o, m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
         m[2] * v[0] + m[5] * v[1] + m[8] * v[2]);
}
inline double det33(const double m[9])
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}
void rotX(double o[9], double t);
void rotY(double o[9], double t);
void rotZ(double o[9], double t);
// Rz(z) Ry(y) Rx(x).
void fromAngles33(double o[9], double x, double y, double z);
// The inverse of fromAngles33 for a rotation: (x, y, z).
void toAngles33(double o[3], const double m[9]);

// Transforms.
inline void identityT(Transform& t)
{
    identity33(t.R);
    zero3(t.p);
}
inline int isIdentity33(const double R[9])
{
    for (int i = 0; i < 9; ++i)
        if (R[i] != ((i % 4 == 0) ? 1.0 : 0.0))
            return 0;
    return 1;
}
inline int isIdentityT(const Transform& t)
{
    return isIdentity33(t.R) && t.p[0] == 0 && t.p[1] == 0 && t.p[2] == 0;
}
// a o b; o may not be a or b.
inline void composeT(Transform& o, const Transform& a, const Transform& b)
{
    mul33(o.R, a.R, b.R);
    mulv33(o.p, a.R, b.p);
    add3(o.p, o.p, a.p);
}
inline void inverseT(Transform& o, const Transform& t)
{
    transpose33(o.R, t.R);
    mulTv33(o.p, t.R, t.p);
    scale3(o.p, -1.0, o.p);
}
// The two coordinates a turn about coordinate axis k mixes.
constexpr int turnFirst(int k) { return k == 0 ? 1 : k == 1 ? 2 : 0; }
constexpr int turnSecond(int k) { return k == 0 ? 2 : k == 1 ? 0 : 1; }
// R <- R Rx(t), R Ry(t) or R Rz(t) for axis 0, 1 or 2, given c = cos t and s = sin t.
inline void turnColumns(double R[9], int axis, double c, double s)
{
    const int a = turnFirst(axis), b = turnSecond(axis);  // the columns that mix
    for (int r = 0; r < 9; r += 3) {
        const double u = R[r + a], v = R[r + b];
        R[r + a] = c * u + s * v;
        R[r + b] = c * v - s * u;
    }
}
// o = Rk v and o = Rk^T v for Rk the turn about coordinate axis K with cosine c and sine s (the
// matrix turnColumns multiplies by); o may be v. The axis is a constant so that the coordinates
// stay in registers.
template <int K>
inline void turnAbout(double o[3], double c, double s, const double v[3])
{
    constexpr int a = turnFirst(K), b = turnSecond(K);
    const double u = v[a], w = v[b];
    o[K] = v[K];
    o[a] = c * u - s * w;
    o[b] = s * u + c * w;
}
template <int K>
inline void turnBack(double o[3], double c, double s, const double v[3])
{
    turnAbout<K>(o, c, -s, v);
}
// The coordinate axis (0, 1, 2) of a screw's angular part along +-x, +-y or +-z, with its sign;
// -1 when the angular part is not such an axis.
inline int rotationAxis(const double screw[6], double* sign)
{
    for (int k = 0; k < 3; ++k) {
        const double a = screw[k], o1 = screw[(k + 1) % 3], o2 = screw[(k + 2) % 3];
        if ((a == 1 || a == -1) && o1 == 0 && o2 == 0) {
            *sign = a;
            return k;
        }
    }
    return -1;
}
// The transform of a one-axis DOF: a rotation by q about +-x, +-y or +-z at position p, or for a
// zero angular part the translation q s_lin + p; any other axis leaves o as it was.
void dofTransform(Transform& o, const double screw[6], const double p[3], double q);
// From a row-vector 4x4 float matrix: rotation = its transposed upper-left 3x3, position =
// translation row times scale.
void fromGMatrix(Transform& o, const float m[4][4], double scale);

// 6-vectors, written out element by element: the compiler then keeps local vectors in
// registers instead of reading back in pairs what it just stored singly.
inline void zero6(double o[6])
{
    zero3(o);
    zero3(o + 3);
}
inline void copy6(double o[6], const double a[6])
{
    copy3(o, a);
    copy3(o + 3, a + 3);
}
inline void scale6(double o[6], double s, const double a[6])
{
    scale3(o, s, a);
    scale3(o + 3, s, a + 3);
}
inline void add6(double o[6], const double a[6], const double b[6])
{
    add3(o, a, b);
    add3(o + 3, a + 3, b + 3);
}
inline void sub6(double o[6], const double a[6], const double b[6])
{
    sub3(o, a, b);
    sub3(o + 3, a + 3, b + 3);
}
inline double dot6(const double a[6], const double b[6])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] + a[4] * b[4] + a[5] * b[5];
}
// crm(v) w for v = (w; u): (w x a; u x a + w x b) for w = (a; b); serves motion and force
// vectors alike in these orderings.
inline void crm6(double o[6], const double v[6], const double w[6])
{
    double t[3];
    cross3(o, v, w);
    cross3(o + 3, v, w + 3);
    cross3(t, v + 3, w);
    add3(o + 3, o + 3, t);
}
// X(T) v; o may be v.
inline void applyX(double o[6], const Transform& t, const double v[6])
{
    double a[3], b[3], c[3];
    mulv33(a, t.R, v);
    mulv33(b, t.R, v + 3);
    cross3(c, t.p, a);
    copy3(o, a);
    add3(o + 3, b, c);
}
// X(T^-1) v = (R^T w; R^T (u - p x w)) without forming the inverse; o may not be v.
inline void applyXinv(double o[6], const Transform& t, const double v[6])
{
    double d[3];
    cross3(d, t.p, v);
    sub3(d, v + 3, d);
    mulTv33(o, t.R, v);
    mulTv33(o + 3, t.R, d);
}

// 6x6 matrices.
void zero66(double o[36]);
void identity66(double o[36]);
int isIdentity66(const double m[36]);
void mul66(double o[36], const double a[36], const double b[36]);
// M v; o may not be v.
inline void mulv66(double o[6], const double m[36], const double v[6])
{
    for (int i = 0; i < 6; ++i) {
        const double* r = m + 6 * i;
        o[i] = r[0] * v[0] + r[1] * v[1] + r[2] * v[2] + r[3] * v[3] + r[4] * v[4] + r[5] * v[5];
    }
}
// I v for a spatial inertia [[m K^T, m 1], [Ic, m K]] (K = [c]x, Ic = J + m K K^T) read from its
// blocks: (m u + w x h; Ic w + h x u) with h = m c.
inline void inertiaTimes(double o[6], const double I[36], const double v[6])
{
    const double m = I[3];
    const double h[3] = {I[6 * 5 + 4], I[6 * 3 + 5], I[6 * 4 + 3]};
    double t[3], mu[3];
    cross3(o, v, h);
    scale3(mu, m, v + 3);
    add3(o, o, mu);
    cross3(t, h, v + 3);
    set3(o + 3, I[18] * v[0] + I[19] * v[1] + I[20] * v[2] + t[0],
         I[24] * v[0] + I[25] * v[1] + I[26] * v[2] + t[1],
         I[30] * v[0] + I[31] * v[1] + I[32] * v[2] + t[2]);
}
// X(T) = [[R, 0], [[p]x R, R]].
void spatialTransform(double o[36], const Transform& t);
// [[A, B], [G, D]] into [[D^T, B^T], [G^T, A^T]]: the inverse of a spatial transform.
void blockRearrange(double o[36], const double m[36]);
// Spatial inertia of mass m at centre c with inertia J about c, K = [c]x:
// [[m K^T, m 1], [J + m K K^T, m K]].
void spatialInertia(double o[36], double m, const double c[3], const double J[9]);

// Reports a force to be attached at the site that has a component that is not finite; true when
// it did, and the caller then attaches nothing.
bool refusesForce(const tnSite* site, const double force[3]);

}  // namespace idkit
