// Mass properties of closed polygon surfaces. Every face is fanned into triangles; each triangle
// and one fixed apex node (the first node of the first face) span a pyramid whose signed volume,
// first moment and second moments are summed about the apex, then moved to the centre of mass and
// to the origin.
#include "tnPsurfInertia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Dstruct.h"
#include "psurf.h"
#include "tnMessages.h"
#include "tnPsurf.h"

namespace {

struct Vec {
    double v[3];
    double operator[](int i) const { return v[i]; }
    double& operator[](int i) { return v[i]; }
};

Vec sub(const Vec& a, const Vec& b) { return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b)
{
    return {{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
}
Vec widen(const float p[3]) { return {{p[0], p[1], p[2]}}; }

bool tracing() { return debugOn(dbg::inertia); }

// Pyramids flatter than this fall out, those on faces through the apex among them.
constexpr double MIN_PYRAMID = 1e-9;

// The sums about the apex: signed volume, first moment, and the second-moment integrals (of
// x_j^2 + x_k^2 on the diagonal, of x_i*x_j off it) taken with unsigned volumes.
struct Sums {
    Vec apex{};
    double volume = 0;
    Vec first{};
    double second[3][3] = {};
};

// The integrals of (x_j^2 + x_k^2) and of x_i*x_j over the tetrahedron spanned by the three edge
// vectors from its apex; *centroid relative to the apex.
void tetrahedron(const Vec e[3], Vec* centroid, double second[3][3])
{
    double gram[3][3];
    for (int k = 0; k < 3; k++)
        for (int l = 0; l < 3; l++)
            gram[k][l] = dot(e[k], e[l]);
    double det = gram[0][0] * (gram[1][1] * gram[2][2] - gram[1][2] * gram[2][1]) -
                 gram[0][1] * (gram[1][0] * gram[2][2] - gram[1][2] * gram[2][0]) +
                 gram[0][2] * (gram[1][0] * gram[2][1] - gram[1][1] * gram[2][0]);
    double d = std::sqrt(std::fabs(det));
    if (tracing())
        std::printf("Det(gsub): %g root of Det(gsub) is %g\n", det, d);
    *centroid = Vec{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            second[i][j] = 0;
    if (d == 0)
        return;
    Vec n = cross(sub(e[1], e[0]), sub(e[2], e[0]));
    double offset = -dot(n, e[0]);
    double r = -offset / dot(n, e[0]);
    double s = -offset / dot(n, e[1]);
    double t = -offset / dot(n, e[2]);
    if (tracing())
        std::printf("r,s and t %f %f %f\n", r, s, t);
    double w = d * r * s * t / 6;
    for (int i = 0; i < 3; i++) {
        (*centroid)[i] =
            d * (e[0][i] * r * r * s * t + e[1][i] * r * s * s * t + e[2][i] * r * s * t * t) / 24 /
            w;
        if (tracing())
            std::printf("%d coord of centroid is: %f\n", i, (*centroid)[i]);
    }
    // Weights of the coefficient pairs (1,1) (2,2) (3,3) (1,2) (1,3) (2,3).
    const double weight[6] = {r * r * r * s * t, r * s * s * s * t, r * s * t * t * t,
                              r * r * s * s * t, r * r * s * t * t, r * s * s * t * t};
    const int pair[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            int a = (i + 1) % 3;
            int b = (i + 2) % 3;
            double sum = 0;
            for (int p = 0; p < 6; p++) {
                const Vec& em = e[pair[p][0]];
                const Vec& en = e[pair[p][1]];
                double coefficient;
                if (i == j)
                    coefficient = 2 * (em[a] * en[a] + em[b] * en[b]);
                else if (p < 3)
                    coefficient = 2 * em[i] * em[j];
                else
                    coefficient = em[i] * en[j] + en[i] * em[j];
                sum += coefficient * weight[p];
            }
            second[i][j] = d * sum / 120;
        }
}

// The pyramid of the apex and the triangle p1 p2 p3 joins the sums unless it is too flat.
double addPyramid(Sums& sums, const Vec& p1, const Vec& p2, const Vec& p3)
{
    const Vec e[3] = {sub(p1, sums.apex), sub(p2, sums.apex), sub(p3, sums.apex)};
    double v = dot(cross(e[0], e[1]), e[2]) / 6;
    if (tracing())
        std::printf("Volume by Pyramid: %f\n", v);
    if (!(std::fabs(v) > MIN_PYRAMID))
        return 0;
    Vec centroid;
    double second[3][3];
    tetrahedron(e, &centroid, second);
    sums.volume += v;
    for (int i = 0; i < 3; i++) {
        sums.first[i] += v * centroid[i];
        for (int j = 0; j < 3; j++)
            sums.second[i][j] += second[i][j];
    }
    return v;
}

bool validNode(const tnPsurf* psurf, int node) { return node >= 0 && node < psurf->nnodes; }

// The apex is the first node of the first face; false when no face has a node.
bool sumSurface(const tnPsurf* psurf, const float (*nodes)[3], Sums& sums)
{
    if (psurf->nfaces < 1 || psurf->nfacenodes[0] < 1 || !validNode(psurf, psurf->facenodes[0][0]))
        return false;
    sums.apex = widen(nodes[psurf->facenodes[0][0]]);
    for (int f = 0; f < psurf->nfaces; f++) {
        const int* vertices = psurf->facenodes[f];
        for (int j = 0; j + 2 < psurf->nfacenodes[f]; j++) {
            int a = vertices[0], b = vertices[j + 1], c = vertices[j + 2];
            if (tracing())
                std::printf("triangle %d %d %d\n", a, b, c);
            if (validNode(psurf, a) && validNode(psurf, b) && validNode(psurf, c))
                addPyramid(sums, widen(nodes[a]), widen(nodes[b]), widen(nodes[c]));
        }
    }
    return true;
}

void zeroOutputs(double* volume, double* mass, double centre[3], double inertia[3][3])
{
    if (volume)
        *volume = 0;
    *mass = 0;
    for (int i = 0; i < 3; i++) {
        centre[i] = 0;
        for (int j = 0; j < 3; j++)
            inertia[i][j] = 0;
    }
}

// The centre, and the second moments moved to the centre of mass and then to the origin.
void finish(const Sums& sums, double density, double mass, double centre[3],
            double inertia[3][3])
{
    const double volume = sums.volume;
    const Vec& s = sums.first;
    for (int i = 0; i < 3; i++)
        centre[i] = sums.apex[i] + s[i] / volume;
    double k[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            int a = (i + 1) % 3;
            int b = (i + 2) % 3;
            if (i == j)
                k[i][i] = density * (sums.second[i][i] - (s[a] * s[a] + s[b] * s[b]) / volume);
            else
                k[i][j] = -density * (sums.second[i][j] - s[i] * s[j] / volume);
        }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            int a = (i + 1) % 3;
            int b = (i + 2) % 3;
            if (i == j)
                inertia[i][i] = k[i][i] + mass * (centre[a] * centre[a] + centre[b] * centre[b]);
            else
                inertia[i][j] = -k[i][j] + mass * centre[i] * centre[j];
        }
}

constexpr unsigned NEEDED_FIELDS = tnGeometry::NODE_COORDINATES | tnGeometry::FACE_VERTEX;

bool isFiniteValue(double x) { return std::isfinite(x); }

int massProperties(tnPsurf* psurf, const float (*nodes)[3], float density, double* volume,
                   double* mass, double centre[3], double inertia[3][3])
{
    if (volume == nullptr || mass == nullptr || centre == nullptr || inertia == nullptr) {
        error("PsurfInertia: no room for the results\n");
        return 0;
    }
    // Every result would be NaN.
    if (!std::isfinite(density)) {
        error("PsurfInertia: the density %g is not finite\n", static_cast<double>(density));
        return 0;
    }
    if (psurf->nfaces == 1) {
        zeroOutputs(volume, mass, centre, inertia);
        return 1;
    }
    Sums sums;
    // Without enclosed volume there is no centre: the outputs stay as they were.
    if (!sumSurface(psurf, nodes, sums) || sums.volume == 0)
        return 0;
    *volume = sums.volume;
    *mass = density * sums.volume;
    finish(sums, density, *mass, centre, inertia);
    return 1;
}

// to = from + sign * volume * (the second moments of a point at offset): the parallel-axis shift.
void shift(double to[3][3], const double from[3][3], double volume, const Vec& offset, int sign)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            int a = (i + 1) % 3;
            int b = (i + 2) % 3;
            double point = i == j ? offset[a] * offset[a] + offset[b] * offset[b]
                                  : offset[i] * offset[j];
            to[i][j] = from[i][j] + sign * volume * point;
        }
}

// A regular tetrahedron of the given volume: its volume as summed (0 when too small to count)
// and its second moments about its own centroid.
double loadTetrahedron(double loadVolume, double second[3][3])
{
    const double root2 = static_cast<float>(std::sqrt(2.0));
    const double edge = std::cbrt(12 / root2 * loadVolume);
    const double r3 = std::sqrt(3.0), r6 = std::sqrt(6.0);
    const Vec corner[4] = {{{edge / r3, -r6 / 9 * edge, 0}},
                           {{-edge / (2 * r3), -r6 / 9 * edge, -edge / 2}},
                           {{-edge / (2 * r3), -r6 / 9 * edge, edge / 2}},
                           {{0, 2 * r6 / 9 * edge, 0}}};
    Sums own;
    own.apex = corner[0];
    double volume = addPyramid(own, corner[1], corner[2], corner[3]);
    if (volume != 0) {
        const Vec centroid = {{own.first[0] / volume, own.first[1] / volume, own.first[2] / volume}};
        shift(second, own.second, std::fabs(volume), centroid, -1);
    }
    return volume;
}

}  // namespace

int PsurfInertia(tnPsurf* psurf, float density, double* volume, double* mass, double centre[3],
                 double inertia[3][3])
{
    if (getpsurffields(psurf, NEEDED_FIELDS) != 0)
        return 0;
    return massProperties(psurf, psurf->nodes, density, volume, mass, centre, inertia);
}

int GlobalsPsurfInertia(tnPsurf* psurf, float density, double* volume, double* mass,
                        double centre[3], double inertia[3][3])
{
    if (getpsurffields(psurf, NEEDED_FIELDS) != 0)
        return 0;
    if (psurf->gnodes == nullptr) {
        error("ERROR: there is no information for global coordinates of psurf nodes\n");
        return 0;
    }
    return massProperties(psurf, psurf->gnodes, density, volume, mass, centre, inertia);
}

// The load's own moments are taken about its centroid and placed, with its volume, at the load
// position, so that the result is the surface plus a body of the load's mass centred there.
int LoadedPsurfInertia(tnPsurf* psurf, float density, double* mass, double centre[3],
                       double inertia[3][3], double loadMass, double loadPosition[3])
{
    if (getpsurffields(psurf, NEEDED_FIELDS) != 0)
        return 0;
    if (!(density > 0) || !std::isfinite(density)) {
        error("LoadedPsurfInertia: the density %g is not positive\n", density);
        return 0;
    }
    if (mass == nullptr || centre == nullptr || inertia == nullptr || loadPosition == nullptr ||
        !std::isfinite(loadMass) || !std::all_of(loadPosition, loadPosition + 3, isFiniteValue)) {
        error("LoadedPsurfInertia: no room for the results, or a load missing or not finite\n");
        return 0;
    }
    Sums sums;
    // A surface without nodes leaves the load alone, about its own position.
    if (!sumSurface(psurf, psurf->nodes, sums))
        sums.apex = {{loadPosition[0], loadPosition[1], loadPosition[2]}};
    double own[3][3] = {};
    double loadVolume = loadTetrahedron(loadMass / density, own);
    if (loadVolume != 0) {
        const Vec offset = {{loadPosition[0] - sums.apex[0], loadPosition[1] - sums.apex[1],
                             loadPosition[2] - sums.apex[2]}};
        sums.volume += loadVolume;
        for (int i = 0; i < 3; i++)
            sums.first[i] += loadVolume * offset[i];
        double placed[3][3];
        shift(placed, own, std::fabs(loadVolume), offset, 1);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                sums.second[i][j] += placed[i][j];
    }
    if (sums.volume == 0)
        return 0;
    *mass = density * sums.volume;
    finish(sums, density, *mass, centre, inertia);
    return 1;
}
