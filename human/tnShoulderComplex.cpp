/*
 * Couples the shoulder joint and the joint above it into one group of three parameters, so that
 * raising the arm moves both. InitShoulderComplex finds or creates the group, and
 * RefillShoulderComplex gives it the parameter limits and, for each of the two joints, a driver
 * that turns parameters into joint angles and a Jacobian with the matching derivatives. Drivers
 * and Jacobians rest on the same regressions U and V, so a change to a formula must be carried
 * into its derivative. The finger functions stand apart: they sort one hand's joints or segments
 * into tables by name.
 */
#include "tnShoulderComplex.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gList.h"
#include "tnArguments.h"
#include "tnFigureImp.h"
#include "tnGroupJoints.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnSegment.h"

namespace {

// The figure and the hand's tables are given.
bool handTables(const tnFigureImp* figure, const void* fingers, const void* thumb, const char* call)
{
    return tnGiven(figure, call, "figure") && tnGiven(fingers, call, "finger table") &&
           tnGiven(thumb, call, "thumb table");
}

// Taken off the clavicle's second angle, this brings it to about zero at q = 0: 1.6943 - 1.5708 -
// 0.12357 = -0.00007. The shoulder's middle angle has the same amount added.
constexpr double kOffset = 0.12356930602841948;

// The shoulder rhythm's regressions of the elevation x and their slopes.
double U(double x) { return x <= 2.2934 ? 0.2514 * x + 1.6943 : -0.035 * x + 2.2462; }
double V(double x) { return x <= 2.2689 ? 0.21066 * x + 1.6118 : 2.0944; }
// Within 0.0001 of the break the slope is the mean of the two sides, (0.2514 - 0.035) / 2 =
// 0.1082, because the two lines have no common slope there. dV does the same with 0.21066 / 2.
double dU(double x) { return x < 2.2933 ? 0.2514 : x > 2.2935 ? -0.035 : 0.1082; }
double dV(double x) { return x < 2.2688 ? 0.21066 : x > 2.2690 ? 0.0 : 0.10533; }

const float kX[3] = {1, 0, 0};
const float kZ[3] = {0, 0, 1};

struct Rhythm {
    double a[4];      // the four angles
    double da[4][3];  // their derivatives by (x, y, z)
};

// Turns the parameters into the four angles. cos(y) blends the two regressions: at y = 0 the first
// angle uses U alone, at y = pi/2 V alone. The y share in the last angle vanishes near x = pi/2,
// where 0.63662 * x reaches 1, and changes sign beyond it.
Rhythm rhythm(const float* q)
{
    const double x = q[0], y = q[1], z = q[2];
    const double c = std::cos(y), s = std::sin(y), u = U(x), v = V(x);
    Rhythm r{};
    r.a[0] = -c * u - (1 - c) * v + 1.5708;
    r.a[1] = 0.8 * y;
    r.a[2] = x;
    r.a[3] = z + (0.63662 * x - 1) * r.a[1];
    // Each row is the derivative of one angle above by x, y and z. In d3 the factor 0.509296 is
    // 0.63662 * 0.8, from the product of x and r.a[1].
    const double d0[3] = {-c * dU(x) - (1 - c) * dV(x), s * u - s * v, 0};
    const double d1[3] = {0, 0.8, 0};
    const double d2[3] = {1, 0, 0};
    const double d3[3] = {0.509296 * y, 0.509296 * x - 0.8, 1};
    for (int k = 0; k < 3; ++k) {
        r.da[0][k] = d0[k];
        r.da[1][k] = d1[k];
        r.da[2][k] = d2[k];
        r.da[3][k] = d3[k];
    }
    return r;
}

// The factors P, Q, R, S of the shoulder's rotation (M = P Q R S) and their axes.
const float* const kAxes[4] = {kZ, kX, kZ, kX};  // P, Q, R, S
void factors(const Rhythm& r, float f[4][4][4])
{
    // The angles are stored innermost first, so they are reversed here: P turns by a[3] and S by
    // a[0]. angleOf in shoulderJacobian relies on the same order.
    const double angle[4] = {r.a[3], r.a[2], r.a[1], r.a[0]};
    for (int i = 0; i < 4; ++i)
        axisangletomatrix(f[i], kAxes[i], static_cast<float>(angle[i]));
}

// The derivative by the angle of the rotation about a coordinate axis: R(angle + pi/2) less the
// axis's fixed part. 0 and an error for another axis.
int rotationDerivative(float out[4][4], const float* axis, float angle)
{
    int along = -1;
    for (int i = 0; i < 3; ++i) {
        const bool unit = std::fabs(std::fabs(axis[i]) - 1.0f) < 1e-6f;
        const bool others = std::fabs(axis[(i + 1) % 3]) < 1e-6f && std::fabs(axis[(i + 2) % 3]) < 1e-6f;
        if (unit && others)
            along = i;
    }
    if (along < 0) {
        error("Not implemented yet!!!\n");
        return 0;
    }
    // A quarter turn more gives cos(angle + pi/2) = -sin(angle) and sin(angle + pi/2) =
    // cos(angle), the derivatives wanted. The 1 on the axis's diagonal and the 1 in the
    // homogeneous corner don't depend on the angle, so both must become 0.
    axisangletomatrix(out, axis, angle + 1.5707963267948966f);
    out[along][along] -= 1.0f;
    out[3][3] = 0.0f;
    return 1;
}

// Multiplies from the right into a fresh matrix at each step, so no matmult reads the matrix it is
// writing, provided dst isn't one of the inputs.
void product(float dst[4][4], float a[4][4], float b[4][4], float c[4][4], float d[4][4])
{
    float cd[4][4], bcd[4][4];
    matmult(cd, c, d);
    matmult(bcd, b, cd);
    matmult(dst, a, bcd);
}

double sq(double v) { return v * v; }

// The number right after the word in the name; -1 when none follows.
int numberAfter(const char* name, const char* word)
{
    const char* at = std::strstr(name, word);
    if (!at)
        return -1;
    at += std::strlen(word);
    if (!std::isdigit(static_cast<unsigned char>(*at)))
        return -1;
    // Base 10 is given explicitly, so a leading zero doesn't switch to octal: "finger02" gives 2.
    return static_cast<int>(std::strtol(at, nullptr, 10));
}

// Finger numbers: tens digit the finger (0 to 3), units the part (0 to 2); others have no slot.
bool fingerSlot(int n, int& finger, int& part)
{
    // 21 gives finger 2, part 1; 13 fails because its units digit is above 2, and 40 because its
    // tens digit is above 3. The -1 from numberAfter fails here too.
    if (n < 0 || n / 10 > 3 || n % 10 > 2)
        return false;
    finger = n / 10;
    part = n % 10;
    return true;
}

// 1 when every finger part and the first three thumb parts are there.
template <class Part>
int allFound(Part* fingers[4][3], Part** thumb)
{
    for (int f = 0; f < 4; ++f)
        for (int j = 0; j < 3; ++j)
            if (!fingers[f][j])
                return 0;
    // A fourth thumb entry, the axis joint, is not required for success.
    return thumb[0] && thumb[1] && thumb[2] ? 1 : 0;
}

}  // namespace

// Builds M = P Q R S from the rhythm's angles and reads the shoulder's three joint angles back out
// of the matrix.
void shoulderDriver(tnGroupJoints*, float* out, const float* q)
{
    Rhythm r = rhythm(q);
    float f[4][4][4];
    factors(r, f);
    float m[4][4];
    // The product grows from the right, with m as both operand and result, so hmatmult has to
    // allow its output to be an input.
    hmatmult(m, f[2], f[3]);
    hmatmult(m, f[1], m);
    hmatmult(m, f[0], m);
    // With m[2][1] at 1 or -1 the rest of its row and column is zero, so the atan2 calls of the
    // general case would get only zeros. Just one combination of the outer angles is then
    // determined, and it is split in half between them.
    if (m[2][1] == 1.0f) {
        out[1] = -1.5707964f;
        out[0] = out[2] = static_cast<float>(0.5 * std::atan2(-m[0][2], m[0][0]));
    } else if (m[2][1] == -1.0f) {
        out[1] = 1.5707964f;
        out[0] = static_cast<float>(0.5 * std::atan2(-m[0][2], m[0][0]));
        out[2] = -out[0];
    } else {
        out[0] = static_cast<float>(std::atan2(m[2][0], m[2][2]));
        // The square root is never negative, so before the offset this angle stays within -pi/2 to
        // pi/2.
        out[1] = static_cast<float>(-std::atan2(m[2][1], std::sqrt(sq(m[2][0]) + sq(m[2][2]))) +
                                    kOffset);
        out[2] = static_cast<float>(std::atan2(m[0][1], m[1][1]));
    }
}

// Fills a 3 by 3 table row by row: out[3 * i + k] is the derivative of the driver's out[i] by
// q[k]. It differentiates the general case of shoulderDriver, in which kOffset is a constant and
// drops out.
void shoulderJacobian(tnGroupJoints*, float* out, const float* q)
{
    Rhythm r = rhythm(q);
    float f[4][4][4], d[4][4][4];
    factors(r, f);
    const double angle[4] = {r.a[3], r.a[2], r.a[1], r.a[0]};
    const int angleOf[4] = {3, 2, 1, 0};  // factor i turns by angle angleOf[i]
    for (int i = 0; i < 4; ++i)
        if (!rotationDerivative(d[i], kAxes[i], static_cast<float>(angle[i])))
            return;
    float m[4][4];
    product(m, f[0], f[1], f[2], f[3]);
    float part[4][4][4];  // M with factor i replaced by its derivative
    product(part[0], d[0], f[1], f[2], f[3]);
    product(part[1], f[0], d[1], f[2], f[3]);
    product(part[2], f[0], f[1], d[2], f[3]);
    product(part[3], f[0], f[1], f[2], d[3]);
    const double rho = std::sqrt(sq(m[2][0]) + sq(m[2][2]));
    for (int k = 0; k < 3; ++k) {
        // Product and chain rule together: each matrix with one factor differentiated is weighted
        // by how fast that factor's angle changes with q[k], and the four are added.
        double dm[3][3] = {};
        for (int i = 0; i < 4; ++i)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    dm[a][b] += part[i][a][b] * r.da[angleOf[i]][k];
        // The derivative of atan2(u, v) is (v du - u dv) / (u^2 + v^2). The middle row also needs
        // the derivative of rho, (m20 dm20 + m22 dm22) / rho.
        out[k] = static_cast<float>((m[2][2] * dm[2][0] - m[2][0] * dm[2][2]) /
                                    (sq(m[2][0]) + sq(m[2][2])));
        out[3 + k] = static_cast<float>(
            (-rho * dm[2][1] + m[2][1] * (m[2][0] * dm[2][0] + m[2][2] * dm[2][2]) / rho) /
            (sq(rho) + sq(m[2][1])));
        out[6 + k] = static_cast<float>((m[1][1] * dm[0][1] - m[0][1] * dm[1][1]) /
                                        (sq(m[0][1]) + sq(m[1][1])));
    }
}

// Takes the upper joint's share of the motion: 0.2 of y, where the shoulder's rhythm uses 0.8. The
// second angle equals -a[0] - kOffset from rhythm, so the two formulas must change together. The
// parameter z has no effect here.
void clavicleDriver(tnGroupJoints*, float* out, const float* q)
{
    const double x = q[0], y = q[1], c = std::cos(y);
    out[0] = static_cast<float>(0.2 * y);
    out[1] = static_cast<float>(c * U(x) + (1 - c) * V(x) - 1.5708 - kOffset);
}

// Two rows of three: out[0] to out[2] belong to the driver's first angle, out[3] to out[5] to its
// second.
void clavicleJacobian(tnGroupJoints*, float* out, const float* q)
{
    const double x = q[0], y = q[1], c = std::cos(y), s = std::sin(y);
    out[0] = 0.0f;
    out[1] = 0.2f;
    out[2] = 0.0f;
    out[3] = static_cast<float>(c * dU(x) + (1 - c) * dV(x));
    out[4] = static_cast<float>(-s * U(x) + s * V(x));
    out[5] = 0.0f;
}

int InitShoulderComplex(tnJoint* shoulder, tnJoint* above)
{
    auto* figure = shoulder ? dynamic_cast<tnFigureImp*>(shoulder->getFigure()) : nullptr;
    if (!figure || !above)
        return 0;
    // The group is looked up by the shoulder's name, so a repeated call reuses it and doesn't add
    // a second one.
    tnGroupJoints* group = FindJointGroup(figure->getGroups(), shoulder->getName());
    if (!group)
        group = new tnGroupJoints(shoulder->getName(), 3, figure);
    return RefillShoulderComplex(group, shoulder, above);
}

int RefillShoulderComplex(tnGroupJoints* group, tnJoint* shoulder, tnJoint* above)
{
    if (!group || !shoulder || !above)
        return 0;
    // q0 in [0, pi], q1 in [-pi/4, 3pi/4], q2 in [-3pi/4, pi/2].
    static const float limits[6][4] = {{-1, 0, 0, 0},         {1, 0, 0, 3.1415925f},
                                       {0, -1, 0, 0.7853981f}, {0, 1, 0, 2.3561945f},
                                       {0, 0, 1, 1.5707963f},  {0, 0, -1, 2.3561945f}};
    // A row means coefficients times q <= bound: {0, -1, 0, 0.7853981} says -q1 <= pi/4, so q1 >=
    // -pi/4. The rows fit only a group of three parameters, and rows already present are kept.
    if (group->getLimitRowCount() == 0 && group->getParameterCount() == 3)
        group->setLimitRows(6, &limits[0][0]);
    // Clearing first keeps a refill from listing the joints twice. The indices given to setGroup
    // below repeat the order of the addMember calls.
    group->clearMembers();
    group->addMember(shoulder, shoulderDriver, shoulderJacobian);
    group->addMember(above, clavicleDriver, clavicleJacobian);
    static_cast<tnJointImp*>(shoulder)->setGroup(group, 0);
    static_cast<tnJointImp*>(above)->setGroup(group, 1);
    SetGroupValid(group, 1);
    return 1;
}

int GetFingerJoints(tnFigureImp* figure, tnJoint* fingers[4][3], tnJoint* thumb[4], int side)
{
    if (!handTables(figure, fingers, thumb, "GetFingerJoints"))
        return 0;
    // The tables arrive as pointers, so sizeof on them would not give their size; the counts 12
    // and 4 are written out.
    std::memset(fingers, 0, sizeof(tnJoint*) * 12);
    std::memset(thumb, 0, sizeof(tnJoint*) * 4);
    const char initial = side == 1 ? 'r' : 'l';
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        const char* name = joint->getName();
        if (!name || name[0] != initial)
            continue;
        int finger, part;
        if (std::strstr(name, "finger")) {
            if (fingerSlot(numberAfter(name, "finger"), finger, part))
                fingers[finger][part] = joint;
        } else if (std::strstr(name, "thumbAxis")) {
            thumb[3] = joint;
        } else if (std::strstr(name, "thumb")) {
            const int n = numberAfter(name, "thumb");
            if (n >= 0 && n <= 3)
                thumb[n] = joint;
        }
    }
    return allFound(fingers, thumb);
}

// Works like GetFingerJoints, but the part's word must follow the side prefix directly:
// "right_finger21" goes to fingers[2][1]. If two names give the same slot, the later segment
// stays.
int GetFingerSegments(tnFigureImp* figure, tnSegment* fingers[4][3], tnSegment* thumb[3],
                      int side)
{
    if (!handTables(figure, fingers, thumb, "GetFingerSegments"))
        return 0;
    std::memset(fingers, 0, sizeof(tnSegment*) * 12);
    std::memset(thumb, 0, sizeof(tnSegment*) * 3);
    const char* prefix = side == 1 ? "righ" : "left";
    const size_t skip = side == 1 ? 6 : 5;  // past "right_" or "left_"
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
        const char* name = segment->getName();
        // The length test keeps name + skip inside the string, since a name of just "righ" passes
        // the prefix test.
        if (!name || std::strncmp(name, prefix, 4) != 0 || std::strlen(name) < skip)
            continue;
        const char* rest = name + skip;
        int finger, part;
        if (std::strncmp(rest, "finger", 6) == 0) {
            if (fingerSlot(numberAfter(rest, "finger"), finger, part))
                fingers[finger][part] = segment;
        } else if (std::strncmp(rest, "thumb", 5) == 0) {
            const int n = numberAfter(rest, "thumb");
            if (n >= 0 && n <= 2)
                thumb[n] = segment;
        }
    }
    return allFound(fingers, thumb);
}
