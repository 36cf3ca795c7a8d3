#include "tnCrossingTest.h"

#include <cstdlib>

#include "CollisionSurface.h"
#include "psurf.h"
#include "tnCollision.h"
#include "tnJointFunctions.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnPsurf.h"
#include "tnSegmentImp.h"

namespace {

constexpr int DEFAULT_SLOTS = 1000;
// Shared by every call without a buffer of the caller's; holds only stale pointers between calls.
crossing* s_slots[DEFAULT_SLOTS];

constexpr unsigned SOLID_FIELDS =
    tnGeometry::NODE_COORDINATES | tnGeometry::FACE_VERTEX | tnGeometry::FACE_NORMAL;
constexpr unsigned EDGE_FIELDS =
    tnGeometry::NODE_COORDINATES | tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL;

void tooLarge() { error("geometry too large for collision detection algorithm"); }

// x's frame into y's: gx times the inverse of the rigid gy.
gMatrix intoFrameOf(const gMatrix& gx, const gMatrix& gy)
{
    gMatrix inverse, m;
    inverthomomatrix(inverse.m, gy.m);
    hmatmult(m.m, gx.m, inverse.m);
    return m;
}

// The crossing records of one edge; frees them whichever way the edge test ends.
class CrossingSlots {
public:
    CrossingSlots(crossing** slots, int limit) : m_slots(slots), m_limit(limit) {}
    ~CrossingSlots()
    {
        for (int k = 0; k < m_count; k++)
            delete m_slots[k];
    }
    CrossingSlots(const CrossingSlots&) = delete;
    CrossingSlots& operator=(const CrossingSlots&) = delete;

    // Adds the record; false (with the overflow message) when that filled the last slot.
    bool add(const float p[3], float t, bool checked = true)
    {
        m_slots[m_count++] = new crossing{{p[0], p[1], p[2]}, t};
        if (checked && m_count >= m_limit) {
            tooLarge();
            return false;
        }
        return true;
    }
    // 1 when the midpoint of some stretch between neighbouring records lies inside y.
    int stretchInside(tnPsurf* y)
    {
        std::qsort(m_slots, static_cast<size_t>(m_count), sizeof(crossing*), compare_crossings);
        for (int k = 0; k + 1 < m_count; k++) {
            float mid[3];
            vecinterp(mid, m_slots[k]->p, m_slots[k + 1]->p, 0.5f);
            if (point_in_convex(mid, y))
                return 1;
        }
        return 0;
    }

private:
    crossing** m_slots;
    int m_limit;
    int m_count = 0;
};

// (p - q) . n for face f of s, q its second vertex, n its own-frame normal.
float planeSide(const float p[3], tnPsurf* s, int f)
{
    float d[3];
    vecsub(d, p, s->nodes[s->facenodes[f][1]]);
    return dotproduct(d, s->facenormals[f]);
}

// 1 when the edge from p0 to p1 (in y's frame) passes through y, 0 when not, -1 when it crosses
// more face planes than the slots hold.
int edgeThrough(const float p0[3], const float p1[3], tnPsurf* y, crossing** slots, int limit)
{
    CrossingSlots found(slots, limit);
    for (int f = 0; f < y->nfaces; f++) {
        if (!hasPlane(y, f))
            continue;
        float s0 = planeSide(p0, y, f);
        float s1 = planeSide(p1, y, f);
        if ((s0 < 0) == (s1 < 0))
            continue;
        float t = std::abs(s0) / (std::abs(s0) + std::abs(s1));
        float at[3];
        vecinterp(at, p0, p1, t);
        if (!found.add(at, t))
            return -1;
    }
    if (!found.add(p0, 0))
        return -1;
    found.add(p1, 1.0f, false);
    return found.stretchInside(y);
}

}  // namespace

int CheckCollision(tnSegmentImp* a, tnSegmentImp* b, void* buffer, int size)
{
    float sphere[4];
    int missingA = GetPsurfGlobals(a, sphere);
    if (GetPsurfGlobals(b, sphere) != 0 || missingA != 0)
        return 0;
    tnPsurf* sa = collisionSurface(a);
    tnPsurf* sb = collisionSurface(b);
    if (!box_box_int(sa->bbmin, sa->bbmax, sb->bbmin, sb->bbmax))
        return 0;
    gMatrix ga, gb;
    GetSegmentGlobal(a, &ga);
    GetSegmentGlobal(b, &gb);
    return nodes_in_convex(a, b, ga, gb) || edges_cross_convex(a, b, ga, gb, buffer, size) ||
                   nodes_in_convex(b, a, gb, ga) || edges_cross_convex(b, a, gb, ga, buffer, size)
               ? 1
               : 0;
}

int point_in_convex(float p[3], tnPsurf* s)
{
    if (p == nullptr || s == nullptr || s->facenormals == nullptr || s->nodes == nullptr)
        return 0;
    // A surface with no face of three vertices bounds nothing.
    int planes = 0;
    for (int f = 0; f < s->nfaces; f++) {
        if (!hasPlane(s, f))
            continue;
        if (planeSide(p, s, f) > 0)
            return 0;
        planes++;
    }
    return planes > 0 ? 1 : 0;
}

int nodes_in_convex(tnSegmentImp* x, tnSegmentImp* y, gMatrix gx, gMatrix gy)
{
    tnPsurf* xs = collisionSurface(x);
    tnPsurf* ys = collisionSurface(y);
    if (xs == nullptr || ys == nullptr || getpsurffields(ys, SOLID_FIELDS) != 0 ||
        getpsurffields(xs, tnGeometry::NODE_COORDINATES) != 0)
        return 0;
    gMatrix m = intoFrameOf(gx, gy);
    for (int v = 0; v < xs->nnodes; v++) {
        float p[3];
        vecmult(p, xs->nodes[v], m.m);
        if (point_in_convex(p, ys))
            return 1;
    }
    return 0;
}

int edges_cross_convex(tnSegmentImp* x, tnSegmentImp* y, gMatrix gx, gMatrix gy, void* buffer,
                       int size)
{
    tnPsurf* xs = collisionSurface(x);
    tnPsurf* ys = collisionSurface(y);
    if (xs == nullptr || ys == nullptr || getpsurffields(xs, EDGE_FIELDS) != 0 ||
        getpsurffields(ys, SOLID_FIELDS) != 0 || xs->nedges < 1)
        return 0;
    crossing** slots = buffer ? static_cast<crossing**>(buffer) : s_slots;
    int limit = buffer ? size : DEFAULT_SLOTS;
    // Every edge needs its two end records: refuse a smaller buffer before writing into it.
    if (limit < 2) {
        tooLarge();
        return 0;
    }
    gMatrix m = intoFrameOf(gx, gy);
    for (int e = 0; e < xs->nedges; e++) {
        float p0[3], p1[3];
        vecmult(p0, xs->nodes[xs->edgeheads[e]], m.m);
        vecmult(p1, xs->nodes[xs->edgetails[e]], m.m);
        int through = edgeThrough(p0, p1, ys, slots, limit);
        if (through != 0)
            return through > 0 ? 1 : 0;
    }
    return 0;
}

int compare_crossings(const void* a, const void* b)
{
    float ta = (*static_cast<crossing* const*>(a))->t;
    float tb = (*static_cast<crossing* const*>(b))->t;
    return tb > ta ? -1 : (tb < ta ? 1 : 0);
}
