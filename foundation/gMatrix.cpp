/*
 * Implements a 4 x 4 float matrix with its axes in rows 0 to 2 and its translation in row 3,
 * largely by passing m to free matrix functions. Arithmetic changes the matrix in place, while the
 * rotateAround family leaves it alone and returns a new one. Within that family rotateAroundAxis
 * builds a frame for rotateAroundFrame, which uses rotateAround in turn.
 */
#include "gMatrix.h"

#include <cmath>
#include <cstring>

#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnRotation.h"

namespace {

bool axisIndex(int i, const char* caller)
{
    if (i >= 0 && i < 3)
        return true;
    error("gMatrix::%s: no axis %d\n", caller, i);
    return false;
}

}  // namespace

gMatrix::gMatrix(const float rows[4][4])
{
    std::memcpy(m, rows, sizeof m);
}

void gMatrix::id()
{
    std::memcpy(m, idmat, sizeof m);
}

void gMatrix::copy(const gMatrix& other)
{
    *this = other;
}

gMatrix gMatrix::setTranslation(const gVector& t)
{
    m[3][0] = t.v[0];
    m[3][1] = t.v[1];
    m[3][2] = t.v[2];
    m[3][3] = 1.0f;
    // Returned by value: a call chained onto the result changes the copy, not this matrix.
    return *this;
}

gVector gMatrix::getAxis(int i) const
{
    if (!axisIndex(i, "getAxis"))
        return gVector();
    return gVector(m[i][0], m[i][1], m[i][2]);
}

void gMatrix::setAxis(int i, const gVector& axis)
{
    if (!axisIndex(i, "setAxis"))
        return;
    cpvector(m[i], axis.v);
}

gVector gMatrix::getXYZ() const
{
    gVector angles;
    mattorot(angles.v, "XYZ", m);
    return angles;
}

int gMatrix::getXYZ(gVector& angles) const
{
    return mattorot(angles.v, "XYZ", m);
}

gVector gMatrix::getRot(const char* order) const
{
    gVector angles;
    mattorot(angles.v, order, m);
    return angles;
}

void gMatrix::setRotation(const gVector& angles)
{
    // Set aside and written back after rottomatrix, so the position survives the new rotation.
    float t[3] = {m[3][0], m[3][1], m[3][2]};
    rottomatrix(m, angles.v, "XYZ");
    cpvector(m[3], t);
    m[3][3] = 1.0f;
}

int gMatrix::mult(const gMatrix& other)
{
    matmult(m, m, other.m);
    return 1;
}

int gMatrix::orthoMult(const gMatrix& other)
{
    hmatmult(m, m, other.m);
    return 1;
}

int gMatrix::inverse()
{
    // Eliminates on a scratch copy so that a singular matrix is left as it was.
    float work[4][4];
    std::memcpy(work, m, sizeof work);
    return invertmatrix(m, work);
}

int gMatrix::orthoInverse()
{
    float r[4][4];
    inverthomomatrix(r, m);
    std::memcpy(m, r, sizeof m);
    return 1;
}

void gMatrix::interp(const gMatrix& a, const gMatrix& b, float t)
{
    // The separate result lets a or b be this very matrix.
    float r[4][4];
    linterpmatrix(r, a.m, b.m, t);
    std::memcpy(m, r, sizeof m);
}

float gMatrix::toAxisAngle(gVector& axis) const
{
    float q[4];
    float angle;
    matrixtoq(q, m);
    qtoaxis(&angle, axis.v, q);
    return angle;
}

void gMatrix::fromAxisAngle(const gVector& axis, float angle)
{
    gVector unit(axis);
    unit.normalize();
    axisangletomatrix(m, unit.v, angle);
}

int gMatrix::add(const gMatrix& other)
{
    for (int i = 0; i < 4; ++i)
        vecadd4(m[i], m[i], other.m[i]);
    return 1;
}

int gMatrix::sub(const gMatrix& other)
{
    for (int i = 0; i < 4; ++i)
        vecsub4(m[i], m[i], other.m[i]);
    return 1;
}

int gMatrix::scale(float s)
{
    for (auto& row : m)
        for (float& e : row)
            e *= s;
    return 1;
}

void gMatrix::transpose()
{
    // Starting j above i swaps each pair once; starting at 0 would swap it twice and undo the
    // work.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            float t = m[i][j];
            m[i][j] = m[j][i];
            m[j][i] = t;
        }
}

int gMatrix::homogenize()
{
    if (unhomo(m) == nullptr)
        return 0;
    for (int i = 0; i < 3; ++i)
        unitize(m[i]);
    // Keep the most nearly perpendicular pair and rebuild the rest from it.
    int first = 0;
    // Above the 1 that two unit rows can reach, so the first pair is taken at once. Products of
    // 0.3, 0.1 and 0.2 for rows 0-1, 1-2 and 2-0 make first 1.
    float best = 10.0f;
    for (int p = 0; p < 3; ++p) {
        float d = std::fabs(dotproduct(m[p], m[(p + 1) % 3]));
        if (d < best) {
            best = d;
            first = p;
        }
    }
    // Row a keeps its direction, c is rebuilt from b and a, then b from a and c. With first 1, row
    // 2 stays, row 0 is rebuilt, then row 1.
    int b = first, a = (first + 1) % 3, c = (first + 2) % 3;
    crossproduct(m[c], m[b], m[a]);
    unitize(m[c]);
    crossproduct(m[b], m[a], m[c]);
    unitize(m[b]);
    return 1;
}

gMatrix gMatrix::rotateAround(int i, float angle) const
{
    if (!axisIndex(i, "rotateAround"))
        return *this;
    gVector angles;
    angles.v[i] = angle;
    gMatrix turned;
    turned.setRotation(angles);
    turned.orthoMult(*this);
    return turned;
}

gMatrix gMatrix::rotateAroundAxis(const gVector& dir, float angle) const
{
    // A copy of this matrix, so the axis runs through its own origin and the turn leaves the
    // position alone. dir must have unit length.
    gMatrix frame(*this);
    frame.setAxis(0, dir);
    gVector u(dir);
    u.cross(gVector(0.0f, 1.0f, 0.0f));
    gVector w(dir);
    w.cross(gVector(0.0f, 0.0f, 1.0f));
    // dir along Y makes u zero and along Z makes w zero, so the longer is used. For dir (0, 1, 0),
    // w is (1, 0, 0) and y becomes (0, 0, 1).
    if (w.mag() < u.mag()) {
        u.normalize();
        gVector z(dir);
        z.cross(u);
        frame.setAxis(1, u);
        frame.setAxis(2, z);
    } else {
        w.normalize();
        gVector y(w);
        y.cross(dir);
        frame.setAxis(2, w);
        frame.setAxis(1, y);
    }
    return rotateAroundFrame(frame, 0, angle);
}

gMatrix gMatrix::rotateAroundFrame(const gMatrix& frame, int i, float angle) const
{
    if (!axisIndex(i, "rotateAroundFrame"))
        return *this;
    gVector a = frame.getAxis(i);
    gVector p = frame.getTranslation();
    gVector o = getTranslation();
    // The foot of this origin on the line.
    gVector q = a;
    // Needs a unit axis. With p at the origin, a = (1, 0, 0) and o = (3, 4, 0) the product is 3,
    // so q becomes (3, 0, 0).
    q.scale((o - p) * a);
    q.add(p);
    gMatrix pivot(frame);
    pivot.setTranslation(q);
    // Must come before pivot is inverted in place. The result goes into the pivot's space through
    // that inverse and back out through the turned pivot.
    gMatrix turned = pivot.rotateAround(i, angle);
    gMatrix result(*this);
    pivot.orthoInverse();
    result.orthoMult(pivot);
    result.orthoMult(turned);
    return result;
}

int operator==(const gMatrix& a, const gMatrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (a.m[i][j] != b.m[i][j])
                return 0;
    return 1;
}
