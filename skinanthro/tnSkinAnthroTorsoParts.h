#pragma once
// What the torso and pelvis scalers and the shoulder correction share: their ratios, the vertex
// frame of a site, the shoulder-width passes, the correction of torso landmarks from copies taken
// before anything changed, and the steps both torso scalers take alike. Private to skinanthro/.
#include <optional>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "tnSkinAnthroPrimitives.h"
#include "tnSmoothSkinAnthroImp.h"

class tnFigure;
class tnMeshGeometry;
class tnSegment;
class tnSite;
struct anthroDimensions;

namespace skinTorsoParts {

inline constexpr const char* kLowerSpine[] = {"l5", "l4", "l3", "l2", "l1", "t12", "t11"};
inline constexpr const char* kUpperSpine[] = {"t10", "t9", "t8", "t7", "t6", "t5", "t4", "t3", "t2", "t1"};

enum TorsoMesh { THORAX_UPPER, THORAX_NECK, THORAX_ABDOMEN, ABDOMEN_PELVIS, PELVIS_LOWER, TORSO_MESH_COUNT };
inline constexpr const char* kTorsoMeshes[TORSO_MESH_COUNT] = {"thorax_upper", "thorax_neck", "thorax_abdomen",
                                                               "abdomen_pelvis", "pelvis_lower"};

// A start or end of a graded cross-section: the depth factor, then the breadth factor.
struct Section {
    float depth, breadth;
};

// The ratios target / current of the trunk's dimensions.
struct TorsoRatios {
    float neckB, neckD, chestB, chestAntD, chestPstD, waistB, waistAntD, waistPstD;
    float torsoL, pelvisH, buttB, buttAntD, buttPstD, thighIntB, thighIntD;
};
TorsoRatios torsoRatios(const anthroDimensions& current, const anthroDimensions& target);

// after / before of two height differences; 1 when the quotient has no finite value.
float stretch(float after, float before);

// The site's global position; the origin for a missing site.
gVector globalPosition(tnSite* site);

// applyScale(factors, 0) on a segment that is there.
void scaleSegment(tnSegment* segment, gVector factors);

// Stored vertex coordinates into a site's frame and back: through the figure's location when the
// skin keeps its vertices relative to it.
class NodeFrame {
public:
    // False, reported under op, when the site's frame or the figure's location cannot be inverted.
    bool set(tnSite* site, tnFigure* figure, const char* op);
    gVector toSite(const gVector& stored) const;
    gVector toStored(const gVector& inSite) const;
    // Writes vertex node at p (in the site's frame); a position that is not finite is not written.
    bool write(tnMeshGeometry* mesh, int node, const gVector& inSite) const;

private:
    skinPrims::Frame frame;
};

// The segments the shoulder width changes and the two joint sites it is measured on.
struct Shoulders {
    tnSegment* upperTorso;
    tnSegment* leftClavicle;
    tnSegment* rightClavicle;
    tnSite* leftJoint;
    tnSite* rightJoint;
};

// Widens or narrows the shoulders, at most ten passes, while the span along global x is more than
// 0.01 from goal. A span of 0 takes no pass. The number of passes made.
int widenShoulders(const Shoulders& parts, float span, float goal);

// A landmark region: heights in the frame of the pelvis base, and breadth, front and back depth
// factors graded from low to high.
struct Grade {
    float start, end;
    float at(float t, float length) const { return start + (end - start) * t / length; }
};
struct LandmarkRegion {
    float low, high;
    Grade breadth, frontDepth, backDepth;
    float height;
};

// Each landmark's T-pose matrix in the frame whose inverse is inverseBase, in the mesh's order.
std::vector<gMatrix> landmarkCopies(tnMeshGeometry* mesh, const gMatrix& inverseBase);

// The landmarks whose copy lies strictly inside the region take the region's factors on their
// copy and go back out through base; the others keep their T-pose.
void correctLandmarks(tnMeshGeometry* mesh, const std::vector<gMatrix>& copies, const LandmarkRegion& region,
                      const gMatrix& base);

// Heights over the pelvis base of the joints that bound the torso's landmark regions, from the
// h-point up: none for a joint the rig lacks.
struct RegionBounds {
    std::optional<float> hip, waist, t10, top;
};

}  // namespace skinTorsoParts

// The lookups, passes and carries both torso scalers make in the same way. The parts it looks up
// are held for the one call, in which nothing deletes a part of the human.
struct tnSmoothSkinAnthroImp::TorsoStepsCommon {
    TorsoStepsCommon(tnSmoothSkinAnthroImp& scaler, const anthroDimensions& current, const anthroDimensions& target);

protected:
    tnSite* site(const char* name);
    tnSegment* segment(const char* name);
    tnMeshGeometry* mesh(const char* name);
    // The world site and the torso meshes.
    void lookUpWorldAndMeshes();

    // Smallest and largest height of the named landmarks in the h-point frame.
    float lowestOf(const char* a, const char* b, const char* c = nullptr, const char* d = nullptr);
    float highestOf(const char* a, const char* b, const char* c = nullptr, const char* d = nullptr);

    // The torso landmarks in the frame of base before anything changes; none without base.
    void copyLandmarks(tnSite* base);

    // A spine segment's sites between two levels, front then back, in the h-point frame.
    void spineSites(const char* name, float low, float high, skinTorsoParts::Section frontStart,
                    skinTorsoParts::Section backStart, skinTorsoParts::Section frontEnd,
                    skinTorsoParts::Section backEnd);
    // A torso mesh's cross-sections graded between two levels, front then back, in the h-point frame.
    void crossSection(skinTorsoParts::TorsoMesh m, float low, float high, skinTorsoParts::Section frontStart,
                      skinTorsoParts::Section backStart, skinTorsoParts::Section frontEnd,
                      skinTorsoParts::Section backEnd);

    // A torso mesh's nodes displaced by d in world axes.
    void displaceNodes(skinTorsoParts::TorsoMesh m, gVector d);
    // Nodes and then landmarks of a mesh displaced by d in world axes.
    void carry(const char* name, gVector d);
    void stretchThigh(const char* knee, const char* thigh, float factor);
    // Each leg follows its hip's move, none for a missing hip; both thighs are stretched about the
    // knees by (length - the right hip's drop) / length, not at all without a length.
    void carryLegs(std::optional<gVector> rightHip, std::optional<gVector> leftHip, std::optional<float> length);
    // The arm meshes follow the shoulders' moves, the neck and head the neck joint's.
    void carryArmsNeckAndHead(std::optional<gVector> leftArm, std::optional<gVector> rightArm,
                              std::optional<gVector> neck);

    // The copied landmarks of each torso region whose bounds are there corrected and put back
    // through base's present frame.
    void correctLandmarks(tnSite* base, const skinTorsoParts::RegionBounds& bounds);

    tnSmoothSkinAnthroImp& s;
    const skinTorsoParts::TorsoRatios r;
    tnSite* hPoint = nullptr;
    tnSite* world = nullptr;
    tnMeshGeometry* torsoMeshes[skinTorsoParts::TORSO_MESH_COUNT] = {};
    std::vector<gMatrix> copies[skinTorsoParts::TORSO_MESH_COUNT];

private:
    void correct(skinTorsoParts::TorsoMesh m, const skinTorsoParts::LandmarkRegion& region, const gMatrix& base);
};
