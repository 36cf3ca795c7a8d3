/*
 * Plain functions over materials: they create, find and count them, read and set their colour, and
 * split an ambient and a diffuse colour into one base colour with two coefficients. The colour
 * calls report a null material through error and change nothing.
 */
#include "tnAttributeFunctions.h"

#include <algorithm>
#include <cmath>

#include "gVector.h"
#include "tnArguments.h"
#include "tnFiniteValues.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"

tnMaterialImp* NewAttribute(const char* name) { return tnMaterialImp::create(name, nullptr); }

int CountAttributes() { return tnMaterialImp::count(); }

void GetAttributeColor(tnMaterial* material, float rgb[3])
{
    if (!material) {
        error("GetAttributeColor: no attribute\n");
        return;
    }
    gVector c;
    material->getColor(c);
    if (rgb)
        std::copy(c.v, c.v + 3, rgb);
}

void SetAttributeColor(tnMaterial* material, float r, float g, float b)
{
    if (!material) {
        error("SetAttributeColor: no attribute\n");
        return;
    }
    material->setColor(gVector(r, g, b));
}

tnMaterialImp* FindAttribute(const char* name) { return tnMaterialImp::find(name, nullptr); }

// Looks for ka, kd and rgb with diffuse = kd * rgb and ambient close to ka * rgb. Diffuse (0.8,
// 0.4, 0) with ambient (0.2, 0.1, 0) has ratios 0.25, 0.25 and 0, giving kd 0.8, rgb (1, 0.5, 0)
// and ka 0.8 * 0.25 = 0.2.
int getambientdiffuse(float* ka, float* kd, float rgb[3], const float ambient[3],
                      const float diffuse[3])
{
    const char* call = "getambientdiffuse";
    if (!tnGiven(ka, call, "ka") || !tnGiven(kd, call, "kd") || !tnGiven(rgb, call, "colour") ||
        !tnGiven(ambient, call, "ambient") || !tnGiven(diffuse, call, "diffuse") ||
        !finiteValues(ambient, 3, call, "ambient") || !finiteValues(diffuse, 3, call, "diffuse"))
        return 0;
    *ka = 0.0f;
    float ratio[3] = {0, 0, 0};
    bool conflict = false;
    for (int i = 0; i < 3; ++i) {
        // Ambient light in a channel with no diffuse cannot come from scaling one shared colour.
        if (diffuse[i] != 0.0f)
            ratio[i] = ambient[i] / diffuse[i];
        else if (ambient[i] > 0.0f)
            conflict = true;
    }
    auto differ = [&ratio](int a, int b) {
        return ratio[a] > 0.0f && ratio[b] > 0.0f && std::fabs(ratio[a] - ratio[b]) >= 0.1f;
    };
    if (conflict || differ(0, 1) || differ(1, 2)) {
        *kd = 1.0f;
        *ka = 0.0f;
        // The fallback keeps the diffuse colour whole and drops the ambient; the outputs are set
        // although 0 is returned.
        std::copy(diffuse, diffuse + 3, rgb);
        return 0;
    }
    float m = std::max({diffuse[0], diffuse[1], diffuse[2]});
    for (int i = 0; i < 3; ++i)
        rgb[i] = m > 0.0f ? diffuse[i] / m : 0.0f;
    *kd = m;
    // The first positive ratio stands for all channels; with none, ka stays 0.
    for (float r : ratio)
        if (r > 0.0f) {
            *ka = m * r;
            break;
        }
    return 1;
}
