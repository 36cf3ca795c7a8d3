// Segment masses and centres of mass of a skinned human: 25 body measurements taken in the T pose,
// region masses by regression on the weight and those measurements, split among the segments of
// each region, and the limbs' and head's centres of mass by further regressions.
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "humanBehaviors.h"
#include "tnAnthroScaleImp.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnLandmark.h"
#include "tnMessages.h"
#include "tnSegPhys.h"
#include "tnSegment.h"
#include "tnSegmentMassModel.h"
#include "tnSite.h"
#include "tnSkinAnthroRatio.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

// Turns body measurements of a skinned figure into a mass and a centre of mass for its segments.
// The mass update checks the rig, freezes the human, measures it, derives masses in kilograms,
// writes them to the segments in grams and then sets the centres, which read both the measurements
// and the masses. Weights are handled by index alongside the mass model's entries and segment
// names, so the member table below and those lists must keep the same order. A missing site or
// landmark stops the update before anything moves.
float tnSmoothSkinAnthroImp::humanSegWeights::* const tnSmoothSkinAnthroImp::humanSegWeights::fields[count] = {
    &humanSegWeights::neck, &humanSegWeights::t1, &humanSegWeights::t2, &humanSegWeights::t3, &humanSegWeights::t4,
    &humanSegWeights::t5, &humanSegWeights::t6, &humanSegWeights::t7, &humanSegWeights::t8, &humanSegWeights::t9,
    &humanSegWeights::t10, &humanSegWeights::t11, &humanSegWeights::t12, &humanSegWeights::l1, &humanSegWeights::l2,
    &humanSegWeights::clavicle, &humanSegWeights::l4, &humanSegWeights::l5, &humanSegWeights::lowerTorso,
    &humanSegWeights::foot, &humanSegWeights::toes, &humanSegWeights::palm, &humanSegWeights::thumb0,
    &humanSegWeights::thumb1, &humanSegWeights::thumb2, &humanSegWeights::finger00, &humanSegWeights::finger01,
    &humanSegWeights::finger02, &humanSegWeights::finger10, &humanSegWeights::finger11, &humanSegWeights::finger12,
    &humanSegWeights::finger20, &humanSegWeights::finger21, &humanSegWeights::finger22, &humanSegWeights::finger30,
    &humanSegWeights::finger31, &humanSegWeights::finger32, &humanSegWeights::bottomHead, &humanSegWeights::eyeball,
    &humanSegWeights::ear, &humanSegWeights::upperArm, &humanSegWeights::lowerArm, &humanSegWeights::l3,
    &humanSegWeights::upperLeg, &humanSegWeights::lowerLeg, &humanSegWeights::spare, &humanSegWeights::upperEyelid,
    &humanSegWeights::hair, &humanSegWeights::jewelry,
};

namespace skinMasses {

// The sites and landmarks the measurements and centres read; a rig without one is not measured.
const char* const kSites[] = {
    "bottom_head.top", "bottom_head.front", "bottom_head.back", "bottom_head.right", "bottom_head.left",
    "right_foot.normal", "right_foot.right", "right_foot.left", "right_foot.heel", "right_toes.toetip",
    "lower_torso.proximal", "lower_torso.h_point", "lower_torso.left_side", "lower_torso.right_side",
    "lower_torso.front", "lower_torso.butt", "right_clavicle.acromion", "right_finger12.tip", "t10.front",
    "t10.back", "neck.distal", "neck.proximal", "t1.distal", "l2.proximal", "l3.distal", "l3.proximal", "l5.right",
    "l5.left", "l5.front", "l5.back", "right_upper_arm.right", "right_upper_arm.left", "right_upper_arm.front",
    "right_upper_arm.back", "right_upper_arm.proximal", "right_upper_arm.distal", "right_upper_arm.acromion",
    "right_lower_arm.right", "right_lower_arm.left", "right_lower_arm.front", "right_lower_arm.back",
    "right_lower_arm.proximal", "right_lower_arm.distal", "right_lower_arm.elbow", "right_upper_leg.right",
    "right_upper_leg.left", "right_upper_leg.front", "right_upper_leg.back", "right_upper_leg.proximal",
    "right_lower_leg.right", "right_lower_leg.left", "right_lower_leg.knee", "right_lower_leg.back",
    "right_lower_leg.proximal", "right_lower_leg.distal", "right_palm.right", "right_palm.left",
    "right_eyeball.base", "right_eyeball.sight",
};
// Landmarks belong to the skin and are looked up there by bare name, whereas the sites above are
// looked up on the figure by full name.
const char* const kLandmarks[] = {"chest_level_left", "chest_level_right", "head_top", "menton"};

// Joins the figure's name and the site name with a dot: figure "human" and "t1.distal" give
// "human.t1.distal". A missing figure or name becomes an empty prefix, because a std::string must
// not be built from a null pointer.
std::string fullName(tnFigure* figure, const char* name)
{
    return std::string(figure && figure->getName() ? figure->getName() : "") + "." + name;
}

// A null site gives the vector as default-constructed, so callers can index the result without a
// check of their own.
gVector position(tnSite* site)
{
    gVector p;
    if (site)
        site->getPosition(p);
    return p;
}

// The same centre on each segment of a pair that has a physics record; a missing one is skipped.
void setCentre(tnFigure* figure, const segmentMassModel::SegmentNames& names, segmentMassModel::Centre c)
{
    // The model's centres have only x and z; y is written as 0 for both sides, which is why one
    // centre can serve left and right without mirroring.
    const float centre[3] = {c.x, 0.0f, c.z};
    for (const char* name : {names.first, names.second}) {
        tnSegment* segment = name ? figure->findSegment(name) : nullptr;
        if (tnSegPhys* physics = segment ? segment->getPhysical() : nullptr)
            physics->setCenterOfMass(centre);
    }
}

// Every site and landmark looked up, each missing one reported.
bool rigIsMeasurable(tnFigure* figure, tnSmoothSkinImpl* skin)
{
    // The loops do not stop at the first gap, so a rig lacking two sites and a landmark gets three
    // messages from one call.
    bool complete = true;
    for (const char* name : kSites) {
        if (!figure->findSite(fullName(figure, name).c_str())) {
            error("ERROR: smooth-skin scaling: no %s %s\n", "site", name);
            complete = false;
        }
    }
    for (const char* name : kLandmarks) {
        // The lookup takes a writable char pointer, so it is handed the buffer of a local copy and
        // not the literal itself.
        std::string copy(name);
        if (!skin->getLandmark(copy.data())) {
            error("ERROR: smooth-skin scaling: no %s %s\n", "landmark", name);
            complete = false;
        }
    }
    return complete;
}

// The weight in kilograms; none, unreadable or not positive counts as 0, so that no mass is NaN.
float bodyWeight(float kg) { return std::isfinite(kg) && kg > 0 ? kg : 0.0f; }

}  // namespace skinMasses

// A rig missing a measured site or landmark keeps every mass and centre as they were. Its own check,
// not the scaling's rig check: the ear site, eyelids and hair are optional here.
void tnSmoothSkinAnthroImp::computeAndUpdateSegmentsMass()
{
    // Declared first so that it is destroyed last, after every other local of this function, on
    // the early returns as well.
    tnDeferredDestruction deferred;
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!figure)
        return;
    if (!smoothSkin) {
        error("ERROR: smooth-skin scaling: no %s %s\n", "skin", figure->getName() ? figure->getName() : "");
        return;
    }
    // Both checks come before the anchor is stored and the human is frozen, so a refusal here has
    // nothing to undo. The rig is checked first, so its missing sites are reported even when the
    // human could not be placed.
    if (!skinMasses::rigIsMeasurable(figure, smoothSkin) || !tnAnthroScaleImp::placeable(human, __func__))
        return;

    humanBehaviors snapshot;
    // The human's own anchor site is preferred; the end of the left toes stands in when there is
    // none. The anchor is stored before the human is frozen and restored as the very last step.
    tnSite* anchor = anchorSite.get();
    if (!anchor)
        anchor = figure->findSite(skinMasses::fullName(figure, "left_toes.distal").c_str());
    _storeAnchorSite_(anchor);
    std::vector<float> joints(static_cast<size_t>(s_jointBufferSize_(human)));
    int simulationMode = 0, jointCount = 0;
    tnHuman::supportType support = tnHuman::SEATED;
    // Fills the snapshot, joint angles, joint count, simulation mode and support that the closing
    // call takes back, so these locals must stay unchanged in between. The joint buffer is sized
    // for this human beforehand because the call writes through a bare pointer.
    s_preScaling_(human, &snapshot, &simulationMode, joints.data(), &jointCount, &support);
    // A placement that made the figure go stops the measuring; the simulation mode comes back.
    const auto stopped = [&] { return tnAnthroScaleImp::goingRestoring(human, simulationMode); };
    if (stopped())
        return;
    smoothSkin->initializeToMeshState(1);
    smoothSkin->notifyEditsOn();
    if (stopped())
        return;

    // The order matters: the weights must be computed before the centres are assigned, because the
    // head's centre uses the head, eyeball and ear masses. Both structs start at zero, so a step
    // that returns early leaves zeros and not stray values.
    massVolMeasurements m{};
    _computeMeasurementsForMassVolume(&m);
    humanSegWeights w{};
    _computeSegmentsWeight(&w);
    _assignSegmentsWeight(w);
    _assignSegmentsCOM(m, w);

    // Ends the edits opened before the measuring, and does so before the human is put back, so the
    // steps close in the reverse of the order they were opened.
    smoothSkin->notifyEditsComplete();
    s_postScaling_(human, snapshot, simulationMode, joints.data(), jointCount, support);
    _restoreAnchorSite_();
}

// A missing site measures 0; the operation checks every site before it measures.
void tnSmoothSkinAnthroImp::_computeMeasurementsForMassVolume(massVolMeasurements* out)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!out || !figure)
        return;
    // Distance along a world axis, with 0 for x, 1 for y and 2 for z, and without sign. It needs
    // full names because the overload it calls searches the figure directly.
    auto G = [&](const char* a, const char* b, int axis) {
        std::string fa = skinMasses::fullName(figure, a), fb = skinMasses::fullName(figure, b);
        return _distanceInGlblCS_(fa.data(), fb.data(), axis);
    };
    // Takes bare names, and the axis number depends on the segment: front to back is axis 0 on the
    // arms and legs but 2 on l5. Check the neighbouring calls before changing a number here.
    auto D = [&](const char* a, const char* b, int axis) {
        std::string na(a), nb(b);
        tnSite* sa = _getHumanSite_(na.data());
        tnSite* sb = _getHumanSite_(nb.data());
        return sa && sb ? _distance_(sa, sb, axis) : 0.0f;
    };
    // The span between two landmarks is expressed relative to the h_point site, and its sign is
    // dropped, so the order of the two names does not matter.
    auto landmarkSpan = [&](const char* a, const char* b, int axis) {
        std::string frame("lower_torso.h_point"), na(a), nb(b);
        tnSite* s = _getHumanSite_(frame.data());
        tnLandmark* la = _getLandmark_(na.data());
        tnLandmark* lb = _getLandmark_(nb.data());
        return s && la && lb ? std::fabs(_distance_(s, la, lb)[axis]) : 0.0f;
    };
    using segmentMassModel::MALE;
    massVolMeasurements& r = *out;
    r.stature = G("bottom_head.top", "right_foot.normal", 1);
    r.headToTorsoHeight = G("bottom_head.top", "lower_torso.proximal", 1);
    // Along x because the arms are stretched sideways in the T pose; the y distance would be close
    // to nothing.
    r.shoulderElbowLength = G("right_clavicle.acromion", "right_lower_arm.elbow", 0);
    r.shoulderFingertipLength = G("right_clavicle.acromion", "right_finger12.tip", 0);
    r.chestDepth = G("t10.front", "t10.back", 2);
    // Starts from the middle of the neck: a neck 10 high whose lower end is 50 above the h_point
    // gives 10 / 2 + 50 = 55.
    r.neckToHipHeight =
        G("neck.distal", "neck.proximal", 1) / 2 + G("neck.proximal", "lower_torso.h_point", 1);
    r.t1ToL2Height = G("t1.distal", "l2.proximal", 1);
    r.l3Height = G("l3.distal", "l3.proximal", 1);
    r.chestBreadth = landmarkSpan("chest_level_left", "chest_level_right", 0);
    const float forearmBreadth = D("right_lower_arm.right", "right_lower_arm.left", 1);
    // Scales the breadth by 5.28 / 9.51, about 0.555, so a forearm 9.51 wide gives 5.28 and one 8
    // wide about 4.44. The full breadth stays in its own variable because the forearm girth below
    // needs it unreduced.
    r.reducedForearmBreadth = static_cast<float>(5.28 * forearmBreadth / 9.51);
    r.footLength = D("right_foot.heel", "right_toes.toetip", 0);
    r.handBreadth = D("right_palm.right", "right_palm.left", 0);
    r.headLength = D("bottom_head.front", "bottom_head.back", 0);
    r.eyeballRadius = D("right_eyeball.base", "right_eyeball.sight", 1);
    r.lowerLegLength = G("right_lower_leg.distal", "right_lower_leg.proximal", 1);

    // The girths last: the regressed ones read the lengths above.
    r.upperArmCircumference = _ellipticalCircumference(D("right_upper_arm.right", "right_upper_arm.left", 1) / 2,
                                                       D("right_upper_arm.front", "right_upper_arm.back", 0) / 2);
    // The ellipse takes half-axes, so the widths are halved first: a forearm 10 wide and 8 deep is
    // passed as 5 and 4. The head, chest, waist and hip regressions below take full widths
    // instead.
    r.forearmCircumference =
        _ellipticalCircumference(forearmBreadth / 2, D("right_lower_arm.front", "right_lower_arm.back", 0) / 2);
    r.thighCircumference = _ellipticalCircumference(D("right_upper_leg.right", "right_upper_leg.left", 1) / 2,
                                                    D("right_upper_leg.front", "right_upper_leg.back", 0) / 2);
    r.calfCircumference = _ellipticalCircumference(D("right_lower_leg.right", "right_lower_leg.left", 1) / 2,
                                                   D("right_lower_leg.knee", "right_lower_leg.back", 0) / 2);
    r.headCircumference =
        segmentMassModel::headGirth(MALE, r.headLength, D("bottom_head.right", "bottom_head.left", 1));
    r.chestCircumference = segmentMassModel::chestGirth(MALE, r.chestDepth, r.chestBreadth);
    r.waistCircumference =
        segmentMassModel::waistGirth(MALE, D("l5.right", "l5.left", 0), D("l5.front", "l5.back", 2));
    r.hipCircumference = segmentMassModel::hipGirth(MALE, D("lower_torso.left_side", "lower_torso.right_side", 1),
                                                    D("lower_torso.front", "lower_torso.butt", 0));
    // Reads the forearm girth, and the ankle line below reads the calf girth, so neither may move
    // above the ellipses that produce those values.
    r.wristCircumference = segmentMassModel::wristGirth(MALE, r.handBreadth, r.forearmCircumference);
    r.ankleCircumference =
        segmentMassModel::ankleGirth(MALE, r.calfCircumference, D("right_foot.right", "right_foot.left", 0));
}

// Both arguments are half-axes, not full widths.
float tnSmoothSkinAnthroImp::_ellipticalCircumference(float a, float b)
{
    return segmentMassModel::ellipticalCircumference(a, b);
}

// The skin model is the man's column of the mass model; only the head, trunk, hands and feet are
// normalised to the weight, the limbs keep their own regressions.
void tnSmoothSkinAnthroImp::_computeSegmentsWeight(humanSegWeights* out)
{
    if (!out || !human || !human->getFigure())
        return;
    // Measures again instead of taking the caller's values, so this method can run without them,
    // but it expects the figure to be in the same T pose.
    massVolMeasurements m{};
    _computeMeasurementsForMassVolume(&m);
    const float W = skinMasses::bodyWeight(getWeight(tnScene::kg));
    // This length comes from the standard measurements, whose only acromion to elbow row is taken
    // seated and along y. That call poses the human and puts it back, so it comes after the T pose
    // measurements, and the centres computed later depend on the pose having been restored.
    const float SE = getMeasurement(MEAS_SHOULDER_ELBOW_LENGTH, tnScene::cm);

    // Filled by position, so the values must follow the order in which RegionInputs declares its
    // members; swapping two lengths would still compile.
    segmentMassModel::RegionInputs in{W,
                                      SE,
                                      m.headCircumference,
                                      m.neckToHipHeight,
                                      m.chestCircumference,
                                      m.upperArmCircumference,
                                      m.forearmCircumference,
                                      m.wristCircumference,
                                      m.reducedForearmBreadth,
                                      m.handBreadth,
                                      m.thighCircumference,
                                      m.calfCircumference,
                                      m.lowerLegLength,
                                      m.ankleCircumference,
                                      m.footLength};
    segmentMassModel::Regions regions = segmentMassModel::regionMasses(in);
    // The factor comes from the total of the unscaled regions, so it must be taken before the loop
    // changes them. Since the limbs do not receive it, the segment masses need not add up to
    // exactly the body weight.
    const float k = skinRatio::ratio(W, segmentMassModel::regionTotal(regions));
    for (float* region : {&regions.head, &regions.trunk, &regions.hand, &regions.foot})
        *region *= k;

    // Zeroed so that entries no later step writes come out as weightless. Any value that is not
    // finite is also turned into 0 when the array is copied out.
    float kg[segmentMassModel::ENTRY_COUNT] = {};
    segmentMassModel::splitRegions(segmentMassModel::MALE, regions,
                                   {W, m.chestCircumference, m.t1ToL2Height, m.l3Height, m.waistCircumference,
                                    m.hipCircumference, m.headCircumference, m.headLength, m.eyeballRadius},
                                   kg);
    // The regressions run a second time with the T pose shoulder to elbow length in place of the
    // seated one. Only the four limb masses are taken from this run; head, trunk, hands and feet
    // keep the results of the first.
    in.shoulderElbowLength = m.shoulderElbowLength;
    const segmentMassModel::Regions limbs = segmentMassModel::regionMasses(in);
    // Must follow the split, so that these values replace whatever it stored for the four limb
    // entries.
    kg[segmentMassModel::UPPER_ARM] = limbs.upperArm;
    kg[segmentMassModel::FOREARM] = limbs.forearm;
    kg[segmentMassModel::THIGH] = limbs.thigh;
    kg[segmentMassModel::LOWER_LEG] = limbs.shank;
    // Spare, eyelids and hair weigh nothing; the jewelry is not this scaler's to set.
    for (int i = 0; i < segmentMassModel::JEWELRY; ++i)
        (*out)[i] = std::isfinite(kg[i]) ? kg[i] : 0.0f;
}

// Grams; the jewelry keeps its mass.
void tnSmoothSkinAnthroImp::_assignSegmentsWeight(humanSegWeights weights)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!figure)
        return;
    // The loop stops before the jewelry entry, so anything placed after it in the order would be
    // left out too.
    for (int i = 0; i < segmentMassModel::JEWELRY; ++i) {
        // An entry is the mass of one segment, not of the pair: 0.45 kg for the palm sets 450 on
        // the left and 450 on the right. A name that is null or not on the figure is skipped.
        const segmentMassModel::SegmentNames& names = segmentMassModel::segmentNames[i];
        for (const char* name : {names.first, names.second})
            if (tnSegment* segment = name ? figure->findSegment(name) : nullptr)
                segment->setMass(weights[i] * 1000);
    }
}

// Right-side sites give both sides' centres. A head without mass keeps its centre.
void tnSmoothSkinAnthroImp::_assignSegmentsCOM(massVolMeasurements m, humanSegWeights w)
{
    namespace model = segmentMassModel;
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!figure)
        return;
    auto site = [&](const char* name) {
        std::string copy(name);
        return _getHumanSite_(copy.data());
    };
    auto D = [&](const char* a, const char* b, int axis) {
        tnSite* sa = site(a);
        tnSite* sb = site(b);
        return sa && sb ? _distance_(sa, sb, axis) : 0.0f;
    };
    auto G = [&](const char* a, const char* b, int axis) {
        std::string fa = skinMasses::fullName(figure, a), fb = skinMasses::fullName(figure, b);
        return _distanceInGlblCS_(fa.data(), fb.data(), axis);
    };
    // In the calls below index 0 gives the position of the segment's back surface and index 2 that
    // of its upper end; the regressions add their depths and lengths to these starting points.
    auto P = [&](const char* name) { return skinMasses::position(site(name)); };

    const float calfDepth = D("right_lower_leg.knee", "right_lower_leg.back", 0);
    // Estimated from the breadth of the lower leg and used for both the lower leg and the thigh,
    // so a change here moves both centres.
    const float kneeBreadth = model::kneeBreadth(D("right_lower_leg.right", "right_lower_leg.left", 1));
    // Measured along axis 2 of the site distance, unlike the lowerLegLength in the measurements,
    // which is a world height.
    const float lowerLegLength = D("right_lower_leg.proximal", "right_lower_leg.distal", 2);
    const float thighDepth = D("right_upper_leg.front", "right_upper_leg.back", 0);
    const float forearmDepth = D("right_lower_arm.front", "right_lower_arm.back", 0);
    const float forearmBreadth = D("right_lower_arm.right", "right_lower_arm.left", 1);
    const float forearmLength = D("right_lower_arm.proximal", "right_lower_arm.distal", 2);
    const float upperArmDepth = D("right_upper_arm.front", "right_upper_arm.back", 0);
    const float upperArmLength = D("right_upper_arm.proximal", "right_upper_arm.distal", 2);
    // World heights above the sole, for the hip and then the knee; the thigh's centre uses the
    // first and the lower leg's the second.
    const float hipHeight = G("lower_torso.h_point", "right_foot.normal", 1);
    const float kneeHeight = G("right_lower_leg.proximal", "right_foot.normal", 1);
    // Crown to chin, from landmarks and not sites, relative to the h_point. It stays 0 when one of
    // the three is missing.
    float headHeight = 0;
    {
        std::string frame("lower_torso.h_point"), top("head_top"), chin("menton");
        tnSite* s = _getHumanSite_(frame.data());
        tnLandmark* a = _getLandmark_(top.data());
        tnLandmark* b = _getLandmark_(chin.data());
        if (s && a && b)
            headHeight = std::fabs(_distance_(s, a, b)[1]);
    }
    const float headBreadth = D("bottom_head.left", "bottom_head.right", 1);

    // The eyeball's centre is put at the origin of its segment, with no regression.
    skinMasses::setCentre(figure, model::segmentNames[model::EYEBALL], {0, 0});
    skinMasses::setCentre(figure, model::segmentNames[model::LOWER_LEG],
                          model::lowerLegCentre(P("right_lower_leg.back")[0], calfDepth, lowerLegLength,
                                                P("right_lower_leg.proximal")[2], kneeHeight, kneeBreadth));
    skinMasses::setCentre(figure, model::segmentNames[model::THIGH],
                          model::thighCentre(P("right_upper_leg.back")[0], thighDepth,
                                             P("right_upper_leg.proximal")[2], hipHeight, kneeBreadth));
    // The upper arm's position along its length starts at the acromion site, while its length runs
    // from the proximal to the distal site.
    skinMasses::setCentre(figure, model::segmentNames[model::UPPER_ARM],
                          model::upperArmCentre(P("right_upper_arm.back")[0], upperArmDepth,
                                                P("right_upper_arm.acromion")[2], upperArmLength,
                                                m.upperArmCircumference, forearmBreadth));
    skinMasses::setCentre(figure, model::segmentNames[model::FOREARM],
                          model::forearmCentre(P("right_lower_arm.back")[0], forearmDepth,
                                               P("right_lower_arm.proximal")[2], forearmLength,
                                               m.reducedForearmBreadth));

    // Checked before the current centre is read below; without a head or its physics record the
    // other centres, already set, stand.
    tnSegment* head = figure->findSegment("bottom_head");
    if (!head || !head->getPhysical())
        return;
    gVector current;
    head->getCenterOfMass(current);
    // The tragion site is not among the required ones, so a rig may lack it; the right side of the
    // head, which is required, then takes its place.
    tnSite* tragion = site("bottom_head.tragion_right");
    if (!tragion)
        tragion = site("bottom_head.right");
    bool ok = false;
    // Filled by position as well. The three masses are in kilograms, not the grams the segments
    // hold, and the last value is the x of the head's present centre.
    const model::HeadInputs in{P("bottom_head.back")[0], P("bottom_head.top")[2], m.headCircumference, headBreadth,
                               headHeight, w.bottomHead, w.eyeball, w.ear, P("right_eyeball.sight")[0],
                               skinMasses::position(tragion)[0], current[0]};
    // The flag starts false and the centre is applied only if the model sets it, so a result the
    // model rejects never reaches the head.
    const model::Centre c = model::headCentre(in, &ok);
    if (ok)
        skinMasses::setCentre(figure, model::segmentNames[model::HEAD], c);
}

// Sites by full name; a missing one is reported and measures 0.
float tnSmoothSkinAnthroImp::_distanceInGlblCS_(char* siteA, char* siteB, int axis)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    tnSite* a = figure && siteA ? figure->findSite(siteA) : nullptr;
    tnSite* b = figure && siteB ? figure->findSite(siteB) : nullptr;
    // Goes over both sites before returning, so two missing names give two messages.
    for (auto [site, name] : {std::pair<tnSite*, char*>{a, siteA}, {b, siteB}})
        if (!site)
            error("ERROR: smooth-skin scaling: no %s %s\n", "site", name ? name : "");
    // An axis outside 0 to 2 also measures 0, which keeps the index into the vector within its
    // three components.
    if (!a || !b || axis < 0 || axis > 2)
        return 0.0f;
    // Dropping the sign makes the order of the sites irrelevant: a difference of -12.5 is returned
    // as 12.5.
    return std::fabs(_distanceInGlblCS_(a, b)[axis]);
}

// A null site on either end gives a default vector and no message; reporting is left to the
// overload that takes names.
gVector tnSmoothSkinAnthroImp::_distanceInGlblCS_(tnSite* a, tnSite* b)
{
    return a && b ? _globalDistance_(a, b) : gVector();
}

// Leaves out as it was when the segment lacks either site.
void tnSmoothSkinAnthroImp::_getSegmentMidPoint(char* segment, gVector& out)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!figure || !segment)
        return;
    // The segment's name goes between the figure's and the site's: "right_palm" on a figure called
    // "human" leads to "human.right_palm.proximal" and "human.right_palm.distal".
    const std::string prefix = skinMasses::fullName(figure, segment);
    tnSite* proximal = figure->findSite((prefix + ".proximal").c_str());
    tnSite* distal = figure->findSite((prefix + ".distal").c_str());
    if (!proximal || !distal) {
        // Names one site only: the distal one if the proximal was found, otherwise the proximal,
        // even when both are missing.
        const std::string missing = prefix + (proximal ? ".distal" : ".proximal");
        error("ERROR: smooth-skin scaling: no %s %s\n", "site", missing.c_str());
        return;
    }
    const gVector p = skinMasses::position(proximal), d = skinMasses::position(distal);
    // The mean of the two ends per component: (2, 4, 6) and (4, 8, 0) give (3, 6, 3).
    out = gVector((p[0] + d[0]) / 2, (p[1] + d[1]) / 2, (p[2] + d[2]) / 2);
}
