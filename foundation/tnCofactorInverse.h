#pragma once
// The general 4 x 4 inverse from cofactors, taken only where a bound shows that Gauss-Jordan
// elimination with partial pivoting (invertmatrix) would accept every pivot: the elimination has
// a long chain of dependent steps, the cofactors do not. Otherwise nothing is written and the
// caller eliminates, so which matrices are refused never depends on this path.
//
// Why the bound holds (u = 2^-24, g_k = k u / (1 - k u); |.| element-wise; norms are max row sums).
// 1. Let PA = LU with unit lower L, |l_ij| <= 1. From U^-1 = (PA)^-1 L,
//    1/u_kk = sum_j ((PA)^-1)_kj l_jk, and P only reorders a row of the inverse, so
//    1/|u_kk| <= ||A^-1||: every pivot is at least 1 / ||A^-1||.
// 2. The elimination in float is the exact elimination, with the same pivots and multipliers of
//    magnitude <= 1, of P(A + E), where |E| <= g_9 |L||U| (each update rounds three times, an
//    entry is updated at most three times). A column's magnitudes at most double (times
//    (1 + u)^3) per step, so |u_pj| <= 2^p C_j, C_j the column's largest magnitude in A, and
//    e = ||E|| <= g_9 (C_0 + 3 C_1 + 7 C_2 + 15 C_3). A pivot refused at step k changes nothing:
//    the exact elimination goes on from there with the same pivot.
// 3. ||(A + E)^-1|| <= N / (1 - N e), N = ||A^-1||, so every pivot is >= 1e-7 when
//    N (1e-7 + e) <= 1.
// 4. N from the computed cofactors: each cofactor is a 3 x 3 determinant whose terms are
//    products of one element per row, so its error is at most g_5 times the product of the other
//    three row sums R_i of |A|, and a row of the adjugate errs by at most g_5 e3(R) (the sum of
//    the products of three R_i); the determinant errs by at most g_9 R_0 R_1 R_2 R_3. Row sums
//    keep this tight for rigid transforms far from the origin, where column bounds do not.
// The constants used are about twice these g, and the test has 2% to spare, which covers the
// rounding of the test itself, the (1 + u) factors and underflow (absolute errors near 1e-43,
// met by the 1e-30 terms). Overflow or NaN fails the test.
//
// A second test keeps the accuracy: cofactors lose more than elimination where several singular
// values are small (the determinant then cancels far below its terms). Their error bound from 4.,
// (5 e3 |det| + 9 M R_0 R_1 R_2 R_3) u / det^2 with M the adjugate's norm, must not exceed the
// elimination's from 2., N^2 e (without its 1e-7). M is taken as the sum over the whole
// adjugate, at most four times the norm, so this holds within that factor.
#include <cfloat>
#include <cmath>

#include "foundation/tnRows.h"

// dst = inverse of src and true when the bound proves that the elimination accepts src; else
// false with dst untouched. Internal linkage and inlined: invertmatrix must not pay for a call.
[[gnu::always_inline]] static inline bool invertByCofactors(float dst[4][4], const float src[4][4])
{
    using namespace tnRows;
    const float u = 0x1p-24f;
    Row r0 = loadRow(src[0]), r1 = loadRow(src[1]), r2 = loadRow(src[2]), r3 = loadRow(src[3]);
    // Column sums of |A| stand in for the column maxima C_j: larger, and cheaper.
    Row columnSum = (absRow(r0) + absRow(r1)) + (absRow(r2) + absRow(r3));
    Row c0 = r0, c1 = r1, c2 = r2, c3 = r3;
    transpose(c0, c1, c2, c3);
    Row rowSum = (absRow(c0) + absRow(c1)) + (absRow(c2) + absRow(c3));

    // m_pq: the 2 x 2 minor of columns p and q in rows 2-3 (elements 0, 1) and in rows 0-1
    // (elements 2, 3).
    Row lo0 = shuffle<2, 2, 0, 0>(c0), lo1 = shuffle<2, 2, 0, 0>(c1), lo2 = shuffle<2, 2, 0, 0>(c2),
        lo3 = shuffle<2, 2, 0, 0>(c3);
    Row hi0 = shuffle<3, 3, 1, 1>(c0), hi1 = shuffle<3, 3, 1, 1>(c1), hi2 = shuffle<3, 3, 1, 1>(c2),
        hi3 = shuffle<3, 3, 1, 1>(c3);
    Row m01 = lo0 * hi1 - hi0 * lo1, m02 = lo0 * hi2 - hi0 * lo2, m03 = lo0 * hi3 - hi0 * lo3;
    Row m12 = lo1 * hi2 - hi1 * lo2, m13 = lo1 * hi3 - hi1 * lo3, m23 = lo2 * hi3 - hi2 * lo3;

    // Columns with rows 0-1 and 2-3 swapped. The cofactor signs alternate along each row of the
    // adjugate; they are left to the last product (the b rows below lack them).
    const Row sign = {1.0f, -1.0f, 1.0f, -1.0f};
    Row w0 = shuffle<1, 0, 3, 2>(c0), w1 = shuffle<1, 0, 3, 2>(c1), w2 = shuffle<1, 0, 3, 2>(c2),
        w3 = shuffle<1, 0, 3, 2>(c3);
    Row b0 = w1 * m23 - w2 * m13 + w3 * m12;
    Row b1 = w2 * m03 - w0 * m23 - w3 * m02;
    Row b2 = w0 * m13 - w1 * m03 + w3 * m01;
    Row b3 = w1 * m02 - w0 * m12 - w2 * m01;
    float det = sum(b0 * (sign * c0));

    float growth = sum(columnSum * Row{1.0f, 3.0f, 7.0f, 15.0f});
    float e = 1e-7f + 24 * u * growth;
    Row pairs = rowSum * shuffle<1, 0, 3, 2>(rowSum), pairSums = rowSum + shuffle<1, 0, 3, 2>(rowSum);
    float e3 = pairs[0] * pairSums[2] + pairs[2] * pairSums[0];
    float product = pairs[0] * pairs[2];
    // All of |adjugate| summed: at most four times its norm, and cheaper than each row's sum.
    float adjugateNorm = sum((absRow(b0) + absRow(b1)) + (absRow(b2) + absRow(b3))) + 12 * u * e3;
    float detLow = std::fabs(det) - 20 * u * product;
    if (!((1.02f * adjugateNorm + 1e-30f) * e + 1e-30f <= detLow && detLow <= FLT_MAX))
        return false;
    float adjugateError = 5 * e3 * std::fabs(det) + 9 * adjugateNorm * product;
    if (!(adjugateError <= 24 * growth * adjugateNorm * adjugateNorm))
        return false;
    Row scale = sign / det;
    storeRow(dst[0], b0 * scale);
    storeRow(dst[1], b1 * scale);
    storeRow(dst[2], b2 * scale);
    storeRow(dst[3], b3 * scale);
    return true;
}
