// The earlier torso and pelvis scaler, which the class keeps though nothing calls it: the sites of
// the lower torso and the spine take the new breadths, depths and lengths, the shoulders are set
// apart to the new chest breadth, the torso meshes are reshaped, moved and stretched in one pass
// about the h-point, their landmarks corrected, and the limbs, neck and head carried along.
#include <cmath>
#include <initializer_list>
#include <vector>

#include "tnFigure.h"
#include "tnMeshGeometry.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSkinAnthroTorsoParts.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinEarlierTorso {

enum Joint { HEAD, RIGHT_HIP, LEFT_HIP, BASE, RIGHT_ARM, LEFT_ARM, HPOINT, RIGHT_KNEE, L5, T10, JOINT_COUNT };
const char* const kJointSites[JOINT_COUNT] = {
    "bottom_head.proximal",     "right_upper_leg.proximal", "left_upper_leg.proximal", "lower_torso.proximal",
    "right_upper_arm.proximal", "left_upper_arm.proximal",  "lower_torso.h_point",     "right_upper_leg.distal",
    "l5.distal",                "t10.proximal"};

const char* const kLowerSpine[] = {"l5", "l4", "l3", "l2", "l1", "t12", "t11"};
const char* const kUpperSpine[] = {"t10", "t9", "t8", "t7", "t6", "t5", "t4", "t3", "t2", "t1"};

enum TorsoMesh { THORAX_UPPER, THORAX_NECK, THORAX_ABDOMEN, ABDOMEN_PELVIS, PELVIS_LOWER, TORSO_MESH_COUNT };
const char* const kTorsoMeshes[TORSO_MESH_COUNT] = {"thorax_upper", "thorax_neck", "thorax_abdomen",
                                                    "abdomen_pelvis", "pelvis_lower"};

// Positions at the start, after the pelvis sites and at the end; the origin for a missing site.
struct Joints {
    tnSite* site[JOINT_COUNT] = {};
    gVector start[JOINT_COUNT];
    gVector afterPelvis[JOINT_COUNT];
    gVector end[JOINT_COUNT];

    bool has(Joint j) const { return site[j] != nullptr; }
    bool has(Joint a, Joint b) const { return has(a) && has(b); }
    void read(gVector* at, std::initializer_list<Joint> which)
    {
        for (Joint j : which)
            at[j] = skinTorsoParts::globalPosition(site[j]);
    }
    float span(const gVector* at) const { return std::fabs(at[RIGHT_ARM][0] - at[LEFT_ARM][0]); }
    float heightOverBase(Joint j) const { return start[j][1] - start[BASE][1]; }
};

// Heights in the h-point frame (its y).
struct Levels {
    float buttockNear = 0, waistNear = 0, waistFar = 0, chestNear = 0, chestFar = 0, neckFar = 0;
};

// The depth factor, then the breadth factor, at one end of a graded band.
struct Section {
    float depth, breadth;
};

}  // namespace skinEarlierTorso

// The parts it looks up are held for the one call, in which nothing deletes a part of the human.
struct tnSmoothSkinAnthroImp::EarlierTorsoSteps {
    EarlierTorsoSteps(tnSmoothSkinAnthroImp& scaler, const anthroDimensions& current, const anthroDimensions& target)
        : s(scaler), stature(target.HT), r(skinTorsoParts::torsoRatios(current, target))
    {
    }

    void run()
    {
        using namespace skinEarlierTorso;
        lookUp();
        measureLevels();
        joints.read(joints.start, {HEAD, RIGHT_HIP, LEFT_HIP, BASE, RIGHT_ARM, LEFT_ARM, HPOINT, RIGHT_KNEE, L5, T10});
        copyLandmarks();
        scalePelvisSites();
        joints.read(joints.afterPelvis, {RIGHT_ARM, LEFT_ARM, HPOINT});
        scaleSpineSites();
        widenShoulders();
        scaleCrossSections();
        scalePelvisMesh();
        moveAndStretchTorso();
        correctLandmarks();
        joints.read(joints.end, {RIGHT_HIP, LEFT_HIP, RIGHT_ARM, LEFT_ARM, HEAD});
        carryLegs();
        carryArmsNeckAndHead();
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

    void lookUp()
    {
        for (int j = 0; j < skinEarlierTorso::JOINT_COUNT; ++j)
            joints.site[j] = site(skinEarlierTorso::kJointSites[j]);
        hPoint = joints.site[skinEarlierTorso::HPOINT];
        base = joints.site[skinEarlierTorso::BASE];
        world = tnscene ? tnscene->findSite("world.base") : nullptr;
        for (int m = 0; m < skinEarlierTorso::TORSO_MESH_COUNT; ++m)
            torsoMeshes[m] = mesh(skinEarlierTorso::kTorsoMeshes[m]);
    }

    float extent(bool nearest, const char* a, const char* b, const char* c = nullptr, const char* d = nullptr)
    {
        char* names[4] = {const_cast<char*>(a), const_cast<char*>(b), const_cast<char*>(c), const_cast<char*>(d)};
        return nearest ? s._getNearVal_(hPoint, 1, names[0], names[1], names[2], names[3])
                       : s._getFarVal_(hPoint, 1, names[0], names[1], names[2], names[3]);
    }

    void measureLevels()
    {
        if (!hPoint)
            return;
        const char* const waist[] = {"omphalion", "waist_posterior", "waist_left", "waist_right"};
        const char* const neck[] = {"neck_level_posterior", "infrathyroid", "neck_level_left", "neck_level_right"};
        levels.buttockNear = extent(true, "buttock_level_anterior", "buttock_right");
        levels.waistNear = extent(true, waist[0], waist[1], waist[2], waist[3]);
        levels.waistFar = extent(false, waist[0], waist[1], waist[2], waist[3]);
        levels.chestNear = extent(true, "chest_level_left", "chest_level_right");
        levels.chestFar = extent(false, "chest_level_left", "chest_level_right");
        levels.neckFar = extent(false, neck[0], neck[1], neck[2], neck[3]);
    }

    void copyLandmarks()
    {
        if (!base)
            return;
        gMatrix inverseBase;
        base->getGlobal(inverseBase);
        if (!inverseBase.inverse())
            return;
        for (int m = 0; m < skinEarlierTorso::TORSO_MESH_COUNT; ++m)
            copies[m] = skinTorsoParts::landmarkCopies(torsoMeshes[m], inverseBase);
    }

    void scalePelvisSites()
    {
        tnSegment* lowerTorso = segment("lower_torso");
        s._scaleSites_(lowerTorso, gVector(r.buttAntD, r.buttB, r.pelvisH), false, 0);
        s._scaleSites_(lowerTorso, gVector(r.buttPstD, r.buttB, r.pelvisH), true, 0);
    }

    void spineSites(const char* name, float low, float high, skinEarlierTorso::Section frontStart,
                    skinEarlierTorso::Section backStart, skinEarlierTorso::Section frontEnd,
                    skinEarlierTorso::Section backEnd)
    {
        tnSegment* vertebra = segment(name);
        s._scaleSitesDptBdt_(hPoint, vertebra, 1, 2, 0, frontStart.depth, frontStart.breadth, frontEnd.depth,
                             frontEnd.breadth, low, high, false);
        s._scaleSitesDptBdt_(hPoint, vertebra, 1, 2, 0, backStart.depth, backStart.breadth, backEnd.depth,
                             backEnd.breadth, low, high, true);
    }

    void scaleSpineSites()
    {
        for (const char* name : skinEarlierTorso::kLowerSpine)
            spineSites(name, levels.waistNear, levels.chestFar, {r.waistAntD, r.waistB}, {r.waistPstD, r.waistB},
                       {r.chestAntD, r.chestB}, {r.chestPstD, r.chestB});
        for (const char* name : skinEarlierTorso::kUpperSpine)
            spineSites(name, levels.chestNear, levels.neckFar, {r.chestAntD, r.chestB}, {r.chestPstD, r.chestB},
                       {r.neckD, r.neckB}, {r.neckD, r.neckB});
        for (const char* name : skinEarlierTorso::kLowerSpine)
            s._scaleSites_(segment(name), gVector(1, r.torsoL, 1));
        for (const char* name : skinEarlierTorso::kUpperSpine)
            s._scaleSites_(segment(name), gVector(1, r.torsoL, 1));
    }

    // The goal comes from the starting span, the first span from the one after the pelvis sites.
    void widenShoulders()
    {
        using skinEarlierTorso::LEFT_ARM;
        using skinEarlierTorso::RIGHT_ARM;
        if (!joints.has(LEFT_ARM, RIGHT_ARM))
            return;
        const float goal = std::fabs(r.chestB * joints.span(joints.start));
        skinTorsoParts::widenShoulders({segment("upper_torso"), segment("left_clavicle"), segment("right_clavicle"),
                                        joints.site[LEFT_ARM], joints.site[RIGHT_ARM]},
                                       joints.span(joints.afterPelvis), goal);
    }

    void crossSection(skinEarlierTorso::TorsoMesh m, float low, float high, skinEarlierTorso::Section frontStart,
                      skinEarlierTorso::Section backStart, skinEarlierTorso::Section frontEnd,
                      skinEarlierTorso::Section backEnd)
    {
        s._scaleNodes_(hPoint, torsoMeshes[m], 1, 2, 0, frontStart.depth, frontStart.breadth, frontEnd.depth,
                       frontEnd.breadth, low, high, false);
        s._scaleNodes_(hPoint, torsoMeshes[m], 1, 2, 0, backStart.depth, backStart.breadth, backEnd.depth,
                       backEnd.breadth, low, high, true);
    }

    // A tall body's neck gets shallower: k scales the depth factors of "thorax_neck" alone.
    void scaleCrossSections()
    {
        using namespace skinEarlierTorso;
        const float k = stature < 190 ? 1.0f : 0.85f;
        crossSection(THORAX_NECK, levels.chestNear - 10, levels.neckFar + 10, {k * r.chestAntD, r.chestB},
                     {k * r.chestPstD, r.chestB}, {k * r.neckD, r.neckB}, {k * r.neckD, r.neckB});
        crossSection(THORAX_UPPER, levels.chestNear - 10, levels.neckFar + 10, {r.chestAntD, r.chestB},
                     {r.chestPstD, r.chestB}, {r.neckD, r.neckB}, {r.neckD, r.neckB});
        crossSection(THORAX_ABDOMEN, levels.waistNear - 10, levels.chestFar + 10, {r.waistAntD, r.waistB},
                     {r.waistPstD, r.waistB}, {r.chestAntD, r.chestB}, {r.chestPstD, r.chestB});
        crossSection(ABDOMEN_PELVIS, levels.buttockNear - 10, levels.waistFar + 10, {r.buttAntD, r.buttB},
                     {r.buttPstD, r.buttB}, {r.waistAntD, r.waistB}, {r.waistPstD, r.waistB});
    }

    // The breadth averages BUTT_B with the depth THIGH_INT_D, as the scaler always did.
    void scalePelvisMesh()
    {
        tnMeshGeometry* pelvis = torsoMeshes[skinEarlierTorso::PELVIS_LOWER];
        const double depth = (static_cast<double>(r.buttPstD) + r.buttAntD + r.thighIntD) / 3;
        const double breadth = (static_cast<double>(r.buttB) + r.thighIntD) / 2;
        s._scaleNodes_(base, pelvis, gVector(static_cast<float>(depth), static_cast<float>(breadth), 1));
        s._scaleNodes_(base, pelvis, gVector(1, 1, r.pelvisH));
    }

    void moveAndStretchTorso()
    {
        using namespace skinEarlierTorso;
        if (joints.has(HPOINT)) {
            const gVector d = joints.afterPelvis[HPOINT] - joints.start[HPOINT];
            for (TorsoMesh m : {ABDOMEN_PELVIS, THORAX_ABDOMEN, THORAX_UPPER, THORAX_NECK})
                s._displaceNodes_(world, torsoMeshes[m], d);
        }
        for (TorsoMesh m : {THORAX_UPPER, THORAX_NECK, THORAX_ABDOMEN, ABDOMEN_PELVIS})
            s._scaleNodes_(hPoint, torsoMeshes[m], gVector(1, r.torsoL, 1));
    }

    // Region bounds are starting heights over the pelvis base, as the copies' heights are.
    void correctLandmarks()
    {
        using namespace skinEarlierTorso;
        if (!base)
            return;
        gMatrix global;
        base->getGlobal(global);
        const float t10 = joints.heightOverBase(T10), head = joints.heightOverBase(HEAD);
        const float l5 = joints.heightOverBase(L5), hip = joints.heightOverBase(HPOINT);
        if (joints.has(T10, HEAD)) {
            correct(THORAX_UPPER,
                    {t10, head, {r.chestB, r.neckB}, {r.chestAntD, r.neckD}, {r.chestPstD, r.neckD}, r.torsoL}, global);
            correct(THORAX_NECK,
                    {t10, head + 10, {r.neckB, r.neckB}, {r.neckD, r.neckD}, {r.neckD, r.neckD}, r.torsoL}, global);
        }
        if (joints.has(L5, T10))
            correct(THORAX_ABDOMEN,
                    {l5, t10, {r.waistB, r.chestB}, {r.waistAntD, r.chestAntD}, {r.waistPstD, r.chestPstD}, r.torsoL},
                    global);
        if (joints.has(HPOINT, L5))
            correct(ABDOMEN_PELVIS,
                    {hip, l5, {r.buttB, r.waistB}, {r.buttAntD, r.waistAntD}, {r.buttPstD, r.waistPstD}, r.torsoL},
                    global);
        if (joints.has(HPOINT))
            correct(PELVIS_LOWER,
                    {0, hip, {r.thighIntB, r.buttB}, {r.thighIntD, r.buttAntD}, {r.thighIntD, r.buttPstD}, r.pelvisH},
                    global);
    }

    void correct(skinEarlierTorso::TorsoMesh m, const skinTorsoParts::LandmarkRegion& region, const gMatrix& at)
    {
        skinTorsoParts::correctLandmarks(torsoMeshes[m], copies[m], region, at);
    }

    void carry(const char* name, gVector d)
    {
        tnMeshGeometry* m = mesh(name);
        s._displaceNodes_(world, m, d);
        s._displaceLandmarks_(world, m, d);
    }

    gVector moved(skinEarlierTorso::Joint j) const { return joints.end[j] - joints.start[j]; }

    // The thighs are stretched about the knees for the right hip's rise; the left takes the same.
    void carryLegs()
    {
        using namespace skinEarlierTorso;
        gVector d;
        if (joints.has(RIGHT_HIP)) {
            d = moved(RIGHT_HIP);
            for (const char* name : {"thigh_right", "calf_right", "foot_right"})
                carry(name, d);
        }
        float f = 1;
        if (joints.has(BASE, RIGHT_KNEE)) {
            const float length = joints.start[BASE][1] - joints.start[RIGHT_KNEE][1];
            f = std::fabs(skinTorsoParts::stretch(length - d[1], length));
        }
        stretchThigh("right_upper_leg.distal", "thigh_right", f);
        if (joints.has(LEFT_HIP))
            for (const char* name : {"thigh_left", "calf_left", "foot_left"})
                carry(name, moved(LEFT_HIP));
        stretchThigh("left_upper_leg.distal", "thigh_left", f);
    }

    void stretchThigh(const char* knee, const char* thigh, float factor)
    {
        tnSite* about = site(knee);
        tnMeshGeometry* m = mesh(thigh);
        s._scaleNodes_(about, m, gVector(1, 1, factor));
        s._scaleLandmarks_(about, m, gVector(1, 1, factor));
    }

    void carryArmsNeckAndHead()
    {
        using namespace skinEarlierTorso;
        if (joints.has(LEFT_ARM))
            for (const char* name : {"bicep_left", "forearm_left"})
                carry(name, moved(LEFT_ARM));
        if (joints.has(RIGHT_ARM))
            for (const char* name : {"bicep_right", "forearm_right"})
                carry(name, moved(RIGHT_ARM));
        if (joints.has(HEAD))
            for (const char* name : {"neck", "head"})
                carry(name, moved(HEAD));
    }

    tnSmoothSkinAnthroImp& s;
    const float stature;
    const skinTorsoParts::TorsoRatios r;
    skinEarlierTorso::Joints joints;
    skinEarlierTorso::Levels levels;
    tnSite* hPoint = nullptr;
    tnSite* base = nullptr;
    tnSite* world = nullptr;
    tnMeshGeometry* torsoMeshes[skinEarlierTorso::TORSO_MESH_COUNT] = {};
    std::vector<gMatrix> copies[skinEarlierTorso::TORSO_MESH_COUNT];
};

void tnSmoothSkinAnthroImp::_scaleTorsoAndPelvis_(anthroDimensions current, anthroDimensions target)
{
    EarlierTorsoSteps(*this, current, target).run();
}
