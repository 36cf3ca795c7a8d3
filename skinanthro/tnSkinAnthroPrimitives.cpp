// The smooth-skin scaler's scaling primitives: the sites of a segment, the landmarks of a skin mesh
// and its vertices are read into a frame, changed there by one rule and written back. The rules
// work on a position alone, so every family shares them; each element kind has one walker.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "gList.h"
#include "tnFigure.h"
#include "tnLandmark.h"
#include "tnMeshGeometry.h"
#include "tnMessages.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSkinAnthroPrimitives.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinPrims {

// ---- frames ----
// Frame, vertexFrame, transformPoint(4) and allFinite are declared in tnSkinAnthroPrimitives.h.

const char* nameOf(tnSite* site) { return site->getName() ? site->getName() : ""; }

// The site's frame: in is G^-1, out is G. False, reported, for a frame without an inverse.
bool siteFrame(tnSite* refSite, const char* op, Frame& frame)
{
    refSite->getGlobal(frame.out);
    frame.in = frame.out;
    if (frame.in.inverse())
        return true;
    error("error: %s: the frame of site %s cannot be inverted; nothing moved\n", op, nameOf(refSite));
    return false;
}

bool vertexFrame(tnSite* refSite, tnFigure* figure, const gVector* shift, const char* op, Frame& frame)
{
    Frame site;
    if (!siteFrame(refSite, op, site))
        return false;
    gMatrix location, inverseLocation;
    if (figure && tnSmoothSkin::getSkinFrame() == tnSmoothSkin::FIGURE_FRAME) {
        figure->getLocation(location);
        inverseLocation = location;
        if (!inverseLocation.inverse()) {
            error("error: %s: the figure's location cannot be inverted; nothing moved\n", op);
            return false;
        }
    }
    frame.in = location;
    frame.out = site.out;
    if (shift) {
        frame.in.mult(gMatrix().setTranslation(*shift));
        frame.out.mult(gMatrix().setTranslation(gVector(-(*shift)[0], -(*shift)[1], -(*shift)[2])));
    }
    frame.in.mult(site.in);
    frame.out.mult(inverseLocation);
    return true;
}

// The stored vertices are relative to the figure of the scaler's human, or else the mesh's own.
tnFigure* figureOf(tnHuman* human, tnMeshGeometry* mesh)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    return figure ? figure : mesh->getFigure();
}

// ---- arguments ----

// Reported, and false, when an axis is not 0, 1 or 2.
bool axesValid(const char* op, std::initializer_list<int> axes)
{
    for (int axis : axes)
        if (axis < 0 || axis > 2) {
            error("error: %s: axis %d is not 0, 1 or 2; nothing moved\n", op, axis);
            return false;
        }
    return true;
}

// The guard of the per-axis scalings: a call without a positive factor touches nothing.
bool anyPositive(const gVector& scale) { return scale[0] > 0 || scale[1] > 0 || scale[2] > 0; }

// Elements whose new position came out infinite or NaN (from factors or offsets that are) stay
// where they were.
void reportUnwritten(const char* op, int count, const char* what)
{
    if (count > 0)
        warning("warning: %s left %d %s in place: their new positions are not finite\n", op, count, what);
}

// ---- rules, on a position in the operation's frame; false leaves the element unwritten, whatever
// the rule did to the position ----

// R1.
inline bool scaleAxes(float* p, const gVector& scale)
{
    for (int k = 0; k < 3; ++k)
        p[k] *= scale.v[k];
    return true;
}

// A coordinate of 0 is on the non-negative side.
inline bool onSide(const float* p, int axis, bool negativeSide) { return negativeSide ? p[axis] < 0 : p[axis] >= 0; }

// R2.
inline bool scaleSide(float* p, const gVector& scale, bool negativeSide, int sideAxis)
{
    return onSide(p, sideAxis, negativeSide) && scaleAxes(p, scale);
}

inline bool inBand(float x, float low, float high) { return (low < x) & (x < high); }

// A graded band: factors run linearly from the start factors at low to the end factors at high.
struct Band {
    int gradeAxis, axis1, axis2;
    float start1, start2, end1, end2, low, high;
    float length, slope1, slope2;
    // A band so narrow that a slope overflows grades through the fraction of the band instead.
    bool bySlope;

    Band(int gradeAxis, int axis1, int axis2, float start1, float start2, float end1, float end2, float low,
         float high)
        : gradeAxis(gradeAxis), axis1(axis1), axis2(axis2), start1(start1), start2(start2), end1(end1),
          end2(end2), low(low), high(high), length(high - low)
    {
        slope1 = length != 0 ? (end1 - start1) / length : 0;
        slope2 = length != 0 ? (end2 - start2) / length : 0;
        bySlope = std::isfinite(slope1) && std::isfinite(slope2);
    }
    // Nothing lies in it: high <= low, or a limit that is NaN.
    bool empty() const { return !(low < high); }

    float factor1(float t) const { return bySlope ? start1 + slope1 * t : start1 + (end1 - start1) * (t / length); }
    float factor2(float t) const { return bySlope ? start2 + slope2 * t : start2 + (end2 - start2) * (t / length); }
};

// t is taken before either axis changes: gradeAxis may be one of them.
inline bool grade(float* p, const Band& band)
{
    const float t = p[band.gradeAxis] - band.low;
    p[band.axis1] *= band.factor1(t);
    p[band.axis2] *= band.factor2(t);
    return true;
}

// R3. Graded whether in the band or not (the walkers drop p on false): no branch on the data.
inline bool graded(float* p, const Band& band)
{
    const bool in = inBand(p[band.gradeAxis], band.low, band.high);
    grade(p, band);
    return in;
}

// R4: the side is that of axis1.
inline bool gradedSide(float* p, const Band& band, bool negativeSide)
{
    const bool in = inBand(p[band.gradeAxis], band.low, band.high);
    const bool side = onSide(p, band.axis1, negativeSide);
    grade(p, band);
    return in & side;
}

// R5.
inline bool scaleInBand(float* p, int axis, float factor, float low, float high)
{
    if (!inBand(p[axis], low, high))
        return false;
    p[axis] *= factor;
    return true;
}

// R6.
inline bool displace(float* p, const gVector& offset)
{
    for (int k = 0; k < 3; ++k)
        p[k] += offset.v[k];
    return true;
}

// R7.
inline bool displaceAbove(float* p, const gVector& offset, int axis, float threshold)
{
    return p[axis] > threshold && displace(p, offset);
}

// R8 is R1 in the reference frame moved to the mesh's initial origin (see _scaleRigidMeshNodes_).

// ---- walkers, one per element kind ----

// Sites by their position relative to their segment; the rotation stays.
template <class Rule>
void moveSegmentSites(tnSegment* segment, const char* op, Rule rule)
{
    if (!segment)
        return;
    int unwritten = 0;
    for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
        if (!site)
            continue;
        gVector p;
        site->getPosition(p);
        if (!rule(p.v))
            continue;
        if (!allFinite(p.v)) {
            ++unwritten;
            continue;
        }
        site->setPosition(p);
    }
    reportUnwritten(op, unwritten, "sites");
}

bool isSpared(tnSite* site, const char* const* names)
{
    const char* name = site->getName();
    for (; name && *names; ++names)
        if (std::strcmp(name, *names) == 0)
            return true;
    return false;
}

// Sites in refSite's frame, written back into their segment's frame through its root site: the
// segment's global transform is R^-1 x Lr away from the root's. The sites named in spared stay.
template <class Rule>
void moveSitesInFrame(tnSite* refSite, tnSegment* segment, const char* const* spared, const char* op, Rule rule)
{
    tnSite* root = segment ? segment->getRootSite() : nullptr;
    Frame frame;
    if (!refSite || !root || !siteFrame(refSite, op, frame))
        return;
    gMatrix toSegment;
    root->getGlobal(toSegment);
    if (!toSegment.inverse()) {
        error("error: %s: the frame of site %s cannot be inverted; nothing moved\n", op, nameOf(root));
        return;
    }
    gMatrix rootLocation;
    root->getLocation(&rootLocation);
    toSegment.mult(rootLocation);
    int unwritten = 0;
    for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
        if (!site || isSpared(site, spared))
            continue;
        gMatrix global;
        site->getGlobal(global);
        float p[3], x[3], local[3];
        transformPoint(global.m[3], frame.in, p);
        if (!rule(p))
            continue;
        transformPoint(p, frame.out, x);
        transformPoint(x, toSegment, local);
        if (!allFinite(local)) {
            ++unwritten;
            continue;
        }
        site->setPosition(gVector(local[0], local[1], local[2]));
    }
    reportUnwritten(op, unwritten, "sites");
}

// The mesh's landmarks by the position of their T-pose matrices. Only the translation is
// rewritten, so the orientation stays exactly; setTPoseMatrix re-seats the landmark on its
// segments at once.
template <class Rule>
void moveLandmarks(tnSite* refSite, tnMeshGeometry* mesh, const char* op, Rule rule)
{
    Frame frame;
    if (!refSite || !mesh || !siteFrame(refSite, op, frame))
        return;
    int unwritten = 0;
    const int count = mesh->getNumLandmarks();
    for (int i = 0; i < count; ++i) {
        // A mesh refers only to the skin's landmarks of the rig.
        auto* landmark = static_cast<tnLandmarkImpl*>(mesh->getLandmark(i));
        if (!landmark)
            continue;
        gMatrix tPose;
        landmark->getTPoseMatrix(tPose);
        float p[3], x[3];
        transformPoint(tPose.m[3], frame.in, p);
        if (!rule(p))
            continue;
        transformPoint(p, frame.out, x);
        if (!allFinite(x)) {
            ++unwritten;
            continue;
        }
        tPose.setTranslation(gVector(x[0], x[1], x[2]));
        landmark->setTPoseMatrix(tPose);
    }
    reportUnwritten(op, unwritten, "landmarks");
}

// The vertex array in place: the same positions getNodeCoords reads and setNodeLocation writes.
// skip(i) passes over a vertex unread; written(i) hears of each vertex written. The number of
// vertices left unwritten because their new position is not finite.
template <class Rule, class Skip, class Written>
int moveVertexArray(float* vertices, int count, const Frame& frame, Rule rule, Skip skip, Written written)
{
    // Copies: a vertex store might alias frame, whose rows would then be reloaded for every vertex.
    const gMatrix in = frame.in, out = frame.out;
    // A vertex that stays has its would-be position stored in discard: a select by index, where a
    // branch on random vertex data would be mispredicted often, and late.
    float discard[3];
    float* targets[2] = {discard, nullptr};
    int unwritten = 0;
    for (int i = 0; i < count; ++i) {
        if (skip(i))
            continue;
        float* vertex = vertices + 3 * i;
        float p[4], x[4];
        transformPoint4(vertex, in, p);
        const bool moved = rule(p);
        transformPoint4(p, out, x);
        const bool write = moved & allFinite(x);
        unwritten += moved != write;
        targets[1] = vertex;
        float* to = targets[write];
        to[0] = x[0];
        to[1] = x[1];
        to[2] = x[2];
        if (write)
            written(i);
    }
    return unwritten;
}

// One pass over a mesh's vertices. With useRegister, isScaled(i) skips a vertex and addScaled(i)
// records one that moved.
struct VertexPass {
    const char* op;
    tnSite* refSite;
    tnMeshGeometry* mesh;
    tnFigure* figure;
    const gVector* shift;
};

template <class Rule, class IsScaled, class AddScaled>
void moveVertices(const VertexPass& pass, Rule rule, bool useRegister, IsScaled isScaled, AddScaled addScaled)
{
    Frame frame;
    if (!pass.refSite || !pass.mesh || !vertexFrame(pass.refSite, pass.figure, pass.shift, pass.op, frame))
        return;
    // Brings the skin up to date once (nothing while the mesh edit is open), as reading the first
    // vertex would.
    float* vertices = pass.mesh->getVertices();
    const int count = pass.mesh->getNumNodes();
    const int unwritten =
        useRegister ? moveVertexArray(vertices, count, frame, rule, isScaled, addScaled)
                    : moveVertexArray(vertices, count, frame, rule, [](int) { return false; }, [](int) {});
    reportUnwritten(pass.op, unwritten, "vertices");
}

template <class Rule>
void moveVertices(const VertexPass& pass, Rule rule)
{
    moveVertices(pass, rule, false, [](int) { return false; }, [](int) {});
}

const char* const kEndSites[] = {"proximal", "distal", nullptr};

}  // namespace skinPrims

// ---- sites, in their segment's frame ----

void tnSmoothSkinAnthroImp::_scaleSites_(tnSegment* segment, gVector scale)
{
    if (!skinPrims::anyPositive(scale))
        return;
    skinPrims::moveSegmentSites(segment, "_scaleSites_", [&](float* p) { return skinPrims::scaleAxes(p, scale); });
}

void tnSmoothSkinAnthroImp::_scaleSites_(tnSegment* segment, gVector scale, bool negativeSide, int sideAxis)
{
    if (!segment || !skinPrims::anyPositive(scale) || !skinPrims::axesValid("_scaleSites_", {sideAxis}))
        return;
    skinPrims::moveSegmentSites(segment, "_scaleSites_",
                        [&](float* p) { return skinPrims::scaleSide(p, scale, negativeSide, sideAxis); });
}

void tnSmoothSkinAnthroImp::_scaleSites_(tnSegment* segment, int gradeAxis, int axis1, int axis2, float start1,
                                         float start2, float end1, float end2, float low, float high)
{
    const skinPrims::Band band(gradeAxis, axis1, axis2, start1, start2, end1, end2, low, high);
    if (!segment || !skinPrims::axesValid("_scaleSites_", {gradeAxis, axis1, axis2}) || band.empty())
        return;
    skinPrims::moveSegmentSites(segment, "_scaleSites_", [&](float* p) { return skinPrims::graded(p, band); });
}

void tnSmoothSkinAnthroImp::_scaleSites_(tnSegment* segment, int gradeAxis, int axis1, int axis2, float start1,
                                         float start2, float end1, float end2, float low, float high,
                                         bool negativeSide)
{
    const skinPrims::Band band(gradeAxis, axis1, axis2, start1, start2, end1, end2, low, high);
    if (!segment || !skinPrims::axesValid("_scaleSites_", {gradeAxis, axis1, axis2}) || band.empty())
        return;
    skinPrims::moveSegmentSites(segment, "_scaleSites_",
                                [&](float* p) { return skinPrims::gradedSide(p, band, negativeSide); });
}

// The end sites stay: the joints there belong to the segment's length, not its breadth or depth.
void tnSmoothSkinAnthroImp::_scaleSitesDptBdt_(tnSite* refSite, tnSegment* segment, int gradeAxis, int axis1,
                                               int axis2, float start1, float start2, float end1, float end2,
                                               float low, float high, bool negativeSide)
{
    const skinPrims::Band band(gradeAxis, axis1, axis2, start1, start2, end1, end2, low, high);
    if (!refSite || !segment || !skinPrims::axesValid("_scaleSitesDptBdt_", {gradeAxis, axis1, axis2}) || band.empty())
        return;
    skinPrims::moveSitesInFrame(refSite, segment, skinPrims::kEndSites, "_scaleSitesDptBdt_",
                        [&](float* p) { return skinPrims::gradedSide(p, band, negativeSide); });
}

// ---- landmarks, in refSite's frame ----

void tnSmoothSkinAnthroImp::_scaleLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, gVector scale)
{
    if (!skinPrims::anyPositive(scale))
        return;
    skinPrims::moveLandmarks(refSite, mesh, "_scaleLandmarks_",
                             [&](float* p) { return skinPrims::scaleAxes(p, scale); });
}

void tnSmoothSkinAnthroImp::_scaleLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, gVector scale,
                                             bool negativeSide, int sideAxis)
{
    if (!refSite || !mesh || !skinPrims::anyPositive(scale) || !skinPrims::axesValid("_scaleLandmarks_", {sideAxis}))
        return;
    skinPrims::moveLandmarks(refSite, mesh, "_scaleLandmarks_",
                     [&](float* p) { return skinPrims::scaleSide(p, scale, negativeSide, sideAxis); });
}

void tnSmoothSkinAnthroImp::_scaleLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, int gradeAxis, int axis1,
                                             int axis2, float start1, float start2, float end1, float end2,
                                             float low, float high)
{
    const skinPrims::Band band(gradeAxis, axis1, axis2, start1, start2, end1, end2, low, high);
    if (!refSite || !mesh || !skinPrims::axesValid("_scaleLandmarks_", {gradeAxis, axis1, axis2}) || band.empty())
        return;
    skinPrims::moveLandmarks(refSite, mesh, "_scaleLandmarks_", [&](float* p) { return skinPrims::graded(p, band); });
}

void tnSmoothSkinAnthroImp::_scaleLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, int gradeAxis, int axis1,
                                             int axis2, float start1, float start2, float end1, float end2,
                                             float low, float high, bool negativeSide)
{
    const skinPrims::Band band(gradeAxis, axis1, axis2, start1, start2, end1, end2, low, high);
    if (!refSite || !mesh || !skinPrims::axesValid("_scaleLandmarks_", {gradeAxis, axis1, axis2}) || band.empty())
        return;
    skinPrims::moveLandmarks(refSite, mesh, "_scaleLandmarks_",
                     [&](float* p) { return skinPrims::gradedSide(p, band, negativeSide); });
}

void tnSmoothSkinAnthroImp::_scaleLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, int axis, float factor,
                                             float low, float high)
{
    if (!refSite || !mesh || !skinPrims::axesValid("_scaleLandmarks_", {axis}) || !(low < high))
        return;
    skinPrims::moveLandmarks(refSite, mesh, "_scaleLandmarks_",
                     [&](float* p) { return skinPrims::scaleInBand(p, axis, factor, low, high); });
}

void tnSmoothSkinAnthroImp::_displaceLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, gVector offset)
{
    skinPrims::moveLandmarks(refSite, mesh, "_displaceLandmarks_",
                             [&](float* p) { return skinPrims::displace(p, offset); });
}

void tnSmoothSkinAnthroImp::_displaceLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, gVector offset, int axis,
                                                float threshold)
{
    if (!refSite || !mesh || !skinPrims::axesValid("_displaceLandmarks_", {axis}))
        return;
    skinPrims::moveLandmarks(refSite, mesh, "_displaceLandmarks_",
                     [&](float* p) { return skinPrims::displaceAbove(p, offset, axis, threshold); });
}

// ---- mesh vertices, in refSite's frame; _scaleNodes_ alone honours the scaled-node register ----

void tnSmoothSkinAnthroImp::_scaleNodes_(tnSite* refSite, tnMeshGeometry* mesh, gVector scale)
{
    if (!refSite || !mesh || !skinPrims::anyPositive(scale))
        return;
    skinPrims::moveVertices(
        {"_scaleNodes_", refSite, mesh, skinPrims::figureOf(human, mesh), nullptr},
        [&](float* p) { return skinPrims::scaleAxes(p, scale); }, scaledNodeCheck,
        [this](int i) { return _isNodeScaled_(i); }, [this](int i) { _addScaledNode_(i); });
}

void tnSmoothSkinAnthroImp::_scaleNodes_(tnSite* refSite, tnMeshGeometry* mesh, gVector scale, bool negativeSide,
                                         int sideAxis)
{
    if (!refSite || !mesh || !skinPrims::anyPositive(scale) || !skinPrims::axesValid("_scaleNodes_", {sideAxis}))
        return;
    skinPrims::moveVertices(
        {"_scaleNodes_", refSite, mesh, skinPrims::figureOf(human, mesh), nullptr},
        [&](float* p) { return skinPrims::scaleSide(p, scale, negativeSide, sideAxis); }, scaledNodeCheck,
        [this](int i) { return _isNodeScaled_(i); }, [this](int i) { _addScaledNode_(i); });
}

void tnSmoothSkinAnthroImp::_scaleNodes_(tnSite* refSite, tnMeshGeometry* mesh, int gradeAxis, int axis1,
                                         int axis2, float start1, float start2, float end1, float end2, float low,
                                         float high)
{
    const skinPrims::Band band(gradeAxis, axis1, axis2, start1, start2, end1, end2, low, high);
    if (!refSite || !mesh || !skinPrims::axesValid("_scaleNodes_", {gradeAxis, axis1, axis2}) || band.empty())
        return;
    skinPrims::moveVertices(
        {"_scaleNodes_", refSite, mesh, skinPrims::figureOf(human, mesh), nullptr},
        [&](float* p) { return skinPrims::graded(p, band); }, scaledNodeCheck,
        [this](int i) { return _isNodeScaled_(i); }, [this](int i) { _addScaledNode_(i); });
}

void tnSmoothSkinAnthroImp::_scaleNodes_(tnSite* refSite, tnMeshGeometry* mesh, int gradeAxis, int axis1,
                                         int axis2, float start1, float start2, float end1, float end2, float low,
                                         float high, bool negativeSide)
{
    const skinPrims::Band band(gradeAxis, axis1, axis2, start1, start2, end1, end2, low, high);
    if (!refSite || !mesh || !skinPrims::axesValid("_scaleNodes_", {gradeAxis, axis1, axis2}) || band.empty())
        return;
    skinPrims::moveVertices(
        {"_scaleNodes_", refSite, mesh, skinPrims::figureOf(human, mesh), nullptr},
        [&](float* p) { return skinPrims::gradedSide(p, band, negativeSide); }, scaledNodeCheck,
        [this](int i) { return _isNodeScaled_(i); }, [this](int i) { _addScaledNode_(i); });
}

void tnSmoothSkinAnthroImp::_scaleNodes_(tnSite* refSite, tnMeshGeometry* mesh, int axis, float factor, float low,
                                         float high)
{
    if (!refSite || !mesh || !skinPrims::axesValid("_scaleNodes_", {axis}) || !(low < high))
        return;
    skinPrims::moveVertices(
        {"_scaleNodes_", refSite, mesh, skinPrims::figureOf(human, mesh), nullptr},
        [&](float* p) { return skinPrims::scaleInBand(p, axis, factor, low, high); }, scaledNodeCheck,
        [this](int i) { return _isNodeScaled_(i); }, [this](int i) { _addScaledNode_(i); });
}

// R8: y = ((x + d) x G^-1) scaled, x' = y x G - d, with d = (origin of G) - c and c the origin of
// the mesh's initial transform: the mesh scaled about c along the site's axes.
void tnSmoothSkinAnthroImp::_scaleRigidMeshNodes_(tnSite* refSite, tnMeshGeometry* mesh, gVector scale)
{
    if (!refSite || !mesh || !skinPrims::anyPositive(scale))
        return;
    gMatrix site, initial;
    refSite->getGlobal(site);
    mesh->getInitialState(initial);
    const gVector shift = site.getTranslation() - initial.getTranslation();
    skinPrims::moveVertices({"_scaleRigidMeshNodes_", refSite, mesh, skinPrims::figureOf(human, mesh), &shift},
                    [&](float* p) { return skinPrims::scaleAxes(p, scale); });
}

void tnSmoothSkinAnthroImp::_displaceNodes_(tnSite* refSite, tnMeshGeometry* mesh, gVector offset)
{
    if (!refSite || !mesh)
        return;
    skinPrims::moveVertices({"_displaceNodes_", refSite, mesh, skinPrims::figureOf(human, mesh), nullptr},
                    [&](float* p) { return skinPrims::displace(p, offset); });
}

void tnSmoothSkinAnthroImp::_displaceNodes_(tnSite* refSite, tnMeshGeometry* mesh, gVector offset, int axis,
                                            float threshold)
{
    if (!refSite || !mesh || !skinPrims::axesValid("_displaceNodes_", {axis}))
        return;
    skinPrims::moveVertices({"_displaceNodes_", refSite, mesh, skinPrims::figureOf(human, mesh), nullptr},
                    [&](float* p) { return skinPrims::displaceAbove(p, offset, axis, threshold); });
}
