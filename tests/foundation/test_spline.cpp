/*
 * Checks cubic splines that are stored as knots plus one slope per knot and evaluated interval by
 * interval in Hermite form. A test hands knots and end conditions to fitspline or fitvecspline,
 * reads the resulting Spline through its fields or the evaluation calls, and compares it with an
 * answer known beforehand. End code 0 fixes the slope, 1 fixes the second derivative, and 2 at the
 * start makes the curve periodic. Refused fits return null and leave an error text, so a
 * MessageCapture has to exist before the call whose messages are inspected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Spline.h"
#include "support/MessageCapture.h"
#include "tnCurve.h"

namespace {

using Texts = std::vector<std::string>;

const float TWO_PI = 6.2831853f;

// Owns a fitted spline for the length of a test.
struct Fitted {
    // Needs a single owner: a copied Fitted would hold the same pointer and release it a second
    // time. Results of fitspline go through freevecspline as well, so one destructor serves both
    // kinds of fit.
    Spline* spline;
    explicit Fitted(Spline* s) : spline(s) {}
    ~Fitted() { freevecspline(&spline); }
    Spline* operator->() const { return spline; }
};

float secondAt(const Spline* s, float x)
{
    float second;
    dspline(s, x, nullptr, &second, nullptr);
    return second;
}

// The second derivative just left and right of knot i, from the two intervals that meet there.
void curvatureAround(const Spline* s, int i, float* left, float* right)
{
    // Knots i - 1 and i + 1 are read, so i must lie in 1..count - 2.
    const float *t = s->t, *y = s->y, *m = s->slopes;
    // dspline gives only one value at a knot, so the interval is chosen by hand: t[i] is the right
    // end in this call and the left end in the next.
    dhermit(t[i], t[i - 1], t[i], y[i - 1], y[i], m[i - 1], m[i], nullptr, left, nullptr);
    dhermit(t[i], t[i], t[i + 1], y[i], y[i + 1], m[i], m[i + 1], nullptr, right, nullptr);
}

TEST(SplineLimits, TwoToTwoHundredKnotsAreAccepted)
{
    EXPECT_EQ(maxsplinepoints(), 200);
    std::vector<float> t(201), y(201);
    for (int i = 0; i < 201; ++i) {
        t[i] = static_cast<float>(i);
        y[i] = std::sin(0.1f * i);
    }
    MessageCapture capture;
    Fitted most(fitspline(200, t.data(), y.data(), 1, 0, 1, 0));
    Fitted fewest(fitspline(2, t.data(), y.data(), 1, 0, 1, 0));
    ASSERT_NE(most.spline, nullptr);
    ASSERT_NE(fewest.spline, nullptr);
    EXPECT_EQ(most->count, 200);
    EXPECT_NEAR(valspline(most.spline, 150), y[150], 1e-5);
    EXPECT_TRUE(capture.errors().empty());
}

TEST(SplineLimits, TooManyOrTooFewKnotsAreRefused)
{
    std::vector<float> t(201), y(201, 1.0f);
    for (int i = 0; i < 201; ++i)
        t[i] = static_cast<float>(i);
    const int codes[1] = {1};
    const float values[1] = {0};
    MessageCapture capture;
    EXPECT_EQ(fitspline(201, t.data(), y.data(), 1, 0, 1, 0), nullptr);
    EXPECT_EQ(fitspline(1, t.data(), y.data(), 1, 0, 1, 0), nullptr);
    EXPECT_EQ(fitvecspline(201, 1, t.data(), y.data(), codes, values, codes, values), nullptr);
    EXPECT_EQ(fitvecspline(0, 1, t.data(), y.data(), codes, values, codes, values), nullptr);
    EXPECT_EQ(capture.errors(), Texts(4, "too many/few points to interpolate \n"));
}

TEST(SplineLimits, UnknownEndConditionsAreRefused)
{
    const float t[4] = {0, 1, 2, 3}, y[4] = {0, 1, 0, 1};
    MessageCapture capture;
    EXPECT_EQ(fitspline(4, t, y, 3, 0, 1, 0), nullptr);
    EXPECT_EQ(fitspline(4, t, y, 1, 0, 3, 0), nullptr);
    EXPECT_EQ(fitspline(4, t, y, -1, 0, 7, 0), nullptr);
    // The third call has a bad code at both ends yet adds a single message, so the total is three
    // and not four.
    EXPECT_EQ(capture.errors(), Texts(3, "boundary condition unknown \n"));
    // A periodic start ignores the end code.
    Fitted periodic(fitspline(4, t, y, 2, 0, 3, 0));
    EXPECT_NE(periodic.spline, nullptr);
    EXPECT_EQ(capture.errors().size(), 3u);
}

TEST(SplineLimits, PeriodicNeedsFourKnots)
{
    // The last knot of a periodic fit repeats the first, so three knots would leave two free
    // slopes, each with the other as its neighbour on both sides.
    const float t[3] = {0, 1, 2}, y[3] = {0, 1, 0};
    MessageCapture capture;
    EXPECT_EQ(fitspline(3, t, y, 2, 0, 0, 0), nullptr);
    EXPECT_EQ(capture.errors(), Texts{"too few points to for peridic spline \n"});
}

TEST(SplineFit, TwoKnotsWithNaturalEndsAreTheChord)
{
    const float t[2] = {1, 3}, y[2] = {2, 6};
    // Zero second derivative at both ends of a single interval leaves a straight line: the slope
    // is (6 - 2) / (3 - 1) = 2, and x = 2 gives 2 + 2 * 1 = 4.
    Fitted s(fitspline(2, t, y, 1, 0, 1, 0));
    ASSERT_NE(s.spline, nullptr);
    EXPECT_FLOAT_EQ(s->slopes[0], 2);
    EXPECT_FLOAT_EQ(s->slopes[1], 2);
    EXPECT_FLOAT_EQ(valspline(s.spline, 2), 4);
}

TEST(SplineFit, KnotsOnALineReproduceItUnderNaturalOrGivenSlopeEnds)
{
    const float t[5] = {0, 0.5f, 2, 2.5f, 4};
    float y[5];
    for (int i = 0; i < 5; ++i)
        y[i] = 1 + 3 * t[i];
    Fitted natural(fitspline(5, t, y, 1, 0, 1, 0));
    Fitted sloped(fitspline(5, t, y, 0, 3, 0, 3));
    for (const Spline* s : {natural.spline, sloped.spline}) {
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(s->slopes[i], 3, 1e-5) << i;
        // -1 and 5 lie outside the knots, so the line must also continue there: 1 + 3 * 5 = 16.
        for (float x : {-1.0f, 0.2f, 1.3f, 3.9f, 5.0f}) {
            EXPECT_NEAR(valspline(s, x), 1 + 3 * x, 1e-4) << x;
            EXPECT_NEAR(secondAt(s, x), 0, 1e-3) << x;
        }
    }
}

TEST(SplineFit, GivenSecondDerivativesReproduceAParabola)
{
    // y = t^2 has second derivative 2 at both ends; the spline under those conditions is y itself.
    const float t[4] = {0, 1, 1.5f, 3};
    float y[4];
    for (int i = 0; i < 4; ++i)
        y[i] = t[i] * t[i];
    Fitted s(fitspline(4, t, y, 1, 2, 1, 2));
    ASSERT_NE(s.spline, nullptr);
    for (float x : {0.0f, 0.4f, 1.2f, 2.2f, 3.0f}) {
        float first, second, third;
        EXPECT_EQ(dspline(s.spline, x, &first, &second, &third), 1);
        EXPECT_NEAR(valspline(s.spline, x), x * x, 1e-4) << x;
        EXPECT_NEAR(first, 2 * x, 1e-4) << x;
        // Tolerances widen with the order of the derivative, because each order divides by the
        // interval width once more and float rounding grows in narrow intervals.
        EXPECT_NEAR(second, 2, 1e-3) << x;
        EXPECT_NEAR(third, 0, 1e-2) << x;
    }
}

TEST(SplineFit, GivenEndSlopesReproduceACubic)
{
    const float t[5] = {-1, 0, 0.5f, 1.5f, 2};
    float y[5];
    for (int i = 0; i < 5; ++i)
        y[i] = t[i] * t[i] * t[i];
    // The slope of t^3 is 3t^2, which gives 3 at t = -1 and 12 at t = 2. With these ends the cubic
    // itself meets the spline conditions, so the fit has to return it.
    Fitted s(fitspline(5, t, y, 0, 3, 0, 12));
    ASSERT_NE(s.spline, nullptr);
    EXPECT_EQ(s->slopes[0], 3);
    EXPECT_EQ(s->slopes[4], 12);
    for (float x : {-1.0f, -0.3f, 0.7f, 1.9f}) {
        float first, second, third;
        dspline(s.spline, x, &first, &second, &third);
        EXPECT_NEAR(valspline(s.spline, x), x * x * x, 1e-4) << x;
        EXPECT_NEAR(first, 3 * x * x, 1e-3) << x;
        EXPECT_NEAR(second, 6 * x, 1e-3) << x;
        EXPECT_NEAR(third, 6, 1e-2) << x;
    }
}

TEST(SplineFit, NaturalEndsHaveNoCurvatureAndTheInsideIsSmooth)
{
    const float t[6] = {0, 1, 1.5f, 3, 4, 6}, y[6] = {0, 2, -1, 0.5f, 3, 1};
    Fitted s(fitspline(6, t, y, 1, 0, 1, 0));
    ASSERT_NE(s.spline, nullptr);
    EXPECT_NEAR(secondAt(s.spline, 0), 0, 1e-4);
    EXPECT_NEAR(secondAt(s.spline, 6), 0, 1e-4);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(valspline(s.spline, t[i]), y[i]) << i;
    for (int i = 1; i < 5; ++i) {
        float left, right;
        // Value and slope agree at a knot by construction, as both intervals use the same y and m.
        // Equal second derivatives are what the fit has to solve for, so a wrong slope shows up
        // here.
        curvatureAround(s.spline, i, &left, &right);
        EXPECT_NEAR(left, right, 1e-3) << i;
    }
}

TEST(SplineFit, PeriodicClosesOnTheFirstKnotSmoothly)
{
    const int n = 7;
    float t[n] = {0, 0.1f, 0.3f, 0.45f, 0.6f, 0.85f, 1};
    float y[n];
    for (int i = 0; i < n; ++i)
        y[i] = std::sin(TWO_PI * t[i]);
    // Far from the sine's 0 at this knot, so the checks below fail unless the fit really puts y[0]
    // in the last place.
    y[n - 1] = 5;  // stands for y0
    Fitted s(fitspline(n, t, y, 2, 0, 0, 0));
    ASSERT_NE(s.spline, nullptr);
    EXPECT_EQ(y[n - 1], 5);  // the caller's values stay
    EXPECT_EQ(s->y[n - 1], s->y[0]);
    EXPECT_EQ(s->slopes[n - 1], s->slopes[0]);
    for (int i = 1; i < n - 1; ++i) {
        float left, right;
        curvatureAround(s.spline, i, &left, &right);
        EXPECT_NEAR(left, right, 1e-2) << i;
    }
    // The seam has no knot beyond it for curvatureAround, so the second derivative is read at both
    // ends of the period and must match.
    float secondStart, secondEnd;
    dspline(s.spline, 0, nullptr, &secondStart, nullptr);
    dspline(s.spline, 1, nullptr, &secondEnd, nullptr);
    EXPECT_NEAR(secondStart, secondEnd, 1e-2);
    for (float x : {0.05f, 0.2f, 0.5f, 0.7f, 0.95f})
        EXPECT_NEAR(valspline(s.spline, x), std::sin(TWO_PI * x), 0.03) << x;
}

TEST(SplineFit, PeriodicWithFourKnotsSolvesTheSmallestClosedSystem)
{
    const float t[4] = {0, 1, 2, 3}, y[4] = {0, 1, -1, 0};
    Fitted s(fitspline(4, t, y, 2, 0, 0, 0));
    ASSERT_NE(s.spline, nullptr);
    // Equal spacing: 4 m0 + m1 + m2 = 3 (y1 - y2), m0 + 4 m1 + m2 = 3 (y2 - y0), m0 + m1 + 4 m2 =
    // 3 (y0 - y1).
    EXPECT_NEAR(s->slopes[0], 2, 1e-5);
    // The right sides are 6, -3 and -3. Adding the three equations gives a slope sum of 0, so the
    // first becomes 3 m0 = 6 and m0 = 2; the other two give -1 the same way.
    EXPECT_NEAR(s->slopes[1], -1, 1e-5);
    EXPECT_NEAR(s->slopes[2], -1, 1e-5);
    EXPECT_NEAR(s->slopes[3], 2, 1e-5);
}

TEST(SplineEval, KnotsGiveTheirValuesAndTheEndsExtrapolate)
{
    const float t[4] = {0, 1, 3, 4}, y[4] = {1, 3, 2, 5};
    Fitted s(fitspline(4, t, y, 1, 0, 1, 0));
    ASSERT_NE(s.spline, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(valspline(s.spline, t[i]), y[i]);
    const float* m = s->slopes;
    // Beyond the knots the nearest interval's cubic is carried on, not clamped: x = 6 uses the
    // interval 3..4 and x = -2 the interval 0..1.
    EXPECT_FLOAT_EQ(valspline(s.spline, 6), hermit(6, 3, 4, 2, 5, m[2], m[3]));
    EXPECT_FLOAT_EQ(valspline(s.spline, -2), hermit(-2, 0, 1, 1, 3, m[0], m[1]));
    float first = 0, third = 0;
    dspline(s.spline, 6, &first, nullptr, &third);
    float f, th;
    dhermit(6, 3, 4, 2, 5, m[2], m[3], &f, nullptr, &th);
    EXPECT_FLOAT_EQ(first, f);
    EXPECT_FLOAT_EQ(third, th);
}

TEST(SplineVector, EachChannelIsFittedWithItsOwnConditions)
{
    const int n = 5;
    const float t[n] = {0, 0.25f, 0.5f, 0.75f, 1};
    // Channels lie one after another, so value i of channel c is at c * n + i; the fitted slopes
    // use the same layout.
    float y[3 * n];
    for (int i = 0; i < n; ++i) {
        // Channel 0 is a line with slope -1, channel 1 a parabola with second derivative 2, and
        // channel 2 one full cosine period, which suits the end codes 0, 1 and 2 below.
        y[i] = 2 - t[i];
        y[n + i] = t[i] * t[i];
        y[2 * n + i] = std::cos(TWO_PI * t[i]);
    }
    const int startCodes[3] = {0, 1, 2}, endCodes[3] = {0, 1, 9};
    const float startValues[3] = {-1, 2, 0}, endValues[3] = {-1, 2, 0};
    Fitted all(fitvecspline(n, 3, t, y, startCodes, startValues, endCodes, endValues));
    ASSERT_NE(all.spline, nullptr);
    EXPECT_EQ(all->channels, 3);
    for (int c = 0; c < 3; ++c) {
        Fitted one(fitspline(n, t, y + c * n, startCodes[c], startValues[c], endCodes[c],
                             endValues[c]));
        ASSERT_NE(one.spline, nullptr);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(all->slopes[c * n + i], one->slopes[i]) << c << ' ' << i;
    }
    float out[3], first[3], second[3];
    EXPECT_EQ(valvecspline(out, all.spline, 0.6f), 3);
    EXPECT_EQ(dvecspline(all.spline, 0.6f, first, second, nullptr), 3);
    EXPECT_NEAR(out[0], 1.4f, 1e-5);
    EXPECT_NEAR(out[1], 0.36f, 1e-4);
    EXPECT_NEAR(out[2], std::cos(TWO_PI * 0.6f), 0.02);
    EXPECT_NEAR(first[0], -1, 1e-4);
    EXPECT_NEAR(first[1], 1.2f, 1e-3);
    EXPECT_NEAR(second[1], 2, 1e-2);
}

TEST(SplineVector, AFailingChannelReleasesTheWholeFit)
{
    const float t[4] = {0, 1, 2, 3}, y[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    const float values[2] = {0, 0};
    // Channel 0 is valid; one bad channel is enough to get null instead of a partial spline.
    const int starts[2] = {1, 5}, ends[2] = {1, 1};
    MessageCapture capture;
    EXPECT_EQ(fitvecspline(4, 2, t, y, starts, values, ends, values), nullptr);
    EXPECT_EQ(capture.errors(), Texts{"boundary condition unknown \n"});
    capture.clear();
    const int periodic[2] = {1, 2};
    // With three knots the same y array is read as channels {0, 1, 2} and {3, 3, 2}; the second is
    // periodic and has too few knots.
    EXPECT_EQ(fitvecspline(3, 2, t, y, periodic, values, ends, values), nullptr);
    EXPECT_EQ(capture.errors(), Texts{"too few points to for peridic spline \n"});
    capture.clear();
    EXPECT_EQ(fitvecspline(4, 0, t, y, starts, values, ends, values), nullptr);
    EXPECT_EQ(capture.errors(), Texts{"fitvecspline: 0 channels\n"});
}

TEST(SplineVector, SingleChannelFitCountsOneChannel)
{
    const float t[3] = {0, 1, 2}, y[3] = {0, 1, 4};
    Fitted s(fitspline(3, t, y, 1, 0, 1, 0));
    ASSERT_NE(s.spline, nullptr);
    float out[1];
    // A fit from fitspline also works with the vector calls, and out then needs room for one
    // float.
    EXPECT_EQ(valvecspline(out, s.spline, 1.5f), 1);
    EXPECT_FLOAT_EQ(out[0], valspline(s.spline, 1.5f));
}

TEST(SplineFree, ReleasingNullsTheCallersPointer)
{
    const float t[2] = {0, 1}, y[2] = {0, 1};
    Spline* s = fitspline(2, t, y, 1, 0, 1, 0);
    ASSERT_NE(s, nullptr);
    // The return value is the address passed in, not the spline; the pointer stored there becomes
    // null.
    EXPECT_EQ(freespline(&s), &s);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(freespline(&s), &s);  // a second release is harmless
    const int codes[1] = {1};
    const float values[1] = {0};
    s = fitvecspline(2, 1, t, y, codes, values, codes, values);
    EXPECT_EQ(freevecspline(&s), &s);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(freevecspline(nullptr), nullptr);
}

TEST(SplinePrint, ListsKnotsThroughInfo)
{
    const float t[2] = {0, 2}, y[4] = {1, 5, 0, -2};
    const int codes[2] = {1, 1};
    const float values[2] = {0, 0};
    Fitted s(fitvecspline(2, 2, t, y, codes, values, codes, values));
    ASSERT_NE(s.spline, nullptr);
    MessageCapture capture;
    // Only the first channel is listed, even though this fit has two.
    printspline(s.spline);
    EXPECT_EQ(capture.texts('I'), (Texts{"parameter    0.000, value    1.000, slope    2.000 \n",
                                         "parameter    2.000, value    5.000, slope    2.000 \n",
                                         "\n"}));
    capture.clear();
    printvecspline(s.spline);
    // The closing blank line comes once after the last channel, not after each one.
    EXPECT_EQ(capture.texts('I'), (Texts{"The   0th spline is : \n\n",
                                         "parameter    0.000, value    1.000, slope    2.000 \n",
                                         "parameter    2.000, value    5.000, slope    2.000 \n",
                                         "The   1th spline is : \n\n",
                                         "parameter    0.000, value    0.000, slope   -1.000 \n",
                                         "parameter    2.000, value   -2.000, slope   -1.000 \n",
                                         "\n"}));
}

TEST(SplinePrint, ListsSegmentsWithTheirDerivatives)
{
    // Channel 0 is y = x^3 over 0..2 (slopes 0 and 12 given), channel 1 the constant 1.
    const float t[2] = {0, 2}, y[4] = {0, 8, 1, 1};
    const int codes[2] = {0, 0};
    // Each channel takes its own end slopes: 12 is 3 * 2^2 for the cubic, and 0 keeps the constant
    // flat.
    const float starts[2] = {0, 0}, ends[2] = {12, 0};
    Fitted s(fitvecspline(2, 2, t, y, codes, starts, codes, ends));
    ASSERT_NE(s.spline, nullptr);
    MessageCapture capture;
    EXPECT_EQ(printvecsplinesegments(s.spline), 2);
    // Each side prints the slope, then the second derivative. For x^3 at the right end both are
    // 12, from 3 * 2^2 and 6 * 2, and the third derivative is 6.
    EXPECT_EQ(capture.texts('I'),
              (Texts{"the   0th spline : \n", "   the   0th segment : \n",
                     "     t0:0.000000 x0:0.000000 t1:2.000000 x1:8.000000 \n",
                     "     derivative- left 0.000000 0.000000 right: 12.000000 12.000000 third: "
                     "6.000000 \n",
                     "the   1th spline : \n", "   the   0th segment : \n",
                     "     t0:0.000000 x0:1.000000 t1:2.000000 x1:1.000000 \n",
                     "     derivative- left 0.000000 0.000000 right: 0.000000 0.000000 third: "
                     "0.000000 \n"}));
}

}  // namespace
