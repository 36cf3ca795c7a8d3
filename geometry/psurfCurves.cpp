// Evaluation of a surface's curves (Bezier) and patches (ruled, surface of revolution, Coons,
// Bezier, tube) from the coordinates of their control nodes.
#include <cmath>

#include "psurf.h"
#include "psurfSides.h"
#include "tnArguments.h"
#include "tnMatrix.h"
#include "tnMessages.h"

using psurfside::inRange;

namespace {

constexpr float TWO_PI = 6.2831853f;

// Curve c exists and every control point names a node. Patches were checked when they were made;
// these tests keep a wrong index from reading outside the surface all the same.
bool validCurve(const tnPsurf* s, int c)
{
    if (s == nullptr || s->curves == nullptr || s->nodes == nullptr || !inRange(c, s->ncurves))
        return false;
    const Pscurve& curve = s->curves[c];
    if (curve.npoints < 1 || curve.points == nullptr)
        return false;
    for (int k = 0; k < curve.npoints; k++)
        if (!inRange(curve.points[k], s->nnodes))
            return false;
    return true;
}

// Patch p when it holds at least `used` curves (all of them for 0) and those are whole.
const Pspatch* patchOf(const tnPsurf* s, short p, int used)
{
    if (s == nullptr || s->patches == nullptr || !inRange(p, s->npatches))
        return nullptr;
    const Pspatch& patch = s->patches[p];
    int count = used > 0 ? used : patch.ncurves;
    if (patch.curves == nullptr || patch.ncurves < count || count < 1)
        return nullptr;
    for (int k = 0; k < count; k++)
        if (!validCurve(s, patch.curves[k]))
            return nullptr;
    return &patch;
}

const float* controlPoint(const tnPsurf* s, int c, int i)
{
    return s->nodes[s->curves[c].points[i]];
}

// out = sum over the control points of weight(i) P(i), for a curve of degree npoints - 1.
template <class Weight>
void blend(const tnPsurf* s, int c, Weight weight, float* out)
{
    int n = s->curves[c].npoints;
    out[0] = out[1] = out[2] = 0;
    for (int i = 0; i < n; i++) {
        float w = static_cast<float>(weight(n - 1, i));
        const float* p = controlPoint(s, c, i);
        for (int k = 0; k < 3; k++)
            out[k] += w * p[k];
    }
}

void combine(float* out, float a, const float* p, float b, const float* q)
{
    for (int k = 0; k < 3; k++)
        out[k] = a * p[k] + b * q[k];
}

// A power whose integer coefficient is zero is left out: a zero base never meets a negative power.
double term(double coefficient, double t, double i, double j)
{
    return coefficient == 0 ? 0 : coefficient * std::pow(t, i) * std::pow(1 - t, j);
}

}  // namespace

float factorial(float x)
{
    float product = 1;
    // Beyond the float range the product stays infinite: stop there (x - 1 may equal x by then).
    for (; x > 1 && std::isfinite(product); x -= 1)
        product *= x;
    return product;
}

float choose(float a, float b)
{
    if (b == 0 || b == a)
        return 1;
    if (b == 1 || b == a - 1)
        return a;
    if (a < b)
        return 0;
    double x = a;
    if (b == 2 || b == a - 2)
        return static_cast<float>(x * (x - 1) / 2);
    if (b == 3 || b == a - 3)
        return static_cast<float>(x * (x - 1) * (x - 2) / 6);
    if (b == 4 || b == a - 4)
        return static_cast<float>(x * (x - 1) * (x - 2) * (x - 3) / 24);
    if (b == 5 || b == a - 5)
        return static_cast<float>(x * (x - 1) * (x - 2) * (x - 3) * (x - 4) / 120);
    return factorial(a) / (factorial(a - b) * factorial(b));
}

float bernstein(int n, int i, float x)
{
    float b = choose(static_cast<float>(n), static_cast<float>(i));
    for (int k = 0; k < i; k++)
        b *= x;
    for (int k = 0; k < n - i; k++)
        b *= 1 - x;
    return b;
}

double dbernstein(double n, double i, double t)
{
    double binomial = choose(static_cast<float>(n), static_cast<float>(i));
    return binomial * (term(i, t, i - 1, n - i) - term(n - i, t, i, n - i - 1));
}

double ddbernstein(double n, double i, double t)
{
    double binomial = choose(static_cast<float>(n), static_cast<float>(i));
    return binomial * (term(i * (i - 1), t, i - 2, n - i) - term(2 * i * (n - i), t, i - 1, n - i - 1) +
                       term((n - i) * (n - i - 1), t, i, n - i - 2));
}

int evalbeziercurve(tnPsurf* s, int c, float t, float* point)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (!validCurve(s, c))
        return 0;
    blend(s, c, [t](int n, int i) { return bernstein(n, i, t); }, point);
    return 1;
}

namespace {

// The unit first (order 1) or second (order 2) derivative of the curve at t.
int unitDerivative(tnPsurf* s, int c, float t, int order, float* out)
{
    if (!validCurve(s, c))
        return 0;
    auto weight = [t, order](int n, int i) {
        return order == 1 ? dbernstein(n, i, t) : ddbernstein(n, i, t);
    };
    blend(s, c, weight, out);
    unitize(out);
    return 1;
}

}  // namespace

int evalbeziercurve_tangent(tnPsurf* s, int c, float t, float* tangent)
{
    return tnGiven(s, __func__, "surface") ? unitDerivative(s, c, t, 1, tangent) : 0;
}

int evalbeziercurve_normal(tnPsurf* s, int c, float t, float* normal)
{
    return tnGiven(s, __func__, "surface") ? unitDerivative(s, c, t, 2, normal) : 0;
}

int evalpsurfcurve(tnPsurf* s, int c, float t, float* point)
{
    if (s == nullptr || s->curves == nullptr || !inRange(c, s->ncurves))
        return 0;
    switch (s->curves[c].type) {
    case 0:
        return evalbeziercurve(s, c, t, point);
    case 1:
        error("cubic splines not yet implemented\n");
        return 0;
    case 2:
        error("B-splines not yet implemented\n");
        return 0;
    default:
        return 0;
    }
}

// Chords over steps of 0.004 and 0.008, taken backwards near the end of the curve; the normal is
// the cross product of an earlier chord with a later one, so it keeps its sense along the curve.
int approxbeziercurve_tan_norm(tnPsurf* s, int c, float t, float* tangent, float* normal)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    constexpr float h1 = 0.004f, h2 = 0.008f;
    float y0[3], y1[3], y2[3], chord[3];
    bool nearEnd1 = t + h1 > 1, nearEnd2 = t + h2 > 1;
    if (!evalbeziercurve(s, c, t, y0))
        return 0;
    evalbeziercurve(s, c, nearEnd1 ? t - h1 : t + h1, y1);
    if (nearEnd1)
        vecsub(tangent, y0, y1);
    else
        vecsub(tangent, y1, y0);
    unitize(tangent);
    evalbeziercurve(s, c, nearEnd2 ? t - h2 : t + h2, y2);
    if (nearEnd1) {
        vecsub(chord, y1, y2);
        crossproduct(normal, chord, tangent);
    } else if (nearEnd2) {
        vecsub(chord, y0, y2);
        crossproduct(normal, chord, tangent);
    } else {
        vecsub(chord, y2, y1);
        crossproduct(normal, tangent, chord);
    }
    unitize(normal);
    return 1;
}

int evalruledsurface(tnPsurf* s, short p, float u, float v, float* point)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    const Pspatch* patch = patchOf(s, p, 2);
    float p0[3], p1[3];
    if (patch == nullptr || !evalpsurfcurve(s, patch->curves[0], u, p0) ||
        !evalpsurfcurve(s, patch->curves[1], u, p1))
        return 0;
    combine(point, 1 - v, p0, v, p1);
    return 1;
}

int evalsurfrev(tnPsurf* s, short p, float u, float v, int unit, float* direction, float* point)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    const Pspatch* patch = patchOf(s, p, 1);
    float q[3];
    if (patch == nullptr || !evalbeziercurve(s, patch->curves[0], v, q))
        return 0;
    float w[3], axial[3], radial[3], side[3];
    vecsub(w, q, patch->origin);
    vecscalarmult(axial, patch->axis, dotproduct(w, patch->axis));
    vecsub(radial, w, axial);
    crossproduct(side, radial, patch->axis);
    float theta = TWO_PI * u;
    combine(direction, std::cos(theta), radial, std::sin(theta), side);
    for (int k = 0; k < 3; k++)
        point[k] = axial[k] + direction[k] + patch->origin[k];
    if (unit)
        unitize(direction);
    return 1;
}

int evalcoonspatch(tnPsurf* s, short p, float u, float v, float* point)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    const Pspatch* patch = patchOf(s, p, 4);
    if (patch == nullptr)
        return 0;
    const int* c = patch->curves;
    const float* k00 = controlPoint(s, c[0], 0);
    const float* k10 = controlPoint(s, c[1], 0);
    const float* k01 = controlPoint(s, c[3], 0);
    const float* k11 = controlPoint(s, c[1], s->curves[c[1]].npoints - 1);
    float e0[3], e1[3], f0[3], f1[3];
    evalbeziercurve(s, c[0], v, e0);
    evalbeziercurve(s, c[1], v, e1);
    evalbeziercurve(s, c[2], u, f0);
    evalbeziercurve(s, c[3], u, f1);
    for (int k = 0; k < 3; k++)
        point[k] = (1 - u) * e0[k] + u * e1[k] + (1 - v) * f0[k] + v * f1[k] -
                   (1 - u) * (1 - v) * k00[k] - u * (1 - v) * k10[k] - (1 - u) * v * k01[k] -
                   u * v * k11[k];
    return 1;
}

// Net point P(i, j) is control point i of the patch's curve j; every curve has as many control
// points as the first.
int evalbezierpatch(tnPsurf* s, short p, float u, float v, int withNormal, float* normal,
                    float* point)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    const Pspatch* patch = patchOf(s, p, 0);
    if (patch == nullptr)
        return 0;
    int rows = s->curves[patch->curves[0]].npoints;
    int columns = patch->ncurves;
    for (int j = 0; j < columns; j++)
        if (s->curves[patch->curves[j]].npoints != rows)
            return 0;
    int m = rows - 1, k = columns - 1;
    float su[3] = {0, 0, 0}, sv[3] = {0, 0, 0};
    point[0] = point[1] = point[2] = 0;
    for (int i = 0; i <= m; i++)
        for (int j = 0; j <= k; j++) {
            const float* net = controlPoint(s, patch->curves[j], i);
            float bu = bernstein(m, i, u), bv = bernstein(k, j, v);
            float du = withNormal ? static_cast<float>(dbernstein(m, i, u)) : 0;
            float dv = withNormal ? static_cast<float>(dbernstein(k, j, v)) : 0;
            for (int x = 0; x < 3; x++) {
                point[x] += bu * bv * net[x];
                su[x] += du * bv * net[x];
                sv[x] += bu * dv * net[x];
            }
        }
    if (withNormal) {
        crossproduct(normal, su, sv);
        unitize(normal);
    }
    return 1;
}

// The radii run from start to end of the curve: along the normal from origin[0] to origin[1],
// along the binormal from axis[0] to axis[1].
int evalpsurftube(tnPsurf* s, short p, float u, float v, int unit, float* direction, float* point)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    const Pspatch* patch = patchOf(s, p, 1);
    int c = patch ? patch->curves[0] : -1;
    float t[3], n[3], centre[3];
    if (patch == nullptr || !approxbeziercurve_tan_norm(s, c, v, t, n) ||
        !evalbeziercurve(s, c, v, centre))
        return 0;
    float binormal[3];
    crossproduct(binormal, n, t);
    float theta = TWO_PI * u;
    float alongNormal = (1 - v) * patch->origin[0] + v * patch->origin[1];
    float alongBinormal = (1 - v) * patch->axis[0] + v * patch->axis[1];
    combine(direction, std::cos(theta) * alongNormal, n, std::sin(theta) * alongBinormal, binormal);
    vecadd(point, centre, direction);
    if (unit)
        unitize(direction);
    return 1;
}
