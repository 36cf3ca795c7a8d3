/*
 * Answers geometric queries on convex polygons, lines, boxes and matrix axes. The edge planes from
 * computepolyeqns must be built first: ptinpoly tests a point against them, and distancetopolygon
 * uses that test to choose between the face and the outline, which it searches edge by edge with
 * distancetoedge. The public functions check their pointers before writing any result.
 */
#include "tnPolygon.h"

#include <cmath>

#include "tnArguments.h"
#include "tnMatrix.h"

namespace {

// Distances from the polygon's plane below this count as lying on it.
constexpr float ON_POLYGON = 1e-4f;
constexpr float FAR_AWAY = 1e20f;

float distanceBetween(const float* a, const float* b)
{
    float d[3];
    vecsub(d, a, b);
    return std::sqrt(dotproduct(d, d));
}

bool within(float value, float low, float high) { return value >= low && value <= high; }

// The nearest edge or vertex of the polygon's outline to p.
int nearestOnOutline(const float* p, int n, const float verts[][3], float* dist, float* closest,
                     short* feature)
{
    int result = 0;
    *dist = FAR_AWAY;
    for (int i = 0; i < n; ++i) {
        int next = (i + 1) % n;
        float edgeDist, foot[3];
        int where = distancetoedge(p, verts[i], verts[next], &edgeDist, foot);
        // The strict test keeps the earlier edge on a tie, and its negated form also skips a
        // distance that is NaN.
        if (!(edgeDist < *dist))
            continue;
        *dist = edgeDist;
        cpvector(closest, foot);
        // Result 2 means the inside of edge i, 3 a vertex, and feature holds the matching index.
        // With four vertices, edge 3 runs from vertex 3 to 0, so its far end is reported as vertex
        // 0.
        result = where == 2 ? 2 : 3;
        *feature = static_cast<short>(where == 1 ? next : i);
    }
    return result;
}

}  // namespace

void computepolyeqns(int n, const float verts[][3], const float* normal, float planes[][4])
{
    if (!tnGiven(verts, __func__, "vertices") ||
        !tnGiven(normal, __func__, "normal") ||
        !tnGiven(planes, __func__, "result"))
        return;
    for (int i = 0; i < n; ++i) {
        const float* before = verts[i == 0 ? n - 1 : i - 1];
        float edge[3];
        // Plane i belongs to the edge that ends at vertex i, whereas edge i in nearestOnOutline
        // starts there. For vertices counterclockwise about the normal, normal x edge points
        // inward: normal (0,0,1) and edge (1,0,0) give (0,1,0). The length is left unscaled, since
        // ptinpoly needs only the side.
        vecsub(edge, verts[i], before);
        crossproduct(planes[i], normal, edge);
        planes[i][3] = dotproduct(planes[i], before);
    }
}

int ptinpoly(int n, const float planes[][4], const float* p)
{
    if (!tnGiven(planes, __func__, "planes") ||
        !tnGiven(p, __func__, "point"))
        return 0;
    // A point on an edge counts as inside. The planes stand parallel to the normal, so a point off
    // the polygon's own plane can pass as well; distancetopolygon projects first.
    for (int i = 0; i < n; ++i)
        if (planes[i][3] > dotproduct(planes[i], p))
            return 0;
    return 1;
}

int distancetoedge(const float* p, const float* a, const float* b, float* dist, float* foot)
{
    if (!tnGiven(p, __func__, "point") ||
        !tnGiven(a, __func__, "edge") ||
        !tnGiven(b, __func__, "edge") ||
        !tnGiven(dist, __func__, "result") ||
        !tnGiven(foot, __func__, "result"))
        return -1;
    float edge[3], toP[3];
    vecsub(edge, b, a);
    vecsub(toP, p, a);
    // u is the position of p's foot along the edge, 0 at a and 1 at b. For a (0,0,0), b (4,0,0), p
    // (1,3,0) it is 4/16 = 0.25: foot (1,0,0), distance 3, result 2. Exactly 0 or 1 also gives 2,
    // not an end.
    float u = dotproduct(toP, edge) / dotproduct(edge, edge);
    int result;
    if (u < 0.0f) {
        cpvector(foot, a);
        result = 0;
    } else if (u > 1.0f) {
        cpvector(foot, b);
        result = 1;
    } else {
        vecinterp(foot, a, b, u);
        result = 2;
    }
    *dist = distanceBetween(p, foot);
    return result;
}

int distancetopolygon(const float* p, int n, const float verts[][3], const float* normal,
                      const float planes[][4], float* dist, float* closest, short* feature)
{
    if (!tnGiven(p, __func__, "point") ||
        !tnGiven(verts, __func__, "vertices") ||
        !tnGiven(normal, __func__, "normal") ||
        !tnGiven(planes, __func__, "planes") ||
        !tnGiven(dist, __func__, "result") ||
        !tnGiven(closest, __func__, "result") ||
        !tnGiven(feature, __func__, "result"))
        return -1;
    float toPlane[3];
    vecsub(toPlane, verts[0], p);
    // The normal must have unit length, since b is both the step onto the plane and the reported
    // distance. It is signed: for the plane z = 0 with normal (0,0,1), a point at z = 5 gives -5.
    // The outline distance carries no sign, and feature is written only on that path.
    float b = dotproduct(toPlane, normal);
    float projected[3];
    vecscalarmult(projected, normal, b);
    vecadd(projected, p, projected);
    if (!ptinpoly(n, planes, projected))
        return nearestOnOutline(p, n, verts, dist, closest, feature);
    *dist = b;
    cpvector(closest, projected);
    return std::fabs(b) < ON_POLYGON ? 0 : 1;
}

int planelineint(float* out, const float* n, const float* p, const float* l, const float* d)
{
    if (!tnGiven(out, __func__, "result") ||
        !tnGiven(n, __func__, "plane") ||
        !tnGiven(p, __func__, "plane") ||
        !tnGiven(l, __func__, "line") ||
        !tnGiven(d, __func__, "line"))
        return 0;
    float along = dotproduct(d, n);
    // A line parallel to the plane gives 0 and leaves out unwritten, even when it lies in the
    // plane.
    if (along == 0.0f)
        return 0;
    float toPlane[3];
    vecsub(toPlane, p, l);
    float t = dotproduct(toPlane, n) / along;
    float step[3];
    vecscalarmult(step, d, t);
    vecadd(out, l, step);
    return 1;
}

int commonnormal(float* pa, float* pb, float* n, const float* p1, const float* d1, const float* p2,
                 const float* d2)
{
    if (!tnGiven(pa, __func__, "result") ||
        !tnGiven(pb, __func__, "result") ||
        !tnGiven(n, __func__, "result") ||
        !tnGiven(p1, __func__, "line") ||
        !tnGiven(d1, __func__, "line") ||
        !tnGiven(p2, __func__, "line") ||
        !tnGiven(d2, __func__, "line"))
        return -1;
    float normal[3];
    crossproduct(normal, d1, d2);
    // The normal goes out unnormalized, and is zero for parallel lines.
    cpvector(n, normal);
    float a = dotproduct(normal, normal);
    float w[3];
    vecsub(w, p2, p1);
    if (a == 0.0f) {
        // Parallel lines: pb is the point of the second line nearest to pa, so that |pa - pb| is
        // the distance between the lines.
        cpvector(pa, p1);
        float span = dotproduct(d2, d2);
        // A second direction of zero length has no span to divide by, so pb stays at p2.
        float t = span == 0.0f ? 0.0f : -dotproduct(w, d2) / span;
        float step[3];
        vecscalarmult(step, d2, t);
        vecadd(pb, p2, step);
        return 1;
    }
    float c[3];
    crossproduct(c, w, normal);
    // Example: p1 (0,0,0), d1 (1,0,0), p2 (2,3,1), d2 (0,1,0) give normal (0,0,1) and c (3,-2,0),
    // so s = 2 and t = -3. The points are pa (2,0,0) and pb (2,0,1).
    float s = -dotproduct(d2, c) / a;
    float t = -dotproduct(d1, c) / a;
    float step[3];
    vecscalarmult(step, d1, s);
    vecadd(pa, p1, step);
    vecscalarmult(step, d2, t);
    vecadd(pb, p2, step);
    return 0;
}

int bbox_int_p(const float* aMin, const float* aMax, const float* bMin, const float* bMax)
{
    if (!tnGiven(aMin, __func__, "box") ||
        !tnGiven(aMax, __func__, "box") ||
        !tnGiven(bMin, __func__, "box") ||
        !tnGiven(bMax, __func__, "box"))
        return 0;
    // Two ranges overlap when the low end of one lies in the other, so touching boxes count; one
    // separated axis settles the answer.
    for (int i = 0; i < 3; ++i)
        if (!within(aMin[i], bMin[i], bMax[i]) && !within(bMin[i], aMin[i], aMax[i]))
            return 0;
    return 1;
}

int closestaxis(const float m[4][4], float* v)
{
    if (!tnGiven(m, __func__, "matrix") ||
        !tnGiven(v, __func__, "vector"))
        return -1;
    float dx = dotproduct(v, m[0]);
    float dy = dotproduct(v, m[1]);
    float dz = dotproduct(v, m[2]);
    int axis;
    float chosen;
    // Ties go to x before y, and to y before z.
    if (std::fabs(dx) >= std::fabs(dy) && std::fabs(dx) >= std::fabs(dz)) {
        axis = 0;
        chosen = dx;
    } else if (std::fabs(dy) >= std::fabs(dz)) {
        axis = 1;
        chosen = dy;
    } else {
        axis = 2;
        chosen = dz;
    }
    // v is turned in place to point along the chosen axis's positive side: with the identity,
    // (0,-3,1) gives axis 1 and becomes (0,3,-1).
    if (chosen < 0.0f)
        vecscalarmult(v, v, -1.0f);
    return axis;
}
