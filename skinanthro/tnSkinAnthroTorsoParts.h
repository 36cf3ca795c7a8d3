#pragma once
// What the torso and pelvis scalers and the shoulder correction share: their ratios, the vertex
// frame of a site, the shoulder-width passes and the correction of torso landmarks from copies
// taken before anything changed. Private to skinanthro/.
#include <vector>

#include "gMatrix.h"
#include "gVector.h"

class tnFigure;
class tnMeshGeometry;
class tnSegment;
class tnSite;
struct anthroDimensions;

namespace skinTorsoParts {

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
    gMatrix in;
    gMatrix out;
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

}  // namespace skinTorsoParts
