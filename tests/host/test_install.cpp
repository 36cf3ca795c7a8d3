// The installed library used by a project of its own: Tarn installed into a prefix, the minimal
// program built against that prefix alone, through the CMake package and through pkg-config, and
// run with the prefix as the library's root (in the plain build only).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/RunProgram.h"
#include "support/ScriptRoot.h"

#ifdef TARN_INSTALL_CHECK
namespace {

std::string quotedArg(const std::string& text) { return "'" + text + "'"; }

// What the minimal program says and writes for the sample scene, run with a library root.
struct ExampleResult {
    int status = -1;
    std::string out, err, copy;
};

ExampleResult runMinimalExample(const ScratchDir& dir, const std::string& program,
                                const std::string& root)
{
    ExampleResult result;
    const std::string sample = std::string(TARN_TEST_DATA) + "/blocks/sample.env";
    const std::string arguments = quotedArg(root) + " " + quotedArg(sample) + " copy.env";
    result.status = runProgram(program.c_str(), dir, arguments, result.out, &result.err);
    result.copy = dir.read("copy.env");
    std::filesystem::remove(dir.path() + "/copy.env");
    return result;
}

// The installed program says and writes what the example built in the build tree does; both run
// in one folder, since the written scene names its own path.
void expectSameAsInTree(const std::string& program, const std::string& root)
{
    ScratchDir dir;
    const std::string host = TARN_HOST_PROGRAM;
    const std::string buildRoot = host.substr(0, host.rfind('/'));
    const ExampleResult reference = runMinimalExample(dir, TARN_EXAMPLE_PROGRAM, buildRoot);
    ASSERT_EQ(0, reference.status) << reference.err;
    const ExampleResult installed = runMinimalExample(dir, program, root);
    EXPECT_EQ(0, installed.status) << installed.err;
    EXPECT_EQ("", installed.err);
    EXPECT_EQ(reference.out, installed.out);
    EXPECT_EQ(reference.copy, installed.copy);
}

std::string wholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test's own folder under the build directory, emptied first so that a run never sees what
// an earlier one left, with the build installed into its "prefix".
class TarnInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = std::string(TARN_BUILD_DIR) + "/install-check/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        prefix = work + "/prefix";
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        unsetenv("DESTDIR");  // would move the installation out of the prefix
        const std::string install =
            "--install " + quotedArg(TARN_BUILD_DIR) + " --prefix " + quotedArg(prefix);
        std::string out, err;
        ASSERT_EQ(0, runProgram(TARN_CMAKE_COMMAND, dir, install, out, &err)) << out << err;
    }

    ScriptEnvironment environment;
    ScratchDir dir;  // where the commands run
    std::string work, prefix;
};

TEST_F(TarnInstall, FindPackageBuildsTheMinimalProgramOnTheInstalledPrefixAlone)
{
    // The headers keep a folder of their own.
    EXPECT_TRUE(std::filesystem::exists(prefix + "/include/tarn/tnKit.h"));
    EXPECT_FALSE(std::filesystem::exists(prefix + "/include/tnKit.h"));

    // A project whose only way to Tarn is the package under the prefix: no registry, no source
    // tree.
    const std::string consumer = work + "/consumer";
    const std::string configure =
        "-S " + quotedArg(std::string(TARN_SOURCE_ROOT) + "/examples") + " -B " +
        quotedArg(consumer) + " -G " + quotedArg(TARN_CMAKE_GENERATOR) +
        " -DCMAKE_CXX_COMPILER=" + quotedArg(TARN_CXX_COMPILER) +
        " -DCMAKE_PREFIX_PATH=" + quotedArg(prefix) + " -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF";
    std::string out, err;
    ASSERT_EQ(0, runProgram(TARN_CMAKE_COMMAND, dir, configure, out, &err)) << out << err;
    const std::string cache = wholeFile(consumer + "/CMakeCache.txt");
    EXPECT_NE(cache.find("Tarn_DIR:PATH=" + prefix + "/lib/cmake/Tarn\n"), std::string::npos);
    ASSERT_EQ(0, runProgram(TARN_CMAKE_COMMAND, dir, "--build " + quotedArg(consumer), out, &err))
        << out << err;

    expectSameAsInTree(consumer + "/minimal", prefix);
}

TEST_F(TarnInstall, PkgConfigFlagsBuildTheMinimalProgramOnTheInstalledPrefix)
{
    setenv("PKG_CONFIG_PATH", (prefix + "/lib/pkgconfig").c_str(), 1);
    std::string flags, err;
    ASSERT_EQ(0, runProgram(TARN_PKG_CONFIG, dir, "--cflags --libs tarn", flags, &err)) << err;
    EXPECT_NE(flags.find(prefix), std::string::npos) << flags;
    flags.erase(flags.find_last_not_of(" \n") + 1);

    // pkg-config gives no run path: the program carries the prefix's own.
    const std::string program = work + "/minimal";
    const std::string compile = quotedArg(std::string(TARN_SOURCE_ROOT) + "/examples/minimal.cpp") +
                                " " + flags + " -Wl,-rpath," + quotedArg(prefix + "/lib") + " -o " +
                                quotedArg(program);
    std::string out;
    ASSERT_EQ(0, runProgram(TARN_CXX_COMPILER, dir, compile, out, &err)) << out << err;

    expectSameAsInTree(program, prefix);
}

}  // namespace
#endif
