// Script motions: motions whose steps are methods of script classes, in both conventions, with the
// small classes of tests/data/scriptmotion.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/MotionScene.h"
#include "support/ScratchDir.h"
#include "tnFigureFunctions.h"
#include "tnMotionText.h"
#include "tnPy.h"
#include "tnPyImp.h"
#include "tnScriptMotion.h"

namespace {

// Checks motions whose steps are answered by an object of a script class, both a plain class and
// one marked with "tarnscript". Most tests build a motion block as text, read it into the default
// group and then drive the motion by hand with preaction, apply and postaction. The script modules
// keep a log of the calls they get, and the tests read it back with eval to see what crossed into
// the script and in which order. The log indexes and the checks of loaded modules need each test
// to start with those modules not yet imported.
class ScriptMotionTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        ASSERT_TRUE(files->started());
        const std::string path = std::string(TARN_TEST_DATA) + "/scriptmotion";
        // The path goes to the front of the search list, so the modules in the test data win over
        // others of the same name. It must be there before the first block naming a class is read.
        ASSERT_EQ(1, tnPy::evalSimple(("import sys\nsys.path.insert(0, r'" + path + "')").c_str()));
    }

    // The motion of a "script" block of that class, data and optional further lines.
    tnScriptMotion* readMotion(const std::string& cls, const std::string& data,
                               const std::string& more = "", const char* name = "m1")
    {
        read(std::string("motion ") + name +
             " {\n    type = \"script\";\n    starttime = 1sec;\n"
             "    duration = 2sec;\n    class = \"" +
             cls + "\";\n" + more + "    data = (" + data + ");\n}\n");
        return dynamic_cast<tnScriptMotion*>(defaultms->findMotion(name));
    }

    // The bytes of the text as hexadecimal digits, to hand any text to a script as data.
    static std::string hex(const std::string& text)
    {
        std::string digits;
        // The unsigned type matters: a byte such as 0xc3 held in a signed char would be widened to
        // a negative int and print as eight digits instead of "c3".
        for (unsigned char c : text) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", c);
            digits += pair;
        }
        return digits;
    }

    // The text form of a script expression.
    static std::string eval(const std::string& expression)
    {
        return tnPy::evalToString(expression.c_str());
    }
};

TEST_F(ScriptMotionTest, PlainClassIsMadeWithTheMotionAndAnswersItsSteps)
{
    tnScriptMotion* m = readMotion("walker", "\"dummy\"");
    ASSERT_NE(nullptr, m);
    ASSERT_NE(nullptr, m->getObject());
    EXPECT_EQ(nullptr, m->getFigure());
    // The plain class gets the motion's name and its address as a decimal integer, and it is asked
    // for its properties before init.
    EXPECT_EQ("[('new', 'm1', " + std::to_string(reinterpret_cast<long long>(m)) +
                  "), ('getProperties',), ('init',)]",
              eval("__import__('walker').log"));
    // Times are kept in frames at 30 a second, so 1sec gives 30 and 2sec gives 60.
    EXPECT_EQ(30, m->getStartTime());
    EXPECT_EQ(60, m->getDuration());

    // The results 5 and 7 differ from the default of 1, so they show that the script method's own
    // answer is passed on.
    EXPECT_EQ(5, m->preaction());
    EXPECT_EQ(7, m->apply(42));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(1, m->postaction());  // the failing method leaves the step's default
    EXPECT_FALSE(errors().empty());
    // Skips the three entries from the making of the object. The failing postaction is logged too,
    // so it was entered before it failed.
    EXPECT_EQ("[('preaction',), ('apply', 42), ('postaction',)]",
              eval("__import__('walker').log[3:]"));

    // Writing the block calls setProperties on the object, so the log is looked at only
    // afterwards.
    const std::string text = blockText(m);
    EXPECT_EQ("('setProperties',)", eval("__import__('walker').log[-1]"));
    EXPECT_NE(std::string::npos, text.find("    data = (\"dummy\");\n")) << text;
    EXPECT_NE(std::string::npos, text.find("class = \"walker\";")) << text;
    EXPECT_NE(std::string::npos, text.find("type = \"script\";")) << text;
    // A method the class lacks is no failure of the step.
    EXPECT_EQ(nullptr, m->callMethod("preaction", nullptr));  // not a "tarnscript" motion
}

TEST_F(ScriptMotionTest, MotionNameReachesTheClassAsItIs)
{
    // Holds a single quote, a backslash, double quotes and a newline, each of which would end or
    // change a script literal if pasted in unescaped. The comparison is made in hexadecimal so
    // that it needs no quoting itself.
    const char* name = "it's \\ \"odd\"\n";
    tnScriptMotion m(name);
    m.setClass("walker");
    tnValue dummy("dummy");
    ASSERT_EQ(1, m.scan(&dummy));
    EXPECT_EQ(hex(name), eval("__import__('walker').log[0][1].encode().hex()"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ScriptMotionTest, TarnScriptObjectTakesItsArgumentsAndTimesInSeconds)
{
    tnScriptMotion* m = readMotion("clips.Clip", "\"1, 2\"", "    tarnscript = 1;\n");
    ASSERT_NE(nullptr, m);
    EXPECT_STREQ("1, 2", m->getArguments());
    EXPECT_STREQ("clips.Clip", m->getClass());
    EXPECT_EQ("[('new', (1, 2), {})]", eval("__import__('clips').log"));
    // The object's own length replaces the 60 frames given in the block: 2.5 * 30 = 75.
    EXPECT_EQ(75, m->getDuration());  // 2.5 seconds

    EXPECT_EQ(1, m->preaction());
    // The frame is one of the timeline, and the object gets seconds since the start: (75 - 30) /
    // 30 = 1.5. A plain class gets the frame number unchanged.
    EXPECT_EQ(1, m->apply(30 + 45));
    EXPECT_EQ(1, m->postaction());
    EXPECT_EQ("[('PreAction', 0.0), ('Update', 0.0), ('Update', 1.5), ('PostAction', 2.5)]",
              eval("__import__('clips').log[1:]"));
    EXPECT_TRUE(errors().empty()) << errors()[0];

    const struct {
        const char* arguments;
        // Seconds are cut down to whole frames: 0.999 * 30 = 29.97 gives 29. Cases that give no
        // seconds expect 75 again, even after one of 30, so the duration is taken afresh from each
        // new object.
        long frames;
        const char* received;
    } cases[] = {
        {"seconds=0.999", 29, "((), {'seconds': 0.999})"},
        {"'a b', seconds=1, flag=None", 30, "(('a b',), {'seconds': 1, 'flag': None})"},
        {"", 75, "((), {})"},
        {"[1, -2.5], {'k': (3,)}", 75, "(([1, -2.5], {'k': (3,)}), {})"},
    };
    for (const auto& c : cases) {
        tnValue text(c.arguments);
        // Scanning again on the same motion makes a new object, whose entry is then the last in
        // the log.
        ASSERT_EQ(1, m->scan(&text)) << c.arguments;
        EXPECT_EQ(c.frames, m->getDuration()) << c.arguments;
        EXPECT_EQ(c.received, eval("__import__('clips').log[-1][1:]")) << c.arguments;
    }
}

TEST_F(ScriptMotionTest, ArgumentsAreValuesNeverCode)
{
    // Several of these would be valid script once put between the parentheses of the call: "1) or
    // (2" would become "clips.Clip(1) or (2)", and "1), print(2" a tuple with a second call in it.
    const char* refused[] = {
        "__import__('os').getpid()",  "1), print(2", "*[1]", "**{'a': 1}", "x", "1) or (2",
        "seconds=open('/etc/passwd')"};
    tnScriptMotion m("m");
    m.setClass("clips.Clip");
    m.setProperty("tarnscript", tnValue(1.0f));
    for (const char* arguments : refused) {
        messages.clear();
        tnValue text(arguments);
        EXPECT_EQ(0, m.scan(&text)) << arguments;
        EXPECT_EQ(nullptr, m.getObject()) << arguments;
        // Stops the test here if there is no message, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(errors().empty()) << arguments;
        EXPECT_EQ("scan: TarnScript motion failed.\nscan: cmd='clips.Clip(" +
                      std::string(arguments) + ")'\n",
                  errors().back());
    }
    // An empty log shows that no object was built for any of the refused texts.
    EXPECT_EQ("[]", eval("__import__('clips').log"));
}

TEST_F(ScriptMotionTest, ClassNameThatIsNoDottedIdentifierIsRefused)
{
    const char* refused[] = {
        "",     "1walker", "walker;import os", "os.system('true') or walker", "walker.", ".walker",
        "a..b", "walker ", "wal-ker"};
    // Every name is tried in both conventions, and the same two messages are expected, so the name
    // is judged alike in each.
    for (const char* tarnscript : {"", "    tarnscript = 1;\n"})
        for (const char* cls : refused) {
            messages.clear();
            EXPECT_EQ(nullptr, readMotion(cls, "\"dummy\"", tarnscript)) << cls;
            EXPECT_EQ((std::vector<std::string>{"script motion m1: '" + std::string(cls) +
                                                    "' is not a script class name\n",
                                                "motion failed to initialize"}),
                      errors())
                << cls;
        }
    // Names such as "walker;import os" begin with a module that exists; its absence here shows
    // that not even that part was imported.
    EXPECT_EQ("False", eval("'walker' in __import__('sys').modules"));
    EXPECT_EQ(1, isDottedIdentifier("pkg.mod.Cls_2"));
}

TEST_F(ScriptMotionTest, ObjectsThatFailOrPrintEmptyAreRefused)
{
    const struct {
        const char* cls;
        const char* tarnscript;
        std::string error;
    } cases[] = {
        {"clips.Blank", "    tarnscript = 1;\n",
         "scan: TarnScript motion failed.\nscan: cmd='clips.Blank()'\n"},
        {"clips.Missing", "    tarnscript = 1;\n",
         "scan: TarnScript motion failed.\nscan: cmd='clips.Missing()'\n"},
        {"nomodule", "", "nomodule.nomodule('m1',ptr="},
    };
    for (const auto& c : cases) {
        messages.clear();
        EXPECT_EQ(nullptr, readMotion(c.cls, "\"\"", c.tarnscript)) << c.cls;
        // Guards the index below: with fewer than two messages, size() - 2 would wrap round to a
        // huge unsigned number.
        ASSERT_GE(errors().size(), 2u) << c.cls;
        // Only the beginning is compared, because the plain convention's message goes on with the
        // motion's address, which changes from run to run.
        EXPECT_EQ(0u, errors()[errors().size() - 2].find(c.error)) << errors()[errors().size() - 2];
        EXPECT_EQ("motion failed to initialize", errors().back());
    }
}

TEST_F(ScriptMotionTest, PrintedArgumentsAreWrittenAndReadBack)
{
    tnScriptMotion* m = readMotion("clips.Printed", "\"x=3\"", "    tarnscript = 1;\n");
    ASSERT_NE(nullptr, m);
    const std::string text = blockText(m);
    // The block was read with x=3, so x=4 can only be the object's own answer at the time of
    // writing. That answer also replaces the stored arguments.
    EXPECT_NE(std::string::npos, text.find("    data = (\"x=4\");\n")) << text;
    EXPECT_STREQ("x=4", m->getArguments());
    read(text);
    tnScriptMotion* back = dynamic_cast<tnScriptMotion*>(defaultms->findMotion("m1"));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ("((), {'x': 4})", eval("__import__('clips').log[-1][1:]"));

    // Without "_printArgs" the text is written as read, quotes escaped.
    tnScriptMotion* plain =
        readMotion("clips.Clip", "\"'a', seconds=1\"", "    tarnscript = 1;\n", "m2");
    ASSERT_NE(nullptr, plain);
    EXPECT_NE(std::string::npos, blockText(plain).find("    data = (\"'a', seconds=1\");\n"));
    EXPECT_EQ(nullptr, plain->callMethod("_printArgs", nullptr));  // a method it lacks
}

// The printed arguments are taken as the script wrote them and written so that they read back
// whole; a text the lexer cannot read back is refused where it is written.
TEST_F(ScriptMotionTest, PrintedArgumentsOfAnyTextReadBackWhole)
{
    // Three characters before the letters, 8,091 letters and the closing quote make 8,095. The
    // last case adds one space, and that text is refused.
    const std::string longest = "s='" + std::string(8091, 'a') + "'";  // 8,095 characters
    // Writing puts a backslash before each double quote and leaves other backslashes alone: a\\"b
    // is written a\\\"b. A quote that already follows a single backslash, as in a\"b, is refused.
    const struct {
        std::string printed;
        std::string data;      // as written, "" for the long texts
        std::string received;  // by the class when read back, as a script literal
        // A refused text is written as empty data, so the block still reads back, but the class
        // then gets no arguments.
        bool refused;
    } cases[] = {
        {"s='a', t=\"b\"", "\"s='a', t=\\\"b\\\"\"", "((), {'s': 'a', 't': 'b'})", false},
        {"s='a\\\\\"b', t='c:\\\\'", "\"s='a\\\\\\\"b', t='c:\\\\'\"",
         "((), {'s': 'a\\\\\"b', 't': 'c:\\\\'})", false},
        {"'\xc3\xa9',\n\tt=1", "\"'\xc3\xa9',\n\tt=1\"", "(('\xc3\xa9',), {'t': 1})", false},
        {"s=\"a\\\"b\"", "\"\"", "((), {})", true},
        {"s=1\\", "\"\"", "((), {})", true},  // a backslash at the end
        {longest, "", "((), {'s': '" + std::string(8091, 'a') + "'})", false},
        {longest + " ", "", "((), {})", true},
    };
    for (const auto& c : cases) {
        messages.clear();
        tnScriptMotion* m = readMotion("clips.Echo", "\"\"", "    tarnscript = 1;\n");
        ASSERT_NE(nullptr, m) << c.printed;
        // The text travels as hexadecimal, so quotes, newlines and bytes beyond ASCII reach the
        // script unchanged. It is set after the object is made, because the object is asked for it
        // only when the block is written.
        ASSERT_EQ(1, tnPy::evalSimple(("__import__('clips').printed = bytes.fromhex('" +
                                       hex(c.printed) + "').decode()")
                                          .c_str()));
        const std::string text = blockText(m);
        EXPECT_STREQ(c.printed.c_str(), m->getArguments());
        if (!c.data.empty()) {
            EXPECT_NE(std::string::npos, text.find("    data = (" + c.data + ");\n")) << text;
        }
        EXPECT_EQ(c.refused, !errors().empty()) << c.printed;
        messages.clear();
        read(text);
        EXPECT_TRUE(errors().empty()) << c.printed << ": " << errors()[0];
        ASSERT_NE(nullptr, defaultms->findMotion("m1")) << c.printed;
        // Compared as script values rather than as text, so the way the script prints its quotes
        // does not matter.
        EXPECT_EQ("True", eval("__import__('clips').log[-1][1:] == (" + c.received + ")"))
            << c.printed << ": " << eval("__import__('clips').log[-1][1:]");
    }
}

// Arguments that could not be read back leave the motion files as they were, and the saves say so.
TEST_F(ScriptMotionTest, ArgumentsThatCannotReadBackAreNotSaved)
{
    const ScratchDir dir;
    const std::string motions = dir.write("motions.mot", "old\n");
    const std::string group = dir.write("group.mot", "old\n");
    tnScriptMotion* m = readMotion("clips.Echo", "\"\"", "    tarnscript = 1;\n");
    ASSERT_NE(nullptr, m);
    // After both levels of escaping the script holds s=1 followed by one backslash, which would
    // fall right before the closing quote of the data.
    ASSERT_EQ(1, tnPy::evalSimple("__import__('clips').printed = 's=1\\\\'"));
    messages.clear();
    EXPECT_EQ(0, env->saveMotions(motions.c_str(), "w", 0, 1));
    EXPECT_EQ(0, defaultms->save(group.c_str()));
    EXPECT_EQ(4u, errors().size());  // each save: the argument text, then the file
    EXPECT_NE(std::string::npos, errors()[1].find("not written: it would not read back"));
    EXPECT_EQ("old\n", dir.read("motions.mot"));
    EXPECT_EQ("old\n", dir.read("group.mot"));

    // The same object now prints a text that reads back, so the save succeeds without the motion
    // being read again.
    ASSERT_EQ(1, tnPy::evalSimple("__import__('clips').printed = 's=1'"));
    messages.clear();
    EXPECT_EQ(1, env->saveMotions(motions.c_str(), "w", 0, 1));
    EXPECT_TRUE(errors().empty());
    EXPECT_NE(std::string::npos, dir.read("motions.mot").find("data = (\"s=1\");"));
}

TEST_F(ScriptMotionTest, ObservesTheLiveObjectsItNames)
{
    tnFigureImp* box = figure("box");
    tnFigureImp* other = figure("other");
    char live[64];
    std::snprintf(live, sizeof live, "_%p_tnFigure_p", static_cast<void*>(box));
    // Assigning to the slice changes the module's list in place. The list must be filled before
    // the block is read, since the names are looked up then.
    const std::string objects = std::string("__import__('clips').objects[:] = ['") + live +
        "', '_0x10_tnFigure_p', 'garbage']";
    ASSERT_EQ(1, tnPy::evalSimple(objects.c_str()));
    tnScriptMotion* m = readMotion("clips.Observing", "\"\"", "    tarnscript = 1;\n");
    ASSERT_NE(nullptr, m);
    // A name of the right form with no figure behind it and a name of no such form are both only
    // warned about; the motion is still made.
    EXPECT_EQ(
        (std::vector<std::string>{"script motion m1: '_0x10_tnFigure_p' names no live object\n",
                                  "script motion m1: 'garbage' names no live object\n"}),
        warnings());
    DeleteFigure(other);
    EXPECT_NE(nullptr, defaultms->findMotion("m1"));
    DeleteFigure(box);
    // The motion goes with the figure it observes, so it is looked up by name and the earlier
    // pointer is not used again.
    EXPECT_EQ(nullptr, defaultms->findMotion("m1"));

    // Nothing named at first: nothing observed.
    ASSERT_EQ(1, tnPy::evalSimple("__import__('clips').objects[:] = ['', 'x']"));
    tnFigureImp* kept = figure("kept");
    messages.clear();
    ASSERT_NE(nullptr, readMotion("clips.Observing", "\"\"", "    tarnscript = 1;\n", "m2"));
    EXPECT_TRUE(warnings().empty());
    DeleteFigure(kept);
    EXPECT_NE(nullptr, defaultms->findMotion("m2"));
}

TEST_F(ScriptMotionTest, WithoutAnObjectStepsDoNothing)
{
    tnScriptMotion m("idle");
    m.setProperty("tarnscript", tnValue(1.0f));
    // Without an object the steps give 0, not the default of 1 that a failing method leaves.
    EXPECT_EQ(0, m.preaction());
    EXPECT_EQ(0, m.apply(3));
    EXPECT_EQ(0, m.postaction());
    char* none = nullptr;
    EXPECT_EQ(0, m.presprint(&none));
    EXPECT_EQ(nullptr, m.callMethod("Update", "1"));
    EXPECT_EQ(1, m.init());
    char buffer[64] = "(";
    // The cursor starts after the parenthesis already in the buffer, so sprint must add just the
    // empty quoted text and no closing parenthesis.
    char* cursor = buffer + 1;
    m.sprint(&cursor);
    EXPECT_STREQ("(\"\"", buffer);
}

}  // namespace
