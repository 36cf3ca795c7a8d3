#include "tnTree.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Dstruct.h"
#include "gList.h"
#include "tnDeferredDestruction.h"
#include "tnFigureConstraints.h"
#include "tnFigureImp.h"
#include "tnHandle.h"
#include "tnImpCasts.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMatrixStack.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnTransforms.h"
#include "tnVerify.h"

namespace {

constexpr unsigned RESET_FLAGS =
    tnNode::NF_VALID | tnNode::NF_KEPT | tnNode::NF_TRAVERSAL | tnNode::NF_BRANCH;

tnSegmentImp* segmentOf(tnSite* site) { return site ? imp(site)->getSegmentImp() : nullptr; }

// Walks a site's joint list while the walk may destroy joints other than the current one: the
// list head is read afresh at every step.
template <class Visit>
void forEachJoint(tnSite* site, Visit visit)
{
    gList** list = imp(site)->jointsRef();
    for (gList* node = circlistiterator(*list, nullptr); node;
         node = circlistiterator(*list, node))
        if (!visit(imp(static_cast<tnJoint*>(node->data))))
            return;
}

// level counts segments from 0, the first segment of a walk.
bool tooDeep(int level)
{
    if (level < TREE_MAX_DEPTH)
        return false;
    error("tamsel: the tree is deeper than %d segments\n", TREE_MAX_DEPTH);
    return true;
}

// ---- rooting ----

void resetSegment(tnSegmentImp* segment, bool keepRoot)
{
    if (!keepRoot)
        segment->setRootSite(nullptr);
    segment->setNodeFlag(RESET_FLAGS, 0);
    segment->setDerivedUse(0);
    segment->setMeshTimestamps();
}

void resetSite(tnSite* site)
{
    imp(site)->setRootJoint(nullptr);
    site->setNodeFlag(RESET_FLAGS, 0);
}

void resetAll()
{
    tnSegment* world = env->getWorld();
    for (tnSegment* segment : gList::snapshot<tnSegment>(env->getSegments()))
        resetSegment(imp(segment), segment == world);
    for (tnSite* site : gList::snapshot<tnSite>(env->getSites()))
        resetSite(site);
    for (tnJoint* joint : gList::snapshot<tnJoint>(env->getJoints()))
        imp(joint)->setRootSite(nullptr);
}

void resetFigure(tnFigureImp* figure)
{
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        resetSegment(imp(segment), false);
    for (tnSite* site : gList::snapshot<tnSite>(figure->getSites()))
        resetSite(site);
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
        imp(joint)->setRootSite(nullptr);
}

// A figure without a root site takes the end effector of its first constraint that ends on a site
// (once constraints expose their end effector), else its most recently added site.
void chooseRoot(tnFigureImp* figure) { figure->chooseRootSite(); }

int rootsegment(tnSegmentImp* segment, int depth, int level);

int orientjoint(tnJointImp* joint, tnSite* site, int depth, int level)
{
    joint->setDepth(depth);
    tnSite* far = joint->site(1) == site ? joint->site(2) : joint->site(1);
    tnSegmentImp* farSegment = segmentOf(far);
    if (!farSegment)
        return 1;
    if (farSegment->getNodeFlag(tnNode::NF_TREEWALK)) {
        error("tamsel: joint '%s' is in a loop (segment '%s')\n", printable(joint->getFullName()),
              printable(farSegment->getFullName()));
        return 0;
    }
    // Too deep: the far segment stays unrooted, and the joint is no loop to destroy.
    if (tooDeep(level + 1))
        return 1;
    joint->setNodeFlag(tnNode::NF_VALID, 0);
    joint->setRootSite(site);
    joint->freeAxisCaches();
    imp(far)->setRootJoint(joint);
    farSegment->setRootSite(far);
    rootsegment(farSegment, depth + 1, level + 1);
    return 1;
}

// Joints that close a loop are remembered once each and destroyed when the segment's walk ends.
int rootsegment(tnSegmentImp* segment, int depth, int level)
{
    if (segment->getNodeFlag(tnNode::NF_TREEWALK))
        return 0;
    segment->setNodeFlag(tnNode::NF_TREEWALK, 1);
    segment->setNodeFlag(tnNode::NF_VALID, 0);
    segment->setMeshTimestamps();
    tnSite* wayInSite = segment->getRootSite();
    std::vector<tnJointImp*> doomed;
    // The walk below destroys loop joints, whose watchers may change the scene: walk a copy.
    for (tnSite* site : gListSnapshot<tnSite>(segment->getSites())) {
        site->setNodeFlag(tnNode::NF_VALID, 0);
        if (site != wayInSite)
            imp(site)->setRootJoint(nullptr);
        forEachJoint(site, [&](tnJointImp* joint) {
            bool wayIn = wayInSite && joint == wayInSite->getRootJoint();
            bool condemned = std::find(doomed.begin(), doomed.end(), joint) != doomed.end();
            if (!wayIn && !condemned && !orientjoint(joint, site, depth, level))
                doomed.push_back(joint);
            return true;
        });
    }
    // A joint that closes a loop lies on no path of the tree: no human has to follow its going.
    for (tnJointImp* joint : doomed)
        tnJointImp::destroy(joint);
    segment->setNodeFlag(tnNode::NF_TREEWALK, 0);
    return 1;
}

int rootfigure(tnFigureImp* figure)
{
    figure->chooseRootSite();
    if (!figure->getRoot()) {
        error("tamsel: error: figure '%s' is not rooted!\n", printable(figure->getName()));
        return 0;
    }
    tnSegmentImp* rootSegment = segmentOf(figure->getRoot());
    rootSegment->setRootSite(figure->getRoot());
    rootsegment(rootSegment, 1, 0);
    return 1;
}

// Which branches lead to something displayed: traversal marks on the way, branch marks where the
// walk must save the transform stack. 1 when something below the entry site is displayed.
bool marksubtree(tnSite* entry, int level)
{
    if (tooDeep(level))
        return false;
    bool found = false;
    entry->setNodeFlag(tnNode::NF_BRANCH, 1);
    tnSegmentImp* segment = segmentOf(entry);
    if (segment->getDisplay(tnSegment::SEG_VISIBLE)) {
        segment->setNodeFlag(tnNode::NF_TRAVERSAL, 1);
        found = true;
    }
    tnJoint* wayIn = entry->getRootJoint();
    int branchSites = 0;
    for (tnSite* q : gListItems<tnSite>(segment->getSites())) {
        bool displayed = q->getDisplay() != 0;
        bool isBranch = false;
        if (displayed) {
            q->setNodeFlag(tnNode::NF_TRAVERSAL, 1);
            segment->setNodeFlag(tnNode::NF_TRAVERSAL, 1);
            found = true;
            isBranch = q != entry;
        }
        int branches = 0;
        forEachJoint(q, [&](tnJointImp* joint) {
            // Only joints the tree leaves q by: one the builder left unrooted leads nowhere.
            tnSite* other = joint->getRootSite() == q ? joint->getOtherSite(q) : nullptr;
            if (joint != wayIn && other && marksubtree(other, level + 1)) {
                entry->setNodeFlag(tnNode::NF_TRAVERSAL, 1);
                q->setNodeFlag(tnNode::NF_TRAVERSAL, 1);
                segment->setNodeFlag(tnNode::NF_TRAVERSAL, 1);
                found = true;
                ++branches;
            }
            return true;
        });
        if (branches > 1)
            q->setNodeFlag(tnNode::NF_BRANCH, 1);
        if (branches >= 1 && q != entry && !displayed)
            isBranch = true;
        if (isBranch)
            ++branchSites;
    }
    if (branchSites > 1)
        segment->setNodeFlag(tnNode::NF_BRANCH, 1);
    return found;
}

void hookFigure(tnFigureImp* figure)
{
    tnJointImp* rootJoint = figure->getRootJointImp();
    if (!rootfigure(figure)) {
        rootJoint->setRootSite(nullptr);
        return;
    }
    tnSite* root = figure->getRoot();
    rootJoint->setSite(2, root);
    imp(root)->setRootJoint(rootJoint);
    rootJoint->setRootSite(rootJoint->site(1));
    rootJoint->setDepth(0);
    marksubtree(root, 0);
}

// Constraint chains follow the new tree.
void recomputeConstraintChains() { RecomputeConstraintJoints(); }

// ---- what the next rebuild must redo ----

// A whole rebuild treats each figure on its own (root joints hang apart from the walked joints), so
// a figure whose tree did not change comes out of it as it went in. When only known figures
// changed, the last rebuilds reported nothing (a figure that is reported is reported at every
// rebuild) and nothing else waits, the rebuild redoes those figures and those whose invalidations
// waited for them, in the scene's order.
using Figures = std::unordered_map<const void*, tnHandle<tnFigure>>;

// clear() costs a set's bucket count, which stays at the most it ever held: one that holds far
// fewer than its buckets takes a fresh table, so that emptying it costs what it holds.
template <class Table>
void emptied(Table& table)
{
    if (table.bucket_count() > 4 * table.size() + 16)
        Table().swap(table);
    else
        table.clear();
}

struct Pending {
    bool wholeScene = true;        // the world, or a change no figure was named for
    bool worldWaits = false;       // an invalidation of the world's transforms waits
    bool quiet = false;            // the rebuilds since the last whole one reported no error
    bool foreignRoots = false;     // the last whole rebuild met a figure rooted on another's site
    // The figures that changed, by address; one gone: the whole scene, unless it kept to itself.
    Figures changed;
    // Whether a figure went keeping to itself: nothing of it is left to redo.
    bool anyWent = false;
    // Those of them listed as changed, whose entries are passed over. Only these are kept: a
    // scene cleared of many figures would leave as many to empty at the next rebuild.
    std::unordered_set<const void*> went;
    // Figures whose invalidations wait, by address; a gone one is passed over.
    Figures waiting;
};

Pending& pending()
{
    static Pending state;
    return state;
}

// Figures with a site shown or hidden since their marks were last made, by address: a rebuild
// would mark them anew. One that went stays listed until the next whole rebuild.
std::unordered_set<const void*>& staleMarks()
{
    static std::unordered_set<const void*> figures;
    return figures;
}

int errorsSoFar()
{
    const int count = seterrorcnt(0);
    seterrorcnt(count);
    return count;
}

// The figure reset and hung again as the whole rebuild does it for every figure.
void redoFigure(tnFigureImp* figure)
{
    staleMarks().erase(figure);
    chooseRoot(figure);
    resetFigure(figure);
    hookFigure(figure);
}

// The figures hung from the figure's sites keep their trees, but the transforms they keep follow
// the figure's: they go out of date, as the whole rebuild's reset leaves them.
void hungFiguresOutOfDate(tnFigure* figure)
{
    gList* sites = figure->getSites();
    for (gList* node = circlistiterator(sites, nullptr); node;
         node = circlistiterator(sites, node)) {
        gList* hanging = imp(static_cast<tnSite*>(node->data))->getHangingJoints();
        for (gList* at = circlistiterator(hanging, nullptr); at; at = circlistiterator(hanging, at))
            outofdatefromjoint(imp(static_cast<tnJoint*>(at->data)));
    }
}

bool carriesHungFigures(tnFigure* figure)
{
    if (figure->getAttached())
        return true;
    gList* sites = figure->getSites();
    for (gList* node = circlistiterator(sites, nullptr); node; node = circlistiterator(sites, node))
        if (imp(static_cast<tnSite*>(node->data))->getHangingJoints())
            return true;
    return false;
}

// Whether the figure's tree stays inside it: rooted on a site of its own, no joint reaching
// another figure's site. A walk from a root elsewhere would re-root that other figure's parts.
bool keepsToItself(tnFigure* figure)
{
    tnSite* root = figure->getRoot();
    if (root && root->getFigure() != figure)
        return false;
    for (gList* node = circlistiterator(figure->getSites(), nullptr); node;
         node = circlistiterator(figure->getSites(), node)) {
        auto* site = static_cast<tnSite*>(node->data);
        for (tnJoint* joint : gListItems<tnJoint>(site->getJoints())) {
            tnSite* other = imp(joint)->getOtherSite(site);
            if (other && other->getFigure() != figure)
                return false;
        }
    }
    return true;
}

bool anyForeignRoot(const std::vector<tnFigure*>& figures)
{
    return std::any_of(figures.begin(), figures.end(), [](tnFigure* figure) {
        return figure->getRoot() && figure->getRoot()->getFigure() != figure;
    });
}

// Whether the scene's unclean tree is all in what the state names.
bool explained(const Pending& state)
{
    return !state.wholeScene && (!state.changed.empty() || state.anyWent);
}

// The listed figures among them, in the scene's order; false when one went that had to stay.
bool inSceneOrder(const Figures& figures, std::vector<tnFigure*>& out,
                  const std::unordered_set<const void*>* wentFine)
{
    for (const auto& entry : figures) {
        tnFigure* figure = entry.second.get();
        if (!figure && wentFine && !wentFine->count(entry.first))
            return false;
        if (figure && std::find(out.begin(), out.end(), figure) == out.end())
            out.push_back(figure);
    }
    std::sort(out.begin(), out.end(), [](tnFigure* a, tnFigure* b) {
        return env->figurePlace(a) < env->figurePlace(b);
    });
    return true;
}

// Redoes the changed figures and the waiting ones when that is all the rebuild would change.
bool rebuildChangedFigures()
{
    Pending& state = pending();
    if (!explained(state) || state.worldWaits || !state.quiet || state.foreignRoots ||
        debugOn(dbg::tamtree))
        return false;
    std::vector<tnFigure*> changed;
    if (!inSceneOrder(state.changed, changed, &state.went))
        return false;
    // The figures hung from a waiting one wait too, and are not listed.
    std::vector<tnFigure*> redone = changed;
    inSceneOrder(state.waiting, redone, nullptr);
    if (!std::all_of(redone.begin(), redone.end(), keepsToItself))
        return false;
    for (tnFigure* figure : redone) {
        redoFigure(imp(figure));
        hungFiguresOutOfDate(figure);
    }
    RecomputeConstraintJoints(redone);
    env->setCleanTree(1);
    env->transformsDeferred = 0;
    for (tnFigure* figure : changed)
        VerifyFigureParts(imp(figure));
    return true;
}

// After any rebuild the scene is clean: nothing waits.
void rebuilt(bool reported, bool whole)
{
    Pending& state = pending();
    state.quiet = !reported && (whole || state.quiet);
    state.wholeScene = false;
    state.worldWaits = false;
    state.anyWent = false;
    emptied(state.went);
    emptied(state.changed);
    emptied(state.waiting);
}

void rebuildWhenNeeded()
{
    if (env && !env->isCleanTree())
        MkTamselTree();
}

// ---- joint paths ----

int findjointpath(tnSegmentImp* segment, tnSegmentImp* target, tnJointImp** out, int room)
{
    if (room <= 0)
        return 0;
    segment->setNodeFlag(tnNode::NF_TREEWALK, 1);
    int length = 0;
    for (tnSite* site : gListItems<tnSite>(segment->getSites())) {
        forEachJoint(site, [&](tnJointImp* joint) {
            tnSegmentImp* far = segmentOf(joint->getOtherSite(site));
            if (joint->isRootJoint() || !far)
                return true;
            if (far == target) {
                out[0] = joint;
                length = 1;
                return false;
            }
            if (far->getNodeFlag(tnNode::NF_TREEWALK))
                return true;
            out[0] = joint;
            int rest = findjointpath(far, target, out + 1, room - 1);
            if (rest)
                length = rest + 1;
            return rest == 0;
        });
        if (length)
            break;
    }
    segment->setNodeFlag(tnNode::NF_TREEWALK, 0);
    return length;
}

int searchPath(tnSegmentImp* from, tnSegmentImp* to, std::vector<tnJointImp*>& path)
{
    path.assign(MAX_JOINT_PATH, nullptr);
    // A segment has no path to itself: going out and straight back is no path.
    if (!from || !to || from == to) {
        path.clear();
        return 0;
    }
    int length = findjointpath(from, to, path.data(), MAX_JOINT_PATH);
    path.resize(length);
    return length;
}

// ---- traversal ----

// How many segments the walk in progress is deep; 0 outside a walk.
int s_walkDepth = 0;

// One segment deeper for the life of a traverseenvfromroot.
struct WalkLevel {
    WalkLevel() { ++s_walkDepth; }
    ~WalkLevel() { --s_walkDepth; }
    WalkLevel(const WalkLevel&) = delete;
    WalkLevel& operator=(const WalkLevel&) = delete;
};

// A walk that starts on a stale tree would follow joints that close loops.
void rebuildBeforeAWalk()
{
    if (s_walkDepth == 0)
        rebuildWhenNeeded();
}

bool marked(tnNode* node) { return node && node->getNodeFlag(tnNode::NF_TRAVERSAL); }

void multiplyInverse(const gMatrix& m)
{
    gMatrix inverse;
    inverthomomatrix(inverse.m, m.m);
    exmultmatrix(inverse.m);
}

// ---- listing ----

const char* yesNo(tnNode* node, unsigned flag) { return node->getNodeFlag(flag) ? "yes" : "no"; }

void printRootNames(const char* format, const char* name, tnSite* root)
{
    tnSegmentImp* segment = segmentOf(root);
    info(format, printable(name), segment ? printable(segment->getName()) : "(nil)",
         root ? printable(root->getName()) : "(nil)");
}

void printSegment(tnSegmentImp* segment)
{
    tnSite* root = segment->getRootSite();
    info("segment %-25s root=%s t=%-3s p=%-3s\n", printable(segment->getFullName()),
         root ? printable(root->getName()) : "(nil)", yesNo(segment, tnNode::NF_TRAVERSAL),
         yesNo(segment, tnNode::NF_BRANCH));
    for (tnSite* site : gList::snapshot<tnSite>(segment->getSites()))
        info(" > %s (%d joints) t=%s p=%s\n", printable(site->getName()), site->getNumJoints(),
             yesNo(site, tnNode::NF_TRAVERSAL), yesNo(site, tnNode::NF_BRANCH));
}

void printSite(tnSite* site)
{
    tnJoint* root = site->getRootJoint();
    info("site %-35s root=%-25s t=%-3s p=%-3s\n", printable(site->getFullName()),
         root ? printable(root->getName()) : "(nil)", yesNo(site, tnNode::NF_TRAVERSAL),
         yesNo(site, tnNode::NF_BRANCH));
    for (tnJoint* joint : gList::snapshot<tnJoint>(site->getJoints()))
        info(" > %s\n", printable(joint->getName()));
}

}  // namespace

void MkTamselTree()
{
    if (!env)
        return;
    bool optimised = tnSim::getOptimizeSetRoot() != 0;
    const int errors = errorsSoFar();
    if (!optimised && rebuildChangedFigures()) {
        rebuilt(errorsSoFar() != errors, false);
        return;
    }
    if (optimised) {
        for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
            if (!imp(figure)->isCleanTree())
                MkTamselTree(figure, 0);
    } else {
        std::vector<tnFigure*> figures = gList::snapshot<tnFigure>(env->getFigures());
        emptied(staleMarks());
        for (tnFigure* figure : figures)
            chooseRoot(imp(figure));
        resetAll();
        if (env->getWorld())
            rootsegment(imp(env->getWorld()), 0, 0);
        for (tnFigure* figure : figures)
            hookFigure(imp(figure));
        pending().foreignRoots = anyForeignRoot(figures);
    }
    recomputeConstraintChains();
    if (debugOn(dbg::tamtree))
        printtree();
    env->setCleanTree(1);
    env->transformsDeferred = 0;
    if (!optimised)
        VerifyEnvironment();
    // The optimised rebuild keeps figures it did not redo as they were: the next one redoes all.
    rebuilt(optimised || errorsSoFar() != errors, !optimised);
}

void MkTamselTree(tnFigure* figure, int constraints)
{
    if (!figure)
        return;
    tnFigureImp* f = imp(figure);
    staleMarks().erase(f);
    chooseRoot(f);
    resetFigure(f);
    if (f->getRoot())
        rootsegment(segmentOf(f->getRoot()), 0, 0);
    hookFigure(f);
    if (constraints)
        recomputeConstraintChains();
    f->setCleanTree(1);
}

// A change to the tree of parts is one to what the figure file holds.
void TreeChanged(tnFigure* figure)
{
    if (figure) {
        imp(figure)->setCleanTree(0);
        imp(figure)->partChanged();
    }
    SceneTreeChangedIn(figure);
}

namespace {

// The figures whose destructors run.
std::unordered_set<const void*>& going()
{
    static std::unordered_set<const void*> figures;
    return figures;
}

// Marks the scene's tree out of date; true when what changed is still known figure by figure.
bool figureByFigure(bool known)
{
    Pending& state = pending();
    const bool clean = env->isCleanTree();
    known = known && (clean || explained(state));
    env->setCleanTree(0);
    if (!known)
        return false;
    if (clean) {
        emptied(state.changed);
        emptied(state.went);
        state.anyWent = false;
    }
    state.wholeScene = false;
    return true;
}

void wentKeepingToItself(tnFigure* figure)
{
    Pending& state = pending();
    state.anyWent = true;
    if (state.changed.count(figure))
        state.went.insert(figure);
}

}  // namespace

void SceneTreeChangedIn(tnFigure* figure)
{
    if (!env || !figureByFigure(figure != nullptr))
        return;
    // A figure that goes has nothing to redo: its parts go with it.
    if (going().count(figure)) {
        wentKeepingToItself(figure);
        return;
    }
    tnHandle<tnFigure>& changed = pending().changed[figure];
    if (!changed.holds(figure))
        changed = figure;
}

SceneTreeFigureGoing::SceneTreeFigureGoing(tnFigure* figure) : m_figure(figure)
{
    if (env && figureByFigure(figure && keepsToItself(figure)))
        wentKeepingToItself(figure);
    going().insert(figure);
}

SceneTreeFigureGoing::~SceneTreeFigureGoing() { going().erase(m_figure); }

void SceneTreeChangedAnywhere() { pending().wholeScene = true; }

void SceneTreeMarksStale(tnFigure* figure) { staleMarks().insert(figure); }

bool SceneTreeAsRebuilt(tnFigure* figure)
{
    const Pending& state = pending();
    if (!env || !figure || !env->isCleanTree() || env->transformsDeferred ||
        tnSim::getOptimizeSetRoot() || debugOn(dbg::tamtree) || !state.quiet ||
        state.foreignRoots || state.worldWaits || !state.waiting.empty() ||
        staleMarks().count(figure) || !ConstraintChainsCurrent())
        return false;
    // The next rebuild would be a whole one unless the figure is redone alone; one carrying hung
    // figures would also put theirs out of date.
    return staleMarks().empty() || (keepsToItself(figure) && !carriesHungFigures(figure));
}

bool SceneTreeMended(tnFigure* figure)
{
    Pending& state = pending();
    if (!env || env->isCleanTree() || env->transformsDeferred || !explained(state) ||
        state.anyWent || state.worldWaits || !state.waiting.empty() ||
        state.changed.size() != 1 || !state.changed.begin()->second.holds(figure))
        return false;
    // What a rebuild does besides the walk: the sets drop and the tree is clean.
    DropConstraintSetsOf({figure});
    env->setCleanTree(1);
    rebuilt(false, false);
    return true;
}

void TreeRebuildResets(tnFigure* figure)
{
    Pending& state = pending();
    if (!figure) {
        state.worldWaits = true;
        return;
    }
    tnHandle<tnFigure>& waiting = state.waiting[figure];
    if (!waiting.holds(figure))
        waiting = figure;
}

int SetFigureRoot(tnFigure* figure, tnSite* site)
{
    tnDeferredDestruction deferred;
    return figure ? figure->setRoot(site) : 0;
}

int SetFigureRootJoint(tnFigureImp* figure, tnSite* site)
{
    return figure ? figure->setRootJoint(site) : 0;
}

namespace {

int affected(tnJointImp* joint, tnSegmentImp** out, int level)
{
    if (tooDeep(level))
        return 0;
    tnSegmentImp* segment = segmentOf(joint->getOtherSite(joint->getRootSite()));
    if (!segment)
        return 0;
    if (!segment->getRootSite()) {
        error("tamsel: segment '%s' is not rooted\n", printable(segment->getFullName()));
        return 0;
    }
    out[0] = segment;
    int count = 1;
    for (tnSite* site : gListItems<tnSite>(segment->getSites()))
        forEachJoint(site, [&](tnJointImp* other) {
            if (other != joint)
                count += affected(other, out + count, level + 1);
            return true;
        });
    return count;
}

}  // namespace

int AffectedSegments(tnJointImp* joint, tnSegmentImp** out)
{
    if (!joint || !out)
        return 0;
    rebuildWhenNeeded();
    return affected(joint, out, 0);
}

int JointPath(tnSegment* from, tnSegment* to, tnJointImp** out)
{
    rebuildWhenNeeded();
    std::vector<tnJointImp*> path;
    int length = searchPath(imp(from), imp(to), path);
    if (out)
        std::copy(path.begin(), path.end(), out);
    return length;
}

gList* JointPathList(tnSegmentImp* from, tnSegmentImp* to)
{
    std::vector<tnJointImp*> path;
    if (!searchPath(from, to, path))
        return nullptr;
    gList* list = nullptr;
    for (tnJointImp* joint : path)
        appendcirclist(&list, joint);
    return list;
}

tnJointImp* Reachable(tnSegmentImp* from, tnSegmentImp* to)
{
    std::vector<tnJointImp*> path;
    return searchPath(from, to, path) ? path.front() : nullptr;
}

int VerifyTamTree()
{
    if (!env)
        return 1;
    rebuildWhenNeeded();
    int ok = 1;
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
            if (segment != env->getWorld() && !segment->getRootSite()) {
                error("tamsel: segment '%s' is not rooted!\n", printable(segment->getFullName()));
                ok = 0;
            }
    return ok;
}

// A figure without a root site has nothing to walk and is skipped.
int TraverseEnvironment(tnSegmentVisitor segmentVisitor, tnSiteVisitor siteVisitor,
                        tnJointVisitor jointVisitor, void** data, long all)
{
    if (!env)
        return 0;
    rebuildWhenNeeded();
    int status = 1;
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures())) {
        if (!status)
            break;
        tnFigureImp* f = imp(figure);
        if (f->isBeingRead() || !f->getRoot())
            continue;
        if (!expushmatrix(f->getName()))
            return 0;
        tnJointImp* rootJoint = f->getRootJointImp();
        if (rootJoint) {
            gMatrix from;
            if (rootJoint->site(1))
                GetSiteGlobal(rootJoint->site(1), &from);
            exmultmatrix(from.m);
            gMatrix displacement;
            GetJointDisplacement(rootJoint, &displacement, nullptr);
            exmultmatrix(displacement.m);
        } else {
            exmultmatrix(imp(f->getRoot())->getCachedGlobal().m);
        }
        status = traverseenvfromroot(imp(f->getRoot()), segmentVisitor, siteVisitor, jointVisitor,
                                     data, all);
        expopmatrix(f->getName());
    }
    if (status && env->getRootSite())
        status = traverseenvfromroot(imp(env->getRootSite()), segmentVisitor, siteVisitor,
                                     jointVisitor, data, all);
    return status;
}

int traverseenvfromroot(tnSiteImp* site, tnSegmentVisitor segmentVisitor, tnSiteVisitor siteVisitor,
                        tnJointVisitor jointVisitor, void** data, long all)
{
    if (!site)
        return 0;
    rebuildBeforeAWalk();
    WalkLevel level;
    if (tooDeep(s_walkDepth - 1))
        return 0;
    int status = all || marked(site) ? traverseenvfromsite(site, segmentVisitor, siteVisitor,
                                                          jointVisitor, data, all)
                                     : 1;
    multiplyInverse(site->getLocationRef());
    tnSegmentImp* segment = site->getSegmentImp();
    if (segmentVisitor)
        status = segmentVisitor(segment, data);
    if (!all && !marked(segment))
        return status;
    bool branching = all || segment->getNodeFlag(tnNode::NF_BRANCH);
    for (tnSite* other : gList::snapshot<tnSite>(segment->getSites())) {
        if (!status)
            break;
        if (other == site || (!all && !marked(other)))
            continue;
        if (branching && !expushmatrix(other->getFullName()))
            return 0;
        exmultmatrix(imp(other)->getLocationRef().m);
        status = traverseenvfromsite(imp(other), segmentVisitor, siteVisitor, jointVisitor, data,
                                     all);
        if (branching)
            expopmatrix(other->getFullName());
    }
    return status;
}

int traverseenvfromsite(tnSiteImp* site, tnSegmentVisitor segmentVisitor, tnSiteVisitor siteVisitor,
                        tnJointVisitor jointVisitor, void** data, long all)
{
    if (!site)
        return 0;
    rebuildBeforeAWalk();
    if (siteVisitor && !siteVisitor(site, data))
        return 0;
    int status = 1;
    // Branch marks are only kept along displayed parts: a walk into hidden ones saves every frame.
    bool everyJoint = all == WALK_EVERY_JOINT;
    bool branching = everyJoint || site->getNodeFlag(tnNode::NF_BRANCH);
    forEachJoint(site, [&](tnJointImp* joint) {
        tnSite* other = joint->getOtherSite(site);
        if (joint == site->getRootJoint() || !other ||
            !(everyJoint || marked(other) || marked(segmentOf(other))))
            return true;
        if (branching && !expushmatrix(site->getFullName())) {
            status = 0;
            return false;
        }
        gMatrix displacement;
        gMatrix inverse;
        GetJointDisplacement(joint, &displacement, &inverse);
        const gMatrix& m = joint->getRootSite() == joint->site(1) ? displacement : inverse;
        int visited = jointVisitor ? jointVisitor(joint, data) : 1;
        if (visited == 0 || visited == -1) {
            if (branching)
                expopmatrix(site->getFullName());
            status = visited == 0 ? 0 : 1;
            return false;
        }
        exmultmatrix(m.m);
        status = traverseenvfromroot(imp(other), segmentVisitor, siteVisitor, jointVisitor, data,
                                     all);
        if (branching)
            expopmatrix(site->getFullName());
        return status != 0;
    });
    return status;
}

int printtree()
{
    if (!env)
        return 1;
    info("TREE:\n");
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        printRootNames("figure %-25s root=%s.%s\n", figure->getName(), figure->getRoot());
    for (tnSegment* segment : gList::snapshot<tnSegment>(env->getSegments()))
        printSegment(imp(segment));
    for (tnSite* site : gList::snapshot<tnSite>(env->getSites()))
        printSite(site);
    for (tnJoint* joint : gList::snapshot<tnJoint>(env->getJoints()))
        printRootNames("joint %-25s root=%s.%s\n", joint->getFullName(), joint->getRootSite());
    info("--- end of TREE:\n");
    return 1;
}
