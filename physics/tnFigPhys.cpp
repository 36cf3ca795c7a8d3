#include "tnFigPhys.h"

#include "tnFigureImp.h"
#include "tnMessages.h"

tnFigPhys::tnFigPhys() : m_figure(nullptr) {}

tnFigPhys::tnFigPhys(tnFigure* figure) : m_figure(static_cast<tnFigureImp*>(figure))
{
    if (!figure)
        error("ERROR in tnFigPhys::tnFigPhys(Figure *): No Figure associated with phys\n");
}

// Force trees come with inverse dynamics; until then none is defined, built or found.
int tnFigPhys::defineRootForForceTreeFID(tnSite*) { return 0; }
int tnFigPhys::addBranchToForceTreeFID(tnSegment*) { return 0; }
int tnFigPhys::createForceTreeFID() { return 0; }
int tnFigPhys::computeForceTreeInStaticModeFID() { return 0; }
int tnFigPhys::computeForceTreeInDynamicModeFID() { return 0; }
int tnFigPhys::deleteFIDForceTree() { return m_figure ? 1 : 0; }
int tnFigPhys::findFIDForceTree() { return 0; }
int tnFigPhys::isSegmentInForceTreeFID(tnSegment*) { return 0; }
int tnFigPhys::isSiteInForceTreeFID(tnSite*) { return 0; }
void tnFigPhys::setRecalcInertiaParam() {}
void tnFigPhys::setNotRecalcInertiaParam() {}
