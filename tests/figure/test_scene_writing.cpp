// Writing figures and the scene: positions, global positions, all surfaces in world coordinates,
// motions and archives.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/SceneBuilders.h"
#include "support/ScratchDir.h"
#include "support/TamselText.h"
#include "support/TextLines.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnMaterialImp.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"

namespace {

// Fixture for the writing tests. GoogleTest builds it anew for each test, so each has its own
// scratch directory for its output.
class SceneWriting : public TamselTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so the zero stored in simulationMode stands whatever
        // the base leaves there.
        TamselTest::SetUp();
        tn.simulationMode = 0;
    }
    tnFigureImp* loadArm()
    {
        std::string path = std::string(TARN_TEST_DATA) + "/blocks/arm.env";
        // A failed load is noted with EXPECT because the ASSERT macros need a function returning
        // void. The run goes on, so callers that use the figure check the returned pointer
        // themselves.
        EXPECT_EQ(1, env->load(path.c_str()));
        return static_cast<tnFigureImp*>(env->findFigure("arm"));
    }
    tnFigureImp* smallFigure(const std::string& name)
    {
        // Two segments with one site each, joined by a single turn about z and rooted at s.a. One
        // joint with one angle gives the position tests exactly one joint line with one number.
        read("figure " + name + " { segment s { } segment t { } site s.a { } site t.b { } " +
             "joint j { connect s.a to t.b; type = R(z); } root = " + name + ".s.a; }");
        return static_cast<tnFigureImp*>(env->findFigure(name.c_str()));
    }
    ScratchDir scratch;
};

TEST_F(SceneWriting, FigurePositionsWriteTheAttachmentOnlyWithForce)
{
    tnFigureImp* bob = smallFigure("bob");
    ASSERT_NE(nullptr, bob);
    std::string path = scratch.path() + "/bob.pos";
    ASSERT_EQ(1, bob->savePositions(path.c_str(), 0));
    EXPECT_EQ("joint bob.j->displacement = (0.0000deg);\n", scratch.read("bob.pos"));
    // The same path is saved again and the whole text compared, so the second save must replace
    // the first file and not append to it.
    ASSERT_EQ(1, bob->savePositions(path.c_str(), 1));
    EXPECT_EQ("joint bob.j->displacement = (0.0000deg);\nfigure bob->attachment = world.base;\n",
              scratch.read("bob.pos"));
    // The parent directory does not exist, so the file cannot be opened. The save answers 0 and
    // the last error starts with the reason.
    EXPECT_EQ(0, bob->savePositions((scratch.path() + "/no/dir/x").c_str(), 0));
    EXPECT_EQ(0u, errors().back().find("can't open "));
}

// One line per surfaced segment: its file, translation, XYZ angles in degrees and its scale.
TEST_F(SceneWriting, GlobalPositionsLine)
{
    tnFigureImp* arm = loadArm();
    ASSERT_NE(nullptr, arm);
    // A quarter turn about z, given in radians, with the translation (10, 0, 5). In the file it
    // must come out as 10.00 0.00 5.00 and the angles 0.00 0.00 90.00.
    gMatrix at = transform(0, 0, static_cast<float>(M_PI / 2), 10, 0, 5);
    SetFigureLocation(arm, &at);
    std::string path = scratch.path() + "/arm.gpos";
    ASSERT_EQ(1, arm->saveGlobalPositions(path.c_str()));
    auto* upper = static_cast<tnSegmentImp*>(arm->findSegment("upper"));
    // The whole file is compared, so the segment without a surface must add no line of its own.
    EXPECT_EQ(std::string(upper->getFileName()) +
                  " 10.00 0.00 5.00 0.00 0.00 90.00 1.00 1.00 1.00\n",
              scratch.read("arm.gpos"));
    EXPECT_EQ(0, arm->saveGlobalPositions((scratch.path() + "/no/dir/x").c_str()));
}

// Only the figure named exactly "camera" is left out unless cameras are asked for.
TEST_F(SceneWriting, ScenePositionsSkipTheCamera)
{
    // camera2 starts with the same letters as camera, so a comparison of the prefix alone would
    // wrongly leave it out.
    for (const char* name : {"camera", "camera2", "bob"})
        ASSERT_NE(nullptr, smallFigure(name));
    struct Case {
        int cameras;
        bool camera;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        std::string path = scratch.path() + "/all.pos";
        ASSERT_EQ(1, env->savePositions(path.c_str(), c.cameras, 0));
        std::string text = scratch.read("all.pos");
        // The dot after the name matters: "joint camera.j->" cannot match the line of camera2,
        // which is expected in both cases.
        EXPECT_EQ(c.camera, text.find("joint camera.j->") != std::string::npos) << text;
        EXPECT_NE(std::string::npos, text.find("joint camera2.j->"));
        EXPECT_NE(std::string::npos, text.find("figure bob->root = bob.s.a;\nfigure bob->location = ")) << text;
        // The last argument of the save was 0, so the attachment lines are absent, as for a single
        // figure saved without force.
        EXPECT_EQ(std::string::npos, text.find("->attachment"));
    }
}

TEST_F(SceneWriting, SurfacesAreWrittenInTheWorldAndLeftAsTheyWere)
{
    tnFigureImp* arm = loadArm();
    ASSERT_NE(nullptr, arm);
    // A tilt of 0.3 and a shift of 50 set world coordinates apart from the segment's own, so nodes
    // left in world coordinates would fail the comparison below.
    gMatrix at = transform(0.3f, 0, 0, 50, 0, 0);
    SetFigureLocation(arm, &at);
    auto* upper = static_cast<tnSegmentImp*>(arm->findSegment("upper"));
    tnPsurf* surface = upper->getPsurf();
    ASSERT_NE(nullptr, surface);
    // A copy of the numbers, not a pointer to them, taken before the save. The nodes are read as
    // one run of floats, three to a node, hence 3 * nnodes values.
    std::vector<float> before(&surface->nodes[0][0], &surface->nodes[0][0] + 3 * surface->nnodes);
    std::string path = scratch.path() + "/all.pss";
    ASSERT_EQ(1, env->saveToPsurf(path.c_str()));
    std::string text = scratch.read("all.pss");
    EXPECT_EQ(0u, text.find("{ segment arm.upper }\n"));
    EXPECT_EQ(std::string::npos, text.find("arm.lower"));  // no surface
    // The tolerance leaves room for float rounding in case the nodes are moved to the world and
    // back.
    for (int i = 0; i < 3 * surface->nnodes; ++i)
        EXPECT_NEAR(before[i], (&surface->nodes[0][0])[i], 1e-4);
    EXPECT_EQ(0, env->saveToPsurf((scratch.path() + "/no/dir/x").c_str()));
}

TEST_F(SceneWriting, MotionsFileHeader)
{
    std::string path = scratch.path() + "/m.env";
    ASSERT_EQ(1, env->saveMotions(path.c_str(), "w", 0, 1));
    std::vector<std::string> got = textLines(scratch.read("m.env"));
    // The lines are indexed up to 3 below, so a shorter file has to end the test here.
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ("/*", got[0]);
    EXPECT_EQ(" * Motion file \"" + path + "\"", got[1]);
    EXPECT_EQ(0u, got[2].find(" * Generated by Tarn, Version "));
    EXPECT_EQ(" */", got[3]);
    const std::string nowhere = scratch.path() + "/no/dir/x";
    EXPECT_EQ(0, env->saveMotions(nowhere.c_str(), "w", 0, 1));
    // Comparing the whole list shows that the failed open is reported once. The mode "w" passed in
    // appears in the message.
    EXPECT_EQ(errors(), std::vector<std::string>{"can't open " + nowhere + " for output w!"});
}

TEST_F(SceneWriting, EnvironmentsOnlyByTheirExtension)
{
    loadArm();
    // An extension other than .env is refused with 0 before a file is created; the next check
    // would find an empty one.
    EXPECT_EQ(0, env->save((scratch.path() + "/arm.fig").c_str(), 0));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() + "/arm.fig"));
    EXPECT_EQ(1, env->save((scratch.path() + "/copy.env").c_str(), 1));
    EXPECT_EQ(0u, scratch.read("copy.env").find("/*\n * Environment (w/ Postures) file"));
}

// The archive holds the environment and the motions file; a texture named from outside the data
// path and the scene's directory is reported and left behind.
TEST_F(SceneWriting, ArchiveWithMotionsAndAStrayTexture)
{
    tnFigureImp* arm = loadArm();
    ASSERT_NE(nullptr, arm);
    // A second scratch directory, so the texture lies outside the one that receives the archive.
    ScratchDir elsewhere;
    std::string stray = elsewhere.write("stray.rgb", "picture");
    auto* red = tnMaterialImp::find("red", nullptr);
    ASSERT_NE(nullptr, red);
    red->setTexture(stray.c_str(), 'p', 1);
    std::string target = scratch.path() + "/packed";
    // With these flags the archive is a directory, which the loop below walks recursively. The
    // flags 0x81 further down give a single zip file.
    ASSERT_EQ(1, env->saveToArchive(target.c_str(), 0x8 | 0x100));
    std::vector<std::string> files;
    for (auto& entry : std::filesystem::recursive_directory_iterator(target))
        files.push_back(entry.path().filename().string());
    // Returns the first collected name that ends in the suffix, or an empty string if there is
    // none. The size is compared first, since a name shorter than the suffix would make the
    // unsigned subtraction wrap.
    auto has = [&](const std::string& suffix) {
        for (const std::string& f : files)
            if (f.size() >= suffix.size() && f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0)
                return f;
        return std::string();
    };
    std::string motions = has("_motions.env");
    ASSERT_FALSE(motions.empty());
    std::ifstream in(target + "/" + motions);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(0u, text.find("/*\n * Motions file\n */\n"));
    EXPECT_TRUE(has("stray.rgb").empty());
    bool warned = false;
    for (const std::string& w : warnings())
        warned = warned || w.find(stray) != std::string::npos;
    EXPECT_TRUE(warned);
}

// An archive answers 1 only when every file it holds was written: a scene text that passes the
// size limit leaves no zip. Names are bytes, packed as they are, whatever the interpreter's idea
// of their encoding.
TEST_F(SceneWriting, AnArchiveIsMadeWholeAndPacksNamesAsTheyAre)
{
    // The name holds two bytes outside ASCII. The hex escape stops at the x because that is no hex
    // digit; a following letter from a to f would be taken into it.
    const std::string surface = "b\xc3\xb3x.pss";
    std::filesystem::copy_file(std::string(TARN_TEST_DATA) + "/blocks/box.pss",
                               scratch.path() + "/" + surface);
    std::ifstream in(std::string(TARN_TEST_DATA) + "/blocks/arm.env");
    std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the first mention is replaced, and 7 is the length of "box.pss". If the name were not
    // found, replace would throw on the npos position.
    scene.replace(scene.find("box.pss"), 7, surface);
    ASSERT_EQ(1, env->load(scratch.write("arm.env", scene).c_str()));

    const std::string zip = scratch.path() + "/\xc3\xa9.zip";
    ASSERT_EQ(1, env->saveToArchive(zip.c_str(), 0x81));
    const std::string packed = scratch.read("\xc3\xa9.zip");
    // A zip keeps file names uncompressed in its headers, so the raw bytes of a name can be
    // searched for in the packed file.
    EXPECT_NE(std::string::npos, packed.find(surface));
    EXPECT_NE(std::string::npos, packed.find("\xc3\xa9.env"));

    const std::string limited = scratch.path() + "/out.zip";
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error the archiver can report.
    auto* before = std::signal(SIGXFSZ, SIG_IGN);
    rlimit kept;
    getrlimit(RLIMIT_FSIZE, &kept);
    // Only the soft limit is lowered. The hard limit stays as it was, because a process without
    // privileges could not raise it again.
    rlimit small = {512, kept.rlim_max};  // the surface fits, the scene's text does not
    setrlimit(RLIMIT_FSIZE, &small);
    // The answer is kept and checked only after limit and signal are restored, so output of the
    // test program itself is not cut off at 512 bytes.
    const int answer = env->saveToArchive(limited.c_str(), 0x81);
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, before);
    EXPECT_EQ(0, answer);
    EXPECT_FALSE(std::filesystem::exists(limited));
    EXPECT_FALSE(errors().empty());
}

}  // namespace

// A hold read from a file keeps the goal written for it, away from its end effector; a hold the
// scene had before is re-captured at its end effector.
TEST_F(SceneWriting, HoldsReadKeepTheirGoalsAndEarlierOnesAreRecaptured)
{
    smallFigure("old");
    tnConstraint* earlier = CreateHoldConstraint(env->findSite("old.t.b"), "hold");
    ASSERT_NE(nullptr, earlier);
    float turn[1] = {1.0f};
    // Turns old.t.b after its hold was made, so a goal still at the earlier pose would differ from
    // the end effector.
    SetJointAngles(env->findJoint("old.j"), turn, 0);
    // The end effector is placed at (8, 0, 0) and the goal at (1, 2, 3), so a goal taken from the
    // end effector on loading would be noticed.
    const std::string text =
        "figure new { segment s { } site s.a { } site s.tip { location = trans(8, 0, 0); }\n"
        "    root = new.s.a; }\n"
        "constraint new.hold { endeffector = (site)new.s.tip; goal = trans(1, 2, 3);\n"
        "    type = (align_frame, point_to_point, 0.30); }\n";
    ASSERT_EQ(1, env->load(scratch.write("holds.env", text).c_str()));

    tnConstraint* read = env->findConstraint("new.hold");
    ASSERT_NE(nullptr, read);
    gMatrix goal, tip;
    ASSERT_EQ(1, read->getGoalTransform(&goal));
    EXPECT_EQ(gVector(1, 2, 3), goal.getTranslation());
    ASSERT_EQ(1, earlier->getEndEffectorTransform(&tip));
    ASSERT_EQ(1, earlier->getGoalTransform(&goal));
    // The whole matrix is compared, since a turn about z can leave the translation unchanged. Row
    // is i / 4 and column i % 4, so i = 6 is m[1][2].
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(tip.m[i / 4][i % 4], goal.m[i / 4][i % 4]) << i;
}
