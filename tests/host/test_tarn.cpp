// tarn, the host program, as a user runs it from the build directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

// The skin-scaling test human scaled by tarn: its stature said before and after, the second within
// the calf correction's 0.05 cm of the target.
TEST(TarnHost, ScalesASkinnedHumanAndSaysItsStature)
{
    ScriptEnvironment environment;
    ScratchDir dir;
    const std::string data = std::string(TARN_TEST_DATA) + "/skinscale";
    const std::string copy = "cd '" + data + "' && cp *.cfg *.xsf *.xmf *.xrf *.txt *.post '" + dir.path() + "'";
    ASSERT_EQ(0, std::system(copy.c_str()));
    std::string out;
    ASSERT_EQ(0, runTarn(dir, "--scale 180 80 '" + data + "/skinscale_human.env' copy.env", out)) << out;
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

}  // namespace
