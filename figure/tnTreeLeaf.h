#pragma once
// Taking a leaf segment out of a built tree: where the tree stands as a rebuild would leave it, the
// marks above the leaf are made again and the tree stays clean, so that no rebuild walks the figure.
#include "tnHandle.h"

class tnFigure;
class tnJointImp;
class tnSegmentImp;
class tnSite;

class TreeLeafRemoval {
public:
    // Before the leaf and the joint it hangs by go; the leaf's sites hold no other joint.
    TreeLeafRemoval(tnSegmentImp* leaf, tnJointImp* joint);
    // After both went: mends the tree when it can, else leaves it to the next rebuild.
    void mend();

private:
    tnHandle<tnFigure> m_figure;
    tnHandle<tnSite> m_from;  // the site the leaf hung from
    bool m_marked = false;    // the leaf carried the traversal mark
    bool m_mendable = false;
};
