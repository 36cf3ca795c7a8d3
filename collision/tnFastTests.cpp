/*
 * Tests surfaces for overlap in world coordinates, from one point or edge up to a segment, a
 * figure or the segments reached through joints. GetPsurfGlobals or GetFigGlobals runs first,
 * because the tests read the world nodes and normals stored on the surfaces. The figure and
 * segment searches discard pairs by bounding box before fast_seg_seg_int tries nodes, then edges.
 * Results are 1 at the first hit found and 0 otherwise, so missing surface data reads as no hit.
 */
#include "tnFastTests.h"

#include <set>

#include "CollisionSurface.h"
#include "gList.h"
#include "tnCollision.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSite.h"

namespace {

constexpr float PLANE_TOLERANCE = 1e-4f;
// An edge may miss a plane by a ten-thousandth of its length at either end and still hit: t =
// 1.00005 passes, t = 1.001 does not.
constexpr float T_LOW = -1e-4f;
constexpr float T_HIGH = 1.0001f;

// World node k of face f.
float* faceNode(tnPsurf* s, int f, int k) { return s->gnodes[s->facenodes[f][k]]; }

bool hasWorldFields(const tnPsurf* s)
{
    // Normals may be absent only when there are no faces, since nothing indexes them then.
    return s != nullptr && s->gnodes != nullptr && (s->nfaces < 1 || s->gfacenormals != nullptr);
}

// 1 when a world node of a (last to first) is inside b.
int nodesInside(tnPsurf* a, tnPsurf* b, float sphereB[4])
{
    for (int v = a->nnodes - 1; v >= 0; v--)
        if (fast_point_in_psurf(b, a->gnodes[v], sphereB))
            return 1;
    return 0;
}

// 1 when an edge of a (last to first, tail to head) meets b.
int edgesMeet(tnPsurf* a, tnPsurf* b, float sphereB[4])
{
    if (a->edgeheads == nullptr || a->edgetails == nullptr)
        return 0;
    for (int e = a->nedges - 1; e >= 0; e--)
        if (fast_edge_psurf_int(b, a->gnodes[a->edgetails[e]], a->gnodes[a->edgeheads[e]], sphereB))
            return 1;
    return 0;
}

// The segment's surface with current world fields, or null.
tnPsurf* worldSurface(tnSegment* segment)
{
    float sphere[4];
    // GetPsurfGlobals gives 0 on success; the sphere it fills is not needed here.
    return GetPsurfGlobals(segment, sphere) == 0 ? collisionSurface(segment) : nullptr;
}

int boxesMeet(tnPsurf* s, float min[3], float max[3])
{
    return box_box_int(s->bbmin, s->bbmax, min, max);
}

// The segment of the joint's first site for a non-zero dir, else of its second.
tnSegment* beyond(tnJointImp* j, long dir)
{
    tnSite* site = j->site(dir != 0 ? 1 : 2);
    return site != nullptr ? site->getSegment() : nullptr;
}

// The walk of TreeEnvIntersect; each segment is entered once, so a joint that connects its sites
// the other way round does not lead back.
int treeMeets(tnJointImp* j, long dir, std::set<tnSegment*>& visited)
{
    tnSegment* s = beyond(j, dir);
    // The segment is marked before its joints are followed, which is what ends the recursion on a
    // closed loop of joints.
    if (s == nullptr || !visited.insert(s).second)
        return 0;
    if (tnPsurf* surface = collisionSurface(s)) {
        surface->globaltime = -1;
        // Nothing is ignored here, so a segment joined to s counts as a hit if the two overlap.
        if (SegEnvIntersect(static_cast<tnSegmentImp*>(s), nullptr))
            return 1;
    }
    for (tnSite* site : gList::snapshot<tnSite>(s->getSites()))
        for (tnJoint* k : gList::snapshot<tnJoint>(site->getJoints()))
            if (k != j && treeMeets(static_cast<tnJointImp*>(k), dir, visited))
                return 1;
    return 0;
}

}  // namespace

int fast_point_in_psurf(tnPsurf* s, float p[3], float sphere[4])
{
    if (!hasWorldFields(s))
        return 0;
    // Each test is put so that a NaN, which compares false, answers outside at no cost.
    float d[3];
    vecsub(d, p, sphere);
    // The sphere holds its centre in 0 to 2 and its radius in 3; comparing squares avoids a root
    // and rejects far points before the faces are scanned.
    if (!(dotproduct(d, d) <= sphere[3] * sphere[3]))
        return 0;
    for (int f = s->nfaces - 1; f >= 0; f--) {
        if (!hasPlane(s, f))
            continue;
        vecsub(d, p, faceNode(s, f, 0));
        // A point on the plane, or with a product just above zero such as 0.00005, still counts as
        // inside.
        if (!(dotproduct(d, s->gfacenormals[f]) < PLANE_TOLERANCE))
            return 0;
    }
    return 1;
}

// The sphere is not used. A segment wholly inside s meets no face and gives 0, so containment has
// to be found by the node tests.
int fast_edge_psurf_int(tnPsurf* s, float p[3], float q[3], float[4])
{
    if (!hasWorldFields(s))
        return 0;
    float d[3], hit[3];
    vecsub(d, q, p);
    for (int f = s->nfaces - 1; f >= 0; f--)
        if (fast_psurfface_int(s, f, p, d, hit))
            return 1;
    return 0;
}

// Solves n . (p + t * d - a) = 0, with a the face's first vertex. With n = (0, 0, 1), a at height
// 2, p at height 0 and d rising by 4, t is 2 / 4 = 0.5. hit is written only once t is in range,
// and then even if the point falls outside the face.
int fast_psurfface_int(tnPsurf* s, int f, float p[3], float d[3], float hit[3])
{
    if (!hasWorldFields(s) || f < 0 || f >= s->nfaces || !hasPlane(s, f))
        return 0;
    float* n = s->gfacenormals[f];
    float along = dotproduct(n, d);
    // A segment parallel to the plane, even one lying in it, is no hit; this also keeps the
    // division below from dividing by zero.
    if (along == 0)
        return 0;
    float toFace[3];
    vecsub(toFace, faceNode(s, f, 0), p);
    float t = dotproduct(n, toFace) / along;
    if (!(T_LOW <= t && t <= T_HIGH))
        return 0;
    float step[3];
    vecscalarmult(step, d, t);
    vecadd(hit, p, step);
    return fast_point_in_face(hit, s, f, n);
}

int fast_point_in_face(float p[3], tnPsurf* s, int f, float n[3])
{
    if (p == nullptr || n == nullptr || !hasWorldFields(s) || f < 0 || f >= s->nfaces)
        return 0;
    int count = s->nfacenodes[f];
    for (int i = 0; i < count; i++) {
        float* a = faceNode(s, f, i);
        // The remainder joins the last vertex back to the first.
        float* b = faceNode(s, f, (i + 1) % count);
        float side[3], toP[3], c[3];
        vecsub(side, b, a);
        vecsub(toP, p, a);
        crossproduct(c, side, toP);
        if (dotproduct(c, n) < 0)
            return 0;
    }
    return 1;
}

// Works in both directions: the face's own edges against the faces of o, then the edges of o
// against this one face. The second pass finds an edge of o that pierces the middle of the face
// without touching its border.
int fast_face_psurf_int(tnPsurf* s, int f, tnPsurf* o)
{
    if (!hasWorldFields(s) || !hasWorldFields(o) || f < 0 || f >= s->nfaces)
        return 0;
    float unused[4] = {0, 0, 0, 0};
    if (s->faceedges != nullptr && s->edgeheads != nullptr && s->edgetails != nullptr) {
        for (int k = 0; k < s->nfaceedges[f]; k++) {
            int e = s->faceedges[f][k];
            if (fast_edge_psurf_int(o, s->gnodes[s->edgeheads[e]], s->gnodes[s->edgetails[e]],
                                    unused))
                return 1;
        }
    }
    if (o->edgeheads == nullptr || o->edgetails == nullptr)
        return 0;
    for (int e = 0; e < o->nedges; e++) {
        float* tail = o->gnodes[o->edgetails[e]];
        float d[3], hit[3];
        vecsub(d, o->gnodes[o->edgeheads[e]], tail);
        if (fast_psurfface_int(s, f, tail, d, hit))
            return 1;
    }
    return 0;
}

int fast_seg_seg_int(tnSegmentImp* a, tnSegmentImp* b)
{
    // SegEnvIntersect relies on this, as its search also comes across the segment it was given.
    if (a == b)
        return 0;
    float sphereA[4], sphereB[4];
    // Both calls run even if the first fails, so both surfaces are brought up to date before
    // either result is judged.
    int missingA = GetPsurfGlobals(a, sphereA);
    if (GetPsurfGlobals(b, sphereB) != 0 || missingA != 0)
        return 0;
    tnPsurf* sa = collisionSurface(a);
    tnPsurf* sb = collisionSurface(b);
    // Nodes catch one surface lying inside the other, which no edge test sees; edges catch bars
    // crossed like a plus sign, where neither has a node in the other.
    return nodesInside(sa, sb, sphereB) || nodesInside(sb, sa, sphereA) ||
                   edgesMeet(sa, sb, sphereB) || edgesMeet(sb, sa, sphereA)
               ? 1
               : 0;
}

int FigEnvIntersect(tnFigureImp* fig)
{
    // Highlights are cleared even when fig is null.
    for (tnSegment* segment : gList::snapshot<tnSegment>(env->getSegments()))
        segment->highlight = 0;
    if (fig == nullptr)
        return 0;
    GetFigGlobals(fig);
    float min[3], max[3];
    fig->getBBox(min, max);
    auto own = gList::snapshot<tnSegmentImp>(fig->getSegments());
    for (tnFigureImp* g : gList::snapshot<tnFigureImp>(env->getFigures())) {
        if (g == fig)
            continue;
        GetFigGlobals(g);
        float gmin[3], gmax[3];
        g->getBBox(gmin, gmax);
        if (!box_box_int(min, max, gmin, gmax))
            continue;
        for (tnSegmentImp* t : gList::snapshot<tnSegmentImp>(g->getSegments())) {
            tnPsurf* ts = worldSurface(t);
            // One check against the whole figure's box spares t the loop over all the figure's own
            // segments.
            if (ts == nullptr || !boxesMeet(ts, min, max))
                continue;
            for (tnSegmentImp* s : own)
                if (fast_seg_seg_int(s, t))
                    return 1;
        }
    }
    return 0;
}

// Unlike FigEnvIntersect, this also searches the figure that seg belongs to, so neighbouring
// segments can hit; ignore excludes one of them and may be null.
int SegEnvIntersect(tnSegmentImp* seg, tnSegmentImp* ignore)
{
    tnPsurf* own = worldSurface(seg);
    if (own == nullptr)
        return 0;
    if (ignore != nullptr)
        worldSurface(ignore);
    for (tnFigureImp* g : gList::snapshot<tnFigureImp>(env->getFigures())) {
        GetFigGlobals(g);
        float gmin[3], gmax[3];
        g->getBBox(gmin, gmax);
        if (!boxesMeet(own, gmin, gmax))
            continue;
        for (tnSegmentImp* t : gList::snapshot<tnSegmentImp>(g->getSegments())) {
            if (t == ignore)
                continue;
            tnPsurf* ts = worldSurface(t);
            if (ts != nullptr && boxesMeet(own, ts->bbmin, ts->bbmax) && fast_seg_seg_int(seg, t))
                return 1;
        }
    }
    return 0;
}

int TreeEnvIntersect(tnJointImp* j, long dir)
{
    if (j == nullptr)
        return 0;
    // The set lasts for one call, so each query walks the joints afresh.
    std::set<tnSegment*> visited;
    return treeMeets(j, dir, visited);
}
