// tarn, the host program, as a user runs it from the build directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScriptRoot.h"

namespace {

TEST(TarnHost, BootsWithItsOwnScriptsThenPosesTheArm)
{
    ScriptEnvironment environment;
    ScratchDir dir;
    // The interpreter's memory is never freed: the sanitizer build's leak check would count it.
    std::string command = "cd '" + dir.path() + "' && ASAN_OPTIONS=detect_leaks=0 '" TARN_HOST_PROGRAM
                          "' 2>'" + dir.path() + "/err'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::stringstream err;
    err << std::ifstream(dir.path() + "/err").rdbuf();
    EXPECT_EQ(err.str().rfind("[i] Tarn human-figure simulation library.", 0), 0u) << err.str();
    EXPECT_NE(err.str().find("[i] toolkit started.\n"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("[m]"), std::string::npos) << err.str();
    EXPECT_NE(out.find("arm.hand.tip         35.6569   30.6569    0.0000\n"), std::string::npos)
        << out;
}

// Runs tarn with the arguments in a scratch directory: its exit status and standard output.
int runTarn(const ScratchDir& dir, const std::string& arguments, std::string& out)
{
    std::string command = "cd '" + dir.path() + "' && ASAN_OPTIONS=detect_leaks=0 '" TARN_HOST_PROGRAM
                          "' " + arguments + " 2>'" + dir.path() + "/err'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
