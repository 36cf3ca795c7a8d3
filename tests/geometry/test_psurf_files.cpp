// Finding and reading psurf files: the current directory, the referring file's directory, a
// directory given for the search, the installed data directories, archives that are not read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Dstruct.h"
#include "gVector.h"
#include "support/MessageCapture.h"
#include "support/PsurfText.h"
#include "support/ScratchDirectory.h"
#include "support/ScriptFileFinding.h"
#include "tnGeometry.h"
#include "tnGlobal.h"
#include "tnMessages.h"

namespace {

const char* const triangle = "0 0 0\n1 0 0\n0 1 0\n;;\n1 2 3;\n;;\n";

// A scratch tree: cwd/ (the process's current directory), parent/ and installed/.
class PsurfFiles : public testing::Test {
protected:
    ScriptFileFinding files;

    PsurfFiles()
    {
        for (const char* folder : {"cwd", "parent", "installed"})
            m_scratch.makeFolder(folder);
        m_scratch.enter("cwd");
    }

    std::string path(const std::string& relative) const { return m_scratch.path(relative); }
    void put(const std::string& relative, const std::string& text = triangle) const
    {
        m_scratch.put(relative, text);
    }
    PsurfPtr read(const char* name, const std::string& archive = "", const std::string& parent = "",
                  float* scale = nullptr) const
    {
        return PsurfPtr(readpsurf(const_cast<char*>(name),
                                  archive.empty() ? nullptr : const_cast<char*>(archive.c_str()),
                                  parent.empty() ? nullptr : const_cast<char*>(parent.c_str()),
                                  scale));
    }

    ScratchDirectory m_scratch;
};

TEST_F(PsurfFiles, PlaceCodes)
{
    put("cwd/a.pss");
    put("parent/b.pss");
    put("installed/c.pss");
    MessageCapture messages;
    PsurfPtr a = read("a.pss");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->where, 1u);
    EXPECT_STREQ(a->filename, path("cwd/a.pss").c_str());
    EXPECT_STREQ(wherepsurf(a->where), "the current directory");
    // The referring file's directory, also when a file of it is named.
    PsurfPtr b = read("b.pss", "", path("parent"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->where, 3u);
    EXPECT_STREQ(b->filename, path("parent/b.pss").c_str());
    PsurfPtr beside = read("b.pss", "", path("parent/figure.fig"));
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->where, 3u);
    // A directory given in place of an archive is searched as well.
    PsurfPtr searched = read("b.pss", path("parent"));
    ASSERT_NE(searched, nullptr);
    EXPECT_EQ(searched->where, 3u);
    // Installed data: found only once the directory is installed.
    EXPECT_EQ(read("c.pss"), nullptr);
    EXPECT_EQ(tnGlobal::addInstalledFile(path("installed").c_str()), 1);
    PsurfPtr c = read("c.pss");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->where, 5u);
    EXPECT_STREQ(wherepsurf(c->where), "an installed file");
    EXPECT_EQ(c->archived, 0u);
    // Not found anywhere: null and nothing said.
    EXPECT_EQ(read("missing.pss", path("parent"), path("parent")), nullptr);
    EXPECT_TRUE(messages.all().empty());
}

TEST_F(PsurfFiles, FirstPlaceWins)
{
    put("cwd/a.pss");
    put("parent/a.pss", "0 0 0\n;;;;\n");
    put("installed/a.pss", "0 0 0\n;;;;\n");
    ASSERT_EQ(tnGlobal::addInstalledFile(path("installed").c_str()), 1);
    EXPECT_EQ(read("a.pss", "", path("parent"))->where, 1u);
    unlink(path("cwd/a.pss").c_str());
    EXPECT_EQ(read("a.pss", "", path("parent"))->where, 3u);
    unlink(path("parent/a.pss").c_str());
    EXPECT_EQ(read("a.pss", "", path("parent"))->where, 5u);
    // A full path is found as it is.
    EXPECT_EQ(read(path("installed/a.pss").c_str())->where, 1u);
}

// An archive on the way is not read: it is passed with a warning, never a counted error.
TEST_F(PsurfFiles, ArchivesArePassed)
{
    put("cwd/shapes.a", "!<arch>\n");
    put("parent/shapes.a", "!<arch>\n");
    put("parent/b.pss");
    MessageCapture messages;
    seterrorcnt(0);
    PsurfPtr b = read("b.pss", "shapes.a", path("parent"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->where, 3u);
    EXPECT_EQ(seterrorcnt(0), 0);
    EXPECT_TRUE(messages.errors().empty());
    ASSERT_EQ(messages.warnings().size(), 1u);
    EXPECT_EQ(messages.warnings()[0], "psurf archive \"" + path("cwd/shapes.a") +
                                          "\" can't be read: archives are not supported\n");
    // The archive beside the referring file is passed too.
    messages.clear();
    EXPECT_EQ(read("none.pss", "shapes.a", path("parent")), nullptr);
    EXPECT_EQ(messages.warnings().size(), 2u);
    // A name of only ".a" is a directory name, not an archive.
    messages.clear();
    EXPECT_EQ(read("none.pss", ".a"), nullptr);
    EXPECT_TRUE(messages.all().empty());
}

TEST_F(PsurfFiles, WherePsurfNames)
{
    const char* const names[] = {"huh?", "the current directory", "an archive in the current directory",
                                 "a parent directory", "an archive a parent directory",
                                 "an installed file", "an installed archive", "huh?"};
    for (int code = 0; code <= 7; code++)
        EXPECT_STREQ(wherepsurf(code), names[code]) << code;
    EXPECT_STREQ(wherepsurf(-1), "huh?");
}

TEST_F(PsurfFiles, ReadingScalesAndComputesTheDefaultFields)
{
    put("cwd/a.pss");
    float scale[3] = {2, 2, 2};
    defaultpsurffields = tnGeometry::FACE_NORMAL | tnGeometry::DIMENSIONS;
    PsurfPtr a = read("a.pss", "", "", scale);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->nodes[1][0], 2);
    EXPECT_FLOAT_EQ(a->scale[0], 2);
    EXPECT_TRUE(a->flags & tnGeometry::FACE_NORMAL);
    EXPECT_FLOAT_EQ(a->localmax[1], 2);
    // Through the geometry class.
    gVector factors(1, 1, 3);
    tnGeometry* g = tnGeometry::read(const_cast<char*>("a.pss"), &factors);
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(static_cast<tnPsurf*>(g)->nodes[2][2], 0);
    EXPECT_FLOAT_EQ(static_cast<tnPsurf*>(g)->scale[2], 3);
    delete g;
}

TEST_F(PsurfFiles, UnreadableFiles)
{
    put("cwd/bad.pss", "0 0 0\n1 0 0\n0 1 0\n;;\n1 2 4;\n;;\n");
    put("cwd/packed.pss.Z");
    ASSERT_EQ(mkdir(path("cwd/dir.pss").c_str(), 0700), 0);
    MessageCapture messages;
    EXPECT_EQ(read("bad.pss"), nullptr);
    ASSERT_EQ(messages.errors().size(), 1u);
    EXPECT_EQ(messages.texts('E')[0],
              "psurf: error: \"" + path("cwd/bad.pss") + "\", line 5: \n");
    messages.clear();
    EXPECT_EQ(read("packed.pss.Z"), nullptr);
    EXPECT_EQ(messages.errors(),
              (std::vector<std::string>{"can't open file " + path("cwd/packed.pss.Z") + "!!!\n"}));
    messages.clear();
    EXPECT_EQ(read("dir.pss"), nullptr);  // a directory is not a file
    EXPECT_EQ(read(nullptr), nullptr);
    EXPECT_TRUE(messages.all().empty());
}

// A psurf read while a description-language input is open leaves that input where it was.
TEST_F(PsurfFiles, ReadInTheMiddleOfAnotherInput)
{
    put("cwd/a.pss");
    put("cwd/outer.env", "segment {\n  psurf = \"a.pss\";\n}\n");
    ASSERT_TRUE(initlex(path("cwd/outer.env").c_str(), "tamsel: "));
    ASSERT_EQ(dolex(), LX_IDENTIFIER);
    ASSERT_EQ(dolex(), LX_LBRACE);
    PsurfPtr a = read("a.pss");
    ASSERT_NE(a, nullptr);
    char name[LEX_NAME_MAX];
    ASSERT_EQ(getcurrentlexfile(name), 1);
    EXPECT_EQ(name, path("cwd/outer.env"));
    EXPECT_EQ(dolex(), LX_NEWLINE);
    ASSERT_EQ(dolex(), LX_IDENTIFIER);
    EXPECT_STREQ(lextext, "psurf");
    terminatelex();
}

TEST_F(PsurfFiles, FileTraces)
{
    put("cwd/a.pss");
    dstruct.word[dbg::file.word] |= dbg::file.bit;
    testing::internal::CaptureStdout();
    PsurfPtr a = read("a.pss");
    std::string trace = testing::internal::GetCapturedStdout();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(trace, "readpsurf: filename=a.pss archive=(null) parentdir=(null)\n"
                     "cwdfile: filename=a.pss\n"
                     "iscwdfile: " + path("cwd/a.pss") + "\n"
                     "psurf found: type=1\n");
}

}  // namespace
