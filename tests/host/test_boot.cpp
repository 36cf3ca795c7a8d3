/*
 * Starts the toolkit in its different ways and checks what it reports and leaves behind.
 * tnKit::Init boots inside a host, tnPyImp::Init brings up only the interpreter and its modules,
 * and tarnKitInit is the stand-alone start that finds its root through TR. The outcome of a boot
 * is kept for the whole process: a second Init after success does nothing, and one after failure
 * is refused. The tests therefore set environment variables, factory and debug switch before the
 * call they examine.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "sg.h"
#include "sgFactory.h"
#include "support/MessageCapture.h"
#include "support/ScriptRoot.h"
#include "tnFindfile.h"
#include "tnGlobal.h"
#include "tnHuman.h"
#include "tnKeywords.h"
#include "tnKit.h"
#include "tnPy.h"
#include "tnPyImp.h"
#include "tnScene.h"

namespace {

using Texts = std::vector<std::string>;

// These lines are reported before a boot step can fail, so a refused installation still shows
// them. The list is built once, at the first call.
const Texts& bootTexts()
{
    static const Texts texts = {tnKit::getCopyright(), tnKit::getVersion(),
                                tnKit::getBuildInfo()};
    return texts;
}

// Works on a copy, so the shared list of bootTexts() never gains the extra line.
Texts withStarted(Texts texts)
{
    texts.push_back("toolkit started.\n");
    return texts;
}

class Boot : public testing::Test {
protected:
    ScriptEnvironment environment;
    ScratchDir data;
    MessageCapture capture;
};

TEST_F(Boot, ReportsItsTextsThenStartsEveryStepOnce)
{
    ASSERT_EQ(tnKit::Init(sourceRoot(), nullptr, data.path().c_str(), 0), 1);
    EXPECT_EQ(capture.texts('I'), withStarted(bootTexts()));
    EXPECT_TRUE(capture.texts('E').empty());
    EXPECT_EQ(tnKit::isInited(), 1);
    // TR_KIT is filled in from the first argument. The next test shows that a value already set is
    // kept.
    EXPECT_STREQ(getenv("TR_KIT"), sourceRoot());

    // The start-up's records, tables, scene and interpreter.
    EXPECT_EQ(tn.simulationMode, 1);
    EXPECT_NE(tn.timeline, nullptr);
    EXPECT_EQ(tnHuman::balance.iterations, 5);
    EXPECT_FLOAT_EQ(tnHuman::balance.tolerance, 1.0f);
    EXPECT_FLOAT_EQ(tnHuman::balance.reholdDistance, 1.0f);
    EXPECT_NE(sg::factory, nullptr);
    EXPECT_NE(TK_FIGURE, 0);
    ASSERT_NE(env, nullptr);
    EXPECT_NE(env->findSite(const_cast<char*>("world.base")), nullptr);
    EXPECT_STREQ(tnPy::evalToString("ts.Figure.__name__"), "Figure");
    EXPECT_STREQ(tnPy::evalToString("type(scene).__name__"), "Scene");
    EXPECT_STREQ(tnPy::evalToString("Matrix4().__class__ is ts.Matrix4"), "True");

    capture.clear();
    // Null arguments do no harm here: the toolkit is already running, so the call answers 1
    // without a message.
    EXPECT_EQ(tnKit::Init(nullptr, nullptr, nullptr, 0), 1);
    EXPECT_TRUE(capture.all().empty());
}

TEST_F(Boot, KeepsTrKitAndTheHostsFactory)
{
    setenv("TR_KIT", "/elsewhere", 1);
    sgFactory hostFactory;
    ASSERT_EQ(tnKit::Init(sourceRoot(), &hostFactory, data.path().c_str(), 0), 1);
    EXPECT_STREQ(getenv("TR_KIT"), "/elsewhere");
    EXPECT_EQ(sg::factory, &hostFactory);
    EXPECT_STREQ(tnKit::getHostName(), "neutral");
}

// The file-finding module refuses an install path that is no directory.
TEST_F(Boot, RefusedInstallationFailsTheBootForGood)
{
    // The parent folder exists and only the last part is missing, so the installation step is what
    // fails.
    std::string missing = data.path() + "/no such dir";
    EXPECT_EQ(tnKit::Init(sourceRoot(), nullptr, missing.c_str(), 0), 0);
    EXPECT_EQ(capture.errors(), Texts{"no data files\a!\n"});
    EXPECT_EQ(capture.texts('I'), bootTexts());
    EXPECT_EQ(tnKit::isInited(), 0);
    EXPECT_NE(env, nullptr);  // what the earlier steps made stays

    // The failure sticks. Even a valid folder is refused now, with one error and without the
    // opening lines.
    for (int i = 0; i < 2; ++i) {
        capture.clear();
        EXPECT_EQ(tnKit::Init(sourceRoot(), nullptr, data.path().c_str(), 0), 0);
        EXPECT_EQ(capture.errors(), Texts{"Previous attempt to boot toolkit failed, restart!\n"});
        EXPECT_TRUE(capture.texts('I').empty());
    }
    EXPECT_EQ(tnKit::isInited(), 0);
}

// The module is the library's own: a refusal it makes, a path in quotes and backslashes, is not code.
TEST_F(Boot, InstallPathWithQuotesIsAnArgumentNotCode)
{
    std::string awkward = data.path() + "/it's \"data\"\\";
    std::string marker = data.path() + "/ran";
    // Were this path pasted into a triple-quoted script text, its ''' would end that text and the
    // open() after it would create the marker file. The marker's absence shows that the path
    // travels as a value.
    std::string injection = data.path() + "/x''')+open(r'" + marker + "','w').write('x')#\\";
    EXPECT_EQ(tnKit::Init(sourceRoot(), nullptr, injection.c_str(), 0), 0);
    EXPECT_EQ(capture.errors(), Texts{"no data files\a!\n"});
    EXPECT_FALSE(std::ifstream(marker).good());

    ScratchDir other;
    // Creating the file "keep" also creates the folder with the awkward name, and cutting at the
    // last slash leaves that folder. Since it exists, the same characters are accepted this time.
    std::string dir = other.file("it's \"data\"\\/keep", "");
    dir = dir.substr(0, dir.rfind('/'));
    EXPECT_EQ(setinstallationpaths(dir.c_str(), sourceRoot()), 1);
}

TEST_F(Boot, ModuleMissingFromTheScriptPathFailsTheBoot)
{
    ScriptRootCopy root;
    root.remove("tnAnthro.py");
    // Python writes its traceback to stderr and not through the message handler, so it needs a
    // capture of its own.
    testing::internal::CaptureStderr();
    EXPECT_EQ(tnKit::Init(root.path().c_str(), nullptr, data.path().c_str(), 0), 0);
    std::string traceback = testing::internal::GetCapturedStderr();
    EXPECT_NE(traceback.find("No module named 'tnAnthro'"), std::string::npos) << traceback;
    EXPECT_EQ(capture.errors(), Texts{"ERROR: Python did not initialize properly.\n"});
    EXPECT_EQ(tnKit::isInited(), 0);
}

TEST(PyImpInit, MissingModuleReturnsZeroAndTracesUnderCmd)
{
    ScriptEnvironment environment;
    ScriptRootCopy root;
    root.remove("tnAnthro.py");
    // The trace line and the traceback checked below are expected under this switch, so it must be
    // on before Init.
    ASSERT_EQ(tnKit::toggleDebug("cmd"), 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(tnPyImp::Init(0, nullptr, root.path().c_str(), 0), 0);
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    // One digit for each import, in the order of the names. The last is 0 because its file was
    // removed; the other four were still imported.
    EXPECT_EQ(out, "tnPy::Init: import boot/findfile/os/toolkit/anthro: 1 1 1 1 0\n");
    EXPECT_NE(err.find("ModuleNotFoundError: No module named 'tnAnthro'"), std::string::npos) << err;
    // The other four are there.
    EXPECT_STREQ(tnPy::evalToString("tnFindfile.__name__"), "tnFindfile");
    // Under that root's script directory, ahead of what was inherited.
    std::string path = tnPy::evalToString("':'.join(sys.path[:3])");
    // The root's lib folder and script folder come first, then the current folder. PYTHONPATH must
    // hold exactly the same three.
    EXPECT_EQ(path, root.path() + "/lib:" + root.scripts() + ":.");
    EXPECT_EQ(std::string(getenv("PYTHONPATH")), path);
}

TEST(PyImpInit, JoinsARunningInterpreterAndPutsTheRootOnItsPath)
{
    ScriptEnvironment environment;
    EXPECT_EQ(tnPyImp::Init(0, nullptr, sourceRoot(), 1), 0);  // nothing runs to join
    // Here 0 means success, as it does for Set_Global below, while Init and restart answer 1.
    ASSERT_EQ(tnPyImp::Make_Dummy_Module("host"), 0);         // a host's interpreter
    EXPECT_EQ(tnPyImp::Init(0, nullptr, sourceRoot(), 1), 1);
    // The root's script folder goes in at index 1, behind the host interpreter's first entry.
    EXPECT_STREQ(tnPy::evalToString("sys.path[1]"),
                 (std::string(sourceRoot()) + "/library/script").c_str());
    EXPECT_STREQ(tnPy::evalToString("sys.argv"), "['']");
}

TEST(PyImpInit, RestartKeepsTheModulePathItInherits)
{
    ScriptEnvironment environment;
    ASSERT_EQ(tnPyImp::Init(0, nullptr, sourceRoot(), 0), 1);
    // This global marks the first interpreter. If restart() kept that interpreter, the name would
    // still be found afterwards.
    ASSERT_EQ(tnPyImp::Set_Global(nullptr, "kept", "i", 1), 0);
    EXPECT_EQ(tnPyImp::restart(), 1);
    EXPECT_EQ(tnPyImp::Load_Attribute(nullptr, "kept"), nullptr);  // a new interpreter
    EXPECT_STREQ(tnPy::evalToString("tnFindfile.__name__"), "tnFindfile");
}

TEST(StandAloneBoot, WithoutTrEndsTheProcessWithItsMessage)
{
    // The "threadsafe" style runs the test program anew for the child process instead of only
    // forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsetenv("TR");
    EXPECT_EXIT(
        {
            seterrorhandler([](char* text, int) {
                fputs(text, stderr);
                return 1;
            });
            tarnKitInit();
        },
        testing::ExitedWithCode(255),
        "tr: You have not set the TR environment variable!\nTR should be set to point to the root "
        "of the Tarn distribution\n");
}

TEST(StandAloneBoot, TakesTheRootFromTrAndKeepsTheStoredFactory)
{
    ScriptEnvironment environment;
    MessageCapture capture;
    setenv("TR", sourceRoot(), 1);
    sgFactory hostFactory;
    sg::factory = &hostFactory;
    ASSERT_EQ(tarnKitInit(), 1);
    // The build information is not among these lines, unlike those of tnKit::Init.
    EXPECT_EQ(capture.texts('I'), (Texts{tnKit::getCopyright(), tnKit::getVersion(),
                                         "toolkit started.\n"}));
    EXPECT_EQ(sg::factory, &hostFactory);
    EXPECT_STREQ(tnKit::getHostName(), "tarn2");
    EXPECT_EQ(tnKit::isInited(), 1);
    EXPECT_EQ(getenv("TR_KIT"), nullptr);
    EXPECT_STREQ(tnPy::evalToString("tnFindfile.getMainPath()"), "");  // no installation step
}

TEST(StandAloneBoot, DefaultFactoryWhenNoneIsStored)
{
    ScriptEnvironment environment;
    MessageCapture capture;
    setenv("TR", sourceRoot(), 1);
    // Starting from null makes sure that the factory found afterwards was made by the boot.
    ASSERT_EQ(sg::factory, nullptr);
    ASSERT_EQ(tarnKitInit(), 1);
    EXPECT_NE(sg::factory, nullptr);
}

}  // namespace
