// The hand scaler: each hand scaled in breadth, length and depth, phalanx by phalanx in the frame of
// the phalanx's root (the part beyond the tip carried out with it), then the palm's upper side,
// then the hand's segments with their sites.
#include <cmath>
#include <string>

#include "tnFigure.h"
#include "tnMeshGeometry.h"
#include "tnMessages.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"
#include "skinanthro/tnSkinAnthroRatio.h"

// Entries 0-14 pair with the hand mesh table's phalanx meshes, 10-14 also with its nails.
const char* const tnSmoothSkinAnthroImp::rightHandSegmentNames[18] = {
    "right_thumb0",   "right_finger00", "right_finger10", "right_finger20", "right_finger30", "right_thumb1",
    "right_finger01", "right_finger11", "right_finger21", "right_finger31", "right_thumb2",   "right_finger02",
    "right_finger12", "right_finger22", "right_finger32", "thumb_axis_right", "right_palm",   nullptr};

const char* const tnSmoothSkinAnthroImp::leftHandSegmentNames[18] = {
    "left_thumb0",   "left_finger00", "left_finger10", "left_finger20", "left_finger30", "left_thumb1",
    "left_finger01", "left_finger11", "left_finger21", "left_finger31", "left_thumb2",   "left_finger02",
    "left_finger12", "left_finger22", "left_finger32", "thumb_axis_left", "left_palm",   nullptr};

namespace skinHands {

constexpr int kPhalanges = 15;
constexpr int kNails = 5;
// The hand depth factor of a man is never below this.
constexpr double kMaleDepthFloor = 0.85;

struct HandNames {
    const char* const* segments;
    const char* const* meshes;
    const char* palmMesh;
    const char* palmSegment;
};

// False for a side that is neither left nor right.
bool handNames(tnHuman::sides side, HandNames& names)
{
    using S = tnSmoothSkinAnthroImp;
    if (side == tnHuman::RIGHT)
        names = {S::rightHandSegmentNames, S::rightHandMeshNames, "palm_right", "right_palm"};
    else if (side == tnHuman::LEFT)
        names = {S::leftHandSegmentNames, S::leftHandMeshNames, "palm_left", "left_palm"};
    else
        return false;
    return true;
}

// From stored vertex coordinates into a site's frame (in) and back (out).
struct VertexFrame {
    gMatrix in;
    gMatrix out;
};

// Stored coordinates are relative to the figure's location when the skin keeps them so. False,
// reported, when the site's frame or the location cannot be inverted.
bool vertexFrame(tnSite* site, tnFigure* figure, VertexFrame& frame)
{
    gMatrix global;
    site->getGlobal(global);
    gMatrix inverseGlobal = global;
    gMatrix location;
    if (figure && tnSmoothSkin::getSkinFrame() == tnSmoothSkin::FIGURE_FRAME)
        figure->getLocation(location);
    gMatrix inverseLocation = location;
    if (!inverseGlobal.inverse() || !inverseLocation.inverse()) {
        error("error: hand scaling: the frame of site %s cannot be inverted; its mesh is left as it was\n",
              site->getName() ? site->getName() : "");
        return false;
    }
    frame.in = location;
    frame.in.mult(inverseGlobal);
    frame.out = global;
    frame.out.mult(inverseLocation);
    return true;
}

gVector throughFrame(const gVector& p, const gMatrix& m)
{
    gMatrix x;
    x.setTranslation(p);
    x.mult(m);
    return x.getTranslation();
}

// Every vertex in the frame; rule(p) changes p and answers whether to write it back.
template <class Rule>
void moveVertices(tnMeshGeometry* mesh, const VertexFrame& frame, Rule rule)
{
    const int count = mesh->getNumNodes();
    for (int i = 0; i < count; ++i) {
        gVector stored;
        mesh->getNodeCoords(i, stored);
        gVector p = throughFrame(stored, frame.in);
        if (!rule(p))
            continue;
        gVector back = throughFrame(p, frame.out);
        mesh->setNodeLocation(i, back);
    }
}

// Factors that are no numbers would spread NaN through the hand; they are refused, reported.
bool finiteFactors(const gVector& scale, const char* op)
{
    if (std::isfinite(scale[0]) && std::isfinite(scale[1]) && std::isfinite(scale[2]))
        return true;
    error("error: %s: the hand's factors (%g, %g, %g) are not all numbers; nothing scaled\n", op, scale[0], scale[1],
          scale[2]);
    return false;
}

gVector handScale(const anthroDimensions& current, const anthroDimensions& target)
{
    return gVector(skinRatio::ratio(target.HAND_B, current.HAND_B), skinRatio::ratio(target.HAND_L, current.HAND_L),
                   skinRatio::ratio(target.HAND_D, current.HAND_D));
}

}  // namespace skinHands

void tnSmoothSkinAnthroImp::_betaHands_(anthroDimensions current, anthroDimensions target)
{
    gVector scale = skinHands::handScale(current, target);
    if (static_cast<double>(scale[2]) < skinHands::kMaleDepthFloor)
        scale[2] = static_cast<float>(skinHands::kMaleDepthFloor);
    _scaleHand_(scale, tnHuman::RIGHT);
    _scaleHand_(scale, tnHuman::LEFT);
}

void tnSmoothSkinAnthroImp::_betaHandsFemale_(anthroDimensions current, anthroDimensions target)
{
    const gVector scale = skinHands::handScale(current, target);
    _scaleHand_(scale, tnHuman::RIGHT);
    _scaleHand_(scale, tnHuman::LEFT);
}

// A segment or mesh that is not there leaves its step out.
void tnSmoothSkinAnthroImp::_scaleHand_(gVector scale, tnHuman::sides side)
{
    skinHands::HandNames names{};
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!skinHands::handNames(side, names) || !figure || !smoothSkin || !skinHands::finiteFactors(scale, "_scaleHand_"))
        return;
    auto meshNamed = [this](const char* name) { return smoothSkin->getMeshGeometry(const_cast<char*>(name)); };
    for (int i = 0; i < skinHands::kPhalanges; ++i)
        _scaleHandSeg_(meshNamed(names.meshes[i]), figure->findSegment(names.segments[i]), scale, scale);
    // Each nail in the frame of its distal phalanx.
    for (int i = skinHands::kPhalanges; i < skinHands::kPhalanges + skinHands::kNails; ++i)
        _scaleHandSeg_(meshNamed(names.meshes[i]), figure->findSegment(names.segments[i - skinHands::kNails]),
                       scale, scale);

    // The palm's frame has the hand's length on z and its depth on y; the underside (z below 0,
    // toward the wrist) stays.
    tnMeshGeometry* palm = meshNamed(names.palmMesh);
    tnSegment* palmSegment = figure->findSegment(names.palmSegment);
    tnSite* palmRoot = palmSegment ? palmSegment->getRootSite() : nullptr;
    skinHands::VertexFrame frame;
    if (palm && palmRoot && skinHands::vertexFrame(palmRoot, figure, frame)) {
        const gVector palmScale(scale[0], scale[2], scale[1]);
        skinHands::moveVertices(palm, frame, [&](gVector& p) {
            if (p[2] < 0)
                return false;
            for (int k = 0; k < 3; ++k)
                p[k] *= palmScale[k];
            return true;
        });
    }

    for (const char* const* name = names.segments; *name; ++name)
        if (tnSegment* segment = figure->findSegment(*name))
            segment->applyScale(scale, 0);
}

// A phalanx without a root or a tip site is left as it was: the tip rule needs both.
void tnSmoothSkinAnthroImp::_scaleHandSeg_(tnMeshGeometry* mesh, tnSegment* segment, gVector scale,
                                           gVector tipScale)
{
    tnSite* root = segment ? segment->getRootSite() : nullptr;
    if (!mesh || !root || !segment->getName() || !skinHands::finiteFactors(scale, "_scaleHandSeg_") ||
        !skinHands::finiteFactors(tipScale, "_scaleHandSeg_"))
        return;
    std::string tipName = std::string(segment->getName()) + ".tip";
    tnSite* tipSite = _getHumanSite_(&tipName[0]);
    skinHands::VertexFrame frame;
    if (!tipSite || !skinHands::vertexFrame(root, human ? human->getFigure() : nullptr, frame))
        return;
    gVector tip;
    tipSite->getPosition(tip);
    const float tipShift = tip[1] * tipScale[1] - tip[1];
    skinHands::moveVertices(mesh, frame, [&](gVector& p) {
        gVector f = scale;
        // A lengthening stretches only the part between the root and the tip; the part beyond the
        // tip rides out with the scaled tip.
        bool beyondTip = false;
        if (p[1] < 0 && f[1] > 1)
            f[1] = 1;
        if (p[1] > tip[1] && f[1] > 1) {
            f[1] = 1;
            beyondTip = true;
        }
        for (int k = 0; k < 3; ++k)
            p[k] *= f[k];
        if (beyondTip)
            p[1] += tipShift;
        return true;
    });
}
