// Routines over DOF chains: counts and tests, degree conversion, and chains to and from transforms.
#include "tnJointFunctions.h"

#include <cmath>
#include <cstring>

#include "tnArguments.h"
#include "tnMatrix.h"
#include "tnRotation.h"

namespace {

constexpr float RADIANS_PER_DEGREE = 0.017453292f;
constexpr float AXIS_TOLERANCE = 0.0001f;

// The quantity zerodof tests; null for damping and stiffness, which always count as zero.
const float* quantity(const tnDOF* dof, char which)
{
    switch (which) {
    case 'd': return &dof->value;
    case 'u': return &dof->upper;
    case 'l': return &dof->lower;
    case 't': return &dof->tolerance;
    case 'r': return &dof->rest;
    default: return nullptr;
    }
}

bool knownQuantity(char which) { return which != 0 && std::strchr("dultrps", which) != nullptr; }

// The direction of a rotation axis: only the sign of its one non-zero component counts.
void unitAxis(float out[3], const float axis[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = axis[i] > 0.0f ? 1.0f : axis[i] < 0.0f ? -1.0f : 0.0f;
}

void rotationToDOF(tnDOF* dof, const float m[4][4])
{
    float q[4];
    float angle = 0.0f;
    float axis[3];
    matrixtoq(q, m);
    qtoaxis(&angle, axis, q);
    // No rotation at all is a rotation by 0 about every axis.
    if (axis[0] == 0.0f && axis[1] == 0.0f && axis[2] == 0.0f) {
        dof->value = 0.0f;
        return;
    }
    float direction[3];
    unitAxis(direction, dof->axis);
    float d = dotproduct(axis, direction);
    if (std::fabs(d - 1.0f) < AXIS_TOLERANCE)
        dof->value = angle;
    else if (std::fabs(d + 1.0f) < AXIS_TOLERANCE)
        dof->value = -angle;
}

// The signed distance along the axis, so that value x axis gives the translation back.
void translationToDOF(tnDOF* dof, const float m[4][4])
{
    float length2 = dotproduct(dof->axis, dof->axis);
    if (length2 > 0.0f)
        dof->value = dotproduct(m[3], dof->axis) / length2;
}

}  // namespace

int is3rotdof(tnDOF* dof)
{
    int n = 0;
    for (; dof; dof = dof->next, ++n)
        if (dof->kind != 'r' || n >= 3)
            return 0;
    return n == 3 ? 1 : 0;
}

// A letter outside d, u, l, t, r, p and s gives 0: nothing is known to be zero.
int zerodof(tnDOF* dof, char which)
{
    if (!knownQuantity(which))
        return 0;
    for (; dof; dof = dof->next) {
        const float* q = quantity(dof, which);
        if (q && *q != 0.0f)
            return 0;
    }
    return 1;
}

int convertangledegrees(tnDOF* dof, float* values)
{
    if (dof != nullptr && !tnGiven(values, "convertangledegrees", "values"))
        return 0;
    for (int i = 0; dof; dof = dof->next, ++i)
        if (dof->kind == 'r')
            values[i] *= RADIANS_PER_DEGREE;
    return 1;
}

// An empty chain gives the identity.
int dofstomatrix(float m[4][4], tnDOF* dof)
{
    if (!tnGiven(m, "dofstomatrix", "transform"))
        return 0;
    float product[4][4];
    std::memcpy(product, idmat, sizeof product);
    for (; dof; dof = dof->next) {
        float t[4][4];
        std::memcpy(t, idmat, sizeof t);
        doftomatrix(t, dof);
        hmatmult(product, product, t);
    }
    std::memcpy(m, product, sizeof product);
    return 1;
}

// An empty chain has no record to set.
int matrixtodof(tnDOF* dof, const float m[4][4])
{
    if (dof == nullptr || !tnGiven(m, "matrixtodof", "transform"))
        return 0;
    if (dof->kind == 'r')
        rotationToDOF(dof, m);
    else
        translationToDOF(dof, m);
    return 1;
}
