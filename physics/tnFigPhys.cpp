#include "tnFigPhys.h"

#include "InvDynamics.h"
#include "tnFigureImp.h"
#include "tnMessages.h"
#include "tnSite.h"

tnFigPhys::tnFigPhys() : m_figure(nullptr) {}

tnFigPhys::tnFigPhys(tnFigure* figure) : m_figure(static_cast<tnFigureImp*>(figure))
{
    if (!figure)
        error("ERROR in tnFigPhys::tnFigPhys(Figure *): No Figure associated with phys\n");
}

tnFigPhys::~tnFigPhys() = default;

// The tree being defined is made with its root; the inverse dynamics themselves are not built yet.
int tnFigPhys::defineRootForForceTreeFID(tnSite* site)
{
    if (!m_figure)
        return 0;
    if (!m_tree)
        m_tree = std::make_unique<InvDynamics>(m_figure);
    return m_tree->defineRoot(site);
}

int tnFigPhys::addBranchToForceTreeFID(tnSegment* end) { return m_tree ? m_tree->addBranch(end) : 0; }
int tnFigPhys::createForceTreeFID() { return m_tree ? m_tree->create() : 0; }
int tnFigPhys::computeForceTreeInStaticModeFID() { return 0; }
int tnFigPhys::computeForceTreeInDynamicModeFID() { return 0; }

int tnFigPhys::deleteFIDForceTree()
{
    m_tree.reset();
    return m_figure ? 1 : 0;
}

int tnFigPhys::findFIDForceTree() { return m_tree && m_tree->isCreated() ? 1 : 0; }

int tnFigPhys::isSegmentInForceTreeFID(tnSegment* segment)
{
    return m_tree && m_tree->holds(segment) ? 1 : 0;
}

int tnFigPhys::isSiteInForceTreeFID(tnSite* site)
{
    return site && isSegmentInForceTreeFID(site->getSegment());
}

void tnFigPhys::setRecalcInertiaParam() {}
void tnFigPhys::setNotRecalcInertiaParam() {}
