// The earlier head, neck and hand scalers, which the class keeps though no scaling runs them: the
// whole head scaled about the head joint and carried along with the neck, and the hands scaled
// phalanx by phalanx in the frames of their segments' root sites.
#include <cmath>
#include <string>

#include "tnFigure.h"
#include "tnMeshGeometry.h"
#include "tnMessages.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSkinAnthroRatio.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinEarlierHead {

const char* const kLeftEyeMeshes[] = {"eye_sparkle_left", "pupil_left", "iris_left", "eye_white_left",
                                      "eyeball_fill_left"};
const char* const kRightEyeMeshes[] = {"eye_sparkle_right", "pupil_right", "iris_right", "eye_white_right",
                                       "eyeball_fill_right"};

// The hand tables' layout: phalanges 0-14 (distal ones 10-14), nails 15-19 on their distal
// phalanges, the palm mesh 20 on the palm segment 16.
constexpr int kPhalanges = 15;
constexpr int kFirstDistal = 10;
constexpr int kNailOffset = 5;
constexpr int kPalmSegment = 16;
constexpr int kPalmMesh = 20;
constexpr int kHandSegments = 17;
constexpr int kHandMeshes = 21;

bool anyPositive(const gVector& f)
{
    return static_cast<double>(f[0]) > 0 || static_cast<double>(f[1]) > 0 || static_cast<double>(f[2]) > 0;
}

bool allFinite(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The palm's frame runs y through the palm and z along it.
gVector palmFactors(const gVector& scale) { return gVector(scale[0], scale[2], scale[1]); }

tnMeshGeometry* meshNamed(tnSmoothSkin* skin, const char* name)
{
    return skin && name ? skin->getMeshGeometry(const_cast<char*>(name)) : nullptr;
}

tnSegment* segmentNamed(tnFigure* figure, const char* name)
{
    return figure && name ? figure->findSegment(name) : nullptr;
}

tnSite* rootSiteOf(tnFigure* figure, const char* segmentName)
{
    tnSegment* segment = segmentNamed(figure, segmentName);
    return segment ? segment->getRootSite() : nullptr;
}

// "figure.segment.site", built to any length.
tnSite* figureSite(tnFigure* figure, const char* segmentName, const char* siteName)
{
    if (!figure || !figure->getName() || !segmentName)
        return nullptr;
    return figure->findSite((std::string(figure->getName()) + "." + segmentName + "." + siteName).c_str());
}

// applyScale takes its factors by reference; each segment gets its own copy.
void scaleSegment(tnSegment* segment, gVector scale)
{
    if (segment)
        segment->applyScale(scale, 0);
}

// Entries before the null entry, counted up to limit.
int tableLength(char** table, int limit)
{
    int n = 0;
    while (table && n < limit && table[n])
        ++n;
    return n;
}

// p through the affine row-vector transform m.
void transformPoint(const float* p, const gMatrix& m, float* out)
{
    const float x = p[0], y = p[1], z = p[2];
    for (int j = 0; j < 3; ++j)
        out[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
}

// Stored vertex coordinates to world and back: the figure's location F, taken once per call, when
// the skin keeps vertices relative to it, else the identity.
struct SkinFrame {
    gMatrix toWorld, fromWorld;
};

bool skinFrame(tnFigure* figure, const char* op, SkinFrame& frame)
{
    if (tnSmoothSkin::getSkinFrame() != tnSmoothSkin::FIGURE_FRAME)
        return true;
    figure->getLocation(frame.toWorld);
    frame.fromWorld = frame.toWorld;
    if (frame.fromWorld.inverse())
        return true;
    error("error: %s: the figure's location cannot be inverted; nothing moved\n", op);
    return false;
}

// Stored coordinates to the frame of a segment's root site and back.
struct RootFrame {
    gMatrix in, out;
};

bool rootFrame(const SkinFrame& skin, tnSite* root, const char* op, RootFrame& frame)
{
    gMatrix global;
    root->getGlobal(global);
    gMatrix inverse = global;
    if (!inverse.inverse()) {
        error("error: %s: the frame of site %s cannot be inverted; nothing moved\n", op,
              root->getName() ? root->getName() : "");
        return false;
    }
    frame.in = skin.toWorld;
    frame.in.mult(inverse);
    frame.out = global;
    frame.out.mult(skin.fromWorld);
    return true;
}

// Every vertex of the mesh in the root site's frame; rule(p) changes p and says whether to write
// it. A vertex whose new position is not finite stays where it was.
template <class Rule>
void moveInRootFrame(const SkinFrame& skin, tnSegment* segment, tnMeshGeometry* mesh, const char* op, Rule rule)
{
    tnSite* root = segment ? segment->getRootSite() : nullptr;
    RootFrame frame;
    if (!root || !mesh || !rootFrame(skin, root, op, frame))
        return;
    int unwritten = 0;
    for (int i = 0; i < mesh->getNumNodes(); ++i) {
        gVector stored;
        mesh->getNodeCoords(i, stored);
        float p[3];
        transformPoint(stored.v, frame.in, p);
        if (!rule(p))
            continue;
        gVector written;
        transformPoint(p, frame.out, written.v);
        if (!allFinite(written.v)) {
            ++unwritten;
            continue;
        }
        mesh->setNodeLocation(i, written);
    }
    if (unwritten > 0)
        warning("warning: %s left %d vertices in place: their new positions are not finite\n", op, unwritten);
}

// A phalanx stretches between its root and its tip: vertices behind the root stay, those that
// would pass the scaled tip move out with it.
void scalePhalanx(const SkinFrame& skin, tnFigure* figure, tnSegment* segment, tnMeshGeometry* mesh,
                  const gVector& scale, const char* op)
{
    tnSite* tip = segment ? figureSite(figure, segment->getName(), "tip") : nullptr;
    if (!tip)
        return;
    gVector t;
    tip->getPosition(t);
    const float tipY = t[1], scaledTipY = t[1] * scale[1];
    moveInRootFrame(skin, segment, mesh, op, [&](float* p) {
        if (p[1] < 0)
            return false;
        if (p[1] * scale[1] > scaledTipY) {
            p[1] += scaledTipY - tipY;
            return true;
        }
        for (int k = 0; k < 3; ++k)
            p[k] *= scale[k];
        return true;
    });
}

// The half of the palm from its root site on (z 0 or more) scales; the wrist side stays.
void scalePalm(const SkinFrame& skin, tnSegment* segment, tnMeshGeometry* mesh, const gVector& scale, const char* op)
{
    const gVector f = palmFactors(scale);
    moveInRootFrame(skin, segment, mesh, op, [&](float* p) {
        if (p[2] < 0)
            return false;
        for (int k = 0; k < 3; ++k)
            p[k] *= f[k];
        return true;
    });
}

void scaleWhole(const SkinFrame& skin, tnSegment* segment, tnMeshGeometry* mesh, const gVector& scale, const char* op)
{
    moveInRootFrame(skin, segment, mesh, op, [&](float* p) {
        for (int k = 0; k < 3; ++k)
            p[k] *= scale[k];
        return true;
    });
}

// The hand operations scale segments directly, where the primitives' per-element checks do not
// reach: factors that are not finite are refused as a whole.
bool finiteScale(const gVector& scale, const char* op)
{
    if (allFinite(scale.v))
        return true;
    error("error: %s: the scale factors are not finite; nothing scaled\n", op);
    return false;
}

}  // namespace skinEarlierHead

// ---- head and neck ----

void tnSmoothSkinAnthroImp::_scaleHeadNeck_(anthroDimensions current, anthroDimensions target)
{
    using skinRatio::ratio;
    tnSite* neckBase = _getHumanSite_(const_cast<char*>("neck.proximal"));
    tnSite* neckEnd = _getHumanSite_(const_cast<char*>("neck.distal"));
    _scaleHead_(gVector(ratio(target.HEAD_D, current.HEAD_D), ratio(target.HEAD_B, current.HEAD_B),
                        ratio(target.HEAD_H, current.HEAD_H)));

    gVector before;
    if (neckEnd)
        neckEnd->getGlobalPosition(before);
    const gVector neck(ratio(target.NECK_D, current.NECK_D), ratio(target.NECK_B, current.NECK_B),
                       ratio(target.NECK_L, current.NECK_L));
    for (const char* name : {"thorax_neck", "neck"}) {
        tnMeshGeometry* mesh = skinEarlierHead::meshNamed(smoothSkin, name);
        _scaleNodes_(neckBase, mesh, neck);
        _scaleLandmarks_(neckBase, mesh, neck);
    }
    _scaleSites_(skinEarlierHead::segmentNamed(human ? human->getFigure() : nullptr, "neck"), neck);
    if (!neckEnd)
        return;

    gVector after;
    neckEnd->getGlobalPosition(after);
    // The global change taken in the order z, x, y: front, left and up, the head joint's axes as
    // the rig stands in its mesh state.
    _displaceHead_(gVector(after[2] - before[2], after[0] - before[0], after[1] - before[1]));
}

void tnSmoothSkinAnthroImp::_scaleHead_(gVector scale)
{
    if (!skinEarlierHead::anyPositive(scale))
        return;
    const auto site = [this](const char* name) { return _getHumanSite_(const_cast<char*>(name)); };
    tnSite* leftEye = site("bottom_head.left_eyeball");
    tnSite* rightEye = site("bottom_head.right_eyeball");
    gVector leftBefore, rightBefore, leftAfter, rightAfter;
    if (leftEye)
        leftEye->getPosition(leftBefore);
    if (rightEye)
        rightEye->getPosition(rightBefore);
    tnSite* headJoint = site("bottom_head.proximal");
    _scaleSites_(skinEarlierHead::segmentNamed(human ? human->getFigure() : nullptr, "bottom_head"), scale);
    if (leftEye)
        leftEye->getPosition(leftAfter);
    if (rightEye)
        rightEye->getPosition(rightAfter);

    for (const char* const* name = headMeshNames; *name; ++name) {
        tnMeshGeometry* mesh = skinEarlierHead::meshNamed(smoothSkin, *name);
        _scaleNodes_(headJoint, mesh, scale);
        _scaleLandmarks_(headJoint, mesh, scale);
    }
    // The eyes, scaled with the head, go back as far as their sites moved.
    const auto moveEye = [&](tnSite* eye, const gVector& offset, const char* const (&meshes)[5]) {
        if (!eye)
            return;
        for (const char* name : meshes) {
            tnMeshGeometry* mesh = skinEarlierHead::meshNamed(smoothSkin, name);
            _displaceNodes_(headJoint, mesh, offset);
            _displaceLandmarks_(headJoint, mesh, offset);
        }
    };
    moveEye(leftEye, leftBefore - leftAfter, skinEarlierHead::kLeftEyeMeshes);
    moveEye(rightEye, rightBefore - rightAfter, skinEarlierHead::kRightEyeMeshes);
}

// Meshes bound rigidly to a segment move with it and are left out.
void tnSmoothSkinAnthroImp::_displaceHead_(gVector offset)
{
    tnSite* headJoint = _getHumanSite_(const_cast<char*>("bottom_head.proximal"));
    for (const char* const* name = headMeshNames; *name; ++name) {
        tnMeshGeometry* mesh = skinEarlierHead::meshNamed(smoothSkin, *name);
        if (!mesh || mesh->getRigidSegment())
            continue;
        _displaceNodes_(headJoint, mesh, offset);
        _displaceLandmarks_(headJoint, mesh, offset);
    }
}

// ---- hands ----

// The same offset on both sides, not mirrored.
void tnSmoothSkinAnthroImp::_displaceHands_(gVector offset)
{
    const auto displace = [&](const char* siteName, const char* const* meshNames) {
        tnSite* shoulder = _getHumanSite_(const_cast<char*>(siteName));
        for (const char* const* name = meshNames; *name; ++name) {
            tnMeshGeometry* mesh = skinEarlierHead::meshNamed(smoothSkin, *name);
            _displaceNodes_(shoulder, mesh, offset);
            _displaceLandmarks_(shoulder, mesh, offset);
        }
    };
    displace("right_upper_arm.proximal", rightHandMeshNames);
    displace("left_upper_arm.proximal", leftHandMeshNames);
}

// Fixed factors: the records do not matter.
void tnSmoothSkinAnthroImp::_scaleHands_(anthroDimensions, anthroDimensions)
{
    _scaleHand_(gVector(1.0f, 2.5f, 1.0f), const_cast<char**>(leftHandSegmentNames),
                const_cast<char**>(leftHandMeshNames));
}

// Works on the left hand whatever tables it is given, and moves no landmark.
void tnSmoothSkinAnthroImp::_scaleHand_(gVector scale, char**, char**)
{
    namespace hand = skinEarlierHead;
    const char* const op = "_scaleHand_";
    tnSmoothSkin* skin = human ? human->getSmoothSkin() : nullptr;
    tnFigure* figure = human ? human->getFigure() : nullptr;
    hand::SkinFrame frame;
    if (!skin || !figure || !hand::finiteScale(scale, op) || !hand::skinFrame(figure, op, frame))
        return;
    for (int i = 0; i < hand::kPhalanges; ++i)
        hand::scalePhalanx(frame, figure, hand::segmentNamed(figure, leftHandSegmentNames[i]),
                           hand::meshNamed(skin, leftHandMeshNames[i]), scale, op);
    for (int i = hand::kPhalanges; i < hand::kPhalanges + hand::kNailOffset; ++i)
        hand::scaleWhole(frame, hand::segmentNamed(figure, leftHandSegmentNames[i - hand::kNailOffset]),
                         hand::meshNamed(skin, leftHandMeshNames[i]), scale, op);
    hand::scalePalm(frame, hand::segmentNamed(figure, "left_palm"), hand::meshNamed(skin, "palm_left"), scale, op);
    for (const char* const* name = leftHandSegmentNames; *name; ++name)
        hand::scaleSegment(hand::segmentNamed(figure, *name), scale);

    // Kept from the scaler's first form: the lower torso grows and the left palm moves forward
    // by the height its distal site gained.
    tnSegment* lowerTorso = hand::segmentNamed(figure, "lower_torso");
    tnSite* torsoTop = hand::figureSite(figure, "lower_torso", "distal");
    if (!lowerTorso || !torsoTop || !hand::skinFrame(figure, op, frame))
        return;
    gVector before, after;
    torsoTop->getGlobalPosition(before);
    hand::scaleSegment(lowerTorso, gVector(1.25f, 1.5f, 2.0f));
    torsoTop->getGlobalPosition(after);
    const float dy = after[1] - before[1];
    tnMeshGeometry* palm = hand::meshNamed(skin, "palm_left");
    if (!palm || !std::isfinite(dy))
        return;
    float* vertices = palm->getVertices();
    for (int i = 0; i < palm->getNumNodes(); ++i) {
        float* v = vertices + 3 * i;
        float world[3];
        hand::transformPoint(v, frame.toWorld, world);
        world[2] += dy;
        hand::transformPoint(world, frame.fromWorld, v);
    }
}

void tnSmoothSkinAnthroImp::_scaleHandsOld_(anthroDimensions current, anthroDimensions target)
{
    using skinRatio::ratio;
    const gVector scale(ratio(target.HAND_L, current.HAND_L), ratio(target.HAND_B, current.HAND_B),
                        ratio(target.HAND_D, current.HAND_D));
    _scaleHandOld_(scale, const_cast<char**>(leftHandSegmentNames), const_cast<char**>(leftHandMeshNames));
    _scaleHandOld_(scale, const_cast<char**>(rightHandSegmentNames), const_cast<char**>(rightHandMeshNames));
}

// The tables must have the hand layout: 17 segment and 21 mesh names.
void tnSmoothSkinAnthroImp::_scaleHandOld_(gVector scale, char** segmentNames, char** meshNames)
{
    namespace hand = skinEarlierHead;
    const char* const op = "_scaleHandOld_";
    if (!hand::anyPositive(scale) || !hand::finiteScale(scale, op))
        return;
    if (hand::tableLength(segmentNames, hand::kHandSegments) < hand::kHandSegments ||
        hand::tableLength(meshNames, hand::kHandMeshes) < hand::kHandMeshes) {
        error("error: %s: a hand needs %d segment and %d mesh names; nothing scaled\n", op, hand::kHandSegments,
              hand::kHandMeshes);
        return;
    }
    tnFigure* figure = human ? human->getFigure() : nullptr;
    hand::SkinFrame frame;
    if (!figure || !hand::skinFrame(figure, op, frame))
        return;
    const auto mesh = [&](int i) { return hand::meshNamed(smoothSkin, meshNames[i]); };
    const auto root = [&](int i) { return hand::rootSiteOf(figure, segmentNames[i]); };

    for (int i = 0; i < hand::kPhalanges; ++i)
        hand::scalePhalanx(frame, figure, hand::segmentNamed(figure, segmentNames[i]), mesh(i), scale, op);
    for (int i = hand::kFirstDistal; i < hand::kPhalanges; ++i) {
        _scaleNodes_(root(i), mesh(i + hand::kNailOffset), scale);
        _scaleLandmarks_(root(i), mesh(i + hand::kNailOffset), scale);
    }
    hand::scalePalm(frame, hand::segmentNamed(figure, segmentNames[hand::kPalmSegment]), mesh(hand::kPalmMesh), scale,
                    op);
    for (char** name = segmentNames; *name; ++name)
        hand::scaleSegment(hand::segmentNamed(figure, *name), scale);

    // The landmarks in the frames of the scaled segments; the nails' a second time.
    for (int i = 0; i < hand::kPhalanges; ++i)
        _scaleLandmarks_(root(i), mesh(i), scale);
    for (int i = hand::kFirstDistal; i < hand::kPhalanges; ++i)
        _scaleLandmarks_(root(i), mesh(i + hand::kNailOffset), scale);
    _scaleLandmarks_(root(hand::kPalmSegment), mesh(hand::kPalmMesh), hand::palmFactors(scale));
}
