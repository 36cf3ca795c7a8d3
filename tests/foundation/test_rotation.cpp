/*
 * Checks the conversions between angle triples, matrices, axis with angle, and quaternions, by
 * going there and back and by reaching the same rotation in two ways. Points are row vectors, so
 * the left factor of a matrix product acts first and a translation sits in row 3. Where several
 * triples or either sign of a quaternion stand for the same rotation, the tests compare the
 * rebuilt matrices instead. qtomatrix leaves row 3 as it finds it, so matrices are filled before
 * it is called. The random engines have fixed seeds, which makes a failing case repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "tnMatrix.h"
#include "tnRotation.h"

namespace {

::testing::AssertionResult quatsNear(const float* a, const float* b, float tolerance)
{
    // Compares the numbers, not the rotations: q and -q turn a point alike but do not pass as
    // near. Callers must have the signs agree first.
    return componentsNear(a, b, 4, tolerance);
}

// The rotation by angle about the unit axis, as a quaternion.
void quat(float* q, float angle, float x, float y, float z)
{
    const float axis[3] = {x, y, z};
    axistoq(q, angle, axis);
}

// ---- angle orders ----

const char* const allOrders[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX",
                                 "XYX", "XZX", "YXY", "YZY", "ZXZ", "ZYZ"};

// True for orders such as XYX, whose first and last axes are the same. These lock when the middle
// angle is 0 or half a turn, the others when it is a quarter turn either way, and the tests choose
// their angles by this.
bool isProper(const char* order)
{
    return order[0] == order[2];
}

// Angle triples for an order: general ones plus the degenerate middle angles and their neighbours.
std::vector<std::vector<float>> anglesFor(const char* order)
{
    // Five fixed triples come first. With three for each middle angle and 200 random ones, an
    // order like XYX gets 5 + 18 + 200 = 223 and one like XYZ gets 5 + 15 + 200 = 220.
    std::vector<std::vector<float>> out = {
        {0.3f, -0.7f, 1.1f}, {-2.5f, 0.4f, 3.0f}, {1.0f, 2.0f, -3.0f}, {0, 0, 0}, {PI, 0.2f, -PI}};
    // The exact lock positions, then points 1e-4 away, and one just 3e-7 away, which near PI / 2
    // is no more than a few float steps.
    std::vector<float> middles;
    if (isProper(order))
        middles = {0.0f, PI, -PI, 1e-4f, PI - 1e-4f, 3e-7f};
    else
        middles = {PI / 2, -PI / 2, PI / 2 - 1e-4f, -PI / 2 + 1e-4f, PI / 2 + 3e-7f};
    for (float middle : middles) {
        out.push_back({0.4f, middle, 0.9f});
        out.push_back({-1.3f, middle, 0.25f});
        out.push_back({2.9f, middle, -2.9f});
    }
    // Made anew with the same seed on each call, so the tests that use this function see the same
    // triples for an order.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> angle(-PI, PI);
    for (int n = 0; n < 200; ++n)
        out.push_back({angle(random), angle(random), angle(random)});
    return out;
}

// Has no state of its own. The parameter is the order, and the instantiation further down runs
// each TEST_P once for every entry of allOrders.
class AngleOrder : public ::testing::TestWithParam<const char*> {};

TEST_P(AngleOrder, MatrixToAnglesAndBackReproducesTheMatrix)
{
    const char* order = GetParam();
    for (const std::vector<float>& given : anglesFor(order)) {
        Mat m, back;
        rottomatrix(m, given.data(), order);
        // Filled with 99 so that an angle left unwritten would spoil the rebuilt matrix.
        float angles[3] = {99, 99, 99};
        ASSERT_EQ(mattorot(angles, order, m), 1);
        rottomatrix(back, angles, order);
        // The matrices are compared and not the angles, because at a lock many triples give the
        // same rotation and mattorot may return another one than was given.
        EXPECT_TRUE(matricesNear(m, back, 2e-5f))
            << order << " from " << given[0] << ", " << given[1] << ", " << given[2];
    }
}

TEST_P(AngleOrder, AnglesStayWithinTheirRanges)
{
    const char* order = GetParam();
    for (const std::vector<float>& given : anglesFor(order)) {
        Mat m;
        rottomatrix(m, given.data(), order);
        float a[3];
        mattorot(a, order, m);
        for (float angle : a)
            EXPECT_LE(std::fabs(angle), PI + 1e-5f) << order;
    }
}

TEST_P(AngleOrder, SmallAnglesComeBackUnchanged)
{
    const char* order = GetParam();
    // An XYX-like triple has a twin with the middle angle negated and the outer two moved by half
    // a turn, so a positive middle is used there. For the other orders -0.2 lies well inside a
    // quarter turn. Either way the given triple is the one to expect back.
    const float given[3] = {0.3f, isProper(order) ? 0.5f : -0.2f, 0.1f};
    Mat m;
    rottomatrix(m, given, order);
    float a[3];
    mattorot(a, order, m);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], given[i], 1e-5f) << order << " angle " << i;
}

// Matrices that were not built from angles of this order, so their tiny entries carry float noise:
// random rotations, and locked ones tilted by 1e-7 .. 1e-3 about a random axis. Near the lock the
// first angle is noise; the three angles must still give the matrix back.
TEST_P(AngleOrder, AnyRotationComesBackFromItsAngles)
{
    const char* order = GetParam();
    std::mt19937 random(20240);
    std::uniform_real_distribution<float> angle(-PI, PI), unit(-1.0f, 1.0f), exponent(-7.0f, -3.0f);
    // The two middle angles at which this kind of order locks.
    const float locks[2] = {isProper(order) ? 0.0f : PI / 2, isProper(order) ? PI : -PI / 2};
    for (int n = 0; n < 2000; ++n) {
        float axis[3] = {unit(random), unit(random), unit(random)};
        unitize(axis);
        Mat m;
        if (n % 2 == 0) {
            axisangletomatrix(m, axis, angle(random));
        } else {
            // Odd cases start from a locked rotation, and n / 2 % 2 switches between the two
            // locks: n = 1 takes the first, n = 3 the second, n = 5 the first again. Of the 2000
            // cases, 1000 are free rotations and 500 sit near each lock.
            const float locked[3] = {angle(random), locks[n / 2 % 2], angle(random)};
            Mat base, tilt;
            rottomatrix(base, locked, order);
            axisangletomatrix(tilt, axis, std::pow(10.0f, exponent(random)));
            // Being the left factor, the tilt acts before the locked rotation.
            hmatmult(m, tilt, base);
        }
        float angles[3];
        ASSERT_EQ(mattorot(angles, order, m), 1);
        Mat back;
        rottomatrix(back, angles, order);
        // Stops at the first failure, as one bad order could otherwise print up to 2000 messages.
        ASSERT_TRUE(matricesNear(m, back, 2e-6f)) << order << " case " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(AllTwelve, AngleOrder, ::testing::ValuesIn(allOrders),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The order itself becomes the last part of the test's name. It
                             // consists of letters alone, as such names require.
                             return std::string(info.param);
                         });

TEST(RotToMatrix, FirstNamedRotationActsLastOnAPoint)
{
    // "XZ.." with a quarter turn about x then about z: the point (1, 0, 0) turns about z first.
    const float angles[3] = {PI / 2, PI / 2, 0};
    Mat m;
    rottomatrix(m, angles, "XZY");
    float p[3] = {1, 0, 0}, out[3];
    // The point goes to (0, 1, 0) by the quarter turn about z and from there to (0, 0, 1) by the
    // one about x. Done the other way round, the turn about x would leave it alone and it would
    // end at (0, 1, 0).
    vecmult(out, p, m);
    EXPECT_NEAR(out[0], 0, 1e-6f);
    EXPECT_NEAR(out[1], 0, 1e-6f);
    EXPECT_NEAR(out[2], 1, 1e-6f);
}

TEST(RotToMatrix, ElementaryRotationsAreRightHanded)
{
    // With the last two angles 0, a repeated letter gives a single turn about that axis. A
    // right-handed quarter turn takes y to z about x, z to x about y, and x to y about z.
    struct Case {
        const char* order;
        float point[3];
        float expected[3];
    } cases[] = {{"XXX", {0, 1, 0}, {0, 0, 1}}, {"YYY", {0, 0, 1}, {1, 0, 0}}, {"ZZZ", {1, 0, 0}, {0, 1, 0}}};
    for (const Case& c : cases) {
        const float angles[3] = {PI / 2, 0, 0};
        Mat m;
        rottomatrix(m, angles, c.order);
        float out[3];
        vecmult(out, c.point, m);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-6f) << c.order;
        // Compared exactly, since the last column takes no part in the rotation and should not
        // pick up rounding.
        EXPECT_EQ(m[3][3], 1.0f);
        EXPECT_EQ(m[0][3], 0.0f);
    }
}

TEST(RotToMatrix, XyzMatchesTheClosedForm)
{
    const float sets[][3] = {{0.3f, -0.7f, 1.1f}, {0, 0, 0}, {0, 1.2f, 0}, {-2.0f, 0, 0.5f}};
    for (const auto& a : sets) {
        Mat built, closed;
        rottomatrix(built, a, "XYZ");
        xyztomatrix(closed, a[0], a[1], a[2]);
        EXPECT_TRUE(matricesNear(built, closed, 1e-6f));
    }
}

// rottomatrix is the product of the three elementary rotations, bit for bit: random angles
// (zeros, half turns and a non-finite one among them) in every order.
TEST(RotToMatrix, IsTheProductOfElementaryRotationsExactly)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f);
    // Seven values that random drawing would practically not hit, among them a zero with a sign
    // and two that are not finite.
    const float specials[] = {0.0f, -0.0f, PI, -PI / 2, 1e-30f, INFINITY, NAN};
    const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int n = 0; n < 600; ++n) {
        const char* order = allOrders[n % 12];
        float a[3];
        for (float& x : a)
            x = angle(random);
        // One case in five gets a special value, with its place and its kind moving on separately.
        // For example n = 30 uses order XYX, puts the value in a[0], and takes specials[6], which
        // is NAN.
        if (n % 5 == 0)
            a[n % 3] = specials[(n / 5) % 7];
        Mat expected, r, m;
        std::memcpy(expected, idmat, sizeof expected);
        for (int k = 0; k < 3; ++k) {
            // Subtracting 'X' turns the letter into row 0, 1 or 2 of axes, so the orders here must
            // be in upper case.
            axisangletomatrix(r, axes[order[k] - 'X'], a[k]);
            // Each new rotation goes on the left and so acts before those already there, which
            // makes the first named one act last. The output is also the second input, so hmatmult
            // has to allow that.
            hmatmult(expected, r, expected);
        }
        rottomatrix(m, a, order);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // NaN is matched by kind, because its bits may differ between two ways of reaching
                // it. The rest is compared by bits, so 0 and -0 count as different.
                bool same = std::isnan(expected[i][j])
                                ? std::isnan(m[i][j])
                                : std::memcmp(&m[i][j], &expected[i][j], sizeof(float)) == 0;
                ASSERT_TRUE(same) << order << " " << a[0] << " " << a[1] << " " << a[2] << " ["
                                  << i << "][" << j << "] " << m[i][j] << " vs " << expected[i][j];
            }
    }
}

TEST(RotToMatrix, LowerCaseLettersAndOtherLetters)
{
    const float a[3] = {0.3f, -0.7f, 1.1f};
    Mat upper, lower, other, zs;
    rottomatrix(upper, a, "YXZ");
    rottomatrix(lower, a, "yxz");
    EXPECT_TRUE(matricesNear(upper, lower, 0));
    // A letter that is not one of the three axes counts as z, so three such letters match "ZZZ"
    // exactly.
    rottomatrix(other, a, "Q?w");
    rottomatrix(zs, a, "ZZZ");
    EXPECT_TRUE(matricesNear(other, zs, 0));
}

TEST(RotToMatrix, ShortOrNullOrderTurnsTheMissingLettersAboutZ)
{
    const float a[3] = {0.3f, -0.7f, 1.1f};
    Mat shortOrder, padded, none, zs;
    // The string ends after one letter, so the reading must stop at the terminator and not look
    // for a third letter beyond it.
    rottomatrix(shortOrder, a, "X");
    rottomatrix(padded, a, "XZZ");
    EXPECT_TRUE(matricesNear(shortOrder, padded, 0));
    rottomatrix(none, a, nullptr);
    rottomatrix(zs, a, "ZZZ");
    EXPECT_TRUE(matricesNear(none, zs, 0));
}

TEST(MatToRot, RefusedOrdersAreReportedAndLeaveTheAnglesAlone)
{
    MessageCapture capture;
    Mat m;
    xyztomatrix(m, 0.1f, 0.2f, 0.3f);
    // mattorot is stricter than rottomatrix: it turns down lower case, two equal neighbours, a
    // letter that is no axis and an order that is too short. Equal neighbours leave just two
    // different turns, which cannot make up every rotation.
    const char* refused[] = {"xyz", "XXY", "XYY", "XYW", "XY", ""};
    for (const char* order : refused) {
        // Cleared for each order, so the count of one message below belongs to this call alone.
        capture.clear();
        float angles[3] = {7, 8, 9};
        EXPECT_EQ(mattorot(angles, order, m), 0) << order;
        EXPECT_EQ(angles[0], 7);
        EXPECT_EQ(angles[1], 8);
        EXPECT_EQ(angles[2], 9);
        ASSERT_EQ(capture.errors().size(), 1u) << order;
        EXPECT_EQ(capture.errors()[0], std::string("mattorot: no such option ") + order + "\n");
    }
    float angles[3] = {7, 8, 9};
    EXPECT_EQ(mattorot(angles, nullptr, m), 0);
    EXPECT_EQ(angles[0], 7);
}

TEST(MatToRot, RefusalCountsAsAnError)
{
    MessageCapture capture;
    // The call sets the count and returns the old one. This one clears it, and the one at the end
    // reads what the refusal added while putting it back to 0.
    seterrorcnt(0);
    float angles[3];
    mattorot(angles, "ABC", idmat);
    EXPECT_EQ(seterrorcnt(0), 1);
}

TEST(MatToRot, IgnoresTheTranslationRow)
{
    Mat m;
    xyztomatrix(m, 0.1f, 0.2f, 0.3f);
    // A translation is added after the rotation is built, and the angles must come out as if it
    // were not there.
    m[3][0] = 50;
    m[3][1] = -20;
    float x, y, z;
    matrixtoxyz(&x, &y, &z, m);
    EXPECT_NEAR(x, 0.1f, 1e-6f);
    EXPECT_NEAR(y, 0.2f, 1e-6f);
    EXPECT_NEAR(z, 0.3f, 1e-6f);
}

TEST(MatToRot, DegenerateXyzSplitsTheTwinAnglesEvenly)
{
    Mat m;
    // With y at a quarter turn, x and z turn about the same line and only their sum 0.5 + 0.3 =
    // 0.8 can be read from the matrix. It comes back as 0.4 and 0.4, so neither given angle is
    // recovered.
    xyztomatrix(m, 0.5f, PI / 2, 0.3f);
    float x, y, z;
    matrixtoxyz(&x, &y, &z, m);
    EXPECT_FLOAT_EQ(y, PI / 2);
    EXPECT_NEAR(x, 0.4f, 1e-5f);
    EXPECT_NEAR(z, 0.4f, 1e-5f);
}

// ---- axis and angle ----

TEST(AxisAngle, CoordinateAxesGiveTheElementaryRotationsExactly)
{
    const float angle = 0.8f;
    // An axis along a coordinate line need not have unit length, as (2, 0, 0) and (0, -3, 0) show;
    // its direction alone sets the sign of the turn. The zero axis counts as z.
    struct Case {
        float axis[3];
        const char* order;
        float sign;
    } cases[] = {{{0, 0, 1}, "ZZZ", 1},  {{0, 0, -1}, "ZZZ", -1}, {{0, 0, 0}, "ZZZ", 1},
                 {{2, 0, 0}, "XXX", 1},  {{-1, 0, 0}, "XXX", -1}, {{0, 1, 0}, "YYY", 1},
                 {{0, -3, 0}, "YYY", -1}};
    for (const Case& c : cases) {
        Mat m, expected;
        const float angles[3] = {c.sign * angle, 0, 0};
        axisangletomatrix(m, c.axis, angle);
        rottomatrix(expected, angles, c.order);
        EXPECT_TRUE(matricesNear(m, expected, 0))
            << c.axis[0] << " " << c.axis[1] << " " << c.axis[2];
    }
}

TEST(AxisAngle, GeneralAxisAgreesWithTheQuaternion)
{
    // The length is 3, so this becomes (1/3, 2/3, -2/3). An axis off the coordinate lines has to
    // be a unit vector for both routes.
    float axis[3] = {1, 2, -2};
    unitize(axis);
    Mat m, fromQuat;
    axisangletomatrix(m, axis, 1.3f);
    float q[4];
    axistoq(q, 1.3f, axis);
    std::memcpy(fromQuat, idmat, sizeof fromQuat);
    qtomatrix(fromQuat, q);
    EXPECT_TRUE(matricesNear(m, fromQuat, 1e-6f));
    EXPECT_TRUE(ishomo(m));
}

// ---- quaternions ----

TEST(Quaternion, HalfTurnsAndIdentity)
{
    // The scalar part comes first. It is the cosine of half the angle, so a half turn gives 0
    // there and the axis itself in the other three places.
    const struct {
        float axis[3];
        float q[4];
    } cases[] = {{{1, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 0}, {0, 0, 1, 0}}, {{0, 0, 1}, {0, 0, 0, 1}}};
    for (const auto& c : cases) {
        Mat m;
        axisangletomatrix(m, c.axis, PI);
        float q[4];
        matrixtoq(q, m);
        EXPECT_TRUE(quatsNear(q, c.q, 1e-6f));
    }
    // Start values that cannot pass for the answer, to show that qtoaxis writes all four. The
    // identity has no axis, and zeros are returned for it.
    float angle = -1, axis[3] = {5, 5, 5};
    const float id[4] = {1, 0, 0, 0};
    qtoaxis(&angle, axis, id);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(axis[0], 0);
    EXPECT_EQ(axis[1], 0);
    EXPECT_EQ(axis[2], 0);
}

TEST(Quaternion, MatrixQuaternionAxisAngleRoundTrips)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float> component(-1, 1);
    // Angles up to 170 degrees: matrixtoq takes a near half turn (within about 3.6 degrees) for one.
    std::uniform_real_distribution<float> turn(0.0f, 170.0f * PI / 180.0f);
    for (int n = 0; n < 300; ++n) {
        float axis[3] = {component(random), component(random), component(random)};
        // unitize returns the length from before scaling, so this drops vectors too short to give
        // a good direction.
        if (unitize(axis) < 0.1f)
            continue;
        float angle = turn(random);
        Mat m;
        axisangletomatrix(m, axis, angle);
        m[3][0] = 4;  // a translation is ignored throughout

        float q[4];
        matrixtoq(q, m);
        // Of q and -q the one with a scalar part that is not negative is expected. This keeps the
        // angle from qtoaxis within half a turn, where it can be compared with the given one.
        EXPECT_GE(q[0], 0);
        EXPECT_NEAR(dotproduct4(q, q), 1, 1e-5f);

        Mat back;
        // Copied from m and not from the identity, so that the translation of 4 is already in
        // place when the two are compared.
        std::memcpy(back, m, sizeof back);
        qtomatrix(back, q);
        EXPECT_TRUE(matricesNear(m, back, 2e-5f));

        float gotAngle, gotAxis[3];
        qtoaxis(&gotAngle, gotAxis, q);
        EXPECT_NEAR(gotAngle, angle, 2e-3f);
        // For a very small turn the vector part is close to zero, and its direction is mostly
        // rounding.
        if (angle > 0.05f) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(gotAxis[i], axis[i], 1e-3f);
        }
        Mat rebuilt;
        axisangletomatrix(rebuilt, gotAxis, gotAngle);
        // axisangletomatrix knows of no translation, so the 4 is put back by hand before the
        // comparison.
        rebuilt[3][0] = 4;
        EXPECT_TRUE(matricesNear(m, rebuilt, 1e-4f));
    }
}

TEST(Quaternion, ExactHalfTurnsAboutAnyAxisRoundTrip)
{
    // The axes have unit length as written, for instance 0.48, 0.6 and 0.64 with squares 0.2304 +
    // 0.36 + 0.4096 = 1. At a half turn both q and -q have a scalar part of 0, so the check goes
    // through the matrix.
    const float axes[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6f, 0.8f, 0}, {0, 0.6f, -0.8f}, {0.48f, 0.6f, 0.64f}};
    for (const auto& axis : axes) {
        Mat m, back;
        axisangletomatrix(m, axis, PI);
        float q[4];
        matrixtoq(q, m);
        std::memcpy(back, idmat, sizeof back);
        qtomatrix(back, q);
        EXPECT_TRUE(matricesNear(m, back, 1e-5f)) << axis[0] << " " << axis[1] << " " << axis[2];
    }
}

TEST(Quaternion, QtoMatrixKeepsTheTranslationRow)
{
    Mat m;
    transtomatrix(m, 1, 2, 3);
    // A stray value in the last column. Row 3 must be kept, but this entry belongs to the part
    // that qtomatrix writes and has to become 0.
    m[0][3] = 9;
    float q[4];
    quat(q, 0.5f, 0, 1, 0);
    qtomatrix(m, q);
    EXPECT_EQ(m[3][0], 1);
    EXPECT_EQ(m[3][1], 2);
    EXPECT_EQ(m[3][2], 3);
    EXPECT_EQ(m[3][3], 1);
    EXPECT_EQ(m[0][3], 0);
}

TEST(Quaternion, ProductComposesTheSecondRotationFirst)
{
    float a[4], b[4], ab[4];
    quat(a, 0.7f, 0, 0, 1);
    float axis[3] = {1, 1, 0};
    unitize(axis);
    axistoq(b, -1.1f, axis);
    qmult(ab, a, b);
    Mat ma, mb, mab, product;
    std::memcpy(ma, idmat, sizeof ma);
    std::memcpy(mb, idmat, sizeof mb);
    std::memcpy(mab, idmat, sizeof mab);
    qtomatrix(ma, a);
    qtomatrix(mb, b);
    qtomatrix(mab, ab);
    // mb is on the left and so acts first, which matches b being the second factor of qmult.
    matmult(product, mb, ma);
    EXPECT_TRUE(matricesNear(mab, product, 1e-6f));

    // Aliasing with either input.
    float again[4];
    // A product that wrote its output while still reading its inputs would go wrong here, so the
    // result must match the unaliased one exactly.
    std::memcpy(again, a, sizeof again);
    qmult(again, again, b);
    EXPECT_TRUE(quatsNear(again, ab, 0));
    std::memcpy(again, b, sizeof again);
    qmult(again, a, again);
    EXPECT_TRUE(quatsNear(again, ab, 0));
}

TEST(Quaternion, InverseUndoesTheRotation)
{
    float q[4], inverse[4], product[4];
    quat(q, 1.2f, 0.6f, 0, 0.8f);
    qinverse(inverse, q);
    // The inverse negates the scalar part and keeps the axis, which is the same rotation as the
    // usual form with the axis negated. The product with q is then (-1, 0, 0, 0) and not (1, 0, 0,
    // 0), so the test compares matrices, where the sign drops out.
    EXPECT_EQ(inverse[0], -q[0]);
    EXPECT_EQ(inverse[1], q[1]);
    qmult(product, q, inverse);
    Mat m;
    std::memcpy(m, idmat, sizeof m);
    qtomatrix(m, product);
    EXPECT_TRUE(matricesNear(m, idmat, 1e-6f));
}

TEST(Quaternion, DoubleAndBisect)
{
    const float id[4] = {1, 0, 0, 0};
    float q45[4], q90[4], out[4];
    quat(q45, PI / 4, 0, 0, 1);
    quat(q90, PI / 2, 0, 0, 1);
    // Doubling carries the step from the first to the second one further: 0 and 45 degrees give
    // 90. Bisecting goes back from 0 and 90 to 45.
    qdouble(out, id, q45);
    EXPECT_TRUE(quatsNear(out, q90, 1e-6f));
    qbisect(out, id, q90);
    EXPECT_TRUE(quatsNear(out, q45, 1e-6f));
    // qdouble may write over its first input.
    std::memcpy(out, id, sizeof out);
    qdouble(out, out, q45);
    EXPECT_TRUE(quatsNear(out, q90, 1e-6f));
}

TEST(Slerp, EndsMiddleAndSelf)
{
    float q1[4], q2[4], out[4], expected[4];
    quat(q1, 0, 0, 0, 1);
    quat(q2, PI / 2, 0, 0, 1);
    slerp(out, q1, q2, 0);
    EXPECT_TRUE(quatsNear(out, q1, 1e-6f));
    slerp(out, q1, q2, 1);
    EXPECT_TRUE(quatsNear(out, q2, 1e-6f));
    slerp(out, q1, q2, 0.5f);
    quat(expected, PI / 4, 0, 0, 1);
    EXPECT_TRUE(quatsNear(out, expected, 1e-6f));
    slerp(out, q1, q2, 0.25f);
    quat(expected, PI / 8, 0, 0, 1);
    EXPECT_TRUE(quatsNear(out, expected, 1e-6f));
    // Between equal quaternions the arc is 0 and its sine cannot be divided by. The result must
    // stay put for t outside 0..1 as well.
    for (float t : {0.0f, 0.3f, 1.0f, 1.7f}) {
        slerp(out, q2, q2, t);
        EXPECT_TRUE(quatsNear(out, q2, 1e-6f)) << t;
    }
}

TEST(Quaternion, RoundingPastUnitLengthGivesNoNaN)
{
    // A scalar part a hair above 1 (left by normalising) still means no turn at all.
    const float q[4] = {1.0000001f, 0, 0, 0};
    float angle = -1, axis[3] = {5, 5, 5};
    // The arc cosine of a number above 1 is NaN, so the scalar part has to be limited before it is
    // used. The slerp below meets the same thing through the dot product of q with itself.
    qtoaxis(&angle, axis, q);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(axis[0], 0);
    float out[4];
    slerp(out, q, q, 0.5f);
    EXPECT_FALSE(std::isnan(out[0]));
    EXPECT_NEAR(out[0], 1, 1e-6f);
}

TEST(Slerp, DoesNotFlipAndClosersignAligns)
{
    float q1[4], q2[4], out[4];
    quat(q1, 0.2f, 0, 1, 0);
    quat(q2, 0.6f, 0, 1, 0);
    for (float& c : q2)
        c = -c;  // the same rotation from the far hemisphere
    slerp(out, q1, q2, 0.5f);
    float naive[4];
    quat(naive, 0.4f, 0, 1, 0);
    // slerp follows the signs it is given and takes the long way round, so it misses the middle
    // angle of 0.4 between 0.2 and 0.6.
    EXPECT_FALSE(quatsNear(out, naive, 1e-3f));
    // Changes its first argument in place and returns 1 when it flipped it. Asked again further
    // down it returns 0, as the signs then agree.
    EXPECT_EQ(qclosersign(q2, q1), 1);
    slerp(out, q1, q2, 0.5f);
    EXPECT_TRUE(quatsNear(out, naive, 1e-6f));
    EXPECT_EQ(qclosersign(q2, q1), 0);

    float negative[4] = {-1, 0, 0, 0};
    const float ref[4] = {1, 0, 0, 0};
    EXPECT_EQ(qclosersign(negative, ref), 1);
    EXPECT_EQ(negative[0], 1);
}

TEST(Slerp, AgreesWithMatrixInterpolation)
{
    float a[4], b[4];
    quat(a, 0.3f, 1, 0, 0);
    float axis[3] = {0, 1, 1};
    unitize(axis);
    axistoq(b, 1.9f, axis);
    // slerp does not choose the shorter arc itself, so the signs are made to agree before the two
    // methods are compared.
    qclosersign(b, a);
    Mat ma, mb;
    std::memcpy(ma, idmat, sizeof ma);
    std::memcpy(mb, idmat, sizeof mb);
    qtomatrix(ma, a);
    qtomatrix(mb, b);
    ma[3][1] = 2;
    mb[3][1] = 6;
    for (float t : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) {
        float q[4];
        slerp(q, a, b, t);
        Mat fromSlerp, interpolated;
        std::memcpy(fromSlerp, idmat, sizeof fromSlerp);
        qtomatrix(fromSlerp, q);
        // A quaternion holds no translation, so the straight-line value is put in by hand: from 2
        // to 6, which is 4 at t = 0.5.
        fromSlerp[3][1] = 2 + 4 * t;
        linterpmatrix(interpolated, ma, mb, t);
        EXPECT_TRUE(matricesNear(fromSlerp, interpolated, 2e-5f)) << t;
    }
}

// slerp against the same formula in double precision after the arc: random pairs of unit and slightly off-unit
// quaternions, arcs from tiny (where it falls back to q1) to near a half turn, t inside and outside
// 0..1. Pins its results to float rounding whatever order the float arithmetic takes.
TEST(Slerp, AgreesWithTheFormulaInDouble)
{
    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), scale(0.9f, 1.1f), ts(-0.5f, 1.5f);
    std::uniform_real_distribution<float> spread(-9.0f, 0.0f);
    int fallbacks = 0;
    for (int n = 0; n < 4000; ++n) {
        float q1[4], q2[4];
        for (int i = 0; i < 4; ++i)
            q1[i] = unit(random);
        unitize4(q1);
        // q2 at a random distance from q1, spread over many orders of magnitude.
        float away = std::pow(10.0f, spread(random));
        for (int i = 0; i < 4; ++i)
            q2[i] = q1[i] + away * unit(random);
        unitize4(q2);
        // Every third q2 is up to a tenth too long or too short. The dot product can then exceed
        // 1, and the blend needs scaling back to unit length.
        if (n % 3 == 0) {
            float k = scale(random);
            for (float& c : q2)
                c *= k;
        }
        float t = ts(random);
        // The arc as the routine finds it, in float; from there on double.
        double g = std::acos(std::min(dotproduct4(q1, q2), 1.0f)), sg = std::sin(g);
        if (std::fabs(sg - 1e-4) < 1e-9)
            continue;  // float and double could fall on either side of the threshold
        // The weights for the fallback, which returns q1 itself. A larger arc replaces them with
        // the sine weights.
        double w1 = 1, w2 = 0;
        if (sg > 1e-4) {
            w1 = std::sin((1 - t) * g) / sg;
            w2 = std::sin(t * g) / sg;
        } else {
            ++fallbacks;
        }
        double r[4], length = 0;
        for (int i = 0; i < 4; ++i) {
            r[i] = w1 * q1[i] + w2 * q2[i];
            length += r[i] * r[i];
        }
        float expected[4], out[4];
        // Divided by the length of the blend, so a unit result is expected even where q2 was not
        // one.
        for (int i = 0; i < 4; ++i)
            expected[i] = float(r[i] / std::sqrt(length));
        slerp(out, q1, q2, t);
        ASSERT_TRUE(quatsNear(out, expected, 1e-6f))
            << n << " t=" << t << " g=" << g;
    }
    // Guards the test itself: with too few tiny arcs among the pairs, the fallback would hardly
    // have been tried.
    EXPECT_GT(fallbacks, 100);
}

// ---- angles and points ----

TEST(ModAngle, ShiftsByWholeTurnsIntoTheRange)
{
    // The second argument is the lower end of a range one turn wide. From 0, the angle 7 becomes
    // about 0.717; from -PI, -20 needs three turns and becomes about -1.15.
    const float turn = 6.283185307f;
    EXPECT_FLOAT_EQ(modangle(-0.5f, 0), turn - 0.5f);
    EXPECT_FLOAT_EQ(modangle(7, 0), 7 - turn);
    EXPECT_FLOAT_EQ(modangle(1, 0), 1);
    EXPECT_FLOAT_EQ(modangle(0.5f, -PI), 0.5f);
    EXPECT_NEAR(modangle(-20, -PI), -20 + 3 * turn, 1e-5f);
}

TEST(ModAngle, HugeAndInfiniteAnglesDoNotHang)
{
    // At this size a whole turn is far smaller than the step between neighbouring floats, so
    // taking turns off one at a time would not change the number and would not end. The limit of
    // 6.3 leaves a little room above one turn.
    float big = modangle(1e30f, 0);
    EXPECT_TRUE(big >= 0 && big <= 6.3f) << big;
    EXPECT_TRUE(std::isinf(modangle(INFINITY, 0)));
    EXPECT_TRUE(std::isnan(modangle(NAN, 0)));
}

TEST(VecRot, TurnsAboutALineThroughTheCentre)
{
    const float v[3] = {1, 0, 0}, axis[3] = {0, 0, 1}, center[3] = {1, 1, 0};
    float out[3];
    // Seen from the centre the point is at (0, -1, 0). The quarter turn takes it to (1, 0, 0), and
    // adding the centre back gives (2, 1, 0).
    vecrot(out, v, axis, center, PI / 2);
    EXPECT_NEAR(out[0], 2, 1e-6f);
    EXPECT_NEAR(out[1], 1, 1e-6f);
    EXPECT_NEAR(out[2], 0, 1e-6f);
    // A null centre means the origin, so the same point now goes to (0, 1, 0).
    vecrot(out, v, axis, nullptr, PI / 2);
    EXPECT_NEAR(out[0], 0, 1e-6f);
    EXPECT_NEAR(out[1], 1, 1e-6f);
}

}  // namespace
