// The smooth-skin scaling driver on the skin-scaling rig: scalings that repeat exactly, the frame
// given back, the figure properties a scaling leaves, the calf correction, the debug table, and the
// first scaling of a figure that carries an earlier scaling's dimensions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "gList.h"
#include "skinanthro/SkinScaleBody.h"
#include "skinanthro/SkinScaleRig.h"
#include "support/ScratchDir.h"
#include "tnJoint.h"
#include "tnValue.h"

namespace {

using MEAS = tnAnthroScale::MEASUREMENT;

class SkinScaleDriver : public SkinScaleRig {
protected:
    void SetUp() override
    {
        SkinScaleRig::SetUp();
        if (HasFatalFailure())
            return;
        s = std::make_unique<SkinDriverScaler>(human, "ANSUR");
    }

    std::string property(const char* name)
    {
        tnValue value;
        if (!figure->getProperty(name, &value) || value.kind != tnValue::V_STRING)
            return "<none>";
        return value.text;
    }
    float stature() { return s->getMeasurement(MEAS(0), tnScene::cm); }
    anthroDimensions measured()
    {
        anthroDimensions d{};
        s->_measureAnthroDimensions_(&d);
        return d;
    }
    std::vector<float> jointValues()
    {
        std::vector<float> out;
        for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
            float v[6] = {};
            const int n = joint->getAngles(v, 0);
            out.insert(out.end(), v, v + n);
        }
        return out;
    }

    std::unique_ptr<SkinDriverScaler> s;
};

TEST_F(SkinScaleDriver, TwoMinusOnesDoNothing)
{
    EXPECT_FALSE(s->_scaleHuman_(-1, -1, false));
    EXPECT_EQ(s->scalingDimensions.HT, -1);
    EXPECT_EQ(property("height"), "<none>");
}

// Every scaling starts from the unscaled rig, so returning to a shape gives it exactly.
TEST_F(SkinScaleDriver, ScalingBackToAShapeGivesThatShapeAgain)
{
    const struct {
        float stature, weight;
    } shapes[] = {{168, 61}, {192, 104}, {151, 48}};
    for (const auto& b : shapes) {
        SCOPED_TRACE(b.stature);
        ASSERT_EQ(s->scaleHeightNweight(170, 66, nullptr), tnAnthroScale::ANTHRO_OK);
        const SkinScaleBody first = SkinScaleBody::of(figure, skin);
        ASSERT_TRUE(first.finite());
        ASSERT_EQ(s->scaleHeightNweight(b.stature, b.weight, nullptr), tnAnthroScale::ANTHRO_OK);
        const SkinScaleBody other = SkinScaleBody::of(figure, skin);
        ASSERT_TRUE(other.finite());
        EXPECT_FALSE(nearVector(first.vertices[0], other.vertices[0], 1e-3f) &&
                     nearVector(first.vertices.back(), other.vertices.back(), 1e-3f));
        ASSERT_EQ(s->scaleHeightNweight(170, 66, nullptr), tnAnthroScale::ANTHRO_OK);
        expectSameBody(first, SkinScaleBody::of(figure, skin), 1e-4f);
    }
}

TEST_F(SkinScaleDriver, TheFrameIsGivenBackAndTheToesStayPut)
{
    tn.simulationMode = 1;
    ASSERT_EQ(1, human->setSupport(tnHuman::RIGHT_FOOT));
    human->setKneeControl(tnHuman::LEFT, tnHuman::KNEE_HOLD_CURRENT);
    const float elbow[6] = {0.3f};
    figure->findJoint("left_elbow")->setAngles(elbow, 0);
    const std::vector<float> joints = jointValues();
    const int knee = human->getKneeControlType(tnHuman::LEFT);
    const gVector toes = globalPosition("left_toes.distal");

    ASSERT_EQ(s->scaleHeightNweight(188, 90, nullptr), tnAnthroScale::ANTHRO_OK);
    EXPECT_EQ(tn.simulationMode, 1);
    EXPECT_EQ(human->getSupport(), tnHuman::RIGHT_FOOT);
    EXPECT_EQ(human->getKneeControlType(tnHuman::LEFT), knee);
    const std::vector<float> after = jointValues();
    ASSERT_EQ(after.size(), joints.size());
    for (size_t i = 0; i < joints.size(); ++i)
        EXPECT_NEAR(after[i], joints[i], 1e-6f) << "joint value " << i;
    EXPECT_TRUE(nearVector(globalPosition("left_toes.distal"), toes, 1e-3f));
    EXPECT_NE(0, figure->getModified());
}

TEST_F(SkinScaleDriver, AScalingLeavesItsDimensionsAsProperties)
{
    ASSERT_EQ(s->scaleHeightNweight(182, 84, nullptr), tnAnthroScale::ANTHRO_OK);
    const std::regex sixDecimals("-?[0-9]+\\.[0-9]{6}");
    const anthroDimensions now = measured();
    char text[64];
    // Measured in the scaling's posture, which stands straighter than the human's own.
    const std::string height = property("height");
    EXPECT_TRUE(std::regex_match(height, sixDecimals)) << height;
    EXPECT_NEAR(std::atof(height.c_str()), 182, 0.5);
    EXPECT_EQ(property("weight"), "84.000000");
    EXPECT_EQ(property("ANTHRO_DATABASE"), "ANSUR");
    for (int i = 0; i < 46; ++i) {
        const std::string saved = property(anthroDimensionNames[i]);
        EXPECT_TRUE(std::regex_match(saved, sixDecimals)) << anthroDimensionNames[i] << " " << saved;
        std::snprintf(text, sizeof text, "%f", s->scalingDimensions[i]);
        EXPECT_EQ(saved, text) << anthroDimensionNames[i];
    }
    // The upper arm is aimed at 0.9 of its computed length, which is what is saved.
    EXPECT_NEAR(now.BICEP_L, 0.9f * s->scalingDimensions.BICEP_L, 0.01f * s->scalingDimensions.BICEP_L);
    // The calves make the stature exact.
    EXPECT_NEAR(stature(), 182, 0.05f);
    EXPECT_FLOAT_EQ(s->scalingDimensions.HT, 182);
}

// The band of the lower pelvis is measured on the unscaled body each time; a man's is widened by 10
// at each end.
TEST_F(SkinScaleDriver, AMansPelvisBandIsWidened)
{
    s->humanType = tnAnthroScale::HUMAN_FEMALE;
    ASSERT_EQ(s->scaleHeightNweight(172, 68, nullptr), tnAnthroScale::ANTHRO_OK);
    const float near = s->pelvisBandNear, far = s->pelvisBandFar;
    EXPECT_GT(near, 0);
    EXPECT_GT(far, near);
    EXPECT_NEAR(stature(), 172, 0.05f);
    s->humanType = tnAnthroScale::HUMAN_MALE;
    ASSERT_EQ(s->scaleHeightNweight(172, 68, nullptr), tnAnthroScale::ANTHRO_OK);
    EXPECT_NEAR(s->pelvisBandNear, near + 10, 1e-4f);
    EXPECT_NEAR(s->pelvisBandFar, far - 10, 1e-4f);
}

// The calf correction alone: both lower legs stretched alike, each foot carried by its ankle.
TEST_F(SkinScaleDriver, TheCalfCorrectionCarriesTheFeet)
{
    ASSERT_EQ(s->scaleHeightNweight(176, 72, nullptr), tnAnthroScale::ANTHRO_OK);
    const float before = stature();
    tnMeshGeometry* foot = mesh("foot_left");
    ASSERT_NE(foot, nullptr);
    gVector vertexBefore, vertexAfter;
    // In the scaling's frame, where the skin's coordinates are the world's.
    humanBehaviors snapshot;
    int mode = 0, count = 0;
    tnHuman::supportType support = tnHuman::SEATED;
    std::vector<float> joints(static_cast<size_t>(tnSmoothSkinAnthroImp::s_jointBufferSize_(human)));
    tnSmoothSkinAnthroImp::s_preScaling_(human, &snapshot, &mode, joints.data(), &count, &support);
    skin->initializeToMeshState(1);
    skin->notifyEditsOn();
    const gVector ankleBefore = globalPosition("left_foot.proximal");
    foot->getNodeCoords(0, vertexBefore);
    s->_correctCalfToMatchStature_(before + 3);
    const gVector ankleAfter = globalPosition("left_foot.proximal");
    foot->getNodeCoords(0, vertexAfter);
    // Within the tolerance nothing moves.
    s->_correctCalfToMatchStature_(stature() + 0.04f);
    const gVector ankleLast = globalPosition("left_foot.proximal");
    skin->notifyEditsComplete();
    tnSmoothSkinAnthroImp::s_postScaling_(human, snapshot, mode, joints.data(), count, support);
    // Stored vertices may be relative to the figure's location: turned into the world's axes.
    gMatrix location;
    if (tnSmoothSkin::getSkinFrame() == tnSmoothSkin::FIGURE_FRAME)
        figure->getLocation(location);
    const gVector stored = vertexAfter - vertexBefore, carried = ankleAfter - ankleBefore;
    gVector moved(0, 0, 0);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            moved[j] += stored[i] * location.m[i][j];
    EXPECT_TRUE(nearVector(moved, carried, 1e-3f)) << moved[0] << " " << moved[1] << " " << moved[2] << " against "
                                                   << carried[0] << " " << carried[1] << " " << carried[2];
    EXPECT_GT((ankleAfter - ankleBefore).mag(), 1.0f);
    EXPECT_NEAR(stature(), before + 3, 0.2f);
    EXPECT_TRUE(nearVector(ankleLast, ankleAfter, 0));
}

TEST_F(SkinScaleDriver, TheDebugTableIsAppendedRunByRun)
{
    ScratchDir dir;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    setenv("TR_ANTHRO_DEBUG", "1", 1);
    const tnAnthroScale::ANTHRO_MSG first = s->scaleHeightNweight(180, 80, nullptr);
    const tnAnthroScale::ANTHRO_MSG second = s->scaleHeightNweight(165, 60, nullptr);
    // A new scaler of the figure that now carries the dimensions reads them back: block 2 only.
    SkinDriverScaler reader(human, "ANSUR");
    const tnAnthroScale::ANTHRO_MSG third = reader.scaleHeightNweight(175, 70, nullptr);
    unsetenv("TR_ANTHRO_DEBUG");
    ASSERT_EQ(s->scaleHeightNweight(170, 70, nullptr), tnAnthroScale::ANTHRO_OK);
    std::ifstream in("AnthroDebug.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_EQ(first, tnAnthroScale::ANTHRO_OK);
    ASSERT_EQ(second, tnAnthroScale::ANTHRO_OK);
    ASSERT_EQ(third, tnAnthroScale::ANTHRO_OK);

    const std::string separator(50, '=');
    const std::regex scriptLine(".*: [0-9]+");
    // Block 1 (2 lines), then block 2: the separator, the request and an empty line, the heading and
    // an empty line, 48 rows, then three empty lines.
    const size_t runLines = 2 + 1 + 2 + 2 + 48 + 3;
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    ASSERT_EQ(lines.size(), 3 * runLines - 2) << all;
    const char* const requests[] = {"STATURE: 180.000000  WEIGHT: 80.000000 PERSISTED: 0 MOCAP: 0",
                                    "STATURE: 165.000000  WEIGHT: 60.000000 PERSISTED: 0 MOCAP: 0"};
    for (size_t run = 0; run < 2; ++run) {
        const size_t at = run * runLines;
        SCOPED_TRACE(run);
        EXPECT_EQ(lines[at], separator);
        EXPECT_TRUE(std::regex_match(lines[at + 1], scriptLine)) << lines[at + 1];
        EXPECT_EQ(lines[at + 2], separator);
        EXPECT_EQ(lines[at + 3], requests[run]);
        EXPECT_EQ(lines[at + 4], "");
        EXPECT_EQ(lines[at + 5], "Dim\t\t\t\tRequired\t\tCurrent\t\t\tRatio");
        EXPECT_EQ(lines[at + 7].rfind("HEAD_H:\t\t\t[", 0), 0u) << lines[at + 7];
        EXPECT_EQ(lines[at + 54].rfind("WT:", 0), 0u) << lines[at + 54];
        for (size_t k = 55; k < runLines; ++k)
            EXPECT_EQ(lines[at + k], "");
    }
    EXPECT_EQ(lines[2 * runLines], separator);
    EXPECT_EQ(lines[2 * runLines + 1], "STATURE: 175.000000  WEIGHT: 70.000000 PERSISTED: 1 MOCAP: 0");
}

// A figure saved after a scaling carries its dimensions: the first scaling takes them as they are.
TEST_F(SkinScaleDriver, AFiguresSavedDimensionsAreTheFirstTargets)
{
    const auto rig = dims();
    for (int i = 0; i < 46; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", rig.at(anthroDimensionNames[i]) * 1.04f);
        figure->setProperty(anthroDimensionNames[i], tnValue(text));
    }
    const char* const malformed[][2] = {{"NECK_B", "12abc"}, {"HAND_L", "-3"}, {"FOOT_B", "nan"},
                                          {"KNEE_D", ""},      {"CALF_B", "0x10"}, {"THIGH_B", "1e40"}};
    for (const auto& m : malformed)
        figure->setProperty(m[0], tnValue(m[1]));

    ASSERT_EQ(s->scaleHeightNweight(183, 79, nullptr), tnAnthroScale::ANTHRO_OK);
    for (int i = 0; i < 46; ++i) {
        const std::string name = anthroDimensionNames[i];
        bool isMalformed = false;
        for (const auto& m : malformed)
            isMalformed = isMalformed || name == m[0];
        // The rig's own value is what the scaling measures on it.
        const float expected = rig.at(name) * (isMalformed ? 1 : 1.04f);
        EXPECT_NEAR(s->scalingDimensions[i], expected, 1e-3f) << name;
    }
    EXPECT_FLOAT_EQ(s->scalingDimensions.HT, 183);
    EXPECT_FLOAT_EQ(s->scalingDimensions.WT, 79);
    EXPECT_NEAR(s->scalingDimensions.HEAD_TOP_H, rig.at("HEAD_TOP_H"), 1e-3f);
    // Read back, the upper arm is not shortened.
    const float bicep = s->scalingDimensions.BICEP_L;
    EXPECT_NEAR(measured().BICEP_L, bicep, 0.01f * bicep);
    EXPECT_NEAR(stature(), 183, 0.05f);
    EXPECT_EQ(property("NECK_B").rfind("12abc", 0), std::string::npos);

    // The second scaling of the same scaler computes its targets.
    ASSERT_EQ(s->scaleHeightNweight(183, 79, nullptr), tnAnthroScale::ANTHRO_OK);
    EXPECT_NEAR(measured().BICEP_L, 0.9f * s->scalingDimensions.BICEP_L, 0.01f * s->scalingDimensions.BICEP_L);
}

}  // namespace
