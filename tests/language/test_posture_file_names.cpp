// A human's posture file, referred to from its figure file, read with that file under another
// name: the behaviours it sets name the parts of the figure that applies it, whether or not the
// figure it was written from is loaded, while the world's sites and another figure's parts keep
// being the ones named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/FreshTrips.h"
#include "support/SceneDigest.h"
#include "support/ScratchDir.h"
#include "support/ScriptRoot.h"
#include "tnFigureImp.h"
#include "tnFileWriters.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnKit.h"
#include "tnPosture.h"
#include "tnReaders.h"
#include "tnSegment.h"
#include "tnSite.h"

namespace posturefilenames {

// What lies outside the human: a world site and another figure.
const char* const kSurroundings =
    "site world.target0 { location = trans(10, 150, 40); }\n"
    "figure box {\n    segment seg0 { }\n    site seg0.base { }\n    root = box.seg0.base;\n}\n";

template <typename Part>
std::string named(Part* part)
{
    return part ? part->getFullName() : "-";
}

// The controls of the human of that figure that name an object, one line each.
std::string controls(const std::string& figureName)
{
    tnFigure* figure = env->findFigure(figureName.c_str());
    tnHuman* human = figure ? figure->getHuman() : nullptr;
    if (!human)
        return "no human " + figureName + "\n";
    return "right arm " + std::to_string(human->getArmControlType(tnHuman::RIGHT)) + " " +
           named(human->getArmControlGoal(tnHuman::RIGHT)) + "\nleft arm " +
           std::to_string(human->getArmControlType(tnHuman::LEFT)) + " " +
           named(human->getArmControlRef(tnHuman::LEFT)) + "\nright foot " +
           named(human->getFootControlRef(tnHuman::RIGHT)) + "\nhead " +
           named(human->getHeadControlRef()) + "\neyes " + named(human->getEyesControlRef()) + "\n";
}

// What the posture sets on a human figure named n.
std::string expected(const std::string& n)
{
    return "right arm " + std::to_string(tnHuman::ARM_SITE) + " " + n + ".neck.top\nleft arm " +
           std::to_string(tnHuman::ARM_HOLD_REL_OBJECT) + " " + n + ".lower_torso\n" +
           "right foot box.seg0\nhead " + n + ".lower_torso.h_point\neyes world.target0\n";
}

// In a fresh process: the test human, its controls naming its own parts, the world's site and the
// other figure's segment, posed into a posture file its figure file refers to; what failed, if any.
std::string writeFiles(const std::string& folder)
{
    const std::string source = folder + "/source.env";
    std::ofstream(source) << kSurroundings << "figure [\"" << TARN_TEST_DATA
                          << "/human/human.fig\"] human;\n";
    if (!tnKit::Init(sourceRoot(), nullptr, nullptr, 0) || !env->load(source.c_str()))
        return "source not read";
    auto* figure = static_cast<tnFigureImp*>(env->findFigure("human"));
    tnHuman* human = figure ? InitHumanFigureConstraints(figure) : nullptr;
    if (!human)
        return "no human";
    auto site = [](const char* name) { return env->findSite(name); };
    human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_SITE, tnHuman::ARM_WAIST, nullptr,
                         site("human.neck.top"));
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_HOLD_REL_OBJECT, tnHuman::ARM_WAIST,
                         figure->findSegment("lower_torso"), nullptr);
    human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_HOLD_REL_OBJECT,
                          env->findFigure("box")->findSegment("seg0"));
    human->setHeadControl(tnHuman::HEAD_FIXATE, nullptr, site("human.lower_torso.h_point"));
    human->setEyesControl(tnHuman::EYES_FIXATE, nullptr, site("world.target0"));
    if (controls("human") != expected("human"))
        return "controls not set:\n" + controls("human");
    tnPosture* look = tnPosture::create(figure, "look");
    if (!look || look->save((folder + "/look.pos").c_str()) != 1 ||
        WriteFigureFile(figure, (folder + "/f.fig").c_str(), 1, 1, nullptr, 0) != 1)
        return "not written";
    return "";
}

class PostureFileNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ("", scenedigest::inChild([&] { return writeFiles(dir.path()); }));
    }

    // In a fresh process: the surroundings, the file as the human too when asked, then the file as
    // figure g posed by the posture; the controls of g.
    std::string poseG(bool withHuman) const
    {
        const std::string scene =
            dir.write(withHuman ? "with.env" : "without.env",
                      std::string(kSurroundings) + (withHuman ? "figure [\"f.fig\"] human;\n" : "") +
                          "figure [\"f.fig\"] g;\n");
        return scenedigest::inChild([&] {
            if (!tnKit::Init(sourceRoot(), nullptr, nullptr, 0) || !env->load(scene.c_str()))
                return std::string("not read");
            tnFigure* g = env->findFigure("g");
            if (!g || g->pose("look") != 1)
                return std::string("not posed");
            return "--\n" + controls("g") + (withHuman ? controls("human") : "");
        });
    }

    ScriptEnvironment environment;
    ScratchDir dir;
};

}  // namespace posturefilenames

using posturefilenames::PostureFileNames;

// Posed alone and beside the human it was written from, g's controls name g's own parts, the world
// site and the other figure's segment; the human read beside it stays as its file left it.
TEST_F(PostureFileNames, ReadUnderAnotherNameTheBehavioursNameThatFiguresParts)
{
    const std::string posture = FreshTrips::readFile(dir.path() + "/look.pos");
    for (bool withHuman : {false, true}) {
        SCOPED_TRACE(withHuman ? "human loaded" : "human not loaded");
        const std::string read = poseG(withHuman);
        const size_t cut = read.find("--\n");
        ASSERT_NE(std::string::npos, cut) << read;
        std::string want = posturefilenames::expected("g");
        if (withHuman)
            want += "right arm 0 -\nleft arm 0 -\nright foot -\nhead -\neyes -\n";
        EXPECT_EQ(want, read.substr(cut + 3)) << posture;
    }
}
