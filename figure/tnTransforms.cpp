#include "tnTransforms.h"

#include "gList.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMatrixStack.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

// Set when an update went deeper than allowed; the updates then store nothing on the way back.
bool s_tooDeep = false;

bool tooDeep(int depth, const tnObject* at)
{
    if (depth == 0)
        s_tooDeep = false;
    if (depth < TRANSFORM_MAX_DEPTH)
        return false;
    if (!s_tooDeep) {
        const char* name = at->getFullName();
        error("lazy transforms: tree deeper than %d levels at '%s'\n", TRANSFORM_MAX_DEPTH,
              name ? name : "(nil)");
    }
    s_tooDeep = true;
    return true;
}

tnSiteImp* siteImp(tnSite* site) { return static_cast<tnSiteImp*>(site); }

tnJointImp* jointOf(gList* node)
{
    return static_cast<tnJointImp*>(static_cast<tnJoint*>(node->data));
}

// The top becomes the global transform of the site the joint hangs from, times the displacement
// (or its inverse when the tree enters the joint at its second site).
bool throughJoint(tnJointImp* joint, tnSiteImp* from, int depth)
{
    if (from->getNodeFlag(tnNode::NF_VALID))
        exloadmatrix(from->getCachedGlobal());
    else if (!updatesite(from, depth + 1) || s_tooDeep)
        return false;
    gMatrix displacement;
    if (from == joint->site(1))
        GetJointDisplacement(joint, &displacement, nullptr);
    else
        GetJointDisplacement(joint, nullptr, &displacement);
    exmultmatrix(displacement);
    return true;
}

// The top becomes the segment's global transform.
bool fromSegment(tnSegmentImp* segment, int depth)
{
    if (segment->getNodeFlag(tnNode::NF_VALID)) {
        exloadmatrix(segment->getCachedGlobal());
        return true;
    }
    updatesegment(segment, depth + 1);
    if (s_tooDeep)
        return false;
    // A segment that the tree does not reach leaves the stack alone: its cached transform stands,
    // and it must be the one the site is placed on.
    if (segment != env->getWorld() && segment->getRootSite() == nullptr)
        exloadmatrix(segment->getCachedGlobal());
    return true;
}

int invalidateBeyond(tnJointImp* joint, int depth);

void invalidateJoints(gList* joints, tnJointImp* except, int depth)
{
    for (gList* node = gList::iterator(joints, nullptr); node; node = gList::iterator(joints, node))
        if (jointOf(node) != except)
            invalidateBeyond(jointOf(node), depth + 1);
}

int invalidateBeyond(tnJointImp* joint, int depth)
{
    tnSite* far = joint->getRootSite() == joint->site(1) ? joint->site(2) : joint->site(1);
    tnSegmentImp* segment = far ? siteImp(far)->getSegmentImp() : nullptr;
    if (segment == nullptr)
        return 1;
    // Already out of date and not used since: so is everything below.
    if (!segment->getNodeFlag(tnNode::NF_VALID) && !segment->getDerivedUse() &&
        !joint->isRootJoint())
        return 1;
    if (depth >= TRANSFORM_MAX_DEPTH) {
        error("lazy transforms: tree deeper than %d levels at '%s'\n", TRANSFORM_MAX_DEPTH,
              segment->getFullName() ? segment->getFullName() : "(nil)");
        return 1;
    }
    segment->setNodeFlag(tnNode::NF_VALID, 0);
    segment->setDerivedUse(0);
    segment->setMeshTimestamps();
    gList* sites = segment->getSites();
    for (gList* node = gList::iterator(sites, nullptr); node; node = gList::iterator(sites, node)) {
        tnSiteImp* site = siteImp(static_cast<tnSite*>(node->data));
        site->setNodeFlag(tnNode::NF_VALID, 0);
        invalidateJoints(*site->jointsRef(), joint, depth);
        invalidateJoints(site->getHangingJoints(), joint, depth);
    }
    return 1;
}

}  // namespace

int updatesite(tnSiteImp* site, int depth)
{
    if (tooDeep(depth, site))
        return 0;
    tnJointImp* joint = static_cast<tnJointImp*>(site->getRootJoint());
    tnSiteImp* from = joint ? siteImp(joint->getRootSite()) : nullptr;
    tnSegmentImp* segment = site->getSegmentImp();
    tnFigureImp* figure = segment ? segment->getFigureImp() : nullptr;
    // A root joint that the tree has not oriented yet leads nowhere: the segment places the site.
    if (from != nullptr) {
        if (!throughJoint(joint, from, depth))
            return 0;
    } else if (segment == nullptr) {
        exloadmatrix(site->getLocationRef());
    } else if (figure != nullptr && figure->getRoot() == site) {
        site->setNodeFlag(tnNode::NF_VALID, 1);
        exloadmatrix(site->getCachedGlobal());
    } else {
        if (!fromSegment(segment, depth))
            return 0;
        exmultmatrix(site->getLocationRef());
    }
    if (site->getNodeFlag(tnNode::NF_KEPT)) {
        gMatrix top;
        exgetmatrix(top);
        site->setCachedGlobal(top);
        site->setNodeFlag(tnNode::NF_VALID, 1);
    }
    if (segment != nullptr)
        segment->setDerivedUse(1);
    return 1;
}

int updatesegment(tnSegmentImp* segment, int depth)
{
    if (segment == env->getWorld()) {
        exloadmatrix(idmat);
        segment->setNodeFlag(tnNode::NF_VALID, 1);
        return 0;
    }
    tnSiteImp* root = siteImp(segment->getRootSite());
    if (root == nullptr) {
        segment->setNodeFlag(tnNode::NF_VALID, 1);
        return 0;
    }
    if (tooDeep(depth, segment))
        return 0;
    if (root->getNodeFlag(tnNode::NF_VALID))
        exloadmatrix(root->getCachedGlobal());
    else if (!updatesite(root, depth + 1) || s_tooDeep)
        return 0;
    gMatrix inverse;
    inverthomomatrix(inverse, root->getLocationRef());
    exmultmatrix(inverse);
    if (segment->getNodeFlag(tnNode::NF_KEPT)) {
        gMatrix top;
        exgetmatrix(top);
        segment->setCachedGlobal(top);
        segment->setNodeFlag(tnNode::NF_VALID, 1);
        segment->setTimestamp();
    } else {
        segment->setDerivedUse(1);
    }
    return 1;
}

int outofdatefromjoint(tnJointImp* joint) { return joint ? invalidateBeyond(joint, 0) : 1; }
