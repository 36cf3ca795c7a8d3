// The skinned test human read whole: its skin built from the test rig by the human, deformed by
// the skeleton, written out, and gone with its figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gList.h"
#include "support/MessageCapture.h"
#include "support/ScratchDir.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnBone.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnJoint.h"
#include "tnMaterialImp.h"
#include "tnMatrix.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnPosture.h"
#include "tnReaders.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSmoothSkin.h"

namespace {

const std::string kRigData = std::string(TARN_TEST_DATA) + "/skin";

class SkinnedHumanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        ASSERT_TRUE(files.started());
        ASSERT_NE(setinstallationpaths(kRigData.c_str(), sourceRoot()), 0);
        figure = tnFigureImp::readFromFile((kRigData + "/skin_human.fig").c_str(), "human");
        ASSERT_NE(figure, nullptr);
    }

    // The human made as a scene makes it, with its skin.
    tnSmoothSkinImpl* makeHuman()
    {
        int ok = 0;
        human = tnHuman::initHuman(figure, &ok);
        EXPECT_EQ(1, ok);
        return human ? dynamic_cast<tnSmoothSkinImpl*>(human->getSmoothSkin()) : nullptr;
    }
    std::vector<float> angles(const char* joint)
    {
        float values[6] = {};
        figure->findJoint(joint)->getAngles(values, 0);
        return std::vector<float>(values, values + 6);
    }
    gVector vertex(tnMeshGeometry* mesh, int v)
    {
        gVector p;
        mesh->getNodeCoords(v, p);
        return p;
    }

    ScriptFileFinding files;
    tnFigureImp* figure = nullptr;
    tnHuman* human = nullptr;
};

TEST_F(SkinnedHumanTest, TheHumanBuildsItsSkinAndKeepsItsPose)
{
    human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    float bent[6] = {0.5f};
    figure->findJoint("right_elbow")->setAngles(bent, 0);
    const std::vector<float> elbow = angles("right_elbow");
    const std::vector<float> shoulder = angles("right_shoulder");
    gMatrix before;
    figure->getLocation(before);

    MessageCapture messages;
    ASSERT_EQ(1, human->buildSmoothSkin());
    auto* skin = dynamic_cast<tnSmoothSkinImpl*>(human->getSmoothSkin());
    ASSERT_NE(nullptr, skin);
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
    EXPECT_EQ(3, skin->getNumMeshes());
    EXPECT_EQ(10, skin->getNumBones());
    EXPECT_EQ(std::string("arms"), skin->getMeshGeometry(2)->getName());

    // Built in the rig posture at the rig root, the figure is back as it was (within the saved
    // posture's text).
    for (int i = 0; i < 6; i++) {
        EXPECT_NEAR(elbow[static_cast<size_t>(i)], angles("right_elbow")[static_cast<size_t>(i)], 1e-5f);
        EXPECT_NEAR(shoulder[static_cast<size_t>(i)], angles("right_shoulder")[static_cast<size_t>(i)], 1e-5f);
    }
    gMatrix after;
    figure->getLocation(after);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(before.m[i][j], after.m[i][j], 1e-3f);
    for (tnPosture* posture : gList::snapshot<tnPosture>(figure->getPostures()))
        EXPECT_NE(0, std::strncmp(posture->getName(), "__originalPost", 14)) << posture->getName();

    // Every segment bone hangs on its segment.
    tnSegment* upperArm = figure->findSegment("right_upper_arm");
    ASSERT_NE(nullptr, upperArm);
    EXPECT_EQ(upperArm, skin->getSegmentFromBoneID(8));
    EXPECT_FALSE(static_cast<tnSegmentImp*>(upperArm)->getBones().empty());
}

TEST_F(SkinnedHumanTest, TheArmsFollowTheShoulderAndTheLegsStay)
{
    tnSmoothSkinImpl* skin = makeHuman();
    ASSERT_NE(nullptr, skin);
    tnMeshGeometry* arms = skin->getMeshGeometry(const_cast<char*>("arms"));
    tnMeshGeometry* legs = skin->getMeshGeometry(const_cast<char*>("legs"));
    ASSERT_TRUE(arms && legs);
    std::vector<gVector> armsBefore, legsBefore;
    for (int v = 0; v < arms->getNumNodes(); v++)
        armsBefore.push_back(vertex(arms, v));
    for (int v = 0; v < legs->getNumNodes(); v++)
        legsBefore.push_back(vertex(legs, v));

    const int stamp = arms->getTimestamp();
    float turn[6] = {0.6f, 0.3f, 0.2f};
    figure->findJoint("right_shoulder")->setAngles(turn, 0);
    EXPECT_GT(arms->getTimestamp(), stamp) << "the shoulder's move stamps the arms";

    int moved = 0;
    for (int v = 0; v < arms->getNumNodes(); v++) {
        const gVector p = vertex(arms, v);
        if (std::fabs(p[0] - armsBefore[static_cast<size_t>(v)][0]) + std::fabs(p[1] - armsBefore[static_cast<size_t>(v)][1]) +
                std::fabs(p[2] - armsBefore[static_cast<size_t>(v)][2]) > 1e-3f)
            moved++;
    }
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, arms->getNumNodes()) << "the left arm stays";
    for (int v = 0; v < legs->getNumNodes(); v++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(legsBefore[static_cast<size_t>(v)][j], vertex(legs, v)[j]) << "leg vertex " << v;
}

// The figure is read standing with its arms down; the skin is built in the rig posture all the
// same (read again from its posture file), so the rest shape it shows is the mesh file's.
TEST_F(SkinnedHumanTest, TheRestShapeIsTheMeshFilesInTheRigPosture)
{
    EXPECT_NEAR(0.0f, angles("left_shoulder")[0], 1e-6f) << "read out of the rig posture";
    tnSmoothSkinImpl* skin = makeHuman();
    ASSERT_NE(nullptr, skin);
    std::vector<gVector> file;
    std::ifstream in(kRigData + "/rig_body.xmf");
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("<POS>");
        float x, y, z;
        if (at != std::string::npos && std::sscanf(line.c_str() + at + 5, "%f %f %f", &x, &y, &z) == 3)
            file.emplace_back(x, y, z);
    }
    skin->initializeToMeshState(1);
    EXPECT_NEAR(90.0f, angles("left_shoulder")[0] * 180.0f / 3.14159265f, 1e-3f);
    gMatrix toFigure;
    skin->getRigRoot(toFigure);
    toFigure.inverse();
    size_t k = 0;
    for (int i = 0; i < skin->getNumMeshes(); i++) {
        tnMeshGeometry* mesh = skin->getMeshGeometry(i);
        for (int v = 0; v < mesh->getNumNodes() && k < file.size(); v++, k++) {
            float expected[3] = {file[k][0], file[k][1], file[k][2]};
            vecmult(expected, expected, toFigure.m);
            const gVector p = vertex(mesh, v);
            for (int j = 0; j < 3; j++)
                EXPECT_NEAR(expected[j], p[j], 1e-3f) << mesh->getName() << " vertex " << v;
        }
    }
    EXPECT_EQ(file.size(), k);

    // The mesh file is in world coordinates: the left arm's middle ring sits at the left elbow.
    tnMeshGeometry* arms = skin->getMeshGeometry(const_cast<char*>("arms"));
    ASSERT_NE(nullptr, arms);
    gMatrix location, elbow;
    figure->getLocation(location);
    figure->findJoint("left_elbow")->getToSite()->getGlobal(elbow);
    float centre[3] = {0, 0, 0};
    for (int v = 4; v < 8; v++)
        for (int j = 0; j < 3; j++)
            centre[j] += vertex(arms, v)[j] / 4;
    vecmult(centre, centre, location.m);
    for (int j = 0; j < 3; j++)
        EXPECT_NEAR(elbow.m[3][j], centre[j], 1.5f) << "axis " << j;
}

TEST_F(SkinnedHumanTest, WritesTheRestShapeAndGoesWithItsFigure)
{
    tnSmoothSkinImpl* skin = makeHuman();
    ASSERT_NE(nullptr, skin);
    ScratchDir dir;
    float turn[6] = {0.6f};
    figure->findJoint("right_shoulder")->setAngles(turn, 0);
    skin->outputToPsurfs(const_cast<char*>(dir.path().c_str()), 0, 0, 0, 0, 1);
    for (const char* name : {"torso", "legs", "arms"})
        EXPECT_TRUE(std::ifstream(dir.path() + "/" + name + ".pss").good()) << name;
    // Left in the rig posture at the rig root.
    gMatrix root, location;
    skin->getRigRoot(root);
    figure->getLocation(location);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(root.m[i][j], location.m[i][j], 1e-5f);

    tnFigure::destroy(figure);
    figure = nullptr;
}

// A scene copy of the skinned human reads back with its skin whether or not it is written with its
// postures: its rig posture always comes with it, by reference or, without a file of its own,
// inline. A human whose rig posture went is not written at all. Read after the scene's materials
// went, so that none survives from the first reading.
TEST(SkinnedHumanScene, ACopyReadsBackWithItsRigPostureOrIsNotWritten)
{
    startUp();
    ScriptFileFinding files;
    ASSERT_TRUE(files.started());
    ASSERT_NE(setinstallationpaths(kRigData.c_str(), sourceRoot()), 0);
    ScratchDir dir;
    MessageCapture messages;
    const std::string copy = dir.path() + "/copy.env";
    const struct {
        int withPostures;
        bool fileless;
        const char* rigLine;
    } cases[] = {
        {1, false, "postureref [\"skin_tpose.post\"] TPose;"},
        {0, false, "postureref [\"skin_tpose.post\"] TPose;"},
        {0, true, "posture TPose {"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rigLine);
        SCOPED_TRACE(c.withPostures);
        ASSERT_EQ(1, env->load((kRigData + "/skin_human.env").c_str()));
        ASSERT_NE(nullptr, ReadTamselString("figure box { segment b { } site b.o { } root = b.o; }"));
        if (c.fileless) {
            tnPosture* rig = tnPosture::find(env->findFigure("human"), "TPose");
            ASSERT_NE(nullptr, rig);
            ASSERT_NE(nullptr, rig->cacheInBuffer());
            rig->setFile(nullptr, nullptr);
        }
        ASSERT_EQ(1, env->save(copy.c_str(), c.withPostures));
        const std::string written = dir.read("copy.env");
        EXPECT_NE(std::string::npos, written.find(c.rigLine)) << written;
        env->clear();
        tnMaterialImp::destroy(env, nullptr);
        messages.clear();
        EXPECT_EQ(1, env->load(copy.c_str()));
        EXPECT_NE(nullptr, env->findFigure("box"));
        tnHuman* human = env->findHuman("human");
        EXPECT_TRUE(human != nullptr && human->getSmoothSkin() != nullptr);
        EXPECT_EQ(std::vector<std::string>{}, messages.errors());
        ASSERT_EQ(1, env->save(copy.c_str(), c.withPostures));
        EXPECT_NE(std::string::npos, dir.read("copy.env").find(c.rigLine));
        env->clear();
        tnMaterialImp::destroy(env, nullptr);
    }

    ASSERT_EQ(1, env->load((kRigData + "/skin_human.env").c_str()));
    tnPosture::remove(tnPosture::find(env->findFigure("human"), "TPose"));
    const std::string unwritten = dir.path() + "/unwritten.env";
    for (int withPostures : {1, 0}) {
        messages.clear();
        EXPECT_EQ(0, env->save(unwritten.c_str(), withPostures));
        EXPECT_FALSE(std::ifstream(unwritten).good());
        const std::vector<std::string> errors = messages.errors();
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
            return e.find("it has no rig posture TPose") != std::string::npos;
        }));
    }
}

}  // namespace

// A weight whose blend cannot stay finite (no finite number, or beyond a million either way) is
// refused as a bone out of range is: reported, its slot left empty, the rest of the rig read. One
// within the bound is kept. Either way the skin is built and, posed, has only finite vertices and
// normals.
TEST_F(SkinnedHumanTest, AnInfluenceWeightWhoseBlendCannotStayFiniteIsRefused)
{
    std::ifstream configFile(kRigData + "/rig.cfg"), meshFile(kRigData + "/rig_body.xmf");
    std::string config((std::istreambuf_iterator<char>(configFile)), std::istreambuf_iterator<char>());
    const std::string mesh((std::istreambuf_iterator<char>(meshFile)), std::istreambuf_iterator<char>());
    // The torso's vertex 4 hangs half on the pelvis (bone 0), half on the upper torso (bone 5).
    const size_t vertex4 = mesh.find("<VERTEX ID=\"4\" NUMINFLUENCES=\"2\">");
    const std::string halfOnThePelvis = "<INFLUENCE ID=\"0\">0.5<";
    const size_t firstWeight = mesh.find(halfOnThePelvis, vertex4);
    ASSERT_NE(std::string::npos, firstWeight);
    ScratchDir scratch;
    const std::string meshName = "mesh=rig_body.xmf";
    config.replace(config.find(meshName), meshName.size(), "mesh=" + scratch.path() + "/rig_body.xmf");
    const std::string configPath = scratch.write("rig.cfg", config);
    figure->setMesh(nullptr);
    int ok = 0;
    human = tnHuman::initHuman(figure, &ok);
    ASSERT_NE(nullptr, human);

    const struct {
        const char* weight;
        const char* reported;  // null for a weight that is kept
    } cases[] = {{"nan", "nan"},     {"inf", "inf"},        {"-inf", "-inf"}, {"1e39", "inf"},
                 {"1e38", "1e+38"},  {"3e38", "3e+38"},     {"-1e38", "-1e+38"}, {"1e7", "1e+07"},
                 {"-1.5e6", "-1.5e+06"}, {"0.5", nullptr}, {"1e6", nullptr}, {"-1e6", nullptr},
                 {"999999.9", nullptr}};
    MessageCapture messages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        std::string text = mesh;
        text.replace(firstWeight, halfOnThePelvis.size(), std::string("<INFLUENCE ID=\"0\">") + c.weight + "<");
        scratch.write("rig_body.xmf", text);
        figure->setMesh(configPath.c_str());
        messages.clear();
        tnSmoothSkinImpl* skin = tnSmoothSkinImpl::create(human);
        ASSERT_NE(nullptr, skin);
        ASSERT_EQ(3, skin->getNumMeshes());
        tnMeshInternals* torso = skin->getMeshGeometry(0)->getMeshInternals();
        int bones[4];
        float weights[4];
        torso->getVertexBones(4, bones);
        torso->getVertexWeights(4, weights);
        if (c.reported) {
            ASSERT_EQ(1u, messages.errors().size()) << ::testing::PrintToString(messages.errors());
            EXPECT_NE(std::string::npos,
                      messages.errors()[0].find(std::string("; submesh 0: influence weight ") + c.reported +
                                                " out of range for vertex id4\n"))
                << messages.errors()[0];
            EXPECT_EQ(std::vector<int>({-1, 5, -1, -1}), std::vector<int>(bones, bones + 4));
            EXPECT_EQ(std::vector<float>({0, 0.5f, 0, 0}), std::vector<float>(weights, weights + 4));
        } else {
            EXPECT_TRUE(messages.errors().empty()) << ::testing::PrintToString(messages.errors());
            EXPECT_EQ(std::vector<int>({0, 5, -1, -1}), std::vector<int>(bones, bones + 4));
            EXPECT_EQ(std::strtof(c.weight, nullptr), weights[0]);
        }

        float turn[6] = {0.6f, 0.3f, 0.2f};
        for (const char* joint : {"right_shoulder", "left_elbow", "right_hip"})
            figure->findJoint(joint)->setAngles(turn, 0);
        skin->update();
        for (int i = 0; i < skin->getNumMeshes(); i++) {
            tnMeshGeometry* m = skin->getMeshGeometry(i);
            for (int v = 0; v < m->getNumNodes(); v++) {
                gVector n;
                m->getNodeNormal(v, n);
                const gVector p = vertex(m, v);
                EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
                    << m->getName() << " vertex " << v;
                EXPECT_TRUE(std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2]))
                    << m->getName() << " normal " << v;
            }
        }
        delete skin;
    }
}

// Binding and editing a skin pose and place the figure; a figure hanging from nothing would go
// with that, its human and skin along. Such a figure is not skinned, and a skinned one cut loose
// later is left where it is.
TEST_F(SkinnedHumanTest, AFigureHangingFromNothingIsNotPlacedByItsSkin)
{
    human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
    MessageCapture messages;
    EXPECT_EQ(0, human->buildSmoothSkin());
    EXPECT_EQ(1u, messages.errors().size());
    EXPECT_EQ(figure, env->findFigure("human"));

    tnFigure::destroy(figure);
    figure = tnFigureImp::readFromFile((kRigData + "/skin_human.fig").c_str(), "human");
    ASSERT_NE(nullptr, figure);
    tnSmoothSkinImpl* skin = makeHuman();
    ASSERT_NE(nullptr, skin);
    figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
    skin->notifyEditsOn();
    skin->notifyEditsComplete();
    EXPECT_EQ(figure, env->findFigure("human"));
    EXPECT_EQ(skin, human->getSmoothSkin());
}
