/*
 * Moves a local placement so that the world frame it gives, local x frame, meets a site, a face,
 * an edge, a node or the ground; only local is written, and frame stays as it was. A snap to a
 * point or a direction builds the world placement with composite, changes its origin (toTangency)
 * or its axes (toOrientation, through alignTransform and closestAxis), and place turns the result
 * back into local. Snaps to a surface first get the geometry through surfaceWith and carry it into
 * world coordinates with World. interpMatrix stands apart and blends two placements.
 */
#include "tnSnap.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "gList.h"
#include "gMatrix.h"
#include "psurf.h"
#include "tnFigure.h"
#include "tnFinite.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnPlatform.h"
#include "tnPsurf.h"
#include "tnRotation.h"
#include "tnSegment.h"
#include "tnSite.h"

namespace {

// Points are row vectors, so local applies first and frame second. Rows 0 to 2 of the result are
// the axes and row 3 the origin, in world coordinates. place undoes this product, so both must
// keep the same order.
gMatrix composite(const gMatrix& frame, const gMatrix& local)
{
    gMatrix g;
    hmatmult(g.m, local.m, frame.m);
    return g;
}

// local = g x inverse(frame), so that local x frame = g.
void place(const gMatrix& frame, gMatrix* local, const gMatrix& g)
{
    gMatrix inverse;
    inverthomomatrix(inverse.m, frame.m);
    hmatmult(local->m, g.m, inverse.m);
}

// A frame or local placement that is not finite would spread NaN into every snap made from it.
bool finiteMatrices(std::initializer_list<const gMatrix*> matrices)
{
    for (const gMatrix* m : matrices)
        if (!allFinite(*m)) {
            error("snap: a transform that is not finite is refused\n");
            return false;
        }
    return true;
}

bool given(const gMatrix* frame, const gMatrix* local)
{
    // The null tests come first because finiteMatrices dereferences both pointers. A null is
    // refused silently, a matrix that is not finite with a message.
    return frame && local && finiteMatrices({frame, local});
}

// A point or direction that is not finite would snap the frame to NaN.
bool finite3(const float* v, const char* what)
{
    if (v == nullptr)
        return false;
    if (!allFinite(v, 3))
        error("snap: a %s that is not finite is refused\n", what);
    return allFinite(v, 3);
}

// Ease in and out: the fraction shaped by f^2 (3 - 2 f).
double easeInOut(double f) { return f * f * (3 - 2 * f); }

// The segment's surface with the fields of the mask, or null after reporting why not.
tnPsurf* surfaceWith(const gMatrix* frame, const gMatrix* local, tnSegment* segment, unsigned mask,
                     int item, int count(tnPsurf*), const char* what)
{
    tnPsurf* surface = segment ? dynamic_cast<tnPsurf*>(segment->getGeometry()) : nullptr;
    if (!surface || !given(frame, local) || getpsurffields(surface, mask) != 0)
        return nullptr;
    // The count comes from a function so that it is read here, after getpsurffields has been asked
    // for the fields. With 6 faces, 5 is the last item accepted.
    if (item < 0 || item >= count(surface)) {
        error("snap: %s %d out of range (0 .. %d)\n", what, item, count(surface) - 1);
        return nullptr;
    }
    return surface;
}

int faceCount(tnPsurf* s) { return s->nfaces; }
int edgeCount(tnPsurf* s) { return s->nedges; }
int nodeCount(tnPsurf* s) { return s->nnodes; }

// A point and a direction of the surface carried into world coordinates.
struct World {
    // The segment must not be null; the snaps build a World only after surfaceWith has accepted
    // the segment.
    explicit World(tnSegment* segment) { segment->getGlobal(&m); }
    void point(float* out, const float* p) const { vecmult(out, p, m.m); }
    void direction(float* out, const float* d) const { vecmult0(out, d, m.m); }
    gMatrix m;
};

// p + ((q - p) . n) n: p moved along n onto the plane (or, for a line, the foot of the
// perpendicular) through q.
void project(float* out, const float* p, const float* q, const float* n)
{
    // n must have unit length, since s is used as a distance along it. With p (1,5,2), q (0,3,0)
    // and n (0,1,0), d is (-1,-2,-2), s is -2 and out is (1,3,2).
    float d[3];
    vecsub(d, q, p);
    float s = dotproduct(d, n);
    for (int i = 0; i < 3; i++)
        out[i] = p[i] + s * n[i];
}

}  // namespace

int tnSnap::toTangency(gMatrix* frame, gMatrix* local, float* point)
{
    if (!given(frame, local) || !finite3(point, "point"))
        return 0;
    // Only the origin row is replaced, so the axes keep their world orientation.
    gMatrix g = composite(*frame, *local);
    for (int i = 0; i < 3; i++)
        g.m[3][i] = point[i];
    place(*frame, local, g);
    return 1;
}

// An axis of 0 to 2 is turned towards the direction as given. Any other value picks the nearest
// axis, and the caller's direction array may then come back negated.
int tnSnap::toOrientation(gMatrix* frame, gMatrix* local, float* direction, int axis)
{
    if (!given(frame, local) || !finite3(direction, "direction"))
        return 0;
    gMatrix g = composite(*frame, *local);
    alignTransform(&g, &g, direction, axis);
    place(*frame, local, g);
    return 1;
}

int tnSnap::squareOrientation(gMatrix* frame, gMatrix* local)
{
    float x[3] = {1, 0, 0};
    float y[3] = {0, 1, 0};
    // The second turn starts from the local the first one wrote. Since y is perpendicular to x, it
    // turns about x and leaves the first axis aligned.
    return toOrientation(frame, local, x, -1) && toOrientation(frame, local, y, -1);
}

int tnSnap::toSite(char mode, gMatrix* frame, gMatrix* local, tnSite* site)
{
    if (!site || !given(frame, local))
        return 0;
    gMatrix s;
    site->getGlobal(&s);
    if (mode == 'p') {
        toTangency(frame, local, s.m[3]);
    } else if (mode == 'o') {
        toOrientation(frame, local, s.m[0], -1);
        toOrientation(frame, local, s.m[1], -1);
    } else if (mode == 'f') {
        // Origin and axes are both taken from the site, so the old local has no influence on the
        // result.
        place(*frame, local, s);
    }
    return 1;
}

int tnSnap::toFace(char mode, gMatrix* frame, gMatrix* local, tnSegment* segment, int face)
{
    unsigned mask = tnGeometry::NODE_COORDINATES | tnGeometry::FACE_NORMAL;
    if (mode == 'c')
        mask |= tnGeometry::FACE_CENTER;
    tnPsurf* surface = surfaceWith(frame, local, segment, mask, face, faceCount, "face");
    if (!surface)
        return 0;
    World world(segment);
    float n[3];
    // A direction must not pick up the segment's translation, hence direction and not point. It is
    // made unit length afterwards because project relies on that.
    world.direction(n, surface->facenormals[face]);
    unitize(n);
    const gMatrix g = composite(*frame, *local);
    float target[3];
    switch (mode) {
    case 'c':
        world.point(target, surface->facecenters[face]);
        return toTangency(frame, local, target);
    // The origin moves along the normal onto the face's plane, which may put it outside the face's
    // outline. Any corner serves as the point on the plane, so the first is used.
    case 'n': {
        if (surface->nfacenodes[face] < 1)
            return 0;
        float q[3];
        world.point(q, surface->nodes[surface->facenodes[face][0]]);
        project(target, g.m[3], q, n);
        return toTangency(frame, local, target);
    }
    // 'o' lets the nearest axis follow the normal, either way round; 'v' below insists on the y
    // axis.
    case 'o': return toOrientation(frame, local, n, -1);
    case 'v': return toOrientation(frame, local, n, 1);
    case 'p': {
        // The face's nodes are in the segment's own coordinates, so the origin is carried there
        // for the distance test and the nearest point is carried back. The distance and index are
        // not used.
        gMatrix toSurface;
        inverthomomatrix(toSurface.m, world.m.m);
        float origin[3];
        vecmult(origin, g.m[3], toSurface.m);
        float dist = 0;
        float nearest[3];
        int index = 0;
        pt_to_face_distance(surface, face, origin, &dist, nearest, &index);
        world.point(target, nearest);
        return toTangency(frame, local, target);
    }
    // A mode not listed moves nothing, yet counts as success once the arguments have passed the
    // checks.
    default: return 1;
    }
}

int tnSnap::toEdge(char mode, gMatrix* frame, gMatrix* local, tnSegment* segment, int edge)
{
    unsigned mask = tnGeometry::NODE_COORDINATES | tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL;
    tnPsurf* surface = surfaceWith(frame, local, segment, mask, edge, edgeCount, "edge");
    if (!surface)
        return 0;
    World world(segment);
    float head[3];
    float tail[3];
    world.point(head, surface->nodes[surface->edgeheads[edge]]);
    world.point(tail, surface->nodes[surface->edgetails[edge]]);
    float d[3];
    vecsub(d, head, tail);
    unitize(d);
    const gMatrix g = composite(*frame, *local);
    float target[3];
    switch (mode) {
    case 'o': return toOrientation(frame, local, d, -1);
    case 'v': return toOrientation(frame, local, d, 1);
    case 'l':
        // Here the head is the point that moves and the origin the one it is measured to, which
        // gives the foot of the perpendicular on the endless line. Head (0,0,0), d (1,0,0) and
        // origin (3,4,0) give (3,0,0).
        project(target, head, g.m[3], d);
        return toTangency(frame, local, target);
    case 'p': {
        float origin[3];
        cpvector(origin, g.m[3]);
        float dist = 0;
        pt_to_edge_distance(origin, head, tail, &dist, target);
        return toTangency(frame, local, target);
    }
    default: return 1;
    }
}

int tnSnap::toNode(char, gMatrix* frame, gMatrix* local, tnSegment* segment, int node)
{
    tnPsurf* surface =
        surfaceWith(frame, local, segment, tnGeometry::NODE_COORDINATES, node, nodeCount, "node");
    if (!surface)
        return 0;
    float target[3];
    World(segment).point(target, surface->nodes[node]);
    return toTangency(frame, local, target);
}

int tnSnap::toGroundPlane(gMatrix* frame, gMatrix* local)
{
    if (!given(frame, local))
        return 0;
    gMatrix g = composite(*frame, *local);
    // The ground is the plane y = 0, so x and z are kept: (2,7,3) goes to (2,0,3).
    float target[3] = {g.m[3][0], 0, g.m[3][2]};
    return toTangency(frame, local, target);
}

int tnSnap::toGroundPlaneFig(tnFigure* figure, gMatrix* frame, gMatrix* local)
{
    if (!figure || !given(frame, local))
        return 0;
    gVector low;
    gVector high;
    bool found = false;
    gList* segments = figure->getSegments();
    for (gList* node = gList::iterator(segments, nullptr); node;
         node = gList::iterator(segments, node)) {
        tnSegment* segment = tnSegment::resolve(node);
        tnPsurf* surface = segment ? dynamic_cast<tnPsurf*>(segment->getGeometry()) : nullptr;
        if (!surface)
            continue;
        gMatrix w;
        segment->getGlobal(&w);
        // The last argument tells whether low and high already hold a box to extend. It stays 0
        // until a surface has yielded one, so the uninitialised corners are not taken for a box.
        if (surface->bbox(w, low.v, high.v, found ? 1 : 0))
            found = true;
    }
    if (!found)
        found = figure->getBoundingBox(&low, &high, 1) != 0;
    // Last resort when neither the surfaces nor the first request gave a box; this one is carried
    // through the figure's location before use.
    if (!found && figure->getBoundingBox(&low, &high, 0)) {
        found = true;
        gMatrix location;
        figure->getLocation(location);
        gVector a = low;
        gVector b = high;
        vecmult(low.v, a.v, location.m);
        vecmult(high.v, b.v, location.m);
    }
    if (!found)
        return toGroundPlane(frame, local);
    gMatrix g = composite(*frame, *local);
    // The frame shifts by the height of the box's lowest point, not to the ground itself: with low
    // y at -0.2, an origin at y 1.0 goes to 1.2.
    float target[3] = {g.m[3][0], g.m[3][1] - low.v[1], g.m[3][2]};
    toTangency(frame, local, target);
    return 1;
}

int tnSnap::alignTransform(gMatrix* out, gMatrix* in, float* direction, int axis)
{
    if (!out || !in || !finite3(direction, "direction") || !finiteMatrices({in}))
        return 0;
    if (axis < 0 || axis > 2)
        axis = closestAxis(in, direction);
    // Callers may pass the same matrix as in and out, so the work is done from a copy.
    const gMatrix old = *in;
    // The other two axes follow in cyclic order, which keeps the handedness: axis 1 gives next 2
    // and last 0.
    const int next = (axis + 1) % 3;
    const int last = (axis + 2) % 3;
    gMatrix result = old;
    cpvector(result.m[axis], direction);
    float n[3];
    crossproduct(n, old.m[axis], direction);
    // Rounding can push the dot product just past 1, where the arc cosine has no value.
    float c = facos(std::clamp(dotproduct(old.m[axis], direction), -1.0f, 1.0f));
    if (c > 1.5707963f)
        c = 3.1415926535f - c;
    // Along the old axis already (either way) there is no turn to make: the axes are only made
    // orthonormal again.
    if (unitize(n) != 0)
        vecrot(result.m[next], old.m[next], n, nullptr, c);
    homogenize(result.m[axis], result.m[next], result.m[last]);
    *out = result;
    return 1;
}

int tnSnap::closestAxis(gMatrix* m, float* direction)
{
    if (!m || !direction)
        return 0;
    if (!finite3(direction, "direction") || !finiteMatrices({m}))
        return -1;
    float d[3];
    for (int i = 0; i < 3; i++)
        d[i] = dotproduct(direction, m->m[i]);
    int axis = 2;
    // Ties go to the lower axis. For identity axes and direction (0.2,-0.9,0.1), axis 1 wins and
    // the direction becomes (-0.2,0.9,-0.1), so that it points the same way as the axis.
    if (std::fabs(d[0]) >= std::fabs(d[1]) && std::fabs(d[0]) >= std::fabs(d[2]))
        axis = 0;
    else if (std::fabs(d[1]) >= std::fabs(d[2]))
        axis = 1;
    if (d[axis] < 0)
        for (int i = 0; i < 3; i++)
            direction[i] = -direction[i];
    return axis;
}

float tnSnap::interpMatrix(gMatrix* out, gMatrix* from, gMatrix* to, int step, int steps)
{
    if (!out || !from || !to || !finiteMatrices({from, to}))
        return 0;
    // A single step goes straight to the end placement; the division by steps - 1 below would
    // otherwise be by zero.
    if (steps <= 1) {
        *out = *to;
        return 1;
    }
    const int s = std::clamp(step, 0, steps - 1);
    // Steps run from 0 to steps - 1, so the last lands exactly on 1. Step 1 of 5 is 0.25 of the
    // way and gives 0.15625. Step 0 returns 0, as refused input does.
    const float f = static_cast<float>(easeInOut(s / static_cast<double>(steps - 1)));
    gMatrix result;
    linterpmatrix(result.m, from->m, to->m, f);
    *out = result;
    return f;
}
