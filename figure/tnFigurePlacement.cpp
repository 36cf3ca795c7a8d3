// A figure's placement in the world, its root site, resetting, scaling, its box and centroid, the
// in-memory factory and splitting a figure at a joint.
#include <vector>

#include "gList.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureConstraints.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnFinite.h"
#include "tnFiniteValues.h"
#include "tnGeometry.h"
#include "tnHandle.h"
#include "tnHuman.h"
#include "tnImpCasts.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnMatrix.h"
#include "tnMatrixStack.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnSmoothSkin.h"
#include "tnTree.h"

namespace {

gMatrix globalOf(tnSite* site)
{
    gMatrix m;
    GetSiteGlobal(site, &m);
    return m;
}

// The segment is entered at the site through the joint; its other sites lead out of it.
void enterAt(tnSiteImp* site, tnJoint* joint)
{
    tnSegmentImp* segment = site->getSegmentImp();
    segment->setRootSite(site);
    site->setRootJoint(joint);
    for (tnSite* other : gList::snapshot<tnSite>(segment->getSites()))
        if (other != site)
            imp(other)->setRootJoint(nullptr);
}

// The scaling along the world axes expressed in a frame of that rotation: G S inverse(G).
gMatrix worldScaleIn(gMatrix frame, const float s[3])
{
    frame.setTranslation(gVector(0, 0, 0));
    gMatrix scale;
    scaletomatrix(scale.m, s[0], s[1], s[2]);
    gMatrix inverse;
    inverthomomatrix(inverse.m, frame.m);
    gMatrix scaled, l;
    matmult(scaled.m, frame.m, scale.m);
    matmult(l.m, scaled.m, inverse.m);
    return l;
}

gVector scaledTranslation(const gMatrix& m, const float s[3], const gMatrix* l)
{
    gVector t = m.getTranslation();
    if (l != nullptr) {
        vecmult0(t.v, t.v, l->m);
        return t;
    }
    return gVector(t[0] * s[0], t[1] * s[1], t[2] * s[2]);
}

// The parts of a figure that a walk reaches, in the order the walk meets them.
struct Parts {
    std::vector<tnSegmentImp*> segments;
    std::vector<tnSite*> sites;
    std::vector<tnJointImp*> joints;

    void moveTo(tnFigureImp* target, tnFigureImp* source)
    {
        void* pair[2] = {target, source};
        for (tnSegmentImp* segment : segments)
            MoveSegmentToFigure(segment, pair);
        for (tnSite* site : sites)
            MoveSiteToFigure(site, pair);
        for (tnJointImp* joint : joints)
            MoveJointToFigure(joint, pair);
    }
};

Parts* partsOf(void** data) { return static_cast<Parts*>(data[0]); }

int takeSegment(tnSegmentImp* segment, void** data)
{
    partsOf(data)->segments.push_back(segment);
    return 1;
}

int takeSite(tnSite* site, void** data)
{
    partsOf(data)->sites.push_back(site);
    return 1;
}

int takeJoint(tnJointImp* joint, void** data)
{
    partsOf(data)->joints.push_back(joint);
    return 1;
}

// Everything the tree reaches from the site, hidden parts included. The walk multiplies the
// transforms it passes onto the stack's top frame, so it gets a frame of its own.
Parts partsBeyond(tnSiteImp* site)
{
    Parts parts;
    void* data[1] = {&parts};
    if (expushmatrix("split")) {
        traverseenvfromroot(site, takeSegment, takeSite, takeJoint, data, WALK_EVERY_JOINT);
        expopmatrix("split");
    }
    return parts;
}

}  // namespace

int FigureHangsFromASite(tnFigure* figure)
{
    if (figure == nullptr)
        return 0;
    if (env && !env->isCleanTree())
        MkTamselTree();
    tnJoint* root = figure->getRootJoint();
    return root && root->getRootSite() ? 1 : 0;
}

int tnFigureImp::setLocation(gMatrix m)
{
    tnDeferredDestruction deferred;
    return setLocation(&m);
}

// The target is taken relative to the site the figure hangs from wherever that site is, so that
// the root site lands on the target also when the world's root site was moved off the origin.
int tnFigureImp::setLocation(gMatrix* m)
{
    tnDeferredDestruction deferred;
    if (m == nullptr || tnDeferredDestruction::isGoing(this))
        return 0;
    // A position or orientation that is not finite reaches this matrix too.
    if (!allFinite(*m)) {
        error("figure %s: a placement that is not finite is refused\n", orEmpty(getName()));
        return 0;
    }
    if (!FigureHangsFromASite(this)) {
        // A figure the parser still holds is left to the parse and its clean-up.
        if (!isBeingRead())
            tnDeferredDestruction::destroyFigure(this);
        return 0;
    }
    tnSite* from = m_rootJoint->getRootSite();
    gMatrix inverse;
    inverthomomatrix(inverse.m, globalOf(from).m);
    gMatrix displacement;
    hmatmult(displacement.m, m->m, inverse.m);
    SetJointDisplacement(m_rootJoint, &displacement, nullptr, 0);
    setTimestamp();
    for (tnFigureImp* child : gList::snapshot<tnFigureImp>(m_attached))
        child->setTimestamp();
    return 1;
}

void tnFigureImp::setPosition(gVector* p)
{
    tnDeferredDestruction deferred;
    if (p == nullptr)
        return;
    gMatrix location;
    getLocation(&location);
    location.setTranslation(*p);
    setLocation(&location);
}

void tnFigureImp::getPosition(gVector* p)
{
    if (p == nullptr)
        return;
    gMatrix location;
    getLocation(&location);
    *p = location.getTranslation();
}

void tnFigureImp::setOrientation(gVector* a)
{
    tnDeferredDestruction deferred;
    if (a == nullptr)
        return;
    gMatrix location;
    getLocation(&location);
    location.setRotation(*a);
    setLocation(&location);
}

void tnFigureImp::getOrientation(gVector* a)
{
    if (a == nullptr)
        return;
    gMatrix location;
    getLocation(&location);
    *a = location.getXYZ();
}

int tnFigureImp::getScale(gVector* s)
{
    if (s == nullptr)
        return 0;
    *s = gVector(m_scale[0], m_scale[1], m_scale[2]);
    return 1;
}

int tnFigureImp::setScale(gVector* s)
{
    if (s == nullptr || !finiteValues(*s, "setScale", getName()))
        return 0;
    for (int i = 0; i < 3; i++)
        m_scale[i] = s->v[i];
    return 1;
}

// The world's root site belongs to no figure: rooting there changes nothing.
void tnFigureImp::chooseRootSite()
{
    if (!getRoot() && getSites())
        setRootSite(static_cast<tnSite*>(getSites()->data));
}

void tnFigureImp::dropRootSite()
{
    auto* old = static_cast<tnSiteImp*>(m_rootSite);
    m_rootSite = nullptr;
    if (old && old->getRootJoint() == m_rootJoint)
        old->setRootJoint(nullptr);
    if (m_rootJoint && m_rootJoint->site(2) == old)
        m_rootJoint->setSite(2, nullptr);
    chooseRootSite();
}

int tnFigureImp::setRoot() { return 1; }

// The result is that of the final placement: 0 when the tree builder could not connect the figure
// and the placement destroyed it.
int tnFigureImp::setRoot(tnSite* site)
{
    tnDeferredDestruction deferred;
    if (site == nullptr || site->getFigure() != this)
        return 0;
    if (site == m_rootSite)
        return 1;
    if (!tnSim::getOptimizeSetRoot()) {
        gMatrix global = globalOf(site);
        m_rootSite = site;
        m_rootJoint->setSite(2, site);
        TreeChanged(this);
        return setLocation(&global);
    }
    tnSite* old = m_rootSite;
    for (tnFigureImp* child : gList::snapshot<tnFigureImp>(m_attached))
        child->setCleanTree(0);
    if (old == nullptr) {
        m_rootSite = site;
        m_rootJoint->setSite(2, site);
        TreeChanged(this);
        return 1;
    }
    gMatrix global = globalOf(site);
    tnSegmentImp* segment = imp(site)->getSegmentImp();
    gList* path = JointPathList(segment, imp(old)->getSegmentImp());
    m_rootSite = site;
    m_rootJoint->setSite(2, site);
    enterAt(imp(site), m_rootJoint);
    if (imp(old)->getSegmentImp() != segment)
        reversePath(path);
    gList::destroy(&path, nullptr);
    // The tree rebuild that the placement runs recomputes every constraint's chain.
    DeleteConstraintSets();
    TreeChanged(this);
    return setLocation(&global);
}

// Each joint of the path from the new root segment to the old one is entered from its other side.
void tnFigureImp::reversePath(gList* path)
{
    for (tnJointImp* joint : gList::snapshot<tnJointImp>(path)) {
        joint->freeAxisCaches();
        tnSite* from = joint->getFromSite();
        tnSite* to = joint->getToSite();
        joint->setRootSite(to);
        if (from != nullptr)
            enterAt(imp(from), joint);
    }
}

void tnFigureImp::reset()
{
    float values[6] = {0, 0, 0, 0, 0, 0};
    for (tnJointImp* joint : gList::snapshot<tnJointImp>(m_joints)) {
        GetJointRest(joint, values);
        joint->setAngles(values, 0);
    }
    if (m_human != nullptr) {
        setCOM();
        SetActiveHoldConstraints(m_constraints);
    }
}

// A rigid joint's translation lies in its first site's frame; along the world axes it is scaled as
// seen from that frame.
void tnFigureImp::applyScale(float s[3], long world, int fast)
{
    if (s == nullptr)
        return;
    if (!allFinite(s, 3)) {
        error("figure %s: a scale that is not finite is refused\n", orEmpty(getName()));
        return;
    }
    setModified(1);
    gVector factors(s[0], s[1], s[2]);
    for (tnSegment* segment : gList::snapshot<tnSegment>(m_segments)) {
        gMatrix l;
        if (world) {
            segment->setModified(1);
            gMatrix global;
            segment->getGlobal(&global);
            l = worldScaleIn(global, s);
            segment->transformGeometry(l);
        } else if (fast) {
            segment->scaleFast(factors);
        } else {
            segment->scaleGeometry(factors);
        }
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
            gMatrix location;
            GetSiteLocation(site, &location);
            location.setTranslation(scaledTranslation(location, s, world ? &l : nullptr));
            SetSiteLocation(site, &location);
        }
    }
    for (tnJointImp* joint : gList::snapshot<tnJointImp>(m_joints)) {
        if (joint->getNDOFs() != 0)
            continue;
        gMatrix l;
        if (world && joint->site(1) != nullptr)
            l = worldScaleIn(globalOf(joint->site(1)), s);
        gMatrix displacement;
        GetJointDisplacement(joint, &displacement, nullptr);
        displacement.setTranslation(scaledTranslation(displacement, s, world ? &l : nullptr));
        SetJointDisplacement(joint, &displacement, nullptr, 0);
    }
}

int tnFigureImp::getBoundingBox(gVector* min, gVector* max, int world)
{
    if (min == nullptr || max == nullptr)
        return 0;
    if (m_geometry != nullptr) {
        gMatrix location;
        getLocation(&location);
        int found = world ? m_geometry->bbox(location, min->v, max->v, 0)
                          : m_geometry->bbox(static_cast<float(*)[4]>(nullptr), min->v, max->v, 0);
        if (found)
            return 1;
    }
    if (m_human != nullptr && m_human->getSmoothSkin() != nullptr)
        return m_human->getSmoothSkin()->getBoundingBox(min, max, world);
    gMatrix toFigure;
    if (!world) {
        getLocation(&toFigure);
        toFigure.inverse();
    }
    int found = 0;
    for (tnSegment* segment : gList::snapshot<tnSegment>(m_segments)) {
        gMatrix transform;
        segment->getGlobal(&transform);
        transform.mult(toFigure);
        if (segment->getBoundingBox(min, max, world, found, world ? nullptr : &transform))
            found = 1;
    }
    return found;
}

int tnFigureImp::getCentroid(gVector* c, int world)
{
    if (c == nullptr)
        return 0;
    gVector min, max;
    int found = getBoundingBox(&min, &max, world);
    if (found)
        for (int i = 0; i < 3; i++)
            c->v[i] = (min.v[i] + max.v[i]) / 2;
    return found;
}

tnFigure* tnFigure::createInMemory(const char* name)
{
    tnDeferredDestruction deferred;
    if (name == nullptr || *name == '\0') {
        error("can't create a figure without a name\n");
        return nullptr;
    }
    auto* figure = new tnFigureImp(name);
    auto* segment = new tnSegmentImp(name, figure);
    tnHandle<tnFigureImp> placed(figure);
    figure->setRoot(new tnSiteImp("base", segment));
    if (!tnDeferredDestruction::standing(placed.get()))
        return nullptr;
    figure->setBeingRead(0);
    return figure;
}

// The joint must belong to a figure and be rooted: its site away from the root starts the part
// that moves.
tnFigure* tnFigureImp::editSplit(tnJoint* joint)
{
    tnDeferredDestruction deferred;
    auto* cut = static_cast<tnJointImp*>(joint);
    if (cut == nullptr || cut->isRootJoint() || cut->getFigure() == nullptr)
        return nullptr;
    if (env && !env->isCleanTree())
        MkTamselTree();
    // The rebuild destroys joints that close loops.
    if (env == nullptr || !findcirclistnode(env->getJoints(), cut, nullptr))
        return nullptr;
    auto* figure = static_cast<tnFigureImp*>(cut->getFigure());
    auto* beyond = imp(cut->getOtherSite(cut->getRootSite()));
    if (beyond == nullptr) {
        error("can't split figure %s at joint %s: the joint is not connected\n",
              figure->getName(), cut->getFullName());
        return nullptr;
    }
    figure->releaseDisplay();
    figure->setModified(1);
    gMatrix global = globalOf(beyond);
    // Collected before the new figure exists: a figure without parts would stale the tree that
    // the walk follows.
    Parts parts = partsBeyond(beyond);
    auto* split = new tnFigureImp(figure->getName());
    parts.moveTo(split, figure);
    tnJointImp::destroy(cut);
    figure->deleteDepartedConstraints();
    beyond->setNodeFlag(NF_VALID, 1);
    tnHandle<tnFigureImp> placed(split), kept(figure);
    split->setRoot(beyond);
    split->setLocation(&global);
    if (!tnDeferredDestruction::standing(placed.get()) ||
        !tnDeferredDestruction::standing(kept.get()))
        return nullptr;
    split->setBeingRead(0);
    TreeChanged(figure);
    TreeChanged(split);
    tnMaterialImp::splitFigure(figure, split);
    figure->becomeHumanWhenComplete();
    split->becomeHumanWhenComplete();
    return split;
}

// Constraints whose end effector went to another figure are deleted, not moved; a deletion changes
// the list, so the scan starts again from its head.
void tnFigureImp::deleteDepartedConstraints()
{
    for (bool again = true; again;) {
        again = false;
        for (tnConstraint* constraint : gList::snapshot<tnConstraint>(m_constraints))
            if (constraint->getEndEffectorFigure() != this) {
                m_constraints.remove(constraint);
                tnConstraint::destroy(constraint);
                again = true;
                break;
            }
    }
}
