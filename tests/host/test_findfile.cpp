// File finding, installation paths and path utilities over the file-finding script module.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "support/MessageCapture.h"
#include "support/RefusalRows.h"
#include "support/ScriptFileFinding.h"
#include "tnFileArchive.h"
#include "tnFindfile.h"
#include "tnPy.h"
#include "tnPyImp.h"

namespace {

// A scratch tree: cwd/ (the current directory), parent/ and data/ (the install path).
class Findfile : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.started());
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        dir.file("cwd/.keep", "");
        dir.file("parent/.keep", "");
        ASSERT_EQ(chdir(path("cwd").c_str()), 0);
        ASSERT_EQ(setinstallationpaths(path("data").c_str(), sourceRoot()), 0);  // no data yet
        dir.file("data/.keep", "");
        ASSERT_NE(setinstallationpaths(path("data").c_str(), sourceRoot()), 0);
    }
    std::string path(const std::string& relative) const { return dir.path() + "/" + relative; }

    // What findfile answers, with the path it found ("" when none).
    std::pair<int, std::string> find(const std::string& name, const char* parent = nullptr)
    {
        char found[TN_PATH_MAX] = "";
        int where = findfile(found, name.c_str(), parent);
        return {where, found};
    }

    static std::string contents(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    ScriptFileFinding files;
    ScratchDir dir;
    MessageCapture capture;
};

TEST_F(Findfile, EachPlaceInItsOrderWithTraces)
{
    dir.file("cwd/both.fig", "x");
    dir.file("data/both.fig", "x");
    dir.file("parent/near.pss", "x");
    dir.file("data/far.env", "x");
    std::string parent = path("parent/scene.env");
    using Found = std::pair<int, std::string>;
    EXPECT_EQ(find("both.fig"), Found(1, path("cwd/both.fig")));  // also installed
    EXPECT_EQ(find("near.pss", parent.c_str()), Found(2, path("parent/near.pss")));
    EXPECT_EQ(find("near.pss", path("parent").c_str()), Found(2, path("parent/near.pss")));
    EXPECT_EQ(find("near.pss"), Found(0, ""));  // no parent: never looked for beside one
    EXPECT_EQ(find("far.env", parent.c_str()), Found(3, path("data/far.env")));
    EXPECT_EQ(find("nowhere.fig", parent.c_str()), Found(0, ""));
    EXPECT_EQ(find(path("parent/near.pss")), Found(1, path("parent/near.pss")));  // a full path

    dstruct.word[dbg::file.word] |= dbg::file.bit;
    const std::vector<std::pair<const char*, std::string>> traces = {
        {"both.fig", "findfile: filename=both.fig parent=(null)\ncwdfile: filename=both.fig\n"
                     "iscwdfile: " + path("cwd/both.fig") + "\nfindfile: cwdfile: " +
                     path("cwd/both.fig") + "\n"},
        {"near.pss", "findfile: filename=near.pss parent=" + parent +
                         "\ncwdfile: filename=near.pss\nisparentfile: " + path("parent/near.pss") +
                         "\nfindfile: parentfile: " + path("parent/near.pss") + "\n"},
        {"far.env", "findfile: filename=far.env parent=" + parent +
                        "\ncwdfile: filename=far.env\nfindfile: installed file: " +
                        path("data/far.env") + "\n"},
        {"nowhere.fig", "findfile: filename=nowhere.fig parent=" + parent +
                            "\ncwdfile: filename=nowhere.fig\nfindfile: nowhere.fig not found\n"},
    };
    for (const auto& trace : traces) {
        testing::internal::CaptureStdout();
        find(trace.first, trace.first == std::string("both.fig") ? nullptr : parent.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), trace.second);
    }
    EXPECT_TRUE(capture.errors().empty());
}

// Reloading modules on every load must not cost the module its installation.
TEST_F(Findfile, ReloadSwitchKeepsTheInstallation)
{
    dir.file("data/far.env", "x");
    tnPyImp::PY_RELOAD = 1;
    EXPECT_EQ(find("far.env").first, 3);
    EXPECT_EQ(find("far.env").first, 3);
    tnPyImp::PY_RELOAD = 0;
}

// Names with quotes, backslashes, spaces and other characters are data: found exactly, never run.
TEST_F(Findfile, AwkwardNamesAreDataEverywhere)
{
    std::mt19937 random(26);
    const std::string alphabet = "ab'\"\\ ()#%{}!~$;,\t\xc3\xa9+";
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(1, 12);
    for (int n = 0; n < 40; ++n) {
        std::string name;
        for (size_t i = length(random); i-- > 0;)
            name += alphabet[pick(random)];
        if (name.find_first_not_of("~") == std::string::npos || name[0] == '~')
            name = "n" + name;
        std::string where[] = {"cwd/", "parent/", "data/"};
        std::string file = dir.file(where[n % 3] + name + ".pss", "x");
        std::pair<int, std::string> found = find(name + ".pss", path("parent/").c_str());
        EXPECT_EQ(found.first, n % 3 + 1) << name;
        EXPECT_EQ(found.second, file) << name;
        char relative[TN_PATH_MAX];
        ASSERT_EQ(makePathRelative(relative, path("out.env").c_str(), file.c_str(), nullptr), 1);
        EXPECT_EQ(relative, n % 3 == 2 ? name + ".pss" : where[n % 3] + name + ".pss") << name;
        std::vector<char> cleaned(file.begin(), file.end());
        cleaned.resize(TN_PATH_MAX);
        cleanuppath(cleaned.data());
        EXPECT_EQ(std::string(cleaned.data()), file);
    }
    EXPECT_TRUE(capture.errors().empty());
}

// Only a non-empty script string is a found path; a path longer than the buffer is reported.
TEST_F(Findfile, AnswersThatAreNoPaths)
{
    ASSERT_EQ(tnPy::evalSimple("tnFindfile.isCwdFile = lambda name: 1\n"
                               "tnFindfile.isParentFile = lambda name, parent: 'x' * 5000\n"
                               "tnFindfile.installedFile = lambda name: 1 / 0"),
              1);
    char found[TN_PATH_MAX] = "untouched";
    EXPECT_EQ(iscwdfile(found, "a"), 0);
    EXPECT_EQ(isparentfile(found, "a", "b"), 0);
    EXPECT_EQ(installedfile(found, "a"), 0);
    EXPECT_EQ(findfile(found, "a", "b"), 0);
    EXPECT_STREQ(found, "untouched");
    std::vector<std::string> errors = capture.errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].rfind("path longer than its buffer of 4096 characters: xxx", 0), 0u);
    EXPECT_EQ(errors[1], "tnPy error, command: tnFindfile.installedFile('a')\n");
}

TEST_F(Findfile, InstalledFilesAreNamedBareAndListed)
{
    std::string installed = dir.file("data/torso.fig", "x");
    std::string deeper = dir.file("data/sub/leg.fig", "x");
    std::string local = dir.file("cwd/arm.fig", "x");
    char out[TN_PATH_MAX];
    EXPECT_EQ(makePathRelative(out, path("cwd/scene.env").c_str(), installed.c_str(), "arm"), 1);
    EXPECT_STREQ(out, "torso.fig");
    // Its bare name would not find a file deeper inside the data directory again.
    EXPECT_EQ(makePathRelative(out, path("cwd/scene.env").c_str(), deeper.c_str(), "leg"), 1);
    EXPECT_STREQ(out, "../data/sub/leg.fig");
    EXPECT_EQ(installedpath(deeper.c_str()), 1);
    EXPECT_EQ(makePathRelative(out, path("parent/scene.env").c_str(), local.c_str(), "arm"), 1);
    EXPECT_STREQ(out, "../cwd/arm.fig");
    EXPECT_EQ(installedpath(installed.c_str()), 1);
    EXPECT_EQ(installedpath(local.c_str()), 0);
    EXPECT_EQ(installedpath(nullptr), 0);

    std::string extra = dir.file("more/hand.data", "x");
    EXPECT_EQ(installfile(path("more").c_str()), 1);
    EXPECT_EQ(getnuminstalledfiles(), 1);
    char* list[2] = {nullptr, nullptr};
    EXPECT_EQ(getinstalledfiles(list, 2), 2);
    EXPECT_EQ(std::string(list[0]), path("more"));
    EXPECT_STREQ(list[1], "");
    free(list[0]);
    free(list[1]);
    EXPECT_EQ(find("hand.data"), std::make_pair(3, extra));
    EXPECT_EQ(readinstallationfile(), 1);
    EXPECT_EQ(removeinstalledfile(path("more").c_str()), 1);
    EXPECT_EQ(find("hand.data").first, 0);
    EXPECT_EQ(isReadableFile(local.c_str()), 1);
    EXPECT_EQ(isReadableFile(path("cwd").c_str()), 0);
    EXPECT_EQ(renameFile(local.c_str(), (local + ".old").c_str()), 1);
    EXPECT_EQ(renameFile(local.c_str(), (local + ".old").c_str()), 0);
    FILE* opened = openfile(out, "arm.fig.old");
    ASSERT_NE(opened, nullptr);
    fclose(opened);
    EXPECT_EQ(openfile(out, "arm.fig"), nullptr);
    EXPECT_EQ(tnOpenFile(nullptr, "r"), nullptr);
}

// The installed entries, in the installation's order.
std::vector<std::string> installedEntries()
{
    std::vector<char*> list(static_cast<size_t>(getnuminstalledfiles()) + 1, nullptr);
    getinstalledfiles(list.data(), static_cast<int>(list.size()));
    std::vector<std::string> entries;
    for (char* entry : list) {
        if (entry && *entry)
            entries.push_back(entry);
        free(entry);
    }
    return entries;
}

// Random files and folders installed, taken off, listed twice in the installation file and read
// again, and turned from files into folders and back: each name is found where a walk of the whole
// list (the install path, then every folder entry, then every file entry by its name) finds it.
// Every folder is listed, and a listing is kept once its folder stood unchanged for 30 ms, which
// the lookups of one step in four wait for: a kept listing must never hide a change.
TEST_F(Findfile, RandomInstallationsFindWhatAWalkOfTheListFinds)
{
    namespace fs = std::filesystem;
    ASSERT_EQ(0, tnPyImp::Set_Global("tnFindfile", "_LIST_FOLDER_FROM", "i", 1));
    ASSERT_EQ(0, tnPyImp::Set_Global("tnFindfile", "_SETTLED_NS", "i", 30000000));
    std::mt19937 random(94);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const std::vector<std::string> names = {"a.fig", "b.env", "c.pss", "d", "e.fig"};
    auto entry = [&](int i) { return path("tree/" + std::to_string(i % 4) + "/" + names[static_cast<size_t>(i % 5)]); };
    auto walked = [&](const std::string& name) -> std::string {
        if (fs::is_regular_file(path("data/" + name)))
            return path("data/" + name);
        const std::vector<std::string> entries = installedEntries();
        for (const std::string& e : entries)
            if (fs::is_directory(e) && fs::is_regular_file(e + "/" + name))
                return e + "/" + name;
        for (const std::string& e : entries)
            if (fs::is_regular_file(e) && fs::path(e).filename() == name)
                return e;
        return "";
    };
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const std::string e = entry(pick(20));
        std::error_code ignored;
        switch (pick(6)) {
        case 0:
            fs::remove_all(e, ignored);
            dir.file(e.substr(dir.path().size() + 1), "x");
            break;
        case 1:
            fs::remove_all(e, ignored);
            dir.file(e.substr(dir.path().size() + 1) + "/" + names[static_cast<size_t>(pick(5))], "x");
            break;
        case 2:
            installfile(e.c_str());
            break;
        case 3:
            removeinstalledfile(e.c_str());
            break;
        case 4: {
            std::ofstream twice(files.home() + "/.tr4.install", std::ios::app);
            twice << e << "\n" << e << "\n";
            twice.close();
            readinstallationfile();
            break;
        }
        default:
            if (pick(4) == 0)
                dir.file("data/" + names[static_cast<size_t>(pick(5))], "x");
            break;
        }
        if (pick(4) == 0)
            usleep(35000);
        for (const std::string& name : names) {
            char found[TN_PATH_MAX] = "";
            EXPECT_EQ(installedfile(found, name.c_str()) ? std::string(found) : std::string(), walked(name)) << name;
        }
    }
}

// The installation file holds one path a line, without its blanks at the ends: a folder whose
// name would not read back as itself is refused, and the file keeps its entries. Any other name
// reads back as the bytes written, whatever the interpreter's file-system encoding.
TEST_F(Findfile, InstalledNamesReadBackOrAreRefused)
{
    const std::string listed = path("more");
    dir.file("more/.keep", "");
    ASSERT_EQ(installfile(listed.c_str()), 1);
    const std::string file = files.home() + "/.tr4.install";
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"nl\nname", true}, {"cr\rname", true}, {"blank ", true}, {"tab\t", true},
        {"byte\xff", false},  // no UTF-8, and still read back
        {"donn\xc3\xa9" "es", false},  // UTF-8, read back as the same bytes by an ascii interpreter
        {"it's \"odd\" #1", false},
    };
    for (const auto& c : cases) {
        capture.clear();
        const std::string before = contents(file);
        const std::string folder = path(c.name);
        dir.file(std::string(c.name) + "/.keep", "");
        EXPECT_EQ(installfile(folder.c_str()), c.refused ? 0 : 1) << c.name;
        EXPECT_EQ(capture.errors().empty(), !c.refused) << c.name;
        if (c.refused) {
            EXPECT_EQ(contents(file), before) << c.name;
        }
        EXPECT_EQ(readinstallationfile(), c.refused ? 1 : 2) << c.name;
        char* list[2] = {nullptr, nullptr};
        getinstalledfiles(list, 2);
        EXPECT_EQ(list[0], listed) << c.name;
        EXPECT_EQ(list[1], c.refused ? std::string() : folder) << c.name;
        free(list[0]);
        free(list[1]);
        if (!c.refused) {
            // A file in the folder is found through the entry read back.
            const std::string data = dir.file(std::string(c.name) + "/t\xc3\xabx.rgb", "x");
            EXPECT_EQ(find("t\xc3\xabx.rgb"), std::make_pair(3, data)) << c.name;
            EXPECT_EQ(removeinstalledfile(folder.c_str()), 1) << c.name;
        }
    }
}

TEST_F(Findfile, InstallationFileAndCachedDirectory)
{
    EXPECT_EQ(checkinstallationfile(nullptr, nullptr, 1, nullptr), 0);
    EXPECT_TRUE(capture.errors().empty());
    EXPECT_EQ(checkinstallationfile(nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(capture.errors(),
              std::vector<std::string>{"Can't find installation file '~/.tr4.install'\n"});
    std::ofstream(files.home() + "/.tr4.install") << path("parent") << "\n";
    EXPECT_EQ(checkinstallationfile(nullptr, nullptr, 0, nullptr), 1);

    changecwd();
    char cleaned[TN_PATH_MAX] = "../parent/./x.env";
    EXPECT_EQ(cleanuppath(cleaned), 1);
    EXPECT_STREQ(cleaned, path("parent/x.env").c_str());
    ASSERT_NE(cwd, nullptr);
    EXPECT_STREQ(cwd, path("cwd").c_str());
    ASSERT_EQ(chdir(path("parent").c_str()), 0);
    GETCWD();
    EXPECT_STREQ(cwd, path("cwd").c_str());  // cached until forgotten
    changecwd();
    GETCWD();
    EXPECT_STREQ(cwd, path("parent").c_str());
}

// Adding and taking off an entry keeps every other line of the user's installation file as it
// was written; an entry whose file cannot be rewritten stays listed, and the answer says so.
TEST_F(Findfile, TheInstallationFileKeepsTheUsersLines)
{
    const std::string file = files.home() + "/.tr4.install";
    std::filesystem::create_directories(files.home() + "/mine");
    const std::string users = "# my data\n\n~/mine\n" + path("parent") + "\n";
    std::ofstream(file) << users;
    ASSERT_EQ(2, readinstallationfile());
    ASSERT_EQ(1, installfile(path("data").c_str()));
    EXPECT_EQ(users + path("data") + "\n", contents(file));
    ASSERT_EQ(1, removeinstalledfile(path("parent").c_str()));
    EXPECT_EQ("# my data\n\n~/mine\n" + path("data") + "\n", contents(file));
    EXPECT_EQ(2, getnuminstalledfiles());

    ASSERT_EQ(0, chmod(file.c_str(), 0444));
    EXPECT_EQ(0, removeinstalledfile(path("data").c_str()));
    EXPECT_EQ("# my data\n\n~/mine\n" + path("data") + "\n", contents(file));
    EXPECT_EQ(2, getnuminstalledfiles());
}

TEST_F(Findfile, ExecutablesOnThePath)
{
    std::string tool = dir.file("bin2/tool", "x");
    dir.file("bin1/tool/.keep", "");  // a directory of that name does not count
    setenv("PATH", (path("bin1") + ":" + path("bin2")).c_str(), 1);
    char found[TN_PATH_MAX];
    EXPECT_EQ(argv0(found, "tool"), 1);
    EXPECT_EQ(found, tool);
    EXPECT_EQ(argv0(found, "../bin2/tool"), 1);  // named with its directory: taken as given
    EXPECT_EQ(found, tool);
    EXPECT_EQ(argv0(found, "missing"), 0);
    EXPECT_EQ(found, path("bin2/missing"));
    EXPECT_EQ(capture.errors(), std::vector<std::string>{"can't locate executable!\n"});
    unsetenv("PATH");
    EXPECT_EQ(argv0(found, "tool"), 0);
    EXPECT_STREQ(found, "");
}

TEST_F(Findfile, TildesExpandAndShorten)
{
    char out[TN_PATH_MAX];
    EXPECT_EQ(expandtilde(out, "~/x/y"), static_cast<int>(files.home().size() + 4));
    EXPECT_EQ(out, files.home() + "/x/y");
    EXPECT_EQ(expandtilde(out, "/abs/~x"), -1);
    EXPECT_STREQ(out, "/abs/~x");
    EXPECT_TRUE(capture.errors().empty());
    EXPECT_EQ(expandtilde(out, "~nobody-here-at-all/x"), -1);
    EXPECT_STREQ(out, "~nobody-here-at-all/x");
    EXPECT_EQ(capture.errors(), std::vector<std::string>{"couldn't resolve ~nobody-here-at-all/x"});

    struct Case {
        const char* home;
        const char* path;
        const char* shortened;
    } cases[] = {
        {"/home/ann", "/home/ann/scene.env", "~/scene.env"},
        {"/home/ann/", "/home/ann/scene.env", "~/scene.env"},  // a trailing "/" of HOME
        {"/home/ann", "/home/ann", "~"},
        {"/home/ann", "/home/anna/scene.env", "/home/anna/scene.env"},  // another home
        {"/home/ann", "home/ann/scene.env", "home/ann/scene.env"},
        {"/", "/scene.env", "/scene.env"},
    };
    for (const Case& c : cases) {
        setenv("HOME", c.home, 1);
        std::string path = c.path;
        EXPECT_EQ(tildepath(&path[0]), 1);
        EXPECT_STREQ(path.c_str(), c.shortened) << c.home << " " << c.path;
    }
}

// With the module running: null buffers and lists and counts below 0 are refused before any
// answer is copied; null names are simply not found.
TEST_F(Findfile, Refusals)
{
    dir.file("cwd/room.env", "");
    char found[TN_PATH_MAX] = "untouched";
    char* list[2] = {nullptr, nullptr};
    const auto quiet = refusal::Says::Nothing;
    refusal::run({
        {"getinstalledfiles null list", [] { return getinstalledfiles(nullptr, 3) == 0; }},
        {"getinstalledfiles negative",
         [&] { return getinstalledfiles(list, -1) == 0 && list[0] == nullptr; }},
        {"getFileExtension null ext", [] { return getFileExtension("room.env", nullptr), true; }},
        {"getFileExtension null path",
         [&] { return getFileExtension(nullptr, found), found[0] == '\0'; }, quiet},
        {"findfile null name", [&] { return findfile(found, nullptr, nullptr) == 0; }, quiet},
        {"openfile null name", [&] { return openfile(found, nullptr) == nullptr; }, quiet},
        {"tnOpenFile null mode", [] { return tnOpenFile("room.env", nullptr) == nullptr; }, quiet},
        {"isparentfile null parent",
         [&] { return isparentfile(found, "room.env", nullptr) == 0; }, quiet},
        {"installedfile null dst", [] { return installedfile(nullptr, "nothing.env") == 0; },
         quiet},
        {"installfile null", [] { return installfile(nullptr) == 0; }, quiet},
        {"removeinstalledfile null", [] { return removeinstalledfile(nullptr) == 0; }, quiet},
        {"installedpath null", [] { return installedpath(nullptr) == 0; }, quiet},
        {"isReadableFile null", [] { return isReadableFile(nullptr) == 0; }, quiet},
        {"expandtilde null source",
         [&] { return expandtilde(found, nullptr) == -1 && found[0] == '\0'; }, quiet},
        {"tildepath null", [] { return tildepath(nullptr) == 1; }, quiet},
        {"unpathify null", [] { return unpathify(nullptr) == nullptr; }, quiet},
        {"argv0 null dst", [] { return argv0(nullptr, "ls") == 0; }, quiet},
        {"argv0 null program", [&] { return argv0(found, nullptr) == 0; }, quiet},
        {"cleanuppath null", [] { return cleanuppath(nullptr) == 1; }, quiet},
        {"iscwdfile path too long for its buffer",
         [&] { return iscwdfile(found, "room.env", 2) == 0; }},
    });
}

// (Extensions are tested with the scene's loading, their caller.)
TEST(PathText, BackslashesBecomeSlashes)
{
    char path[] = "C:\\data\\it's \"q\"\\arm.fig";
    unw32ify(path);
    EXPECT_STREQ(path, "C:/data/it's \"q\"/arm.fig");
    unw32ify(nullptr);
}

// Before the interpreter runs nothing is found and nothing is installed.
TEST(FindfileWithoutTheModule, EveryQuestionFails)
{
    char found[TN_PATH_MAX] = "untouched";
    EXPECT_EQ(findfile(found, "/", nullptr), 0);
    EXPECT_STREQ(found, "untouched");
    EXPECT_EQ(installfile("/tmp"), 0);
    EXPECT_EQ(renameFile("/nothing", "/nothing2"), -1);
    EXPECT_EQ(unpathify("/tmp"), nullptr);
    EXPECT_EQ(getUserPaletteFile(0), nullptr);
    char cleaned[TN_PATH_MAX] = "x";
    EXPECT_EQ(cleanuppath(cleaned), 1);
    EXPECT_STREQ(cleaned, "");
}

}  // namespace
