// The head and neck scaler and the earlier head, neck and hand scalers on the skin-scaling test
// human, run as the scaling driver runs them: posture frame and mesh edit opened, the scaler, both
// closed. Every expectation is recomputed in double precision from the body as it stood before the
// call, in world coordinates, and every vertex, landmark and site that no rule names must stay.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gList.h"
#include "skinanthro/SkinScaleRig.h"
#include "support/ReferenceAffine.h"
#include "tnMeshInternals.h"
#include "tnScene.h"
#include "tnSegment.h"

namespace skinHeadTest {

using refAffine::direction;
using refAffine::inverse;
using refAffine::Mat;
using refAffine::point;
using refAffine::toMat;
using refAffine::Vec;

Vec vec(const float* p) { return {p[0], p[1], p[2]}; }
Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec times(const Vec& a, const Vec& s) { return {a[0] * s[0], a[1] * s[1], a[2] * s[2]}; }
Vec translation(const Mat& m) { return {m[3][0], m[3][1], m[3][2]}; }
double length(const Vec& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// x scaled by s about the origin of frame g, along g's axes.
Vec scaledAbout(const Vec& x, const Mat& g, const Vec& s) { return point(times(point(x, inverse(g)), s), g); }

// The rigid-mesh form: about c, the origin of the mesh's initial transform, along g's axes.
Vec rigidScaled(const Vec& x, const Mat& g, const Vec& c, const Vec& s)
{
    const Vec d = sub(translation(g), c);
    return sub(scaledAbout(add(x, d), g, s), d);
}

// The earlier hand scalers' phalanx rule in the frame r of the segment's root site, tip y at tipY.
Vec phalanxRule(const Vec& x, const Mat& r, double tipY, const Vec& s)
{
    Vec p = point(x, inverse(r));
    if (p[1] < 0)
        return x;
    const double scaledTip = tipY * s[1];
    if (p[1] * s[1] > scaledTip)
        p[1] += scaledTip - tipY;
    else
        p = times(p, s);
    return point(p, r);
}

Vec palmFactors(const Vec& s) { return {s[0], s[2], s[1]}; }

// The palm rule: the part from the root site on (z >= 0) scales by the palm factors.
Vec palmRule(const Vec& x, const Mat& r, const Vec& s)
{
    const Vec p = point(x, inverse(r));
    return p[2] < 0 ? x : point(times(p, palmFactors(s)), r);
}

Vec toVec(const gVector& v) { return {v[0], v[1], v[2]}; }
gVector toG(const Vec& v) { return gVector(float(v[0]), float(v[1]), float(v[2])); }

struct HeadScaler : tnSmoothSkinAnthroImp {
    explicit HeadScaler(tnHuman* human) : tnSmoothSkinAnthroImp(human, "ANSUR") {}
    using tnSmoothSkinAnthroImp::_betaHeadNeck_;
    using tnSmoothSkinAnthroImp::_betaHeadNeckFemale_;
    using tnSmoothSkinAnthroImp::_displaceHands_;
    using tnSmoothSkinAnthroImp::_displaceHead_;
    using tnSmoothSkinAnthroImp::_scaleHand_;
    using tnSmoothSkinAnthroImp::_scaleHandOld_;
    using tnSmoothSkinAnthroImp::_scaleHands_;
    using tnSmoothSkinAnthroImp::_scaleHandsOld_;
    using tnSmoothSkinAnthroImp::_scaleHead_;
    using tnSmoothSkinAnthroImp::_scaleHeadNeck_;
};

char** table(const char* const* names) { return const_cast<char**>(names); }

// Everything the scalers can move: vertices in world coordinates, landmark T-pose positions, and
// each site's global frame and position relative to its segment.
struct Body {
    std::map<tnMeshGeometry*, std::vector<Vec>> vertices;
    std::map<tnLandmark*, Vec> landmarks;
    std::map<tnSite*, Mat> frames;
    std::map<tnSite*, Vec> locals;
};

using PointRule = std::function<Vec(const Vec&)>;

// What a call should make of the body: rules for the vertices of named meshes, for the landmarks
// those meshes refer to, and factors for the site positions of named segments. Everything else
// stays where it was.
struct Expectation {
    std::map<std::string, PointRule> meshes;
    std::map<std::string, PointRule> landmarks;
    std::map<std::string, Vec> segments;
};

const char* const kFaceMeshes[] = {"hair", "lip_upper", "lip_lower", "eyebrows", "mouth"};
const char* const kLeftEye[] = {"eye_sparkle_left", "pupil_left", "iris_left", "eye_white_left", "eyeball_fill_left"};
const char* const kRightEye[] = {"eye_sparkle_right", "pupil_right", "iris_right", "eye_white_right",
                                 "eyeball_fill_right"};
const char* const kHeadSegments[] = {"bottom_head",        "ear_left",           "ear_right",
                                     "eyelid_lower_left",  "eyelid_lower_right", "eyelid_upper_left",
                                     "eyelid_upper_right", "left_eyeball",       "right_eyeball"};
constexpr double kTolerance = 1e-4;

class SkinAnthroHead : public SkinScaleRig {
protected:
    using S = tnSmoothSkinAnthroImp;

    void SetUp() override
    {
        tnSmoothSkin::setSkinFrame(skinFrame());
        SkinScaleRig::SetUp();
        if (HasFatalFailure())
            return;
        scaler = std::make_unique<HeadScaler>(human);
        joints.resize(static_cast<size_t>(S::s_jointBufferSize_(human)));
        S::s_preScaling_(human, &snapshot, &mode, joints.data(), &count, &support);
        skin->notifyEditsOn();
        open = true;
        messages.clear();
        for (int i = 0; i < skin->getNumMeshes(); ++i)
            ASSERT_NE(nullptr, skin->getMeshGeometry(i));
    }
    void TearDown() override
    {
        if (open) {
            skin->notifyEditsComplete();
            S::s_postScaling_(human, snapshot, mode, joints.data(), count, support);
        }
        for (auto& attached : attachedLandmarks) {
            attached.first->getMeshInternals()->setLandmarkRefs({});
            tnLandmarkImpl::destroy(attached.second);
        }
        tnSmoothSkin::setSkinFrame(tnSmoothSkin::FIGURE_FRAME);
    }
    virtual tnSmoothSkin::tnSkinFrame skinFrame() const { return tnSmoothSkin::FIGURE_FRAME; }

    // The rig's designed dimensions, which are also what it measures.
    static anthroDimensions designed()
    {
        const auto values = dims();
        anthroDimensions d{};
        for (int i = 0; i < 46; ++i)
            d[i] = values.at(anthroDimensionNames[i]);
        d.HT = values.at("HT");
        d.WT = values.at("WT");
        d.HEAD_TOP_H = values.at("HEAD_TOP_H");
        return d;
    }

    Mat frameOf(tnSite* s)
    {
        gMatrix g;
        s->getGlobal(g);
        return toMat(g);
    }
    Mat frameOf(const std::string& name)
    {
        tnSite* s = site(name);
        EXPECT_NE(nullptr, s) << name;
        return s ? frameOf(s) : Mat{};
    }
    Mat rootFrameOf(const std::string& segment) { return frameOf(figure->findSegment(segment.c_str())->getRootSite()); }
    Mat segmentFrame(const std::string& segment)
    {
        gMatrix g;
        figure->findSegment(segment.c_str())->getGlobal(g);
        return toMat(g);
    }
    Vec initialOrigin(const std::string& meshName)
    {
        gMatrix g;
        mesh(meshName)->getInitialState(g);
        return toVec(g.getTranslation());
    }

    // Stored vertex coordinates to world and back.
    Mat location()
    {
        gMatrix f;
        if (tnSmoothSkin::getSkinFrame() == tnSmoothSkin::FIGURE_FRAME)
            figure->getLocation(f);
        return toMat(f);
    }
    Vec worldVertex(tnMeshGeometry* m, int i)
    {
        gVector v;
        m->getNodeCoords(i, v);
        return point(toVec(v), location());
    }
    void placeVertex(tnMeshGeometry* m, int i, const Vec& world)
    {
        gVector stored = toG(point(world, inverse(location())));
        m->setNodeLocation(i, stored);
    }

    Body capture()
    {
        Body body;
        for (int i = 0; i < skin->getNumMeshes(); ++i) {
            tnMeshGeometry* m = skin->getMeshGeometry(i);
            auto& vertices = body.vertices[m];
            for (int v = 0; v < m->getNumNodes(); ++v)
                vertices.push_back(worldVertex(m, v));
            for (int l = 0; l < m->getNumLandmarks(); ++l)
                body.landmarks[m->getLandmark(l)] = tPoseOf(m->getLandmark(l));
        }
        for (tnSite* s : gList::snapshot<tnSite>(figure->getSites())) {
            body.frames[s] = frameOf(s);
            gVector p;
            s->getPosition(p);
            body.locals[s] = toVec(p);
        }
        return body;
    }
    static Vec tPoseOf(tnLandmark* l)
    {
        gMatrix t;
        l->getTPoseMatrix(t);
        return toVec(t.getTranslation());
    }

    // Checks every vertex, landmark and site of now against before under the expectation; one
    // failure line per mesh, landmark group or segment.
    void check(const Body& before, const Body& now, const Expectation& e, double tolerance = kTolerance)
    {
        std::set<tnMeshGeometry*> named;
        for (const auto& rule : e.meshes) {
            tnMeshGeometry* m = mesh(rule.first);
            ASSERT_NE(nullptr, m) << rule.first;
            named.insert(m);
            expectPoints(rule.first, before.vertices.at(m), now.vertices.at(m), rule.second, tolerance);
        }
        for (const auto& entry : before.vertices)
            if (!named.count(entry.first))
                expectPoints(entry.first->getName(), entry.second, now.vertices.at(entry.first), nullptr, tolerance);

        std::map<tnLandmark*, PointRule> landmarkRules;
        for (const auto& rule : e.landmarks) {
            tnMeshGeometry* m = mesh(rule.first);
            ASSERT_NE(nullptr, m) << rule.first;
            for (int l = 0; l < m->getNumLandmarks(); ++l)
                landmarkRules[m->getLandmark(l)] = rule.second;
        }
        int landmarkFailures = 0;
        for (const auto& entry : before.landmarks) {
            const auto rule = landmarkRules.find(entry.first);
            const Vec expected = rule == landmarkRules.end() ? entry.second : rule->second(entry.second);
            if (length(sub(expected, now.landmarks.at(entry.first))) > tolerance && landmarkFailures++ == 0)
                ADD_FAILURE() << "landmark " << entry.first->getName() << " at " << str(now.landmarks.at(entry.first))
                              << ", expected " << str(expected);
        }
        EXPECT_EQ(0, landmarkFailures) << "landmarks off";

        int siteFailures = 0;
        for (const auto& entry : before.locals) {
            const std::string segment = entry.first->getSegment()->getName();
            const auto factors = e.segments.find(segment);
            const Vec expected = factors == e.segments.end() ? entry.second : times(entry.second, factors->second);
            if (length(sub(expected, now.locals.at(entry.first))) > tolerance && siteFailures++ == 0)
                ADD_FAILURE() << "site " << entry.first->getFullName() << " at " << str(now.locals.at(entry.first))
                              << ", expected " << str(expected);
        }
        EXPECT_EQ(0, siteFailures) << "sites off";
    }

    // The whole body where it was, sites' global positions included.
    void expectUnchanged(const Body& before, const Body& now)
    {
        check(before, now, {});
        int moved = 0;
        for (const auto& entry : before.frames)
            if (length(sub(translation(entry.second), translation(now.frames.at(entry.first)))) > kTolerance &&
                moved++ == 0)
                ADD_FAILURE() << "site " << entry.first->getFullName() << " moved";
        EXPECT_EQ(0, moved);
    }

    static std::string str(const Vec& v)
    {
        return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ")";
    }
    static void expectPoints(const std::string& what, const std::vector<Vec>& before, const std::vector<Vec>& now,
                             const PointRule& rule, double tolerance)
    {
        int failures = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            const Vec expected = rule ? rule(before[i]) : before[i];
            if (length(sub(expected, now[i])) > tolerance && failures++ == 0)
                ADD_FAILURE() << what << " vertex " << i << " at " << str(now[i]) << ", expected " << str(expected)
                              << " from " << str(before[i]);
        }
        EXPECT_EQ(0, failures) << what << " vertices off";
    }

    // A landmark of the test's own on the mesh, carried by segment, at position. Uninitialised,
    // it reads at the segment's origin until something sets its T pose again.
    tnLandmarkImpl* attachLandmark(const std::string& meshName, const std::string& segment, const Vec& position,
                                   bool initialised)
    {
        tnSegment* carriers[4] = {figure->findSegment(segment.c_str()), nullptr, nullptr, nullptr};
        float weights[4] = {1, 0, 0, 0};
        gMatrix tPose;
        tPose.setTranslation(toG(position));
        std::string name = "test_" + meshName;
        tnLandmarkImpl* landmark = tnLandmarkImpl::create(&name[0], tPose, carriers, weights);
        if (initialised)
            landmark->initialize();
        tnMeshGeometry* m = mesh(meshName);
        m->getMeshInternals()->setLandmarkRefs({landmark});
        attachedLandmarks.emplace_back(m, landmark);
        return landmark;
    }

    // The head and neck scaler's result for head and neck factors: the head about its joint,
    // carried by the head joint's move, the face and eyes as rigid meshes, the neck about its base.
    Expectation headNeckModel(const Body& before, const Vec& head, const Vec& neck)
    {
        const Mat joint = before.frames.at(site("bottom_head.proximal"));
        const Mat base = before.frames.at(site("neck.proximal"));
        const Vec neckEnd = before.locals.at(site("neck.distal"));
        // The head joint rides on the neck's end site.
        const Vec moved = direction(sub(times(neckEnd, neck), neckEnd), segmentFrame("neck"));
        Expectation e;
        e.meshes["head"] = [=](const Vec& x) { return add(scaledAbout(x, joint, head), moved); };
        e.landmarks["head"] = e.meshes["head"];
        for (const char* face : kFaceMeshes) {
            const Vec c = initialOrigin(face);
            e.meshes[face] = [=](const Vec& x) { return rigidScaled(x, joint, c, head); };
        }
        e.meshes["neck"] = [=](const Vec& x) { return scaledAbout(x, base, neck); };
        e.landmarks["neck"] = e.meshes["neck"];
        for (const auto& eye : {std::make_pair("bottom_head.left_eyeball", kLeftEye),
                                std::make_pair("bottom_head.right_eyeball", kRightEye)}) {
            const Mat centre = before.frames.at(site(eye.first));
            for (int i = 0; i < 5; ++i) {
                const Vec c = initialOrigin(eye.second[i]);
                e.meshes[eye.second[i]] = [=](const Vec& x) { return rigidScaled(x, centre, c, head); };
            }
        }
        for (const char* segment : kHeadSegments)
            e.segments[segment] = head;
        e.segments["neck"] = neck;
        return e;
    }

    // The earlier hand rules on one hand's meshes, in the root frames of before.
    void handMeshModel(Expectation& e, const Body& before, const char* const* segments, const char* const* meshes,
                       const Vec& s)
    {
        for (int i = 0; i < 15; ++i) {
            tnSite* root = figure->findSegment(segments[i])->getRootSite();
            const Mat r = before.frames.at(root);
            const double tipY = before.locals.at(site(std::string(segments[i]) + ".tip"))[1];
            e.meshes[meshes[i]] = [=](const Vec& x) { return phalanxRule(x, r, tipY, s); };
        }
        for (int i = 15; i < 20; ++i) {
            const Mat r = before.frames.at(figure->findSegment(segments[i - 5])->getRootSite());
            e.meshes[meshes[i]] = [=](const Vec& x) { return scaledAbout(x, r, s); };
        }
        const Mat palm = before.frames.at(figure->findSegment(segments[16])->getRootSite());
        e.meshes[meshes[20]] = [=](const Vec& x) { return palmRule(x, palm, s); };
        for (int i = 0; i < 17; ++i)
            e.segments[segments[i]] = s;
    }

    std::unique_ptr<HeadScaler> scaler;
    std::vector<std::pair<tnMeshGeometry*, tnLandmarkImpl*>> attachedLandmarks;

private:
    humanBehaviors snapshot;
    int mode = 0, count = 0;
    tnHuman::supportType support = tnHuman::SEATED;
    std::vector<float> joints;
    bool open = false;
};

// ---- the head and neck scaler ----

// With target equal to current every factor is 1 and every offset 0.
TEST_F(SkinAnthroHead, TargetEqualToCurrentLeavesTheMaleBodyUnchanged)
{
    const anthroDimensions d = designed();
    const std::vector<std::pair<const char*, std::function<void()>>> scalers = {
        {"_betaHeadNeck_", [&] { scaler->_betaHeadNeck_(d, d); }},
        {"_scaleHeadNeck_", [&] { scaler->_scaleHeadNeck_(d, d); }},
        {"_scaleHandsOld_", [&] { scaler->_scaleHandsOld_(d, d); }},
    };
    for (const auto& run : scalers) {
        SCOPED_TRACE(run.first);
        const Body before = capture();
        run.second();
        expectUnchanged(before, capture());
    }
    EXPECT_TRUE(messages.all().empty());
}

struct HeadNeckCase {
    std::string name;
    bool female;
    bool randomTargets;  // else target equal to current
    Vec head, neck;      // the factors expected, when the targets are not random
};

void PrintTo(const HeadNeckCase& c, std::ostream* out) { *out << c.name; }

class HeadNeckModel : public SkinAnthroHead, public ::testing::WithParamInterface<HeadNeckCase> {};

// Random head and neck targets (a fixed seed) or equal records: every mesh, landmark and site as
// the model of the scaler puts it; the female constants exactly 0.975, 0.875 and 0.95.
TEST_P(HeadNeckModel, HeadAndNeckScaleAsTheirFactorsSay)
{
    const HeadNeckCase& c = GetParam();
    const anthroDimensions current = designed();
    anthroDimensions target = current;
    Vec head = c.head, neck = c.neck;
    if (c.randomTargets) {
        std::mt19937 random(53);
        std::uniform_real_distribution<float> factor(0.8f, 1.25f);
        for (float* field :
             {&target.HEAD_D, &target.HEAD_B, &target.HEAD_H, &target.NECK_D, &target.NECK_B, &target.NECK_L})
            *field *= factor(random);
        const auto r = [](float t, float cur) { return static_cast<float>(t / cur); };
        head = {r(target.HEAD_D, current.HEAD_D), r(target.HEAD_B, current.HEAD_B), r(target.HEAD_H, current.HEAD_H)};
        neck = {r(target.NECK_D, current.NECK_D), r(target.NECK_B, current.NECK_B), r(target.NECK_L, current.NECK_L)};
        if (c.female) {
            head[0] = static_cast<float>(static_cast<float>(head[0]) * 0.975);
            neck[0] = static_cast<float>(static_cast<float>(neck[0]) * 0.875);
            neck[1] = static_cast<float>(static_cast<float>(neck[1]) * 0.95);
        }
    }
    const Body before = capture();
    const Expectation expected = headNeckModel(before, head, neck);
    if (c.female)
        scaler->_betaHeadNeckFemale_(current, target);
    else
        scaler->_betaHeadNeck_(current, target);
    check(before, capture(), expected);
    EXPECT_TRUE(messages.all().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sexes, HeadNeckModel,
    ::testing::Values(HeadNeckCase{"FemaleEqualRecords", true, false, {0.975f, 1, 1}, {0.875f, 0.95f, 1}},
                      HeadNeckCase{"MaleRandomTargets", false, true, {}, {}},
                      HeadNeckCase{"FemaleRandomTargets", true, true, {}, {}}),
    [](const ::testing::TestParamInfo<HeadNeckCase>& info) { return info.param.name; });

struct GateCase {
    std::string name;
    bool female;
    std::array<float, 3> head, neck;  // target over current, per depth, breadth, length
    bool passes;
};

void PrintTo(const GateCase& c, std::ostream* out) { *out << c.name; }

class HeadNeckGate : public SkinAnthroHead, public ::testing::WithParamInterface<GateCase> {};

// A part whose three factors are none above 0 stops the scaler before anything moves, the other
// part's changes included; one positive factor lets it through.
TEST_P(HeadNeckGate, APartWithoutAPositiveFactorStopsEverything)
{
    const GateCase& c = GetParam();
    const anthroDimensions current = designed();
    anthroDimensions target = current;
    target.HEAD_D *= c.head[0];
    target.HEAD_B *= c.head[1];
    target.HEAD_H *= c.head[2];
    target.NECK_D *= c.neck[0];
    target.NECK_B *= c.neck[1];
    target.NECK_L *= c.neck[2];
    const Body before = capture();
    const Expectation expected =
        headNeckModel(before, {c.head[0], c.head[1], c.head[2]}, {c.neck[0], c.neck[1], c.neck[2]});
    if (c.female)
        scaler->_betaHeadNeckFemale_(current, target);
    else
        scaler->_betaHeadNeck_(current, target);
    if (c.passes)
        check(before, capture(), expected);
    else
        expectUnchanged(before, capture());
}

INSTANTIATE_TEST_SUITE_P(Factors, HeadNeckGate,
                         ::testing::Values(GateCase{"HeadAllZero", false, {0, 0, 0}, {1.1f, 1.2f, 1.3f}, false},
                                           GateCase{"NeckAllZero", false, {1.1f, 1.2f, 0.9f}, {0, 0, 0}, false},
                                           GateCase{"HeadAllNegative", false, {-1, -0.5f, -2}, {1, 1, 1.2f}, false},
                                           GateCase{"FemaleHeadAllZero", true, {0, 0, 0}, {1, 1, 1}, false},
                                           GateCase{"FemaleNeckAllZero", true, {1, 1, 1}, {0, 0, 0}, false},
                                           GateCase{"OneHeadFactorPositive", false, {0, 0, 1.1f}, {1, 1, 1}, true}),
                         [](const ::testing::TestParamInfo<GateCase>& info) { return info.param.name; });

// A longer neck lifts the head joint; the head skin follows it exactly, the face and eyes do not.
TEST_F(SkinAnthroHead, OnlyTheNeckLengthChangingCarriesTheHeadSkinByTheHeadJointsMove)
{
    const anthroDimensions current = designed();
    anthroDimensions target = current;
    target.NECK_L *= 1.2f;
    const float factor = target.NECK_L / current.NECK_L;
    const Body before = capture();
    gVector start, end;
    site("bottom_head.proximal")->getGlobalPosition(start);

    scaler->_betaHeadNeck_(current, target);

    site("bottom_head.proximal")->getGlobalPosition(end);
    const Vec moved = sub(toVec(end), toVec(start));
    // The neck stands upright in the rig: its end rises by the added length.
    const double neckLength = before.locals.at(site("neck.distal"))[2];
    EXPECT_NEAR(0, moved[0], 1e-5);
    EXPECT_NEAR(neckLength * (factor - 1), moved[1], 1e-4);
    EXPECT_NEAR(0, moved[2], 1e-5);
    EXPECT_GT(moved[1], 1.0);

    Expectation e;
    e.meshes["head"] = [=](const Vec& x) { return add(x, moved); };
    e.landmarks["head"] = e.meshes["head"];
    const Mat base = before.frames.at(site("neck.proximal"));
    e.meshes["neck"] = [=](const Vec& x) { return scaledAbout(x, base, {1, 1, factor}); };
    e.landmarks["neck"] = e.meshes["neck"];
    e.segments["neck"] = {1, 1, factor};
    check(before, capture(), e);
}

// ---- the earlier head and neck scalers ----

class EarlierHead : public SkinAnthroHead {
protected:
    // _scaleHead_(s) on the body before: the head segment's sites and all head meshes about the
    // head joint, the eye meshes then moved back by as much as their sites moved.
    Expectation headModel(const Body& before, const Vec& s)
    {
        const Mat joint = before.frames.at(site("bottom_head.proximal"));
        Expectation e;
        for (const char* const* name = S::headMeshNames; *name; ++name)
            e.meshes[*name] = [=](const Vec& x) { return scaledAbout(x, joint, s); };
        e.landmarks["head"] = e.meshes["head"];
        for (const auto& eye : {std::make_pair("bottom_head.left_eyeball", kLeftEye),
                                std::make_pair("bottom_head.right_eyeball", kRightEye)}) {
            const Vec centre = before.locals.at(site(eye.first));
            const Vec back = direction(sub(centre, times(centre, s)), joint);
            for (int i = 0; i < 5; ++i)
                e.meshes[eye.second[i]] = [=](const Vec& x) { return add(scaledAbout(x, joint, s), back); };
        }
        e.segments["bottom_head"] = s;
        return e;
    }
};

// The neck's growth moves "neck.distal" up the world's y; the head skin, the one head mesh not
// bound rigidly, follows along z of the head joint's frame, which is up as the rig stands.
TEST_F(EarlierHead, ScaleHeadNeckCarriesTheHeadSkinUpByTheNecksGrowth)
{
    const anthroDimensions current = designed();
    anthroDimensions target = current;
    target.NECK_L *= 1.2f;
    target.NECK_B *= 1.1f;
    const Vec neck = {1, static_cast<float>(target.NECK_B / current.NECK_B),
                      static_cast<float>(target.NECK_L / current.NECK_L)};
    const Body before = capture();
    gVector start, end;
    site("neck.distal")->getGlobalPosition(start);

    scaler->_scaleHeadNeck_(current, target);

    site("neck.distal")->getGlobalPosition(end);
    const Vec rise = sub(toVec(end), toVec(start));
    EXPECT_NEAR(0, rise[0], 1e-5);
    EXPECT_NEAR(0, rise[2], 1e-5);
    EXPECT_GT(rise[1], 1.0);

    Expectation e;
    const Mat base = before.frames.at(site("neck.proximal"));
    for (const char* name : {"neck", "thorax_neck"}) {
        e.meshes[name] = [=](const Vec& x) { return scaledAbout(x, base, neck); };
        e.landmarks[name] = e.meshes[name];
    }
    e.segments["neck"] = neck;
    e.meshes["head"] = [=](const Vec& x) { return add(x, {0, rise[1], 0}); };
    e.landmarks["head"] = e.meshes["head"];
    check(before, capture(), e);
}

std::string guardCaseName(const ::testing::TestParamInfo<std::array<float, 3>>& info)
{
    static const char* const names[] = {"Zero", "AllNegative", "OnePositive", "Positive"};
    return names[info.index];
}

class EarlierHeadGuard : public EarlierHead, public ::testing::WithParamInterface<std::array<float, 3>> {};

// No positive factor changes nothing; one positive factor passes, and the head scales with the
// eyes put back.
TEST_P(EarlierHeadGuard, ScaleHeadScalesTheHeadAndPutsTheEyesBack)
{
    const std::array<float, 3> s = GetParam();
    const Body before = capture();
    const Expectation expected = headModel(before, {s[0], s[1], s[2]});
    scaler->_scaleHead_(gVector(s[0], s[1], s[2]));
    if (s[0] > 0 || s[1] > 0 || s[2] > 0)
        check(before, capture(), expected);
    else
        expectUnchanged(before, capture());
}

INSTANTIATE_TEST_SUITE_P(Factors, EarlierHeadGuard,
                         ::testing::Values(std::array<float, 3>{0, 0, 0}, std::array<float, 3>{-1, -1, -1},
                                           std::array<float, 3>{-1, 2, -1}, std::array<float, 3>{1.1f, 0.9f, 1.2f}),
                         guardCaseName);

// Meshes bound rigidly to a segment stay; the others move in the head joint's axes.
TEST_F(EarlierHead, DisplaceHeadMovesOnlyTheHeadMeshesNotBoundRigidly)
{
    const Body before = capture();
    const Mat joint = before.frames.at(site("bottom_head.proximal"));
    const Vec offset = {1, 2, 3};
    Expectation e;
    int rigid = 0;
    for (const char* const* name = S::headMeshNames; *name; ++name) {
        if (mesh(*name)->getRigidSegment()) {
            ++rigid;
            continue;
        }
        e.meshes[*name] = [=](const Vec& x) { return add(x, direction(offset, joint)); };
        e.landmarks[*name] = e.meshes[*name];
    }
    ASSERT_EQ(15, rigid);
    ASSERT_EQ(1u, e.meshes.count("head"));

    scaler->_displaceHead_(toG(offset));
    check(before, capture(), e);
}

// ---- the earlier hand scalers ----

// Each hand in its own upper arm's axes by the same offset, not mirrored: one centimetre along x
// is to the front on both sides.
TEST_F(EarlierHead, DisplaceHandsMovesEachHandInItsUpperArmsAxes)
{
    const Mat rightArm = frameOf("right_upper_arm.proximal");
    const Mat leftArm = frameOf("left_upper_arm.proximal");
    const Vec front = direction({1, 0, 0}, rightArm);
    const Vec leftFront = direction({1, 0, 0}, leftArm);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(front[k], leftFront[k], 1e-6);
    EXPECT_NEAR(1, front[2], 1e-6);

    for (const Vec& offset : {Vec{1, 0, 0}, Vec{1, 2, 3}}) {
        SCOPED_TRACE(str(offset));
        const Body before = capture();
        const Vec right = direction(offset, rightArm), left = direction(offset, leftArm);
        Expectation e;
        for (int i = 0; i < 21; ++i) {
            e.meshes[S::rightHandMeshNames[i]] = [=](const Vec& x) { return add(x, right); };
            e.meshes[S::leftHandMeshNames[i]] = [=](const Vec& x) { return add(x, left); };
        }
        scaler->_displaceHands_(toG(offset));
        check(before, capture(), e);
    }
}

struct ScaleHandCase {
    std::string name;
    std::function<void(HeadScaler&, const anthroDimensions&)> call;
};

void PrintTo(const ScaleHandCase& c, std::ostream* out) { *out << c.name; }

class EarlierScaleHand : public EarlierHead, public ::testing::WithParamInterface<ScaleHandCase> {};

// Whatever the records or tables: the left hand by (1, 2.5, 1) under the phalanx, nail and palm
// rules, its 17 segments likewise, the lower torso by (1.25, 1.5, 2), and the left palm moved
// forward by the height the lower torso's end gained. The right hand and every landmark stay.
TEST_P(EarlierScaleHand, ScalesTheLeftHandByFixedFactors)
{
    const Vec s = {1, 2.5, 1};
    const Body before = capture();
    Expectation e;
    handMeshModel(e, before, S::leftHandSegmentNames, S::leftHandMeshNames, s);
    e.segments["lower_torso"] = {1.25, 1.5, 2.0};

    GetParam().call(*scaler, designed());

    const Body after = capture();
    tnSite* torsoTop = site("lower_torso.distal");
    const double dy = translation(after.frames.at(torsoTop))[1] - translation(before.frames.at(torsoTop))[1];
    EXPECT_GT(dy, 1.0);
    const PointRule palm = e.meshes["palm_left"];
    e.meshes["palm_left"] = [=](const Vec& x) { return add(palm(x), {0, 0, dy}); };
    check(before, after, e);
}

INSTANTIATE_TEST_SUITE_P(
    Records, EarlierScaleHand,
    ::testing::Values(
        ScaleHandCase{"EqualRecords", [](HeadScaler& s, const anthroDimensions& d) { s._scaleHands_(d, d); }},
        ScaleHandCase{"LargerHandTarget",
                      [](HeadScaler& s, const anthroDimensions& d) {
                          anthroDimensions t = d;
                          t.HAND_L *= 2;
                          t.HAND_B *= 0.5f;
                          t.HAND_D *= 3;
                          s._scaleHands_(d, t);
                      }},
        ScaleHandCase{"ZeroRecords", [](HeadScaler& s, const anthroDimensions&) { s._scaleHands_({}, {}); }},
        ScaleHandCase{"RightTablesGiven",
                      [](HeadScaler& s, const anthroDimensions&) {
                          s._scaleHand_(gVector(1, 2.5f, 1), table(tnSmoothSkinAnthroImp::rightHandSegmentNames),
                                        table(tnSmoothSkinAnthroImp::rightHandMeshNames));
                      }}),
    [](const ::testing::TestParamInfo<ScaleHandCase>& info) { return info.param.name; });

// The phalanx rule at its limits: behind the root nothing moves, from the root on the phalanx
// stretches, and what would pass the scaled tip moves out by the tip's own gain.
TEST_F(EarlierHead, PhalanxAndPalmRulesAtTheirLimits)
{
    tnMeshGeometry* phalanx = mesh("index_proximal_left");
    tnMeshGeometry* palm = mesh("palm_left");
    const Mat root = rootFrameOf("left_finger00");
    const Mat palmRoot = rootFrameOf("left_palm");
    gVector tip;
    site("left_finger00.tip")->getPosition(tip);
    ASSERT_GT(tip[1], 1.0f);
    const double t = tip[1];
    struct Place {
        tnMeshGeometry* mesh;
        Mat frame;
        Vec at, expected;
    };
    // Scale (1.5, 2, 0.5); the palm's factors (1.5, 0.5, 2).
    const std::vector<Place> places = {
        {phalanx, root, {0.3, 0.01, 0.2}, {0.45, 0.02, 0.1}},
        {phalanx, root, {0.3, -0.01, 0.2}, {0.3, -0.01, 0.2}},
        {phalanx, root, {0.3, t / 4, 0.2}, {0.45, t / 2, 0.1}},
        {phalanx, root, {0.3, t + 0.5, 0.2}, {0.3, 2 * t + 0.5, 0.2}},
        {phalanx, root, {0.3, t * 0.9, 0.2}, {0.45, t * 1.8, 0.1}},
        {palm, palmRoot, {1, 1, 0.01}, {1.5, 0.5, 0.02}},
        {palm, palmRoot, {1, 1, -0.01}, {1, 1, -0.01}},
    };
    std::map<tnMeshGeometry*, int> next;
    std::vector<int> index;
    for (const Place& p : places) {
        index.push_back(next[p.mesh]++);
        placeVertex(p.mesh, index.back(), point(p.at, p.frame));
    }

    scaler->_scaleHandOld_(gVector(1.5f, 2, 0.5f), table(S::leftHandSegmentNames), table(S::leftHandMeshNames));

    for (size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(i);
        const Vec now = point(worldVertex(places[i].mesh, index[i]), inverse(places[i].frame));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(places[i].expected[k], now[k], 1e-4);
    }
}

class EarlierScaleHandOld : public EarlierHead, public ::testing::WithParamInterface<tnSmoothSkin::tnSkinFrame> {
protected:
    tnSmoothSkin::tnSkinFrame skinFrame() const override { return GetParam(); }
};

// Vertices by the rules in the root frames before, segments scaled, then every landmark in its
// scaled segment's frame: the nails' a second time, the palm's by the palm factors. Vertices stored
// in world coordinates are not carried through the figure's location.
TEST_P(EarlierScaleHandOld, ScalesVerticesSegmentsAndLandmarksInOrder)
{
    const Vec s = {1.2, 1.5, 0.8};
    const char* const* segments = S::leftHandSegmentNames;
    const char* const* meshes = S::leftHandMeshNames;
    for (int i = 0; i < 21; ++i) {
        const char* segment = segments[i < 15 ? i : i < 20 ? i - 5 : 16];
        const Vec near = add(translation(rootFrameOf(segment)), {0.2, 0.4, -0.3});
        attachLandmark(meshes[i], segment, near, true);
    }
    const Body before = capture();
    Expectation e;
    handMeshModel(e, before, segments, meshes, s);

    scaler->_scaleHandOld_(toG(s), table(segments), table(meshes));

    const Body after = capture();
    for (int i = 0; i < 21; ++i) {
        const int segment = i < 15 ? i : i < 20 ? i - 5 : 16;
        tnSite* root = figure->findSegment(segments[segment])->getRootSite();
        const Mat r0 = before.frames.at(root), r1 = after.frames.at(root);
        if (i < 15)
            e.landmarks[meshes[i]] = [=](const Vec& x) { return scaledAbout(x, r1, s); };
        else if (i < 20)
            e.landmarks[meshes[i]] = [=](const Vec& x) { return scaledAbout(scaledAbout(x, r0, s), r1, s); };
        else
            e.landmarks[meshes[i]] = [=](const Vec& x) { return scaledAbout(x, r1, palmFactors(s)); };
    }
    check(before, after, e);
    EXPECT_TRUE(messages.all().empty());
}

INSTANTIATE_TEST_SUITE_P(SkinFrames, EarlierScaleHandOld,
                         ::testing::Values(tnSmoothSkin::FIGURE_FRAME, tnSmoothSkin::WORLD_FRAME),
                         [](const ::testing::TestParamInfo<tnSmoothSkin::tnSkinFrame>& info) {
                             return info.param == tnSmoothSkin::WORLD_FRAME ? "World" : "Figure";
                         });

// Factors of 1 move no vertex, but every landmark of the hand's 21 meshes is set again and so
// seated on its segment where its T pose says.
TEST_F(EarlierHead, ScaleHandOldByOneMovesNothingButSeatsEveryLandmark)
{
    std::vector<tnLandmarkImpl*> landmarks;
    for (int i = 0; i < 21; ++i) {
        const char* segment = S::leftHandSegmentNames[i < 15 ? i : i < 20 ? i - 5 : 16];
        const Vec near = add(translation(rootFrameOf(segment)), {0.2, 0.4, -0.3});
        landmarks.push_back(attachLandmark(S::leftHandMeshNames[i], segment, near, false));
        gMatrix global;
        landmarks.back()->getGlobal(global);
        ASSERT_GT(length(sub(toVec(global.getTranslation()), near)), 0.1) << "already seated";
    }
    const Body before = capture();

    scaler->_scaleHandOld_(gVector(1, 1, 1), table(S::leftHandSegmentNames), table(S::leftHandMeshNames));

    expectUnchanged(before, capture());
    for (tnLandmarkImpl* landmark : landmarks) {
        gMatrix global;
        landmark->getGlobal(global);
        EXPECT_NEAR(0, length(sub(toVec(global.getTranslation()), tPoseOf(landmark))), 1e-4) << landmark->getName();
    }
}

// Both hands, the left first, by HAND_L in x, HAND_B in y and HAND_D in z.
TEST_F(EarlierHead, ScaleHandsOldScalesBothHandsByTheOldFactors)
{
    const anthroDimensions current = designed();
    anthroDimensions target = current;
    target.HAND_L *= 1.1f;
    target.HAND_B *= 0.9f;
    target.HAND_D *= 1.2f;
    const Vec s = {static_cast<float>(target.HAND_L / current.HAND_L),
                   static_cast<float>(target.HAND_B / current.HAND_B),
                   static_cast<float>(target.HAND_D / current.HAND_D)};
    const Body before = capture();
    Expectation e;
    handMeshModel(e, before, S::leftHandSegmentNames, S::leftHandMeshNames, s);
    handMeshModel(e, before, S::rightHandSegmentNames, S::rightHandMeshNames, s);

    scaler->_scaleHandsOld_(current, target);
    check(before, capture(), e);
}

// ---- bad input and missing rig elements ----

// Factors that are not finite, or tables too short for a hand, are refused before anything moves;
// factors none of which is positive are passed over without a word.
TEST_F(EarlierHead, HandScalersRefuseFactorsNotFiniteAndShortTables)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const char* shortSegments[] = {"left_thumb0", "left_finger00", nullptr};
    char** segments = table(S::leftHandSegmentNames);
    char** meshes = table(S::leftHandMeshNames);
    struct Call {
        const char* name;
        std::function<void()> run;
        size_t errors;
    };
    const std::vector<Call> calls = {
        {"_scaleHand_ NaN", [&] { scaler->_scaleHand_(gVector(nan, 1, 1), nullptr, nullptr); }, 1},
        {"_scaleHand_ infinite", [&] { scaler->_scaleHand_(gVector(1, inf, 1), nullptr, nullptr); }, 1},
        {"_scaleHandOld_ NaN", [&] { scaler->_scaleHandOld_(gVector(1, nan, 1), segments, meshes); }, 1},
        {"_scaleHandOld_ short table", [&] { scaler->_scaleHandOld_(gVector(1, 2, 1), table(shortSegments), meshes); },
         1},
        {"_scaleHandOld_ no tables", [&] { scaler->_scaleHandOld_(gVector(1, 2, 1), nullptr, nullptr); }, 1},
        {"_scaleHandOld_ no positive factor", [&] { scaler->_scaleHandOld_(gVector(0, -1, 0), segments, meshes); }, 0},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        const Body before = capture();
        messages.clear();
        call.run();
        expectUnchanged(before, capture());
        EXPECT_EQ(call.errors, messages.errors().size());
        EXPECT_TRUE(messages.warnings().empty());
    }
}

// Without the head joint the steps measured from it are skipped; the rest of the scaler runs.
TEST_F(SkinAnthroHead, AMissingHeadJointSkipsOnlyTheStepsThatNeedIt)
{
    const anthroDimensions current = designed();
    anthroDimensions target = current;
    target.HEAD_D *= 1.1f;
    target.NECK_B *= 0.9f;
    target.NECK_L *= 1.2f;
    const Body before = capture();
    Expectation e = headNeckModel(
        before, {static_cast<float>(target.HEAD_D / current.HEAD_D), 1, 1},
        {1, static_cast<float>(target.NECK_B / current.NECK_B), static_cast<float>(target.NECK_L / current.NECK_L)});
    e.meshes.erase("head");
    e.landmarks.erase("head");
    for (const char* face : kFaceMeshes)
        e.meshes.erase(face);
    site("bottom_head.proximal")->setName("gone");

    scaler->_betaHeadNeck_(current, target);
    check(before, capture(), e);
}

// A phalanx without its tip site is left as it was; the rest of the hand scales.
TEST_F(EarlierHead, APhalanxWithoutItsTipIsLeftAlone)
{
    const Vec s = {1.2, 1.5, 0.8};
    const Body before = capture();
    Expectation e;
    handMeshModel(e, before, S::leftHandSegmentNames, S::leftHandMeshNames, s);
    e.meshes.erase("index_proximal_left");
    site("left_finger00.tip")->setName("gone");

    scaler->_scaleHandOld_(toG(s), table(S::leftHandSegmentNames), table(S::leftHandMeshNames));
    check(before, capture(), e);
}

}  // namespace skinHeadTest
