#pragma once
// tnFigPhys: a figure's physics record, owned by the figure: the definition of its inverse-dynamics
// force trees (a root site and up to 15 branch-end segments) and the operations that build,
// compute, query and delete them. Built trees live in the scene's list of force trees; several may
// exist at once. The operations whose names carry FID return 1 for success and 0 when no force tree
// holds what was asked about.
#include <vector>

#include "InvDynamics.h"
#include "tnHandle.h"

class tnFigure;
class tnFigureImp;
class tnObject;
class tnSegment;
class tnSite;

class tnFigPhys {
public:
    // The most branch ends a definition keeps.
    static constexpr int kMaxBranches = 15;
    // The most ends a one-call build takes.
    static constexpr int kMaxOneCallBranches = 4;

    tnFigPhys();
    // A null figure is reported; the record is made all the same.
    explicit tnFigPhys(tnFigure* figure);
    // With the created flag set, destroys the figure's trees.
    ~tnFigPhys();

    tnFigPhys(const tnFigPhys&) = delete;
    tnFigPhys& operator=(const tnFigPhys&) = delete;

    tnFigureImp* getFigure() const { return m_figure; }

    // The definition: a root site of the figure (which empties the branch list), then the ends.
    int defineRootForForceTreeFID(tnSite* site);
    int addBranchToForceTreeFID(tnSegment* end);
    // Builds a tree from the definition and lists it in the scene; the definition stays.
    int createForceTreeFID();
    // Makes the site the definition's root and builds from it to the given ends (1 to
    // kMaxOneCallBranches of them); the ends do not join the definition's branches.
    int createFIDForceTree(int count, tnSite* site, tnSegment* ends[]);
    // The figure's first tree computes: statics or dynamics.
    int computeForceTreeInStaticModeFID();
    int computeForceTreeInDynamicModeFID();
    // Destroys every tree of the figure and clears the definition.
    int deleteFIDForceTree();
    // 1 when the scene lists a tree of this figure.
    int findFIDForceTree();
    // The segments of the figure's first tree in tree order and their masses (kg); with null
    // arrays only the count, so that a caller can size them first.
    int getFIDForceTreeMasses(int* count, tnSegment* segments[], double masses[]);
    // 1 when some tree contains the segment or hangs from a site on it.
    int isSegmentInForceTreeFID(tnSegment* segment);
    int isSiteInForceTreeFID(tnSite* site);
    // Whether the next tree takes centres of mass from the surfaces (set at creation).
    void setRecalcInertiaParam();
    void setNotRecalcInertiaParam();
    int getCreationFlagFID() const { return (m_flags & kCreated) ? 1 : 0; }

    // The number of branch ends the definition holds now.
    int getNumberOfBranches();

private:
    class PartWatch;
    friend class PartWatch;

    enum : int { kCreated = 1, kRecalcInertia = 2 };

    int computeForceTreeFID(int mode);
    // Builds one tree from the root to the ends; ends that cannot be reached add nothing.
    void buildTree(tnSite* root, const std::vector<tnSegment*>& ends);
    void unmarkFIDFigureSegments();
    // The listed trees that belong to this figure, in list order.
    std::vector<InvDynamics*> figureTrees();
    // Stores an end, or warns when the definition is full; 1 either way.
    int storeBranch(tnSegment* end);
    // Ends that went leave the definition.
    void dropGoneEnds();

    // Watches every part the trees built here hold, so that one that goes takes its trees along.
    void watchTreeParts(const tnObject* skip = nullptr);
    void dropWatches();
    // A part went: the trees built here that held it are destroyed.
    void partGone(const tnObject* part);

    tnFigureImp* m_figure;                     // the owner; the record dies with it
    tnHandle<tnSite> m_root;                   // a root site that went reads null: no root
    std::vector<tnHandle<tnSegment>> m_ends;   // ends that went are dropped at the next use
    int m_flags = kRecalcInertia;
    std::vector<InvDynamics::Handle> m_built;  // built here; a tree destroyed elsewhere is dropped
    std::vector<PartWatch*> m_watches;         // invalidated, never deleted here
    const tnObject* m_unwatched = nullptr;     // identity only: a live part told it went
    friend void KeepWatchingForceTreePart(const tnObject* part);
};

// Called right after a live part of a figure told its observers that it is gone (its figure is
// merged or taken down): the force trees that hold it watch it again, so that they still go with it.
void KeepWatchingForceTreePart(const tnObject* part);
