// tarn, the host program, as a user runs it from the build directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/ScriptRoot.h"

namespace {

int runTarn(const ScratchDir& dir, const std::string& arguments, std::string& out,
            std::string* err = nullptr)
{
    return runProgram(TARN_HOST_PROGRAM, dir, arguments, out, err);
}

TEST(TarnHost, BootsWithItsOwnScriptsThenPosesTheArm)
{
    ScriptEnvironment environment;
    ScratchDir dir;
    std::string out, err;
    ASSERT_EQ(0, runTarn(dir, "", out, &err));
    EXPECT_EQ("", err) << "information is shown only when asked";
    EXPECT_NE(out.find("arm.hand.tip         35.6569   30.6569    0.0000\n"), std::string::npos)
        << out;
    out.clear();
    ASSERT_EQ(0, runTarn(dir, "--verbose", out, &err));
    EXPECT_EQ(err.rfind("[i] Tarn human-figure simulation library.", 0), 0u) << err;
    EXPECT_NE(err.find("[i] toolkit started.\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("[m]"), std::string::npos) << err;
}

// The main job's sample reads without a warning; a scene with one surface attribute too few
// warns, and the warning, whose text ends without a newline, still ends its own line.
TEST(TarnHost, SampleSceneReadsCleanlyAndEveryMessageEndsItsLine)
{
    ScriptEnvironment environment;
    ScratchDir dir;
    const std::string data = std::string(TARN_TEST_DATA) + "/blocks/";
    std::string out, err;
    ASSERT_EQ(0, runTarn(dir, "'" + data + "sample.env' copy.env", out, &err)) << err;
    EXPECT_EQ("", err);
    EXPECT_EQ("tarn: wrote copy.env\n", out);
    ASSERT_EQ(0, runTarn(dir, "--verbose '" + data + "arm.env' copy.env", out, &err)) << err;
    EXPECT_NE(err.find("[i] reading env from"), std::string::npos) << err;
    EXPECT_NE(err.find("has 2 attributes\n"), std::string::npos) << err;
}

// The README's minimal program: boot, read, pose, ask and write.
TEST(TarnHost, MinimalExampleProgramPosesTheSampleAndWritesIt)
{
    ScriptEnvironment environment;
    ScratchDir dir;
    const std::string host = TARN_HOST_PROGRAM;
    const std::string arguments = "'" + host.substr(0, host.rfind('/')) + "' '" +
                                  TARN_TEST_DATA + "/blocks/sample.env' copy.env";
    std::string out, err;
    ASSERT_EQ(0, runProgram(TARN_EXAMPLE_PROGRAM, dir, arguments, out, &err)) << err;
    EXPECT_EQ(0u, out.find("arm.lower.wrist is at ")) << out;
    std::stringstream copy;
    copy << std::ifstream(dir.path() + "/copy.env").rdbuf();
    EXPECT_NE(copy.str().find("joint elbow {"), std::string::npos) << copy.str();
}

// A user who copies the minimal program sees why a scene does not read: a surface that is missing
// and a typo each end it with the library's own error, and nothing is written.
TEST(TarnHost, MinimalExampleProgramShowsWhyASceneDoesNotRead)
{
    ScriptEnvironment environment;
    ScratchDir dir;
    const std::string host = TARN_HOST_PROGRAM;
    const std::string root = host.substr(0, host.rfind('/'));
    const struct {
        const char* text;
        const char* said;
    } scenes[] = {
        {"figure arm {\n  segment upper { psurf = \"missing.pss\"; }\n}\n", "missing.pss"},
        {"figure arm {\n  segmnet upper { }\n}\n", "bad.env"},
    };
    for (const auto& scene : scenes) {
        std::ofstream(dir.path() + "/bad.env") << scene.text;
        std::string out, err;
        EXPECT_EQ(1, runProgram(TARN_EXAMPLE_PROGRAM, dir, "'" + root + "' bad.env copy.env", out, &err))
            << scene.text;
        EXPECT_NE(err.find(scene.said), std::string::npos) << scene.text << err;
        EXPECT_EQ("", out);
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/copy.env"));
    }
}

TEST(TarnHost, ScalesTheScenesFirstHumanBeforeWritingItBack)
{
    ScriptEnvironment environment;
    ScratchDir dir;
    const std::string scene = std::string(TARN_TEST_DATA) + "/human/anthro_human.env";
    std::string out;
    ASSERT_EQ(0, runTarn(dir, "--scale 180 80 '" + scene + "' copy.env", out)) << out;
    EXPECT_NE(out.find("tarn: scaled human to 180 cm and 80 kg: result 0\n"), std::string::npos) << out;
    std::stringstream copy;
    copy << std::ifstream(dir.path() + "/copy.env").rdbuf();
    EXPECT_NE(copy.str().find("weight = \"80.000000\";"), std::string::npos);
    for (const char* bad : {"--scale 180 '", "--scale x 80 '", "--scale -5 80 '", "--scale 180 nan '"}) {
        out.clear();
        EXPECT_EQ(2, runTarn(dir, std::string(bad) + scene + "' again.env", out)) << bad;
    }
}

// The rig files are found by name from the working directory, so the scene is read beside copies.
TEST(TarnHost, ReportsTheSkinOfASkinnedHumanItReads)
{
    ScriptEnvironment environment;
    ScratchDir dir;
    const std::string data = std::string(TARN_TEST_DATA) + "/skin";
    ASSERT_EQ(0, std::system(("cd '" + data + "' && cp *.cfg *.xsf *.xmf *.xrf *.txt '" + dir.path() + "'").c_str()));
    std::string out;
    ASSERT_EQ(0, runTarn(dir, "'" + data + "/skin_human.env' copy.env", out)) << out;
    EXPECT_NE(out.find("tarn: human human has a smooth skin of 3 meshes and 10 bones\n"), std::string::npos)
        << out;
    // The copy carries the rig posture, so it reads back with the human and its skin.
    ASSERT_EQ(0, std::system(("cp '" + data + "/skin_tpose.post' '" + dir.path() + "'").c_str()));
    std::string again, err;
    ASSERT_EQ(0, runTarn(dir, "copy.env again.env", again, &err)) << err;
    EXPECT_NE(again.find("tarn: human human has a smooth skin of 3 meshes and 10 bones\n"), std::string::npos)
        << again << err;
    EXPECT_EQ(std::string::npos, err.find("[e]")) << err;
}

// tarn scales the skin-scaling test human to 180 cm and 80 kg into written, in dir beside copies of
// its rig files (found by name from the working directory); -1 when they could not be copied.
int scaleSkinnedHuman(const ScratchDir& dir, const std::string& written, std::string& out)
{
    const std::string data = std::string(TARN_TEST_DATA) + "/skinscale";
    const std::string copy = "cd '" + data + "' && cp *.cfg *.xsf *.xmf *.xrf *.txt *.post '" + dir.path() + "'";
    if (std::system(copy.c_str()) != 0)
        return -1;
    return runTarn(dir, "--scale 180 80 '" + data + "/skinscale_human.env' " + written, out);
}

// The skin-scaling test human scaled by tarn: its stature said before and after, the second within
// the calf correction's 0.05 cm of the target.
TEST(TarnHost, ScalesASkinnedHumanAndSaysItsStature)
{
    ScriptEnvironment environment;
    ScratchDir dir;
    std::string out;
    ASSERT_EQ(0, scaleSkinnedHuman(dir, "copy.env", out)) << out;
    EXPECT_NE(out.find("tarn: scaled human to 180 cm and 80 kg: result 0\n"), std::string::npos) << out;
    std::vector<float> statures;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        float cm = 0;
        if (std::sscanf(line.c_str(), "tarn: human stands %f cm tall", &cm) == 1)
            statures.push_back(cm);
    }
    ASSERT_EQ(2u, statures.size()) << out;
    EXPECT_NEAR(175, statures[0], 0.1);
    EXPECT_NEAR(180, statures[1], 0.06);
}

// Files that the scene found in the folder tarn ran in are named relative to the copy, so the copy
// reads back from its own folder, where none of them is: the sample's surface, and the main job's
// scaled skinned human with its rig configuration, rig files and postures. Each data folder is
// copied with its sibling "human", which holds surfaces the skinned human names from beside it.
TEST(TarnHost, CopiesReadBackAwayFromTheFolderTheyWereMadeIn)
{
    ScriptEnvironment environment;
    const struct {
        const char* folder;
        const char* arguments;
        const char* said;
    } cases[] = {
        {"blocks", "sample.env", ""},
        {"skinscale", "--scale 180 80 skinscale_human.env", "tarn: human human has a smooth skin of"},
    };
    for (const auto& c : cases) {
        ScratchDir work, away;
        const std::string data = TARN_TEST_DATA;
        const std::string copy = "cp -r '" + data + "/" + c.folder + "' '" + data + "/human' '" + work.path() + "'";
        ASSERT_EQ(0, std::system(copy.c_str()));
        const std::string folder = work.path() + "/" + c.folder;
        std::string out, err;
        ASSERT_EQ(0, runProgramIn(TARN_HOST_PROGRAM, folder, std::string(c.arguments) + " '" + away.path() +
                                                                 "/copy.env'", out, &err))
            << c.folder << ": " << out << err;
        std::string again;
        EXPECT_EQ(0, runTarn(away, "copy.env again.env", again, &err)) << c.folder << ": " << err;
        EXPECT_EQ("", err) << c.folder;  // nothing missing, not even a posture file
        EXPECT_NE(std::string::npos, again.find(c.said)) << c.folder << ": " << again;
        EXPECT_NE(std::string::npos, again.find("tarn: wrote again.env")) << again;
    }
}

// A scene that is not read, or a scaling that fails, says why.
TEST(TarnHost, SaysWhyItReadNothingAndWhatAScalingResultMeans)
{
    ScriptEnvironment environment;
    ScratchDir dir;
    const std::string data = TARN_TEST_DATA;
    ASSERT_EQ(0, std::system(("cp '" + data + "/blocks/sample.env' '" + dir.path() + "/copy.txt'").c_str()));
    std::filesystem::create_directories(dir.path() + "/scenes.env");
    std::filesystem::create_directories(dir.path() + "/scenes");
    ASSERT_EQ(0, std::system(("cd '" + data + "/skin' && cp *.cfg *.xsf *.xmf *.xrf *.txt *.post '" +
                              dir.path() + "'").c_str()));
    const struct {
        std::string arguments, said;
    } cases[] = {
        {"copy.txt out.env", "tarn: could not read copy.txt: a scene file's name ends in \".env\"\n"},
        {"scenes out.env", "tarn: could not read scenes: it is a folder, not a scene file\n"},
        {"scenes.env out.env", "tarn: could not read scenes.env: it is a folder, not a scene file\n"},
        {"'' out.env", "tarn: could not read : a scene needs a file name\n"},
        {"missing.env out.env", "tarn: could not read missing.env: no such file here or in the installed data folders\n"},
        {"--scale 180 -80 '" + data + "/human/anthro_human.env' out.env",
         "tarn: scaled human to 180 cm and -80 kg: result 5 (ANTHRO_INVALID_VALUE: a stature or weight the "
         "scaler does not accept)\n"},
        {"--scale 180 80 '" + data + "/skin/skin_human.env' out.env",
         "tarn: scaled human to 180 cm and 80 kg: result 1 (ANTHRO_NOT_SUPPORTED: this human's scaler does not "
         "offer the scaling)\n"},
    };
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(1, runTarn(dir, c.arguments, out, &err)) << c.arguments;
        EXPECT_NE(std::string::npos, (out + err).find(c.said)) << c.arguments << "\n" << out << err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out.env")) << c.arguments;
    }
}

// A scaled skinned human written and read back is the same human: reading scales it again from its
// saved dimensions, so the second and third copies agree and keep the stature asked for.
TEST(TarnHost, AScaledSkinnedHumanReadsBackUnchanged)
{
    ScriptEnvironment environment;
    ScratchDir dir;
    std::string out, err;
    ASSERT_EQ(0, scaleSkinnedHuman(dir, "a.env", out)) << out;
    ASSERT_EQ(0, runTarn(dir, "a.env b.env", out, &err)) << err;
    ASSERT_EQ(0, runTarn(dir, "b.env c.env", out, &err)) << err;
    EXPECT_EQ(std::string::npos, err.find("[e]")) << err;
    // Apart from the header naming the file.
    auto body = [&](const char* name) {
        std::stringstream text;
        text << std::ifstream(dir.path() + "/" + name).rdbuf();
        const std::string all = text.str();
        return all.substr(all.find("*/"));
    };
    const std::string second = body("b.env"), third = body("c.env");
    EXPECT_NE(std::string::npos, second.find("segment lower_torso {")) << second;
    EXPECT_EQ(second, third);
    EXPECT_NE(std::string::npos, third.find("height = \"180.000000\";"));
}

}  // namespace
