// A site's local and global placement: location, position and orientation, the cached global
// transform and placing a site in the world.
#include <cstring>

#include "gList.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnFinite.h"
#include "tnGlobal.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMatrixStack.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "tnPath.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTransforms.h"
#include "tnTree.h"

namespace {

const char* const kOrder = "XYZ";

tnJointImp* jointOf(gList* node)
{
    return static_cast<tnJointImp*>(static_cast<tnJoint*>(node->data));
}

// Marks out of date everything beyond each joint of the list.
void jointsOutOfDate(gList* joints)
{
    for (gList* node = gList::iterator(joints, nullptr); node; node = gList::iterator(joints, node))
        outofdatefromjoint(jointOf(node));
}

// Every site, segment and figure placed from a location that is not finite would read NaN.
bool finitePlacement(tnSiteImp* site, const gMatrix& m, const char* routine)
{
    if (allFinite(m))
        return true;
    error("%s: site %s: a location that is not finite is refused\n", routine,
          orEmpty(site->getFullName()));
    return false;
}

}  // namespace

void tnSiteImp::getLocation(gMatrix* m)
{
    if (m != nullptr)
        *m = m_location;
}

// Every walk through the site's segment from this site needs the inverse: it is formed once here.
void tnSiteImp::storeLocation(const gMatrix& m)
{
    m_location = m;
    inverthomomatrix(m_locationInverse, m_location);
    static const gMatrix identity;
    m_locationIsIdentity = std::memcmp(m_location.m, identity.m, sizeof identity.m) == 0;
}

// A null matrix is ignored.
void tnSiteImp::setLocation(gMatrix* m)
{
    if (m == nullptr || !finitePlacement(this, *m, "setLocation"))
        return;
    tnGlobal::setTimestamp();
    const gMatrix previous = m_location;
    storeLocation(*m);
    setNodeFlag(NF_VALID, 0);
    if (m_segment != nullptr)
        outofdatefromsegment(m_segment);
    jointsOutOfDate(m_joints);
    // A point of its segment's path bends the curve.
    tnPath* path =
        m_segment != nullptr && m_segment->getKind() == 3 ? m_segment->getPath() : nullptr;
    if (path != nullptr && path->member(this) && !eqmat(previous.m, m->m))
        path->init(0);
    if (m_firstLocation == nullptr)
        m_firstLocation.reset(new gMatrix(*m));
    if (tnFigureImp* figure = m_segment != nullptr ? m_segment->getFigureImp() : nullptr)
        figure->partChanged();
    stampMovedFigures();
}

// A site that the tree passes through (the figure's root site, a segment's entry site, a site with
// joints or with figures hanging from it) moves what lies beyond it: those figures are stamped so
// that their boxes and collision fields are computed again. A leaf site moves nothing.
void tnSiteImp::stampMovedFigures()
{
    tnFigureImp* figure = m_segment != nullptr ? m_segment->getFigureImp() : nullptr;
    if (figure != nullptr &&
        (figure->getRoot() == this || m_rootJoint != nullptr || m_joints != nullptr))
        figure->setTimestamp();
    for (tnJoint* joint : gList::snapshot<tnJoint>(getHangingJoints()))
        if (tnFigure* hanging = joint->getFigure())
            hanging->setTimestamp();
}

void tnSiteImp::getGlobal(gMatrix& m) { getGlobal(&m); }

void tnSiteImp::getGlobal(gMatrix* m)
{
    if (!env->isCleanTree())
        MkTamselTree();
    setNodeFlag(NF_KEPT, 1);
    if (!m_siblingTested) {
        markSegmentKeeper();
        m_siblingTested = 1;
    }
    if (!getNodeFlag(NF_VALID))
        bringUpToDate();
    if (!getNodeFlag(NF_VALID))
        error("something's wrong in getGlobal\n");
    if (m != nullptr)
        *m = m_global;
}

// A segment whose transform serves a second site that the tree does not enter through a joint keeps
// its transform, so that sibling sites do not recompute the chain above it.
void tnSiteImp::markSegmentKeeper()
{
    if (m_segment == nullptr)
        return;
    gList* sites = m_segment->getSites();
    for (gList* node = gList::iterator(sites, nullptr); node; node = gList::iterator(sites, node)) {
        tnSite* sibling = static_cast<tnSite*>(node->data);
        if (sibling != this && sibling->getRootJoint() == nullptr) {
            m_segment->setNodeFlag(NF_KEPT, 1);
            return;
        }
    }
}

void tnSiteImp::bringUpToDate()
{
    if (m_segment == nullptr) {
        m_global = m_location;
        setNodeFlag(NF_VALID, 1);
        return;
    }
    if (m_segment->getNodeFlag(NF_VALID)) {
        hmatmult(m_global, m_location, m_segment->getCachedGlobal());
        setNodeFlag(NF_VALID, 1);
        return;
    }
    // A failed push has already been reported; popping then would drop someone else's frame.
    if (!expushmatrix("site global"))
        return;
    updatesite(this, 0);
    expopmatrix("site global");
}

void tnSiteImp::setGlobal(gMatrix m)
{
    tnDeferredDestruction deferred;
    setGlobal(&m);
}

// A null matrix is ignored.
void tnSiteImp::setGlobal(gMatrix* m)
{
    tnDeferredDestruction deferred;
    if (m == nullptr || !finitePlacement(this, *m, "setGlobal"))
        return;
    tnFigureImp* figure = m_segment ? m_segment->getFigureImp() : nullptr;
    if (figure == nullptr) {
        storeLocation(*m);
        setNodeFlag(NF_VALID, 0);
        // What hangs from the site moves with it.
        jointsOutOfDate(m_joints);
        jointsOutOfDate(getHangingJoints());
        return;
    }
    if (figure->getRoot() == this) {
        figure->setLocation(m);
        return;
    }
    placeFigure(m);
}

// Moves the figure rigidly so that this site lands on m.
void tnSiteImp::placeFigure(gMatrix* m)
{
    gMatrix global;
    getGlobal(&global);
    tnFigureImp* figure = m_segment->getFigureImp();
    tnSite* root = figure->getRoot();
    if (root == nullptr)
        return;
    gMatrix rootGlobal, rootInverse, relative, relativeInverse, placement;
    root->getGlobal(&rootGlobal);
    inverthomomatrix(rootInverse, rootGlobal);
    hmatmult(relative, global, rootInverse);
    inverthomomatrix(relativeInverse, relative);
    hmatmult(placement, relativeInverse, *m);
    if (!ishomo(placement))
        placement.homogenize();
    figure->setLocation(&placement);
}

void tnSiteImp::getPosition(gVector& v) { v = m_location.getTranslation(); }

void tnSiteImp::setPosition(gVector v)
{
    gMatrix location = m_location;
    location.setTranslation(v);
    setLocation(&location);
}

void tnSiteImp::getOrientation(gVector& a) { mattorot(a, kOrder, m_location); }

void tnSiteImp::setOrientation(gVector a)
{
    gMatrix location;
    rottomatrix(location, a, kOrder);
    location.setTranslation(m_location.getTranslation());
    setLocation(&location);
}

void tnSiteImp::getGlobalPosition(gVector& v)
{
    gMatrix global;
    getGlobal(&global);
    v = global.getTranslation();
}

void tnSiteImp::setGlobalPosition(gVector v)
{
    tnDeferredDestruction deferred;
    gMatrix global;
    getGlobal(&global);
    global.setTranslation(v);
    setGlobal(&global);
}

void tnSiteImp::getGlobalOrientation(gVector& a)
{
    gMatrix global;
    getGlobal(&global);
    mattorot(a, kOrder, global);
}

void tnSiteImp::setGlobalOrientation(gVector a)
{
    tnDeferredDestruction deferred;
    gMatrix global;
    getGlobal(&global);
    gMatrix turned;
    rottomatrix(turned, a, kOrder);
    turned.setTranslation(global.getTranslation());
    setGlobal(&turned);
}
