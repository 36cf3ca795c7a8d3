// The readers: environments, figure files, file references with arguments, single statements,
// and the clean-up after a parse.
#include <cstdio>
#include <filesystem>
#include <string>

#include "gMatrix.h"
#include "support/ScratchDir.h"
#include "support/TamselText.h"
#include "tnConstraint.h"
#include "gList.h"
#include "tnAttributeFunctions.h"
#include "tnConstraintFunctions.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnNames.h"
#include "tnParser.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

// Each test writes its input into the scratch directory and reads it back by full path. References
// inside those files are bare names such as "arm.fig", so the reader has to find them in that
// directory by itself.
class ReaderTest : public TamselTest {
protected:
    // A null result means that something in the read failed, not that nothing happened: statements
    // around the failing one may still have taken effect. The temporary path string lives until
    // the call returns.
    tnValue* readEnv(const std::string& name) { return ReadEnvironment((dir.path() + "/" + name).c_str()); }

    // Row 3 of the matrix holds the translation, so m[3][0] is x. The looked-up site is
    // dereferenced unchecked, so name must be the full name of an existing site.
    static float siteX(const char* name)
    {
        gMatrix m;
        env->findSite(name)->getLocation(&m);
        return m.m[3][0];
    }
    // Uses getGlobal instead of getLocation, for tests where the placement of the whole figure
    // matters and not just the site's own location.
    static float globalX(const char* name)
    {
        gMatrix m;
        env->findSite(name)->getGlobal(m);
        return m.m[3][0];
    }
    // The file-information reports of figure files read.
    int figureReads() const
    {
        // Environment reads are reported under the same kind 'F', so the text has to be checked
        // too. A match counts only at position 0, where the comparison adds 1.
        int n = 0;
        for (const std::string& text : messages.texts('F'))
            n += text.find("reading figure") == 0;
        return n;
    }

    ScratchDir dir;
};

// The single formal argument ends up as the x of the site's location, so siteX shows which value
// was bound: a reference with (3) gives 3. The figure has no name here and takes that of the
// reference.
const char* const kArm = "figure (len) { segment s { } site s.tip { location = trans(len, 0, 0); } }";

TEST_F(ReaderTest, ReferencesBindArgumentsAndReadAFigureFileOnce)
{
    dir.write("arm.fig", kArm);
    // Both statements agree in file, arguments and name. The second must neither read the file
    // again nor add a second segment to bob.
    dir.write("main.env", "figure [\"arm.fig\"] (3) bob; figure [\"arm.fig\"] (3) bob;");
    ASSERT_NE(nullptr, readEnv("main.env"));
    EXPECT_TRUE(errors().empty());
    auto* bob = static_cast<tnFigureImp*>(env->findFigure("bob"));
    ASSERT_NE(nullptr, bob);
    EXPECT_FLOAT_EQ(3.0f, siteX("bob.s.tip"));
    EXPECT_STREQ("arm.fig", bob->getFileName());
    // The argument text is kept with its parentheses.
    EXPECT_STREQ("(3)", bob->getArgumentText());
    EXPECT_EQ(1, bob->getNSegments());
    EXPECT_EQ(1, figureReads());
    EXPECT_FALSE(bob->isBeingRead());
}

TEST_F(ReaderTest, BackslashesSeparateDirectoriesAndSlashesAreKept)
{
    std::filesystem::create_directory(dir.path() + "/parts");
    dir.write("parts/arm.fig", kArm);
    // The C++ literal puts a single backslash into the file. It has to come out as a directory
    // separator, not as the start of an escape with the following letter.
    dir.write("main.env", "figure [\"parts\\arm.fig\"] (2) sue;");
    ASSERT_NE(nullptr, readEnv("main.env"));
    EXPECT_STREQ("parts/arm.fig", static_cast<tnFigureImp*>(env->findFigure("sue"))->getFileName());
    EXPECT_FLOAT_EQ(2.0f, siteX("sue.s.tip"));
}

TEST_F(ReaderTest, ArgumentCountsMustAgree)
{
    dir.write("arm.fig", kArm);
    dir.write("main.env", "figure [\"arm.fig\"] (3, 4) bob;");
    EXPECT_EQ(nullptr, readEnv("main.env"));
    ASSERT_FALSE(errors().empty());
    // Only the first error is compared, so later ones that follow from it do not matter.
    EXPECT_EQ("invalid number of args for figure: 1 formal, 2 actuals\n", errors().front());
}

TEST_F(ReaderTest, UnusedArgumentsAreReportedAtTheNextReference)
{
    dir.write("a.inc", "x = 1;");
    dir.write("b.inc", "y = 2;");
    // Nothing in a.inc takes the argument (1), so it is still pending when the reference to b.inc
    // is reached. The warning therefore names b.inc, and both files are read all the same.
    dir.write("main.env", "include [\"a.inc\"] (1); include [\"b.inc\"];");
    readEnv("main.env");
    EXPECT_EQ(warnings(), std::vector<std::string>{"bogus arguments for include reference: \"b.inc\"\n"});
    EXPECT_FLOAT_EQ(1.0f, variable("x").number);
    EXPECT_FLOAT_EQ(2.0f, variable("y").number);
}

TEST_F(ReaderTest, IncludeCyclesAreReportedAndNotFollowed)
{
    dir.write("a.inc", "include [\"b.inc\"]; n = 1;");
    dir.write("b.inc", "include [\"a.inc\"]; m = 2;");
    dir.write("main.env", "include [\"a.inc\"];");
    // The chain is main.env, a.inc, b.inc, then a.inc again, which is refused. Reading goes on
    // after the refused reference, so m and then n are still set although the read as a whole
    // returns null.
    EXPECT_EQ(nullptr, readEnv("main.env"));
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "file reference cycle: \"a.inc\" is already being read\n"});
    EXPECT_FLOAT_EQ(1.0f, variable("n").number);
    EXPECT_FLOAT_EQ(2.0f, variable("m").number);
}

TEST_F(ReaderTest, MissingFilesAreReported)
{
    EXPECT_EQ(nullptr, ReadEnvironment("no/such.env"));
    EXPECT_EQ(nullptr, ReadFigure("f", "no/such.fig"));
    dir.write("main.env", "include [\"gone.inc\"];");
    EXPECT_EQ(nullptr, readEnv("main.env"));
    // Errors accumulate over the three reads, so the list also checks their order. Each way of
    // naming a file has its own wording.
    EXPECT_EQ(errors(), (std::vector<std::string>{"can't find environment file \"no/such.env\"\n",
                                                   "can't find figure file \"no/such.fig\"\n",
                                                   "can't open file \"gone.inc\"\n"}));
}

// A file read is reported with the kind "env" and its path alone.
TEST_F(ReaderTest, AnEnvironmentIsReportedByItsPath)
{
    const std::string path = dir.write("main.env", "site world.here { }");
    // Drops anything reported so far, so that the exact comparison below sees this read alone.
    messages.clear();
    ASSERT_NE(nullptr, ReadEnvironment(path.c_str()));
    EXPECT_EQ(messages.texts('F'), std::vector<std::string>{"reading env from \"" + path + "\"\n"});
}

TEST_F(ReaderTest, EmptyFiguresAndMalformedJointsAreRemoved)
{
    dir.write("main.env",
              "figure empty { } figure f { segment a { } site a.s { } joint j { } }");
    // The figure without segments and the joint without sites each cost one error and make the
    // read return null, yet figure f outlives its bad joint.
    EXPECT_EQ(nullptr, readEnv("main.env"));
    EXPECT_EQ(errors(), (std::vector<std::string>{"Bad figure file for \"empty\"\n",
                                                   "malformed joint: f.j\n"}));
    EXPECT_EQ(nullptr, env->findFigure("empty"));
    EXPECT_EQ(nullptr, env->findJoint("f.j"));
    ASSERT_NE(nullptr, env->findFigure("f"));
    EXPECT_FALSE(static_cast<tnFigureImp*>(env->findFigure("f"))->isBeingRead());
}

TEST_F(ReaderTest, HeldFiguresAreRerootedAndTheirConstraintsGo)
{
    dir.write("fig.env", "figure f { segment a { } site a.s { } site a.t { } }"
                         "site world.target { }");
    ASSERT_NE(nullptr, readEnv("fig.env"));
    // Held at the end effector with a displacement; a constraint between two world sites holds
    // no figure and is passed over.
    tnConstraint* hold = NewConstraint("hold");
    hold->setGoalSite(env->findSite("world.base"));
    hold->setEndEffectorSite(env->findSite("f.a.t"));
    gMatrix d;
    // Displaces the hold by 5 along x from world.base, which is the global x expected of f.a.t at
    // the end.
    d.m[3][0] = 5.0f;
    SetConstraintDisplacement(hold, &d);
    tnConstraint* idle = NewConstraint("idle");
    idle->setGoalSite(env->findSite("world.base"));
    idle->setEndEffectorSite(env->findSite("world.target"));

    // The text does not mention f or the constraints: reading any further environment is enough to
    // trigger the rerooting.
    dir.write("more.env", "x = 1;");
    messages.clear();
    ASSERT_NE(nullptr, readEnv("more.env"));
    // Looked up by name, because the pointer hold must not be used once the read has removed the
    // constraint.
    EXPECT_EQ(nullptr, env->findConstraint("hold"));
    EXPECT_NE(nullptr, env->findConstraint("idle"));
    EXPECT_EQ(env->findSite("f.a.t"), env->findFigure("f")->getRoot());
    EXPECT_NEAR(5.0f, globalX("f.a.t"), 1e-5f);
    EXPECT_EQ(messages.texts('I'),
              std::vector<std::string>{"replacing constraint `hold' by rerooting figure f"});
}

TEST_F(ReaderTest, AStatementFromAnOpenFile)
{
    std::string path = dir.write("two.txt", "x = 1; y = 2;");
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(nullptr, file);
    tnValue* v = ReadTamselStatement(file);
    ASSERT_NE(nullptr, v);
    EXPECT_STREQ("x", v->text);
    // "x = 1;" is six characters long, so the reader has stopped right behind the semicolon.
    // Reading ahead would lose the start of the next statement for the second call.
    EXPECT_EQ(6, std::ftell(file));
    EXPECT_EQ(tnValue::V_UNDEFINED, variable("y").kind);
    v = ReadTamselStatement(file);
    ASSERT_NE(nullptr, v);
    EXPECT_STREQ("y", v->text);
    std::fclose(file);

    // The input ends inside the parentheses, which gives a null result and a parse error. The
    // caller still owns the file and closes it.
    path = dir.write("cut.txt", "z = (1,");
    file = std::fopen(path.c_str(), "r");
    EXPECT_EQ(nullptr, ReadTamselStatement(file));
    EXPECT_EQ(errors(), std::vector<std::string>{"parse error"});
    std::fclose(file);
}

TEST_F(ReaderTest, FigureFilesTakeTheirNameAndPathAsValues)
{
    dir.write("table.fig", "figure { segment top { } site top.s { } }");
    std::string path = dir.path() + "/table.fig";
    for (char& c : path)
        if (c == '/')
            c = '\\';
    // Neither the quotes of the name nor the backslashes of the path become language text: the
    // figure takes the name made legal.
    tnFigureImp* figure = ReadFigure("odd \"name\"; x = 1;", path.c_str());
    ASSERT_NE(nullptr, figure);
    // Each character that is not legal in a name becomes one underscore: the space and quote after
    // odd give two, and the quote, semicolon and space after name give three.
    EXPECT_STREQ("odd__name___x___1_", figure->getName());
    EXPECT_EQ(std::string::npos, std::string(figure->getFileName()).find('\\'));
    // Had the name been pasted into language text, its "x = 1;" would have run and created this
    // symbol.
    EXPECT_EQ(nullptr, lookupsymbol("x"));
    EXPECT_EQ(1, figure->getNSegments());

    // Reading the file again through the figure makes a figure of another name.
    tnFigure* again = tnFigure::readFromFile((dir.path() + "/table.fig").c_str(), "odd \"name\"; x = 1;");
    ASSERT_NE(nullptr, again);
    EXPECT_NE(static_cast<tnFigure*>(figure), again);
    EXPECT_TRUE(errors().empty());
}

// A material that only another material's solid texture names stays with it (it was deleted as
// unused, leaving the solid texture pointing at freed memory).
TEST_F(ReaderTest, MaterialsNamedOnlyBySolidTexturesStay)
{
    std::string text = "attribute a { color = (0, 1, 0); }\n"
                       "attribute b { color = (0, 0, 1); }\n"
                       "attribute c { color = (1, 0, 0); stexture = (\"marble\", a, b, 1); }\n"
                       "figure f { segment s { attribute = c; } site s.o { } root = s.o; }\n";
    // Only c is used by a segment; a and b are reached through its solid texture alone.
    ASSERT_EQ(1, env->load(dir.write("m.env", text).c_str()));
    tnMaterialImp* c = FindAttribute("c");
    ASSERT_NE(nullptr, c);
    ASSERT_NE(nullptr, c->stexture);
    EXPECT_EQ(FindAttribute("a"), c->stexture->first);
    EXPECT_EQ(FindAttribute("b"), c->stexture->second);
    // Reads through the texture's pointer, so the material itself must still exist and not just
    // compare equal by address.
    EXPECT_STREQ("a", c->stexture->first->getName());
}

// A location given before the figure has a root is refused; placing it deleted the figure the
// parse still held.
TEST_F(ReaderTest, LocationBeforeRootKeepsTheFigure)
{
    // The location comes before root = s.o, so there is no root to place yet. The read fails with
    // an error, but arm stays in the scene.
    EXPECT_EQ(nullptr, read("figure arm { junk x { location = trans(4, 0, 0); } "
                            "segment s { } site s.o { } root = s.o; }"));
    EXPECT_NE(nullptr, env->findFigure("arm"));
    EXPECT_FALSE(errors().empty());
}

TEST_F(ReaderTest, TheSceneLoadsAnEnvironment)
{
    ASSERT_EQ(1, env->load(TARN_TEST_DATA "/parser/scene.env"));
    EXPECT_TRUE(errors().empty());
    tnFigure* arm = env->findFigure("arm");
    tnFigure* table = env->findFigure("table");
    ASSERT_NE(nullptr, arm);
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(2, arm->getNSegments());
    EXPECT_EQ(4, arm->getNSites());
    auto* elbow = static_cast<tnJointImp*>(env->findJoint("arm.elbow"));
    ASSERT_NE(nullptr, elbow);
    // The joint's sites are numbered from 1: the upper segment's site is first and the lower one's
    // second.
    EXPECT_EQ(env->findSite("arm.upper.elbow"), elbow->site(1));
    EXPECT_EQ(env->findSite("arm.lower.elbow"), elbow->site(2));
    EXPECT_NE(nullptr, env->findJoint("table.corner"));
    EXPECT_FLOAT_EQ(100.0f, siteX("world.target"));
    EXPECT_FLOAT_EQ(50.0f, siteX("table.top.corner"));
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        EXPECT_FALSE(static_cast<tnFigureImp*>(figure)->isBeingRead()) << figure->getName();
    // Loading must leave the parser state at rest, with no figure marked as being read and
    // inParser back at zero.
    EXPECT_EQ(0, env->inParser);
}

}  // namespace
