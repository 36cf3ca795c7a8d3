/*
 * Finds points on a segment's surface, at a node or on a face. Both entry points request the
 * surface fields they need before checking the index, and leave the output untouched when they
 * return false.
 */
#include "ConstraintSurface.h"

#include "psurf.h"
#include "tnConstraint.h"
#include "tnMatrix.h"

namespace constrsurface {

bool nodeFrame(tnPsurf* surface, int node, const gMatrix& frame, gMatrix* out)
{
    if (!surface || getpsurffields(surface, tnGeometry::NODE_COORDINATES) != 0 || node < 0 ||
        node >= surface->nnodes)
        return false;
    *out = frame;
    gVector at;
    // Only the position goes through the whole frame; the axes copied above stay, so just the
    // translation is replaced.
    vecmult(at, surface->nodes[node], frame);
    out->setTranslation(at);
    return true;
}

namespace {

// Orientation is tested before position, so an aim constraint that is also point_to_line searches
// along its aim direction. The distance and index results are discarded.
void nearestOnFace(tnPsurf* surface, int face, tnConstraint& c, gVector from, gVector& out)
{
    float distance = 0.0f;
    int index = -1;
    gVector direction;
    if (c.getOrientationType() == tnConstraint::aim) {
        c.getAimDirection(&direction);
    } else if (c.getOrientationType() == tnConstraint::view) {
        direction.set(0.0f, 0.0f, -1.0f);
    } else if (c.getPositionType() == tnConstraint::point_to_line) {
        c.getLineVector(&direction);
    } else if (c.getPositionType() == tnConstraint::point_to_plane) {
        gVector normal;
        c.getPlaneNormal(&normal);
        plane_to_face_distance(surface, face, from, normal, &distance, out, &index);
        return;
    } else {
        pt_to_face_distance(surface, face, from, &distance, out, &index);
        return;
    }
    line_to_face_distance(surface, face, from, direction, &distance, out, &index);
}

}  // namespace

bool facePoint(tnPsurf* surface, int face, const gMatrix& goal, const gVector& end,
               tnConstraint& constraint, gVector& out)
{
    constexpr unsigned fields = tnGeometry::NODE_COORDINATES | tnGeometry::FACE_VERTEX |
                                tnGeometry::FACE_NORMAL | tnGeometry::FACE_EQUATIONS;
    if (!surface || getpsurffields(surface, fields) != 0 || face < 0 || face >= surface->nfaces)
        return false;
    gMatrix inverse;
    inverthomomatrix(inverse, goal);
    gVector local, nearest;
    // The face search runs in surface coordinates: with a goal shifted by 5 in x, an end at x = 7
    // is searched from 2, and a nearest point at 1 returns as 6.
    vecmult(local, end, inverse);
    nearestOnFace(surface, face, constraint, local, nearest);
    vecmult(out, nearest, goal);
    return true;
}

}  // namespace constrsurface
