#pragma once
// Element-wise comparisons of float vectors and 4x4 matrices for tests.
#include <gtest/gtest.h>

#include <cmath>

#include "gMatrix.h"

constexpr float PI = 3.14159265358979f;

typedef float Mat[4][4];

inline ::testing::AssertionResult matricesNear(const float a[4][4], const float b[4][4],
                                               float tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(a[i][j] - b[i][j]) <= tolerance))
                return ::testing::AssertionFailure()
                       << "element [" << i << "][" << j << "]: " << a[i][j] << " vs " << b[i][j];
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult matricesNear(const gMatrix& a, const gMatrix& b, float tolerance)
{
    return matricesNear(a.m, b.m, tolerance);
}

// The first n components of a and b.
inline ::testing::AssertionResult componentsNear(const float* a, const float* b, int n,
                                                 float tolerance)
{
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return ::testing::AssertionFailure() << "component " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// The three components of a against (x, y, z).
inline ::testing::AssertionResult near3(const float* a, float x, float y, float z, float tolerance)
{
    const float b[3] = {x, y, z};
    return componentsNear(a, b, 3, tolerance);
}
