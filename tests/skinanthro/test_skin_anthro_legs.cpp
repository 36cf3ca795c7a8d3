// The leg scaler and the earlier arm and leg scalers on the skin-scaling rig, run as the driver runs
// them: human frozen, skin in an open mesh edit. Equal records change nothing; the women's
// constants; the bands along the limbs and their overlaps, with the left limbs banded at the right
// limbs' levels; the lengths and the parts they carry; degenerate records and missing parts.
//
// Levels of the rig (generator make_skinscale.py), z down the limb from the proximal site:
// thigh: buttock near 5.7, crotch near 12.2, mid-thigh near 13.7 and far 20.7, knee far 42.8;
// lower leg: knee near -1.2, calf near 12.3 and far 15.3, ankle minimum near 33.8 and far 34.8,
// ankle far 41.9; upper arm: armpit near 4.5, elbow far 34.2; forearm: elbow near -0.6, wrist far
// 26.4.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gList.h"
#include "skinanthro/SkinScaleRig.h"
#include "tnSegment.h"

namespace skinLegsTest {

class LimbScaler : public tnSmoothSkinAnthroImp {
public:
    explicit LimbScaler(tnHuman* human) : tnSmoothSkinAnthroImp(human, "ANSUR") {}

    using tnSmoothSkinAnthroImp::_betaLegs_;
    using tnSmoothSkinAnthroImp::_betaLegsFemale_;
    using tnSmoothSkinAnthroImp::_scaleArms_;
    using tnSmoothSkinAnthroImp::_scaleLegs_;
    using tnSmoothSkinAnthroImp::humanType;
    using tnSmoothSkinAnthroImp::scaledNodeCheck;
    using tnSmoothSkinAnthroImp::scaledNodesLeft;
    using tnSmoothSkinAnthroImp::scaledNodesRight;
    using tnSmoothSkinAnthroImp::scalingSide;
};

using Call = void (LimbScaler::*)(anthroDimensions, anthroDimensions);

struct Scaler {
    const char* name;
    Call call;
};

const Scaler kBetaLegs{"betaLegs", &LimbScaler::_betaLegs_};
const Scaler kBetaLegsFemale{"betaLegsFemale", &LimbScaler::_betaLegsFemale_};
const Scaler kScaleLegs{"scaleLegs", &LimbScaler::_scaleLegs_};
const Scaler kScaleArms{"scaleArms", &LimbScaler::_scaleArms_};

std::string scalerName(const ::testing::TestParamInfo<Scaler>& info) { return info.param.name; }
void PrintTo(const Scaler& scaler, std::ostream* out) { *out << scaler.name; }

using Vec = std::array<double, 3>;

// A global point in the frame of a rigid global transform, and back.
Vec toFrame(const gVector& p, const gMatrix& f)
{
    const double d[3] = {p[0] - f.m[3][0], p[1] - f.m[3][1], p[2] - f.m[3][2]};
    Vec out{};
    for (int j = 0; j < 3; ++j)
        out[j] = d[0] * f.m[j][0] + d[1] * f.m[j][1] + d[2] * f.m[j][2];
    return out;
}

gVector fromFrame(const Vec& p, const gMatrix& f)
{
    gVector out;
    for (int j = 0; j < 3; ++j)
        out[j] = static_cast<float>(p[0] * f.m[0][j] + p[1] * f.m[1][j] + p[2] * f.m[2][j] + f.m[3][j]);
    return out;
}

Vec vec(const gVector& v) { return {v[0], v[1], v[2]}; }

void expectNear(const Vec& expected, const Vec& actual, double tolerance, const std::string& what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(expected[k], actual[k], tolerance) << what << ", axis " << k;
}

// A band graded along z: x and y factors from the start values at low to the end values at high.
struct Band {
    double start1, start2, end1, end2, low, high;
    bool holds(const Vec& p) const { return low < p[2] && p[2] < high; }
    void apply(Vec& p) const
    {
        const double f = (p[2] - low) / (high - low);
        p[0] *= start1 + (end1 - start1) * f;
        p[1] *= start2 + (end2 - start2) * f;
    }
};

// An element that sets a level sits on it; whether rounding puts it inside is not what these tests
// look at.
bool onALevel(const Vec& p, const std::vector<Band>& bands)
{
    for (const Band& b : bands)
        if (std::fabs(p[2] - b.low) < 1e-3 || std::fabs(p[2] - b.high) < 1e-3)
            return true;
    return false;
}

// The state the scalers change: vertices in world coordinates, landmarks' T-pose positions, sites'
// positions in their segments.
struct Body {
    std::vector<std::vector<gVector>> vertices;
    std::vector<gVector> landmarks;
    std::map<std::string, gVector> sites;
};

class SkinLimbsTest : public SkinScaleRig {
protected:
    void SetUp() override
    {
        SkinScaleRig::SetUp();
        if (HasFatalFailure())
            return;
        limbs = std::make_unique<LimbScaler>(human);
        joints.resize(static_cast<size_t>(tnSmoothSkinAnthroImp::s_jointBufferSize_(human)));
        tnSmoothSkinAnthroImp::s_preScaling_(human, &snapshot, &mode, joints.data(), &jointCount, &support);
        skin->notifyEditsOn();
        rig = rigRecord();
        before = capture();
        messages.clear();
    }
    void TearDown() override
    {
        if (!limbs)
            return;
        skin->notifyEditsComplete();
        tnSmoothSkinAnthroImp::s_postScaling_(human, snapshot, mode, joints.data(), jointCount, support);
    }

    static anthroDimensions rigRecord()
    {
        const auto d = dims();
        anthroDimensions r{};
        for (int i = 0; i < 46; ++i)
            r[i] = d.at(anthroDimensionNames[i]);
        r.HT = d.at("HT");
        r.WT = d.at("WT");
        r.HEAD_TOP_H = d.at("HEAD_TOP_H");
        return r;
    }

    void run(const Scaler& scaler, const anthroDimensions& target) { run(scaler, rig, target); }
    void run(const Scaler& scaler, const anthroDimensions& current, const anthroDimensions& target)
    {
        ((*limbs).*scaler.call)(current, target);
    }

    gMatrix location()
    {
        gMatrix f;
        figure->getLocation(f);
        return f;
    }
    gVector worldVertex(tnMeshGeometry* m, int i)
    {
        gVector stored;
        m->getNodeCoords(i, stored);
        return fromFrame(vec(stored), location());
    }
    // Moves a vertex to a point given in a site's frame; the rest state is taken again.
    void placeVertex(const std::string& meshName, int i, const std::string& siteName, const Vec& p)
    {
        const gVector world = fromFrame(p, global(siteName));
        gVector stored;
        const Vec inFigure = toFrame(world, location());
        stored.set(float(inFigure[0]), float(inFigure[1]), float(inFigure[2]));
        mesh(meshName)->setNodeLocation(i, stored);
        before = capture();
    }
    gMatrix global(const std::string& siteName)
    {
        gMatrix g;
        site(siteName)->getGlobal(g);
        return g;
    }
    static gVector tPosePosition(tnLandmark* l)
    {
        gMatrix t;
        l->getTPoseMatrix(t);
        return t.getTranslation();
    }

    Body capture()
    {
        Body body;
        for (int m = 0; m < skin->getNumMeshes(); ++m) {
            tnMeshGeometry* geometry = skin->getMeshGeometry(m);
            std::vector<gVector> vertices;
            for (int i = 0; i < geometry->getNumNodes(); ++i)
                vertices.push_back(worldVertex(geometry, i));
            body.vertices.push_back(vertices);
        }
        for (int i = 0; i < skin->getNumLandmarks(); ++i)
            body.landmarks.push_back(tPosePosition(skin->getLandmark(i)));
        for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
            for (tnSite* s : gList::snapshot<tnSite>(segment->getSites())) {
                gVector p;
                s->getPosition(p);
                body.sites[std::string(segment->getName()) + "." + s->getName()] = p;
            }
        return body;
    }

    // Every vertex, landmark and site as it was, but those of the named meshes (and the landmarks
    // that they refer to) and of the named segments.
    void expectUnchangedBut(const std::set<std::string>& meshes, const std::set<std::string>& segments,
                            double tolerance = 1e-4)
    {
        const Body now = capture();
        std::set<tnLandmark*> skipped;
        for (const std::string& name : meshes)
            for (int i = 0; i < mesh(name)->getNumLandmarks(); ++i)
                skipped.insert(mesh(name)->getLandmark(i));
        for (int m = 0; m < skin->getNumMeshes(); ++m) {
            const std::string name = skin->getMeshGeometry(m)->getName();
            if (meshes.count(name))
                continue;
            for (size_t i = 0; i < now.vertices[m].size(); ++i)
                expectNear(vec(before.vertices[m][i]), vec(now.vertices[m][i]), tolerance,
                           name + " vertex " + std::to_string(i));
        }
        for (int i = 0; i < skin->getNumLandmarks(); ++i)
            if (!skipped.count(skin->getLandmark(i)))
                expectNear(vec(before.landmarks[i]), vec(now.landmarks[i]), tolerance,
                           std::string("landmark ") + skin->getLandmark(i)->getName());
        for (const auto& [name, p] : now.sites)
            if (!segments.count(name.substr(0, name.find('.'))))
                expectNear(vec(before.sites.at(name)), vec(p), tolerance, "site " + name);
    }
    void expectUnchanged(double tolerance = 1e-4) { expectUnchangedBut({}, {}, tolerance); }

    int landmarkIndex(tnLandmark* l)
    {
        for (int i = 0; i < skin->getNumLandmarks(); ++i)
            if (skin->getLandmark(i) == l)
                return i;
        return -1;
    }
    int meshIndex(const std::string& name)
    {
        for (int m = 0; m < skin->getNumMeshes(); ++m)
            if (name == skin->getMeshGeometry(m)->getName())
                return m;
        return -1;
    }

    // Each vertex and landmark of a mesh, in the frame of a site before and after, to a rule
    // given the position before: the rule's result, or false for an element it does not check.
    template <class Rule>
    void expectMeshFollows(const std::string& meshName, const gMatrix& frameBefore, const gMatrix& frameAfter,
                           Rule rule, double tolerance = 1e-4)
    {
        SCOPED_TRACE(meshName);
        tnMeshGeometry* m = mesh(meshName);
        const Body now = capture();
        const int index = meshIndex(meshName);
        for (int i = 0; i < m->getNumNodes(); ++i) {
            Vec expected = toFrame(before.vertices[index][i], frameBefore);
            if (rule(expected))
                expectNear(expected, toFrame(now.vertices[index][i], frameAfter), tolerance,
                           "vertex " + std::to_string(i));
        }
        for (int i = 0; i < m->getNumLandmarks(); ++i) {
            tnLandmark* l = m->getLandmark(i);
            Vec expected = toFrame(before.landmarks[landmarkIndex(l)], frameBefore);
            if (rule(expected))
                expectNear(expected, toFrame(tPosePosition(l), frameAfter), tolerance,
                           std::string("landmark ") + l->getName());
        }
    }

    // The landmark's T pose moved by an offset in world axes; the rest state is taken again.
    void moveLandmark(const std::string& name, const gVector& offset)
    {
        auto* l = static_cast<tnLandmarkImpl*>(landmark(name));
        gMatrix t;
        l->getTPoseMatrix(t);
        t.setTranslation(t.getTranslation() + offset);
        l->setTPoseMatrix(t);
        before = capture();
    }

    std::unique_ptr<LimbScaler> limbs;
    humanBehaviors snapshot;
    int mode = 0;
    int jointCount = 0;
    tnHuman::supportType support = tnHuman::SEATED;
    std::vector<float> joints;
    anthroDimensions rig{};
    Body before;
};

const char* const kSides[] = {"right", "left"};

// ---- equal and degenerate records ----

class EveryLimbScaler : public SkinLimbsTest, public ::testing::WithParamInterface<Scaler> {};

TEST_P(EveryLimbScaler, EqualRecordsLeaveAManAsHeIs)
{
    limbs->scalingSide = tnHuman::NO_SIDE;
    limbs->scaledNodesRight = {5};
    run(GetParam(), rig);
    expectUnchanged();
    EXPECT_TRUE(messages.all().empty());

    // The leg scalers leave the register off with the left side chosen; the arms never touch it.
    EXPECT_FALSE(limbs->scaledNodeCheck);
    if (GetParam().call == &LimbScaler::_scaleArms_) {
        EXPECT_EQ(tnHuman::NO_SIDE, limbs->scalingSide);
        EXPECT_EQ(std::set<int>{5}, limbs->scaledNodesRight);
    } else {
        EXPECT_EQ(tnHuman::LEFT, limbs->scalingSide);
    }
}

// A current value of 0 or -1 and a target that is not finite leave every ratio at 1 and every
// length change at 0: nothing moves, and no NaN reaches the body.
TEST_P(EveryLimbScaler, DegenerateRecordsChangeNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float value;
        bool ofCurrent;  // else of the target
    };
    for (const Case& c : {Case{"current 0", 0, true}, Case{"current -1", -1, true}, Case{"target infinite", inf, false},
                          Case{"target NaN", nan, false}}) {
        SCOPED_TRACE(c.what);
        anthroDimensions current = rig, target = rig;
        for (int i = 0; i < anthroDimensions::count; ++i)
            (c.ofCurrent ? current : target)[i] = c.value;
        run(GetParam(), current, target);
        expectUnchanged();
    }
}

INSTANTIATE_TEST_SUITE_P(SkinLimbs, EveryLimbScaler, ::testing::Values(kBetaLegs, kScaleLegs, kScaleArms),
                         scalerName);

// ---- the leg scaler's constants for women ----

struct FemaleCase {
    const char* name;
    Scaler scaler;
    bool female;
    double hipBreadth, hipPosteriorDepth, thighBreadth, posteriorThighSkin;
};

void PrintTo(const FemaleCase& c, std::ostream* out) { *out << c.name; }

class FemaleLegs : public SkinLimbsTest, public ::testing::WithParamInterface<FemaleCase> {};

// With equal records only the constants reshape: the hips about the h-point, and the thighs in
// their band from the buttock to the knee, front and back apart; their sites keep the plain ratio.
TEST_P(FemaleLegs, EqualRecordsChangeTheHipsAndThighsByTheConstants)
{
    const FemaleCase& c = GetParam();
    limbs->humanType = c.female ? tnAnthroScale::HUMAN_FEMALE : tnAnthroScale::HUMAN_MALE;
    const gMatrix hPoint = global("lower_torso.h_point");
    std::map<std::string, gMatrix> thighs;
    for (const char* side : kSides)
        thighs[side] = global(std::string(side) + "_upper_leg.proximal");
    run(c.scaler, rig);

    expectMeshFollows("pelvis_lower", hPoint, hPoint, [&](Vec& p) {
        p[0] *= c.hipBreadth;
        if (p[2] < 0)
            p[2] *= c.hipPosteriorDepth;
        return true;
    });
    for (const char* side : kSides) {
        const gMatrix& thigh = thighs[side];
        expectMeshFollows(std::string("thigh_") + side, thigh, thigh, [&](Vec& p) {
            const Band band{p[0] < 0 ? c.posteriorThighSkin : 1.0, c.thighBreadth, 1, 1, 5.7, 42.8};
            if (band.holds(p))
                band.apply(p);
            return true;
        });
    }
    // "right_upper_leg.back" lies in the back of the band: the constant 1.275 does not reach it.
    expectUnchangedBut({"pelvis_lower", "thigh_right", "thigh_left"}, {});
}

INSTANTIATE_TEST_SUITE_P(
    SkinLimbs, FemaleLegs,
    ::testing::Values(FemaleCase{"betaLegsForAWoman", kBetaLegs, true, 0.75 * 1.25, 1.1, 0.75, 1.0},
                      FemaleCase{"betaLegsFemaleForAWoman", kBetaLegsFemale, true, 0.75 * 1.25, 1.1, 0.75, 1.275},
                      FemaleCase{"betaLegsFemaleForAMan", kBetaLegsFemale, false, 1.0, 1.0, 1.0, 1.275}),
    [](const ::testing::TestParamInfo<FemaleCase>& info) { return std::string(info.param.name); });

// ---- the leg scalers' bands, lengths and feet ----

class LegScalers : public SkinLimbsTest, public ::testing::WithParamInterface<Scaler> {};

// Random cross-section ratios: each lower-leg vertex takes the first band that holds it, each
// landmark every band in turn; the left leg is banded at the right leg's levels though one of its
// own landmarks was moved far down the calf.
TEST_P(LegScalers, LowerLegsTakeTheirBandsInTurn)
{
    moveLandmark("calf_level_anterior_left", gVector(0, -8, 0));
    std::mt19937 random(1791);
    std::uniform_real_distribution<float> factor(0.8f, 1.25f);
    anthroDimensions target = rig;
    for (float* d : {&target.KNEE_B, &target.KNEE_D, &target.CALF_B, &target.CALF_D, &target.ANK_MIN_B,
                     &target.ANK_MIN_D, &target.FOOT_L, &target.FOOT_B})
        *d *= factor(random);
    auto r = [&](float anthroDimensions::*field) { return double(target.*field) / double(rig.*field); };
    using D = anthroDimensions;
    const std::vector<Band> bands = {
        {r(&D::KNEE_D), r(&D::KNEE_B), r(&D::CALF_D), r(&D::CALF_B), -1.2, 15.3},
        {r(&D::CALF_D), r(&D::CALF_B), r(&D::ANK_MIN_D), r(&D::ANK_MIN_B), 12.3, 34.8},
        {r(&D::ANK_MIN_D), r(&D::ANK_MIN_B), r(&D::FOOT_L), r(&D::FOOT_B), 33.8, 41.9},
    };
    std::map<std::string, gMatrix> frames;
    for (const char* side : kSides)
        frames[side] = global(std::string(side) + "_lower_leg.proximal");
    run(GetParam(), target);

    int overlapping = 0;
    for (const char* side : kSides) {
        const gMatrix& frame = frames[side];
        tnMeshGeometry* m = mesh(std::string("calf_") + side);
        const int index = meshIndex(m->getName());
        for (int i = 0; i < m->getNumNodes(); ++i) {
            Vec p = toFrame(before.vertices[index][i], frame);
            overlapping += bands[0].holds(p) && bands[1].holds(p);
            for (const Band& band : bands)
                if (band.holds(p)) {
                    band.apply(p);
                    break;
                }
            expectNear(p, toFrame(worldVertex(m, i), frame), 1e-4,
                       std::string(side) + " calf vertex " + std::to_string(i));
        }
        for (int i = 0; i < m->getNumLandmarks(); ++i) {
            tnLandmark* l = m->getLandmark(i);
            Vec p = toFrame(before.landmarks[landmarkIndex(l)], frame);
            if (onALevel(p, bands))
                continue;
            for (const Band& band : bands)
                if (band.holds(p))
                    band.apply(p);
            expectNear(p, toFrame(tPosePosition(l), frame), 1e-4, std::string("landmark ") + l->getName());
        }
    }
    EXPECT_EQ(16, overlapping) << "the ring 14 below the knee lies in the first two bands, on both legs";

    // Where the first two bands overlap a landmark is scaled by both.
    tnLandmark* inOverlap = landmark("calf_level_medial_right");
    const Vec was = toFrame(before.landmarks[landmarkIndex(inOverlap)], frames["right"]);
    ASSERT_TRUE(bands[0].holds(was) && bands[1].holds(was));
    Vec once = was;
    bands[0].apply(once);
    EXPECT_GT(std::fabs(toFrame(tPosePosition(inOverlap), frames["right"])[1] - once[1]), 1e-3);

    // The landmark that sets the second band's low level is on it, so that band leaves it.
    tnLandmark* onLevel = landmark("calf_right");
    Vec first = toFrame(before.landmarks[landmarkIndex(onLevel)], frames["right"]);
    bands[0].apply(first);
    expectNear(first, toFrame(tPosePosition(onLevel), frames["right"]), 1e-4, "calf_right");
}

// The thighs lengthen within their band, which reaches 5 past the knee; the lower legs and feet,
// skin and landmarks, are carried down by the change, and the joints below move with the sites.
TEST_P(LegScalers, ThighLengthCarriesTheLowerLegsAndFeet)
{
    anthroDimensions target = rig;
    target.THIGH_L = rig.THIGH_L * 1.1f;
    const double change = double(target.THIGH_L) - double(rig.THIGH_L);
    std::map<std::string, gMatrix> thighs;
    for (const char* side : kSides)
        thighs[side] = global(std::string(side) + "_upper_leg.proximal");
    const gVector footBefore = globalPosition("right_foot.proximal");
    run(GetParam(), target);

    const double thighL = double(target.THIGH_L) / double(rig.THIGH_L);
    for (const char* side : kSides) {
        const std::string s = side;
        expectMeshFollows("thigh_" + s, thighs[s], thighs[s], [&](Vec& p) {
            if (5.7 < p[2] && p[2] < 42.8 + 5)
                p[2] *= thighL;
            return true;
        });
        // Thigh axes are the world's turned: z down the limb is world -y.
        gMatrix carried = thighs[s];
        carried.m[3][1] -= float(change);
        for (const char* part : {"calf_", "foot_"})
            expectMeshFollows(part + s, thighs[s], carried, [](Vec&) { return true; });
        for (const char* name : {"proximal", "distal", "knee", "front", "back"}) {
            gVector p = before.sites.at(s + "_upper_leg." + name);
            gVector now;
            site(s + "_upper_leg." + name)->getPosition(now);
            expectNear({p[0], p[1], p[2] * thighL}, vec(now), 1e-4, s + "_upper_leg." + name);
        }
    }
    expectNear({footBefore[0], footBefore[1] - change, footBefore[2]}, vec(globalPosition("right_foot.proximal")),
               1e-4, "the right ankle");
    expectUnchangedBut({"thigh_right", "thigh_left", "calf_right", "calf_left", "foot_right", "foot_left"},
                       {"right_upper_leg", "left_upper_leg"});
}

// Whatever the lengths do, a foot keeps its place at its ankle and is then scaled about it.
TEST_P(LegScalers, FeetFollowTheirAnklesThenScale)
{
    anthroDimensions target = rig;
    target.THIGH_L = rig.THIGH_L * 1.1f;
    target.CALF_L = rig.CALF_L * 0.9f;
    target.FOOT_L = rig.FOOT_L * 1.2f;
    target.FOOT_B = rig.FOOT_B * 0.9f;
    target.FOOT_H = rig.FOOT_H * 1.1f;
    const Vec scale = {double(target.FOOT_L) / rig.FOOT_L, double(target.FOOT_B) / rig.FOOT_B,
                       double(target.FOOT_H) / rig.FOOT_H};
    std::map<std::string, gMatrix> ankles;
    for (const char* side : kSides)
        ankles[side] = global(std::string(side) + "_foot.proximal");
    run(GetParam(), target);

    const double rise = -(double(target.THIGH_L) - rig.THIGH_L) - (double(target.CALF_L) - rig.CALF_L);
    for (const char* side : kSides) {
        const std::string s = side;
        const gMatrix ankle = global(s + "_foot.proximal");
        EXPECT_NEAR(ankles[s].m[3][1] + rise, ankle.m[3][1], 1e-4) << s;
        expectMeshFollows("foot_" + s, ankles[s], ankle, [&](Vec& p) {
            for (int k = 0; k < 3; ++k)
                p[k] *= scale[k];
            return true;
        });
        for (const char* name : {"_foot.toes", "_foot.heel", "_foot.normal", "_toes.toetip", "_toes.distal"}) {
            const gVector p = before.sites.at(s + name);
            gVector now;
            site(s + name)->getPosition(now);
            expectNear({p[0] * scale[0], p[1] * scale[1], p[2] * scale[2]}, vec(now), 1e-4, s + name);
        }
    }
}

// The lower legs' length band runs 10 past the ankle's level.
TEST_P(LegScalers, LowerLegLengthReachesTenPastTheAnkle)
{
    placeVertex("calf_right", 0, "right_lower_leg.proximal", {2, 1, 45});
    placeVertex("calf_right", 1, "right_lower_leg.proximal", {2, 1, 51.5});
    placeVertex("calf_right", 2, "right_lower_leg.proximal", {2, 1, 52.5});
    anthroDimensions target = rig;
    target.CALF_L = rig.CALF_L * 1.1f;
    const gMatrix frame = global("right_lower_leg.proximal");
    run(GetParam(), target);

    const double calfL = double(target.CALF_L) / rig.CALF_L;
    tnMeshGeometry* calf = mesh("calf_right");
    expectNear({2, 1, 45 * calfL}, toFrame(worldVertex(calf, 0), frame), 1e-4, "45 below the knee");
    expectNear({2, 1, 51.5 * calfL}, toFrame(worldVertex(calf, 1), frame), 1e-4, "51.5 below the knee");
    expectNear({2, 1, 52.5}, toFrame(worldVertex(calf, 2), frame), 1e-4, "52.5 below the knee");
}

// The abdomen's skin stretches with the thighs only between 10 below the h-point and the h-point.
TEST_P(LegScalers, AbdomenStretchesJustBelowTheHipPoint)
{
    const double heights[] = {-10.1, -9.9, -5, -0.1, 0.1};
    for (int i = 0; i < 5; ++i)
        placeVertex("abdomen_pelvis", i, "lower_torso.h_point", {4, heights[i], 2});
    anthroDimensions target = rig;
    target.THIGH_L = rig.THIGH_L * 1.1f;
    const gMatrix hPoint = global("lower_torso.h_point");
    run(GetParam(), target);

    const double thighL = double(target.THIGH_L) / rig.THIGH_L;
    for (int i = 0; i < 5; ++i) {
        const double y = heights[i] > -10 && heights[i] < 0 ? heights[i] * thighL : heights[i];
        expectNear({4, y, 2}, toFrame(worldVertex(mesh("abdomen_pelvis"), i), hPoint), 1e-4,
                   "at " + std::to_string(heights[i]));
    }
}

// A missing mesh is passed over; the other leg is still scaled.
TEST_P(LegScalers, AMissingMeshIsPassedOver)
{
    ASSERT_EQ(1, mesh("calf_right")->setName("gone_calf_right"));
    anthroDimensions target = rig;
    target.THIGH_L = rig.THIGH_L * 1.1f;
    const gMatrix thigh = global("left_upper_leg.proximal");
    run(GetParam(), target);

    gMatrix carried = thigh;
    carried.m[3][1] -= float(double(target.THIGH_L) - rig.THIGH_L);
    expectMeshFollows("calf_left", thigh, carried, [](Vec&) { return true; });
    const int gone = meshIndex("gone_calf_right");
    for (size_t i = 0; i < before.vertices[gone].size(); ++i)
        expectNear(vec(before.vertices[gone][i]), vec(worldVertex(skin->getMeshGeometry(gone), int(i))), 1e-4,
                   "the renamed mesh");
    EXPECT_TRUE(messages.texts('E').empty());
}

INSTANTIATE_TEST_SUITE_P(SkinLimbs, LegScalers, ::testing::Values(kBetaLegs, kScaleLegs), scalerName);

// ---- the earlier scalers ----

// The earlier leg scaler tapers each thigh in two bands that overlap between the mid-thigh levels:
// a vertex there keeps the first band's scaling, on each leg though the indices are the same; a
// site there takes both.
TEST_F(SkinLimbsTest, EarlierThighBandsOverlap)
{
    for (const char* side : kSides)
        placeVertex(std::string("thigh_") + side, 0, std::string(side) + "_upper_leg.proximal", {3, 2, 17});
    anthroDimensions target = rig;
    target.THIGH_D = rig.THIGH_D * 1.2f;
    target.THIGH_B = rig.THIGH_B * 1.1f;
    const double d = double(target.THIGH_D) / rig.THIGH_D, b = double(target.THIGH_B) / rig.THIGH_B;
    const Band first{1, 1, d, b, 12.2, 20.7}, second{d, b, 1, 1, 13.7, 42.8};
    std::map<std::string, gMatrix> frames;
    for (const char* side : kSides)
        frames[side] = global(std::string(side) + "_upper_leg.proximal");
    run(kScaleLegs, target);

    for (const char* side : kSides) {
        const std::string s = side;
        Vec once = {3, 2, 17};
        first.apply(once);
        expectNear(once, toFrame(worldVertex(mesh("thigh_" + s), 0), frames[s]), 1e-4, s + " vertex 0");
        Vec twice = vec(before.sites.at(s + "_upper_leg.front"));
        first.apply(twice);
        second.apply(twice);
        gVector front;
        site(s + "_upper_leg.front")->getPosition(front);
        expectNear(twice, vec(front), 1e-4, s + "_upper_leg.front");
    }
}

// The earlier arm scaler tapers both arms at the right arm's levels, lengthens the upper arms,
// carries the forearms along and lengthens them up to 10 past the wrist; the hands stay.
TEST_F(SkinLimbsTest, EarlierArmsAreBandedAtTheRightArmsLevels)
{
    moveLandmark("olecranon_level_lateral_left", gVector(3, 0, 0));  // the left elbow reaches further
    anthroDimensions target = rig;
    const std::pair<float anthroDimensions::*, float> factors[] = {
        {&anthroDimensions::BICEP_D, 1.15f}, {&anthroDimensions::BICEP_B, 0.9f},
        {&anthroDimensions::ELBOW_D, 1.1f},  {&anthroDimensions::ELBOW_B, 1.05f},
        {&anthroDimensions::WRIST_D, 0.95f}, {&anthroDimensions::WRIST_B, 1.1f},
        {&anthroDimensions::BICEP_L, 1.1f},  {&anthroDimensions::FOREARM_L, 0.9f}};
    for (const auto& [field, f] : factors)
        target.*field = rig.*field * f;
    auto r = [&](float anthroDimensions::*field) { return double(target.*field) / double(rig.*field); };
    using D = anthroDimensions;
    const Band upper{r(&D::BICEP_D), r(&D::BICEP_B), r(&D::ELBOW_D), r(&D::ELBOW_B), 4.5, 34.2};
    const Band fore{r(&D::ELBOW_D), r(&D::ELBOW_B), r(&D::WRIST_D), r(&D::WRIST_B), -0.6, 26.4};
    std::map<std::string, gMatrix> uppers, fores;
    for (const char* side : kSides) {
        uppers[side] = global(std::string(side) + "_upper_arm.proximal");
        fores[side] = global(std::string(side) + "_lower_arm.proximal");
    }
    run(kScaleArms, target);

    for (const char* side : kSides) {
        const std::string s = side;
        expectMeshFollows("bicep_" + s, uppers[s], uppers[s], [&](Vec& p) {
            if (onALevel(p, {upper}))
                return false;
            if (upper.holds(p)) {
                upper.apply(p);
                p[2] *= r(&D::BICEP_L);
            }
            return true;
        });
        // The forearm's frame moved down the arm with the elbow.
        const gMatrix foreNow = global(s + "_lower_arm.proximal");
        const Vec moved = toFrame(foreNow.getTranslation(), uppers[s]);
        const Vec was = toFrame(fores[s].getTranslation(), uppers[s]);
        EXPECT_NEAR(was[2] + double(target.BICEP_L) - rig.BICEP_L, moved[2], 1e-4) << s;
        expectMeshFollows("forearm_" + s, fores[s], foreNow, [&](Vec& p) {
            if (onALevel(p, {fore}))
                return false;
            if (fore.holds(p))
                fore.apply(p);
            if (-0.6 < p[2] && p[2] < 26.4 + 10)
                p[2] *= r(&D::FOREARM_L);
            return true;
        });
    }
    std::set<std::string> arms = {"bicep_right", "bicep_left", "forearm_right", "forearm_left"};
    expectUnchangedBut(arms, {"right_upper_arm", "left_upper_arm", "right_lower_arm", "left_lower_arm"});
}

}  // namespace skinLegsTest
