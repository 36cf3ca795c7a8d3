// The arm scaler: upper arms and forearms tapered between the armpit, elbow and wrist levels,
// lengthened or shortened, and the forearms carried along with the elbows. The band limits come
// from the right arm, measured before anything changes, and serve the left arm too.
#include <cmath>

#include "tnFigure.h"
#include "tnMeshGeometry.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"
#include "skinanthro/tnSkinAnthroRatio.h"

namespace skinArms {

// Extra length beyond the wrist's landmarks that the forearm's lengthening band reaches.
constexpr float kWristBandReach = 10.0f;

struct ArmNames {
    const char* upperSite;
    const char* upperSegment;
    const char* upperMesh;
    const char* foreSite;
    const char* foreSegment;
    const char* foreMesh;
};

const ArmNames kRight = {"right_upper_arm.proximal", "right_upper_arm", "bicep_right",
                         "right_lower_arm.proximal", "right_lower_arm", "forearm_right"};
const ArmNames kLeft = {"left_upper_arm.proximal", "left_upper_arm", "bicep_left",
                        "left_lower_arm.proximal", "left_lower_arm", "forearm_left"};
// Right first.
const ArmNames* const kSides[] = {&kRight, &kLeft};

char* text(const char* name) { return const_cast<char*>(name); }

// Band limits along the arm (z of the named site's frame), from the right arm.
struct ArmBands {
    float armpitNear;
    float elbowFarUpper;
    float elbowNear;
    float wristFar;
};

// The ratios the scaler uses.
struct ArmRatios {
    float bicepD, bicepB, elbowD, elbowB, wristD, wristB, bicepL, forearmL;
};

ArmRatios armRatios(const anthroDimensions& current, const anthroDimensions& target)
{
    using skinRatio::ratio;
    return {ratio(target.BICEP_D, current.BICEP_D), ratio(target.BICEP_B, current.BICEP_B),
            ratio(target.ELBOW_D, current.ELBOW_D), ratio(target.ELBOW_B, current.ELBOW_B),
            ratio(target.WRIST_D, current.WRIST_D), ratio(target.WRIST_B, current.WRIST_B),
            ratio(target.BICEP_L, current.BICEP_L), ratio(target.FOREARM_L, current.FOREARM_L)};
}

}  // namespace skinArms

// The female arm is scaled as the male one: the arm has no female constants.
void tnSmoothSkinAnthroImp::_betaArmsFemale_(anthroDimensions current, anthroDimensions target)
{
    _betaArms_(current, target);
}

// Missing sites, segments and meshes leave their steps out; the primitives do nothing with them.
void tnSmoothSkinAnthroImp::_betaArms_(anthroDimensions current, anthroDimensions target)
{
    using skinArms::text;
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!figure || !smoothSkin)
        return;
    const skinArms::ArmRatios r = skinArms::armRatios(current, target);
    const float upperChange = skinRatio::lengthChange(target.BICEP_L, current.BICEP_L);

    tnSite* rightUpper = _getHumanSite_(text(skinArms::kRight.upperSite));
    tnSite* rightFore = _getHumanSite_(text(skinArms::kRight.foreSite));
    char* axillary[4] = {text("axillary_arm_posterior_right"), text("axillary_arm_anterior_right"),
                         text("axillary_arm_medial_right"), text("axillary_arm_lateral_right")};
    char* olecranon[4] = {text("olecranon_right"), text("olecranon_level_anterior_right"),
                          text("olecranon_level_medial_right"), text("olecranon_level_lateral_right")};
    char* wrist[4] = {text("styloid_ulnar_right"), text("styloid_radial_right"), text("wrist_level_medial_right"),
                      text("wrist_level_lateral_right")};
    skinArms::ArmBands bands{};
    bands.armpitNear = _getNearVal_(rightUpper, 2, axillary[0], axillary[1], axillary[2], axillary[3]);
    bands.elbowFarUpper = _getFarVal_(rightUpper, 2, olecranon[0], olecranon[1], olecranon[2], olecranon[3]);
    bands.elbowNear = _getNearVal_(rightFore, 2, olecranon[0], olecranon[1], olecranon[2], olecranon[3]);
    bands.wristFar = _getFarVal_(rightFore, 2, wrist[0], wrist[1], wrist[2], wrist[3]);

    struct Arm {
        tnSite* upperSite;
        tnSegment* upperSegment;
        tnMeshGeometry* upperMesh;
        tnSite* foreSite;
        tnSegment* foreSegment;
        tnMeshGeometry* foreMesh;
    };
    Arm arms[2];
    for (int s = 0; s < 2; ++s) {
        const skinArms::ArmNames& n = *skinArms::kSides[s];
        arms[s] = {_getHumanSite_(text(n.upperSite)), figure->findSegment(n.upperSegment),
                   smoothSkin->getMeshGeometry(text(n.upperMesh)), _getHumanSite_(text(n.foreSite)),
                   figure->findSegment(n.foreSegment), smoothSkin->getMeshGeometry(text(n.foreMesh))};
    }

    // Cross-sections, tapering from the armpit to the elbow and from the elbow to the wrist.
    for (Arm& a : arms) {
        _scaleNodes_(a.upperSite, a.upperMesh, 2, 0, 1, r.bicepD, r.bicepB, r.elbowD, r.elbowB, bands.armpitNear,
                     bands.elbowFarUpper);
        _scaleLandmarks_(a.upperSite, a.upperMesh, 2, 0, 1, r.bicepD, r.bicepB, r.elbowD, r.elbowB,
                         bands.armpitNear, bands.elbowFarUpper);
        _scaleSites_(a.upperSegment, 2, 0, 1, r.bicepD, r.bicepB, r.elbowD, r.elbowB, bands.armpitNear,
                     bands.elbowFarUpper);
    }
    for (Arm& a : arms) {
        _scaleNodes_(a.foreSite, a.foreMesh, 2, 0, 1, r.elbowD, r.elbowB, r.wristD, r.wristB, bands.elbowNear,
                     bands.wristFar);
        _scaleLandmarks_(a.foreSite, a.foreMesh, 2, 0, 1, r.elbowD, r.elbowB, r.wristD, r.wristB, bands.elbowNear,
                         bands.wristFar);
        _scaleSites_(a.foreSegment, 2, 0, 1, r.elbowD, r.elbowB, r.wristD, r.wristB, bands.elbowNear,
                     bands.wristFar);
    }

    // Upper-arm lengths; the elbow site moves with the segment's sites.
    for (Arm& a : arms) {
        _scaleNodes_(a.upperSite, a.upperMesh, 2, r.bicepL, bands.armpitNear, bands.elbowFarUpper);
        _scaleLandmarks_(a.upperSite, a.upperMesh, 2, r.bicepL, bands.armpitNear, bands.elbowFarUpper);
        _scaleSites_(a.upperSegment, gVector(1, 1, r.bicepL));
    }
    // The forearm skin follows its elbow along the upper arm.
    const gVector alongUpperArm(0, 0, upperChange);
    for (Arm& a : arms) {
        _displaceNodes_(a.upperSite, a.foreMesh, alongUpperArm);
        _displaceLandmarks_(a.upperSite, a.foreMesh, alongUpperArm);
    }

    // Forearm lengths, the band reaching past the wrist to take the whole wrist end.
    bands.wristFar += skinArms::kWristBandReach;
    for (Arm& a : arms) {
        _scaleNodes_(a.foreSite, a.foreMesh, 2, r.forearmL, bands.elbowNear, bands.wristFar);
        _scaleLandmarks_(a.foreSite, a.foreMesh, 2, r.forearmL, bands.elbowNear, bands.wristFar);
        _scaleSites_(a.foreSegment, gVector(1, 1, r.forearmL));
    }
}
