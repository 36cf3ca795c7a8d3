#pragma once
// Taking a leaf out of a built tree (a segment hung by one joint or by none, or a site without
// joints): where the tree stands as a rebuild would leave it, the marks above the leaf are made
// again and the tree stays clean, so that no rebuild walks the figure.
#include "tnHandle.h"

class tnFigure;
class tnJointImp;
class tnSegmentImp;
class tnSite;
class tnSiteImp;

class TreeLeafRemoval {
public:
    // Before the leaf and the joint it hangs by go; the leaf's sites hold no other joint. Without
    // a joint, before a segment that hangs by none goes.
    TreeLeafRemoval(tnSegmentImp* leaf, tnJointImp* joint);
    // Before a site that holds no joint goes.
    explicit TreeLeafRemoval(tnSiteImp* site);
    // After both went: mends the tree when it can, else leaves it to the next rebuild.
    void mend();

private:
    tnHandle<tnFigure> m_figure;
    tnHandle<tnSite> m_from;            // the site a leaf segment hung from
    tnHandle<tnSegmentImp> m_segment;  // the segment a site went from
    bool m_marked = false;              // the leaf counted in the marks
    bool m_loose = false;               // a segment that hung by no joint
    bool m_mendable = false;

    void looseSegment(tnSegmentImp* segment);
};
