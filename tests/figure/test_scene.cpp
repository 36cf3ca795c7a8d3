/*
 * Drives the one global scene, env, through start-up, settings, part lists, lookups by dotted
 * name, clearing, loading and the subjects that report figures, segments and sites being made or
 * destroyed. Most tests call startUp() first; the ones that look at the state before it need a
 * process where no scene exists yet. Figures, segments, sites and constraints enter the scene's
 * lists when they are constructed, so tests create them and then ask env. Changes reach observers
 * only when tick() runs the simulation functions, so the counting tests alternate changes and
 * ticks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Unit.h"
#include "gList.h"
#include "support/CountingObserver.h"
#include "support/MessageCapture.h"
#include "support/ScratchDir.h"
#include "support/TamselText.h"
#include "support/StartUp.h"
#include "tnCallback.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnGlobal.h"
#include "tnJointImp.h"
#include "tnKit.h"
#include "tnObserver.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSite.h"
#include "tnSiteImp.h"
#include "tnSymbolTable.h"
#include "tnType.h"

namespace {

// Returns the names in list order, which the clearing test relies on to show that the spared
// figures keep their places.
std::vector<std::string> sceneFigureNames()
{
    std::vector<std::string> names;
    gList* list = env->getFigures();
    // A null node asks for the first element and the current node asks for the one after it. The
    // walk ends when iterator returns null, so the loop needs no knowledge of how the list is
    // linked.
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
        names.push_back(static_cast<tnFigure*>(node->data)->getName());
    return names;
}

float symbolNumber(const char* name)
{
    SYMBOL* symbol = lookupsymbol(name);
    EXPECT_NE(nullptr, symbol) << name;
    // EXPECT_NE records the failure but carries on, and ASSERT_NE cannot be used in a function
    // that returns a value. This return avoids the null pointer, and -1 matches neither of the
    // values the callers expect, 1 and 0.
    if (symbol == nullptr)
        return -1.0f;
    EXPECT_EQ(tnValue::V_NUMBER, symbol->value.kind) << name;
    return symbol->value.number;
}

// Counts the changes a subject reports.
struct Counter : CountingObserver {
    explicit Counter(tnSubject* subject) : CountingObserver(subject, UP_HIFREQ, UP_CHANGE) {}
};

// Delivers the changes gathered so far. Counters stay at 0 until this runs, however many changes
// came before it.
void tick() { ExecuteSimulationFunctions(); }

}  // namespace

// Start-up

TEST(SceneStartUp, NoSceneBeforeStartUpAndOneAfter)
{
    EXPECT_EQ(nullptr, env);
    EXPECT_EQ(nullptr, tnGlobal::getScene());
    startUp();
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(env, tnscene);
    EXPECT_EQ(env, tnGlobal::getScene());
    EXPECT_STREQ("scene", env->getFullName());
    // The scene has no short name although its full name is "scene", so code that prints getName()
    // must be ready for null here.
    EXPECT_EQ(nullptr, env->getName());
}

TEST(SceneStartUp, ClassTypeIsMadeButTheSceneKeepsTheObjectType)
{
    startUp();
    tnType* type = tnScene::getClassType();
    ASSERT_NE(nullptr, type);
    EXPECT_STREQ("tnScene", type->getName());
    EXPECT_EQ(tnObject::getClassType(), type->getAncestor());
    EXPECT_EQ(type, tnScene::getClassType());
    // Asking for the class type makes a tnScene type, but the scene object still reports the type
    // of tnObject. Comparing env->getType() with tnScene::getClassType() therefore does not
    // recognise the scene.
    EXPECT_EQ(tnObject::getClassType(), env->getType());
}

TEST(SceneStartUp, WorldSegmentWithItsSiteBase)
{
    startUp();
    tnSegment* world = env->getWorld();
    ASSERT_NE(nullptr, world);
    EXPECT_STREQ("world", world->getName());
    EXPECT_EQ(nullptr, world->getFigure());
    EXPECT_EQ(1, circlistlength(env->getSegments()));
    EXPECT_EQ(world, circlistnth(env->getSegments(), 0)->data);

    tnSite* base = env->getRootSite();
    ASSERT_NE(nullptr, base);
    EXPECT_STREQ("base", base->getName());
    EXPECT_STREQ("world.base", base->getFullName());
    EXPECT_EQ(world, base->getSegment());
    EXPECT_EQ(base, world->getRootSite());
    EXPECT_EQ(1, circlistlength(env->getSites()));
    EXPECT_EQ(base, circlistnth(env->getSites(), 0)->data);

    // An empty part list is a null pointer, not a list object of length 0, so callers must allow
    // for null before they use one.
    EXPECT_EQ(nullptr, env->getFigures());
    EXPECT_EQ(nullptr, env->getJoints());
    EXPECT_EQ(nullptr, env->getHumans());
    EXPECT_EQ(nullptr, env->getConstraints());
    EXPECT_EQ(nullptr, env->getForceTreesID());
    EXPECT_EQ(nullptr, env->getASMXMLObjects());
    EXPECT_EQ(nullptr, env->getMaterials());
    EXPECT_EQ(nullptr, env->getChannelSets());
}

TEST(SceneStartUp, SymbolsUnitsGravityAndFlags)
{
    startUp();
    EXPECT_EQ(1.0f, symbolNumber("yes"));
    EXPECT_EQ(0.0f, symbolNumber("no"));

    // Each unit setting is an index into unitvalues, so the test goes through the table and
    // compares the names.
    EXPECT_STREQ("cm", unitvalues[env->distanceUnit].name);
    EXPECT_STREQ("deg", unitvalues[env->angleUnit].name);
    EXPECT_STREQ("g", unitvalues[env->massUnit].name);
    EXPECT_STREQ("xyz", unitvalues[env->rotationNotation].name);
    EXPECT_EQ(4, env->distanceDecimals);
    EXPECT_EQ(4, env->angleDecimals);
    EXPECT_EQ(4, env->massDecimals);
    EXPECT_FLOAT_EQ(9.8067f, env->getGravity());

    EXPECT_EQ(0, env->isCleanTree());
    EXPECT_EQ(0, env->getInParser());
    EXPECT_EQ(0u, env->transformsDeferred);
    EXPECT_EQ(0u, env->skipSurfaceFiles);
    EXPECT_EQ(1u, env->modified);  // the world segment and its site marked it
}

TEST(SceneStartUp, TheSceneTakesTheFirstTimestampsAndItsPartsRenewTheChangeStamp)
{
    startUp();
    // The scene is stamped before its parts, so the world's stamp is larger. The change stamp is
    // separate: making a part raises it while the scene's own stamp stays behind.
    EXPECT_LE(env->getTimestamp(), 2);
    EXPECT_GT(env->getWorld()->getTimestamp(), env->getTimestamp());
    int before = env->changeTimestamp;
    EXPECT_GT(before, env->getTimestamp());
    // A segment that belongs to no figure is enough to renew the change stamp. The pointer is not
    // kept because only the side effect matters.
    new tnSegmentImp("floor", nullptr);
    EXPECT_GT(env->changeTimestamp, before);
}

TEST(SceneStartUp, ASecondInitKeepsTheOneWorld)
{
    startUp();
    tnScene* scene = env;
    tnScene::Init();
    EXPECT_EQ(scene, env);
    // A repeated Init that built a second world would leave two segments here, even if env still
    // pointed to the same scene.
    EXPECT_EQ(1, circlistlength(env->getSegments()));
}

TEST(SceneStartUp, WriterSettingsFallBackToTheInitialOnesBeforeTheScene)
{
    // These values must be read before startUp(), while units() has no scene to ask. Afterwards
    // units() is called again instead of reusing this reference, because it then answers from the
    // scene's own settings, as the 6 set on env shows.
    const tnSceneUnits& before = tnScene::units();
    EXPECT_EQ(1, before.distanceUnit);
    EXPECT_EQ(8, before.angleUnit);
    EXPECT_EQ(9, before.massUnit);
    EXPECT_EQ(12, before.rotationNotation);
    startUp();
    env->distanceDecimals = 6;
    EXPECT_EQ(6, tnScene::units().distanceDecimals);
}

// Settings

TEST(SceneSettings, UnitSettersTakeOnlyTheirWords)
{
    startUp();
    // Pairs a setter with the field it should change, both as member pointers, so that one loop
    // can test the distance, angle and mass setters alike.
    struct Case {
        void (tnScene::*set)(const char*);
        short tnSceneUnits::*field;
        const char* word;
        short expected;  // from the initial setting
    } cases[] = {
        {&tnScene::setDistanceUnits, &tnSceneUnits::distanceUnit, "mm", tnScene::mm},
        {&tnScene::setDistanceUnits, &tnSceneUnits::distanceUnit, "m", tnScene::m},
        {&tnScene::setDistanceUnits, &tnSceneUnits::distanceUnit, "in", tnScene::in},
        {&tnScene::setDistanceUnits, &tnSceneUnits::distanceUnit, "ft", tnScene::ft},
        {&tnScene::setDistanceUnits, &tnSceneUnits::distanceUnit, "yd", tnScene::yd},
        {&tnScene::setDistanceUnits, &tnSceneUnits::distanceUnit, "yds", tnScene::yd},
        {&tnScene::setDistanceUnits, &tnSceneUnits::distanceUnit, "mi", tnScene::cm},
        {&tnScene::setDistanceUnits, &tnSceneUnits::distanceUnit, "MM", tnScene::cm},
        {&tnScene::setDistanceUnits, &tnSceneUnits::distanceUnit, "", tnScene::cm},
        {&tnScene::setDistanceUnits, &tnSceneUnits::distanceUnit, nullptr, tnScene::cm},
        {&tnScene::setAngleUnits, &tnSceneUnits::angleUnit, "rad", 7},
        {&tnScene::setAngleUnits, &tnSceneUnits::angleUnit, "degrees", 8},
        {&tnScene::setMassUnits, &tnSceneUnits::massUnit, "kg", tnScene::kg},
        {&tnScene::setMassUnits, &tnSceneUnits::massUnit, "lb", tnScene::lb},
        {&tnScene::setMassUnits, &tnSceneUnits::massUnit, "g", tnScene::gram},
    };
    for (const Case& c : cases) {
        tnSceneUnits initial;
        // Copies fresh settings over just the unit part of the scene before each row. Without
        // this, the refused word "mi" would find the yards left by "yds" and not the expected
        // centimetres.
        static_cast<tnSceneUnits&>(*env) = initial;
        (env->*c.set)(c.word);
        EXPECT_EQ(c.expected, env->*c.field) << (c.word ? c.word : "(null)");
    }
    // The initial mass unit is already grams, so a change to grams would not show. Going to
    // kilograms first makes the effect of the word "gram" visible.
    env->setMassUnits("kg");
    env->setMassUnits("gram");
    EXPECT_EQ(tnScene::gram, env->massUnit);
}

TEST(SceneSettings, GravityAndModified)
{
    startUp();
    env->setGravity(1.62f);
    EXPECT_EQ(1.62f, env->getGravity());
    // Only the lowest bit of the argument is kept: 2 is binary 10 and gives 0, while 3 is binary
    // 11 and gives 1. Start-up leaves the flag at 1, so the 2 really changes it.
    env->setModified(2);
    EXPECT_EQ(0u, env->modified);
    env->setModified(3);
    EXPECT_EQ(1u, env->modified);
}

TEST(SceneSettings, CleanTreeStampsOnlyForExactlyOne)
{
    startUp();
    // The clean flag takes the lowest bit of the argument, but the timestamp moves only for
    // exactly 1. So 3 marks the tree clean without a stamp, and 2 clears it. The last row repeats
    // 1 to show that stamping works again after the flag was cleared.
    struct Case {
        int argument;
        int clean;
        bool stamped;
    } cases[] = {{1, 1, true}, {0, 0, false}, {3, 1, false}, {2, 0, false}, {1, 1, true}};
    for (const Case& c : cases) {
        int before = env->getTimestamp();
        env->setCleanTree(c.argument);
        EXPECT_EQ(c.clean, env->isCleanTree()) << c.argument;
        EXPECT_EQ(c.stamped, env->getTimestamp() != before) << c.argument;
    }
}

TEST(SceneSettings, ObserversHearTheTreeRebuiltOncePerTick)
{
    startUp();
    Counter* counter = new Counter(env);
    // Two reports before one tick merge into a single notification, so the count is 1 and not 2.
    // The later call with 3 reports nothing, and the count stays at 1 after another tick.
    env->setCleanTree(1);
    env->setCleanTree(1);
    tick();
    EXPECT_EQ(1, counter->count);
    env->setCleanTree(3);
    tick();
    EXPECT_EQ(1, counter->count);
}

// Lists and lookups

TEST(SceneLists, AddAppendsAndDelRemovesTheFirstOccurrence)
{
    startUp();
    // Joints of no figure, made apart from every list: the scene's part lists index their objects.
    tnJointImp firstJoint("first", nullptr);
    tnJointImp secondJoint("second", nullptr);
    tnJoint* first = &firstJoint;
    tnJoint* second = &secondJoint;
    env->addJoint(first);
    env->addJoint(second);
    // The list accepts the same joint twice and now holds first, second, first. Deleting first
    // takes out index 0 and leaves second, first; a further delete takes the other, and the next
    // one finds nothing and returns 0.
    env->addJoint(first);
    EXPECT_EQ(3, circlistlength(env->getJoints()));
    EXPECT_EQ(1, env->delJoint(first));
    ASSERT_EQ(2, circlistlength(env->getJoints()));
    EXPECT_EQ(second, circlistnth(env->getJoints(), 0)->data);
    EXPECT_EQ(first, circlistnth(env->getJoints(), 1)->data);
    EXPECT_EQ(1, env->delJoint(first));
    EXPECT_EQ(0, env->delJoint(first));
    EXPECT_EQ(1, env->delJoint(second));
    // Removing the last entry brings the list back to null. It also means the scene holds no
    // pointer to the two local joints when they go out of scope.
    EXPECT_EQ(nullptr, env->getJoints());
}

// The list only records trees; destroying them all is the physics tests' business.
TEST(SceneLists, ForceTreesAreListedInOrderAndUnlisted)
{
    startUp();
    int a = 0, b = 0;
    // The addresses of two ints stand for trees, which works only because listing and unlisting
    // compare pointers and never look behind them. Nothing that uses the trees may be called while
    // they are listed.
    env->addForceTreeID(reinterpret_cast<InvDynamics*>(&a));
    env->addForceTreeID(reinterpret_cast<InvDynamics*>(&b));
    EXPECT_EQ(0, env->delForceTreeID(nullptr));
    ASSERT_EQ(2, circlistlength(env->getForceTreesID()));
    EXPECT_EQ(&a, circlistnth(env->getForceTreesID(), 0)->data);
    EXPECT_EQ(1, env->delForceTreeID(reinterpret_cast<InvDynamics*>(&a)));
    EXPECT_EQ(0, env->delForceTreeID(reinterpret_cast<InvDynamics*>(&a)));
    EXPECT_EQ(1, env->delForceTreeID(reinterpret_cast<InvDynamics*>(&b)));
    EXPECT_EQ(nullptr, env->getForceTreesID());
}

TEST(SceneLookups, WorldPathsAndMisses)
{
    startUp();
    EXPECT_EQ(env->getWorld(), env->findSegment("world"));
    EXPECT_EQ(env->getRootSite(), env->findSite("world.base"));
    // A segment lookup ignores a part beyond the segment's own name, so "world.base" still finds
    // the world. A site lookup needs its last part to match, and "world.top" finds nothing.
    EXPECT_EQ(env->getWorld(), env->findSegment("world.base"));
    EXPECT_EQ(nullptr, env->findSite("world.top"));
    EXPECT_EQ(nullptr, env->findSite(nullptr));
    EXPECT_EQ(nullptr, env->findSegment(nullptr));
    EXPECT_EQ(nullptr, env->findJoint(nullptr));
    EXPECT_EQ(nullptr, env->findFigure(nullptr));
    EXPECT_EQ(nullptr, env->findHuman(nullptr));
    EXPECT_EQ(nullptr, env->findConstraint(nullptr));
    EXPECT_EQ(nullptr, env->findASMXMLObject("doc"));
}

TEST(SceneLookups, NamesOfAnyLengthAreSafe)
{
    startUp();
    const std::string longName(20000, 'a');
    // The path is 60002 characters long, three names of 20000 and two dots, so a lookup that
    // copied names into a fixed buffer would overrun it.
    const std::string longPath = longName + "." + longName + "." + longName;
    EXPECT_EQ(nullptr, env->findSegment(longPath.c_str()));
    EXPECT_EQ(nullptr, env->findSite(longPath.c_str()));
    EXPECT_EQ(nullptr, env->findJoint(longPath.c_str()));
    EXPECT_EQ(nullptr, env->findFigure(longName.c_str()));
    // Here the first part matches a real segment, so the lookup goes on to compare the long site
    // name instead of giving up at the start.
    EXPECT_EQ(nullptr, env->findSite(("world." + longName).c_str()));
}

TEST(SceneLookups, FiguresAndTheirParts)
{
    startUp();
    tnFigureImp* bob = new tnFigureImp("bob");
    tnSegmentImp* torso = new tnSegmentImp("torso", bob);
    tnSite* top = tnSite::create("top", torso);
    EXPECT_EQ(bob, env->findFigure("bob"));
    EXPECT_EQ(nullptr, env->findFigure("bo"));
    EXPECT_EQ(nullptr, env->findHuman("bob"));
    EXPECT_EQ(torso, env->findSegment("bob.torso"));
    EXPECT_EQ(top, env->findSite("bob.torso.top"));
    // A part of a figure is found only by its path from the figure down. The world's site does
    // without a figure name because the world belongs to no figure.
    EXPECT_EQ(nullptr, env->findSite("torso.top"));
    EXPECT_EQ(nullptr, env->findJoint("bob.neck"));
}

TEST(SceneLookups, ConstraintsByName)
{
    startUp();
    tnConstraint* reach = new tnConstraint("reach");
    tnConstraint* hold = new tnConstraint("hold");
    EXPECT_EQ(reach, env->findConstraint("reach"));
    EXPECT_EQ(hold, env->findConstraint("hold"));
    EXPECT_EQ(nullptr, env->findConstraint("grab"));
    // Deleting a constraint also takes it off the scene's list, so the lookup afterwards does not
    // meet a dangling pointer.
    delete reach;
    EXPECT_EQ(nullptr, env->findConstraint("reach"));
}

// Clearing

TEST(SceneClear, SparesCamerasAndSmoothFiguresAndKeepsTheirOrder)
{
    startUp();
    // The names probe the camera rule: "camera" and "camera2" survive, while "cam" is too short
    // and "Camera" differs in case, so both go. "skin" survives through its smooth skin flag and
    // not its name.
    new tnFigureImp("camera");
    new tnFigureImp("bob");
    new tnFigureImp("camera2");
    tnFigureImp* smooth = new tnFigureImp("skin");
    smooth->setSmoothSkin(1);
    new tnFigureImp("cam");
    new tnFigureImp("Camera");
    EXPECT_EQ(1, env->clear());
    EXPECT_EQ((std::vector<std::string>{"camera", "camera2", "skin"}), sceneFigureNames());
    EXPECT_EQ(1, circlistlength(env->getSegments()));  // the world stays
    EXPECT_EQ(1, env->clear());
    EXPECT_EQ(3u, sceneFigureNames().size());
}

TEST(SceneClear, DestroysTheFiguresParts)
{
    startUp();
    tnFigureImp* bob = new tnFigureImp("bob");
    tnSegmentImp* torso = new tnSegmentImp("torso", bob);
    tnSite::create("top", torso);
    ASSERT_EQ(2, circlistlength(env->getSegments()));
    EXPECT_EQ(1, env->clear());
    EXPECT_EQ(nullptr, env->getFigures());
    EXPECT_EQ(1, circlistlength(env->getSegments()));
    EXPECT_EQ(1, circlistlength(env->getSites()));
    EXPECT_EQ(nullptr, env->findSite("bob.torso.top"));
}

TEST(SceneClear, OfAnEmptySceneSucceeds)
{
    startUp();
    EXPECT_EQ(1, env->clear());
    EXPECT_EQ(env->getWorld(), env->findSegment("world"));
}

// Loading

TEST(SceneLoad, FileExtensions)
{
    // The extension starts at the last dot, but a final ".Z" takes the extension before it along:
    // "a.b.env" gives ".env" and "room.env.Z" gives ".env.Z". With nothing in front of it, as in
    // "room.Z", the ".Z" stands alone.
    struct Case {
        const char* path;
        const char* extension;
    } cases[] = {
        {"room.env", ".env"},       {"a.b.env", ".env"},      {"dir/room.fig", ".fig"},
        {"room.env.Z", ".env.Z"},   {"room", ""},             {"room.Z", ".Z"},
        {"room.", "."},             {"", ""},                 {".env", ".env"},
    };
    for (const Case& c : cases) {
        // The extension can be as long as the whole path, as with ".env", so the buffer holds the
        // path and its terminator. The '#' filling would show in the comparison if the terminator
        // were not written.
        std::string out(std::string(c.path).size() + 1, '#');
        getFileExtension(c.path, &out[0]);
        EXPECT_STREQ(c.extension, out.c_str()) << c.path;
    }
}

TEST(SceneLoad, RefusesAnythingButEnvSilently)
{
    startUp();
    MessageCapture messages;
    int calls = 0;
    // The callback receives &calls through its data pointer, since a lambda passed as a plain
    // function cannot capture. The counter must still be 0 at the end: a refused path stops before
    // the load_post step.
    tnSim::bindCallback("load_post", "count", [](void* data, tnCallback*) {
        ++*static_cast<int*>(data);
        return 1;
    }, &calls);
    for (const char* path : {"room.fig", "room.env.Z", "room", "room.ENV", "room.env.bak"})
        EXPECT_EQ(0, env->load(path)) << path;
    EXPECT_EQ(0, env->load(nullptr));
    EXPECT_TRUE(messages.all().empty());
    EXPECT_EQ(0, calls);
    EXPECT_EQ(nullptr, env->getFigures());
}

TEST(SceneLoad, UnreadableFileFailsButTheLaterStepsRun)
{
    startUp();
    new tnFigureImp("bob");
    // Static, so that the handler below can write to it without a capture. The -1 would remain if
    // the handler never saw a message of kind 'm'.
    static int solverDuringRead = -1;
    MessageCapture messages;
    seterrorhandler([](char* text, int kind) {
        if (kind == 'm')
            solverDuringRead = tn.constraintSolver;
        (void)text;
        return 1;
    });
    int calls = 0;
    tnSim::bindCallback("load_post", "count", [](void* data, tnCallback*) {
        ++*static_cast<int*>(data);
        return 1;
    }, &calls);
    EXPECT_EQ(0, env->load("missing.env"));
    // The solver is off while the file is being read and on again after load returns, even though
    // the read failed. The load_post callback runs as well, so failure does not skip the later
    // steps.
    EXPECT_EQ(0, solverDuringRead);
    EXPECT_EQ(1, tn.constraintSolver);
    EXPECT_EQ(1, calls);

    seterrorhandler(nullptr);
    MessageCapture capture;
    // With the solver switched off beforehand it must still be off afterwards, so load puts back
    // the earlier setting instead of simply turning the solver on.
    tnSim::setConstraintSolver(0);
    EXPECT_EQ(0, env->load("missing.env"));
    EXPECT_EQ(0, tn.constraintSolver);
    EXPECT_EQ((std::vector<std::string>{"can't find environment file \"missing.env\"\n"}),
              capture.errors());
    EXPECT_EQ(2, calls);
    EXPECT_EQ((std::vector<std::string>{"bob"}), sceneFigureNames());  // nothing is cleared
}

class SceneFiles : public TamselTest {
protected:
    ScratchDir dir;
};

// A scene without figures is written and reads back: nothing in it is an error.
TEST_F(SceneFiles, AnEmptySceneSavedLoads)
{
    const std::string path = dir.path() + "/empty.env";
    // ASSERT stops the test if saving fails, because the load below would then only report a
    // missing file.
    ASSERT_EQ(1, env->save(path.c_str(), 1));
    EXPECT_EQ(1, env->load(path.c_str()));
    EXPECT_EQ(std::vector<std::string>{}, errors());
    EXPECT_EQ(nullptr, env->getFigures());
}

// Condition subjects

TEST(ConditionSubjects, NineDistinctSubjectsInFigureSegmentSiteOrder)
{
    startUp();
    // The position in this table is the index being tested: three subjects for each kind, in the
    // order number, create, delete. Site creation, for example, is 3 * 2 + 1 = 7. The indexes just
    // outside, -1 and 9, give null.
    tnObject* expected[] = {
        &tnFigureImp::s_figureNumObject,     &tnFigureImp::s_figureCreateObject,
        &tnFigureImp::s_figureDeleteObject,  &tnSegmentImp::s_segmentNumObject,
        &tnSegmentImp::s_segmentCreateObject, &tnSegmentImp::s_segmentDeleteObject,
        &tnSiteImp::s_siteNumObject,         &tnSiteImp::s_siteCreateObject,
        &tnSiteImp::s_siteDeleteObject,
    };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], tnKit::getConditionSubject(i)) << i;
    EXPECT_EQ(nullptr, tnKit::getConditionSubject(-1));
    EXPECT_EQ(nullptr, tnKit::getConditionSubject(9));
}

TEST(ConditionSubjects, ObserversHearCreationAndDeletionOncePerTick)
{
    startUp();
    // Start-up made the world segment and its site, so this tick runs off those changes before any
    // counter is attached and the counts below start clean.
    tick();
    std::vector<Counter*> counters;
    for (int i = 0; i < 9; ++i)
        counters.push_back(new Counter(tnKit::getConditionSubject(i)));
    // Reading the counts also sets them back to 0, so each call gives what was heard since the
    // previous one.
    auto heard = [&] {
        std::vector<int> out;
        for (Counter* c : counters) {
            out.push_back(c->count);
            c->count = 0;
        }
        return out;
    };

    tnFigureImp* a = new tnFigureImp("a");
    tnFigureImp* b = new tnFigureImp("b");
    tnSegmentImp* arm = new tnSegmentImp("arm", a);
    new tnSegmentImp("leg", a);
    tnSite::create("elbow", arm);
    tnSite::create("wrist", arm);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0}), heard());  // nothing before the tick
    tick();
    // Two figures, two segments and two sites were made, yet each subject reports once. The third
    // place in each group of three is the delete subject, which stays at 0.
    EXPECT_EQ((std::vector<int>{1, 1, 0, 1, 1, 0, 1, 1, 0}), heard());
    tick();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0}), heard());

    // Destroying a figure takes its segments and their sites with it, so the segment and site
    // subjects report deletions too. Their create subjects stay at 0 while the number subjects
    // report again.
    tnFigureImp::destroy(a);
    tnFigureImp::destroy(b);
    tick();
    EXPECT_EQ((std::vector<int>{1, 0, 1, 1, 0, 1, 1, 0, 1}), heard());
}
