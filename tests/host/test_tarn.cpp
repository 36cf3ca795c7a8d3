// tarn, the host program, as a user runs it from the build directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace
