// The torso and pelvis scaler: the trunk's skeleton lengthened, its sites and mesh cross-sections
// given the new breadths and depths, the shoulders set apart to the new chest breadth, the torso
// meshes stretched along the spine to the new joint heights, the limbs, neck and head carried with
// their joints and the torso landmarks corrected; the lower-pelvis corrections and the thorax
// displacement that spares the band already stretched.
#include <cmath>
#include <string>
#include <vector>

#include "tnFigure.h"
#include "tnMeshGeometry.h"
#include "tnScene.h"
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
const char* const kJointSites[JOINT_COUNT] = {
    "lower_torso.proximal",    "lower_torso.h_point",     "l4.proximal",             "t10.proximal",
    "t1.distal",               "neck.proximal",           "left_upper_arm.proximal", "right_upper_arm.proximal",
    "left_upper_leg.proximal", "right_upper_leg.proximal", "right_lower_leg.proximal"};

const char* const kLowerSpine[] = {"l5", "l4", "l3", "l2", "l1", "t12", "t11"};
const char* const kUpperSpine[] = {"t10", "t9", "t8", "t7", "t6", "t5", "t4", "t3", "t2", "t1"};

enum TorsoMesh { THORAX_UPPER, THORAX_NECK, THORAX_ABDOMEN, ABDOMEN_PELVIS, PELVIS_LOWER, TORSO_MESH_COUNT };
const char* const kTorsoMeshes[TORSO_MESH_COUNT] = {"thorax_upper", "thorax_neck", "thorax_abdomen",
                                                    "abdomen_pelvis", "pelvis_lower"};

struct Joints {
    tnSite* site[JOINT_COUNT] = {};
    gVector before[JOINT_COUNT];
    gVector after[JOINT_COUNT];

    bool has(Joint j) const { return site[j] != nullptr; }
    bool has(Joint a, Joint b) const { return has(a) && has(b); }
    void read(gVector* at)
    {
        for (int j = 0; j < JOINT_COUNT; ++j)
            at[j] = globalPosition(site[j]);
    }
    gVector moved(Joint j) const { return after[j] - before[j]; }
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
};

// Heights in the h-point frame (its y).
struct Levels {
    float buttock = 0, waistBottom = 0, waistTop = 0, chest = 0, neck = 0;
};

// A start or end of a graded cross-section: the depth factor, then the breadth factor.
struct Section {
    float depth, breadth;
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

// The parts it looks up are held for the one call, in which nothing deletes a part of the human.
struct tnSmoothSkinAnthroImp::TorsoSteps {
    enum class Variant { plain, female, femaleForMocap };

    TorsoSteps(tnSmoothSkinAnthroImp& scaler, const anthroDimensions& current, const anthroDimensions& target,
               bool withLowerPelvis, Variant variant)
        : s(scaler), current(current), target(target), withLowerPelvis(withLowerPelvis), variant(variant),
          femalePath(scaler.humanType != HUMAN_MALE), r(skinTorsoParts::torsoRatios(current, target))
    {
    }

    void run()
    {
        lookUp();
        measureLevels();
        joints.read(joints.before);
        copyLandmarks();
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
    tnSite* site(const char* name) { return s._getHumanSite_(const_cast<char*>(name)); }
    tnSegment* segment(const char* name)
    {
        tnFigure* figure = s.human ? s.human->getFigure() : nullptr;
        return figure ? figure->findSegment(name) : nullptr;
    }
    tnMeshGeometry* mesh(const char* name)
    {
        return s.smoothSkin ? s.smoothSkin->getMeshGeometry(const_cast<char*>(name)) : nullptr;
    }
    tnMeshGeometry* torsoMesh(skinTorso::TorsoMesh m) { return torsoMeshes[m]; }

    void lookUp()
    {
        for (int j = 0; j < skinTorso::JOINT_COUNT; ++j)
            joints.site[j] = site(skinTorso::kJointSites[j]);
        hPoint = joints.site[skinTorso::HPOINT];
        world = tnscene ? tnscene->findSite("world.base") : nullptr;
        for (int m = 0; m < skinTorso::TORSO_MESH_COUNT; ++m)
            torsoMeshes[m] = mesh(skinTorso::kTorsoMeshes[m]);
    }

    float lowestOf(const char* a, const char* b, const char* c = nullptr, const char* d = nullptr)
    {
        return s._getNearVal_(hPoint, 1, const_cast<char*>(a), const_cast<char*>(b), const_cast<char*>(c),
                              const_cast<char*>(d));
    }
    float highestOf(const char* a, const char* b, const char* c = nullptr, const char* d = nullptr)
    {
        return s._getFarVal_(hPoint, 1, const_cast<char*>(a), const_cast<char*>(b), const_cast<char*>(c),
                             const_cast<char*>(d));
    }

    void measureLevels()
    {
        if (!hPoint)
            return;
        levels.buttock = lowestOf("buttock_level_anterior", "buttock_right");
        levels.waistBottom = lowestOf("omphalion", "waist_posterior", "waist_left", "waist_right");
        levels.waistTop = highestOf("omphalion", "waist_posterior", "waist_left", "waist_right");
        levels.chest = highestOf("chest_level_left", "chest_level_right");
        levels.neck = highestOf("neck_level_posterior", "infrathyroid", "neck_level_left", "neck_level_right");
    }

    // The torso landmarks in the frame of the pelvis base before anything changes.
    void copyLandmarks()
    {
        tnSite* base = joints.site[skinTorso::BASE];
        if (!base)
            return;
        gMatrix inverseBase;
        base->getGlobal(inverseBase);
        if (!inverseBase.inverse())
            return;
        for (int m = 0; m < skinTorso::TORSO_MESH_COUNT; ++m)
            copies[m] = skinTorsoParts::landmarkCopies(torsoMeshes[m], inverseBase);
    }

    void scaleSkeleton()
    {
        skinTorsoParts::scaleSegment(segment("lower_torso"), gVector(1, 1, r.pelvisH));
        for (const char* name : skinTorso::kLowerSpine)
            skinTorsoParts::scaleSegment(segment(name), gVector(1, r.torsoL, 1));
        for (const char* name : skinTorso::kUpperSpine)
            skinTorsoParts::scaleSegment(segment(name), gVector(1, r.torsoL, 1));
    }

    void scalePelvisSites()
    {
        tnSegment* lowerTorso = segment("lower_torso");
        s._scaleSites_(lowerTorso, gVector(r.buttAntD, r.buttB, 1), false, 0);
        s._scaleSites_(lowerTorso, gVector(r.buttPstD, r.buttB, 1), true, 0);
    }

    // A spine segment's sites between two levels, front then back, in the h-point frame.
    void spineSites(const char* name, float low, float high, skinTorso::Section frontStart,
                    skinTorso::Section backStart, skinTorso::Section frontEnd, skinTorso::Section backEnd)
    {
        tnSegment* vertebra = segment(name);
        s._scaleSitesDptBdt_(hPoint, vertebra, 1, 2, 0, frontStart.depth, frontStart.breadth, frontEnd.depth,
                             frontEnd.breadth, low, high, false);
        s._scaleSitesDptBdt_(hPoint, vertebra, 1, 2, 0, backStart.depth, backStart.breadth, backEnd.depth,
                             backEnd.breadth, low, high, true);
    }

    void scaleSpineSites()
    {
        for (const char* name : skinTorso::kLowerSpine)
            spineSites(name, levels.waistBottom, levels.chest, {r.waistAntD, r.waistB}, {r.waistPstD, r.waistB},
                       {r.chestAntD, r.chestB}, {r.chestPstD, r.chestB});
        for (const char* name : skinTorso::kUpperSpine)
            spineSites(name, levels.chest, levels.neck, {r.chestAntD, r.chestB}, {r.chestPstD, r.chestB},
                       {r.neckD, r.neckB}, {r.neckD, r.neckB});
    }

    void widenShoulders()
    {
        if (!joints.has(skinTorso::LEFT_ARM, skinTorso::RIGHT_ARM))
            return;
        const float span =
            std::fabs(joints.before[skinTorso::RIGHT_ARM][0] - joints.before[skinTorso::LEFT_ARM][0]);
        const float goal = std::fabs(r.chestB * span);
        skinTorsoParts::widenShoulders({segment("upper_torso"), segment("left_clavicle"), segment("right_clavicle"),
                                        joints.site[skinTorso::LEFT_ARM], joints.site[skinTorso::RIGHT_ARM]},
                                       span, goal);
    }

    // A torso mesh's cross-sections graded between two levels, front then back, in the h-point frame.
    void crossSection(tnMeshGeometry* m, float low, float high, skinTorso::Section frontStart,
                      skinTorso::Section backStart, skinTorso::Section frontEnd, skinTorso::Section backEnd)
    {
        s._scaleNodes_(hPoint, m, 1, 2, 0, frontStart.depth, frontStart.breadth, frontEnd.depth, frontEnd.breadth,
                       low, high, false);
        s._scaleNodes_(hPoint, m, 1, 2, 0, backStart.depth, backStart.breadth, backEnd.depth, backEnd.breadth, low,
                       high, true);
    }

    void scaleCrossSections()
    {
        crossSection(torsoMesh(skinTorso::THORAX_NECK), levels.chest - 10, levels.neck + 10, {r.chestAntD, r.chestB},
                     {r.chestPstD, r.chestB}, {r.neckD, r.neckB}, {r.neckD, r.neckB});
        if (femalePath)
            femaleCrossSections();
        else
            maleCrossSections();
    }

    void maleCrossSections()
    {
        crossSection(torsoMesh(skinTorso::THORAX_UPPER), levels.chest - 10, levels.neck + 10,
                     {r.chestAntD, r.chestB}, {r.chestPstD, r.chestB}, {r.neckD, r.neckB}, {r.neckD, r.neckB});
        crossSection(torsoMesh(skinTorso::THORAX_ABDOMEN), levels.waistBottom - 10, levels.chest + 10,
                     {r.waistAntD, r.waistB}, {r.waistPstD, r.waistB}, {r.chestAntD, r.chestB},
                     {r.chestPstD, r.chestB});
        crossSection(torsoMesh(skinTorso::ABDOMEN_PELVIS), levels.buttock - 10, levels.waistTop + 10,
                     {r.buttAntD, r.buttB}, {r.buttPstD, r.buttB}, {r.waistAntD, r.waistB},
                     {r.waistPstD, r.waistB});
        if (withLowerPelvis)
            s._betaLowerPelvis_(current, target);
    }

    void femaleCrossSections()
    {
        for (skinTorso::TorsoMesh m : {skinTorso::THORAX_UPPER, skinTorso::THORAX_ABDOMEN}) {
            s._scaleNodes_(hPoint, torsoMesh(m), gVector(r.chestB, 1, r.chestAntD), false, 2);
            s._scaleNodes_(hPoint, torsoMesh(m), gVector(r.chestB, 1, r.chestPstD), true, 2);
        }
        const float frontDepth = static_cast<float>(skinRatio::adjusted(r.buttAntD, 2.5));
        crossSection(torsoMesh(skinTorso::ABDOMEN_PELVIS), levels.buttock, levels.waistTop + 2,
                     {frontDepth, r.buttB}, {r.buttPstD, r.buttB}, {r.chestAntD, r.chestB},
                     {r.chestPstD, r.chestB});
        if (withLowerPelvis && variant != Variant::plain)
            s._betaLowerPelvisFemale_(current, target);
    }

    // Nodes and then landmarks of a mesh displaced by d in world axes.
    void carry(const char* name, gVector d)
    {
        tnMeshGeometry* m = mesh(name);
        s._displaceNodes_(world, m, d);
        s._displaceLandmarks_(world, m, d);
    }

    void displaceNodes(tnMeshGeometry* m, gVector d) { s._displaceNodes_(world, m, d); }

    void stretchLowerPelvis()
    {
        if (!joints.has(skinTorso::HPOINT, skinTorso::BASE))
            return;
        const float rP = joints.stretch(skinTorso::HPOINT, skinTorso::BASE);
        s._scaleNodes_(joints.site[skinTorso::BASE], torsoMesh(skinTorso::PELVIS_LOWER), gVector(1, 1, rP));
    }

    void carryTorso()
    {
        if (!joints.has(skinTorso::HPOINT))
            return;
        const gVector d = joints.moved(skinTorso::HPOINT);
        for (skinTorso::TorsoMesh m :
             {skinTorso::ABDOMEN_PELVIS, skinTorso::THORAX_ABDOMEN, skinTorso::THORAX_UPPER, skinTorso::THORAX_NECK})
            displaceNodes(torsoMesh(m), d);
    }

    // Each leg follows its hip; both thighs take the stretch measured on the right leg.
    void carryLegs()
    {
        gVector d;
        if (joints.has(skinTorso::RIGHT_HIP)) {
            d = joints.moved(skinTorso::RIGHT_HIP);
            for (const char* name : {"thigh_right", "calf_right", "foot_right"})
                carry(name, d);
        }
        float rT = 1;
        if (joints.has(skinTorso::BASE, skinTorso::RIGHT_KNEE)) {
            const float length =
                joints.before[skinTorso::BASE][1] - joints.after[skinTorso::RIGHT_KNEE][1];
            rT = std::fabs(skinTorsoParts::stretch(length - d[1], length));
        }
        stretchThigh("right_upper_leg.distal", "thigh_right", rT);
        if (joints.has(skinTorso::LEFT_HIP)) {
            const gVector left = joints.moved(skinTorso::LEFT_HIP);
            for (const char* name : {"thigh_left", "calf_left", "foot_left"})
                carry(name, left);
        }
        stretchThigh("left_upper_leg.distal", "thigh_left", rT);
    }

    void stretchThigh(const char* knee, const char* thigh, float factor)
    {
        tnSite* about = site(knee);
        tnMeshGeometry* m = mesh(thigh);
        s._scaleNodes_(about, m, gVector(1, 1, factor));
        s._scaleLandmarks_(about, m, gVector(1, 1, factor));
    }

    void stretchAbdomen()
    {
        if (!joints.has(skinTorso::L4, skinTorso::HPOINT))
            return;
        float rA = joints.stretch(skinTorso::L4, skinTorso::HPOINT);
        if (variant == Variant::femaleForMocap)
            rA = static_cast<float>(skinRatio::adjusted(rA, target.HT < 172 ? 1.1 : 1.175));
        s._scaleNodes_(hPoint, torsoMesh(skinTorso::ABDOMEN_PELVIS), gVector(1, rA, 1));
        const gVector up(0, joints.rise(skinTorso::L4, skinTorso::HPOINT), 0);
        for (skinTorso::TorsoMesh m : {skinTorso::THORAX_ABDOMEN, skinTorso::THORAX_UPPER, skinTorso::THORAX_NECK})
            displaceNodes(torsoMesh(m), up);
    }

    void stretchChest()
    {
        if (!joints.has(skinTorso::T10, skinTorso::L4))
            return;
        const float rB = joints.stretch(skinTorso::T10, skinTorso::L4);
        s._scaleNodes_(joints.site[skinTorso::L4], torsoMesh(skinTorso::THORAX_ABDOMEN), gVector(1, rB, 1));
        const gVector up(0, joints.rise(skinTorso::T10, skinTorso::L4), 0);
        for (skinTorso::TorsoMesh m : {skinTorso::THORAX_UPPER, skinTorso::THORAX_NECK})
            displaceNodes(torsoMesh(m), up);
    }

    void stretchThorax()
    {
        if (!joints.has(skinTorso::T1, skinTorso::T10))
            return;
        const float rC = joints.stretch(skinTorso::T1, skinTorso::T10);
        tnSite* t10 = joints.site[skinTorso::T10];
        tnMeshGeometry* thoraxUpper = torsoMesh(skinTorso::THORAX_UPPER);
        if (femalePath)
            s._scaleNodes_(t10, thoraxUpper, gVector(1, rC, 1));
        else
            stretchThoraxBand(t10, thoraxUpper, rC);
        displaceNodes(torsoMesh(skinTorso::THORAX_NECK), gVector(0, joints.rise(skinTorso::T1, skinTorso::T10), 0));
    }

    // The band about t10 stretched; every other node of the mesh shifted with the neck.
    void stretchThoraxBand(tnSite* t10, tnMeshGeometry* thoraxUpper, float rC)
    {
        s._enableScaledNodeCheck_();
        s.scalingSide = tnHuman::RIGHT;
        s._scaleNodes_(t10, thoraxUpper, 1, rC, -1, 2);
        s.scaledNodesLeft.insert(s.scaledNodesRight.begin(), s.scaledNodesRight.end());
        s.scalingSide = tnHuman::LEFT;
        if (joints.has(skinTorso::NECK))
            s._displaceThoraxNodes_(t10, thoraxUpper, gVector(0, joints.rise(skinTorso::NECK, skinTorso::T10), 0));
        s._disableScaledNodeCheck_();
    }

    // Region bounds are heights over the pelvis base, as the copies' heights are.
    void correctLandmarks()
    {
        using skinTorso::BASE;
        using skinTorso::HPOINT;
        using skinTorso::L4;
        using skinTorso::NECK;
        using skinTorso::T10;
        tnSite* base = joints.site[BASE];
        if (!base)
            return;
        gMatrix global;
        base->getGlobal(global);
        const float t10 = joints.heightOverBase(T10), neck = joints.heightOverBase(NECK);
        const float l4 = joints.heightOverBase(L4), hip = joints.heightOverBase(HPOINT);
        if (joints.has(T10, NECK)) {
            correct(skinTorso::THORAX_UPPER,
                    {t10, neck, {r.chestB, r.neckB}, {r.chestAntD, r.neckD}, {r.chestPstD, r.neckD}, r.torsoL}, global);
            correct(skinTorso::THORAX_NECK,
                    {t10, neck + 10, {r.neckB, r.neckB}, {r.neckD, r.neckD}, {r.neckD, r.neckD}, r.torsoL}, global);
        }
        if (joints.has(L4, T10))
            correct(skinTorso::THORAX_ABDOMEN,
                    {l4, t10, {r.waistB, r.chestB}, {r.waistAntD, r.chestAntD}, {r.waistPstD, r.chestPstD}, r.torsoL},
                    global);
        if (joints.has(HPOINT, L4))
            correct(skinTorso::ABDOMEN_PELVIS,
                    {hip, l4, {r.buttB, r.waistB}, {r.buttAntD, r.waistAntD}, {r.buttPstD, r.waistPstD}, r.torsoL},
                    global);
        if (joints.has(HPOINT))
            correct(skinTorso::PELVIS_LOWER,
                    {0, hip, {r.thighIntB, r.buttB}, {r.thighIntD, r.buttAntD}, {r.thighIntD, r.buttPstD}, r.pelvisH},
                    global);
    }

    void correct(skinTorso::TorsoMesh m, const skinTorsoParts::LandmarkRegion& region, const gMatrix& base)
    {
        skinTorsoParts::correctLandmarks(torsoMeshes[m], copies[m], region, base);
    }

    void carryArmsNeckAndHead()
    {
        if (joints.has(skinTorso::LEFT_ARM))
            for (const char* name : {"bicep_left", "forearm_left"})
                carry(name, joints.moved(skinTorso::LEFT_ARM));
        if (joints.has(skinTorso::RIGHT_ARM))
            for (const char* name : {"bicep_right", "forearm_right"})
                carry(name, joints.moved(skinTorso::RIGHT_ARM));
        if (joints.has(skinTorso::NECK))
            for (const char* name : {"neck", "head"})
                carry(name, joints.moved(skinTorso::NECK));
    }

    tnSmoothSkinAnthroImp& s;
    const anthroDimensions current;
    const anthroDimensions target;
    const bool withLowerPelvis;
    const Variant variant;
    // The path of the cross-sections and of the thorax stretch goes by the human, not the variant.
    const bool femalePath;
    const skinTorsoParts::TorsoRatios r;
    skinTorso::Joints joints;
    skinTorso::Levels levels;
    tnSite* hPoint = nullptr;
    tnSite* world = nullptr;
    tnMeshGeometry* torsoMeshes[skinTorso::TORSO_MESH_COUNT] = {};
    std::vector<gMatrix> copies[skinTorso::TORSO_MESH_COUNT];
};

void tnSmoothSkinAnthroImp::_betaTorsoAndPelvis_(anthroDimensions current, anthroDimensions target,
                                                 bool withLowerPelvis)
{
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
    const float band = pelvisBandNear - pelvisBandFar;
    const float sA = skinTorso::slope(kneeD - buttAntD, band);
    const float sP = skinTorso::slope(kneeD - buttPstD, band);
    const float sB = skinTorso::slope(kneeB - buttB, band);
    const skinTorso::PelvisFactors f = skinTorso::lowerPelvisFactors(anthroDatabase, humanType, target.HT, target.WT);
    for (int i = 0; i < mesh->getNumNodes(); ++i) {
        gVector stored;
        mesh->getNodeCoords(i, stored);
        gVector p = frame.toSite(stored);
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
        if (scaledNodeCheck && _isNodeScaled_(i))
            continue;
        gVector stored;
        mesh->getNodeCoords(i, stored);
        gVector p = frame.toSite(stored);
        for (int k = 0; k < 3; ++k)
            p[k] += offset[k];
        frame.write(mesh, i, p);
    }
}
