/*
 * Checks the flat float-array routines: vector arithmetic, matrix products, inverses, frame tests
 * and interpolation. Destinations come first in the argument lists, points are row vectors and the
 * translation sits in row 3. Expected values are worked by hand or come from a second route to the
 * same result, such as a general product beside the affine one or an inverse multiplied back to
 * the identity. Cases where input and output share storage and cases that must be refused are
 * covered next to the ordinary ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "tnMatrix.h"
#include "tnRotation.h"

namespace {

// Fills the matrix row by row, so the values at positions 12 to 14 are the translation. The list
// must hold sixteen values, since the iterator is not checked against its end.
void setMatrix(float m[4][4], std::initializer_list<float> values)
{
    auto it = values.begin();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = *it++;
}

// A rigid transform: rotation about a tilted axis and a translation.
void rigidInto(float m[4][4], float angle, float tx, float ty, float tz)
{
    float axis[3] = {1, -2, 0.5f};
    // The axis (1, -2, 0.5) has a length of about 2.29 and is brought to unit length first, as a
    // longer axis would not give a pure rotation.
    unitize(axis);
    axisangletomatrix(m, axis, angle);
    m[3][0] = tx;
    m[3][1] = ty;
    m[3][2] = tz;
}

// ---- vectors ----

TEST(VectorRoutines, SumsDifferencesScalesAndInterpolation)
{
    const float a[3] = {1, 2, 3}, b[3] = {4, -6, 8};
    float out[3];
    vecadd(out, a, b);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], -4);
    EXPECT_EQ(out[2], 11);
    vecsub(out, a, b);
    EXPECT_EQ(out[0], -3);
    EXPECT_EQ(out[2], -5);
    vecscalarmult(out, a, 2);
    EXPECT_EQ(out[2], 6);
    scalevec(out, b, 0.5f);
    EXPECT_EQ(out[1], -3);
    // Each component is a + 0.25 * (b - a): 1 + 0.25 * 3 = 1.75, 2 - 0.25 * 8 = 0 and 3 + 0.25 * 5
    // = 4.25.
    vecinterp(out, a, b, 0.25f);
    EXPECT_FLOAT_EQ(out[0], 1.75f);
    EXPECT_FLOAT_EQ(out[1], 0);
    EXPECT_FLOAT_EQ(out[2], 4.25f);

    float four[4] = {1, 2, 3, 4};
    const float other[4] = {10, 20, 30, 40};
    // The destination is also the first operand, which the four-component routines must allow: 4 +
    // 40 = 44, and subtracting 40 gives 4 again.
    vecadd4(four, four, other);
    EXPECT_EQ(four[3], 44);
    vecsub4(four, four, other);
    EXPECT_EQ(four[3], 4);

    double d[3];
    const double source[3] = {1.5, 2.5, 3.5};
    cpvector(d, source);
    EXPECT_EQ(d[2], 3.5);
    float f[3];
    cpvector(f, a);
    EXPECT_EQ(f[1], 2);
}

TEST(VectorRoutines, CrossProductIsRightHanded)
{
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const float a[3] = {2, 3, 4}, b[3] = {5, 6, 7};
    float out[3];
    crossproduct(out, x, y);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 1);
    // 3*7 - 4*6 = -3, 4*5 - 2*7 = 6 and 2*6 - 3*5 = -3. The result is perpendicular to both
    // inputs, hence the two zero dot products.
    crossproduct(out, a, b);
    EXPECT_EQ(out[0], -3);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], -3);
    EXPECT_EQ(dotproduct(out, a), 0);
    EXPECT_EQ(dotproduct(out, b), 0);
}

TEST(VectorRoutines, UnitizeReturnsTheFormerLength)
{
    float zero[3] = {0, 0, 0};
    // A length of 0 means that the vector was left as it came, so callers can use the return value
    // to spot a vector without a direction.
    EXPECT_EQ(unitize(zero), 0);
    EXPECT_EQ(zero[0], 0);
    EXPECT_FALSE(std::isnan(zero[1]));
    float v[3] = {0, 3, 4};
    EXPECT_FLOAT_EQ(unitize(v), 5);
    EXPECT_FLOAT_EQ(v[1], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    float tiny[3] = {1e-23f, 0, 0};  // its square is 0 in float
    // The computed length is therefore 0 and the vector takes the same path as a true zero,
    // keeping its tiny value.
    EXPECT_EQ(unitize(tiny), 0);
    EXPECT_EQ(tiny[0], 1e-23f);
}

TEST(VectorRoutines, Unitize4ReturnsTheReciprocalLength)
{
    float q[4] = {0, 0, 3, 4};
    // Unlike unitize, this returns 1 / length, here 1 / 5 = 0.2. For a zero vector it returns 0
    // and not infinity.
    EXPECT_FLOAT_EQ(unitize4(q), 0.2f);
    EXPECT_FLOAT_EQ(q[2], 0.6f);
    EXPECT_FLOAT_EQ(q[3], 0.8f);
    float zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(unitize4(zero), 0);
    EXPECT_EQ(zero[0], 0);
}

TEST(VectorRoutines, PointsDirectionsAndFourVectorsThroughAMatrix)
{
    Mat m;
    setMatrix(m, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});  // quarter turn about z, moved
    float v[3] = {1, 2, 3};
    float out[3];
    // The turn takes (1, 2, 3) to (-2, 1, 3), and adding (10, 20, 30) gives (8, 21, 33). vecmult0
    // stops after the turn.
    vecmult(out, v, m);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(out[1], 21);
    EXPECT_EQ(out[2], 33);
    vecmult0(out, v, m);
    EXPECT_EQ(out[0], -2);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 3);
    vecmult(v, v, m);  // in place
    EXPECT_EQ(v[0], 8);
    EXPECT_EQ(v[1], 21);
    // The fourth component weights the translation. With 0 the vector is only turned; with 2 below
    // it is added twice, so x becomes -2 + 2 * 10 = 18.
    float w[4] = {1, 2, 3, 0};
    vecmult4(w, w, m);
    EXPECT_EQ(w[0], -2);
    EXPECT_EQ(w[3], 0);
    float h[4] = {1, 2, 3, 2};
    vecmult4(h, h, m);
    EXPECT_EQ(h[0], 18);
    EXPECT_EQ(h[3], 2);
}

TEST(VectorRoutines, GeneralRowAndColumnProducts)
{
    const float rows[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    const float v[3] = {1, 1, 2};
    float out[4] = {-1, -1, -1, -1};
    // Two columns and three rows are used: 1*1 + 1*5 + 2*9 = 24 and 1*2 + 1*6 + 2*10 = 28.
    multvecmatmn(out, v, rows, 2, 3);
    EXPECT_EQ(out[0], 24);
    EXPECT_EQ(out[1], 28);
    EXPECT_EQ(out[2], -1);  // beyond count: untouched
    // Four columns and two rows: the last entry is 4 + 8 = 12, and neither the third row nor v[2]
    // takes part.
    multvecmatmn(out, v, rows, 4, 2);
    EXPECT_EQ(out[3], 12);

    const float m3[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    float c[3] = {1, 0, -1};
    // Here the vector is a column to the right of the matrix, so each result is a row times c: 1 -
    // 3, 4 - 6 and 7 - 9. As c is also the destination, its old values must be kept until the end;
    // using the new c[0] would make the second result 4 * -2 - 6 = -14.
    multvec0(c, m3, c);
    EXPECT_EQ(c[0], -2);
    EXPECT_EQ(c[1], -2);
    EXPECT_EQ(c[2], -2);
}

TEST(VectorRoutines, TooManyColumnsAreRefused)
{
    MessageCapture capture;
    const float rows[1][4] = {{1, 2, 3, 4}};
    const float v[1] = {1};
    float out[5] = {0, 0, 0, 0, -7};
    // Five columns exceed the width of a row. The call must write nothing and raise one error; the
    // -7 in out[4] would show a stray write.
    multvecmatmn(out, v, rows, 5, 1);
    EXPECT_EQ(out[4], -7);
    EXPECT_EQ(capture.errors().size(), 1u);
}

TEST(VectorRoutines, ScaleArraysAndMembership)
{
    float vectors[2][3] = {{1, 2, 3}, {4, 5, 6}};
    const float s[3] = {2, 0, -1};
    // Each vector is multiplied component by component, so (4, 5, 6) becomes (8, 0, -6).
    scalevectorarray(vectors, 2, s);
    EXPECT_EQ(vectors[1][0], 8);
    EXPECT_EQ(vectors[1][1], 0);
    EXPECT_EQ(vectors[0][2], -3);

    const int numbers[4] = {3, 9, 27, 81};
    EXPECT_EQ(inarray(27, 4, numbers), 1);
    // The count limits the search: 81 is in the array, but at index 3, outside the first three
    // elements. The null pointer below is missed for the same reason.
    EXPECT_EQ(inarray(81, 3, numbers), 0);
    int a, b;
    void* pointers[2] = {&a, nullptr};
    EXPECT_EQ(inarray_ptr(&a, 2, pointers), 1);
    EXPECT_EQ(inarray_ptr(&b, 2, pointers), 0);
    EXPECT_EQ(inarray_ptr(nullptr, 1, pointers), 0);
}

// ---- products ----

TEST(MatrixProducts, ProductAppliesTheFirstMatrixFirst)
{
    Mat turn, move, both;
    const float z[3] = {0, 0, 1};
    axisangletomatrix(turn, z, PI / 2);
    transtomatrix(move, 5, 0, 0);
    // The point (1, 0, 0) is turned to (0, 1, 0) and then moved to (5, 1, 0), so the left factor
    // acts first.
    matmult(both, turn, move);
    const float p[3] = {1, 0, 0};
    float out[3];
    vecmult(out, p, both);
    EXPECT_NEAR(out[0], 5, 1e-6f);
    EXPECT_NEAR(out[1], 1, 1e-6f);
}

TEST(MatrixProducts, AliasingGivesTheSameResult)
{
    Mat a, b, separate, full;
    rigidInto(a, 0.7f, 1, 2, 3);
    rigidInto(b, -1.9f, -4, 0.5f, 9);
    hmatmult(separate, a, b);
    matmult(full, a, b);
    // The two routines may round differently and get a tolerance. Each aliased call below is
    // compared with its own separate result at tolerance 0, since sharing storage must not change
    // the arithmetic.
    EXPECT_TRUE(matricesNear(separate, full, 1e-5f));

    Mat alias;
    std::memcpy(alias, a, sizeof alias);
    hmatmult(alias, alias, b);
    EXPECT_TRUE(matricesNear(alias, separate, 0));
    // alias is refilled before each call because the previous one overwrote it. The destination is
    // in turn the left operand, the right operand and both.
    std::memcpy(alias, b, sizeof alias);
    hmatmult(alias, a, alias);
    EXPECT_TRUE(matricesNear(alias, separate, 0));
    std::memcpy(alias, a, sizeof alias);
    matmult(alias, alias, b);
    EXPECT_TRUE(matricesNear(alias, full, 0));
    std::memcpy(alias, b, sizeof alias);
    matmult(alias, a, alias);
    EXPECT_TRUE(matricesNear(alias, full, 0));
    std::memcpy(alias, a, sizeof alias);
    hmatmult(alias, alias, alias);
    Mat square;
    hmatmult(square, a, a);
    EXPECT_TRUE(matricesNear(alias, square, 0));
}

TEST(MatrixProducts, AffineProductIgnoresColumnThree)
{
    Mat a, b, dirty, clean;
    rigidInto(a, 0.4f, 1, 2, 3);
    rigidInto(b, 1.4f, 3, 2, 1);
    hmatmult(clean, a, b);
    // In a full product a[3][3] = 9 would add the translation of b nine times. The affine product
    // takes column 3 as 0, 0, 0, 1 whatever it holds, and writes it so.
    a[0][3] = 7;
    a[3][3] = 9;
    b[2][3] = -3;
    b[3][3] = 0;
    hmatmult(dirty, a, b);
    EXPECT_TRUE(matricesNear(dirty, clean, 0));
    EXPECT_EQ(dirty[3][3], 1);
    EXPECT_EQ(dirty[1][3], 0);
}

TEST(MatrixProducts, ThreeByThreeProductAndTranspose)
{
    const float a[3][3] = {{1, 2, 0}, {0, 1, 0}, {0, 0, 2}};
    const float b[3][3] = {{1, 0, 0}, {3, 1, 0}, {0, 0, 1}};
    float p[3][3], t[3][3];
    matmult3(p, a, b);
    // Row 0 of a times column 0 of b: 1*1 + 2*3 + 0*0 = 7.
    EXPECT_EQ(p[0][0], 7);
    EXPECT_EQ(p[0][1], 2);
    EXPECT_EQ(p[2][2], 2);
    transpose(t, a);
    EXPECT_EQ(t[1][0], 2);
    EXPECT_EQ(t[0][1], 0);
}

// ---- inverses ----

TEST(Inverse, RigidInverseOfTranslationAndRotation)
{
    Mat m, inv;
    transtomatrix(m, 1, 2, 3);
    inverthomomatrix(inv, m);
    Mat expected;
    transtomatrix(expected, -1, -2, -3);
    EXPECT_TRUE(matricesNear(inv, expected, 0));

    rigidInto(m, 1.1f, 0, 0, 0);
    inverthomomatrix(inv, m);
    // Without a translation the rigid inverse is just the transpose, copied element by element, so
    // exact equality is required.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(inv[i][j], m[j][i]);

    rigidInto(m, -2.2f, 4, -5, 6);
    inverthomomatrix(inv, m);
    Mat product;
    // Multiplying in both orders catches an inverse whose rotation is right but whose translation
    // was not turned back with it.
    hmatmult(product, m, inv);
    EXPECT_TRUE(matricesNear(product, idmat, 1e-5f));
    hmatmult(product, inv, m);
    EXPECT_TRUE(matricesNear(product, idmat, 1e-5f));
}

TEST(Inverse, GeneralInverseOfIdentityAndOfAGeneralMatrix)
{
    Mat source, inv;
    // invertmatrix reduces its source in place, so it is given a copy and never the shared idmat
    // itself.
    std::memcpy(source, idmat, sizeof source);
    ASSERT_EQ(invertmatrix(inv, source), 1);
    EXPECT_TRUE(matricesNear(inv, idmat, 0));

    Mat m;
    // The first element is 0 and cannot serve as a pivot, so the elimination must swap rows before
    // it can begin.
    setMatrix(m, {0, 2, 0, 1, 3, 0, 1, 0, 0, 1, 4, 0, 5, -1, 2, 1});  // needs row exchanges
    std::memcpy(source, m, sizeof source);
    ASSERT_EQ(invertmatrix(inv, source), 1);
    EXPECT_TRUE(matricesNear(source, idmat, 1e-5f));  // reduced in place
    Mat product;
    matmult(product, m, inv);
    EXPECT_TRUE(matricesNear(product, idmat, 1e-5f));
    matmult(product, inv, m);
    EXPECT_TRUE(matricesNear(product, idmat, 1e-5f));
}

TEST(Inverse, GeneralInverseAgreesWithTheRigidOne)
{
    Mat m, source, general, fast;
    rigidInto(m, 2.5f, 10, -20, 30);
    std::memcpy(source, m, sizeof source);
    ASSERT_EQ(invertmatrix(general, source), 1);
    inverthomomatrix(fast, m);
    EXPECT_TRUE(matricesNear(general, fast, 1e-5f));
}

TEST(Inverse, SingularMatricesAreRefusedWithTheDestinationUntouched)
{
    Mat zeroColumn, zeroRow, dependent, sentinel;
    std::memcpy(zeroColumn, idmat, sizeof zeroColumn);
    zeroColumn[1][1] = 0;
    zeroColumn[3][1] = 0;
    std::memcpy(zeroRow, idmat, sizeof zeroRow);
    zeroRow[2][2] = 0;
    // Row 1 is twice row 0. No row or column is zero here, so the singularity only shows once the
    // elimination has begun.
    setMatrix(dependent, {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    for (float (*m)[4] : {zeroColumn, zeroRow, dependent}) {
        // The destination is filled with 42 anew for each matrix, so a refused inversion that had
        // written to it would be seen.
        for (auto& row : sentinel)
            for (float& e : row)
                e = 42;
        EXPECT_EQ(invertmatrix(sentinel, m), 0);
        EXPECT_EQ(sentinel[0][0], 42);
        EXPECT_EQ(sentinel[3][3], 42);
    }
    // A pivot just at the limit is accepted, one just below it refused.
    Mat small, out;
    scaletomatrix(small, 1, 1e-7f, 1);
    EXPECT_EQ(invertmatrix(out, small), 1);
    // small is built again because the successful inversion before it reduced the matrix to the
    // identity.
    scaletomatrix(small, 1, 0.99e-7f, 1);
    EXPECT_EQ(invertmatrix(out, small), 0);
}

// ---- frames ----

TEST(Frames, HomogenizeKeepsTheDirectionOfX)
{
    float x[3] = {2, 0, 0}, y[3] = {0.3f, 5, 0}, z[3] = {9, 9, 9};
    // x only loses its length, y gives up its 0.3 along x and becomes (0, 1, 0), and z follows
    // from the two. The (9, 9, 9) it came in with has no effect.
    homogenize(x, y, z);
    EXPECT_FLOAT_EQ(x[0], 1);
    EXPECT_FLOAT_EQ(y[1], 1);
    EXPECT_NEAR(y[0], 0, 1e-7f);
    EXPECT_FLOAT_EQ(z[2], 1);
}

struct HomoCase {
    const char* what;
    float rows[3][3];
    const char* message;  // null for a sound frame
};

class Unhomo : public ::testing::TestWithParam<HomoCase> {};

// The value in a length message is 1 minus the length, so an axis of length 2 reads -1.000000. For
// an angle it is the dot product of the two axes. All lengths are checked before any angle, as the
// lengthBeforeAngle case shows.
TEST_P(Unhomo, NamesTheFirstFaultWithItsValue)
{
    const HomoCase& c = GetParam();
    Mat m;
    std::memcpy(m, idmat, sizeof m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = c.rows[i][j];
    m[3][0] = 100;  // translation and column 3 take no part
    m[0][3] = 5;
    const char* fault = unhomo(m);
    if (c.message == nullptr) {
        EXPECT_EQ(fault, nullptr);
        EXPECT_EQ(ishomo(m), 1);
    } else {
        ASSERT_NE(fault, nullptr);
        EXPECT_STREQ(fault, c.message);
        EXPECT_EQ(ishomo(m), 0);
    }
}

// slightlyOff marks what is tolerated: x is too long by 0.00005 and y * z is 0.09, yet the frame
// passes, while a dot product of 0.2 is reported. The text in what becomes part of the test name,
// so it must be unique and made of letters or digits.
INSTANTIATE_TEST_SUITE_P(
    Faults, Unhomo,
    ::testing::Values(
        HomoCase{"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, nullptr},
        HomoCase{"slightlyOff", {{1.00005f, 0, 0}, {0, 1, 0}, {0, 0.09f, 0.99594f}}, nullptr},
        HomoCase{"longX", {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}, "x-axis not unit: -1.000000"},
        HomoCase{"longY", {{1, 0, 0}, {0, 1.5f, 0}, {0, 0, 1}}, "y-axis not unit: -0.500000"},
        HomoCase{"shortZ", {{1, 0, 0}, {0, 1, 0}, {0, 0, 0.5f}}, "z-axis not unit: 0.500000"},
        HomoCase{"lengthBeforeAngle", {{1, 0, 0}, {0.6f, 0.8f, 0}, {0, 0, 3}}, "z-axis not unit: -2.000000"},
        HomoCase{"xy", {{1, 0, 0}, {0.2f, 0.9797959f, 0}, {0, 0, 1}}, "xy not perpendicular: 0.200000"},
        HomoCase{"yz", {{1, 0, 0}, {0, 1, 0}, {0, -0.6f, 0.8f}}, "yz not perpendicular: -0.600000"},
        HomoCase{"zx", {{0.8f, 0, 0.6f}, {0, 1, 0}, {0, 0, 1}}, "zx not perpendicular: 0.600000"}),
    [](const ::testing::TestParamInfo<HomoCase>& info) { return std::string(info.param.what); });

TEST(Frames, TestHomoReportsThroughErrorAndStillReturnsOne)
{
    MessageCapture capture;
    Mat m;
    scaletomatrix(m, 1, 1.5f, 1);
    seterrorcnt(0);
    EXPECT_EQ(testhomo(m, "site"), 1);
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(capture.errors()[0], "site: y-axis not unit: -0.500000\n");
    // seterrorcnt returns the count it replaces, so this both reads the single error and resets
    // the counter.
    EXPECT_EQ(seterrorcnt(0), 1);
    capture.clear();
    EXPECT_EQ(testhomo(idmat, "site"), 1);
    EXPECT_TRUE(capture.errors().empty());
}

TEST(Frames, IdentityRotationAndMatrixEqualityTolerances)
{
    Mat m;
    transtomatrix(m, 50, 60, 70);
    EXPECT_EQ(isidrot(m), 1);
    // The tolerance for a rotation element lies between 0.00009 and 0.0002. The translation of
    // (50, 60, 70) plays no part.
    m[1][2] = 0.00009f;
    EXPECT_EQ(isidrot(m), 1);
    m[1][2] = 0.0002f;
    EXPECT_EQ(isidrot(m), 0);

    Mat a, b;
    rigidInto(a, 0.5f, 1, 2, 3);
    std::memcpy(b, a, sizeof b);
    b[3][1] += 0.05f;  // translations 0.05 apart are equal
    b[0][3] = 99;      // column 3 is ignored
    EXPECT_EQ(eqmat(a, b), 1);
    // The difference is now 0.15, beyond what is allowed for a translation. Rotation elements are
    // held to a far tighter limit, as the last case shows.
    b[3][1] += 0.1f;
    EXPECT_EQ(eqmat(a, b), 0);
    std::memcpy(b, a, sizeof b);
    b[2][0] += 0.001f;  // rotations 0.001 apart differ
    EXPECT_EQ(eqmat(a, b), 0);
}

TEST(Frames, TranslationAndScaleMatrices)
{
    Mat m;
    // The matrix starts full of junk, so an element that transtomatrix failed to write would show.
    // The same matrix is then reused, and scaletomatrix must clear the old translation.
    std::memset(m, 0x7f, sizeof m);
    transtomatrix(m, 1, 2, 3);
    Mat expected;
    setMatrix(expected, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    EXPECT_TRUE(matricesNear(m, expected, 0));
    scaletomatrix(m, 2, 3, 4);
    setMatrix(expected, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
    EXPECT_TRUE(matricesNear(m, expected, 0));
    printmat(m);
}

// ---- interpolation ----

TEST(Interpolation, HalfWayToAQuarterTurnIsAnEighthTurn)
{
    Mat b, dst, expected;
    const float z[3] = {0, 0, 1};
    axisangletomatrix(b, z, PI / 2);
    b[3][0] = 10;
    // The angle goes half way from 0 to 90 degrees, while the translation is interpolated linearly
    // from 0 to 10 and gives 5.
    linterpmatrix(dst, idmat, b, 0.5f);
    axisangletomatrix(expected, z, PI / 4);
    expected[3][0] = 5;
    EXPECT_TRUE(matricesNear(dst, expected, 1e-6f));
}

TEST(Interpolation, EndsGiveTheInputsAndTheShorterArcIsTaken)
{
    Mat a, b, dst;
    rigidInto(a, 0.3f, 1, 2, 3);
    rigidInto(b, 2.0f, -4, 6, 0);
    linterpmatrix(dst, a, b, 0);
    EXPECT_TRUE(matricesNear(dst, a, 1e-5f));
    linterpmatrix(dst, a, b, 1);
    EXPECT_TRUE(matricesNear(dst, b, 1e-5f));

    // 300 degrees about z goes back 60 degrees rather than forward 300.
    const float z[3] = {0, 0, 1};
    Mat far, expected;
    axisangletomatrix(far, z, 300 * PI / 180);
    // A turn of 300 degrees equals one of -60, and half of that is -30. Going the long way would
    // give 150.
    linterpmatrix(dst, idmat, far, 0.5f);
    axisangletomatrix(expected, z, -30 * PI / 180);
    EXPECT_TRUE(matricesNear(dst, expected, 1e-5f));
}

TEST(Interpolation, IntermediateFramesStayRigid)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    for (int n = 0; n < 50; ++n) {
        Mat a, b, dst;
        rigidInto(a, angle(random), 1, 0, 0);
        rigidInto(b, angle(random), 0, 1, 0);
        // The x translation is 1 + 0.37 * (0 - 1) = 0.63. Blending the matrix elements linearly
        // would shrink the axes, which the ishomo check would catch.
        linterpmatrix(dst, a, b, 0.37f);
        EXPECT_EQ(ishomo(dst), 1);
        EXPECT_NEAR(dst[3][0], 0.63f, 1e-6f);
        EXPECT_EQ(dst[3][3], 1);
        EXPECT_FALSE(std::isnan(dst[0][0]));
    }
}

TEST(Interpolation, FramesARoundingErrorApartStayPut)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    for (int n = 0; n < 200; ++n) {
        Mat a, b, dst;
        float turn = angle(random);
        rigidInto(a, turn, 1, 2, 3);
        // The frames differ by 0, 1e-7 or 2e-7 radians. For turns between 2 and 3 neighbouring
        // floats are about 2.4e-7 apart, so the smaller step rounds away and the larger becomes
        // one float. With the angle between the frames at about zero, dividing by its sine would
        // give NaN or a wild result.
        rigidInto(b, turn + 1e-7f * static_cast<float>(n % 3), 1, 2, 3);
        linterpmatrix(dst, a, b, 0.5f);
        EXPECT_TRUE(matricesNear(dst, a, 1e-5f)) << turn;
    }
}

}  // namespace
