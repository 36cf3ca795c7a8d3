// Copying a scaling onto the skin-scaling rig from another skinned human (a second copy of the rig)
// and from a segmented one (the anthropometric test human), and the 49 dimensions the skin scaler
// hands out.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "gList.h"
#include "skinanthro/SkinScaleRig.h"
#include "tnAnthroScaleImp.h"
#include "tnHumanFunctions.h"
#include "tnJoint.h"
#include "tnMeshInternals.h"
#include "tnSegPhys.h"
#include "tnSegment.h"
#include "tnValue.h"

namespace {

using D = anthroDimensions;
using Dims = std::array<float, D::count>;

int fieldIndex(float D::* field)
{
    for (int i = 0; i < D::count; ++i)
        if (D::fields[i] == field)
            return i;
    ADD_FAILURE() << "no such field";
    return 0;
}

class SkinCopyTest : public SkinScaleRig {
protected:
    // A second figure from a file that roots itself as "human", read while the rig is away and then
    // named name.
    tnFigureImp* readAs(const std::string& path, const char* name)
    {
        figure->setName("away");
        tnFigureImp* read = tnFigureImp::readFromFile(path.c_str(), "human");
        if (read)
            read->setName(name);
        figure->setName("human");
        return read;
    }

    // A second skinned rig, without a scaler.
    tnHuman* skinnedSource()
    {
        tnFigureImp* f = readAs(skinScaleData() + "/skinscale_human.fig", "other");
        if (!f)
            return nullptr;
        otherFigure = f;
        int ok = 0;
        tnHuman* h = tnHuman::initHuman(f, &ok);
        return ok == 1 && h && h->getSmoothSkin() ? h : nullptr;
    }

    // The anthropometric test human, segmented, without a scaler.
    tnHuman* segmentedSource()
    {
        tnFigureImp* f = readAs(std::string(TARN_TEST_DATA) + "/human/anthro_human.fig", "other");
        if (!f)
            return nullptr;
        otherFigure = f;
        tnHuman* h = InitHumanFigureConstraints(f);
        return h && !h->getSmoothSkin() ? h : nullptr;
    }

    static Dims measurementsOf(tnAnthroScale* s)
    {
        Dims out;
        out.fill(-2);
        if (auto* skinScaler = dynamic_cast<tnSmoothSkinAnthroImp*>(s))
            skinScaler->getScalingMeasurements(out.data());
        else if (auto* segmented = dynamic_cast<tnAnthroScaleImp*>(s))
            segmented->getScalingMeasurements(out.data());
        return out;
    }

    static std::string text(tnFigure* f, const char* name)
    {
        tnValue value;
        if (f->getProperty(name, &value) != 1 || value.kind != tnValue::V_STRING)
            return "(none)";
        return value.text;
    }

    // Every skin vertex, in mesh order.
    std::vector<gVector> vertices()
    {
        std::vector<gVector> out;
        for (int i = 0; i < skin->getNumMeshes(); ++i) {
            tnMeshGeometry* m = skin->getMeshGeometry(i);
            for (int v = 0; v < m->getNumNodes(); ++v) {
                gVector p;
                m->getNodeCoords(v, p);
                out.push_back(p);
            }
        }
        return out;
    }

    // Distinct masses and centres on the source, so that a copied one shows.
    void markSourceSegments()
    {
        int k = 0;
        for (tnSegment* s : gList::snapshot<tnSegment>(otherFigure->getSegments())) {
            ++k;
            s->setMass(100.0f + static_cast<float>(k));
            if (tnSegPhys* physics = s->getPhysical()) {
                const float centre[3] = {0.5f * static_cast<float>(k), -1.0f, 2.0f};
                physics->setCenterOfMass(centre);
            }
        }
    }
    // Every segment with a namesake on the source carries its mass and centre.
    void expectSourceMasses()
    {
        int matched = 0;
        for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments())) {
            tnSegment* o = otherFigure->findSegment(s->getName());
            if (!o)
                continue;
            ++matched;
            EXPECT_EQ(o->getMass(), s->getMass()) << s->getName();
            if (s->getPhysical()) {
                gVector a, b;
                o->getCenterOfMass(a);
                s->getCenterOfMass(b);
                EXPECT_EQ(a, b) << s->getName();
            }
        }
        EXPECT_GT(matched, 10);
    }

    tnFigureImp* otherFigure = nullptr;  // owned by the scene
};

// ---------------------------------------------------------------------------------------------
// Refusals.

TEST_F(SkinCopyTest, RefusedCopiesChangeNothing)
{
    tnSmoothSkinAnthroImp* s = scaler();
    ASSERT_NE(nullptr, s);
    tnHuman* source = skinnedSource();
    ASSERT_NE(nullptr, source);
    ASSERT_EQ(nullptr, source->getAnthroscale());
    otherFigure->setProperty("ANTHRO_DATABASE", tnValue("NHANES"));
    otherFigure->setProperty("stature", tnValue("180"));
    const std::vector<gVector> before = vertices();
    ASSERT_TRUE(s->setAnthroWeightUnits(tnScene::lb));

    EXPECT_FALSE(s->copyAnthroscale(nullptr));
    EXPECT_FALSE(s->copyAnthroscale(human));
    EXPECT_FALSE(s->copyAnthroscale(source));  // a skinned source without a scaler

    EXPECT_EQ(nullptr, source->getAnthroscale());
    EXPECT_STREQ("ANSUR", s->getAntrhoDatabaseName());
    EXPECT_EQ(tnScene::lb, s->getAnthroWeightUnits());
    for (const char* name : {"ANTHRO_DATABASE", "stature", "HEAD_B"})
        EXPECT_EQ("(none)", text(figure, name)) << name;
    EXPECT_EQ("72.5", text(figure, "weight"));
    const std::vector<gVector> after = vertices();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(before[i], after[i]) << i;
    EXPECT_TRUE(messages.errors().empty());
}

// ---------------------------------------------------------------------------------------------
// getScalingMeasurements.

// The first call measures the rig in its T pose and leaves the human as it was; the second gives
// the kept values though the body has changed; the weight is in kilograms whatever the unit.
TEST_F(SkinCopyTest, ScalingMeasurementsAreMeasuredOnceWithTheWeightInKilograms)
{
    tnSmoothSkinAnthroImp* s = scaler();
    ASSERT_TRUE(s->setAnthroWeightUnits(tnScene::lb));
    ASSERT_TRUE(s->setAnthroDistUnits(tnScene::in));
    std::vector<float> joints;
    for (tnJoint* j : gList::snapshot<tnJoint>(figure->getJoints())) {
        float v[6] = {};
        joints.insert(joints.end(), v, v + j->getAngles(v, 0));
    }
    gMatrix location;
    figure->getLocation(location);

    const Dims first = measurementsOf(s);
    const auto designed = dims();
    const char* const lastNames[3] = {"HT", "WT", "HEAD_TOP_H"};
    for (int i = 0; i < D::count; ++i) {
        const std::string name = i < 46 ? anthroDimensionNames[i] : lastNames[i - 46];
        EXPECT_NEAR(designed.at(name), first[i], 0.05f) << name;
    }
    EXPECT_EQ(72.5f, first[fieldIndex(&D::WT)]);

    std::vector<float> jointsAfter;
    for (tnJoint* j : gList::snapshot<tnJoint>(figure->getJoints())) {
        float v[6] = {};
        jointsAfter.insert(jointsAfter.end(), v, v + j->getAngles(v, 0));
    }
    EXPECT_EQ(joints, jointsAfter);
    gMatrix locationAfter;
    figure->getLocation(locationAfter);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(location.m[r][c], locationAfter.m[r][c], 1e-4f);

    gMatrix raised;
    raised.setTranslation(gVector(0, 0, 30));
    site("bottom_head.top")->setLocation(&raised);
    figure->setProperty("weight", tnValue("90"));
    EXPECT_EQ(first, measurementsOf(s));
    EXPECT_TRUE(messages.errors().empty());
}

// ---------------------------------------------------------------------------------------------
// From a skinned source.

// A second rig whose upper arm is a fifth longer and whose figure says 80 kg, with its scaler.
class SkinCopyFromSkinTest : public SkinCopyTest {
protected:
    void SetUp() override
    {
        SkinCopyTest::SetUp();
        source = skinnedSource();
        ASSERT_NE(nullptr, source);
        sourceScaler = dynamic_cast<tnSmoothSkinAnthroImp*>(source->initAnthroscale("NHANES"));
        ASSERT_NE(nullptr, sourceScaler);
        tnSite* elbow = otherFigure->findSite("other.right_upper_arm.distal");
        ASSERT_NE(nullptr, elbow);
        gMatrix location;
        elbow->getLocation(&location);
        gVector p = location.getTranslation();
        p.scale(1.2f);
        location.setTranslation(p);
        elbow->setLocation(&location);
        otherFigure->setProperty("weight", tnValue("80"));
        // Not what the copy reads: the source's stature is measured.
        otherFigure->setProperty("stature", tnValue("150"));
        otherFigure->setProperty("ANTHRO_DATABASE", tnValue("CAESAR"));
    }

    tnHuman* source = nullptr;
    tnSmoothSkinAnthroImp* sourceScaler = nullptr;
};

// Onto a never-scaled human the source's own 46 dimensions are the targets, with its measured
// stature and its weight; then the units, database, properties, masses and centres.
TEST_F(SkinCopyFromSkinTest, ANeverScaledHumanTakesTheSourcesDimensions)
{
    const Dims S = measurementsOf(sourceScaler);
    const float stature = sourceScaler->getMeasurement(tnAnthroScale::MEAS_STATURE, tnScene::cm);
    ASSERT_NEAR(1.2f * dims().at("BICEP_L"), S[static_cast<size_t>(fieldIndex(&D::BICEP_L))], 0.05f);
    markSourceSegments();
    tnSmoothSkinAnthroImp* s = scaler();
    ASSERT_TRUE(s->setAnthroDistUnits(tnScene::ft));
    ASSERT_TRUE(s->setAnthroWeightUnits(tnScene::lb));

    ASSERT_TRUE(s->copyAnthroscale(source));

    const Dims T = measurementsOf(s);
    // The targets come back from six-decimal texts.
    for (size_t i = 0; i < 46; ++i) {
        EXPECT_NEAR(S[i], T[i], 1e-5f) << anthroDimensionNames[i];
        char expected[64];
        std::snprintf(expected, sizeof expected, "%f", static_cast<double>(S[i]));
        EXPECT_EQ(expected, text(figure, anthroDimensionNames[i])) << anthroDimensionNames[i];
    }
    EXPECT_NEAR(stature, T[static_cast<size_t>(fieldIndex(&D::HT))], 1e-3f);
    EXPECT_EQ(80.0f, T[static_cast<size_t>(fieldIndex(&D::WT))]);
    EXPECT_EQ(tnScene::cm, s->getAnthroDistUnits());
    EXPECT_EQ(tnScene::kg, s->getAnthroWeightUnits());
    EXPECT_STREQ("NHANES", s->getAntrhoDatabaseName());
    EXPECT_EQ("NHANES", text(figure, "ANTHRO_DATABASE"));
    EXPECT_EQ("80.000000", text(figure, "weight"));
    EXPECT_EQ("150.000000", text(figure, "stature"));
    expectSourceMasses();
    EXPECT_TRUE(messages.errors().empty());
}

// Onto a human scaled before, the dimension properties are written but the body follows the
// equations for the source's stature and weight, as a scaling to them would.
TEST_F(SkinCopyFromSkinTest, AScaledHumanFollowsTheEquations)
{
    const Dims S = measurementsOf(sourceScaler);
    const float stature = sourceScaler->getMeasurement(tnAnthroScale::MEAS_STATURE, tnScene::cm);
    tnSmoothSkinAnthroImp* s = scaler();
    ASSERT_EQ(tnAnthroScale::ANTHRO_OK, s->scaleHeightNweight(165, 60, nullptr));

    ASSERT_TRUE(s->copyAnthroscale(source));
    const Dims T = measurementsOf(s);
    const size_t bicep = static_cast<size_t>(fieldIndex(&D::BICEP_L));
    EXPECT_GT(std::fabs(S[bicep] - T[bicep]), 1.0f);

    ASSERT_EQ(tnAnthroScale::ANTHRO_OK, s->scaleHeightNweight(stature, 80, nullptr));
    const Dims direct = measurementsOf(s);
    for (size_t i = 0; i < D::count; ++i)
        EXPECT_NEAR(direct[i], T[i], 1e-3f * std::max(1.0f, std::fabs(direct[i]))) << i;
}

// A source weight outside the accepted range leaves the body unscaled, yet the copy goes on.
TEST_F(SkinCopyFromSkinTest, AnOutOfRangeSourceLeavesTheBodyButCopiesTheRest)
{
    otherFigure->setProperty("weight", tnValue("300"));
    markSourceSegments();
    const Dims S = measurementsOf(sourceScaler);
    tnSmoothSkinAnthroImp* s = scaler();
    const std::vector<gVector> before = vertices();

    ASSERT_TRUE(s->copyAnthroscale(source));

    const std::vector<gVector> after = vertices();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(before[i], after[i]) << i;
    char bicep[64];
    std::snprintf(bicep, sizeof bicep, "%f", static_cast<double>(S[static_cast<size_t>(fieldIndex(&D::BICEP_L))]));
    EXPECT_EQ(bicep, text(figure, "BICEP_L"));
    EXPECT_EQ("300.000000", text(figure, "weight"));
    EXPECT_EQ("NHANES", text(figure, "ANTHRO_DATABASE"));
    EXPECT_STREQ("NHANES", s->getAntrhoDatabaseName());
    expectSourceMasses();
}

// ---------------------------------------------------------------------------------------------
// From a segmented source.

struct SexCase {
    const char* gender;
    double buttockFront, buttockBack;
};
void PrintTo(const SexCase& c, std::ostream* out) { *out << c.gender; }

class SkinCopyFromSegmentedTest : public SkinCopyTest, public ::testing::WithParamInterface<SexCase> {};

// The source's measured dimensions are taken; the 14 it cannot measure are completed from this
// body, and the whole depths it gives are shared out as this body shares them. Then its database,
// properties, masses and centres.
TEST_P(SkinCopyFromSegmentedTest, CompletesTheDimensionsTheSourceCannotMeasure)
{
    const SexCase& sex = GetParam();
    figure->setProperty("gender", tnValue(sex.gender));
    tnSmoothSkinAnthroImp* s = scaler();
    ASSERT_NE(nullptr, s);
    // This body's own dimensions, as the copy measures them.
    const Dims M = measurementsOf(s);

    tnHuman* source = segmentedSource();
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, source->initAnthroscale("NHANES"));
    otherFigure->setProperty("weight", tnValue("80.5"));
    otherFigure->setProperty("stature", tnValue(181.25f));
    otherFigure->setProperty("ANTHRO_DATABASE", tnValue("whatever"));
    markSourceSegments();
    const Dims S = measurementsOf(source->getAnthroscale());
    ASSERT_TRUE(s->setAnthroWeightUnits(tnScene::gram));

    ASSERT_TRUE(s->copyAnthroscale(source));
    const Dims T = measurementsOf(s);

    auto at = [](const Dims& d, float D::* f) { return d[static_cast<size_t>(fieldIndex(f))]; };
    auto near = [&](float expected, float D::* f, const char* what) {
        EXPECT_NEAR(expected, at(T, f), 1e-3f * std::max(1.0f, std::fabs(expected))) << what;
    };
    // Measured by the source: taken as they are.
    for (auto f : {&D::HEAD_B, &D::NECK_L, &D::ELBOW_B, &D::CHEST_B, &D::TORSO_L, &D::PELVIS_H, &D::BUTT_B,
                   &D::THIGH_B, &D::CALF_D, &D::FOOT_L, &D::HT})
        near(at(S, f), f, anthroDimensionNames[fieldIndex(f)]);
    ASSERT_GT(at(S, &D::ELBOW_B), 0);
    ASSERT_EQ(at(S, &D::CHEST_ANT_D), at(S, &D::CHEST_PST_D));

    using F = float D::*;
    auto scaled = [&](F target, F by) { return at(M, target) * at(S, by) / at(M, by); };
    near(scaled(&D::WRIST_B, &D::ELBOW_B), &D::WRIST_B, "WRIST_B");
    near(scaled(&D::WRIST_D, &D::ELBOW_D), &D::WRIST_D, "WRIST_D");
    const float b = at(S, &D::CHEST_ANT_D) / (at(M, &D::CHEST_ANT_D) + at(M, &D::CHEST_PST_D));
    near(b * at(M, &D::CHEST_ANT_D), &D::CHEST_ANT_D, "CHEST_ANT_D");
    near(b * at(M, &D::CHEST_PST_D), &D::CHEST_PST_D, "CHEST_PST_D");
    near(b * at(M, &D::WAIST_ANT_D), &D::WAIST_ANT_D, "WAIST_ANT_D");
    near(b * at(M, &D::WAIST_PST_D), &D::WAIST_PST_D, "WAIST_PST_D");
    near(scaled(&D::WAIST_B, &D::CHEST_B), &D::WAIST_B, "WAIST_B");
    near(at(S, &D::TORSO_L) + at(S, &D::PELVIS_H), &D::FULL_TORSO_L, "FULL_TORSO_L");
    const float e = at(S, &D::BUTT_ANT_D) / (at(M, &D::BUTT_ANT_D) + at(M, &D::BUTT_PST_D));
    near(static_cast<float>(e * at(M, &D::BUTT_ANT_D) * sex.buttockFront), &D::BUTT_ANT_D, "BUTT_ANT_D");
    near(static_cast<float>(e * at(M, &D::BUTT_PST_D) * sex.buttockBack), &D::BUTT_PST_D, "BUTT_PST_D");
    near(scaled(&D::THIGH_INT_B, &D::THIGH_B), &D::THIGH_INT_B, "THIGH_INT_B");
    near(scaled(&D::THIGH_INT_D, &D::THIGH_D), &D::THIGH_INT_D, "THIGH_INT_D");
    for (F f : {&D::KNEE_B, &D::ANK_MIN_B, &D::ANKLE_B})
        near(scaled(f, &D::CALF_B), f, anthroDimensionNames[fieldIndex(f)]);
    for (F f : {&D::KNEE_D, &D::ANK_MIN_D, &D::ANKLE_D})
        near(scaled(f, &D::CALF_D), f, anthroDimensionNames[fieldIndex(f)]);
    EXPECT_EQ(80.5f, at(T, &D::WT));

    EXPECT_STREQ("NHANES", s->getAntrhoDatabaseName());
    EXPECT_EQ("80.500000", text(figure, "weight"));
    EXPECT_EQ("181.250000", text(figure, "stature"));
    EXPECT_EQ("NHANES", text(figure, "ANTHRO_DATABASE"));
    EXPECT_EQ(tnScene::gram, s->getAnthroWeightUnits());
    expectSourceMasses();
    EXPECT_TRUE(messages.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Sexes, SkinCopyFromSegmentedTest,
                         ::testing::Values(SexCase{"male", 0.815, 0.815}, SexCase{"female", 0.9, 0.68}),
                         [](const ::testing::TestParamInfo<SexCase>& info) {
                             return std::string(info.param.gender);
                         });

// A source dimension it could not measure leaves this body's own there and in what is completed
// from it; a source without a scaler is given one for "ANSUR".
TEST_F(SkinCopyTest, AbsentSourceDimensionsKeepThisBodysOwn)
{
    tnSmoothSkinAnthroImp* s = scaler();
    const Dims M = measurementsOf(s);
    tnHuman* source = segmentedSource();
    ASSERT_NE(nullptr, source);
    // The elbow breadth and the whole chest depth are measured between these sites.
    otherFigure->findSite("other.right_lower_arm.left")->setName("gone");
    otherFigure->findSite("other.l5.back")->setName("gone");

    ASSERT_TRUE(s->copyAnthroscale(source));
    ASSERT_NE(nullptr, source->getAnthroscale());
    EXPECT_STREQ("ANSUR", s->getAntrhoDatabaseName());
    const Dims T = measurementsOf(s);
    for (auto f : {&D::ELBOW_B, &D::WRIST_B, &D::CHEST_ANT_D, &D::CHEST_PST_D, &D::WAIST_ANT_D, &D::WAIST_PST_D}) {
        const size_t i = static_cast<size_t>(fieldIndex(f));
        EXPECT_NEAR(M[i], T[i], 1e-3f) << anthroDimensionNames[i];
    }
    for (float v : T)
        EXPECT_TRUE(std::isfinite(v) && v > -1);
}

// A rig the scalers cannot work on refuses the copy before anything changes: no body, scaler,
// property or mass is touched, on either side.
TEST_F(SkinCopyTest, AnIncompleteRigRefusesTheCopy)
{
    tnSmoothSkinAnthroImp* s = scaler();
    tnHuman* source = segmentedSource();
    ASSERT_NE(nullptr, source);
    markSourceSegments();
    otherFigure->setProperty("weight", tnValue("80.5"));
    site("right_foot.normal")->setName("gone");
    std::vector<float> masses;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        masses.push_back(segment->getMass());
    const std::vector<gVector> before = vertices();

    EXPECT_FALSE(s->copyAnthroscale(source));

    EXPECT_EQ(nullptr, source->getAnthroscale());
    EXPECT_EQ(before, vertices());
    std::vector<float> massesAfter;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        massesAfter.push_back(segment->getMass());
    EXPECT_EQ(masses, massesAfter);
    EXPECT_EQ("72.5", text(figure, "weight"));
    EXPECT_EQ("(none)", text(figure, "HEAD_B"));
    const auto errors = messages.errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ("ERROR: smooth-skin scaling: no site right_foot.normal\n", errors.front());
}

// Without the ear site "bottom_head.tragion_right" and a landmark "calf_left" the rig takes a copy;
// from a segmented human also without a site only the mass model measures, since that copy takes
// the source's masses.
TEST_F(SkinCopyTest, ARigWithoutTheEarSiteOrALeftCalfLandmarkTakesACopy)
{
    tnSmoothSkinAnthroImp* s = scaler();
    tnHuman* source = segmentedSource();
    ASSERT_NE(nullptr, source);
    otherFigure->setProperty("weight", tnValue("80.5"));
    delete site("bottom_head.tragion_right");
    ASSERT_NE(0, landmark("calf_left")->setName("shin_left"));
    delete site("right_lower_arm.back");
    const std::vector<gVector> before = vertices();
    messages.clear();

    EXPECT_TRUE(s->copyAnthroscale(source));

    EXPECT_FALSE(before == vertices()) << "the body is scaled";
    EXPECT_EQ("80.500000", text(figure, "weight"));
    EXPECT_NE("(none)", text(figure, "HEAD_B"));
    EXPECT_TRUE(messages.errors().empty());
}

// The head and hand meshes keep their seams as the scalers left them; every other mesh pushes its
// seam vertices onto its neighbours. The rig has no seams: the test pairs one vertex of the palm
// with one of a finger, and one of the calf with one of the foot, and pulls each pair apart before
// the copy, which records the body as it then is.
TEST_F(SkinCopyTest, SeamsCloseAroundEveryMeshButTheHeadsAndTheHands)
{
    struct Seam {
        tnMeshGeometry* own;
        tnMeshGeometry* neighbour;
        int a, b;
    };
    auto position = [](tnMeshGeometry* m, int v) {
        gVector p;
        m->getNodeCoords(v, p);
        return p;
    };
    skin->notifyEditsOn();
    std::vector<Seam> seams;
    for (auto [own, neighbour] : {std::pair<const char*, const char*>{"palm_right", "index_proximal_right"},
                                  {"calf_right", "foot_right"}}) {
        Seam seam{mesh(own), mesh(neighbour), 0, 0};
        ASSERT_NE(nullptr, seam.own);
        ASSERT_NE(nullptr, seam.neighbour);
        gVector shared = position(seam.neighbour, seam.b);
        seam.own->setNodeLocation(seam.a, shared);
        tnMeshInternals* internals = seam.own->getMeshInternals();
        internals->setNeighbors({seam.neighbour});
        internals->_identifySharedVertices(0);
        std::list<int> a, b;
        internals->getSharedVertices(0, a, b);
        ASSERT_FALSE(a.empty()) << own;
        seam.a = a.front();
        seam.b = b.front();
        gVector pulled = position(seam.own, seam.a);
        pulled.add(gVector(0.3f, -0.2f, 0.1f));
        seam.own->setNodeLocation(seam.a, pulled);
        seams.push_back(seam);
    }
    skin->notifyEditsComplete();
    tnHuman* source = segmentedSource();
    ASSERT_NE(nullptr, source);
    ASSERT_TRUE(scaler()->copyAnthroscale(source));

    skin->initializeToMeshState(1);
    const Seam& palm = seams[0];
    const Seam& calf = seams[1];
    gVector apart = position(palm.own, palm.a);
    apart.sub(position(palm.neighbour, palm.b));
    EXPECT_GT(apart.mag(), 0.1f);
    EXPECT_EQ(position(calf.own, calf.a), position(calf.neighbour, calf.b));
}

}  // namespace
