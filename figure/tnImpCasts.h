#pragma once
// The figure's implementation classes behind its exported interfaces, and the figure and joint
// that a site or segment hangs on.
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

inline tnSiteImp* imp(tnSite* site) { return static_cast<tnSiteImp*>(site); }
inline tnSegmentImp* imp(tnSegment* segment) { return static_cast<tnSegmentImp*>(segment); }
inline tnFigureImp* imp(tnFigure* figure) { return static_cast<tnFigureImp*>(figure); }
inline tnJointImp* imp(tnJoint* joint) { return static_cast<tnJointImp*>(joint); }

inline tnFigureImp* figureOf(tnSite* site)
{
    return site ? static_cast<tnFigureImp*>(site->getFigure()) : nullptr;
}

inline tnFigureImp* figureOf(tnSegmentImp* segment)
{
    return segment ? segment->getFigureImp() : nullptr;
}

// The joint through which the tree enters the segment; null when the tree does not reach it.
inline tnJointImp* parentJoint(tnSegment* segment)
{
    tnSite* root = segment->getRootSite();
    return root ? static_cast<tnJointImp*>(root->getRootJoint()) : nullptr;
}

}  // namespace
