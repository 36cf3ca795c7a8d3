/*
 * Checks glyphs, the marks attached to sites, segments, figures and a human's eyes, from creation
 * to destruction. Each test builds a small figure, creates glyphs on it and looks at the glyph's
 * own state, at the glyph list, or at the calls that a RecordingFactory noted for the glyph's
 * scene-graph node. Changes travel in two steps: setTimestamp marks an object, and
 * tnObject::notifySimFunc then brings the watching glyphs' nodes up to date. The glyph list is
 * shared, so a test that counts or searches it relies on earlier tests having left no glyphs
 * behind.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sgFactory.h"
#include "support/ChainFigure.h"
#include "support/MessageCapture.h"
#include "support/RecordingFactory.h"
#include "support/ScratchDir.h"
#include "support/StartUp.h"
#include "support/TestHuman.h"
#include "tnFigureFunctions.h"
#include "tnGlyph.h"
#include "tnHuman.h"
#include "tnKit.h"
#include "tnScene.h"
#include "tnType.h"

namespace {

// The four glyphs of a figure: a marker on the second segment's "in" site, a trace of the first
// segment, a ghost and projections of the figure.
struct FigureGlyphs {
    tnSiteGlyph* site;
    tnSegmentTraceGlyph* trace;
    tnGhostGlyph* ghost;
    tnProjectionGlyph* projection;

    // The chain must have at least two segments, because the marker takes in[1]. The members are
    // initialised in the order of their declaration, so the glyphs are also created in that order.
    // Nothing here deletes them: a test either deletes what all() returns or lets the figure's
    // destruction do it.
    explicit FigureGlyphs(const Chain& chain)
        : site(tnSiteGlyph::create(chain.in[1])),
          trace(tnSegmentTraceGlyph::create(chain.segments[0])),
          ghost(tnGhostGlyph::create(chain.figure)),
          projection(tnProjectionGlyph::create(chain.figure))
    {
    }
    std::vector<tnGlyph*> all() const { return {site, trace, ghost, projection}; }
};

size_t liveGlyphs()
{
    // The list pointer may be null, which counts as no glyphs.
    const std::list<tnGlyph*>* glyphs = tnGlyph::getGlyphList();
    return glyphs ? glyphs->size() : 0;
}

// A marker class of the host's own, with its own class descriptor.
class HostSiteGlyph : public tnSiteGlyph {
public:
    explicit HostSiteGlyph(tnSite* site) : tnSiteGlyph(site)
    {
        // The descriptor is a static local, so it is made once, at the first construction, and
        // shared by later instances. setType has to come after the base constructor, which would
        // otherwise have the last word on the type.
        static tnType* type = new tnType(tnSiteGlyph::getClassType(), "HostSiteGlyph");
        setType(type);
    }
};

TEST(Glyphs, TakeTheirNamesAndDefaultNodes)
{
    // The library's own factory is used instead of the recording one, so that the casts below can
    // tell the concrete node classes. It is set before any glyph exists, because a glyph gets its
    // node when it is created.
    sgFactory factory;
    sg::factory = &factory;
    startUp();
    EXPECT_EQ(tnGlyph::find("siteglyph"), nullptr);
    Chain chain("bob", 2);
    FigureGlyphs glyphs(chain);
    // A second marker with the same default name on another site, needed for the search by name
    // further down.
    tnSiteGlyph* second = tnSiteGlyph::create(chain.in[0]);

    struct Expect {
        tnGlyph* glyph;
        const char* name;
        const char* fullName;
        // Worked out while the table is filled, before the loop has checked the node for null. A
        // dynamic_cast of a null pointer gives null, so a missing node shows up as false and not
        // as a crash.
        bool nodeOfItsClass;
    };
    const Expect expected[] = {
        {glyphs.site, "siteglyph", "bob.seg1.in.siteglyph",
         dynamic_cast<sgSiteGlyph*>(glyphs.site->getSG()) != nullptr},
        {glyphs.trace, "segmentTraceGlyph", "bob.seg0.segmentTraceGlyph",
         dynamic_cast<sgSegmentTraceGlyph*>(glyphs.trace->getSG()) != nullptr},
        {glyphs.ghost, "ghostGlyph", "bob.ghostGlyph",
         dynamic_cast<sgGhostGlyph*>(glyphs.ghost->getSG()) != nullptr},
        {glyphs.projection, "projectionGlyph", "bob.projectionGlyph",
         dynamic_cast<sgProjectionGlyph*>(glyphs.projection->getSG()) != nullptr},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(e.glyph->getName(), e.name);
        EXPECT_STREQ(e.glyph->getFullName(), e.fullName);
        EXPECT_TRUE(e.nodeOfItsClass);
        ASSERT_NE(e.glyph->getSG(), nullptr);
        EXPECT_EQ(e.glyph->getSG()->getTR(), e.glyph);
        // Named only when the glyph is renamed after its node exists.
        EXPECT_EQ(e.glyph->getSG()->name(), nullptr);
        EXPECT_EQ(e.glyph->getDisplay(), 1);
        EXPECT_EQ(e.glyph->setDisplay(0), 1);
        EXPECT_EQ(e.glyph->getSG()->getDisplay(), 0);
    }
    EXPECT_EQ(glyphs.trace->isActive(), 1);

    // The first of two glyphs of one name is found; renaming tells the node the full name.
    EXPECT_EQ(tnGlyph::find("siteglyph"), glyphs.site);
    EXPECT_EQ(glyphs.site->setName(nullptr), 0);
    EXPECT_EQ(glyphs.site->setName("mark"), 1);
    EXPECT_STREQ(glyphs.site->getSG()->name(), "bob.seg1.in.mark");
    // The search goes by the short name. With the first marker renamed to "mark", the default name
    // leads to the second one, and a full path finds nothing.
    EXPECT_EQ(tnGlyph::find("siteglyph"), second);
    EXPECT_EQ(tnGlyph::find("bob.seg1.in.mark"), nullptr);

    // Only the exact glyph classes have default nodes.
    HostSiteGlyph own(chain.in[0]);
    EXPECT_EQ(factory.sgMakeGlyph(&own), nullptr);
    // The factory is a local of this test, so the global pointer must not outlive it.
    sg::factory = nullptr;
    tnSiteGlyph::destroy(second);
    for (tnGlyph* glyph : glyphs.all())
        delete glyph;
}

TEST(Glyphs, DeletingAFigureDestroysItsGlyphsAndTheirNodes)
{
    RecordingFactory factory;
    startUp();
    Chain chain("bob", 2);
    Chain other("ann", 1);
    FigureGlyphs glyphs(chain);
    tnSiteGlyph* elsewhere = tnSiteGlyph::create(other.in[0]);
    // The node pointers are collected now, since the glyphs cannot be asked for them once the
    // figure is gone.
    std::vector<sg*> nodes;
    for (tnGlyph* glyph : glyphs.all())
        nodes.push_back(glyph->getSG());
    // Four glyphs on "bob" and one on "ann". Clearing the record afterwards leaves only the calls
    // made by the destruction to be counted.
    ASSERT_EQ(liveGlyphs(), 5u);
    factory.clear();

    // The glyphs hang on a site, a segment and the figure itself, and destroying the figure
    // reaches all three kinds of owner: the count falls from 5 to 1.
    tnFigureImp::destroy(chain.figure);
    EXPECT_EQ(liveGlyphs(), 1u);
    EXPECT_EQ(tnGlyph::getGlyphList()->front(), elsewhere);
    for (sg* node : nodes) {
        EXPECT_EQ(RecordingFactory::countFor("unBuild", node), 1);
        EXPECT_EQ(RecordingFactory::countFor("delete", node), 1);
    }
    // The observers of the destroyed glyphs are gone for good.
    tnObserver::purge();
    // The surviving marker sits on a site of this segment, so its single update shows that the
    // purge took only the dead glyphs' observers.
    other.segments[0]->setTimestamp();
    tnObject::notifySimFunc();
    EXPECT_EQ(RecordingFactory::countFor("update", elsewhere->getSG()), 1);
    tnSiteGlyph::destroy(elsewhere);
    EXPECT_EQ(liveGlyphs(), 0u);
}

TEST(Glyphs, ChangesUpdateEveryNodeButTheGhosts)
{
    RecordingFactory factory;
    startUp();
    Chain chain("bob", 2);
    FigureGlyphs glyphs(chain);
    factory.clear();

    // The site marker watches its site and its segment; trace, ghost and projection the figure.
    chain.segments[1]->setTimestamp();
    chain.figure->setTimestamp();
    // Both time stamps are set before one notification, and each watching node is updated once by
    // it.
    tnObject::notifySimFunc();
    EXPECT_EQ(RecordingFactory::countFor("update", glyphs.site->getSG()), 1);
    EXPECT_EQ(RecordingFactory::countFor("update", glyphs.trace->getSG()), 1);
    EXPECT_EQ(RecordingFactory::countFor("update", glyphs.projection->getSG()), 1);
    // A notification passes the ghost's node by. That holds for this path only: sg::Update does
    // update it, as the rebuild test shows.
    EXPECT_EQ(RecordingFactory::countFor("update", glyphs.ghost->getSG()), 0);

    EXPECT_EQ(glyphs.ghost->createGhost(), 1);
    EXPECT_EQ(RecordingFactory::countFor("createInstance", glyphs.ghost->getSG()), 1);
    for (tnGlyph* glyph : glyphs.all())
        delete glyph;
}

// A marker goes with its site and a trace with its segment, though their segment or figure stays.
TEST(Glyphs, MarkersAndTracesGoWithTheirSiteAndSegment)
{
    RecordingFactory factory;
    startUp();
    Chain chain("bob", 3);
    // An extra site on the segment that also carries in[1], so two markers share a segment and
    // only one of them loses its site.
    tnSiteImp* mark = new tnSiteImp("mark", chain.segments[1]);
    tnSiteGlyph* gone = tnSiteGlyph::create(mark);
    tnSiteGlyph* stays = tnSiteGlyph::create(chain.in[1]);
    tnSegmentTraceGlyph* trace = tnSegmentTraceGlyph::create(chain.segments[2]);
    ASSERT_EQ(liveGlyphs(), 3u);
    factory.clear();
    // Only in[1] is touched, yet the marker on the other site is updated too, because a marker
    // also watches the segment its site belongs to.
    chain.in[1]->setTimestamp();
    tnObject::notifySimFunc();
    EXPECT_EQ(RecordingFactory::countFor("update", stays->getSG()), 1);
    EXPECT_EQ(RecordingFactory::countFor("update", gone->getSG()), 1);

    // Taken before the deletion, which destroys the glyph along with its site; the same goes for
    // the trace's node below.
    sg* goneNode = gone->getSG();
    DeleteSite(mark);
    EXPECT_EQ(liveGlyphs(), 2u);
    EXPECT_EQ(RecordingFactory::countFor("delete", goneNode), 1);
    sg* traceNode = trace->getSG();
    DeleteSegment(chain.segments[2]);
    EXPECT_EQ(liveGlyphs(), 1u);
    EXPECT_EQ(RecordingFactory::countFor("delete", traceNode), 1);

    tnObserver::purge();
    chain.segments[1]->setTimestamp();
    chain.figure->setTimestamp();
    tnObject::notifySimFunc();
    // The record was not cleared after the first notification, so this is a running total: one
    // update from then and one from now, though both the segment and the figure changed.
    EXPECT_EQ(RecordingFactory::countFor("update", stays->getSG()), 2);
    tnSiteGlyph::destroy(stays);
}

TEST(Glyphs, RebuildBuildsGlyphNodesButMakesNone)
{
    RecordingFactory factory;
    // While the kind "glyph" is refused, the factory makes no node, which leaves a living glyph
    // without one. The refusal is lifted before the ghost is created, so that the ghost does get
    // its node.
    factory.refused = {"glyph"};
    startUp();
    Chain chain("bob", 1);
    tnSiteGlyph* refused = tnSiteGlyph::create(chain.in[0]);
    factory.refused.clear();
    tnGhostGlyph* ghost = tnGhostGlyph::create(chain.figure);
    EXPECT_EQ(env->isCleanTree(), 0);
    factory.clear();

    // The factory would make a node by now, but the rebuild does not ask for one: it builds the
    // nodes that exist and leaves the first glyph without.
    sg::RebuildDB();
    EXPECT_EQ(refused->getSG(), nullptr);
    EXPECT_EQ(RecordingFactory::count("make", "glyph"), 0);
    EXPECT_EQ(RecordingFactory::countFor("build", ghost->getSG()), 1);
    // A glyph's node follows it every time: glyphs keep no transform of their own to be current.
    factory.clear();
    sg::Update(0);
    EXPECT_EQ(RecordingFactory::countFor("update", ghost->getSG()), 1);
    tnSiteGlyph::destroy(refused);
    tnGhostGlyph::destroy(ghost);
}

// ---------------------------------------------------------------------------------------------
// Projections.

using Axis = tnProjectionGlyph::axisType;
using Mode = tnProjectionGlyph::figureMode;

// The figure-wide modes in the order axis 1, 2, 4: 0 is off, 1 is on for the whole figure and 2 is
// mixed. With two segments of which one has axis 1 on, the answer is {2, 0, 0}.
std::vector<int> modes(const tnProjectionGlyph* glyph)
{
    return {glyph->getMode(tnProjectionGlyph::AXIS_1), glyph->getMode(tnProjectionGlyph::AXIS_2),
            glyph->getMode(tnProjectionGlyph::AXIS_4)};
}

TEST(Projections, OneSegmentTurnsTheFigureModesOnAndOff)
{
    RecordingFactory factory;
    startUp();
    Chain chain("bob", 1);
    tnProjectionGlyph* glyph = tnProjectionGlyph::create(chain.figure);
    tnSegment* s = chain.segments[0];
    factory.clear();

    // Set to 1 by hand, so that the 0 read further down can only come from the mode change.
    env->setCleanTree(1);
    // With an axis on, the answer is the node's build (0 for the recording nodes).
    EXPECT_EQ(glyph->setSegmentMode(s, static_cast<Axis>(3)), 0);
    // A segment's mode is a set of axis bits: 3 is 1 + 2, so axes 1 and 2 are on and axis 4 is
    // off. With a single segment, on for it means on for the figure, hence 1 and not 2.
    EXPECT_EQ(modes(glyph), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(glyph->getSegmentMode(s), 3);
    EXPECT_EQ(env->isCleanTree(), 0);
    EXPECT_EQ(RecordingFactory::countFor("unBuild", glyph->getSG()), 1);
    EXPECT_EQ(RecordingFactory::countFor("build", glyph->getSG()), 1);
    // The same set again changes nothing.
    EXPECT_EQ(glyph->setSegmentMode(s, static_cast<Axis>(3)), 1);
    EXPECT_EQ(RecordingFactory::countFor("unBuild", glyph->getSG()), 1);

    // With the last axis switched off the answer is 1 and no longer the result of the node's
    // build.
    EXPECT_EQ(glyph->setSegmentMode(s, static_cast<Axis>(0)), 1);
    EXPECT_EQ(modes(glyph), (std::vector<int>{0, 0, 0}));
    tnProjectionGlyph::destroy(glyph);
}

TEST(Projections, TwoSegmentsGoMixedAndTheFigureModeSetsThemAll)
{
    startUp();
    Chain chain("bob", 2);
    tnProjectionGlyph* glyph = tnProjectionGlyph::create(chain.figure);
    tnSegment* s0 = chain.segments[0];
    tnSegment* s1 = chain.segments[1];

    // Only s0 has axis 1 and s1 has nothing, so the figure's mode for that axis is mixed. MODE_ALL
    // then writes the axis into both segments' sets.
    glyph->setSegmentMode(s0, tnProjectionGlyph::AXIS_1);
    EXPECT_EQ(modes(glyph), (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(glyph->setMode(tnProjectionGlyph::MODE_ALL, tnProjectionGlyph::AXIS_1), 1);
    EXPECT_EQ(glyph->getSegmentMode(s0), 1);
    EXPECT_EQ(glyph->getSegmentMode(s1), 1);
    EXPECT_EQ(modes(glyph), (std::vector<int>{1, 0, 0}));

    // Back to mixed; giving the second segment the same set settles the mode again.
    glyph->setSegmentMode(s1, static_cast<Axis>(0));
    EXPECT_EQ(modes(glyph), (std::vector<int>{2, 0, 0}));
    glyph->setSegmentMode(s1, tnProjectionGlyph::AXIS_1);
    EXPECT_EQ(modes(glyph), (std::vector<int>{1, 0, 0}));

    // Mixed axis 1 stays on for every segment when only axis 2 is switched off.
    glyph->setSegmentMode(s1, tnProjectionGlyph::AXIS_2);
    EXPECT_EQ(modes(glyph), (std::vector<int>{1, 2, 0}));
    glyph->setSegmentMode(s0, static_cast<Axis>(0));
    EXPECT_EQ(modes(glyph), (std::vector<int>{2, 2, 0}));
    glyph->setMode(tnProjectionGlyph::MODE_NONE, tnProjectionGlyph::AXIS_2);
    // Even s0, whose set was emptied two steps earlier, ends with axis 1, because a mixed axis
    // counts as on when the figure mode rewrites the sets.
    EXPECT_EQ(glyph->getSegmentMode(s0), 1);
    EXPECT_EQ(glyph->getSegmentMode(s1), 1);
    EXPECT_EQ(modes(glyph), (std::vector<int>{2, 0, 0}));
    tnProjectionGlyph::destroy(glyph);
}

TEST(Projections, RefusesWhatItCannotHold)
{
    startUp();
    Chain chain("bob", 1);
    tnProjectionGlyph* glyph = tnProjectionGlyph::create(chain.figure);
    // 7 is 1 + 2 + 4, all three axes in one call.
    glyph->setMode(tnProjectionGlyph::MODE_ALL, static_cast<Axis>(7));
    // Mixed describes segments that differ and cannot be asked for; the call returns 0 and leaves
    // the modes as they were.
    EXPECT_EQ(glyph->setMode(tnProjectionGlyph::MODE_MIXED, tnProjectionGlyph::AXIS_1), 0);
    // All three axes read 1 here, so a 0 in the loop below comes from the axis argument and not
    // from an axis that happens to be off.
    EXPECT_EQ(modes(glyph), (std::vector<int>{1, 1, 1}));
    // Only the three axis bits have modes.
    for (int axis : {0, 3, 5, 6, 7, 8, -1})
        EXPECT_EQ(glyph->getMode(static_cast<Axis>(axis)), 0) << axis;
    // A segment added later is not in the glyph's map.
    tnSegmentImp* late = new tnSegmentImp("late", chain.figure);
    EXPECT_EQ(glyph->setSegmentMode(late, tnProjectionGlyph::AXIS_1), 0);
    EXPECT_EQ(glyph->getSegmentMode(late), 0);
    tnProjectionGlyph::destroy(glyph);
}

// A deleted segment leaves the map: it no longer counts, and a later segment is not taken for it.
TEST(Projections, ADeletedSegmentNoLongerCounts)
{
    startUp();
    Chain chain("bob", 2);
    tnSegmentImp* spare = new tnSegmentImp("spare", chain.figure);
    tnProjectionGlyph* glyph = tnProjectionGlyph::create(chain.figure);
    glyph->setSegmentMode(spare, tnProjectionGlyph::AXIS_2);
    // One of three segments has axis 2, so that axis is mixed.
    EXPECT_EQ(modes(glyph), (std::vector<int>{0, 2, 0}));
    DeleteSegment(spare);
    glyph->setSegmentMode(chain.segments[0], tnProjectionGlyph::AXIS_1);
    glyph->setSegmentMode(chain.segments[1], tnProjectionGlyph::AXIS_1);
    // Had the deleted segment still counted, axis 1 would be on for two of three segments and read
    // 2, and axis 2 would still have a holder.
    EXPECT_EQ(modes(glyph), (std::vector<int>{1, 0, 0}));
    // The new segment may be given the memory that the deleted one had. An entry left under the
    // old address would then answer 2 for it instead of 0.
    tnSegmentImp* later = new tnSegmentImp("later", chain.figure);
    EXPECT_EQ(glyph->getSegmentMode(later), 0);
    EXPECT_EQ(glyph->setSegmentMode(later, tnProjectionGlyph::AXIS_1), 0);
    tnProjectionGlyph::destroy(glyph);
}

// ---------------------------------------------------------------------------------------------
// View cones.

class ViewCones : public TestHumanTest {
protected:
    // The base class has to go first, as it provides the figure that the human is made from. The
    // assertion ends a test early if that figure is not accepted as a human.
    void SetUp() override
    {
        TestHumanTest::SetUp();
        int ok = 0;
        human = tnHuman::initHuman(figure, &ok);
        ASSERT_NE(human, nullptr);
    }
    tnHuman* human = nullptr;
};

TEST_F(ViewCones, ScaleFollowsLengthAndOpeningAngle)
{
    MessageCapture capture;
    struct Case {
        float angle, length;
        gVector scale;
    };
    // The scale is length * tan(angle / 2) across and the length along z. For 90 degrees and
    // length 10 that is 10 * tan 45 = 10, for 60 degrees 10 * tan 30 = 5.7735, and for 0 degrees
    // the cone has no width.
    const Case cases[] = {{90, 10, gVector(10, 10, 10)},
                          {60, 10, gVector(5.7735f, 5.7735f, 10)},
                          {0, 4, gVector(0, 0, 4)}};
    tnViewConeGlyph* cone =
        tnViewConeGlyph::create(human, tnViewConeGlyph::LEFT_EYE, 1, 1);
    ASSERT_NE(cone, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(cone->setParams(c.angle, c.length), 1);
        gVector scale;
        cone->getScale(scale);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(scale[i], c.scale[i], 1e-4f);
        EXPECT_EQ(cone->getAngle(), c.angle);
        EXPECT_EQ(cone->getLength(), c.length);
    }
    tnViewConeGlyph::destroy(cone);
}

TEST_F(ViewCones, TakeTheirEyeAndSayWhenTheSurfaceIsMissing)
{
    MessageCapture capture;
    tnViewConeGlyph* right = tnViewConeGlyph::create(human, tnViewConeGlyph::RIGHT_EYE, 10, 90);
    tnViewConeGlyph* left =
        tnViewConeGlyph::create(human, static_cast<tnViewConeGlyph::whichEye>(0), 10, 90);
    EXPECT_STREQ(right->getFullName(), "human.right.viewcone");
    EXPECT_STREQ(left->getFullName(), "human.left.viewcone");
    EXPECT_EQ(right->getEyeSite(), site("right_eyeball.sight"));
    EXPECT_EQ(left->getEyeSite(), site("left_eyeball.sight"));
    EXPECT_EQ(right->getHuman(), human);
    // A missing surface does not prevent the cone: it keeps its eye and human and merely has no
    // geometry.
    EXPECT_EQ(right->getGeometry(), nullptr);
    // Other messages may be captured too, so only those of this slot and text are counted, one for
    // each of the two cones.
    std::vector<std::string> sent;
    for (const CapturedMessage& m : capture.all())
        if (m.slot == 'E' && m.text == "can't find viewcone")
            sent.push_back(m.text);
    EXPECT_EQ(sent.size(), 2u);
    tnViewConeGlyph::destroy(right);
    tnViewConeGlyph::destroy(left);
    // Any eye but 0 is the right one, a negative one too.
    tnViewConeGlyph* other =
        tnViewConeGlyph::create(human, static_cast<tnViewConeGlyph::whichEye>(-1), 10, 90);
    EXPECT_EQ(other->getEyeSite(), site("right_eyeball.sight"));
    tnViewConeGlyph::destroy(other);
}

TEST_F(ViewCones, ReadTheirSurfaceAndGoWithTheirEye)
{
    // The cone surface found in the working directory.
    ScratchDir here;
    // A part from the test data is written under the name by which the left eye's cone finds its
    // surface.
    std::ifstream part(std::string(TARN_TEST_DATA) + "/human/part.pss");
    here.write("lviewcone.pss", std::string(std::istreambuf_iterator<char>(part), {}));
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(here.path().c_str()), 0);
    // The library is told of the new directory after chdir and before the cone is created, because
    // creation is when the surface is read.
    tnKit::changeCWD();
    tnViewConeGlyph* cone = tnViewConeGlyph::create(human, tnViewConeGlyph::LEFT_EYE, 10, 60);
    EXPECT_NE(cone->getGeometry(), nullptr);
    ASSERT_EQ(chdir(previous.c_str()), 0);

    ASSERT_EQ(liveGlyphs(), 1u);
    tnFigure::destroy(figure);
    EXPECT_EQ(liveGlyphs(), 0u);
}

// The cone goes with its eye site even while the eye's segment stays.
TEST_F(ViewCones, GoWithTheirEyeSite)
{
    MessageCapture capture;
    tnViewConeGlyph* cone = tnViewConeGlyph::create(human, tnViewConeGlyph::RIGHT_EYE, 10, 90);
    ASSERT_EQ(cone->getEyeSite(), site("right_eyeball.sight"));
    EXPECT_EQ(cone->getHuman(), human);
    // The cone is destroyed with the site, so its pointer is dead from here on and there is
    // nothing left to destroy.
    DeleteSite(site("right_eyeball.sight"));
    EXPECT_EQ(liveGlyphs(), 0u);
}

}  // namespace
