// The figure folder's small helpers called with what they cannot use: display flags and the global
// record's installation calls, the spectral colour functions, the texture projection and the node
// coordinate files. Each row runs in a child.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "gMatrix.h"
#include "support/PsurfBuilders.h"
#include "support/RefusalRows.h"
#include "support/ScratchDir.h"
#include "support/StartUp.h"
#include "tnDeferredDestruction.h"
#include "tnDisplayFlags.h"
#include "tnFinite.h"
#include "tnFresnel.h"
#include "tnGlobal.h"
#include "tnNodeFiles.h"
#include "tnPsurf.h"
#include "tnTexCoords.h"

namespace {

using refusal::Says;

// SetUp calls startUp() ahead of any test body, so it comes before the first figure call a row
// makes. A row is a name, a lambda whose bool decides it and, for some rows, Says::Nothing. The
// lambdas capture locals by reference, but a row works in its own child, so what it changes does
// not reach the rows after it.
class FigurePartRefusals : public ::testing::Test {
protected:
    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    void SetUp() override { startUp(); }
};

// Display flags ignore a type they do not have; the installation calls refuse what names nothing;
// the guard of deferred destruction takes no figure as one that is not going.
TEST_F(FigurePartRefusals, DisplayFlagsGlobalAndDeferredDestruction)
{
    tnDisplayFlagsImp flags;
    // Holds the starting values of the nine types 0 to 8: type 0 reads 1, type 4 reads 2 and the
    // rest read 0. A changed default or a new type means changing this table. The rows below try
    // to store 7, which is none of these values, so a write that landed on a real type would show.
    auto untouched = [&] {
        for (int type = 0; type <= 8; type++)
            if (flags.get(static_cast<tnDisplayFlags::e_displayType>(type)) !=
                (type == 0 ? 1 : type == 4 ? 2 : 0))
                return false;
        return true;
    };
    // All three slots start null, so the count -1 row can tell from paths[0] that nothing was
    // written to the list.
    char* paths[3] = {};
    // Where a row reads "call, check", the comma operator runs the call first, drops its result
    // and lets the check alone decide. Type 9 is the first number past the last type and -1 the
    // one just below the first, so the two set rows try both edges.
    refusal::run({
        {"DisplayFlags set type 9",
         [&] { return flags.set(static_cast<tnDisplayFlags::e_displayType>(9), 7), untouched(); },
         Says::Nothing},
        {"DisplayFlags set type -1",
         [&] { return flags.set(static_cast<tnDisplayFlags::e_displayType>(-1), 7), untouched(); },
         Says::Nothing},
        {"DisplayFlags get type 1000",
         [&] { return flags.get(static_cast<tnDisplayFlags::e_displayType>(1000)) == 0; },
         Says::Nothing},
        {"addInstalledFile null", [] { return tnGlobal::addInstalledFile(nullptr) == 0; },
         Says::Nothing},
        {"removeInstalledFile null", [] { return tnGlobal::removeInstalledFile(nullptr) == 0; },
         Says::Nothing},
        {"getInstalledFiles null list",
         [] { return tnGlobal::getInstalledFiles(nullptr, 3) == 0; }},
        {"getInstalledFiles count -1",
         [&] { return tnGlobal::getInstalledFiles(paths, -1) == 0 && paths[0] == nullptr; }},
        {"destroyFigure null", [] { return tnDeferredDestruction::destroyFigure(nullptr), true; },
         Says::Nothing},
        {"destroyFigure null guarded",
         [] {
             tnDeferredDestruction guard;
             tnDeferredDestruction::destroyFigure(nullptr);
             // The return value is worked out before guard is destroyed, so anyGoing() is asked
             // while the guard still stands. A null figure that had been put on the list would be
             // seen here.
             return !tnDeferredDestruction::anyGoing();
         },
         Says::Nothing},
        {"isGoing null", [] { return !tnDeferredDestruction::isGoing(nullptr); }, Says::Nothing},
        {"standing null", [] { return tnDeferredDestruction::standing(nullptr) == nullptr; },
         Says::Nothing},
    });
}

// Names that are no spectrum, missing records and colours that are not finite.
TEST_F(FigurePartRefusals, Fresnel)
{
    // All samples start at zero, and a later row writes index 200, so SPECTRUM_SAMPLES has to stay
    // above 200.
    float spectrum[SPECTRUM_SAMPLES] = {};
    // Quarters and halves are exact in binary and the three values differ, so rgbKept can compare
    // with == and would also notice swapped components.
    float rgb[3] = {0.25f, 0.5f, 0.75f};
    XYZ colour{0.3f, 0.3f, 0.3f};
    xyz chroma{0.125f, 0.25f};
    auto rgbKept = [&] { return rgb[0] == 0.25f && rgb[1] == 0.5f && rgb[2] == 0.75f; };
    auto chromaKept = [&] { return chroma.x == 0.125f && chroma.y == 0.25f; };
    // Argument order differs between these functions: XYZ_to_RGB takes the source first, while
    // XYZ_to_xyz and spectrum_to_XYZ take the result first. Check which pointer is the null one
    // before copying a row.
    refusal::run({
        {"findspectrum null name", [&] { return findspectrum(nullptr, spectrum) == 0; }},
        {"findspectrum unknown", [&] { return findspectrum("no such light", spectrum) == 0; }},
        {"findspectrum null result", [] { return findspectrum("gold", nullptr) == 0; }},
        {"findxy null", [&] { return findxy(nullptr, &colour) == 0; }, Says::Nothing},
        {"findxy null result", [] { return findxy("gold", nullptr) == 0; }, Says::Nothing},
        {"material unknown", [&] { return material("gold", "no such", &chroma) == 0; }},
        {"material null result", [] { return material("gold", "gold", nullptr) == 0; }},
        {"find_nk null", [] { return find_nk(nullptr) == 0; }, Says::Nothing},
        {"setupFresnel null", [] { return setupFresnel(nullptr) == 0; }, Says::Nothing},
        {"setupFresnel no name",
         [] {
             // The row sets no field of the record, so setupFresnel gets it just as the default
             // constructor leaves it.
             Fresnel f;
             return setupFresnel(&f) == 0;
         }},
        {"XYZ_to_RGB null colour", [&] { return XYZ_to_RGB(nullptr, rgb) == 0 && rgbKept(); }},
        {"XYZ_to_RGB null result", [&] { return XYZ_to_RGB(&colour, nullptr) == 0; }},
        {"XYZ_to_RGB NaN",
         [&] {
             // Just one component is bad, and the rows move it about: Y here, X in the next row,
             // then Z and Y for XYZ_to_xyz. A test of a single component would let some of them
             // through.
             XYZ bad{0.3f, kNaN, 0.3f};
             return XYZ_to_RGB(&bad, rgb) == 0 && rgbKept();
         }},
        {"XYZ_to_RGB inf",
         [&] {
             XYZ bad{kInf, 0.3f, 0.3f};
             return XYZ_to_RGB(&bad, rgb) == 0 && rgbKept();
         }},
        {"XYZ_to_xyz null", [&] { return XYZ_to_xyz(nullptr, &colour), true; }},
        {"XYZ_to_xyz NaN",
         [&] {
             XYZ bad{0.3f, 0.3f, kNaN};
             return XYZ_to_xyz(&chroma, &bad), chromaKept();
         }},
        {"XYZ_to_xyz inf",
         [&] {
             XYZ bad{0.3f, -kInf, 0.3f};
             return XYZ_to_xyz(&chroma, &bad), chromaKept();
         }},
        {"spectrum_to_XYZ NaN",
         [&] {
             // One NaN among zeros is enough, since a sum that takes it in becomes NaN. The row
             // then asks that X, Y and Z all still hold 0.3, so a result written in part fails as
             // well.
             spectrum[200] = kNaN;
             spectrum_to_XYZ(&colour, spectrum);
             return colour.X == 0.3f && colour.Y == 0.3f && colour.Z == 0.3f;
         }},
        {"spectrum_to_XYZ null", [&] { return spectrum_to_XYZ(nullptr, spectrum), true; }},
        {"spectrum_multiply null",
         [&] { return spectrum_multiply(spectrum, nullptr, spectrum), true; }},
        {"spectrum_integrate null", [] { return spectrum_integrate(nullptr) == 0; }},
    });
}

// The projection's arrays and frame, missing or not finite: 0 and the result untouched.
TEST_F(FigurePartRefusals, TexCoordsAndNodeFiles)
{
    gMatrix frame;
    frame.m[3][2] = -5;
    // The 7s in out and st are markers that outKept and stKept look for. The point p and, on the
    // next line, the unit square with its centre pt are ordinary input, so a row goes wrong only
    // in the argument it replaces.
    float out[2] = {7, 7}, p[3] = {0.5f, 0.5f, 0}, st[2] = {7, 7};
    float q[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, pt[2] = {0.5f, 0.5f};
    auto outKept = [&] { return out[0] == 7 && out[1] == 7; };
    auto stKept = [&] { return st[0] == 7 && st[1] == 7; };
    PsurfPtr cube = unitCube();
    // The x of node 1 stands for the whole surface in the two file rows. In both files it comes
    // before the bad number, so a reader that stored values as it went would already have written
    // the file's 0 over it.
    const float before = cube->nodes[1][0];
    ScratchDir dir;
    std::string text;
    // The text has one line per node, so the node count is right and only the nan in the fourth
    // line is wrong.
    for (int n = 0; n < cube->nnodes; n++)
        text += n == 3 ? "1 nan 0\n" : "0 0 0\n";
    std::string apn = dir.write("cube.apn", text);
    // A node takes 12 bytes, three 4-byte floats, and zero bytes read as 0.0. Node 1 therefore
    // starts at byte 12, and the infinity copied to byte 16 becomes its y, right after the x that
    // the row checks.
    std::string bytes(static_cast<size_t>(cube->nnodes) * 12, '\0');
    const float inf = kInf;
    std::memcpy(&bytes[16], &inf, 4);
    std::string bpn = dir.write("cube.bpn", bytes);
    refusal::run({
        {"projectit null frame", [&] { return projectit(out, p, nullptr) == 0 && outKept(); }},
        {"projectit null point", [&] { return projectit(out, nullptr, &frame) == 0 && outKept(); }},
        {"projectit null result", [&] { return projectit(nullptr, p, &frame) == 0; }},
        {"projectit NaN point",
         [&] {
             float bad[3] = {0, kNaN, 0};
             return projectit(out, bad, &frame) == 0 && outKept();
         }},
        {"projectit inf frame",
         [&] {
             // The row spoils a copy, so the frame the other rows use stays as it was set up.
             gMatrix bad = frame;
             bad.m[2][2] = kInf;
             return projectit(out, p, &bad) == 0 && outKept();
         }},
        {"bilinearinterp null quadrilateral",
         [&] { return bilinearinterp(&st[0], &st[1], pt, nullptr) == 0 && stKept(); }},
        {"bilinearinterp null result", [&] { return bilinearinterp(nullptr, &st[1], pt, q) == 0; }},
        {"bilinearinterp NaN point",
         [&] {
             float bad[2] = {kNaN, 0.5f};
             return bilinearinterp(&st[0], &st[1], bad, q) == 0 && stKept();
         }},
        {"bilinearinterp inf corner",
         [&] {
             // Only the x of the second corner is infinite, and the point is good, so all four
             // corners have to be looked at and not just the first.
             float bad[4][2] = {{0, 0}, {kInf, 0}, {1, 1}, {0, 1}};
             return bilinearinterp(&st[0], &st[1], pt, bad) == 0 && stKept();
         }},
        {"pmat null label", [] {
             float m[4][4] = {};
             // There is no result to compare, so this row passes if pmat comes back at all.
             return pmat(m, nullptr), true;
         }, Says::Nothing},
        {"read_apn null surface", [&] { return read_apn(nullptr, &apn[0]) == 0; }, Says::Nothing},
        {"read_apn null path", [&] { return read_apn(cube.get(), nullptr) == 0; }, Says::Nothing},
        {"read_bpn null surface", [&] { return read_bpn(nullptr, &bpn[0]) == 0; }, Says::Nothing},
        {"read_apn NaN coordinate",
         [&] {
             return read_apn(cube.get(), const_cast<char*>(apn.c_str())) == 0 &&
                    cube->nodes[1][0] == before;
         }},
        {"read_bpn inf coordinate",
         [&] {
             return read_bpn(cube.get(), const_cast<char*>(bpn.c_str())) == 0 &&
                    cube->nodes[1][0] == before;
         }},
    });
}

}  // namespace
