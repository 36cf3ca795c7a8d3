// Motions written as "motion" blocks and read back, and the data argument writers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gMatrix.h"
#include "support/MotionScene.h"
#include "tnMotionText.h"

namespace {

// Renders one motion block through sprintmotion. The call gets no buffer size, so the whole block,
// terminator included, must fit in the 16384 bytes. The returned string ends at the first zero
// byte.
std::string written(tnMotion* m, int indent = 0, int templateMode = 0)
{
    std::vector<char> buffer(16384, '\0');
    sprintmotion(buffer.data(), m, indent, templateMode);
    return buffer.data();
}

// Writes its arguments through every argument writer and reads back the number it wrote first.
class ArgumentMotion : public tnMotion {
public:
    explicit ArgumentMotion(const char* name) : tnMotion(name, 22) {}
    int sprint(char** cursor) override
    {
        // The count goes first because scan takes the first number back; the other arguments are
        // there only for their text.
        RecordArgumentInt(cursor, count);
        RecordArgumentFloat(cursor, 2.5f);
        RecordArgumentString(cursor, "plain");
        // RecordString puts its text in raw, with neither comma nor quotes, so the newline and tab
        // land directly behind "plain" in the expected text.
        RecordString(cursor, "\n\t");
        RecordArgumentQuoteString(cursor, "say \"hi\"");
        RecordArgumentTime(cursor, 45);
        const float v[3] = {1, 2, 3};
        const int given[3] = {1, 0, 1};
        RecordArgumentVector(cursor, v, 3);
        // An entry whose given flag is 0 is written as $ in place of its number, so {1,2,3} with
        // flags {1,0,1} becomes (1,$,3).
        RecordArgumentPartialVector(cursor, v, given, 3);
        RecordArgument(cursor, "yes");
        return 1;
    }
    // Count is set only once the value has evaluated to a number. A null value or another kind
    // returns 0 before any field changes; otherwise the result of init is passed on.
    int scan(tnValue* value) override
    {
        tnValue v;
        if (!value || evalval(&v, value) != tnValue::V_NUMBER)
            return 0;
        count = static_cast<int>(v.number);
        return init();
    }
    int count = 7;
};

}  // namespace

// Times are held in frames and written in seconds at 30 frames per second: 45 frames give
// 1.5000sec and 60 give 2sec. Default settings leave out the off, weightfunction and property
// lines, while velocitycontrol is written even when constant.
TEST_F(MotionTest, BlockOfAFigureMotion)
{
    tnFigureImp* arm = NewFigure("arm");
    tnMotion* m = tnMotion::create(22, "wave", arm);
    m->setStartTime(45);
    m->setDuration(60);
    m->init();
    const std::string plain = "motion wave {\n"
                              "    figure = (figure)arm;\n"
                              "    type = \"figure\";\n"
                              "    starttime = 1.5000sec;\n"
                              "    duration = 2sec;\n"
                              "    velocitycontrol = \"constant\";\n"
                              "    data = (trans(0.0000cm,0.0000cm,0.0000cm));\n"
                              "}\n";
    EXPECT_EQ(plain, written(m));

    // Each setting changed from here on adds or alters a line of the block. Switching the motion
    // off shows as "off = 1", and the property list comes just before data.
    m->activate(0);
    m->setVelocityControl(tnMotion::VC_EASE);
    m->setWeightFunction(tnMotion::WF_DECAY);
    m->setProperty("speed", tnValue(2.0f));
    const std::string shaped = "        motion wave {\n"
                               "            figure = (figure)arm;\n"
                               "            type = \"figure\";\n"
                               "            starttime = 1.5000sec;\n"
                               "            duration = 2sec;\n"
                               "            off = 1;\n"
                               "            velocitycontrol = \"ease in/ease out\";\n"
                               "            weightfunction = \"decay\";\n"
                               "            /* start property list */\n"
                               "            speed = 2;\n"
                               "            /* end property list */\n"
                               "            data = (trans(0.0000cm,0.0000cm,0.0000cm));\n"
                               "        }\n";
    // Indent counts levels of four spaces, so 2 moves the whole block eight columns to the right.
    EXPECT_EQ(shaped, written(m, 2));
}

TEST_F(MotionTest, BlocksOfUnshapedAndTypelessMotions)
{
    // Without a type or figure the block shrinks to its type line: no times, velocity or data are
    // written.
    tnMotion typeless("idle", 0);
    EXPECT_EQ("motion idle {\n    type = \"unknown\";\n}\n", written(&typeless));

    // The group motion uses no shaping, so it writes no velocity line.
    auto* walk = new tnMotionGroup("walk");
    std::string text = written(walk->getGroupMotion());
    EXPECT_NE(std::string::npos, text.find("type = \"group\";"));
    EXPECT_EQ(std::string::npos, text.find("velocitycontrol"));
}

TEST_F(MotionTest, TemplateBlockIsRelativeToTheGroup)
{
    auto* walk = new tnMotionGroup("walk");
    // This motion sets the group's span, frames 10 to 70. The second one lies inside it, so its
    // start becomes (25 - 10) / 60 = 0.25 and its duration 30 / 60 = 0.5 of the group's. Its
    // figure is written as fig, not as anna.
    motion("first", 10, 60, walk, NewFigure("bob"));
    tnMotion* m = motion("second", 25, 30, walk, NewFigure("anna"));
    const std::string expected = "    motion second {\n"
                                 "        figure = fig;\n"
                                 "        type = \"figure\";\n"
                                 "        starttime = start + (0.2500 * durate);\n"
                                 "        duration = 0.5000 * durate;\n"
                                 "        velocitycontrol = \"constant\";\n"
                                 "        data = (trans(0.0000cm,0.0000cm,0.0000cm));\n"
                                 "    }\n";
    EXPECT_EQ(expected, written(m, 1, 1));
    EXPECT_EQ(1, motionTemplateMode());  // kept after the call
}

TEST_F(MotionTest, ArgumentWritersAndSerialize)
{
    ArgumentMotion m("args");
    // A comma separates an argument from the one before it, and the first one after the opening
    // parenthesis gets none. Inner quotes are escaped, and 45 frames become 1.5000sec.
    EXPECT_STREQ("(7,2.50,\"plain\"\n\t,\"say \\\"hi\\\"\",1.5000sec,(1,2,3),(1,$,3),yes);",
                 m.serialize());
    EXPECT_EQ(1, m.parse("(12, 4);"));
    // Only the first of the two numbers is used; the 4 is ignored.
    EXPECT_EQ(12, m.count);
    EXPECT_EQ(1, m.isInitialised());
    EXPECT_TRUE(errors().empty());

    // Text that does not read leaves the motion as it was.
    EXPECT_EQ(1, m.parse("((("));
    // The parse above returned 1 although nothing was read, so its result alone does not tell
    // whether the data was taken.
    EXPECT_EQ(12, m.count);

    char buffer[64] = "(";
    // The cursor starts just behind the parenthesis, so the transform is written as a first
    // argument, without a comma.
    char* cursor = buffer + 1;
    gMatrix moved;
    // Row 3 of the matrix holds the translation, so this moves 5 cm along the first axis.
    moved.m[3][0] = 5;
    RecordArgumentTransform(&cursor, &moved);
    EXPECT_STREQ("(trans(5.0000cm,0.0000cm,0.0000cm)", buffer);
}

TEST_F(MotionTest, ReadingAWrittenMotionGivesTheSameFields)
{
    tnFigureImp* arm = figure("arm");
    // A fixed seed gives the same 40 motions on each run, so a failure can be repeated.
    std::mt19937 random(102);
    for (int i = 0; i < 40; i++) {
        std::string name = "m" + std::to_string(i);
        tnMotion* m = tnMotion::create(22, name.c_str(), arm);
        m->setStartTime(random() % 400);
        m->setDuration(random() % 200);
        m->activate(random() % 2);
        m->setVelocityControl(random() % 4);
        m->setWeightFunction(random() % 5);
        m->init();
        tn.timeline->add(m);
        // The fields are copied before the text is read back, so the comparisons below do not
        // depend on what reading does to m.
        const long start = m->getStartTime();
        const long duration = m->getDuration();
        const int active = m->isActive();
        const int velocity = m->getVelocityControl();
        const int weight = m->getWeightFunction();
        const std::string text = written(m);

        read(withoutEmptyData(text));
        ASSERT_EQ(std::vector<std::string>{}, errors()) << text;
        tnMotion* back = defaultms->findMotion(name.c_str());
        ASSERT_NE(nullptr, back) << text;
        ASSERT_NE(m, tn.timeline->findMotion("none"));
        EXPECT_EQ(22, back->getMotionType());
        EXPECT_EQ(static_cast<tnFigure*>(arm), back->getFigure());
        // Four decimals are enough to recover the frame: frame 1 is written as 0.0333sec, which is
        // 0.999 frames and rounds back to 1.
        EXPECT_EQ(start, back->getStartTime()) << text;
        EXPECT_EQ(duration, back->getDuration()) << text;
        EXPECT_EQ(active, back->isActive());
        EXPECT_EQ(velocity, back->getVelocityControl());
        EXPECT_EQ(weight, back->getWeightFunction());
        EXPECT_EQ(tn.timeline, back->getTimeline());
        // Writing the result again also covers whatever the block holds beyond the fields compared
        // above.
        EXPECT_EQ(text, written(back));
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(MotionTest, ReadingRoundsFramesAndRefusesUnknownTypes)
{
    figure("arm");
    ASSERT_NE(nullptr, read("motion r { starttime = 1.5167sec; duration = -0.05sec; }"));
    // 45.5 frames round up, -1.5 frames away from zero.
    tnMotion* r = defaultms->findMotion("r");
    ASSERT_NE(nullptr, r);
    // 1.5167 * 30 is 45.501, so cutting off the fraction would give 45 here and -1 for the
    // duration.
    EXPECT_EQ(46, r->getStartTime());
    EXPECT_EQ(-2, r->getDuration());

    // A figure motion needs its data to initialize. With an empty list the failure is reported and
    // the motion cannot be found afterwards.
    read("motion e { figure = (figure)arm; type = \"figure\"; data = (); }");
    EXPECT_EQ(std::vector<std::string>{"motion failed to initialize"}, errors());
    EXPECT_EQ(nullptr, defaultms->findMotion("e"));
    // Cleared so that the next check sees only the message of the unknown type.
    messages.clear();

    // A type that is named but unknown refuses the whole block, whereas motion r above, which
    // names no type, is accepted.
    EXPECT_EQ(nullptr, read("motion lost { type = \"dance\"; }"));
    EXPECT_EQ(std::vector<std::string>{"unknown motion type!\n"}, errors());
    EXPECT_EQ(nullptr, defaultms->findMotion("lost"));
}
