// The motion-capture segment scalers: each stretches one segment along its long axis to a target
// length (its sites, the skin over it, its landmarks) and carries the skin beyond its far end by
// the length gained. Breadths and depths stay; the segments beyond follow through their joints.
#include <cmath>

#include "tnFigure.h"
#include "tnHuman.h"
#include "tnMeshGeometry.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSkinAnthroPrimitives.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinMocapSegments {

// The lookups take writable texts but only read them.
char* text(const char* name) { return const_cast<char*>(name); }

tnMeshGeometry* meshNamed(tnSmoothSkinImpl* skin, const char* name)
{
    return skin ? skin->getMeshGeometry(text(name)) : nullptr;
}

tnSegment* segmentNamed(tnHuman* human, const char* name)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    return figure ? figure->findSegment(name) : nullptr;
}

tnSite* worldBase() { return env ? env->findSite("world.base") : nullptr; }

gVector globalPosition(tnSite* site)
{
    gVector p(0, 0, 0);
    if (site)
        site->getGlobalPosition(p);
    return p;
}

gVector position(tnSite* site)
{
    gVector p(0, 0, 0);
    if (site)
        site->getPosition(p);
    return p;
}

// Below this a current length is taken for none: sites that coincide measure a few ulps, and a
// quotient by that would throw the skin far away.
constexpr float kNoLength = 1e-4f;

// Target over current length; false, with a warning under op, for a segment without a length (or a
// quotient that is not finite), which is then left as it is.
bool lengthRatio(const char* op, float target, float current, float& ratio)
{
    ratio = current < kNoLength ? 0.0f : target / current;
    if (current >= kNoLength && std::isfinite(ratio))
        return true;
    warning("warning: %s: the segment's current length is %g cm; it is left as it is\n", op, current);
    return false;
}

// A vertex this close to a limit counts as on it: a vertex placed at the limit reads a few ulps to
// either side once taken through the site's frame.
constexpr float kOnLimit = 1e-4f;

// The torso lifts the arm meshes half a centimetre less above this spine length.
constexpr float kLongTorso = 50.0f;
constexpr float kArmLift = 0.5f;

// One limb scaler: the length is measured on the left side and both sides get its ratio.
struct LimbNames {
    const char* op;
    const char* proximal[2];  // left, right
    const char* distal;       // left only
    const char* segment[2];
    const char* mesh[2];
    const char* beyond[2][2];  // meshes moved by the length gained, null where none
    float nearLimit;
};

constexpr LimbNames kBicep = {"_mocapScaleBicep_",
                              {"left_upper_arm.proximal", "right_upper_arm.proximal"},
                              "left_upper_arm.distal",
                              {"left_upper_arm", "right_upper_arm"},
                              {"bicep_left", "bicep_right"},
                              {{"forearm_left", nullptr}, {"forearm_right", nullptr}},
                              6.0f};
// The hands are not carried by the forearm.
constexpr LimbNames kForearm = {"_mocapScaleForearm_",
                                {"left_lower_arm.proximal", "right_lower_arm.proximal"},
                                "left_lower_arm.distal",
                                {"left_lower_arm", "right_lower_arm"},
                                {"forearm_left", "forearm_right"},
                                {{nullptr, nullptr}, {nullptr, nullptr}},
                                1.5f};
constexpr LimbNames kThigh = {"_mocapScaleThigh_",
                              {"left_upper_leg.proximal", "right_upper_leg.proximal"},
                              "left_upper_leg.distal",
                              {"left_upper_leg", "right_upper_leg"},
                              {"thigh_left", "thigh_right"},
                              {{"calf_left", "foot_left"}, {"calf_right", "foot_right"}},
                              2.5f};
constexpr LimbNames kCalf = {"_mocapScaleCalf_",
                             {"left_lower_leg.proximal", "right_lower_leg.proximal"},
                             "left_lower_leg.distal",
                             {"left_lower_leg", "right_lower_leg"},
                             {"calf_left", "calf_right"},
                             {{"foot_left", nullptr}, {"foot_right", nullptr}},
                             2.0f};

constexpr const char* kTorsoMeshes[] = {"abdomen_pelvis", "thorax_abdomen", "thorax_upper"};
constexpr const char* kSpineSegments[] = {"l5", "l4", "l3", "l2", "l1", "t12", "t11", "t10", "t9",
                                          "t8", "t7", "t6", "t5", "t4", "t3", "t2", "t1"};
constexpr const char* kLowerTorsoCarried[] = {"abdomen_pelvis", "thorax_abdomen", "thorax_upper", "thorax_neck",
                                              "neck",           "head",           "bicep_left",   "forearm_left",
                                              "bicep_right",    "forearm_right"};
constexpr const char* kLeftEyeMeshes[] = {"eye_sparkle_left", "pupil_left", "iris_left", "eye_white_left",
                                          "eyeball_fill_left"};
constexpr const char* kRightEyeMeshes[] = {"eye_sparkle_right", "pupil_right", "iris_right", "eye_white_right",
                                           "eyeball_fill_right"};

// applyScale takes its factors by reference; each segment gets its own copy.
void applyScale(tnSegment* segment, gVector scale)
{
    if (segment)
        segment->applyScale(scale, 0);
}

}  // namespace skinMocapSegments

// Vertices beyond near (and up to far, unless -1) along the axis of the site's frame are scaled
// there; the scaled-node register is not consulted, so a vertex can be scaled by several calls.
void tnSmoothSkinAnthroImp::_mocapScaleNodes_(tnSite* site, tnMeshGeometry* mesh, gVector scale, int axis,
                                              float near, float far)
{
    if (!site || !mesh || !(scale[0] > 0 || scale[1] > 0 || scale[2] > 0))
        return;
    if (axis < 0 || axis > 2) {
        error("error: _mocapScaleNodes_: axis %d is not 0, 1 or 2; nothing moved\n", axis);
        return;
    }
    namespace seg = skinMocapSegments;
    tnFigure* figure = human ? human->getFigure() : nullptr;
    skinPrims::Frame frame;
    if (!skinPrims::vertexFrame(site, figure ? figure : mesh->getFigure(), nullptr, "_mocapScaleNodes_", frame))
        return;
    int unwritten = 0;
    const int count = mesh->getNumNodes();
    for (int i = 0; i < count; ++i) {
        gVector stored;
        mesh->getNodeCoords(i, stored);
        float t[3];
        skinPrims::transformPoint(stored.v, frame.in, t);
        if (!(t[axis] > near + seg::kOnLimit) || (far != -1.0f && t[axis] > far + seg::kOnLimit))
            continue;
        for (int k = 0; k < 3; ++k)
            t[k] *= scale.v[k];
        gVector moved;
        skinPrims::transformPoint(t, frame.out, moved.v);
        // A factor that is not finite leaves the vertex where it was.
        if (!skinPrims::allFinite(moved.v)) {
            ++unwritten;
            continue;
        }
        mesh->setNodeLocation(i, moved);
    }
    if (unwritten > 0)
        warning("warning: _mocapScaleNodes_ left %d vertices in place: their new positions are not finite\n",
                unwritten);
}

// ---- limbs ----

// A missing element skips the steps that need it; the entries check the rig first.
void tnSmoothSkinAnthroImp::_mocapScaleLimb_(int limb, float length)
{
    namespace seg = skinMocapSegments;
    static const seg::LimbNames* const kLimbs[] = {&seg::kBicep, &seg::kForearm, &seg::kThigh, &seg::kCalf};
    if (limb < 0 || limb > 3)
        return;
    const seg::LimbNames& names = *kLimbs[limb];
    tnSite* leftProximal = _getHumanSite_(seg::text(names.proximal[0]));
    tnSite* leftDistal = _getHumanSite_(seg::text(names.distal));
    if (!leftProximal || !leftDistal)
        return;
    const float current = _distance_(leftProximal, leftDistal, 2);
    float ratio = 1.0f;
    if (!seg::lengthRatio(names.op, length, current, ratio))
        return;
    const gVector s(1.0f, 1.0f, ratio);
    const gVector d(0.0f, 0.0f, length - current);
    // Both sides get the left side's ratio and displacement.
    for (int side = 0; side < 2; ++side) {
        tnSite* proximal = _getHumanSite_(seg::text(names.proximal[side]));
        tnMeshGeometry* mesh = seg::meshNamed(smoothSkin, names.mesh[side]);
        _mocapScaleNodes_(proximal, mesh, s, 2, names.nearLimit, -1.0f);
        _scaleSites_(seg::segmentNamed(human, names.segment[side]), s);
        _scaleLandmarks_(proximal, mesh, s);
        for (const char* beyond : names.beyond[side]) {
            if (!beyond)
                continue;
            tnMeshGeometry* carried = seg::meshNamed(smoothSkin, beyond);
            _displaceNodes_(proximal, carried, d);
            _displaceLandmarks_(proximal, carried, d);
        }
    }
}

void tnSmoothSkinAnthroImp::_mocapScaleBicep_(float length) { _mocapScaleLimb_(0, length); }
void tnSmoothSkinAnthroImp::_mocapScaleForearm_(float length) { _mocapScaleLimb_(1, length); }
void tnSmoothSkinAnthroImp::_mocapScaleThigh_(float length) { _mocapScaleLimb_(2, length); }
void tnSmoothSkinAnthroImp::_mocapScaleCalf_(float length) { _mocapScaleLimb_(3, length); }

// ---- head and neck ----

void tnSmoothSkinAnthroImp::_mocapScaleHead_(float length)
{
    namespace seg = skinMocapSegments;
    tnSite* top = _getHumanSite_(seg::text("bottom_head.top"));
    tnSite* menton = _getHumanSite_(seg::text("bottom_head.menton"));
    tnSite* headJoint = _getHumanSite_(seg::text("bottom_head.proximal"));
    if (!top || !menton || !headJoint)
        return;
    float ratio = 1.0f;
    if (!seg::lengthRatio("_mocapScaleHead_", length, _distance_(top, menton, 2), ratio))
        return;
    const gVector s(1.0f, 1.0f, ratio);
    tnSite* eyes[2] = {_getHumanSite_(seg::text("bottom_head.left_eyeball")),
                       _getHumanSite_(seg::text("bottom_head.right_eyeball"))};
    const gVector before[2] = {seg::position(eyes[0]), seg::position(eyes[1])};
    _scaleSites_(seg::segmentNamed(human, "bottom_head"), s);
    const gVector after[2] = {seg::position(eyes[0]), seg::position(eyes[1])};

    // The eye meshes are stretched with the head, then put back where their sites were.
    for (const char* const* name = headMeshNames; *name; ++name) {
        tnMeshGeometry* mesh = seg::meshNamed(smoothSkin, *name);
        _mocapScaleNodes_(headJoint, mesh, s, 2, 0.0f, -1.0f);
        _scaleLandmarks_(headJoint, mesh, s);
    }
    const auto moveEye = [&](int eye, const char* const (&meshes)[5]) {
        if (!eyes[eye])
            return;
        const gVector d = before[eye] - after[eye];
        for (const char* name : meshes) {
            tnMeshGeometry* mesh = seg::meshNamed(smoothSkin, name);
            _displaceNodes_(headJoint, mesh, d);
            _displaceLandmarks_(headJoint, mesh, d);
        }
    };
    moveEye(0, seg::kLeftEyeMeshes);
    moveEye(1, seg::kRightEyeMeshes);
}

// Head meshes bound rigidly to a segment follow it through the joint and are left out.
void tnSmoothSkinAnthroImp::_mocapScaleNeck_(float length)
{
    namespace seg = skinMocapSegments;
    tnSite* base = _getHumanSite_(seg::text("neck.proximal"));
    tnSite* end = _getHumanSite_(seg::text("neck.distal"));
    if (!base || !end)
        return;
    float ratio = 1.0f;
    if (!seg::lengthRatio("_mocapScaleNeck_", length, _distance_(base, end, 2), ratio))
        return;
    const gVector s(1.0f, 1.0f, ratio);
    const gVector start = seg::globalPosition(end);
    tnMeshGeometry* neck = seg::meshNamed(smoothSkin, "neck");
    _mocapScaleNodes_(base, neck, s, 2, 0.0f, -1.0f);
    _scaleSites_(seg::segmentNamed(human, "neck"), s);
    _scaleLandmarks_(base, neck, s);

    const gVector d = seg::globalPosition(end) - start;
    tnSite* world = seg::worldBase();
    for (const char* const* name = headMeshNames; *name; ++name) {
        tnMeshGeometry* mesh = seg::meshNamed(smoothSkin, *name);
        if (!mesh || mesh->getRigidSegment())
            continue;
        _displaceNodes_(world, mesh, d);
        _displaceLandmarks_(world, mesh, d);
    }
}

// ---- trunk ----

void tnSmoothSkinAnthroImp::_mocapScaleTorso_(float length)
{
    namespace seg = skinMocapSegments;
    tnSite* base = _getHumanSite_(seg::text("l5.proximal"));
    tnSite* neckBase = _getHumanSite_(seg::text("neck.proximal"));
    if (!base || !neckBase)
        return;
    float ratio = 1.0f;
    if (!seg::lengthRatio("_mocapScaleTorso_", length, _distance_(base, neckBase, 2), ratio))
        return;
    const gVector s(1.0f, 1.0f, ratio);
    tnSite* shoulders[2] = {_getHumanSite_(seg::text("left_upper_arm.proximal")),
                            _getHumanSite_(seg::text("right_upper_arm.proximal"))};
    const gVector neckStart = seg::globalPosition(neckBase);
    const gVector shoulderStart[2] = {seg::globalPosition(shoulders[0]), seg::globalPosition(shoulders[1])};

    for (const char* name : seg::kTorsoMeshes) {
        tnMeshGeometry* mesh = seg::meshNamed(smoothSkin, name);
        _mocapScaleNodes_(base, mesh, s, 2, 0.0f, -1.0f);
        _scaleLandmarks_(base, mesh, s);
    }
    // The spine segments run along their own y axis.
    for (const char* name : seg::kSpineSegments)
        seg::applyScale(seg::segmentNamed(human, name), gVector(1.0f, ratio, 1.0f));

    tnSite* world = seg::worldBase();
    const auto carry = [&](tnMeshGeometry* mesh, const gVector& d) {
        _displaceNodes_(world, mesh, d);
        _displaceLandmarks_(world, mesh, d);
    };
    const gVector neckShift = seg::globalPosition(neckBase) - neckStart;
    for (const char* const* name = headMeshNames; *name; ++name) {
        tnMeshGeometry* mesh = seg::meshNamed(smoothSkin, *name);
        if (mesh && !mesh->getRigidSegment())
            carry(mesh, neckShift);
    }
    carry(seg::meshNamed(smoothSkin, "thorax_neck"), neckShift);
    carry(seg::meshNamed(smoothSkin, "neck"), neckShift);

    // A long torso sets the arms half a centimetre lower than its shoulders' shift; the hands stay.
    const char* const armMeshes[2][2] = {{"bicep_left", "forearm_left"}, {"bicep_right", "forearm_right"}};
    for (int side = 0; side < 2; ++side) {
        if (!shoulders[side])
            continue;
        gVector d = seg::globalPosition(shoulders[side]) - shoulderStart[side];
        if (length > seg::kLongTorso)
            d[1] -= seg::kArmLift;
        for (const char* name : armMeshes[side])
            carry(seg::meshNamed(smoothSkin, name), d);
    }
}

// Of the head meshes only "head" is carried, and without the rigid-binding test.
void tnSmoothSkinAnthroImp::_mocapScalePelvis_(float length)
{
    namespace seg = skinMocapSegments;
    tnSite* base = _getHumanSite_(seg::text("lower_torso.proximal"));
    tnSite* end = _getHumanSite_(seg::text("lower_torso.distal"));
    if (!base || !end)
        return;
    float ratio = 1.0f;
    if (!seg::lengthRatio("_mocapScalePelvis_", length, _distance_(base, end, 2), ratio))
        return;
    const gVector s(1.0f, 1.0f, ratio);
    const gVector start = seg::globalPosition(end);
    tnMeshGeometry* pelvis = seg::meshNamed(smoothSkin, "pelvis_lower");
    _mocapScaleNodes_(base, pelvis, s, 2, 0.0f, -1.0f);
    _scaleLandmarks_(base, pelvis, s);
    seg::applyScale(seg::segmentNamed(human, "lower_torso"), s);

    const gVector d = seg::globalPosition(end) - start;
    tnSite* world = seg::worldBase();
    for (const char* name : seg::kLowerTorsoCarried) {
        tnMeshGeometry* mesh = seg::meshNamed(smoothSkin, name);
        _displaceNodes_(world, mesh, d);
        _displaceLandmarks_(world, mesh, d);
    }
}
