// The fast forms of products and inverses against plain reference forms: the register-held affine
// product against the full product, and the general inverse against the textbook elimination done
// one element at a time. Both must agree to the bit, not merely within a tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "tnAffine.h"
#include "tnMatrix.h"
#include "tnRotation.h"

namespace {

typedef float Mat[4][4];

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

// Gauss-Jordan elimination with partial pivoting exactly as the routine is meant to do it, one
// element at a time: the first of equal magnitudes wins, a pivot below 1e-7 refuses at once with
// the source as it stands after the exchange.
int referenceInverse(float dst[4][4], float src[4][4])
{
    Mat result;
    std::memcpy(result, idmat, sizeof result);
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
        float pivot = src[p][p];
        if (std::fabs(pivot) < 1e-7f)
            return 0;
        for (int j = 0; j < 4; ++j) {
            src[p][j] /= pivot;
            result[p][j] /= pivot;
        }
        for (int i = 0; i < 4; ++i) {
            if (i == p)
                continue;
            float f = src[i][p];
            for (int j = 0; j < 4; ++j) {
                src[i][j] -= f * src[p][j];
                result[i][j] -= f * result[p][j];
            }
        }
    }
    std::memcpy(dst, result, sizeof result);
    return 1;
}

// Random matrices of three kinds: general reals; small integers, whose equal magnitudes test the
// choice among ties and whose dependent rows test the refusal; rigid transforms.
void randomMatrix(std::mt19937& random, int kind, float m[4][4])
{
    std::uniform_real_distribution<float> real(-10.0f, 10.0f), angle(-3.0f, 3.0f);
    std::uniform_int_distribution<int> small(-2, 2);
    if (kind == 2) {
        float angles[3] = {angle(random), angle(random), angle(random)};
        rottomatrix(m, angles, "XYZ");
        for (int k = 0; k < 3; ++k)
            m[3][k] = real(random);
        return;
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = kind == 0 ? real(random) : static_cast<float>(small(random));
}

TEST(GeneralInverse, MatchesTheElementwiseEliminationBitForBit)
{
    std::mt19937 random(11);
    int refused = 0, accepted = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        Mat m, src, refSrc, got, want;
        randomMatrix(random, trial % 3, m);
        std::memcpy(src, m, sizeof src);
        std::memcpy(refSrc, m, sizeof refSrc);
        for (auto* d : {&got, &want})
            for (auto& row : *d)
                for (float& e : row)
                    e = -42.0f;
        int expected = referenceInverse(want, refSrc);
        ASSERT_EQ(invertmatrix(got, src), expected) << "trial " << trial;
        ASSERT_TRUE(sameMatrix(got, want)) << "trial " << trial;
        ASSERT_TRUE(sameMatrix(src, refSrc)) << "source of trial " << trial;
        (expected ? accepted : refused)++;
    }
    // Both outcomes were exercised.
    EXPECT_GT(refused, 50);
    EXPECT_GT(accepted, 1000);
}

}  // namespace
