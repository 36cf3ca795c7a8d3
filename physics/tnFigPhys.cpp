#include "tnFigPhys.h"

#include "InvDynamics.h"
#include "gList.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnSegment.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnSiteImp.h"
#include "tnTree.h"

tnFigPhys::tnFigPhys() : m_figure(nullptr) {}

tnFigPhys::tnFigPhys(tnFigure* figure) : m_figure(static_cast<tnFigureImp*>(figure))
{
    if (!figure)
        error("ERROR in tnFigPhys::tnFigPhys(Figure *): No Figure associated with phys\n");
}

tnFigPhys::~tnFigPhys() = default;

int tnFigPhys::defineRootForForceTreeFID(tnSite* site)
{
    if (!m_figure || !site || !site->getSegment() || site->getSegment()->getFigure() != m_figure)
        return 0;
    m_root = site;
    m_ends.clear();
    return 1;
}

int tnFigPhys::addBranchToForceTreeFID(tnSegment* end)
{
    if (!m_root || !end || end->getFigure() != m_figure ||
        static_cast<int>(m_ends.size()) >= kMaxBranches)
        return 0;
    for (const tnHandle<tnSegment>& known : m_ends)
        if (known.holds(end))
            return 0;
    m_ends.push_back(end);
    return 1;
}

bool tnFigPhys::markBranches(int on)
{
    // The path search uses the marks itself: every path is found before any segment is marked.
    tnSegment* start = m_root.get()->getSegment();
    std::vector<tnJointImp*> joints;
    for (const tnHandle<tnSegment>& handle : m_ends) {
        tnSegment* end = handle.get();
        if (!end || end == start)
            continue;
        gList* path = JointPathList(static_cast<tnSegmentImp*>(start),
                                    static_cast<tnSegmentImp*>(end));
        if (!path)
            return false;
        for (tnJointImp* joint : gList::snapshot<tnJointImp>(path))
            joints.push_back(joint);
        gList::destroy(&path, nullptr);
    }
    for (tnJointImp* joint : joints) {
        for (int which = 1; which <= 2; ++which)
            if (tnSite* end = joint->site(which))
                end->getSegment()->setNodeFlag(tnNode::NF_TREEWALK, on);
    }
    return true;
}

int tnFigPhys::createForceTreeFID()
{
    if (!m_root || m_ends.empty())
        return 0;
    m_tree.reset();
    bool reached = markBranches(1);
    if (reached)
        m_tree = std::make_unique<InvDynamics>(m_figure, static_cast<tnSiteImp*>(m_root.get()),
                                               m_recalcInertia ? 1 : 0);
    for (tnSegment* segment : gList::snapshot<tnSegment>(m_figure->getSegments()))
        segment->setNodeFlag(tnNode::NF_TREEWALK, 0);
    return reached ? 1 : 0;
}

int tnFigPhys::computeForceTreeInStaticModeFID()
{
    if (!m_tree)
        return 0;
    m_tree->Compute(1);
    return 1;
}

int tnFigPhys::computeForceTreeInDynamicModeFID()
{
    if (!m_tree)
        return 0;
    m_tree->Compute(2);
    return 1;
}

int tnFigPhys::deleteFIDForceTree()
{
    m_tree.reset();
    m_root.reset();
    m_ends.clear();
    return m_figure ? 1 : 0;
}

int tnFigPhys::findFIDForceTree() { return m_tree ? 1 : 0; }

int tnFigPhys::isSegmentInForceTreeFID(tnSegment* segment)
{
    return m_tree && m_tree->FindIDSegment(segment) ? 1 : 0;
}

int tnFigPhys::isSiteInForceTreeFID(tnSite* site)
{
    return site && isSegmentInForceTreeFID(site->getSegment());
}

void tnFigPhys::setRecalcInertiaParam() { m_recalcInertia = true; }
void tnFigPhys::setNotRecalcInertiaParam() { m_recalcInertia = false; }
