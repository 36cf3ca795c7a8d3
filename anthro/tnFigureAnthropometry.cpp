// Body-part dimensions read from a figure's segments: scale vectors, bounding boxes in the part's
// reference frame, and site distances, in a pose with the joints zeroed where the pose matters.
#include "tnFigureAnthropometry.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gList.h"
#include "gMatrix.h"
#include "gVector.h"
#include "psurf.h"
#include "tnFigureImp.h"
#include "tnJoint.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnPsurf.h"
#include "tnSegment.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnSiteImp.h"
#include "tnTree.h"

namespace {
namespace partdims {

// The texts of one body part, looked up as kParts[part].
struct PartRow {
    const char* label;
    // The head, torso, hand and eyes are found by names written out in the measuring code, so
    // changing their rows here does not change what is measured.
    const char* name;     // the segment name, without side for a paired part
    const char* missing;  // the name the error gives
};

// The rows must stand in the order of tnHuman::anthroPart, whose value is the index.
const PartRow kParts[] = {
    {"head dimensions (thickness,width,HEIGHT): ", "head", "bottom_head"},
    {"neck dimensions (thickness,width,LENGTH): ", "neck", "neck"},
    {"torso dimensions (thickness,width,LENGTH): ", "waist", "waist"},
    {"upper arm dimensions (thickness,width,LENGTH): ", "upper_arm", "upper_arm"},
    {"lower arm dimensions (thickness,width,LENGTH): ", "lower_arm", "lower_arm"},
    {"hand dimensions (thickness,width,LENGTH): ", "hand", "palm"},
    {"upper leg dimensions (thickness,width,LENGTH): ", "upper_leg", "upper_leg"},
    {"lower leg dimensions (thickness,width,LENGTH): ", "lower_leg", "lower_leg"},
    {"foot dimensions (length,width,HEIGHT): ", "foot", "foot"},
    {"pelvic dimensions (thickness,width,LENGTH): ", "lower_torso", "lower_torso"},
    {"eye dimensions (body center,interpupillary,chin): ", "eyeball", "eye"},
};
constexpr int kPartCount = sizeof kParts / sizeof kParts[0];

// One measurement in the making.
struct Measured {
    // A measuring function may fill part of this and still return false, so its content counts
    // only after true.
    std::vector<tnSegment*> segments;
    float dims[3] = {0, 0, 0};
    gMatrix frame;
};

tnSegment* segmentNamed(tnFigureImp* figure, const std::string& name)
{
    return FindSegment(figure->getSegments(), name.c_str());
}

std::string sided(const char* side, const char* name) { return std::string(side) + "_" + name; }

// Null for a segment without geometry and for geometry that is not a tnPsurf.
tnPsurf* surfaceOf(tnSegment* segment) { return dynamic_cast<tnPsurf*>(segment->getGeometry()); }

gMatrix globalOf(tnSegment* segment)
{
    gMatrix m;
    GetSegmentGlobal(segment, &m);
    return m;
}

// Keeps the order of first arrival and ignores null, so callers can pass the result of a search
// directly.
void addOnce(std::vector<tnSegment*>& out, tnSegment* segment)
{
    if (segment && std::find(out.begin(), out.end(), segment) == out.end())
        out.push_back(segment);
}

// (2 sx, 2 sy, sz) of the surface's accumulated scale; false without a polygon surface.
bool scaleDims(tnSegment* segment, float* dims)
{
    tnPsurf* surface = surfaceOf(segment);
    if (!surface)
        return false;
    gVector scale;
    surface->getScaleVector(&scale);
    // x and y are doubled as half-widths, z is taken as the full length: a scale of (5, 4, 30)
    // gives (10, 8, 30).
    dims[0] = 2.0f * scale[0];
    dims[1] = 2.0f * scale[1];
    dims[2] = scale[2];
    return true;
}

// The extents of the segments' surface nodes in the frame; false when no segment has a surface,
// which leaves nothing to measure.
bool boxDims(const std::vector<tnSegment*>& segments, const gMatrix& frame, float* dims)
{
    gMatrix inverse = frame;
    inverse.orthoInverse();
    // The limits start inside out so that the first node replaces both. If no surface adds a node
    // they stay that way and the extents come out as about -2e20, which is why callers must heed
    // the return value.
    float low[3] = {1e20f, 1e20f, 1e20f};
    float high[3] = {-1e20f, -1e20f, -1e20f};
    bool any = false;
    for (tnSegment* segment : segments) {
        tnPsurf* surface = surfaceOf(segment);
        if (!surface || getpsurffields(surface, tnGeometry::NODE_COORDINATES) != 0)
            continue;
        // Node coordinates go from the segment to the world and from there into the frame, so the
        // segment's matrix comes first and the inverse is multiplied on after it.
        gMatrix m = globalOf(segment);
        m.mult(inverse);
        // low and high grow across all the segments, giving one common box. The |= matters: any =
        // any || ... would stop calling bbox after the first hit.
        any |= surface->bbox(m, low, high, 1) != 0;
    }
    for (int k = 0; k < 3; ++k)
        dims[k] = high[k] - low[k];
    return any;
}

// The segment and every segment beyond it: through the joints at each of its sites that the tree
// does not reach it through, recursively.
void collectBeyond(tnSegment* start, std::vector<tnSegment*>& out)
{
    // Made before the walk because getRootJoint below asks how the tree reaches a site.
    MkTamselTree();
    // A work list takes the place of recursive calls. out doubles as the record of visited
    // segments, so loops end and a second call with the same list adds only what is new.
    std::vector<tnSegment*> pending{start};
    while (!pending.empty()) {
        tnSegment* segment = pending.back();
        pending.pop_back();
        if (std::find(out.begin(), out.end(), segment) != out.end())
            continue;
        out.push_back(segment);
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
            // The tree enters the segment through this site, so following it would lead back to
            // the body. From a foot entered at the ankle the walk goes on to the toes, not up the
            // leg.
            if (site->getRootJoint())
                continue;
            for (tnJoint* joint : gList::snapshot<tnJoint>(site->getJoints())) {
                tnSite* other = joint->site(1) == site ? joint->site(2) : joint->site(1);
                if (other && other->getSegment())
                    pending.push_back(other->getSegment());
            }
        }
    }
}

bool single(tnFigureImp* figure, const std::string& name, Measured& m)
{
    tnSegment* segment = segmentNamed(figure, name);
    if (!segment || !scaleDims(segment, m.dims))
        return false;
    m.frame = globalOf(segment);
    m.segments.push_back(segment);
    return true;
}

// Dimensions and frame come from the right segment alone. The left one only has to exist: without
// it the result is false even though the right was measured.
bool pair(tnFigureImp* figure, const char* name, Measured& m)
{
    tnSegment* right = segmentNamed(figure, sided("right", name));
    if (!right || !scaleDims(right, m.dims))
        return false;
    m.frame = globalOf(right);
    m.segments.push_back(right);
    tnSegment* left = segmentNamed(figure, sided("left", name));
    addOnce(m.segments, left);
    return left != nullptr;
}

bool subtree(tnFigureImp* figure, const char* name, Measured& m)
{
    tnSegment* right = segmentNamed(figure, sided("right", name));
    tnSegment* left = segmentNamed(figure, sided("left", name));
    if (!right || !left)
        return false;
    m.frame = globalOf(right);
    collectBeyond(right, m.segments);
    // The box is taken before the left side joins the list; afterwards it would span both hands or
    // feet and the gap between them.
    if (!boxDims(m.segments, m.frame, m.dims))
        return false;
    collectBeyond(left, m.segments);
    return true;
}

// The right segment's own box across, the distal site's z in the proximal site's frame along.
bool arm(tnFigureImp* figure, const char* name, Measured& m)
{
    tnSegment* right = segmentNamed(figure, sided("right", name));
    tnSegment* left = segmentNamed(figure, sided("left", name));
    if (!right || !left)
        return false;
    tnSite* proximal = FindSite(right->getSites(), "proximal");
    tnSite* distal = FindSite(right->getSites(), "distal");
    m.frame = globalOf(right);
    if (!proximal || !distal || !boxDims({right}, m.frame, m.dims))
        return false;
    gMatrix d, p;
    GetSiteGlobal(distal, &d);
    GetSiteGlobal(proximal, &p);
    p.orthoInverse();
    d.mult(p);
    // Replaces the box's z extent by the distance between the two sites, so surface beyond them
    // does not count. A distal site at z = -28 in the proximal frame gives 28.
    m.dims[2] = std::fabs(d.m[3][2]);
    m.segments = {right, left};
    return true;
}

// The site's position in the frame.
gVector inFrame(tnSite* site, const gMatrix& frame)
{
    gMatrix s, inverse = frame;
    GetSiteGlobal(site, &s);
    inverse.orthoInverse();
    s.mult(inverse);
    return s.getTranslation();
}

// The segments of the joints from the waist up to each shoulder; width and length from the left
// shoulder. Lengths, not signed coordinates: a figure's y or z may point either way.
bool torso(tnFigureImp* figure, Measured& m)
{
    tnJoint* waist = FindJoint(figure->getJoints(), "waist");
    if (!waist)
        waist = FindJoint(figure->getJoints(), "spine_waist");
    tnJoint* shoulders[2] = {FindJoint(figure->getJoints(), "left_shoulder"),
                             FindJoint(figure->getJoints(), "right_shoulder")};
    if (!waist || !shoulders[0] || !shoulders[1] || !waist->site(1) || !waist->site(2))
        return false;
    // One buffer serves both shoulders; each path is used up before the next overwrites it.
    std::vector<tnJointImp*> path(MAX_JOINT_PATH);
    for (tnJoint* shoulder : shoulders) {
        if (!shoulder->site(1) || !shoulder->site(2))
            return false;
        const int n = JointPath(waist->site(2)->getSegment(), shoulder->site(1)->getSegment(), path.data());
        // Neighbouring joints share a segment and both paths may share part of the spine, so
        // segments are added through addOnce.
        for (int i = 0; i < n; ++i)
            for (int end : {1, 2})
                if (tnSite* site = path[i]->site(end))
                    addOnce(m.segments, site->getSegment());
    }
    // The reference is the waist joint's first site, not a segment's frame as for the other parts.
    GetSiteGlobal(waist->site(1), &m.frame);
    float box[3];
    if (!boxDims(m.segments, m.frame, box))
        return false;
    const gVector shoulder = inFrame(shoulders[0]->site(2), m.frame);
    m.dims[0] = box[0];
    // The left shoulder's distance from the frame's middle is doubled, which takes the right one
    // as its mirror image: y = -18 and z = 45 give a width of 36 and a length of 45. Only the
    // thickness comes from the box.
    m.dims[1] = 2.0f * std::fabs(shoulder[1]);
    m.dims[2] = std::fabs(shoulder[2]);
    return true;
}

bool eyes(tnFigureImp* figure, Measured& m)
{
    tnSegment* right = segmentNamed(figure, "right_eyeball");
    tnSegment* left = segmentNamed(figure, "left_eyeball");
    if (!right || !left)
        return false;
    m.frame = globalOf(right);
    m.segments = {right, left};
    // Only the right eyeball is boxed; the left is listed without affecting the dimensions.
    return boxDims({right}, m.frame, m.dims);
}

// Runs the measurement with every joint zeroed, then puts the joints back.
template <class F>
bool zeroed(tnFigureImp* figure, F&& measure)
{
    // The extra element keeps the buffer from being empty for a figure with no degrees of freedom,
    // so data() is a pointer resetfigurejoints accepts.
    std::vector<float> values(static_cast<size_t>(figure->getNDOFs()) + 1);
    const int count = resetfigurejoints(figure, values.data(), 0);
    // The result is kept until the pose is restored, so a failed measurement puts the joints back
    // as well.
    const bool ok = measure();
    // A count of 0 must not be passed on: resetfigurejoints would take it as the order to save and
    // zero.
    if (count > 0)
        resetfigurejoints(figure, values.data(), count);
    return ok;
}

// Only the torso, hand and foot span several joints and need the zeroed pose. The other parts are
// read from one segment's own surface, scale or sites, which joint angles do not change.
bool measure(tnFigureImp* figure, tnHuman::anthroPart part, Measured& m)
{
    const char* name = kParts[part].name;
    switch (part) {
    case tnHuman::ANTHRO_HEAD:
        // A segment called "head" is measured as it is; without one, "bottom_head".
        return segmentNamed(figure, "head") ? single(figure, "head", m) : single(figure, "bottom_head", m);
    case tnHuman::ANTHRO_NECK:
    case tnHuman::ANTHRO_PELVIS:
        return single(figure, name, m);
    case tnHuman::ANTHRO_TORSO:
        return zeroed(figure, [&] { return torso(figure, m); });
    case tnHuman::ANTHRO_UPPER_ARM:
    case tnHuman::ANTHRO_LOWER_ARM:
        return arm(figure, name, m);
    case tnHuman::ANTHRO_HAND:
        return zeroed(figure, [&] {
            if (subtree(figure, "hand", m))
                return true;
            // The failed try may have left segments behind, and collectBeyond would take them for
            // visited, so the second try starts afresh.
            m = Measured();
            return subtree(figure, "palm", m);
        });
    case tnHuman::ANTHRO_FOOT:
        return zeroed(figure, [&] { return subtree(figure, name, m); });
    case tnHuman::ANTHRO_EYES:
        return eyes(figure, m);
    // The upper and lower leg end here.
    default:
        return pair(figure, name, m);
    }
}

}  // namespace partdims
}  // namespace

// Returns the number of segments, or 0 after reporting an error. segments is emptied first in
// either case. dims and frame are written only on success, label as soon as the part is known to
// be valid, and each of the three may be null.
int getfigureanthropometry(tnFigureImp* figure, tnHuman::anthroPart part, std::vector<tnSegment*>& segments,
                           float* dims, gMatrix* frame, const char** label)
{
    using namespace partdims;
    segments.clear();
    if (part < 0 || part >= kPartCount) {
        error("getfigureanthropometry: there is no body part %d\n", static_cast<int>(part));
        return 0;
    }
    if (label)
        *label = kParts[part].label;
    Measured m;
    if (!figure || !measure(figure, part, m)) {
        error("figure \"%s\" does not have the appropriate structure:\n",
              figure && figure->getName() ? figure->getName() : "");
        error("can't find body part corresponding to \"%s\"\n", kParts[part].missing);
        return 0;
    }
    segments = m.segments;
    if (dims)
        std::copy(m.dims, m.dims + 3, dims);
    if (frame)
        *frame = m.frame;
    return static_cast<int>(segments.size());
}

// More segments than the caller's room are measured but not written, and not counted.
int getfigureanthropometry(tnFigureImp* figure, tnHuman::anthroPart part, tnSegment** segments, float* dims,
                           gMatrix* frame, const char** label)
{
    std::vector<tnSegment*> found;
    // The count is cut to the array's room before copying, so the caller's array must hold
    // FIGURE_ANTHRO_MAX_SEGMENTS pointers. With a null array the count is still returned.
    const int n = std::min(getfigureanthropometry(figure, part, found, dims, frame, label),
                           FIGURE_ANTHRO_MAX_SEGMENTS);
    if (segments)
        std::copy(found.begin(), found.begin() + n, segments);
    return n;
}

// Works both ways: a count of 0 or less saves the angles into values and zeroes the joints, a
// positive count restores that many. Saving needs room for all the figure's degrees of freedom.
int resetfigurejoints(tnFigureImp* figure, float* values, int count)
{
    if (!figure || !values)
        return 0;
    static const float zeros[6] = {};
    int n = 0;
    // Values are packed in list order with nothing to tell the joints apart, so saving and
    // restoring must walk the same list: joints of 1, 3 and 2 degrees start at 0, 1 and 4, and 6
    // is returned.
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        if (joint->getNDOFs() <= 0)
            continue;
        if (count > 0) {
            // Stops before a joint whose values would run past count: with a count of 4 the joint
            // starting at 4 is left alone.
            if (n + joint->getNDOFs() > count)
                break;
            SetJointAngles(joint, values + n, 0);
            n += joint->getNDOFs();
        } else {
            // The angles are read before the next line overwrites them with zeros.
            n += GetJointAngles(joint, values + n, 0);
            SetJointAngles(joint, zeros, 0);
        }
    }
    return n;
}
