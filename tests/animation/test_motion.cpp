// Motions: shaping curves, span, life cycle, observers and the type factory.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/MotionScene.h"
#include "tnFigureFunctions.h"
#include "tnScriptMotion.h"
#include "tnTypeTable.h"

namespace {

// Looks the address up in the list of all motions and never reads through it, so it may be asked
// about a motion that has been deleted.
bool exists(tnMotion* m)
{
    const auto& all = tnMotion::all();
    return std::find(all.begin(), all.end(), m) != all.end();
}

}  // namespace

// Checks the curves as plain functions of a type and a fraction, with no motion or scene.
TEST(MotionCurves, ValuesOfEveryType)
{
    struct Case {
        int type;
        float f;
        float velocity;
        float rate;
    };
    // Type 1 gives f * f, type 2 gives 1 - (1 - f) * (1 - f), so 0.2 becomes 1 - 0.64 = 0.36. Type
    // 3 gives 3f^2 - 2f^3, so 0.25 becomes 0.1875 - 0.03125 = 0.15625. Type 4 and the unknown
    // types 9 and -1 return f, and their rate is f as well, not 1 as for type 0.
    const Case cases[] = {
        {0, 0.3f, 0.3f, 1.0f},    {1, 0.5f, 0.25f, 0.5f},  {2, 0.5f, 0.75f, 0.5f},
        {2, 0.2f, 0.36f, 0.8f},   {3, 0.5f, 0.5f, 1.0f},   {3, 0.25f, 0.15625f, 0.75f},
        {4, 0.3f, 0.3f, 0.3f},    {9, 0.7f, 0.7f, 0.7f},   {-1, 0.1f, 0.1f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_FLOAT_EQ(c.velocity, velocitycontrol(c.type, c.f));
        // The overload for the enum must agree with the one for int, also for values that have no
        // enumerator.
        EXPECT_FLOAT_EQ(c.velocity, velocitycontrol(static_cast<tnMotion::VelocityType>(c.type), c.f));
        EXPECT_FLOAT_EQ(c.rate, dvelocitycontrol(c.type, c.f));
    }
    struct Weight {
        int type;
        float w;
        float f;
        float value;
    };
    // Type 1 falls from w to 0, type 4 rises from 0 to w, and type 2 rises to w at the middle and
    // falls again, so 0.25 and 0.75 both give half. Types 0 and 3 and the unknown 7 return w
    // whatever the fraction.
    const Weight weights[] = {
        {0, 2.0f, 0.3f, 2.0f},  {1, 2.0f, 0.0f, 2.0f},   {1, 2.0f, 1.0f, 0.0f},
        {1, 1.0f, 0.5f, 0.5f},  {4, 1.0f, 0.0f, 0.0f},   {4, 2.0f, 1.0f, 2.0f},
        {4, 1.0f, 0.5f, 0.5f},  {2, 1.0f, 0.25f, 0.5f},  {2, 1.0f, 0.5f, 1.0f},
        {2, 1.0f, 1.0f, 0.0f},  {2, 1.0f, 0.75f, 0.5f},  {3, 1.5f, 0.4f, 1.5f},
        {7, 1.5f, 0.4f, 1.5f},
    };
    for (const Weight& c : weights) {
        SCOPED_TRACE(c.type);
        // An absolute tolerance, because some expected values are 0, where a comparison by
        // relative precision would allow next to no rounding.
        EXPECT_NEAR(c.value, weightfunction(c.type, c.w, c.f), 1e-6f);
    }
}

TEST_F(MotionTest, SpanStartsAtTheCurrentFrameNeverBelowZero)
{
    // Must be set before the motion is made, since the constructor takes its start from the
    // current frame.
    tn.currentTime = 12;
    tnMotion made("late", 22);
    EXPECT_EQ(12, made.getStartTime());
    EXPECT_EQ(30, made.getDuration());
    EXPECT_EQ(42, made.getEndTime());
    EXPECT_EQ(0, made.isInitialised());
    EXPECT_EQ(tnMotion::VC_CONSTANT, made.getVelocityControl());
    EXPECT_EQ(tnMotion::WF_NONE, made.getWeightFunction());
    EXPECT_EQ(1, made.activeq(12));
    // The span is half open: with start 12 and duration 30, frame 41 is the last active one and 42
    // is already outside.
    EXPECT_EQ(1, made.activeq(41));
    EXPECT_EQ(0, made.activeq(42));
    EXPECT_EQ(0, made.activeq(11));

    tn.currentTime = -5;
    tnMotion early("early", 22);
    EXPECT_EQ(0, early.getStartTime());
}

TEST_F(MotionTest, TimeFractionIsClampedAndWholeForAnEmptySpan)
{
    tnMotion m("m", 22);
    m.setStartTime(10);
    m.setDuration(20);
    // Frame 5 lies before the start and is held at 0. Frame 40 would give (40 - 10) / 20 = 1.5 and
    // is held at 1.
    EXPECT_FLOAT_EQ(0.0f, m.timeFraction(5));
    EXPECT_FLOAT_EQ(0.5f, m.timeFraction(20));
    EXPECT_FLOAT_EQ(1.0f, m.timeFraction(40));
    m.setVelocityControl(tnMotion::VC_ACCELERATE);
    // The fraction itself stays linear at 0.5. Shaping is a second step, and accelerating makes it
    // 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(0.25f, m.velocityControl(m.timeFraction(20)));
    // Without length there is nothing to divide by. The motion counts as complete at every frame,
    // even at frame 0, before its start at 10.
    m.setDuration(0);
    for (long frame : {0L, 10L, 99L})
        EXPECT_FLOAT_EQ(1.0f, motiontimefraction(&m, frame));
}

TEST_F(MotionTest, InitRecordsTheSpanAndJoinsTheDefaultGroup)
{
    tnMotion* m = tnMotion::create(22, "walk", nullptr);
    m->setStartTime(5);
    m->setDuration(10);
    // create leaves the motion outside any group. init records the span and, as no motion is
    // marked, puts it into the default group.
    ASSERT_EQ(1, m->init());
    EXPECT_EQ(1, m->isInitialised());
    EXPECT_EQ(5, m->getStartFrame());
    EXPECT_EQ(15, m->getEndFrame());
    EXPECT_EQ(15, m->getEndTime());
    EXPECT_EQ(defaultms, m->getMotionGroup());
    EXPECT_STREQ("default.walk", m->getFullName());
    EXPECT_EQ(m, defaultms->findMotion("walk"));

    // Changing the span is seen only after init again.
    m->setDuration(20);
    // Still 5 + 10: after init the end is a recorded value, which setDuration leaves alone.
    EXPECT_EQ(15, m->getEndTime());
    // Records the span anew, so the end becomes 5 + 20 = 25 and the group sees the longer member.
    m->updatetime();
    EXPECT_EQ(25, m->getEndTime());
    EXPECT_EQ(5, defaultms->startFrame(-1));
    EXPECT_EQ(20, defaultms->duration(-1));
}

TEST_F(MotionTest, AMarkedGroupMotionChoosesTheGroup)
{
    auto* walk = new tnMotionGroup("walk");
    // The mark goes on the group's own motion. While it is the only marked motion, init puts
    // motions without a group into that group.
    walk->getGroupMotion()->setMark(1);
    tnMotion* joined = motion("a", 0, 10);
    EXPECT_EQ(walk, joined->getMotionGroup());

    // Two marked motions: the default group.
    joined->setMark(2);
    tnMotion* other = motion("b", 0, 10);
    EXPECT_EQ(defaultms, other->getMotionGroup());
}

TEST_F(MotionTest, OffSwitchAndFlags)
{
    tnMotion m("m", 22);
    // A new motion carries just the flag for not being initialised.
    EXPECT_EQ(tnMotion::MF_UNINIT, m.getFlags());
    m.activate(0);
    EXPECT_EQ(0, m.isActive());
    m.activate(1);
    EXPECT_EQ(1, m.isActive());
    m.setMark(5);
    EXPECT_EQ(5, m.getMark());
    // The mark shares the flag word with the switches: 5 is kept one bit up, as 0xA. Switching off
    // and on again has left no bit behind.
    EXPECT_EQ(tnMotion::MF_UNINIT | 0xA, m.getFlags());
}

TEST_F(MotionTest, DeletingADrivenObjectDeletesTheMotion)
{
    tnFigureImp* bob = NewFigure("bob");
    tnFigureImp* anna = NewFigure("anna");
    tnMotion* drives = motion("drives", 0, 10, nullptr, bob);
    tnMotion* watches = motion("watches", 0, 10, nullptr, anna);
    // Drives anna but also observes bob, so it has to go when either figure does.
    watches->observeFigure(bob);
    tnMotion* other = motion("other", 0, 10, nullptr, anna);
    tn.timeline->add(drives);
    tn.timeline->add(other);
    // Three motions and the default group's own motion.
    ASSERT_EQ(4, defaultms->size());

    // Setting the same figure again keeps the one observer.
    drives->setFigure(bob);
    // From here on drives and watches are dangling and may only be compared, which is all that
    // exists does.
    DeleteFigure(bob);
    EXPECT_FALSE(exists(drives));
    EXPECT_FALSE(exists(watches));
    EXPECT_TRUE(exists(other));
    EXPECT_EQ(2, defaultms->size());
    // The timeline must let go of a deleted motion as well, or it would go on to run it.
    EXPECT_EQ(1, tn.timeline->numMotions());

    // A motion moved to another figure no longer goes with the first.
    other->setFigure(NewFigure("carl"));
    // The motion now belongs to carl, so its tie to anna must have been cut when the figure was
    // set.
    DeleteFigure(anna);
    EXPECT_TRUE(exists(other));
}

TEST_F(MotionTest, FactoryMakesByCodeAndAlias)
{
    tnFigureImp* fig = NewFigure("fig");
    EXPECT_EQ(nullptr, tnMotion::create(0, "a", fig));
    // Code 1 has a name in the type table, "group", but can't be made through create: a group
    // motion comes with its group.
    EXPECT_EQ(nullptr, tnMotion::create(1, "a", fig));
    EXPECT_EQ(nullptr, tnMotion::create(77, "a", fig));
    tnMotion* joint = tnMotion::create(19, "j", fig);
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(19, joint->getMotionType());
    EXPECT_EQ(fig, joint->getFigure());
    // Joining a group is left to init or setGroup.
    EXPECT_EQ(nullptr, joint->getMotionGroup());
    EXPECT_STREQ("motion_types", tnMotion::getMotionTypeTable()->getTableName());
    // An alias has a code of its own in the table, apart from the plain type codes.
    EXPECT_EQ(10035, tnMotion::getMotionTypeTable()->findToken("hand"));
    EXPECT_STREQ("group", tnMotion::getMotionTypeTable()->findName(1));
}

namespace {

// Leaves traces that a library motion would not have, type 77 and duration 7, so the test can tell
// who made the motion.
tnMotion* madeByTheCaller(const char* name, tnFigure* figure)
{
    auto* m = new tnMotion(name, 77);
    m->setFigure(figure);
    m->setDuration(7);
    return m;
}

}  // namespace

// create calls the create function of the row the factory finds for the code: a row a caller adds
// is used, for a new code and in place of a library row alike.
TEST_F(MotionTest, FactoryCallsTheRowsCreateFunction)
{
    tnFigureImp* fig = NewFigure("fig");
    // The table stores one general function type. The static_cast lets the compiler check the
    // signature first, and the pointer must be cast back to that type before it is called.
    auto untyped = reinterpret_cast<tnTypeFactory::CreateFunc>(
        reinterpret_cast<void (*)()>(static_cast<tnMotion::CreateFunc>(madeByTheCaller)));
    tnMotion::types->addEntry("mine", 77, untyped);
    // Code 22 already has a library row. The row added later has to win.
    tnMotion::types->addEntry("my figure", 22, untyped);
    for (int code : {77, 22}) {
        tnMotion* m = tnMotion::create(code, "made", fig);
        ASSERT_NE(nullptr, m) << code;
        // Also 77 when code 22 was asked for: create keeps the type that the function gave the
        // motion.
        EXPECT_EQ(77, m->getMotionType()) << code;
        EXPECT_EQ(7, m->getDuration()) << code;
        EXPECT_EQ(fig, m->getFigure()) << code;
        delete m;
    }
}

// The "script" row gives the script motion the figure, as the path rows do.
TEST_F(MotionTest, FactoryScriptMotionGetsTheFigure)
{
    tnFigureImp* fig = NewFigure("fig");
    tnMotion* script = tnMotion::create(52, "s", fig);
    // The type code alone would not prove it, since a plain tnMotion can be given any code.
    ASSERT_NE(nullptr, dynamic_cast<tnScriptMotion*>(script));
    EXPECT_EQ(52, script->getMotionType());
    EXPECT_EQ(fig, script->getFigure());
    DeleteFigure(fig);
    EXPECT_FALSE(exists(script));  // the motion goes with its figure
}

TEST_F(MotionTest, DescriptionAndParseFailure)
{
    tnMotion m("m", 22);
    m.description("%d motions of %s", 3, "bob");
    EXPECT_STREQ("3 motions of bob", m.getDescription());
    // The base motion has no data of its own, so its text is an empty list.
    EXPECT_STREQ("();", m.serialize());

    // Stands for a motion type that rejects its data: the text itself is well formed, and only
    // scan says no.
    struct Refusing : tnMotion {
        Refusing() : tnMotion("r", 22) {}
        int scan(tnValue*) override { return 0; }
    } refusing;
    // parse returns 1 even though scan refused. The refusal shows only in the error message, so a
    // caller can't rely on the return value.
    EXPECT_EQ(1, refusing.parse("(1, 2);"));
    EXPECT_EQ(std::vector<std::string>{"motion failed to initialize"}, errors());
}

TEST_F(MotionTest, DestroyAllKeepsTheDefaultGroupAndItsGroupMotion)
{
    auto* walk = new tnMotionGroup("walk");
    motion("a", 0, 10, walk);
    motion("b", 0, 10);
    // Deletes the group walk too, so that pointer must not be used afterwards.
    tnMotion::destroyAll();
    EXPECT_EQ(nullptr, FindMotionGroup(motiongroups, "walk"));
    ASSERT_EQ(1, defaultms->size());
    EXPECT_NE(nullptr, defaultms->getGroupMotion());
    // The default group's own motion is the one left in the list of all motions. Without it the
    // group would have no span to show.
    EXPECT_EQ(1u, tnMotion::all().size());
}
