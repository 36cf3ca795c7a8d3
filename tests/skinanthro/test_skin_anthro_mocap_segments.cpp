// The motion-capture segment scalers on the skin-scaling rig, run as the motion-capture entries run
// them: human frozen, skin in its mesh state and in an open mesh edit. Each expectation is
// recomputed from the body captured before the call: the stretched mesh in the frame of its
// segment's proximal site, the meshes carried beyond it, and every other mesh left alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "skinanthro/SkinScaleRig.h"
#include "tnScene.h"
#include "tnSegment.h"

namespace skinMocapSegmentsTest {

class MocapScaler : public tnSmoothSkinAnthroImp {
public:
    explicit MocapScaler(tnHuman* human) : tnSmoothSkinAnthroImp(human, "ANSUR") {}

    using tnSmoothSkinAnthroImp::_disableScaledNodeCheck_;
    using tnSmoothSkinAnthroImp::_enableScaledNodeCheck_;
    using tnSmoothSkinAnthroImp::_mocapScaleBicep_;
    using tnSmoothSkinAnthroImp::_mocapScaleCalf_;
    using tnSmoothSkinAnthroImp::_mocapScaleForearm_;
    using tnSmoothSkinAnthroImp::_mocapScaleHead_;
    using tnSmoothSkinAnthroImp::_mocapScaleNeck_;
    using tnSmoothSkinAnthroImp::_mocapScaleNodes_;
    using tnSmoothSkinAnthroImp::_mocapScalePelvis_;
    using tnSmoothSkinAnthroImp::_mocapScaleThigh_;
    using tnSmoothSkinAnthroImp::_mocapScaleTorso_;
};

using Call = void (MocapScaler::*)(float);
using Vec = std::array<double, 3>;

// A global point in the frame of a rigid global transform, and back.
Vec toFrame(const Vec& p, const gMatrix& f)
{
    const double d[3] = {p[0] - f.m[3][0], p[1] - f.m[3][1], p[2] - f.m[3][2]};
    Vec out{};
    for (int j = 0; j < 3; ++j)
        out[j] = d[0] * f.m[j][0] + d[1] * f.m[j][1] + d[2] * f.m[j][2];
    return out;
}

Vec fromFrame(const Vec& p, const gMatrix& f)
{
    Vec out{};
    for (int j = 0; j < 3; ++j)
        out[j] = p[0] * f.m[0][j] + p[1] * f.m[1][j] + p[2] * f.m[2][j] + f.m[3][j];
    return out;
}

Vec vec(const gVector& v) { return {v[0], v[1], v[2]}; }
Vec plus(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Within this of a limit a vertex is on it (the rig has vertices on its limbs' limits).
constexpr double kOnLimit = 1e-4;

// Where a world point goes when it is stretched along z of a frame beyond near.
Vec stretched(const Vec& world, const gMatrix& frame, double ratio, double nearLimit)
{
    Vec p = toFrame(world, frame);
    if (p[2] > nearLimit + kOnLimit)
        p[2] *= ratio;
    return fromFrame(p, frame);
}

// Where a world point goes when d, given in a frame's axes, is added to it there.
Vec displaced(const Vec& world, const gMatrix& frame, const Vec& d)
{
    return fromFrame(plus(toFrame(world, frame), d), frame);
}

bool near(const Vec& a, const Vec& b, double tolerance)
{
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(a[k] - b[k]) <= tolerance))
            return false;
    return true;
}

std::string text(const Vec& v)
{
    return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ")";
}

// What the scalers change: every vertex and landmark T-pose position of each mesh in world
// coordinates, every site's position in its segment.
struct Body {
    std::map<std::string, std::vector<Vec>> vertices;
    std::map<std::string, std::vector<Vec>> landmarks;
    std::map<std::string, Vec> sites;
};

constexpr double kTolerance = 2e-4;  // cm, float round trips through two frames

class MocapSegments : public SkinScaleRig {
protected:
    void SetUp() override
    {
        SkinScaleRig::SetUp();
        if (HasFatalFailure())
            return;
        scaler = std::make_unique<MocapScaler>(human);
        joints.resize(static_cast<size_t>(tnSmoothSkinAnthroImp::s_jointBufferSize_(human)));
        tnSmoothSkinAnthroImp::s_preScaling_(human, &snapshot, &mode, joints.data(), &jointCount, &support);
        skin->initializeToMeshState(1);
        skin->notifyEditsOn();
        before = capture();
        messages.clear();
    }
    void TearDown() override
    {
        if (!scaler)
            return;
        skin->notifyEditsComplete();
        tnSmoothSkinAnthroImp::s_postScaling_(human, snapshot, mode, joints.data(), jointCount, support);
    }

    gMatrix location()
    {
        gMatrix f;
        figure->getLocation(f);
        return f;
    }
    gMatrix global(const std::string& siteName)
    {
        gMatrix g;
        tnSite* s = site(siteName);
        EXPECT_NE(nullptr, s) << siteName;
        if (s)
            s->getGlobal(g);
        return g;
    }
    gMatrix worldBase()
    {
        gMatrix g;
        tnSite* world = env->findSite("world.base");
        EXPECT_NE(nullptr, world);
        if (world)
            world->getGlobal(g);
        return g;
    }
    Vec globalOf(const std::string& siteName) { return vec(globalPosition(siteName)); }
    // |z| of b in a's frame, measured independently of the scaler.
    double lengthBetween(const std::string& a, const std::string& b)
    {
        return std::fabs(toFrame(globalOf(b), global(a))[2]);
    }

    // Vertices are stored relative to the figure's location.
    Vec worldVertex(tnMeshGeometry* m, int i)
    {
        gVector stored;
        m->getNodeCoords(i, stored);
        return fromFrame(vec(stored), location());
    }
    // Moves a vertex to a point given in a site's frame; the body before is taken again.
    void placeVertex(const std::string& meshName, int i, const std::string& siteName, const Vec& p)
    {
        const Vec inFigure = toFrame(fromFrame(p, global(siteName)), location());
        gVector stored(static_cast<float>(inFigure[0]), static_cast<float>(inFigure[1]),
                       static_cast<float>(inFigure[2]));
        mesh(meshName)->setNodeLocation(i, stored);
        before = capture();
    }

    Body capture()
    {
        Body body;
        for (int m = 0; m < skin->getNumMeshes(); ++m) {
            tnMeshGeometry* geometry = skin->getMeshGeometry(m);
            auto& vertices = body.vertices[geometry->getName()];
            for (int i = 0; i < geometry->getNumNodes(); ++i)
                vertices.push_back(worldVertex(geometry, i));
            auto& landmarks = body.landmarks[geometry->getName()];
            for (int i = 0; i < geometry->getNumLandmarks(); ++i) {
                gMatrix t;
                geometry->getLandmark(i)->getTPoseMatrix(t);
                landmarks.push_back(vec(t.getTranslation()));
            }
        }
        for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
            for (tnSite* s : gList::snapshot<tnSite>(segment->getSites())) {
                gVector p;
                s->getPosition(p);
                body.sites[std::string(segment->getName()) + "." + s->getName()] = vec(p);
            }
        return body;
    }

    // Each vertex of a mesh against where vertexRule puts it from its place before, each landmark
    // T-pose position against landmarkRule.
    template <class VertexRule, class LandmarkRule>
    void expectMesh(const Body& after, const std::string& name, VertexRule vertexRule, LandmarkRule landmarkRule,
                    double tolerance = kTolerance)
    {
        ASSERT_EQ(1u, before.vertices.count(name)) << name;
        const auto& v0 = before.vertices.at(name);
        const auto& v1 = after.vertices.at(name);
        ASSERT_FALSE(v0.empty()) << name;
        for (size_t i = 0; i < v0.size(); ++i)
            if (!near(vertexRule(v0[i]), v1[i], tolerance)) {
                ADD_FAILURE() << name << " vertex " << i << ": " << text(v1[i]) << ", expected "
                              << text(vertexRule(v0[i])) << " from " << text(v0[i]);
                break;
            }
        const auto& l0 = before.landmarks.at(name);
        const auto& l1 = after.landmarks.at(name);
        for (size_t i = 0; i < l0.size(); ++i)
            if (!near(landmarkRule(l0[i]), l1[i], tolerance)) {
                ADD_FAILURE() << name << " landmark " << i << ": " << text(l1[i]) << ", expected "
                              << text(landmarkRule(l0[i]));
                break;
            }
    }
    template <class Rule>
    void expectMesh(const Body& after, const std::string& name, Rule rule, double tolerance = kTolerance)
    {
        expectMesh(after, name, rule, rule, tolerance);
    }
    // A mesh stretched along z of a frame: vertices beyond the near limit, landmarks all.
    void expectStretched(const Body& after, const std::string& name, const gMatrix& frame, double ratio,
                         double nearLimit, const Vec& d = {0, 0, 0})
    {
        expectMesh(
            after, name, [&](const Vec& p) { return displaced(stretched(p, frame, ratio, nearLimit), frame, d); },
            [&](const Vec& p) { return displaced(stretched(p, frame, ratio, -1e30), frame, d); });
    }
    void expectUnchanged(const Body& after, const std::string& name, double tolerance = 0)
    {
        expectMesh(after, name, [](const Vec& p) { return p; }, tolerance);
    }
    // Every mesh not named in changed is exactly as it was.
    void expectOthersUnchanged(const Body& after, const std::set<std::string>& changed)
    {
        for (const auto& [name, vertices] : before.vertices)
            if (!changed.count(name))
                expectUnchanged(after, name);
    }
    bool isRigid(const std::string& name) { return mesh(name)->getRigidSegment() != nullptr; }
    std::vector<std::string> headMeshes()
    {
        std::vector<std::string> names;
        for (const char* const* name = tnSmoothSkinAnthroImp::headMeshNames; *name; ++name)
            names.push_back(*name);
        return names;
    }

    std::unique_ptr<MocapScaler> scaler;  // on the fixture's human, which outlives it
    humanBehaviors snapshot;
    int mode = 0, jointCount = 0;
    tnHuman::supportType support = tnHuman::SEATED;
    std::vector<float> joints;
    Body before;
};

// ---- limbs ----

struct Limb {
    const char* name;
    Call call;
    const char* proximal[2];  // left, right
    const char* distal;       // left
    const char* segment[2];
    const char* mesh[2];
    std::vector<std::string> beyond[2];
    double nearLimit;
};

const Limb kLimbs[] = {
    {"bicep",
     &MocapScaler::_mocapScaleBicep_,
     {"left_upper_arm.proximal", "right_upper_arm.proximal"},
     "left_upper_arm.distal",
     {"left_upper_arm", "right_upper_arm"},
     {"bicep_left", "bicep_right"},
     {{"forearm_left"}, {"forearm_right"}},
     6.0},
    {"forearm",
     &MocapScaler::_mocapScaleForearm_,
     {"left_lower_arm.proximal", "right_lower_arm.proximal"},
     "left_lower_arm.distal",
     {"left_lower_arm", "right_lower_arm"},
     {"forearm_left", "forearm_right"},
     {{}, {}},
     1.5},
    {"thigh",
     &MocapScaler::_mocapScaleThigh_,
     {"left_upper_leg.proximal", "right_upper_leg.proximal"},
     "left_upper_leg.distal",
     {"left_upper_leg", "right_upper_leg"},
     {"thigh_left", "thigh_right"},
     {{"calf_left", "foot_left"}, {"calf_right", "foot_right"}},
     2.5},
    {"calf",
     &MocapScaler::_mocapScaleCalf_,
     {"left_lower_leg.proximal", "right_lower_leg.proximal"},
     "left_lower_leg.distal",
     {"left_lower_leg", "right_lower_leg"},
     {"calf_left", "calf_right"},
     {{"foot_left"}, {"foot_right"}},
     2.0},
};

class MocapLimbs : public MocapSegments, public ::testing::WithParamInterface<std::tuple<int, double>> {};

// Each limb lengthened and shortened: the limb's mesh stretched beyond its near limit, its sites
// scaled in their segment, the meshes beyond moved by exactly the length gained, on both sides
// with the left side's ratio; nothing else moves (the hands stay with the forearm).
TEST_P(MocapLimbs, StretchTheirMeshAndCarryWhatLiesBeyond)
{
    const Limb& limb = kLimbs[std::get<0>(GetParam())];
    const double h = lengthBetween(limb.proximal[0], limb.distal);
    const double x = h + std::get<1>(GetParam());
    const double ratio = x / h;
    const Vec d{0, 0, x - h};
    const gMatrix frames[2] = {global(limb.proximal[0]), global(limb.proximal[1])};

    ((*scaler).*limb.call)(static_cast<float>(x));
    const Body after = capture();

    std::set<std::string> changed;
    for (int side = 0; side < 2; ++side) {
        const gMatrix& f = frames[side];
        // The proximal site does not move, so its frame serves before and after.
        EXPECT_TRUE(near(vec(global(limb.proximal[side]).getTranslation()), vec(f.getTranslation()), kTolerance));
        expectStretched(after, limb.mesh[side], f, ratio, limb.nearLimit);
        changed.insert(limb.mesh[side]);
        for (const std::string& carried : limb.beyond[side]) {
            expectMesh(after, carried, [&](const Vec& p) { return displaced(p, f, d); });
            changed.insert(carried);
        }
        const std::string prefix = std::string(limb.segment[side]) + ".";
        for (const auto& [name, p] : before.sites)
            if (name.compare(0, prefix.size(), prefix) == 0) {
                EXPECT_TRUE(near({p[0], p[1], p[2] * ratio}, after.sites.at(name), kTolerance)) << name;
            }
    }
    expectOthersUnchanged(after, changed);
    EXPECT_NEAR(x, lengthBetween(limb.proximal[0], limb.distal), kTolerance);
}

std::string limbCase(const ::testing::TestParamInfo<std::tuple<int, double>>& info)
{
    return std::string(kLimbs[std::get<0>(info.param)].name) + (std::get<1>(info.param) > 0 ? "Longer" : "Shorter");
}

INSTANTIATE_TEST_SUITE_P(FourLimbs, MocapLimbs, ::testing::Combine(::testing::Range(0, 4), ::testing::Values(4.0, -3.0)),
                         limbCase);

// A vertex at the near limit stays; one just beyond it is stretched, on both thighs by the left
// thigh's ratio.
TEST_F(MocapSegments, ThighNearLimit)
{
    placeVertex("thigh_left", 0, "left_upper_leg.proximal", {3, -2, 2.5});
    placeVertex("thigh_left", 1, "left_upper_leg.proximal", {3, -2, 2.6});
    placeVertex("thigh_right", 0, "right_upper_leg.proximal", {3, 2, 2.5});
    placeVertex("thigh_right", 1, "right_upper_leg.proximal", {3, 2, 2.6});
    const double h = lengthBetween("left_upper_leg.proximal", "left_upper_leg.distal");
    const double x = h + 5;
    const gMatrix left = global("left_upper_leg.proximal");
    const gMatrix right = global("right_upper_leg.proximal");

    scaler->_mocapScaleThigh_(static_cast<float>(x));

    const auto at = [&](const char* meshName, int i, const gMatrix& f) {
        return toFrame(worldVertex(mesh(meshName), i), f);
    };
    EXPECT_TRUE(near(Vec{3, -2, 2.5}, at("thigh_left", 0, left), kTolerance)) << text(at("thigh_left", 0, left));
    EXPECT_TRUE(near(Vec{3, -2, 2.6 * x / h}, at("thigh_left", 1, left), kTolerance))
        << text(at("thigh_left", 1, left));
    EXPECT_TRUE(near(Vec{3, 2, 2.5}, at("thigh_right", 0, right), kTolerance)) << text(at("thigh_right", 0, right));
    EXPECT_TRUE(near(Vec{3, 2, 2.6 * x / h}, at("thigh_right", 1, right), kTolerance))
        << text(at("thigh_right", 1, right));
}

// The right arm is scaled by the left arm's ratio: made 2 cm longer first, it ends 2 x ratio cm
// longer than the left arm's target.
TEST_F(MocapSegments, TheRightLimbTakesTheLeftLimbsRatio)
{
    tnSite* rightElbow = site("right_upper_arm.distal");
    gVector p;
    rightElbow->getPosition(p);
    p[2] += p[2] > 0 ? 2.0f : -2.0f;
    rightElbow->setPosition(p);
    const double left = lengthBetween("left_upper_arm.proximal", "left_upper_arm.distal");
    const double right = lengthBetween("right_upper_arm.proximal", "right_upper_arm.distal");
    ASSERT_NEAR(left + 2, right, kTolerance);
    const double x = left + 3;

    scaler->_mocapScaleBicep_(static_cast<float>(x));

    EXPECT_NEAR(x, lengthBetween("left_upper_arm.proximal", "left_upper_arm.distal"), kTolerance);
    EXPECT_NEAR(right * x / left, lengthBetween("right_upper_arm.proximal", "right_upper_arm.distal"), kTolerance);
}

// ---- head and neck ----

TEST_F(MocapSegments, HeadStretchesTheHeadMeshesAndKeepsTheEyesOnTheirSites)
{
    const double h = lengthBetween("bottom_head.top", "bottom_head.menton");
    const double x = h + 2;
    const double ratio = x / h;
    const gMatrix headJoint = global("bottom_head.proximal");
    const Vec eyesBefore[2] = {before.sites.at("bottom_head.left_eyeball"),
                               before.sites.at("bottom_head.right_eyeball")};

    scaler->_mocapScaleHead_(static_cast<float>(x));
    const Body after = capture();

    EXPECT_NEAR(x, lengthBetween("bottom_head.top", "bottom_head.menton"), kTolerance);
    const Vec eyesAfter[2] = {after.sites.at("bottom_head.left_eyeball"), after.sites.at("bottom_head.right_eyeball")};
    const Vec back[2] = {minus(eyesBefore[0], eyesAfter[0]), minus(eyesBefore[1], eyesAfter[1])};
    EXPECT_GT(std::fabs(back[0][2]), 0.1);
    const std::set<std::string> leftEye{"eye_sparkle_left", "pupil_left", "iris_left", "eye_white_left",
                                        "eyeball_fill_left"};
    const std::set<std::string> rightEye{"eye_sparkle_right", "pupil_right", "iris_right", "eye_white_right",
                                         "eyeball_fill_right"};
    std::set<std::string> changed;
    for (const std::string& name : headMeshes()) {
        const Vec d = leftEye.count(name) ? back[0] : rightEye.count(name) ? back[1] : Vec{0, 0, 0};
        expectStretched(after, name, headJoint, ratio, 0, d);
        changed.insert(name);
    }
    expectOthersUnchanged(after, changed);
}

TEST_F(MocapSegments, NeckMovesOnlyTheHeadMeshesNotBoundRigidly)
{
    const double h = lengthBetween("neck.proximal", "neck.distal");
    const double x = h + 2;
    const gMatrix base = global("neck.proximal");
    const Vec endBefore = globalOf("neck.distal");
    const gMatrix world = worldBase();

    scaler->_mocapScaleNeck_(static_cast<float>(x));
    const Body after = capture();

    EXPECT_NEAR(x, lengthBetween("neck.proximal", "neck.distal"), kTolerance);
    const Vec shift = minus(globalOf("neck.distal"), endBefore);
    EXPECT_NEAR(2.0, std::sqrt(shift[0] * shift[0] + shift[1] * shift[1] + shift[2] * shift[2]), kTolerance);
    expectStretched(after, "neck", base, x / h, 0);
    std::set<std::string> changed{"neck"};
    int rigid = 0, moved = 0;
    for (const std::string& name : headMeshes()) {
        if (isRigid(name)) {
            ++rigid;
            continue;
        }
        ++moved;
        expectMesh(after, name, [&](const Vec& p) { return displaced(p, world, shift); });
        changed.insert(name);
    }
    EXPECT_GT(rigid, 0);
    EXPECT_GT(moved, 0);
    expectOthersUnchanged(after, changed);
}

// ---- trunk ----

class MocapTorso : public MocapSegments, public ::testing::WithParamInterface<double> {};

// The torso stretched to 50 cm carries the arms by their joints' shift; above 50 cm, half a
// centimetre less along y. The head and neck follow the neck's base; hands and legs stay.
TEST_P(MocapTorso, CarriesHeadNeckAndArms)
{
    const double x = GetParam();
    const double h = lengthBetween("l5.proximal", "neck.proximal");
    ASSERT_LT(h, 50.0);
    const gMatrix base = global("l5.proximal");
    const gMatrix world = worldBase();
    const Vec neckBefore = globalOf("neck.proximal");
    const Vec shoulderBefore[2] = {globalOf("left_upper_arm.proximal"), globalOf("right_upper_arm.proximal")};

    scaler->_mocapScaleTorso_(static_cast<float>(x));
    const Body after = capture();

    EXPECT_NEAR(x, lengthBetween("l5.proximal", "neck.proximal"), 1e-3);
    std::set<std::string> changed;
    for (const char* name : {"abdomen_pelvis", "thorax_abdomen", "thorax_upper"}) {
        expectStretched(after, name, base, x / h, 0);
        changed.insert(name);
    }
    const Vec neckShift = minus(globalOf("neck.proximal"), neckBefore);
    EXPECT_GT(std::fabs(neckShift[0]) + std::fabs(neckShift[1]) + std::fabs(neckShift[2]), 1.0);
    std::vector<std::string> carried{"thorax_neck", "neck"};
    for (const std::string& name : headMeshes())
        if (!isRigid(name))
            carried.push_back(name);
    for (const std::string& name : carried) {
        expectMesh(after, name, [&](const Vec& p) { return displaced(p, world, neckShift); });
        changed.insert(name);
    }
    const double lift = x > 50 ? 0.5 : 0.0;
    const char* const arms[2][2] = {{"bicep_left", "forearm_left"}, {"bicep_right", "forearm_right"}};
    const char* const shoulders[2] = {"left_upper_arm.proximal", "right_upper_arm.proximal"};
    for (int side = 0; side < 2; ++side) {
        Vec d = minus(globalOf(shoulders[side]), shoulderBefore[side]);
        d[1] -= lift;
        for (const char* name : arms[side]) {
            expectMesh(after, name, [&](const Vec& p) { return displaced(p, world, d); });
            changed.insert(name);
        }
    }
    expectOthersUnchanged(after, changed);
}

INSTANTIATE_TEST_SUITE_P(AtAndAboveFifty, MocapTorso, ::testing::Values(50.0, 50.1));

// Of the head meshes only "head" follows the lower torso; the legs stay.
TEST_F(MocapSegments, LowerTorsoCarriesTheTrunkArmsAndHeadMeshOnly)
{
    const double h = lengthBetween("lower_torso.proximal", "lower_torso.distal");
    const double x = h + 1.5;
    const gMatrix base = global("lower_torso.proximal");
    const gMatrix world = worldBase();
    const Vec endBefore = globalOf("lower_torso.distal");

    scaler->_mocapScalePelvis_(static_cast<float>(x));
    const Body after = capture();

    expectStretched(after, "pelvis_lower", base, x / h, 0);
    const Vec d = minus(globalOf("lower_torso.distal"), endBefore);
    EXPECT_GT(std::fabs(d[2]) + std::fabs(d[1]) + std::fabs(d[0]), 1.0);
    std::set<std::string> changed{"pelvis_lower"};
    for (const char* name : {"abdomen_pelvis", "thorax_abdomen", "thorax_upper", "thorax_neck", "neck", "head",
                             "bicep_left", "forearm_left", "bicep_right", "forearm_right"}) {
        expectMesh(after, name, [&](const Vec& p) { return displaced(p, world, d); });
        changed.insert(name);
    }
    // The lips, eyes and hair stay behind, as do the legs.
    expectOthersUnchanged(after, changed);
}

// ---- what changes nothing ----

struct Segment {
    const char* name;
    Call call;
    const char* from;
    const char* to;
};

const Segment kSegments[] = {
    {"head", &MocapScaler::_mocapScaleHead_, "bottom_head.top", "bottom_head.menton"},
    {"neck", &MocapScaler::_mocapScaleNeck_, "neck.proximal", "neck.distal"},
    {"torso", &MocapScaler::_mocapScaleTorso_, "l5.proximal", "neck.proximal"},
    {"lower torso", &MocapScaler::_mocapScalePelvis_, "lower_torso.proximal", "lower_torso.distal"},
    {"bicep", &MocapScaler::_mocapScaleBicep_, "left_upper_arm.proximal", "left_upper_arm.distal"},
    {"forearm", &MocapScaler::_mocapScaleForearm_, "left_lower_arm.proximal", "left_lower_arm.distal"},
    {"thigh", &MocapScaler::_mocapScaleThigh_, "left_upper_leg.proximal", "left_upper_leg.distal"},
    {"calf", &MocapScaler::_mocapScaleCalf_, "left_lower_leg.proximal", "left_lower_leg.distal"},
};

// A target equal to the current length (the rig's torso is under 50 cm, so no arm lift).
TEST_F(MocapSegments, TheCurrentLengthLeavesEverything)
{
    for (const Segment& segment : kSegments) {
        SCOPED_TRACE(segment.name);
        ((*scaler).*segment.call)(static_cast<float>(lengthBetween(segment.from, segment.to)));
    }
    const Body after = capture();
    for (const auto& [name, vertices] : before.vertices)
        expectUnchanged(after, name, 1e-3);
    for (const auto& [name, p] : before.sites)
        EXPECT_TRUE(near(p, after.sites.at(name), 1e-3)) << name;
    EXPECT_TRUE(messages.warnings().empty());
}

// A segment whose length is gone (its two sites made to coincide) is left as it is, with a
// warning, and nothing becomes infinite.
TEST_F(MocapSegments, ASegmentWithoutLengthIsLeftAsItIs)
{
    for (const Segment& segment : kSegments) {
        if (std::string(segment.name) == "torso")
            continue;  // its two sites lie on different segments
        SCOPED_TRACE(segment.name);
        gVector p;
        site(segment.from)->getPosition(p);
        site(segment.to)->setPosition(p);
        before = capture();
        messages.clear();

        ((*scaler).*segment.call)(40.0f);

        const Body after = capture();
        for (const auto& [name, vertices] : before.vertices)
            expectUnchanged(after, name);
        for (const auto& [name, q] : before.sites)
            EXPECT_EQ(q, after.sites.at(name)) << name;
        EXPECT_EQ(1u, messages.warnings().size());
    }
}

// ---- the node scaling ----

TEST_F(MocapSegments, NodeScalingKeepsItsBandAndIgnoresTheRegister)
{
    tnSite* hip = site("left_upper_leg.proximal");
    tnMeshGeometry* thigh = mesh("thigh_left");
    const gMatrix f = global("left_upper_leg.proximal");
    const auto inBand = [&](double ratio) {
        return [&f, ratio](const Vec& p) {
            Vec q = toFrame(p, f);
            if (q[2] > 5 + kOnLimit && q[2] <= 20 + kOnLimit)
                q[2] *= ratio;
            return fromFrame(q, f);
        };
    };

    // No positive component: nothing.
    scaler->_mocapScaleNodes_(hip, thigh, gVector(0, -1, 0), 2, 5, 20);
    Body after = capture();
    expectUnchanged(after, "thigh_left");

    // Twice with the register on: the second call scales again (band taken before each call).
    scaler->_enableScaledNodeCheck_();
    scaler->_mocapScaleNodes_(hip, thigh, gVector(1, 1, 1.1f), 2, 5, 20);
    after = capture();
    std::vector<Vec> vertices0 = before.vertices.at("thigh_left");
    const auto& vertices1 = after.vertices.at("thigh_left");
    int scaled = 0;
    const auto band = inBand(1.1);
    for (size_t i = 0; i < vertices0.size(); ++i) {
        const Vec expected = band(vertices0[i]);
        scaled += expected != vertices0[i];
        EXPECT_TRUE(near(expected, vertices1[i], kTolerance)) << i;
    }
    EXPECT_GT(scaled, 0);
    before = after;
    scaler->_mocapScaleNodes_(hip, thigh, gVector(1, 1, 1.1f), 2, 5, 20);
    scaler->_disableScaledNodeCheck_();
    after = capture();
    // Landmarks are not the node scaling's business.
    expectMesh(after, "thigh_left", inBand(1.1), [](const Vec& p) { return p; });
}

}  // namespace skinMocapSegmentsTest
