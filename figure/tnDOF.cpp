/*
 * Frees and counts linked lists of joint degrees of freedom, and turns a single one into a 4x4
 * transform, a rotation or a translation along its axis.
 */
#include "tnDOF.h"

#include <cstring>

#include "DofPhys.h"
#include "tnArguments.h"
#include "tnMatrix.h"
#include "tnRotation.h"

void tnDOF::updateLimitFlag()
{
    // Equal bounds, such as 0 and 0, clear the flag too.
    if (lower < upper)
        flags |= LIMITS_IN_FORCE;
    else
        flags &= ~LIMITS_IN_FORCE;
}

int DeleteDof(tnDOF* dof)
{
    while (dof) {
        // The link is read first because dof is gone after the delete.
        tnDOF* next = dof->next;
        delete dof->phys;
        delete dof;
        dof = next;
    }
    return 1;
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
    // Called per joint on every read: the report is called only when something is missing.
    if (m == nullptr || dof == nullptr) {
        if (tnGiven(m, "doftomatrix", "transform"))
            tnGiven(dof, "doftomatrix", "DOF");
        return;
    }
    // A kind other than 'r' or 't' leaves m untouched.
    if (dof->kind == 'r') {
        axisangletomatrix(m, dof->axis, dof->value);
    } else if (dof->kind == 't') {
        std::memcpy(m, idmat, sizeof(float) * 16);
        for (int i = 0; i < 3; ++i)
            m[3][i] = dof->value * dof->axis[i];
    }
}
