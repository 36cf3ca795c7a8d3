// The fast forms of products and inverses against plain reference forms: the register-held affine
// product against the full product, to the bit; the general inverse against the textbook
// elimination done one element at a time, refusing exactly the same matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "foundation/tnCofactorInverse.h"
#include "support/MathAssertions.h"
#include "tnAffine.h"
#include "tnMatrix.h"
#include "tnRotation.h"

namespace {

// Equal element by element (a zero equals a zero of either sign).
::testing::AssertionResult sameMatrix(const float a[4][4], const float b[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(a[i][j] == b[i][j]) && !(std::isnan(a[i][j]) && std::isnan(b[i][j])))
                return ::testing::AssertionFailure()
                       << "element [" << i << "][" << j << "]: " << a[i][j] << " vs " << b[i][j];
    return ::testing::AssertionSuccess();
}

TEST(AffineProduct, RunningProductMatchesTheFullProductBitForBit)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), offset(-80.0f, 80.0f),
        scale(0.5f, 2.0f);
    for (int trial = 0; trial < 200; ++trial) {
        Mat full, start;
        float angles[3] = {angle(random), angle(random), angle(random)};
        rottomatrix(start, angles, "ZXY");
        for (int k = 0; k < 3; ++k)
            start[3][k] = offset(random);
        std::memcpy(full, start, sizeof full);
        tnAffine running(start);
        for (int step = 0; step < 12; ++step) {
            Mat m;
            float turn[3] = {angle(random), angle(random), angle(random)};
            rottomatrix(m, turn, "XYZ");
            // Some factors scale, as the locations of scaled segments do.
            if (step % 3 == 2)
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        m[i][j] *= scale(random);
            for (int k = 0; k < 3; ++k)
                m[3][k] = offset(random);
            // Column 3 of the factor is not read.
            if (step % 4 == 1)
                m[0][3] = m[1][3] = m[2][3] = 1e30f;
            Mat clean;
            std::memcpy(clean, m, sizeof clean);
            clean[0][3] = clean[1][3] = clean[2][3] = 0.0f;
            clean[3][3] = 1.0f;
            matmult(full, clean, full);
            running.premultiply(m);
        }
        Mat got;
        running.store(got);
        ASSERT_TRUE(sameMatrix(got, full)) << "trial " << trial;
    }
}

// Gauss-Jordan elimination with partial pivoting as the routine is meant to decide, one element at
// a time: the first of equal magnitudes wins, a pivot below 1e-7 refuses at once with the source as
// it stands after the exchange. smallest receives the smallest pivot magnitude met. In double, with
// no lower limit, it gives the inverse that the float results are measured against.
template <typename T>
int referenceInverse(T dst[4][4], T src[4][4], T* smallest = nullptr, T limit = T(1e-7f))
{
    T result[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            result[i][j] = idmat[i][j];
    T least = INFINITY;
    for (int p = 0; p < 4; ++p) {
        int best = p;
        for (int r = p + 1; r < 4; ++r)
            if (std::fabs(src[r][p]) > std::fabs(src[best][p]))
                best = r;
        if (best != p)
            for (int j = 0; j < 4; ++j) {
                std::swap(src[p][j], src[best][j]);
                std::swap(result[p][j], result[best][j]);
            }
        T pivot = src[p][p];
        least = std::min<T>(least, std::fabs(pivot));
        if (smallest)
            *smallest = least;
        if (std::fabs(pivot) < limit || pivot == 0)
            return 0;
        for (int j = 0; j < 4; ++j) {
            src[p][j] /= pivot;
            result[p][j] /= pivot;
        }
        for (int i = 0; i < 4; ++i) {
            if (i == p)
                continue;
            T f = src[i][p];
            for (int j = 0; j < 4; ++j) {
                src[i][j] -= f * src[p][j];
                result[i][j] -= f * result[p][j];
            }
        }
    }
    std::memcpy(dst, result, sizeof result);
    return 1;
}

double rowSumNorm(const double m[4][4])
{
    double norm = 0;
    for (int i = 0; i < 4; ++i)
        norm = std::max(norm, std::fabs(m[i][0]) + std::fabs(m[i][1]) + std::fabs(m[i][2]) +
                                  std::fabs(m[i][3]));
    return norm;
}

// Float rounding for an inverse: u ||A|| ||A^-1||^2 (u = 2^-24) is the size of the change that
// rounding the data alone makes. Both forms stay within a small multiple of it (the cofactor form
// is only taken where its error bound is no larger than the elimination's); on these samples both
// stay below 1, and 8 leaves room without letting a wrong term through.
::testing::AssertionResult withinRounding(const float got[4][4], const float want[4][4],
                                          const float m[4][4])
{
    double a[4][4], work[4][4], exact[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a[i][j] = work[i][j] = m[i][j];
    if (!referenceInverse<double>(exact, work, nullptr, 0.0))
        return ::testing::AssertionFailure() << "singular in double";
    double inverseNorm = rowSumNorm(exact);
    double tolerance = 8 * 0x1p-24 * rowSumNorm(a) * inverseNorm * inverseNorm;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (const float(*x)[4] : {got, want})
                if (!(std::fabs(x[i][j] - exact[i][j]) <= tolerance))
                    return ::testing::AssertionFailure()
                           << "element [" << i << "][" << j << "]: " << x[i][j] << " vs "
                           << exact[i][j] << ", tolerance " << tolerance;
    return ::testing::AssertionSuccess();
}

// Random matrices of five kinds: general reals; small integers, whose equal magnitudes test the
// choice among ties and whose dependent rows test the refusal; rigid transforms; near-singular
// ones, X diag(1, s or 1, s or 1, s) Y scaled, whose pivots fall on both sides of 1e-7; rigid
// transforms far from the origin.
void randomMatrix(std::mt19937& random, int kind, float m[4][4])
{
    std::uniform_real_distribution<float> real(-10.0f, 10.0f), angle(-3.0f, 3.0f);
    std::uniform_int_distribution<int> small(-2, 2);
    if (kind == 2 || kind == 4) {
        float angles[3] = {angle(random), angle(random), angle(random)};
        rottomatrix(m, angles, "XYZ");
        for (int k = 0; k < 3; ++k)
            m[3][k] = real(random) * (kind == 4 ? 100.0f : 1.0f);
        return;
    }
    if (kind == 3) {
        std::uniform_real_distribution<double> unit(-1.0, 1.0), exponent(-10.0, -3.0),
            scaleExponent(-2.0, 2.0);
        double x[4][4], y[4][4], d[4] = {1, 1, 1, std::pow(10.0, exponent(random))};
        int smallValues = 1 + random() % 3;  // several small ones test the accuracy bound
        for (int k = 4 - smallValues; k < 3; ++k)
            d[k] = d[3];
        double scale = std::pow(10.0, scaleExponent(random));
        for (auto* a : {&x, &y})
            for (auto& row : *a)
                for (double& e : row)
                    e = unit(random);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                double e = 0;
                for (int k = 0; k < 4; ++k)
                    e += x[i][k] * d[k] * y[k][j];
                m[i][j] = static_cast<float>(scale * e);
            }
        return;
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = kind == 0 ? real(random) : static_cast<float>(small(random));
}

// Which matrices are refused, and the source left behind, are exactly the elimination's; the
// inverses agree to float rounding (the fast cofactor form rounds differently).
TEST(GeneralInverse, RefusesAsTheElementwiseEliminationAndAgreesToRounding)
{
    std::mt19937 random(11);
    int refused = 0, accepted = 0;
    for (int trial = 0; trial < 5000; ++trial) {
        Mat m, src, refSrc, got, want;
        randomMatrix(random, trial % 5, m);
        std::memcpy(src, m, sizeof src);
        std::memcpy(refSrc, m, sizeof refSrc);
        for (auto* d : {&got, &want})
            for (auto& row : *d)
                for (float& e : row)
                    e = -42.0f;
        int expected = referenceInverse(want, refSrc);
        ASSERT_EQ(invertmatrix(got, src), expected) << "trial " << trial;
        ASSERT_TRUE(sameMatrix(src, refSrc)) << "source of trial " << trial;
        if (expected)
            ASSERT_TRUE(withinRounding(got, want, m)) << "trial " << trial;
        else
            ASSERT_TRUE(sameMatrix(got, want)) << "trial " << trial;  // untouched
        (expected ? accepted : refused)++;
    }
    // Both outcomes were exercised.
    EXPECT_GT(refused, 400);
    EXPECT_GT(accepted, 3000);
}

// The bound that admits the cofactor form never admits a matrix that the elimination would
// refuse, and it admits nearly every well-conditioned one.
TEST(GeneralInverse, CofactorsOnlyWhereEveryPivotPasses)
{
    std::mt19937 random(5);
    int fast[2] = {0, 0}, eliminated = 0;
    const int trials = 20000;
    for (int trial = 0; trial < trials; ++trial) {
        Mat m, refSrc, want, got;
        bool nearSingular = trial % 2;
        randomMatrix(random, nearSingular ? 3 : 0, m);
        std::memcpy(refSrc, m, sizeof refSrc);
        float smallest = 0;
        int expected = referenceInverse(want, refSrc, &smallest);
        if (!invertByCofactors(got, m)) {
            eliminated += expected;
            continue;
        }
        ASSERT_EQ(expected, 1) << "trial " << trial << ", smallest pivot " << smallest;
        ASSERT_TRUE(withinRounding(got, want, m)) << "trial " << trial;
        ++fast[nearSingular];
    }
    EXPECT_GT(fast[0], trials / 2 * 99 / 100);
    EXPECT_GT(fast[1], 20);  // the bound is loose by design, but not useless there
    EXPECT_GT(eliminated, 2000);  // the elimination still decides the doubtful ones
}

// Rigid and scaled transforms, the library's usual matrices, take the cofactor form.
TEST(GeneralInverse, CofactorsTakeRigidAndScaledTransforms)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), offset(-50.0f, 50.0f),
        scale(0.5f, 2.0f);
    for (int trial = 0; trial < 2000; ++trial) {
        Mat m, got, rigid;
        float angles[3] = {angle(random), angle(random), angle(random)};
        rottomatrix(m, angles, "ZXY");
        for (int k = 0; k < 3; ++k)
            m[3][k] = offset(random);
        inverthomomatrix(rigid, m);
        ASSERT_TRUE(invertByCofactors(got, m)) << "trial " << trial;
        ASSERT_TRUE(matricesNear(got, rigid, 2e-5f)) << "trial " << trial;
        for (int i = 0; i < 3; ++i) {
            float s = scale(random);
            for (int j = 0; j < 3; ++j)
                m[i][j] *= s;
        }
        ASSERT_TRUE(invertByCofactors(got, m)) << "scaled, trial " << trial;
    }
}

}  // namespace
