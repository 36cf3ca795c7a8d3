// The torso and pelvis scaler: the trunk's skeleton lengthened, its sites and mesh cross-sections
// given the new breadths and depths, the shoulders set apart to the new chest breadth, the torso
// meshes stretched along the spine to the new joint heights, the limbs, neck and head carried with
// their joints and the torso landmarks corrected; the lower-pelvis corrections and the thorax
// displacement that spares the band already stretched.
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tnFigure.h"
#include "tnMeshGeometry.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSkinAnthroRatio.h"
#include "tnSkinAnthroTorsoParts.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinTorso {

using skinTorsoParts::globalPosition;

// The joint sites whose positions the steps compare before and after the skeleton changes.
enum Joint { BASE, HPOINT, L4, T10, T1, NECK, LEFT_ARM, RIGHT_ARM, LEFT_HIP, RIGHT_HIP, RIGHT_KNEE, JOINT_COUNT };
// Entries follow the order of Joint, which serves as their index. A name inserted in one list must
// go to the same place in the other, or the steps would measure the wrong joints.
const char* const kJointSites[JOINT_COUNT] = {
    "lower_torso.proximal",    "lower_torso.h_point",     "l4.proximal",             "t10.proximal",
    "t1.distal",               "neck.proximal",           "left_upper_arm.proximal", "right_upper_arm.proximal",
    "left_upper_leg.proximal", "right_upper_leg.proximal", "right_lower_leg.proximal"};

// Holds the joint sites with two snapshots of their global positions, taken on either side of the
// skeleton changes. The differences between the snapshots drive the mesh steps, so both reads must
// keep their places in run(). Index 1 of a position is height and index 0 runs across the body.
struct Joints {
    tnSite* site[JOINT_COUNT] = {};
    gVector before[JOINT_COUNT];
    gVector after[JOINT_COUNT];

    // A missing site still fills its slot in both snapshots with whatever globalPosition gives for
    // null, so a step must ask here before it uses a difference.
    bool has(Joint j) const { return site[j] != nullptr; }
    bool has(Joint a, Joint b) const { return has(a) && has(b); }
    void read(gVector* at)
    {
        for (int j = 0; j < JOINT_COUNT; ++j)
            at[j] = globalPosition(site[j]);
    }
    gVector moved(Joint j) const { return after[j] - before[j]; }
    std::optional<gVector> movedIfThere(Joint j) const
    {
        return has(j) ? std::optional<gVector>(moved(j)) : std::nullopt;
    }
    // The change of the height of hi over lo.
    float rise(Joint hi, Joint lo) const
    {
        return (after[hi][1] - after[lo][1]) - (before[hi][1] - before[lo][1]);
    }
    // The height of hi over lo after the change over the one before.
    float stretch(Joint hi, Joint lo) const
    {
        return skinTorsoParts::stretch(after[hi][1] - after[lo][1], before[hi][1] - before[lo][1]);
    }
    // A height before the change, in the frame of the pelvis base.
    float heightOverBase(Joint j) const { return before[j][1] - before[BASE][1]; }
    std::optional<float> heightOverBaseIfThere(Joint j) const
    {
        return has(j) ? std::optional<float>(heightOverBase(j)) : std::nullopt;
    }
};

// Heights in the h-point frame (its y).
struct Levels {
    // Measured once, before the skeleton changes, and reused to grade both the sites and the
    // meshes. All stay 0 when there is no h-point.
    float buttock = 0, waistBottom = 0, waistTop = 0, chest = 0, neck = 0;
};

// The lower-pelvis correction factors of breadth, back depth and front depth.
struct PelvisFactors {
    float breadth, back, front;
};

PelvisFactors lowerPelvisFactors(const std::string& database, tnAnthroScale::HUMAN_TYPE type, float stature,
                                 float weight)
{
    if (type != tnAnthroScale::HUMAN_MALE)
        return {1, 1, 1};
    // Weight 55 is the pivot: there the base factors apply unchanged, while a heavier body gets
    // smaller factors and a lighter one larger ones.
    const double w = static_cast<double>(weight) - 55;
    auto factors = [w](double breadth, double back, double front) {
        return PelvisFactors{static_cast<float>(breadth - 0.00325 * w), static_cast<float>(back - 0.00325 * w),
                             static_cast<float>(front - 0.00325 * w)};
    };
    if (database == "ANSUR")
        return factors(0.91, 0.91, 0.825);
    if (stature > 185)
        return factors(0.965, 0.975, 0.885);
    if (stature < 185)
        return factors(0.875, 0.9, 0.8);
    return {1, 1, 1};
}

// A slope over a band of length 0 is 0.
float slope(float rise, float length)
{
    const float s = length != 0 ? rise / length : 0.0f;
    return std::isfinite(s) ? s : 0.0f;
}

}  // namespace skinTorso

// Carries out one scaling as a sequence of steps that share joints, levels and the landmark
// copies. After the skeleton and the cross-sections, the meshes are treated from the pelvis
// upward: a mesh is first moved to the new place of its lower joint, then stretched about that
// joint, and the meshes above rise by the same gain.
struct tnSmoothSkinAnthroImp::TorsoSteps : TorsoStepsCommon {
    // Selects three things: _fixShoulders_ runs only for plain, the female lower-pelvis correction
    // only for the other two, and the adjusted abdomen stretch only for femaleForMocap.
    enum class Variant { plain, female, femaleForMocap };

    TorsoSteps(tnSmoothSkinAnthroImp& scaler, const anthroDimensions& current, const anthroDimensions& target,
               bool withLowerPelvis, Variant variant)
        : TorsoStepsCommon(scaler, current, target), current(current), target(target),
          withLowerPelvis(withLowerPelvis), variant(variant), femalePath(scaler.humanType != HUMAN_MALE)
    {
    }

    // The order matters. Levels, the first snapshot and the landmark copies must be taken while
    // the skeleton is still unscaled; the second snapshot must follow widenShoulders, or the arms
    // would be carried without the shoulder change.
    void run()
    {
        lookUp();
        measureLevels();
        joints.read(joints.before);
        copyLandmarks(joints.site[skinTorso::BASE]);
        scaleSkeleton();
        scalePelvisSites();
        scaleSpineSites();
        widenShoulders();
        joints.read(joints.after);
        scaleCrossSections();
        stretchLowerPelvis();
        carryTorso();
        carryLegs();
        stretchAbdomen();
        stretchChest();
        stretchThorax();
        correctLandmarks();
        carryArmsNeckAndHead();
        if (variant == Variant::plain)
            s._fixShoulders_(current, target);
    }

private:
    using TorsoMesh = skinTorsoParts::TorsoMesh;

    tnMeshGeometry* torsoMesh(TorsoMesh m) { return torsoMeshes[m]; }

    void lookUp()
    {
        for (int j = 0; j < skinTorso::JOINT_COUNT; ++j)
            joints.site[j] = site(skinTorso::kJointSites[j]);
        hPoint = joints.site[skinTorso::HPOINT];
        lookUpWorldAndMeshes();
    }

    void measureLevels()
    {
        if (!hPoint)
            return;
        levels.buttock = lowestOf("buttock_level_anterior", "buttock_right");
        // The waist gets two levels because its landmarks need not lie at one height: the lower
        // one bounds the region above, the higher one the region below, so the two regions overlap
        // at the waist.
        levels.waistBottom = lowestOf("omphalion", "waist_posterior", "waist_left", "waist_right");
        levels.waistTop = highestOf("omphalion", "waist_posterior", "waist_left", "waist_right");
        levels.chest = highestOf("chest_level_left", "chest_level_right");
        levels.neck = highestOf("neck_level_posterior", "infrathyroid", "neck_level_left", "neck_level_right");
    }

    void scaleSkeleton()
    {
        // The lower torso has its height on z and the vertebrae on y, hence the different slots.
        // Breadth and depth stay 1 here because the sites take them in the next two steps.
        skinTorsoParts::scaleSegment(segment("lower_torso"), gVector(1, 1, r.pelvisH));
        for (const char* name : skinTorsoParts::kLowerSpine)
            skinTorsoParts::scaleSegment(segment(name), gVector(1, r.torsoL, 1));
        for (const char* name : skinTorsoParts::kUpperSpine)
            skinTorsoParts::scaleSegment(segment(name), gVector(1, r.torsoL, 1));
    }

    void scalePelvisSites()
    {
        tnSegment* lowerTorso = segment("lower_torso");
        // In this segment's frame x is depth, y breadth and z height. The flag picks front (false)
        // or back (true), so that each half takes its own depth ratio with a shared breadth ratio.
        s._scaleSites_(lowerTorso, gVector(r.buttAntD, r.buttB, 1), false, 0);
        s._scaleSites_(lowerTorso, gVector(r.buttPstD, r.buttB, 1), true, 0);
    }

    void scaleSpineSites()
    {
        // The ratios run from waist to chest here and from chest to neck on the upper spine. Both
        // use the chest ratios at levels.chest, so the sites show no jump where the two runs meet.
        for (const char* name : skinTorsoParts::kLowerSpine)
            spineSites(name, levels.waistBottom, levels.chest, {r.waistAntD, r.waistB}, {r.waistPstD, r.waistB},
                       {r.chestAntD, r.chestB}, {r.chestPstD, r.chestB});
        for (const char* name : skinTorsoParts::kUpperSpine)
            spineSites(name, levels.chest, levels.neck, {r.chestAntD, r.chestB}, {r.chestPstD, r.chestB},
                       {r.neckD, r.neckB}, {r.neckD, r.neckB});
    }

    void widenShoulders()
    {
        if (!joints.has(skinTorso::LEFT_ARM, skinTorso::RIGHT_ARM))
            return;
        // The span comes from the first snapshot, so the goal is the original breadth times the
        // chest ratio: arms at -18 and 18 with r.chestB = 1.1 give span 36 and goal 39.6. With a
        // ratio of 1 no segment is scaled.
        const float span =
            std::fabs(joints.before[skinTorso::RIGHT_ARM][0] - joints.before[skinTorso::LEFT_ARM][0]);
        const float goal = std::fabs(r.chestB * span);
        skinTorsoParts::widenShoulders({segment("upper_torso"), segment("left_clavicle"), segment("right_clavicle"),
                                        joints.site[skinTorso::LEFT_ARM], joints.site[skinTorso::RIGHT_ARM]},
                                       span, goal);
    }

    void scaleCrossSections()
    {
        // Sections are given as {depth, breadth}: front and back at the low end, then front and
        // back at the high end. The window runs 10 beyond each level, for example 30 to 70 for a
        // chest at 40 and a neck at 60.
        crossSection(skinTorsoParts::THORAX_NECK, levels.chest - 10, levels.neck + 10, {r.chestAntD, r.chestB},
                     {r.chestPstD, r.chestB}, {r.neckD, r.neckB}, {r.neckD, r.neckB});
        if (femalePath)
            femaleCrossSections();
        else
            maleCrossSections();
    }

    void maleCrossSections()
    {
        crossSection(skinTorsoParts::THORAX_UPPER, levels.chest - 10, levels.neck + 10,
                     {r.chestAntD, r.chestB}, {r.chestPstD, r.chestB}, {r.neckD, r.neckB}, {r.neckD, r.neckB});
        crossSection(skinTorsoParts::THORAX_ABDOMEN, levels.waistBottom - 10, levels.chest + 10,
                     {r.waistAntD, r.waistB}, {r.waistPstD, r.waistB}, {r.chestAntD, r.chestB},
                     {r.chestPstD, r.chestB});
        crossSection(skinTorsoParts::ABDOMEN_PELVIS, levels.buttock - 10, levels.waistTop + 10,
                     {r.buttAntD, r.buttB}, {r.buttPstD, r.buttB}, {r.waistAntD, r.waistB},
                     {r.waistPstD, r.waistB});
        if (withLowerPelvis)
            s._betaLowerPelvis_(current, target);
    }

    void femaleCrossSections()
    {
        for (skinTorsoParts::TorsoMesh m : {skinTorsoParts::THORAX_UPPER, skinTorsoParts::THORAX_ABDOMEN}) {
            s._scaleNodes_(hPoint, torsoMesh(m), gVector(r.chestB, 1, r.chestAntD), false, 2);
            s._scaleNodes_(hPoint, torsoMesh(m), gVector(r.chestB, 1, r.chestPstD), true, 2);
        }
        const float frontDepth = static_cast<float>(skinRatio::adjusted(r.buttAntD, 2.5));
        // Ends on the chest ratios, not the waist ones, because the mesh above was scaled by the
        // chest ratios throughout; waist ratios here would leave a step at the seam.
        crossSection(skinTorsoParts::ABDOMEN_PELVIS, levels.buttock, levels.waistTop + 2,
                     {frontDepth, r.buttB}, {r.buttPstD, r.buttB}, {r.chestAntD, r.chestB},
                     {r.chestPstD, r.chestB});
        if (withLowerPelvis && variant != Variant::plain)
            s._betaLowerPelvisFemale_(current, target);
    }

    void stretchLowerPelvis()
    {
        if (!joints.has(skinTorso::HPOINT, skinTorso::BASE))
            return;
        const float rP = joints.stretch(skinTorso::HPOINT, skinTorso::BASE);
        s._scaleNodes_(joints.site[skinTorso::BASE], torsoMesh(skinTorsoParts::PELVIS_LOWER), gVector(1, 1, rP));
    }

    void carryTorso()
    {
        if (!joints.has(skinTorso::HPOINT))
            return;
        // The full move is used, not just its height, so these meshes follow the h-point in all
        // three directions. Later steps add only the height gained between two joints, so the
        // total lift of a mesh equals the lift of the joint at its foot.
        const gVector d = joints.moved(skinTorso::HPOINT);
        for (TorsoMesh m : {skinTorsoParts::ABDOMEN_PELVIS, skinTorsoParts::THORAX_ABDOMEN,
                            skinTorsoParts::THORAX_UPPER, skinTorsoParts::THORAX_NECK})
            displaceNodes(m, d);
    }

    // Both thighs take the stretch measured on the right leg, from the base before the change to
    // the knee after it.
    void carryLegs()
    {
        std::optional<float> length;
        if (joints.has(skinTorso::BASE, skinTorso::RIGHT_KNEE))
            length = joints.before[skinTorso::BASE][1] - joints.after[skinTorso::RIGHT_KNEE][1];
        TorsoStepsCommon::carryLegs(joints.movedIfThere(skinTorso::RIGHT_HIP),
                                    joints.movedIfThere(skinTorso::LEFT_HIP), length);
    }

    void stretchAbdomen()
    {
        if (!joints.has(skinTorso::L4, skinTorso::HPOINT))
            return;
        float rA = joints.stretch(skinTorso::L4, skinTorso::HPOINT);
        // Only the abdomen's own stretch is adjusted; the meshes above still rise by the gain of
        // the joints. A target height of 171 takes 1.1, while 172 and over takes 1.175.
        if (variant == Variant::femaleForMocap)
            rA = static_cast<float>(skinRatio::adjusted(rA, target.HT < 172 ? 1.1 : 1.175));
        s._scaleNodes_(hPoint, torsoMesh(skinTorsoParts::ABDOMEN_PELVIS), gVector(1, rA, 1));
        // With l4 at 10 over the h-point before and 11 after, the measured stretch is 1.1 and the
        // meshes above go up by 1, ready for the stretch about l4 that comes next.
        const gVector up(0, joints.rise(skinTorso::L4, skinTorso::HPOINT), 0);
        for (TorsoMesh m : {skinTorsoParts::THORAX_ABDOMEN, skinTorsoParts::THORAX_UPPER, skinTorsoParts::THORAX_NECK})
            displaceNodes(m, up);
    }

    void stretchChest()
    {
        if (!joints.has(skinTorso::T10, skinTorso::L4))
            return;
        const float rB = joints.stretch(skinTorso::T10, skinTorso::L4);
        s._scaleNodes_(joints.site[skinTorso::L4], torsoMesh(skinTorsoParts::THORAX_ABDOMEN), gVector(1, rB, 1));
        const gVector up(0, joints.rise(skinTorso::T10, skinTorso::L4), 0);
        for (skinTorsoParts::TorsoMesh m : {skinTorsoParts::THORAX_UPPER, skinTorsoParts::THORAX_NECK})
            displaceNodes(m, up);
    }

    void stretchThorax()
    {
        if (!joints.has(skinTorso::T1, skinTorso::T10))
            return;
        const float rC = joints.stretch(skinTorso::T1, skinTorso::T10);
        tnSite* t10 = joints.site[skinTorso::T10];
        tnMeshGeometry* thoraxUpper = torsoMesh(skinTorsoParts::THORAX_UPPER);
        if (femalePath)
            s._scaleNodes_(t10, thoraxUpper, gVector(1, rC, 1));
        else
            stretchThoraxBand(t10, thoraxUpper, rC);
        displaceNodes(skinTorsoParts::THORAX_NECK, gVector(0, joints.rise(skinTorso::T1, skinTorso::T10), 0));
    }

    // The band about t10 stretched; every other node of the mesh shifted with the neck.
    void stretchThoraxBand(tnSite* t10, tnMeshGeometry* thoraxUpper, float rC)
    {
        // The register must be on while the stretch runs, as it records which nodes were scaled,
        // and off again afterwards so that later scaling does not skip nodes because of it.
        s._enableScaledNodeCheck_();
        s.scalingSide = tnHuman::RIGHT;
        s._scaleNodes_(t10, thoraxUpper, 1, rC, -1, 2);
        // The displacement runs with the side set to LEFT and consults that side's register, so
        // the nodes recorded on the right are copied over first. Without this the band would be
        // stretched and then shifted as well.
        s.scaledNodesLeft.insert(s.scaledNodesRight.begin(), s.scaledNodesRight.end());
        s.scalingSide = tnHuman::LEFT;
        if (joints.has(skinTorso::NECK))
            s._displaceThoraxNodes_(t10, thoraxUpper, gVector(0, joints.rise(skinTorso::NECK, skinTorso::T10), 0));
        s._disableScaledNodeCheck_();
    }

    // Region bounds are heights over the pelvis base, as the copies' heights are; the waist is l4's
    // and the top the neck's.
    void correctLandmarks()
    {
        // Heights from the first snapshot are used because the copies date from the same state;
        // heights taken after the scaling would put landmarks in the wrong region.
        TorsoStepsCommon::correctLandmarks(
            joints.site[skinTorso::BASE],
            {joints.heightOverBaseIfThere(skinTorso::HPOINT), joints.heightOverBaseIfThere(skinTorso::L4),
             joints.heightOverBaseIfThere(skinTorso::T10), joints.heightOverBaseIfThere(skinTorso::NECK)});
    }

    void carryArmsNeckAndHead()
    {
        TorsoStepsCommon::carryArmsNeckAndHead(joints.movedIfThere(skinTorso::LEFT_ARM),
                                               joints.movedIfThere(skinTorso::RIGHT_ARM),
                                               joints.movedIfThere(skinTorso::NECK));
    }

    const anthroDimensions current;
    const anthroDimensions target;
    const bool withLowerPelvis;
    const Variant variant;
    // The path of the cross-sections and of the thorax stretch goes by the human, not the variant.
    const bool femalePath;
    skinTorso::Joints joints;
    skinTorso::Levels levels;
};

void tnSmoothSkinAnthroImp::_betaTorsoAndPelvis_(anthroDimensions current, anthroDimensions target,
                                                 bool withLowerPelvis)
{
    // Even here a non-male human gets the female cross-sections, since that choice depends on
    // humanType; its lower pelvis is then left uncorrected.
    TorsoSteps(*this, current, target, withLowerPelvis, TorsoSteps::Variant::plain).run();
}

void tnSmoothSkinAnthroImp::_betaTorsoAndPelvisFemale_(anthroDimensions current, anthroDimensions target,
                                                       bool withLowerPelvis)
{
    TorsoSteps(*this, current, target, withLowerPelvis, TorsoSteps::Variant::female).run();
}

void tnSmoothSkinAnthroImp::_betaTorsoAndPelvisFemaleForMocap_(anthroDimensions current, anthroDimensions target,
                                                               bool withLowerPelvis)
{
    TorsoSteps(*this, current, target, withLowerPelvis, TorsoSteps::Variant::femaleForMocap).run();
}

// The depth and breadth of "pelvis_lower" graded from the buttock ratios at |y| = pelvisBandFar
// to the knee ratios at pelvisBandNear, times the correction factors.
void tnSmoothSkinAnthroImp::_betaLowerPelvis_(anthroDimensions current, anthroDimensions target)
{
    tnSite* hPoint = _getHumanSite_(const_cast<char*>("lower_torso.h_point"));
    tnMeshGeometry* mesh = smoothSkin ? smoothSkin->getMeshGeometry(const_cast<char*>("pelvis_lower")) : nullptr;
    skinTorsoParts::NodeFrame frame;
    if (!hPoint || !mesh || !frame.set(hPoint, human ? human->getFigure() : mesh->getFigure(), "_betaLowerPelvis_"))
        return;
    using skinRatio::ratio;
    const float buttAntD = ratio(target.BUTT_ANT_D, current.BUTT_ANT_D);
    const float buttPstD = ratio(target.BUTT_PST_D, current.BUTT_PST_D);
    const float buttB = ratio(target.BUTT_B, current.BUTT_B);
    const float kneeD = ratio(target.KNEE_D, current.KNEE_D);
    const float kneeB = ratio(target.KNEE_B, current.KNEE_B);
    // t is 0 at pelvisBandFar and equals band at pelvisBandNear, so the line gives the buttock
    // ratio at one end and the knee ratio at the other. With breadth ratios 1.1 and 1.0 a node
    // halfway gets 1.05, and a correction factor of 0.845 makes that about 0.887.
    const float band = pelvisBandNear - pelvisBandFar;
    const float sA = skinTorso::slope(kneeD - buttAntD, band);
    const float sP = skinTorso::slope(kneeD - buttPstD, band);
    const float sB = skinTorso::slope(kneeB - buttB, band);
    const skinTorso::PelvisFactors f = skinTorso::lowerPelvisFactors(anthroDatabase, humanType, target.HT, target.WT);
    for (int i = 0; i < mesh->getNumNodes(); ++i) {
        gVector stored;
        mesh->getNodeCoords(i, stored);
        gVector p = frame.toSite(stored);
        // t is not limited to the band: a node beyond either end follows the same line further.
        // The height p[1] is read but not changed.
        const float t = std::fabs(p[1]) - pelvisBandFar;
        if (p[2] > 0)
            p[2] *= (buttAntD + sA * t) * f.front;
        else
            p[2] *= (buttPstD + sP * t) * f.back;
        p[0] *= (buttB + sB * t) * f.breadth;
        frame.write(mesh, i, p);
    }
}

void tnSmoothSkinAnthroImp::_betaLowerPelvisFemale_(anthroDimensions, anthroDimensions)
{
    const float depth = anthroDatabase == "ANSUR" ? 1.1f : 1.05f;
    tnMeshGeometry* mesh = smoothSkin ? smoothSkin->getMeshGeometry(const_cast<char*>("pelvis_lower")) : nullptr;
    _scaleNodes_(_getHumanSite_(const_cast<char*>("lower_torso.h_point")), mesh, gVector(1, 1, depth), true, 2);
}

void tnSmoothSkinAnthroImp::_betaLowerPelvisFemaleForMocap_(anthroDimensions current, anthroDimensions target)
{
    _betaLowerPelvisFemale_(current, target);
}

// _displaceNodes_ that passes over the nodes the register holds for the current side, and records
// nothing.
void tnSmoothSkinAnthroImp::_displaceThoraxNodes_(tnSite* refSite, tnMeshGeometry* mesh, gVector offset)
{
    skinTorsoParts::NodeFrame frame;
    if (!refSite || !mesh ||
        !frame.set(refSite, human ? human->getFigure() : mesh->getFigure(), "_displaceThoraxNodes_"))
        return;
    for (int i = 0; i < mesh->getNumNodes(); ++i) {
        // The register holds plain node indices, so it must come from scaling this same mesh. With
        // the check off, every node is moved.
        if (scaledNodeCheck && _isNodeScaled_(i))
            continue;
        gVector stored;
        mesh->getNodeCoords(i, stored);
        gVector p = frame.toSite(stored);
        // The offset is added along the axes of refSite, not of the world, so the caller must give
        // it in that frame.
        for (int k = 0; k < 3; ++k)
            p[k] += offset[k];
        frame.write(mesh, i, p);
    }
}
