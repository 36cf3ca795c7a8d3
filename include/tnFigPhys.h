#pragma once
// tnFigPhys: a figure's physics record, owned by the figure: the definition of its inverse-dynamics
// force tree (root site, up to 15 branch ends) and the operations that build, compute and delete
// the trees. It owns the figure's one tree.
#include <memory>
#include <vector>

#include "tnHandle.h"

class InvDynamics;

class tnFigure;
class tnFigureImp;
class tnSegment;
class tnSite;

class tnFigPhys {
public:
    tnFigPhys();
    // A null figure is reported; the record is made all the same.
    explicit tnFigPhys(tnFigure* figure);
    ~tnFigPhys();

    tnFigPhys(const tnFigPhys&) = delete;
    tnFigPhys& operator=(const tnFigPhys&) = delete;

    tnFigureImp* getFigure() const { return m_figure; }

    int defineRootForForceTreeFID(tnSite* site);
    int addBranchToForceTreeFID(tnSegment* end);
    int createForceTreeFID();
    int computeForceTreeInStaticModeFID();
    int computeForceTreeInDynamicModeFID();
    int deleteFIDForceTree();
    // 1 when the figure's tree is created.
    int findFIDForceTree();
    int isSegmentInForceTreeFID(tnSegment* segment);
    int isSiteInForceTreeFID(tnSite* site);
    void setRecalcInertiaParam();
    void setNotRecalcInertiaParam();
    int getCreationFlagFID() const { return 0; }

private:
    static constexpr int kMaxBranches = 15;

    // Marks the segments on the joint paths from the root's segment to the ends; false when an
    // end cannot be reached.
    bool markBranches(int on);

    tnFigureImp* m_figure;
    tnHandle<tnSite> m_root;                 // a root site that went reads null: no tree is built
    std::vector<tnHandle<tnSegment>> m_ends; // an end that went is skipped when the tree is built
    bool m_recalcInertia = true;
    std::unique_ptr<InvDynamics> m_tree;
};
