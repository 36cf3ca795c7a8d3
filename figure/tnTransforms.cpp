#include "tnTransforms.h"

#include <iterator>
#include <utility>
#include <vector>

#include "gList.h"
#include "tnAffine.h"
#include "tnArguments.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMatrixStack.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"

// The updates climb from the requested object to the nearest transform that needs no computing and
// then work back down, rather than recursing: a chain is only as deep as the tree builder allows
// within one figure, but figures hang from figures without limit, and a climb needs no call stack.

namespace {

tnSiteImp* siteImp(tnSite* site) { return static_cast<tnSiteImp*>(site); }

// One step back down from the transform the climb stopped at.
struct Step {
    enum Kind {
        THROUGH_JOINT,  // the site hangs from its root joint's root site
        ON_SEGMENT,     // the site is placed on its segment
        AS_IS,          // the top already is the site's transform
        SEGMENT,        // the segment hangs from its root site
    };
    Kind kind;
    tnSiteImp* site;
    tnSegmentImp* segment;
    tnJointImp* joint;
};

// A climb through a well-formed tree meets each site once; one that meets more sites than the scene
// has goes round a loop of stale pointers. The scene is counted only for a long climb.
class LoopGuard {
public:
    bool looped(tnSiteImp* at)
    {
        if (++m_sites <= TREE_MAX_DEPTH)
            return false;
        if (m_limit < 0)
            m_limit = circlistlength(env ? env->getSites() : nullptr);
        if (m_sites <= m_limit)
            return false;
        error("lazy transforms: the tree loops back at '%s'\n", fullNameOf(at));
        return true;
    }

private:
    int m_sites = 0;
    int m_limit = -1;
};

// A stack whose push stays inline on the walks' hot paths; only growing calls out.
template <class T>
class Stack {
public:
    void push(const T& item)
    {
        if (m_size == m_items.size())
            grow();
        m_items[m_size++] = item;
    }
    T pop() { return m_items[--m_size]; }
    bool empty() const { return m_size == 0; }
    void clear() { m_size = 0; }
    // Last pushed first, as the walk back down takes them.
    std::reverse_iterator<const T*> rbegin() const { return std::reverse_iterator<const T*>(end()); }
    std::reverse_iterator<const T*> rend() const { return std::reverse_iterator<const T*>(begin()); }
    void swap(Stack& other)
    {
        m_items.swap(other.m_items);
        std::swap(m_size, other.m_size);
    }

private:
    const T* begin() const { return m_items.data(); }
    const T* end() const { return m_items.data() + m_size; }
    [[gnu::noinline]] void grow() { m_items.resize(m_items.empty() ? 64 : 2 * m_items.size()); }

    std::vector<T> m_items;
    size_t m_size = 0;
};

// Borrows a stack kept between walks, so that a walk allocates nothing once the stack has grown; a
// walk begun inside another (none is today) finds the stack taken and starts one of its own.
template <class T>
class Scratch {
public:
    explicit Scratch(Stack<T>& kept) : m_kept(kept) { m_items.swap(kept); }
    ~Scratch()
    {
        m_items.clear();
        m_kept.swap(m_items);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    Stack<T>& operator*() { return m_items; }
    Stack<T>* operator->() { return &m_items; }

private:
    Stack<T>& m_kept;
    Stack<T> m_items;
};

Stack<Step> s_steps;
Stack<tnJointImp*> s_pending;

bool loadIfValid(tnSiteImp* site, tnAffine& top)
{
    if (!site->getNodeFlag(tnNode::NF_VALID))
        return false;
    top.load(site->getCachedGlobal());
    return true;
}

// Where a site's segment needs nothing computed: its cached transform is current, it is the world,
// or the tree does not reach it (its cached transform stands). Loads it and answers true.
bool segmentNeedsNoUpdate(tnSegmentImp* segment, tnAffine& top)
{
    if (segment->getNodeFlag(tnNode::NF_VALID)) {
        top.load(segment->getCachedGlobal());
        return true;
    }
    if (segment == env->getWorld()) {
        top.load(idmat);
        segment->setNodeFlag(tnNode::NF_VALID, 1);
        return true;
    }
    if (segment->getRootSite() == nullptr) {
        segment->setNodeFlag(tnNode::NF_VALID, 1);
        top.load(segment->getCachedGlobal());
        return true;
    }
    return false;
}

// Climbs from the site, recording the steps, until a known transform is in top. False when the
// climb goes round a loop; top is then undefined.
bool climb(tnSiteImp* site, Stack<Step>& steps, tnAffine& top)
{
    LoopGuard guard;
    for (;;) {
        if (guard.looped(site))
            return false;
        auto* joint = static_cast<tnJointImp*>(site->getRootJoint());
        tnSiteImp* from = joint ? siteImp(joint->getRootSite()) : nullptr;
        // A root joint the tree has not oriented yet leads nowhere: the segment places the site.
        if (from != nullptr) {
            steps.push({Step::THROUGH_JOINT, site, nullptr, joint});
            if (loadIfValid(from, top))
                return true;
            site = from;
            continue;
        }
        tnSegmentImp* segment = site->getSegmentImp();
        if (segment == nullptr) {
            steps.push({Step::AS_IS, site, nullptr, nullptr});
            top.load(site->getLocationRef());
            return true;
        }
        tnFigureImp* figure = segment->getFigureImp();
        if (figure != nullptr && figure->getRoot() == site) {
            steps.push({Step::AS_IS, site, nullptr, nullptr});
            site->setNodeFlag(tnNode::NF_VALID, 1);
            top.load(site->getCachedGlobal());
            return true;
        }
        steps.push({Step::ON_SEGMENT, site, nullptr, nullptr});
        if (segmentNeedsNoUpdate(segment, top))
            return true;
        steps.push({Step::SEGMENT, nullptr, segment, nullptr});
        site = siteImp(segment->getRootSite());
        if (loadIfValid(site, top))
            return true;
    }
}

void finishSite(tnSiteImp* site, const tnAffine& top)
{
    if (site->getNodeFlag(tnNode::NF_KEPT)) {
        top.store(*site->getCachedGlobalPtr());
        site->setNodeFlag(tnNode::NF_VALID, 1);
    }
    if (tnSegmentImp* segment = site->getSegmentImp())
        segment->setDerivedUse(1);
}

void finishSegment(tnSegmentImp* segment, tnAffine& top)
{
    tnSiteImp* root = siteImp(segment->getRootSite());
    if (!root->locationIsIdentity())
        top.premultiply(root->getLocationInverse());
    if (segment->getNodeFlag(tnNode::NF_KEPT)) {
        gMatrix global;
        top.store(global);
        segment->setCachedGlobal(global);
        segment->setNodeFlag(tnNode::NF_VALID, 1);
        segment->setTimestamp();
    } else {
        segment->setDerivedUse(1);
    }
}

// Works back down: each joint's displacement is brought up to date only once what it hangs from is.
// The running product stays in registers; the stack's top receives the result.
void descend(const Stack<Step>& steps, tnAffine& top)
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        switch (step->kind) {
        case Step::THROUGH_JOINT: {
            tnJointImp* joint = step->joint;
            if (!joint->getNodeFlag(tnNode::NF_VALID))
                updatejoint(joint);
            const gMatrix& displacement = joint->getCachedDisplacement();
            if (joint->rootIsFirst()) {
                top.premultiply(displacement);
            } else {
                gMatrix inverse;
                inverthomomatrix(inverse, displacement);
                top.premultiply(inverse);
            }
            finishSite(step->site, top);
            break;
        }
        case Step::ON_SEGMENT:
            if (!step->site->locationIsIdentity())
                top.premultiply(step->site->getLocationRef());
            finishSite(step->site, top);
            break;
        case Step::AS_IS:
            finishSite(step->site, top);
            break;
        case Step::SEGMENT:
            finishSegment(step->segment, top);
            break;
        }
    }
    gMatrix result;
    top.store(result);
    exloadmatrix(result);
}

// The segment beyond the joint: a figure's root joint always leads to the figure's root site.
tnSegmentImp* segmentBeyond(tnJointImp* joint)
{
    tnSite* far = joint->isRootJoint() ? joint->site(2) : joint->getFarSite();
    return far ? siteImp(far)->getSegmentImp() : nullptr;
}

void pushJoints(gList* joints, tnJointImp* except, Stack<tnJointImp*>& pending)
{
    for (gList* node = gList::iterator(joints, nullptr); node;
         node = gList::iterator(joints, node)) {
        auto* joint = static_cast<tnJointImp*>(static_cast<tnJoint*>(node->data));
        if (joint != except)
            pending.push(joint);
    }
}

// Nothing to do beyond the joint: no segment there, or one already out of date and not used since,
// and so is everything below it. The root joint that moved takes its whole figure along whatever
// its root segment says; a figure reached by hanging is out of date throughout once its root
// segment is (a rebuild resets a figure whole, and one redone alone puts those hung from it out of
// date), so a chain of hung figures is walked only as far as it was read.
bool alreadyOutOfDate(tnJointImp* joint, tnSegmentImp* segment, bool moved)
{
    return segment == nullptr || (!segment->getNodeFlag(tnNode::NF_VALID) &&
                                  !segment->getDerivedUse() && !(moved && joint->isRootJoint()));
}

// Marks the segment beyond the joint out of date and queues the joints that lead on from it.
void invalidateBeyond(tnJointImp* joint, Stack<tnJointImp*>& pending, bool moved = false)
{
    tnSegmentImp* segment = segmentBeyond(joint);
    if (alreadyOutOfDate(joint, segment, moved))
        return;
    segment->setNodeFlag(tnNode::NF_VALID, 0);
    segment->setDerivedUse(0);
    segment->setMeshTimestamps();
    gList* sites = segment->getSites();
    for (gList* node = gList::iterator(sites, nullptr); node; node = gList::iterator(sites, node)) {
        tnSiteImp* site = siteImp(static_cast<tnSite*>(node->data));
        site->setNodeFlag(tnNode::NF_VALID, 0);
        pushJoints(*site->jointsRef(), joint, pending);
        pushJoints(site->getHangingJoints(), joint, pending);
    }
}

}  // namespace

int updatesite(tnSiteImp* site, int)
{
    if (!tnGiven(site, "updatesite", "site"))
        return 0;
    Scratch<Step> steps(s_steps);
    tnAffine top;
    if (!climb(site, *steps, top))
        return 0;
    descend(*steps, top);
    return 1;
}

int updatesegment(tnSegmentImp* segment, int)
{
    if (!tnGiven(segment, "updatesegment", "segment"))
        return 0;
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
    Scratch<Step> steps(s_steps);
    steps->push({Step::SEGMENT, nullptr, segment, nullptr});
    tnAffine top;
    if (!loadIfValid(root, top) && !climb(root, *steps, top))
        return 0;
    descend(*steps, top);
    return 1;
}

// Figures hang from figures without loops, and a joint that is not a root joint stops at a segment
// it has already marked, so the queue runs dry.
int outofdatefromjoint(tnJointImp* joint)
{
    if (joint == nullptr || alreadyOutOfDate(joint, segmentBeyond(joint), true))
        return 1;
    Scratch<tnJointImp*> scratch(s_pending);
    Stack<tnJointImp*>& pending = *scratch;
    invalidateBeyond(joint, pending, true);
    while (!pending.empty()) {
        invalidateBeyond(pending.pop(), pending);
    }
    return 1;
}

int jointmoved(tnJointImp* joint)
{
    if (joint == nullptr || env == nullptr)
        return 1;
    if (!env->isCleanTree()) {
        // Every rebuild, optimised or not, resets a figure whose tree changed; one whose tree did
        // not is kept by the optimised rebuild, whatever the switch says now, so it must hear of
        // the move at once.
        auto* figure = static_cast<tnFigureImp*>(joint->getFigure());
        if (figure == nullptr || !figure->isCleanTree()) {
            TreeRebuildResets(figure);
            return 1;
        }
    }
    return outofdatefromjoint(joint);
}
