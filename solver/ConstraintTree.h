#pragma once
// Walking the environment tree upward from a segment or a joint, as chains and constraint sets need
// it. Internal to the solver.
#include "tnJointImp.h"
#include "tnSegment.h"
#include "tnSite.h"

namespace constrtree {

// The joint through which the tree enters the segment; null at a root.
inline tnJointImp* parentJoint(tnSegment* segment)
{
    tnSite* root = segment ? segment->getRootSite() : nullptr;
    return root ? static_cast<tnJointImp*>(root->getRootJoint()) : nullptr;
}

// The segment on the side through which the tree enters the joint.
inline tnSegment* entrySegment(tnJoint* joint)
{
    tnSite* entry = joint ? joint->getRootSite() : nullptr;
    return entry ? entry->getSegment() : nullptr;
}

// The next joint toward the root.
inline tnJointImp* parentJoint(tnJoint* joint) { return parentJoint(entrySegment(joint)); }

// Calls visit(joint) from first up to the root until it returns true; true when it did. The walk is
// bounded so that a tree that is not current cannot make it loop.
template <class Visit>
bool walkUp(tnJointImp* first, Visit visit)
{
    constexpr int bound = 1 << 20;
    int steps = 0;
    for (tnJointImp* joint = first; joint && steps < bound; joint = parentJoint(joint), steps++)
        if (visit(joint))
            return true;
    return false;
}

}  // namespace constrtree
