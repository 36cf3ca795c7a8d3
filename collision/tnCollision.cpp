/*
 * Places segments' polygon surfaces in world space and answers the cheap overlap questions asked
 * before an exact test. GetPsurfGlobals keeps world nodes, face normals and a box on the surface
 * itself, and rebuilds them when the array sizes or the timestamps show them out of date.
 * GetFigGlobals joins those boxes into one for the figure, under a stamp of its own. The sphere
 * test bsint works from the local sphere and the segment's matrix alone, so it needs no world
 * arrays. Box tests count touching as overlap, while the sphere test does not.
 */
#include "tnCollision.h"

#include <cmath>

#include "CollisionSurface.h"
#include "gList.h"
#include "gMatrix.h"
#include "psurf.h"
#include "tnArguments.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnJointFunctions.h"
#include "tnMatrix.h"
#include "tnPsurf.h"
#include "tnSegmentImp.h"

namespace {

// The fields GetPsurfGlobals and the tests after it read.
constexpr unsigned WORLD_FIELDS = tnGeometry::NODE_COORDINATES | tnGeometry::EDGE_HEAD |
                                  tnGeometry::EDGE_TAIL | tnGeometry::FACE_VERTEX |
                                  tnGeometry::FACE_EDGE;

// True when the world arrays do not match the surface's counts (an edit grew or shrank it).
bool worldArraysMisfit(const tnPsurf* s)
{
    return s->gnodes == nullptr || s->gnodesize != s->nnodes ||
           (s->nfaces > 0 && s->gfacenormals == nullptr) || s->gfacenormalsize != s->nfaces;
}

// True when the world fields must be computed again.
bool worldFieldsStale(tnSegment* segment, const tnPsurf* s)
{
    if (worldArraysMisfit(s))
        return true;
    // Equal stamps count as stale: with both at 7, a move made after the arrays were filled could
    // not be told from one made before.
    if (segment->getTimestamp() >= s->globaltime)
        return true;
    tnFigure* figure = segment->getFigure();
    return figure != nullptr && figure->getTimestamp() >= s->globaltime;
}

// Keeps the array while it was made for count items, else makes it anew, zeroed; false when
// memory ran out.
bool fitWorldArray(float (*&array)[3], int& size, int count)
{
    if (array != nullptr && size == count)
        return true;
    psurffree(array);
    array = psurfalloc<float[3]>(count);
    // After a failed allocation the size is 0 and the array null, so the next call finds a misfit
    // and tries again.
    size = array != nullptr ? count : 0;
    // A count of 0 succeeds even with a null array, as for a surface without faces.
    return count < 1 || array != nullptr;
}

// World nodes and box.
void worldNodes(tnPsurf* s, const gMatrix& g)
{
    for (int v = 0; v < s->nnodes; v++) {
        float* w = s->gnodes[v];
        vecmult(w, s->nodes[v], g.m);
        for (int k = 0; k < 3; k++) {
            // The first vertex replaces the old box outright; this relies on at least one node,
            // which collisionSurface ensures.
            if (v == 0 || w[k] < s->bbmin[k])
                s->bbmin[k] = w[k];
            if (v == 0 || w[k] > s->bbmax[k])
                s->bbmax[k] = w[k];
        }
    }
}

// (c - b) x (a - b) over the first three world vertices, not unitised; zero for fewer than three.
void worldFaceNormals(tnPsurf* s)
{
    for (int f = 0; f < s->nfaces; f++) {
        float* n = s->gfacenormals[f];
        n[0] = n[1] = n[2] = 0;
        const int* v = s->facenodes ? s->facenodes[f] : nullptr;
        if (v == nullptr || s->nfacenodes[f] < 3)
            continue;
        // The indices are checked before they reach gnodes; a face that fails keeps the zero
        // normal set above.
        bool usable = true;
        for (int k = 0; k < 3; k++)
            usable = usable && v[k] >= 0 && v[k] < s->nnodes;
        if (!usable)
            continue;
        float cb[3], ab[3];
        vecsub(cb, s->gnodes[v[2]], s->gnodes[v[1]]);
        vecsub(ab, s->gnodes[v[0]], s->gnodes[v[1]]);
        // For a = (1,0,0), b = (0,0,0), c = (0,1,0) this gives (0,0,-1), the side from which the
        // vertices run counter-clockwise.
        crossproduct(n, cb, ab);
    }
}

// The world centre of the surface's bounding sphere (computed first when missing).
void worldSphere(tnPsurf* s, const gMatrix& g, float out[4])
{
    // Radius 0 doubles as "not computed", so a surface whose nodes all coincide is computed again
    // on each call.
    if (s->bsphere[3] == 0)
        getpsurfboundingsphere(s);
    vecmult(out, s->bsphere, g.m);
    out[3] = s->bsphere[3];
}

}  // namespace

// Returns 0 on success and 1 on failure, the reverse of the tests below.
int GetPsurfGlobals(tnSegment* segment, float out[4])
{
    if (!tnGiven(segment, __func__, "segment") ||
        !tnGiven(out, __func__, "result"))
        return 1;
    tnPsurf* s = collisionSurface(segment);
    if (s == nullptr)
        return 1;
    gMatrix g;
    GetSegmentGlobal(segment, &g);
    if (worldFieldsStale(segment, s)) {
        // Of the requested fields, only missing node coordinates stop the work; faces that cannot
        // be used merely get zero normals.
        if ((getpsurffields(s, WORLD_FIELDS) & tnGeometry::NODE_COORDINATES) != 0 ||
            s->nodes == nullptr)
            return 1;
        if (!fitWorldArray(s->gnodes, s->gnodesize, s->nnodes) ||
            !fitWorldArray(s->gfacenormals, s->gfacenormalsize, s->nfaces))
            return 1;
        worldNodes(s, g);
        worldFaceNormals(s);
        // Stamped last, so that an early return above leaves the fields stale. nearPairs in the
        // queue also detects a rebuild by this change of the global timestamp.
        s->globaltime = tnGlobal::setTimestamp();
    }
    worldSphere(s, g, out);
    return 0;
}

// The centre is the mean of the nodes, so the sphere encloses them but need not be the smallest:
// nodes at x = 0, 0 and 3 give centre 1 and radius 2, where 1.5 would do. A surface without nodes
// gets an all-zero sphere and still returns 1.
int getpsurfboundingsphere(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    float* centre = s->bsphere;
    centre[0] = centre[1] = centre[2] = centre[3] = 0;
    if (getpsurffields(s, tnGeometry::NODE_COORDINATES) != 0 || s->nnodes < 1)
        return 1;
    for (int v = 0; v < s->nnodes; v++)
        vecadd(centre, centre, s->nodes[v]);
    vecscalarmult(centre, centre, 1.0f / static_cast<float>(s->nnodes));
    float largest = 0;
    for (int v = 0; v < s->nnodes; v++) {
        float d[3];
        vecsub(d, s->nodes[v], centre);
        float squared = dotproduct(d, d);
        if (squared > largest)
            largest = squared;
    }
    s->bsphere[3] = std::sqrt(largest);
    return 1;
}

void GetFigGlobals(tnFigureImp* figure)
{
    // Equality means current here, because the box is stored under the figure's own timestamp
    // rather than a new one.
    if (!tnGiven(figure, __func__, "figure") || figure->getBBoxStamp() >= figure->getTimestamp())
        return;
    float min[3], max[3];
    // The old box is the starting value and survives if no segment has a usable surface.
    figure->getBBox(min, max);
    bool first = true;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
        float sphere[4];
        if (GetPsurfGlobals(segment, sphere) != 0)
            continue;
        tnPsurf* s = collisionSurface(segment);
        for (int k = 0; k < 3; k++) {
            min[k] = first || s->bbmin[k] < min[k] ? s->bbmin[k] : min[k];
            max[k] = first || s->bbmax[k] > max[k] ? s->bbmax[k] : max[k];
        }
        first = false;
    }
    figure->setBBox(figure->getTimestamp(), min, max);
}

int box_box_int(float minA[3], float maxA[3], float minB[3], float maxB[3])
{
    if (!tnGiven(minA, __func__, "box") ||
        !tnGiven(maxA, __func__, "box") ||
        !tnGiven(minB, __func__, "box") ||
        !tnGiven(maxB, __func__, "box"))
        return 0;
    // Written as a negated comparison so that a NaN bound yields no overlap; boxGap treats NaN the
    // opposite way.
    for (int k = 0; k < 3; k++)
        if (!(minB[k] <= maxA[k] && minA[k] <= maxB[k]))
            return 0;
    return 1;
}

int pt_in_box(float p[3], float min[3], float max[3])
{
    if (!tnGiven(p, __func__, "point") ||
        !tnGiven(min, __func__, "box") ||
        !tnGiven(max, __func__, "box"))
        return 0;
    for (int k = 0; k < 3; k++)
        if (!(min[k] <= p[k] && p[k] <= max[k]))
            return 0;
    return 1;
}

void copyvec(float dst[3], float src[3])
{
    if (!tnGiven(dst, __func__, "result") ||
        !tnGiven(src, __func__, "vector"))
        return;
    for (int k = 0; k < 3; k++)
        dst[k] = src[k];
}

int bsint(tnSegmentImp* a, tnSegmentImp* b)
{
    if (!tnGiven(a, __func__, "segment") ||
        !tnGiven(b, __func__, "segment"))
        return 0;
    tnPsurf* sa = collisionSurface(a);
    tnPsurf* sb = collisionSurface(b);
    if (sa == nullptr || sb == nullptr)
        return 0;
    gMatrix ga, gb;
    GetSegmentGlobal(a, &ga);
    GetSegmentGlobal(b, &gb);
    float ca[4], cb[4], d[3];
    worldSphere(sa, ga, ca);
    worldSphere(sb, gb, cb);
    vecsub(d, ca, cb);
    float reach = ca[3] + cb[3];
    // Comparing squares avoids a root. The test is strict: radii 2 and 3 with centres 5 apart give
    // 25 < 25, hence 0.
    return dotproduct(d, d) < reach * reach ? 1 : 0;
}
