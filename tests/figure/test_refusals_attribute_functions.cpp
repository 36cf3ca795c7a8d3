// The flat material calls with null materials, results and inputs; each row in a child.
#include <gtest/gtest.h>

#include <cmath>

#include "support/RefusalRows.h"
#include "support/StartUp.h"
#include "tnAttributeFunctions.h"
#include "tnMaterialImp.h"

namespace {

// Feeds the flat colour and ambient/diffuse calls null pointers and non-finite numbers, and checks
// that each call comes back without spoiling stored or returned values. One material made before
// the rows is shared by them. Rows of the form "call, true" discard the call's result and pass
// once the call returns, while the other rows compare a zero return or read the colour back.
TEST(AttributeFunctionRefusals, NullMaterialsAndInputsAreRefusedANullColourSkipped)
{
    const auto quiet = refusal::Says::Nothing;
    startUp();
    tnMaterialImp* red = NewAttribute("red");
    ASSERT_NE(nullptr, red);
    float rgb[3] = {0, 0, 0}, ka = 0, kd = 0;
    const float c[3] = {0.2f, 0.4f, 0.6f};
    refusal::run({
        {"GetAttributeColor null result", [&] { return GetAttributeColor(red, nullptr), true; },
         quiet},
        {"GetAttributeColor null material", [&] { return GetAttributeColor(nullptr, rgb), true; }},
        {"SetAttributeColor null material",
         [&] { return SetAttributeColor(nullptr, 1, 0, 0), true; }},
        {"getambientdiffuse null ka",
         [&] { return getambientdiffuse(nullptr, &kd, rgb, c, c) == 0; }},
        {"getambientdiffuse null colour",
         [&] { return getambientdiffuse(&ka, &kd, nullptr, c, c) == 0; }},
        {"getambientdiffuse null ambient",
         [&] { return getambientdiffuse(&ka, &kd, rgb, nullptr, c) == 0; }},
        {"getambientdiffuse null diffuse",
         [&] { return getambientdiffuse(&ka, &kd, rgb, c, nullptr) == 0; }},
        {"SetAttributeColor NaN",
         [&] {
             // A good colour goes in first, so the read-back shows whether the NaN call changed
             // anything. The three values are exact in binary, so == is reliable. A partial write
             // would leave blue at 0 instead of 0.125.
             SetAttributeColor(red, 0.5f, 0.25f, 0.125f);
             SetAttributeColor(red, 0.5f, std::nanf(""), 0);
             GetAttributeColor(red, rgb);
             return rgb[0] == 0.5f && rgb[1] == 0.25f && rgb[2] == 0.125f;
         }},
        {"SetAttributeColor inf",
         [&] {
             SetAttributeColor(red, 0.5f, 0.25f, 0.125f);
             SetAttributeColor(red, HUGE_VALF, 0, 0);
             GetAttributeColor(red, rgb);
             return rgb[0] == 0.5f && rgb[1] == 0.25f && rgb[2] == 0.125f;
         }},
        {"getambientdiffuse NaN ambient",
         [&] {
             // Only the middle component is bad. ka starts at 0, so it stays finite unless the
             // call stores a result computed from the NaN.
             const float bad[3] = {0.2f, std::nanf(""), 0.6f};
             return getambientdiffuse(&ka, &kd, rgb, bad, c) == 0 && std::isfinite(ka);
         }},
        {"getambientdiffuse inf diffuse",
         [&] {
             const float bad[3] = {0.2f, 0.4f, HUGE_VALF};
             return getambientdiffuse(&ka, &kd, rgb, c, bad) == 0 && std::isfinite(kd);
         }},
    });
}

} // namespace
