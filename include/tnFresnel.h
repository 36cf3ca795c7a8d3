#pragma once
// Spectral colour: named spectra sampled at every nanometre from 380 to 820, integrated against
// the CIE 1931 2-degree colour-matching functions into tristimulus values, chromaticities for
// names without a spectrum, a conversion into a displayable RGB colour, and the optical constants
// of a few metals. The "fresnel" field of an attribute block names a spectrum or chromaticity.

// A null array or record is an error: a routine answering a number answers 0, and nothing is
// written. A colour or spectrum that is not finite is refused the same way.

// Samples of a spectrum: 380, 381, ..., 820 nm.
constexpr int SPECTRUM_SAMPLES = 441;

// Tristimulus values.
struct XYZ {
    float X;
    float Y;
    float Z;
};

// Chromaticity coordinates.
struct xyz {
    float x;
    float y;
};

// The spectral setting of a material, filled from its name by setupFresnel; the material owns it.
struct Fresnel {
    Fresnel() = default;
    // A record holding a copy of the name.
    explicit Fresnel(const char* name);
    ~Fresnel();
    Fresnel(const Fresnel&) = delete;
    Fresnel& operator=(const Fresnel&) = delete;

    char* name = nullptr;  // heap copy (new[])
    float spectrum[SPECTRUM_SAMPLES] = {};
    XYZ* color = nullptr;  // made by setupFresnel
    float rgb[3] = {0, 0, 0};
    float nk[6] = {0, 0, 0, 0, 0, 0};  // a metal's n and k, as its table row gives them
};

// The named spectrum, sampled: 1; an unknown name is an error and writes nothing: 0.
int findspectrum(const char* name, float spectrum[SPECTRUM_SAMPLES]);
// The named chromaticity as x, y, 1 - x - y: 1; 0 and out untouched for an unknown name.
int findxy(const char* name, XYZ* out);
void spectrum_multiply(float out[SPECTRUM_SAMPLES], const float a[SPECTRUM_SAMPLES],
                       const float b[SPECTRUM_SAMPLES]);
float spectrum_integrate(const float s[SPECTRUM_SAMPLES]);
// Tristimulus values, normalised so that the equal-energy spectrum has Y = 1.
void spectrum_to_XYZ(XYZ* out, const float s[SPECTRUM_SAMPLES]);
// x = X / (X + Y + Z), y = Y / (X + Y + Z), x lowered to 1 - y when the two pass 1; a zero sum
// leaves out as it was.
void XYZ_to_xyz(xyz* out, const XYZ* in);
// The chromaticity of the product of two named spectra: 1; 0 when either is unknown.
int material(const char* first, const char* second, xyz* out);
// The named metal's optical constants into the record: 1; 0 for a name that is not a metal.
int find_nk(Fresnel* f);
// Fills the record from its name (spectrum, else chromaticity): colour, RGB and, for a metal, the
// constants. 0 for a name found in neither table (an error).
int setupFresnel(Fresnel* f);
// An RGB colour within 0..1 of the same hue: scaled down when a component passes 1, lifted when one
// is negative. 1; 0 for a colour that is not finite.
int XYZ_to_RGB(const XYZ* in, float rgb[3]);
// The conversion matrix is fixed; the eight numbers are taken and ignored. 1.
int init_matrix(float, float, float, float, float, float, float, float);
