// The anthropometric script module: the database query, its answers, the script percentile forms
// and the shipped tnAnthro module.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/MessageCapture.h"
#include "anthro/ScriptLog.h"
#include "support/ScriptRoot.h"
#include "support/TestHuman.h"
#include "tnAnthroPercentiles.h"
#include "tnAnthroQuery.h"
#include "tnAnthroScaleImp.h"
#include "tnPy.h"
#include "tnPyImp.h"
#include "tnValue.h"

namespace {

// A refused text reads as -1, which cannot be confused with an answer because answers are above
// zero. Blanks around a number are accepted, but anything else left over refuses the whole text.
TEST(AnthroAnswerValue, OnlyAWholeFiniteNumberAboveZeroIsAnAnswer)
{
    // The range that counts is that of a float: 1e39 fits a double but exceeds the largest float,
    // about 3.4e38, and 1e-60 becomes zero as a float, so it is not above zero. Words like nan and
    // inf, and hexadecimal, are forms that strtod would take but that are refused here.
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"", -1},        {"   ", -1},     {"abc", -1},     {"12abc", -1},    {"12 13", -1},
        {"nan", -1},     {"inf", -1},     {"-inf", -1},    {"infinity", -1}, {"-3", -1},
        {"0", -1},       {"0.0", -1},     {"-0", -1},      {" 42.5 ", 42.5f}, {"\t7\n", 7},
        {"1e400", -1},   {"1e39", -1},    {"1e-60", -1},   {"0x10", -1},     {"1e", -1},
        {".", -1},       {"+.5", 0.5f},   {"3.", 3},       {"2.5e1", 25},    {"1E+2", 100},
        {"True", -1},    {"None", -1},    {"'5'", -1},     {"5..0", -1},     {"--5", -1},
        {"175.5808", 175.5808f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(anthroAnswerValue(c.text), c.value) << "'" << c.text << "'";
    EXPECT_EQ(anthroAnswerValue(nullptr), -1);
}

// The interpreter over the library's own modules, a scratch folder on the module path for test
// modules, and the log the test modules write into (a module of its own, never reloaded).
class AnthroScript : public testing::Test {
protected:
    void SetUp() override
    {
        // The scratch folder goes on the module path here, so files that a test writes into it
        // later can be imported by name.
        startScriptWithModules(dir);
    }

    // The stand-in for tnAnthro: logs the database asked for; "unserved" has no module.
    void useStandIn()
    {
        dir.file("standin.py",
                 "import eqlog\n"
                 "def getAnthroDatabasePyModule(db):\n"
                 "    eqlog.calls.append('module|' + db)\n"
                 "    return None if db == 'unserved' else 'eqtest'\n");
        ASSERT_EQ(tnPy::evalSimple("import standin as tnAnthro"), 1);
    }

    // The equation module: the class Custom (also under a name with quotes and %s) logs what it
    // is given and asked; Broken raises. headAnswer is its answer for ("HEAD", 0).
    void writeEquations(const std::string& headAnswer)
    {
        // headAnswer is pasted in as Python source, so 12.5 arrives as a float and '33.25', with
        // its quotes, as a string. The table mixes usable answers with junk, and pairs missing
        // from it answer -1. The odd class name is put in through globals() because it is no valid
        // identifier, so it can be found only by looking up the exact string.
        dir.file("eqtest.py",
                 "import eqlog\n"
                 "ANSWERS = {('HEAD', 0): " + headAnswer + ", ('NECK', 1): ' 7 ', ('TORSO', 2): 'abc',\n"
                 "           ('HAND', 0): 0, ('FOOT', 2): None, ('CALF', 1): float('inf'),\n"
                 "           ('PELVIS', 0): -3, ('THIGH', 2): '40'}\n"
                 "class Custom:\n"
                 "    def __init__(self, figure, stature, weight):\n"
                 "        eqlog.calls.append('init|%s|%r|%r' % (figure, stature, weight))\n"
                 "        self.figure = figure\n"
                 "    def GetDimension(self, part, index):\n"
                 "        eqlog.calls.append('dim|%s|%d' % (part, index))\n"
                 "        return ANSWERS.get((part, index), -1)\n"
                 "    def GetWeight(self):\n"
                 "        eqlog.calls.append('weight')\n"
                 "        return 70\n"
                 "    def GetStature(self):\n"
                 "        eqlog.calls.append('stature')\n"
                 "        return '180.5'\n"
                 "class Broken:\n"
                 "    def __init__(self, *args):\n"
                 "        eqlog.calls.append('broken')\n"
                 "        raise RuntimeError('no equations')\n"
                 "globals()[\"it's \\\"%s\\\"\"] = Custom\n");
    }

    // What the test modules logged since the last call, and the log emptied.
    std::vector<std::string> logged() { return takeScriptLog(); }

    // The result comes back as Python's str() would write it: a string without its quotes, None as
    // the word None.
    static std::string eval(const char* text) { return tnPy::evalToString(text); }

    // The thirty questions in order.
    static std::vector<std::string> dimensionQuestions()
    {
        // The part is the outer loop and the index the inner one: HEAD 0, HEAD 1, HEAD 2, then
        // NECK 0. The log is compared in full, so this order is part of what is checked.
        std::vector<std::string> out;
        for (const char* part : anthroModuleParts)
            for (int i = 0; i < 3; ++i)
                out.push_back(std::string("dim|") + part + "|" + std::to_string(i));
        return out;
    }

    bool anyErrorContains(const std::string& text) const
    {
        for (const std::string& e : capture.errors())
            if (e.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so the environment outlives the capture and the
    // scratch folder. Keep it first.
    ScriptEnvironment environment;
    MessageCapture capture;
    ScratchDir dir;
};

// A stature or weight of exactly -1 means unknown and is asked of the class after the dimensions,
// weight before stature. A value the caller already gave is not echoed: its field in the answers
// stays -1.
TEST_F(AnthroScript, TheClassGetsFigureStatureAndWeightAndIsAskedInOrder)
{
    useStandIn();
    writeEquations("12.5");
    const struct {
        float stature, weight;
        const char* given;               // what the constructor receives
        std::vector<std::string> after;  // what is asked after the thirty dimensions
        float answeredWeight, answeredStature;
    } cases[] = {
        {170, 65, "init|fig|170.0|65.0", {}, -1, -1},
        {-1, 65, "init|fig|-1.0|65.0", {"stature"}, -1, 180.5f},
        {170, -1, "init|fig|170.0|-1.0", {"weight"}, 70, -1},
        {-1, -1, "init|fig|-1.0|-1.0", {"weight", "stature"}, 70, 180.5f},
        {-1.5f, 0, "init|fig|-1.5|0.0", {}, -1, -1},  // only exactly -1 is asked for
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        tnAnthroAnswers out;
        askAnthroDatabase("Custom", "fig", c.stature, c.weight, out);
        ASSERT_TRUE(out.instance);
        // The whole conversation in order: one module lookup, one construction, thirty dimensions,
        // then whatever was unknown. Reading the log also empties it, so the next case starts from
        // nothing.
        std::vector<std::string> expected = {"module|Custom", c.given};
        for (const std::string& q : dimensionQuestions())
            expected.push_back(q);
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(logged(), expected);
        EXPECT_EQ(out.weight, c.answeredWeight);
        EXPECT_EQ(out.stature, c.answeredStature);
        // The instance stays bound to eqnInst in the main namespace after the question is done,
        // where other scripts can reach it.
        EXPECT_EQ(eval("eqnInst.figure"), "fig");

        // Numbers, number text with blanks; junk, 0, None, inf and negatives are no answer.
        for (int part = 0; part < 10; ++part)
            for (int i = 0; i < 3; ++i) {
                // Of the eight entries in ANSWERS three survive: 12.5 for HEAD 0, ' 7 ' for NECK 1
                // and '40' for THIGH 2. The other five are junk and read as -1, like the pairs the
                // table lacks.
                float expect = -1;
                if (part == 0 && i == 0)
                    expect = 12.5f;
                else if (part == 1 && i == 1)
                    expect = 7;
                else if (part == 7 && i == 2)
                    expect = 40;
                EXPECT_EQ(out.dimensions[part][i], expect) << anthroModuleParts[part] << " " << i;
            }
    }
    // Unusable answers are dropped quietly; they are not reported as errors.
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(AnthroScript, WithoutAClassOrModuleThereIsNoInstanceAndNothingIsAsked)
{
    useStandIn();
    writeEquations("12.5");
    const struct {
        const char* database;
        // A module that lacks the class is reported, while a database that tnAnthro serves with
        // None is an ordinary no and stays silent.
        std::vector<std::string> errors;
    } cases[] = {{"Missing", {"anthro: eqtest has no Missing\n"}}, {"unserved", {}}};
    for (const auto& c : cases) {
        const char* database = c.database;
        SCOPED_TRACE(database);
        capture.clear();
        tnAnthroAnswers out;
        // Both values are unknown here, so weight and stature would be asked for if there were an
        // instance. The log holding just the module lookup shows that they are not.
        askAnthroDatabase(database, "fig", -1, -1, out);
        EXPECT_FALSE(out.instance);
        for (auto& row : out.dimensions)
            for (float value : row)
                EXPECT_EQ(value, -1);
        EXPECT_EQ(out.weight, -1);
        EXPECT_EQ(out.stature, -1);
        EXPECT_EQ(logged(), std::vector<std::string>{std::string("module|") + database});
        EXPECT_EQ(capture.errors(), c.errors);
        EXPECT_EQ(eval("eqnInst is None"), "True");
    }
}

TEST_F(AnthroScript, AFailedConstructionLeavesNoInstanceNeverAnEarlierOne)
{
    useStandIn();
    writeEquations("12.5");
    // The same object takes both answers. After the first call it holds 12.5 for HEAD 0, so the -1
    // expected later shows that a new question resets it.
    tnAnthroAnswers out;
    askAnthroDatabase("Custom", "first", 170, 65, out);
    ASSERT_TRUE(out.instance);
    EXPECT_EQ(eval("eqnInst.figure"), "first");
    // Throws away the entries of the first question, so that the comparison below sees the second
    // one alone.
    logged();

    askAnthroDatabase("Broken", "second", -1, -1, out);
    EXPECT_FALSE(out.instance);
    EXPECT_EQ(out.dimensions[0][0], -1);
    EXPECT_EQ(out.weight, -1);
    // The class logs before it raises, so its constructor did run; no dimension is asked
    // afterwards.
    EXPECT_EQ(logged(), (std::vector<std::string>{"module|Broken", "broken"}));
    EXPECT_EQ(eval("eqnInst is None"), "True");
    EXPECT_TRUE(anyErrorContains("no equations"));
    EXPECT_TRUE(anyErrorContains("tnPy: traceback="));
}

TEST_F(AnthroScript, TheModuleIsReloadedForEveryQuestion)
{
    useStandIn();
    writeEquations("12.5");
    tnAnthroAnswers out;
    askAnthroDatabase("Custom", "fig", 170, 65, out);
    EXPECT_EQ(out.dimensions[0][0], 12.5f);
    writeEquations("'33.25'");
    askAnthroDatabase("Custom", "fig", 170, 65, out);
    EXPECT_EQ(out.dimensions[0][0], 33.25f);
    EXPECT_EQ(eval("eqtest.ANSWERS[('HEAD', 0)]"), "33.25");  // bound in the main namespace

    // An edit that no longer loads leaves no instance rather than the stale equations.
    dir.file("eqtest.py", "syntax error here\n");
    // The module loaded before is still known to Python at this point, yet a failed reload must
    // not fall back on it: the instance is gone and the earlier 33.25 reads -1 again.
    askAnthroDatabase("Custom", "fig", 170, 65, out);
    EXPECT_FALSE(out.instance);
    EXPECT_EQ(out.dimensions[0][0], -1);
    EXPECT_FALSE(capture.errors().empty());
}

TEST_F(AnthroScript, NamesWithQuotesAndFormatsReachTheModuleIntact)
{
    useStandIn();
    writeEquations("12.5");
    // Quotes would end a Python literal early, %s and %d would be taken up by a formatting call,
    // and a backslash at the end would escape the closing quote. Any of these would show if the
    // names were pasted into script text unescaped.
    const std::string database = "it's \"%s\"";
    const std::string figure = "f'ig\"%d\\";
    tnAnthroAnswers out;
    askAnthroDatabase(database.c_str(), figure.c_str(), 170, 65, out);
    EXPECT_TRUE(out.instance);
    std::vector<std::string> log = logged();
    // Stops the test before the two entries are read if the log is shorter than that.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "module|" + database);
    EXPECT_EQ(log[1], "init|" + figure + "|170.0|65.0");
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(AnthroScript, WithoutTnAnthroEverythingAnswersNothing)
{
    // Succeeds only if the name was bound, so it also shows that starting the script had brought
    // tnAnthro in.
    ASSERT_EQ(tnPy::evalSimple("del tnAnthro"), 1);
    tnAnthroAnswers out;
    askAnthroDatabase("ANSUR", "fig", -1, 70, out);
    EXPECT_FALSE(out.instance);
    EXPECT_EQ(out.stature, -1);
    EXPECT_EQ(getNumAnthroDatabases(), 0u);
    EXPECT_STREQ(getAnthroDatabaseName(0), "");
    EXPECT_EQ(getNumPercentiles("ANSUR"), 0u);
    EXPECT_EQ(getPercentile("ANSUR", 2), 0);
    EXPECT_EQ(getStatureValueInCM("ANSUR", 50, tnHuman::MALE), 0);
    EXPECT_EQ(getWeightValueInKG("ANSUR", 50, tnHuman::FEMALE), 0);
    EXPECT_TRUE(anyErrorContains("no script module tnAnthro"));

    // A tnAnthro without the functions, or whose functions raise or answer junk.
    capture.clear();
    // Each function fails in its own way. Raising, or text that is no number, gives 0, while nan
    // and 1e300, which are numbers but no finite float, give -1. getPercentileWeight and
    // getAnthroDatabasePyModule are left out, so that the errors naming them can be checked.
    dir.file("junk.py",
             "def getNumAnthroDatabases(): raise RuntimeError('down')\n"
             "def getAnthroDatabaseName(i): return object()\n"
             "def getPercentile(db, i): return 'many' if i == 0 else float('nan')\n"
             "def getPercentileHeight(db, p, sex): return 1e300\n"
             "def getNumPercentiles(db): return -4\n");
    ASSERT_EQ(tnPy::evalSimple("import junk as tnAnthro"), 1);
    EXPECT_EQ(getNumAnthroDatabases(), 0u);
    EXPECT_NE(std::string(getAnthroDatabaseName(0)).find("object"), std::string::npos);
    EXPECT_EQ(getPercentile("ANSUR", 0), 0);
    EXPECT_EQ(getPercentile("ANSUR", 1), -1);
    EXPECT_EQ(getStatureValueInCM("ANSUR", 50, tnHuman::MALE), -1);  // beyond a float
    // Converted straight to unsigned, -4 would become a huge count and send a caller's loop far
    // past the end.
    EXPECT_EQ(getNumPercentiles("ANSUR"), 0u);  // a negative count counts nothing
    EXPECT_EQ(getWeightValueInKG("ANSUR", 50, tnHuman::MALE), 0);
    askAnthroDatabase("ANSUR", "fig", -1, 70, out);
    EXPECT_FALSE(out.instance);
    EXPECT_TRUE(anyErrorContains("down"));
    EXPECT_TRUE(anyErrorContains("anthro: tnAnthro has no getPercentileWeight\n"));
    EXPECT_TRUE(anyErrorContains("anthro: tnAnthro has no getAnthroDatabasePyModule\n"));
}

// A plain TEST without the fixture, whose SetUp is what starts the interpreter. The answers match
// those for a missing tnAnthro, but here nothing may be reported, not even an error.
TEST(AnthroScriptNotRunning, EveryFormAnswersNothingSilently)
{
    MessageCapture capture;
    tnAnthroAnswers out;
    askAnthroDatabase("ANSUR", "fig", -1, -1, out);
    EXPECT_FALSE(out.instance);
    EXPECT_EQ(getNumAnthroDatabases(), 0u);
    EXPECT_STREQ(getAnthroDatabaseName(0), "");
    EXPECT_EQ(getStatureValueInCM("ANSUR", 50, tnHuman::MALE), 0);
    EXPECT_TRUE(capture.all().empty());
}

TEST_F(AnthroScript, TheShippedModuleServesTableZeroAsANSUR)
{
    EXPECT_EQ(getNumAnthroDatabases(), 1u);
    EXPECT_STREQ(getAnthroDatabaseName(0), "ANSUR");
    EXPECT_STREQ(getAnthroDatabaseName(1), "");
    EXPECT_EQ(getNumPercentiles("ANSUR"), 5u);
    EXPECT_EQ(getNumPercentiles("NHANES"), 0u);
    // The script forms take the percentile itself, the table forms its column: 50 here goes with
    // index 2 there. The loop pairs the two and expects the same figure from both.
    const float percentiles[] = {1, 5, 50, 95, 99};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(getPercentile("ANSUR", i), percentiles[i]);
        const auto p = static_cast<ANTHRO_PERCENTILE>(i);
        for (tnHuman::gender sex : {tnHuman::MALE, tnHuman::FEMALE}) {
            EXPECT_EQ(getStatureValueInCM("ANSUR", percentiles[i], sex),
                      getStatureValueInCM(ANTHRO_DB_ANSUR, p, sex));
            EXPECT_EQ(getWeightValueInKG("ANSUR", percentiles[i], sex),
                      getWeightValueInKG(ANTHRO_DB_ANSUR, p, sex));
        }
    }
    EXPECT_EQ(getPercentile("ANSUR", 5), -1);
    EXPECT_EQ(getStatureValueInCM("ANSUR", 50, tnHuman::MALE), 175);
    EXPECT_EQ(getStatureValueInCM("ANSUR", 50, tnHuman::FEMALE), 163);
    // There is no interpolation between columns: 30 lies between 5 and 50 and has no value.
    EXPECT_EQ(getStatureValueInCM("ANSUR", 30, tnHuman::MALE), -1);
    EXPECT_EQ(getWeightValueInKG("ANSUR", 30, tnHuman::FEMALE), -1);
    // Unlike the table form, which reads table zero for an unknown database, the script form
    // answers -1 for a name it does not know.
    EXPECT_EQ(getStatureValueInCM("NHANES", 50, tnHuman::MALE), -1);
    EXPECT_EQ(getStatureValueInCM("it's", 50, tnHuman::MALE), -1);
    EXPECT_TRUE(capture.errors().empty());
}

// Given one measure, the class answers the mean of the other under the model: the mean moved by r
// times the ratio of the deviations for each unit. A weight of 100 gives 175.5808 + 0.3284 *
// 21.5132, about 182.65 cm; a stature of 190 gives about 91.58 kg.
TEST_F(AnthroScript, TheANSURClassAnswersConditionalMeans)
{
    const double mS = 175.5808, mW = 78.4868, sS = 6.6788, sW = 11.1033, r = 0.546;
    tnAnthroAnswers out;
    askAnthroDatabase("ANSUR", "fig", -1, static_cast<float>(mW), out);
    ASSERT_TRUE(out.instance);
    EXPECT_NEAR(out.stature, 175.5808, 1e-4);
    EXPECT_EQ(out.weight, -1);  // not asked
    for (auto& row : out.dimensions)
        for (float value : row)
            EXPECT_EQ(value, -1);

    for (double stature : {150.0, 175.5808, 190.0}) {
        askAnthroDatabase("ANSUR", "fig", static_cast<float>(stature), -1, out);
        // The expected value starts from the same float the database received, since 175.5808 has
        // no exact float.
        EXPECT_NEAR(out.weight, mW + r * sW / sS * (static_cast<float>(stature) - mS), 1e-3);
        EXPECT_EQ(out.stature, -1);
    }
    askAnthroDatabase("ANSUR", "fig", -1, 100, out);
    EXPECT_NEAR(out.stature, mS + r * sS / sW * (100 - mW), 1e-3);
    // With nothing to condition on there is no mean to give, but the instance is still made; a
    // missing answer and a missing instance are different things.
    askAnthroDatabase("ANSUR", "fig", -1, -1, out);  // neither known: no answer
    EXPECT_TRUE(out.instance);
    EXPECT_EQ(out.weight, -1);
    EXPECT_EQ(out.stature, -1);

    askAnthroDatabase("NHANES", "fig", -1, 70, out);
    EXPECT_FALSE(out.instance);
    EXPECT_EQ(eval("eqnInst is None"), "True");
    EXPECT_TRUE(capture.errors().empty());
}

// The "weight" property read back in each unit: text beyond a float is no weight.
class AnthroWeightProperty : public TestHumanTest {};

TEST_F(AnthroWeightProperty, TextBeyondAFloatHasNoWeight)
{
    tnHuman* human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    tnAnthroScale* scaler = human->initAnthroscale("ANSUR");
    ASSERT_NE(nullptr, scaler);
    // The range is judged after conversion: 1e36 kg fits a float but is 1e39 grams, and 3e38 kg
    // passes the float limit once turned into pounds. Text that is no number reads 0, not -1.
    const struct {
        const char* text;
        tnScene::massUnits units;
        float weight;
    } cases[] = {
        {"70.000000", tnScene::kg, 70},   {"70", tnScene::gram, 70000},
        {"1e39", tnScene::kg, -1},        {"1e36", tnScene::gram, -1},
        {"3e38", tnScene::lb, -1},        {"1e400", tnScene::kg, -1},
        {"nan", tnScene::kg, -1},         {"abc", tnScene::kg, 0},
        {"-1e39", tnScene::kg, -1},
    };
    for (const auto& c : cases) {
        // The scaler is made once and the text changes under it, so the weight must be read from
        // the property at each call.
        figure->setProperty("weight", tnValue(c.text));
        EXPECT_EQ(scaler->getWeight(c.units), c.weight) << c.text << " in " << c.units;
    }
}

}  // namespace
