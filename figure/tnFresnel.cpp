/*
 * Turns the name of a light, material or paint-like colour into numbers for shading: a spectrum
 * sampled at each nanometre, an XYZ colour, chromaticity and RGB. Constant tables at the top feed
 * the lookups; a sampled spectrum is weighted by the observer's matching functions to give XYZ,
 * which a fixed matrix then turns into RGB. setupFresnel runs that whole path for one Fresnel
 * record and falls back to a table of plain chromaticities when a name has no spectrum. material
 * runs it for the product of two spectra and stops at chromaticity. The tables are constant, so
 * the lookups share no state that changes between calls.
 */
#include "tnFresnel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Dstruct.h"
#include "tnFinite.h"
#include "tnMessages.h"
#include "tnString.h"

namespace {

// A sampled spectrum holds one value per nanometre, with nm stored at index nm - 380, so 380 to
// 820 fills 441 entries. SPECTRUM_SAMPLES has to match that count, because the products and sums
// run over the whole array.
constexpr int FIRST_NM = 380;
// Raising this past 824 would make matchingFunction read beyond the last row of cmf.
constexpr int LAST_NM = 820;

// CIE 1931 2-degree standard observer at 5 nm from 380 to 825: wavelength, x, y, z.
const double cmf[90][4] = {
    {380, 0.0014, 0.0000, 0.0065}, {385, 0.0022, 0.0001, 0.0105}, {390, 0.0042, 0.0001, 0.0201},
    {395, 0.0076, 0.0002, 0.0362}, {400, 0.0143, 0.0004, 0.0679}, {405, 0.0232, 0.0006, 0.1102},
    {410, 0.0435, 0.0012, 0.2074}, {415, 0.0776, 0.0022, 0.3713}, {420, 0.1344, 0.0040, 0.6456},
    {425, 0.2148, 0.0073, 1.0391}, {430, 0.2839, 0.0116, 1.3856}, {435, 0.3285, 0.0168, 1.6230},
    {440, 0.3483, 0.0230, 1.7471}, {445, 0.3481, 0.0298, 1.7826}, {450, 0.3362, 0.0380, 1.7721},
    {455, 0.3187, 0.0480, 1.7441}, {460, 0.2908, 0.0600, 1.6692}, {465, 0.2511, 0.0739, 1.5281},
    {470, 0.1954, 0.0910, 1.2876}, {475, 0.1421, 0.1126, 1.0419}, {480, 0.0956, 0.1390, 0.8130},
    {485, 0.0580, 0.1693, 0.6162}, {490, 0.0320, 0.2080, 0.4652}, {495, 0.0147, 0.2586, 0.3533},
    {500, 0.0049, 0.3230, 0.2720}, {505, 0.0024, 0.4073, 0.2123}, {510, 0.0093, 0.5030, 0.1582},
    {515, 0.0291, 0.6082, 0.1117}, {520, 0.0633, 0.7100, 0.0782}, {525, 0.1096, 0.7932, 0.0573},
    {530, 0.1655, 0.8620, 0.0422}, {535, 0.2257, 0.9149, 0.0298}, {540, 0.2904, 0.9540, 0.0203},
    {545, 0.3597, 0.9803, 0.0134}, {550, 0.4334, 0.9950, 0.0087}, {555, 0.5121, 1.0002, 0.0057},
    {560, 0.5945, 0.9950, 0.0039}, {565, 0.6784, 0.9786, 0.0027}, {570, 0.7621, 0.9520, 0.0021},
    {575, 0.8425, 0.9154, 0.0018}, {580, 0.9163, 0.8700, 0.0017}, {585, 0.9786, 0.8163, 0.0014},
    {590, 1.0263, 0.7570, 0.0011}, {595, 1.0567, 0.6949, 0.0010}, {600, 1.0622, 0.6310, 0.0008},
    {605, 1.0456, 0.5668, 0.0006}, {610, 1.0026, 0.5030, 0.0003}, {615, 0.9384, 0.4412, 0.0002},
    {620, 0.8544, 0.3810, 0.0002}, {625, 0.7514, 0.3210, 0.0001}, {630, 0.6424, 0.2650, 0.0000},
    {635, 0.5419, 0.2170, 0.0000}, {640, 0.4479, 0.1750, 0.0000}, {645, 0.3608, 0.1382, 0.0000},
    {650, 0.2835, 0.1070, 0.0000}, {655, 0.2187, 0.0816, 0.0000}, {660, 0.1649, 0.0610, 0.0000},
    {665, 0.1212, 0.0446, 0.0000}, {670, 0.0874, 0.0320, 0.0000}, {675, 0.0636, 0.0232, 0.0000},
    {680, 0.0468, 0.0170, 0.0000}, {685, 0.0329, 0.0119, 0.0000}, {690, 0.0227, 0.0082, 0.0000},
    {695, 0.0158, 0.0057, 0.0000}, {700, 0.0114, 0.0041, 0.0000}, {705, 0.0081, 0.0029, 0.0000},
    {710, 0.0058, 0.0021, 0.0000}, {715, 0.0041, 0.0015, 0.0000}, {720, 0.0029, 0.0010, 0.0000},
    {725, 0.0020, 0.0007, 0.0000}, {730, 0.0014, 0.0005, 0.0000}, {735, 0.0010, 0.0004, 0.0000},
    {740, 0.0007, 0.0002, 0.0000}, {745, 0.0005, 0.0002, 0.0000}, {750, 0.0003, 0.0001, 0.0000},
    {755, 0.0002, 0.0001, 0.0000}, {760, 0.0002, 0.0001, 0.0000}, {765, 0.0001, 0.0000, 0.0000},
    {770, 0.0001, 0.0000, 0.0000}, {775, 0, 0, 0}, {780, 0, 0, 0}, {785, 0, 0, 0},
    {790, 0, 0, 0}, {795, 0, 0, 0}, {800, 0, 0, 0}, {805, 0, 0, 0}, {810, 0, 0, 0},
    {815, 0, 0, 0}, {820, 0, 0, 0}, {825, 0, 0, 0},
};

// A curve given at a few wavelengths. The two vectors must be equally long, not empty, and
// ascending in wavelength, since sampleAt walks neighbouring pairs and divides by their distance.
struct NamedSpectrum {
    const char* name;
    std::vector<int> wavelengths;
    std::vector<float> values;
};

// Every 10 nm from 380 to 730.
std::vector<int> lampWavelengths()
{
    // This gives 36 wavelengths, so each lamp that uses them must list exactly 36 values.
    std::vector<int> w;
    for (int nm = 380; nm <= 730; nm += 10)
        w.push_back(nm);
    return w;
}

// The table is built on the first call and then lives as long as the program, so the pointers that
// spectrumNamed hands out stay valid.
const std::vector<NamedSpectrum>& spectra()
{
    // The three curves on lampWavelengths use a scale that runs past 100, while the others stay
    // between 0 and 1. The difference cancels in a chromaticity, but it does show in XYZ.
    static const std::vector<NamedSpectrum> table = {
        {"d6500", lampWavelengths(),
         {50,    54.6,  82.8,  91.5, 93.4,  86.7,  104.9, 117,  117.8, 114.9, 115.9, 108.8,
          109.4, 107.8, 104.8, 107.7, 104.4, 104,  100,   96.3, 95.8,  88.7,  90,    89.6,
          87.7,  83.3,  83.7,  80,    80.2,  82.3, 78.3,  69.7, 71.6,  74.3,  61.6,  69.9}},
        {"e", {380, 820}, {1, 1}},
        {"daylightlamp", lampWavelengths(),
         {14,  22,   81.7, 42.1,  51.1, 61.5, 202.8, 81.4, 85,   89.1, 86,   82.7,
          75.5, 74.2, 76.2, 80.6, 156.1, 100,  108.2, 122.8, 101.3, 88,  72.6, 58.1,
          46.8, 37.5, 27.9, 20.9, 14.2,  9,    4.1,   1.4,  0.3,  0.1,  0,    0}},
        {"warmwhitelamp", lampWavelengths(),
         {1,    4,    45.7,  10.1,  12.1,  14.3,  110.1, 18.3, 19.5, 20.4, 20.2, 20.7,
          20,   20.1, 23.2,  31.8,  47.3,  121.7, 100,   121.2, 146.2, 135.8, 122.4, 102.4,
          82,   63.7, 48.1,  34.3,  25.4,  18.1,  12.4,  7.6,  4,    2,    1,    0.4}},
        {"bronze", {380, 420, 460, 500, 540, 580, 620, 660, 700},
         {0.11, 0.14, 0.18, 0.24, 0.345, 0.44, 0.49, 0.535, 0.565}},
        {"carbon", {400, 665, 700}, {0.065, 0.067, 0.07}},
        {"chinaclay", {361, 440, 501, 602, 701, 800, 1101},
         {0.133, 0.283, 0.392, 0.414, 0.416, 0.408, 0.6}},
        {"copper", {380, 420, 460, 500, 540, 560, 580, 600, 620, 660, 700},
         {0.07, 0.095, 0.14, 0.205, 0.265, 0.335, 0.49, 0.615, 0.67, 0.725, 0.755}},
        {"gold", {350, 400, 450, 500, 550, 600, 650, 700, 800},
         {0.37, 0.38, 0.37, 0.4, 0.8, 0.86, 0.88, 0.91, 0.91}},
        {"lunardust", {362, 380, 405, 452, 503, 553, 601, 650, 701, 754, 804, 854},
         {0.101, 0.105, 0.107, 0.113, 0.117, 0.123, 0.128, 0.133, 0.136, 0.137, 0.126, 0.12}},
        {"lunarrock", {350, 431, 500, 581, 690, 731, 778, 828},
         {0.0748, 0.0913, 0.0966, 0.1057, 0.1207, 0.127, 0.1216, 0.0986}},
        {"mirror", {380, 820}, {1, 1}},
        {"nickel", {380, 420, 460, 500, 540, 580, 620, 660, 700},
         {0.31, 0.355, 0.405, 0.455, 0.48, 0.51, 0.53, 0.55, 0.565}},
        {"obsidian", {400, 568, 869}, {0.04, 0.044, 0.04}},
        {"olivedrab", {400, 504, 525, 534, 566, 596, 622, 684, 724, 750, 808, 867},
         {0.073, 0.073, 0.109, 0.12, 0.109, 0.124, 0.105, 0.111, 0.096, 0.159, 0.597, 0.628}},
        {"ruby", {352, 394, 403, 454, 465, 479, 543, 597, 619, 660, 763},
         {0.602, 0.123, 0.147, 0.631, 0.673, 0.659, 0.404, 0.682, 0.727, 0.747, 0.763}},
        {"rust", {348, 368, 441, 530, 548, 606, 614, 668, 683, 706, 711, 721, 746, 821},
         {0.035, 0.045, 0.047, 0.058, 0.072, 0.216, 0.233, 0.25, 0.264, 0.266, 0.277, 0.281,
          0.273, 0.188}},
        {"silver", {350, 400, 450, 500, 550, 600, 650, 700, 750, 800},
         {0.6, 0.85, 0.87, 0.89, 0.903, 0.917, 0.934, 0.942, 0.949, 0.955}},
        {"steel", {300, 400, 500, 600, 700, 740, 800, 840},
         {0.16, 0.35, 0.4, 0.43, 0.445, 0.445, 0.44, 0.44}},
        {"teflon", {341, 393, 516, 659, 782}, {0.848, 0.883, 0.853, 0.796, 0.726}},
        {"tin", {346, 397, 525, 745, 835}, {0.34, 0.525, 0.707, 0.744, 0.76}},
        {"tungsten", {500, 600, 750, 780}, {0.41, 0.5, 0.575, 0.6}},
        {"vinyl", {401, 507, 650, 802}, {0.851, 0.899, 0.922, 0.925}},
    };
    return table;
}

// Only x and y are stored; findxy derives the third coordinate from the rule that the three add up
// to 1.
struct Chromaticity {
    const char* name;
    float x;
    float y;
};

// Some names also occur in spectra(), such as "gold", and setupFresnel then prefers the spectrum.
// Others differ in spelling: "chinaclay" has a spectrum, while "china_clay" is found only here.
const Chromaticity chromaticities[] = {
    {"elm", 0.35f, 0.41f},
    {"maple", 0.355f, 0.4125f},
    {"mulberry", 0.3621f, 0.4143f},
    {"wild_cherry", 0.3575f, 0.4128f},
    {"hemlock", 0.3538f, 0.4284f},
    {"ash", 0.3475f, 0.44f},
    {"pine", 0.33f, 0.38f},
    {"willow", 0.3275f, 0.38f},
    {"beach_grass", 0.35f, 0.38f},
    {"sparse_lawn", 0.37f, 0.415f},
    {"lawn", 0.345f, 0.415f},
    {"mixed_woods", 0.315f, 0.35f},
    {"dark_loam", 0.35f, 0.345f},
    {"dead_leaves", 0.375f, 0.38f},
    {"clayey_loam", 0.36f, 0.365f},
    {"sand", 0.345f, 0.35f},
    {"sandy_loam", 0.3524f, 0.357f},
    {"concrete", 0.345f, 0.35f},
    {"grass_and_dead_leaves", 0.3457f, 0.358f},
    {"water", 0.3f, 0.31f},
    {"blue_sky", 0.275f, 0.285f},
    {"red_brick", 0.355f, 0.315f},
    {"lichen", 0.305f, 0.325f},
    {"breaking_wave", 0.3f, 0.325f},
    {"asphalt", 0.3f, 0.31f},
    {"red_clouds", 0.3315f, 0.3144f},
    {"zirconium_lamp", 0.423f, 0.399f},
    {"daylight_fluorescentlamp", 0.311f, 0.338f},
    {"coolwhite_fluorescentlamp", 0.437f, 0.405f},
    {"clear_blue_sky", 0.284f, 0.309f},
    {"partly_cloudy_sky", 0.284f, 0.309f},
    {"overcast_sky", 0.313f, 0.329f},
    {"sun_airmass0", 0.313f, 0.329f},
    {"sun_airmass1", 0.331f, 0.344f},
    {"sun_airmass2", 0.343f, 0.357f},
    {"sun_airmass3", 0.356f, 0.369f},
    {"sun_airmass4", 0.368f, 0.379f},
    {"sun_airmass5", 0.38f, 0.388f},
    {"protopane", 0.747f, 0.253f},
    {"deuteranope", 1.08f, -0.08f},
    {"tritanope", 0.171f, 0.0f},
    {"zenith_sky", 0.263f, 0.279f},
    {"direct_sunlight", 0.336f, 0.35f},
    {"north_45_degree_sky", 0.278f, 0.294f},
    {"sun_plus_horizontal_sky", 0.322f, 0.335f},
    {"a", 0.4476f, 0.4074f},
    {"b", 0.3484f, 0.3516f},
    {"c", 0.3101f, 0.3162f},
    {"d5500", 0.3324f, 0.3475f},
    {"d6500", 0.3127f, 0.329f},
    {"d7500", 0.29f, 0.315f},
    {"bronze", 0.3972f, 0.3962f},
    {"carbon", 0.3143f, 0.3303f},
    {"china_clay", 0.3339f, 0.3619f},
    {"copper", 0.4508f, 0.3931f},
    {"gold", 0.3838f, 0.3917f},
    {"lunar_dust", 0.3245f, 0.3381f},
    {"lunar_rock", 0.3276f, 0.3394f},
    {"nickel", 0.3363f, 0.3522f},
    {"obsidian", 0.3167f, 0.3351f},
    {"olive_drab", 0.3484f, 0.3739f},
    {"ruby", 0.3347f, 0.3171f},
    {"rust", 0.4607f, 0.3679f},
    {"silver", 0.3172f, 0.3332f},
    {"steel", 0.3238f, 0.3402f},
    {"teflon", 0.3072f, 0.3253f},
    {"tin", 0.3259f, 0.3479f},
    {"tungsten", 0.3322f, 0.3391f},
    {"vinyl", 0.3163f, 0.3332f},
    {"barco_r", 0.64f, 0.33f},
    {"barco_g", 0.29f, 0.6f},
    {"barco_b", 0.15f, 0.06f},
    {"barcolp_r", 0.61f, 0.37f},
    {"barcolp_g", 0.23f, 0.67f},
    {"barcolp_b", 0.23f, 0.24f},
    {"ramtek_r", 0.6f, 0.3f},
    {"ramtek_g", 0.35f, 0.64f},
    {"ramtek_b", 0.14f, 0.06f},
};

// The six numbers are copied as one block into Fresnel::nk, so their order must agree with what
// readers of that field expect.
struct Metal {
    const char* name;
    float nk[6];
};

// Each name here also has an entry in spectra(). A metal without one would never get its nk from
// setupFresnel, which calls find_nk only after a spectrum was found.
const Metal metals[] = {
    {"gold", {0.2f, 0.175f, 0.16f, 19.5f, 17.8f, 13.5f}},
    {"silver", {0.3f, 0.62f, 1.56f, 12.4f, 3.2f, 1.15f}},
    {"steel", {2.67f, 2.27f, 1.81f, 1.31f, 1.39f, 1.57f}},
    {"copper", {0.665f, 1.13f, 1.15f, 5.77f, 2.13f, 1.7f}},
    {"nickel", {1.98f, 1.6f, 1.42f, 1.97f, 1.96f, 1.82f}},
    {"tin", {1.42f, 0.86f, 0.7f, 3.53f, 4.44f, 3.55f}},
    {"carbon", {1.31f, 1.96f, 1.9f, 0.33f, 0.34f, 0.36f}},
};

// XYZ (times 100) to RGB.
const float toRGB[3][3] = {
    {6.819675f, -3.999902f, 0.1614152f},
    {-3.253325f, 7.10768f, -0.8283108f},
    {-1.046572f, 0.1899279f, 3.850394f},
};

// The fresnel lookups trace under a switch of their own choosing: colour work.
constexpr DebugSwitch spectralTrace = dbg::adjustcolor;

// Finds an exact, case-sensitive match. Failure is silent so that setupFresnel can go on to try
// the chromaticities before anything is reported.
const NamedSpectrum* spectrumNamed(const char* name)
{
    if (!name)
        return nullptr;
    for (const NamedSpectrum& s : spectra())
        if (std::strcmp(s.name, name) == 0)
            return &s;
    return nullptr;
}

// Like spectrumNamed, it answers null for a null or unknown name and leaves the reporting to the
// caller.
const Chromaticity* chromaticityNamed(const char* name)
{
    if (!name)
        return nullptr;
    for (const Chromaticity& c : chromaticities)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

// Interpolates linearly between the two listed wavelengths around nm and holds the end values flat
// outside them. Gold at 525 lies halfway between 500 (0.4) and 550 (0.8) and gives 0.6; tungsten,
// listed from 500, gives 0.41 for everything below.
float sampleAt(const NamedSpectrum& s, int nm)
{
    if (nm <= s.wavelengths.front())
        return s.values.front();
    for (size_t i = 1; i < s.wavelengths.size(); ++i) {
        int a = s.wavelengths[i - 1], b = s.wavelengths[i];
        // The interval is open at a and closed at b, so a listed wavelength falls in one interval
        // only and yields t = 0, which is exactly its listed value.
        if (nm > a && nm <= b) {
            // t is the weight of the left neighbour: it is near 1 close to a and falls to 0 at b.
            float t = static_cast<float>(b - nm) / static_cast<float>(b - a);
            return t * s.values[i - 1] + (1.0f - t) * s.values[i];
        }
    }
    // Reached only when nm lies beyond the last listed wavelength.
    return s.values.back();
}

// Every curve ends up on the same 1 nm grid, whatever its own spacing, which is what lets
// spectrum_multiply pair entries by index.
void sample(const NamedSpectrum& s, float spectrum[SPECTRUM_SAMPLES])
{
    for (int nm = FIRST_NM; nm <= LAST_NM; ++nm)
        spectrum[nm - FIRST_NM] = sampleAt(s, nm);
}

// One colour-matching function (column 1, 2 or 3) at every nanometre.
void matchingFunction(int column, float out[SPECTRUM_SAMPLES])
{
    for (int nm = FIRST_NM; nm <= LAST_NM; ++nm) {
        // k is the row at or below nm. For 383 it is 0 and f is 0.6, so the result is 0.6 of the
        // 385 row plus 0.4 of the 380 row.
        int k = (nm - FIRST_NM) / 5;
        float f = static_cast<float>(nm - (FIRST_NM + 5 * k)) / 5.0f;
        // At 820 k is 88 and row 89, the one for 825, is still read although its weight is 0. That
        // row must therefore stay in the table.
        out[nm - FIRST_NM] = static_cast<float>(f * cmf[k + 1][column] + (1.0f - f) * cmf[k][column]);
    }
}

}  // namespace

// Only the name is set here from the text; the colour, spectrum and nk values are looked up by
// setupFresnel.
Fresnel::Fresnel(const char* text) : name(newtext(text)) {}

// The record owns both pointers. The name is released as an array, the colour as the single object
// that setupFresnel allocates; either may be null.
Fresnel::~Fresnel()
{
    delete[] name;
    delete color;
}

namespace {

// Arrays and records the colour routines read or fill: a missing one is reported.
bool given(const void* p, const char* routine)
{
    // The routine's name goes into the message, and the caller still has to return by itself when
    // the answer is false.
    if (p == nullptr)
        error("%s: nothing to read or fill\n", routine);
    return p != nullptr;
}

// A colour that is not finite would make every colour derived from it NaN.
bool finiteColour(const XYZ* c, const char* routine)
{
    if (!given(c, routine))
        return false;
    // The members are copied into an array because allFinite takes a pointer and a count.
    const float v[3] = {c->X, c->Y, c->Z};
    if (!allFinite(v, 3)) {
        error("%s: a colour that is not finite is refused\n", routine);
        return false;
    }
    return true;
}

}  // namespace

// Unlike spectrumNamed, this reports an unknown name. On failure it returns 0 and leaves the array
// as it was.
int findspectrum(const char* name, float spectrum[SPECTRUM_SAMPLES])
{
    if (!given(spectrum, "findspectrum"))
        return 0;
    const NamedSpectrum* s = spectrumNamed(name);
    if (!s) {
        error("Spectrum not found: %s\n", name ? name : "");
        return 0;
    }
    sample(*s, spectrum);
    return 1;
}

// Returns 0 without an error message, since setupFresnel reports a name only after both tables
// have failed.
int findxy(const char* name, XYZ* out)
{
    if (debugOn(spectralTrace))
        printf("findxy: looking for %s\n", name ? name : "");
    const Chromaticity* c = chromaticityNamed(name);
    if (!c || !out)
        return 0;
    out->X = c->x;
    out->Y = c->y;
    // The three values add up to 1, so the result carries a chromaticity scaled to unit sum, not a
    // measured brightness.
    out->Z = 1.0f - c->x - c->y;
    return 1;
}

// Works entry by entry, so out may be the same array as a or b.
void spectrum_multiply(float out[SPECTRUM_SAMPLES], const float a[SPECTRUM_SAMPLES],
                       const float b[SPECTRUM_SAMPLES])
{
    if (!given(out, "spectrum_multiply") || !given(a, "spectrum_multiply") ||
        !given(b, "spectrum_multiply"))
        return;
    for (int i = 0; i < SPECTRUM_SAMPLES; ++i)
        out[i] = a[i] * b[i];
}

// The samples are 1 nm apart, so the plain sum serves as the integral without a step factor.
float spectrum_integrate(const float s[SPECTRUM_SAMPLES])
{
    if (!given(s, "spectrum_integrate"))
        return 0;
    float sum = 0.0f;
    for (int i = 0; i < SPECTRUM_SAMPLES; ++i)
        sum += s[i];
    return sum;
}

// Each component is the spectrum weighted by one matching function, divided by the integral of the
// y function. A constant spectrum of 1 therefore gives Y = 1, and a constant 0.5 gives Y = 0.5.
// When the input is refused, out is not written.
void spectrum_to_XYZ(XYZ* out, const float s[SPECTRUM_SAMPLES])
{
    if (!given(out, "spectrum_to_XYZ") || !given(s, "spectrum_to_XYZ"))
        return;
    if (!allFinite(s, SPECTRUM_SAMPLES)) {
        error("spectrum_to_XYZ: a spectrum that is not finite is refused\n");
        return;
    }
    float bar[3][SPECTRUM_SAMPLES];
    // Column 0 of cmf is the wavelength, hence c + 1.
    for (int c = 0; c < 3; ++c)
        matchingFunction(c + 1, bar[c]);
    float norm = spectrum_integrate(bar[1]);
    float product[SPECTRUM_SAMPLES];
    float sums[3];
    for (int c = 0; c < 3; ++c) {
        spectrum_multiply(product, s, bar[c]);
        sums[c] = spectrum_integrate(product);
    }
    out->X = sums[0] / norm;
    out->Y = sums[1] / norm;
    out->Z = sums[2] / norm;
}

// Dividing by the sum removes brightness: {2, 1, 1} and {4, 2, 2} both give x = 0.5 and y = 0.25.
void XYZ_to_xyz(xyz* out, const XYZ* in)
{
    if (!given(out, "XYZ_to_xyz") || !finiteColour(in, "XYZ_to_xyz"))
        return;
    float sum = in->X + in->Y + in->Z;
    // Black has no chromaticity, and dividing would give NaN, so out keeps its former content.
    if (sum == 0.0f)
        return;
    out->x = in->X / sum;
    out->y = in->Y / sum;
    // Rounding or odd input can push x + y above 1, which would make the implied z negative; x is
    // lowered until z is 0.
    if (out->x + out->y > 1.0f)
        out->x = 1.0f - out->y;
}

// Gives the chromaticity of one spectrum seen through another, for example a lamp on a metal; the
// order of the names does not matter. Both must be in spectra(), as names known only by
// chromaticity fail here.
int material(const char* first, const char* second, xyz* out)
{
    float a[SPECTRUM_SAMPLES], b[SPECTRUM_SAMPLES], product[SPECTRUM_SAMPLES];
    if (!given(out, "material") || !findspectrum(first, a) || !findspectrum(second, b))
        return 0;
    spectrum_multiply(product, a, b);
    XYZ colour;
    spectrum_to_XYZ(&colour, product);
    XYZ_to_xyz(out, &colour);
    return 1;
}

// Returns 0 and leaves nk untouched when the name is not one of the listed metals.
int find_nk(Fresnel* f)
{
    if (!f || !f->name)
        return 0;
    for (const Metal& metal : metals)
        if (std::strcmp(metal.name, f->name) == 0) {
            std::copy(metal.nk, metal.nk + 6, f->nk);
            return 1;
        }
    return 0;
}

// A name found in either table is a success and reports nothing; only a name found in neither
// is an error.
int setupFresnel(Fresnel* f)
{
    if (!f)
        return 0;
    // A record may be set up again, so the colour of an earlier call is released first.
    delete f->color;
    // If neither table knows the name, the record is left with this black colour, while its
    // spectrum and rgb keep what they held.
    f->color = new XYZ{0, 0, 0};
    if (const NamedSpectrum* s = spectrumNamed(f->name)) {
        sample(*s, f->spectrum);
        spectrum_to_XYZ(f->color, f->spectrum);
        // The result is ignored on purpose of the flow: "ruby", for one, has a spectrum but no nk
        // values, and that is still a success.
        find_nk(f);
    } else if (findxy(f->name, f->color)) {
        if (debugOn(spectralTrace))
            printf("couldn't find spectrum for %s, using xyz\n", f->name);
    } else {
        error("Spectrum not found: %s\n", f->name ? f->name : "");
        return 0;
    }
    XYZ_to_RGB(f->color, f->rgb);
    return 1;
}

// Converts to RGB and brings the result into 0 to 1 in two steps, first by scaling and then by
// mixing in white. On refused input it returns 0 and does not write rgb.
int XYZ_to_RGB(const XYZ* in, float rgb[3])
{
    if (!finiteColour(in, "XYZ_to_RGB") || !given(rgb, "XYZ_to_RGB"))
        return 0;
    float scaled[3] = {100.0f * in->X, 100.0f * in->Y, 100.0f * in->Z};
    float c[3];
    for (int row = 0; row < 3; ++row)
        c[row] = toRGB[row][0] * scaled[0] + toRGB[row][1] * scaled[1] + toRGB[row][2] * scaled[2];
    float lo = std::min({c[0], c[1], c[2]});
    float hi = std::max({c[0], c[1], c[2]});
    // The largest magnitude on either side counts, so a strongly negative channel also triggers
    // the scaling.
    float m = std::max(hi, -lo);
    // Dividing all channels by one number keeps their ratios. {2, 0.5, -1} becomes {1, 0.25,
    // -0.5}; colours already within the range are not brightened.
    if (m > 1.0f) {
        for (float& v : c)
            v /= m;
        // lo must follow the channels, because the next step uses it as their current minimum.
        lo /= m;
    }
    // A negative channel is a colour outside the display's range. This maps lo to 0 and leaves 1
    // at 1, so {1, 0.25, -0.5} becomes {1, 0.5, 0}.
    if (lo < 0.0f)
        for (float& v : c)
            v = 1.0f - (1.0f - v) / (1.0f - lo);
    std::copy(c, c + 3, rgb);
    return 1;
}

// The arguments have no effect: XYZ_to_RGB works from the constant toRGB table, so no call is
// needed before it.
int init_matrix(float, float, float, float, float, float, float, float) { return 1; }
