/*
 * Runs Python inside the host through tnPy, which evaluates expressions to objects or text, and
 * tnPyImp, which runs code, calls functions and methods and moves values in and out under a format
 * string. The fixture starts the interpreter for each test and captures messages, so a test can
 * check the return code, the converted value and the exact report. The run, get and set calls of
 * tnPyImp answer 0 for success and -1 for failure. Some failures are reported and others only
 * returned, and the tests pin down which. The last test does without the fixture, since it needs
 * the interpreter not to be running.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/MessageCapture.h"
#include "support/ScriptRoot.h"
#include "tnPy.h"
#include "tnPyImp.h"

namespace {

using Texts = std::vector<std::string>;

// The interpreter started over the library's own modules.
class Interpreter : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(tnPyImp::Init(0, nullptr, sourceRoot(), 0), 1);
        // Messages sent while starting are dropped, so that a test sees only its own.
        capture.clear();
    }
    // Runs in the namespace of __main__, where later calls with a null module find the names. A
    // failing assertion leaves only this helper; the test itself goes on.
    void run(const char* statements)
    {
        ASSERT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_STATEMENTS, statements, nullptr, nullptr,
                                       nullptr),
                  0)
            << statements;
    }
    int integer(const char* expression)
    {
        // A start value that no test expects, so a result that was never written stands out. The
        // check below is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value.
        int value = -12345;
        EXPECT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_EXPRESSION, expression, nullptr, "i", &value),
                  0)
            << expression;
        return value;
    }

    ScriptEnvironment environment;
    MessageCapture capture;
};

TEST_F(Interpreter, FailedEvaluationGivesEmptyTextAfterItsReport)
{
    EXPECT_STREQ(tnPy::evalToString("1/0"), "");
    // The report arrives as separate messages: the command, the exception, its type, a heading and
    // then the stack frame.
    EXPECT_EQ(capture.errors(), (Texts{"tnPy error, command: 1/0\n",
                                       "tnPy: exception: ZeroDivisionError('division by zero')\n",
                                       "tnPy: type= <class 'ZeroDivisionError'>\n",
                                       "tnPy: traceback=\n",
                                       "tnPy:     File \"<string>\", line 1, in <module>\n"}));
    capture.clear();
    // The object form answers null on failure, where the text form above answers an empty string.
    EXPECT_EQ(tnPy::evalString("no_such_name"), nullptr);
    ASSERT_FALSE(capture.errors().empty());
    EXPECT_EQ(capture.errors()[1], "tnPy: exception: NameError(\"name 'no_such_name' is not "
                                   "defined\")\n");
    capture.clear();
    EXPECT_STREQ(tnPy::evalToStringFmt("%d * %d", 6, 7), "42");
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(Interpreter, TextFormOfScriptObjects)
{
    run("class Broken:\n"
        "    def __repr__(self):\n"
        "        raise RuntimeError('no form')\n");
    // The text is the object's repr without its outer quotes when the first and last characters
    // are the same. For example, a value of q, ' and " is represented as 'q\'"'; the outer quotes
    // go, and \' stays as written. A repr that raises gives empty text and no report.
    const struct {
        const char* expression;
        const char* text;
    } cases[] = {
        {"None", ""},
        {"'abc'", "abc"},
        {"\"it's\"", "it's"},             // represented between double quotes
        {"'a\\\\b'", "a\\b"},             // \\ undone
        {"'x\\ny\\tz'", "x\ny\tz"},       // \n and \t undone
        {"'q\\'\"'", "q\\'\""},           // any other escape kept as written
        {"b'raw'", "b'raw'"},             // first and last characters differ
        {"42", "42"},
        {"0.1", "0.1"},
        {"[1, 'a']", "[1, 'a']"},
        {"Broken()", ""},
    };
    for (const auto& c : cases) {
        PyObject* value = tnPy::evalString(c.expression);
        ASSERT_NE(value, nullptr) << c.expression;
        EXPECT_STREQ(tnPy::asString(value), c.text) << c.expression;
        // The caller holds a reference to the evaluated object and has to release it, after the
        // text has been compared.
        tnPyImp::decRef(value);
    }
    EXPECT_STREQ(tnPy::asString(nullptr), "");
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(Interpreter, CodeTextInBothModes)
{
    EXPECT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_STATEMENTS, "x = 6 * 7", nullptr, nullptr, nullptr),
              0);
    // x is still there from the call before, since both run in __main__.
    EXPECT_EQ(integer("x + 1"), 43);
    EXPECT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_STATEMENTS, "raise ValueError('v')", nullptr,
                                   nullptr, nullptr),
              -1);
    ASSERT_GE(capture.errors().size(), 3u);
    EXPECT_EQ(capture.errors()[0], "tnPy error, command: raise ValueError('v')\n");
    EXPECT_EQ(capture.errors()[1], "tnPy: exception: ValueError('v')\n");

    // In a named module's namespace, and refused for a module that cannot be loaded (unreported).
    char* text = nullptr;
    EXPECT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_EXPRESSION, "__name__", "tnFindfile", "s", &text),
              0);
    EXPECT_STREQ(text, "tnFindfile");
    capture.clear();
    EXPECT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_EXPRESSION, "1", "no_such_module", "i", &text), -1);
    EXPECT_TRUE(capture.errors().empty());

    // A result that does not convert, and a format that would fill more than one target.
    int number = 0;
    // The text does not convert to an integer, which returns -1 in silence. The format "(ii)"
    // would need two targets while the call passes one, so it is refused, and this is the only one
    // of the two that is reported.
    EXPECT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_EXPRESSION, "'text'", nullptr, "i", &number), -1);
    EXPECT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_EXPRESSION, "(1, 2)", nullptr, "(ii)", &number), -1);
    EXPECT_EQ(capture.errors(), Texts{"tnPy: result format '(ii)' does not fill one target\n"});
}

TEST_F(Interpreter, GlobalsAreSetAndRead)
{
    EXPECT_EQ(tnPyImp::Set_Global(nullptr, "answer", "i", 42), 0);
    EXPECT_EQ(tnPyImp::Set_Global(nullptr, "word", "s", "it's"), 0);
    int answer = 0;
    char* word = nullptr;
    EXPECT_EQ(tnPyImp::Get_Global(nullptr, "answer", "i", &answer), 0);
    EXPECT_EQ(answer, 42);
    // A null module and "__main__" name the same namespace: the word was set through the one and
    // is read through the other.
    EXPECT_EQ(tnPyImp::Get_Global("__main__", "word", "s", &word), 0);
    EXPECT_STREQ(word, "it's");
    EXPECT_EQ(integer("answer * 2"), 84);

    EXPECT_EQ(tnPyImp::Set_Global("tnFindfile", "marker", "d", 2.5), 0);
    double marker = 0;
    EXPECT_EQ(tnPyImp::Get_Global("tnFindfile", "marker", "d", &marker), 0);
    EXPECT_DOUBLE_EQ(marker, 2.5);

    EXPECT_EQ(tnPyImp::Set_Global("no_such_module", "x", "i", 1), -1);
    EXPECT_EQ(tnPyImp::Get_Global(nullptr, "missing", "i", &answer), -1);
    // A failed read leaves the target untouched, so the 42 from before is still there.
    EXPECT_EQ(answer, 42);
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(Interpreter, FunctionsTakeArgumentsBuiltFromTheirFormat)
{
    run("def join(a, b, sep='-'):\n"
        "    return a + sep + b\n"
        "def double(n):\n"
        "    return 2 * n\n"
        "def fail(why):\n"
        "    raise KeyError(why)\n");
    char* text = nullptr;
    // The parentheses make the format an argument tuple, here three strings, the last of which
    // replaces the default separator.
    EXPECT_EQ(tnPyImp::Run_Function(nullptr, "join", "s", &text, "(sss)", "a", "b", "+"), 0);
    EXPECT_STREQ(text, "a+b");
    int twice = 0;
    EXPECT_EQ(tnPyImp::Run_Function("__main__", "double", "i", &twice, "i", 21), 0);  // one value
    EXPECT_EQ(twice, 42);
    EXPECT_EQ(tnPyImp::Run_Function("os.path", "basename", "s", &text, "(s)", "/a/b'c"), 0);
    EXPECT_STREQ(text, "b'c");
    // Without a result format and target the function is still called and its result is dropped.
    EXPECT_EQ(tnPyImp::Run_Function(nullptr, "join", nullptr, nullptr, "(ss)", "x", "y"), 0);
    EXPECT_TRUE(capture.errors().empty());

    EXPECT_EQ(tnPyImp::Run_Function(nullptr, "fail", "i", &twice, "(s)", "why"), -1);
    ASSERT_GE(capture.errors().size(), 4u);
    EXPECT_EQ(capture.errors()[0], "tnPy error in 'Run_Function': fail\n");
    EXPECT_EQ(capture.errors()[1], "tnPy: exception: KeyError('why')\n");
    EXPECT_EQ(capture.errors()[3], "tnPy: traceback=\n");
    EXPECT_EQ(capture.errors().back(), "tnPy:     File \"<string>\", line 6, in fail\n");

    capture.clear();
    // A function that does not exist and a format with an unclosed parenthesis fail without a
    // report, unlike an exception raised inside a function.
    EXPECT_EQ(tnPyImp::Run_Function(nullptr, "missing", "i", &twice, "()"), -1);
    EXPECT_EQ(tnPyImp::Run_Function(nullptr, "double", "i", &twice, "(i"), -1);  // bad format
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(Interpreter, MethodsOfScriptObjects)
{
    run("class Counter:\n"
        "    def __init__(self):\n"
        "        self.total = 0\n"
        "    def add(self, n, m=0):\n"
        "        self.total += n + m\n"
        "        return self.total\n"
        "    def bad(self):\n"
        "        return undefined_name\n"
        "counter = Counter()\n");
    PyObject* counter = nullptr;
    // The format "O" hands over the object itself, with a reference that is released at the end of
    // the test.
    ASSERT_EQ(tnPyImp::Get_Global(nullptr, "counter", "O", &counter), 0);
    int total = 0;
    // The total starts at 0, and 40 + 2 are added to it. It is then read back as a member, and a
    // member set from here is seen by the script.
    EXPECT_EQ(tnPyImp::Run_Method(counter, "add", "i", &total, "(ii)", 40, 2), 0);
    EXPECT_EQ(total, 42);
    EXPECT_EQ(tnPyImp::Get_Member(counter, "total", "i", &total), 0);
    EXPECT_EQ(total, 42);
    EXPECT_EQ(tnPyImp::Set_Member(counter, "total", "i", 7), 0);
    EXPECT_EQ(integer("counter.total"), 7);
    EXPECT_TRUE(capture.errors().empty());

    EXPECT_EQ(tnPyImp::Run_Method(counter, "missing", "i", &total, "()"), -1);
    EXPECT_EQ(tnPyImp::Get_Member(counter, "missing", "i", &total), -1);
    EXPECT_TRUE(capture.errors().empty());
    // A null argument format calls the method without arguments. The exception comes from the
    // method's body, so it is reported, while the missing names above were not.
    EXPECT_EQ(tnPyImp::Run_Method(counter, "bad", "i", &total, nullptr), -1);
    ASSERT_FALSE(capture.errors().empty());
    EXPECT_EQ(capture.errors()[0], "tnPy error in 'Run_Method': bad\n");
    EXPECT_EQ(tnPyImp::Run_Method(nullptr, "add", "i", &total, "(i)", 1), -1);

    capture.clear();
    PyObject* number = tnPy::evalString("42");
    // An integer object takes no new attributes, and this failure to set is reported.
    EXPECT_EQ(tnPyImp::Set_Member(number, "spare", "i", 1), -1);
    ASSERT_FALSE(capture.errors().empty());
    EXPECT_EQ(capture.errors()[0], "tnPy error in 'Set_Member': spare\n");
    tnPyImp::decRef(number);
    tnPyImp::decRef(counter);
}

TEST_F(Interpreter, CommandLineReadsStandardInput)
{
    ScratchDir dir;
    std::string input = dir.file("input", "typed = 6 * 7\n");
    // The process's standard input is replaced by the file, whose end stops the command loop as
    // ctrl-d would.
    ASSERT_NE(freopen(input.c_str(), "r", stdin), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tnPyImp::Run_Command_Line("tarn"), 0);
    std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 tests whether the output starts with the banner; what
    // follows it is left open.
    EXPECT_EQ(out.rfind("[tarn <ctrl-d exits>]\n", 0), 0u) << out;
    EXPECT_EQ(integer("typed"), 42);
}

TEST_F(Interpreter, ModulesReloadOnlyWhenAskedAndDummiesNever)
{
    ScratchDir modules;
    // The module counts its own runs: each time its body is executed, loads in __main__ goes up by
    // one.
    modules.file("counted.py", "import __main__\n"
                               "__main__.loads = getattr(__main__, 'loads', 0) + 1\n");
    PyObject* path = nullptr;
    ASSERT_EQ(tnPyImp::Get_Global("sys", "path", "O", &path), 0);
    // The folder goes in at index 0 of sys.path, so it is searched before the others.
    ASSERT_EQ(tnPyImp::Run_Method(path, "insert", nullptr, nullptr, "(is)", 0,
                                  modules.path().c_str()),
              0);
    tnPyImp::decRef(path);

    PyObject* first = tnPyImp::Load_Module("counted");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tnPyImp::Load_Module("counted"), first);
    EXPECT_EQ(integer("loads"), 1);
    tnPyImp::PY_RELOAD = 1;
    // The module is run again in place: the object stays the same while the count goes from 1 to
    // 2.
    EXPECT_EQ(tnPyImp::Load_Module("counted"), first);
    EXPECT_EQ(integer("loads"), 2);

    // A dummy module: never imported, so no file need exist, and never reloaded.
    ASSERT_EQ(tnPyImp::Make_Dummy_Module("scratchpad"), 0);
    PyObject* dummy = tnPyImp::Load_Module("scratchpad");
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(tnPyImp::Set_Global("scratchpad", "value", "i", 5), 0);
    // Reloading is still switched on here, yet the dummy comes back unchanged and keeps its value,
    // so the expression below gives 5 + 2 = 7.
    EXPECT_EQ(tnPyImp::Load_Module("scratchpad"), dummy);
    int value = 0;
    EXPECT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_EXPRESSION, "value + len('ab')", "scratchpad", "i",
                                   &value),
              0);
    EXPECT_EQ(value, 7);
    // The switch is static and would otherwise carry over into the tests that follow.
    tnPyImp::PY_RELOAD = 0;
    EXPECT_EQ(tnPyImp::Load_Module(nullptr), tnPyImp::Load_Module("__main__"));
    EXPECT_EQ(tnPyImp::Load_Module("no_such_module"), nullptr);
}

TEST_F(Interpreter, ExitRequestsNeverEndTheHost)
{
    testing::internal::CaptureStderr();
    // The exit request counts as a failed evaluation, answered with 0, and its text goes to
    // standard error.
    EXPECT_EQ(tnPy::evalSimple("raise SystemExit(3)"), 0);
    EXPECT_EQ(tnPy::evalSimple("import sys; sys.exit(4)"), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SystemExit: 3"), std::string::npos) << err;
    EXPECT_EQ(tnPy::evalToString("exit(5)"), std::string());
    EXPECT_EQ(tnPy::evalSimple("still_here = 1"), 1);
}

TEST_F(Interpreter, OverlongFormattedExpressionIsRefused)
{
    // With its quotes the first expression has 3002 characters and the second 3007, both over the
    // limit of 2047, and they are refused whole instead of being cut short. The 2000 letters
    // further down make 2007 characters with len('') around them and pass.
    std::string longText(3000, 'a');
    EXPECT_EQ(tnPy::eval("'%s'", longText.c_str()), nullptr);
    EXPECT_STREQ(tnPy::evalToStringFmt("len('%s')", longText.c_str()), "");
    EXPECT_EQ(capture.errors(), (Texts{"tnPy: expression longer than 2047 characters refused\n",
                                       "tnPy: expression longer than 2047 characters refused\n"}));
    std::string fits(2000, 'b');
    EXPECT_STREQ(tnPy::evalToStringFmt("len('%s')", fits.c_str()), "2000");
}

// The debugger takes its commands from sys.stdin: "c" runs on.
TEST_F(Interpreter, DebugSwitchRunsCallsAndCodeUnderPdb)
{
    // Eight "c" lines are supplied because each stop of the debugger uses one up, and three
    // debugged calls follow.
    run("import io, sys\n"
        "sys.stdin = io.StringIO('c\\n' * 8)\n"
        "def square(n):\n"
        "    return n * n\n");
    tnPyImp::PY_DEBUG = 1;
    testing::internal::CaptureStdout();
    int value = 0;
    EXPECT_EQ(tnPyImp::Run_Function(nullptr, "square", "i", &value, "(i)", 9), 0);
    EXPECT_EQ(value, 81);
    EXPECT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_EXPRESSION, "square(5) + 1", nullptr, "i", &value),
              0);
    EXPECT_EQ(value, 26);
    EXPECT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_STATEMENTS, "debugged = 1", nullptr, nullptr,
                                   nullptr),
              0);
    std::string out = testing::internal::GetCapturedStdout();
    // Switched off before integer() is called below, which would otherwise run under the debugger
    // as well.
    tnPyImp::PY_DEBUG = 0;
    // The prompt in the output proves that the debugger really ran, since the results alone would
    // be the same without it.
    EXPECT_NE(out.find("(Pdb)"), std::string::npos) << out;
    EXPECT_EQ(integer("debugged"), 1);
    EXPECT_TRUE(capture.errors().empty());
}

TEST(InterpreterNotRunning, EveryCallFailsQuietly)
{
    MessageCapture capture;
    EXPECT_EQ(tnPy::evalString("1"), nullptr);
    EXPECT_STREQ(tnPy::evalToString("1"), "");
    EXPECT_EQ(tnPy::evalSimple("x = 1"), 0);
    EXPECT_EQ(tnPyImp::Load_Module("os"), nullptr);
    int value = 0;
    EXPECT_EQ(tnPyImp::Run_Function("os", "getpid", "i", &value, "()"), -1);
    EXPECT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_EXPRESSION, "1", nullptr, "i", &value), -1);
    EXPECT_EQ(tnPyImp::Get_Global(nullptr, "x", "i", &value), -1);
    EXPECT_EQ(tnPyImp::Set_Global(nullptr, "x", "i", 1), -1);
    // Even the error report has nothing to say without an interpreter: it answers 1 and sends no
    // message.
    EXPECT_EQ(tnPyImp::Report_Error("x", nullptr), 1);
    EXPECT_TRUE(capture.all().empty());
}

}  // namespace
