// The earlier arm and leg scalers, which the class keeps though nothing calls them. The arms are
// scaled by the arm scaler in use; the legs without the hips' cross-section, with each thigh
// tapered in two bands on both sides at once, and without adjustments for women.
#include "tnScene.h"
#include "tnSkinAnthroLimbParts.h"
#include "tnSkinAnthroRatio.h"
#include "tnSmoothSkinAnthroImp.h"

// The earlier arm scaler took the very steps of the arm scaler in use.
void tnSmoothSkinAnthroImp::_scaleArms_(anthroDimensions current, anthroDimensions target)
{
    _betaArms_(current, target);
}

void tnSmoothSkinAnthroImp::_scaleLegs_(anthroDimensions current, anthroDimensions target)
{
    using namespace skinLimbs;
    using skinRatio::ratio;
    const anthroDimensions& c = current;
    const anthroDimensions& t = target;
    const float thighIntD = ratio(t.THIGH_INT_D, c.THIGH_INT_D), thighIntB = ratio(t.THIGH_INT_B, c.THIGH_INT_B);
    const float thighD = ratio(t.THIGH_D, c.THIGH_D), thighB = ratio(t.THIGH_B, c.THIGH_B);
    const float kneeD = ratio(t.KNEE_D, c.KNEE_D), kneeB = ratio(t.KNEE_B, c.KNEE_B);
    const float calfD = ratio(t.CALF_D, c.CALF_D), calfB = ratio(t.CALF_B, c.CALF_B);
    const float ankMinD = ratio(t.ANK_MIN_D, c.ANK_MIN_D), ankMinB = ratio(t.ANK_MIN_B, c.ANK_MIN_B);
    const float thighL = ratio(t.THIGH_L, c.THIGH_L), calfL = ratio(t.CALF_L, c.CALF_L);
    const float footL = ratio(t.FOOT_L, c.FOOT_L), footB = ratio(t.FOOT_B, c.FOOT_B);
    const float footH = ratio(t.FOOT_H, c.FOOT_H);
    const float thighChange = skinRatio::lengthChange(t.THIGH_L, c.THIGH_L);

    tnFigure* figure = human ? human->getFigure() : nullptr;
    auto findSite = [this](char* name) { return _getHumanSite_(name); };
    const Leg legs[2] = {findLeg(kLegs[0], findSite, figure, smoothSkin),
                         findLeg(kLegs[1], findSite, figure, smoothSkin)};
    const gVector feetBefore[2] = {globalPosition(legs[0].footSite), globalPosition(legs[1].footSite)};
    tnSite* hPoint = _getHumanSite_(text("lower_torso.h_point"));

    // Levels on the right leg only, each measured just before the band that needs it.
    tnSite* thighSite = legs[0].thighSite;
    tnSite* lowerSite = legs[0].lowerSite;
    auto nearOf = [this](tnSite* site, const Group& g) {
        return _getNearVal_(site, 2, text(g[0]), text(g[1]), text(g[2]), text(g[3]));
    };
    auto farOf = [this](tnSite* site, const Group& g) {
        return _getFarVal_(site, 2, text(g[0]), text(g[1]), text(g[2]), text(g[3]));
    };
    auto graded = [this, &legs](bool thigh, const Grade& g) {
        for (const Leg& leg : legs) {
            scalingSide = leg.side;
            tnSite* site = thigh ? leg.thighSite : leg.lowerSite;
            tnMeshGeometry* mesh = thigh ? leg.thighMesh : leg.lowerMesh;
            _scaleNodes_(site, mesh, 2, 0, 1, g.start1, g.start2, g.end1, g.end2, g.low, g.high);
            _scaleLandmarks_(site, mesh, 2, 0, 1, g.start1, g.start2, g.end1, g.end2, g.low, g.high);
            _scaleSites_(thigh ? leg.thighSegment : leg.lowerSegment, 2, 0, 1, g.start1, g.start2, g.end1, g.end2,
                         g.low, g.high);
        }
    };
    auto skinBand = [this](tnSite* site, tnMeshGeometry* mesh, int axis, float factor, float low, float high) {
        _scaleNodes_(site, mesh, axis, factor, low, high);
        _scaleLandmarks_(site, mesh, axis, factor, low, high);
    };

    // Thighs in two bands under one register: a vertex where they overlap keeps the first's scaling.
    _enableScaledNodeCheck_();
    const float buttockNear = nearOf(thighSite, kButtock);
    const float crotchNear = nearOf(thighSite, kCrotch);
    const float midThighFar = farOf(thighSite, kMidThigh);
    graded(true, Grade{thighIntD, thighIntB, thighD, thighB, crotchNear, midThighFar});
    const float midThighNear = nearOf(thighSite, kMidThigh);
    const float kneeFar = farOf(thighSite, kKnee);
    graded(true, Grade{thighD, thighB, kneeD, kneeB, midThighNear, kneeFar});
    _disableScaledNodeCheck_();

    // Lower legs in three bands under a fresh register; the last ends at the foot's ratios.
    _enableScaledNodeCheck_();
    const float kneeNear = nearOf(lowerSite, kKnee);
    graded(false, Grade{kneeD, kneeB, calfD, calfB, kneeNear, farOf(lowerSite, kCalf)});
    graded(false, Grade{calfD, calfB, ankMinD, ankMinB, nearOf(lowerSite, kCalf), farOf(lowerSite, kAnkleMinimum)});
    const float ankleMinimumNear = nearOf(lowerSite, kAnkleMinimum);
    const float ankleFar = farOf(lowerSite, kAnkle);
    graded(false, Grade{ankMinD, ankMinB, footL, footB, ankleMinimumNear, ankleFar});
    _disableScaledNodeCheck_();

    // Lengths: the pelvis and the thighs up to just past the knee, then the lower legs, which
    // follow the knees first.
    skinBand(hPoint, findMesh(smoothSkin, "abdomen_pelvis"), 1, thighL, -10.0f, 0.0f);
    skinBand(hPoint, findMesh(smoothSkin, "pelvis_lower"), 1, thighL, buttockNear, kneeFar + 5.0f);
    for (const Leg& leg : legs) {
        skinBand(leg.thighSite, leg.thighMesh, 2, thighL, buttockNear, kneeFar + 5.0f);
        _scaleSites_(leg.thighSegment, gVector(1.0f, 1.0f, thighL));
    }
    for (const Leg& leg : legs) {
        _displaceNodes_(leg.thighSite, leg.lowerMesh, gVector(0.0f, 0.0f, thighChange));
        _displaceLandmarks_(leg.thighSite, leg.lowerMesh, gVector(0.0f, 0.0f, thighChange));
    }
    for (const Leg& leg : legs) {
        skinBand(leg.lowerSite, leg.lowerMesh, 2, calfL, kneeNear, ankleFar + 10.0f);
        _scaleSites_(leg.lowerSegment, gVector(1.0f, 1.0f, calfL));
    }

    // Feet: carried as far as their ankles moved, in world axes, then scaled about the ankle.
    tnSite* world = env ? env->findSite("world.base") : nullptr;
    for (int i = 0; i < 2; ++i) {
        if (!legs[i].footSite)
            continue;
        const gVector offset = globalPosition(legs[i].footSite) - feetBefore[i];
        _displaceNodes_(world, legs[i].footMesh, offset);
        _displaceLandmarks_(world, legs[i].footMesh, offset);
    }
    const gVector footScale(footL, footB, footH);
    for (const Leg& leg : legs) {
        _scaleNodes_(leg.footSite, leg.footMesh, footScale);
        _scaleLandmarks_(leg.footSite, leg.footMesh, footScale);
        _scaleSites_(leg.footSegment, footScale);
        _scaleSites_(leg.toeSegment, footScale);
    }
}
