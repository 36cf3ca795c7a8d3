// The skin scaler's site, landmark and vertex primitives on a hand-built skin inside an open mesh
// edit: every rule on chosen positions at its boundaries, and every vertex and landmark form against
// positions computed from scratch in double precision on random frames.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "gList.h"
#include "skin/SkinAccess.h"
#include "support/ReferenceAffine.h"
#include "support/TestHuman.h"
#include "tnLandmark.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinPrimsTest {

using refAffine::direction;
using refAffine::inverse;
using refAffine::Mat;
using refAffine::point;
using refAffine::product;
using refAffine::toMat;
using refAffine::Vec;

// Checks each primitive by saving positions, making the call, and comparing the result with
// applyRule, which repeats the rule on the saved positions in double precision. A RuleCase carries
// the rule number and arguments to both sides: PrimScaler picks the overload from it, and
// applyRule picks the expected arithmetic. SkinPrimitivesTest builds the figure, and its place()
// lays out vertices, landmarks and sites and must run again before a further call that expects the
// starting layout. Points are row vectors here, so product(a, b) applies a first, and a
// reference-frame point goes through the site's frame to world and then through the inverse skin
// frame to storage.
Vec vec(const float* p) { return {p[0], p[1], p[2]}; }
Vec translation(const gMatrix& m) { return vec(m.m[3]); }

// One call of a primitive: its rule (1-8) and every argument any form takes.
struct RuleCase {
    // Becomes part of the test name, and RuleTable also reads the expected outcome from it, so the
    // wording matters.
    std::string name;
    int rule = 1;
    std::array<float, 3> vector{};  // scale, or offset
    bool negativeSide = false;
    int sideAxis = 0;
    int gradeAxis = 0, axis1 = 0, axis2 = 0;
    // The defaults are neutral: factors of 1 leave a coordinate as it is, and low equal to high is
    // a band that holds no point.
    float start1 = 1, start2 = 1, end1 = 1, end2 = 1, low = 0, high = 0;
    int axis = 0;
    float factor = 1, threshold = 0;

    gVector v() const { return gVector(vector[0], vector[1], vector[2]); }
    // True when the call may go ahead: one positive factor is enough. (2, 0, 1) passes and later
    // flattens y to 0, while (0, 0, 0) and (-1, -1, -1) are refused.
    bool guarded() const { return vector[0] > 0 || vector[1] > 0 || vector[2] > 0; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RuleCase. Failure output then shows the case's name instead of a dump of its bytes.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

// Serves the rules that take a factor per axis: 1, 2 and 8. The side arguments have an effect
// under rule 2 alone.
RuleCase scaling(std::string name, int rule, std::array<float, 3> scale, bool negativeSide = false, int sideAxis = 0)
{
    RuleCase c;
    c.name = std::move(name);
    c.rule = rule;
    c.vector = scale;
    c.negativeSide = negativeSide;
    c.sideAxis = sideAxis;
    return c;
}

// Factors come in the order start1, start2, end1, end2, so {1, 1, 3, 2} grades axis1 from 1 to 3
// and axis2 from 1 to 2 between low and high. The side argument counts under rule 4, where axis1
// is the side axis too.
RuleCase band(std::string name, int rule, int gradeAxis, int axis1, int axis2, std::array<float, 4> factors,
              float low, float high, bool negativeSide = false)
{
    RuleCase c;
    c.name = std::move(name);
    c.rule = rule;
    c.gradeAxis = gradeAxis;
    c.axis1 = axis1;
    c.axis2 = axis2;
    c.start1 = factors[0];
    c.start2 = factors[1];
    c.end1 = factors[2];
    c.end2 = factors[3];
    c.low = low;
    c.high = high;
    c.negativeSide = negativeSide;
    return c;
}

RuleCase axisBand(std::string name, int axis, float factor, float low, float high)
{
    RuleCase c;
    c.name = std::move(name);
    c.rule = 5;
    c.axis = axis;
    c.factor = factor;
    c.low = low;
    c.high = high;
    return c;
}

// The axis chooses the rule: left at -1 it gives rule 6, which moves everything, and from 0 up it
// gives rule 7, which moves what lies above the threshold on that axis.
RuleCase displacement(std::string name, std::array<float, 3> offset, int axis = -1, float threshold = 0)
{
    RuleCase c;
    c.name = std::move(name);
    c.rule = axis < 0 ? 6 : 7;
    c.vector = offset;
    // Rule 6 ignores the axis, but a valid index is kept in the case rather than -1.
    c.axis = axis < 0 ? 0 : axis;
    c.threshold = threshold;
    return c;
}

// Both ends are excluded, so a point at 1 or 2 is outside the band from 1 to 2. With low equal to
// or above high no value can pass, which makes empty and reversed bands select nothing.
bool inBand(double x, double low, double high) { return low < x && x < high; }

// The rule on a position in the reference frame, in double precision; false when the element is
// left alone. R8 is R1 here: its frame is the caller's.
bool applyRule(const RuleCase& c, Vec& p)
{
    // Zero belongs to the non-negative side: a point at exactly 0 is selected with negativeSide
    // false and skipped with it true.
    const auto sideOk = [&](int axis) { return c.negativeSide ? p[axis] < 0 : p[axis] >= 0; };
    switch (c.rule) {
    case 1:
    case 8:
    case 2:
        // The refusals in this function come before the first write to p, so a caller that gets
        // false still holds the original position.
        if (!c.guarded() || (c.rule == 2 && !sideOk(c.sideAxis)))
            return false;
        for (int k = 0; k < 3; k++)
            p[k] *= c.vector[k];
        return true;
    case 3:
    case 4: {
        if (!inBand(p[c.gradeAxis], c.low, c.high) || (c.rule == 4 && !sideOk(c.axis1)))
            return false;
        // The fraction is taken before either axis is scaled, because axis1 or axis2 may be the
        // grade axis itself. In R3GradeAxisScaled a point at y = 1.25 has u = 0.25, so y becomes
        // 1.25 * 1.5 = 1.875 and x is multiplied by 1.25. The divisor is positive here, since
        // inBand passes nothing unless low < high.
        const double u = (p[c.gradeAxis] - c.low) / (double(c.high) - c.low);
        p[c.axis1] *= c.start1 + (double(c.end1) - c.start1) * u;
        p[c.axis2] *= c.start2 + (double(c.end2) - c.start2) * u;
        return true;
    }
    case 5:
        if (!inBand(p[c.axis], c.low, c.high))
            return false;
        p[c.axis] *= c.factor;
        return true;
    case 7:
        // Strict, so a point exactly on the threshold stays where it is.
        if (!(p[c.axis] > c.threshold))
            return false;
        // Past its test, rule 7 is the same displacement as rule 6.
        [[fallthrough]];
    case 6:
        for (int k = 0; k < 3; k++)
            p[k] += c.vector[k];
        return true;
    }
    return false;
}

// Whether float rounding could put p on either side of one of the case's tests.
bool nearBoundary(const RuleCase& c, const Vec& p, double margin)
{
    // The margin is in the reference frame's units, so p must be the position before applyRule has
    // changed it.
    const auto near = [&](double x, double limit) { return std::fabs(x - limit) < margin; };
    switch (c.rule) {
    case 2:
        return near(p[c.sideAxis], 0);
    case 3:
    case 4:
        return near(p[c.gradeAxis], c.low) || near(p[c.gradeAxis], c.high) || (c.rule == 4 && near(p[c.axis1], 0));
    case 5:
        return near(p[c.axis], c.low) || near(p[c.axis], c.high);
    case 7:
        return near(p[c.axis], c.threshold);
    }
    // Rules 1, 6 and 8 have no test on the position, so rounding cannot change what they select.
    return false;
}

// The scaler with its primitives and register in reach.
class PrimScaler : public tnSmoothSkinAnthroImp {
public:
    explicit PrimScaler(tnHuman* human) : tnSmoothSkinAnthroImp(human, "ANSUR") {}

    using tnSmoothSkinAnthroImp::_displaceLandmarks_;
    using tnSmoothSkinAnthroImp::_displaceNodes_;
    using tnSmoothSkinAnthroImp::_scaleLandmarks_;
    using tnSmoothSkinAnthroImp::_scaleNodes_;
    using tnSmoothSkinAnthroImp::_scaleRigidMeshNodes_;
    using tnSmoothSkinAnthroImp::_scaleSites_;
    using tnSmoothSkinAnthroImp::_scaleSitesDptBdt_;

    // Rules 3 and 4 differ in the call by the trailing side argument alone, which is what selects
    // the overload. A rule number outside 1 to 8 calls nothing.
    void nodes(tnSite* ref, tnMeshGeometry* mesh, const RuleCase& c)
    {
        switch (c.rule) {
        case 1: _scaleNodes_(ref, mesh, c.v()); break;
        case 2: _scaleNodes_(ref, mesh, c.v(), c.negativeSide, c.sideAxis); break;
        case 3:
            _scaleNodes_(ref, mesh, c.gradeAxis, c.axis1, c.axis2, c.start1, c.start2, c.end1, c.end2, c.low, c.high);
            break;
        case 4:
            _scaleNodes_(ref, mesh, c.gradeAxis, c.axis1, c.axis2, c.start1, c.start2, c.end1, c.end2, c.low, c.high,
                         c.negativeSide);
            break;
        case 5: _scaleNodes_(ref, mesh, c.axis, c.factor, c.low, c.high); break;
        case 6: _displaceNodes_(ref, mesh, c.v()); break;
        case 7: _displaceNodes_(ref, mesh, c.v(), c.axis, c.threshold); break;
        case 8: _scaleRigidMeshNodes_(ref, mesh, c.v()); break;
        }
    }
    // False for R8, which has no landmark form.
    bool landmarks(tnSite* ref, tnMeshGeometry* mesh, const RuleCase& c)
    {
        switch (c.rule) {
        case 1: _scaleLandmarks_(ref, mesh, c.v()); break;
        case 2: _scaleLandmarks_(ref, mesh, c.v(), c.negativeSide, c.sideAxis); break;
        case 3:
            _scaleLandmarks_(ref, mesh, c.gradeAxis, c.axis1, c.axis2, c.start1, c.start2, c.end1, c.end2, c.low,
                             c.high);
            break;
        case 4:
            _scaleLandmarks_(ref, mesh, c.gradeAxis, c.axis1, c.axis2, c.start1, c.start2, c.end1, c.end2, c.low,
                             c.high, c.negativeSide);
            break;
        case 5: _scaleLandmarks_(ref, mesh, c.axis, c.factor, c.low, c.high); break;
        case 6: _displaceLandmarks_(ref, mesh, c.v()); break;
        case 7: _displaceLandmarks_(ref, mesh, c.v(), c.axis, c.threshold); break;
        // The caller uses the result to skip its landmark checks, since without a call there is
        // nothing to compare.
        default: return false;
        }
        return true;
    }
    // The segment-frame forms: R1 to R4 only.
    bool sites(tnSegment* segment, const RuleCase& c)
    {
        switch (c.rule) {
        case 1: _scaleSites_(segment, c.v()); break;
        case 2: _scaleSites_(segment, c.v(), c.negativeSide, c.sideAxis); break;
        case 3:
            _scaleSites_(segment, c.gradeAxis, c.axis1, c.axis2, c.start1, c.start2, c.end1, c.end2, c.low, c.high);
            break;
        case 4:
            _scaleSites_(segment, c.gradeAxis, c.axis1, c.axis2, c.start1, c.start2, c.end1, c.end2, c.low, c.high,
                         c.negativeSide);
            break;
        default: return false;
        }
        return true;
    }
};

// Positions in the reference site's frame, at the rules' boundaries (bands on y from 1 to 2, sides
// on z or x, a threshold of 5 on z).
const std::vector<Vec> kPlaces = {
    {0, 0, 0},       {2, 1, 0},         {-2, 1.25, -3}, {2, 1, 3},   {2, 2, 3},     {2, 1.25, 3},
    {-2, 1.5, -1},   {0, 1.5, 2},       {3, -4, 5},     {3, -4, 5.01}, {1, 3, -2}, {-1.5, -2, -4},
};
// More than the size of kPlaces, so place() fills the remaining vertices from a formula.
constexpr int kVertices = 40;

// A hand-built skin on the test human: one mesh of kVertices unbound vertices (the first at
// kPlaces) whose landmarks ride on the right forearm, inside an open mesh edit, with the figure moved
// away and the reference site turned and moved on the lower torso. Every frame is a quarter turn
// with whole translations, so positions at the boundaries stay exactly there.
class SkinPrimitivesTest : public MadeHumanTest {
protected:
    void SetUp() override
    {
        MadeHumanTest::SetUp();
        // Static state shared by all skins, set before the skin is built and put back in TearDown.
        // The call to skinFrame() is virtual, which lets RuleTable run the same setup in either
        // frame.
        tnSmoothSkin::setSkinFrame(static_cast<tnSmoothSkin::tnSkinFrame>(skinFrame()));
        torso = segment("lower_torso");
        forearm = segment("right_forearm");
        // Stops the setup before a skin or landmark exists. TearDown still runs after such a
        // failure, hence its tests for a null skin.
        ASSERT_TRUE(torso && forearm);
        mesh = new tnMeshGeometry(kVertices, 0, figure);
        mesh->setName("calf_right");
        for (int i = 0; i < kVertices; i++)
            mesh->getMeshInternals()->resetRigInfo(i);
        skin = tnSmoothSkinTest::build(human, {torso, forearm}, {mesh});
        // Half as many landmarks as places, which is 6, because place() seats them at the odd
        // entries 1, 3, 5, 7, 9 and 11.
        for (size_t j = 0; j < kPlaces.size() / 2; j++) {
            // One carrier with full weight makes the landmark follow the forearm rigidly. The
            // other three slots pair a null segment with -1.
            tnSegment* carriers[4] = {forearm, nullptr, nullptr, nullptr};
            float weights[4] = {1, -1, -1, -1};
            std::string name = "landmark" + std::to_string(j);
            landmarks.push_back(tnLandmarkImpl::create(&name[0], gMatrix(), carriers, weights));
        }
        // The skin and the mesh both hold pointers to these landmarks, and TearDown has to clear
        // both before it destroys them.
        tnSmoothSkinTest::setLandmarks(skin, landmarks.data(), static_cast<int>(landmarks.size()));
        mesh->getMeshInternals()->setLandmarkRefs({landmarks.begin(), landmarks.end()});
        scaler.reset(new PrimScaler(human));

        ref = tnSite::create("reference", torso);
        for (const char* name : {"proximal", "distal", "s0", "s1", "s2", "s3"})
            forearmSites.push_back(tnSite::create(name, forearm));
        for (const char* name : {"distal", "t0", "t1", "t2"})
            torsoSites.push_back(tnSite::create(name, torso));
        // Turned a third of the way round the diagonal and moved so that the torso's origin, its
        // root site "proximal", lies inside the band at (2, 1.5, 1).
        gMatrix turned;
        turned.setAxis(0, gVector(0, 1, 0));
        turned.setAxis(1, gVector(0, 0, 1));
        turned.setAxis(2, gVector(1, 0, 0));
        turned.setTranslation(gVector(-1, -2, -1.5f));
        // The torso's origin must satisfy p * R = (1, 2, 1.5). The axes above send (x, y, z) to
        // (z, x, y), which gives p = (2, 1.5, 1), a point inside the band on y.
        ref->setLocation(turned);

        // Opened before place() writes the first vertex and left open through the test; TearDown
        // closes it if it is still open.
        skin->notifyEditsOn();
        gMatrix away;
        away.setAxis(0, gVector(0, 0, -1));
        away.setAxis(2, gVector(1, 0, 0));
        away.setTranslation(gVector(40, -7, 25));
        // Away from the origin and turned, so that mixing up figure and world coordinates shows as
        // an error in the positions. It comes before place(), which reads the global frame of the
        // reference site.
        human->setLocation(away);
        place();
        // Whatever the setup reported is dropped, so that the tests count messages from their own
        // calls.
        messages.clear();
    }
    void TearDown() override
    {
        if (skin && tnSmoothSkinTest::editsOpen(skin))
            skin->notifyEditsComplete();
        if (skin) {
            // Both lists are emptied before the landmarks are destroyed, so neither the mesh nor
            // the skin is left pointing at a deleted one.
            mesh->getMeshInternals()->setLandmarkRefs({});
            tnSmoothSkinTest::setLandmarks(skin, nullptr, 0);
        }
        for (tnLandmarkImpl* landmark : landmarks)
            tnLandmarkImpl::destroy(landmark);
        // The frame is static and would carry over into later tests: half of the RuleTable cases
        // and the random test change it.
        tnSmoothSkin::setSkinFrame(tnSmoothSkin::FIGURE_FRAME);
        MadeHumanTest::TearDown();
    }
    virtual int skinFrame() const { return 1; }

    Mat siteFrame(tnSite* site)
    {
        gMatrix g;
        site->getGlobal(g);
        return toMat(g);
    }
    // World coordinates of a stored vertex position.
    Mat skinToWorld()
    {
        // In the figure frame a stored position is relative to the figure, so the figure's
        // location takes it to world. Otherwise stored positions are world positions already and
        // the identity is returned.
        gMatrix f;
        figure->getLocation(f);
        return tnSmoothSkin::getSkinFrame() == tnSmoothSkin::FIGURE_FRAME ? toMat(f) : toMat(gMatrix());
    }
    std::vector<Vec> stored()
    {
        // The values are copied out, three floats to a vertex, so a list taken before a call does
        // not change with the mesh.
        std::vector<Vec> out;
        const float* v = mesh->getVertices();
        for (int i = 0; i < kVertices; i++)
            out.push_back(vec(v + 3 * i));
        return out;
    }
    void setStored(int i, const Vec& p)
    {
        gVector v(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
        mesh->setNodeLocation(i, v);
    }
    std::vector<gMatrix> tPoses()
    {
        // Copies as well, which lets a test hold the matrices from before and after a call side by
        // side.
        std::vector<gMatrix> out;
        for (tnLandmarkImpl* landmark : landmarks) {
            gMatrix t;
            landmark->getTPoseMatrix(t);
            out.push_back(t);
        }
        return out;
    }
    // A landmark is seated on its forearm where its T pose puts it only after a (re)set made in the
    // present pose; place() bends the elbow after setting them.
    bool seatedNow(tnLandmarkImpl* landmark)
    {
        // Compares translations alone. This tells a landmark that was written with an unchanged
        // position, as by a scale of 1, from one that was never touched.
        gMatrix t, now;
        landmark->getTPoseMatrix(t);
        landmark->getGlobal(now);
        for (int k = 0; k < 3; k++)
            if (std::fabs(t.m[3][k] - now.m[3][k]) > 1e-3f)
                return false;
        return true;
    }
    void bendElbow(float a, float b)
    {
        // The four remaining angles are zero.
        float angles[6] = {a, b};
        joint("right_elbow")->setAngles(angles, 0);
    }

    // Vertices, landmarks and sites at kPlaces in their frames, the elbow then bent.
    void place()
    {
        // Takes back the bend of an earlier call. Otherwise a second place() would set the
        // landmarks in the already bent pose, the final bend would move nothing, and they would
        // all look seated.
        bendElbow(0, 0);
        const Mat g = siteFrame(ref);
        // From the reference frame to world, then from world into the frame the mesh stores.
        const Mat toStored = product(g, inverse(skinToWorld()));
        for (int i = 0; i < kVertices; i++) {
            // After the chosen places, the formula gives x from -5 to 5, y from -0.5 to 2.5 in
            // quarters and z from -4 to 4. These values are exact in binary, and some y fall
            // exactly on 1 and 2. Vertex 12, for one, lies at (2, 2.5, 2).
            const Vec p = i < int(kPlaces.size()) ? kPlaces[size_t(i)]
                                                  : Vec{double((i * 7) % 11) - 5, 0.25 * (i % 13) - 0.5,
                                                        double((i * 5) % 9) - 4};
            setStored(i, point(p, toStored));
        }
        for (size_t j = 0; j < landmarks.size(); j++) {
            gMatrix t;
            // A rotation other than the identity, so that a primitive which reset the orientation
            // would be noticed.
            t.setRotation(gVector(0.3f, -0.2f, 0.7f));
            // T poses are set in world coordinates, so the place goes through the reference site's
            // global frame.
            const Vec at = point(kPlaces[2 * j + 1], g);
            t.setTranslation(gVector(float(at[0]), float(at[1]), float(at[2])));
            landmarks[j]->setTPoseMatrix(t);
        }
        for (size_t s = 0; s < forearmSites.size(); s++) {
            // The odd places again, starting one further on: the sites take entries 3, 5, 7, 9, 11
            // and 1. They are used directly as coordinates in the forearm's frame.
            const Vec& p = kPlaces[(2 * s + 3) % kPlaces.size()];
            forearmSites[s]->setPosition(gVector(float(p[0]), float(p[1]), float(p[2])));
        }
        // In the torso's frame through the reference site's location alone.
        gMatrix location;
        ref->getLocation(&location);
        const std::vector<Vec> torsoPlaces = {{2, 1.25, 3}, {-2, 1.5, -1}, {0, 1.5, 2}, {1, 1.75, 0}};
        for (size_t s = 0; s < torsoSites.size(); s++) {
            const Vec at = point(torsoPlaces[s], toMat(location));
            torsoSites[s]->setPosition(gVector(float(at[0]), float(at[1]), float(at[2])));
        }
        // Carries the landmarks away from their T-pose positions, so that seatedNow() is false
        // until a primitive sets them again.
        bendElbow(0.3f, 0.5f);
    }

    tnSegmentImp* torso = nullptr;
    tnSegmentImp* forearm = nullptr;
    tnMeshGeometry* mesh = nullptr;
    tnSmoothSkinImpl* skin = nullptr;
    std::vector<tnLandmarkImpl*> landmarks;
    std::unique_ptr<PrimScaler> scaler;
    tnSite* ref = nullptr;
    std::vector<tnSite*> forearmSites;
    std::vector<tnSite*> torsoSites;
};

// ---- the rules at their boundaries ----

std::vector<RuleCase> ruleCases()
{
    // Both scaled axes run from factor 1 at the low end of the band to 2 at the high end.
    const std::array<float, 4> oneToTwo = {1, 1, 2, 2};
    return {
        scaling("R1Scales", 1, {1.2f, 3, 0.5f}),
        scaling("R1GuardZero", 1, {0, 0, 0}),
        scaling("R1GuardNegative", 1, {-1, -1, -1}),
        scaling("R1OnePositiveFactorFlattens", 1, {2, 0, 1}),
        scaling("R1UnitWritesAll", 1, {1, 1, 1}),
        scaling("R2NonNegativeSideTakesZero", 2, {2, 2, 2}, false, 2),
        scaling("R2NegativeSide", 2, {2, 2, 2}, true, 2),
        scaling("R2Guard", 2, {0, -1, 0}, false, 2),
        band("R3QuarterPoint", 3, 1, 0, 2, oneToTwo, 1, 2),
        band("R3GradeAxisScaled", 3, 1, 1, 0, {1, 1, 3, 2}, 1, 2),
        band("R3EmptyBand", 3, 1, 0, 2, oneToTwo, 2, 2),
        band("R3ReversedBand", 3, 1, 0, 2, oneToTwo, 2, 1),
        band("R4NonNegativeSideTakesZero", 4, 1, 0, 2, oneToTwo, 1, 2, false),
        band("R4NegativeSide", 4, 1, 0, 2, oneToTwo, 1, 2, true),
        axisBand("R5Band", 1, 3, 1, 2),
        axisBand("R5EmptyBand", 1, 3, 2, 1),
        displacement("R6Displaces", {1, -2, 0.5f}),
        displacement("R6ZeroWritesAll", {0, 0, 0}),
        displacement("R7Threshold", {1, -2, 0.5f}, 2, 5.0f),
        scaling("R8RigidDoubles", 8, {2, 2, 2}),
        scaling("R8RigidPerAxis", 8, {1.5f, 0.5f, 2}),
        scaling("R8Unit", 8, {1, 1, 1}),
        scaling("R8Guard", 8, {0, 0, -2}),
    };
}

// Runs the fixture once in each skin frame. The parameter is already available when SetUp asks for
// skinFrame().
class RuleTable : public SkinPrimitivesTest, public ::testing::WithParamInterface<std::tuple<RuleCase, int>> {
protected:
    int skinFrame() const override { return std::get<1>(GetParam()); }
};

// Runs one case on vertices, landmarks and forearm sites in turn, with a fresh record of the state
// before each. Selected elements must land where applyRule puts them, and the others must keep
// their values bit for bit.
TEST_P(RuleTable, MovesExactlyTheSelectedElements)
{
    const RuleCase& c = std::get<0>(GetParam());
    // Taken before any call and used by the vertex and landmark checks alike.
    const Mat g = siteFrame(ref);
    const Mat gInverse = inverse(g);
    // Every frame is exact: boundary positions are read exactly at the boundary.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            ASSERT_EQ(std::round(4 * g[i][j]), 4 * g[i][j]) << "reference frame " << i << j;

    // Vertices, in world coordinates. R8 scales about the origin c of the mesh's initial transform:
    // x' = c + ((x - c) in the site's axes, scaled, in world axes).
    gMatrix initial;
    // Whole numbers, so that subtracting this centre from a vertex adds no rounding. It is set for
    // all cases, though the expected positions use it under rule 8 alone.
    initial.setTranslation(gVector(41, -3, 20));
    mesh->setInitialState(initial);
    const Vec c8 = translation(initial);
    const Mat toWorld = skinToWorld();
    const std::vector<Vec> before = stored();
    scaler->nodes(ref, mesh, c);
    const std::vector<Vec> after = stored();
    // Counts what applyRule selects rather than what changes place, so cases with factors of 1 or
    // a zero offset still count.
    int moved = 0;
    for (int i = 0; i < kVertices; i++) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        const Vec x = point(before[size_t(i)], toWorld);
        // Rule 8 works on the offset from the centre, which is a direction: the site's axes turn
        // it, but the site's origin must not shift it. The other rules take the point itself into
        // the site's frame.
        Vec p = c.rule == 8 ? direction({x[0] - c8[0], x[1] - c8[1], x[2] - c8[2]}, gInverse) : point(x, gInverse);
        if (!applyRule(c, p)) {
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(before[size_t(i)][k], after[size_t(i)][k]) << "left alone, component " << k;
            continue;
        }
        moved++;
        Vec expected = c.rule == 8 ? direction(p, g) : point(p, g);
        if (c.rule == 8)
            for (int k = 0; k < 3; k++)
                expected[k] += c8[k];
        const Vec actual = point(after[size_t(i)], toWorld);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(expected[k], actual[k], 1e-4) << "component " << k;
    }

    // Landmarks: T-pose positions, the orientation kept exactly, and re-seated when selected.
    const std::vector<gMatrix> tBefore = tPoses();
    // The vertex call above is not expected to have touched the landmarks, so they start from the
    // layout of place().
    if (scaler->landmarks(ref, mesh, c)) {
        const std::vector<gMatrix> tAfter = tPoses();
        for (size_t j = 0; j < landmarks.size(); j++) {
            SCOPED_TRACE("landmark " + std::to_string(j));
            Vec p = point(translation(tBefore[j]), gInverse);
            const bool selected = applyRule(c, p);
            EXPECT_EQ(selected, seatedNow(landmarks[j])) << "re-set exactly when selected";
            for (int r = 0; r < 3; r++)
                for (int k = 0; k < 3; k++)
                    EXPECT_EQ(tBefore[j].m[r][k], tAfter[j].m[r][k]) << "rotation " << r << k;
            const Vec expected = selected ? point(p, g) : translation(tBefore[j]);
            // A tolerance of 0 demands exact equality for landmarks that were not selected.
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(expected[k], tAfter[j].m[3][k], selected ? 1e-4 : 0) << "component " << k;
        }
    }

    // Sites in their segment's frame.
    std::vector<gMatrix> sitesBefore;
    // The list also holds sites the segment had before SetUp added its own. The copy keeps the
    // indices in step with sitesBefore during the call.
    const std::vector<tnSite*> sites = gList::snapshot<tnSite>(forearm->getSites());
    for (tnSite* site : sites) {
        sitesBefore.emplace_back();
        site->getLocation(&sitesBefore.back());
    }
    if (scaler->sites(forearm, c))
        for (size_t s = 0; s < sites.size(); s++) {
            SCOPED_TRACE(sites[s]->getName());
            gMatrix now;
            sites[s]->getLocation(&now);
            Vec p = translation(sitesBefore[s]);
            // Sites named "proximal" and "distal" get no exemption here, unlike in
            // _scaleSitesDptBdt_.
            const bool selected = applyRule(c, p);
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(selected ? p[k] : sitesBefore[s].m[3][k], now.m[3][k], selected ? 1e-5 : 0);
                for (int r = 0; r < 3; r++)
                    EXPECT_EQ(sitesBefore[s].m[r][k], now.m[r][k]) << "rotation " << r << k;
            }
        }

    // The guards and empty bands change nothing at all; the others find something to move.
    const bool nothing = c.name.find("Guard") != std::string::npos || c.name.find("Empty") != std::string::npos ||
                         c.name.find("Reversed") != std::string::npos;
    // The expected outcome hangs on the case's name, so a new case should contain "Guard", "Empty"
    // or "Reversed" exactly when it selects no vertex.
    EXPECT_EQ(nothing, moved == 0);
    EXPECT_TRUE(messages.errors().empty() && messages.warnings().empty());
}

// Each of the 23 cases runs with skin frame 1 and with 0, which makes 46 tests; the suffix keeps
// their names distinct.
INSTANTIATE_TEST_SUITE_P(Rules, RuleTable, ::testing::Combine(::testing::ValuesIn(ruleCases()), ::testing::Values(1, 0)),
                         [](const ::testing::TestParamInfo<RuleTable::ParamType>& info) {
                             return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_FigureFrame"
                                                                                           : "_WorldFrame");
                         });

// The boundary positions themselves: what the table's rules make of the chosen vertices.
TEST_F(SkinPrimitivesTest, BoundariesFallAsWritten)
{
    // Computed once, since neither the reference site nor the figure moves during this test;
    // place() bends the elbow and nothing above it.
    const Mat toRef = product(skinToWorld(), inverse(siteFrame(ref)));
    // Reads the mesh afresh on each use, so it reflects the latest call.
    const auto at = [&](int i) { return point(stored()[size_t(i)], toRef); };
    const auto expectAt = [&](int i, const Vec& p) {
        const Vec q = at(i);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(p[k], q[k], 1e-5) << "vertex " << i << " component " << k;
    };
    // Graded from factor 1 at y = 1 to 2 at y = 2: the quarter point scales x and z by 1.25; the
    // band's ends stay.
    scaler->_scaleNodes_(ref, mesh, 1, 0, 2, 1, 1, 2, 2, 1, 2);
    expectAt(3, {2, 1, 3});
    expectAt(4, {2, 2, 3});
    expectAt(5, {2.5, 1.25, 3.75});
    // Side 0 counts as non-negative.
    place();
    scaler->_scaleNodes_(ref, mesh, gVector(2, 2, 2), false, 2);
    // Vertex 1 starts at (2, 1, 0), with its side coordinate at exactly 0; the next block checks
    // that the negative side skips it.
    expectAt(1, {4, 2, 0});
    place();
    scaler->_scaleNodes_(ref, mesh, gVector(2, 2, 2), true, 2);
    expectAt(1, {2, 1, 0});
    // Strictly above the threshold.
    place();
    scaler->_displaceNodes_(ref, mesh, gVector(1, 1, 1), 2, 5.0f);
    expectAt(8, {3, -4, 5});
    expectAt(9, {4, -3, 6.01});
    // (2, 0, 1) passes the guard and flattens y.
    place();
    scaler->_scaleNodes_(ref, mesh, gVector(2, 0, 1));
    expectAt(6, {-4, 0, -1});
    // Two bands that meet at 1.5 leave an element there alone.
    place();
    scaler->_scaleNodes_(ref, mesh, 1, 3, 1, 1.5f);
    scaler->_scaleNodes_(ref, mesh, 1, 3, 1.5f, 2);
    expectAt(7, {0, 1.5, 2});
    // Vertex 5 goes from y = 1.25 to 3.75 in the first band. That lies beyond the second band, so
    // it is not scaled again.
    expectAt(5, {2, 3.75, 3});
}

// Works on torso sites in the reference site's frame, with x as both the side axis and the first
// scaled axis. The two end sites would be selected by position, so their staying put shows that
// the name is what spares them.
TEST_F(SkinPrimitivesTest, SitesByDepthAndBreadthSpareTheEndSites)
{
    // The torso's root site "proximal" and its "distal" lie in the band on the positive side.
    const Mat gInverse = inverse(siteFrame(ref));
    const std::vector<tnSite*> sites = gList::snapshot<tnSite>(torso->getSites());
    std::vector<Vec> refBefore;
    std::vector<gMatrix> locations;
    for (tnSite* site : sites) {
        const Mat global = siteFrame(site);
        refBefore.push_back(point({global[3][0], global[3][1], global[3][2]}, gInverse));
        locations.emplace_back();
        site->getLocation(&locations.back());
    }
    RuleCase c = band("", 4, 1, 0, 2, {1, 1, 2, 2}, 1, 2, false);
    int endSitesInBand = 0;
    for (size_t s = 0; s < sites.size(); s++) {
        Vec p = refBefore[s];
        const std::string name = sites[s]->getName();
        // applyRule changes p, which is a copy, so refBefore stays as it was for the comparison
        // below.
        if ((name == "proximal" || name == "distal") && applyRule(c, p))
            endSitesInBand++;
    }
    // A precondition of the test: if either end site lay outside the band, its staying in place
    // would prove nothing.
    ASSERT_EQ(2, endSitesInBand);

    // The torso's frame through its root site, taken before anything moves.
    const Mat g = siteFrame(ref);
    gMatrix rootLocation;
    torso->getRootSite()->getLocation(&rootLocation);
    // From world into the root site, then through that site's location into the segment. The call
    // may move sites, so this is worked out first.
    const Mat toSegment = product(inverse(siteFrame(torso->getRootSite())), toMat(rootLocation));
    scaler->_scaleSitesDptBdt_(ref, torso, 1, 0, 2, 1, 1, 2, 2, 1, 2, false);
    int moved = 0;
    for (size_t s = 0; s < sites.size(); s++) {
        SCOPED_TRACE(sites[s]->getName());
        const std::string name = sites[s]->getName();
        gMatrix now;
        sites[s]->getLocation(&now);
        Vec p = refBefore[s];
        // With u = 0.5, t1 goes from (0, 1.5, 2) to (0, 1.5, 3); with u = 0.75, t2 goes from (1,
        // 1.75, 0) to (1.75, 1.75, 0). The reference site is at the origin of its own frame, below
        // the band.
        const bool selected = name != "proximal" && name != "distal" && applyRule(c, p);
        moved += selected;
        const Vec expected = selected ? point(point(p, g), toSegment) : translation(locations[s]);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(expected[k], now.m[3][k], selected ? 1e-4 : 0);
            for (int r = 0; r < 3; r++)
                EXPECT_EQ(locations[s].m[r][k], now.m[r][k]);
        }
    }
    EXPECT_EQ(2, moved);  // t1 (side coordinate 0) and t2; t0 is on the negative side
}

TEST_F(SkinPrimitivesTest, MissingElementsAndBadAxesChangeNothing)
{
    const std::vector<Vec> before = stored();
    const std::vector<gMatrix> tBefore = tPoses();
    scaler->_scaleNodes_(nullptr, mesh, gVector(2, 2, 2));
    scaler->_scaleNodes_(ref, nullptr, gVector(2, 2, 2));
    scaler->_displaceNodes_(nullptr, mesh, gVector(1, 1, 1));
    scaler->_scaleRigidMeshNodes_(ref, nullptr, gVector(2, 2, 2));
    scaler->_scaleLandmarks_(nullptr, mesh, gVector(2, 2, 2));
    scaler->_displaceLandmarks_(ref, nullptr, gVector(1, 1, 1));
    scaler->_scaleSites_(nullptr, gVector(2, 2, 2));
    scaler->_scaleSitesDptBdt_(ref, nullptr, 1, 0, 2, 1, 1, 2, 2, 1, 2, false);
    scaler->_scaleSitesDptBdt_(nullptr, torso, 1, 0, 2, 1, 1, 2, 2, 1, 2, false);
    // The nine calls above, each with a null site, mesh or segment, must return without an error
    // message of their own.
    EXPECT_TRUE(messages.errors().empty()) << "the scalers report missing elements themselves";

    scaler->_scaleNodes_(ref, mesh, gVector(2, 2, 2), false, 3);
    scaler->_scaleNodes_(ref, mesh, -1, 0, 2, 1, 1, 2, 2, 1, 2);
    scaler->_scaleLandmarks_(ref, mesh, 5, 2.0f, 0, 9);
    scaler->_displaceNodes_(ref, mesh, gVector(1, 1, 1), 3, 0);
    // Here the grade axis and the side axis are valid and the second scaled axis, 7, is not, so
    // all of the axes have to be checked.
    scaler->_scaleSites_(forearm, 0, 0, 7, 1, 1, 2, 2, -9, 9, true);
    // A reference frame without an inverse.
    tnSite* flat = tnSite::create("flat", torso);
    gMatrix squashed;
    // With one axis zeroed the matrix is singular, so world positions cannot be taken into this
    // frame.
    squashed.setAxis(1, gVector(0, 0, 0));
    flat->setLocation(squashed);
    scaler->_scaleNodes_(flat, mesh, gVector(2, 2, 2));
    scaler->_displaceLandmarks_(flat, mesh, gVector(1, 1, 1));
    // One error for each of the five calls with a bad axis and for the two calls through the flat
    // site.
    EXPECT_EQ(7u, messages.errors().size());
    // Exact comparison: a call that is refused must not even rewrite a vertex with a rounded
    // value.
    EXPECT_EQ(before, stored());
    const std::vector<gMatrix> tAfter = tPoses();
    for (size_t j = 0; j < landmarks.size(); j++)
        EXPECT_TRUE(tBefore[j] == tAfter[j]);
}

// Infinite factors or offsets, and a band too narrow for its slope, never reach a position.
TEST_F(SkinPrimitivesTest, NoInfinityOrNaNReachesAPosition)
{
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite factor counts as positive and so passes the guard. Vertices with x = 0 would
    // turn into NaN, since 0 times infinity is NaN, and the others into infinities.
    scaler->_scaleNodes_(ref, mesh, gVector(inf, 1, 1));
    scaler->_scaleLandmarks_(ref, mesh, gVector(1, inf, 1));
    scaler->_displaceNodes_(ref, mesh, gVector(0, std::nanf(""), 0));
    scaler->_scaleSites_(forearm, gVector(1, 1, inf));
    // One warning for each call, however many elements it would have spoiled.
    EXPECT_EQ(4u, messages.warnings().size());
    const float* v = mesh->getVertices();
    for (int i = 0; i < 3 * kVertices; i++)
        ASSERT_TRUE(std::isfinite(v[i])) << i;
    for (const gMatrix& t : tPoses())
        for (int k = 0; k < 3; k++)
            EXPECT_TRUE(std::isfinite(t.m[3][k]));

    // A band so narrow around z = 0 that its slope overflows: the factor is still the one of the
    // point's fraction of the band, 2 halfway from 1 to 3.
    place();
    // Drops the four warnings above, so that the check after the next call speaks for that call
    // alone.
    messages.clear();
    // The slope would be 2 / 2e-39 = 1e39, beyond the largest float of about 3.4e38. Vertex 1 at
    // (2, 1, 0) is halfway through the band, so x and y double to 4 and 2.
    scaler->_scaleNodes_(ref, mesh, 2, 0, 1, 1, 1, 3, 3, -1e-39f, 1e-39f);
    const Vec p = point(stored()[1], product(skinToWorld(), inverse(siteFrame(ref))));
    EXPECT_TRUE(messages.warnings().empty());
    EXPECT_NEAR(4, p[0], 1e-5);
    EXPECT_NEAR(2, p[1], 1e-5);
    EXPECT_EQ(0, p[2]);
}

// ---- every vertex and landmark form against a computation from scratch ----

TEST_F(SkinPrimitivesTest, RandomFramesMatchPositionsFromScratch)
{
    // The fixed seed makes a failing round repeatable with the same compiler and library. The
    // standard leaves the distribution's algorithm open, so the values may differ elsewhere.
    std::mt19937 random(20260413);
    std::uniform_real_distribution<float> unit(-1, 1);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // From 0.25 to 2.25, so a plain factor is always positive and passes the guard.
    const auto factor = [&] { return 1.25f + unit(random); };
    int compared = 0, selected = 0;
    for (int round = 0; round < 30; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Changed before the vertices are stored below, because their stored coordinates take
        // their meaning from this frame.
        tnSmoothSkin::setSkinFrame(static_cast<tnSmoothSkin::tnSkinFrame>(pick(2)));
        gMatrix location;
        location.setRotation(gVector(3 * unit(random), 3 * unit(random), 3 * unit(random)));
        location.setTranslation(gVector(20 * unit(random), 20 * unit(random), 20 * unit(random)));
        ref->setLocation(location);
        gMatrix away;
        away.setRotation(gVector(3 * unit(random), 3 * unit(random), 3 * unit(random)));
        away.setTranslation(gVector(60 * unit(random), 60 * unit(random), 60 * unit(random)));
        human->setLocation(away);
        for (int i = 0; i < kVertices; i++)
            setStored(i, {50.0 * unit(random), 50.0 * unit(random), 50.0 * unit(random)});
        for (tnLandmarkImpl* landmark : landmarks) {
            gMatrix t;
            t.setRotation(gVector(unit(random), unit(random), unit(random)));
            t.setTranslation(gVector(40 * unit(random), 40 * unit(random), 40 * unit(random)));
            landmark->setTPoseMatrix(t);
        }

        for (int form = 0; form < 10; form++) {
            // Forms 0 to 4 run rules 1 to 5 on the vertices, and forms 5 to 9 run the same rules
            // on the landmarks. Each form starts from the positions the previous one left, so
            // those are read again every time.
            RuleCase c;
            c.rule = 1 + form % 5;
            // Scale factors now and then all non-positive; sides, axes and bands at random.
            c.vector = {factor(), factor(), factor()};
            if (pick(6) == 0)
                c.vector = {-factor(), 0, -factor()};
            c.negativeSide = pick(2);
            c.sideAxis = pick(3);
            c.gradeAxis = pick(3);
            c.axis1 = pick(3);
            c.axis2 = pick(3);
            c.start1 = factor(), c.start2 = factor(), c.end1 = factor(), c.end2 = factor();
            c.low = 25 * unit(random);
            // The width runs from -25 to 45, so a share of the bands is reversed and must select
            // nothing.
            c.high = c.low + 35 * unit(random) + 10;
            c.axis = pick(3);
            c.factor = factor();
            const bool onLandmarks = form >= 5;
            const Mat g = siteFrame(ref);
            const Mat gInverse = inverse(g);
            const Mat toWorld = skinToWorld();
            std::vector<Vec> before, after;
            if (onLandmarks) {
                for (const gMatrix& t : tPoses())
                    before.push_back(translation(t));
                scaler->landmarks(ref, mesh, c);
                for (const gMatrix& t : tPoses())
                    after.push_back(translation(t));
            } else {
                for (const Vec& s : stored())
                    before.push_back(point(s, toWorld));
                scaler->nodes(ref, mesh, c);
                for (const Vec& s : stored())
                    after.push_back(point(s, toWorld));
            }
            for (size_t i = 0; i < before.size(); i++) {
                Vec p = point(before[i], gInverse);
                // Has to come before applyRule, which overwrites p with the scaled position.
                const bool near = nearBoundary(c, p, 1e-3);
                const bool moved = applyRule(c, p);
                const Vec expected = moved ? point(p, g) : before[i];
                // One is the distance from the expected position and the other the distance from
                // the starting one, both as the largest difference in a component.
                double error = 0, still = 0;
                for (int k = 0; k < 3; k++) {
                    error = std::max(error, std::fabs(expected[k] - after[i][k]));
                    still = std::max(still, std::fabs(before[i][k] - after[i][k]));
                }
                // Within rounding of a boundary, either outcome is right.
                if (near && (error < 1e-3 || still < 1e-3))
                    continue;
                // The bound grows with the coordinates, as float rounding does: 1e-4 near the
                // origin, and 0.015 where the three magnitudes add up to 150.
                EXPECT_LT(error, 1e-3 * std::max(1.0, std::fabs(expected[0]) + std::fabs(expected[1]) +
                                                          std::fabs(expected[2])) / 10)
                    << "form " << form << " rule " << c.rule << " element " << i;
                compared++;
                selected += moved;
            }
        }
    }
    // Guards against a test that passes by moving nothing: more than a fifth of the compared
    // elements must be selected, and at least one must not be.
    EXPECT_GT(selected, compared / 5);
    EXPECT_LT(selected, compared);
    EXPECT_TRUE(messages.errors().empty() && messages.warnings().empty());
}

}  // namespace skinPrimsTest
