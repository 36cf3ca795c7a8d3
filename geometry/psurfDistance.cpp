// Point, line, ray and plane queries against one face of a surface, in the surface's own frame.
#include <cmath>

#include "psurf.h"
#include "psurfSides.h"
#include "tnArguments.h"
#include "tnMatrix.h"
#include "tnPolygon.h"

using psurfside::inRange;

namespace {

// Answers where a point, line, ray or plane meets one face, or else which part of the face is
// nearest. The face is checked first, then the query is carried onto its plane and the meeting
// point tested with ptinface; when the point or line query misses, nearestEdge goes round the
// boundary with a measure supplied by the caller. The plane query compares corner heights instead.
// Missing derived fields are requested through getpsurffields, so a query may change the surface.
// TOUCH bounds both a contact distance and a nearly parallel ray.
constexpr float TOUCH = 1e-4f;

// Face f exists, has vertices naming existing nodes, and the fields of mask are present.
bool usableFace(tnPsurf* s, int f, unsigned mask)
{
    // The fields are requested before the range test, as the arrays read next may only exist after
    // that call. Passing here lets corner index the nodes without tests of its own.
    if (getpsurffields(s, mask | 0x801) != 0 || !inRange(f, s->nfaces) || s->nfacenodes[f] < 1)
        return false;
    for (int k = 0; k < s->nfacenodes[f]; k++)
        if (!inRange(s->facenodes[f][k], s->nnodes))
            return false;
    return true;
}

float* corner(const tnPsurf* s, int f, int k) { return s->nodes[s->facenodes[f][k]]; }

float distanceBetween(const float* a, const float* b)
{
    float d[3];
    vecsub(d, a, b);
    return std::sqrt(dotproduct(d, d));
}

// Where the line from `from` along dir meets face f's plane (along: dir . normal, not 0): hit, and
// the line parameter as the result.
float planeMeeting(const tnPsurf* s, int f, const float* from, const float* dir, float along,
                   float* hit)
{
    // Example: normal (0,0,1), corner at z = 5, from at z = 1 and dir (0,0,2) give along = 2, t =
    // 4 / 2 = 2 and a hit at z = 5. So t counts lengths of dir and is a distance only when dir is
    // a unit vector.
    float toFace[3], step[3];
    vecsub(toFace, corner(s, f, 0), from);
    float t = dotproduct(toFace, s->facenormals[f]) / along;
    vecscalarmult(step, dir, t);
    vecadd(hit, from, step);
    return t;
}

// The answer for a meeting point inside the face at line parameter t.
int insideFace(float t, const float* hit, float* dist, float* nearest, int* index)
{
    cpvector(nearest, hit);
    *index = -1;
    *dist = std::fabs(t);
    // 0 means touching, 1 apart. The sign of t is dropped, so both sides of the face give the same
    // answer.
    return std::fabs(t) >= TOUCH ? 1 : 0;
}

// Nearest feature of face f's boundary, measured by edgeDistance(a, b, dist, point) for each
// edge; result 2 with the edge position or 3 with the node, as pt_to_face_distance.
template <class EdgeDistance>
int nearestEdge(tnPsurf* s, int f, float* dist, float* nearest, int* index,
                EdgeDistance edgeDistance)
{
    int n = s->nfacenodes[f];
    float best = 1e20f;
    int result = 0;
    for (int k = 0; k < n; k++) {
        // The last edge closes the loop. With face nodes 7, 4, 9, k = 2 runs from 9 to 7: code 0
        // reports node 9, code 1 node 7, code 2 edge position 2.
        int next = (k + 1) % n;
        float d, point[3];
        int code = edgeDistance(corner(s, f, k), corner(s, f, next), &d, point);
        // Equal distances keep the earlier edge, and the negated test also skips a NaN.
        if (!(d < best))
            continue;
        best = d;
        cpvector(nearest, point);
        if (code == 2) {
            result = 2;
            *index = k;
        } else {
            result = 3;
            *index = s->facenodes[f][code == 0 ? k : next];
        }
    }
    *dist = best;
    return result;
}

}  // namespace

int ptinface(tnPsurf* s, int f, float* p)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    // 0 also stands for a face that cannot be tested. Callers here first bring the point onto the
    // face's plane.
    if (getpsurffields(s, 0x200800) != 0 || !inRange(f, s->nfaces) || s->nfacenodes[f] < 1 ||
        s->faceplanes == nullptr || s->faceplanes[f] == nullptr)
        return 0;
    return ptinpoly(s->nfacenodes[f], s->faceplanes[f], p);
}

int rayfaceintersection(float* hit, float* origin, float* direction, tnPsurf* s, int f)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (!usableFace(s, f, tnGeometry::FACE_NORMAL | tnGeometry::FACE_CENTER))
        return 0;
    const float* normal = s->facenormals[f];
    float along = dotproduct(direction, normal);
    // Guards the division below. The product is not normalised, so the bound scales with the
    // length of direction.
    if (std::fabs(along) < TOUCH)
        return 0;
    float toCentre[3];
    vecsub(toCentre, s->facecenters[f], origin);
    float t = dotproduct(toCentre, normal) / along;
    float step[3];
    vecscalarmult(step, direction, t);
    vecadd(hit, origin, step);
    // hit is already written by now, so it also changes when the plane is met outside the face and
    // the result is 0.
    if (!ptinface(s, f, hit))
        return 0;
    // -1 tells that the face lies behind the origin.
    return t >= 0 ? 1 : -1;
}

// nearestEdge reads the code passed on here as 0 for a, 2 for a point within the edge, and
// otherwise b.
int pt_to_edge_distance(float* point, float* a, float* b, float* dist, float* nearest)
{
    return distancetoedge(point, a, b, dist, nearest);
}

int line_to_edge_distance(float* linePoint, float* lineDir, float* a, float* b, float* dist,
                          float* nearest)
{
    float u[3];
    vecsub(u, b, a);
    float length = unitize(u);
    float onEdge[3], onLine[3], normal[3];
    commonnormal(onEdge, onLine, normal, a, u, linePoint, lineDir);
    float fromA[3];
    vecsub(fromA, onEdge, a);
    // Position of the foot along the edge, comparable with length because u is now a unit vector.
    // On an edge of length 4, s = 6 is clamped to b with result 1, and s = 3 stays with result 2.
    float s = dotproduct(fromA, u);
    int result = 2;
    if (s < 0) {
        cpvector(onEdge, a);
        result = 0;
    } else if (s > length) {
        cpvector(onEdge, b);
        result = 1;
    }
    // Measured to the foot on the line found before clamping.
    *dist = distanceBetween(onEdge, onLine);
    cpvector(nearest, onEdge);
    return result;
}

// -1, with nothing written, when the face or its normal cannot be had.
int pt_to_face_distance(tnPsurf* s, int f, float* point, float* dist, float* nearest, int* index)
{
    if (!tnGiven(s, __func__, "surface") || !tnGiven(point, __func__, "point") ||
        !tnGiven(dist, __func__, "result") || !tnGiven(nearest, __func__, "result") ||
        !tnGiven(index, __func__, "result"))
        return -1;
    if (!usableFace(s, f, tnGeometry::FACE_NORMAL))
        return -1;
    // The projection: along the unit normal.
    float projected[3];
    // Passing 1 for along relies on unit face normals; c is then the signed height over the plane.
    float c = planeMeeting(s, f, point, s->facenormals[f], 1, projected);
    if (ptinface(s, f, projected))
        return insideFace(c, projected, dist, nearest, index);
    // Measuring from the projection picks the same edge as measuring from the point, since the
    // height adds equally to every squared distance. The distance is then taken again from the
    // point: height 3 and 4 within the plane give 5.
    int result = nearestEdge(s, f, dist, nearest, index,
                             [&](float* a, float* b, float* d, float* foot) {
                                 return distancetoedge(projected, a, b, d, foot);
                             });
    *dist = distanceBetween(nearest, point);
    return result;
}

// -1, with nothing written, when the face or its normal cannot be had. A line parallel to the
// face's plane meets it nowhere: only the edges are measured.
int line_to_face_distance(tnPsurf* s, int f, float* linePoint, float* lineDir, float* dist,
                          float* nearest, int* index)
{
    if (!tnGiven(s, __func__, "surface") || !tnGiven(linePoint, __func__, "line") ||
        !tnGiven(lineDir, __func__, "line") || !tnGiven(dist, __func__, "result") ||
        !tnGiven(nearest, __func__, "result") || !tnGiven(index, __func__, "result"))
        return -1;
    if (!usableFace(s, f, tnGeometry::FACE_NORMAL))
        return -1;
    float along = dotproduct(s->facenormals[f], lineDir);
    // Only an exact zero is excluded, to keep the division defined. The line extends both ways, so
    // a negative t counts as a meeting too.
    if (along != 0) {
        float hit[3];
        float t = planeMeeting(s, f, linePoint, lineDir, along, hit);
        if (ptinface(s, f, hit))
            return insideFace(t, hit, dist, nearest, index);
    }
    return nearestEdge(s, f, dist, nearest, index,
                       [&](float* a, float* b, float* d, float* foot) {
                           return line_to_edge_distance(linePoint, lineDir, a, b, d, foot);
                       });
}

// -1, with nothing written, when the face cannot be had.
int plane_to_face_distance(tnPsurf* s, int f, float* planePoint, float* planeNormal, float* dist,
                           float* point, int* index)
{
    if (!tnGiven(s, __func__, "surface") || !tnGiven(planePoint, __func__, "plane") ||
        !tnGiven(planeNormal, __func__, "plane") || !tnGiven(dist, __func__, "result") ||
        !tnGiven(point, __func__, "result") || !tnGiven(index, __func__, "result"))
        return -1;
    if (!usableFace(s, f, 0))
        return -1;
    int n = s->nfacenodes[f];
    // Signed height of the plane over corner k, a true distance only for a unit planeNormal.
    auto height = [&](int k) {
        float d[3];
        vecsub(d, planePoint, corner(s, f, k));
        return dotproduct(d, planeNormal);
    };
    // Starting from the last corner makes k = 0 test the closing edge.
    float previous = height(n - 1);
    float sum[3] = {0, 0, 0};
    int crossings = 0, closest = 0;
    float closestHeight = 0;
    for (int k = 0; k < n; k++) {
        float h = height(k);
        // Both signs must be strict, so a corner exactly on the plane makes no crossing. Heights
        // 0, 3, 4 give result 1 with distance 0 at corner 0.
        if ((h > 0 && previous < 0) || (h < 0 && previous > 0)) {
            const float* e = corner(s, f, (k + n - 1) % n);
            float edge[3], toPlane[3], crossing[3];
            vecsub(edge, corner(s, f, k), e);
            vecsub(toPlane, planePoint, e);
            // The divisor is previous - h, not zero after a sign change. Heights 3 and -1 put the
            // crossing 3/4 along the edge.
            vecscalarmult(crossing, edge, dotproduct(toPlane, planeNormal) /
                                              dotproduct(edge, planeNormal));
            vecadd(crossing, crossing, e);
            vecadd(sum, sum, crossing);
            crossings++;
        }
        // The closest corner matters only while nothing has crossed, as a crossing decides the
        // result.
        if (crossings == 0 && (k == 0 || std::fabs(h) < std::fabs(closestHeight))) {
            closest = k;
            closestHeight = h;
        }
        previous = h;
    }
    if (crossings > 0) {
        // The mean of the crossings: for two, the midpoint of the cut.
        vecscalarmult(point, sum, 1.0f / static_cast<float>(crossings));
        *index = -1;
        *dist = 0;
        return 0;
    }
    // The index is the corner's position in the face, not a node number as in result 3 of the
    // point and line queries.
    cpvector(point, corner(s, f, closest));
    *index = closest;
    *dist = std::fabs(closestHeight);
    return 1;
}

int psurfclippingplanes(tnPsurf* s, float m[4][4], float* point, float* direction,
                        float* nearValue, float* farValue)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, tnGeometry::NODE_COORDINATES) != 0)
        return 0;
    // Widens the range the caller passes in, so both values must be set beforehand, near not above
    // far: each node moves at most one of them. Without nodes they stay as they were.
    for (int v = 0; v < s->nnodes; v++) {
        float w[3], d[3];
        vecmult(w, s->nodes[v], m);
        vecsub(d, w, point);
        float x = dotproduct(d, direction);
        if (x > *farValue)
            *farValue = x;
        else if (x < *nearValue)
            *nearValue = x;
    }
    return 1;
}

int psurfbbox(tnPsurf* s, float m[4][4], float* min, float* max)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    return s->bbox(m, min, max, 0);
}
