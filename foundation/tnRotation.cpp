#include "tnRotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/tnRows.h"
#include "tnMatrix.h"
#include "tnMessages.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float HALF_PI = PI / 2.0f;
constexpr float TWO_PI = 6.283185307f;

// Row-vector rotation about coordinate axis (0 x, 1 y, 2 z) with the given cosine and sine;
// row and column 3 are the identity's.
void elementaryRotation(float r[4][4], int axis, float c, float s)
{
    std::memcpy(r, idmat, sizeof(float) * 16);
    int a = (axis + 1) % 3;
    int b = (axis + 2) % 3;
    r[a][a] = c;
    r[a][b] = s;
    r[b][a] = -s;
    r[b][b] = c;
}

// rows = r x rows for the elementary rotation r about AXIS (elementaryRotation), kept in registers.
// The products and sums are hmatmult's, the zero ones included, so that the result is bit for bit
// the same (signed zeros and non-finite values too).
template <int AXIS>
void turnRows(tnRows::Row rows[4], float c, float s)
{
    using namespace tnRows;
    constexpr int A = (AXIS + 1) % 3, B = (AXIS + 2) % 3;
    float r[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    r[A][A] = c;
    r[A][B] = s;
    r[B][A] = -s;
    r[B][B] = c;
    Row b0 = rows[0], b1 = rows[1], b2 = rows[2], b3 = rows[3];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
        rows[i] = dropFourth(r[i][0] * b0 + r[i][1] * b1 + r[i][2] * b2);
    rows[3] = dropFourth(b3 + 0.0f * b2 + 0.0f * b1 + 0.0f * b0) + Row{0.0f, 0.0f, 0.0f, 1.0f};
}

void turnRows(tnRows::Row rows[4], int axis, float c, float s)
{
    if (axis == 0)
        turnRows<0>(rows, c, s);
    else if (axis == 1)
        turnRows<1>(rows, c, s);
    else
        turnRows<2>(rows, c, s);
}

// The axis of a rottomatrix letter: x, y, and z for anything else.
int letterAxis(char letter)
{
    switch (letter) {
    case 'X':
    case 'x':
        return 0;
    case 'Y':
    case 'y':
        return 1;
    default:
        return 2;
    }
}

// The axis of a mattorot letter, or -1 for a letter it does not take.
int strictAxis(char letter)
{
    switch (letter) {
    case 'X':
        return 0;
    case 'Y':
        return 1;
    case 'Z':
        return 2;
    default:
        return -1;
    }
}

// Reads a mattorot order into axis indices; false when refused.
bool readOrder(const char* order, int axes[3])
{
    if (order == nullptr)
        return false;
    for (int n = 0; n < 3; ++n) {
        axes[n] = strictAxis(order[n]);  // stops at the terminator, which is refused
        if (axes[n] < 0 || (n > 0 && axes[n] == axes[n - 1]))
            return false;
    }
    return true;
}

// The third angle, for rottomatrix's own turning sense, once the first rotation (a1 about axis i)
// is undone: column j of M R1^T is column j of the third rotation alone. Unlike two entries of M,
// it stays well conditioned near the lock, where the first angle rests on tiny, noisy entries.
float thirdAngle(const float M[4][4], int i, int j, int k, float a1)
{
    float r1[4][4];
    elementaryRotation(r1, i, std::cos(a1), std::sin(a1));
    float column[3];
    for (int row = 0; row < 3; ++row)
        column[row] = M[row][0] * r1[j][0] + M[row][1] * r1[j][1] + M[row][2] * r1[j][2];
    int a = (k + 1) % 3, b = (k + 2) % 3;
    // Column j of the turn about k holds (cos, -sin) in rows a, b when j is a, (sin, cos) when b.
    return j == a ? std::atan2(-column[b], column[a]) : std::atan2(column[a], column[b]);
}

// Orders such as XYX: first and third axis equal. sign is the turning sense of the order.
void properEuler(float a[3], const float M[4][4], int i, int j, int n, float sign)
{
    float s = std::sqrt(M[i][j] * M[i][j] + M[i][n] * M[i][n]);
    if (s > 5e-7f) {
        a[0] = std::atan2(M[i][j], M[i][n]);
        a[1] = std::atan2(s, M[i][i]);
        // Taken from the first angle, not from M[j][i] and M[n][i], so the three give M back.
        a[2] = sign * thirdAngle(M, i, j, i, sign * a[0]);
        return;
    }
    float h = std::atan2(M[n][j], M[j][j]) / 2.0f;
    a[2] = h;
    if (M[i][i] > 0.0f) {
        a[1] = 0.0f;
        a[0] = h;
    } else {
        a[1] = PI;
        a[0] = -h;
    }
}

// Orders with three different axes. sign is the turning sense of the order.
void taitBryan(float a[3], const float M[4][4], int i, int j, int k, float sign)
{
    float s = std::sqrt(M[k][k] * M[k][k] + M[k][j] * M[k][j]);
    if (s > 5e-7f) {
        a[0] = std::atan2(-M[k][j], M[k][k]);
        a[1] = std::atan2(M[k][i], s);
        // Taken from the first angle, not from M[j][i] and M[i][i], so the three give M back.
        a[2] = sign * thirdAngle(M, i, j, k, sign * a[0]);
        return;
    }
    float h = std::atan2(M[j][k], M[j][j]) / 2.0f;
    a[0] = h;
    if (M[k][i] > 0.0f) {
        a[1] = HALF_PI;
        a[2] = h;
    } else {
        a[1] = -HALF_PI;
        a[2] = -h;
    }
}

inline float halfTurnAway(float angle)
{
    return angle < 0.0f ? angle + PI : angle - PI;
}

// Keeps the equivalent solution whose angles are smaller in sum.
void preferSmaller(float a[3], bool proper)
{
    float alt[3];
    alt[0] = halfTurnAway(a[0]);
    alt[2] = halfTurnAway(a[2]);
    if (proper)
        alt[1] = -a[1];
    else
        alt[1] = a[1] > 0.0f ? PI - a[1] : -PI - a[1];
    float sum = std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]);
    float altSum = std::fabs(alt[0]) + std::fabs(alt[1]) + std::fabs(alt[2]);
    if (altSum < sum)
        std::memcpy(a, alt, sizeof alt);
}

inline float clampUnit(float x)
{
    return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
}

}  // namespace

void rottomatrix(float m[4][4], const float* angles, const char* order)
{
    using namespace tnRows;
    static const char* const none = "";
    const char* letters = order ? order : none;
    Row rows[4] = {loadRow(idmat[0]), loadRow(idmat[1]), loadRow(idmat[2]), loadRow(idmat[3])};
    bool ended = false;
    for (int n = 0; n < 3; ++n) {
        ended = ended || letters[n] == '\0';  // never read past the terminator
        int axis = ended ? 2 : letterAxis(letters[n]);
        turnRows(rows, axis, std::cos(angles[n]), std::sin(angles[n]));
    }
    for (int i = 0; i < 4; ++i)
        storeRow(m[i], rows[i]);
}

int mattorot(float* angles, const char* order, const float m[4][4])
{
    int axes[3];
    if (!readOrder(order, axes)) {
        error("mattorot: no such option %s\n", order ? order : "(null)");
        return 0;
    }
    int i = axes[0], j = axes[1], k = axes[2];
    int n = i == k ? 3 - i - j : j;
    // Left-handed axis sequences turn the other way.
    float sign = (n - i + 3) % 3 == 2 ? -1.0f : 1.0f;
    float a[3];
    if (i == k)
        properEuler(a, m, i, j, n, sign);
    else
        taitBryan(a, m, i, j, k, sign);
    preferSmaller(a, i == k);
    for (int c = 0; c < 3; ++c)
        angles[c] = sign * a[c];
    return 1;
}

void matrixtoxyz(float* ax, float* ay, float* az, const float m[4][4])
{
    float a[3] = {0.0f, 0.0f, 0.0f};
    mattorot(a, "XYZ", m);
    *ax = a[0];
    *ay = a[1];
    *az = a[2];
}

void xyztomatrix(float m[4][4], float ax, float ay, float az)
{
    float ca = 1.0f, sa = 0.0f, cb = 1.0f, sb = 0.0f, cc = 1.0f, sc = 0.0f;
    if (ax != 0.0f) {
        ca = std::cos(ax);
        sa = std::sin(ax);
    }
    if (ay != 0.0f) {
        cb = std::cos(ay);
        sb = std::sin(ay);
    }
    if (az != 0.0f) {
        cc = std::cos(az);
        sc = std::sin(az);
    }
    m[0][0] = cb * cc;
    m[0][1] = sa * sb * cc + ca * sc;
    m[0][2] = sa * sc - ca * sb * cc;
    m[0][3] = 0.0f;
    m[1][0] = -cb * sc;
    m[1][1] = ca * cc - sa * sb * sc;
    m[1][2] = ca * sb * sc + sa * cc;
    m[1][3] = 0.0f;
    m[2][0] = sb;
    m[2][1] = -sa * cb;
    m[2][2] = ca * cb;
    m[2][3] = 0.0f;
    m[3][0] = 0.0f;
    m[3][1] = 0.0f;
    m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

void axisangletomatrix(float m[4][4], const float* axis, float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    float x = axis[0], y = axis[1], z = axis[2];
    if (x == 0.0f && y == 0.0f) {
        elementaryRotation(m, 2, c, z < 0.0f ? -s : s);
        return;
    }
    if (y == 0.0f && z == 0.0f) {
        elementaryRotation(m, 0, c, x < 0.0f ? -s : s);
        return;
    }
    if (x == 0.0f && z == 0.0f) {
        elementaryRotation(m, 1, c, y < 0.0f ? -s : s);
        return;
    }
    std::memcpy(m, idmat, sizeof(float) * 16);
    float k = 1.0f - c;
    m[0][0] = x * x * k + c;
    m[0][1] = x * y * k + z * s;
    m[0][2] = x * z * k - y * s;
    m[1][0] = x * y * k - z * s;
    m[1][1] = y * y * k + c;
    m[1][2] = y * z * k + x * s;
    m[2][0] = x * z * k + y * s;
    m[2][1] = y * z * k - x * s;
    m[2][2] = z * z * k + c;
}

void axistoq(float* q, float angle, const float* axis)
{
    float s = std::sin(angle / 2.0f);
    q[0] = std::cos(angle / 2.0f);
    q[1] = axis[0] * s;
    q[2] = axis[1] * s;
    q[3] = axis[2] * s;
}

void qtoaxis(float* angle, float* axis, const float* q)
{
    // Rounding can leave |w| a hair above 1, where acos has no value.
    *angle = 2.0f * std::acos(clampUnit(q[0]));
    float s = std::sin(*angle / 2.0f);
    if (s > 0.0f) {
        axis[0] = q[1] / s;
        axis[1] = q[2] / s;
        axis[2] = q[3] / s;
    } else {
        axis[0] = axis[1] = axis[2] = 0.0f;
    }
}

void qtomatrix(float m[4][4], const float* q)
{
    float w = q[0], x = q[1], y = q[2], z = q[3];
    m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m[0][1] = 2.0f * (x * y + w * z);
    m[0][2] = 2.0f * (x * z - w * y);
    m[1][0] = 2.0f * (x * y - w * z);
    m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m[1][2] = 2.0f * (y * z + w * x);
    m[2][0] = 2.0f * (x * z + w * y);
    m[2][1] = 2.0f * (y * z - w * x);
    m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
    m[3][3] = 1.0f;
}

void matrixtoq(float* q, const float m[4][4])
{
    float a = (1.0f + m[0][0] + m[1][1] + m[2][2]) / 4.0f;
    if (a > 0.001f) {
        float w = std::sqrt(a);
        q[0] = w;
        q[1] = (m[1][2] - m[2][1]) / (4.0f * w);
        q[2] = (m[2][0] - m[0][2]) / (4.0f * w);
        q[3] = (m[0][1] - m[1][0]) / (4.0f * w);
    } else {
        // Near a half turn w is small but not 0: it comes from the antisymmetric part, and the
        // axis component chosen from the diagonal must not lose w^2 (as -(m11+m22)/2 = x^2 - w^2 did).
        float b = (1.0f + m[0][0] - m[1][1] - m[2][2]) / 4.0f;
        if (b > 0.001f) {
            float x = std::sqrt(b);
            q[0] = (m[1][2] - m[2][1]) / (4.0f * x);
            q[1] = x;
            q[2] = (m[0][1] + m[1][0]) / (4.0f * x);
            q[3] = (m[0][2] + m[2][0]) / (4.0f * x);
        } else {
            float c = (1.0f - m[0][0] + m[1][1] - m[2][2]) / 4.0f;
            if (c > 0.001f) {
                float y = std::sqrt(c);
                q[0] = (m[2][0] - m[0][2]) / (4.0f * y);
                q[1] = (m[0][1] + m[1][0]) / (4.0f * y);
                q[2] = y;
                q[3] = (m[1][2] + m[2][1]) / (4.0f * y);
            } else {
                float z = std::sqrt(std::max(0.0f, (1.0f - m[0][0] - m[1][1] + m[2][2]) / 4.0f));
                if (z > 0.0f) {
                    q[0] = (m[0][1] - m[1][0]) / (4.0f * z);
                    q[1] = (m[0][2] + m[2][0]) / (4.0f * z);
                    q[2] = (m[1][2] + m[2][1]) / (4.0f * z);
                    q[3] = z;
                } else {  // no rotation can reach here; the identity's axis as before
                    q[0] = q[1] = q[2] = 0.0f;
                    q[3] = 1.0f;
                }
            }
        }
    }
    unitize4(q);
}

void qmult(float* out, const float* a, const float* b)
{
    float w = a[0] * b[0] - (a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
    float x = a[0] * b[1] + b[0] * a[1] + (a[2] * b[3] - a[3] * b[2]);
    float y = a[0] * b[2] + b[0] * a[2] + (a[3] * b[1] - a[1] * b[3]);
    float z = a[0] * b[3] + b[0] * a[3] + (a[1] * b[2] - a[2] * b[1]);
    out[0] = w;
    out[1] = x;
    out[2] = y;
    out[3] = z;
}

void qinverse(float* out, const float* q)
{
    out[0] = -q[0];
    out[1] = q[1];
    out[2] = q[2];
    out[3] = q[3];
}

void qdouble(float* out, const float* p, const float* q)
{
    float d = 2.0f * dotproduct4(p, q);
    float r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = d * q[i] - p[i];
    std::memcpy(out, r, sizeof r);
}

void qbisect(float* out, const float* p, const float* q)
{
    vecadd4(out, p, q);
    unitize4(out);
}

void slerp(float* out, const float* q1, const float* q2, float t)
{
    float d = dotproduct4(q1, q2);
    if (d > 1.0f)
        d = 1.0f;
    float g = std::acos(d);
    float sg = std::sin(g);
    float w1 = 1.0f, w2 = 0.0f;
    if (sg > 1e-4f) {
        w1 = std::sin((1.0f - t) * g) / sg;
        w2 = std::sin(t * g) / sg;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = w1 * q1[i] + w2 * q2[i];
    unitize4(out);
}

int qclosersign(float* q, const float* ref)
{
    float minus = 0.0f, plus = 0.0f;
    for (int i = 0; i < 4; ++i) {
        minus += (ref[i] - q[i]) * (ref[i] - q[i]);
        plus += (ref[i] + q[i]) * (ref[i] + q[i]);
    }
    if (!(minus > plus))
        return 0;
    for (int i = 0; i < 4; ++i)
        q[i] = -q[i];
    return 1;
}

float modangle(float a, float base)
{
    // An infinite angle never arrives, and a huge one would not move by adding a turn.
    if (!std::isfinite(a) || !std::isfinite(base))
        return a;
    if (std::fabs(a - base) > 1000.0f * TWO_PI)
        a = base + std::fmod(a - base, TWO_PI);
    while (a < base)
        a += TWO_PI;
    while (a > base + TWO_PI)
        a -= TWO_PI;
    return a;
}

void vecrot(float* out, const float* v, const float* axis, const float* center, float angle)
{
    float q[4];
    float m[4][4];
    axistoq(q, angle, axis);
    std::memcpy(m, idmat, sizeof m);
    qtomatrix(m, q);
    static const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float* c = center ? center : origin;
    float offset[3];
    vecsub(offset, v, c);
    vecmult0(out, offset, m);
    vecadd(out, out, c);
}
