#pragma once
// InvDynamics: one inverse-dynamics force tree over the part of a figure that hangs from a root
// site. The figure's marked segments reachable from the root site's segment become the tree's
// segments (index 1 the root segment, depth-first order), every degree of freedom one D-link in
// spatial-vector form. Compute() gives, by the recursive Newton-Euler method, each joint's
// transmitted force and each DOF's torque (or force, for a translation) in SI units: metres,
// kilograms, newtons, newton-metres; gravity is the scene's constant along world -y.
//
// Motion vectors hold (angular; linear), force vectors (force; moment). A transform maps
// coordinates of a lower frame into the frame above it: x' = R x + p, R row-major.
#include <cstdint>
#include <string>
#include <vector>

#include "tnHandle.h"

class tnFigure;
class tnFigureImp;
class tnJoint;
class tnJointImp;
class tnSegment;
class tnSegmentImp;
class tnSite;
class tnSiteImp;

// Frames per second of the finite differences of dynamic mode; the library never changes it.
extern float frameRate;

class InvDynamics {
public:
    struct Transform {
        double R[9];
        double p[3];
    };

    // A link turning about a coordinate axis, alone or after a shift, is carried by turning two
    // coordinates; any other by its whole transform.
    enum LinkKind { LINK_GENERAL, LINK_TURN, LINK_SHIFT_TURN };

    // One D-link: one degree of freedom (or a joint without any). The fields the two passes read
    // come first, so that a link's working set shares few cache lines.
    struct _dNode {
        int parent;         // parent D-link, 0 for link 1
        int segment;        // index of the segment entry the link belongs to
        int nChildren;
        bool massless;      // zero spatial inertia: no bias force to compute
        bool reversed;      // of a joint met from its second site
        int kind;           // how the passes carry vectors across the link (a LinkKind)
        int axis;           // the coordinate axis a turning link turns about
        double q, qd, qdd;
        double c, s;        // cosine and sine of a turning link's angle (its axis' sign included)
        double linkScrew[6];   // the joint screw in the link's own frame, fixed at set-up
        Transform link;        // this link's frame into its parent link's frame; of general links only
        double velocity[6];
        double acceleration[6];
        double externalForce[6];
        double transmittedForce[6];
        double biasForce[6];
        double generalizedForce;  // the torque (or force) of this degree of freedom
        double inertia[36];    // spatial inertia, force from motion
        double jointScrew[6];  // (axis; 0) for a rotation, (0; axis) for a translation
        Transform placement;   // parent-side site frame in the parent's dynamics frame
        Transform childSite;   // segment axes into the child-side site frame
        int placementFlag;
        int childSiteFlag;
        Transform global;      // the segment's global transform (metres); on its body link only
        double gravityForce[6];
        double attachedForce[6];
    };

    struct _dSegment {
        // Checked at every use; a segment, joint or site that went makes the tree skip it.
        tnHandle<tnSegmentImp> segment;
        tnHandle<tnJointImp> joint;  // null for the root
        tnHandle<tnSite> jointSite;  // the joint's site on this segment; null for the root
        int parent = 0;
        int bodyLink = 0;
        int firstLink = 0;           // link nearest the parent (c)
        int nDofs = 0;               // DOF values of the joint at set-up
        bool reversed = false;       // the joint is met from its second site
    };

    // A serial-checked reference to a tree: null once the tree went, and a later tree at the same
    // address is not taken for it.
    class Handle {
    public:
        Handle(InvDynamics* tree = nullptr);
        InvDynamics* get() const;

    private:
        InvDynamics* m_tree;
        std::uint64_t m_serial;
    };

    // The scene's force trees in list order, held so that a computation whose host callbacks take
    // trees away leaves the rest of the walk sound.
    static std::vector<Handle> listed();

    // Builds the tree over the figure's marked segments reachable from the root site's segment
    // and appends it to the scene's list of force trees.
    InvDynamics(tnFigureImp* figure, tnSiteImp* rootSite, int recalcInertia);
    // Leaves the scene's list; reports when the list did not hold the tree.
    ~InvDynamics();
    InvDynamics(const InvDynamics&) = delete;
    InvDynamics& operator=(const InvDynamics&) = delete;

    // The root site, null once it went.
    tnSiteImp* StartSite();
    int FindIDFigure(tnFigureImp* figure);

    // Set-up.
    void Initialize(int recalcInertia);
    void InitDNode(_dNode* link);
    void GetTarnJointAngles();
    void ResetTransformations();
    void FixJointScrews();
    void UnmarkFigureSegments();

    // Computation: mode 2 dynamic, any other static. Each step can be called alone. Dynamic mode
    // moves the scene's time, which runs the host's callbacks: should they take the tree or another
    // of its parts away, the computation stops with a message.
    void Compute(int mode);
    // Compute on a held tree: false when the tree went before, or the computation stopped that way;
    // then the tree may be gone and so may more of its parts, the asker's own among them.
    static bool computeWhole(const Handle& tree, int mode);
    // How many of the figure, the root site and the segments, joints and joint sites the tree
    // holds went (a tree built without a root site counts it as gone).
    int lostParts() const;
    void ResetSegmentMasses();
    void ResetVelocities();
    // 1, 0 for a missing channel (the rates not read stay), -1 when the tree or one of its parts
    // went while the time moved: nothing of the tree may be touched then.
    int ReadMotionChannels();
    void SetExternalForces();
    void ComputeVelocities();
    void ComputeForces();

    // Lookups: the segment index (from 2 up), or 0.
    int FindIDSegment(tnSegment* segment);
    int FindIDJoint(tnJoint* joint);

    // Results, for a segment or joint the tree contains. out[k] is the torque of the joint's k-th
    // DOF in chain order (one 0 for a joint without DOFs).
    void GetJointTorque(tnJoint* joint, double out[]);
    // Force the joint transmits to the segment, in the segment's axes.
    void GetSegmentForce(tnSegment* segment, double out[3]);
    // The attached forces, in world axes (gravity not included).
    void GetSegmentExternalForce(tnSegment* segment, double out[3]);

    // Segment axes to world axes and back; 0 when the tree does not contain the segment.
    int LocalToInertial(tnSegment* segment, double out[3], double in[3]);
    int InertialToLocal(tnSegment* segment, double out[3], double in[3]);

    // A world-axes force (N) at a site; it stays until ClearSegmentForces.
    void AttachForce(tnSiteImp* site, double force[3]);
    void ClearSegmentForces(tnSegment* segment);

    // Reports. PrintTreeSegments fills arrays of the number of segments; null arrays get only the
    // count.
    void PrintTreeSegments(int* count, tnSegment* segments[], double masses[]);
    void PrintForces();
    void PrintTreeInfo();
    int sNodeInfo(char* name);

    // Numbers of the tree's segments (root included) and D-links.
    int getNumSegments() const { return m_nSegments; }
    int getNumDLinks() const { return m_nLinks; }
    // Read-only views for reports and checks; index 1 up.
    const _dNode& getDLink(int index) const { return m_links[index]; }
    const _dSegment& getSegmentEntry(int index) const { return m_segments[index]; }

private:
    void InitSegmentArray(int n);
    void TraverseSegment(tnSegmentImp* segment, int parent, tnJointImp* joint);
    int FindSegment(tnSegmentImp* segment);
    int AddSegmentToArray(tnSegmentImp* segment, int parent, tnJointImp* joint);
    void CreateDArray();
    void AddDLink(int segmentIndex);
    void setMassProperties(int index, int recalcInertia);
    // The D-link of the entry's k-th DOF in chain order.
    int dofLink(const _dSegment& entry, int k) const;
    int readJointRates(int index);
    // Compute's steps: false when the computation stopped, the tree perhaps gone.
    bool run(int mode);
    // The root site's positions at the current frame and the two after it, the time put back:
    // false, with the message, when the tree or one of its parts went meanwhile.
    bool probeRootSite(long frame, double P[3][3]);
    void savePosture();
    void restorePosture();

    tnHandle<tnFigureImp> m_figure;  // checked at every use: a tree whose figure went does nothing
    tnHandle<tnSiteImp> m_rootSite;  // checked at every use: a root site that went reads null
    std::string m_figureName;        // for the destructor's message, whatever became of the figure
    int m_nSegments = 0;
    int m_nLinks = 0;
    bool m_active = false;  // the root segment was marked: there is something to compute
    bool m_atRest = false;  // every rate and the root's motion are zero: no velocity terms
    std::vector<_dNode> m_links;        // index 0 unused
    std::vector<_dSegment> m_segments;  // index 0 unused
    std::vector<double> m_inertia;      // 9 per segment index, kg m^2 about the centre of mass
    std::vector<double> m_mass;         // per segment index, kg
    std::vector<double> m_comOffset;    // 3 per segment index, m, in the dynamics frame
    std::vector<double> m_siteOffset;   // 3 per segment index: joint site in the segment, m
    std::vector<Transform> m_dynGlobal; // per segment index: dynamics frame into world axes (the
                                        // root's: its global placement)
    std::vector<float> m_posture;       // the figure's joint values kept over the rate probe
    int m_nextSegment = 1;
    int m_nextLink = 1;
};
