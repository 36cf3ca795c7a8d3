// A single constraint met in closed form by moving its end effector's whole figure rigidly.
#include <cmath>

#include "gMatrix.h"
#include "gVector.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnMatrix.h"
#include "tnRotation.h"
#include "tnSegment.h"
#include "tnSite.h"

namespace {

constexpr float ONE_DEGREE = 0.017453292f;

// E turned so that its local direction v points along the local direction d; E itself within a
// degree.
gMatrix turned(const gMatrix& E, gVector v, gVector d)
{
    float axis[3];
    crossproduct(axis, v.v, d.v);
    // Rounding may take the cosine just outside [-1, 1].
    float cosine = std::fmax(-1.0f, std::fmin(1.0f, v.v[0] * d.v[0] + v.v[1] * d.v[1] +
                                                        v.v[2] * d.v[2]));
    float angle = std::acos(cosine);
    if (angle < ONE_DEGREE)
        return E;
    if (unitize(axis) == 0.0f) {
        // Opposite directions: any axis across v serves.
        float across[3] = {1.0f, 0.0f, 0.0f};
        if (std::fabs(v.v[0]) > 0.9f)
            across[0] = 0.0f, across[1] = 1.0f;
        crossproduct(axis, v.v, across);
        unitize(axis);
    }
    gMatrix R, D;
    axisangletomatrix(R.m, axis, angle);
    hmatmult(D.m, R.m, E.m);
    return D;
}

// A world direction in the end effector's frame.
gVector local(const gMatrix& E, const gVector& world)
{
    gMatrix inverse;
    inverthomomatrix(inverse.m, E.m);
    gVector out;
    vecmult0(out.v, world.v, inverse.m);
    return out;
}

// Objectives without a rotation rule keep the end effector's rotation rather than turning it to
// the world axes.
gMatrix desiredRotation(tnConstraint* c, const gMatrix& E)
{
    if (c->getPOWeight() >= 1.0f)
        return E;
    gMatrix goal;
    switch (c->getOrientationType()) {
    case tnConstraint::align_frame:
        c->getGoalTransform(&goal);
        return goal;
    case tnConstraint::align_direction:
        return turned(E, c->workingAimDirection(), local(E, c->workingWorldGoalDirection()));
    case tnConstraint::aim:
    case tnConstraint::view: {
        gVector point;
        c->getGoalPoint(point);
        gVector toward(point.v[0] - E.m[3][0], point.v[1] - E.m[3][1], point.v[2] - E.m[3][2]);
        gVector d = local(E, toward);
        unitize(d.v);
        return turned(E, c->workingAimDirection(), d);
    }
    default:
        return E;
    }
}

void placePosition(tnConstraint* c, const gMatrix& E, gMatrix& D)
{
    const float* e = E.m[3];
    if (c->getPOWeight() <= 0.0f) {
        cpvector(D.m[3], e);
        return;
    }
    const float* a = c->workingLinePoint().v;
    const float* u = c->workingLineVector().v;
    float along;
    switch (c->getPositionType()) {
    case tnConstraint::point_to_point:
        cpvector(D.m[3], c->workingGoalPoint().v);
        break;
    case tnConstraint::point_to_line:
        along = (e[0] - a[0]) * u[0] + (e[1] - a[1]) * u[1] + (e[2] - a[2]) * u[2];
        for (int k = 0; k < 3; k++)
            D.m[3][k] = a[k] + along * u[k];
        break;
    case tnConstraint::point_to_plane:
        along = (a[0] - e[0]) * u[0] + (a[1] - e[1]) * u[1] + (a[2] - e[2]) * u[2];
        for (int k = 0; k < 3; k++)
            D.m[3][k] = e[k] + along * u[k];
        break;
    default:
        break;
    }
}

}  // namespace

int SolveSpecialCaseConstraint(tnConstraint* c)
{
    tnDeferredDestruction deferred;
    gMatrix E;
    tnSegment* segment = c ? c->getEndEffectorSegment() : nullptr;
    tnFigure* figure = segment ? segment->getFigure() : nullptr;
    tnSite* root = figure ? figure->getRoot() : nullptr;
    if (root == nullptr || !c->getEndEffectorTransform(&E))
        return 0;
    gMatrix D = desiredRotation(c, E);
    placePosition(c, E, D);
    gMatrix r, inverse, T, moved;
    GetSiteGlobal(root, &r);
    inverthomomatrix(inverse.m, E.m);
    hmatmult(T.m, r.m, inverse.m);
    homogenize(D.m[0], D.m[1], D.m[2]);
    homogenize(T.m[0], T.m[1], T.m[2]);
    hmatmult(moved.m, T.m, D.m);
    SetSiteGlobal(root, &moved);
    return 1;
}
