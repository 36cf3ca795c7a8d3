// What the torso and pelvis scalers and the shoulder correction share.
#include "tnSkinAnthroTorsoParts.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "tnFigure.h"
#include "tnLandmark.h"
#include "tnMeshGeometry.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSkinAnthroRatio.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinTorsoParts {

TorsoRatios torsoRatios(const anthroDimensions& c, const anthroDimensions& t)
{
    using skinRatio::ratio;
    // Target comes first in each call, and the values fill TorsoRatios by position, so this list
    // must keep the order in which that type declares its members. Two entries exchanged would
    // still compile and would scale the wrong part.
    return {ratio(t.NECK_B, c.NECK_B),         ratio(t.NECK_D, c.NECK_D),         ratio(t.CHEST_B, c.CHEST_B),
            ratio(t.CHEST_ANT_D, c.CHEST_ANT_D), ratio(t.CHEST_PST_D, c.CHEST_PST_D), ratio(t.WAIST_B, c.WAIST_B),
            ratio(t.WAIST_ANT_D, c.WAIST_ANT_D), ratio(t.WAIST_PST_D, c.WAIST_PST_D), ratio(t.TORSO_L, c.TORSO_L),
            ratio(t.PELVIS_H, c.PELVIS_H),     ratio(t.BUTT_B, c.BUTT_B),         ratio(t.BUTT_ANT_D, c.BUTT_ANT_D),
            ratio(t.BUTT_PST_D, c.BUTT_PST_D), ratio(t.THIGH_INT_B, c.THIGH_INT_B),
            ratio(t.THIGH_INT_D, c.THIGH_INT_D)};
}

// Heights are not dimensions: a difference of -1 is a real one, so only 0 is neutral here.
float stretch(float after, float before)
{
    // No height to compare means no stretch, so the factor is 1, as it is when the quotient is not
    // finite. Heights of 42 after and 40 before give 1.05.
    if (before == 0.0f)
        return 1.0f;
    const float r = after / before;
    return std::isfinite(r) ? r : 1.0f;
}

gVector globalPosition(tnSite* site)
{
    gVector p;
    if (site)
        site->getGlobalPosition(p);
    return p;
}

void scaleSegment(tnSegment* segment, gVector factors)
{
    if (segment)
        segment->applyScale(factors, 0);
}

gVector transformed(const gVector& p, const gMatrix& m)
{
    gVector out;
    skinPrims::transformPoint(p.v, m, out.v);
    return out;
}

// Must succeed before toSite, toStored or write is used, since they read the matrices it fills:
// frame.in leads from stored coordinates to the site's frame, frame.out back.
bool NodeFrame::set(tnSite* site, tnFigure* figure, const char* op)
{
    return skinPrims::vertexFrame(site, figure, nullptr, op, frame);
}

gVector NodeFrame::toSite(const gVector& stored) const { return transformed(stored, frame.in); }

gVector NodeFrame::toStored(const gVector& inSite) const { return transformed(inSite, frame.out); }

bool NodeFrame::write(tnMeshGeometry* mesh, int node, const gVector& inSite) const
{
    gVector stored = toStored(inSite);
    // A non-finite result is dropped and the node keeps its stored place, so a bad factor cannot
    // put it into the mesh.
    if (!skinPrims::allFinite(stored.v))
        return false;
    mesh->setNodeLocation(node, stored);
    return true;
}

// Scales, measures the real distance between the arm joints and scales again by what is still
// lacking, as one scaling need not move the joints in exact proportion. It ends within 0.01 of the
// goal or after 10 passes. For span 36 and goal 39.6 the first factor is 1.1; if the joints then
// lie 39 apart, the next is about 1.015.
int widenShoulders(const Shoulders& parts, float span, float goal)
{
    if (!parts.leftJoint || !parts.rightJoint)
        return 0;
    int passes = 0;
    for (; passes < 10 && std::fabs(goal - span) > 0.01f; ++passes) {
        const float r = goal / span;
        if (!(span > 0.0f) || !std::isfinite(r))
            break;
        // Breadth lies on y in the upper torso but on z in the clavicles; all three take the same
        // factor in a pass.
        scaleSegment(parts.upperTorso, gVector(1, r, 1));
        scaleSegment(parts.leftClavicle, gVector(1, 1, r));
        scaleSegment(parts.rightClavicle, gVector(1, 1, r));
        span = std::fabs(globalPosition(parts.rightJoint)[0] - globalPosition(parts.leftJoint)[0]);
    }
    return passes;
}

std::vector<gMatrix> landmarkCopies(tnMeshGeometry* mesh, const gMatrix& inverseBase)
{
    std::vector<gMatrix> copies;
    const int count = mesh ? mesh->getNumLandmarks() : 0;
    for (int i = 0; i < count; ++i) {
        gMatrix copy;
        // A missing landmark still adds an entry, so that copies[i] belongs to getLandmark(i) when
        // the two lists are walked together later.
        if (tnLandmark* landmark = mesh->getLandmark(i)) {
            landmark->getTPoseMatrix(copy);
            // Translation sits in row m[3], so multiplying on the right by the inverse expresses
            // the pose in the base's frame. correctLandmarks multiplies by the new base to return.
            copy.mult(inverseBase);
        }
        copies.push_back(copy);
    }
    return copies;
}

// Works from the copies, not from the present poses. In the copies' frame m[3][0] is depth with
// the front positive, m[3][1] breadth and m[3][2] height over the base.
void correctLandmarks(tnMeshGeometry* mesh, const std::vector<gMatrix>& copies, const LandmarkRegion& region,
                      const gMatrix& base)
{
    const int count = mesh ? std::min<int>(mesh->getNumLandmarks(), static_cast<int>(copies.size())) : 0;
    const float length = region.high - region.low;
    for (int i = 0; i < count; ++i) {
        // Only the skin's own landmarks take a new T-pose.
        auto* landmark = dynamic_cast<tnLandmarkImpl*>(mesh->getLandmark(i));
        gMatrix k = copies[i];
        const float h = k.m[3][2];
        // Both bounds are exclusive, so a landmark exactly on one keeps its pose. A region of zero
        // or negative length therefore admits nothing, and no grade is asked for such a length.
        if (!landmark || !(region.low < h && h < region.high))
            continue;
        // The place in the region and the choice of front or back come from the unscaled copy.
        // With bounds 20 and 40 and h = 30, t is 10 of length 20; a height factor of 1.05 then
        // puts the landmark at 31.5.
        const float t = h - region.low;
        const Grade& depth = k.m[3][0] < 0 ? region.backDepth : region.frontDepth;
        k.m[3][1] *= region.breadth.at(t, length);
        k.m[3][0] *= depth.at(t, length);
        k.m[3][2] *= region.height;
        k.mult(base);
        landmark->setTPoseMatrix(k);
    }
}

}  // namespace skinTorsoParts

tnSmoothSkinAnthroImp::TorsoStepsCommon::TorsoStepsCommon(tnSmoothSkinAnthroImp& scaler,
                                                          const anthroDimensions& current,
                                                          const anthroDimensions& target)
    : s(scaler), r(skinTorsoParts::torsoRatios(current, target))
{
}

tnSite* tnSmoothSkinAnthroImp::TorsoStepsCommon::site(const char* name)
{
    return s._getHumanSite_(const_cast<char*>(name));
}

tnSegment* tnSmoothSkinAnthroImp::TorsoStepsCommon::segment(const char* name)
{
    tnFigure* figure = s.human ? s.human->getFigure() : nullptr;
    return figure ? figure->findSegment(name) : nullptr;
}

tnMeshGeometry* tnSmoothSkinAnthroImp::TorsoStepsCommon::mesh(const char* name)
{
    return s.smoothSkin ? s.smoothSkin->getMeshGeometry(const_cast<char*>(name)) : nullptr;
}

void tnSmoothSkinAnthroImp::TorsoStepsCommon::lookUpWorldAndMeshes()
{
    world = tnscene ? tnscene->findSite("world.base") : nullptr;
    for (int m = 0; m < skinTorsoParts::TORSO_MESH_COUNT; ++m)
        torsoMeshes[m] = mesh(skinTorsoParts::kTorsoMeshes[m]);
}

float tnSmoothSkinAnthroImp::TorsoStepsCommon::lowestOf(const char* a, const char* b, const char* c, const char* d)
{
    return s._getNearVal_(hPoint, 1, const_cast<char*>(a), const_cast<char*>(b), const_cast<char*>(c),
                          const_cast<char*>(d));
}

float tnSmoothSkinAnthroImp::TorsoStepsCommon::highestOf(const char* a, const char* b, const char* c, const char* d)
{
    return s._getFarVal_(hPoint, 1, const_cast<char*>(a), const_cast<char*>(b), const_cast<char*>(c),
                         const_cast<char*>(d));
}

void tnSmoothSkinAnthroImp::TorsoStepsCommon::copyLandmarks(tnSite* base)
{
    if (!base)
        return;
    gMatrix inverseBase;
    base->getGlobal(inverseBase);
    // The matrix is inverted in place. On failure no copies are made, and the later correction
    // finds nothing to correct.
    if (!inverseBase.inverse())
        return;
    for (int m = 0; m < skinTorsoParts::TORSO_MESH_COUNT; ++m)
        copies[m] = skinTorsoParts::landmarkCopies(torsoMeshes[m], inverseBase);
}

void tnSmoothSkinAnthroImp::TorsoStepsCommon::spineSites(const char* name, float low, float high,
                                                         skinTorsoParts::Section frontStart,
                                                         skinTorsoParts::Section backStart,
                                                         skinTorsoParts::Section frontEnd,
                                                         skinTorsoParts::Section backEnd)
{
    tnSegment* vertebra = segment(name);
    // Axis 1 is the height that grades the ratios, 2 the depth and 0 the breadth. Front and back
    // go in separate passes because their depth ratios differ; the last argument chooses the half.
    s._scaleSitesDptBdt_(hPoint, vertebra, 1, 2, 0, frontStart.depth, frontStart.breadth, frontEnd.depth,
                         frontEnd.breadth, low, high, false);
    s._scaleSitesDptBdt_(hPoint, vertebra, 1, 2, 0, backStart.depth, backStart.breadth, backEnd.depth,
                         backEnd.breadth, low, high, true);
}

void tnSmoothSkinAnthroImp::TorsoStepsCommon::crossSection(skinTorsoParts::TorsoMesh m, float low, float high,
                                                           skinTorsoParts::Section frontStart,
                                                           skinTorsoParts::Section backStart,
                                                           skinTorsoParts::Section frontEnd,
                                                           skinTorsoParts::Section backEnd)
{
    // Uses the axes and halves of spineSites, applied to nodes. Start ratios belong to low and end
    // ratios to high, both heights in the h-point's frame.
    s._scaleNodes_(hPoint, torsoMeshes[m], 1, 2, 0, frontStart.depth, frontStart.breadth, frontEnd.depth,
                   frontEnd.breadth, low, high, false);
    s._scaleNodes_(hPoint, torsoMeshes[m], 1, 2, 0, backStart.depth, backStart.breadth, backEnd.depth,
                   backEnd.breadth, low, high, true);
}

void tnSmoothSkinAnthroImp::TorsoStepsCommon::displaceNodes(skinTorsoParts::TorsoMesh m, gVector d)
{
    // Moves nodes only; the landmarks of the torso meshes are handled apart, from the copies, in
    // correct().
    s._displaceNodes_(world, torsoMeshes[m], d);
}

void tnSmoothSkinAnthroImp::TorsoStepsCommon::carry(const char* name, gVector d)
{
    tnMeshGeometry* m = mesh(name);
    // Limb, neck and head landmarks get no correction from copies, so they must move by the same
    // offset as the nodes or they would part from the surface.
    s._displaceNodes_(world, m, d);
    s._displaceLandmarks_(world, m, d);
}

void tnSmoothSkinAnthroImp::TorsoStepsCommon::stretchThigh(const char* knee, const char* thigh, float factor)
{
    tnSite* about = site(knee);
    tnMeshGeometry* m = mesh(thigh);
    // Scaling about the knee-end site holds that end in place while the rest of the thigh moves
    // along the site's z. Nodes and landmarks take one factor so that they stay together.
    s._scaleNodes_(about, m, gVector(1, 1, factor));
    s._scaleLandmarks_(about, m, gVector(1, 1, factor));
}

void tnSmoothSkinAnthroImp::TorsoStepsCommon::carryLegs(std::optional<gVector> rightHip,
                                                        std::optional<gVector> leftHip, std::optional<float> length)
{
    gVector drop;
    if (rightHip) {
        drop = *rightHip;
        for (const char* name : {"thigh_right", "calf_right", "foot_right"})
            carry(name, drop);
    }
    // For length 50 and a right hip moved by 2 in height the factor is 48 / 50 = 0.96; a move of
    // -2 gives 1.04. The absolute value keeps a thigh from being mirrored.
    const float factor = length ? std::fabs(skinTorsoParts::stretch(*length - drop[1], *length)) : 1.0f;
    stretchThigh("right_upper_leg.distal", "thigh_right", factor);
    if (leftHip)
        for (const char* name : {"thigh_left", "calf_left", "foot_left"})
            carry(name, *leftHip);
    stretchThigh("left_upper_leg.distal", "thigh_left", factor);
}

void tnSmoothSkinAnthroImp::TorsoStepsCommon::carryArmsNeckAndHead(std::optional<gVector> leftArm,
                                                                   std::optional<gVector> rightArm,
                                                                   std::optional<gVector> neck)
{
    if (leftArm)
        for (const char* name : {"bicep_left", "forearm_left"})
            carry(name, *leftArm);
    if (rightArm)
        for (const char* name : {"bicep_right", "forearm_right"})
            carry(name, *rightArm);
    if (neck)
        for (const char* name : {"neck", "head"})
            carry(name, *neck);
}

void tnSmoothSkinAnthroImp::TorsoStepsCommon::correctLandmarks(tnSite* base,
                                                               const skinTorsoParts::RegionBounds& b)
{
    if (!base)
        return;
    gMatrix global;
    base->getGlobal(global);
    // Neighbouring regions meet with equal ratios: thigh to buttock, buttock to waist, waist to
    // chest, chest to neck. A region with an unknown bound is skipped and the others still run.
    // Their order is free, because each works on its own mesh's copies.
    if (b.t10 && b.top) {
        correct(skinTorsoParts::THORAX_UPPER,
                {*b.t10, *b.top, {r.chestB, r.neckB}, {r.chestAntD, r.neckD}, {r.chestPstD, r.neckD}, r.torsoL},
                global);
        correct(skinTorsoParts::THORAX_NECK,
                {*b.t10, *b.top + 10, {r.neckB, r.neckB}, {r.neckD, r.neckD}, {r.neckD, r.neckD}, r.torsoL}, global);
    }
    if (b.waist && b.t10)
        correct(skinTorsoParts::THORAX_ABDOMEN,
                {*b.waist, *b.t10, {r.waistB, r.chestB}, {r.waistAntD, r.chestAntD}, {r.waistPstD, r.chestPstD},
                 r.torsoL},
                global);
    if (b.hip && b.waist)
        correct(skinTorsoParts::ABDOMEN_PELVIS,
                {*b.hip, *b.waist, {r.buttB, r.waistB}, {r.buttAntD, r.waistAntD}, {r.buttPstD, r.waistPstD},
                 r.torsoL},
                global);
    // The low bound 0 is the base itself, and the height factor is that of the pelvis, matching
    // the scaling of lower_torso; the regions above use the torso length.
    if (b.hip)
        correct(skinTorsoParts::PELVIS_LOWER,
                {0, *b.hip, {r.thighIntB, r.buttB}, {r.thighIntD, r.buttAntD}, {r.thighIntD, r.buttPstD}, r.pelvisH},
                global);
}

void tnSmoothSkinAnthroImp::TorsoStepsCommon::correct(skinTorsoParts::TorsoMesh m,
                                                      const skinTorsoParts::LandmarkRegion& region,
                                                      const gMatrix& base)
{
    skinTorsoParts::correctLandmarks(torsoMeshes[m], copies[m], region, base);
}
