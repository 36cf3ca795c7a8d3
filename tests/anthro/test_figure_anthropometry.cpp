// Body-part dimensions read from the geometry of a figure, and parts resized to given dimensions,
// on the anthropometric test human (4 cm blocks, sites in the limb frame).
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "anthro/AnthroHuman.h"
#include "support/MessageCapture.h"
#include "tnFigureAnthropometry.h"
#include "tnGeometry.h"

namespace {

using H = tnHuman;

struct Expected {
    H::anthroPart part;
    const char* label;
    int count;
    float dims[3];  // NaN: not checked here
};

const float kAny = std::nanf("");

// Every segment a 4 cm block, unscaled: scale vectors read (2, 2, 1); boxes and site distances
// from the limb-frame sites of the figure file.
const Expected kParts[] = {
    {H::ANTHRO_HEAD, "head dimensions (thickness,width,HEIGHT): ", 1, {2, 2, 1}},
    {H::ANTHRO_NECK, "neck dimensions (thickness,width,LENGTH): ", 1, {2, 2, 1}},
    // The spine, upper torso and clavicles; the shoulder 17 cm across and 49 cm above the waist.
    {H::ANTHRO_TORSO, "torso dimensions (thickness,width,LENGTH): ", 9, {4, 34, 49}},
    {H::ANTHRO_UPPER_ARM, "upper arm dimensions (thickness,width,LENGTH): ", 2, {4, 4, 30}},
    {H::ANTHRO_LOWER_ARM, "lower arm dimensions (thickness,width,LENGTH): ", 2, {4, 4, 26}},
    // Both palms with 12 finger and 3 thumb segments each; the palm turns its axes.
    {H::ANTHRO_HAND, "hand dimensions (thickness,width,LENGTH): ", 32, {kAny, kAny, kAny}},
    {H::ANTHRO_UPPER_LEG, "upper leg dimensions (thickness,width,LENGTH): ", 2, {2, 2, 1}},
    {H::ANTHRO_LOWER_LEG, "lower leg dimensions (thickness,width,LENGTH): ", 2, {2, 2, 1}},
    // Foot and toes: the toes' block 15 cm ahead and 8 cm along.
    {H::ANTHRO_FOOT, "foot dimensions (length,width,HEIGHT): ", 4, {19, 4, 12}},
    {H::ANTHRO_PELVIS, "pelvic dimensions (thickness,width,LENGTH): ", 1, {2, 2, 1}},
    {H::ANTHRO_EYES, "eye dimensions (body center,interpupillary,chin): ", 2, {4, 4, 4}},
};

struct FigureAnthropometryTest : tnAnthroScaleImpTest {
    struct Result {
        int count = 0;
        float dims[3] = {0, 0, 0};
        const char* label = nullptr;
        std::vector<std::string> names;
    };
    Result measure(H::anthroPart part)
    {
        Result r;
        tnSegment* segments[FIGURE_ANTHRO_MAX_SEGMENTS] = {};
        r.count = getfigureanthropometry(figure, part, segments, r.dims, nullptr, &r.label);
        for (int i = 0; i < r.count; ++i)
            r.names.push_back(segments[i]->getName());
        std::sort(r.names.begin(), r.names.end());
        return r;
    }
    // A fresh test human in place of the present one.
    void reload()
    {
        tnFigureImp::destroy(figure);
        const std::string path = std::string(TARN_TEST_DATA) + "/human/anthro_human.fig";
        figure = tnFigureImp::readFromFile(path.c_str(), "human");
        ASSERT_NE(nullptr, figure);
        human = static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure));
        ASSERT_NE(nullptr, human);
    }
    void rename(const char* segment, const char* name) { figure->findSegment(segment)->setName(name); }
    void renameJoint(const char* joint, const char* name) { figure->findJoint(joint)->setName(name); }
    // Every site's local location by "segment.site".
    std::map<std::string, gMatrix> locals()
    {
        std::map<std::string, gMatrix> out;
        for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
            for (tnSite* s : gList::snapshot<tnSite>(segment->getSites()))
                s->getLocation(&out[std::string(segment->getName()) + "." + s->getName()]);
        return out;
    }
    std::vector<float> jointValues()
    {
        std::vector<float> out;
        for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
            float v[6] = {};
            const int n = joint->getAngles(v, 0);
            out.insert(out.end(), v, v + std::max(n, 0));
        }
        return out;
    }
};

void expectNear(const gMatrix& a, const gMatrix& b, float tolerance, const std::string& what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << what << " [" << r << "][" << c << "]";
}

void expectDims(const Expected& e, const float* dims)
{
    for (int k = 0; k < 3; ++k) {
        if (!std::isnan(e.dims[k])) {
            EXPECT_NEAR(e.dims[k], dims[k], 1e-3) << e.label << k;
        }
    }
}

}  // namespace

TEST_F(FigureAnthropometryTest, EveryPartWithItsLabelCountAndDimensions)
{
    for (const Expected& e : kParts) {
        const Result r = measure(e.part);
        EXPECT_EQ(e.count, r.count) << e.label;
        ASSERT_NE(nullptr, r.label);
        EXPECT_STREQ(e.label, r.label);
        expectDims(e, r.dims);
        gVector dims;
        EXPECT_EQ(1, human->getAnthroScale(e.part, dims)) << e.label;
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(r.dims[k], dims[k]) << e.label << k;
    }
    // The palm's frame is turned against the fingers' limb frame: 4 cm thick, the four fingers
    // 10 cm across, the palm's block and three 2 cm finger segments 16 cm along.
    Result hand = measure(H::ANTHRO_HAND);
    std::vector<float> sorted(hand.dims, hand.dims + 3);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(4, sorted[0], 1e-3);
    EXPECT_NEAR(10, sorted[1], 1e-3);
    EXPECT_NEAR(16, sorted[2], 1e-3);
    EXPECT_EQ((std::vector<std::string>{"left_eyeball", "right_eyeball"}), measure(H::ANTHRO_EYES).names);
    EXPECT_EQ((std::vector<std::string>{"left_foot", "left_toes", "right_foot", "right_toes"}),
              measure(H::ANTHRO_FOOT).names);
}

// A human standing on a foot hangs from it; its feet and hands are still only feet and hands, and
// it stays on its foot where it stood.
TEST_F(FigureAnthropometryTest, AHumanStandingOnAFootMeasuresLikeASeatedOne)
{
    gVector seated[2];
    ASSERT_EQ(1, human->getAnthroScale(H::ANTHRO_FOOT, seated[0]));
    ASSERT_EQ(1, human->getAnthroScale(H::ANTHRO_HAND, seated[1]));
    ASSERT_EQ(1, human->setSupport(tnHuman::RIGHT_FOOT));
    gMatrix before;
    figure->getLocation(before);
    gVector standing[2];
    ASSERT_EQ(1, human->getAnthroScale(H::ANTHRO_FOOT, standing[0]));
    ASSERT_EQ(1, human->getAnthroScale(H::ANTHRO_HAND, standing[1]));
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(seated[p][k], standing[p][k], 1e-3) << p << k;
    EXPECT_EQ(tnHuman::RIGHT_FOOT, human->getSupport());
    gMatrix after;
    figure->getLocation(after);
    expectNear(before, after, 1e-4f, "location");
}

// The frame is the part's reference segment's, or for the torso the waist's first site (the
// foot's and torso's in the neutral pose, which the figure is put in first).
TEST_F(FigureAnthropometryTest, ReferenceFrames)
{
    std::vector<float> values(static_cast<size_t>(figure->getNDOFs()));
    resetfigurejoints(figure, values.data(), 0);
    const std::pair<H::anthroPart, gMatrix> frames[] = {
        {H::ANTHRO_HEAD, global("bottom_head.base")},
        {H::ANTHRO_TORSO, global("lower_torso.waist")},
        {H::ANTHRO_UPPER_ARM, global("right_upper_arm.base")},
        {H::ANTHRO_FOOT, global("right_foot.base")},
    };
    for (const auto& [part, expected] : frames) {
        gMatrix frame;
        float dims[3];
        std::vector<tnSegment*> segments;
        ASSERT_GT(getfigureanthropometry(figure, part, segments, dims, &frame, nullptr), 0);
        expectNear(expected, frame, 1e-4f, std::to_string(part));
    }
}

// Measuring zeroes the joints for the pose-dependent parts and puts them back.
TEST_F(FigureAnthropometryTest, PosedFigureMeasuresAsNeutralAndKeepsItsPose)
{
    const float bend[3] = {0.4f, 0.3f, 0.05f};
    figure->findJoint("right_toes")->setAngles(bend, 0);
    figure->findJoint("right_wrist")->setAngles(bend, 0);
    figure->findJoint("spine_3")->setAngles(bend, 0);
    const std::vector<float> before = jointValues();
    for (H::anthroPart part : {H::ANTHRO_FOOT, H::ANTHRO_HAND, H::ANTHRO_TORSO}) {
        const Result r = measure(part);
        expectDims(kParts[part], r.dims);
    }
    EXPECT_EQ(before, jointValues());
}

TEST_F(FigureAnthropometryTest, ResetFigureJointsSavesZeroesAndRestores)
{
    const float bend[3] = {0.2f, -0.1f, 0.3f};
    figure->findJoint("left_hip")->setAngles(bend, 0);
    const std::vector<float> before = jointValues();
    std::vector<float> values(static_cast<size_t>(figure->getNDOFs()));
    const int count = resetfigurejoints(figure, values.data(), 0);
    EXPECT_EQ(figure->getNDOFs(), count);
    for (float v : jointValues())
        EXPECT_EQ(0.0f, v);
    EXPECT_EQ(count, resetfigurejoints(figure, values.data(), count));
    EXPECT_EQ(before, jointValues());
    EXPECT_EQ(0, resetfigurejoints(nullptr, values.data(), 0));
}

// Figures whose parts are named otherwise or are missing.
TEST_F(FigureAnthropometryTest, MissingPartsGiveZeroWithTwoErrors)
{
    struct Case {
        const char* what;
        void (*edit)(FigureAnthropometryTest&);
        H::anthroPart part;
        const char* missing;
    };
    const Case cases[] = {
        {"no head, no bottom_head", [](FigureAnthropometryTest& t) { t.rename("bottom_head", "skull"); },
         H::ANTHRO_HEAD, "bottom_head"},
        {"right upper leg without left", [](FigureAnthropometryTest& t) { t.rename("left_upper_leg", "thigh"); },
         H::ANTHRO_UPPER_LEG, "upper_leg"},
        {"no waist joint", [](FigureAnthropometryTest& t) { t.renameJoint("waist", "lumbar"); }, H::ANTHRO_TORSO,
         "waist"},
        {"no left shoulder", [](FigureAnthropometryTest& t) { t.renameJoint("left_shoulder", "ls"); },
         H::ANTHRO_TORSO, "waist"},
        {"no palms", [](FigureAnthropometryTest& t) { t.rename("left_palm", "mitt"); }, H::ANTHRO_HAND, "palm"},
        {"one eyeball", [](FigureAnthropometryTest& t) { t.rename("left_eyeball", "glass"); }, H::ANTHRO_EYES,
         "eye"},
        {"no right foot", [](FigureAnthropometryTest& t) { t.rename("right_foot", "paw"); }, H::ANTHRO_FOOT,
         "foot"},
        {"no neck", [](FigureAnthropometryTest& t) { t.rename("neck", "collar"); }, H::ANTHRO_NECK, "neck"},
        {"no pelvis", [](FigureAnthropometryTest& t) { t.rename("lower_torso", "hips"); }, H::ANTHRO_PELVIS,
         "lower_torso"},
        // Found but unmeasurable: a segment without surface, an arm without its length sites.
        {"head without surface",
         [](FigureAnthropometryTest& t) { tnSegment::createInMemory(t.figure, "head"); }, H::ANTHRO_HEAD,
         "bottom_head"},
        {"right upper leg without surface",
         [](FigureAnthropometryTest& t) {
             t.rename("right_upper_leg", "thigh");
             tnSegment::createInMemory(t.figure, "right_upper_leg");
         },
         H::ANTHRO_UPPER_LEG, "upper_leg"},
        {"arm without proximal", [](FigureAnthropometryTest& t) { t.site("right_upper_arm.proximal")->setName("p"); },
         H::ANTHRO_UPPER_ARM, "upper_arm"},
        {"arm without distal", [](FigureAnthropometryTest& t) { t.site("right_lower_arm.distal")->setName("d"); },
         H::ANTHRO_LOWER_ARM, "lower_arm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reload();
        c.edit(*this);
        MessageCapture capture;
        EXPECT_EQ(0, measure(c.part).count);
        gVector dims;
        EXPECT_EQ(0, human->getAnthroScale(c.part, dims));
        const std::vector<std::string> expected = {
            "figure \"human\" does not have the appropriate structure:\n",
            std::string("can't find body part corresponding to \"") + c.missing + "\"\n"};
        std::vector<std::string> errors = capture.errors();
        ASSERT_EQ(4u, errors.size());
        EXPECT_EQ(expected, std::vector<std::string>(errors.begin(), errors.begin() + 2));
        EXPECT_EQ(expected, std::vector<std::string>(errors.begin() + 2, errors.end()));
    }
}

TEST_F(FigureAnthropometryTest, OtherNamesOfTheParts)
{
    rename("bottom_head", "head");
    EXPECT_EQ((std::vector<std::string>{"head"}), measure(H::ANTHRO_HEAD).names);
    renameJoint("waist", "spine_waist");
    EXPECT_EQ(9, measure(H::ANTHRO_TORSO).count);
    EXPECT_NEAR(34, measure(H::ANTHRO_TORSO).dims[1], 1e-3);
    // Hands called "hand" are measured through them, their fingers counted.
    const Result palms = measure(H::ANTHRO_HAND);
    rename("right_palm", "right_hand");
    rename("left_palm", "left_hand");
    const Result hands = measure(H::ANTHRO_HAND);
    EXPECT_EQ(32, hands.count);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(palms.dims[k], hands.dims[k]);
    MessageCapture capture;
    EXPECT_EQ(0, getfigureanthropometry(figure, H::anthroPart(11), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1u, capture.errors().size());
}

// Asking for the measured dimensions changes nothing: every factor is 1.
TEST_F(FigureAnthropometryTest, TargetEqualToMeasuredLeavesEverySegmentUnscaled)
{
    const auto before = locals();
    for (const Expected& e : kParts) {
        gVector dims;
        ASSERT_EQ(1, human->getAnthroScale(e.part, dims)) << e.label;
        EXPECT_EQ(1, human->setAnthroScale(e.part, dims)) << e.label;
    }
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
        gVector scale;
        segment->getGeometry()->getScaleVector(&scale);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(1.0f, scale[k], 1e-5) << segment->getName();
    }
    const auto after = locals();
    for (const auto& [name, m] : before)
        expectNear(m, after.at(name), 1e-4f, name);
}

// Random targets for every part read back as set: the differential check of the axis matching.
TEST_F(FigureAnthropometryTest, SetDimensionsReadBackAsSet)
{
    std::mt19937 random(4049);
    std::uniform_real_distribution<float> factor(0.6f, 1.6f);
    for (const Expected& e : kParts) {
        gVector dims, target, now;
        ASSERT_EQ(1, human->getAnthroScale(e.part, dims));
        for (int k = 0; k < 3; ++k)
            target[k] = dims[k] * factor(random);
        ASSERT_EQ(1, human->setAnthroScale(e.part, target)) << e.label;
        ASSERT_EQ(1, human->getAnthroScale(e.part, now));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(target[k], now[k], 1e-3f * target[k]) << e.label << k;
    }
}

TEST_F(FigureAnthropometryTest, SetAnthroScaleRestoresTheHumanAndFollowsTheLegLength)
{
    ASSERT_FLOAT_EQ(90.0f, human->getLegLength());  // foot 8, lower leg 40, upper leg 42
    const float bend[3] = {0.3f, 0.1f, -0.2f};
    figure->findJoint("right_hip")->setAngles(bend, 0);
    figure->findJoint("spine_4")->setAngles(bend, 0);
    human->setSupport(H::LEFT_FOOT);
    tn.simulationMode = 1;
    gMatrix location;
    figure->getLocation(location);
    const std::vector<float> joints = jointValues();

    EXPECT_EQ(1, human->setAnthroScale(H::ANTHRO_LOWER_LEG, gVector(2, 2, 1.5f)));
    EXPECT_FLOAT_EQ(110.0f, human->getLegLength());
    EXPECT_EQ(joints, jointValues());
    EXPECT_EQ(H::LEFT_FOOT, human->getSupport());
    EXPECT_EQ(1, tn.simulationMode);
    gMatrix now;
    figure->getLocation(now);
    expectNear(location, now, 1e-4f, "location");
    EXPECT_NEAR(60.0f, local("left_lower_leg.ankle").m[3][2], 1e-4);

    // A part the figure lacks: nothing changes.
    rename("left_eyeball", "glass");
    const auto before = locals();
    MessageCapture capture;
    EXPECT_EQ(0, human->setAnthroScale(H::ANTHRO_EYES, gVector(5, 5, 5)));
    EXPECT_EQ(2u, capture.errors().size());
    EXPECT_EQ(0, human->setAnthroScale(H::ANTHRO_HEAD, gVector(-2, 2, 1)));
    EXPECT_EQ(joints, jointValues());
    EXPECT_EQ(H::LEFT_FOOT, human->getSupport());
    EXPECT_EQ(1, tn.simulationMode);
    const auto after = locals();
    for (const auto& [name, m] : before)
        expectNear(m, after.at(name), 1e-5f, name);
    EXPECT_FLOAT_EQ(110.0f, human->getLegLength());
}

// Dimensions that would carry the part beyond any body are refused, as the scalers refuse theirs:
// one error, nothing changed (a head of 1e30 cm had an infinite mass); so are dimensions too small
// for a float to hold the part.
TEST_F(FigureAnthropometryTest, DimensionsBeyondAnyBodyAreRefusedAndChangeNothing)
{
    struct Case {
        H::anthroPart part;
        gVector target;
    } cases[] = {
        {H::ANTHRO_HEAD, gVector(1e30f, 2, 1)},
        {H::ANTHRO_HEAD, gVector(2, 2, 1e6f)},
        {H::ANTHRO_UPPER_ARM, gVector(4, 4, 1e30f)},
        {H::ANTHRO_TORSO, gVector(4, 1e7f, 49)},
        {H::ANTHRO_FOOT, gVector(19, 4, 1e30f)},
        // Beyond the scalers' largest, though each segment alone stays within it.
        {H::ANTHRO_TORSO, gVector(4, 34, 4e5f)},
        // Targets or factors that no normal float holds: the part could not be set back.
        {H::ANTHRO_HEAD, gVector(1e-40f, 2, 1)},
        {H::ANTHRO_HEAD, gVector(2e-38f, 2, 1)},
        {H::ANTHRO_UPPER_ARM, gVector(4, std::nanf(""), 30)},
        // Normal floats all, but too small for the part to be measured, so set back, at all.
        {H::ANTHRO_HAND, gVector(1e-36f, 1e-36f, 1e-36f)},
        {H::ANTHRO_HAND, gVector(10, 16, 1e-3f)},
    };
    human->setSupport(H::LEFT_FOOT);
    const BodyState before(figure);
    const std::vector<float> joints = jointValues();
    for (const Case& c : cases) {
        MessageCapture capture;
        EXPECT_EQ(0, human->setAnthroScale(c.part, c.target)) << c.part;
        EXPECT_EQ(1u, capture.errors().size()) << c.part;
    }
    before.expectSame(BodyState(figure));
    EXPECT_EQ(joints, jointValues());
    EXPECT_EQ(H::LEFT_FOOT, human->getSupport());
    EXPECT_FLOAT_EQ(90.0f, human->getLegLength());
}
