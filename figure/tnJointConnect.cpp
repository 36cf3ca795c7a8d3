// Making, connecting, detaching and destroying joints, and joining two sites rigidly.
#include <initializer_list>
#include <string>
#include <vector>

#include "gList.h"
#include "tnArguments.h"
#include "sgFactory.h"
#include "tnConstraint.h"
#include "tnDeferredDestruction.h"
#include "tnFigPhys.h"
#include "tnFigureConstraints.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnImpCasts.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnNameText.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnTree.h"

namespace {

// The tree reached the site through this joint: the site and, when the site is where the tree
// enters its segment, the segment lose that way in.
void forgetWayIn(tnSite* site, tnJointImp* joint)
{
    auto* imp = static_cast<tnSiteImp*>(site);
    if (imp == nullptr || imp->getRootJoint() != joint)
        return;
    imp->setRootJoint(nullptr);
    tnSegmentImp* segment = imp->getSegmentImp();
    if (segment != nullptr && segment->getRootSite() == site)
        segment->setRootSite(nullptr);
}

// The scene's tree changed in one figure alone when every site given is of it, else anywhere.
void sceneChangedAt(std::initializer_list<tnSite*> sites)
{
    tnFigure* only = nullptr;
    bool alone = true;
    for (tnSite* site : sites) {
        if (site == nullptr)
            continue;
        tnFigure* figure = figureOf(site);
        alone = alone && figure && (!only || figure == only);
        only = figure;
    }
    SceneTreeChangedIn(alone ? only : nullptr);
}

}  // namespace

tnJointImp* tnJointImp::create(const char* name, tnFigureImp* figure)
{
    tnJointImp* joint = new tnJointImp(name, figure);
    if (figure)
        figure->addJoint(joint);
    if (env) {
        env->addJoint(joint);
        TreeChanged(figure);
        env->setModified(1);
    }
    return joint;
}

tnJoint* tnJoint::createInMemory(tnFigure* figure, const char* name)
{
    if (figure == nullptr) {
        error("tnJoint::createInMemory: no figure\n");
        return nullptr;
    }
    auto* joint = new tnJointImp(name, static_cast<tnFigureImp*>(figure));
    // Listed nowhere yet, it still goes with its figure.
    static_cast<tnFigureImp*>(figure)->noteUnlisted(joint, true);
    return joint;
}

void tnJointImp::setFigure(tnFigureImp* figure)
{
    if (figure == m_figure)
        return;
    if (m_figure)
        m_figure->noteUnlisted(this, false);
    m_figure = figure;
    if (figure && !figure->listsJoint(this))
        figure->noteUnlisted(this, true);
}

// A joint lists itself on the sites it connects, once on each. One that just left its former
// sites is on no list, so a hub's list is not searched; a hanging root joint's sites are.
void tnJointImp::listAt(tnSiteImp* first, tnSiteImp* second, bool searched)
{
    if (searched) {
        addcirclist(first->jointsRef(), this);
        addcirclist(second->jointsRef(), this);
        return;
    }
    gList::append(first->jointsRef(), this);
    if (second != first)
        gList::append(second->jointsRef(), this);
}

int unrefjoint(tnSite* site, tnJointImp* joint)
{
    tnSiteImp* imp = static_cast<tnSiteImp*>(site);
    if (imp == nullptr)
        return 0;
    // A site lists a joint once (addcirclist): a hub's newest joint is found from the end.
    gList** joints = imp->jointsRef();
    if (!gList::deleteNode(joints, gList::findOnly(*joints, joint), nullptr))
        error("unref: can't delete joint '%s' from site '%s'\n", fullNameOf(joint), fullNameOf(site));
    if (tnFigureImp* figure = figureOf(site))
        figure->delJoint(joint);
    return 1;
}

// A detached joint forgets its former sites, so that neither a reconnection nor its destruction
// reaches back to sites that may have gone since. It also leaves the tree: no site keeps it as its
// way in, and the figures it leaves and joins are rooted again before the next read.
int tnJointImp::assignConnectivity(tnSite* first, tnSite* second)
{
    tnFigureImp* figure = figureOf(first);
    const bool within = first && second && figure == figureOf(second);
    for (tnSite* site : {m_first, m_second})
        if (tnFigureImp* part = figureOf(site))
            TreeChanged(part);
    if (within) {
        TreeChanged(figure);
        sceneChangedAt({m_first, m_second, first, second});
    } else {
        sceneChangedAt({m_first, m_second});
    }
    forgetWayIn(m_first, this);
    forgetWayIn(m_second, this);
    m_rootSite = nullptr;
    // A root joint hangs on its first site's hanging joints, and its figure on that site's figure,
    // not on the sites' joints: cut loose, it leaves them, so that none keeps it once it goes.
    const bool hanging = isRootJoint() && m_figure && m_figure->getRootJoint() == this;
    if (hanging) {
        m_figure->leaveHangingSite();
    } else {
        unrefjoint(m_first, this);
        unrefjoint(m_second, this);
    }
    m_first = nullptr;
    m_second = nullptr;
    if (first == nullptr || second == nullptr)
        return 1;
    if (figure == nullptr || figure != figureOf(second)) {
        error("connect: invalid internal joint '%s': %s -> %s\n", fullNameOf(this), fullNameOf(first),
              fullNameOf(second));
        return 0;
    }
    listAt(static_cast<tnSiteImp*>(first), static_cast<tnSiteImp*>(second), hanging);
    if (!figure->listsJoint(this))
        figure->addJoint(this);
    m_first = first;
    m_second = second;
    return 1;
}

int AssignJointConnectivity(tnJointImp* joint, tnSite* first, tnSite* second)
{
    if (!tnGiven(joint, "AssignJointConnectivity", "joint"))
        return 0;
    return joint->assignConnectivity(first, second);
}

int tnJointImp::destroy(tnJoint* joint)
{
    tnJointImp* imp = static_cast<tnJointImp*>(joint);
    if (imp == nullptr)
        return 0;
    imp->assignConnectivity(nullptr, nullptr);
    if (env)
        env->delJoint(imp);
    if (imp->m_figure)
        imp->m_figure->delJoint(imp);
    delete imp;
    return 1;
}

tnFigure* tnJointImp::editRemove(tnJoint* joint)
{
    tnDeferredDestruction deferred;
    return tnFigure::editSplit(joint);
}

// ---- invalidation visitors ----

int invalidatesegmentvisitor(tnSegmentImp* segment, void**)
{
    if (!tnGiven(segment, "invalidatesegmentvisitor", "segment"))
        return 0;
    segment->invalid();
    // The segment lives on: the force trees that hold it must still hear when it goes.
    KeepWatchingForceTreePart(segment);
    if (sg* node = segment->getSG())
        node->unBuild();
    return 1;
}

int invalidatesitevisitor(tnSite* site, void**)
{
    if (!tnGiven(site, "invalidatesitevisitor", "site"))
        return 0;
    site->invalid();
    KeepWatchingForceTreePart(site);
    return 1;
}

int invalidatejointvisitor(tnJointImp* joint, void**)
{
    if (!tnGiven(joint, "invalidatejointvisitor", "joint"))
        return 0;
    joint->invalid();
    // The joint lives on: the constraints and force trees that name it must still hear when it goes.
    KeepWatchingJoint(joint);
    KeepWatchingForceTreePart(joint);
    if (sg* node = joint->getSG())
        node->unBuild();
    return 1;
}

// ---- rigid joining ----

namespace {

void invalidateFigure(tnFigureImp* figure)
{
    figure->releaseDisplay();
    figure->setModified(1);
}

// Whether the tree reaches segment through top (or segment is top).
bool hangsFrom(tnSegment* segment, tnSegment* top)
{
    for (int level = 0; segment && level < TREE_MAX_DEPTH; ++level) {
        if (segment == top)
            return true;
        tnJointImp* joint = parentJoint(segment);
        if (joint == nullptr || joint->isRootJoint() || joint->getRootSite() == nullptr)
            return false;
        segment = joint->getRootSite()->getSegment();
    }
    return false;
}

// Makes the parent joint of b's segment rigid at its current displacement, to hang it from a.
tnJointImp* rigidWithinFigure(tnSite* a, tnSite* b)
{
    tnJointImp* joint = parentJoint(b->getSegment());
    if (joint == nullptr)
        return nullptr;
    if (joint->isRootJoint()) {
        error("ERROR: createBetweenSites: '%s' is on the root segment", fullNameOf(b));
        return nullptr;
    }
    // Hung from a part below it, b's segment and what hangs from it would leave the tree as a
    // loop, which the next tree built from inside it would break at another joint: refused
    // (a case the joining otherwise leaves open).
    if (hangsFrom(a->getSegment(), b->getSegment())) {
        error("ERROR: createBetweenSites: '%s' hangs from '%s': joining them would close a loop\n",
              fullNameOf(a), fullNameOf(b));
        return nullptr;
    }
    if (joint->getDOFs()) {
        GetJointDisplacement(joint, nullptr, nullptr);
        joint->clearDOFs();
    } else {
        gMatrix identity;
        joint->setDisplacement(&identity, nullptr);
    }
    return joint;
}

void moveSegments(tnFigureImp* from, tnFigureImp* to)
{
    tnFigureImp::MovingParts moving;
    for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(from->getSegments())) {
        from->delSegment(segment);
        segment->setFigureImp(to);
        std::string name = segment->getName() ? segment->getName() : "";
        segment->setName(name.c_str());
        to->addSegment(segment);
    }
}

void moveSites(tnFigureImp* from, tnFigureImp* to)
{
    for (tnSite* site : gList::snapshot<tnSite>(from->getSites())) {
        RenameSite(site, nullptr);
        from->delSite(site);
        to->addSite(site);
    }
}

// The joints off the list come along, still off it.
void moveJoints(tnFigureImp* from, tnFigureImp* to)
{
    tnFigureImp::MovingParts moving;
    from->passUnlistedJoints(to);
    for (tnJointImp* joint : gList::snapshot<tnJointImp>(from->getJoints())) {
        from->delJoint(joint);
        joint->setFigure(to);
        std::string name = joint->getName() ? joint->getName() : "";
        joint->setName(name.c_str());
        to->addJoint(joint);
    }
}

// Merges `from` into `to` and returns the new joint named after `to`; `from` is deleted.
tnJointImp* mergeFigures(tnFigureImp* to, tnFigureImp* from)
{
    for (tnFigureImp* attached : gList::snapshot<tnFigureImp>(from->getAttached()))
        attached->setRootJoint();
    moveSegments(from, to);
    moveSites(from, to);
    moveJoints(from, to);
    // Unlike the other constraints, a human's behaviour constraints go with it rather than over:
    // the merged figure makes its own when it becomes one, as reading it back does.
    if (from->getHuman())
        for (tnConstraint* c : gList::snapshot<tnConstraint>(from->getConstraints()))
            if (c->isBehavior())
                DeleteConstraint(c);
    for (tnConstraint* c : gList::snapshot<tnConstraint>(from->getConstraints()))
        to->constraintList().append(c);
    from->constraintList().clear();
    tnJointImp* joint = tnJointImp::create(to->getName(), to);
    tnMaterialImp::createJoint(from, to);
    // Its root site now belongs to `to`: the destructor must not walk and release those parts, and
    // the site must not keep the root joint that goes with `from`.
    if (auto* root = static_cast<tnSiteImp*>(from->getRoot()))
        root->setRootJoint(nullptr);
    from->setRootSite(nullptr);
    delete from;
    return joint;
}

}  // namespace

// The second segment's parent joint is read from the tree, so the tree is rebuilt first when stale.
tnJoint* tnJointImp::createBetweenSites(tnSite* a, tnSite* b)
{
    if (a == nullptr || b == nullptr || a->getSegment() == b->getSegment())
        return nullptr;
    tnFigureImp* f1 = figureOf(a);
    tnFigureImp* f2 = figureOf(b);
    if (f1 == nullptr || f2 == nullptr)
        return nullptr;
    if (env && !env->isCleanTree())
        MkTamselTree();
    invalidateFigure(f1);
    if (f2 != f1)
        invalidateFigure(f2);
    tnJointImp* joint = f1 == f2 ? rigidWithinFigure(a, b) : mergeFigures(f1, f2);
    if (joint == nullptr)
        return nullptr;
    joint->assignConnectivity(a, b);
    TreeChanged(f1);
    f1->becomeHumanWhenComplete();
    return joint;
}
