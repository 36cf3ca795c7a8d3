/*
 * Takes a figure through its life in the scene: creation, naming, its lists of parts, visibility,
 * its place among the other figures, hanging from another figure, and destruction. The scene env,
 * the list tarnchannels and the static subjects of tnFigureImp are shared state, so the fixture
 * calls startUp() before each case, and the exact lists of names expected need a scene without
 * leftover figures. Many cases start from a Bob, a small jointed figure, and change one thing
 * about it. Where positions or hanging figures matter, MkTamselTree() runs after the parts are
 * made and before the step under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FigureParts.h"
#include "gList.h"
#include "psurf.h"
#include "support/CountingObserver.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/RecordingFactory.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnChannel.h"
#include "tnConstraint.h"
#include "tnFigPhys.h"
#include "tnFigureImp.h"
#include "tnHuman.h"
#include "tnJointImp.h"
#include "tnNames.h"
#include "tnObserver.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnTree.h"
#include "tnType.h"
#include "support/SceneBuilders.h"

namespace {

// The translation goes into the last row, m[3], and the turn is about z alone. The sites' places
// and the displacement of a root joint are both given in this form.
gMatrix placed(float x, float y, float z, float angleZ)
{
    gMatrix m;
    m.setRotation(gVector(0, 0, angleZ));
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

gMatrix siteGlobal(tnSite* s)
{
    gMatrix m;
    s->getGlobal(m);
    return m;
}

// The iterator starts when given null and goes on from the node it last returned, until it gives
// null. Names are copied into strings, so the result stays good after a figure is renamed or
// destroyed.
std::vector<std::string> figureNames()
{
    std::vector<std::string> names;
    gList* list = env->getFigures();
    for (gList* node = circlistiterator(list, nullptr); node; node = circlistiterator(list, node))
        names.push_back(static_cast<tnFigure*>(node->data)->getName());
    return names;
}

// A human the figure can own; the human model proper is not needed to test the figure's part.

// Counts how often its subject says that it goes.
struct Gone : CountingObserver {
    // Tests read count after the subject is destroyed, so the observer has to outlive what it
    // watches.
    explicit Gone(tnSubject* subject) : CountingObserver(subject, UP_GONE, UP_GONE) {}
};

// bob: torso -hip- leg, rooted at torso.base, with a site top on the torso.
struct Bob {
    // Parts are made in the order they need each other: segments, sites on them, then the joint
    // between two sites. Keep legTop as the last site made, because the tests of the site list and
    // of getVRPD() count on the newest site lying on leg.
    explicit Bob(const char* name = "bob")
    {
        figure = new tnFigureImp(name);
        torso = new tnSegmentImp("torso", figure);
        leg = new tnSegmentImp("leg", figure);
        base = site("base", torso);
        top = site("top", torso, placed(0, 50, 0, 0));
        hipSite = site("hip", torso, placed(10, 0, 0, 0));
        legTop = site("top", leg);
        hip = joint("hip", figure, hipSite, legTop);
        figure->setRootSite(base);
        // A new figure starts out marked as being read, so the builder has to end that state
        // itself once the parts are in place.
        figure->setBeingRead(0);
    }
    tnFigureImp* figure;
    tnSegmentImp *torso, *leg;
    tnSiteImp *base, *top, *hipSite, *legTop;
    tnJointImp* hip;
};

class FigureTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

}  // namespace

// A new figure

TEST_F(FigureTest, NewFigureHangsFromTheWorldBaseWithoutRootSite)
{
    auto* figure = new tnFigureImp("bob");
    EXPECT_STREQ("bob", figure->getName());
    EXPECT_STREQ("bob", figure->getFullName());
    EXPECT_EQ(tnFigureImp::getClassType(), figure->getType());
    EXPECT_EQ(1, figure->getType()->isDerivedFrom(tnNode::getClassType()));
    EXPECT_TRUE(listed(env->getFigures(), figure));
    EXPECT_EQ(nullptr, figure->getRoot());
    EXPECT_EQ(env->getRootSite(), figure->getAttachedTo());
    ASSERT_NE(nullptr, figure->getRootJoint());
    EXPECT_EQ(6, figure->getRootJoint()->getNDOFs());
    EXPECT_EQ(env->getRootSite(), figure->getRootJoint()->getRootSite());
    // The root joint's six degrees of freedom stay out of the figure's own count, and the root
    // joint is not counted among its joints either.
    EXPECT_EQ(0, figure->getNDOFs());
    EXPECT_EQ(0, figure->getNJoints());
    EXPECT_EQ(0, figure->getNSegments());
    EXPECT_EQ(1, figure->isBeingRead());
    EXPECT_EQ(0, figure->isCleanTree());
    EXPECT_EQ(0, figure->getNoWrite() + figure->getDontPickMe() + figure->isCamera());
    EXPECT_EQ(tnFigure::VIS_SHOWN, figure->getVisibility());
    EXPECT_FLOAT_EQ(-1.0f, figure->getHumanVersion());
    EXPECT_EQ(-1, figure->getBBoxStamp());
    ASSERT_NE(nullptr, figure->getPhysical());
    EXPECT_EQ(figure, figure->getPhysical()->getFigure());
    // Adding a figure makes the scene's tree stale, so that the next rebuild takes the newcomer
    // in.
    EXPECT_EQ(0, env->isCleanTree());
}

TEST_F(FigureTest, CreationStampsTheNumberSubjectThenTheCreateSubject)
{
    int deleted = tnFigureImp::s_figureDeleteObject.getTimestamp();
    new tnFigureImp("bob");
    int number = tnFigureImp::s_figureNumObject.getTimestamp();
    EXPECT_GT(number, 0);
    // A difference of exactly one fixes the order: if the number subject is stamped 41, the create
    // subject gets 42, with no other stamp between them.
    EXPECT_EQ(number + 1, tnFigureImp::s_figureCreateObject.getTimestamp());
    EXPECT_EQ(deleted, tnFigureImp::s_figureDeleteObject.getTimestamp());
}

TEST_F(FigureTest, DisplayNodeIsMadeForTheFigure)
{
    // The factory has to exist before the figure does, because the display node is made during
    // construction.
    RecordingFactory factory;
    auto* figure = new tnFigureImp("bob");
    ASSERT_NE(nullptr, figure->getSG());
    EXPECT_EQ(figure->getSG(), RecordingFactory::nodeOf("figure", figure));
}

TEST_F(FigureTest, FigureWithoutFactoryHasNoNode)
{
    auto* figure = new tnFigureImp("bob");
    EXPECT_EQ(nullptr, figure->getSG());
    // Destruction has to cope with a figure that never had a display node.
    tnFigure::destroy(figure);
}

// Names

TEST_F(FigureTest, WantedNamesBecomeUnique)
{
    new tnFigureImp("bob");
    new tnFigureImp("bob");
    new tnFigureImp("bob");
    new tnFigureImp("man2");
    new tnFigureImp("man2");
    // A taken name gets the first free number, counting from 0. One that already ends in a digit
    // gets an underscore first, so the second man2 becomes man2_0 and not man20, which would read
    // as another number.
    EXPECT_EQ((std::vector<std::string>{"bob", "bob0", "bob1", "man2", "man2_0"}), figureNames());
}

TEST_F(FigureTest, RenamingToItsOwnNameGivesTheFirstNumberedVariant)
{
    auto* figure = new tnFigureImp("bob");
    // The search for a free name does not leave out the figure being renamed, so its present name
    // counts as taken. The call still answers 1, and callers can't assume that the name they asked
    // for is the one they got.
    EXPECT_EQ(1, figure->setName("bob"));
    EXPECT_STREQ("bob0", figure->getName());
}

TEST_F(FigureTest, RenamingCarriesFullNamesChannelAndNodeAlong)
{
    RecordingFactory factory;
    Bob bob("a");
    auto* channel = new tnChannel(bob.figure, "a");
    appendcirclist(&tarnchannels, channel);
    EXPECT_EQ(1, bob.figure->setName("b"));
    EXPECT_STREQ("b", bob.figure->getFullName());
    EXPECT_STREQ("b.torso", bob.torso->getFullName());
    EXPECT_STREQ("b.torso.top", bob.top->getFullName());
    EXPECT_STREQ("b.hip", bob.hip->getFullName());
    EXPECT_STREQ("b.root", bob.figure->getRootJoint()->getFullName());
    EXPECT_STREQ("b", channel->getName());
    EXPECT_STREQ("param.b", channel->getFullName());
    EXPECT_STREQ("b", bob.figure->getSG()->name());
}

TEST_F(FigureTest, RenamingLeavesOtherFiguresChannelsAlone)
{
    Bob bob("a");
    // This channel has the same name but no figure. Matching channels by name alone would rename
    // it too.
    auto* stranger = new tnChannel(nullptr, "a");
    appendcirclist(&tarnchannels, stranger);
    bob.figure->setName("b");
    EXPECT_STREQ("a", stranger->getName());
}

// A name the reader could not take back is cut to the longest that it takes, and numbered within it.
TEST_F(FigureTest, VeryLongNamesAreCutToTheLongestThatReadsBack)
{
    MessageCapture messages;
    std::string name(3000, 'x');
    auto* figure = new tnFigureImp(name.c_str());
    EXPECT_EQ(name.substr(0, 1023), figure->getName());
    auto* second = new tnFigureImp(name.c_str());
    // The number takes the place of the last character and is not added behind it: 1022 characters
    // and the "0" make 1023 again. Each of the two cuts is reported once.
    EXPECT_EQ(name.substr(0, 1022) + "0", second->getName());
    EXPECT_EQ(2u, messages.errors().size());
}

// Parts

TEST_F(FigureTest, CountsAndListsFollowTheParts)
{
    Bob bob;
    EXPECT_EQ(2, bob.figure->getNSegments());
    EXPECT_EQ(4, bob.figure->getNSites());
    EXPECT_EQ(1, bob.figure->getNJoints());
    EXPECT_EQ(1, bob.figure->getNDOFs());
    gVector x(1, 0, 0);
    bob.hip->appendDOF(tnJoint::rotational, x);
    EXPECT_EQ(2, bob.figure->getNDOFs());
    // Position 0 counts from the oldest part, while the list pointer itself stands at the newest:
    // torso was made before leg, and legTop is the last of the four sites.
    EXPECT_EQ(bob.torso, circlistnth(bob.figure->getSegments(), 0)->data);
    EXPECT_EQ(bob.legTop, bob.figure->getSites()->data);
    EXPECT_EQ(0, bob.figure->getNNodes() + bob.figure->getNEdges() + bob.figure->getNFaces());
}

// Node, edge and face counts add up over the segments' surfaces; a segment without one adds nothing.
TEST_F(FigureTest, SurfaceCountsAddUpOverTheSegments)
{
    ScriptFileFinding files;
    Bob bob;
    const std::string data = std::string(TARN_TEST_DATA) + "/psurf/";
    ASSERT_EQ(1, bob.torso->setPsurf((data + "cube.pss").c_str(), nullptr));
    // Success is 0 here, unlike setPsurf(), which answers 1.
    ASSERT_EQ(0, getpsurffields(bob.torso->getPsurf(), tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL));
    EXPECT_EQ(8, bob.figure->getNNodes());
    EXPECT_EQ(12, bob.figure->getNEdges());
    EXPECT_EQ(6, bob.figure->getNFaces());
    ASSERT_EQ(1, bob.leg->setPsurf((data + "edges.pss").c_str(), nullptr));  // three nodes and edges
    // The cube's 8 nodes and 12 edges plus three of each from the second surface give 11 and 15.
    // The faces stay at 6, as the second surface has none.
    EXPECT_EQ(11, bob.figure->getNNodes());
    EXPECT_EQ(15, bob.figure->getNEdges());
    EXPECT_EQ(6, bob.figure->getNFaces());
}

TEST_F(FigureTest, DelOperationsAnswerWhetherThePartWasListed)
{
    Bob bob;
    EXPECT_EQ(1, bob.figure->delSite(bob.top));
    EXPECT_EQ(0, bob.figure->delSite(bob.top));
    EXPECT_EQ(3, bob.figure->getNSites());
    // delSite() only takes the site off the list and does not destroy it, so it can be handed
    // back. That also puts it in the figure's care again.
    bob.figure->addSite(bob.top);
    // The root joint is kept apart from the list of joints, so there is nothing to take off.
    EXPECT_EQ(0, bob.figure->delJoint(bob.figure->getRootJoint()));
}

TEST_F(FigureTest, LookupsByName)
{
    Bob bob;
    EXPECT_EQ(bob.torso, bob.figure->findSegment("torso"));
    EXPECT_EQ(bob.hip, bob.figure->findJoint("hip"));
    EXPECT_EQ(nullptr, bob.figure->findJoint("knee"));
    // Sites are looked up by their full name, figure included, while segments and joints go by
    // their bare name within the figure.
    EXPECT_EQ(bob.top, bob.figure->findSite("bob.torso.top"));
    EXPECT_EQ(nullptr, bob.figure->findSite("torso.top"));
    // The world's root site is found from any figure, though it is not on this one's list.
    EXPECT_EQ(env->getRootSite(), bob.figure->findSite("world.base"));
    EXPECT_EQ(bob.figure, tnFigureImp::find(env->getFigures(), "bob"));
    EXPECT_EQ(nullptr, tnFigureImp::find(env->getFigures(), "nobody"));
    EXPECT_EQ(bob.figure, tnFigureImp::resolve(env->getFigures()->next));
    EXPECT_EQ(nullptr, tnFigure::resolve(nullptr));
}

TEST_F(FigureTest, FindTakesTheFirstPartOfADottedPath)
{
    Bob bob;
    char text[] = "bob.torso.top";
    char* path = text;
    // find() moves the caller's pointer past the part it has read and its dot. After the last part
    // the pointer becomes null, which tells the caller that nothing is left.
    EXPECT_EQ(bob.figure, tnFigureImp::find(&path));
    EXPECT_STREQ("torso.top", path);
    char last[] = "bob";
    path = last;
    EXPECT_EQ(bob.figure, tnFigureImp::find(&path));
    EXPECT_EQ(nullptr, path);
    // A first part far too long for any figure name finds no figure, yet the pointer must still
    // land behind the dot and not somewhere within the part.
    std::string longPath(9000, 'y');
    longPath += ".rest";
    std::vector<char> buffer(longPath.begin(), longPath.end());
    buffer.push_back('\0');
    path = buffer.data();
    EXPECT_EQ(nullptr, tnFigureImp::find(&path));
    EXPECT_STREQ("rest", path);
}

TEST_F(FigureTest, PropertiesFallBackToTheScene)
{
    auto* figure = new tnFigureImp("bob");
    env->setProperty("shared", tnValue(2.0f));
    figure->setProperty("own", tnValue(1.0f));
    tnValue value;
    EXPECT_EQ(1, figure->searchProperty("own", &value));
    EXPECT_FLOAT_EQ(1.0f, value.number);
    // The figure has no such property, so the answer comes from the scene. Only when both lack it
    // does the search answer 0.
    EXPECT_EQ(1, figure->searchProperty("shared", &value));
    EXPECT_FLOAT_EQ(2.0f, value.number);
    EXPECT_EQ(0, figure->searchProperty("missing", &value));
}

TEST_F(FigureTest, ParserNameMapsAreFilledOnlyUnderTheOptimisedLookup)
{
    auto* figure = new tnFigureImp("bob");
    new tnSegmentImp("plain", figure);
    tnSim::setOptimizeTamselSearch(tnSim::SEARCH_FIGURES);
    // The mark is up only while this one segment is made, so plain comes in the ordinary way and
    // mapped as if read from a file. The figure must count both, whichever way they came.
    env->inParser = 1;
    auto* mapped = new tnSegmentImp("mapped", figure);
    env->inParser = 0;
    EXPECT_EQ(mapped, figure->findSegment("mapped"));
    EXPECT_EQ(2, figure->getNSegments());
}

TEST_F(FigureTest, VrpdComesFromTheSegmentOfTheNewestSite)
{
    Bob bob;
    EXPECT_FLOAT_EQ(0.0f, bob.figure->getVRPD());
    // Only leg gets a value. The newest site, legTop, lies on it, so the figure answers 3.5, and a
    // figure without sites answers 0.
    bob.leg->setVRPD(3.5f);
    EXPECT_FLOAT_EQ(3.5f, bob.figure->getVRPD());
    EXPECT_FLOAT_EQ(0.0f, (new tnFigureImp("empty"))->getVRPD());
}

// Marks

TEST_F(FigureTest, ModifiedMarkAndCleanTree)
{
    Bob bob;
    Bob cup("cup");
    MkTamselTree();
    ASSERT_EQ(1, cup.figure->setRootJoint(bob.top));
    // Only the lowest bit counts: 3 is binary 11 and sets the mark, 2 is binary 10 and clears it.
    bob.figure->setModified(3);
    EXPECT_EQ(1, bob.figure->getModified());
    bob.figure->setModified(2);
    EXPECT_EQ(0, bob.figure->getModified());
    int before = bob.figure->getTimestamp();
    bob.figure->setCleanTree(1);
    cup.figure->setCleanTree(1);
    EXPECT_EQ(1, bob.figure->isCleanTree());
    EXPECT_GT(bob.figure->getTimestamp(), before);
    // Clearing the mark reaches the figures hanging from this one. The cup hangs from bob.top, so
    // its place depends on bob and its own mark, set above, has to fall as well.
    bob.figure->setCleanTree(0);
    EXPECT_EQ(0, bob.figure->isCleanTree());
    EXPECT_EQ(0, cup.figure->isCleanTree());
}

// Visibility

TEST_F(FigureTest, HidingAndShowingTheWholeFigure)
{
    Bob bob;
    bob.figure->setVisibility(tnFigure::VIS_HIDDEN);
    EXPECT_EQ(0, bob.torso->getDisplay(tnSegment::SEG_VISIBLE));
    EXPECT_EQ(0, bob.leg->getDisplay(tnSegment::SEG_VISIBLE));
    tnValue value;
    ASSERT_EQ(1, bob.figure->getProperty("visibility", &value));
    EXPECT_FLOAT_EQ(1.0f, value.number);
    EXPECT_EQ(1, bob.figure->getModified());

    // Going over to visibility per segment leaves each segment as it was, so the torso stays
    // hidden until the whole figure is shown.
    bob.figure->setVisibility(tnFigure::VIS_PER_SEGMENT);
    EXPECT_EQ(0, bob.torso->getDisplay(tnSegment::SEG_VISIBLE));
    bob.figure->setVisibility(tnFigure::VIS_SHOWN);
    EXPECT_EQ(1, bob.leg->getDisplay(tnSegment::SEG_VISIBLE));
}

TEST_F(FigureTest, SameVisibilityAgainChangesNothing)
{
    Bob bob;
    bob.figure->setVisibility(tnFigure::VIS_HIDDEN);
    // The first hiding set the mark, so it is cleared and the stamp taken again before the
    // repeated call.
    bob.figure->setModified(0);
    int stamp = bob.figure->getTimestamp();
    bob.figure->setVisibility(tnFigure::VIS_HIDDEN);
    EXPECT_EQ(0, bob.figure->getModified());
    EXPECT_EQ(stamp, bob.figure->getTimestamp());
}

TEST_F(FigureTest, ApplyVisibilityUsesWhatTheFileSaidWithoutMarkingModified)
{
    Bob bob;
    bob.leg->setProperty("visibility", tnValue(0.0f));
    // A site may carry its visibility under this other name. Applying it moves the value to
    // "visibility" and drops the old property, so the two can't disagree later.
    bob.top->setProperty("site_visibility", tnValue(1.0f));
    bob.base->setProperty("visibility", tnValue(1.0f));
    bob.figure->setModified(0);
    bob.figure->applyVisibility();
    EXPECT_EQ(0, bob.leg->getDisplay(tnSegment::SEG_VISIBLE));
    EXPECT_EQ(1, bob.torso->getDisplay(tnSegment::SEG_VISIBLE));
    tnValue value;
    EXPECT_EQ(0, bob.top->getProperty("site_visibility", &value));
    ASSERT_EQ(1, bob.top->getProperty("visibility", &value));
    EXPECT_FLOAT_EQ(1.0f, value.number);
    EXPECT_EQ(1, bob.top->getDisplay());
    EXPECT_EQ(1, bob.base->getDisplay());
    EXPECT_EQ(0, bob.figure->getModified());
}

TEST_F(FigureTest, ApplyVisibilityHidesAFigureTheFileHid)
{
    Bob bob;
    // On a figure 1 means hidden, while on a segment 0 does. Mixing up the two scales would turn
    // the result round.
    bob.figure->setProperty("visibility", tnValue(1.0f));
    bob.figure->applyVisibility();
    EXPECT_EQ(tnFigure::VIS_HIDDEN, bob.figure->getVisibility());
    EXPECT_EQ(0, bob.torso->getDisplay(tnSegment::SEG_VISIBLE));
    EXPECT_EQ(0, bob.figure->getModified());
}

// Humans and the figure list order

TEST_F(FigureTest, FiguresWithAHumanComeFirstInAStableOrder)
{
    auto* a = new tnFigureImp("a");
    auto* b = new tnFigureImp("b");
    auto* c = new tnFigureImp("c");
    auto* d = new tnFigureImp("d");
    // The human goes to c before a, yet a is expected first: within each group the order of
    // creation holds, not the order in which humans were given.
    c->setHuman(new TestHuman);
    a->setHuman(new TestHuman);
    (void)b;
    (void)d;
    EXPECT_EQ(1, arrangefigurelist());
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b", "d"}), figureNames());
    new tnFigureImp("e");
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b", "d", "e"}), figureNames());
}

TEST_F(FigureTest, DestroyingAHumanFigureTakesItOffTheHumanList)
{
    auto* figure = new tnFigureImp("bob");
    figure->setHuman(new TestHuman);
    // The list holds the figure and not its human, so destroying the figure has to take this entry
    // off or it would point at nothing.
    appendcirclist(&env->humans, figure);
    tnFigure::destroy(figure);
    EXPECT_EQ(nullptr, env->getHumans());
}

// Destruction

TEST_F(FigureTest, DestroyRemovesEveryPartAndStampsTheSubjects)
{
    // The scene can have parts of its own, such as the world's root site, so the counts are taken
    // before Bob is built and must return to the same numbers.
    int segments = circlistlength(env->getSegments());
    int sites = circlistlength(env->getSites());
    Bob bob;
    int created = tnFigureImp::s_figureCreateObject.getTimestamp();
    ASSERT_EQ(1, tnFigure::destroy(bob.figure));
    EXPECT_TRUE(figureNames().empty());
    EXPECT_EQ(segments, circlistlength(env->getSegments()));
    EXPECT_EQ(sites, circlistlength(env->getSites()));
    EXPECT_EQ(0, circlistlength(env->getJoints()));
    // The root joint hung from the world's root site. Both of that site's lists must let go of it,
    // or they would keep a pointer to a destroyed joint.
    EXPECT_EQ(nullptr, env->getRootSite()->getJoints());
    EXPECT_EQ(nullptr, static_cast<tnSiteImp*>(env->getRootSite())->getHangingJoints());
    int number = tnFigureImp::s_figureNumObject.getTimestamp();
    EXPECT_EQ(number + 1, tnFigureImp::s_figureDeleteObject.getTimestamp());
    EXPECT_EQ(created, tnFigureImp::s_figureCreateObject.getTimestamp());
    EXPECT_EQ(0, env->isCleanTree());
}

TEST_F(FigureTest, DestroyOfNullDoesNothing) { EXPECT_EQ(1, tnFigure::destroy(nullptr)); }

TEST_F(FigureTest, DestroyDeletesTheRecordingChannelAndTheConstraintsAimedAtTheFigure)
{
    Bob bob;
    Bob other("other");
    appendcirclist(&tarnchannels, new tnChannel(bob.figure, "bob"));
    // It shares the name "bob" but records the other figure, so it must survive: channels are
    // chosen by their figure, not by their name.
    auto* stranger = new tnChannel(other.figure, "bob");
    appendcirclist(&tarnchannels, stranger);
    auto* aimed = new tnConstraint("aimed");
    aimed->setGoalSite(bob.top);
    auto* elsewhere = new tnConstraint("elsewhere");
    elsewhere->setGoalSite(other.top);
    tnFigure::destroy(bob.figure);
    EXPECT_EQ(1, circlistlength(tarnchannels));
    EXPECT_EQ(stranger, tarnchannels->data);
    EXPECT_EQ(1, circlistlength(env->getConstraints()));
    EXPECT_EQ(elsewhere, env->getConstraints()->data);
}

TEST_F(FigureTest, BehaviourConstraintAimedAtTheFigureIsReleasedAndHeld)
{
    Bob bob;
    auto* behaviour = new tnConstraint("hand");
    behaviour->setGoalSite(bob.top);
    // As a behaviour the constraint outlives the figure. Its goal site goes, so the goal turns
    // into a matrix, which needs no site.
    behaviour->setBehavior(1);
    tnFigure::destroy(bob.figure);
    ASSERT_EQ(1, circlistlength(env->getConstraints()));
    EXPECT_EQ(tnValue::V_MATRIX, behaviour->getGoalType());
}

TEST_F(FigureTest, DestroyTakesTheDisplayDownAndDeletesTheNodes)
{
    RecordingFactory factory;
    Bob bob;
    MkTamselTree();
    // The nodes are noted beforehand, since the parts can't be asked for them once they are
    // destroyed.
    sg* figureNode = bob.figure->getSG();
    sg* legNode = bob.leg->getSG();
    sg* hipNode = bob.hip->getSG();
    // Dropping the records of the build leaves only what the destruction does to be counted.
    factory.clear();
    tnFigure::destroy(bob.figure);
    EXPECT_EQ(1, RecordingFactory::countFor("unBuild", figureNode));
    EXPECT_EQ(1, RecordingFactory::countFor("unBuild", legNode));
    EXPECT_EQ(1, RecordingFactory::countFor("unBuild", hipNode));
    EXPECT_EQ(1, RecordingFactory::countFor("delete", figureNode));
    EXPECT_EQ(1, RecordingFactory::countFor("delete", legNode));
}

// A second joint between torso and leg closes a loop that no rebuild has seen yet: the release
// still reaches every part once and returns.
TEST_F(FigureTest, DestroyOverAStaleTreeWithALoopReleasesEachPartOnce)
{
    RecordingFactory factory;
    Bob bob;
    // The result is dropped. The question is asked while bob is still a plain chain, before the
    // second joint closes the loop.
    siteGlobal(bob.legTop);
    tnSiteImp* torsoSide = site("side", bob.torso);
    tnSiteImp* legSide = site("side", bob.leg);
    tnJointImp* loop = joint("loop", bob.figure, torsoSide, legSide);
    std::vector<sg*> nodes = {bob.torso->getSG(), bob.leg->getSG(), bob.hip->getSG(),
                              loop->getSG()};
    std::vector<Gone*> sites;
    for (tnSite* s : {bob.base, bob.top, bob.hipSite, bob.legTop, torsoSide, legSide})
        sites.push_back(new Gone(s));
    factory.clear();
    tnFigure::destroy(bob.figure);
    // Exactly once matters: going round the loop could reach a part from both sides and take its
    // node down twice.
    for (sg* node : nodes)
        EXPECT_EQ(1, RecordingFactory::countFor("unBuild", node));
    for (Gone* observer : sites)
        EXPECT_EQ(1, observer->count);
}

TEST_F(FigureTest, ObserversOfThePartsHearThemGo)
{
    Bob bob;
    MkTamselTree();
    auto* onLeg = new Gone(bob.leg);
    auto* onFigure = new Gone(bob.figure);
    tnFigure::destroy(bob.figure);
    EXPECT_GE(onLeg->count, 1);
    EXPECT_GE(onFigure->count, 1);
}

TEST_F(FigureTest, FigureMissingFromTheSceneListIsReportedAndStillDestroyed)
{
    MessageCapture capture;
    Bob bob;
    // With the figure already off the scene's list, destroy() can't find it there. It reports this
    // and goes on, so the joints must be gone all the same.
    env->delFigure(bob.figure);
    tnFigure::destroy(bob.figure);
    EXPECT_EQ(std::vector<std::string>{"can't delete figure bob from env list\n"},
              capture.errors());
    EXPECT_EQ(0, circlistlength(env->getJoints()));
}

TEST_F(FigureTest, AttachedFigureIsRehungFromTheWorldWhereItStood)
{
    Bob bob;
    Bob cup("cup");
    gMatrix away = placed(5, 20, 0, 0.3f);
    // The cup's base lies at its torso's origin, so this displacement is also where the base
    // stands in the world. That is why the base is compared with away further down.
    SetJointDisplacement(cup.figure->getRootJointImp(), &away, nullptr, 0);
    float angle = 0.7f;
    bob.hip->setAngles(&angle, 0);
    MkTamselTree();
    ASSERT_EQ(1, cup.figure->setRootJoint(bob.legTop));
    EXPECT_EQ(cup.figure, bob.figure->getAttached()->data);
    // The tree is marked stale again, so that destruction can't count on a clean one.
    env->setCleanTree(0);
    gMatrix before = siteGlobal(cup.base);
    gMatrix legBefore = siteGlobal(cup.legTop);
    ASSERT_TRUE(matricesNear(away, before, 1e-4f));

    tnFigure::destroy(bob.figure);
    EXPECT_EQ(std::vector<std::string>{"cup"}, figureNames());
    EXPECT_EQ(env->getRootSite(), cup.figure->getAttachedTo());
    EXPECT_TRUE(listed(static_cast<tnSiteImp*>(env->getRootSite())->getHangingJoints(),
                       cup.figure->getRootJoint()));
    EXPECT_EQ(0, env->isCleanTree());
    // The leg is turned by 0.7 and sits 10 along x from the torso's origin. A displacement carried
    // over unchanged from legTop to the world's base would shift and turn the cup, so it has to be
    // worked out anew.
    EXPECT_TRUE(matricesNear(before, siteGlobal(cup.base), 1e-4f));
    EXPECT_TRUE(matricesNear(legBefore, siteGlobal(cup.legTop), 1e-4f));
    EXPECT_EQ(env->getRootSite(), cup.figure->getRootJointImp()->getRootSite());
}

TEST_F(FigureTest, HangingOnlyFromOtherFiguresAndNeverInALoop)
{
    Bob bob;
    Bob cup("cup");
    MkTamselTree();
    EXPECT_EQ(0, cup.figure->setRootJoint(cup.top));
    ASSERT_EQ(1, cup.figure->setRootJoint(bob.top));
    // The cup already hangs from bob, so hanging bob from the cup would close a ring without a way
    // to the world. Called without a site, setRootJoint() puts the cup back on the world's base.
    EXPECT_EQ(0, bob.figure->setRootJoint(cup.top));
    EXPECT_EQ(1, cup.figure->setRootJoint());
    EXPECT_EQ(nullptr, bob.figure->getAttached());
    EXPECT_EQ(env->getRootSite(), cup.figure->getAttachedTo());
}
