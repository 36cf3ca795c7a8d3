// tarn's copies and the paths it is given: a copy holds all the scene held, names mean what the
// system says they mean (links, a name of an open descriptor, a backslash in a name), and the
// run script takes its arguments from where it is called.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/RunProgram.h"
#include "support/ScriptRoot.h"

namespace {

const std::string data = TARN_TEST_DATA;

std::string readFile(const std::string& path)
{
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// The text without the header line that names the file written.
std::string withoutName(const std::string& text)
{
    return std::regex_replace(text, std::regex(" \\* Environment \\(w/ Postures\\) file \"[^\"]*\"\\n"), "");
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

class TarnFiles : public testing::Test {
protected:
    int tarn(const std::string& arguments, std::string* out = nullptr)
    {
        std::string ignored;
        return runProgramIn(TARN_HOST_PROGRAM, dir.path(), arguments, out ? *out : ignored, &err);
    }
    // The sample scene and its surface in a folder of the scratch folder.
    void sampleIn(const std::string& folder, const std::string& name = "sample.env")
    {
        std::filesystem::create_directories(dir.path() + "/" + folder);
        std::filesystem::copy_file(data + "/blocks/sample.env", dir.path() + "/" + folder + "/" + name);
        std::filesystem::copy_file(data + "/blocks/box.pss", dir.path() + "/" + folder + "/box.pss",
                                   std::filesystem::copy_options::skip_existing);
    }
    std::string file(const std::string& name) const { return readFile(dir.path() + "/" + name); }

    ScriptEnvironment environment;
    ScratchDir dir;
    std::string err;
};

}  // namespace

// The copy holds the scene's motions and channel sets, and a copy of the copy is the same text.
TEST_F(TarnFiles, ACopyHoldsTheMotionsAndChannelSetsAndReadsBackTheSame)
{
    const std::string scenes[] = {data + "/manyparts/motions.env", data + "/motion/channelset.env"};
    for (const std::string& scene : scenes) {
        ASSERT_EQ(0, tarn("'" + scene + "' copy.env")) << err;
        ASSERT_EQ(0, tarn("copy.env again.env")) << err;
        EXPECT_EQ(withoutName(file("copy.env")), withoutName(file("again.env"))) << scene;
    }
    ASSERT_EQ(0, tarn("'" + scenes[0] + "' copy.env")) << err;
    EXPECT_EQ(14u, count(file("copy.env"), "\nmotion turn")) << file("copy.env");
    ASSERT_EQ(0, tarn("'" + scenes[1] + "' copy.env")) << err;
    const std::string sets = file("copy.env");
    EXPECT_NE(std::string::npos, sets.find("channelset take {\n    size = 5;\n    fps = 15;\n")) << sets;
    EXPECT_NE(std::string::npos, sets.find("sharedchannel j1")) << sets;
}

// The copy is written at once: a size limit that the scene's text fits but not its motions leaves
// the old file as it was, and nothing beside it.
TEST_F(TarnFiles, ACopyThatCannotBeWrittenWholeLeavesTheOldFile)
{
    const std::string scene = data + "/manyparts/motions.env";
    ASSERT_EQ(0, tarn("'" + scene + "' whole.env")) << err;
    const std::string whole = file("whole.env");
    const size_t sceneEnd = whole.find("\nmotion ");
    ASSERT_NE(std::string::npos, sceneEnd);
    const size_t blocks = (sceneEnd + whole.size()) / 2 / 512;  // sh counts the limit in 512 bytes
    ASSERT_LT(sceneEnd, blocks * 512);
    ASSERT_LT(blocks * 512, whole.size());
    std::ofstream(dir.path() + "/copy.env") << "old text\n";
    const std::string command = "cd '" + dir.path() + "' && trap '' XFSZ && ulimit -f " +
                                std::to_string(blocks) + " && ASAN_OPTIONS=detect_leaks=0 '" +
                                TARN_HOST_PROGRAM + "' '" + scene + "' copy.env 2>err";
    EXPECT_NE(0, std::system(command.c_str()));
    EXPECT_EQ("old text\n", file("copy.env"));
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        entries += entry.path().filename() != "err" ? 1 : 0;
    EXPECT_EQ(2u, entries);  // whole.env and copy.env
}

// "/dev/stdout" names tarn's standard output: a log it appends to keeps its lines, and what is
// echoed after comes after the scene.
TEST_F(TarnFiles, StandardOutputIsWrittenWhereItStands)
{
    sampleIn(".");
    const std::string command = "cd '" + dir.path() + "' && { echo earlier; ASAN_OPTIONS=detect_leaks=0 '" +
                                TARN_HOST_PROGRAM + "' sample.env /dev/stdout; echo later; } >> log.txt";
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::string log = file("log.txt");
    EXPECT_EQ(0u, log.find("earlier\n/*\n")) << log;
    EXPECT_NE(std::string::npos, log.find("figure arm {")) << log;
    EXPECT_EQ(log.size() - 6, log.rfind("later\n")) << log;
}

// ".." after a linked folder leads up from where the folder really is, for writing and reading.
TEST_F(TarnFiles, DotDotAfterALinkedFolderLeadsUpFromItsRealPlace)
{
    sampleIn("real");
    std::filesystem::create_directories(dir.path() + "/real/deep");
    ASSERT_EQ(0, symlink("real/deep", (dir.path() + "/link").c_str()));
    dir.write("x.env", "unrelated\n");
    dir.write("sample.env", "not a scene\n");
    ASSERT_EQ(0, tarn("real/sample.env link/../x.env")) << err;
    EXPECT_EQ("unrelated\n", file("x.env"));
    EXPECT_NE(std::string::npos, file("real/x.env").find("figure arm {"));
    ASSERT_EQ(0, tarn("link/../sample.env copy.env")) << err;
    EXPECT_NE(std::string::npos, file("copy.env").find("figure arm {"));
}

// A scene written through a link to a file, or into a linked folder, names its files from where
// it really lies, and reads back through the link.
TEST_F(TarnFiles, FilesAreNamedFromWhereTheSceneReallyLies)
{
    sampleIn("shared", "current.env");
    std::filesystem::create_directories(dir.path() + "/here");
    ASSERT_EQ(0, symlink("../shared/current.env", (dir.path() + "/here/current.env").c_str()));
    ASSERT_EQ(0, tarn("shared/current.env here/current.env")) << err;
    EXPECT_NE(std::string::npos, file("shared/current.env").find("psurf = \"box.pss\";"))
        << file("shared/current.env");
    ASSERT_EQ(0, tarn("here/current.env again.env")) << err;

    sampleIn("src");
    std::filesystem::create_directories(dir.path() + "/deep/dst");
    ASSERT_EQ(0, symlink("deep/dst", (dir.path() + "/out").c_str()));
    ASSERT_EQ(0, tarn("src/sample.env out/copy.env")) << err;
    EXPECT_NE(std::string::npos, file("deep/dst/copy.env").find("psurf = \"../../src/box.pss\";"))
        << file("deep/dst/copy.env");
    ASSERT_EQ(0, tarn("out/copy.env again.env")) << err;
}

// A backslash is a character of a name: a file that exists under the name given is read under it,
// also when the name with slashes names another file.
TEST_F(TarnFiles, AFileIsReadUnderTheNameGiven)
{
    sampleIn("a\\b");
    dir.file("a/b/sample.env", "figure other { segment s { } site s.o { } root = s.o; }\n");
    ASSERT_EQ(0, tarn("'a\\b/sample.env' c.env")) << err;
    EXPECT_NE(std::string::npos, file("c.env").find("figure arm {")) << file("c.env");
    EXPECT_EQ(std::string::npos, file("c.env").find("figure other")) << file("c.env");
}

// The run script builds in the repository but runs tarn where it was called, on the caller's names.
TEST_F(TarnFiles, TheRunScriptTakesNamesFromWhereItIsCalled)
{
    const std::string repository = dir.path() + "/repository";
    std::filesystem::create_directories(repository + "/scripts");
    std::filesystem::copy_file(std::string(TARN_SOURCE_ROOT) + "/scripts/run.sh",
                               repository + "/scripts/run.sh");
    dir.file("repository/scripts/install-deps.sh", "exit 0\n");
    // Stand-ins for the build and the program: the program says where it runs and on what.
    dir.file("bin/cmake", "#!/bin/sh\nexit 0\n");
    dir.file("repository/build/tarn", "#!/bin/sh\necho \"$PWD $*\"\n");
    ASSERT_EQ(0, chmod((dir.path() + "/bin/cmake").c_str(), 0755));
    ASSERT_EQ(0, chmod((repository + "/build/tarn").c_str(), 0755));
    std::filesystem::create_directories(dir.path() + "/elsewhere");
    const std::string command = "cd '" + dir.path() + "/elsewhere' && PATH='" + dir.path() +
                                "/bin':\"$PATH\" bash ../repository/scripts/run.sh sample.env out.env";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    EXPECT_EQ(0, pclose(pipe));
    const std::string elsewhere = std::filesystem::canonical(dir.path() + "/elsewhere").string();
    EXPECT_EQ(elsewhere + " sample.env out.env\n", out);
}

// When the scene takes the standard output it is all that goes there, tarn's own lines going to
// the standard error: a copy redirected to a file, the lines of a scaling included, reads back.
// Sent down a pipe, the scene names its files in full, so that it reads back wherever it is saved.
TEST_F(TarnFiles, TheStandardOutputTakesTheSceneAloneAndItReadsBackAnywhere)
{
    sampleIn("a");
    std::filesystem::create_directories(dir.path() + "/b/c/d/e");
    const std::string tarnCommand = "cd '" + dir.path() + "' && ASAN_OPTIONS=detect_leaks=0 '" +
                                    TARN_HOST_PROGRAM + "' ";
    const std::string scaled = "--scale 180 80 '" + data + "/human/anthro_human.env' /dev/stdout";
    ASSERT_EQ(0, std::system((tarnCommand + scaled + " > b/out.env 2>err").c_str()));
    const std::string copy = file("b/out.env");
    const size_t said = copy.find("tarn:");
    EXPECT_EQ(std::string::npos, said) << copy.substr(std::min(said, copy.size()));
    EXPECT_NE(std::string::npos, file("err").find("tarn: wrote /dev/stdout\n")) << file("err");
    EXPECT_NE(std::string::npos, file("err").find(" cm tall\n")) << file("err");
    EXPECT_EQ(0, tarn("b/out.env c.env")) << err;

    const std::string piped = "a/sample.env /dev/stdout 2>err | cat > b/c/d/e/piped.env";
    ASSERT_EQ(0, std::system((tarnCommand + piped).c_str()));
    EXPECT_EQ(0u, file("b/c/d/e/piped.env").find("/*\n")) << file("b/c/d/e/piped.env");
    std::string out;
    const std::string deep = dir.path() + "/b/c/d/e";
    EXPECT_EQ(0, runProgramIn(TARN_HOST_PROGRAM, deep, "piped.env x.env", out, &err)) << err;
}
