// The human's parts of the figure writers: its support, mesh and version, joint displacements in a
// second block, its behaviour writer, and the first locations of a skinned human's sites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gList.h"
#include "SampleTexts.h"
#include "support/SceneBuilders.h"
#include "support/ScratchDir.h"
#include "support/TestHuman.h"
#include "tnBlockWriters.h"
#include "tnConstraintFunctions.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnFileWriters.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnJointFunctions.h"
#include "tnNames.h"
#include "tnParserState.h"
#include "tnPosture.h"
#include "NamedType.h"
#include "tnSmoothSkin.h"

namespace {

int hookCalls = 0;

int writeBehaviours(tnFigureImp* figure, FILE* file, int level, long fullNames)
{
    ++hookCalls;
    std::fprintf(file, "/* behaviours of %s, level %d, full names %ld */\n", figure->getName(), level,
                 fullNames);
    return 1;
}

// Gives a test human the skin it cannot build without rig files.
struct SkinAccess : tnHumanImp {
    static void give(tnHuman* human, tnSmoothSkin* skin) { human->*(&SkinAccess::m_smoothSkin) = skin; }
};

// The values of every joint the balance does not move (the legs'), by joint name.
std::map<std::string, std::vector<float>> angles(tnFigureImp* figure)
{
    std::map<std::string, std::vector<float>> out;
    for (tnJointImp* joint : gList::snapshot<tnJointImp>(figure->getJoints())) {
        const std::string name = joint->getName();
        bool leg = false;
        for (const char* part : {"hip", "knee", "ankle", "toes"})
            leg = leg || name.find(part) != std::string::npos;
        if (leg)
            continue;
        float values[6] = {};
        GetJointAngles(joint, values, 0);
        out[name].assign(values, values + joint->getNDOFs());
    }
    return out;
}

class HumanWriters : public TestHumanTest {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        human = InitHumanFigureConstraints(figure);
        ASSERT_NE(nullptr, human);
        figure->setModified(1);
    }
    // The scene written, the human deleted and the scene read back; the text written first.
    std::string writeAndReadBack()
    {
        InitHumanParseTab();
        const std::string path = dir.path() + "/first.env";
        EXPECT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
        tnFigureImp::destroy(figure);
        figure = nullptr;
        EXPECT_EQ(1, env->load(path.c_str()));
        return contents(path);
    }
    // The scene read back writes the text it was read from (past the header, which names the file).
    void expectWrittenAgainAs(const std::string& text)
    {
        const std::string path = dir.path() + "/second.env";
        ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
        const std::string again = contents(path);
        EXPECT_EQ(text.substr(text.find("*/")), again.substr(again.find("*/")));
    }
    tnHuman* human = nullptr;
    ScratchDir dir;
};

}  // namespace

// Written inline, the human's joint blocks carry no displacement; a second block holds its support
// and the displacements, which read back as they were. Its behaviour writer runs once, after the
// figure's blocks.
TEST_F(HumanWriters, InlineHumanKeepsItsPostureSupportAndVersion)
{
    const float bent[2] = {0.3f, -0.2f};
    SetJointAngles(joint("left_elbow"), bent, 0);
    const float turned[3] = {0.05f, 0.02f, -0.04f};
    SetJointAngles(joint("spine_3"), turned, 0);
    figure->setHumanVersion(2.5f);
    figure->setWriteHook(&writeBehaviours);
    const auto before = angles(figure);
    const char* support = TypeName(human->getSupport(), support_types);
    ASSERT_NE(nullptr, support);

    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    const std::string text = contents(path);
    EXPECT_EQ(1, hookCalls);
    size_t second = text.find("\nfigure human {\n    support = \"" + std::string(support) + "\";\n"
                              "    joint ");
    ASSERT_NE(std::string::npos, second) << text;
    EXPECT_NE(std::string::npos, text.find("    human_version = 2.50;\n")) << text;
    // Displacements only in the second block.
    EXPECT_EQ(std::string::npos, text.substr(0, second).find("displacement")) << text;
    size_t hook = text.find("/* behaviours of human, level 0, full names 1 */\n");
    ASSERT_NE(std::string::npos, hook) << text;
    EXPECT_LT(text.find("figure human->root = "), hook) << text;

    tnFigureImp::destroy(figure);
    ASSERT_EQ(1, env->load(path.c_str())) << (errors().empty() ? "" : errors().front()) << text;
    EXPECT_TRUE(errors().empty()) << errors().front() << text;
    tnFigureImp* back = tnFigureImp::find(env->getFigures(), "human");
    ASSERT_NE(nullptr, back);
    ASSERT_NE(nullptr, back->getHuman());
    EXPECT_EQ(2.5f, back->getHumanVersion());
    const auto after = angles(back);
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [name, values] : before) {
        ASSERT_EQ(values.size(), after.at(name).size()) << name;
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], after.at(name)[i], 1e-5f) << name << " " << i;
    }
    EXPECT_NEAR(0.3f, after.at("left_elbow")[0], 1e-5f);
}

// Referenced from its unchanged figure file, the human's block starts with its support.
TEST_F(HumanWriters, ReferencedHumanStartsWithItsSupport)
{
    std::string figurePath = dir.path() + "/human.fig";
    ASSERT_EQ(1, WriteFigureFile(figure, figurePath.c_str(), 1, 1, nullptr, 0));
    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    const std::string text = contents(path);
    const std::string support = TypeName(human->getSupport(), support_types);
    EXPECT_NE(std::string::npos,
              text.find("figure [\"human.fig\"] human {\n    support = \"" + support + "\";\n"))
        << text;
    EXPECT_EQ(1u, std::count(text.begin(), text.end(), '[')) << "one block only\n" << text;
}

// A skinned human with a scaler writes its sites where they were first put; without the skin the
// site is written where it is.
TEST_F(HumanWriters, SkinnedScaledHumanWritesFirstSiteLocations)
{
    tnSiteImp* hPoint = site("lower_torso.h_point");
    gMatrix moved = translation(0, 0, 7);
    hPoint->setLocation(&moved);
    human->initAnthroscale("ANSUR");
    ASSERT_NE(nullptr, human->getAnthroscale());
    auto written = [&] {
        std::string text;
        sprintsegment(text, segment("lower_torso"), nullptr, "", 0, 1, 0);
        return text;
    };
    const std::string plain = written();
    EXPECT_NE(std::string::npos, plain.find("site h_point->location = trans(0.0000cm,0.0000cm,7.0000cm);"))
        << plain;

    struct EmptySkin : tnSmoothSkinImpl {};
    SkinAccess::give(human, new EmptySkin);
    const std::string skinned = written();
    EXPECT_NE(std::string::npos, skinned.find("site h_point->location = trans(0.0000cm,0.0000cm,5.0000cm);"))
        << skinned;
    // A site without a first location keeps its present one.
    EXPECT_NE(std::string::npos, skinned.find("site proximal->location = ")) << skinned;
    human->destroyAnthroscale();
    EXPECT_EQ(plain, written());
}

// The figure's own behaviour writer and the valid joint groups' displacements: a scene written and
// read back gives the human its controls and its spine parameters again.
TEST_F(HumanWriters, BehavioursAndJointCouplesReadBack)
{
    InitHumanParseTab();
    tnGroupJoints* spine = FindJointGroup(figure->getGroups(), "spine");
    ASSERT_NE(nullptr, spine);
    const float bend[3] = {0.125f, -0.0625f, 0.03125f};
    SetGroupPara(spine, bend);
    ASSERT_EQ(1, GetGroupValid(spine));
    human->setKneeControl(tnHuman::LEFT, tnHuman::KNEE_RELEASE);
    human->setNeckCentered(1);
    human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_HOLD_REL_WORLD, tnHuman::ARM_SHOULDER, nullptr,
                         nullptr);
    auto* made = static_cast<tnHumanImp*>(human);
    const std::string behaviours = made->behaviorText(1, 0, 1);

    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    const std::string text = contents(path);
    EXPECT_NE(std::string::npos, text.find("    jointcouple spine->displacement = (0.125,-0.0625,0.03125);\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("figure human {\n" + behaviours + "}\n")) << text;

    tnFigureImp::destroy(figure);
    ASSERT_EQ(1, env->load(path.c_str()));
    EXPECT_TRUE(errors().empty()) << errors().front() << text;
    tnFigureImp* back = tnFigureImp::find(env->getFigures(), "human");
    ASSERT_NE(nullptr, back);
    auto* again = dynamic_cast<tnHumanImp*>(back->getHuman());
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(behaviours, again->behaviorText(1, 0, 1));
    float values[6] = {};
    ASSERT_EQ(3, GetGroupPara(FindJointGroup(back->getGroups(), "spine"), values));
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(bend[i], values[i]) << i;
}

// A human that lost a part it is made of reads back as a plain figure: it is written as one (its
// displacements inline, no support, joint groups or behaviours), and the scene read back writes
// the same text.
TEST_F(HumanWriters, AHumanThatLostAPartIsWrittenAsThePlainFigureItReadsBackAs)
{
    InitHumanParseTab();
    const float bent[2] = {0.3f, -0.2f};
    SetJointAngles(figure->findJoint("left_elbow"), bent, 0);
    figure->findSite("human.right_palm.palmcenter")->setName("gone");
    std::string first = dir.path() + "/first.env", second = dir.path() + "/second.env";
    ASSERT_EQ(1, WriteEnvironment(first.c_str(), 1, 0, nullptr, 0));
    const std::string text = contents(first);
    for (const char* human : {"support", "jointcouple", "behavior"})
        EXPECT_EQ(std::string::npos, text.find(human)) << human << "\n" << text;
    EXPECT_NE(std::string::npos, text.find("        displacement = (17.1887deg,")) << text;

    tnFigureImp::destroy(figure);
    ASSERT_EQ(1, env->load(first.c_str()));
    tnFigureImp* back = tnFigureImp::find(env->getFigures(), "human");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(nullptr, back->getHuman());
    ASSERT_EQ(1, WriteEnvironment(second.c_str(), 1, 0, nullptr, 0));
    // Past the header, which names the file.
    const std::string again = contents(second);
    EXPECT_EQ(text.substr(text.find("*/")), again.substr(again.find("*/")));
}

// Joint groups go under the names the human read back makes them by: a renamed shoulder group
// under its shoulder's, a group the human does not make not at all; the scene read back writes
// the same text.
TEST_F(HumanWriters, JointGroupsAreWrittenUnderTheNamesTheyReadBackBy)
{
    InitHumanParseTab();
    tnGroupJoints* shoulder = FindJointGroup(figure->getGroups(), "left_shoulder");
    ASSERT_NE(nullptr, shoulder);
    shoulder->setName("renamed");
    const float raised[3] = {0.25f, 0.5f, 0.125f};
    SetGroupPara(shoulder, raised);
    auto* extra = new tnGroupJoints("extra", 3, figure);
    SetGroupValid(extra, 1);
    std::string first = dir.path() + "/first.env", second = dir.path() + "/second.env";
    ASSERT_EQ(1, WriteEnvironment(first.c_str(), 1, 0, nullptr, 0));
    const std::string text = contents(first);
    EXPECT_NE(std::string::npos, text.find("    jointcouple left_shoulder->displacement = (0.25,0.5,0.125);\n"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("jointcouple renamed")) << text;
    EXPECT_EQ(std::string::npos, text.find("jointcouple extra")) << text;

    tnFigureImp::destroy(figure);
    ASSERT_EQ(1, env->load(first.c_str()));
    EXPECT_TRUE(errors().empty()) << errors().front();
    ASSERT_EQ(1, WriteEnvironment(second.c_str(), 1, 0, nullptr, 0));
    const std::string again = contents(second);
    EXPECT_EQ(text.substr(text.find("*/")), again.substr(again.find("*/")));
}

// Making the human again when it is read gives its knees and elbows their springs' rest values and
// tolerances anew: ones set afterwards, even far outside the joint's limits or zero, read back as
// they were and the scene read back writes the same text.
TEST_F(HumanWriters, RestValuesAndTolerancesSetAfterTheHumanWasMadeReadBack)
{
    InitHumanParseTab();
    struct Case {
        const char* joint;
        bool spring;  // a limit spring, else a rest angle
        float values[2];
    };
    const Case cases[] = {{"right_elbow", true, {-2.142258f, -12.736667f}},
                          {"left_elbow", true, {0.37609375f, 6.970357f}},
                          {"left_knee", false, {0.4f, 0.3f}},
                          {"right_knee", true, {-0.25f, 0.1f}},
                          {"left_elbow", true, {0.0f, 0.0f}},
                          {"left_knee", true, {0.0f, 0.0f}},
                          {"right_knee", false, {0.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joint);
        tnFigureImp* human = tnFigureImp::find(env->getFigures(), "human");
        ASSERT_NE(nullptr, human);
        tnJointImp* j = static_cast<tnJointImp*>(human->findJoint(c.joint));
        ASSERT_NE(nullptr, j);
        float values[6] = {c.values[0], c.values[1]};
        if (c.spring)
            SetJointLimitSpring(j, values, nullptr);
        else
            SetPreferredAngle(j, values, nullptr);
        float rest[6] = {}, tolerance[6] = {};
        GetJointRest(j, rest);
        GetJointTolerance(j, tolerance);

        std::string first = dir.path() + "/first.env", second = dir.path() + "/second.env";
        ASSERT_EQ(1, WriteEnvironment(first.c_str(), 1, 0, nullptr, 0));
        const std::string text = contents(first);
        tnFigureImp::destroy(human);
        ASSERT_EQ(1, env->load(first.c_str()));
        human = tnFigureImp::find(env->getFigures(), "human");
        ASSERT_NE(nullptr, human);
        ASSERT_NE(nullptr, human->getHuman());
        j = static_cast<tnJointImp*>(human->findJoint(c.joint));
        float restBack[6] = {}, toleranceBack[6] = {};
        GetJointRest(j, restBack);
        GetJointTolerance(j, toleranceBack);
        for (int i = 0; i < j->getNDOFs(); ++i) {
            EXPECT_NEAR(rest[i], restBack[i], 1e-5f) << i;
            EXPECT_EQ(tolerance[i], toleranceBack[i]) << i;
        }
        ASSERT_EQ(1, WriteEnvironment(second.c_str(), 1, 0, nullptr, 0));
        const std::string again = contents(second);
        EXPECT_EQ(text.substr(text.find("*/")), again.substr(again.find("*/")));
    }
}

// Group members take values beyond their limits, also after their limits moved; written as the
// plain figure a human that lost a part reads back as, where no joint is a member, such a value is
// written as the nearest limit the reader would make of it.
TEST_F(HumanWriters, GroupMembersBeyondTheirLimitsAreWrittenAsAPlainFigureReadsThem)
{
    const float far[3] = {-25.0f, 13.0f, 0.0f};
    SetJointAngles(joint("spine_11"), far, 0);
    const float tilted[2] = {-0.5f, 0.0f};
    SetJointAngles(joint("right_clavicle"), tilted, 0);
    const float raised[2] = {0.0f, 0.0f};
    SetJointLimits(joint("right_clavicle"), raised, nullptr);
    ASSERT_NE(nullptr, joint("spine_11")->getGroup());
    ASSERT_NE(nullptr, joint("right_clavicle")->getGroup());
    site("right_palm.palmcenter")->setName("gone");

    const std::string text = writeAndReadBack();
    tnFigureImp* back = tnFigureImp::find(env->getFigures(), "human");
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(nullptr, back->getHuman());
    float values[6] = {}, upper[6] = {}, lower[6] = {};
    GetJointAngles(back->findJoint("spine_11"), values, 0);
    back->findJoint("spine_11")->getUpperLimits(upper, 0);
    back->findJoint("spine_11")->getLowerLimits(lower, 0);
    EXPECT_FLOAT_EQ(lower[0], values[0]);
    EXPECT_FLOAT_EQ(upper[1], values[1]);
    GetJointAngles(back->findJoint("right_clavicle"), values, 0);
    EXPECT_EQ(0.0f, values[0]);
    expectWrittenAgainAs(text);
}

// A group whose members moved on their own no longer follows its parameters; the human read back
// makes its groups afresh at the present posture, so each is written as that: at zero.
TEST_F(HumanWriters, GroupsWhoseMembersMovedOnTheirOwnAreWrittenAsTheyAreMadeAgain)
{
    human->setTorsoControl(tnHuman::TORSO_KEEP_VERTICAL);
    tnGroupJoints* spine = FindJointGroup(figure->getGroups(), "spine");
    tnGroupJoints* shoulder = FindJointGroup(figure->getGroups(), "left_shoulder");
    const float bend[3] = {0.25f, -0.125f, 0.0625f};
    SetGroupPara(spine, bend);
    SetGroupPara(shoulder, bend);
    for (const char* name : {"spine_5", "left_clavicle"}) {
        float values[6] = {};
        const int n = GetJointAngles(joint(name), values, 0);
        values[n - 1] += 0.01f;
        SetJointAngles(joint(name), values, 0);
    }
    ASSERT_EQ(0, GetGroupValid(spine));
    ASSERT_EQ(0, GetGroupValid(shoulder));

    const std::string text = writeAndReadBack();
    for (const char* name : {"spine", "left_shoulder"})
        EXPECT_NE(std::string::npos,
                  text.find("    jointcouple " + std::string(name) + "->displacement = (0,0,0);\n"))
            << name << "\n" << text;
    expectWrittenAgainAs(text);
}

// A human read with a posture of another root, support and behaviours: the scene written with its
// postures reads back with the human's own behaviours and place, and again writes the same text.
TEST_F(HumanWriters, AnInlinePostureOfAnotherRootAndBehavioursReadsBackWithoutDrift)
{
    InitHumanParseTab();
    tnFigureImp::destroy(figure);
    ASSERT_EQ(1, env->load((std::string(TARN_TEST_DATA) + "/tamsel/human.env").c_str()));
    ASSERT_TRUE(errors().empty()) << errors().front();
    auto behaviours = [] {
        tnFigureImp* human = tnFigureImp::find(env->getFigures(), "human");
        return human ? static_cast<tnHumanImp*>(human->getHuman())->behaviorText(1, 0, 1) : "no human";
    };
    const std::string read = behaviours();
    std::string written;
    for (const char* name : {"first.env", "second.env", "third.env"}) {
        const std::string path = dir.path() + "/" + name;
        ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 1, nullptr, 0));
        const std::string text = contents(path);
        // the first text may still gain the lines a posture lacked; from then on it stays
        if (std::string(name) == "third.env") {
            EXPECT_EQ(written.substr(written.find("*/")), text.substr(text.find("*/")));
        }
        written = text;
        tnFigureImp::destroy(tnFigureImp::find(env->getFigures(), "human"));
        ASSERT_EQ(1, env->load(path.c_str()));
        EXPECT_TRUE(errors().empty()) << errors().front() << text;
        EXPECT_EQ(read, behaviours()) << name;
    }
}

// A joint couple's limit rows other than the human's own read back as they were, to the float:
// coefficients as given, the bound through the degrees the field reads.
TEST_F(HumanWriters, JointCoupleLimitRowsReadBack)
{
    tnGroupJoints* spine = FindJointGroup(figure->getGroups(), "spine");
    ASSERT_NE(nullptr, spine);
    const float rows[12] = {1, 0, 0, 0.7123457f, 0, -1, 0.5f, -0.3333333f, 0.25f, 0, 1, 1.3f};
    spine->setLimitRows(3, rows);
    const std::string text = writeAndReadBack();
    tnFigureImp* back = tnFigureImp::find(env->getFigures(), "human");
    ASSERT_NE(nullptr, back);
    tnGroupJoints* again = FindJointGroup(back->getGroups(), "spine");
    ASSERT_NE(nullptr, again);
    ASSERT_EQ(3, again->getLimitRowCount()) << text;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(rows[i], again->getLimitRows()[i]) << i << "\n" << text;
    expectWrittenAgainAs(text);
}
