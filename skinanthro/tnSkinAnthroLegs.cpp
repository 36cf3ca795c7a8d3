// The leg scaler: the hips' cross-section, the thighs and lower legs tapered band by band between
// levels measured on the right leg, their lengths, and the feet carried along with the ankles and
// scaled. Women's hips get fixed adjustments; the Female variant also deepens the back of the thighs.
#include "tnScene.h"
#include "tnSkinAnthroLimbParts.h"
#include "tnSkinAnthroRatio.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinLegs {

using skinRatio::ratio;

// Target over current, the ratios that the leg scaler uses.
struct Ratios {
    float buttB, buttAntD, buttPstD, kneeB, kneeD, calfB, calfD, ankMinB, ankMinD, thighL, calfL, footB, footL, footH;
};

Ratios ratios(const anthroDimensions& c, const anthroDimensions& t)
{
    return {ratio(t.BUTT_B, c.BUTT_B),       ratio(t.BUTT_ANT_D, c.BUTT_ANT_D), ratio(t.BUTT_PST_D, c.BUTT_PST_D),
            ratio(t.KNEE_B, c.KNEE_B),       ratio(t.KNEE_D, c.KNEE_D),         ratio(t.CALF_B, c.CALF_B),
            ratio(t.CALF_D, c.CALF_D),       ratio(t.ANK_MIN_B, c.ANK_MIN_B),   ratio(t.ANK_MIN_D, c.ANK_MIN_D),
            ratio(t.THIGH_L, c.THIGH_L),     ratio(t.CALF_L, c.CALF_L),         ratio(t.FOOT_B, c.FOOT_B),
            ratio(t.FOOT_L, c.FOOT_L),       ratio(t.FOOT_H, c.FOOT_H)};
}

// Band limits along the limb: z of the thigh's or the lower leg's proximal site.
struct Extents {
    float buttockNear, kneeFarThigh, kneeNear, calfFar, calfNear, ankleMinimumFar, ankleMinimumNear, ankleFar;
};

constexpr double kFemaleHipBreadth = 0.75;        // of the buttock breadth ratio, wherever it is used
constexpr double kFemaleHipBreadthFactor = 1.25;  // on top of that, for the hips alone
constexpr double kFemaleHipPosteriorDepth = 1.1;
constexpr double kFemalePosteriorThigh = 1.275;

// The factors of the hips and of the back of the thighs' skin.
struct HipFactors {
    float breadth, posteriorDepth, posteriorThighSkin;
};

// A woman's buttock breadth ratio is narrowed in r itself, so that the thighs see it too.
HipFactors hipFactors(Ratios& r, bool female, double posteriorThighFactor)
{
    using skinRatio::adjusted;
    HipFactors hips{r.buttB, r.buttPstD, 0.0f};
    if (female) {
        r.buttB = static_cast<float>(adjusted(r.buttB, kFemaleHipBreadth));
        hips.breadth = static_cast<float>(adjusted(r.buttB, kFemaleHipBreadthFactor));
        hips.posteriorDepth = static_cast<float>(adjusted(r.buttPstD, kFemaleHipPosteriorDepth));
    }
    hips.posteriorThighSkin = static_cast<float>(adjusted(r.buttPstD, posteriorThighFactor));
    return hips;
}

}  // namespace skinLegs

void tnSmoothSkinAnthroImp::_betaLegs_(anthroDimensions current, anthroDimensions target)
{
    _betaLegsWith_(current, target, 1.0);
}

// The deeper back of the thighs holds whatever the human's sex; the hip adjustments follow it.
void tnSmoothSkinAnthroImp::_betaLegsFemale_(anthroDimensions current, anthroDimensions target)
{
    _betaLegsWith_(current, target, skinLegs::kFemalePosteriorThigh);
}

void tnSmoothSkinAnthroImp::_betaLegsWith_(anthroDimensions current, anthroDimensions target,
                                           double posteriorThighFactor)
{
    using namespace skinLimbs;

    skinLegs::Ratios r = skinLegs::ratios(current, target);
    const skinLegs::HipFactors hips = skinLegs::hipFactors(r, humanType == HUMAN_FEMALE, posteriorThighFactor);
    const float thighChange = skinRatio::lengthChange(target.THIGH_L, current.THIGH_L);

    tnFigure* figure = human ? human->getFigure() : nullptr;
    auto findSite = [this](char* name) { return _getHumanSite_(name); };
    const Leg legs[2] = {findLeg(kLegs[0], findSite, figure, smoothSkin),
                         findLeg(kLegs[1], findSite, figure, smoothSkin)};
    tnSite* hPoint = _getHumanSite_(text("lower_torso.h_point"));
    tnMeshGeometry* pelvisLower = findMesh(smoothSkin, "pelvis_lower");
    tnMeshGeometry* abdomenPelvis = findMesh(smoothSkin, "abdomen_pelvis");
    const gVector feetBefore[2] = {globalPosition(legs[0].footSite), globalPosition(legs[1].footSite)};

    // Every band limit before anything moves, on the right leg only: the left is banded alike.
    auto nearOf = [this](tnSite* site, const Group& g) {
        return _getNearVal_(site, 2, text(g[0]), text(g[1]), text(g[2]), text(g[3]));
    };
    auto farOf = [this](tnSite* site, const Group& g) {
        return _getFarVal_(site, 2, text(g[0]), text(g[1]), text(g[2]), text(g[3]));
    };
    const Leg& right = legs[0];
    const skinLegs::Extents e{nearOf(right.thighSite, kButtock),      farOf(right.thighSite, kKnee),
                        nearOf(right.lowerSite, kKnee),         farOf(right.lowerSite, kCalf),
                        nearOf(right.lowerSite, kCalf),         farOf(right.lowerSite, kAnkleMinimum),
                        nearOf(right.lowerSite, kAnkleMinimum), farOf(right.lowerSite, kAnkle)};

    auto skinGraded = [this](tnSite* site, tnMeshGeometry* mesh, const Grade& g) {
        _scaleNodes_(site, mesh, 2, 0, 1, g.start1, g.start2, g.end1, g.end2, g.low, g.high);
        _scaleLandmarks_(site, mesh, 2, 0, 1, g.start1, g.start2, g.end1, g.end2, g.low, g.high);
    };
    auto skinGradedSide = [this](tnSite* site, tnMeshGeometry* mesh, const Grade& g, bool negativeSide) {
        _scaleNodes_(site, mesh, 2, 0, 1, g.start1, g.start2, g.end1, g.end2, g.low, g.high, negativeSide);
        _scaleLandmarks_(site, mesh, 2, 0, 1, g.start1, g.start2, g.end1, g.end2, g.low, g.high, negativeSide);
    };
    auto sitesGradedSide = [this](tnSegment* segment, const Grade& g, bool negativeSide) {
        _scaleSites_(segment, 2, 0, 1, g.start1, g.start2, g.end1, g.end2, g.low, g.high, negativeSide);
    };
    auto skinBand = [this](tnSite* site, tnMeshGeometry* mesh, int axis, float factor, float low, float high) {
        _scaleNodes_(site, mesh, axis, factor, low, high);
        _scaleLandmarks_(site, mesh, axis, factor, low, high);
    };
    auto skinScaled = [this](tnSite* site, tnMeshGeometry* mesh, bool negativeSide, gVector scale) {
        _scaleNodes_(site, mesh, scale, negativeSide, 2);
        _scaleLandmarks_(site, mesh, scale, negativeSide, 2);
    };

    // Hips: the front and the back of the lower pelvis about the h-point.
    skinScaled(hPoint, pelvisLower, false, gVector(hips.breadth, 1.0f, r.buttAntD));
    skinScaled(hPoint, pelvisLower, true, gVector(hips.breadth, 1.0f, hips.posteriorDepth));

    // Thighs, from the buttock to the knee, front then back.
    const Grade front{r.buttAntD, r.buttB, r.kneeD, r.kneeB, e.buttockNear, e.kneeFarThigh};
    const Grade back{r.buttPstD, r.buttB, r.kneeD, r.kneeB, e.buttockNear, e.kneeFarThigh};
    Grade backSkin = back;
    backSkin.start1 = hips.posteriorThighSkin;
    _enableScaledNodeCheck_();
    for (const Leg& leg : legs) {
        scalingSide = leg.side;
        skinGradedSide(leg.thighSite, leg.thighMesh, front, false);
        sitesGradedSide(leg.thighSegment, front, false);
        skinGradedSide(leg.thighSite, leg.thighMesh, backSkin, true);
        sitesGradedSide(leg.thighSegment, back, true);
    }
    _disableScaledNodeCheck_();

    // Lower legs in three bands. The register outlives each band, so a vertex where two overlap
    // keeps the earlier band's scaling; landmarks and sites take both.
    _enableScaledNodeCheck_();
    const Grade bands[3] = {
        {r.kneeD, r.kneeB, r.calfD, r.calfB, e.kneeNear, e.calfFar},
        {r.calfD, r.calfB, r.ankMinD, r.ankMinB, e.calfNear, e.ankleMinimumFar},
        // Ends at the foot's ratios: the ankle's own dimensions take no part.
        {r.ankMinD, r.ankMinB, r.footL, r.footB, e.ankleMinimumNear, e.ankleFar},
    };
    for (const Grade& band : bands)
        for (const Leg& leg : legs) {
            scalingSide = leg.side;
            skinGraded(leg.lowerSite, leg.lowerMesh, band);
            _scaleSites_(leg.lowerSegment, 2, 0, 1, band.start1, band.start2, band.end1, band.end2, band.low,
                         band.high);
        }
    _disableScaledNodeCheck_();

    // Lengths. The pelvis is stretched between the buttock and the calf levels; the lower legs
    // follow the knees before they are stretched themselves.
    skinBand(hPoint, abdomenPelvis, 1, r.thighL, -10.0f, 0.0f);
    skinBand(hPoint, pelvisLower, 1, r.thighL, e.buttockNear, e.calfFar);
    for (const Leg& leg : legs) {
        skinBand(leg.thighSite, leg.thighMesh, 2, r.thighL, e.buttockNear, e.kneeFarThigh + 5.0f);
        _scaleSites_(leg.thighSegment, gVector(1.0f, 1.0f, r.thighL));
    }
    for (const Leg& leg : legs) {
        _displaceNodes_(leg.thighSite, leg.lowerMesh, gVector(0.0f, 0.0f, thighChange));
        _displaceLandmarks_(leg.thighSite, leg.lowerMesh, gVector(0.0f, 0.0f, thighChange));
    }
    const float lowerLegEnd = e.ankleFar + 10.0f;
    for (const Leg& leg : legs) {
        skinBand(leg.lowerSite, leg.lowerMesh, 2, r.calfL, e.kneeNear, lowerLegEnd);
        _scaleSites_(leg.lowerSegment, gVector(1.0f, 1.0f, r.calfL));
    }

    // Feet: carried as far as their ankles moved, in world axes, then scaled about the ankle.
    tnSite* world = env ? env->findSite("world.base") : nullptr;
    for (int i = 0; i < 2; ++i) {
        const Leg& leg = legs[i];
        if (!leg.footSite)
            continue;
        const gVector offset = globalPosition(leg.footSite) - feetBefore[i];
        _displaceNodes_(world, leg.footMesh, offset);
        _displaceLandmarks_(world, leg.footMesh, offset);
    }
    const gVector footScale(r.footL, r.footB, r.footH);
    for (const Leg& leg : legs) {
        _scaleNodes_(leg.footSite, leg.footMesh, footScale);
        _scaleLandmarks_(leg.footSite, leg.footMesh, footScale);
        _scaleSites_(leg.footSegment, footScale);
        _scaleSites_(leg.toeSegment, footScale);
    }
}
