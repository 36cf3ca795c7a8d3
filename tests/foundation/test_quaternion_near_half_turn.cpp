// Quaternions of rotations near a half turn, where w is small but not zero.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "gMatrix.h"
#include "tnRotation.h"

TEST(MatrixToQuaternion, RotationsNearAHalfTurnComeBack)
{
    std::mt19937 rng(102);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) {
        float axis[3] = {unit(rng), unit(rng), unit(rng)};
        float n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        if (n < 0.1f)
            continue;
        float angle = 3.14159265f - 0.1f * std::fabs(unit(rng));  // within 0.1 rad of a half turn
        float s = std::sin(angle / 2) / n;
        float q[4] = {std::cos(angle / 2), axis[0] * s, axis[1] * s, axis[2] * s};
        gMatrix m, back;
        qtomatrix(m.m, q);
        float r[4];
        matrixtoq(r, m.m);
        qtomatrix(back.m, r);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                ASSERT_NEAR(m.m[a][b], back.m[a][b], 5e-5f) << i << " " << a << b;
    }
}
