#include "tnJointPhys.h"

#include <algorithm>
#include <cstring>

#include "InvDynamics.h"
#include "gVector.h"
#include "tnDeferredDestruction.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnWriter.h"

namespace {

// A joint holds at most six DOF values.
constexpr int kMaxValues = 6;

}  // namespace

tnJointPhys::tnJointPhys() : m_joint(nullptr) {}

tnJointPhys::tnJointPhys(tnJointImp* joint) : m_joint(joint)
{
    if (joint == nullptr)
        error("ERROR in tnJointPhys::tnJointPhys(Joint *): No Joint associated with phys\n");
}

int tnJointPhys::FIDGetJointTorques(int mode, char names[][10], double* out)
{
    if (!m_joint || !env || !out)
        return 0;
    // The caller's buffer holds one value per DOF the joint has now; a tree writes as many as the
    // joint had when it was built, so its values pass through a buffer of the most a joint holds.
    const int count = std::max(1, std::min(m_joint->getNDOFs(), kMaxValues));
    int found = 0;
    // A tree that an earlier computation's callbacks took away reads null and is passed over.
    for (const InvDynamics::Handle& held : InvDynamics::listed()) {
        InvDynamics* tree = held.get();
        if (!tree || !tree->FindIDJoint(m_joint))
            continue;
        // A computation cut short may have taken the joint, and this record with it: stop at once.
        if (mode && !InvDynamics::computeWhole(held, mode))
            return 0;
        double values[kMaxValues] = {0};
        tree->GetJointTorque(m_joint, values);
        std::copy(values, values + count, out);
        found = 1;
    }
    if (found && names)
        for (int i = 0; i < m_joint->getNDOFs() && i < kMaxValues; ++i) {
            gVector axis;
            m_joint->getDOFAxis(i, axis);
            std::strncpy(names[i], axisname(axis.v), 9);
            names[i][9] = '\0';
        }
    return found;
}

int tnJointPhys::getJointTorquesFID(double* out)
{
    tnDeferredDestruction deferred;
    return FIDGetJointTorques(0, nullptr, out);
}

int tnJointPhys::FIDGetStaticJointTorques(char names[][10], double* out)
{
    tnDeferredDestruction deferred;
    return FIDGetJointTorques(1, names, out);
}

int tnJointPhys::FIDGetDynamicJointTorques(char names[][10], double* out)
{
    tnDeferredDestruction deferred;
    return FIDGetJointTorques(2, names, out);
}
