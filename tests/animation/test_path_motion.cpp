// Path motions: a path's moving site (and a figure with it) run along the path over the span.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Interp.h"
#include "support/HumanMotionScene.h"
#include "support/MathAssertions.h"
#include "support/MotionScene.h"
#include "support/PathFigure.h"
#include "support/SceneBuilders.h"
#include "tnChannel.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnHuman.h"
#include "tnMotionText.h"
#include "tnPath.h"
#include "tnPathMotion.h"
#include "tnSegmentImp.h"
#include "tnSite.h"

namespace {

// The path figure "walk" rooted at its base site, so that the moving site moves in the world.
std::string rootedWalk(const std::vector<std::string>& siteLocations, const std::string& field)
{
    // The line is put in two characters before the end, so the text walkFigure gives has to end in
    // its closing brace and a newline. With any other ending the root line would land outside the
    // figure's block.
    std::string text = walkFigure(siteLocations, field);
    return text.insert(text.size() - 2, "    root = walk.paths.base;\n");
}

// The figure owns what path points to: a test that deletes "walk" must not use path afterwards.
class PathMotionTest : public MotionTest {
protected:
    // "walk": four points round a square, at uneven parameters, with mixed directions.
    void SetUp() override
    {
        // The base scene has to stand before anything is read into it.
        MotionTest::SetUp();
        // The uneven parameters and alternating directions make a leftover reversal visible: 0,
        // 0.2, 0.7, 1 mirrored as 1 - t gives 0, 0.3, 0.8, 1, and the directions 1, 0, 1, 0 turn
        // into 0, 1, 0, 1. The path starts with 31 samples, fewer than the motions below need.
        read(rootedWalk(
            {"trans(0, 0, 0)", "trans(10, 0, 0)", "trans(10, 0, 10)", "trans(0, 0, 10)"},
            "path = (\"spline\", 31, (site)point, (site)pnt0, 0.00, 1, (site)pnt1, 0.20, 0, "
            "(site)pnt2, 0.70, 1, (site)pnt3, 1.00, 0);"));
        // The message is built only when the assertion fails, so errors()[0] is not reached on an
        // empty list.
        ASSERT_TRUE(errors().empty()) << errors()[0];
        path = tnPath::find("walk");
        ASSERT_NE(nullptr, path);
    }

    // The motion the text's block made, found by name in the default group.
    tnMotion* readMotion(const std::string& type, const std::string& data,
                         const char* name = "along")
    {
        // At 30 frames a second the block spans frames 30 to 90, which is where the frame numbers
        // in the tests come from. A block that made no motion gives null here, and the callers'
        // dynamic_cast passes that null on to their assertion.
        read(std::string("motion ") + name + " {\n    figure = (figure)walk;\n    type = \"" +
             type + "\";\n    starttime = 1sec;\n    duration = 2sec;\n    data = (" + data +
             ");\n}\n");
        return defaultms->findMotion(name);
    }

    // Gives the site's own location, not its global one. Row 3 of the matrix is the translation
    // the tests compare.
    gMatrix movingLocation()
    {
        gMatrix m;
        path->getMovingSite()->getLocation(&m);
        return m;
    }

    tnPath* path = nullptr;
};

TEST_F(PathMotionTest, SamplesTheWholePathOverTheSpan)
{
    auto* m = dynamic_cast<tnPathMotion*>(readMotion("path", "(segment)walk.paths, \"forward\""));
    ASSERT_NE(nullptr, m);
    EXPECT_TRUE(errors().empty() && warnings().empty());
    EXPECT_EQ(path, m->getPath());
    EXPECT_EQ(path->getFigure(), m->getFigure());
    // 60 frames need 61 samples: 31 -> 63.
    EXPECT_EQ(63, path->numInterpPoints());
    // The description gives the path's points, its samples after the growth, and the direction.
    EXPECT_STREQ("4/63/forward", m->getDescription());
    tnChannel* channel = m->getChannel();
    ASSERT_NE(nullptr, channel);
    EXPECT_EQ(
        channel,
        FindChannel(tarnchannels, path->getMovingSite()->getFullName(), path->getMovingSite()));

    // The curve is fetched after the motion has re-sampled the path, so its indices run from 0 to
    // 62.
    m->preaction();
    const Interp* curve = path->getInterp();
    // Sixty frames are spread over 62 sample steps and rounded to the nearest: frame 45 gives 15 /
    // 60 * 62 = 15.5, so sample 16, and frame 89 gives 60.97, so 61. Frames before the start stay
    // on sample 0 and frames past the end on sample 62.
    const struct {
        long frame;
        int sample;
    } cases[] = {{0, 0}, {30, 0}, {45, 16}, {60, 31}, {89, 61}, {90, 62}, {200, 62}};
    for (const auto& c : cases) {
        m->apply(c.frame);
        EXPECT_TRUE(matricesNear(curve->sample(c.sample), movingLocation(), 1e-5f)) << c.frame;
    }
    // Going back from frame 200 to 30 shows that the place depends on the frame alone, not on the
    // frames applied before it.
    m->apply(30);
    EXPECT_TRUE(near3(movingLocation().m[3], 0, 0, 0, 1e-3f));
    m->apply(90);
    EXPECT_TRUE(near3(movingLocation().m[3], 0, 0, 10, 1e-3f));
    m->postaction();

    // A second motion on the same site shares the channel; a longer one re-samples on its update.
    auto* again = dynamic_cast<tnPathMotion*>(
        readMotion("path", "(segment)walk.paths, \"forward\"", "twice"));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(channel, again->getChannel());
    again->setDuration(100);
    again->updatetime();
    // A span of 100 frames needs 101 samples, more than the 63 there are, so the count grows as it
    // did before: 2 * 31 + 1 = 63, then 2 * 63 + 1 = 127.
    EXPECT_EQ(127, path->numInterpPoints());

    // Both go with the path's figure.
    DeleteFigure(static_cast<tnFigureImp*>(path->getFigure()));
    // The motions are looked up by name because m and again no longer point to anything usable.
    EXPECT_EQ(nullptr, defaultms->findMotion("along"));
    EXPECT_EQ(nullptr, defaultms->findMotion("twice"));
}

TEST_F(PathMotionTest, ReverseRunsBackAndLeavesThePathAsItWas)
{
    // The points are copied before the motion exists, as preaction turns round the path itself and
    // not a copy of it.
    std::vector<PathPoint> before;
    std::vector<std::string> names;
    for (int i = 0; i < path->numPoints(); i++) {
        before.push_back(path->point(i));
        names.push_back(path->point(i).site->getName());
    }
    auto* m = dynamic_cast<tnPathMotion*>(readMotion("path", "(segment)walk.paths, \"reverse\""));
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(tnPathMotion::REVERSE, m->getDirection());
    EXPECT_STREQ("4/63/reverse", m->getDescription());

    m->preaction();
    // The former last point now comes first. Whatever else uses the path sees it reversed until
    // postaction puts it back.
    EXPECT_EQ(before[3].site, path->nthPoint(0));
    m->apply(30);
    EXPECT_TRUE(near3(movingLocation().m[3], 0, 0, 10, 1e-3f));
    m->apply(90);
    EXPECT_TRUE(near3(movingLocation().m[3], 0, 0, 0, 1e-3f));
    m->postaction();

    // The count is asserted first so that the loop cannot index past the points.
    ASSERT_EQ(4, path->numPoints());
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(before[i].site, path->point(i).site) << i;
        EXPECT_FLOAT_EQ(before[i].t, path->point(i).t) << i;
        EXPECT_EQ(before[i].direction, path->point(i).direction) << i;
        EXPECT_EQ(names[i], path->point(i).site->getName()) << i;
    }
}

TEST_F(PathMotionTest, FigurePathMotionCarriesItsFigureAndIsWrittenAndReadBack)
{
    tnFigureImp* box = figure("box");
    auto* m = dynamic_cast<tnFigurePathMotion*>(
        readMotion("figure path", "(segment)walk.paths, \"reverse\", (figure)box"));
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(26, m->getMotionType());
    EXPECT_EQ(box, m->getPathFigure());

    m->preaction();
    m->apply(60);
    gMatrix site;
    // The figure's location is compared with the site's global place, since the figure is placed
    // in the world and not relative to the path.
    path->getMovingSite()->getGlobal(site);
    gMatrix location;
    box->getLocation(location);
    EXPECT_TRUE(matricesNear(site, location, 1e-5f));
    m->postaction();

    const std::string text = blockText(m);
    EXPECT_NE(std::string::npos,
              text.find("    data = ((segment)walk.paths,\"reverse\",(figure)box);\n"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("velocitycontrol")) << text;
    // The motion written is still in the group when its text is read, so only back is used from
    // here on.
    read(text);
    auto* back = dynamic_cast<tnFigurePathMotion*>(defaultms->findMotion("along"));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(path->getSegment(), back->getSegment());
    EXPECT_EQ(tnPathMotion::REVERSE, back->getDirection());
    EXPECT_EQ(box, back->getPathFigure());

    // The motion goes with the figure it carries.
    DeleteFigure(box);
    EXPECT_EQ(nullptr, defaultms->findMotion("along"));
}

TEST_F(PathMotionTest, WithoutAPathNothingMovesAndItIsReportedOnce)
{
    tnFigureImp* box = figure("box");
    gMatrix boxAt;
    box->getLocation(boxAt);
    tnMotion* m = readMotion("path", "(segment)box.seg0, \"forward\"");
    ASSERT_NE(nullptr, m);
    // The warning comes from reading the data. The run and the updatetime below must add none,
    // which the count of 1 checks.
    EXPECT_EQ(std::vector<std::string>{"This segment has no path! [box.seg0]"}, warnings());
    // The figure read before the data stays, so that the block writes and reads back the same.
    ASSERT_NE(nullptr, m->getFigure());
    EXPECT_STREQ("walk", m->getFigure()->getName());
    std::string written;
    m->appendText(written, 0);
    EXPECT_NE(std::string::npos, written.find("figure = (figure)walk;")) << written;
    m->preaction();
    m->apply(60);
    m->postaction();
    m->updatetime();
    EXPECT_EQ(1u, warnings().size());

    // Made directly, with no figure field read first, the motion has no figure to keep. Making it
    // adds no warning either: the second one counted below is bare's.
    EXPECT_EQ(nullptr, tnPathMotion("plain", box->findSegment("seg0")).getFigure());
    tnPathMotion bare("bare", nullptr);
    bare.init();
    bare.preaction();
    bare.apply(10);
    bare.postaction();
    EXPECT_EQ(2u, warnings().size());
    EXPECT_EQ("path motion bare has no path: it moves nothing\n", warnings().back());
    // The rest of the buffer is zero, so it stays the string "(" if sprint writes nothing.
    char buffer[64] = "(";
    char* cursor = buffer + 1;
    bare.sprint(&cursor);
    EXPECT_STREQ("(", buffer);
}

// A motion whose direction was never set writes it as an empty name, which reads back as no
// direction: the figure after it still reads, and neither the writer nor the reader complains.
TEST_F(PathMotionTest, ADirectionNeverSetReadsBackUnset)
{
    tnFigureImp* box = figure("box");
    auto* m = new tnFigurePathMotion("unset", path->getSegment(), box);
    m->init();
    ASSERT_EQ(0, m->getDirection());
    const std::string text = blockText(m);
    EXPECT_NE(std::string::npos, text.find("data = ((segment)walk.paths,\"\",(figure)box);"))
        << text;
    // The written motion is destroyed first, so the one found afterwards can only have come from
    // the text.
    tnMotion::destroy(m);
    read(text);
    auto* back = dynamic_cast<tnFigurePathMotion*>(defaultms->findMotion("unset"));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0, back->getDirection());
    EXPECT_EQ(path->getSegment(), back->getSegment());
    EXPECT_EQ(box, back->getPathFigure());
    EXPECT_TRUE(errors().empty()) << errors()[0];
    EXPECT_TRUE(warnings().empty()) << warnings()[0];
}

// A human carried along a path moves as a whole, its held goals going with it.
TEST_F(HumanMotionTest, FigurePathMotionMovesAHumanWithItsHolds)
{
    read(rootedWalk(
        {"trans(0, 0, 0)", "trans(40, 0, 0)", "trans(80, 0, 30)"},
        "path = (\"spline\", 31, (site)point, " +
            std::string("(site)pnt0, 0.00, 1, (site)pnt1, 0.50, 1, (site)pnt2, 1.00, 1);")));
    ASSERT_TRUE(errors().empty()) << errors()[0];
    tnPath* path = tnPath::find("walk");
    ASSERT_NE(nullptr, path);
    human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_HOLD_REL_WORLD, nullptr);
    tnConstraint* foot = human->getFootConstraint(tnHuman::LEFT);
    ASSERT_NE(nullptr, foot);
    // The hold stands where the foot is, before the move and after it.
    auto footAt = [foot] {
        gMatrix m;
        foot->getEndEffectorSite()->getGlobal(m);
        return m;
    };
    gMatrix goalBefore;
    ASSERT_EQ(1, foot->getGoal(&goalBefore));
    // Foot and goal must agree before the move, or their agreement after it would say nothing
    // about the hold.
    ASSERT_TRUE(componentsNear(footAt().m[3], goalBefore.m[3], 3, 1e-3f));

    tnFigurePathMotion m("carry", path->getSegment(), figure);
    // Frame 10 is the end of this span, so the figure should stand on the last point, (80, 0, 30).
    m.setStartTime(0);
    m.setDuration(10);
    ASSERT_EQ(1, m.setParams(tnPathMotion::FORWARD));
    m.preaction();
    m.apply(10);
    gMatrix after, site, goalAfter;
    figure->getLocation(after);
    path->getMovingSite()->getGlobal(site);
    EXPECT_TRUE(matricesNear(site, after, 1e-4f));
    EXPECT_TRUE(near3(after.m[3], 80, 0, 30, 1e-3f));
    ASSERT_EQ(1, foot->getGoal(&goalAfter));
    EXPECT_TRUE(componentsNear(footAt().m[3], goalAfter.m[3], 3, 1e-3f));
    // Without this check the test would also pass if foot and goal had both stayed behind. At
    // least one coordinate of the goal must have moved by more than 1.
    EXPECT_FALSE(componentsNear(goalBefore.m[3], goalAfter.m[3], 3, 1.0f));
}

}  // namespace
