#pragma once
// Non-uniform segment scaling (tapering): a segment's surface and sites scaled by a factor that
// changes linearly along one coordinate axis between two end points, two sites of the segment
// ("site_scale") or two nodes of its surface ("node_scale").
//
// For end positions p1, p2, scale vectors s1, s2 and axis a, a point x is scaled component-wise by
// f(x): f[a] = s1[a], and for the two other components f[j] = s1[j] + k[j] (x[a] - p1[a]) with
// k[j] = (s2[j] - s1[j]) / (p2[a] - p1[a]); points beyond the ends follow the same line.
//
// A NonUniformScale record on the segment's list of attached records remembers each scaling, so
// that the writer can print the field back and the sites' locations as they were before it.
#include <string>
#include <vector>

#include "gMatrix.h"
#include "tnHandle.h"
#include "tnRefObject.h"

class tnSegmentImp;
class tnSite;
struct Tamkey;
class tnValue;

class NonUniformScale : public tnRefObject {
public:
    static constexpr short KIND = 2599;

    // Between two sites: the nodes are -1. The scale vectors are copied. A null segment, an axis
    // outside 0 to 2 or a scale that is null or not finite is an error and leaves the record
    // inert (axis -1, scales of 1): it is neither undone nor written.
    NonUniformScale(tnSegmentImp* segment, tnSite* site1, tnSite* site2, int axis, float* s1,
                    float* s2);
    // Between two nodes (counted from 0): the sites are null.
    NonUniformScale(tnSegmentImp* segment, int node1, int node2, int axis, float* s1, float* s2);
    ~NonUniformScale() override;

    // The end positions in the segment's frame as they stand now: the sites' translations or the
    // nodes' coordinates. False when an end site has been deleted or an end node no longer exists.
    bool currentEnds(float p1[3], float p2[3]) const;
    // An end site still alive (null when deleted since, or for a scaling between nodes).
    tnSite* liveSite(int end) const;

    // The end sites read null once deleted: the record's line is then left out and undoing it
    // changes nothing.
    tnHandle<tnSite> site1;
    tnHandle<tnSite> site2;
    int node1;
    int node2;
    int axis;  // 0 x, 1 y, 2 z
    float scale1[3];
    float scale2[3];
    // The segment holds the record on its attached records and ends it when it goes.
    tnSegmentImp* segment;

private:
    void keepScales(const float* s1, const float* s2);
};

// Tapers the segment's surface and sites between p1 and p2 (segment coordinates when global is 0,
// else global coordinates, scaling along the global axes about the segment's origin). 1, or 0
// with an error when the ends coincide along the axis, an end or scale is null or not finite or
// the segment has no surface.
int TwoEndsScaledSegment(tnSegmentImp* segment, float p1[3], float s1[3], float p2[3], float s2[3],
                         int axis, long global);
// The same between two nodes of the surface (their global positions when global is set). 0 with
// an error for a segment without a figure or a node the surface does not have.
int TwoNodesScaledSegment(tnSegmentImp* segment, int node1, float s1[3], int node2, float s2[3],
                          int axis, long global);

// Registers the "site_scale" and "node_scale" fields of "segment", in that order; 1.
int InitScaleParseTab();
// The field actions (value: end 1, end 2, scale vector 1, scale vector 2, axis label).
int sitescalefield(Tamkey* key, tnValue* value, void* object, int index);
int nodescalefield(Tamkey* key, tnValue* value, void* object, int index);

// 1 when a scaling record is attached to the segment.
int HasNonUniformScale(tnSegmentImp* segment);
// Detaches, and so deletes, every scaling record of the segment; how many.
int DetachNonUniformScales(tnSegmentImp* segment);
// The site's location with its segment's scalings undone, the last first.
void GetUnscaledSiteLocation(tnSite* site, gMatrix* location);
// The same for sites of the segment, in their order, undoing the scalings once for them all.
std::vector<gMatrix> GetUnscaledSiteLocations(tnSegmentImp* segment,
                                              const std::vector<tnSite*>& sites);
// One field line per scaling record at the indentation level; the length printed.
int sprintsegmentscales(char* buf, tnSegmentImp* segment, int indent);
// The same lines as a string of their own length.
std::string segmentScaleLines(tnSegmentImp* segment, int indent);
