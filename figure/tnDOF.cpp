#include "tnDOF.h"

#include <cstring>

#include "DofPhys.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnRotation.h"

void tnDOF::updateLimitFlag()
{
    if (lower < upper)
        flags |= LIMITS_IN_FORCE;
    else
        flags &= ~LIMITS_IN_FORCE;
}

// Exactly two components must be exactly zero; the axis is not normalised.
static bool alongCoordinateAxis(const float axis[3])
{
    int zeros = 0;
    for (int i = 0; i < 3; ++i)
        if (axis[i] == 0.0f)
            ++zeros;
    return zeros == 2;
}

tnDOF* NewDof(char kind, const float axis[3])
{
    tnDOF* dof = new tnDOF();
    dof->kind = kind;
    for (int i = 0; i < 3; ++i)
        dof->axis[i] = axis[i];
    if (!alongCoordinateAxis(dof->axis)) {
        error("invalid DOF axis: must be +/- x,y,z axis\n");
        dof->axis[0] = 0.0f;
        dof->axis[1] = 0.0f;
        dof->axis[2] = 1.0f;
    }
    dof->flags &= ~tnDOF::LIMITS_IN_FORCE;
    return dof;
}

int DeleteDof(tnDOF* dof)
{
    while (dof) {
        tnDOF* next = dof->next;
        delete dof->phys;
        delete dof;
        dof = next;
    }
    return 1;
}

DofPhys* GetDofPhys(tnDOF* dof)
{
    if (dof->phys == nullptr)
        dof->phys = new DofPhys();
    return dof->phys;
}

int countdofs(tnDOF* dof)
{
    int n = 0;
    for (; dof; dof = dof->next)
        ++n;
    return n;
}

void doftomatrix(float m[4][4], const tnDOF* dof)
{
    if (dof->kind == 'r') {
        axisangletomatrix(m, dof->axis, dof->value);
    } else if (dof->kind == 't') {
        std::memcpy(m, idmat, sizeof(float) * 16);
        for (int i = 0; i < 3; ++i)
            m[3][i] = dof->value * dof->axis[i];
    }
}
