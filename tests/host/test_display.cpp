/*
 * Checks the display nodes (sg) that stand for scene objects on the host's side. The first tests
 * use nodes without a scene, for names, flags, the list of live nodes and the conversion to the
 * host's axes and scale. Then startUp() makes a scene and counting nodes show which ones
 * sg::Update reaches, by timestamp, invalid transform or override. The last tests build real
 * objects whose nodes come from a factory, which must be in place before startUp() because the
 * world gets its node there. Axis, scale, factory and node list are static state shared by the
 * whole process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "gMatrix.h"
#include "gVector.h"
#include "sg.h"
#include "sgFactory.h"
#include "support/MessageCapture.h"
#include "support/RecordingFactory.h"
#include "support/StartUp.h"
#include "tnCallback.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnGlyph.h"
#include "tnJointImp.h"
#include "tnMaterial.h"
#include "tnMatrix.h"
#include "tnMeshGeometry.h"
#include "tnSegmentImp.h"
#include "tnNode.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnSmoothSkin.h"
#include "tnType.h"

namespace {

// A host node over any object: counts its updates and answers a chosen result.
class TestNode : public sg {
public:
    // The result is what each update() answers. sg::Update returns the sum of these, so different
    // results show which nodes took part.
    explicit TestNode(tnObject* object, int result = 1) : object(object), result(result) {}
    // This is the link from node to object; the object's timestamp and flags decide whether the
    // node is due.
    tnObject* getTR() override { return object; }
    int update() override
    {
        ++updates;
        return result;
    }
    // Building only sets the flag, so no host is needed.
    int build() override { return built(1); }
    int unBuild() override { return built(0); }

    tnObject* object;
    int result;
    int updates = 0;
};

// A node that keeps sg's own update, build and unBuild.
class BareNode : public sg {
public:
    tnObject* getTR() override { return nullptr; }
};

// An object with node flags, its global transform current unless told otherwise.
class Shape : public tnNode {
public:
    // With a valid transform only a new timestamp makes the shape's node due; with valid false the
    // node is due from the start. The type is set only when given, to pass the shape off as a site
    // or glyph.
    explicit Shape(tnType* type = nullptr, bool valid = true)
    {
        if (type)
            setType(type);
        setNodeFlag(NF_VALID, valid);
    }
};

// A glyph class of the test's own.
tnType* glyphType()
{
    // The type is made once and lives as long as the process, so every test shares the same glyph
    // class.
    static tnType* glyph = new tnType(tnGlyph::getClassType(), "tnTestGlyph");
    return glyph;
}

// The data is the address of the test's own counter, which must live as long as the callback can
// fire.
int countCalls(void* data, tnCallback*)
{
    ++*static_cast<int*>(data);
    return 0;
}

// Takes a plain function pointer, so the lambdas given to it cannot capture locals. Expected texts
// are therefore compared outside. The flush brings text still held by stdio into the capture.
std::string captured(void (*run)())
{
    testing::internal::CaptureStdout();
    run();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> infoLines(const MessageCapture& capture)
{
    return capture.texts('I');
}

// ---------------------------------------------------------------------------------------------
// The node base.

TEST(DisplayNode, StartsEnabledUnbuiltAndUnnamed)
{
    MessageCapture capture;
    BareNode node;
    EXPECT_EQ(node.flags(), 1);
    EXPECT_EQ(node.built(), 0);
    EXPECT_EQ(node.name(), nullptr);
    sg::Debug();
    std::vector<std::string> lines = infoLines(capture);
    // The header, one node and the closing count: with exactly three lines, the middle one must be
    // this node. Its missing name is printed as "(null)", padded to 20 columns.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "\t              (null) \ttime=0 flag=1\n");
}

// These answers and warnings belong to the base class alone; the default factory's nodes answer 0
// in silence.
TEST(DisplayNode, BaseSlotsWarnAndAnswerZero)
{
    MessageCapture capture;
    BareNode node;
    EXPECT_EQ(node.update(), 0);
    EXPECT_EQ(node.build(), 0);
    EXPECT_EQ(node.unBuild(), 0);
    EXPECT_EQ(capture.warnings(), (std::vector<std::string>{
                                      "no update method!\n", "no build method!\n",
                                      "no un build method!\n"}));
}

TEST(DisplayNode, KeepsItsOwnCopyOfTheNameAndIgnoresNull)
{
    BareNode node;
    char text[] = "bob.arm";
    node.name(text);
    // Changing the caller's buffer shows that the node holds a copy and not the pointer.
    text[0] = 'X';
    EXPECT_STREQ(node.name(), "bob.arm");
    node.name(nullptr);
    EXPECT_STREQ(node.name(), "bob.arm");
    node.name("bob.leg");
    EXPECT_STREQ(node.name(), "bob.leg");
    // A name far longer than the others must come back whole.
    std::string longName(5000, 'n');
    node.name(longName.c_str());
    EXPECT_EQ(node.name(), longName);
}

TEST(DisplayNode, FlagsAndBuiltSetAndReturnTheNewValue)
{
    BareNode node;
    EXPECT_EQ(node.flags(0x6), 0x6);
    EXPECT_EQ(node.flags(), 0x6);
    EXPECT_EQ(node.built(1), 1);
    EXPECT_EQ(node.built(), 1);
}

TEST(DisplayNode, CopiesHaveTheirOwnNameAndRegistration)
{
    // The copy must register itself and own its name. Two items are listed while both nodes live
    // and one after the original leaves its block, where a shared name would have gone with it.
    MessageCapture capture;
    TestNode* copy = nullptr;
    {
        TestNode node(nullptr);
        node.name("bob");
        copy = new TestNode(node);
        node.name("other");
        EXPECT_STREQ(copy->name(), "bob");
        sg::Debug();
        EXPECT_EQ(infoLines(capture).back(), "sg::list 2 items\n");
    }
    EXPECT_STREQ(copy->name(), "bob");
    capture.clear();
    sg::Debug();
    EXPECT_EQ(infoLines(capture).back(), "sg::list 1 items\n");

    TestNode target(nullptr);
    target.name("old");
    target = *copy;
    // Deleted before the check, so the assigned name must be target's own.
    delete copy;
    EXPECT_STREQ(target.name(), "bob");
}

TEST(DisplayNode, DebugListsTheLiveNodesInAddressOrder)
{
    MessageCapture capture;
    std::vector<TestNode*> made;
    for (const char* name : {"c", "a", "b"}) {
        made.push_back(new TestNode(nullptr));
        made.back()->name(name);
    }
    // Done while index 2 is still "b"; after the erase below, "c" and "b" remain.
    made[2]->flags(0x5);
    delete made[1];
    made.erase(made.begin() + 1);
    sg::Debug();

    // The heap gives no promise about address order, so the expected order is worked out from the
    // real addresses.
    std::vector<TestNode*> sorted = made;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected{"sg::list :\n"};
    for (TestNode* node : sorted) {
        char line[100];
        // The same layout as the list itself: the name right-aligned in 20 columns and the flags
        // in hexadecimal.
        snprintf(line, sizeof line, "\t%20s \ttime=0 flag=%x\n", node->name(), node->flags());
        expected.push_back(line);
    }
    expected.push_back("sg::list 2 items\n");
    EXPECT_EQ(infoLines(capture), expected);
    for (TestNode* node : made)
        delete node;
}

TEST(DisplayNode, DestructorTracesUnderTheUpdateSwitch)
{
    // Without this switch the destructor says nothing.
    setdebugname("update");
    std::string out = captured([] {
        BareNode* node = new BareNode;
        node->name("bob.arm");
        delete node;
    });
    EXPECT_EQ(out, "~sg: deleting bob.arm\n");
}

// ---------------------------------------------------------------------------------------------
// Host axes and scale.

struct AxisCase {
    sg::Axes axis;
    gVector from;  // what from() makes of (1, 2, 3)
};

// The rows for PY and PZ show how to read the table: PY leaves (1, 2, 3) alone, being the
// library's own setting, and PZ gives (1, -3, 2), where x stays, the new y is -z and the new z is
// y.
const AxisCase axisCases[] = {
    {sg::AXIS_PX, gVector(2, -1, 3)}, {sg::AXIS_NX, gVector(-2, 1, 3)},
    {sg::AXIS_PY, gVector(1, 2, 3)},  {sg::AXIS_NY, gVector(1, -2, -3)},
    {sg::AXIS_PZ, gVector(1, -3, 2)}, {sg::AXIS_NZ, gVector(1, 3, -2)},
};

// The default tolerance of 0 asks for exact equality. That holds for axis changes, which only swap
// components and flip signs; results of scaling need a margin.
void expectVector(const gVector& actual, const gVector& expected, float tolerance = 0)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST(HostAxes, DefaultsAreTheLibrarysOwn)
{
    EXPECT_EQ(sg::getUpVector(), sg::AXIS_PY);
    EXPECT_EQ(sg::getScaleFactor(), 1.0f);
    EXPECT_EQ(sg::setUpVector(sg::AXIS_NZ), 1);
    EXPECT_EQ(sg::_hostAxis, sg::AXIS_NZ);
    EXPECT_EQ(sg::setScaleFactor(-2.5f), 1);
    EXPECT_EQ(sg::_hostScale, -2.5f);
}

TEST(HostAxes, FromMapsEachAxisSettingAndToUndoesIt)
{
    for (const AxisCase& c : axisCases) {
        sg::setUpVector(c.axis);
        gVector v(1, 2, 3);
        sg::from(v, sg::CONVERT_AXES);
        SCOPED_TRACE(c.axis);
        expectVector(v, c.from);
        sg::to(v, sg::CONVERT_AXES);
        expectVector(v, gVector(1, 2, 3));
    }
}

// The same mapping as the table's PZ row, shown on unit vectors: y (0, 1, 0) becomes (0, 0, 1),
// and z (0, 0, 1) becomes (0, -1, 0).
TEST(HostAxes, ZUpTakesYToZAndZToMinusY)
{
    sg::setUpVector(sg::AXIS_PZ);
    gVector up(0, 1, 0), forward(0, 0, 1);
    sg::from(up, sg::CONVERT_AXES);
    sg::from(forward, sg::CONVERT_AXES);
    expectVector(up, gVector(0, 0, 1));
    expectVector(forward, gVector(0, -1, 0));
}

TEST(HostAxes, UnknownAxisValueAndNoFlagsLeaveValuesAlone)
{
    gVector v(1, 2, 3);
    // None of these is one of the six settings. Both ways in are tried, through the setter and by
    // writing the static member.
    for (int axis : {6, 7, -1}) {
        SCOPED_TRACE(axis);
        // The setter refuses the value; one set directly converts nothing.
        EXPECT_EQ(sg::setUpVector(static_cast<sg::Axes>(axis)), 0);
        sg::_hostAxis = static_cast<sg::Axes>(axis);
        sg::from(v, sg::CONVERT_AXES);
        expectVector(v, gVector(1, 2, 3));
    }
    sg::setUpVector(sg::AXIS_PX);
    sg::setScaleFactor(4);
    // The axis and the scale are both set to something that would show, so only the empty flags
    // can keep the vector unchanged.
    sg::from(v, 0);
    sg::to(v, 0);
    expectVector(v, gVector(1, 2, 3));
}

TEST(HostAxes, ScaleComesAfterTheAxes)
{
    sg::setUpVector(sg::AXIS_PX);
    sg::setScaleFactor(10);
    gVector v(1, 2, 3);
    sg::from(v, sg::CONVERT_AXES | sg::CONVERT_SCALE);
    // The axes turn (1, 2, 3) into (2, -1, 3), and the scale of 10 then gives (20, -10, 30).
    // Undoing only the scale brings back (2, -1, 3), still in the host's axes.
    expectVector(v, gVector(20, -10, 30));
    sg::to(v, sg::CONVERT_SCALE);
    expectVector(v, gVector(2, -1, 3), 1e-6f);
}

TEST(HostAxes, MatricesConvertAllFourRowsAndKeepTheLastColumn)
{
    sg::setUpVector(sg::AXIS_PZ);
    sg::setScaleFactor(2);
    gMatrix m;
    // The cells get the values 1 to 16, all different, so a mixed-up row or column shows. Row 1,
    // for example, holds 5, 6, 7, 8 and must become 10, -14, 12, 8.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = 1 + r * 4 + c;
    gMatrix original = m;
    sg::from(m, sg::CONVERT_AXES | sg::CONVERT_SCALE);
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const float* o = original.m[r];
        expectVector(gVector(m.m[r][0], m.m[r][1], m.m[r][2]),
                     gVector(2 * o[0], -2 * o[2], 2 * o[1]));
        EXPECT_EQ(m.m[r][3], o[3]);
    }
}

TEST(HostAxes, FromThenToRestoresEveryValue)
{
    // A negative scale and one far below 1 are included. Flag sets 1, 2 and 3 stand for two bits,
    // singly and together, and every set runs with each axis and scale.
    const float scales[] = {1.0f, 0.01f, 2.54f, -3.0f};
    const int flagSets[] = {1, 2, 3};
    gMatrix m;
    m.setRotation(gVector(0.3f, -1.1f, 2.0f));
    m.setTranslation(gVector(12.5f, -4.0f, 7.25f));
    for (const AxisCase& c : axisCases)
        for (float scale : scales)
            for (int flags : flagSets) {
                SCOPED_TRACE(testing::Message() << "axis " << c.axis << " scale " << scale
                                                << " flags " << flags);
                sg::setUpVector(c.axis);
                sg::setScaleFactor(scale);
                gVector v(-3.5f, 8.0f, 0.125f);
                sg::from(v, flags);
                sg::to(v, flags);
                // Multiplying and dividing by values such as 2.54 rounds in float, so the round
                // trip is held to 1e-4 and not to equality.
                expectVector(v, gVector(-3.5f, 8.0f, 0.125f), 1e-4f);
                gMatrix n = m;
                sg::from(n, flags);
                sg::to(n, flags);
                for (int r = 0; r < 4; ++r)
                    for (int k = 0; k < 4; ++k)
                        EXPECT_NEAR(n.m[r][k], m.m[r][k], 1e-4f);
            }
}

// The usual right-handed product: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1).
gVector cross(const gVector& a, const gVector& b)
{
    return gVector(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}

// Every axis setting is a proper rotation: lengths and handedness survive, so a frame converted
// row by row stays a right-handed frame. A sign slip in one table row would still round-trip but
// would mirror the host's scene.
TEST(HostAxes, EveryAxisSettingIsARotation)
{
    std::mt19937 random(36);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    for (const AxisCase& c : axisCases) {
        SCOPED_TRACE(c.axis);
        sg::setUpVector(c.axis);
        for (int i = 0; i < 20; ++i) {
            gVector a(value(random), value(random), value(random));
            gVector b(value(random), value(random), value(random));
            // Taken before a and b are converted. For a rotation, converting the product equals
            // taking the product of the converted vectors; a mirroring would flip its sign.
            gVector axb = cross(a, b);
            sg::from(a, sg::CONVERT_AXES);
            sg::from(b, sg::CONVERT_AXES);
            sg::from(axb, sg::CONVERT_AXES);
            // A component of the product can reach 2 * 50 * 50 = 5000, where float rounding is
            // much coarser than near 1. The tolerance therefore grows with the size of the
            // product.
            expectVector(cross(a, b), axb, 1e-3f * (1 + std::fabs(axb[0]) + std::fabs(axb[1]) +
                                                    std::fabs(axb[2])));
        }
    }
}

// Undoing a scale means dividing by it, so a factor of 0 has to be passed over or the components
// would become infinite.
TEST(HostAxes, ToWithAZeroScaleLeavesLengthsAlone)
{
    sg::setScaleFactor(0);
    gVector v(1, 2, 3);
    sg::to(v, sg::CONVERT_SCALE);
    expectVector(v, gVector(1, 2, 3));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(v[i]));
}

// ---------------------------------------------------------------------------------------------
// sg::Update and sg::RebuildDB without scene objects.

TEST(DisplayUpdate, NothingHappensWithoutAScene)
{
    // The test has meaning only while the process has no scene, so it stops if one is already
    // there.
    ASSERT_EQ(env, nullptr);
    tnObject object;
    TestNode node(&object);
    int fired = 0;
    // Both callback lists are bound, to show that a call given up early does not announce itself
    // either.
    tnSim::bindCallback("sg::Update", "count", countCalls, &fired);
    tnSim::bindCallback("post_sg_rebuild", "count", countCalls, &fired);
    setdebugname("update");
    std::string out = captured([] {
        EXPECT_EQ(sg::Update(1), 0);
        sg::RebuildDB();
    });
    EXPECT_EQ(node.updates, 0);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(out, "sg::Update(): aborting a rebuild as env not defined\n"
                   "op::Rebuild(): aborting a rebuild as env not defined\n");
}

TEST(DisplayUpdate, NothingHappensWhileTheParserReads)
{
    startUp();
    tnObject object;
    TestNode node(&object);
    int fired = 0;
    tnSim::bindCallback("sg::Update", "count", countCalls, &fired);
    tnSim::bindCallback("post_sg_rebuild", "count", countCalls, &fired);
    // Stands for a scene file being read, when objects may be half made. The node is new and the
    // call is overridden, yet it must not be updated.
    env->inParser = 1;
    setdebugname("update");
    std::string out = captured([] {
        EXPECT_EQ(sg::Update(7), 0);
        sg::RebuildDB();
    });
    EXPECT_EQ(node.updates, 0);
    EXPECT_EQ(fired, 0);
    // The refused rebuild must not mark the tree as clean, or a later one could be taken as done.
    EXPECT_EQ(env->isCleanTree(), 0);
    EXPECT_EQ(out, "sg::Update(7): aborting a rebuild as Tamsel parser active!\n"
                   "op::Rebuild(): aborting a rebuild as Tamsel parser active!\n");
}

TEST(DisplayUpdate, UpdatesOnlyWhatChangedUnlessOverridden)
{
    startUp();
    tnObject plain;
    Shape shape;
    // Results 2 and 3 make the sums readable: 3 means only b was updated, and 5 means both were.
    TestNode a(&plain, 2), b(&shape, 3);
    // New nodes are due at their first update. This round brings them up to date, and the counters
    // are then set back so that only later causes count.
    sg::Update(1);
    a.updates = b.updates = 0;

    EXPECT_EQ(sg::Update(0), 0);
    EXPECT_EQ(sg::Update(0), 0);
    EXPECT_EQ(a.updates + b.updates, 0);

    shape.setTimestamp();
    EXPECT_EQ(sg::Update(0), 3);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(sg::Update(0), 0);

    // The override reaches a as well, although its object never changed. It is b's second update,
    // after the one that followed its new timestamp.
    EXPECT_EQ(sg::Update(1), 5);
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 2);
}

// An invalid transform makes a node due without a new timestamp, except for an object of the site
// type. A site still follows its timestamp, as the last step shows.
TEST(DisplayUpdate, AnInvalidTransformUpdatesEveryNodeButASites)
{
    startUp();
    Shape segmentLike(nullptr, false);
    Shape siteLike(tnSiteImp::getClassType(), false);
    TestNode segmentNode(&segmentLike), siteNode(&siteLike);
    sg::Update(1);
    segmentNode.updates = siteNode.updates = 0;

    EXPECT_EQ(sg::Update(0), 1);
    EXPECT_EQ(segmentNode.updates, 1);
    EXPECT_EQ(siteNode.updates, 0);

    siteLike.setTimestamp();
    sg::Update(0);
    EXPECT_EQ(siteNode.updates, 1);
}

// For a glyph only its own state counts, a new timestamp or an invalid transform. The first
// override is there to settle both nodes before the counters are cleared.
TEST(DisplayUpdate, GlyphNodesIgnoreTheOverride)
{
    startUp();
    Shape glyph(glyphType());
    Shape other;
    TestNode glyphNode(&glyph), otherNode(&other);
    sg::Update(1);
    glyphNode.updates = otherNode.updates = 0;

    sg::Update(1);
    EXPECT_EQ(glyphNode.updates, 0);
    EXPECT_EQ(otherNode.updates, 1);

    glyph.setTimestamp();
    sg::Update(1);
    EXPECT_EQ(glyphNode.updates, 1);
    // The timestamp is already taken, so the cleared flag alone must bring about this second
    // update.
    glyph.setNodeFlag(tnNode::NF_VALID, 0);
    sg::Update(0);
    EXPECT_EQ(glyphNode.updates, 2);
}

TEST(DisplayUpdate, DisabledNodesAreCountedButNeverUpdated)
{
    startUp();
    tnObject object;
    TestNode on(&object), off(&object), empty(nullptr);
    // A node starts with flags 1, and 0x6 leaves out that bit, which switches updating off. The
    // node without an object is not updated either, yet all three are in the count of 3.
    off.flags(0x6);
    setdebugname("update");
    std::string out = captured([] { sg::Update(1); });
    EXPECT_EQ(on.updates, 1);
    EXPECT_EQ(off.updates, 0);
    char expected[120];
    snprintf(expected, sizeof expected,
             "sg::Update: updated   1 (  1) out of   3 sg's [override=1, timestamp=%d]\n",
             tnGlobal::getTimestamp());
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

TEST(DisplayUpdate, TracesEachUpdatedNode)
{
    startUp();
    tnObject object;
    // The glyph is made invalid so that it is due for certain. Its node answers 0, which must not
    // keep its trace line away.
    Shape glyph(glyphType(), false);
    TestNode plain(&object), glyphNode(&glyph, 0);
    plain.name("bob.arm");
    glyphNode.name("cone");
    setdebugname("update");
    std::string out = captured([] { sg::Update(1); });
    EXPECT_NE(out.find("   sg::update bob.arm\n"), std::string::npos) << out;
    EXPECT_NE(out.find("   sg::update cone (glyph)\n"), std::string::npos) << out;
}

// A node whose update stamps its own object is up to date afterwards.
class StampingNode : public TestNode {
public:
    using TestNode::TestNode;
    int update() override
    {
        // The object becomes newer during the update itself. If sg::Update had noted the timestamp
        // beforehand, the node would be due again in the next call and so without end.
        object->setTimestamp();
        return TestNode::update();
    }
};

TEST(DisplayUpdate, TakesTheObjectsTimestampAfterTheUpdate)
{
    startUp();
    tnObject object;
    StampingNode node(&object);
    sg::Update(1);
    EXPECT_EQ(node.updates, 1);
    EXPECT_EQ(sg::Update(0), 0);
    EXPECT_EQ(node.updates, 1);
}

// Deletes its partner during its own update.
class DeletingNode : public TestNode {
public:
    // Every live node is kept in a static set, so the test can ask which one survived without
    // touching a deleted one.
    explicit DeletingNode(tnObject* object) : TestNode(object) { alive().insert(this); }
    ~DeletingNode() override
    {
        alive().erase(this);
        // The partner's pointer back is cleared, so the survivor neither follows it nor deletes
        // the node twice.
        if (partner)
            partner->partner = nullptr;
    }
    int update() override
    {
        // The partner's destructor sets this node's pointer to null. Deleting null does nothing,
        // so a further update would do no harm.
        delete partner;
        return TestNode::update();
    }
    static std::set<DeletingNode*>& alive()
    {
        static std::set<DeletingNode*> nodes;
        return nodes;
    }
    DeletingNode* partner = nullptr;
};

TEST(DisplayUpdate, SurvivesNodesDeletedDuringTheWalk)
{
    startUp();
    tnObject object;
    DeletingNode* a = new DeletingNode(&object);
    DeletingNode* b = new DeletingNode(&object);
    a->partner = b;
    b->partner = a;
    // Whichever node comes first deletes the other. The walk must then not visit the deleted one,
    // so the sum is 1 in either address order.
    EXPECT_EQ(sg::Update(1), 1);
    ASSERT_EQ(DeletingNode::alive().size(), 1u);
    DeletingNode* survivor = *DeletingNode::alive().begin();
    EXPECT_EQ(survivor->partner, nullptr);
    EXPECT_EQ(survivor->updates, 1);
    delete survivor;
}

// Room for display nodes at known addresses, in ascending order.
struct NodeRoom {
    // Elements of a vector lie side by side, so a higher index means a higher address. The
    // alignment fits any ordinary type.
    alignas(std::max_align_t) unsigned char bytes[256];
};

// Records each update in order; one that was given a place makes a new node there while it
// updates.
class MakingNode : public TestNode {
public:
    MakingNode(tnObject* object, void* place) : TestNode(object), place(place) {}
    int update() override
    {
        // Noted before the new node is made, so the list follows the order in which the walk
        // arrives.
        visits().push_back(this);
        // Placement new puts the node at the chosen address. It gets no place of its own, so it
        // makes no further nodes.
        if (place)
            made().push_back(new (place) MakingNode(object, nullptr));
        return TestNode::update();
    }
    static std::vector<const sg*>& visits()
    {
        static std::vector<const sg*> order;
        return order;
    }
    static std::vector<MakingNode*>& made()
    {
        static std::vector<MakingNode*> nodes;
        return nodes;
    }
    void* place;
};

// The walk goes up by address: a node made during it is updated in the same walk exactly when it
// lies above the node whose update made it.
TEST(DisplayUpdate, WalksUpByAddressTakingNodesMadeAboveTheCurrentOne)
{
    static_assert(sizeof(MakingNode) <= sizeof(NodeRoom), "a node fits its room");
    startUp();
    tnObject object;
    constexpr int ROOMS = 120;
    std::vector<NodeRoom> rooms(ROOMS);
    std::mt19937 random(7);
    // The first nodes in the odd rooms; some are given an even room, above or below, to make in.
    std::vector<int> free;
    // The 60 even rooms stay empty at first and the 60 odd ones take the first nodes, so there is
    // a free room for every node that wants one. Shuffling spreads the rooms above and below their
    // makers.
    for (int i = 0; i < ROOMS; i += 2)
        free.push_back(i);
    std::shuffle(free.begin(), free.end(), random);
    std::vector<MakingNode*> first;
    std::set<const sg*, std::less<const sg*>> expected;
    int above = 0;
    for (int i = 1; i < ROOMS; i += 2) {
        void* place = nullptr;
        if (random() % 2 == 0 && !free.empty()) {
            place = &rooms[static_cast<size_t>(free.back())];
            // A maker in room 5 with room 8 to fill has its new node visited later in the same
            // walk. With room 2 the walk has already passed, so the node is not expected.
            if (free.back() > i) {
                // The address is used before a node exists there. The comparison relies on the sg
                // part starting at the node's own address.
                expected.insert(static_cast<const sg*>(place));
                ++above;
            }
            free.pop_back();
        }
        first.push_back(new (&rooms[static_cast<size_t>(i)]) MakingNode(&object, place));
        expected.insert(first.back());
    }
    // The draw could in principle leave no node above its maker, and the test would then prove
    // nothing about that case.
    ASSERT_GT(above, 0);
    sg::Update(1);

    const std::vector<const sg*>& visits = MakingNode::visits();
    // Three checks: the visits rise by address, none is repeated, and they match the expected set,
    // which is sorted the same way.
    EXPECT_TRUE(std::is_sorted(visits.begin(), visits.end(), std::less<const sg*>()));
    EXPECT_EQ(std::adjacent_find(visits.begin(), visits.end()), visits.end());
    EXPECT_EQ(std::vector<const sg*>(expected.begin(), expected.end()), visits);
    // More nodes were made than lie above their makers, so some were made below, and the case of
    // nodes left out really occurred.
    EXPECT_GT(MakingNode::made().size(), static_cast<size_t>(above));
    // The rooms are raw bytes and run no destructors for what was built in them. Each node must be
    // destroyed by hand while the rooms still exist, or the static node list would keep dead
    // addresses.
    for (MakingNode* node : MakingNode::made())
        node->~MakingNode();
    for (MakingNode* node : first)
        node->~MakingNode();
}

// The callbacks run even when no node is due and without the override.
TEST(DisplayUpdate, FiresItsCallbackListEveryTime)
{
    startUp();
    int fired = 0;
    tnSim::bindCallback("sg::Update", "count", countCalls, &fired);
    sg::Update(0);
    sg::Update(1);
    EXPECT_EQ(fired, 2);
}

TEST(UpdateHost, RunsTheBridgeByType)
{
    startUp();
    int updates = 0, rebuilds = 0;
    tnSim::bindCallback("sg::Update", "count", countCalls, &updates);
    tnSim::bindCallback("post_sg_rebuild", "count", countCalls, &rebuilds);
    tnObject object;
    // Makes sure that the object has a timestamp the new node has not seen yet, so that the first
    // call updates it without an override.
    object.setTimestamp();
    TestNode node(&object);
    // Type 0 is a plain update, 1 an overridden one, and 3 a rebuild as well. Because a rebuild
    // ends with an overridden update of its own, type 3 fires the update callbacks twice but
    // updates the node once. Types 2 and -1 run nothing and still answer 1.
    struct Case {
        int type, updates, rebuilds, nodeUpdates;
    };
    // The node is new at the first call; later calls update it only when overridden.
    const Case cases[] = {{0, 1, 0, 1}, {0, 1, 0, 0}, {1, 1, 0, 1}, {2, 0, 0, 0},
                          {3, 2, 1, 1}, {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        updates = rebuilds = node.updates = 0;
        EXPECT_EQ(tnSim::updateHost(static_cast<tnSim::updateHostTypes>(c.type)), 1);
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(rebuilds, c.rebuilds);
        EXPECT_EQ(node.updates, c.nodeUpdates);
    }
}

// ---------------------------------------------------------------------------------------------
// Scene objects and their nodes.

// A figure "bob" of two segments, arm and hand, each with sites "in" and "out", joined by the
// joint "wrist" from arm.out to hand.in; rooted at arm.in.
struct Bob {
    tnFigureImp* figure;
    tnSegmentImp* arm;
    tnSegmentImp* hand;
    tnSiteImp* armIn;
    tnSiteImp* armOut;
    tnSiteImp* handIn;
    tnJointImp* wrist;

    // The sites need their segments and the joint needs both its sites, which fixes the order.
    // There is no destructor, so the figure outlives this struct until it is destroyed by name of
    // its pointer.
    Bob()
    {
        figure = new tnFigureImp("bob");
        arm = new tnSegmentImp("arm", figure);
        hand = new tnSegmentImp("hand", figure);
        armIn = new tnSiteImp("in", arm);
        armOut = new tnSiteImp("out", arm);
        handIn = new tnSiteImp("in", hand);
        gMatrix offset;
        // Puts arm.out 10 units along x from the arm, so the hand hangs away from the root.
        transtomatrix(offset.m, 10.0f, 0.0f, 0.0f);
        armOut->setLocation(&offset);
        wrist = tnJointImp::create("wrist", figure);
        wrist->assignConnectivity(armOut, handIn);
        gVector z(0, 0, 1);
        // A single rotation about z, which is why one float is enough when a test sets the wrist's
        // angles.
        wrist->appendDOF(tnJoint::rotational, z);
        figure->setRootSite(armIn);
        figure->setBeingRead(0);
    }
};

// The node that the recording factory made for the object (before any clear()).
sg* nodeOf(tnObject* object)
{
    // The first match wins, and null means that no node was made. The events hold const pointers,
    // hence the cast for callers that compare with getSG().
    for (const RecordedEvent& e : RecordingFactory::events())
        if (e.what == "make" && e.object == object)
            return const_cast<sg*>(e.node);
    return nullptr;
}

TEST(DefaultFactory, GivesEveryObjectANodeThatShowsIt)
{
    // Set before startUp(), so that the world's segment, made during the start, gets a node too.
    sg::factory = new sgFactory;
    startUp();
    Bob bob;
    MessageCapture capture;

    ASSERT_NE(bob.figure->getSG(), nullptr);
    EXPECT_EQ(bob.figure->getSG()->getTR(), bob.figure);
    EXPECT_STREQ(bob.figure->getSG()->name(), "bob");
    struct Expect {
        sg* node;
        tnObject* object;
        const char* name;
    };
    const Expect expected[] = {
        {bob.arm->getSG(), bob.arm, "bob.arm"},
        {bob.hand->getSG(), bob.hand, "bob.hand"},
        {bob.armOut->getSG(), bob.armOut, "bob.arm.out"},
        {bob.handIn->getSG(), bob.handIn, "bob.hand.in"},
        {bob.wrist->getSG(), bob.wrist, "bob.wrist"},
        {env->getWorld()->getSG(), env->getWorld(), "world"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(e.node, nullptr);
        EXPECT_EQ(e.node->getTR(), e.object);
        EXPECT_STREQ(e.node->name(), e.name);
        EXPECT_EQ(e.node->built(), 0);
    }

    // Every node is reached by the override, but the default ones each answer 0, so the sum is 0
    // as well.
    EXPECT_EQ(sg::Update(1), 0);
    sg::RebuildDB();
    EXPECT_EQ(bob.arm->getSG()->build(), 0);
    EXPECT_EQ(bob.arm->getSG()->unBuild(), 0);
    EXPECT_TRUE(capture.warnings().empty());
    EXPECT_TRUE(capture.errors().empty());
}

TEST(DefaultFactory, MakesPlainNodesThatDoNothing)
{
    sgFactory factory;
    MessageCapture capture;
    // Glyphs are the one kind for which the default factory makes no node.
    EXPECT_EQ(factory.sgMakeGlyph(nullptr), nullptr);
    sgSegment* segment = factory.sgMakeSegment(nullptr);
    sgMaterial* material = factory.sgMakeMaterial(nullptr);
    sgMesh* mesh = factory.sgMakeMesh(nullptr);
    sgLandmark* landmark = factory.sgMakeLandmark(nullptr);
    sg* nodes[] = {segment, material, mesh, landmark, factory.sgMakeSite(nullptr),
                   factory.sgMakeFigure(nullptr), factory.sgMakeJoint(nullptr)};
    for (sg* node : nodes) {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->update() + node->build() + node->unBuild(), 0);
        EXPECT_EQ(node->name(), nullptr);
        EXPECT_EQ(node->built(), 0);
    }
    EXPECT_EQ(segment->setMaterial(nullptr) + segment->updateGeometry(sgSegment::GEOMETRY_ALL) +
                  segment->scale() + material->updateColors() + material->updateTextures() +
                  mesh->updateDisplay() + mesh->setMaterial(nullptr),
              0);
    // These nodes replace the base slots that warn, so not a single message may appear.
    EXPECT_TRUE(capture.all().empty());
    for (sg* node : nodes)
        delete node;
}

TEST(DefaultFactory, SegmentAndMeshNodesTraceTheirDeletion)
{
    sgFactory factory;
    sgSegment* segment = factory.sgMakeSegment(nullptr);
    segment->name("bob.arm");
    sgMesh* mesh = factory.sgMakeMesh(nullptr);
    mesh->name("skin");
    setdebugname("update");
    testing::internal::CaptureStdout();
    delete segment;
    delete mesh;
    fflush(stdout);
    // A derived destructor runs before that of its base, so each node leaves two lines. The name
    // must still be there for the second.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\t~sgSegment: deleting  [bob.arm]\n~sg: deleting bob.arm\n"
              "\t~sgMesh: deleting  [skin]\n~sg: deleting skin\n");
}

TEST(RecordingDisplay, SeesNodesMadeAndNamedWithTheirObjects)
{
    // Constructing the recording factory is enough to put it in use; the objects made afterwards
    // get their nodes from it.
    RecordingFactory factory;
    startUp();
    Bob bob;
    EXPECT_EQ(nodeOf(bob.figure), bob.figure->getSG());
    EXPECT_EQ(nodeOf(bob.arm), bob.arm->getSG());
    EXPECT_EQ(nodeOf(bob.armIn), bob.armIn->getSG());
    EXPECT_EQ(nodeOf(bob.wrist), bob.wrist->getSG());
    EXPECT_EQ(RecordingFactory::names("make", "segment"),
              (std::vector<std::string>{"world", "bob.arm", "bob.hand"}));
    // Bob's three sites and the world's site "base".
    EXPECT_EQ(RecordingFactory::count("make", "site"), 4);

    // Renaming the figure must reach the nodes of its parts, whose names begin with the figure's
    // name.
    bob.figure->setName("ann");
    EXPECT_STREQ(bob.figure->getSG()->name(), "ann");
    EXPECT_STREQ(bob.arm->getSG()->name(), "ann.arm");
}

TEST(RecordingDisplay, RebuildBuildsFiguresSegmentsAndJointsButNotTheWorldOrSites)
{
    RecordingFactory factory;
    startUp();
    Bob bob;
    int rebuilt = 0;
    tnSim::bindCallback("post_sg_rebuild", "count", countCalls, &rebuilt);
    // Drops the events of the start and of Bob's making, so that "no make" below speaks of the
    // rebuild alone.
    factory.clear();

    sg::RebuildDB();
    EXPECT_EQ(env->isCleanTree(), 1);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(RecordingFactory::count("make"), 0);
    EXPECT_EQ(RecordingFactory::names("build", "figure"), std::vector<std::string>{"bob"});
    EXPECT_EQ(RecordingFactory::count("build", "segment", "bob.arm"), 1);
    EXPECT_EQ(RecordingFactory::count("build", "segment", "bob.hand"), 1);
    EXPECT_EQ(RecordingFactory::count("build", "segment", "world"), 0);
    EXPECT_EQ(RecordingFactory::count("build", "joint", "bob.wrist"), 1);
    EXPECT_EQ(RecordingFactory::count("build", "site"), 0);
    EXPECT_EQ(env->getWorld()->getSG()->built(), 0);

    // The closing sg::Update(1) reaches every node, built or not, after the last build.
    for (sg* node : std::vector<sg*>{bob.figure->getSG(), bob.arm->getSG(), bob.armIn->getSG(),
                                     bob.wrist->getSG(), env->getWorld()->getSG()})
        EXPECT_EQ(RecordingFactory::countFor("update", node), 1);
    const std::vector<RecordedEvent>& events = RecordingFactory::events();
    EXPECT_EQ(events.back().what, "update");
    auto firstUpdate = std::find_if(events.begin(), events.end(),
                                    [](const RecordedEvent& e) { return e.what == "update"; });
    // From the first update onwards no build may follow, which proves that all building is
    // finished before the updates begin.
    EXPECT_EQ(std::count_if(firstUpdate, events.end(),
                            [](const RecordedEvent& e) { return e.what == "build"; }),
              0);

    factory.clear();
    // Every node is already built, so a second rebuild has nothing to build.
    sg::RebuildDB();
    EXPECT_EQ(RecordingFactory::count("build"), 0);
}

TEST(RecordingDisplay, RebuildTracesTheWorldItSkips)
{
    RecordingFactory factory;
    startUp();
    Bob bob;
    setdebugname("update");
    std::string out = captured([] { sg::RebuildDB(); });
    EXPECT_NE(out.find("builder: ignoring world!\n"), std::string::npos) << out;
}

TEST(RecordingDisplay, UpdateFollowsTheObjectsChanges)
{
    RecordingFactory factory;
    startUp();
    Bob bob;
    sg::RebuildDB();
    // As a host's update would: reading the global transforms makes them valid again.
    gMatrix global;
    bob.arm->getGlobal(&global);
    bob.hand->getGlobal(&global);
    sg::Update(0);
    // The update before this settles all nodes, so the quiet one after it must touch no segment,
    // site or joint. Figure nodes are not checked here.
    factory.clear();
    sg::Update(0);
    for (const char* kind : {"segment", "site", "joint"})
        EXPECT_EQ(RecordingFactory::count("update", kind), 0) << kind;

    // Turning the wrist moves only what hangs below it. The figure is rooted at the arm, so the
    // hand's node and the joint's are due and the arm's is not.
    float angle = 0.5f;
    bob.wrist->setAngles(&angle, 0);
    sg::Update(0);
    EXPECT_EQ(RecordingFactory::count("update", "segment", "bob.arm"), 0);
    EXPECT_EQ(RecordingFactory::count("update", "segment", "bob.hand"), 1);
    EXPECT_EQ(RecordingFactory::count("update", "joint", "bob.wrist"), 1);
}

TEST(RecordingDisplay, DestroyingAFigureUnbuildsAndDeletesItsNodes)
{
    RecordingFactory factory;
    startUp();
    Bob bob;
    sg::RebuildDB();
    factory.clear();
    tnFigureImp::destroy(bob.figure);

    for (const char* kind : {"segment", "joint", "figure"})
        EXPECT_GE(RecordingFactory::count("unBuild", kind), 1) << kind;
    EXPECT_EQ(RecordingFactory::count("unBuild", "site"), 0);
    EXPECT_EQ(RecordingFactory::count("delete", "figure", "bob"), 1);
    EXPECT_EQ(RecordingFactory::count("delete", "segment"), 2);
    // Only Bob's three sites go; the world's own stays.
    EXPECT_EQ(RecordingFactory::count("delete", "site"), 3);
    EXPECT_EQ(RecordingFactory::count("delete", "joint", "bob.wrist"), 1);

    MessageCapture capture;
    sg::Debug();
    // Only the world segment and its site "base" are left.
    EXPECT_EQ(capture.texts('I').back(), "sg::list 2 items\n");
}

TEST(RecordingDisplay, ObjectsWithoutANodeAreLeftAlone)
{
    RecordingFactory factory;
    // Refused before startUp(), so the factory answers no node for the world either. Every step
    // after that must cope with objects whose getSG() is null.
    factory.refused = {"figure", "segment", "site", "joint"};
    startUp();
    Bob bob;
    EXPECT_EQ(bob.figure->getSG(), nullptr);
    EXPECT_EQ(bob.arm->getSG(), nullptr);
    sg::RebuildDB();
    EXPECT_EQ(sg::Update(1), 0);
    bob.figure->setName("ann");
    tnFigureImp::destroy(bob.figure);
    // No event of any kind: nothing was made, built, updated or deleted.
    EXPECT_TRUE(RecordingFactory::events().empty());
}

TEST(RecordingDisplay, RebuildMakesTheNodesAHostRefusedBefore)
{
    RecordingFactory factory;
    factory.refused = {"figure", "segment", "site", "joint", "material"};
    startUp();
    Bob bob;
    tnMaterial* paint = tnMaterial::create("paint");
    ASSERT_NE(paint, nullptr);
    ASSERT_EQ(paint->getSG(), nullptr);
    // From here on the factory makes every kind again, but the objects already exist. Only the
    // rebuild can give them their nodes.
    factory.refused.clear();

    sg::RebuildDB();
    struct Made {
        const char* kind;
        tnObject* object;
        sg* node;
    };
    const Made made[] = {{"figure", bob.figure, bob.figure->getSG()},
                         {"segment", bob.arm, bob.arm->getSG()},
                         {"segment", bob.hand, bob.hand->getSG()},
                         {"joint", bob.wrist, bob.wrist->getSG()},
                         {"material", paint, paint->getSG()}};
    for (const Made& m : made) {
        SCOPED_TRACE(m.kind);
        ASSERT_NE(m.node, nullptr);
        // The object's node must be the very one the factory recorded for this kind, and it must
        // be both made and built within one rebuild.
        EXPECT_EQ(m.node, RecordingFactory::nodeOf(m.kind, m.object));
        EXPECT_EQ(RecordingFactory::countFor("build", m.node), 1);
        EXPECT_EQ(m.node->built(), 1);
    }
    // Never the world segment, and sites get their nodes only when they are made.
    EXPECT_EQ(env->getWorld()->getSG(), nullptr);
    EXPECT_EQ(RecordingFactory::count("make", "segment", "world"), 0);
    EXPECT_EQ(RecordingFactory::count("make", "site"), 0);
    EXPECT_EQ(bob.armIn->getSG(), nullptr);

    // A second rebuild makes and builds nothing more.
    factory.clear();
    sg::RebuildDB();
    EXPECT_EQ(RecordingFactory::count("make"), 0);
    EXPECT_EQ(RecordingFactory::count("build"), 0);

    // Once the transforms are current, a quiet scene needs no update.
    gMatrix global;
    bob.arm->getGlobal(&global);
    bob.hand->getGlobal(&global);
    sg::Update(0);
    factory.clear();
    EXPECT_EQ(sg::Update(0), 0);
    EXPECT_EQ(RecordingFactory::count("update"), 0);
}

TEST(RecordingDisplay, ASmoothSkinBuildsItsMeshNodesOnce)
{
    RecordingFactory factory;
    startUp();
    tnFigureImp* figure = new tnFigureImp("skinned");
    // Stands in for a skin that the rig files made.
    struct Skin : tnSmoothSkinImpl {
        // The skin gives itself one mesh while it is constructed, so index 0 below has a geometry
        // to answer with.
        explicit Skin(tnFigure* figure) { addMesh(new tnMeshGeometry(3, 1, figure)); }
    } skin(figure);
    sg* mesh = skin.getMeshGeometry(0)->getSG();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getTR(), skin.getMeshGeometry(0));

    // Taking down what was never built must not reach the node, and neither must a second build.
    // Only a real change of state is passed on, which gives one build and no unBuild so far, then
    // one unBuild from the last pair of calls.
    skin.unBuildSceneGraph();
    skin.buildSceneGraph();
    skin.buildSceneGraph();
    EXPECT_EQ(RecordingFactory::countFor("build", mesh), 1);
    EXPECT_EQ(RecordingFactory::countFor("unBuild", mesh), 0);
    skin.unBuildSceneGraph();
    skin.unBuildSceneGraph();
    EXPECT_EQ(RecordingFactory::countFor("unBuild", mesh), 1);
}

}  // namespace
