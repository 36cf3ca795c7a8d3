#include "tnJointPhys.h"

#include "tnMessages.h"

tnJointPhys::tnJointPhys() : m_joint(nullptr) {}

tnJointPhys::tnJointPhys(tnJointImp* joint) : m_joint(joint)
{
    if (joint == nullptr)
        error("ERROR in tnJointPhys::tnJointPhys(Joint *): No Joint associated with phys\n");
}

// No force tree exists yet, so none holds the joint.
int tnJointPhys::getJointTorquesFID(double*) { return 0; }
