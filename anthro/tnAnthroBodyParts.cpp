/*
 * Measures a human's body as distances between named sites and resizes its parts by scaling their
 * segments. A scale request is expanded into pairs of segment and factors, checked as a whole
 * against a size limit, and only then applied, with the figure put back at its former location.
 * Link scaling joins the two halves: it hands a measuring step and a scaling step to a convergence
 * routine that works toward a target length. Two tables, one of how links are measured and one of
 * which links can be driven, hold the body-specific knowledge. A length that cannot be measured is
 * reported as -1, which must be tested before any arithmetic on it.
 */
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gList.h"
#include "tnAnthroScaleImp.h"
#include "tnArguments.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnGeometry.h"
#include "tnGlobal.h"
#include "tnJoint.h"
#include "tnJointImp.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnTree.h"

namespace {

// How a link is measured: along a scaling-pose axis 0..2, or straight (-1); doubled or not.
struct LinkRow {
    // Both ends are written as "segment.site", the form humanSiteDistance is given.
    const char* a;
    const char* b;
    int axis;
    // Set for rows that measure only half of a breadth, so that a distance of 6 is reported as 12.
    bool twice;
};

// Rows stand in the order of the LINK values, because getLinkMeasurement indexes the table with
// link - LINK_STATURE. A new link needs its row at the matching position.
const LinkRow kLinks[] = {
    {"bottom_head.top", "right_foot.normal", 1, false},
    {"right_clavicle.acromion", "right_foot.normal", 1, false},
    {"right_clavicle.acromion", "right_finger12.tip", 1, false},
    {"right_clavicle.acromion", "left_clavicle.acromion", -1, false},
    {"right_upper_arm.deltoid", "left_upper_arm.deltoid", 0, false},
    {"right_foot.right", "right_foot.left", -1, false},
    {"right_foot.heel", "right_toes.toetip", -1, false},
    {"right_palm.right", "right_palm.left", -1, false},
    {"right_palm.base", "right_finger12.tip", 1, false},
    {"bottom_head.right", "bottom_head.left", 0, false},
    {"bottom_head.menton", "bottom_head.top", 1, false},
    {"bottom_head.back", "bottom_head.front", 2, false},
    {"lower_torso.distal", "right_upper_leg.right", 0, true},
    {"right_eyeball.sight", "left_eyeball.sight", 0, false},
    {"neck.proximal", "neck.base_rt", 0, true},
    {"right_upper_arm.distal", "right_upper_arm.proximal", -1, false},
    {"right_lower_arm.distal", "right_lower_arm.proximal", -1, false},
    {"right_upper_leg.distal", "right_upper_leg.proximal", 1, false},
    {"right_lower_leg.distal", "right_lower_leg.proximal", 1, false},
    {"right_upper_arm.proximal", "right_lower_arm.elbow", 1, false},
    {"right_lower_leg.proximal", "right_foot.normal", 1, false},
    {"l5.left", "l5.right", 0, false},
    {"right_eyeball.sight", "bottom_head.top", 1, false},
    {"bottom_head.proximal", "bottom_head.tragion_left", 1, false},
    {"right_foot.proximal", "right_foot.normal", 1, false},
    {"right_upper_leg.knee", "right_lower_leg.distal", 1, false},
    {"lower_torso.rhip_lateral", "right_upper_leg.knee", 1, false},
    {"lower_torso.distal", "lower_torso.rhip_lateral", 1, false},
    {"right_clavicle.acromion", "lower_torso.distal", 1, false},
    {"neck.proximal", "lower_torso.distal", 1, false},
    {"neck.proximal", "right_clavicle.acromion", 1, false},
    {"neck.distal", "neck.proximal", 1, false},
    {"bottom_head.top", "neck.distal", 1, false},
    {"neck.distal", "bottom_head.sight", 1, false},
    {"right_upper_leg.knee", "right_upper_leg.distal", 2, false},
    {"lower_torso.butt", "lower_torso.rhip_lateral", 2, false},
    {"right_upper_arm.distal", "right_upper_arm.acromion", 1, false},
};
constexpr int kLinkCount = sizeof kLinks / sizeof kLinks[0];
// Catches a missing or extra row but not a misplaced one: two swapped rows still compile and
// return each other's length.
static_assert(kLinkCount == tnAnthroScaleImp::LINK_ACROMION_ELBOW_LENGTH - tnAnthroScaleImp::LINK_STATURE + 1,
              "one row per link");

// The links scaleAnthroLink can drive: the scale component it sets and the part it scales.
struct DrivenLink {
    tnAnthroScaleImp::LINK link;
    // Index from 0 to 2 into the factor vector, unlike the component of getBodyPartDim, which
    // counts from 1. It is an axis of the part, not of the scaling pose:
    // LINK_ACROMION_ELBOW_LENGTH is measured along pose axis 1 but driven through component 2.
    int component;
    tnAnthroScale::BODY_PART part;
};

// A link without a row here can be measured but not driven. Some rows share a part and component,
// such as the upper arm length and the acromion to elbow length, so driving one of them changes
// the other too.
const DrivenLink kDriven[] = {
    {tnAnthroScaleImp::LINK_FOOT_BREADTH, 1, tnAnthroScale::PART_FOOT},
    {tnAnthroScaleImp::LINK_FOOT_LENGTH, 0, tnAnthroScale::PART_FOOT},
    {tnAnthroScaleImp::LINK_HAND_LENGTH, 1, tnAnthroScale::PART_HAND},
    {tnAnthroScaleImp::LINK_HEAD_BREADTH, 1, tnAnthroScale::PART_HEAD},
    {tnAnthroScaleImp::LINK_HEAD_HEIGHT, 2, tnAnthroScale::PART_HEAD},
    {tnAnthroScaleImp::LINK_HEAD_LENGTH, 0, tnAnthroScale::PART_HEAD},
    {tnAnthroScaleImp::LINK_UPPER_ARM_LENGTH, 2, tnAnthroScale::PART_UPPER_ARM},
    {tnAnthroScaleImp::LINK_ACROMION_ELBOW_LENGTH, 2, tnAnthroScale::PART_UPPER_ARM},
    {tnAnthroScaleImp::LINK_LOWER_ARM_LENGTH, 2, tnAnthroScale::PART_LOWER_ARM},
    {tnAnthroScaleImp::LINK_UPPER_LEG_LENGTH, 2, tnAnthroScale::PART_UPPER_LEG},
    {tnAnthroScaleImp::LINK_LOWER_LEG_LENGTH, 2, tnAnthroScale::PART_LOWER_LEG},
    {tnAnthroScaleImp::LINK_EYE_TO_HEAD_TOP, 2, tnAnthroScale::PART_HEAD},
    {tnAnthroScaleImp::LINK_ANKLE_HEIGHT, 2, tnAnthroScale::PART_FOOT},
    {tnAnthroScaleImp::LINK_NECK_LENGTH, 2, tnAnthroScale::PART_NECK},
};

const DrivenLink* drivenLink(tnAnthroScaleImp::LINK link)
{
    for (const DrivenLink& row : kDriven)
        if (row.link == link)
            return &row;
    return nullptr;
}

// Compares addresses, not contents; a null list simply holds nothing.
bool listed(gList* list, void* datum)
{
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
        if (node->data == datum)
            return true;
    return false;
}

// Takes the address of the list pointer because a list may start out null and the append has to
// set it.
void appendOnce(gList** list, void* datum)
{
    if (datum && !listed(*list, datum))
        gList::append(list, datum);
}

// A segment may have no name, and strcmp must not be handed a null pointer.
bool named(tnSegment* segment, const char* name)
{
    return segment->getName() && std::strcmp(segment->getName(), name) == 0;
}

using Factors = std::array<double, 3>;

// A factor may not carry a coordinate beyond kLargest further out; shrinking is always allowed.
bool grows(float coordinate, double factor)
{
    // The product is formed in double, so a large float coordinate times a large factor does not
    // overflow before it is compared.
    const double after = std::fabs(coordinate) * factor;
    // Both tests are needed. With a limit of 100, 60 scaled by 2 gives 120 and is refused, while
    // 200 scaled by 0.9 gives 180 and passes: still over the limit, but nearer than before. A
    // factor of 1 passes for the same reason.
    return after > tnAnthroScaleImp::kLargest && after > std::fabs(coordinate);
}

bool grows(const gVector& point, const Factors& factors)
{
    return grows(point[0], factors[0]) || grows(point[1], factors[1]) || grows(point[2], factors[2]);
}

// Whether a segment's sites and surface stay within kLargest when scaled by factors.
bool segmentFits(tnSegment* segment, const Factors& factors)
{
    for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
        gMatrix local;
        site->getLocation(&local);
        if (grows(local.getTranslation(), factors))
            return false;
    }
    tnGeometry* geometry = segment->getGeometry();
    float low[3], high[3];
    // With no geometry, or no box to be had from it, the sites alone decide.
    if (!geometry || !geometry->bbox(static_cast<float(*)[4]>(nullptr), low, high, 0))
        return true;
    // Two opposite corners are enough: on each axis the coordinate of largest magnitude is either
    // the low or the high one.
    return !grows(gVector(low[0], low[1], low[2]), factors) && !grows(gVector(high[0], high[1], high[2]), factors);
}

}  // namespace

// Results beyond kLargest are refused before anything is scaled, so the body stays finite with
// room to spare for the sums and squares of measuring it. A segment listed twice is scaled twice,
// and each segment's scaling also scales the offset of every joint of the figure.
bool tnAnthroScaleImp::scalingFits(const std::vector<std::pair<tnSegment*, gVector>>& scaling, tnFigure* figure)
{
    std::map<tnSegment*, Factors> bySegment;
    Factors joints = {1, 1, 1};
    for (const auto& [segment, v] : scaling) {
        // emplace returns the existing entry when the segment is already there, so repeated
        // factors multiply: a segment listed twice at 1.5 is judged at 2.25.
        Factors& total = bySegment.emplace(segment, Factors{1, 1, 1}).first->second;
        for (int k = 0; k < 3; ++k) {
            total[k] *= v[k];
            // Multiplied over all the pairs, whichever segment they belong to: two different
            // segments at 2 give each joint offset a factor of 4, though each segment is judged at
            // 2.
            joints[k] *= v[k];
        }
    }
    for (const auto& [segment, total] : bySegment)
        if (!segmentFits(segment, total))
            return false;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        gMatrix displacement;
        auto* imp = dynamic_cast<tnJointImp*>(joint);
        // Joints that are not a tnJointImp, or that yield no displacement, have no offset to judge
        // and are passed over.
        if (imp && GetJointDisplacement(imp, &displacement, nullptr) && grows(displacement.getTranslation(), joints))
            return false;
    }
    return true;
}

// component counts from 1, so PART_FOOT with component 3 reads the last entry of the foot row,
// DIM_HEIGHT. The rows must follow the order of the BODY_PART values, as part is used directly as
// the index.
tnAnthroScale::BODY_PART_DIM tnAnthroScaleImp::getBodyPartDim(BODY_PART part, int component)
{
    static const BODY_PART_DIM dims[10][3] = {
        {DIM_LENGTH, DIM_WIDTH, DIM_HEIGHT},         // head
        {DIM_THICKNESS, DIM_WIDTH, DIM_LENGTH},      // neck
        {DIM_WIDTH, DIM_LENGTH, DIM_THICKNESS},      // torso
        {DIM_THICKNESS, DIM_WIDTH, DIM_LENGTH},      // upper arm
        {DIM_THICKNESS, DIM_WIDTH, DIM_LENGTH},      // lower arm
        {DIM_WIDTH, DIM_LENGTH, DIM_THICKNESS},      // hand
        {DIM_THICKNESS, DIM_WIDTH, DIM_HEIGHT},      // pelvis
        {DIM_THICKNESS, DIM_WIDTH, DIM_LENGTH},      // upper leg
        {DIM_THICKNESS, DIM_WIDTH, DIM_LENGTH},      // lower leg
        {DIM_LENGTH, DIM_WIDTH, DIM_HEIGHT},         // foot
    };
    // Both values are checked before they index the table; a bad one yields the enumerator with
    // value 0.
    if (!tnInRange(part, PART_FOOT + 1, "tnAnthroScaleImp::getBodyPartDim", "body part") ||
        !tnInRange(component - 1, 3, "tnAnthroScaleImp::getBodyPartDim", "component"))
        return BODY_PART_DIM(0);
    return dims[part][component - 1];
}

// Collects a segment and what hangs from it by walking depth first through its sites and joints. A
// segment already in the list ends that branch, so calls that share a list do not add a segment
// twice.
void tnAnthroScaleImp::getTerminalSegmentSet(tnSegment* segment, gList** list)
{
    if (!segment || listed(*list, segment))
        return;
    // Added before its joints are followed, so a chain that leads back here finds it listed and
    // the recursion ends.
    gList::append(list, segment);
    for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
        // A site with a root joint is not crossed, so nothing is reached through the joints
        // attached there.
        if (site->getRootJoint())
            continue;
        for (tnJoint* joint : gList::snapshot<tnJoint>(site->getJoints())) {
            tnSite* other = joint->getOtherSite(site);
            if (other)
                getTerminalSegmentSet(other->getSegment(), list);
        }
    }
}

// Walks the joint path from the segment at site 0 of a to the segment at site 1 of b and lists the
// segments on both sides of each joint. Neighbouring joints share a segment, hence appendOnce.
// Nothing is added if either joint or its site is missing, or if the path is empty.
void tnAnthroScaleImp::getSegmentsBtwJoints(tnJoint* a, tnJoint* b, gList** list)
{
    tnSite* from = a ? a->site(0) : nullptr;
    tnSite* to = b ? b->site(1) : nullptr;
    if (!from || !to)
        return;
    tnJointImp* path[256];
    const int n = JointPath(from->getSegment(), to->getSegment(), path);
    for (int i = 0; i < n; ++i) {
        tnJoint* joint = path[i];
        for (int which : {1, 0})
            if (tnSite* site = joint->site(which))
                appendOnce(list, site->getSegment());
    }
}

// Appends to the caller's list, which the caller must destroy. Segments are found by name and
// absent ones are skipped, so a figure that lacks a part leaves the list as it was.
void tnAnthroScaleImp::getBodyPartSegments(BODY_PART part, gList** list)
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure)
        return;
    // Appends without looking for duplicates, unlike terminal below, whose walk stops at a segment
    // already listed.
    auto add = [&](const char* name) {
        if (tnSegment* segment = figure->findSegment(name))
            gList::append(list, segment);
    };
    auto terminal = [&](const char* name) {
        if (tnSegment* segment = figure->findSegment(name))
            getTerminalSegmentSet(segment, list);
    };
    switch (part) {
    case PART_HEAD:
        terminal("bottom_head");
        // An eyelid already in the head's set is listed (and scaled) twice.
        for (const char* lid : {"eyelid_upper_left", "eyelid_upper_right", "eyelid_lower_left", "eyelid_lower_right"})
            add(lid);
        break;
    case PART_NECK: add("neck"); break;
    case PART_TORSO: {
        tnJoint* waist = figure->findJoint("waist");
        tnJoint* left = figure->findJoint("left_shoulder");
        if (!waist || !left)
            break;
        // Both shoulder paths go into one list, and the segments they share near the waist are
        // kept once. A second entry would scale them twice.
        getSegmentsBtwJoints(waist, left, list);
        if (tnJoint* right = figure->findJoint("right_shoulder"))
            getSegmentsBtwJoints(waist, right, list);
        break;
    }
    case PART_UPPER_ARM: add("left_upper_arm"); add("right_upper_arm"); break;
    case PART_LOWER_ARM: add("left_lower_arm"); add("right_lower_arm"); break;
    case PART_HAND: terminal("left_palm"); terminal("right_palm"); break;
    case PART_PELVIS: add("lower_torso"); break;
    case PART_UPPER_LEG: add("left_upper_leg"); add("right_upper_leg"); break;
    case PART_LOWER_LEG: add("left_lower_leg"); add("right_lower_leg"); break;
    case PART_FOOT: terminal("left_foot"); terminal("right_foot"); break;
    }
}

// An infinite factor would put the part's sites at infinity and every transform below at NaN.
bool tnAnthroScaleImp::validScaleFactors(const gVector& v)
{
    // Written as a negated test so that NaN, for which both comparisons are false, is refused
    // along with zero, negative and infinite factors.
    for (int i = 0; i < 3; ++i)
        if (!(v[i] > 0 && v[i] <= FLT_MAX))
            return false;
    return true;
}

// Turns the factors of a part into factors for each of its segments, in list order. A segment
// listed twice gets two pairs, and both are applied later.
std::vector<std::pair<tnSegment*, gVector>> tnAnthroScaleImp::partScaling(BODY_PART part, const gVector& v)
{
    gList* segments = nullptr;
    getBodyPartSegments(part, &segments);
    // Some segments take the part's factors in another axis order. For v = (1, 2, 3) a clavicle
    // gets (3, 2, 1), whichever part is being scaled, while upper_torso gets (3, 1, 2), and only
    // when the part is the torso.
    const gVector clavicle(v[2], v[1], v[0]);
    const gVector upperTorso(v[2], v[0], v[1]);
    std::vector<std::pair<tnSegment*, gVector>> out;
    for (tnSegment* segment : gList::snapshot<tnSegment>(segments)) {
        if (named(segment, "left_clavicle") || named(segment, "right_clavicle"))
            out.emplace_back(segment, clavicle);
        else if (part == PART_TORSO && named(segment, "upper_torso"))
            out.emplace_back(segment, upperTorso);
        else
            out.emplace_back(segment, v);
    }
    // Only the list built here is released; the returned pairs still point at the figure's
    // segments and are good only as long as those exist.
    gList::destroy(&segments, nullptr);
    return out;
}

// Tries a scaling without applying it. With no figure the answer is true, in line with
// bodyPartScale, which reports ANTHRO_OK in that case. The factors themselves are not put through
// validScaleFactors here.
bool tnAnthroScaleImp::partScaleFits(BODY_PART part, const gVector& v)
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    return !figure || scalingFits(partScaling(part, v), figure);
}

// Factors multiply the present size, so calling twice with 1.1 enlarges by 1.21. A bad factor is
// reported even when there is no figure to scale.
tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::bodyPartScale(BODY_PART part, gVector v)
{
    if (!validScaleFactors(v))
        return ANTHRO_BAD_SCALE_FACTOR;
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure)
        return ANTHRO_OK;
    std::vector<std::pair<tnSegment*, gVector>> scaling = partScaling(part, v);
    // Comes before the first applyScale, so a refused request leaves no segment scaled and the
    // rest not.
    if (!scalingFits(scaling, figure))
        return ANTHRO_BAD_SCALE_FACTOR;
    const int simulationMode = tn.simulationMode;
    // The global simulation mode is off while the segments change and the figure is placed again.
    // A return added between here and the line that puts it back would leave it off for the whole
    // program.
    tn.simulationMode = 0;
    gMatrix location;
    // Taken before scaling, because changed sites and joint offsets can shift the figure; the same
    // location is set again afterwards.
    figure->getLocation(location);
    for (auto& [segment, factors] : scaling)
        segment->applyScale(factors, 0);
    figure->setModified(1);
    figure->setLocation(location);
    tn.simulationMode = simulationMode;
    return ANTHRO_OK;
}

// Returns -1 for a link outside the table, for a missing or unnamed figure and for a missing site.
// It opens no ScalingFrame itself; getScalingMeasurements opens one before calling it.
float tnAnthroScaleImp::getLinkMeasurement(LINK link)
{
    const int index = link - LINK_STATURE;
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (index < 0 || index >= kLinkCount || !figure || !figure->getName())
        return -1.0f;
    const LinkRow& row = kLinks[index];
    const float d = humanSiteDistance(row.a, row.b, row.axis < 0 ? -1 : row.axis);
    // A missing site gives -1 for a doubled link too, so callers see one "not measured" value.
    if (d == -1.0f)
        return -1.0f;
    return row.twice ? 2.0f * d : d;
}

// A link without a row in kDriven is left unchanged, with no report to the caller.
void tnAnthroScaleImp::scaleAnthroLink(LINK link, float current, float target)
{
    const DrivenLink* driven = drivenLink(link);
    if (!driven)
        return;
    // The first callback measures the link afresh, so each pass can work from the real result of
    // the last one; the second applies a ratio to the driven component alone. For the upper arm
    // length a ratio of 1.1 becomes v = (1, 1, 1.1). It returns false when the scaling is refused.
    converge(target, current, [&] { return getLinkMeasurement(link); }, [&](float ratio) {
        gVector v(1.0f, 1.0f, 1.0f);
        v[driven->component] = ratio;
        if (bodyPartScale(driven->part, v) != ANTHRO_OK)
            return false;
        // The neck follows the head with the same factors. Component 0 is the head's length but
        // the neck's thickness, as the getBodyPartDim table shows. A refusal for the neck does not
        // count as a failure, because the head has already been scaled.
        if (link == LINK_HEAD_LENGTH)
            bodyPartScale(PART_NECK, v);
        return true;
    });
}

// Measures in centimetres inside the scaling frame and converts to m_distUnits at the end.
float tnAnthroScaleImp::getMeasurement(MEASUREMENT m)
{
    tnDeferredDestruction deferred;
    if (!placeable(m_human, __func__) ||
        !tnInRange(m, static_cast<long>(MEAS_THUMBTIP_REACH_LENGTH) + 1, "tnAnthroScaleImp::getMeasurement", "measurement"))
        return -1.0f;
    float cm;
    {
        // The inner block ends the frame before the human is tested below, so a figure lost while
        // the frame closes is noticed too.
        ScalingFrame frame(*this);
        cm = getMeasurementCM(m);
    }
    // Must come before the division: at 2.54 cm to the unit, -1 would turn into about -0.39 and
    // pass for a length.
    if (cm == -1.0f || going(m_human))
        return -1.0f;
    // The factor is centimetres per unit, so 25.4 cm at 2.54 gives 10.
    return static_cast<float>(cm / distanceFactor(m_distUnits));
}

// Lends m_distUnits to the one-argument form for a single call and then puts the old unit back. A
// unit outside mm to mi gives 0, not the -1 of a failed measurement.
float tnAnthroScaleImp::getMeasurement(MEASUREMENT m, tnScene::distUnits units)
{
    tnDeferredDestruction deferred;
    if (units < tnScene::mm || units > tnScene::mi)
        return 0.0f;
    const short saved = m_distUnits;
    m_distUnits = static_cast<short>(units);
    const float value = getMeasurement(m);
    m_distUnits = saved;
    return value;
}

// out must have room for 49 floats. Slots that are never assigned below, such as 10, 11 and 20 to
// 23, stay at -1. The lengths are not converted to m_distUnits as getMeasurement does.
void tnAnthroScaleImp::getScalingMeasurements(float* out)
{
    tnDeferredDestruction deferred;
    if (!tnGiven(out, "tnAnthroScaleImp::getScalingMeasurements", "result"))
        return;
    if (!placeable(m_human, __func__)) {
        std::fill(out, out + 49, -1.0f);
        return;
    }
    ScalingFrame frame(*this);
    // Filled before the test below, so that if opening the frame costs the human its figure, the
    // caller still gets -1 in each slot.
    for (int i = 0; i < 49; ++i)
        out[i] = -1;
    if (going(m_human))
        return;
    auto along = [&](const char* a, const char* b, int axis) { return humanSiteDistance(a, b, axis); };
    auto straight = [&](const char* a, const char* b) { return humanSiteDistance(a, b); };
    out[0] = getLinkMeasurement(LINK_HEAD_BREADTH);
    out[1] = getLinkMeasurement(LINK_HEAD_LENGTH);
    out[2] = getLinkMeasurement(LINK_HEAD_HEIGHT);
    // Uses the same two sites as the doubled neck row in kLinks, but measured straight rather than
    // along axis 0, so the two results can differ.
    const float neckHalf = straight("neck.proximal", "neck.base_rt");
    out[3] = neckHalf == -1 ? -1 : 2.0f * neckHalf;  // a missing site measures nothing, not -2
    out[4] = straight("neck.back", "neck.front");
    out[5] = getLinkMeasurement(LINK_NECK_LENGTH);
    out[6] = along("right_upper_arm.left", "right_upper_arm.right", 0);
    out[7] = along("right_upper_arm.back", "right_upper_arm.front", 2);
    out[8] = along("right_lower_arm.left", "right_lower_arm.right", 0);
    out[9] = along("right_lower_arm.back", "right_lower_arm.front", 2);
    out[12] = getLinkMeasurement(LINK_UPPER_ARM_LENGTH);
    out[13] = getLinkMeasurement(LINK_LOWER_ARM_LENGTH);
    // The palm's axes are swapped compared with the arm rows above: left to right runs along 2 and
    // back to front along 0.
    out[14] = along("right_palm.left", "right_palm.right", 2);
    out[15] = along("right_palm.back", "right_palm.front", 0);
    out[16] = getLinkMeasurement(LINK_HAND_LENGTH);
    out[17] = along("left_clavicle.acromion", "right_clavicle.acromion", 0);
    // One depth fills two slots here, as it does again for 27 and 28.
    out[18] = out[19] = along("l5.back", "l5.front", 2);
    out[24] = along("l5.proximal", "t1.distal", 1);
    out[25] = along("lower_torso.h_point", "lower_torso.distal", 1);
    out[26] = along("lower_torso.left_side", "lower_torso.right_side", 0);
    out[27] = out[28] = along("lower_torso.butt", "lower_torso.front", 2);
    out[31] = along("right_upper_leg.left", "right_upper_leg.right", 0);
    out[32] = along("right_upper_leg.back", "right_upper_leg.front", 2);
    out[35] = along("right_lower_leg.left", "right_lower_leg.right", 0);
    out[36] = along("right_lower_leg.back", "right_lower_leg.knee", 2);
    out[41] = getLinkMeasurement(LINK_UPPER_LEG_LENGTH);
    out[42] = getLinkMeasurement(LINK_LOWER_LEG_LENGTH);
    out[43] = getLinkMeasurement(LINK_FOOT_BREADTH);
    out[44] = getLinkMeasurement(LINK_FOOT_LENGTH);
    out[45] = getLinkMeasurement(LINK_ANKLE_HEIGHT);
    out[46] = getLinkMeasurement(LINK_STATURE);
    // The one entry that is not a length: a weight in kilograms, whatever the distance unit.
    out[47] = getWeight(tnScene::kg);
    out[48] = along("bottom_head.proximal", "bottom_head.top", 1);
}
