/*
 * Tests segments from creation to deletion: naming, lookup by path, display flags, sites and
 * joints, global transforms, mass, constraints, properties and display nodes. Tests using
 * SegmentTest get a new figure bob, and SegmentChainTest adds three jointed segments whose tree
 * stays unrooted until MkTamselTree or a getGlobal call builds it. They work on the shared scene
 * env, so tests that set inParser put it back to 0. Flags such as the clean tree mark are put in a
 * known state before the call under test, and a MessageCapture must exist before the call whose
 * errors it is to show.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "FigureParts.h"
#include "gList.h"
#include "sgFactory.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnKit.h"
#include "tnMatrix.h"
#include "tnMatrixStack.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnTree.h"
#include "tnType.h"
#include "support/SceneBuilders.h"

namespace {

// Walks from the first node until the iterator answers null and returns the data pointers in list
// order. Duplicates are kept, which the joint test needs: a joint with both ends on one segment is
// listed twice.
std::vector<void*> contents(gList* list)
{
    std::vector<void*> out;
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
        out.push_back(node->data);
    return out;
}

// Building a std::string from a null pointer is undefined, so a missing name becomes a text that
// shows up in a failed comparison.
std::string fullNameOrNull(tnObject* object)
{
    return object->getFullName() ? object->getFullName() : "(null)";
}

// The joint is made within the figure first and tied to its two sites afterwards; until the second
// step it links no segments.
tnJointImp* connect(const char* name, tnFigureImp* figure, tnSite* first, tnSite* second)
{
    tnJointImp* joint = tnJointImp::create(name, figure);
    joint->assignConnectivity(first, second);
    return joint;
}

// One figure "bob", not being read.
class SegmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        figure = new tnFigureImp("bob");
        // Names in a figure that is being read may skip the uniqueness search, so the mark is
        // cleared for tests that count on unique names.
        figure->setBeingRead(0);
    }
    void TearDown() override
    {
        // A test that destroys the figure itself has to set the pointer to null, or it would be
        // destroyed twice.
        if (figure != nullptr)
            tnFigure::destroy(figure);
    }

    tnFigureImp* figure = nullptr;
};

// A chain root -j1- a -j2- b of figure "bob", rooted at root.base.
class SegmentChainTest : public SegmentTest {
protected:
    void SetUp() override
    {
        SegmentTest::SetUp();
        root = new tnSegmentImp("root", figure);
        a = new tnSegmentImp("a", figure);
        b = new tnSegmentImp("b", figure);
        // The sites differ in both rotation and offset, so a product taken in the wrong order or
        // with the wrong site gives a visibly different matrix.
        rootBase = placedSite("base", root, transform(0, 0, 0.3f, 0, -1, 0));
        rootOut = placedSite("out", root, transform(0.1f, 0, 0, 0, 2, 0));
        aIn = placedSite("in", a, transform(0, 0.2f, 0, 0, -1.5f, 0.5f));
        aOut = placedSite("out", a, transform(0, 0, 0, 0, 3, 0));
        bIn = placedSite("in", b, transform(0.4f, 0, 0, 1, 0, 0));
        connect("j1", figure, rootOut, aIn);
        connect("j2", figure, aOut, bIn);
        // Setting the root site does not yet root the segments: a->getRootSite() stays null until
        // the tree is built. Tests that need a direction down the tree call MkTamselTree first.
        figure->setRootSite(rootBase);
    }

    tnSegmentImp *root = nullptr, *a = nullptr, *b = nullptr;
    tnSiteImp *rootBase = nullptr, *rootOut = nullptr, *aIn = nullptr, *aOut = nullptr,
              *bIn = nullptr;
};

// ---- construction, lists and naming ----

TEST_F(SegmentTest, NewSegmentIsVisibleShadedValidAndListed)
{
    // Marked clean beforehand, so the 0 expected further down can only come from making the
    // segment.
    env->setCleanTree(1);
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);

    EXPECT_EQ(fullNameOrNull(arm), "bob.arm");
    EXPECT_EQ(arm->getType(), tnSegmentImp::getClassType());
    EXPECT_STREQ(arm->getType()->getName(), "tnSegmentImp");
    EXPECT_EQ(arm->getType()->getAncestor(), tnNode::getClassType());
    EXPECT_EQ(arm->getFigure(), figure);
    EXPECT_EQ(arm->getKind(), 1);
    // The flags are compared as a whole: a new segment is valid with an identity transform in its
    // cache, and no other flag is set.
    EXPECT_EQ(arm->getNodeFlags(), VALID);
    EXPECT_EQ(arm->getModified(), 0);
    EXPECT_TRUE(matricesNear(arm->getCachedGlobal(), gMatrix(), 0));
    EXPECT_EQ(arm->getNSites(), 0);
    EXPECT_EQ(arm->getNJoints(), 0);
    EXPECT_EQ(arm->getSites(), nullptr);
    EXPECT_EQ(arm->getRootSite(), nullptr);
    EXPECT_EQ(arm->getSG(), nullptr);
    EXPECT_EQ(arm->getPsurf(), nullptr);
    // Type 0 starts at 1 and type 4 at 2, the value the mode table names "shaded". The other types
    // read 0, as does 13, which lies past the last stored flag.
    for (int type = 0; type <= 13; type++) {
        int expected = type == 0 ? 1 : type == 4 ? 2 : 0;
        EXPECT_EQ(arm->getDisplay(static_cast<tnSegment::segDisplayType>(type)), expected)
            << "type " << type;
    }
    ASSERT_NE(arm->getPhysical(), nullptr);
    EXPECT_EQ(arm->getMass(), 0.0f);
    EXPECT_EQ(arm->getDensity(), 1.0f);
    EXPECT_EQ(arm->getVolume(), 0.0f);
    EXPECT_EQ(arm->getHascom() + arm->getMassFlag() + arm->getDensityFlag(), 0);

    EXPECT_TRUE(listed(figure->getSegments(), arm));
    EXPECT_TRUE(listed(env->getSegments(), arm));
    EXPECT_EQ(env->isCleanTree(), 0);
    EXPECT_EQ(env->modified, 1u);
}

TEST_F(SegmentTest, NewSegmentIsNotHighlighted)
{
    // Built on dirty memory: the display and the collision queue read the flag before any
    // collision test has set it.
    alignas(tnSegmentImp) unsigned char memory[sizeof(tnSegmentImp)];
    // Any member the constructor forgets would keep the 0xA5 pattern and so read as nonzero.
    std::memset(memory, 0xA5, sizeof memory);
    tnSegmentImp* arm = new (memory) tnSegmentImp("arm", figure);
    EXPECT_EQ(arm->highlight, 0);
    // The memory is a local array, so the destructor is called directly instead of delete. It also
    // takes the segment off the lists before the array goes away.
    arm->~tnSegmentImp();
}

TEST_F(SegmentTest, WorldSegmentsBelongToTheSceneOnly)
{
    tnSegment* world = env->getWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->getFigure(), nullptr);
    EXPECT_EQ(fullNameOrNull(world), "world");

    // A null figure gives a segment of the scene itself: its full name has no figure part and it
    // is listed in env alone.
    tnSegmentImp* floor = new tnSegmentImp("floor", nullptr);
    EXPECT_EQ(fullNameOrNull(floor), "floor");
    EXPECT_TRUE(listed(env->getSegments(), floor));
    EXPECT_FALSE(listed(figure->getSegments(), floor));
    // Unique among the scene's segments.
    tnSegmentImp* second = new tnSegmentImp("world", nullptr);
    EXPECT_EQ(fullNameOrNull(second), "world0");

    // These two belong to no figure, so destroying bob would not end them and the test deletes
    // them itself.
    delete second;
    delete floor;
    EXPECT_FALSE(listed(env->getSegments(), floor));
    EXPECT_TRUE(listed(env->getSegments(), world));
}

TEST_F(SegmentTest, CreateInMemoryNeedsAFigure)
{
    MessageCapture messages;
    tnSegment* leg = tnSegment::createInMemory(figure, "leg");
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(fullNameOrNull(leg), "bob.leg");
    EXPECT_TRUE(listed(figure->getSegments(), leg));
    EXPECT_TRUE(messages.errors().empty());

    // Without a figure nothing is made: the call answers null and reports one error.
    EXPECT_EQ(tnSegment::createInMemory(nullptr, "leg"), nullptr);
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{"tnSegment::createInMemory: no figure\n"});
}

TEST_F(SegmentTest, NamesAreUniqueWithinTheirOwner)
{
    // The rows build on each other. A taken name gets the first free number from 0, so the second
    // arm is arm0 and the third arm1. A name that already ends in a digit gets an underscore
    // first, so leg2 becomes leg2_0 and not leg20.
    const struct {
        const char* wanted;
        const char* expected;
    } cases[] = {
        {"arm", "arm"}, {"arm", "arm0"}, {"arm", "arm1"}, {"leg2", "leg2"}, {"leg2", "leg2_0"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ((new tnSegmentImp(c.wanted, figure))->getName(), c.expected) << c.wanted;

    // Another figure is another owner.
    tnFigureImp* other = new tnFigureImp("sue");
    other->setBeingRead(0);
    EXPECT_EQ(fullNameOrNull(new tnSegmentImp("arm", other)), "sue.arm");
    tnFigure::destroy(other);
}

TEST_F(SegmentTest, ParserOptimisedNamingSkipsTheUniquenessSearch)
{
    tnSim::setOptimizeTamselSearch(tnSim::SEARCH_FIGURES);
    // The search is skipped here with the level set, a file being parsed and this figure being
    // read. The two segments then share one full name, so a lookup by name cannot tell them apart.
    env->inParser = 1;
    figure->setBeingRead(1);
    tnSegmentImp* first = new tnSegmentImp("arm", figure);
    tnSegmentImp* second = new tnSegmentImp("arm", figure);
    EXPECT_EQ(fullNameOrNull(first), "bob.arm");
    EXPECT_EQ(fullNameOrNull(second), "bob.arm");

    // Level 2 has no effect; a figure that is not being read gets unique names as well.
    tnSim::setOptimizeTamselSearch(tnSim::SEARCH_UNUSED);
    // Both earlier segments are called arm, so the first free name is arm0; the next ones go on
    // with arm1 and arm2.
    EXPECT_STREQ((new tnSegmentImp("arm", figure))->getName(), "arm0");
    // So has a level the host made up.
    tnSim::setOptimizeTamselSearch(static_cast<tnSim::searchLevel>(-1));
    // The level is stored as given, without a range check, and a value outside the enumeration
    // behaves like no optimisation.
    EXPECT_EQ(tnSim::getOptimizeTamselSearch(), -1);
    EXPECT_STREQ((new tnSegmentImp("arm", figure))->getName(), "arm1");
    tnSim::setOptimizeTamselSearch(tnSim::SEARCH_COUNT_FIGURES);
    // Even with the counting level and inParser set, a figure no longer being read gets the full
    // search.
    figure->setBeingRead(0);
    EXPECT_STREQ((new tnSegmentImp("arm", figure))->getName(), "arm2");
    // The flag lives in the shared scene. Left at 1, it would make later invalidations be put off
    // instead of carried out.
    env->inParser = 0;
}

TEST_F(SegmentTest, RenamingRenamesTheSitesAndRefusesOverlongNames)
{
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    tnSiteImp* tip = NewSite("tip", arm);
    env->setCleanTree(1);
    int stamp = arm->getTimestamp();

    // The full names of the sites contain the segment's name, so a rename has to reach them too.
    // It also moves the timestamp on and marks the tree as not clean.
    EXPECT_EQ(arm->setName("leg"), 1);
    EXPECT_EQ(fullNameOrNull(arm), "bob.leg");
    EXPECT_EQ(fullNameOrNull(tip), "bob.leg.tip");
    EXPECT_GT(arm->getTimestamp(), stamp);
    EXPECT_EQ(env->isCleanTree(), 0);

    MessageCapture messages;
    // setName refuses 3000 characters outright and leaves segment and sites with their old names,
    // unlike the constructor, which cuts a long name short.
    const std::string longName(3000, 'n');
    EXPECT_EQ(0, arm->setName(longName.c_str()));
    EXPECT_EQ(fullNameOrNull(tip), "bob.leg.tip");
    EXPECT_EQ(1u, messages.errors().size());
}

// ---- lookup ----

TEST_F(SegmentTest, DottedPathsLeaveTheRestOfThePath)
{
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    tnSegment* world = env->getWorld();
    // Dot, comma and space all separate components. The path moves past what was read even when
    // the lookup fails: "bob.leg.tip" finds nothing yet leaves "tip", while an unknown figure
    // leaves the segment's name. "world" alone is left as it is.
    const struct {
        const char* text;
        tnSegment* expected;
        const char* rest;  // null: the path ends up null
    } cases[] = {
        {"world", world, "world"},
        {"world.base", world, "base"},
        {"world,base", world, "base"},
        {"bob.arm.tip", arm, "tip"},
        {"bob arm", arm, nullptr},
        {"bob.arm", arm, nullptr},
        {"bob", nullptr, nullptr},
        {"bob.leg.tip", nullptr, "tip"},
        {"nobody.arm", nullptr, "arm"},
    };
    for (const auto& c : cases) {
        // The lookup takes a pointer to writable text, so each literal is copied; the + 1 includes
        // the closing zero.
        std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
        char* path = text.data();
        EXPECT_EQ(tnSegment::find(nullptr, &path), c.expected) << c.text;
        if (c.rest == nullptr)
            EXPECT_EQ(path, nullptr) << c.text;
        else
            EXPECT_STREQ(path, c.rest) << c.text;
    }

    // With a figure given, the path starts at the segment's name and the figure's name must be
    // left out.
    char own[] = "arm.tip";
    char* path = own;
    EXPECT_EQ(tnSegment::find(figure, &path), arm);
    EXPECT_STREQ(path, "tip");

    char* none = nullptr;
    // A null path and a null pointer to the path are both accepted and answer null.
    EXPECT_EQ(tnSegment::find(nullptr, &none), nullptr);
    EXPECT_EQ(tnSegment::find(nullptr, static_cast<char**>(nullptr)), nullptr);
    EXPECT_EQ(env->findSegment("bob.arm"), arm);
}

TEST_F(SegmentTest, LongPathComponentsAreLookedUpWhole)
{
    std::string longName(5000, 'q');
    tnSegmentImp* segment = new tnSegmentImp(longName.c_str(), figure);
    // The constructor keeps the first 1023 characters of a 5000 character name. A lookup must take
    // in just as many, or the segment could not be found by its own name.
    ASSERT_EQ(std::string(segment->getName()), longName.substr(0, 1023));

    std::string text = "bob." + longName.substr(0, 1023) + ".tip";
    char* path = &text[0];
    EXPECT_EQ(tnSegment::find(nullptr, &path), segment);
    EXPECT_STREQ(path, "tip");

    // Both components are far over 1023 characters, and the lookup must still end with null.
    std::string unknown = longName + "." + longName;
    path = &unknown[0];
    EXPECT_EQ(tnSegment::find(nullptr, &path), nullptr);
}

TEST_F(SegmentTest, FindByNameAndResolve)
{
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    EXPECT_EQ(tnSegment::find(figure->getSegments(), "arm"), arm);
    EXPECT_EQ(tnSegment::find(figure->getSegments(), "leg"), nullptr);
    EXPECT_EQ(tnSegment::resolve(nullptr), nullptr);
    // findcirclistnode yields the list node that holds the segment, and resolve turns that node
    // back into the segment. A null node gives null.
    EXPECT_EQ(tnSegment::resolve(findcirclistnode(figure->getSegments(), arm, nullptr)), arm);
}

// ---- display flags ----

TEST_F(SegmentTest, OwnFlagsKeepTheLowEightBitsAndUnknownTypesAreIgnored)
{
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    // The stored value is the given one modulo 256: 300 becomes 44, 256 becomes 0, -1 becomes 255
    // and 258 becomes 2.
    const struct {
        int type, value, stored;
    } cases[] = {
        {9, 300, 44}, {10, 256, 0}, {11, -1, 255}, {12, 255, 255}, {5, 258, 2}, {1, 7, 7},
    };
    for (const auto& c : cases) {
        auto type = static_cast<tnSegment::segDisplayType>(c.type);
        arm->setDisplay(type, c.value, 0);
        EXPECT_EQ(arm->getDisplay(type), c.stored) << "type " << c.type;
    }
    const tnDisplayFlags& flags = arm->getDisplayFlags();
    EXPECT_EQ(flags.get(tnDisplayFlags::DISPLAY_5), 2);

    // The types just outside the range, 13 and -1, are tried as well as a distant one. Setting
    // them must do nothing and reading them gives 0.
    for (int type : {13, -1, 100}) {
        arm->setDisplay(static_cast<tnSegment::segDisplayType>(type), 9, 0);
        EXPECT_EQ(arm->getDisplay(static_cast<tnSegment::segDisplayType>(type)), 0);
    }
    for (int type = 0; type <= 12; type++) {
        // Indexed by type: the values stored above together with the defaults 1 and 2 at types 0
        // and 4. A write to an unknown type that landed on a neighbour would show here.
        const int expected[] = {1, 7, 0, 0, 2, 2, 0, 0, 0, 44, 0, 255, 255};
        EXPECT_EQ(arm->getDisplay(static_cast<tnSegment::segDisplayType>(type)), expected[type]);
    }
}

TEST_F(SegmentTest, HidingASegmentLeavesVisibilityToEachSegment)
{
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    figure->setModified(0);
    env->setCleanTree(1);
    int stamp = arm->getTimestamp();

    // Hiding one segment means the figure can no longer answer for all of them, so its visibility
    // turns to per segment and the segment records its own state as the property "visibility".
    arm->setDisplay(tnSegment::SEG_VISIBLE, 0, 0);
    EXPECT_EQ(arm->getDisplay(tnSegment::SEG_VISIBLE), 0);
    EXPECT_EQ(figure->getVisibility(), tnFigure::VIS_PER_SEGMENT);
    tnValue value;
    ASSERT_EQ(arm->getProperty("visibility", &value), 1);
    EXPECT_EQ(value.kind, tnValue::V_NUMBER);
    EXPECT_EQ(value.number, 0.0f);
    EXPECT_EQ(figure->getModified(), 1);
    EXPECT_EQ(env->isCleanTree(), 0);
    EXPECT_GT(arm->getTimestamp(), stamp);
}

TEST_F(SegmentChainTest, AnUnchangedVisibleFlagDoesNothingAtAll)
{
    MkTamselTree();
    int rootStamp = root->getTimestamp();
    int aStamp = a->getTimestamp();
    a->setDisplay(tnSegment::SEG_DISPLAY_MODE, 3, 0);
    // Read again because setting the mode may itself have moved the stamp; the figure's modified
    // mark is cleared for the same reason.
    aStamp = a->getTimestamp();
    figure->setModified(0);

    // The root is already visible, so the call ends before the spread, although the last argument
    // asks for it.
    root->setDisplay(tnSegment::SEG_VISIBLE, 1, 1);
    EXPECT_EQ(root->getTimestamp(), rootStamp);
    EXPECT_EQ(a->getTimestamp(), aStamp);
    EXPECT_EQ(figure->getVisibility(), tnFigure::VIS_SHOWN);
    EXPECT_EQ(figure->getModified(), 0);
    tnValue value;
    // Answers 0 because no visibility property was stored, in contrast to hiding a segment.
    EXPECT_EQ(root->getProperty("visibility", &value), 0);
}

TEST_F(SegmentChainTest, DisplayFlagsSpreadDownTheTree)
{
    MkTamselTree();
    // With the tree rooted at root.base, a is entered through aIn. That fixes the direction: down
    // leads from root to a and on to b.
    ASSERT_EQ(a->getRootSite(), aIn);

    root->setDisplay(tnSegment::SEG_DISPLAY_MODE, 1, 1);
    EXPECT_EQ(a->getDisplay(tnSegment::SEG_DISPLAY_MODE), 1);
    EXPECT_EQ(b->getDisplay(tnSegment::SEG_DISPLAY_MODE), 1);

    // Only down: the segment above is not reached.
    a->setDisplay(tnSegment::SEG_OWN_9, 300, 1);
    // The value is cut to eight bits on the way down too, so b holds 44 for the 300 given to a.
    EXPECT_EQ(b->getDisplay(tnSegment::SEG_OWN_9), 44);
    EXPECT_EQ(root->getDisplay(tnSegment::SEG_OWN_9), 0);

    // Without down only the segment itself.
    root->setDisplay(tnSegment::SEG_DISPLAY_MODE, 4, 0);
    EXPECT_EQ(a->getDisplay(tnSegment::SEG_DISPLAY_MODE), 1);
}

TEST_F(SegmentChainTest, HidingSpreadsAndStopsAtSegmentsAlreadyHidden)
{
    MkTamselTree();
    // b is hidden beforehand and its stamp taken afterwards. When the spread from root reaches it
    // the flag is already 0, so b must stay untouched while a gets a new stamp.
    b->setDisplay(tnSegment::SEG_VISIBLE, 0, 0);
    int bStamp = b->getTimestamp();
    int aStamp = a->getTimestamp();

    root->setDisplay(tnSegment::SEG_VISIBLE, 0, 1);
    EXPECT_EQ(root->getDisplay(tnSegment::SEG_VISIBLE), 0);
    EXPECT_EQ(a->getDisplay(tnSegment::SEG_VISIBLE), 0);
    EXPECT_GT(a->getTimestamp(), aStamp);
    EXPECT_EQ(b->getTimestamp(), bStamp);
}

// Before the tree is rooted every joint leads both ways; the spread must still end.
TEST_F(SegmentChainTest, SpreadingOverAnUnrootedTreeEnds)
{
    // Confirms that no tree was built, which is the state this test depends on; a call to
    // MkTamselTree above would defeat it.
    ASSERT_EQ(a->getRootSite(), nullptr);
    a->setDisplay(tnSegment::SEG_DISPLAY_MODE, 3, 1);
    EXPECT_EQ(root->getDisplay(tnSegment::SEG_DISPLAY_MODE), 3);
    EXPECT_EQ(a->getDisplay(tnSegment::SEG_DISPLAY_MODE), 3);
    EXPECT_EQ(b->getDisplay(tnSegment::SEG_DISPLAY_MODE), 3);
}

// ---- sites and joints ----

TEST_F(SegmentTest, GetJointsRefillsOneSharedList)
{
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    tnSegmentImp* hand = new tnSegmentImp("hand", figure);
    tnSiteImp* s1 = NewSite("s1", arm);
    tnSiteImp* s2 = NewSite("s2", arm);
    tnSiteImp* s3 = NewSite("s3", arm);
    tnSiteImp* h = NewSite("h", hand);
    EXPECT_EQ(arm->getSites(), arm->getSites());
    EXPECT_EQ(contents(arm->getSites()), (std::vector<void*>{s1, s2, s3}));
    EXPECT_EQ(arm->getNSites(), 3);

    // Both ends lie on arm. The joints are gathered site by site, so inner is found at s1 and
    // again at s2 and counts twice.
    tnJointImp* inner = connect("inner", figure, s1, s2);
    gList* first = arm->getJoints();
    EXPECT_EQ(contents(first), (std::vector<void*>{inner, inner}));
    EXPECT_EQ(arm->getNJoints(), 2);

    tnJointImp* outer = connect("outer", figure, s3, h);
    gList* second = arm->getJoints();
    // The same list object comes back, so a caller that wants to keep the joints must copy them
    // before the next getJoints call on any segment.
    EXPECT_EQ(second, first);
    EXPECT_EQ(contents(second), (std::vector<void*>{inner, inner, outer}));
    EXPECT_EQ(arm->getNJoints(), 3);

    // The list is shared between segments: another segment's call refills it.
    EXPECT_EQ(contents(hand->getJoints()), (std::vector<void*>{outer}));
    EXPECT_EQ(contents(first), (std::vector<void*>{outer}));

    // The first removal answers 1 and the second 0, since the site is gone by then. Adding it
    // again puts it at the end, which gives the order s1, s3, s2.
    EXPECT_EQ(arm->delSite(s2), 1);
    EXPECT_EQ(arm->delSite(s2), 0);
    arm->addSite(s2);
    EXPECT_EQ(contents(arm->getSites()), (std::vector<void*>{s1, s3, s2}));
}

TEST_F(SegmentTest, DestroyingASegmentEndsItsSitesAndLeavesTheLists)
{
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    tnSiteImp* s1 = NewSite("s1", arm);
    tnSiteImp* s2 = NewSite("s2", arm);
    ASSERT_TRUE(listed(env->getSites(), s1));
    MessageCapture messages;

    // Deleting the segment ends its sites as well, and these must leave the lists of the scene and
    // the figure. From here on the pointers serve only as values to look for.
    delete arm;
    EXPECT_FALSE(listed(env->getSites(), s1));
    EXPECT_FALSE(listed(env->getSites(), s2));
    EXPECT_FALSE(listed(figure->getSites(), s2));
    EXPECT_FALSE(listed(figure->getSegments(), arm));
    EXPECT_FALSE(listed(env->getSegments(), arm));
    EXPECT_TRUE(messages.errors().empty());
}

TEST_F(SegmentTest, DestroyingAnUnlistedSegmentReportsAndGoesOn)
{
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    // The segment is taken off both lists by hand, so its destructor finds it in neither. It must
    // report each miss, the figure's first, and still finish.
    figure->delSegment(arm);
    env->delSegment(arm);
    MessageCapture messages;
    delete arm;
    EXPECT_EQ(messages.errors(),
              (std::vector<std::string>{"can't delete segment bob.arm from figure list\n",
                                        "can't delete segment bob.arm from env list\n"}));
}

// ---- global transforms ----

TEST_F(SegmentTest, WorldAndUnreachedSegmentsKeepTheirCachedTransform)
{
    MessageCapture messages;
    // Starts away from the identity, so the comparison proves that getGlobal wrote to it.
    gMatrix m = transform(1, 0, 0, 5, 5, 5);
    env->getWorld()->getGlobal(m);
    EXPECT_TRUE(matricesNear(m, gMatrix(), 0));

    // No joint leads from the root to this segment, so there is nothing to compute from. The
    // cached identity is handed out and the segment is marked both valid and kept.
    tnSegmentImp* loose = new tnSegmentImp("loose", figure);
    loose->getGlobal(&m);
    EXPECT_TRUE(matricesNear(m, gMatrix(), 0));
    EXPECT_EQ(loose->getNodeFlag(VALID), 1);
    EXPECT_EQ(loose->getNodeFlag(tnNode::NF_KEPT), 1);
    loose->getGlobal(static_cast<gMatrix*>(nullptr));
    for (const std::string& text : messages.errors())
        EXPECT_EQ(text.find("tnSegmentImp::getGlobal"), std::string::npos) << text;
}

TEST_F(SegmentChainTest, GetGlobalRebuildsTheTreeAndComputesFromTheRootSite)
{
    gMatrix m;
    // The fixture has not built the tree, so this call has to build it before it can compute
    // anything.
    a->getGlobal(m);
    EXPECT_EQ(env->isCleanTree(), 1);
    EXPECT_EQ(a->getNodeFlag(VALID | tnNode::NF_KEPT), 1);
    gMatrix site;
    aIn->getGlobal(site);
    // A site's global transform is its location times that of its segment. Solved for the segment,
    // this gives the inverse of the location times the site's transform.
    gMatrix expected = product(inverse(aIn->getLocationRef()), site);
    EXPECT_TRUE(matricesNear(m, expected, 1e-5f));
}

// A full transform stack: no update, no pop after the failed push, and the stale cache is reported
// unless something below was computed from it.
TEST_F(SegmentChainTest, FullStackLeavesTheCacheAndReportsIt)
{
    // The tree is built while the stack still has room, so the only step left to fail is computing
    // b.
    MkTamselTree();
    int pushed = 0;
    // The push answers 0 once the stack is full. The count is kept to compare with the number of
    // entries taken off at the end.
    while (expushmatrix("fill"))
        pushed++;
    MessageCapture messages;
    b->setDerivedUse(0);
    gMatrix m = transform(0, 0, 0, 7, 7, 7);
    b->getGlobal(m);
    EXPECT_TRUE(matricesNear(m, b->getCachedGlobal(), 0));
    EXPECT_EQ(b->getNodeFlag(VALID), 0);
    std::vector<std::string> errors = messages.errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "something's wrong in tnSegmentImp::getGlobal\n");

    messages.clear();
    // With this mark set the same stale cache is returned without the report.
    b->setDerivedUse(1);
    b->getGlobal(m);
    for (const std::string& text : messages.errors())
        EXPECT_EQ(text.find("tnSegmentImp::getGlobal"), std::string::npos) << text;

    int popped = 0;
    while (expopmatrix("drain"))
        popped++;
    // Equal counts show that getGlobal popped nothing after its failed push. The loop also empties
    // the stack, so later users find room on it.
    EXPECT_EQ(popped, pushed);
}

TEST_F(SegmentChainTest, SetGlobalPlacesTheRootSiteAndInvalidatesTheOthers)
{
    MkTamselTree();
    gMatrix m = transform(0.3f, 0.2f, 0.1f, 4, 5, 6);
    a->setGlobal(&m);
    EXPECT_TRUE(matricesNear(a->getCachedGlobal(), m, 0));
    EXPECT_EQ(a->getNodeFlag(VALID), 1);
    // The root site follows from the new placement as location times m and is valid at once. aOut
    // is merely marked out of date.
    EXPECT_TRUE(matricesNear(aIn->getCachedGlobal(), product(aIn->getLocationRef(), m), 1e-5f));
    EXPECT_EQ(aIn->getNodeFlag(VALID), 1);
    EXPECT_EQ(aOut->getNodeFlag(VALID), 0);
}

// The root site is placed at R x inverse(F) x T, F being the frame at the point with the segment's
// orientation. On the world segment (identity, root site "base") that is inverse(F) x T.
TEST_F(SegmentTest, SetCoordGlobalPlacesTheRootSite)
{
    tnSegmentImp* world = static_cast<tnSegmentImp*>(env->getWorld());
    tnSite* base = world->getRootSite();
    ASSERT_NE(base, nullptr);
    const gVector point(1, 2, 3);
    gMatrix target = transform(0.5f, -0.2f, 0.8f, 10, -4, 7);
    // The point (1, 2, 3) is first carried to the origin by inverse(F) and from there to the
    // target's translation (10, -4, 7).
    world->setCoordGlobal(point, &target);

    gMatrix frame;
    frame.setTranslation(point);
    gMatrix placed;
    base->getGlobal(placed);
    EXPECT_TRUE(matricesNear(placed, product(inverse(frame), target), 1e-5f));
}

TEST_F(SegmentChainTest, InvalidationGoesDownFromASegment)
{
    gMatrix m;
    // Computes the transforms first, so the flags are valid before the call. Otherwise a 0
    // afterwards would prove nothing.
    for (tnSegment* segment : {static_cast<tnSegment*>(root), static_cast<tnSegment*>(a),
                               static_cast<tnSegment*>(b)})
        segment->getGlobal(m);
    for (tnSite* site : {static_cast<tnSite*>(aIn), static_cast<tnSite*>(bIn)})
        site->getGlobal(m);

    // Clears the segment, its sites and what hangs below them, and answers 1 when it has done so.
    // The root lies above and stays valid.
    EXPECT_EQ(outofdatefromsegment(a), 1);
    EXPECT_EQ(a->getNodeFlag(VALID), 0);
    EXPECT_EQ(aIn->getNodeFlag(VALID), 0);
    EXPECT_EQ(aOut->getNodeFlag(VALID), 0);
    EXPECT_EQ(b->getNodeFlag(VALID), 0);
    EXPECT_EQ(bIn->getNodeFlag(VALID), 0);
    EXPECT_EQ(root->getNodeFlag(VALID), 1);

    root->getGlobal(m);
    a->getGlobal(m);
    b->getGlobal(m);
    // Starting from a site, only what lies beyond it is out of date: b loses its flag while a,
    // which carries the site, keeps it.
    EXPECT_EQ(outofdatefromsite(aOut), 1);
    EXPECT_EQ(b->getNodeFlag(VALID), 0);
    EXPECT_EQ(a->getNodeFlag(VALID), 1);
}

TEST_F(SegmentChainTest, InvalidationIsOnlyNotedWhileAFileIsRead)
{
    gMatrix m;
    b->getGlobal(m);
    env->inParser = 1;
    // While inParser is set the call answers 0, clears no flags and only records in
    // transformsDeferred that work is due. b therefore still counts as valid.
    EXPECT_EQ(outofdatefromsegment(a), 0);
    EXPECT_EQ(env->transformsDeferred, 1u);
    EXPECT_EQ(b->getNodeFlag(VALID), 1);
    // Reset to 0, so the 1 checked next must come from the call that starts at a site.
    env->transformsDeferred = 0;
    EXPECT_EQ(outofdatefromsite(aOut), 0);
    EXPECT_EQ(env->transformsDeferred, 1u);
    EXPECT_EQ(b->getNodeFlag(VALID), 1);
    env->inParser = 0;
}

// ---- mass properties ----

TEST_F(SegmentTest, VolumeIsTheRecordsVolumeInCubicMetres)
{
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    MessageCapture messages;
    arm->setDensity(2);
    EXPECT_EQ(arm->getDensity(), 2.0f);
    EXPECT_EQ(arm->getDensityFlag(), 1);
    figure->setModified(0);

    // The mass 500 divided by the density 2 gives the record's volume of 250. getVolume scales it
    // by one millionth, from cubic centimetres to cubic metres, which makes 0.00025.
    arm->setMass(500);
    EXPECT_EQ(arm->getMass(), 500.0f);
    EXPECT_EQ(arm->getMassFlag(), 1);
    EXPECT_EQ(arm->getPhysical()->getVolume(), 250.0f);
    EXPECT_FLOAT_EQ(arm->getVolume(), 0.00025f);
    EXPECT_EQ(figure->getModified(), 1);
    // Only the density had nothing to derive from: no surface and no mass yet.
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{
                  "ERROR: the density 2.00 couldn't be set; the segment bob.arm has no psurf \n"});
}

TEST_F(SegmentTest, MassWithoutASurfaceIsKeptAndReported)
{
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    MessageCapture messages;
    // No density was set, so no volume can be derived. The mass and its flag are stored all the
    // same and the error is reported.
    arm->setMass(500);
    EXPECT_EQ(arm->getMass(), 500.0f);
    EXPECT_EQ(arm->getMassFlag(), 1);
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{
                  "ERROR: the mass 500.00 could not be set; the segment bob.arm has no psurf \n"});

    // A density has to be above zero. Other values leave the default of 1 and its flag as they
    // were.
    for (float ignored : {0.0f, -2.0f}) {
        arm->setDensity(ignored);
        EXPECT_EQ(arm->getDensity(), 1.0f);
        EXPECT_EQ(arm->getDensityFlag(), 0);
    }
    // Asking for a new record when there is one gives back the existing one, so pointers to it
    // stay good.
    EXPECT_EQ(arm->newSegPhys(), arm->getPhysical());
    EXPECT_EQ(arm->updatePhysical(1), 0);
    // Filled with nines, as is the matrix below, so the zeros expected afterwards must have been
    // written by the calls.
    gVector c(9, 9, 9);
    arm->getCenterOfMass(c);
    EXPECT_TRUE(componentsNear(c.v, gVector().v, 3, 0));
    float inertia[3][3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    arm->getInertiaMatrix(inertia);
    for (auto& row : inertia)
        for (float v : row)
            EXPECT_EQ(v, 0.0f);
}

// ---- constraints aimed at a segment ----

TEST_F(SegmentTest, ConnectedConstraintsAreDeletedOrReleased)
{
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    tnSegmentImp* leg = new tnSegmentImp("leg", figure);
    tnSiteImp* tip = NewSite("tip", arm);
    tnSiteImp* foot = NewSite("foot", leg);

    // Aimed at a site of another segment, so it has to survive. The ones that follow reach arm by
    // site, node, face and relative transform.
    tnConstraint* unrelated = new tnConstraint("unrelated");
    unrelated->setGoalSite(foot);
    tnConstraint* bySite = new tnConstraint("bySite");
    bySite->setGoalSite(tip);
    tnConstraint* byNode = new tnConstraint("byNode");
    byNode->setGoalNode(arm, 3);
    tnConstraint* byFace = new tnConstraint("byFace");
    byFace->setGoalFace(arm, 1);
    tnConstraint* bySegment = new tnConstraint("bySegment");
    gMatrix identity;
    bySegment->setGoalRelativeSegment(arm, &identity);
    tnConstraint* behavior = new tnConstraint("behavior");
    behavior->setGoalSite(tip);
    behavior->setBehavior(1);

    // The count is four constraints deleted plus the behavior, which stays in the scene and is
    // only released.
    EXPECT_EQ(arm->removeConnectedConstraints(), 5);
    EXPECT_EQ(contents(env->getConstraints()), (std::vector<void*>{unrelated, behavior}));
    // The behavior's goal is now a fixed matrix and no longer refers to arm, so the second call
    // finds nothing to do.
    EXPECT_EQ(behavior->getGoalType(), tnValue::V_MATRIX);
    EXPECT_EQ(arm->removeConnectedConstraints(), 0);

    delete unrelated;
    delete behavior;
}

// ---- properties, condition subjects and the display node ----

TEST_F(SegmentTest, PropertiesFallBackOnTheFigure)
{
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    figure->setProperty("colour", tnValue(3.0f));
    arm->setProperty("length", tnValue(40.0f));
    tnValue value;
    // The segment's own properties are searched first, then those of its figure. A name found in
    // neither answers 0.
    EXPECT_EQ(arm->searchProperty("length", &value), 1);
    EXPECT_EQ(value.number, 40.0f);
    EXPECT_EQ(arm->searchProperty("colour", &value), 1);
    EXPECT_EQ(value.number, 3.0f);
    EXPECT_EQ(arm->searchProperty("weight", &value), 0);
    // The world segment has no figure to fall back on, so bob's colour is not found from there.
    EXPECT_EQ(env->getWorld()->searchProperty("colour", &value), 0);
}

TEST_F(SegmentTest, ConditionSubjectsAreStampedOnCreationAndDeletion)
{
    tnObject* number = tnKit::getConditionSubject(3);
    tnObject* created = tnKit::getConditionSubject(4);
    tnObject* deleted = tnKit::getConditionSubject(5);
    EXPECT_EQ(number, &tnSegmentImp::s_segmentNumObject);
    EXPECT_EQ(created, &tnSegmentImp::s_segmentCreateObject);
    EXPECT_EQ(deleted, &tnSegmentImp::s_segmentDeleteObject);

    // Each stamp is compared with its own earlier value. Making a segment moves the number and
    // creation subjects on, deleting one moves number and deletion.
    int n = number->getTimestamp(), c = created->getTimestamp(), d = deleted->getTimestamp();
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    EXPECT_GT(number->getTimestamp(), n);
    EXPECT_GT(created->getTimestamp(), c);
    EXPECT_EQ(deleted->getTimestamp(), d);

    n = number->getTimestamp();
    c = created->getTimestamp();
    delete arm;
    EXPECT_GT(number->getTimestamp(), n);
    EXPECT_EQ(created->getTimestamp(), c);
    EXPECT_GT(deleted->getTimestamp(), d);
}

// Counts ended CountedNode objects and is not reset between tests. A further test that ends such
// nodes should compare with the count it started from.
int s_nodesEnded = 0;

class CountedNode : public sgSegment {
public:
    explicit CountedNode(tnSegment* segment) : sgSegment(segment) {}
    ~CountedNode() override { s_nodesEnded++; }
};

// Installed for the life of one test.
class SegmentNodeFactory : public sgFactory {
public:
    // The constructor enters the object in the global sg::factory and the destructor sets that to
    // null, so the factory must outlive the creation of the segments it is to serve.
    SegmentNodeFactory() { sg::factory = this; }
    ~SegmentNodeFactory() { sg::factory = nullptr; }
    // Copying is forbidden because the end of a copy would clear the global pointer while the
    // first factory is still in use.
    SegmentNodeFactory(const SegmentNodeFactory&) = delete;
    SegmentNodeFactory& operator=(const SegmentNodeFactory&) = delete;

    sgSegment* sgMakeSegment(tnSegment* segment) override
    {
        made.push_back(segment);
        return new CountedNode(segment);
    }
    std::vector<tnSegment*> made;
};

TEST_F(SegmentTest, TheDisplayFactoryMakesTheNodeAndRenamingNamesIt)
{
    // Installed before the segment is made, since the node is asked for during construction.
    SegmentNodeFactory factory;
    tnSegmentImp* arm = new tnSegmentImp("arm", figure);
    ASSERT_EQ(factory.made, std::vector<tnSegment*>{arm});
    sgSegment* node = arm->getSG();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTR(), arm);
    ASSERT_NE(node->name(), nullptr);
    EXPECT_STREQ(node->name(), "bob.arm");

    arm->setName("leg");
    ASSERT_NE(node->name(), nullptr);
    EXPECT_STREQ(node->name(), "bob.leg");

    // Made before the factory was installed: no node.
    EXPECT_EQ(static_cast<tnSegmentImp*>(env->getWorld())->getSG(), nullptr);

    // Deleting the segment ends its node as well, so the node pointer must not be used after this.
    delete arm;
    EXPECT_EQ(s_nodesEnded, 1);
}

TEST(SegmentDisplayModes, TableNamesTheModes)
{
    const struct {
        const char* name;
        // "transparent" is a second name for mode 3, so a search by value that runs from the start
        // meets "transparent_shaded" first.
        int value;
    } expected[] = {{"wireframe", 1}, {"shaded", 2}, {"transparent_shaded", 3},
                    {"transparent_wireframe", 4}, {"transparent", 3}};
    int row = 0;
    for (const auto& e : expected) {
        EXPECT_STREQ(tnSegmentImp::display_mode[row].name, e.name);
        EXPECT_EQ(tnSegmentImp::display_mode[row].value, e.value);
        row++;
    }
    // A null name closes the table; code that walks it without knowing its length relies on this
    // last row.
    EXPECT_EQ(tnSegmentImp::display_mode[row].name, nullptr);
}

}  // namespace
