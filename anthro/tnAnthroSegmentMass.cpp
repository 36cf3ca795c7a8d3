/*
 * Estimates the mass and centre of mass of a human figure's segments from distances, girths and
 * surface extents measured on the figure itself. computeAndUpdateSegmentsMass drives the run
 * inside a ScalingFrame: it measures, turns the measurements and the body weight into segment
 * masses, writes the masses, then writes the centres. The regressions live in segmentMassModel;
 * the code here gathers their inputs and stores their results. Limbs are measured on the right
 * side only and the results go to both sides. The centres come last because the head's centre is
 * weighted by the masses.
 */
#include <cmath>
#include <initializer_list>
#include <string>

#include "anthro/tnAnthroMassRecords.h"
#include "tnAnthroScaleImp.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnMessages.h"
#include "tnPsurf.h"
#include "tnSegPhys.h"
#include "tnSegmentMassModel.h"
#include "tnSegment.h"
#include "tnSegmentImp.h"
#include "tnSite.h"

namespace {
namespace segmentMass {

segmentMassModel::Sex sexOf(tnAnthroScale::HUMAN_TYPE type)
{
    // Any type other than HUMAN_FEMALE takes the male regressions, so a new human type falls on
    // that side unless it is handled here.
    return type == tnAnthroScale::HUMAN_FEMALE ? segmentMassModel::FEMALE : segmentMassModel::MALE;
}

// part / whole; a whole of 0 (a degenerate body) gives no share rather than a NaN mass.
float share(float part, float whole) { return whole == 0.0f ? 0.0f : part / whole; }

using Names = segmentMassModel::SegmentNames;
// Indexed by the same entry numbers as humanSegWeights::kg, so one index leads to both a mass and
// the segments that carry it.
const Names* const kSegWeightNames = segmentMassModel::segmentNames;

// The site "segment.site" of the figure; null when it has none.
tnSite* findHumanSite(tnFigure* figure, const char* name)
{
    if (!figure || !figure->getName())
        return nullptr;
    // findSite is given the full "figure.segment.site" path, so callers pass only "segment.site"
    // and a figure without a name finds nothing.
    return figure->findSite((std::string(figure->getName()) + "." + name).c_str());
}

// Guards the regressions that read positions: position() answers the origin for a missing site,
// which would otherwise pass for a real coordinate. One missing name is enough for false, and so
// is a null figure.
bool hasSites(tnFigure* figure, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!findHumanSite(figure, name))
            return false;
    return true;
}

// A site's position in its segment's frame; (0, 0, 0) when the figure has no such site.
gVector position(tnFigure* figure, const char* name)
{
    gVector p;
    if (tnSite* site = findHumanSite(figure, name))
        site->getPosition(p);
    return p;
}

// The segment's surface with its dimension block up to date; null without one.
tnPsurf* measuredSurface(tnFigure* figure, const char* segmentName)
{
    // A null figure, an unknown segment and a segment that is not a tnSegmentImp all end as null
    // here, so the callers need only one test.
    auto* segment = dynamic_cast<tnSegmentImp*>(figure ? figure->findSegment(segmentName) : nullptr);
    tnPsurf* surface = segment ? segment->getPsurf() : nullptr;
    if (surface)
        surface->updateAllFields();
    return surface;
}

// The same centre on the right and left segment of the pair (or the one segment), where it has a
// physics record.
void setCentre(tnFigure* figure, const Names& names, segmentMassModel::Centre c)
{
    // y is 0 for every centre written here, so the right side's x and z serve the left segment
    // with no change of sign.
    const float centre[3] = {c.x, 0.0f, c.z};
    // An entry without a partner has a null second name, which is skipped.
    for (const char* name : {names.first, names.second}) {
        tnSegment* segment = name ? figure->findSegment(name) : nullptr;
        if (tnSegPhys* phys = segment ? segment->getPhysical() : nullptr)
            phys->setCenterOfMass(centre);
    }
}

}  // namespace segmentMass
}  // namespace

float tnAnthroScaleImp::ellipticalCircumference(float a, float b)
{
    return segmentMassModel::ellipticalCircumference(a, b);
}

// Completes both "segment.site" names with the figure's name and measures along one axis of the
// local frame. Without a human, a figure or a figure name it answers -1, which a real distance
// cannot be.
float tnAnthroScaleImp::humanLocalDistance(const char* siteA, const char* siteB, int axis)
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure || !figure->getName())
        return -1;
    const std::string prefix = std::string(figure->getName()) + ".";
    return site2SiteLocalAxisDistance((prefix + siteA).c_str(), (prefix + siteB).c_str(), axis);
}

void tnAnthroScaleImp::computeAndUpdateSegmentsMass()
{
    // Declared before the frame and so destroyed after it, since locals go in reverse order: the
    // deferral still holds while the frame is being undone.
    tnDeferredDestruction deferred;
    if (!m_human || !m_human->getFigure())
        return;
    if (!placeable(m_human, __func__))
        return;
    ScalingFrame frame(*this);
    // Asked once the frame is in place and before anything is measured. Leaving here still runs
    // the frame's destructor.
    if (going(m_human))
        return;
    // These measurements serve the centres only; computeSegmentsWeight takes its own set. The
    // weights must be complete before assignSegmentsCOM, which hands them on for the head.
    massVolMeasurements m;
    computeMeasurementsForMassVolume(&m);
    humanSegWeights w;
    computeSegmentsWeight(&w);
    assignSegmentsWeight(w);
    assignSegmentsCOM(m, w);
}

// Measured in the scaling frame, which also puts the support back before the location.
void tnAnthroScaleImp::computeMeasurementsForMassVolume(massVolMeasurements* out)
{
    using namespace segmentMass;
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!out || !figure)
        return;
    // Taken here as well so that a call from computeSegmentsWeight alone is measured in the frame;
    // within computeAndUpdateSegmentsMass it nests in the frame already held there.
    ScalingFrame frame(*this);
    auto global = [&](const char* a, const char* b, int axis) { return humanSiteDistance(a, b, axis); };
    // Local axis numbers belong to the segment's own frame and differ between segments: depth is
    // axis 0 on the limbs and the head but axis 2 on l5, where breadth is axis 0. Check the
    // segment's frame before copying a line to another one.
    auto local = [&](const char* a, const char* b, int axis) { return humanLocalDistance(a, b, axis); };
    // Girth of a limb taken as an ellipse. The full depth and breadth are halved because
    // ellipticalCircumference takes semi-axes: a depth of 10 and a breadth of 8 go in as 5 and 4.
    // The front site's name is a parameter because the lower leg uses "knee".
    auto ellipse = [&](const char* segment, const char* front, int depthAxis, int breadthAxis) {
        const std::string s = segment;
        const float depth = local((s + "." + front).c_str(), (s + ".back").c_str(), depthAxis);
        const float breadth = local((s + ".right").c_str(), (s + ".left").c_str(), breadthAxis);
        return ellipticalCircumference(depth / 2, breadth / 2);
    };
    massVolMeasurements& m = *out;
    m.stature = global("bottom_head.top", "right_foot.normal", 1);
    m.headTopToPelvis = global("bottom_head.top", "lower_torso.proximal", 1);
    m.shoulderElbowLength = global("right_clavicle.acromion", "right_lower_arm.elbow", 1);
    m.shoulderFingertipLength = global("right_clavicle.acromion", "right_finger12.tip", 1);
    m.chestDepth = global("t10.front", "t10.back", 2);
    // Half of the neck plus the height from its base to the hip point: a neck of 10 above a trunk
    // of 50 gives 55.
    m.neckToHipLength =
        global("neck.distal", "neck.proximal", 1) / 2 + global("neck.proximal", "lower_torso.h_point", 1);
    m.upperTrunkLength = global("t1.distal", "l2.proximal", 1);
    m.l3Length = global("l3.distal", "l3.proximal", 1);
    // A missing chest segment or surface measures nothing, as a missing site does.
    m.chestBreadth = -1;
    if (tnPsurf* chest = measuredSurface(figure, "t10")) {
        gVector span;
        chest->getSpan(&span);
        m.chestBreadth = span[0];
    }
    // The breadth between the forearm sites times 5.28 / 9.51, about 0.555: 6 becomes about 3.33.
    m.wristBreadth = 5.28f * local("right_lower_arm.right", "right_lower_arm.left", 1) / 9.51f;
    m.upperArmGirth = ellipse("right_upper_arm", "front", 0, 1);
    m.forearmGirth = ellipse("right_lower_arm", "front", 0, 1);
    m.thighGirth = ellipse("right_upper_leg", "front", 0, 1);
    m.calfGirth = ellipse("right_lower_leg", "knee", 0, 1);
    m.footLength = local("right_foot.heel", "right_toes.toetip", 0);
    m.palmBreadth = local("right_palm.right", "right_palm.left", 0);
    m.headLength = local("bottom_head.front", "bottom_head.back", 0);
    m.eyeballRadius = global("right_eyeball.base", "right_eyeball.sight", -1);
    m.lowerLegLength = global("right_lower_leg.distal", "right_lower_leg.proximal", 1);

    const segmentMassModel::Sex sex = sexOf(getHumanType());
    const float headBreadth = local("bottom_head.right", "bottom_head.left", 1);
    const float waistBreadth = local("l5.right", "l5.left", 0);
    const float waistDepth = local("l5.front", "l5.back", 2);
    const float hipBreadth = local("lower_torso.left_side", "lower_torso.right_side", 1);
    const float hipDepth = local("lower_torso.front", "lower_torso.butt", 0);
    const float footBreadth = local("right_foot.right", "right_foot.left", 0);
    // The girths come after the plain measurements because they are computed from them: the wrist
    // needs palmBreadth and forearmGirth, the ankle calfGirth, the chest its depth and breadth.
    m.headGirth = segmentMassModel::headGirth(sex, m.headLength, headBreadth);
    m.chestGirth = segmentMassModel::chestGirth(sex, m.chestDepth, m.chestBreadth);
    m.waistGirth = segmentMassModel::waistGirth(sex, waistBreadth, waistDepth);
    m.hipGirth = segmentMassModel::hipGirth(sex, hipBreadth, hipDepth);
    m.wristGirth = segmentMassModel::wristGirth(sex, m.palmBreadth, m.forearmGirth);
    m.ankleGirth = segmentMassModel::ankleGirth(sex, m.calfGirth, footBreadth);
}

void tnAnthroScaleImp::computeSegmentsWeight(humanSegWeights* out)
{
    using namespace segmentMass;
    namespace E = segmentMassModel;
    if (!out)
        return;
    massVolMeasurements m;
    computeMeasurementsForMassVolume(&m);
    // A weight that is not positive (none, or unreadable) gives every segment mass 0.
    const float weight = getWeight(tnScene::kg);
    // Written as "greater than 0" so that a NaN weight fails the test too and becomes 0.
    const float W = weight > 0 ? weight : 0.0f;
    // In centimetres like every other length of the regressions, whatever unit the scaler answers
    // in: taken in metres it would give an upper arm less than no mass.
    const float S = getMeasurement(MEAS_SHOULDER_ELBOW_LENGTH, tnScene::cm);

    // The braces fill the regression's input by position, so the sequence must follow the order of
    // its fields; swapping two lengths would still compile.
    segmentMassModel::Regions r = segmentMassModel::regionMasses(
        {W, S, m.headGirth, m.neckToHipLength, m.chestGirth, m.upperArmGirth, m.forearmGirth, m.wristGirth,
         m.wristBreadth, m.palmBreadth, m.thighGirth, m.calfGirth, m.lowerLegLength, m.ankleGirth, m.footLength});
    // Every region, the limbs too, is normalised to the weight, once those made negative are none.
    bool dropped = segmentMassModel::dropNegativeRegions(r);
    // Scales the regions to add up to W: with W = 70 and a total of 80, k is 0.875 and a head of 5
    // becomes 4.375. A total of 0 gives k = 0, and so does a W of 0, leaving every region 0.
    const float k = share(W, segmentMassModel::regionTotal(r));
    for (float* region : {&r.head, &r.trunk, &r.upperArm, &r.forearm, &r.hand, &r.thigh, &r.shank, &r.foot})
        *region *= k;

    float* kg = out->kg;
    // The call stands to the left of the || so that it always runs. With dropped first, a true
    // value would skip it and kg would not be filled.
    dropped = segmentMassModel::splitRegions(sexOf(getHumanType()), r,
                                             {W, m.chestGirth, m.upperTrunkLength, m.l3Length, m.waistGirth,
                                              m.hipGirth, m.headGirth, m.headLength, m.eyeballRadius},
                                             kg) ||
              dropped;
    // Both steps feed the one flag, so a body gets a single warning even when regions and their
    // split were both corrected.
    if (dropped)
        warning("WARNING: a segment mass regression gives this body a negative share; it is taken as 0 "
                "and the others share its whole\n");
    kg[E::UPPER_ARM] = r.upperArm;
    kg[E::FOREARM] = r.forearm;
    kg[E::THIGH] = r.thigh;
    kg[E::LOWER_LEG] = r.shank;
    // assignSegmentsWeight walks all ENTRY_COUNT entries, so the spare ones need a value too.
    for (int i = E::SPARE; i < E::ENTRY_COUNT; ++i)
        kg[i] = 0;
}

void tnAnthroScaleImp::assignSegmentsWeight(humanSegWeights w)
{
    using namespace segmentMass;
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure)
        return;
    // Both names of a pair receive the whole entry, not half of it, so an entry has to hold the
    // mass of one segment. Names that are null or not in the figure are passed over.
    for (int i = 0; i < segmentMassModel::ENTRY_COUNT; ++i)
        for (const char* name : {kSegWeightNames[i].first, kSegWeightNames[i].second})
            if (tnSegment* segment = name ? figure->findSegment(name) : nullptr)
                segment->setMass(w.kg[i] * 1000);
}

// A centre whose regression reads a missing site keeps the value it had.
void tnAnthroScaleImp::assignSegmentsCOM(massVolMeasurements m, humanSegWeights w)
{
    using namespace segmentMass;
    namespace E = segmentMassModel;
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure)
        return;
    auto local = [&](const char* a, const char* b, int axis) { return humanLocalDistance(a, b, axis); };
    auto P = [&](const char* name) { return position(figure, name); };
    // Worked out ahead of the site checks but used only in the two leg blocks, which both list the
    // sites it is measured from.
    const float K = segmentMassModel::kneeBreadth(local("right_lower_leg.right", "right_lower_leg.left", 1));

    setCentre(figure, kSegWeightNames[E::EYEBALL], {0, 0});

    // Each block lists the sites its regression depends on, including those behind values measured
    // earlier. A site added to a formula below belongs in its list too.
    if (hasSites(figure, {"right_lower_leg.back", "right_lower_leg.knee", "right_lower_leg.right",
                          "right_lower_leg.left", "right_lower_leg.proximal", "right_lower_leg.distal",
                          "right_foot.normal"})) {
        const float D = local("right_lower_leg.knee", "right_lower_leg.back", 0);
        // The segment's length runs along its own z axis, while the knee height below is a
        // distance along axis 1 between sites of two segments.
        const float length = local("right_lower_leg.proximal", "right_lower_leg.distal", 2);
        const float knee = humanSiteDistance("right_lower_leg.proximal", "right_foot.normal", 1);
        setCentre(figure, kSegWeightNames[E::LOWER_LEG],
                  segmentMassModel::lowerLegCentre(P("right_lower_leg.back")[0], D, length,
                                                   P("right_lower_leg.proximal")[2], knee, K));
    }
    if (hasSites(figure, {"right_upper_leg.back", "right_upper_leg.front", "right_upper_leg.proximal",
                          "lower_torso.h_point", "right_foot.normal", "right_lower_leg.right",
                          "right_lower_leg.left"})) {
        const float D = local("right_upper_leg.front", "right_upper_leg.back", 0);
        const float hip = humanSiteDistance("lower_torso.h_point", "right_foot.normal", 1);
        setCentre(figure, kSegWeightNames[E::THIGH],
                  segmentMassModel::thighCentre(P("right_upper_leg.back")[0], D, P("right_upper_leg.proximal")[2],
                                                hip, K));
    }
    // The right and left sites are not read in this block, but m.upperArmGirth was computed from
    // them.
    if (hasSites(figure, {"right_upper_arm.back", "right_upper_arm.front", "right_upper_arm.right",
                          "right_upper_arm.left", "right_upper_arm.proximal", "right_upper_arm.distal",
                          "right_upper_arm.acromion", "right_lower_arm.right", "right_lower_arm.left"})) {
        const float D = local("right_upper_arm.front", "right_upper_arm.back", 0);
        const float length = local("right_upper_arm.proximal", "right_upper_arm.distal", 2);
        const float forearmBreadth = local("right_lower_arm.right", "right_lower_arm.left", 1);
        setCentre(figure, kSegWeightNames[E::UPPER_ARM],
                  segmentMassModel::upperArmCentre(P("right_upper_arm.back")[0], D, P("right_upper_arm.acromion")[2],
                                                   length, m.upperArmGirth, forearmBreadth));
    }
    // The right and left sites stand behind m.wristBreadth, which the centre is computed from.
    if (hasSites(figure, {"right_lower_arm.back", "right_lower_arm.front", "right_lower_arm.right",
                          "right_lower_arm.left", "right_lower_arm.proximal", "right_lower_arm.distal"})) {
        const float D = local("right_lower_arm.front", "right_lower_arm.back", 0);
        const float length = local("right_lower_arm.proximal", "right_lower_arm.distal", 2);
        setCentre(figure, kSegWeightNames[E::FOREARM],
                  segmentMassModel::forearmCentre(P("right_lower_arm.back")[0], D, P("right_lower_arm.proximal")[2],
                                                  length, m.wristBreadth));
    }
    assignHeadCOM(m, w);
}

// Without a head mass the head's centre has no weighting and keeps its value.
void tnAnthroScaleImp::assignHeadCOM(const massVolMeasurements& m, const humanSegWeights& w)
{
    using namespace segmentMass;
    namespace E = segmentMassModel;
    // Relies on assignSegmentsCOM having returned already when there is no human or figure;
    // neither is tested again here.
    tnFigure* figure = m_human->getFigure();
    tnSegment* head = figure->findSegment("bottom_head");
    const float Mh = w.kg[E::HEAD], Me = w.kg[E::EYEBALL], Mr = w.kg[E::EAR];
    if (!head || !head->getPhysical() || Mh == 0 ||
        !hasSites(figure, {"bottom_head.back", "bottom_head.front", "bottom_head.left", "bottom_head.right",
                           "right_eyeball.sight"}))
        return;
    const gVector top = position(figure, "bottom_head.top");
    // Without a surface the bottom counts as z = 0 and the depth is the top site's own height.
    // With the top at 20 and the lowest node at -5 the depth is 25.
    float lowest = 0;
    if (tnPsurf* surface = measuredSurface(figure, "bottom_head")) {
        gVector min;
        surface->getLocalMin(&min);
        lowest = min[2];
    }
    const float depth = top[2] - lowest;
    // Heads without a tragion site use the right side site in its place; only the x coordinate is
    // taken from either.
    const char* tragion =
        findHumanSite(figure, "bottom_head.tragion_right") ? "bottom_head.tragion_right" : "bottom_head.right";
    gVector Q;
    // The centre's present x is an input of the regression, so it must be read before setCentre
    // replaces it.
    head->getCenterOfMass(Q);
    const float breadth = humanLocalDistance("bottom_head.left", "bottom_head.right", 1);
    bool ok = false;
    const segmentMassModel::Centre c = segmentMassModel::headCentre(
        {position(figure, "bottom_head.back")[0], top[2], m.headGirth, breadth, depth, Mh, Me, Mr,
         position(figure, "right_eyeball.sight")[0], position(figure, tragion)[0], Q[0]},
        &ok);
    // The centre is written only when headCentre confirms its result through ok, which starts out
    // false.
    if (ok)
        setCentre(figure, kSegWeightNames[E::HEAD], c);
}
