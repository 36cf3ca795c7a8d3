#include "tnTreeLeaf.h"

#include "gList.h"
#include "tnFigureConstraints.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"

namespace {

tnSegmentImp* segmentOfSite(tnSite* site)
{
    return site ? static_cast<tnSiteImp*>(site)->getSegmentImp() : nullptr;
}

bool carriesMark(tnNode* node) { return node && node->getNodeFlag(tnNode::NF_TRAVERSAL); }

// The joints the tree leaves the site by towards marked parts: the branches the marking counts,
// up to two, which is all it tells apart; a hub's other branches are not walked.
int markedBranches(tnSite* site, tnJoint* wayIn)
{
    int count = 0;
    gList* joints = site->getJoints();
    for (gList* node = gList::iterator(joints, nullptr); node && count < 2;
         node = gList::iterator(joints, node)) {
        auto* joint = static_cast<tnJointImp*>(static_cast<tnJoint*>(node->data));
        tnSite* other = joint->getRootSite() == site ? joint->getOtherSite(site) : nullptr;
        if (joint != wayIn && other && carriesMark(segmentOfSite(other)))
            ++count;
    }
    return count;
}

// What the marking finds on a segment from its sites and the marks below them; the walk stops
// once nothing more can change.
struct SegmentMarks {
    bool segment;     // something on or below the segment is displayed
    bool below;       // something below it is
    int branchSites;  // sites other than the entry where a walk branches (counted up to 2)
};

SegmentMarks marksOf(tnSegmentImp* segment, tnSite* entry, tnJoint* wayIn)
{
    SegmentMarks marks{segment->getDisplay(tnSegment::SEG_VISIBLE) != 0, false, 0};
    gList* sites = segment->getSites();
    for (gList* node = gList::iterator(sites, nullptr);
         node && !(marks.segment && marks.below && marks.branchSites > 1);
         node = gList::iterator(sites, node)) {
        auto* site = static_cast<tnSite*>(node->data);
        const bool displayed = site->getDisplay() != 0;
        const bool leads = markedBranches(site, wayIn) > 0;
        marks.segment = marks.segment || displayed || leads;
        marks.below = marks.below || leads;
        if (site != entry && (displayed || leads))
            ++marks.branchSites;
    }
    return marks;
}

// Remakes the segment's marks from its sites; the site above it when the segment lost its own
// mark, so that the site lost a marked branch, else null.
tnSite* remarkSegment(tnSegmentImp* segment, tnSite* entry)
{
    tnJoint* wayIn = entry->getRootJoint();
    const SegmentMarks marks = marksOf(segment, entry, wayIn);
    entry->setNodeFlag(tnNode::NF_TRAVERSAL, entry->getDisplay() != 0 || marks.below);
    segment->setNodeFlag(tnNode::NF_BRANCH, marks.branchSites > 1);
    const bool was = carriesMark(segment);
    segment->setNodeFlag(tnNode::NF_TRAVERSAL, marks.segment);
    auto* up = static_cast<tnJointImp*>(wayIn);
    if (!was || marks.segment || up == nullptr || up->isRootJoint())
        return nullptr;
    return up->getRootSite();
}

// The site lost a branch that carried the mark: its marks, and those of the parts above while
// they lose theirs, become what the marking would give them.
void remarkFrom(tnSite* site)
{
    for (int level = 0; site && level < TREE_MAX_DEPTH; ++level) {
        tnSegmentImp* segment = segmentOfSite(site);
        tnSite* entry = segment ? segment->getRootSite() : nullptr;
        if (entry == nullptr)
            return;
        const int branches = markedBranches(site, entry->getRootJoint());
        site->setNodeFlag(tnNode::NF_BRANCH, site == entry || branches > 1);
        if (branches > 0)
            return;
        if (site != entry)
            site->setNodeFlag(tnNode::NF_TRAVERSAL, site->getDisplay() != 0);
        site = remarkSegment(segment, entry);
    }
}

// The leaf hangs by the joint alone, and nothing hangs from it.
bool hangsByAlone(tnSegmentImp* leaf, tnJointImp* joint)
{
    gList* sites = leaf->getSites();
    for (gList* node = gList::iterator(sites, nullptr); node; node = gList::iterator(sites, node)) {
        auto* site = static_cast<tnSiteImp*>(static_cast<tnSite*>(node->data));
        if (site->getHangingJoints() != nullptr)
            return false;
        gList* joints = site->getJoints();
        if (joints != nullptr && (site != leaf->getRootSite() || joints->data != joint ||
                                  circlistlength(joints) != 1))
            return false;
    }
    return true;
}

// The segment hangs by no joint and nothing hangs from it: the tree never reached it.
bool hangsByNone(tnSegmentImp* segment)
{
    gList* sites = segment->getSites();
    for (gList* node = gList::iterator(sites, nullptr); node; node = gList::iterator(sites, node)) {
        auto* site = static_cast<tnSiteImp*>(static_cast<tnSite*>(node->data));
        if (site->getJoints() != nullptr || site->getHangingJoints() != nullptr)
            return false;
    }
    return segment->getRootSite() == nullptr;
}

}  // namespace

TreeLeafRemoval::TreeLeafRemoval(tnSiteImp* site)
{
    tnSegmentImp* segment = site ? site->getSegmentImp() : nullptr;
    tnFigureImp* figure = segment ? segment->getFigureImp() : nullptr;
    if (figure == nullptr || site->getJoints() != nullptr || site->getHangingJoints() != nullptr ||
        figure->getRoot() == site || segment->getRootSite() == nullptr ||
        segment->getRootSite() == site || !SceneTreeAsRebuilt(figure))
        return;
    m_figure = figure;
    m_segment = segment;
    // A hidden site without joints adds nothing to the marks.
    m_marked = site->getDisplay() != 0;
    m_mendable = true;
}

TreeLeafRemoval::TreeLeafRemoval(tnSegmentImp* leaf, tnJointImp* joint)
{
    if (leaf && joint == nullptr) {
        looseSegment(leaf);
        return;
    }
    tnFigureImp* figure = leaf && joint ? leaf->getFigureImp() : nullptr;
    if (figure == nullptr || joint->isRootJoint() || joint->getFigure() != figure ||
        !SceneTreeAsRebuilt(figure) || ConstraintsNameJoint(joint))
        return;
    tnSite* from = joint->getRootSite();
    tnSite* root = figure->getRoot();
    tnSegmentImp* above = segmentOfSite(from);
    if (above == nullptr || above->getFigure() != figure || root == nullptr ||
        root->getSegment() == leaf || leaf->getRootSite() == nullptr ||
        joint->getOtherSite(from) != leaf->getRootSite() ||
        leaf->getRootSite()->getRootJoint() != joint || !hangsByAlone(leaf, joint))
        return;
    m_figure = figure;
    m_from = from;
    m_marked = carriesMark(leaf);
    m_mendable = true;
}

// Unreached, the segment carries no mark and leaves the tree as a rebuild would leave it.
void TreeLeafRemoval::looseSegment(tnSegmentImp* segment)
{
    tnFigureImp* figure = segment->getFigureImp();
    tnSite* root = figure ? figure->getRoot() : nullptr;
    if (root == nullptr || root->getSegment() == segment || !hangsByNone(segment) ||
        !SceneTreeAsRebuilt(figure))
        return;
    m_figure = figure;
    m_loose = true;
    m_mendable = true;
}

void TreeLeafRemoval::mend()
{
    tnFigure* figure = m_figure.get();
    tnSite* from = m_from.get();
    tnSegmentImp* segment = m_segment.get();
    if (!m_mendable || figure == nullptr || (from == nullptr && segment == nullptr && !m_loose) ||
        !ConstraintChainsCurrent())
        return;
    if (m_marked && from != nullptr)
        remarkFrom(from);
    if (m_marked && segment != nullptr && segment->getRootSite() != nullptr)
        remarkFrom(remarkSegment(segment, segment->getRootSite()));
    SceneTreeMended(figure);
}
