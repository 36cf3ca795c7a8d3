// Whole-surface measures and the per-attribute materials.
#include <cmath>

#include "psurf.h"
#include "tnMaterialImp.h"
#include "tnMatrix.h"

// A surface that no segment gave materials gets one default scene material per attribute number;
// the table then stays the surface's until a segment takes it over.
tnMaterial** getpsurfattributes(tnPsurf* s)
{
    if (s == nullptr || s->attributes != nullptr || s->nattributes < 1)
        return s ? s->attributes : nullptr;
    s->attributes = psurfalloc<tnMaterial*>(s->nattributes);
    for (int i = 0; s->attributes != nullptr && i < s->nattributes; i++)
        s->attributes[i] = tnMaterialImp::create(nullptr, nullptr);
    return s->attributes;
}

float triarea(const float* p, const float* q, const float* r)
{
    float a[3], b[3], c[3];
    vecsub(a, q, p);
    vecsub(b, r, p);
    crossproduct(c, a, b);
    return std::sqrt(dotproduct(c, c));
}

// A fan from the first vertex: exact for convex faces.
float facearea(tnPsurf* s, int f)
{
    if (getpsurffields(s, 0x801) != 0 || f < 0 || f >= s->nfaces)
        return 0;
    const int* v = s->facenodes[f];
    int n = s->nfacenodes[f];
    for (int k = 0; k < n; k++)
        if (v[k] < 0 || v[k] >= s->nnodes)
            return 0;
    float sum = 0;
    for (int i = 1; i + 1 < n; i++)
        sum += triarea(s->nodes[v[0]], s->nodes[v[i]], s->nodes[v[i + 1]]);
    return sum / 2;
}
