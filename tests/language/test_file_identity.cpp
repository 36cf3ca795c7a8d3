// Files known by what they are, not by how their names are spelt: a file saved over another part's
// file under another name, links whose targets do not exist yet, and names longer than the system
// takes, for every writer of the library.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SampleTexts.h"
#include "support/MotionScene.h"
#include "support/RunProgram.h"
#include "support/ScratchDir.h"
#include "tnChannelSet.h"
#include "tnFigureImp.h"
#include "tnFileNames.h"
#include "tnFileWriters.h"
#include "tnFindfile.h"
#include "tnHandShape.h"
#include "tnPosture.h"
#include "tnPsurf.h"
#include "tnReaders.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

namespace fs = std::filesystem;

// Figure a: segments s and u, each reading the surface file its name gives, joined by joint j.
std::string twoSegments(const std::string& sFile, const std::string& uFile)
{
    return "figure a { segment s { psurf = \"" + sFile + "\"; } segment u { psurf = \"" + uFile +
           "\"; }\n    site s.o { } site s.e { } site u.o { } joint j { connect s.e to u.o; }\n"
           "    root = s.o; }\n";
}

std::string partFile() { return std::string(TARN_TEST_DATA) + "/human/part.pss"; }

// The names in a folder ("" for none), to see that nothing was left there.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> out;
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(folder, failed))
        out.insert(entry.path().filename().string());
    return out;
}

bool isLink(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A path of PATH_MAX bytes or more (for a file of two characters or more) that, cut to fit,
// would name a file of the folder: the file's first characters.
std::string tooLong(const std::string& file, int dots = 2047)
{
    std::string path;
    for (int i = 0; i < dots; ++i)
        path += "./";
    return path + file;
}

class FileIdentity : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        start = fs::current_path();
        fs::current_path(dir.path());
    }
    void TearDown() override { fs::current_path(start); }

    void load(const std::string& text)
    {
        ASSERT_EQ(1, env->load(dir.write("source.env", text).c_str())) << errors().front();
    }
    static void clearScene()
    {
        env->clear();
        for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
            tnConstraint::destroy(c);
    }
    static tnFigureImp* otherFigure()
    {
        tnFigureImp* b = NewFigure("b");
        b->setRootSite(NewSite("base", NewSegment("body", b)));
        b->setBeingRead(0);
        return b;
    }

    fs::path start;
    ScratchDir dir;
};

}  // namespace

// A figure whose file another figure is saved over, under a name that is another spelling of the
// same file (a link to its folder, a hard link), is written whole and reads back as it was.
TEST_F(FileIdentity, FigureSavedOverUnderAnotherNameIsWrittenWhole)
{
    struct Case {
        const char* what;
        const char* readAs;   // where figure a was saved and is read from
        const char* savedAs;  // the other name figure b is saved under
    };
    const Case cases[] = {{"a link to the folder", "lnk/arm.fig", "real/arm.fig"},
                          {"a hard link", "real/one.fig", "real/two.fig"}};
    ASSERT_NO_FATAL_FAILURE(load(twoSegments(partFile(), partFile())));
    fs::create_directories(dir.path() + "/real");
    fs::create_directory_symlink("real", dir.path() + "/lnk");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tnFigureImp* a = lookupfigure("a", 0);
        ASSERT_EQ(1, WriteFigureFile(a, c.readAs, 1, 1, nullptr, 0));
        if (!fs::exists(c.savedAs))
            fs::create_hard_link(c.readAs, c.savedAs);
        ASSERT_EQ(0, a->getModified());
        tnFigureImp* b = otherFigure();
        ASSERT_EQ(1, WriteFigureFile(b, c.savedAs, 1, 1, nullptr, 0));
        EXPECT_EQ(1, a->getModified());

        ASSERT_EQ(1, WriteEnvironment("scene.env", 1, 0, nullptr, 0));
        const std::string text = contents("scene.env");
        EXPECT_NE(std::string::npos, text.find("segment u {")) << text;
        clearScene();
        EXPECT_EQ(1, env->load("scene.env")) << text;
        EXPECT_NE(nullptr, lookupsegment("a.u", 0)) << text;
        EXPECT_NE(nullptr, env->findSite("a.s.o")) << text;
        if (tnFigureImp* gone = lookupfigure("b", 0))
            DeleteFigure(gone);
    }
}

// A surface saved over the file other segments read, under its own name or another spelling of
// it: those segments keep what they read, in the scene written and read back.
TEST_F(FileIdentity, SurfaceSavedOverASharedFileLeavesTheOthersAsTheyWere)
{
    struct Case {
        const char* what;
        const char* uReads;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"the same name", "box.pss", [] {}},
        {"a link to it", "alias.pss", [] { fs::create_symlink("box.pss", "alias.pss"); }},
        {"a hard link", "twin.pss", [] { fs::create_hard_link("box.pss", "twin.pss"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearScene();
        for (const char* name : {"box.pss", "alias.pss", "twin.pss"})
            fs::remove(name);
        fs::copy_file(partFile(), "box.pss");
        c.make();
        ASSERT_NO_FATAL_FAILURE(load(twoSegments(dir.path() + "/box.pss", dir.path() + "/" + c.uReads)));
        tnSegmentImp* s = lookupsegment("a.s", 0);
        const float was = lookupsegment("a.u", 0)->getPsurf()->nodes[0][0];
        gVector moved(7, 8, 9);
        s->setNodeLocation(0, moved);
        ASSERT_EQ(1, s->savePsurfToFile((dir.path() + "/box.pss").c_str(), 0));
        EXPECT_EQ(1, lookupsegment("a.u", 0)->getModified());

        ASSERT_EQ(1, WriteEnvironment("scene.env", 1, 0, nullptr, 0));
        const std::string text = contents("scene.env");
        clearScene();
        ASSERT_EQ(1, env->load("scene.env")) << text;
        EXPECT_EQ(was, lookupsegment("a.u", 0)->getPsurf()->nodes[0][0]) << text;
        EXPECT_EQ(7.0f, lookupsegment("a.s", 0)->getPsurf()->nodes[0][0]) << text;
    }
}

// A scene written through a link whose target is still to be made puts its edited surfaces beside
// that target, where the names in the text find them.
TEST_F(FileIdentity, EditedSurfaceGoesBesideADanglingLinksTarget)
{
    ASSERT_NO_FATAL_FAILURE(load(twoSegments(partFile(), partFile())));
    fs::create_directories("links");
    fs::create_directories("out");
    fs::create_symlink("../out/scene.env", "links/scene.env");
    gVector moved(7, 8, 9);
    lookupsegment("a.s", 0)->setNodeLocation(0, moved);
    ASSERT_EQ(1, WriteEnvironment("links/scene.env", 1, 0, nullptr, 0));
    EXPECT_EQ(std::set<std::string>{"scene.env"}, namesIn("links"));
    EXPECT_TRUE(fs::exists("out/a.s.pss"));
    const std::string text = contents("out/scene.env");
    EXPECT_NE(std::string::npos, text.find("psurf = \"a.s.pss\";")) << text;
    clearScene();
    ASSERT_EQ(1, env->load("links/scene.env")) << text;
    EXPECT_EQ(7.0f, lookupsegment("a.s", 0)->getPsurf()->nodes[0][0]);
}

// The host refuses a name longer than the system takes: no shorter name is written in its place.
TEST_F(FileIdentity, HostRefusesANameTooLong)
{
    dir.write("scene", "kept\n");
    const std::string sample = std::string(TARN_TEST_DATA) + "/blocks/sample.env";
    const std::string target = tooLong("scene.env", 2045);  // "./scene" when cut
    std::string out, err;
    const int status = runProgramIn(TARN_HOST_PROGRAM, dir.path(), "'" + sample + "' '" + target + "'",
                                    out, &err);
    EXPECT_NE(0, status) << out;
    EXPECT_NE(std::string::npos, err.find("File name too long")) << err;
    EXPECT_NE(std::string::npos, err.find("tarn: could not write " + target)) << err;
    EXPECT_EQ("kept\n", dir.read("scene"));
    EXPECT_EQ((std::set<std::string>{"err", "scene"}), namesIn(dir.path()));
}

// Every writer writes through a link to its target (the link stays), into a file of two names
// (both see the text), through a link to a file still to be made, and refuses a name too long or
// with a part too long, writing nothing.
TEST_F(FileIdentity, EveryWriterTakesLinksAndRefusesNamesTooLong)
{
    ASSERT_NO_FATAL_FAILURE(load(twoSegments(partFile(), partFile())));
    tnFigureImp* a = lookupfigure("a", 0);
    auto* group = new tnMotionGroup("walk");
    motion("step", 0, 30, group, a);
    tnHandShape* hands = tnHandShape::create("hands.hnd", 0);
    tnPosture* posture = tnPosture::create(a, "rest");
    struct Writer {
        const char* what;
        const char* file;
        std::function<int(const char*)> write;
        std::string fixedAt;  // the writer's own name for the file, when it takes none
    };
    const std::vector<Writer> writers = {
        {"scene", "scene.env", [](const char* p) { return WriteEnvironment(p, 1, 0, nullptr, 0); }, ""},
        {"scene with an edited surface", "edited.env",
         [](const char* p) {
             gVector moved(7, 8, 9);
             lookupsegment("a.s", 0)->setNodeLocation(0, moved);
             return WriteEnvironment(p, 1, 0, nullptr, 0);
         }, ""},
        {"figure file", "a.fig", [a](const char* p) { return WriteFigureFile(a, p, 1, 1, nullptr, 0); }, ""},
        {"surface", "u.pss", [](const char* p) { return lookupsegment("a.u", 0)->savePsurfToFile(p, 0); }, ""},
        {"motions", "m.env", [](const char* p) { return env->saveMotions(p, "w", 0, 1); }, ""},
        {"motion group", "walk.mot", [group](const char* p) { return group->save(p); }, ""},
        {"channel set", "take.chs",
         [](const char* p) {
             return tnChannelSet::writeText(p, "take", 0, 1, 1, 30, [](std::FILE*, int) {});
         }, ""},
        {"posture", "rest.post", [posture](const char* p) { return posture->save(p); }, ""},
        {"hand shapes", "hands.hnd", [hands](const char* p) { return hands->save(p); }, ""},
        {"installation file", ".tr4.install",
         [this](const char*) { return installfile(dir.path().c_str()); },
         files->home() + "/.tr4.install"},
    };
    int n = 0;
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        const std::string base = dir.path() + "/" + std::to_string(n++);
        const std::string at = w.fixedAt.empty() ? base + "/links/" + w.file : w.fixedAt;
        const std::string target = base + "/real/" + w.file;
        // Each case starts from empty folders, and from an installation that does not list the
        // folder yet.
        const auto clear = [&] {
            if (!w.fixedAt.empty())
                removeinstalledfile(dir.path().c_str());
            for (const char* folder : {"/links", "/real"}) {
                fs::remove_all(base + folder);
                fs::create_directories(base + folder);
            }
            fs::remove(at);
        };

        clear();
        dir.file(target.substr(dir.path().size() + 1), "old\n");
        fs::create_symlink(target, at);
        EXPECT_EQ(1, w.write(at.c_str())) << "link: " << (errors().empty() ? "" : errors().front());
        EXPECT_TRUE(isLink(at));
        EXPECT_NE("old\n", contents(target));
        EXPECT_NE("", contents(target));
        if (std::string(w.what) == "scene with an edited surface") {
            EXPECT_TRUE(fs::exists(base + "/real/a.s.pss"));
        }

        clear();
        dir.file(target.substr(dir.path().size() + 1), "old\n");
        fs::create_hard_link(target, at);
        EXPECT_EQ(1, w.write(at.c_str())) << "hard link";
        EXPECT_TRUE(SameFile(at.c_str(), target.c_str()));
        EXPECT_NE("old\n", contents(target));

        clear();
        fs::create_symlink(target, at);
        EXPECT_EQ(1, w.write(at.c_str())) << "dangling link";
        EXPECT_TRUE(isLink(at));
        EXPECT_TRUE(fs::exists(target));
        if (!w.fixedAt.empty())
            continue;  // its name is not given
        EXPECT_EQ(std::set<std::string>{w.file}, namesIn(base + "/links")) << "dangling link";

        const std::string empty = base + "/short";
        fs::create_directories(empty);
        fs::current_path(empty);
        for (const std::string& name : {tooLong(w.file), std::string(300, 'n') + w.file}) {
            messages.clear();
            EXPECT_EQ(0, w.write(name.c_str())) << name.size();
            EXPECT_FALSE(errors().empty()) << name.size();
        }
        EXPECT_EQ(std::set<std::string>{}, namesIn(empty)) << "too long";
        fs::current_path(dir.path());
    }
}

// A figure file read again under another name of the same file is the figure already read from it,
// and a file read under another spelling is known as the same: the installation lists a folder
// once under any name, and a file that includes itself under another name is a cycle.
TEST_F(FileIdentity, AFileIsTheSameUnderAnyOfItsNames)
{
    ASSERT_NO_FATAL_FAILURE(load(twoSegments(partFile(), partFile())));
    fs::create_directories("real");
    fs::create_directory_symlink("real", "lnk");
    ASSERT_EQ(1, WriteFigureFile(lookupfigure("a", 0), "lnk/arm.fig", 1, 1, nullptr, 0));
    const int figures = static_cast<int>(gList::snapshot<tnFigureImp>(env->getFigures()).size());
    messages.clear();
    ASSERT_EQ(1, env->load(dir.write("again.env", "figure [\"real/arm.fig\"] a { }\n").c_str()))
        << errors().front();
    EXPECT_EQ(figures, static_cast<int>(gList::snapshot<tnFigureImp>(env->getFigures()).size()));
    for (const std::string& read : messages.texts('F'))
        EXPECT_EQ(std::string::npos, read.find("reading figure")) << read;

    tnHandShape* hands = tnHandShape::create("real/hands.hnd", 0);
    ASSERT_EQ(1, hands->save(nullptr));
    EXPECT_EQ(hands, tnHandShape::findLibrary("lnk/hands.hnd"));
    EXPECT_EQ(nullptr, tnHandShape::findLibrary("lnk/other.hnd"));

    ASSERT_EQ(1, installfile((dir.path() + "/real").c_str()));
    ASSERT_EQ(1, installfile((dir.path() + "/lnk").c_str()));
    EXPECT_EQ(1, getnuminstalledfiles());
    EXPECT_EQ(1, installedpath((dir.path() + "/lnk").c_str()));
    EXPECT_EQ(1, removeinstalledfile((dir.path() + "/lnk").c_str()));
    EXPECT_EQ(0, getnuminstalledfiles());

    dir.write("a.inc", "include [\"b.inc\"]; n = n + 1;");
    fs::create_hard_link("a.inc", "b.inc");
    messages.clear();
    ReadEnvironment(dir.write("main.env", "n = 0; include [\"a.inc\"];").c_str());
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "file reference cycle: \"b.inc\" is already being read\n"});
    EXPECT_FLOAT_EQ(1.0f, variable("n").number);
}

// A motion group saved over the file another group was saved to, under another name of it: the
// other group no longer refers to that file but is written by its members.
TEST_F(FileIdentity, MotionGroupSavedOverUnderAnotherNameIsWrittenByItsMembers)
{
    fs::create_directories("real");
    fs::create_directory_symlink("real", "lnk");
    tnFigureImp* bob = figure("bob");
    auto* walk = new tnMotionGroup("walk");
    motion("step", 0, 30, walk, bob);
    auto* run = new tnMotionGroup("run");
    motion("stride", 0, 20, run, bob);
    ASSERT_EQ(1, walk->save("lnk/walk.mot"));
    ASSERT_NE(nullptr, walk->getFile());
    ASSERT_EQ(1, run->save("real/walk.mot"));
    EXPECT_EQ(nullptr, walk->getFile());
    std::string text;
    sprintmotiongroup(text, walk, 0, 0, nullptr);
    EXPECT_EQ(0u, text.find("motiongroup walk {\n")) << text;
    EXPECT_NE(nullptr, run->getFile());
}
