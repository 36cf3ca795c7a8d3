// The earlier torso and pelvis scaler, which the class keeps though nothing calls it: the sites of
// the lower torso and the spine take the new breadths, depths and lengths, the shoulders are set
// apart to the new chest breadth, the torso meshes are reshaped, moved and stretched in one pass
// about the h-point, their landmarks corrected, and the limbs, neck and head carried along.
#include <cmath>
#include <initializer_list>
#include <optional>

#include "tnFigure.h"
#include "tnMeshGeometry.h"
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
    std::optional<float> heightOverBaseIfThere(Joint j) const
    {
        return has(j) ? std::optional<float>(heightOverBase(j)) : std::nullopt;
    }
    // From the start to the end.
    std::optional<gVector> movedIfThere(Joint j) const
    {
        return has(j) ? std::optional<gVector>(end[j] - start[j]) : std::nullopt;
    }
};

// Heights in the h-point frame (its y).
struct Levels {
    float buttockNear = 0, waistNear = 0, waistFar = 0, chestNear = 0, chestFar = 0, neckFar = 0;
};

}  // namespace skinEarlierTorso

struct tnSmoothSkinAnthroImp::EarlierTorsoSteps : TorsoStepsCommon {
    EarlierTorsoSteps(tnSmoothSkinAnthroImp& scaler, const anthroDimensions& current, const anthroDimensions& target)
        : TorsoStepsCommon(scaler, current, target), stature(target.HT)
    {
    }

    void run()
    {
        using namespace skinEarlierTorso;
        lookUp();
        measureLevels();
        joints.read(joints.start, {HEAD, RIGHT_HIP, LEFT_HIP, BASE, RIGHT_ARM, LEFT_ARM, HPOINT, RIGHT_KNEE, L5, T10});
        copyLandmarks(base);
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
    void lookUp()
    {
        for (int j = 0; j < skinEarlierTorso::JOINT_COUNT; ++j)
            joints.site[j] = site(skinEarlierTorso::kJointSites[j]);
        hPoint = joints.site[skinEarlierTorso::HPOINT];
        base = joints.site[skinEarlierTorso::BASE];
        lookUpWorldAndMeshes();
    }

    void measureLevels()
    {
        if (!hPoint)
            return;
        const char* const waist[] = {"omphalion", "waist_posterior", "waist_left", "waist_right"};
        const char* const neck[] = {"neck_level_posterior", "infrathyroid", "neck_level_left", "neck_level_right"};
        levels.buttockNear = lowestOf("buttock_level_anterior", "buttock_right");
        levels.waistNear = lowestOf(waist[0], waist[1], waist[2], waist[3]);
        levels.waistFar = highestOf(waist[0], waist[1], waist[2], waist[3]);
        levels.chestNear = lowestOf("chest_level_left", "chest_level_right");
        levels.chestFar = highestOf("chest_level_left", "chest_level_right");
        levels.neckFar = highestOf(neck[0], neck[1], neck[2], neck[3]);
    }

    void scalePelvisSites()
    {
        tnSegment* lowerTorso = segment("lower_torso");
        s._scaleSites_(lowerTorso, gVector(r.buttAntD, r.buttB, r.pelvisH), false, 0);
        s._scaleSites_(lowerTorso, gVector(r.buttPstD, r.buttB, r.pelvisH), true, 0);
    }

    void scaleSpineSites()
    {
        for (const char* name : skinTorsoParts::kLowerSpine)
            spineSites(name, levels.waistNear, levels.chestFar, {r.waistAntD, r.waistB}, {r.waistPstD, r.waistB},
                       {r.chestAntD, r.chestB}, {r.chestPstD, r.chestB});
        for (const char* name : skinTorsoParts::kUpperSpine)
            spineSites(name, levels.chestNear, levels.neckFar, {r.chestAntD, r.chestB}, {r.chestPstD, r.chestB},
                       {r.neckD, r.neckB}, {r.neckD, r.neckB});
        for (const char* name : skinTorsoParts::kLowerSpine)
            s._scaleSites_(segment(name), gVector(1, r.torsoL, 1));
        for (const char* name : skinTorsoParts::kUpperSpine)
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

    // A tall body's neck gets shallower: k scales the depth factors of "thorax_neck" alone.
    void scaleCrossSections()
    {
        using namespace skinTorsoParts;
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
        tnMeshGeometry* pelvis = torsoMeshes[skinTorsoParts::PELVIS_LOWER];
        const double depth = (static_cast<double>(r.buttPstD) + r.buttAntD + r.thighIntD) / 3;
        const double breadth = (static_cast<double>(r.buttB) + r.thighIntD) / 2;
        s._scaleNodes_(base, pelvis, gVector(static_cast<float>(depth), static_cast<float>(breadth), 1));
        s._scaleNodes_(base, pelvis, gVector(1, 1, r.pelvisH));
    }

    void moveAndStretchTorso()
    {
        using namespace skinTorsoParts;
        using skinEarlierTorso::HPOINT;
        if (joints.has(HPOINT)) {
            const gVector d = joints.afterPelvis[HPOINT] - joints.start[HPOINT];
            for (TorsoMesh m : {ABDOMEN_PELVIS, THORAX_ABDOMEN, THORAX_UPPER, THORAX_NECK})
                displaceNodes(m, d);
        }
        for (TorsoMesh m : {THORAX_UPPER, THORAX_NECK, THORAX_ABDOMEN, ABDOMEN_PELVIS})
            s._scaleNodes_(hPoint, torsoMeshes[m], gVector(1, r.torsoL, 1));
    }

    // Region bounds are starting heights over the pelvis base, as the copies' heights are; the
    // waist is l5's and the top the head's.
    void correctLandmarks()
    {
        using namespace skinEarlierTorso;
        TorsoStepsCommon::correctLandmarks(base,
                                           {joints.heightOverBaseIfThere(HPOINT), joints.heightOverBaseIfThere(L5),
                                            joints.heightOverBaseIfThere(T10), joints.heightOverBaseIfThere(HEAD)});
    }

    // The thighs are stretched about the knees for the right hip's rise, over the starting length
    // from the base to the knee.
    void carryLegs()
    {
        using namespace skinEarlierTorso;
        std::optional<float> length;
        if (joints.has(BASE, RIGHT_KNEE))
            length = joints.start[BASE][1] - joints.start[RIGHT_KNEE][1];
        TorsoStepsCommon::carryLegs(joints.movedIfThere(RIGHT_HIP), joints.movedIfThere(LEFT_HIP), length);
    }

    void carryArmsNeckAndHead()
    {
        using namespace skinEarlierTorso;
        TorsoStepsCommon::carryArmsNeckAndHead(joints.movedIfThere(LEFT_ARM), joints.movedIfThere(RIGHT_ARM),
                                               joints.movedIfThere(HEAD));
    }

    const float stature;
    skinEarlierTorso::Joints joints;
    skinEarlierTorso::Levels levels;
    tnSite* base = nullptr;
};

void tnSmoothSkinAnthroImp::_scaleTorsoAndPelvis_(anthroDimensions current, anthroDimensions target)
{
    EarlierTorsoSteps(*this, current, target).run();
}
