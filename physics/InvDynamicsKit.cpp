/*
 * Builds the rotations, joint transforms and 6x6 spatial matrices of the force trees, and screens
 * forces before they are attached. The three axis rotations serve both the angle conversion and
 * dofTransform, while the spatial routines assemble their results from 3x3 blocks through
 * putBlock. No state is kept between calls. The header's inertiaTimes reads the result of
 * spatialInertia by fixed index, so the block layout must change in both places together.
 */
#include "InvDynamicsKit.h"

#include "tnMessages.h"
#include "tnSite.h"

namespace idkit {

bool refusesForce(const tnSite* site, const double force[3])
{
    // AttachForce adds into a running sum, where one NaN would persist until ClearSegmentForces.
    // It calls here before testing the site, so a null site must work.
    if (std::isfinite(force[0]) && std::isfinite(force[1]) && std::isfinite(force[2]))
        return false;
    const char* name = site ? site->getFullName() : nullptr;
    error("ERROR: the force (%g, %g, %g) attached to the site '%s' is not finite; nothing is "
          "attached\n",
          force[0], force[1], force[2], name ? name : "(nil)");
    return true;
}

void rotX(double o[9], double t)
{
    const double c = std::cos(t), s = std::sin(t);
    o[0] = 1, o[1] = 0, o[2] = 0;
    o[3] = 0, o[4] = c, o[5] = -s;
    o[6] = 0, o[7] = s, o[8] = c;
}

void rotY(double o[9], double t)
{
    const double c = std::cos(t), s = std::sin(t);
    o[0] = c, o[1] = 0, o[2] = s;
    o[3] = 0, o[4] = 1, o[5] = 0;
    o[6] = -s, o[7] = 0, o[8] = c;
}

void rotZ(double o[9], double t)
{
    const double c = std::cos(t), s = std::sin(t);
    o[0] = c, o[1] = -s, o[2] = 0;
    o[3] = s, o[4] = c, o[5] = 0;
    o[6] = 0, o[7] = 0, o[8] = 1;
}

void fromAngles33(double o[9], double x, double y, double z)
{
    double rx[9], ry[9], rz[9], zy[9];
    rotX(rx, x);
    rotY(ry, y);
    rotZ(rz, z);
    // On a column vector the x turn acts first, then y, then z.
    mul33(zy, rz, ry);
    mul33(o, zy, rx);
}

void toAngles33(double o[3], const double m[9])
{
    double L[9];  // the inverse of a rotation is its transpose
    transpose33(L, m);
    // L[2] is -sin y. At exactly 1 or -1 the x and z turns share an axis and only x + z (y = -90
    // degrees) or z - x (y = 90 degrees) can be recovered, so the angle is split evenly between
    // them.
    if (L[2] == 1.0) {
        const double x = 0.5 * std::atan2(-L[3], L[4]);
        set3(o, x, -1.57079632675, x);
    } else if (L[2] == -1.0) {
        const double z = 0.5 * std::atan2(L[7], L[6]);
        set3(o, -z, 1.57079632675, z);
    } else {
        set3(o, std::atan2(L[5], L[8]), std::atan2(-L[2], std::sqrt(L[1] * L[1] + L[0] * L[0])),
             std::atan2(L[1], L[0]));
    }
}

void dofTransform(Transform& o, const double s[6], const double p[3], double q)
{
    // The comparisons are exact: (0, -1, 0) with q = 0.5 gives rotY(-0.5), but a slightly tilted
    // axis matches no branch, so o must already hold a valid transform.
    const double x = s[0], y = s[1], z = s[2];
    if (y == 0 && z == 0 && (x == 1 || x == -1))
        rotX(o.R, x * q);
    else if (x == 0 && z == 0 && (y == 1 || y == -1))
        rotY(o.R, y * q);
    else if (x == 0 && y == 0 && (z == 1 || z == -1))
        rotZ(o.R, z * q);
    else if (x == 0 && y == 0 && z == 0) {
        identity33(o.R);
        set3(o.p, q * s[3] + p[0], q * s[4] + p[1], q * s[5] + p[2]);
        return;
    } else
        return;
    copy3(o.p, p);
}

void fromGMatrix(Transform& o, const float m[4][4], double scale)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            o.R[3 * i + j] = m[j][i];
    // Only the position is scaled: a translation of 250 with scale 0.01 becomes 2.5.
    set3(o.p, m[3][0] * scale, m[3][1] * scale, m[3][2] * scale);
}

void zero66(double o[36])
{
    for (int i = 0; i < 36; ++i)
        o[i] = 0;
}

void identity66(double o[36])
{
    // Diagonal entries lie 7 apart: 0, 7, 14 up to 35.
    for (int i = 0; i < 36; ++i)
        o[i] = (i % 7 == 0) ? 1.0 : 0.0;
}

int isIdentity66(const double m[36])
{
    for (int i = 0; i < 36; ++i)
        if (m[i] != ((i % 7 == 0) ? 1.0 : 0.0))
            return 0;
    return 1;
}

void mul66(double o[36], const double a[36], const double b[36])
{
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            double sum = 0;
            for (int k = 0; k < 6; ++k)
                sum += a[6 * i + k] * b[6 * k + j];
            o[6 * i + j] = sum;
        }
}

namespace {

// Writes the 3x3 block b at block row r, block column c of a 6x6 matrix.
void putBlock(double o[36], int r, int c, const double b[9])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            o[6 * (3 * r + i) + 3 * c + j] = b[3 * i + j];
}

void getBlock(double b[9], const double m[36], int r, int c)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            b[3 * i + j] = m[6 * (3 * r + i) + 3 * c + j];
}

}  // namespace

void spatialTransform(double o[36], const Transform& t)
{
    double k[9], kr[9], zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    crossMatrix(k, t.p);
    mul33(kr, k, t.R);
    putBlock(o, 0, 0, t.R);
    putBlock(o, 0, 1, zero);
    putBlock(o, 1, 0, kr);
    putBlock(o, 1, 1, t.R);
}

void blockRearrange(double o[36], const double m[36])
{
    double b[9], bt[9];
    // Source blocks in output order: the diagonal blocks swap places, the others stay, and each is
    // transposed.
    const int from[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
    for (int n = 0; n < 4; ++n) {
        getBlock(b, m, from[n][0], from[n][1]);
        transpose33(bt, b);
        putBlock(o, n / 2, n % 2, bt);
    }
}

void spatialInertia(double o[36], double m, const double c[3], const double J[9])
{
    double k[9], kt[9], kkt[9], a[9], b[9], g[9], d[9];
    crossMatrix(k, c);
    transpose33(kt, k);
    mul33(kkt, k, kt);
    for (int i = 0; i < 9; ++i) {
        a[i] = m * kt[i];
        b[i] = (i % 4 == 0) ? m : 0.0;
        // Parallel-axis term: m = 2 and c = (0, 0, 3) add 18 to the x and y diagonal entries and
        // nothing to z.
        g[i] = J[i] + m * kkt[i];
        d[i] = m * k[i];
    }
    putBlock(o, 0, 0, a);
    putBlock(o, 0, 1, b);
    putBlock(o, 1, 0, g);
    putBlock(o, 1, 1, d);
}

}  // namespace idkit
