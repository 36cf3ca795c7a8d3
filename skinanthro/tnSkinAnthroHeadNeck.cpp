// The head and neck scaler: the head with its skin, face, eyes and segments scaled about the head
// joint, the neck about its base, and the head skin then carried as far as the head joint moved.
#include "tnFigure.h"
#include "tnMeshGeometry.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSkinAnthroRatio.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinHeadNeck {

// Bound rigidly to the head: scaled as wholes about their own origins.
const char* const kRigidFaceMeshes[] = {"hair", "lip_upper", "lip_lower", "eyebrows", "mouth"};
const char* const kLeftEyeMeshes[] = {"eye_sparkle_left", "pupil_left", "iris_left", "eye_white_left",
                                      "eyeball_fill_left"};
const char* const kRightEyeMeshes[] = {"eye_sparkle_right", "pupil_right", "iris_right", "eye_white_right",
                                       "eyeball_fill_right"};
const char* const kHeadSegments[] = {"bottom_head",        "ear_left",           "ear_right",
                                     "eyelid_lower_left",  "eyelid_lower_right", "eyelid_upper_left",
                                     "eyelid_upper_right", "left_eyeball",       "right_eyeball"};

// Depth, breadth and length ratios.
gVector factors(float targetD, float currentD, float targetB, float currentB, float targetL, float currentL)
{
    return gVector(skinRatio::ratio(targetD, currentD), skinRatio::ratio(targetB, currentB),
                   skinRatio::ratio(targetL, currentL));
}

bool anyPositive(const gVector& f)
{
    return static_cast<double>(f[0]) > 0 || static_cast<double>(f[1]) > 0 || static_cast<double>(f[2]) > 0;
}

// Leaves target / current equal to the adjusted ratio, as target over a current of 1, which
// divides exactly.
void presetFactor(float& current, float& target, double constant)
{
    target = static_cast<float>(skinRatio::adjusted(skinRatio::ratio(target, current), constant));
    current = 1.0f;
}

tnMeshGeometry* meshNamed(tnSmoothSkinImpl* skin, const char* name)
{
    return skin ? skin->getMeshGeometry(const_cast<char*>(name)) : nullptr;
}

tnSegment* segmentNamed(tnHuman* human, const char* name)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    return figure ? figure->findSegment(name) : nullptr;
}

// applyScale takes its factors by reference; each segment gets its own copy.
void scaleSegment(tnSegment* segment, gVector scale)
{
    if (segment)
        segment->applyScale(scale, 0);
}

}  // namespace skinHeadNeck

// Missing rig elements skip the steps that need them; the scaling entries check the rig first.
void tnSmoothSkinAnthroImp::_betaHeadNeck_(anthroDimensions current, anthroDimensions target)
{
    const gVector head = skinHeadNeck::factors(target.HEAD_D, current.HEAD_D, target.HEAD_B, current.HEAD_B,
                                               target.HEAD_H, current.HEAD_H);
    const gVector neck = skinHeadNeck::factors(target.NECK_D, current.NECK_D, target.NECK_B, current.NECK_B,
                                               target.NECK_L, current.NECK_L);
    // A part with no positive factor leaves the whole human alone, the other part included.
    if (!skinHeadNeck::anyPositive(neck) || !skinHeadNeck::anyPositive(head))
        return;

    const auto site = [this](const char* name) { return _getHumanSite_(const_cast<char*>(name)); };
    const auto mesh = [this](const char* name) { return skinHeadNeck::meshNamed(smoothSkin, name); };
    tnSite* headJoint = site("bottom_head.proximal");
    tnSite* neckBase = site("neck.proximal");
    gVector start;
    if (headJoint)
        headJoint->getGlobalPosition(start);

    tnMeshGeometry* headMesh = mesh("head");
    _scaleNodes_(headJoint, headMesh, head);
    _scaleLandmarks_(headJoint, headMesh, head);
    for (const char* name : skinHeadNeck::kRigidFaceMeshes) {
        tnMeshGeometry* face = mesh(name);
        _scaleRigidMeshNodes_(headJoint, face, head);
        _scaleLandmarks_(headJoint, face, head);
    }
    tnMeshGeometry* neckMesh = mesh("neck");
    _scaleNodes_(neckBase, neckMesh, neck);
    _scaleLandmarks_(neckBase, neckMesh, neck);
    const auto scaleEye = [&](const char* centreName, const char* const (&meshes)[5]) {
        tnSite* centre = site(centreName);
        for (const char* name : meshes) {
            tnMeshGeometry* part = mesh(name);
            _scaleRigidMeshNodes_(centre, part, head);
            _scaleLandmarks_(centre, part, head);
        }
    };
    scaleEye("bottom_head.left_eyeball", skinHeadNeck::kLeftEyeMeshes);
    scaleEye("bottom_head.right_eyeball", skinHeadNeck::kRightEyeMeshes);
    for (const char* name : skinHeadNeck::kHeadSegments)
        skinHeadNeck::scaleSegment(skinHeadNeck::segmentNamed(human, name), head);
    skinHeadNeck::scaleSegment(skinHeadNeck::segmentNamed(human, "neck"), neck);

    // The head skin follows the head joint, which the neck's new length has moved.
    if (!headJoint || !env)
        return;
    gVector end;
    headJoint->getGlobalPosition(end);
    tnSite* world = env->findSite("world.base");
    _displaceNodes_(world, headMesh, end - start);
    _displaceLandmarks_(world, headMesh, end - start);
}

void tnSmoothSkinAnthroImp::_betaHeadNeckFemale_(anthroDimensions current, anthroDimensions target)
{
    skinHeadNeck::presetFactor(current.HEAD_D, target.HEAD_D, 0.975);
    skinHeadNeck::presetFactor(current.NECK_D, target.NECK_D, 0.875);
    skinHeadNeck::presetFactor(current.NECK_B, target.NECK_B, 0.95);
    _betaHeadNeck_(current, target);
}
