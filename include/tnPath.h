#pragma once
// tnPath: a smooth curve through an ordered set of point sites on one segment, the path segment.
// The curve is sampled into transforms (a position on the curve and a rotation interpolated from
// the points' rotations) and measured by an arc-length table that converts between the parameter
// t (0..1) and the distance along the curve. The segment owns its path; a path made from scratch
// (create) is a figure of its own with one segment, "paths".
#include <memory>
#include <vector>

#include "Interp.h"
#include "gMatrix.h"
#include "gVector.h"
#include "tnObject.h"

class gList;
class tnFigure;
class tnSegmentImp;
class tnSite;
class tnType;
class tnValue;

struct PathPoint {
    // A site of the path segment, not owned: a site that goes drops its points (forgetSite).
    tnSite* site;
    float t;
    int direction;  // normally 0 or 1
};

class tnPath : public tnObject {
public:
    // Makes the segment a path segment (kind 3) holding this path; the moving site may be null.
    tnPath(tnSegmentImp* segment, tnSite* movingSite);
    ~tnPath() override;

    static tnType* getClassType();

    // A new path figure of that name: segment "paths", root site "base", moving site "point" and
    // the points "pnt0" (t 0, shown) and "pnt1" (t 1, hidden) at the segment's origin.
    static tnPath* create(const char* name);
    // The path of that name (not full name) on _list, or null.
    static tnPath* find(const char* name);
    // 200, the spline's limit.
    static int maxNumPoints();
    // Drops every reference of every path to a site that goes away: its points and the moving
    // site. The curve keeps its shape until the next rebuild.
    static void forgetSite(tnSite* site);

    // Appends a point and keeps the points in order of t; no rebuild. 1.
    int addpoint(float t, tnSite* site, int direction);
    // A new point site after point index (before the first for index < 0, after the last for
    // index >= point count - 1), then a renumbering rebuild: 1, or 0 at maxNumPoints points.
    int newPoint(int index);
    // Removes the site's first point, deletes the site and rebuilds with renumbering: 1, or 0 when
    // no point lies on the site.
    int deletePoint(tnSite* site);
    // Reverses the order of the points (all directions become 1) and rebuilds. 1.
    int reverse();
    // Toggles the direction of the site's first point: 1, or 0 when none.
    int reversepoint(tnSite* site);
    // Toggles the direction of the site's first point and of every later point: 1, or 0 when none.
    int reversepoints(tnSite* site);
    // Rebuilds the curve from the points (renumber: t evenly spaced and the sites named "pnt%d" in
    // order). With fewer than two points the previous curve stays. 1.
    int init(int renumber);
    // Evaluates every sample; the moving site ends at t = 1. 1.
    int interpolate();
    // The transform at t (with withRotation, turned to the curve's own frame), also given to the
    // moving site. Without a fitted curve: the stored sample nearest to t, nothing moved.
    gMatrix eval(float t, int withRotation);

    int member(tnSite* site) const;
    // The t of the site's first point, or -1.
    float time(tnSite* site) const;
    // Sets the t of every point on the site (no re-sort, no rebuild); -1.
    int settime(tnSite* site, float t);
    // The site of point n (from 0), or null.
    tnSite* nthPoint(int n) const;
    int numPoints() const { return static_cast<int>(m_points.size()); }
    int numInterpPoints() const { return m_samples; }
    // Raises the sample count (31, 63, 127, ...) until it is at least n, at most maxSamples().
    void setMinInterp(int n);
    static int maxSamples();
    tnFigure* getFigure() const;
    int setDisplay(int display);
    int getDisplay() const { return m_display; }
    // Names the path figure (when the name differs) and takes the figure's name as its own. 1.
    int setName(const char* name) override;

    // The arc length from the start to the sample nearest to t; 0 before the first rebuild.
    float getLength(float t) const;
    // The parameter at that arc length.
    float getTime(float length) const;
    // The box of the sample positions under the transform, widening low and high when
    // accumulating: 1, or 0 (box unchanged) without a sampled curve.
    int bbox(gMatrix transform, float* low, float* high, int accumulate) const;

    const PathPoint& point(int n) const { return m_points[static_cast<size_t>(n)]; }
    tnSegmentImp* getSegment() const { return m_segment; }
    tnSite* getMovingSite() const { return m_movingSite; }
    Interp* getInterp() const { return m_interp.get(); }
    // A value of interpolation_types; read and written with the path, the curve is always the
    // cubic spline.
    int getInterpolationType() const { return m_interpolationType; }
    void setInterpolationType(int type) { m_interpolationType = type; }
    const float* getColor() const { return m_color; }
    // The global timestamp of the last rebuild or resampling.
    int getRebuildStamp() const { return m_stamp; }

    // Every path, in order of construction.
    static gList* _list;

private:
    // The "XYZ" angles of the curve's own frame at t: z along the velocity, y up where it can be.
    gVector evalIntRot(float t) const;
    void initLengthTable();
    // Whether t is finite; reports it when not.
    bool acceptsParameter(float t) const;
    // Index of the site's first point, or -1.
    int firstPointOf(const tnSite* site) const;

    static void initClass();
    static tnType* s_classType;

    tnSegmentImp* m_segment;  // the owner: the path goes with its segment
    tnSite* m_movingSite;     // null once that site goes (forgetSite)
    std::unique_ptr<Interp> m_interp;
    int m_interpolationType;
    float m_color[3];
    int m_display;
    std::vector<PathPoint> m_points;  // ascending t
    int m_stamp;  // the global timestamp of the last rebuild or resampling
    int m_samples;
    std::vector<float> m_lengths;  // one per sample; empty before the first rebuild
};

// Reads the values of a segment's "path" field into a new path on the segment, replacing its old
// one. A field with fewer than 2 or more than maxNumPoints points is refused with an error and
// changes nothing. 1.
int assign_path(tnValue* list, tnSegmentImp* segment);
