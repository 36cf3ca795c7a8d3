/*
 * Exercises conversions between HSV, RGB, grey and packed integer colours. Hues run from 0 to 1 on
 * a warped wheel: red to green takes the first half, green to blue a sixth and blue to red the
 * last third, so green is 0.5 rather than the usual 1/3. Results come back through pointers, and
 * some tests fill the targets with out-of-range values first, to tell written results from
 * untouched ones. Packed colours hold red in the low byte, then green, then blue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "tnColor.h"

namespace {

struct HueCase {
    float h;
    float r, g, b;
};

void PrintTo(const HueCase& c, std::ostream* os) { *os << "hue " << c.h; }

class HsvToRgb : public ::testing::TestWithParam<HueCase> {};

TEST_P(HsvToRgb, FullySaturatedHuesLandOnTheWarpedWheel)
{
    const HueCase& c = GetParam();
    float r = -1, g = -1, b = -1;
    hsvtorgb(c.h, 1, 1, &r, &g, &b);
    EXPECT_NEAR(r, c.r, 1e-5);
    EXPECT_NEAR(g, c.g, 1e-5);
    EXPECT_NEAR(b, c.b, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Wheel, HsvToRgb,
                         ::testing::Values(HueCase{0.0f, 1, 0, 0},          // red
                                           HueCase{1.0f / 6, 1, 0.5f, 0},   // 60 degrees: orange
                                           HueCase{1.0f / 3, 1, 1, 0},      // 120: yellow
                                           HueCase{0.5f, 0, 1, 0},          // 180: green
                                           HueCase{7.0f / 12, 0, 1, 1},     // 210: cyan
                                           HueCase{2.0f / 3, 0, 0, 1},      // 240: blue
                                           HueCase{5.0f / 6, 1, 0, 1},      // 300: magenta
                                           HueCase{1.0f, 1, 0, 0}),         // 360: red again
                         [](const ::testing::TestParamInfo<HueCase>& info) {
                             // Rounds because 7/12 * 360 in float may fall just below 210, and
                             // truncation would then name the case 209.
                             return "Degrees" + std::to_string(static_cast<int>(
                                                    std::lround(info.param.h * 360)));
                         });

TEST(HsvToRgbEdges, SaturationZeroIsGreyWhateverTheHue)
{
    // 5.0 lies outside the wheel, yet grey is still written: at saturation 0 the hue does not
    // matter, while at saturation 1 such a hue writes nothing.
    for (float h : {0.0f, 0.3f, 0.9f, 5.0f}) {
        float r, g, b;
        hsvtorgb(h, 0, 0.4f, &r, &g, &b);
        EXPECT_EQ(r, 0.4f);
        EXPECT_EQ(g, 0.4f);
        EXPECT_EQ(b, 0.4f);
    }
}

TEST(HsvToRgbEdges, PartialSaturationMixesTowardsGrey)
{
    float r, g, b;
    hsvtorgb(0.5f, 0.5f, 0.8f, &r, &g, &b);  // green at half saturation
    // The weaker components rise to v * (1 - s) = 0.8 * 0.5 = 0.4, while green stays at v.
    EXPECT_NEAR(r, 0.4f, 1e-6);
    EXPECT_NEAR(g, 0.8f, 1e-6);
    EXPECT_NEAR(b, 0.4f, 1e-6);
}

TEST(HsvToRgbEdges, HuesBeyondTheWheelWriteNothing)
{
    for (float h : {2.0f, 1e30f, NAN}) {
        float r = 7, g = 8, b = 9;
        hsvtorgb(h, 1, 1, &r, &g, &b);
        EXPECT_EQ(r, 7);
        EXPECT_EQ(g, 8);
        EXPECT_EQ(b, 9);
    }
}

TEST(RgbToHsv, GreenIsHalfATurn)
{
    float h, s, v;
    rgbtohsv(0, 1, 0, &h, &s, &v);
    EXPECT_NEAR(h, 0.5f, 1e-6);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(v, 1);
}

TEST(RgbToHsv, SaturationAndValueOfAMixedColour)
{
    float h, s, v;
    rgbtohsv(0.2f, 0.4f, 0.8f, &h, &s, &v);
    EXPECT_FLOAT_EQ(v, 0.8f);
    // The largest component is the value, and saturation is (0.8 - 0.2) / 0.8 = 0.75.
    EXPECT_FLOAT_EQ(s, 0.75f);
}

TEST(RgbToHsv, GreyHasNoSaturation)
{
    float h = -1, s = -1, v = -1;
    rgbtohsv(0.3f, 0.3f, 0.3f, &h, &s, &v);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 0.3f);
    // Black has a largest component of 0, which saturation cannot be divided by, so it has to come
    // out as 0.
    rgbtohsv(0, 0, 0, &h, &s, &v);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 0);
}

TEST(RgbToHsv, IsTheInverseOfHsvToRgbForColours)
{
    // {1, 0.2, 0.5} has red largest and blue above green, which puts its hue between magenta and
    // red, in the last sixth of the wheel, where the difference g - b is negative.
    const float colours[][3] = {{1, 0, 0},       {0.9f, 0.6f, 0.1f}, {0.5f, 1, 0.2f},
                                {0.1f, 0.7f, 0.6f}, {0, 0.3f, 1},       {0.4f, 0.1f, 0.8f},
                                {1, 0.2f, 0.5f}, {0.2f, 0.2f, 0.25f}};
    for (const auto& c : colours) {
        float h, s, v, r, g, b;
        rgbtohsv(c[0], c[1], c[2], &h, &s, &v);
        EXPECT_GE(h, 0);
        // Red must come back as 0, not 1, although hsvtorgb takes both.
        EXPECT_LT(h, 1);
        hsvtorgb(h, s, v, &r, &g, &b);
        EXPECT_NEAR(r, c[0], 1e-5) << c[0] << ' ' << c[1] << ' ' << c[2];
        EXPECT_NEAR(g, c[1], 1e-5) << c[0] << ' ' << c[1] << ' ' << c[2];
        EXPECT_NEAR(b, c[2], 1e-5) << c[0] << ' ' << c[1] << ' ' << c[2];
    }
}

TEST(Gray, WeightsTheThreeComponents)
{
    float gray;
    rgbtogray(&gray, 1, 1, 1);
    EXPECT_FLOAT_EQ(gray, 1);
    rgbtogray(&gray, 1, 0, 0);
    EXPECT_FLOAT_EQ(gray, 0.3f);
    rgbtogray(&gray, 0, 1, 0);
    EXPECT_FLOAT_EQ(gray, 0.59f);
    rgbtogray(&gray, 0, 0, 1);
    EXPECT_FLOAT_EQ(gray, 0.11f);
}

TEST(Gray, ToBwInvertsTheGreyLevelIntoAllThreeBytes)
{
    // The weighted grey is truncated, subtracted from 255 and repeated in three bytes. For
    // 0x0d1700 the grey is 23 * 0.59 + 13 * 0.11 = 13.57 + 1.43 = 15, giving 240; a sum a hair
    // lower would truncate to 14 and give 0xf1.
    struct {
        int in, out;
    } cases[] = {
        {0xffffff, 0},                    // white to black
        {0, 0xffffff},                    // black to white
        {0x0000ff, 0xb3b3b3},             // red: grey 76.5, level 76, inverted 179
        {0x00ff00, 0x696969},             // green: grey 150.45
        {0xff0000, 0xe3e3e3},             // blue: grey 28.05
        {0x0d1700, 0xf0f0f0},             // grey exactly 15.00: no rounding below the integer
        {0x7f000000 | 0xffffff, 0},       // bits above the three bytes are dropped
    };
    for (const auto& c : cases) {
        int packed = c.in;
        tobw(&packed);
        EXPECT_EQ(packed, c.out) << std::hex << c.in;
    }
}

TEST(Packed, ThreeFloatsPackIntoBytesTruncated)
{
    const float orange[3] = {1, 0.5f, 0};
    long packed = -1;
    c3ftocpack(&packed, orange);
    // Green is 0.5 * 255 = 127.5, cut to 127. Starting from -1 also shows that the whole long is
    // overwritten, not just its low bytes.
    EXPECT_EQ(packed, 255 + 127 * 256);
    const float white[3] = {1, 1, 1};
    c3ftocpack(&packed, white);
    EXPECT_EQ(packed, 0xffffff);
    const float blue[3] = {0, 0, 1};
    c3ftocpack(&packed, blue);
    EXPECT_EQ(packed, 0xff0000);
}

TEST(Packed, BytesUnpackToFloats)
{
    float rgb[3];
    cpacktoc3f(rgb, 32767);
    EXPECT_FLOAT_EQ(rgb[0], 1);
    EXPECT_FLOAT_EQ(rgb[1], 127.0f / 255);
    EXPECT_FLOAT_EQ(rgb[2], 0);
    cpacktoc3f(rgb, 0x7f102030);  // bits above the three bytes are ignored
    EXPECT_FLOAT_EQ(rgb[0], 0x30 / 255.0f);
    EXPECT_FLOAT_EQ(rgb[1], 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(rgb[2], 0x10 / 255.0f);
}

TEST(Packed, EveryByteSurvivesARoundTrip)
{
    for (long level = 0; level < 256; ++level) {
        // Red and green run through all 256 byte values and blue through 0 to 127; level 10 gives
        // 0x05f50a. Since packing truncates, a byte that came back slightly under its value would
        // lose one.
        long packed = level | (255 - level) << 8 | (level / 2) << 16;
        float rgb[3];
        cpacktoc3f(rgb, packed);
        long back;
        c3ftocpack(&back, rgb);
        EXPECT_EQ(back, packed) << level;
    }
}

}  // namespace
