/*
 * Keeps the force tree definition of one figure, a root site plus a list of end segments, and
 * turns it into an InvDynamics tree. The root has to be set before ends are added, and both before
 * createForceTreeFID; createFIDForceTree takes them in one call. Building marks the segments on
 * the joint paths from the root to the ends, constructs the tree and sets a watch on its parts, so
 * that a tree that loses a part is deleted. Computing and querying look trees up in the scene's
 * list, while m_built serves the watching.
 */
#include "tnFigPhys.h"

#include <algorithm>
#include <unordered_set>

#include "InvDynamics.h"
#include "gList.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnObserver.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnSiteImp.h"
#include "tnTree.h"

namespace {

// Names are printed through %s, which must not be handed a null pointer.
const char* printable(const char* text) { return text ? text : ""; }

// The records that left a live part unwatched until its observers' list is empty again. Never
// freed, so that parts invalidated late in the process's exit still find it.
std::vector<tnFigPhys*>& waitingRecords()
{
    static auto* records = new std::vector<tnFigPhys*>;
    return *records;
}

// Does nothing for a record that is not listed. The destructor relies on it to leave no dangling
// pointer in the list.
void stopWaiting(tnFigPhys* record)
{
    std::vector<tnFigPhys*>& records = waitingRecords();
    records.erase(std::remove(records.begin(), records.end(), record), records.end());
}

}  // namespace

// Watches one part of a built tree; invalidated by the record before the record goes, so the
// record it reports to is always alive.
class tnFigPhys::PartWatch : public tnObserver {
public:
    PartWatch(tnObject* part, tnFigPhys* record)
        : tnObserver("force tree part watch", "force tree part watch", part, UP_GONE),
          m_part(part), m_record(record)
    {
    }

    // The record pointer is cleared before partGone runs, so a second UP_GONE does nothing.
    // partGone drops the record's watches, this one included, so no member is used after that
    // call.
    void update(updateProtocol protocol) override
    {
        tnObserver::update(protocol);
        if (protocol == UP_GONE && m_record) {
            tnFigPhys* record = m_record;
            m_record = nullptr;
            record->partGone(m_part);
        }
    }

    // The record is forgotten before invalidate, so that a notice raised by the invalidation
    // cannot come back into partGone.
    void drop()
    {
        m_record = nullptr;
        invalidate();
    }

private:
    const tnObject* m_part;  // for identity only: it may be gone
    tnFigPhys* m_record;
};

tnFigPhys::tnFigPhys() : m_figure(nullptr) {}

// A null figure is reported but still gives an empty record: defineRootForForceTreeFID refuses to
// set a root and figureTrees finds nothing.
tnFigPhys::tnFigPhys(tnFigure* figure) : m_figure(static_cast<tnFigureImp*>(figure))
{
    if (!figure)
        error("ERROR in tnFigPhys::tnFigPhys(Figure *): No Figure associated with phys\n");
}

// The watches go before the trees, so that nothing happening during the deletes reports to a
// record that is being destroyed. Without kCreated the figure's trees are left alone.
tnFigPhys::~tnFigPhys()
{
    stopWaiting(this);
    dropWatches();
    if (m_flags & kCreated)
        for (InvDynamics* tree : figureTrees())
            delete tree;
}

// Searches the scene's list rather than m_built, so a tree of this figure counts whoever built it.
// The result is a separate vector, which lets callers delete the trees while walking it.
std::vector<InvDynamics*> tnFigPhys::figureTrees()
{
    std::vector<InvDynamics*> trees;
    if (!m_figure || !env)
        return trees;
    for (InvDynamics* tree : gList::snapshot<InvDynamics>(env->getForceTreesID()))
        if (tree->FindIDFigure(m_figure))
            trees.push_back(tree);
    return trees;
}

void tnFigPhys::dropGoneEnds()
{
    m_ends.erase(std::remove_if(m_ends.begin(), m_ends.end(),
                                [](const tnHandle<tnSegment>& end) { return end.gone(); }),
                 m_ends.end());
}

// Counting also prunes: with three ends stored and one of those segments destroyed since, the
// answer is 2 and the freed place can be used again.
int tnFigPhys::getNumberOfBranches()
{
    dropGoneEnds();
    return static_cast<int>(m_ends.size());
}

// A new root discards the ends collected for the old one, while a refused site leaves both root
// and ends as they were. Trees already built are not touched.
int tnFigPhys::defineRootForForceTreeFID(tnSite* site)
{
    if (!m_figure)
        return 0;
    if (!site) {
        error("inverse dynamics: starting site is nul\n");
        return 0;
    }
    if (site->getFigure() != m_figure) {
        error("inverse dynamics: startng site '%s' does not belong to the figure '%s'\n",
              printable(site->getFullName()), printable(m_figure->getName()));
        return 0;
    }
    m_root = site;
    m_ends.clear();
    return 1;
}

// A full list is not treated as a failure: the end is left out with a warning and the result is
// still 1, so the tree can be built from the ends already stored.
int tnFigPhys::storeBranch(tnSegment* end)
{
    if (getNumberOfBranches() >= kMaxBranches) {
        warning("WARNING: Too many branches for the force tree. \n");
        warning("WARNING: The tree will be built with maximum limit of branches \n");
        return 1;
    }
    m_ends.emplace_back(end);
    return 1;
}

int tnFigPhys::addBranchToForceTreeFID(tnSegment* end)
{
    // Without a root there is no branch list to add to.
    if (!m_root) {
        error("ERROR: the force tree root site is not defined\n");
        return 0;
    }
    if (!end) {
        error("ERROR: the end segment is nul \n");
        return 0;
    }
    // The figure is checked only while there is room. Once the list is full the end would not be
    // stored anyway, and storeBranch answers with its warning.
    if (getNumberOfBranches() < kMaxBranches && end->getFigure() != m_figure) {
        error("ERROR: the branch end segment '%s' does not belong to the figure '%s'\n",
              printable(end->getFullName()), printable(m_figure->getName()));
        return 0;
    }
    return storeBranch(end);
}

void tnFigPhys::unmarkFIDFigureSegments()
{
    if (!m_figure)
        return;
    for (tnSegment* segment : gList::snapshot<tnSegment>(m_figure->getSegments()))
        segment->setNodeFlag(tnNode::NF_TREEWALK, 0);
}

// Marks the segments the new tree is to cover, for the InvDynamics constructor, and clears the
// marks again afterwards. With the root in A and an end C reached through B, the joints A-B and
// B-C mark A, B and C. Null ends and the root's own segment add no path.
void tnFigPhys::buildTree(tnSite* root, const std::vector<tnSegment*>& ends)
{
    unmarkFIDFigureSegments();
    // The path search uses the marks itself: every path is found before any segment is marked.
    tnSegment* start = root->getSegment();
    std::vector<tnJointImp*> joints;
    for (tnSegment* end : ends) {
        if (!end || end == start)
            continue;
        // The first call, without a buffer, only gives the length; the second fills a buffer of
        // that size. A path counts only if both calls agree.
        const int length = JointPath(start, end, nullptr);
        std::vector<tnJointImp*> path(static_cast<size_t>(length));
        if (length > 0 && JointPath(start, end, path.data()) == length)
            joints.insert(joints.end(), path.begin(), path.end());
    }
    // Paths that share joints set the same mark more than once, which changes nothing.
    for (tnJointImp* joint : joints)
        for (int which = 1; which <= 2; ++which)
            if (tnSite* site = joint->site(which))
                site->getSegment()->setNodeFlag(tnNode::NF_TREEWALK, 1);
    m_built.emplace_back(new InvDynamics(m_figure, static_cast<tnSiteImp*>(root),
                                         (m_flags & kRecalcInertia) ? 1 : 0));
    m_flags |= kCreated;
    unmarkFIDFigureSegments();
    // Has to follow the insertion into m_built, since the watches are gathered from the trees held
    // there.
    watchTreeParts();
}

int tnFigPhys::createForceTreeFID()
{
    const int count = getNumberOfBranches();
    if (count <= 0) {
        error("ERROR: the number of the force tree branches is %d; it has to be possitive. \n",
              count);
        return 0;
    }
    // The root is held by handle and may have gone since it was defined, so it is tested again
    // here.
    tnSite* root = m_root.get();
    if (!root) {
        error("ERROR: Can't create the force tree for the figure '%s': the tree root site is nul\n",
              printable(m_figure ? m_figure->getName() : nullptr));
        return 0;
    }
    std::vector<tnSegment*> ends;
    for (const tnHandle<tnSegment>& end : m_ends)
        ends.push_back(end.get());
    buildTree(root, ends);
    return 1;
}

// Builds from the caller's array and sets the root on the way. Unlike storeBranch, which drops
// surplus ends, a count above kMaxOneCallBranches is refused outright.
int tnFigPhys::createFIDForceTree(int count, tnSite* site, tnSegment* ends[])
{
    if (!m_figure)
        return 0;
    if (!site) {
        error("inverse dynamics: starting site is not defined\n");
        return 0;
    }
    m_root = site;
    if (!site->getSegment() || site->getSegment()->getFigure() != m_figure) {
        error("inverse dynamics: startng site '%s' does not belong to the figure '%s'\n",
              printable(site->getFullName()), printable(m_figure->getName()));
        return 0;
    }
    if (count < 1 || !ends)
        return 0;
    if (count > kMaxOneCallBranches) {
        error("ERROR: the number of the force tree branches is %d; it can be at most %d. \n", count,
              kMaxOneCallBranches);
        return 0;
    }
    // The ends build this tree only: the definition's branch list is left as it was, so that its
    // count always describes ends it holds.
    buildTree(site, std::vector<tnSegment*>(ends, ends + count));
    return 1;
}

// Computes only the first of the figure's trees in list order. The wrappers below pass mode 1 for
// static and 2 for dynamic.
int tnFigPhys::computeForceTreeFID(int mode)
{
    const std::vector<InvDynamics*> trees = figureTrees();
    if (trees.empty())
        return 0;
    // A computation cut short may have taken the figure, and this record with it: answer at once.
    return InvDynamics::computeWhole(trees.front(), mode) ? 1 : 0;
}

int tnFigPhys::computeForceTreeInStaticModeFID()
{
    tnDeferredDestruction deferred;
    return computeForceTreeFID(1);
}

int tnFigPhys::computeForceTreeInDynamicModeFID()
{
    tnDeferredDestruction deferred;
    return computeForceTreeFID(2);
}

// Clears the definition along with the trees, so a root and ends must be given again before the
// next createForceTreeFID. Having no tree to delete still counts as success.
int tnFigPhys::deleteFIDForceTree()
{
    if (!m_figure)
        return 0;
    const std::vector<InvDynamics*> trees = figureTrees();
    for (InvDynamics* tree : trees)
        delete tree;
    if (!trees.empty())
        m_flags &= ~kCreated;
    m_built.clear();
    dropWatches();
    m_ends.clear();
    m_root.reset();
    return 1;
}

int tnFigPhys::findFIDForceTree() { return figureTrees().empty() ? 0 : 1; }

// Passing null for either array asks for the number of segments alone, which lets a caller size
// the arrays before a second call.
int tnFigPhys::getFIDForceTreeMasses(int* count, tnSegment* segments[], double masses[])
{
    const std::vector<InvDynamics*> trees = figureTrees();
    if (trees.empty() || !count)
        return 0;
    if (segments && masses)
        trees.front()->PrintTreeSegments(count, segments, masses);
    else
        *count = trees.front()->getNumSegments();
    return 1;
}

// Looks through the scene's trees, not just those figureTrees would return. The start site's
// segment is tested separately, so it counts even if FindIDSegment does not report it.
int tnFigPhys::isSegmentInForceTreeFID(tnSegment* segment)
{
    if (!segment || segment->getFigure() != m_figure || !env)
        return 0;
    for (InvDynamics* tree : gList::snapshot<InvDynamics>(env->getForceTreesID())) {
        tnSiteImp* root = tree->StartSite();
        if (tree->FindIDSegment(segment) || (root && root->getSegment() == segment))
            return 1;
    }
    return 0;
}

int tnFigPhys::isSiteInForceTreeFID(tnSite* site)
{
    return site ? isSegmentInForceTreeFID(site->getSegment()) : 0;
}

// buildTree reads this flag when it constructs a tree, so it has to be set before the tree is
// created.
void tnFigPhys::setRecalcInertiaParam() { m_flags |= kRecalcInertia; }
void tnFigPhys::setNotRecalcInertiaParam() { m_flags &= ~kRecalcInertia; }

void tnFigPhys::dropWatches()
{
    for (PartWatch* watch : m_watches)
        watch->drop();
    m_watches.clear();
}

// Replaces the whole set of watches from the trees still alive; skip names a part that must not be
// watched now.
void tnFigPhys::watchTreeParts(const tnObject* skip)
{
    dropWatches();
    m_built.erase(std::remove_if(m_built.begin(), m_built.end(),
                                 [](const InvDynamics::Handle& tree) { return !tree.get(); }),
                  m_built.end());
    // A set, because the same part can turn up in several entries or trees and should get one
    // watch.
    std::unordered_set<tnObject*> parts;
    for (const InvDynamics::Handle& held : m_built) {
        InvDynamics* tree = held.get();
        parts.insert(tree->StartSite());
        // Segment entries are numbered from 1.
        for (int i = 1; i <= tree->getNumSegments(); ++i) {
            const InvDynamics::_dSegment& entry = tree->getSegmentEntry(i);
            parts.insert(entry.segment.get());
            parts.insert(entry.joint.get());
            parts.insert(entry.jointSite.get());
        }
    }
    parts.erase(nullptr);
    parts.erase(const_cast<tnObject*>(skip));
    for (tnObject* part : parts)
        m_watches.push_back(new PartWatch(part, this));
}

// Deletes the built trees that report a lost part, then renews the watches for the rest. kCreated
// stays set while the scene still holds a tree of this figure.
void tnFigPhys::partGone(const tnObject* part)
{
    bool destroyed = false;
    for (const InvDynamics::Handle& held : m_built)
        if (InvDynamics* tree = held.get(); tree && tree->lostParts() > 0) {
            delete tree;
            destroyed = true;
        }
    if (destroyed && figureTrees().empty())
        m_flags &= ~kCreated;
    // A part told UP_GONE while it lives (its observers invalidated) cannot be watched again until
    // its list is empty: watching it now would join the very list it is emptying. Its figure code
    // has it watched again then (KeepWatchingForceTreePart).
    watchTreeParts(part);
    // A nonzero serial means the part is still alive. The record is taken off the list before it
    // is added, so it waits at most once, for the latest such part.
    if (tnObject::liveSerial(part) != 0) {
        stopWaiting(this);
        m_unwatched = part;
        waitingRecords().push_back(this);
    }
}

void KeepWatchingForceTreePart(const tnObject* part)
{
    // Works on a copy, because stopWaiting erases from the shared list during the loop.
    const std::vector<tnFigPhys*> records = waitingRecords();
    for (tnFigPhys* record : records)
        if (record->m_unwatched == part) {
            stopWaiting(record);
            record->m_unwatched = nullptr;
            record->watchTreeParts();
        }
}
