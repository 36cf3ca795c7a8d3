/*
 * Checks gVector and gMatrix against hand-worked numbers and against the flat float-array routines
 * such as vecmult, matmult and rottomatrix. Matrices act on row vectors: rows 0 to 2 are the axes,
 * row 3 is the translation, and a product applies its left factor first. Rigid test transforms
 * come from rigid(), and rounded results are compared through vectorsNear and matricesNear, while
 * exact == is kept for values that must come through unchanged. Tests that count error messages
 * open a MessageCapture before the calls that raise them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <type_traits>

#include "gMatrix.h"
#include "gVector.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "tnMatrix.h"
#include "tnRotation.h"

namespace {

// The tests hand both classes straight to routines that take float arrays, so a virtual table or
// an extra member would shift the floats those routines read. These checks stop the build in that
// case.
static_assert(sizeof(gVector) == 3 * sizeof(float), "gVector is three bare floats");
static_assert(sizeof(gMatrix) == 16 * sizeof(float), "gMatrix is sixteen bare floats");
static_assert(std::is_trivially_copyable<gVector>::value, "copied byte for byte");
static_assert(std::is_trivially_copyable<gMatrix>::value, "copied byte for byte");

::testing::AssertionResult vectorsNear(const gVector& a, const gVector& b, float tolerance)
{
    // Written as a negated <= so that a NaN component, for which every ordered comparison is
    // false, counts as a failure instead of slipping through.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.v[i] - b.v[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << a.v[0] << ", " << a.v[1] << ", " << a.v[2] << ") vs (" << b.v[0] << ", "
                   << b.v[1] << ", " << b.v[2] << ")";
    return ::testing::AssertionSuccess();
}

// A rigid transform with a general rotation and a translation.
gMatrix rigid(float a, float b, float c, const gVector& t)
{
    // A new gMatrix is the identity, so column 3 already reads 0, 0, 0, 1. The order of the two
    // setters is free, because setRotation keeps the translation row.
    gMatrix m;
    m.setRotation(gVector(a, b, c));
    m.setTranslation(t);
    return m;
}

// Being orthonormal is not enough, since a mirrored frame passes ishomo too. The triple product (x
// cross y) * z tells them apart: about 1 for a right-handed frame, about -1 for a mirrored one.
bool isRightHandedFrame(const gMatrix& m)
{
    gVector x = m.getAxis(0), y = m.getAxis(1), z = m.getAxis(2);
    // cross() overwrites the vector it is called on, so it works on a copy of x.
    gVector xy = x;
    xy.cross(y);
    return ishomo(m) && std::fabs(xy * z - 1) < 1e-5f;
}

// ---- gVector ----

TEST(GVector, LengthsAndNormalising)
{
    EXPECT_FLOAT_EQ(gVector(3, 4, 0).mag(), 5);
    // A vector of length zero has no direction. Both normalize() and normal() must hand it back as
    // zeros, not as the NaN that 0 / 0 would give.
    gVector zero;
    zero.normalize();
    EXPECT_TRUE(zero == gVector(0, 0, 0));
    EXPECT_TRUE(gVector().normal() == gVector());
    gVector v(0, 3, 4);
    gVector n = v.normal();
    // normal() returns a new vector and leaves its own alone, while normalize() further down
    // changes v in place. The two must then agree exactly.
    EXPECT_TRUE(v == gVector(0, 3, 4));
    EXPECT_TRUE(vectorsNear(n, gVector(0, 0.6f, 0.8f), 1e-7f));
    v.normalize();
    EXPECT_TRUE(v == n);
}

// set(index, value) returns 1 when it stored something and 0 when the index lies outside 0 to 2,
// in which case the vector stays as it was. The three-float overload replaces all the components.
TEST(GVector, ComponentsAndTheRangeOfSet)
{
    gVector v(1, 2, 3);
    EXPECT_EQ(v.set(3, 9.0f), 0);
    EXPECT_EQ(v.set(-1, 9.0f), 0);
    EXPECT_TRUE(v == gVector(1, 2, 3));
    EXPECT_EQ(v.set(1, 9.0f), 1);
    EXPECT_EQ(v[1], 9);
    EXPECT_EQ(v.get(2), 3);
    v[0] = 7;
    EXPECT_EQ(v.v[0], 7);
    EXPECT_EQ(v.set(4, 5, 6), 1);
    EXPECT_TRUE(v == gVector(4, 5, 6));
}

TEST(GVector, IndicesOutsideTheVectorAreReportedNotFollowed)
{
    MessageCapture capture;
    gVector v(1, 2, 3);
    const gVector& constant = v;
    EXPECT_EQ(v.get(3), 0);
    EXPECT_EQ(constant[-1], 0);
    // The writable operator[] has to return a reference even for a bad index. The 42 must reach
    // neither v nor the next out-of-range read, which still gives 0.
    v[5] = 42;  // lands nowhere
    EXPECT_TRUE(v == gVector(1, 2, 3));
    EXPECT_EQ(v[5], 0);
    // One report for each bad access: get(3), constant[-1], the write through v[5] and the read
    // through v[5].
    EXPECT_EQ(capture.errors().size(), 4u);
}

// The y component is the vertical one. run() is the length of the x and z part, here sqrt(3*3 +
// 4*4) = 5, rise() is y itself, and horizontal() returns a copy with y set to 0.
TEST(GVector, HorizontalAndVerticalParts)
{
    gVector v(3, 7, 4);
    EXPECT_FLOAT_EQ(v.run(), 5);
    EXPECT_EQ(v.rise(), 7);
    gVector h = gVector(1, 2, 3).horizontal();
    EXPECT_TRUE(h == gVector(1, 0, 3));
    EXPECT_EQ(gVector(1, 2, 3).rise(), 2);
}

TEST(GVector, AnglesBetweenVectors)
{
    gVector a(0.6f, 0.8f, 0);
    // The arc cosine is very steep near 1 and -1, so a rounding error in the last bit of the
    // cosine grows to a few ten-thousandths of a radian. That is why the parallel cases get 1e-3
    // and the perpendicular one 1e-6.
    EXPECT_NEAR(a.angle(a), 0, 1e-3f);
    EXPECT_NEAR(a.angle(gVector(-0.6f, -0.8f, 0)), PI, 1e-3f);
    EXPECT_NEAR(gVector(1, 0, 0).angle(gVector(0, 0, 5)), PI / 2, 1e-6f);
    // Rounding past a cosine of 1 still gives an angle.
    gVector b(0.1f, 0.7f, 0.3f);
    // b and three times b are parallel, so their cosine may round to slightly above 1, where an
    // unclamped arc cosine returns NaN.
    gVector twice = b;
    twice.scale(3);
    EXPECT_FALSE(std::isnan(b.angle(twice)));
}

TEST(GVector, ArithmeticAndProducts)
{
    gVector a(1, 2, 3), b(4, 5, 6);
    EXPECT_TRUE(a + b == gVector(5, 7, 9));
    EXPECT_TRUE(b - a == gVector(3, 3, 3));
    // 1*4 + 2*5 + 3*6 = 32. Between two vectors the operator * is the dot product.
    EXPECT_EQ(a * b, 32);
    EXPECT_EQ(a.dotProd(b), 32);
    gVector c = a;
    EXPECT_EQ(c.add(b), 1);
    EXPECT_TRUE(c == gVector(5, 7, 9));
    EXPECT_EQ(c.sub(a), 1);
    EXPECT_TRUE(c == b);
    c.scale(0.5f);
    EXPECT_TRUE(c == gVector(2, 2.5f, 3));
    c.copy(a);
    EXPECT_TRUE(c == a);

    gVector x(1, 0, 0);
    x.cross(gVector(0, 1, 0));
    EXPECT_TRUE(x == gVector(0, 0, 1));
    gVector self(2, 3, 4);
    self.cross(self);
    EXPECT_TRUE(self == gVector(0, 0, 0));
}

TEST(GVector, EqualityIsExactAndNaNIsNeverEqual)
{
    // No tolerance is applied: 3 and 3.0001 are different floats, so the vectors differ. Code that
    // needs closeness has to measure it itself, as vectorsNear does.
    EXPECT_TRUE(gVector(1, 2, 3) != gVector(1, 2, 3.0001f));
    EXPECT_FALSE(gVector(1, 2, 3) != gVector(1, 2, 3));
    gVector n(NAN, 0, 0);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
}

TEST(GVector, TransformsAsADirectionAndServesTheFlatRoutines)
{
    // The large translation makes a mistake obvious. xform treats the vector as a direction, so
    // (1, 0, 0) turns to (0, 1, 0) and nothing of (100, 200, 300) is added.
    gMatrix m = rigid(0, 0, PI / 2, gVector(100, 200, 300));
    gVector v(1, 0, 0);
    v.xform(m);
    EXPECT_TRUE(vectorsNear(v, gVector(0, 1, 0), 1e-6f));

    gVector a(1, 2, 3), b(3, 2, 1), out;
    vecadd(out, a, b);
    EXPECT_TRUE(out == gVector(4, 4, 4));
    // vecmult treats the same kind of vector as a point: (1, 2, 3) turns to (-2, 1, 3) and is then
    // moved to (98, 201, 303).
    vecmult(out, a, m);
    EXPECT_TRUE(vectorsNear(out, gVector(98, 201, 303), 1e-4f));
}

// ---- gMatrix: construction and parts ----

TEST(GMatrix, ConstructionCopiesAndTheFlatRoutines)
{
    gMatrix id;
    EXPECT_TRUE(id == gMatrix(idmat));
    float rows[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    gMatrix m(rows);
    EXPECT_EQ(m.m[2][1], 10);
    gMatrix copy;
    copy.copy(m);
    EXPECT_TRUE(copy == m);
    // Only the corner element changes here, which shows that == looks at column 3 as well as at
    // the axes and the translation.
    copy.m[3][3] = 0;
    EXPECT_FALSE(copy == m);
    copy.id();
    EXPECT_TRUE(copy == id);

    gMatrix product;
    matmult(product, m, id);  // a gMatrix is its array
    EXPECT_TRUE(product == m);
    EXPECT_EQ(m[1][2], 7);
}

TEST(GMatrix, AxesAndTranslation)
{
    gMatrix m;
    // setTranslation writes the whole use of row 3, so a stray 5 in the corner has to come back as
    // 1. It also returns the resulting matrix.
    m.m[3][3] = 5;
    gMatrix returned = m.setTranslation(gVector(1, 2, 3));
    EXPECT_EQ(m.m[3][3], 1);
    EXPECT_TRUE(returned == m);
    EXPECT_TRUE(m.getTranslation() == gVector(1, 2, 3));

    m.m[1][3] = 0.5f;
    m.setAxis(1, gVector(7, 8, 9));
    EXPECT_TRUE(m.getAxis(1) == gVector(7, 8, 9));
    // setAxis writes three floats of the row and leaves the fourth column alone, so the 0.5 put
    // there beforehand survives.
    EXPECT_EQ(m.m[1][3], 0.5f);
    gMatrix before = m;
    // Axis indices outside 0 to 2 change nothing. Index 3 matters most, because row 3 exists in
    // the array and writing it would overwrite the translation. Reading such an axis gives a zero
    // vector.
    m.setAxis(5, gVector(1, 1, 1));
    m.setAxis(-1, gVector(1, 1, 1));
    m.setAxis(3, gVector(1, 1, 1));
    EXPECT_TRUE(m == before);
    EXPECT_TRUE(m.getAxis(3) == gVector());
    EXPECT_TRUE(m.getAxis(-2) == gVector());
}

TEST(GMatrix, SetRotationKeepsTheTranslation)
{
    gMatrix m;
    m.setTranslation(gVector(4, 5, 6));
    m.setRotation(gVector(0, 0, 0));
    gMatrix expected;
    expected.setTranslation(gVector(4, 5, 6));
    EXPECT_TRUE(m == expected);

    gMatrix dirty;
    // A leftover value in column 3 shows that setRotation rewrites that column as well as the 3 by
    // 3 part, while row 3 keeps its translation.
    dirty.m[0][3] = 3;
    dirty.setTranslation(gVector(-1, 0, 2));
    dirty.setRotation(gVector(0.3f, -0.4f, 0.5f));
    float built[4][4];
    const float angles[3] = {0.3f, -0.4f, 0.5f};
    rottomatrix(built, angles, "XYZ");
    // rottomatrix supplies the rotation only, so the translation (-1, 0, 2) is filled in by hand;
    // its y is already 0. The exact comparison then ties setRotation to the "XYZ" order.
    built[3][0] = -1;
    built[3][2] = 2;
    EXPECT_TRUE(dirty == gMatrix(built));
    EXPECT_EQ(dirty.m[0][3], 0);
}

TEST(GMatrix, AnglesOfAnyOrder)
{
    gMatrix m = rigid(0.3f, -0.4f, 0.5f, gVector(1, 2, 3));
    EXPECT_TRUE(vectorsNear(m.getXYZ(), gVector(0.3f, -0.4f, 0.5f), 1e-6f));
    gVector angles;
    EXPECT_EQ(m.getXYZ(angles), 1);
    EXPECT_TRUE(angles == m.getXYZ());

    // The angles for another order cannot be compared with the original three, so they are turned
    // back into a matrix. That matrix has no translation, which is why it is added before
    // comparing with m.
    gVector zxz = m.getRot("ZXZ");
    float back[4][4];
    rottomatrix(back, zxz, "ZXZ");
    gMatrix rebuilt(back);
    rebuilt.setTranslation(gVector(1, 2, 3));
    EXPECT_TRUE(matricesNear(rebuilt, m, 1e-5f));

    MessageCapture capture;
    // An order that names the same axis twice in a row cannot describe a general rotation. The
    // answer is a zero vector together with a single error.
    EXPECT_TRUE(m.getRot("XXZ") == gVector());
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(capture.errors()[0], "mattorot: no such option XXZ\n");
}

// ---- gMatrix: products and inverses ----

TEST(GMatrix, ProductsApplyThisFirst)
{
    gMatrix turn = rigid(0, 0, PI / 2, gVector());
    gMatrix move;
    move.setTranslation(gVector(5, 0, 0));
    gMatrix full = turn, affine = turn;
    EXPECT_EQ(full.mult(move), 1);
    EXPECT_EQ(affine.orthoMult(move), 1);
    // Turning first takes (1, 0, 0) to (0, 1, 0), and the move then gives (5, 1, 0). In the
    // opposite order the point would go to (6, 0, 0) and end at (0, 6, 0).
    gVector p(1, 0, 0), out;
    vecmult(out, p, full);
    EXPECT_TRUE(vectorsNear(out, gVector(5, 1, 0), 1e-6f));
    EXPECT_TRUE(matricesNear(full, affine, 1e-6f));

    gMatrix self = rigid(0.1f, 0.2f, 0.3f, gVector(1, 1, 1));
    gMatrix expected;
    matmult(expected, self, self);
    // Here the operand is also the destination, so mult must not read elements it has already
    // overwritten. The expected value is built in a separate matrix.
    self.mult(self);
    EXPECT_TRUE(self == expected);
}

TEST(GMatrix, InversesUndoTheTransform)
{
    gMatrix m = rigid(0.7f, -1.2f, 2.0f, gVector(3, -4, 5));
    gMatrix general = m, rigidInverse = m;
    // inverse() handles general matrices and can fail, hence the ASSERT, whereas orthoInverse()
    // relies on the matrix being rigid. On a rigid input both must agree.
    ASSERT_EQ(general.inverse(), 1);
    EXPECT_EQ(rigidInverse.orthoInverse(), 1);
    EXPECT_TRUE(matricesNear(general, rigidInverse, 1e-5f));
    gMatrix product = m;
    product.mult(general);
    EXPECT_TRUE(matricesNear(product, gMatrix(), 1e-5f));

    // This matrix maps x to 2x and y to y + 4, so its inverse halves x and subtracts 4 from y.
    // orthoInverse would not fit, as the x axis is not of unit length.
    gMatrix scaled;
    scaled.m[0][0] = 2;
    scaled.m[3][1] = 4;
    ASSERT_EQ(scaled.inverse(), 1);
    EXPECT_FLOAT_EQ(scaled.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(scaled.m[3][1], -4);
}

TEST(GMatrix, SingularInverseIsRefusedAndLeavesTheMatrixAsItWas)
{
    gMatrix zeroRow = rigid(0.2f, 0.3f, 0.4f, gVector(1, 2, 3));
    zeroRow.setAxis(2, gVector());
    // setAxis leaves column 3 alone, so this element is cleared separately to make the whole of
    // row 2 zero and the matrix singular beyond doubt.
    zeroRow.m[2][3] = 0;
    gMatrix before = zeroRow;
    EXPECT_EQ(zeroRow.inverse(), 0);
    EXPECT_TRUE(zeroRow == before);
}

TEST(GMatrix, InterpolationMayWriteOverAnInput)
{
    gMatrix a = rigid(0.1f, 0.2f, 0.3f, gVector(0, 0, 0));
    gMatrix b = rigid(0.5f, -0.2f, 1.0f, gVector(10, 0, 0));
    gMatrix expected;
    expected.interp(a, b, 0.3f);
    // The translation is interpolated linearly: 0 + 0.3 * (10 - 0) = 3.
    EXPECT_NEAR(expected.m[3][0], 3, 1e-5f);
    // The destination is first the start frame and then the end frame. Both must match the result
    // computed into a separate matrix, so the inputs have to be read before they are overwritten.
    gMatrix alias = a;
    alias.interp(alias, b, 0.3f);
    EXPECT_TRUE(alias == expected);
    alias = b;
    alias.interp(a, alias, 0.3f);
    EXPECT_TRUE(alias == expected);
}

TEST(GMatrix, AxisAndAngleRoundTrip)
{
    gMatrix m;
    m.fromAxisAngle(gVector(0, 3, 4), 1.2f);  // not unit: normalised first
    EXPECT_TRUE(m.getTranslation() == gVector());
    EXPECT_TRUE(ishomo(m));
    gVector axis;
    float angle = m.toAxisAngle(axis);
    EXPECT_NEAR(angle, 1.2f, 1e-4f);
    EXPECT_TRUE(vectorsNear(axis, gVector(0, 0.6f, 0.8f), 1e-4f));

    gMatrix back;
    // 2 * PI - 1.2 is about 5.08 radians about the reversed axis. toAxisAngle reports the shorter
    // description of that turn, so both the angle and the axis come back as in the first half.
    back.fromAxisAngle(gVector(0, -3, -4), 2 * PI - 1.2f);  // the same turn the other way about
    EXPECT_NEAR(back.toAxisAngle(axis), 1.2f, 1e-4f);
    EXPECT_TRUE(vectorsNear(axis, gVector(0, 0.6f, 0.8f), 1e-4f));
}

TEST(GMatrix, ElementWiseArithmetic)
{
    float rows[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    gMatrix m(rows), n(rows);
    // The elements are small whole numbers, which floats hold exactly, so adding and then
    // subtracting n must restore m to the bit.
    EXPECT_EQ(m.add(n), 1);
    EXPECT_EQ(m.m[3][3], 32);
    EXPECT_EQ(m.sub(n), 1);
    EXPECT_TRUE(m == n);
    EXPECT_EQ(m.scale(-2), 1);
    EXPECT_EQ(m.m[0][1], -4);
    m = n;
    m.transpose();
    EXPECT_EQ(m.m[0][3], 13);
    EXPECT_EQ(m.m[3][0], 4);
    EXPECT_EQ(m.m[2][2], 11);
    m.transpose();
    EXPECT_TRUE(m == n);
}

// ---- gMatrix: repair and turning ----

TEST(GMatrix, HomogenizeLeavesASoundFrameAlone)
{
    gMatrix m = rigid(0.3f, 1.0f, -2.0f, gVector(1, 2, 3));
    m.m[2][3] = 0;
    gMatrix before = m;
    EXPECT_EQ(m.homogenize(), 0);
    EXPECT_TRUE(m == before);
}

TEST(GMatrix, HomogenizeRepairsAStretchedAxis)
{
    gMatrix m;
    m.setAxis(0, gVector(2, 0, 0));
    m.setTranslation(gVector(7, 8, 9));
    // A return of 1 says the frame was changed, 0 that it was sound already. Only the axes are
    // repaired; the translation passes through.
    EXPECT_EQ(m.homogenize(), 1);
    EXPECT_TRUE(isRightHandedFrame(m));
    EXPECT_TRUE(matricesNear(m, rigid(0, 0, 0, gVector(7, 8, 9)), 1e-6f));
}

TEST(GMatrix, HomogenizeKeepsTheSecondRowOfTheMostPerpendicularPair)
{
    // x and y are skewed; y and z are exactly perpendicular, so z (second of that pair) is kept.
    gMatrix m;
    m.setAxis(0, gVector(1, 0.3f, 0));
    m.setAxis(1, gVector(0, 1, 0));
    m.setAxis(2, gVector(0, 0, 1));
    // Now x * y = 1 * 0.2 + 0.3 * 1 = 0.5, while y * z = 0. The z axis has length 2, so keeping it
    // means keeping its direction and bringing it back to (0, 0, 1).
    m.setAxis(1, gVector(0.2f, 1, 0));
    m.setAxis(2, gVector(0, 0, 2));
    ASSERT_EQ(m.homogenize(), 1);
    EXPECT_TRUE(isRightHandedFrame(m));
    EXPECT_TRUE(vectorsNear(m.getAxis(2), gVector(0, 0, 1), 1e-6f));

    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    for (int n = 0; n < 100; ++n) {
        // Angles reach 2.7 radians either way. The order in which the three draws are made is up
        // to the compiler, which is harmless because the checks hold for any of the frames.
        gMatrix skewed = rigid(noise(random) * 9, noise(random) * 9, noise(random) * 9, gVector(1, 2, 3));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                skewed.m[i][j] += noise(random);
        skewed.homogenize();
        EXPECT_TRUE(isRightHandedFrame(skewed));
        EXPECT_TRUE(skewed.getTranslation() == gVector(1, 2, 3));
    }
}

TEST(GMatrix, RotateAroundTurnsInTheMatrixOwnFrame)
{
    gMatrix id;
    gMatrix turned = id.rotateAround(2, PI / 2);
    EXPECT_TRUE(vectorsNear(turned.getAxis(0), gVector(0, 1, 0), 1e-6f));
    EXPECT_TRUE(id == gMatrix());

    gMatrix m = rigid(0.4f, 0.2f, -0.9f, gVector(5, 6, 7));
    for (int i = 0; i < 3; ++i) {
        gMatrix r = m.rotateAround(i, 0.8f);
        EXPECT_TRUE(vectorsNear(r.getTranslation(), m.getTranslation(), 1e-5f));
        EXPECT_TRUE(vectorsNear(r.getAxis(i), m.getAxis(i), 1e-6f));
        // The axis turned about stays put, and the next one swings by 0.8 radians, so its dot
        // product with its old direction is cos(0.8), about 0.697.
        EXPECT_NEAR(r.getAxis((i + 1) % 3) * m.getAxis((i + 1) % 3), std::cos(0.8f), 1e-6f);
    }
}

TEST(GMatrix, RotateAroundAFrameLine)
{
    gMatrix m = rigid(0.1f, 0.2f, 0.3f, gVector(5, 0, 0));
    gMatrix frame;  // its z axis is the world z axis through the origin
    gMatrix turned = m.rotateAroundFrame(frame, 2, PI / 2);
    EXPECT_TRUE(vectorsNear(turned.getTranslation(), gVector(0, 5, 0), 1e-5f));
    gMatrix expectedRotation = m;
    // The turn is multiplied on the right, so it acts after m and about the world origin. It
    // carries the translation (5, 0, 0) to (0, 5, 0) along with the axes.
    expectedRotation.orthoMult(rigid(0, 0, PI / 2, gVector()));
    EXPECT_TRUE(matricesNear(turned, expectedRotation, 1e-5f));

    // A line through the matrix's own origin leaves that origin where it is.
    gMatrix through = rigid(1, 0, 0, gVector(-7, 0, 0));  // its x axis runs through (5, 0, 0)
    gMatrix still = m.rotateAroundFrame(through, 0, 1.3f);
    EXPECT_TRUE(vectorsNear(still.getTranslation(), m.getTranslation(), 1e-5f));

    // A parallel line at distance d: the origin moves on a circle of radius d about it.
    gMatrix line = rigid(0, 0, 0, gVector(5, 3, 9));  // along x, 3 away in y, 9 in z
    for (float angle : {0.5f, PI / 2, PI, 4.0f}) {
        gVector o = m.rotateAroundFrame(line, 0, angle).getTranslation();
        // A turn about a line along x cannot change x. The distance from the line in y and z stays
        // sqrt(3*3 + 9*9), about 9.49, at every angle.
        EXPECT_NEAR(o[0], 5, 1e-5f);
        EXPECT_NEAR(std::hypot(o[1] - 3, o[2] - 9), std::hypot(3.0f, 9.0f), 1e-4f);
    }
    // Half a turn mirrors the origin through the line: y goes from 0 to 2 * 3 = 6 and z from 0 to
    // 2 * 9 = 18.
    gVector half = m.rotateAroundFrame(line, 0, PI).getTranslation();
    EXPECT_TRUE(vectorsNear(half, gVector(5, 6, 18), 1e-4f));
}

TEST(GMatrix, RotateAroundAWorldDirection)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> component(-1, 1);
    gMatrix m = rigid(0.5f, -0.6f, 0.7f, gVector(2, 3, 4));
    const gVector directions[] = {gVector(0, 0, 1), gVector(0, 1, 0), gVector(0, -1, 0), gVector(1, 0, 0),
                                  gVector(component(random), component(random), component(random)).normal()};
    for (const gVector& dir : directions) {
        gMatrix turned = m.rotateAroundAxis(dir, 0.9f);
        EXPECT_TRUE(vectorsNear(turned.getTranslation(), m.getTranslation(), 1e-5f));
        gMatrix expected;
        axisangletomatrix(expected, dir, 0.9f);
        gMatrix rotation = m;
        // The translation is removed before multiplying and put back afterwards. Otherwise the
        // world turn would swing the point (2, 3, 4) about the world origin, while
        // rotateAroundAxis turns the frame on the spot.
        rotation.setTranslation(gVector());
        rotation.orthoMult(expected);
        rotation.setTranslation(m.getTranslation());
        EXPECT_TRUE(matricesNear(turned, rotation, 1e-5f)) << dir[0] << " " << dir[1] << " " << dir[2];
    }
}

TEST(GMatrix, AxisIndicesOutsideZeroToTwoAreRefused)
{
    MessageCapture capture;
    gMatrix m = rigid(0.1f, 0.2f, 0.3f, gVector(1, 2, 3));
    // A refused index returns the matrix unchanged and raises one error per call, so a caller that
    // ignores the error still holds a usable transform.
    EXPECT_TRUE(m.rotateAround(3, 1.0f) == m);
    EXPECT_TRUE(m.rotateAround(-1, 1.0f) == m);
    EXPECT_TRUE(m.rotateAroundFrame(gMatrix(), 3, 1.0f) == m);
    EXPECT_EQ(capture.errors().size(), 3u);
}

}  // namespace
