// Spectral colour: sampling named spectra, tristimulus values and chromaticities, the RGB
// conversion and its clamps, metal constants and the fresnel set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "tnFresnel.h"
#include "tnMessages.h"

namespace {

// Index of a wavelength in a sampled spectrum.
int at(int nm) { return nm - 380; }

// x, y or z bar at a multiple of 5 nm, recovered from the tristimulus values of a spectrum that is
// 1 at that wavelength only, scaled by the sum of y bar.
XYZ spike(int nm)
{
    float s[SPECTRUM_SAMPLES] = {};
    s[at(nm)] = 1;
    XYZ out;
    spectrum_to_XYZ(&out, s);
    return out;
}

}  // namespace

TEST(Spectral, NamedSpectraAreSampledEveryNanometre)
{
    float s[SPECTRUM_SAMPLES];
    for (const char* flat : {"e", "mirror"}) {
        ASSERT_EQ(1, findspectrum(flat, s));
        EXPECT_TRUE(std::all_of(s, s + SPECTRUM_SAMPLES, [](float v) { return v == 1.0f; }));
    }
    ASSERT_EQ(1, findspectrum("tungsten", s));
    EXPECT_FLOAT_EQ(0.41f, s[at(380)]);
    EXPECT_FLOAT_EQ(0.41f, s[at(500)]);
    EXPECT_FLOAT_EQ(0.455f, s[at(550)]);
    EXPECT_FLOAT_EQ(0.5f, s[at(600)]);
    EXPECT_FLOAT_EQ(0.6f, s[at(780)]);
    EXPECT_FLOAT_EQ(0.6f, s[at(820)]);
    ASSERT_EQ(1, findspectrum("silver", s));
    EXPECT_FLOAT_EQ(0.955f, s[at(800)]);
    EXPECT_FLOAT_EQ(0.955f, s[at(820)]);
    // Between the listed points 368 and 441 nm.
    ASSERT_EQ(1, findspectrum("rust", s));
    float t = (441.0f - 380.0f) / (441.0f - 368.0f);
    EXPECT_FLOAT_EQ(t * 0.045f + (1 - t) * 0.047f, s[at(380)]);
    // Every lamp row at 10 nm and halfway between.
    ASSERT_EQ(1, findspectrum("d6500", s));
    EXPECT_FLOAT_EQ(50.0f, s[at(380)]);
    EXPECT_FLOAT_EQ((50.0f + 54.6f) / 2, s[at(385)]);
    EXPECT_FLOAT_EQ(69.9f, s[at(820)]);
}

TEST(Spectral, AnUnknownSpectrumIsAnErrorAndWritesNothing)
{
    startUp();
    MessageCapture messages;
    float s[SPECTRUM_SAMPLES];
    std::fill(s, s + SPECTRUM_SAMPLES, -1.0f);
    EXPECT_EQ(0, findspectrum("water", s));  // a chromaticity only
    EXPECT_EQ(-1.0f, s[0]);
    ASSERT_EQ(1u, messages.errors().size());
    EXPECT_EQ("Spectrum not found: water\n", messages.errors()[0]);
    xyz c{-1, -1};
    EXPECT_EQ(0, material("e", "nothing", &c));
    EXPECT_EQ(-1.0f, c.x);
}

TEST(Spectral, TristimulusValuesUseTheInterpolatedMatchingFunctions)
{
    float e[SPECTRUM_SAMPLES];
    findspectrum("e", e);
    XYZ white;
    spectrum_to_XYZ(&white, e);
    EXPECT_FLOAT_EQ(1.0f, white.Y);
    // Y of a one-sample spectrum is y bar there over the sum of y bar, so the table rows show.
    float ySum = 1.0002f / spike(555).Y;  // the sum of y bar
    struct Row {
        int nm;
        float x, y, z;
    };
    const Row rows[] = {{380, 0.0014f, 0.0000f, 0.0065f},
                        {555, 0.5121f, 1.0002f, 0.0057f},
                        {600, 1.0622f, 0.6310f, 0.0008f},
                        {655, 0.2187f, 0.0816f, 0.0000f},
                        {700, 0.0114f, 0.0041f, 0.0000f},
                        {775, 0, 0, 0},
                        {820, 0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nm);
        XYZ v = spike(row.nm);
        EXPECT_NEAR(row.x, v.X * ySum, 1e-4f);
        EXPECT_NEAR(row.y, v.Y * ySum, 1e-4f);
        EXPECT_NEAR(row.z, v.Z * ySum, 1e-4f);
    }
    // 557 nm lies two fifths of the way from 555 to 560.
    XYZ between = spike(557);
    EXPECT_NEAR((0.6f * 0.5121f + 0.4f * 0.5945f) / (0.6f * 1.0002f + 0.4f * 0.9950f),
                between.X / between.Y, 1e-5f);
    // X and Z of the equal-energy spectrum are the sums of x bar and z bar over the sum of y bar.
    float x = 0, z = 0;
    for (int nm = 380; nm <= 820; ++nm) {
        x += spike(nm).X;
        z += spike(nm).Z;
    }
    EXPECT_NEAR(x, white.X, 1e-4f);
    EXPECT_NEAR(z, white.Z, 1e-4f);
}

TEST(Spectral, ChromaticityKeepsItsSumAtOneOrBelow)
{
    xyz c{0.5f, 0.5f};
    XYZ zero{0, 0, 0};
    XYZ_to_xyz(&c, &zero);
    EXPECT_EQ(0.5f, c.x);
    EXPECT_EQ(0.5f, c.y);
    XYZ over{0.9f, 0.2f, -0.3f};
    XYZ_to_xyz(&c, &over);
    EXPECT_FLOAT_EQ(0.25f, c.y);
    EXPECT_FLOAT_EQ(0.75f, c.x);
    XYZ plain{1, 2, 1};
    XYZ_to_xyz(&c, &plain);
    EXPECT_FLOAT_EQ(0.25f, c.x);
    EXPECT_FLOAT_EQ(0.5f, c.y);
    // A material is the product of two spectra: with the equal-energy one it is the other.
    xyz gold{0, 0}, alone{0, 0};
    ASSERT_EQ(1, material("e", "gold", &gold));
    float s[SPECTRUM_SAMPLES];
    findspectrum("gold", s);
    XYZ g;
    spectrum_to_XYZ(&g, s);
    XYZ_to_xyz(&alone, &g);
    EXPECT_FLOAT_EQ(alone.x, gold.x);
    EXPECT_FLOAT_EQ(alone.y, gold.y);
}

TEST(Spectral, RGBStaysWithinTheDisplayableRange)
{
    float rgb[3] = {-1, -1, -1};
    XYZ black{0, 0, 0};
    EXPECT_EQ(1, XYZ_to_RGB(&black, rgb));
    EXPECT_EQ(0.0f, rgb[0] + rgb[1] + rgb[2]);
    // Scaled so that the largest magnitude is 1, then the most negative lifted to 0.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> component(-0.5f, 1.5f);
    for (int i = 0; i < 500; ++i) {
        XYZ in{component(random), component(random), component(random)};
        XYZ_to_RGB(&in, rgb);
        float lo = *std::min_element(rgb, rgb + 3), hi = *std::max_element(rgb, rgb + 3);
        EXPECT_GE(lo, -1e-5f);
        EXPECT_LE(hi, 1.0f + 1e-5f);
    }
    // A small colour inside the range is kept as the matrix gives it.
    XYZ dim{0.001f, 0.001f, 0.001f};
    XYZ_to_RGB(&dim, rgb);
    EXPECT_NEAR(0.1f * (6.819675f - 3.999902f + 0.1614152f), rgb[0], 1e-5f);
    EXPECT_EQ(1, init_matrix(1, 2, 3, 4, 5, 6, 7, 8));
}

TEST(Spectral, MetalsHaveOpticalConstants)
{
    Fresnel gold("gold"), water("water");
    EXPECT_EQ(1, find_nk(&gold));
    const float expected[6] = {0.2f, 0.175f, 0.16f, 19.5f, 17.8f, 13.5f};
    EXPECT_TRUE(std::equal(expected, expected + 6, gold.nk));
    EXPECT_EQ(0, find_nk(&water));
    EXPECT_EQ(0.0f, water.nk[0]);
    XYZ c{-1, -1, -1};
    EXPECT_EQ(1, findxy("water", &c));
    EXPECT_FLOAT_EQ(0.3f, c.X);
    EXPECT_FLOAT_EQ(0.31f, c.Y);
    EXPECT_FLOAT_EQ(0.39f, c.Z);
    EXPECT_EQ(0, findxy("gilt", &c));
    EXPECT_FLOAT_EQ(0.3f, c.X);
}

TEST(Spectral, FresnelSetUpFromASpectrumOrAChromaticityCountsNoError)
{
    startUp();
    MessageCapture messages;
    seterrorcnt(0);
    Fresnel gold("gold");
    ASSERT_EQ(1, setupFresnel(&gold));
    ASSERT_NE(nullptr, gold.color);
    EXPECT_FLOAT_EQ(0.91f, gold.spectrum[at(700)]);
    XYZ expected;
    spectrum_to_XYZ(&expected, gold.spectrum);
    EXPECT_FLOAT_EQ(expected.Y, gold.color->Y);
    EXPECT_EQ(19.5f, gold.nk[3]);
    float rgb[3];
    XYZ_to_RGB(gold.color, rgb);
    EXPECT_TRUE(std::equal(rgb, rgb + 3, gold.rgb));
    EXPECT_GT(gold.rgb[0], gold.rgb[2]);  // gold is warm

    Fresnel water("water");
    ASSERT_EQ(1, setupFresnel(&water));
    EXPECT_FLOAT_EQ(0.3f, water.color->X);
    EXPECT_FLOAT_EQ(0.31f, water.color->Y);
    EXPECT_FLOAT_EQ(0.39f, water.color->Z);
    EXPECT_EQ(0.0f, water.nk[0]);
    EXPECT_EQ(1, setupFresnel(&water));  // again: the colour record is replaced, not leaked
    EXPECT_TRUE(messages.errors().empty());
    EXPECT_EQ(0, seterrorcnt(0));

    Fresnel unknown("unobtainium");
    EXPECT_EQ(0, setupFresnel(&unknown));
    EXPECT_EQ(1u, messages.errors().size());
    EXPECT_EQ(1, seterrorcnt(0));
    EXPECT_EQ(0, setupFresnel(nullptr));
}
