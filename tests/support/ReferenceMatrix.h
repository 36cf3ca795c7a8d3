#pragma once
// 4x4 transforms in double precision, formed without the library, for tests that check the
// library's matrices: row vectors (v' = v M), rows 0 to 2 the axes and row 3 the origin, and A x B
// applies A first.
#include <cmath>

#include "gMatrix.h"

struct M4 {
    double m[4][4];

    static M4 identity()
    {
        M4 r{};
        for (int i = 0; i < 4; ++i)
            r.m[i][i] = 1.0;
        return r;
    }

    // A rotation about coordinate axis 0 (x), 1 (y) or 2 (z).
    static M4 rotation(int axis, double angle)
    {
        M4 r = identity();
        int a = (axis + 1) % 3;
        int b = (axis + 2) % 3;
        r.m[a][a] = std::cos(angle);
        r.m[a][b] = std::sin(angle);
        r.m[b][a] = -std::sin(angle);
        r.m[b][b] = std::cos(angle);
        return r;
    }

    static M4 translation(double x, double y, double z)
    {
        M4 r = identity();
        r.m[3][0] = x;
        r.m[3][1] = y;
        r.m[3][2] = z;
        return r;
    }
};

inline M4 operator*(const M4& a, const M4& b)
{
    M4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// The inverse of a rigid transform: the transposed rotation and the origin carried back.
inline M4 rigidInverse(const M4& a)
{
    M4 r = M4::identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[j][i];
    for (int j = 0; j < 3; ++j) {
        double t = 0;
        for (int k = 0; k < 3; ++k)
            t += a.m[3][k] * r.m[k][j];
        r.m[3][j] = -t;
    }
    return r;
}

inline M4 fromLibrary(const gMatrix& g)
{
    M4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = g.m[i][j];
    return r;
}

inline gMatrix toLibrary(const M4& a)
{
    gMatrix g;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            g.m[i][j] = static_cast<float>(a.m[i][j]);
    return g;
}
