// The library's own script modules, through the embedded interpreter.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/MessageCapture.h"
#include "support/ScriptRoot.h"
#include "tnFindfile.h"
#include "tnGlobal.h"
#include "tnPy.h"
#include "tnPyImp.h"

namespace {

// Each test gets its own fixture. The members are built before SetUp runs, so the environment and
// the message capture are already in place when the interpreter starts. They go away in reverse
// order, the scratch folder first. The helpers below call into the script module and turn its
// answers into plain C++ values that the tests can compare.
class ScriptModules : public testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test calls into an
    // interpreter that did not start.
    void SetUp() override { ASSERT_EQ(tnPyImp::Init(0, nullptr, sourceRoot(), 0), 1); }

    // A text answer of a tnFindfile function of one or two text arguments; "<failed>" when the call
    // failed.
    std::string find(const char* function, const std::string& a)
    {
        const char* answer = nullptr;
        // Zero means that the call went through. The text is then copied into the returned string,
        // so the tests keep no pointer that the interpreter gave out.
        if (tnPyImp::Run_Function("tnFindfile", function, "s", &answer, "(s)", a.c_str()) != 0)
            return "<failed>";
        return answer;
    }
    std::string find(const char* function, const std::string& a, const std::string& b)
    {
        const char* answer = nullptr;
        if (tnPyImp::Run_Function("tnFindfile", function, "s", &answer, "(ss)", a.c_str(),
                                  b.c_str()) != 0)
            return "<failed>";
        return answer;
    }
    // The call's own result is dropped here. A call that brings back no number leaves the starting
    // -1 in place, which differs from the 0 and 1 the tests expect as real answers.
    int number(const char* function, const std::string& a)
    {
        int answer = -1;
        tnPyImp::Run_Function("tnFindfile", function, "i", &answer, "(s)", a.c_str());
        return answer;
    }

    ScriptEnvironment environment;
    MessageCapture capture;
    ScratchDir dir;
};

// Quotes, a backslash at the end and script text in a name: an argument, never code.
const std::string awkward = "it's \"q\"\\";

TEST_F(ScriptModules, AwkwardNamesAreFoundOrMissingWithNothingExecuted)
{
    std::string cwdFile = dir.file("cwd/" + awkward, "x");
    std::string parentFile = dir.file("parent/" + awkward + ".pss", "x");
    std::string installed = dir.file("data/" + awkward + ".fig", "x");
    std::string marker = dir.path() + "/ran";
    // Pasted into a script between triple quotes, this name would end the literal, create the
    // marker file and comment out the rest of the line. The marker's absence at the end of the
    // test therefore shows that the name was handled as data.
    std::string injection = "x''')+open(r'" + marker + "','w').write('x')#\\";
    // Both settings come before the first search: isCwdFile looks in the process's working folder,
    // and the installed lookups look in the data folder given here.
    ASSERT_EQ(chdir((dir.path() + "/cwd").c_str()), 0);
    ASSERT_EQ(setinstallationpaths((dir.path() + "/data").c_str(), sourceRoot()), 1);

    EXPECT_EQ(find("isCwdFile", awkward), cwdFile);
    // The second argument is a file path that need not exist. Here nothing is called parent/ plus
    // the awkward name alone, yet its folder is searched and the .pss file is found there.
    EXPECT_EQ(find("isParentFile", awkward + ".pss", dir.path() + "/parent/" + awkward),
              parentFile);
    EXPECT_EQ(find("installedFile", awkward + ".fig"), installed);
    EXPECT_EQ(number("installedPath", installed), 1);
    EXPECT_EQ(find("unPathify", installed), awkward + ".fig");
    // A name that is not found is an ordinary answer, an empty text or 0, and not a failed call.
    // The second name is a near miss: the existing awkward name with one letter more.
    for (const std::string& name : {injection, awkward + "x"}) {
        EXPECT_EQ(find("isCwdFile", name), "");
        EXPECT_EQ(find("isParentFile", name, dir.path() + "/parent/"), "");
        EXPECT_EQ(find("installedFile", name), "");
        EXPECT_EQ(number("installedPath", name), 0);
    }
    EXPECT_FALSE(std::ifstream(marker).good());
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(ScriptModules, SearchOrderAndPathUtilities)
{
    // The same name lies in both folders, so the path that comes back tells which folder a
    // function searched.
    std::string local = dir.file("cwd/room.env", "x");
    std::string shared = dir.file("data/room.env", "x");
    dir.file("data/sub/chair.fig", "x");
    ASSERT_EQ(chdir((dir.path() + "/cwd").c_str()), 0);
    ASSERT_EQ(setinstallationpaths((dir.path() + "/data").c_str(), sourceRoot()), 1);
    EXPECT_EQ(find("isCwdFile", "room.env"), local);
    EXPECT_EQ(find("installedFile", "room.env"), shared);
    EXPECT_EQ(find("installedFile", "sub/chair.fig"), dir.path() + "/data/sub/chair.fig");
    EXPECT_EQ(find("installedFile", shared), "");  // a full path is no installed name
    EXPECT_EQ(find("isParentFile", "room.env", dir.path() + "/data"), shared);  // a directory
    // The file in the working folder lies outside the installation folder, so it is no installed
    // path, and unPathify hands it back unchanged instead of shortening it.
    EXPECT_EQ(number("installedPath", local), 0);
    EXPECT_EQ(find("unPathify", local), local);

    EXPECT_EQ(find("GETCWD", std::string()), "<failed>");  // takes no argument
    const char* cwd = nullptr;
    // A null argument format makes a call without arguments, which find() cannot do because it
    // passes at least one text.
    ASSERT_EQ(tnPyImp::Run_Function("tnFindfile", "GETCWD", "s", &cwd, nullptr), 0);
    EXPECT_EQ(cwd, dir.path() + "/cwd");
    // The path is resolved from the working folder: cwd/../data/./sub/ loses "cwd/..", the single
    // dot and the slash at the end, which leaves data/sub.
    EXPECT_EQ(find("cleanUpPath", "../data/./sub/"), dir.path() + "/data/sub");
    EXPECT_EQ(find("expandTilde", "~/x"), environment.home() + "/x");
    EXPECT_EQ(find("expandTilde", "~nobody-here-at-all/x"), "");
    // The first path is a file, so the way starts in its folder: from out one step up, then down
    // into data.
    EXPECT_EQ(find("makePathRelative", dir.path() + "/out/scene.env", shared), "../data/room.env");
    EXPECT_EQ(find("containingdir", shared), dir.path() + "/data");
    EXPECT_EQ(number("isReadable", local), 1);
    EXPECT_EQ(number("isReadable", dir.path()), 0);
    int renamed = 0;
    // The rename takes room.env out of the working folder. The search after it must miss, although
    // the same name was found there earlier in this test.
    ASSERT_EQ(tnPyImp::Run_Function("tnFindfile", "renameFile", "i", &renamed, "(ss)",
                                    local.c_str(), (local + ".bak").c_str()),
              0);
    EXPECT_EQ(renamed, 1);
    EXPECT_EQ(find("isCwdFile", "room.env"), "");
}

TEST_F(ScriptModules, InstallationFileUnderTheHomeDirectory)
{
    std::string data = dir.file("data/" + awkward + "/keep", "x");
    // Cutting at the last slash drops "/keep" and leaves the folder itself, whose name has the
    // quotes and the closing backslash. The installation file has to carry that name through
    // unchanged.
    data = data.substr(0, data.rfind('/'));
    EXPECT_EQ(setinstallationpaths("~", sourceRoot()), 0);  // no installation file yet

    EXPECT_EQ(installfile(data.c_str()), 1);
    // A folder that does not exist is refused and leaves no entry, as the list read back below
    // shows.
    EXPECT_EQ(installfile((dir.path() + "/missing").c_str()), 0);
    std::ifstream file(environment.home() + "/.tr4.install");
    std::string line;
    ASSERT_TRUE(std::getline(file, line));
    EXPECT_EQ(line, data);
    char* list[2] = {nullptr, nullptr};
    // The answer is 2 although one folder is installed: the second slot gets an empty text. Both
    // texts belong to the caller, who releases them with free.
    EXPECT_EQ(getinstalledfiles(list, 2), 2);
    EXPECT_STREQ(list[0], data.c_str());
    EXPECT_STREQ(list[1], "");
    free(list[0]);
    free(list[1]);

    EXPECT_EQ(setinstallationpaths("~", sourceRoot()), 1);
    EXPECT_EQ(find("installedFile", "keep"), data + "/keep");
    // The first removal takes the entry out and the second finds nothing to remove. The search
    // after them misses without setinstallationpaths being called again.
    EXPECT_EQ(tnGlobal::removeInstalledFile(data.c_str()), 1);
    EXPECT_EQ(tnGlobal::removeInstalledFile(data.c_str()), 0);
    EXPECT_EQ(find("installedFile", "keep"), "");

    EXPECT_EQ(number("getUserPaletteFile", ""), -1);  // a text answer, not an int
    const char* palette = nullptr;
    // The argument changes the answer: 1 gives an empty text here, where the test has made no
    // palette file, while 0 gives the path under the home directory.
    ASSERT_EQ(tnPyImp::Run_Function("tnFindfile", "getUserPaletteFile", "s", &palette, "(i)", 1),
              0);
    EXPECT_STREQ(palette, "");
    ASSERT_EQ(tnPyImp::Run_Function("tnFindfile", "getUserPaletteFile", "s", &palette, "(i)", 0),
              0);
    EXPECT_EQ(std::string(palette), environment.home() + "/.tr4palette.env");
}

TEST_F(ScriptModules, ArchiveGathersFilesAndPacksThem)
{
    std::string figure = dir.file("in/arm.fig", "figure");
    std::string surface = dir.file("in/geo/arm.pss", "psurf");
    ASSERT_EQ(tnPy::evalSimple("import tnFileArchive\ntnFileArchive.openArchive()"), 1);
    // The folder's path is kept as a string of its own, because it is needed again after the
    // archive has been closed.
    std::string root = tnPy::evalToString("tnFileArchive.archive.getdir()");
    ASSERT_TRUE(std::filesystem::is_directory(root)) << root;

    PyObject* archive = nullptr;
    // This reference keeps the archive object usable for the method calls below, and it is given
    // back with decRef before the archive closes.
    ASSERT_EQ(tnPyImp::Get_Global("tnFileArchive", "archive", "O", &archive), 0);
    int added = 0;
    EXPECT_EQ(tnPyImp::Run_Method(archive, "add_file", "i", &added, "(s)", figure.c_str()), 0);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(tnPyImp::Run_Method(archive, "push_dir", nullptr, nullptr, "(s)", "geo"), 0);
    // The name is looked up from the folder of the second argument: geo/arm.pss beside in/arm.fig
    // is in/geo/arm.pss. It keeps its geo/ part in the archive.
    EXPECT_EQ(tnPyImp::Run_Method(archive, "add_relative", "i", &added, "(ss)", "geo/arm.pss",
                                  figure.c_str()),
              0);
    EXPECT_EQ(added, 1);
    const char* text = nullptr;
    EXPECT_EQ(tnPyImp::Run_Method(archive, "get_name", "s", &text, "(s)",
                                  (dir.path() + "/in/geo/arm.pss").c_str()),
              0);
    EXPECT_STREQ(text, "geo/arm.pss");
    // The answer depends on push_dir: seen from geo, arm.fig lies one folder up. The question has
    // to come before pop_dir.
    EXPECT_EQ(tnPyImp::Run_Method(archive, "get_archive_path", "s", &text, "(s)", "arm.fig"), 0);
    EXPECT_STREQ(text, "../arm.fig");
    EXPECT_EQ(tnPyImp::Run_Method(archive, "pop_dir", nullptr, nullptr, nullptr), 0);
    // A missing file shows in the method's answer, 0, while the call itself still succeeds.
    EXPECT_EQ(tnPyImp::Run_Method(archive, "add_file", "i", &added, "(s)",
                                  (dir.path() + "/nothing").c_str()),
              0);
    EXPECT_EQ(added, 0);
    // A name is taken together with its extension. Stem arm with env is still free and gives
    // arm.env, but arm.fig is in use, so the next request for it gets a number, arm0.fig.
    EXPECT_EQ(tnPy::evalToString("tnFileArchive.archive.make_path('/x/arm.fig', ext='env', "
                                 "id='1')"),
              root + "/arm.env");
    EXPECT_EQ(tnPy::evalToString("tnFileArchive.archive.make_path('/y/arm.fig')"),
              root + "/arm0.fig");  // the name the gathered arm.fig took is not reused
    EXPECT_TRUE(std::filesystem::exists(root + "/geo/arm.pss"));

    std::string packed = dir.path() + "/scene.zip";
    EXPECT_EQ(tnPyImp::Run_Method(archive, "pack_to", "i", &added, "(s)", packed.c_str()), 0);
    EXPECT_EQ(added, 1);
    // The two names that make_path handed out are not in the zip, since no file was gathered under
    // them.
    EXPECT_STREQ(tnPy::evalToStringFmt("sorted(__import__('zipfile').ZipFile(%s).namelist())",
                                       ("'" + packed + "'").c_str()),
                 "['arm.fig', 'geo/arm.pss']");
    tnPyImp::decRef(archive);
    // Closing deletes the gathering folder. The zip was written beside it in the scratch folder,
    // not inside it.
    ASSERT_EQ(tnPy::evalSimple("tnFileArchive.closeArchive()"), 1);
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_STREQ(tnPy::evalToString("tnFileArchive.archive"), "");
}

TEST_F(ScriptModules, BootPreparesTheMainModule)
{
    // The comparison is by identity, so a main module with its own copy of a class would fail here
    // even if the copy behaved the same.
    for (const char* name : {"Scene", "Figure", "Human", "Segment", "Site", "Constraint",
                             "ChannelSet", "BoundChannelSet", "Path", "Face", "Edge", "Vertex",
                             "AngleSet", "Matrix4", "Vector3"})
        EXPECT_STREQ(tnPy::evalToStringFmt("%s is ts.%s", name, name), "True") << name;
    EXPECT_STREQ(tnPy::evalToString("isinstance(scene, Scene)"), "True");
    EXPECT_STREQ(tnPy::evalToString("Matrix4(ts.kit.gMatrixPtr('_0x10_gMatrix_p'))._m.this"),
                 "_0x10_gMatrix_p");
    // The addresses are made up, so the wrappers may store and return these texts but must not
    // follow them. After _invalidate both pointers of the human read NULL.
    ASSERT_EQ(tnPy::evalSimple("face = Face(ts.kit.Ptr('_0x20_tnSegment_p'), 3)\n"
                               "human = Human('_0x30_tnHuman_p', '_0x40_tnFigure_p')\n"
                               "human._invalidate()"),
              1);
    EXPECT_STREQ(tnPy::evalToString("(face._segment.this, face._number)"),
                 "('_0x20_tnSegment_p', 3)");
    EXPECT_STREQ(tnPy::evalToString("(human._human.this, human._figure.this)"),
                 "('NULL', 'NULL')");
    EXPECT_STREQ(tnPy::evalToString("toolkit.tnFindfile is tnFindfile"), "True");
    // dir() answers in sorted order and the whole list is compared, so a new public name in
    // tnAnthro has to be added here too.
    EXPECT_STREQ(tnPy::evalToString("[n for n in dir(tnAnthro) if not n.startswith('_')]"),
                 "['ANSUR', 'getAnthroDatabaseName', 'getAnthroDatabasePyModule', "
                 "'getNumAnthroDatabases', 'getNumPercentiles', 'getPercentile', "
                 "'getPercentileHeight', 'getPercentileWeight']");
}

}  // namespace
