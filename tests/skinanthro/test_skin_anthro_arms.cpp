// The skin scaler's hand and arm scalers on the skin-scaling rig, inside an open mesh edit as the
// scaling driver runs them: the body left as it was when nothing is to change, the male hand's
// depth floor, the finger-tip rule, the palm's underside, the arm's bands measured on the right
// arm and used for both, the forearm carried along with the elbow, and every vertex, landmark and
// site of the hands and arms against positions computed from scratch.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gList.h"
#include "skinanthro/SkinScaleRig.h"
#include "support/ReferenceAffine.h"
#include "tnSegment.h"

namespace skinArmsTest {

using S = tnSmoothSkinAnthroImp;

class ArmsScaler : public tnSmoothSkinAnthroImp {
public:
    explicit ArmsScaler(tnHuman* human) : tnSmoothSkinAnthroImp(human, "ANSUR") {}
    using tnSmoothSkinAnthroImp::_betaArms_;
    using tnSmoothSkinAnthroImp::_betaArmsFemale_;
    using tnSmoothSkinAnthroImp::_betaHands_;
    using tnSmoothSkinAnthroImp::_betaHandsFemale_;
    using tnSmoothSkinAnthroImp::_restoreOriginalMeshData_;
    using tnSmoothSkinAnthroImp::_scaleHand_;
    using tnSmoothSkinAnthroImp::_scaleHandSeg_;
};

// ---- double-precision frames, row vectors, translation in row 3 ----

using refAffine::direction;
using refAffine::inverse;
using refAffine::Mat;
using refAffine::point;
using refAffine::toMat;
using refAffine::Vec;

Vec vec(const gVector& v) { return {v[0], v[1], v[2]}; }
Vec origin(const Mat& m) { return {m[3][0], m[3][1], m[3][2]}; }
Vec plus(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec mirrored(const Vec& a) { return {-a[0], a[1], a[2]}; }

::testing::AssertionResult near(const Vec& expected, const Vec& actual, double tolerance)
{
    for (int k = 0; k < 3; k++)
        if (!(std::fabs(expected[k] - actual[k]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "expected (" << expected[0] << ", " << expected[1] << ", " << expected[2] << "), got ("
                   << actual[0] << ", " << actual[1] << ", " << actual[2] << ")";
    return ::testing::AssertionSuccess();
}

// ---- the body as the scalers leave it ----

// Every vertex in world coordinates, every landmark's T-pose and every site's position in its
// segment.
struct Body {
    std::map<std::string, std::vector<Vec>> vertices;
    std::map<std::string, Mat> tPoses;
    std::map<std::string, Vec> sites;
};

// Where two bodies differ beyond tolerance, a line for each difference.
std::vector<std::string> differences(const Body& a, const Body& b, double tolerance)
{
    std::vector<std::string> out;
    for (const auto& [name, vertices] : a.vertices)
        for (size_t i = 0; i < vertices.size(); i++)
            if (!near(vertices[i], b.vertices.at(name)[i], tolerance))
                out.push_back(name + " vertex " + std::to_string(i));
    for (const auto& [name, tPose] : a.tPoses)
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                if (!(std::fabs(tPose[r][c] - b.tPoses.at(name)[r][c]) <= tolerance))
                    out.push_back("landmark " + name);
    for (const auto& [name, position] : a.sites)
        if (!near(position, b.sites.at(name), tolerance))
            out.push_back("site " + name);
    return out;
}

// Band limits along an arm, measured on the right arm.
struct Bands {
    double armpitNear, elbowFarUpper, elbowNear, wristFar;
};

// The eight ratios of the arm scaler.
struct ArmRatios {
    double bicepD, bicepB, elbowD, elbowB, wristD, wristB, bicepL, forearmL;
};

const char* const kAxillary[] = {"axillary_arm_posterior_right", "axillary_arm_anterior_right",
                                 "axillary_arm_medial_right", "axillary_arm_lateral_right"};
const char* const kOlecranon[] = {"olecranon_right", "olecranon_level_anterior_right",
                                  "olecranon_level_medial_right", "olecranon_level_lateral_right"};
const char* const kWrist[] = {"styloid_ulnar_right", "styloid_radial_right", "wrist_level_medial_right",
                              "wrist_level_lateral_right"};

// The hand's phalanx segments in the order that pairs them with the hand's meshes: each joint
// level of the thumb and then the four fingers.
std::vector<std::string> phalanges(const std::string& side)
{
    std::vector<std::string> out;
    for (int j = 0; j < 3; j++) {
        out.push_back(side + "_thumb" + std::to_string(j));
        for (int f = 0; f < 4; f++)
            out.push_back(side + "_finger" + std::to_string(f) + std::to_string(j));
    }
    return out;
}

const char* const kPhalanxMeshes[] = {"thumb_metacarpale", "index_proximal", "middle_proximal", "ring_proximal",
                                      "pinky_proximal",    "thumb_proximal", "index_medial",    "middle_medial",
                                      "ring_medial",       "pinky_medial",   "thumb_distal",    "index_distal",
                                      "middle_distal",     "ring_distal",    "pinky_distal"};
const char* const kNailMeshes[] = {"thumbnail", "fingernail_index", "fingernail_middle", "fingernail_ring",
                                   "fingernail_pinky"};

// The rig frozen as the driver freezes it, with the mesh edit open for the whole test.
class SkinArmsHands : public SkinScaleRig {
protected:
    void SetUp() override
    {
        SkinScaleRig::SetUp();
        if (HasFatalFailure())
            return;
        scaler = std::make_unique<ArmsScaler>(human);
        buffer.resize(static_cast<size_t>(S::s_jointBufferSize_(human)));
        S::s_preScaling_(human, &snapshot, &mode, buffer.data(), &count, &support);
        skin->notifyEditsOn();
        open = true;
        current = designed();
        messages.clear();
    }
    void TearDown() override
    {
        if (open) {
            skin->notifyEditsComplete();
            S::s_postScaling_(human, snapshot, mode, buffer.data(), count, support);
        }
        SkinScaleRig::TearDown();
    }

    // The rig's designed dimensions, which it measures.
    static anthroDimensions designed()
    {
        const auto d = dims();
        anthroDimensions out{};
        for (int i = 0; i < 46; i++)
            out[i] = d.at(anthroDimensionNames[i]);
        out.HT = d.at("HT");
        out.WT = d.at("WT");
        out.HEAD_TOP_H = d.at("HEAD_TOP_H");
        return out;
    }

    tnSegment* segment(const std::string& name) { return figure->findSegment(name.c_str()); }

    // Stored vertex coordinates are relative to the figure's location in this skin frame.
    Mat storedToWorld()
    {
        gMatrix location;
        if (tnSmoothSkin::getSkinFrame() == tnSmoothSkin::FIGURE_FRAME)
            figure->getLocation(location);
        return toMat(location);
    }
    std::vector<Vec> vertices(const std::string& name)
    {
        tnMeshGeometry* m = mesh(name);
        const Mat toWorld = storedToWorld();
        std::vector<Vec> out;
        for (int i = 0; i < m->getNumNodes(); i++) {
            gVector p;
            m->getNodeCoords(i, p);
            out.push_back(point(vec(p), toWorld));
        }
        return out;
    }
    Mat global(tnSite* s)
    {
        gMatrix g;
        s->getGlobal(g);
        return toMat(g);
    }
    Mat global(const std::string& name) { return global(site(name)); }
    Vec position(const std::string& name)
    {
        gVector p;
        site(name)->getPosition(p);
        return vec(p);
    }
    Vec tPoseAt(const std::string& name)
    {
        gMatrix t;
        landmark(name)->getTPoseMatrix(t);
        return vec(t.getTranslation());
    }
    // The landmarks a mesh refers to, by name.
    std::vector<std::string> landmarksOf(const std::string& meshName)
    {
        std::vector<std::string> out;
        tnMeshGeometry* m = mesh(meshName);
        for (int i = 0; i < m->getNumLandmarks(); i++)
            out.push_back(m->getLandmark(i)->getName());
        return out;
    }
    Body body()
    {
        Body b;
        for (int i = 0; i < skin->getNumMeshes(); i++)
            b.vertices[skin->getMeshGeometry(i)->getName()] = vertices(skin->getMeshGeometry(i)->getName());
        for (int i = 0; i < skin->getNumLandmarks(); i++) {
            gMatrix t;
            skin->getLandmark(i)->getTPoseMatrix(t);
            b.tPoses[skin->getLandmark(i)->getName()] = toMat(t);
        }
        for (tnSegment* seg : gList::snapshot<tnSegment>(figure->getSegments()))
            for (tnSite* s : gList::snapshot<tnSite>(seg->getSites())) {
                gVector p;
                s->getPosition(p);
                b.sites[std::string(seg->getName()) + "." + s->getName()] = vec(p);
            }
        return b;
    }

    // The largest (or smallest) z, in a site's frame, of four landmarks where they stand now.
    double extent(const std::string& siteName, const char* const* names, bool far)
    {
        const Mat inverseSite = inverse(global(siteName));
        double best = far ? -1e30 : 1e30;
        for (int i = 0; i < 4; i++) {
            gMatrix g;
            landmark(names[i])->getGlobal(g);
            const double z = point(vec(g.getTranslation()), inverseSite)[2];
            best = far ? std::max(best, z) : std::min(best, z);
        }
        return best;
    }
    Bands rightArmBands()
    {
        return {extent("right_upper_arm.proximal", kAxillary, false),
                extent("right_upper_arm.proximal", kOlecranon, true),
                extent("right_lower_arm.proximal", kOlecranon, false),
                extent("right_lower_arm.proximal", kWrist, true)};
    }

    // Target dimensions: the designed ones with the arm's eight or the hand's three scaled.
    anthroDimensions armTarget(const ArmRatios& r) const
    {
        anthroDimensions t = current;
        t.BICEP_D *= float(r.bicepD);
        t.BICEP_B *= float(r.bicepB);
        t.ELBOW_D *= float(r.elbowD);
        t.ELBOW_B *= float(r.elbowB);
        t.WRIST_D *= float(r.wristD);
        t.WRIST_B *= float(r.wristB);
        t.BICEP_L *= float(r.bicepL);
        t.FOREARM_L *= float(r.forearmL);
        return t;
    }
    anthroDimensions handTarget(double breadth, double length, double depth) const
    {
        anthroDimensions t = current;
        t.HAND_B *= float(breadth);
        t.HAND_L *= float(length);
        t.HAND_D *= float(depth);
        return t;
    }

    std::unique_ptr<ArmsScaler> scaler;
    anthroDimensions current{};
    humanBehaviors snapshot;
    int mode = 0, count = 0;
    tnHuman::supportType support = tnHuman::SEATED;
    std::vector<float> buffer;
    bool open = false;
};

// ---- nothing to change ----

// Each scaler with the target equal to the current dimensions: every factor is 1, the length
// change 0, and the whole body stays, the other side and the other scaler's parts included.
TEST_F(SkinArmsHands, TargetEqualToCurrentLeavesTheWholeBodyAsItWas)
{
    const Body before = body();
    scaler->_restoreOriginalMeshData_();
    using Scaler = void (ArmsScaler::*)(anthroDimensions, anthroDimensions);
    const std::pair<const char*, Scaler> scalers[] = {{"_betaHands_", &ArmsScaler::_betaHands_},
                                                      {"_betaHandsFemale_", &ArmsScaler::_betaHandsFemale_},
                                                      {"_betaArms_", &ArmsScaler::_betaArms_},
                                                      {"_betaArmsFemale_", &ArmsScaler::_betaArmsFemale_}};
    for (const auto& [name, scale] : scalers) {
        SCOPED_TRACE(name);
        ((*scaler).*scale)(current, current);
        const std::vector<std::string> moved = differences(before, body(), 1e-4);
        EXPECT_TRUE(moved.empty()) << moved.size() << " elements moved, first " << moved.front();
        scaler->_restoreOriginalMeshData_();
    }
    EXPECT_TRUE(messages.all().empty());
}

// ---- hands ----

// The hand's depth, measured as the scaler measures it, after each scaler on each hand: a man's
// hand never gets thinner than 0.85 of what it was, a woman's takes the plain ratio.
TEST_F(SkinArmsHands, OnlyAMansHandDepthIsHeldAt085)
{
    struct Case {
        double depth, male, female;
    };
    const Case cases[] = {{0.5, 0.85, 0.5}, {0.84, 0.85, 0.84}, {0.85, 0.85, 0.85}, {0.9, 0.9, 0.9}, {1.2, 1.2, 1.2}};
    auto handDepth = [this](const std::string& side) {
        return std::fabs(point(origin(global(side + "_palm.front")), inverse(global(side + "_palm.back")))[2]);
    };
    const double depth = current.HAND_D;
    ASSERT_NEAR(depth, handDepth("right"), 1e-4);
    ASSERT_NEAR(depth, handDepth("left"), 1e-4);
    scaler->_restoreOriginalMeshData_();
    for (const Case& c : cases)
        for (bool male : {true, false}) {
            SCOPED_TRACE(std::string(male ? "male " : "female ") + std::to_string(c.depth));
            const anthroDimensions target = handTarget(1, 1, c.depth);
            if (male)
                scaler->_betaHands_(current, target);
            else
                scaler->_betaHandsFemale_(current, target);
            const double factor = male ? c.male : c.female;
            EXPECT_NEAR(depth * factor, handDepth("right"), 1e-4);
            EXPECT_NEAR(depth * factor, handDepth("left"), 1e-4);
            scaler->_restoreOriginalMeshData_();
        }
}

// A depth that is missing or zero, or a target that is no number, leaves the depth as it was.
TEST_F(SkinArmsHands, AHandDepthWithoutAQuotientIsKept)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::array<std::pair<float, float>, 4> cases = {{{0, 2.0f}, {-1, 2.0f}, {3.2f, nan}, {3.2f, inf}}};
    const Vec front = position("right_palm.front");
    scaler->_restoreOriginalMeshData_();
    for (const auto& [now, wanted] : cases)
        for (bool male : {true, false}) {
            SCOPED_TRACE(std::to_string(now) + " to " + std::to_string(wanted));
            anthroDimensions from = current, to = current;
            from.HAND_D = now;
            to.HAND_D = wanted;
            if (male)
                scaler->_betaHands_(from, to);
            else
                scaler->_betaHandsFemale_(from, to);
            EXPECT_TRUE(near(front, position("right_palm.front"), 0));
            for (const auto& [name, points] : body().vertices)
                for (const Vec& p : points)
                    ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) << name;
            scaler->_restoreOriginalMeshData_();
        }
}

// One phalanx, in the frame of its root with its tip L along y: a lengthening stretches only the
// part between the root and the tip, the part beyond rides out with the scaled tip and the part
// behind the root keeps its length; a shortening scales every y; breadth and depth scale all.
TEST_F(SkinArmsHands, AFingerLengthensBetweenItsRootAndItsTipAndShortensWhole)
{
    struct Case {
        const char* name;
        gVector scale, tipScale;
    };
    const Case cases[] = {{"lengthened by 1.2", gVector(1.1f, 1.2f, 0.9f), gVector(1.1f, 1.2f, 0.9f)},
                          {"shortened by 0.8", gVector(1.1f, 0.8f, 0.9f), gVector(1.1f, 0.8f, 0.9f)},
                          {"tip scaled on its own", gVector(1, 1.2f, 1), gVector(1, 1.5f, 1)},
                          {"length kept", gVector(1.3f, 1, 0.7f), gVector(1.3f, 1, 0.7f)}};
    const std::string meshName = "index_proximal_right";
    const Mat frame = global("right_finger00.proximal");
    const Mat toFrame = inverse(frame);
    const double tip = position("right_finger00.tip")[1];
    ASSERT_NEAR(4.2, tip, 1e-5);
    std::vector<Vec> before;
    for (const Vec& w : vertices(meshName))
        before.push_back(point(w, toFrame));
    int behind = 0, inside = 0, beyond = 0;
    for (const Vec& p : before)
        (p[1] < 0 ? behind : p[1] > tip ? beyond : inside)++;
    ASSERT_TRUE(behind > 0 && inside > 0 && beyond > 0);

    scaler->_restoreOriginalMeshData_();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scaler->_scaleHandSeg_(mesh(meshName), segment("right_finger00"), c.scale, c.tipScale);
        const std::vector<Vec> after = vertices(meshName);
        for (size_t i = 0; i < before.size(); i++) {
            const Vec& p = before[i];
            const Vec q = point(after[i], toFrame);
            EXPECT_NEAR(p[0] * c.scale[0], q[0], 1e-4) << i;
            EXPECT_NEAR(p[2] * c.scale[2], q[2], 1e-4) << i;
            const double y = c.scale[1] <= 1 ? p[1] * c.scale[1]
                             : p[1] < 0      ? p[1]
                             : p[1] > tip    ? p[1] + tip * (c.tipScale[1] - 1)
                                             : p[1] * c.scale[1];
            EXPECT_NEAR(y, q[1], 1e-4) << i << " at y " << p[1];
        }
        scaler->_restoreOriginalMeshData_();
    }
}

// The palm in the frame of its root site, z along the hand: the part behind the wrist (z below 0)
// is never rewritten, the rest takes the breadth, depth and length factors on x, y and z.
TEST_F(SkinArmsHands, ThePalmBehindTheWristNeverMoves)
{
    const gVector scales[] = {gVector(1.3f, 1.3f, 1.3f), gVector(0.6f, 0.7f, 0.8f), gVector(1.2f, 0.8f, 1.5f),
                              gVector(2, 2, 2)};
    const Mat toFrame = inverse(global("right_palm.base"));
    tnMeshGeometry* palm = mesh("palm_right");
    std::vector<gVector> stored(static_cast<size_t>(palm->getNumNodes()));
    for (int i = 0; i < palm->getNumNodes(); i++)
        palm->getNodeCoords(i, stored[static_cast<size_t>(i)]);
    std::vector<Vec> before;
    for (const Vec& w : vertices("palm_right"))
        before.push_back(point(w, toFrame));
    int under = 0;
    for (const Vec& p : before)
        under += p[2] < 0;
    ASSERT_GT(under, 0);
    ASSERT_LT(under, static_cast<int>(before.size()));

    scaler->_restoreOriginalMeshData_();
    for (const gVector& s : scales) {
        SCOPED_TRACE(std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + std::to_string(s[2]));
        scaler->_scaleHand_(s, tnHuman::RIGHT);
        const std::vector<Vec> after = vertices("palm_right");
        for (size_t i = 0; i < before.size(); i++) {
            if (before[i][2] < 0) {
                gVector now;
                palm->getNodeCoords(static_cast<int>(i), now);
                EXPECT_TRUE(now == stored[i]) << i;
            } else {
                const Vec& p = before[i];
                EXPECT_TRUE(near({p[0] * s[0], p[1] * s[2], p[2] * s[1]}, point(after[i], toFrame), 1e-4)) << i;
            }
        }
        scaler->_restoreOriginalMeshData_();
    }
}

// A side that is neither left nor right scales nothing; factors that are no numbers scale nothing
// either and are reported.
TEST_F(SkinArmsHands, AHandOfNoSideOrWithFactorsThatAreNoNumbersIsNotScaled)
{
    const Body before = body();
    for (int side : {int(tnHuman::NO_SIDE), -1, 7}) {
        scaler->_scaleHand_(gVector(1.5f, 1.5f, 1.5f), static_cast<tnHuman::sides>(side));
        const std::vector<std::string> moved = differences(before, body(), 0);
        EXPECT_TRUE(moved.empty()) << side << ": " << moved.front();
    }
    EXPECT_TRUE(messages.all().empty());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const gVector fine(1.2f, 1.2f, 1.2f);
    scaler->_scaleHand_(gVector(1, nan, 1), tnHuman::RIGHT);
    scaler->_scaleHand_(gVector(inf, 1, 1), tnHuman::LEFT);
    scaler->_scaleHandSeg_(mesh("index_proximal_right"), segment("right_finger00"), gVector(1, 1, -inf), fine);
    scaler->_scaleHandSeg_(mesh("index_proximal_right"), segment("right_finger00"), fine, gVector(1, nan, 1));
    const std::vector<std::string> moved = differences(before, body(), 0);
    EXPECT_TRUE(moved.empty()) << moved.front();
    EXPECT_EQ(4u, messages.errors().size());
}

// Both hands lengthened and reshaped from random dimensions, checked against every vertex, site and landmark
// computed from scratch: each phalanx and nail in the frame of its phalanx's root with the tip
// rule, the palm on its upper side with y and z exchanged, every site of the hand's segments by
// the hand's factors; nothing else moves.
TEST_F(SkinArmsHands, BothHandsAgreeWithTheirScalingComputedFromScratch)
{
    // A lengthening, which takes the tip rule.
    std::mt19937 random(1307);
    std::uniform_real_distribution<double> factor(0.75, 1.3), longer(1.05, 1.3);
    const double breadth = factor(random), length = longer(random), depth = factor(random);
    const anthroDimensions target = handTarget(breadth, length, depth);
    const Vec scale = {breadth, length, std::max(depth, 0.85)};

    struct Expected {
        std::string mesh;
        std::vector<Vec> vertices;
    };
    std::vector<Expected> expected;
    std::map<std::string, Vec> sites;
    for (const std::string side : {"right", "left"}) {
        const std::vector<std::string> segments = phalanges(side);
        for (int i = 0; i < 20; i++) {
            const std::string seg = segments[static_cast<size_t>(i < 15 ? i : i - 5)];
            const std::string name = std::string(i < 15 ? kPhalanxMeshes[i] : kNailMeshes[i - 15]) + "_" + side;
            const Mat frame = global(seg + ".proximal");
            const Mat toFrame = inverse(frame);
            const double tip = position(seg + ".tip")[1];
            Expected e{name, {}};
            for (const Vec& w : vertices(name)) {
                const Vec p = point(w, toFrame);
                const double y = p[1] < 0 ? p[1] : p[1] > tip ? p[1] + tip * (scale[1] - 1) : p[1] * scale[1];
                e.vertices.push_back(point({p[0] * scale[0], y, p[2] * scale[2]}, frame));
            }
            expected.push_back(e);
        }
        const Mat palmFrame = global(side + "_palm.base");
        Expected palm{"palm_" + side, {}};
        for (const Vec& w : vertices(palm.mesh)) {
            Vec p = point(w, inverse(palmFrame));
            if (p[2] >= 0)
                p = {p[0] * scale[0], p[1] * scale[2], p[2] * scale[1]};
            palm.vertices.push_back(point(p, palmFrame));
        }
        expected.push_back(palm);
        std::vector<std::string> handSegments = segments;
        handSegments.push_back("thumb_axis_" + side);
        handSegments.push_back(side + "_palm");
        for (const std::string& seg : handSegments)
            for (tnSite* s : gList::snapshot<tnSite>(segment(seg)->getSites())) {
                const std::string name = seg + "." + s->getName();
                const Vec p = position(name);
                sites[name] = {p[0] * scale[0], p[1] * scale[1], p[2] * scale[2]};
            }
    }
    Body others = body();
    for (const Expected& e : expected)
        others.vertices.erase(e.mesh);
    for (const auto& entry : sites)
        others.sites.erase(entry.first);

    scaler->_betaHands_(current, target);

    for (const Expected& e : expected) {
        const std::vector<Vec> after = vertices(e.mesh);
        for (size_t i = 0; i < after.size(); i++)
            EXPECT_TRUE(near(e.vertices[i], after[i], 2e-4)) << e.mesh << " vertex " << i;
    }
    for (const auto& [name, p] : sites)
        EXPECT_TRUE(near(p, position(name), 1e-4)) << name;
    Body now = body();
    for (const Expected& e : expected)
        now.vertices.erase(e.mesh);
    for (const auto& entry : sites)
        now.sites.erase(entry.first);
    const std::vector<std::string> moved = differences(others, now, 0);
    EXPECT_TRUE(moved.empty()) << moved.size() << " others moved, first " << moved.front();
}

// ---- arms ----

// Near the limit of a band, rounding may put an element on either side; the caller then accepts
// either result.
constexpr double kEdge = 1e-3;

// An in-band test whose undecidable answers are taken from the bits of choice in turn.
struct BandTest {
    unsigned choice;
    int used = 0;
    bool operator()(double x, double low, double high)
    {
        if (std::fabs(x - low) < kEdge || std::fabs(x - high) < kEdge)
            return (choice >> used++) & 1u;
        return low < x && x < high;
    }
};

double graded(double start, double end, double t) { return start + (end - start) * t; }

// One arm as the arm scaler leaves it, computed from its frames before the scaling: the upper
// arm's frame U and the forearm's L, the upper arm's length from its root to the elbow.
struct ArmModel {
    Mat upper, fore;
    double elbowAt;
    Bands bands;
    ArmRatios r;
    double lengthChange;

    // The forearm's frame after the elbow moved out along the upper arm.
    Mat foreAfter() const
    {
        Mat m = fore;
        const Vec shift = direction({0, 0, elbowAt * (r.bicepL - 1)}, upper);
        for (int k = 0; k < 3; k++)
            m[3][k] += shift[k];
        return m;
    }
    // A point of the upper arm's skin, world in and out.
    Vec upperArm(const Vec& world, BandTest in) const
    {
        Vec p = point(world, inverse(upper));
        const Bands& b = bands;
        if (in(p[2], b.armpitNear, b.elbowFarUpper)) {
            const double t = (p[2] - b.armpitNear) / (b.elbowFarUpper - b.armpitNear);
            p[0] *= graded(r.bicepD, r.elbowD, t);
            p[1] *= graded(r.bicepB, r.elbowB, t);
        }
        if (in(p[2], b.armpitNear, b.elbowFarUpper))
            p[2] *= r.bicepL;
        return point(p, upper);
    }
    Vec forearm(const Vec& world, BandTest in) const
    {
        Vec p = point(world, inverse(fore));
        const Bands& b = bands;
        if (in(p[2], b.elbowNear, b.wristFar)) {
            const double t = (p[2] - b.elbowNear) / (b.wristFar - b.elbowNear);
            p[0] *= graded(r.elbowD, r.wristD, t);
            p[1] *= graded(r.elbowB, r.wristB, t);
        }
        const Vec carried = plus(point(p, fore), direction({0, 0, lengthChange}, upper));
        const Mat after = foreAfter();
        Vec q = point(carried, inverse(after));
        if (in(q[2], b.elbowNear, b.wristFar + 10))
            q[2] *= r.forearmL;
        return point(q, after);
    }
    // Sites in their segment's frame: tapered in the band, then lengthened whole.
    Vec upperSite(Vec p) const
    {
        const Bands& b = bands;
        if (b.armpitNear < p[2] && p[2] < b.elbowFarUpper) {
            const double t = (p[2] - b.armpitNear) / (b.elbowFarUpper - b.armpitNear);
            p[0] *= graded(r.bicepD, r.elbowD, t);
            p[1] *= graded(r.bicepB, r.elbowB, t);
        }
        p[2] *= r.bicepL;
        return p;
    }
    Vec foreSite(Vec p) const
    {
        const Bands& b = bands;
        if (b.elbowNear < p[2] && p[2] < b.wristFar) {
            const double t = (p[2] - b.elbowNear) / (b.wristFar - b.elbowNear);
            p[0] *= graded(r.elbowD, r.wristD, t);
            p[1] *= graded(r.elbowB, r.wristB, t);
        }
        p[2] *= r.forearmL;
        return p;
    }
};

// Whether actual is the model's answer for some choice at the bands' limits.
template <class Model>
::testing::AssertionResult agrees(Model model, const Vec& actual, double tolerance)
{
    ::testing::AssertionResult last = ::testing::AssertionFailure();
    for (unsigned choice = 0; choice < 4; choice++) {
        last = near(model(BandTest{choice}), actual, tolerance);
        if (last)
            return last;
    }
    return last;
}

ArmRatios randomArmRatios(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> f(0.8, 1.25);
    ArmRatios r{};
    for (double* x : {&r.bicepD, &r.bicepB, &r.elbowD, &r.elbowB, &r.wristD, &r.wristB, &r.bicepL, &r.forearmL})
        *x = f(random);
    return r;
}

// Both arms scaled from random dimensions, checked against every skin vertex, landmark and site
// of the upper arms and forearms computed from scratch with the bands of the right arm: tapered
// between armpit, elbow and wrist, lengthened, the forearm carried with the elbow and lengthened
// up to 10 beyond the wrist. Nothing else moves, the hands' skin included.
TEST_F(SkinArmsHands, BothArmsAgreeWithTheirScalingComputedFromScratch)
{
    const ArmRatios r = randomArmRatios(4242);
    const anthroDimensions target = armTarget(r);
    const Bands bands = rightArmBands();
    EXPECT_NEAR(4.5, bands.armpitNear, 1e-4);
    EXPECT_NEAR(34.2, bands.elbowFarUpper, 1e-4);
    EXPECT_NEAR(-0.6, bands.elbowNear, 1e-4);
    EXPECT_NEAR(26.4, bands.wristFar, 1e-4);

    struct Arm {
        std::string side;
        ArmModel model;
        std::map<std::string, std::vector<Vec>> skin;  // by mesh, world, before
        std::map<std::string, Vec> landmarks;          // T-pose positions before, by mesh's landmark
        std::map<std::string, Vec> upperSites, foreSites;
    };
    std::vector<Arm> arms;
    for (const std::string side : {"right", "left"}) {
        Arm a{side,
              {global(side + "_upper_arm.proximal"), global(side + "_lower_arm.proximal"),
               position(side + "_upper_arm.distal")[2], bands, r, double(target.BICEP_L) - current.BICEP_L},
              {},
              {},
              {},
              {}};
        for (const std::string part : {"bicep_", "forearm_"}) {
            a.skin[part + side] = vertices(part + side);
            for (const std::string& l : landmarksOf(part + side))
                a.landmarks[l] = tPoseAt(l);
        }
        for (tnSite* s : gList::snapshot<tnSite>(segment(side + "_upper_arm")->getSites()))
            a.upperSites[s->getName()] = position(side + "_upper_arm." + s->getName());
        for (tnSite* s : gList::snapshot<tnSite>(segment(side + "_lower_arm")->getSites()))
            a.foreSites[s->getName()] = position(side + "_lower_arm." + s->getName());
        arms.push_back(a);
    }
    ASSERT_EQ(8u, landmarksOf("bicep_right").size());
    ASSERT_EQ(4u, landmarksOf("forearm_left").size());
    const Body before = body();

    scaler->_betaArms_(current, target);

    for (const Arm& a : arms) {
        SCOPED_TRACE(a.side);
        const ArmModel& m = a.model;
        for (const auto& [name, points] : a.skin) {
            const bool upper = name.rfind("bicep_", 0) == 0;
            auto scaled = [&](const Vec& p) {
                return [&m, upper, p](BandTest in) { return upper ? m.upperArm(p, in) : m.forearm(p, in); };
            };
            const std::vector<Vec> after = vertices(name);
            for (size_t i = 0; i < points.size(); i++)
                EXPECT_TRUE(agrees(scaled(points[i]), after[i], 2e-4)) << name << " vertex " << i;
            for (const std::string& l : landmarksOf(name))
                EXPECT_TRUE(agrees(scaled(a.landmarks.at(l)), tPoseAt(l), 2e-4)) << l;
        }
        for (const auto& [name, p] : a.upperSites)
            EXPECT_TRUE(near(m.upperSite(p), position(a.side + "_upper_arm." + name), 1e-4)) << name;
        for (const auto& [name, p] : a.foreSites)
            EXPECT_TRUE(near(m.foreSite(p), position(a.side + "_lower_arm." + name), 1e-4)) << name;
        // The skeleton carries the forearm as the model does.
        EXPECT_TRUE(near(origin(m.foreAfter()), origin(global(a.side + "_lower_arm.proximal")), 1e-4));
    }

    Body others = before, now = body();
    for (Body* b : {&others, &now}) {
        for (const Arm& a : arms) {
            for (const auto& entry : a.skin)
                b->vertices.erase(entry.first);
            for (const auto& entry : a.landmarks)
                b->tPoses.erase(entry.first);
            for (const auto& entry : a.upperSites)
                b->sites.erase(a.side + "_upper_arm." + entry.first);
            for (const auto& entry : a.foreSites)
                b->sites.erase(a.side + "_lower_arm." + entry.first);
        }
    }
    const std::vector<std::string> moved = differences(others, now, 0);
    EXPECT_TRUE(moved.empty()) << moved.size() << " others moved, first " << moved.front();
}

// Only the upper arm lengthens: the forearm's skin and landmarks and the forearm itself move out
// by the change in length along the upper arm, each arm outward; the hands' skin stays.
TEST_F(SkinArmsHands, TheForearmIsCarriedAlongWithTheElbow)
{
    anthroDimensions target = current;
    target.BICEP_L = 42.0f;
    const double change = 42.0 - 33.6;
    const std::map<std::string, Vec> outward = {{"right", {-change, 0, 0}}, {"left", {change, 0, 0}}};
    std::map<std::string, std::vector<Vec>> forearms, palms;
    std::map<std::string, Vec> wrists, elbows, styloids;
    for (const auto& [side, shift] : outward) {
        forearms[side] = vertices("forearm_" + side);
        palms[side] = vertices("palm_" + side);
        elbows[side] = origin(global(side + "_lower_arm.proximal"));
        wrists[side] = origin(global(side + "_palm.base"));
        styloids[side] = tPoseAt("styloid_ulnar_" + side);
    }

    scaler->_betaArms_(current, target);

    for (const auto& [side, shift] : outward) {
        SCOPED_TRACE(side);
        const std::vector<Vec> after = vertices("forearm_" + side);
        for (size_t i = 0; i < after.size(); i++)
            EXPECT_TRUE(near(plus(forearms[side][i], shift), after[i], 1e-4)) << i;
        EXPECT_TRUE(near(plus(styloids[side], shift), tPoseAt("styloid_ulnar_" + side), 1e-4));
        EXPECT_TRUE(near(plus(elbows[side], shift), origin(global(side + "_lower_arm.proximal")), 1e-4));
        EXPECT_TRUE(near(plus(wrists[side], shift), origin(global(side + "_palm.base")), 1e-4));
        EXPECT_EQ(palms[side], vertices("palm_" + side));
    }
}

// The left arm's own landmarks moved 3 toward its shoulder, so that its own extents would take in
// or leave out rings of its skin that the right arm's extents do not: both arms still come out
// mirror images of each other, banded alike.
TEST_F(SkinArmsHands, TheLeftArmIsBandedWithTheRightArmsExtents)
{
    for (const std::string part : {"bicep_left", "forearm_left"})
        for (const std::string& name : landmarksOf(part)) {
            auto* l = static_cast<tnLandmarkImpl*>(landmark(name));
            gMatrix t;
            l->getTPoseMatrix(t);
            t.setTranslation(t.getTranslation() - gVector(3, 0, 0));
            l->setTPoseMatrix(t);
        }
    const ArmRatios r = randomArmRatios(77);
    for (const std::string part : {"bicep_", "forearm_"}) {
        const std::vector<Vec> right = vertices(part + "right"), left = vertices(part + "left");
        for (size_t i = 0; i < right.size(); i++)
            ASSERT_TRUE(near(mirrored(right[i]), left[i], 1e-4)) << "the rig is not symmetric";
    }

    scaler->_betaArms_(current, armTarget(r));

    for (const std::string part : {"bicep_", "forearm_"}) {
        const std::vector<Vec> right = vertices(part + "right"), left = vertices(part + "left");
        for (size_t i = 0; i < right.size(); i++)
            EXPECT_TRUE(near(mirrored(right[i]), left[i], 2e-4)) << part << i;
    }
}

// The female arm is the male arm: same input, same body.
TEST_F(SkinArmsHands, TheFemaleArmsAreScaledAsTheMaleOnes)
{
    const anthroDimensions target = armTarget(randomArmRatios(5));
    scaler->_restoreOriginalMeshData_();
    scaler->_betaArms_(current, target);
    const Body male = body();
    scaler->_restoreOriginalMeshData_();
    scaler->_betaArmsFemale_(current, target);
    const std::vector<std::string> moved = differences(male, body(), 0);
    EXPECT_TRUE(moved.empty()) << moved.size() << " differ, first " << moved.front();
}

// ---- parts missing from the rig ----

// A phalanx without its tip site and an arm without its forearm skin are left out; the rest of
// the hand and of the arms is scaled as ever.
TEST_F(SkinArmsHands, AMissingTipSiteOrMeshLeavesOnlyItsOwnStepOut)
{
    ASSERT_NE(0, site("right_finger00.tip")->setName("tip_gone"));
    ASSERT_EQ(nullptr, site("right_finger00.tip"));
    ASSERT_NE(0, mesh("forearm_right")->setName("forearm_gone"));
    ASSERT_EQ(nullptr, mesh("forearm_right"));
    const Body before = body();

    scaler->_betaHands_(current, handTarget(1.1, 1.2, 1.1));
    scaler->_betaArms_(current, armTarget({1.1, 1.1, 1.1, 1.1, 1.1, 1.1, 1.2, 1.2}));

    const Body after = body();
    EXPECT_EQ(before.vertices.at("index_proximal_right"), after.vertices.at("index_proximal_right"));
    EXPECT_EQ(before.vertices.at("forearm_gone"), after.vertices.at("forearm_gone"));
    for (const char* name : {"middle_proximal_right", "index_medial_right", "forearm_left", "bicep_right"})
        EXPECT_NE(before.vertices.at(name), after.vertices.at(name)) << name;
    for (const auto& [name, points] : after.vertices)
        for (const Vec& p : points)
            ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) << name;
}

}  // namespace skinArmsTest
