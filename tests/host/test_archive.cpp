// The archive handle over the archive script module: opening and closing, the call texts and their
// keyword arguments, paths as data, and nothing called while no archive is open.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/MessageCapture.h"
#include "support/ScriptFileFinding.h"
#include "tnFileArchive.h"
#include "tnFindfile.h"
#include "tnPy.h"
#include "tnPyImp.h"

namespace {

// Stands in for the module's archive object: records each call and answers 1, or for a text answer
// its arguments' values joined by "|".
const char* const recorder =
    "class Recorder:\n"
    "    def __init__(self):\n"
    "        self.calls = []\n"
    "    def __getattr__(self, name):\n"
    "        def method(*args, **kwargs):\n"
    "            self.calls.append((name, args, list(kwargs.items())))\n"
    "            if name not in ('make_path', 'get_name', 'get_archive_path'):\n"
    "                return 1\n"
    "            return '|'.join(list(args) + [v for k, v in kwargs.items()])\n"
    "        return method\n"
    "import tnFileArchive\n";

// Each test begins with a started interpreter that holds the Recorder class and the imported
// module, and ends with stop(). Since stop() just answers 0 when nothing is open, a test may close
// the archive itself or never open one.
class Archive : public testing::Test {
protected:
    void SetUp() override
    {
        // The recorder text below needs the script side, so a failure here ends the set-up at
        // once.
        ASSERT_TRUE(scripts.started());
        ASSERT_EQ(tnPy::evalSimple(recorder), 1);
    }
    void TearDown() override { tnFileArchive::stop(); }

    // Opens the real archive, then puts the recorder in its place.
    void startRecording()
    {
        ASSERT_EQ(tnFileArchive::start(), 1);
        // The real archive is closed on the script side only. The C++ handle still counts its
        // archive as open, so its calls go on to tnFileArchive.archive, which is now the recorder.
        ASSERT_EQ(tnPy::evalSimple("tnFileArchive.closeArchive()\n"
                                   "tnFileArchive.archive = Recorder()"),
                  1);
    }
    // Gives Python's own text of the list of (name, positional arguments, keyword pairs). The
    // attribute is set in __init__, so reading it does not go through __getattr__ and adds no call
    // of its own.
    static std::string calls() { return tnPy::evalToString("tnFileArchive.archive.calls"); }

    // Built before the capture and destroyed after it, because members follow their order of
    // declaration. What its construction reports is therefore not among the captured messages.
    ScriptFileFinding scripts;
    MessageCapture capture;
};

TEST_F(Archive, StartsAndStopsOnce)
{
    EXPECT_EQ(tnFileArchive::stop(), 0);
    ASSERT_EQ(tnFileArchive::start(), 1);
    // Copied into a string because the folder's path is still needed after stop(), when
    // getDirectory() answers null.
    std::string directory = tnFileArchive::getDirectory();
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    EXPECT_EQ(tnFileArchive::start(), 0);  // the first stays open
    EXPECT_EQ(tnFileArchive::getDirectory(), directory);
    EXPECT_EQ(tnFileArchive::stop(), 1);
    EXPECT_EQ(tnFileArchive::stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(directory));
    EXPECT_EQ(tnFileArchive::getDirectory(), nullptr);
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(Archive, FailedOpeningLeavesNothingOpen)
{
    // Both module functions are replaced: opening raises, and closing leaves a mark in a list that
    // the test can read back.
    ASSERT_EQ(tnPy::evalSimple("def refuse(): raise OSError('full')\n"
                               "tnFileArchive.openArchive = refuse\n"
                               "closed = []\n"
                               "tnFileArchive.closeArchive = lambda: closed.append(1)"),
              1);
    EXPECT_EQ(tnFileArchive::start(), 0);
    EXPECT_EQ(tnFileArchive::getDirectory(), nullptr);
    // One entry means that a failed start still asks the module to close, and does so once.
    EXPECT_STREQ(tnPy::evalToString("closed"), "[1]");
    // Only the first and the last error are compared: the failed command comes first and the
    // handle's own summary last. What Python reports between them is left open.
    std::vector<std::string> errors = capture.errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "tnPy error, command: tnFileArchive.openArchive()\n");
    EXPECT_EQ(errors.back(), "ERROR: failed to start archive");
}

// The module gets an archive object without start(), so the handle itself has nothing open. The
// functions that answer a text must give null and the others 0, and the recorder must stay empty.
TEST_F(Archive, NothingIsCalledWithoutAnArchive)
{
    ASSERT_EQ(tnPy::evalSimple("tnFileArchive.archive = Recorder()"), 1);
    EXPECT_EQ(tnFileArchive::makePath("/a.fig", ".fig", "i", "s"), nullptr);
    EXPECT_EQ(tnFileArchive::getName("/a.fig", "i"), nullptr);
    EXPECT_EQ(tnFileArchive::getRelPath("a.fig"), nullptr);
    EXPECT_EQ(tnFileArchive::copyFile("/a.fig", "i", "s"), 0);
    EXPECT_EQ(tnFileArchive::copyRelativeFile("a.fig", "/b", "i", "s"), 0);
    EXPECT_EQ(tnFileArchive::saveToFile("/x.zip"), 0);
    EXPECT_EQ(tnFileArchive::moveToDirectory("/x"), 0);
    EXPECT_EQ(tnFileArchive::pushDir("a", "b"), 0);
    EXPECT_EQ(tnFileArchive::popDir(), 0);
    char out[TN_PATH_MAX];
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(makePathRelative(out, "*/scene.env", "/data/a.fig", "i"), 1);
    EXPECT_STREQ(out, "../data/a.fig");
    EXPECT_EQ(calls(), "[]");
}

// An optional argument given as null is left out of the call rather than passed as None: the
// second makePath is recorded with saveid alone.
TEST_F(Archive, CallsCarryTheirKeywordArguments)
{
    startRecording();
    EXPECT_STREQ(tnFileArchive::makePath("/in/arm.fig", "e", "i", nullptr), "/in/arm.fig|e|i");
    EXPECT_STREQ(tnFileArchive::makePath("/in/leg.fig", nullptr, nullptr, "s"), "/in/leg.fig|s");
    EXPECT_EQ(tnFileArchive::copyFile("/in/arm.pss", "bob", "own.pss"), 1);
    EXPECT_EQ(tnFileArchive::copyRelativeFile("geo/a.pss", "/in/arm.fig", nullptr, "s"), 1);
    EXPECT_STREQ(tnFileArchive::getName("/in/arm.pss", "bob"), "/in/arm.pss|bob");
    // The two parts are joined into one folder name, "bob" and "_files" giving "bob_files". A null
    // second part leaves the first as it is.
    EXPECT_EQ(tnFileArchive::pushDir("bob", "_files"), 1);
    EXPECT_EQ(tnFileArchive::pushDir("solo", nullptr), 1);
    EXPECT_EQ(tnFileArchive::popDir(), 1);
    EXPECT_EQ(tnFileArchive::saveToFile("/out.zip"), 1);
    EXPECT_EQ(tnFileArchive::moveToDirectory("/out"), 1);
    // Comparing the whole list also catches a call that is extra, lost or out of order. It fixes
    // the module's names too: saveToFile reaches pack_to, and moveToDirectory reaches rename_dir.
    EXPECT_EQ(calls(),
              "[('make_path', ('/in/arm.fig',), [('ext', 'e'), ('id', 'i')]), "
              "('make_path', ('/in/leg.fig',), [('saveid', 's')]), "
              "('add_file', ('/in/arm.pss',), [('id', 'bob'), ('saveid', 'own.pss')]), "
              "('add_relative', ('geo/a.pss', '/in/arm.fig'), [('saveid', 's')]), "
              "('get_name', ('/in/arm.pss',), [('id', 'bob')]), "
              "('push_dir', ('bob_files',), []), ('push_dir', ('solo',), []), "
              "('pop_dir', (), []), ('pack_to', ('/out.zip',), []), "
              "('rename_dir', ('/out',), [])]");
    EXPECT_TRUE(capture.errors().empty());
}

// Any characters reach the module as they are; none of them is run.
TEST_F(Archive, PathsWithQuotesAndBackslashesAreData)
{
    startRecording();
    // The fixed seed lets a failing text turn up again on the next run.
    std::mt19937 random(105);
    // The last two bytes are one UTF-8 character, but the picks are made byte by byte. A text can
    // therefore hold half a character and must still come back unchanged.
    const std::string alphabet = "a'\"\\ \n\t'''\"\"\")#{}%\xc3\xa9";
    // Length 0 is included. An empty id is still passed on, unlike a null one, so the answer then
    // ends with the "|".
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(0, 16);
    for (int n = 0; n < 100; ++n) {
        std::string path, id;
        for (size_t i = length(random); i-- > 0;)
            path += alphabet[pick(random)];
        for (size_t i = length(random); i-- > 0;)
            id += alphabet[pick(random)];
        const char* answer = tnFileArchive::makePath(path.c_str(), nullptr, id.c_str(), nullptr);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer, path + "|" + id);
    }
    EXPECT_TRUE(capture.errors().empty());
}

// The real module: files gathered, named relative to the archive, packed, and gone with it.
TEST_F(Archive, GathersAndNamesFilesForASavedScene)
{
    ScratchDir dir;
    std::string figure = dir.file("in/it's \"arm\".fig", "figure");
    std::string surface = dir.file("in/arm.pss", "psurf");
    ASSERT_EQ(tnFileArchive::start(), 1);
    // Kept as a copy because the folder is looked for again after stop().
    std::string root = tnFileArchive::getDirectory();
    EXPECT_EQ(tnFileArchive::copyFile(figure.c_str(), "bob", nullptr), 1);
    EXPECT_EQ(tnFileArchive::pushDir("bob", "_files"), 1);
    // This copy is made after the push and lands in bob_files, while the figure copied before it
    // lies in the archive's top folder.
    EXPECT_EQ(tnFileArchive::copyFile(surface.c_str(), "bob.arm", nullptr), 1);
    char out[TN_PATH_MAX];
    // Names are relative to the folder now pushed. From bob_files the figure is one step up, and
    // the surface needs no folder at all.
    EXPECT_EQ(makePathRelative(out, "*", figure.c_str(), "bob"), 1);
    EXPECT_STREQ(out, "../it's \"arm\".fig");
    EXPECT_EQ(makePathRelative(out, "*", surface.c_str(), "bob.arm"), 1);
    EXPECT_STREQ(out, "arm.pss");
    EXPECT_EQ(tnFileArchive::popDir(), 1);
    // After the pop, names are made in the top folder again. Only the base name of the given path
    // is kept and its extension is replaced, so /x/scene.fig with .env becomes scene.env.
    EXPECT_STREQ(tnFileArchive::makePath("/x/scene.fig", ".env", nullptr, nullptr),
                 (root + "/scene.env").c_str());
    // A source that does not exist answers 0 and reports nothing, as the check for errors at the
    // end confirms.
    EXPECT_EQ(tnFileArchive::copyFile((dir.path() + "/missing").c_str(), nullptr, nullptr), 0);
    // The packed file goes to the scratch folder, since the archive's own folder disappears with
    // stop().
    std::string packed = dir.path() + "/scene.zip";
    EXPECT_EQ(tnFileArchive::saveToFile(packed.c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(packed));
    EXPECT_EQ(tnFileArchive::stop(), 1);
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_TRUE(capture.errors().empty());
}

// A folder or file name that would land outside the archive's folder is refused with an error,
// and nothing is written there; a refused folder still leaves with its popDir.
TEST_F(Archive, NamesOutsideTheArchiveAreRefused)
{
    ScratchDir dir;
    const std::string source = dir.file("in/source.txt", "text");
    // This path is never created by the test. The cases that name a target all point below it, so
    // its mere existence would show that something was written.
    const std::string outside = dir.path() + "/x";
    ASSERT_EQ(tnFileArchive::start(), 1);
    const std::string root = tnFileArchive::getDirectory();
    // One accepted folder comes first, so that the refusals are tried from inside a nested folder.
    ASSERT_EQ(tnFileArchive::pushDir("bob", "_files"), 1);
    const std::string up = std::filesystem::relative(outside, root + "/bob_files").string();
    // The relative path must climb out of both bob_files and the archive's root, or the cases
    // built from it would not leave the archive.
    ASSERT_EQ(up.rfind("../../", 0), 0u) << up;
    // Each of the three functions is tried with a relative and an absolute name. A refusal is 0
    // from pushDir and copyFile, but an empty text, not null, from makePath. The last case climbs
    // from bob_files to the folder above the root.
    const struct {
        std::string name;
        std::function<bool(const char*)> refused;
    } cases[] = {
        {up + "/pushed", [](const char* n) { return tnFileArchive::pushDir(n, nullptr) == 0; }},
        {outside + "/pushed", [](const char* n) { return tnFileArchive::pushDir(n, "") == 0; }},
        {up + "/made.env",
         [](const char* n) { return *tnFileArchive::makePath("x.env", nullptr, nullptr, n) == 0; }},
        {outside + "/made.env",
         [](const char* n) { return *tnFileArchive::makePath("x.env", nullptr, nullptr, n) == 0; }},
        {up + "/copied.txt",
         [&](const char* n) { return tnFileArchive::copyFile(source.c_str(), nullptr, n) == 0; }},
        {outside + "/copied.txt",
         [&](const char* n) { return tnFileArchive::copyFile(source.c_str(), nullptr, n) == 0; }},
        {"../..", [](const char* n) { return tnFileArchive::pushDir(n, nullptr) == 0; }},
    };
    for (const auto& c : cases) {
        // Without this, the error of an earlier case could satisfy the search below.
        capture.clear();
        EXPECT_TRUE(c.refused(c.name.c_str())) << c.name;
        const std::vector<std::string> errors = capture.errors();
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
            return e.find("would lie outside the archive's folder") != std::string::npos;
        })) << c.name;
        EXPECT_FALSE(std::filesystem::exists(outside)) << c.name;
    }
    // The three refused folders leave with their pops, and bob_files with the fourth.
    for (int pops = 0; pops < 3; ++pops)
        EXPECT_EQ(tnFileArchive::popDir(), 1);
    // The answer lies in bob_files, which shows that the three pops removed just the refused
    // folders.
    EXPECT_STREQ(tnFileArchive::makePath("in/arm", ".fig", nullptr, nullptr),
                 (root + "/bob_files/arm.fig").c_str());
    EXPECT_EQ(tnFileArchive::popDir(), 1);
    // After the fourth pop a copy lands in the root again, so the stack of folders is back where
    // it started.
    EXPECT_EQ(tnFileArchive::copyFile(source.c_str(), nullptr, "kept.txt"), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "/kept.txt"));
}

// A copy that cannot be written whole is a failure, not a file with nothing to copy: it answers
// less than 0, so that the scene's archive says so, and the archive neither holds nor names it.
TEST_F(Archive, ACopyThatCannotBeWrittenAnswersLessThan0)
{
    ScratchDir dir;
    // 1000 bytes are far more than the 16 allowed below, so the copy has to break off.
    const std::string source = dir.file("in/arm.pss", std::string(1000, 'p'));
    ASSERT_EQ(tnFileArchive::start(), 1);
    const std::string root = tnFileArchive::getDirectory();
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write itself fails instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit kept;
    getrlimit(RLIMIT_FSIZE, &kept);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again.
    rlimit small = {16, kept.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and checked only after the limit is restored, because the limit holds for
    // every file the process writes, a test log included.
    const int copied = tnFileArchive::copyFile(source.c_str(), "bob.arm", nullptr);
    setrlimit(RLIMIT_FSIZE, &kept);
    EXPECT_GT(0, copied);
    EXPECT_TRUE(std::filesystem::is_empty(root));
    EXPECT_STREQ("", tnFileArchive::getName(source.c_str(), "bob.arm"));
    // The same copy works once the limit is gone, so the failure left no record that stands in its
    // way.
    EXPECT_EQ(1, tnFileArchive::copyFile(source.c_str(), "bob.arm", nullptr));
}

}  // namespace
