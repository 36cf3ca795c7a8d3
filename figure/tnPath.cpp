/*
 * Runs a smooth curve through sites of a segment, each point having a parameter t and a direction.
 * Points are collected in order of t; init then gives their locations to the interpolator as
 * keyframes, fits and samples the curve and adds up its lengths. Evaluation, length, time and box
 * queries read those results, so a change of points shows in them only after init has run again.
 * Each site in turn lists the paths that use it, and forgetSite uses that list to take a site out
 * of them.
 */
#include "tnPath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Spline.h"
#include "gList.h"
#include "tnDeferredDestruction.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnHandle.h"
#include "tnMaterialImp.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnNamedList.h"
#include "tnNames.h"
#include "tnPathChannels.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnType.h"

// Mirrors the head of the list in paths() and is refreshed after each append and removal, since
// either can change the head.
gList* tnPath::_list = nullptr;
tnType* tnPath::s_classType = nullptr;

namespace {

// One less than a power of two, a form that the doubling in setMinInterp keeps: 31, 63, 127 and so
// on.
constexpr int kStartSamples = 31;

bool pointEarlier(const PathPoint& a, const PathPoint& b) { return a.t < b.t; }

// Every path, in order of construction; tnPath::_list is its list. A named list, so that finding a
// path by name and a path leaving take no walk. Never freed: paths may go while statics are torn
// down.
tnNamedList& paths()
{
    static auto* all = new tnNamedList;
    return *all;
}

// Each site lists the paths referring to it (tnSiteImp::pathReferrers), once per reference.
std::vector<tnPath*>* referrersOf(tnSite* site)
{
    return site ? &static_cast<tnSiteImp*>(site)->pathReferrers() : nullptr;
}

// One entry goes in per use: a site that carries two points and is also the moving site lists the
// path three times. Each entry is taken out by its own unrefer.
void refer(tnPath* path, tnSite* site)
{
    if (std::vector<tnPath*>* paths = referrersOf(site))
        paths->push_back(path);
}

void unrefer(tnPath* path, tnSite* site)
{
    std::vector<tnPath*>* paths = referrersOf(site);
    if (!paths)
        return;
    // Only one entry is removed, as other points of the path may still use the site. Finding none
    // is fine.
    auto at = std::find(paths->begin(), paths->end(), path);
    if (at != paths->end())
        paths->erase(at);
}

gMatrix locationOf(tnSite* site)
{
    gMatrix m;
    if (site)
        site->getLocation(&m);
    return m;
}

}  // namespace

void tnPath::initClass() { s_classType = new tnType(tnObject::getClassType(), "tnPath"); }

tnType* tnPath::getClassType()
{
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

// The interpolator is made here already, so that evaluation has an object to ask even before the
// first init.
tnPath::tnPath(tnSegmentImp* segment, tnSite* movingSite)
    : m_segment(segment), m_movingSite(movingSite),
      m_interp(std::make_unique<Interp>(kStartSamples, kChannels)), m_interpolationType(2),
      m_color{0, 0, 0}, m_display(1), m_stamp(0), m_samples(kStartSamples)
{
    setType(getClassType());
    if (m_segment) {
        m_segment->setKind(3);
        m_segment->setPath(this);
    }
    refer(this, m_movingSite);
    paths().append(this);
    _list = paths().list();
    tnMaterialImp::randcolor(&m_color[0], &m_color[1], &m_color[2]);
}

// The point sites belong to the segment and stay.
tnPath::~tnPath()
{
    // Otherwise the sites would keep a pointer to a destroyed path, and forgetSite would write
    // through it.
    for (const PathPoint& p : m_points)
        unrefer(this, p.site);
    unrefer(this, m_movingSite);
    paths().remove(this);
    _list = paths().list();
    // The segment may have been given another path since; that one must stay.
    if (m_segment && m_segment->getPath() == this)
        m_segment->setPath(nullptr);
}

// Builds a whole figure around the path: a "paths" segment, a base site as root, the moving site,
// and two points at t 0 and 1, which init(1) keeps at those values.
tnPath* tnPath::create(const char* name)
{
    tnDeferredDestruction deferred;
    tnFigureImp* figure = NewFigure(name);
    if (!figure)
        return nullptr;
    tnSegmentImp* segment = NewSegment("paths", figure);
    tnMaterial* material = tnMaterialImp::create(nullptr, figure);
    segment->setMaterials(&material, 1);
    // Setting the root can end with the figure on its way out, so a handle watches it and the
    // segment is used again only if the figure still stands.
    tnHandle<tnFigureImp> placed(figure);
    figure->setRoot(NewSite("base", segment));
    if (!tnDeferredDestruction::standing(placed.get()))
        return nullptr;
    auto* path = new tnPath(segment, NewSite("point", segment));
    // The name is read back from the figure rather than taken from the argument, as the path
    // follows its figure's name.
    path->setName(figure->getName());
    tnSiteImp* first = NewSite("pnt0", segment);
    first->setDisplay(1, 1);
    path->addpoint(0, first, 1);
    tnSiteImp* last = NewSite("pnt1", segment);
    last->setDisplay(0, 1);
    path->addpoint(1, last, 1);
    path->init(1);
    figure->setBeingRead(0);
    return path;
}

tnPath* tnPath::find(const char* name)
{
    return static_cast<tnPath*>(tnObject::find(_list, name));
}

int tnPath::maxNumPoints() { return maxsplinepoints(); }

void tnPath::forgetSite(tnSite* site)
{
    std::vector<tnPath*>* paths = referrersOf(site);
    if (!paths || paths->empty())
        return;
    // The list is taken over first and then cleared, because a vector that was moved from is not
    // guaranteed to be empty. No unrefer is needed for the points erased below.
    std::vector<tnPath*> referring = std::move(*paths);
    paths->clear();
    // Once per path, however many of its points lie on the site.
    std::sort(referring.begin(), referring.end());
    referring.erase(std::unique(referring.begin(), referring.end()), referring.end());
    // Only the points go; the curve is not fitted again here. deletePoint calls init for that
    // afterwards.
    for (tnPath* path : referring) {
        auto& points = path->m_points;
        points.erase(std::remove_if(points.begin(), points.end(),
                                    [site](const PathPoint& p) { return p.site == site; }),
                     points.end());
        if (path->m_movingSite == site)
            path->m_movingSite = nullptr;
    }
}

// A NaN compares false with everything and would break the ordering that the sort in addpoint
// relies on, so parameters are checked before they are stored.
bool tnPath::acceptsParameter(float t) const
{
    if (!std::isfinite(t))
        error("path %s: the parameter %g is not finite\n", getName() ? getName() : "", t);
    return std::isfinite(t);
}

// Leaves the curve as it is, so that several points can be added before one init. The site must
// not be null, since init and setDisplay reach through it, and the same site may be added more
// than once.
int tnPath::addpoint(float t, tnSite* site, int direction)
{
    if (!acceptsParameter(t))
        return 0;
    m_points.push_back({site, t, direction});
    refer(this, site);
    // Points of equal t keep the order in which they came.
    std::stable_sort(m_points.begin(), m_points.end(), pointEarlier);
    return 1;
}

// A negative index puts the point in front, an index of the last point or beyond puts it at the
// end, and others put it just after the point they name.
int tnPath::newPoint(int index)
{
    const int count = numPoints();
    if (count >= maxNumPoints())
        return 0;
    gMatrix location;
    float t;
    if (index < 0) {
        // Lies before the 0 to 1 span that init(1) deals out, as 1.1 below lies after it, so the
        // sort places the point at that end. The renumbering then brings it back into the span.
        t = -0.1f;
        if (count > 0)
            location = locationOf(m_points.front().site);
    } else if (index < count - 1) {
        // Half of 1/count is less than the even spacing of 1/(count - 1). With three points at 0,
        // 0.5 and 1, index 0 gives about 0.167, which sorts between the first two; init(1) then
        // spreads the four to 0, 1/3, 2/3 and 1.
        t = m_points[static_cast<size_t>(index)].t + (1.0f / static_cast<float>(count)) / 2;
        location = eval(t, 0);
    } else {
        t = 1.1f;
        if (count > 0)
            location = locationOf(m_points.back().site);
    }
    tnSiteImp* site = NewSite("newpnt", m_segment);
    if (!site)
        return 0;
    site->setDisplay(1, 1);
    site->setLocation(&location);
    addpoint(t, site, 1);
    init(1);
    return 1;
}

// The site goes as DeleteSite deletes one: a site that joints connect or figures hang from stays
// (they would be left reaching for it), and constraints aimed at it go first. The site's
// destructor takes its points off every path, this one's first point among them.
int tnPath::deletePoint(tnSite* site)
{
    tnDeferredDestruction deferred;  // dropping a constraint can place the figure
    if (firstPointOf(site) < 0)
        return 0;
    // Fetched before the deletion, because the site can no longer be asked for its figure
    // afterwards.
    tnHandle<tnFigureImp> figure(static_cast<tnFigureImp*>(site->getFigure()));
    if (!DeleteSite(static_cast<tnSiteImp*>(site)))
        return 0;
    if (figure.get() && !tnDeferredDestruction::standing(figure.get()))
        return 0;  // going, with this path
    init(1);
    return 1;
}

// A point at 0.25 moves to 0.75, and each comes back with direction 1. Swapping the points out
// first lets addpoint fill an empty list, and unrefer before it keeps one entry per use in the
// site's list.
int tnPath::reverse()
{
    std::vector<PathPoint> old;
    old.swap(m_points);
    for (const PathPoint& p : old) {
        unrefer(this, p.site);
        addpoint(1 - p.t, p.site, 1);
    }
    return init(1);
}

// Touches just the first point on the site, while reversepoints flips that point and all after it.
// The curve takes up the new directions at the next init.
int tnPath::reversepoint(tnSite* site)
{
    int index = firstPointOf(site);
    if (index < 0)
        return 0;
    PathPoint& p = m_points[static_cast<size_t>(index)];
    p.direction = !p.direction;
    return 1;
}

int tnPath::reversepoints(tnSite* site)
{
    int index = firstPointOf(site);
    if (index < 0)
        return 0;
    for (size_t i = static_cast<size_t>(index); i < m_points.size(); i++)
        m_points[i].direction = !m_points[i].direction;
    return 1;
}

int tnPath::init(int renumber)
{
    const int count = numPoints();
    // Fewer than two points make no curve, and returning here also keeps the division by count - 1
    // below away from zero.
    if (count < 2) {
        m_stamp = tnGlobal::setTimestamp();
        return 1;
    }
    // Five samples a point: ten points ask for 50, which raises 31 to 63. This must come before
    // the interpolator is built with m_samples.
    setMinInterp(5 * count);
    m_interp = std::make_unique<Interp>(m_samples, kChannels);
    for (int i = 0; i < count; i++) {
        PathPoint& p = m_points[static_cast<size_t>(i)];
        if (renumber) {
            // Spreads the points evenly whatever their old t was; the first gets exactly 0 and the
            // last exactly 1.
            p.t = static_cast<float>(i / static_cast<double>(count - 1));
            // Through a name no point bears, so that renaming never meets a sibling's old name.
            p.site->setName(("tmp" + std::to_string(i)).c_str());
        }
        m_interp->addKeyframe(i, p.t, locationOf(p.site), p.direction);
    }
    for (int i = 0; renumber && i < count; i++)
        m_points[static_cast<size_t>(i)].site->setName(("pnt" + std::to_string(i)).c_str());
    m_interp->fit();
    m_interp->sampleAll();
    // Measures between samples, so it has to come after sampleAll.
    initLengthTable();
    m_stamp = tnGlobal::setTimestamp();
    return 1;
}

// Evaluates at each sample's parameter, i / (n - 1), and drops the returned matrices. As eval also
// places the moving site, that site is carried along the curve.
int tnPath::interpolate()
{
    for (int i = 0; i < m_interp->numSamples(); i++)
        eval(static_cast<float>(i) / static_cast<float>(m_interp->numSamples() - 1), 0);
    if (m_interp->hasSpline())
        m_interp->setSampled(1);
    m_stamp = tnGlobal::setTimestamp();
    return 1;
}

// Moves the moving site as a side effect when the interpolator can evaluate at t. If it cannot, or
// t is not finite, a stored sample is returned and the site stays where it is.
gMatrix tnPath::eval(float t, int withRotation)
{
    if (!acceptsParameter(t))
        return m_interp->getSample(0);
    if (!m_interp->eval(t))
        return m_interp->getSample(t);
    gMatrix m = m_interp->getSample(t);
    if (withRotation)
        m.setRotation(evalIntRot(t));
    if (m_movingSite)
        m_movingSite->setLocation(&m);
    return m;
}

// Builds a frame from the curve's derivatives, with z along the velocity, and returns its rotation
// angles. The branches supply axes where velocity or acceleration vanishes and gives no direction.
gVector tnPath::evalIntRot(float t) const
{
    float first[kChannels] = {};
    float second[kChannels] = {};
    m_interp->evalDerivatives(t, first, second, nullptr);
    float x[3];
    float y[3];
    float z[3] = {first[0], first[1], first[2]};
    float a[3] = {second[0], second[1], second[2]};
    const float up[3] = {0, 1, 0};
    const bool moving = unitize(z) != 0;
    const bool accelerating = unitize(a) != 0;
    // With velocity along z and acceleration along +x, y comes out as (0, 1, 0) and x as (1, 0,
    // 0). Acceleration along -x gives both negated, and the half turn at the end restores the same
    // frame, so a bend to the other side does not tip it over.
    if (accelerating && moving) {
        crossproduct(y, z, a);
        // Acceleration in line with the velocity leaves a zero cross product, so up takes its
        // place.
        if (unitize(y) == 0)
            cpvector(y, up);
        crossproduct(x, y, z);
        unitize(x);
    } else if (accelerating) {
        cpvector(x, a);
        cpvector(y, up);
        crossproduct(z, a, y);
        // A vertical acceleration is parallel to up and yields no z; fixed axes are used then.
        if (unitize(z) == 0) {
            x[0] = 1, x[1] = 0, x[2] = 0;
            z[0] = 0, z[1] = 0, z[2] = 1;
        }
    } else if (moving) {
        crossproduct(x, up, z);
        // Straight up or down, the motion is parallel to up, and x is set by hand.
        if (unitize(x) == 0)
            x[0] = 1, x[1] = 0, x[2] = 0;
        crossproduct(y, z, x);
        unitize(y);
    } else {
        x[0] = 1, x[1] = 0, x[2] = 0;
        cpvector(y, up);
        z[0] = 0, z[1] = 0, z[2] = 1;
    }
    // A half turn about z keeps y from pointing down.
    if (y[1] < 0)
        for (int i = 0; i < 3; i++) {
            // Negating two axes together keeps the frame right-handed; negating y alone would
            // mirror it.
            x[i] = -x[i];
            y[i] = -y[i];
        }
    gMatrix frame;
    frame.setAxis(0, gVector(x[0], x[1], x[2]));
    frame.setAxis(1, gVector(y[0], y[1], y[2]));
    frame.setAxis(2, gVector(z[0], z[1], z[2]));
    return frame.getXYZ();
}

int tnPath::member(tnSite* site) const { return firstPointOf(site) >= 0; }

// -1 means that no point lies on the site; after init(1) the real values run from 0 to 1.
float tnPath::time(tnSite* site) const
{
    int index = firstPointOf(site);
    return index < 0 ? -1.0f : m_points[static_cast<size_t>(index)].t;
}

// Changes every point on the site, whereas time reads the first. The value reaches the curve
// through init(0), since init(1) would overwrite it with even spacing.
int tnPath::settime(tnSite* site, float t)
{
    if (!acceptsParameter(t))
        return -1;
    for (PathPoint& p : m_points)
        if (p.site == site)
            p.t = t;
    return -1;
}

tnSite* tnPath::nthPoint(int n) const
{
    return n < 0 || n >= numPoints() ? nullptr : m_points[static_cast<size_t>(n)].site;
}

// Beyond this the doubling would overflow and the samples alone fill the memory.
int tnPath::maxSamples() { return 65535; }

void tnPath::setMinInterp(int n)
{
    // Clamped before the loop: doubling from 31 lands exactly on 65535, so the count cannot pass
    // the maximum. It only grows, and fewer points later do not shrink it.
    n = std::min(n, maxSamples());
    while (m_samples < n)
        m_samples = 2 * m_samples + 1;
}

tnFigure* tnPath::getFigure() const { return m_segment ? m_segment->getFigure() : nullptr; }

int tnPath::setDisplay(int display)
{
    m_display = display;
    for (const PathPoint& p : m_points)
        p.site->setDisplay(display, 1);
    return display;
}

// The figure's name leads: a new name goes to the figure first, and the path then copies whatever
// the figure bears. A null name just copies it, and a path without a figure keeps its own.
int tnPath::setName(const char* name)
{
    tnFigure* figure = getFigure();
    if (!figure) {
        tnObject::setName(name);
        setFullName(nullptr, getName());
        return 1;
    }
    if (name && (!figure->getName() || std::string(name) != figure->getName()))
        figure->setName(name);
    tnObject::setName(figure->getName());
    setFullName(nullptr, figure->getName());
    return 1;
}

// Entry i is the summed straight distance from the first sample to sample i: steps of 3 and 4 give
// 0, 3, 7. Without a spline the entries stay 0.
void tnPath::initLengthTable()
{
    const int n = m_interp->numSamples();
    m_lengths.assign(static_cast<size_t>(n), 0.0f);
    if (!m_interp->hasSpline())
        return;
    for (int i = 1; i < n; i++) {
        float d[3];
        gVector a = m_interp->sample(i - 1).getTranslation();
        gVector b = m_interp->sample(i).getTranslation();
        vecsub(d, b.v, a.v);
        m_lengths[static_cast<size_t>(i)] =
            m_lengths[static_cast<size_t>(i - 1)] + std::sqrt(dotproduct(d, d));
    }
}

// Answers with the entry of the sample chosen for t, without blending neighbours; an index past
// the table gives the full length.
float tnPath::getLength(float t) const
{
    if (m_lengths.empty())
        return 0;
    size_t k = static_cast<size_t>(m_interp->sampleIndex(t));
    return k < m_lengths.size() ? m_lengths[k] : m_lengths.back();
}

float tnPath::getTime(float length) const
{
    // Written as a negation so that a NaN length also ends here.
    if (!(length > 0) || m_lengths.empty())
        return 0;
    const int last = static_cast<int>(m_lengths.size()) - 1;
    if (length >= m_lengths.back())
        return 1;
    int lo = 0;
    int hi = last;
    // Keeps m_lengths[lo] <= length < m_lengths[hi] until the two are neighbours. For the table 0,
    // 3, 7 and length 5, lo ends at 1 and hi at 2; f is (5 - 3) / 4 = 0.5, and the time is (1 +
    // 0.5) / 2 = 0.75.
    while (lo + 1 < hi) {
        int mid = (lo + hi) / 2;
        if (m_lengths[static_cast<size_t>(mid)] > length)
            hi = mid;
        else
            lo = mid;
    }
    const float span = m_lengths[static_cast<size_t>(hi)] - m_lengths[static_cast<size_t>(lo)];
    const float f = span > 0 ? (length - m_lengths[static_cast<size_t>(lo)]) / span : 0;
    return (static_cast<float>(lo) + f) / static_cast<float>(last);
}

// Boxes the samples rather than the points, as a curve can bulge out beyond its points. With
// accumulate set, low and high must already hold a box, which is only widened. On a 0 return they
// are untouched.
int tnPath::bbox(gMatrix transform, float* low, float* high, int accumulate) const
{
    if (m_interp->numKeyframes() < 2 || !m_interp->isSampled() || !low || !high)
        return 0;
    for (int i = 0; i < m_interp->numSamples(); i++) {
        float p[3];
        gVector origin = m_interp->sample(i).getTranslation();
        vecmult(p, origin.v, transform.m);
        for (int c = 0; c < 3; c++) {
            if (i == 0 && !accumulate) {
                low[c] = high[c] = p[c];
            } else {
                low[c] = std::min(low[c], p[c]);
                high[c] = std::max(high[c], p[c]);
            }
        }
    }
    return 1;
}

// A site can carry several points; the one earliest in the list is found, and -1 means none.
int tnPath::firstPointOf(const tnSite* site) const
{
    for (size_t i = 0; i < m_points.size(); i++)
        if (m_points[i].site == site)
            return static_cast<int>(i);
    return -1;
}
