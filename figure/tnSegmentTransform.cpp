// A segment's cached global transform: reading, setting, and marking out of date downwards.
#include <cstdio>

#include "gList.h"
#include "tnDeferredDestruction.h"
#include "tnFiniteValues.h"
#include "tnJoint.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMatrixStack.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnSiteImp.h"
#include "tnTransforms.h"
#include "tnTree.h"

void tnSegmentImp::getGlobal(gMatrix& m) { getGlobal(&m); }

void tnSegmentImp::getGlobal(gMatrix* m)
{
    if (!env->isCleanTree())
        MkTamselTree();
    setNodeFlag(NF_KEPT, 1);
    // A full stack leaves the cache as it is; the check below reports it.
    if (!getNodeFlag(NF_VALID) && expushmatrix("tnSegmentImp::getGlobal")) {
        updatesegment(this, 0);
        expopmatrix("tnSegmentImp::getGlobal");
    }
    if (!getNodeFlag(NF_VALID) && !m_derivedUse)
        error("something's wrong in tnSegmentImp::getGlobal\n");
    if (m != nullptr)
        *m = m_global;
}

void tnSegmentImp::setGlobal(gMatrix* m)
{
    if (m == nullptr || !finiteValues(*m, "setGlobal", getFullName()))
        return;
    m_global = *m;
    setNodeFlag(NF_VALID, 1);
    for (gList* node = gList::iterator(m_sites, nullptr); node;
         node = gList::iterator(m_sites, node)) {
        tnSite* site = static_cast<tnSite*>(node->data);
        if (site != m_rootSite) {
            site->setNodeFlag(NF_VALID, 0);
            continue;
        }
        gMatrix global;
        site->getLocation(&global);
        global.mult(*m);
        static_cast<tnSiteImp*>(site)->setCachedGlobal(global);
        site->setNodeFlag(NF_VALID, 1);
    }
}

// Moves the figure through its root site; a segment that the tree does not reach cannot move it.
void tnSegmentImp::setCoordGlobal(gVector point, gMatrix* target)
{
    tnDeferredDestruction deferred;
    if (target == nullptr || !finiteValues(point, "setCoordGlobal", getFullName()) ||
        !finiteValues(*target, "setCoordGlobal", getFullName()) || m_rootSite == nullptr)
        return;
    gMatrix segment;
    getGlobal(&segment);
    gMatrix root;
    GetSiteGlobal(m_rootSite, &root);
    gMatrix frame = segment;
    float at[3];
    vecmult(at, point.v, segment.m);
    frame.setTranslation(gVector(at[0], at[1], at[2]));
    frame.inverse();
    gMatrix placed = root;
    placed.mult(frame);
    placed.mult(*target);
    homogenize(placed.m[0], placed.m[1], placed.m[2]);
    SetSiteGlobal(m_rootSite, &placed);
}

// ---- invalidation downwards ----

namespace {

// The walk only goes down a well-formed tree; a malformed one (a loop the builder did not break)
// stops here instead of recursing without end.
int s_invalidationDepth = 0;

struct DepthGuard {
    DepthGuard() { ++s_invalidationDepth; }
    ~DepthGuard() { --s_invalidationDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool tooDeep() const { return s_invalidationDepth > TREE_MAX_DEPTH; }
};

// While a file is read the invalidation is only noted; the tree rebuild after the read does it.
int deferredByParser(tnFigure* figure)
{
    if (!env->getInParser())
        return 0;
    env->transformsDeferred = 1;
    TreeRebuildResets(figure);
    return 1;
}

}  // namespace

int outofdatefromsegment(tnSegmentImp* segment)
{
    if (segment == nullptr || deferredByParser(segment->getFigure()))
        return 0;
    DepthGuard guard;
    if (guard.tooDeep()) {
        error("outofdatefromsegment: tree deeper than %d segments at segment %s\n", TREE_MAX_DEPTH,
              segment->getFullName() ? segment->getFullName() : "");
        return 0;
    }
    segment->setNodeFlag(tnNode::NF_VALID, 0);
    segment->setMeshTimestamps();
    gList* sites = segment->getSites();
    for (gList* node = gList::iterator(sites, nullptr); node; node = gList::iterator(sites, node)) {
        tnSite* site = static_cast<tnSite*>(node->data);
        site->setNodeFlag(tnNode::NF_VALID, 0);
        outofdatefromsite(site);
    }
    return 1;
}

int outofdatefromsite(tnSite* site)
{
    if (site == nullptr || deferredByParser(site->getFigure()))
        return 0;
    gList* joints = site->getJoints();
    for (gList* node = gList::iterator(joints, nullptr); node;
         node = gList::iterator(joints, node)) {
        tnJoint* joint = static_cast<tnJoint*>(node->data);
        if (joint->getRootSite() != site)
            continue;
        tnSite* other = joint->getOtherSite(site);
        if (other != nullptr)
            outofdatefromsegment(static_cast<tnSegmentImp*>(other->getSegment()));
    }
    // The figures hung from the site move with it.
    gList* hanging = static_cast<tnSiteImp*>(site)->getHangingJoints();
    for (gList* node = gList::iterator(hanging, nullptr); node;
         node = gList::iterator(hanging, node))
        outofdatefromjoint(static_cast<tnJointImp*>(static_cast<tnJoint*>(node->data)));
    return 1;
}
