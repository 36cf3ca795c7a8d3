/*
 * Tests cubic curves in two forms: Bezier control values over a parameter u, and Hermite end
 * values and slopes over an interval t0 to t1. Expected numbers come largely from polynomials with
 * known derivatives, such as u^3 and x^3, and many-channel functions are compared with their
 * one-channel forms. Neither form clamps its parameter, so the same cubic continues beyond the
 * ends. Derivative outputs are optional pointers, and the vector Hermite evaluators take at most
 * 100 channels, returning 0 beyond that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/MessageCapture.h"
#include "tnCurve.h"

namespace {

TEST(Bezier, EvenlySpacedControlsAreALine)
{
    const float line[4] = {0, 1, 2, 3};
    for (float u : {-0.5f, 0.0f, 0.25f, 0.5f, 1.0f, 1.5f}) {
        EXPECT_NEAR(valbezier(line, u), 3 * u, 1e-6) << u;
        // second and third start nonzero, so leaving them unwritten would fail the checks for 0.
        float first = 0, second = 1, third = 1;
        EXPECT_EQ(dbezier(line, u, &first, &second, &third), 1);
        EXPECT_NEAR(first, 3, 1e-6);
        EXPECT_NEAR(second, 0, 1e-6);
        EXPECT_NEAR(third, 0, 1e-6);
    }
}

TEST(Bezier, CubicValueAndDerivativesMatchThePolynomial)
{
    // The control values of u^3: (0, 0, 0, 1).
    const float cube[4] = {0, 0, 0, 1};
    for (float u : {0.0f, 0.3f, 0.7f, 1.0f, 2.0f}) {
        EXPECT_NEAR(valbezier(cube, u), u * u * u, 1e-5) << u;
        float first, second, third;
        dbezier(cube, u, &first, &second, &third);
        EXPECT_NEAR(first, 3 * u * u, 1e-5) << u;
        EXPECT_NEAR(second, 6 * u, 1e-5) << u;
        EXPECT_NEAR(third, 6, 1e-5) << u;
    }
}

TEST(Bezier, NullOutputsSkipOnlyThatDerivative)
{
    const float cube[4] = {0, 0, 0, 1};
    float second = -1;
    // For u^3 at 0.5 the second derivative is 6 * 0.5 = 3 and the first is 3 * 0.25 = 0.75.
    EXPECT_EQ(dbezier(cube, 0.5f, nullptr, &second, nullptr), 1);
    EXPECT_NEAR(second, 3, 1e-6);
    float first = -1, third = -1;
    dbezier(cube, 0.5f, &first, nullptr, &third);
    EXPECT_NEAR(first, 0.75f, 1e-6);
    EXPECT_NEAR(third, 6, 1e-6);
}

TEST(Bezier, SlopesBecomeInnerControlValues)
{
    float b[4];
    // The inner controls lie a third of the slope away from each end value: 1 + 3/3 = 2 and 4 -
    // 6/3 = 2.
    EXPECT_EQ(slopetobezier(b, 1, 4, 3, 6), 1);
    EXPECT_FLOAT_EQ(b[0], 1);
    EXPECT_FLOAT_EQ(b[1], 2);
    EXPECT_FLOAT_EQ(b[2], 2);
    EXPECT_FLOAT_EQ(b[3], 4);
    // Slopes per unit of t are multiplied by the interval length, 1.5 * 2 = 3 and 3 * 2 = 6, which
    // leads to the same controls as above.
    EXPECT_EQ(hertobezier(b, 1, 3, 1, 4, 1.5f, 3), 1);  // the same slopes over an interval of 2
    EXPECT_FLOAT_EQ(b[1], 2);
    EXPECT_FLOAT_EQ(b[2], 2);
}

TEST(Bezier, ManyChannelFormsWorkPerChannel)
{
    const float p0[2] = {0, 1}, p1[2] = {3, 1}, s0[2] = {3, 0}, s1[2] = {3, 3};
    float b[2][4];
    EXPECT_EQ(vslopetobezier(b, p0, p1, s0, s1, 2), 1);
    // The first index is the channel, the second the control value. Channel 1 has slopes 0 and 3,
    // so its inner values are 1 + 0/3 = 1 and 1 - 3/3 = 0.
    const float expected[2][4] = {{0, 1, 2, 3}, {1, 1, 0, 1}};
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(b[c][k], expected[c][k]) << c << ' ' << k;
    float out[2];
    EXPECT_EQ(valvecbezier(out, b, 0.5f, 2), 1);
    EXPECT_FLOAT_EQ(out[0], valbezier(b[0], 0.5f));
    EXPECT_FLOAT_EQ(out[1], valbezier(b[1], 0.5f));
    float first[2] = {-1, -1}, third[2] = {-1, -1};
    EXPECT_EQ(dvecbezier(b, 0.5f, 2, first, nullptr, third), 1);
    for (int c = 0; c < 2; ++c) {
        float f, t;
        dbezier(b[c], 0.5f, &f, nullptr, &t);
        EXPECT_FLOAT_EQ(first[c], f);
        EXPECT_FLOAT_EQ(third[c], t);
    }
}

TEST(Hermite, EndsGiveTheEndValuesAndSlopes)
{
    const float t0 = 1, t1 = 3, p0 = 2, p1 = -1, d0 = 0.5f, d1 = 4;
    EXPECT_NEAR(hermit(t0, t0, t1, p0, p1, d0, d1), p0, 1e-6);
    EXPECT_NEAR(hermit(t1, t0, t1, p0, p1, d0, d1), p1, 1e-6);
    float first;
    dhermit(t0, t0, t1, p0, p1, d0, d1, &first, nullptr, nullptr);
    EXPECT_NEAR(first, d0, 1e-5);
    dhermit(t1, t0, t1, p0, p1, d0, d1, &first, nullptr, nullptr);
    EXPECT_NEAR(first, d1, 1e-5);
}

TEST(Hermite, FlatEndsMeetHalfWay)
{
    EXPECT_NEAR(hermit(1, 0, 2, 0, 1, 0, 0), 0.5f, 1e-6);
}

TEST(Hermite, DerivativesAreWithRespectToTheParameter)
{
    // y = x^3 over 1..3: y(1) = 1, y(3) = 27, y' = 3, 27; at x = 2: 12, 12, 6.
    float first, second, third;
    // Over an interval of length 2, the derivatives by a 0-to-1 parameter would be 24, 48 and 48;
    // dividing by 2, 4 and 8 gives 12, 12 and 6.
    EXPECT_EQ(dhermit(2, 1, 3, 1, 27, 3, 27, &first, &second, &third), 1);
    EXPECT_NEAR(hermit(2, 1, 3, 1, 27, 3, 27), 8, 1e-5);
    EXPECT_NEAR(first, 12, 1e-4);
    EXPECT_NEAR(second, 12, 1e-4);
    EXPECT_NEAR(third, 6, 1e-4);
    // Outside the interval the same cubic continues.
    EXPECT_NEAR(hermit(4, 1, 3, 1, 27, 3, 27), 64, 1e-3);
    EXPECT_NEAR(hermit(0, 1, 3, 1, 27, 3, 27), 0, 1e-4);
    float only = -1;
    dhermit(4, 1, 3, 1, 27, 3, 27, nullptr, &only, nullptr);
    EXPECT_NEAR(only, 24, 1e-3);
}

TEST(Hermite, ZeroLengthIntervalGivesTheStartData)
{
    // With t0 equal to t1 there is no length to divide by, so the position 5 is ignored: the value
    // is p0, the first derivative d0 and the higher ones 0.
    EXPECT_EQ(hermit(5, 2, 2, 7, 9, 1, 1), 7);
    float first, second, third;
    dhermit(5, 2, 2, 7, 9, 1.5f, 1, &first, &second, &third);
    EXPECT_EQ(first, 1.5f);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);
}

TEST(Hermite, ManyChannelFormsMatchOneChannel)
{
    const float p0[3] = {1, 0, -2}, p1[3] = {27, 1, 5}, d0[3] = {3, 0, 1}, d1[3] = {27, 0, -1};
    float out[3];
    EXPECT_EQ(vechermit(out, 2.5f, 1, 3, p0, p1, d0, d1, 3), 1);
    float first[3], second[3], third[3];
    // The first argument may be null; the derivatives arrive in the last three.
    EXPECT_EQ(dvechermit(nullptr, 2.5f, 1, 3, p0, p1, d0, d1, 3, first, second, third), 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(out[c], hermit(2.5f, 1, 3, p0[c], p1[c], d0[c], d1[c]));
        float f, s, t;
        dhermit(2.5f, 1, 3, p0[c], p1[c], d0[c], d1[c], &f, &s, &t);
        EXPECT_FLOAT_EQ(first[c], f);
        EXPECT_FLOAT_EQ(second[c], s);
        EXPECT_FLOAT_EQ(third[c], t);
    }
    float onlySecond[3] = {-1, -1, -1};
    EXPECT_EQ(dvechermit(out, 2.5f, 1, 3, p0, p1, d0, d1, 3, nullptr, onlySecond, nullptr), 1);
    EXPECT_FLOAT_EQ(onlySecond[0], second[0]);
}

TEST(Hermite, InputArraysStayUnchanged)
{
    const float d0[2] = {2, -3}, d1[2] = {0.5f, 4};
    float p0[2] = {0, 1}, p1[2] = {1, 0};
    float b[2][4];
    // The conversion needs the slopes times the length 4, but that scaling must not reach the
    // caller's d0 and d1. Channel 0 gets 0 + 2 * 4/3 as its first inner value, and channel 1 gets
    // 0 - 4 * 4/3 as its second.
    vhertobezier(b, 0, 4, p0, p1, d0, d1, 2);
    EXPECT_EQ(d0[0], 2);
    EXPECT_EQ(d0[1], -3);
    EXPECT_EQ(d1[0], 0.5f);
    EXPECT_EQ(d1[1], 4);
    EXPECT_FLOAT_EQ(b[0][1], 0 + 2 * 4 / 3.0f);
    EXPECT_FLOAT_EQ(b[1][2], 0 - 4 * 4 / 3.0f);
}

TEST(Hermite, MoreThanAHundredChannelsAreRefused)
{
    MessageCapture capture;
    // The fill of 9 shows that a refused call leaves its outputs alone.
    std::vector<float> zeros(101, 0.0f), out(101, 9.0f), first(101, 9.0f);
    const float* z = zeros.data();
    EXPECT_EQ(vechermit(out.data(), 0.5f, 0, 1, z, z, z, z, 101), 0);
    EXPECT_EQ(dvechermit(nullptr, 0.5f, 0, 1, z, z, z, z, 101, first.data(), nullptr, nullptr), 0);
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(first[0], 9.0f);
    EXPECT_EQ(capture.errors(), (std::vector<std::string>{"vechermit: 101 channels, at most 100\n",
                                                         "dvechermit: 101 channels, at most 100\n"}));
    capture.clear();
    // 100 is still accepted, and out[99] going from 9 to 0 shows that the last channel is reached.
    EXPECT_EQ(vechermit(out.data(), 0.5f, 0, 1, z, z, z, z, 100), 1);
    EXPECT_TRUE(capture.errors().empty());
    EXPECT_EQ(out[99], 0.0f);
}

}  // namespace
