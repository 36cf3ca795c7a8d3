// The foundation's splines, matrices and rotations called with what they cannot use: a failed
// fit's null handed on, knots and parameters that are not finite, null arrays. Each row runs in
// a child of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Spline.h"
#include "tnRotation.h"
#include "support/RefusalRows.h"

namespace {

using refusal::Says;

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

TEST(FoundationRefusals, Splines)
{
    float t[3] = {0, 1, 2}, y[3] = {0, 1, 4}, out[2] = {7, 7};
    float d1 = 0, d2 = 0, d3 = 0;
    int codes[1] = {1};
    float zero[1] = {0};
    Spline* fitted = fitspline(3, t, y, 1, 0, 1, 0);
    ASSERT_NE(fitted, nullptr);
    // A fit that fails hands on null: each reader of it must refuse that, not follow it.
    Spline* none = fitspline(1, t, y, 1, 0, 1, 0);
    ASSERT_EQ(none, nullptr);
    float badT[3] = {0, nan, 2}, badY[3] = {0, inf, 4};
    refusal::run({
        {"valspline null", [&] { return valspline(none, 0.5f) == 0.0f; }},
        {"dspline null", [&] { return dspline(none, 0.5f, &d1, &d2, &d3) == 0; }},
        {"valvecspline null", [&] { return valvecspline(out, none, 0.5f) == 0 && out[0] == 7; }},
        {"dvecspline null", [&] { return dvecspline(none, 0.5f, &d1, &d2, &d3) == 0; }},
        {"printspline null", [&] { return printspline(none), true; }},
        {"printvecspline null", [&] { return printvecspline(none), true; }},
        {"printvecsplinesegments null", [&] { return printvecsplinesegments(none) == 0; }},
        {"valspline NaN", [&] { return valspline(fitted, nan) == 0.0f; }},
        {"valspline inf", [&] { return valspline(fitted, inf) == 0.0f; }},
        {"dspline NaN", [&] { return dspline(fitted, nan, &d1, &d2, &d3) == 0; }},
        {"valvecspline -inf", [&] { return valvecspline(out, fitted, -inf) == 0 && out[0] == 7; }},
        {"dvecspline NaN", [&] { return dvecspline(fitted, nan, &d1, &d2, &d3) == 0; }},
        {"valvecspline null out is skipped",
         [&] { return valvecspline(nullptr, fitted, 0.5f) == 1; }, Says::Nothing},
        {"fitspline NaN knot", [&] { return fitspline(3, badT, y, 1, 0, 1, 0) == nullptr; }},
        {"fitspline inf value", [&] { return fitspline(3, t, badY, 1, 0, 1, 0) == nullptr; }},
        {"fitspline NaN start", [&] { return fitspline(3, t, y, 0, nan, 1, 0) == nullptr; }},
        {"fitspline inf end", [&] { return fitspline(3, t, y, 1, 0, 0, inf) == nullptr; }},
        {"fitspline null knots", [&] { return fitspline(3, nullptr, y, 1, 0, 1, 0) == nullptr; }},
        {"fitspline null values", [&] { return fitspline(3, t, nullptr, 1, 0, 1, 0) == nullptr; }},
        {"fitvecspline NaN value",
         [&] { return fitvecspline(3, 1, t, badT, codes, zero, codes, zero) == nullptr; }},
        {"fitvecspline NaN end value",
         [&] {
             float end[1] = {nan};
             return fitvecspline(3, 1, t, y, codes, zero, codes, end) == nullptr;
         }},
        {"fitvecspline null codes",
         [&] { return fitvecspline(3, 1, t, y, nullptr, zero, codes, zero) == nullptr; }},
        {"fitvecspline null end values",
         [&] { return fitvecspline(3, 1, t, y, codes, zero, codes, nullptr) == nullptr; }},
        {"freespline null", [] { return freespline(nullptr) == nullptr; }, Says::Nothing},
    });
    freespline(&fitted);
}

// The transform maths check nothing on their raw arrays (the header says so); only the axis order
// that mattorot reads is refused, and rottomatrix reads no letter past the order's end.
TEST(FoundationRefusals, RotationOrders)
{
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float a[3] = {7, 7, 7};
    const float angles[3] = {0.1f, 0.2f, 0.3f};
    auto kept = [&] { return a[0] == 7 && a[1] == 7 && a[2] == 7; };
    refusal::run({
        {"mattorot null order", [&] { return mattorot(a, nullptr, m) == 0 && kept(); }},
        {"mattorot repeated letter", [&] { return mattorot(a, "XXY", m) == 0 && kept(); }},
        {"mattorot short order", [&] { return mattorot(a, "X", m) == 0 && kept(); }},
        {"mattorot lower case", [&] { return mattorot(a, "xyz", m) == 0 && kept(); }},
        {"rottomatrix null order turns about z",
         [&] { return rottomatrix(m, angles, nullptr), m[2][2] == 1.0f; }, Says::Nothing},
    });
}

}  // namespace
