#pragma once
// InvDynamics: a figure's force tree: a root site and up to 15 branch end segments, and, once
// created, the segments on the paths from the root's segment to each end. It collects the
// world-axes forces attached at sites of those segments. The scene lists every tree from its
// construction to its destruction.
#include <vector>

class tnFigure;
class tnSegment;
class tnSite;

class InvDynamics {
public:
    static constexpr int kMaxBranches = 15;

    explicit InvDynamics(tnFigure* figure);
    ~InvDynamics();
    InvDynamics(const InvDynamics&) = delete;
    InvDynamics& operator=(const InvDynamics&) = delete;

    tnFigure* getFigure() const { return m_figure; }
    tnSite* getRoot() const { return m_root; }
    // 0 for a null site or one of another figure.
    int defineRoot(tnSite* site);
    // 0 without a root, for a null segment, one of another figure, one already a branch end or
    // beyond the last branch.
    int addBranch(tnSegment* end);
    // Collects the segments of every branch; 0 without a root or branch, or when an end cannot be
    // reached from the root.
    int create();
    bool isCreated() const { return m_created; }
    bool holds(const tnSegment* segment) const;
    // Adds the force to the total the tree carries; 0 when the site's segment is not in the tree.
    int takeForce(tnSite* site, const float force[3]);
    const float* getExternalForce() const { return m_force; }

private:
    tnFigure* m_figure;
    tnSite* m_root = nullptr;
    std::vector<tnSegment*> m_ends;
    std::vector<tnSegment*> m_segments;
    bool m_created = false;
    float m_force[3] = {0, 0, 0};
};
