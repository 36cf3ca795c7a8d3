#pragma once
// Affine transforms in double precision on plain arrays, formed without the library, for the
// skin tests that recompute vertex, landmark and site positions: row vectors (p' = p M), rows 0 to 2
// the axes and row 3 the origin, and product(A, B) applies A first.
#include <array>

#include "gMatrix.h"

namespace refAffine {

using Vec = std::array<double, 3>;
using Mat = std::array<std::array<double, 4>, 4>;

inline Mat toMat(const gMatrix& g)
{
    Mat m{};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] = g.m[i][j];
    return m;
}

inline Mat product(const Mat& a, const Mat& b)
{
    Mat c{};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++)
                c[i][j] += a[i][k] * b[k][j];
    return c;
}

// The inverse of an affine transform (last column 0 0 0 1), by cofactors of its 3x3 part.
inline Mat inverse(const Mat& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat r{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            r[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
        }
    for (int j = 0; j < 3; j++)
        r[3][j] = -(m[3][0] * r[0][j] + m[3][1] * r[1][j] + m[3][2] * r[2][j]);
    r[3][3] = 1;
    return r;
}

// A point (with the translation) and a direction (without it) through m.
inline Vec point(const Vec& p, const Mat& m)
{
    Vec out{};
    for (int j = 0; j < 3; j++)
        out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
    return out;
}

inline Vec direction(const Vec& p, const Mat& m)
{
    Vec out{};
    for (int j = 0; j < 3; j++)
        out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j];
    return out;
}

}  // namespace refAffine
