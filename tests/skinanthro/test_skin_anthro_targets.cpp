// Target body dimensions of the smooth-skin scaler: the two target steps beside a model of their
// formulas, with equation modules that answer nothing, a length, or text; the script-free ANSUR
// equations; the tabulated percentiles.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "anthro/ScriptLog.h"
#include "support/MessageCapture.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnPy.h"
#include "tnSite.h"
#include "tnSmoothSkinAnthroImp.h"

namespace {

using D = anthroDimensions;

// Reaches the scaler's protected steps.
class TargetScaler : public tnSmoothSkinAnthroImp {
public:
    // Without a human the scaler can still run the ANSUR equations and the percentile lookup, and
    // it lets a test see what the first two steps do when the head sites cannot be found.
    TargetScaler() = default;
    TargetScaler(tnHuman* human, const char* database, HUMAN_TYPE type) : tnSmoothSkinAnthroImp(human, database)
    {
        // Assigned in the body because a constructor's initializer list cannot name a member of
        // the base class.
        humanType = type;
    }
    // Changes database and sex on a living scaler, so a test can check that nothing from an
    // earlier database's object carries over into the next step.
    void setDatabase(const char* name, HUMAN_TYPE type)
    {
        anthroDatabase = name;
        humanType = type;
    }
    using tnSmoothSkinAnthroImp::_computeALPHA1dimensions_;
    using tnSmoothSkinAnthroImp::_computeANSURdimensions_;
    using tnSmoothSkinAnthroImp::_computeBETAdimensions_;
    using tnSmoothSkinAnthroImp::_getPercentileValue_;
};

// Searches the 50 names in order. An unknown name records a failure and yields 0, so callers still
// get a valid index; an ASSERT could not be used here because it needs a function returning void.
int fieldIndex(const std::string& name)
{
    for (int i = 0; i < 50; ++i)
        if (name == anthroDimensionNames[i])
            return i;
    ADD_FAILURE() << "no dimension " << name;
    return 0;
}

// Relies on the record's indexing following the order of anthroDimensionNames. It needs a
// non-const record, so the models cast const away where they only read.
float& field(D& d, const std::string& name) { return d[fieldIndex(name)]; }

// What a test module answers, as the scaler should read it; empty without an instance.
struct Answers {
    bool instance = false;
    std::map<std::string, float> values;
    // Answers -1 both without an instance and for a name the module does not know, so the models
    // need just one test for "no answer".
    float operator()(const std::string& name) const
    {
        auto it = values.find(name);
        return instance && it != values.end() ? it->second : -1;
    }
};

// The equation modules: every class logs its construction and questions; Silent answers nothing,
// Thigh a thigh length and the regressed stature and weight, Text numbers as text and junk.
const char* const kEquations = R"(import eqlog
class Base:
    ANSWERS = {}
    def __init__(self, figure, stature, weight):
        eqlog.calls.append('init|%s|%r|%r' % (figure, stature, weight))
        self.figure = figure
    def GetDimension(self, name, index):
        eqlog.calls.append('dim|%s|%d' % (name, index))
        return self.ANSWERS.get(name, -1)
    def __str__(self):
        return 'eq<' + self.figure + '>'
class Silent(Base):
    pass
class Thigh(Base):
    ANSWERS = {'THIGH_L': 40, 'REGRESSED_HEIGHT': 181.5, 'REGRESSED_WEIGHT': '72.25'}
class Text(Base):
    ANSWERS = {'HEAD_B': ' 15.5 ', 'HEAD_D': 'abc', 'NECK_L': '', 'CHEST_B': 0, 'WAIST_B': float('nan'),
               'CALF_L': '-3', 'FOOT_L': 'inf', 'HAND_L': None, 'KNEE_B': '1e400', 'BUTT_B': '12.25cm',
               'REGRESSED_HEIGHT': 'tall', 'REGRESSED_WEIGHT': ' 80 '}
class Broken:
    def __init__(self, *args):
        raise RuntimeError('no equations')
class Mute:
    def __init__(self, *args):
        eqlog.calls.append('mute')
)";

// Restates the script classes as the numbers the scaler should accept. "unserved" has no module
// and the constructor of "Broken" raises, so neither has an instance.
Answers answersOf(const std::string& database)
{
    Answers a;
    a.instance = database != "unserved" && database != "Broken";
    if (database == "Thigh")
        a.values = {{"THIGH_L", 40}, {"REGRESSED_HEIGHT", 181.5f}, {"REGRESSED_WEIGHT", 72.25f}};
    // Of all the entries in Text just two count: ' 15.5 ' and ' 80 ', whose blanks are ignored.
    // Zero, negative, infinite, overflowing, non-numeric and None answers, and a number with a
    // unit such as '12.25cm', are expected to be treated as no answer.
    if (database == "Text")
        a.values = {{"HEAD_B", 15.5f}, {"REGRESSED_WEIGHT", 80}};
    return a;
}

// The ratio the scalers use: neutral over a missing (-1) or zero current value or when not finite.
float neutralRatio(double num, double den, bool dimension)
{
    // The flag tells a dimension, where -1 means missing, from a computed difference, where -1
    // could be an honest value. A zero denominator is neutral in both cases.
    if (den == 0 || (dimension && den == -1))
        return 1;
    const float r = static_cast<float>(num / den);
    return std::isfinite(r) ? r : 1;
}

// Keeps the missing mark intact. Multiplied by 1.1 it would become -1.1, which later tests for -1
// would take for a measurement.
float scaledBy(float current, float factor) { return current == -1 ? -1 : current * factor; }

// Overwrites a field where the script gave an answer and leaves the rest. It stops after the first
// 46 names; the regressed stature and weight come in through givenOrRegressed instead.
void fromScript(const Answers& a, D& out)
{
    for (int i = 0; i < 46; ++i)
        if (a(anthroDimensionNames[i]) != -1)
            out[i] = a(anthroDimensionNames[i]);
}

// Changes S and W in place. A given value wins over the script: with "Thigh" a stature of -1
// becomes 181.5, but 170 stays 170. With "Text" the stature stays -1, since 'tall' is no number,
// while a missing weight becomes 80.
void givenOrRegressed(const Answers& a, float& S, float& W)
{
    if (S == -1 && a.instance)
        S = a("REGRESSED_HEIGHT");
    if (W == -1 && a.instance)
        W = a("REGRESSED_WEIGHT");
}

// The first step written out from its description; h is the head top above the neck joint.
D modelAlpha(float S, float W, const D& cur, double h, const Answers& a, float headTopLeft)
{
    // Must come first, because every factor below depends on S or W.
    givenOrRegressed(a, S, W);
    D out{};
    out.HEAD_TOP_H = headTopLeft;
    out.HT = S;
    out.WT = W;
    // The target head height is 22 at a stature of 160 and 24.5 at 191, and its ratio to the
    // current head height scales all head and neck fields. A missing or zero current height gives
    // 1.
    const float fHead = neutralRatio(22 + (2.5 / 31) * (S - 160.0), cur.HEAD_H, true);
    for (const char* name : {"HEAD_B", "HEAD_D", "HEAD_H", "NECK_B", "NECK_D", "NECK_L"})
        field(out, name) = scaledBy(field(const_cast<D&>(cur), name), fHead);
    // Takes the head out of both statures, so the other lengths share what remains. With a current
    // stature of 160, h of 30, a target of 190 and a head factor of 1.1, the factor is (190 - 33)
    // / (160 - 30), about 1.208.
    const float fLen = cur.HT == -1 ? 1 : neutralRatio(S - fHead * h, cur.HT - h, false);
    for (const char* name : {"FOOT_H", "CALF_L", "THIGH_L", "BICEP_L", "FOREARM_L", "HAND_L", "FULL_TORSO_L",
                             "TORSO_L", "PELVIS_H", "FOOT_B", "FOOT_L"})
        field(out, name) = scaledBy(field(const_cast<D&>(cur), name), fLen);
    // The factor is 0.9375 at 64 kg and exactly 1 at 78 kg, since 14 / 224 is 0.0625. A weight
    // still at -1 runs through the same formula and gives about 0.647.
    const float fGirth = static_cast<float>(0.9375 + (W - 64.0) / 224);
    for (const char* name :
         {"THIGH_INT_B", "THIGH_INT_D", "THIGH_B", "THIGH_D", "KNEE_B", "KNEE_D", "CALF_B", "CALF_D", "ANK_MIN_B",
          "ANK_MIN_D", "ANKLE_B", "ANKLE_D", "BICEP_B", "BICEP_D", "ELBOW_B", "ELBOW_D", "WRIST_B", "WRIST_D",
          "HAND_B", "HAND_D", "CHEST_B", "CHEST_ANT_D", "CHEST_PST_D", "WAIST_B", "WAIST_ANT_D", "WAIST_PST_D",
          "BUTT_B", "BUTT_ANT_D", "BUTT_PST_D"})
        field(out, name) = scaledBy(field(const_cast<D&>(cur), name), fGirth);
    // Comes last so that a script's answer replaces the computed value, even in a field that was
    // -1.
    fromScript(a, out);
    return out;
}

// The second step written out from its description.
D modelBeta(float S, float W, const D& cur, const D& alpha, const Answers& a, bool male)
{
    givenOrRegressed(a, S, W);
    D out = alpha;  // head breadth and height and every girth come from the first step
    // One intermediate feeds both neck fields, so they keep a fixed proportion. For a male of 175
    // and 80 kg it is 38.2498, which gives a NECK_D of about 13.97 and a NECK_B of about 10.60.
    const double n = male ? 0.147 * W - 0.041 * S + 33.6648 : 0.138 * W - 0.02 * S + 26.2746;
    out.NECK_D = static_cast<float>(male ? 95.17 * n / 260.49 : 88.71 * n / 255.34);
    out.NECK_B = static_cast<float>(male ? 72.21 * n / 260.49 : 71.57 * n / 255.34);
    // Takes slope and intercept for males, then for females. A male stature of 175 gives a HEAD_D
    // of 0.036558678 * 175 + 13.29170917, about 19.69.
    auto lin = [&](double m, double c, double f, double g) { return static_cast<float>(male ? m * S + c : f * S + g); };
    out.HEAD_D = lin(0.036558678, 13.29170917, 0.035718652, 12.90238451);
    // TORSO_L and PELVIS_H split this length between them, so they add up to it. At 175 it is
    // about 51.94, of which a male gets 43.08 and 8.87.
    const double full = 0.296809907 * S;
    out.FULL_TORSO_L = static_cast<float>(full);
    out.TORSO_L = static_cast<float>((male ? 0.829310561 : 0.811034035) * full);
    out.PELVIS_H = static_cast<float>(full - (male ? 0.829310561 : 0.811034035) * full);
    out.BICEP_L = lin(0.205687108, -2.034149958, 0.2034419, -1.960668657);
    out.FOREARM_L = lin(0.166443307, -0.1972442531, 0.164537405, -0.5607179113);
    out.HAND_L = lin(0.095185167, 2.664879105, 0.096714048, 2.287333296);
    out.HAND_B = lin(0.029008341, 3.949421201, 0.027364739, 3.482705558);
    out.HAND_D = lin(0.03030303, -2.017515152, 0.026845235, -1.563245451);
    out.THIGH_L = lin(0.275122468, -5.633161643, 0.270832588, -4.075812653);
    out.CALF_L = lin(0.304838665, -10.07651562, 0.296841378, -8.32176504);
    out.FOOT_B = lin(0.037517583, 3.474978509, 0.031217757, 3.880086599);
    out.FOOT_L = lin(0.137290907, 2.862506736, 0.129297844, 2.862506736);
    out.FOOT_H = lin(0.0373938, 0.1411318631, 0.033246882, 0.6443940933);
    // Computed before the script's answers are copied in, so it rests on the formula's head depth
    // and a scripted HEAD_D would not alter it. Without a current head depth the head top and neck
    // length keep their size.
    const float r = neutralRatio(out.HEAD_D, cur.HEAD_D, true);
    out.HEAD_TOP_H = scaledBy(cur.HEAD_TOP_H, r);
    out.NECK_L = scaledBy(cur.NECK_L, r);
    out.HT = S;
    out.WT = W;
    fromScript(a, out);
    // Runs after the script's answers, so a scripted length is part of the sum. FULL_TORSO_L is
    // left out because its two parts are already in it.
    const double chain =
        out.HEAD_TOP_H + out.NECK_L + out.TORSO_L + out.PELVIS_H + out.THIGH_L + out.CALF_L + out.FOOT_H;
    const double legs = out.THIGH_L + out.CALF_L;
    // Lets the legs absorb the whole gap to the stature. With legs of 80, a chain of 170 and a
    // stature of 175 the factor is 85 / 80 = 1.0625; the legs become 85 and the chain 175.
    const float g = neutralRatio(legs + (S - chain), legs, false);
    out.THIGH_L *= g;
    out.CALF_L *= g;
    return out;
}

// The tolerance grows with the expected value but does not shrink below that for 1: at 2e-5 a
// length of 200 may differ by 0.004, and one of 0.2 by 0.00002.
void expectRecord(const D& actual, const D& expected, double relative)
{
    for (int i = 0; i < D::count; ++i) {
        const double tolerance = relative * std::max(1.0, std::fabs(static_cast<double>(expected[i])));
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "field " << i << (i < 46 ? anthroDimensionNames[i] : "");
        EXPECT_TRUE(std::isfinite(actual[i])) << i;
    }
}

// A measured record of plausible size; now and then a dimension the rig lacks (-1).
D randomCurrent(std::mt19937& rng)
{
    // Fills every field with something between 3 and 60 first, then narrows the stature and head
    // fields, which the steps divide by or scale from. Blanking comes last so that the narrowed
    // fields can go missing too.
    std::uniform_real_distribution<float> length(3, 60), missing(0, 1);
    D d{};
    for (int i = 0; i < D::count; ++i)
        d[i] = length(rng);
    d.HT = std::uniform_real_distribution<float>(150, 200)(rng);
    d.HEAD_H = std::uniform_real_distribution<float>(18, 26)(rng);
    d.HEAD_D = std::uniform_real_distribution<float>(17, 22)(rng);
    d.HEAD_TOP_H = std::uniform_real_distribution<float>(8, 14)(rng);
    // Each entry but number 47 has a 6 in 100 chance of becoming -1, so the runs also cover
    // missing numerators and denominators.
    for (int i = 0; i < D::count; ++i)
        if (i != 47 && missing(rng) < 0.06f)
            d[i] = -1;
    return d;
}

const std::string kRigData = std::string(TARN_TEST_DATA) + "/skin";

// The skinned test human, and the test equation modules served by a stand-in for tnAnthro
// ("unserved" has no module).
class SkinTargets : public testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        ASSERT_TRUE(files.started());
        ASSERT_NE(setinstallationpaths(kRigData.c_str(), sourceRoot()), 0);
        figure = tnFigureImp::readFromFile((kRigData + "/skin_human.fig").c_str(), "human");
        ASSERT_NE(figure, nullptr);
        int ok = 0;
        human = tnHuman::initHuman(figure, &ok);
        ASSERT_NE(human, nullptr);
        startScriptWithModules(dir);
        dir.file("standin.py",
                 "import eqlog\n"
                 "def getAnthroDatabasePyModule(db):\n"
                 "    eqlog.calls.append('module|' + db)\n"
                 "    return None if db == 'unserved' else 'skineq'\n");
        dir.file("skineq.py", kEquations);
        ASSERT_EQ(tnPy::evalSimple("import standin as tnAnthro"), 1);
        // Drops the messages of loading, so the tests can demand an empty or exact error list.
        capture.clear();
    }

    // The head top above the neck's lower joint, from the sites' global matrices.
    double headAboveNeck()
    {
        // Takes the difference along y, the vertical here, and without its sign, matching the h
        // that the first step's model expects.
        gMatrix top, neck;
        figure->findSite("human.bottom_head.top")->getGlobal(top);
        figure->findSite("human.neck.proximal")->getGlobal(neck);
        return std::fabs(top.getTranslation()[1] - neck.getTranslation()[1]);
    }

    ScriptFileFinding files;
    ScratchDir dir;
    tnFigureImp* figure = nullptr;
    tnHuman* human = nullptr;
    MessageCapture capture;
};

TEST_F(SkinTargets, BothStepsFollowTheirFormulasForEveryModuleAndSex)
{
    const double h = headAboveNeck();
    // A height near 0 would cancel out of the length factor, and a step that ignored the head
    // would pass unnoticed.
    ASSERT_GT(h, 1);
    std::mt19937 rng(20240607);
    std::uniform_real_distribution<float> stature(120, 250), weight(25, 250), unit(0, 1);
    for (const char* database : {"unserved", "Silent", "Thigh", "Text"})
        for (auto type : {tnAnthroScale::HUMAN_MALE, tnAnthroScale::HUMAN_FEMALE})
            for (int run = 0; run < 12; ++run) {
                // About one run in five has no stature, and separately one in five no weight, so
                // the regressed values are used as well. The fixed seed makes the runs repeatable
                // with a given standard library.
                const float S = unit(rng) < 0.2f ? -1 : stature(rng);
                const float W = unit(rng) < 0.2f ? -1 : weight(rng);
                const D current = randomCurrent(rng);
                SCOPED_TRACE(std::string(database) + " type " + std::to_string(type) + " S " + std::to_string(S) +
                             " W " + std::to_string(W));
                const Answers answers = answersOf(database);
                TargetScaler scaler(human, database, type);

                D alpha{};
                alpha.HEAD_TOP_H = 12345;  // the first step leaves it alone
                scaler._computeALPHA1dimensions_(S, W, &alpha, current);
                expectRecord(alpha, modelAlpha(S, W, current, h, answers, 12345), 2e-5);

                D beta{};
                scaler._computeBETAdimensions_(S, W, &beta, current, alpha);
                // The model starts from the alpha the scaler really produced, so a small
                // difference in the first step is not counted again in the second.
                const D expected = modelBeta(S, W, current, alpha, answers, type == tnAnthroScale::HUMAN_MALE);
                expectRecord(beta, expected, 2e-5);

                // The vertical chain makes the stature, a script's thigh length stretched with it.
                const double chain =
                    beta.HEAD_TOP_H + beta.NECK_L + beta.TORSO_L + beta.PELVIS_H + beta.THIGH_L + beta.CALF_L + beta.FOOT_H;
                EXPECT_NEAR(chain, beta.HT, 2e-3);
                if (std::string(database) == "Thigh") {
                    const bool male = type == tnAnthroScale::HUMAN_MALE;
                    // Uses the stature in the result because S may be -1 here, in which case the
                    // module's 181.5 was taken.
                    const double S1 = beta.HT;
                    const double calf = male ? 0.304838665 * S1 - 10.07651562 : 0.296841378 * S1 - 8.32176504;
                    // The script gives no calf length, so the calf's ratio to its own formula
                    // shows the stretch applied to the legs, and the scripted 40 must have been
                    // stretched by the same factor. At a male stature of 181.5 the unstretched
                    // calf is about 45.25.
                    const double g = beta.CALF_L / calf;
                    // Makes sure the legs really were stretched; at a factor of 1 the next check
                    // could not tell a stretched thigh from an untouched one.
                    EXPECT_GT(std::fabs(g - 1), 1e-3);
                    EXPECT_NEAR(beta.THIGH_L, 40 * g, 1e-3);
                }
            }
    // Junk answers and a missing module are normal cases and must not be reported.
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(SkinTargets, EachStepAsksEveryNameInOrderOfAFreshObject)
{
    std::vector<std::string> questions;
    for (const char* name : anthroDimensionNames)
        questions.push_back(std::string("dim|") + name + "|0");
    TargetScaler scaler(human, "Silent", tnAnthroScale::HUMAN_MALE);
    std::mt19937 rng(1);
    const D current = randomCurrent(rng);
    D alpha{}, beta{};
    // Empties the script log, so the comparison below starts with the first step.
    takeScriptLog();
    scaler._computeALPHA1dimensions_(170, 65, &alpha, current);
    // The missing stature reaches the constructor as -1.0, because the regressed value can be
    // asked for only once the object exists.
    scaler._computeBETAdimensions_(-1, 65.5f, &beta, current, alpha);
    std::vector<std::string> expected = {"module|Silent", "init|human|170.0|65.0"};
    expected.insert(expected.end(), questions.begin(), questions.end());
    expected.insert(expected.end(), {"module|Silent", "init|human|-1.0|65.5"});
    expected.insert(expected.end(), questions.begin(), questions.end());
    EXPECT_EQ(takeScriptLog(), expected);
    EXPECT_EQ(tnPy::evalToString("eqnInst.figure"), std::string("human"));

    // Without an object nothing is asked, and no earlier object answers.
    scaler.setDatabase("Broken", tnAnthroScale::HUMAN_MALE);
    // The log stops at the module lookup since this constructor raises before it records anything.
    // The script variable must be None afterwards, or the Silent object left by the previous step
    // would go on answering.
    scaler._computeALPHA1dimensions_(170, 65, &alpha, current);
    EXPECT_EQ(takeScriptLog(), std::vector<std::string>{"module|Broken"});
    EXPECT_EQ(tnPy::evalToString("eqnInst is None"), std::string("True"));
    EXPECT_FALSE(capture.errors().empty());

    // An object that cannot answer is told so once, and its stature stays as given.
    capture.clear();
    scaler.setDatabase("Mute", tnAnthroScale::HUMAN_MALE);
    // The constructor succeeds, so the gap shows at the first question. One message is expected,
    // not one for each name.
    scaler._computeALPHA1dimensions_(-1, 65, &alpha, current);
    EXPECT_EQ(takeScriptLog(), (std::vector<std::string>{"module|Mute", "mute"}));
    EXPECT_EQ(capture.errors(), std::vector<std::string>{"anthro: eqnInst has no GetDimension\n"});
    EXPECT_EQ(alpha.HT, -1);
}

TEST_F(SkinTargets, AFigureNameWithQuotesReachesTheClassUnchanged)
{
    // A figure renames itself to an identifier; the name is set as text here to show that no
    // character of it is read as script.
    const std::string name = "it's \"%s\" \\n";
    // Calls the tnObject version by its qualified name to get past the renaming. The text holds
    // both kinds of quote, a format mark and a backslash, each of which would change or break
    // script built by pasting the name in.
    ASSERT_EQ(figure->tnObject::setName(name.c_str()), 1);
    ASSERT_STREQ(figure->getName(), name.c_str());
    TargetScaler scaler(human, "Silent", tnAnthroScale::HUMAN_FEMALE);
    std::mt19937 rng(2);
    const D current = randomCurrent(rng);
    D alpha{};
    takeScriptLog();
    scaler._computeALPHA1dimensions_(170, 65, &alpha, current);
    const std::vector<std::string> log = takeScriptLog();
    // Guards the index below: entry 0 is the module lookup and entry 1 the construction.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "init|" + name + "|170.0|65.0");
    // Its parts keep their full names under the old one, so the head sites are not found.
    EXPECT_EQ(capture.errors(),
              std::vector<std::string>{"ERROR: smooth-skin scaling: no site bottom_head.top\n"});
}

TEST(SkinTargetsWithoutHuman, MissingHeadSitesScaleTheHeadWithTheBody)
{
    MessageCapture capture;
    TargetScaler scaler;
    scaler.setDatabase("ANSUR", tnAnthroScale::HUMAN_MALE);
    D current{};
    for (int i = 0; i < D::count; ++i)
        current[i] = 10;
    current.HT = 160;
    current.HEAD_H = 0;  // no head height: the head keeps its size
    D out{};
    // Without a head height to subtract, the length factor is 200 / 160 = 1.25 and the thigh goes
    // from 10 to 12.5.
    scaler._computeALPHA1dimensions_(200, 78, &out, current);
    EXPECT_EQ(out.HEAD_B, 10);
    EXPECT_FLOAT_EQ(out.THIGH_L, 10 * 200.0f / 160);  // the whole stature scales the lengths
    EXPECT_FLOAT_EQ(out.KNEE_B, 10);                  // girth factor 1 at 78 kg
    EXPECT_EQ(capture.errors().size(), 1u);

    // A stature that is not a number is no stature: without equations it stays -1.
    capture.clear();
    // The same record is passed as the result and as the first step's output, so the step is also
    // run with the two being one object.
    scaler._computeBETAdimensions_(NAN, 78, &out, current, out);
    EXPECT_EQ(out.HT, -1);
    for (int i = 0; i < D::count; ++i)
        EXPECT_TRUE(std::isfinite(out[i])) << i;
    EXPECT_EQ(capture.errors().size(), 1u);
}

// The script-free equations, each from the table, over random statures and weights.
TEST(SkinTargetsANSUR, EveryFieldFollowsItsEquation)
{
    TargetScaler scaler;
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> stature(120, 250), weight(25, 250);
    for (int run = 0; run < 200; ++run) {
        // The draws are floats widened to double, so casting them back for the call loses nothing
        // and the scaler and the table work from equal inputs.
        const double S = stature(rng), W = weight(rng);
        D out{};
        // No equation sets these two, so they get distinct values that must come through
        // unchanged.
        out.NECK_L = 3;
        out.HEAD_TOP_H = 4;
        scaler._computeANSURdimensions_(static_cast<float>(S), static_cast<float>(W), &out);
        D e{};
        e.NECK_L = 3;
        e.HEAD_TOP_H = 4;
        // Weight in kilograms over the square of the stature in metres: 70 at 175 gives about
        // 22.86. Many of the equations below take it as a term.
        const double B = W / ((S / 100) * (S / 100));
        e.HT = static_cast<float>(S);
        e.WT = static_cast<float>(W);
        // Intermediates stay in double and are rounded only when stored, because later equations
        // build on them: this one enters the head depth and breadth, and the breadth enters the
        // neck.
        const double headH = 0.049 * S + 0.046 * B + 13.477;
        e.HEAD_H = static_cast<float>(headH);
        e.HEAD_D = static_cast<float>(0.0235 * headH + 0.013 * W + 0.013 * S + 10.907);
        const double headB = 0.136 * headH + 0.049 * B + 10.781;
        e.HEAD_B = static_cast<float>(headB);
        const double q = 0.1309 * S + 16.7125, n = 0.393 * q + 1.119 * headB + 5.401;
        e.NECK_D = static_cast<float>(11.3661 * n / 38.1982);
        e.NECK_B = static_cast<float>(12.8605 * n / 38.1982);
        const double c1 = 0.082 * S + 0.219 * B, c2 = 0.086 * W + 0.313 * B + 9.596;
        e.CHEST_B = static_cast<float>(0.544 * B + 0.342 * c1 + 0.259 * q);
        e.CHEST_ANT_D = static_cast<float>(0.459 * c2);
        e.CHEST_PST_D = static_cast<float>(0.541 * c2);
        const double c3 = 0.186 * W - 0.086 * S + 25.306;
        const double c4 = 0.341 * B + 0.234 * c3 + 0.203 * c2 + 0.163 * c1;
        e.WAIST_PST_D = static_cast<float>(0.59 * c4);
        e.WAIST_ANT_D = static_cast<float>(0.41 * B);
        e.WAIST_B = static_cast<float>(0.411 * B + 0.361 * c2 + 0.589 * c1);
        e.FULL_TORSO_L = static_cast<float>(0.307 * S + 0.193 * B);
        e.TORSO_L = static_cast<float>(0.296809907 * S);
        // The share 0.170689439 is 1 - 0.829310561, so at a stature of 175 this gives about 8.87,
        // the same as the second step's male pelvis height.
        e.PELVIS_H = static_cast<float>(0.170689439 * 0.296809907 * S);
        e.BUTT_ANT_D = static_cast<float>(0.481 * c3);
        e.BUTT_PST_D = static_cast<float>(0.077 * W + 8.728);
        e.BUTT_B = static_cast<float>(0.102 * S + 0.4 * B + 0.304 * c1);
        // Shared by all the thigh fields and, through m, by the knee, so an error here would show
        // in six fields at once.
        const double t = 0.467 * W - 0.212 * S + 60.237;
        e.THIGH_INT_D = static_cast<float>(18.874 * t / 51.684);
        e.THIGH_INT_B = static_cast<float>(16.824 * t / 51.684);
        e.THIGH_L = static_cast<float>(0.275 * S - 5.633);
        e.THIGH_D = static_cast<float>(17.2203 * t / 51.9302);
        e.THIGH_B = static_cast<float>(16.3311 * t / 51.9302);
        const double k = 0.206 * W - 0.062 * S + 32.4654;
        const double m = 0.105 * t + 0.172 * k + 0.287 * B + 0.106 * S;
        e.KNEE_D = static_cast<float>(10.747 * m / 31.3013);
        e.KNEE_B = static_cast<float>(9.1936 * m / 31.3013);
        e.CALF_L = static_cast<float>(121 * (0.305 * S - 10.077) / 123);
        e.CALF_D = static_cast<float>(11.25848 * k / 34.6933);
        e.CALF_B = static_cast<float>(10.56811 * k / 34.6933);
        const double footL = 0.137 * S + 2.863;
        // The order follows the dependencies: foot length feeds foot breadth, breadth and height
        // feed the ankle, and the ankle feeds the minimum ankle fields.
        const double footB = 0.166 * footL + 0.014 * S + 0.053 * B + 1.723;
        const double footH = 16 * (0.036 * S + 0.017 * B) / 14;
        const double ankleB = 0.686 * footH + 0.273 * footB + 1.879;
        const double a = 0.323 * k + 1.076 * ankleB + 2.126;
        e.FOOT_L = static_cast<float>(footL);
        e.FOOT_B = static_cast<float>(footB);
        e.FOOT_H = static_cast<float>(footH);
        e.ANKLE_B = static_cast<float>(ankleB);
        e.ANK_MIN_D = static_cast<float>(8.4929 * a / 22.1551);
        e.ANK_MIN_B = static_cast<float>(5.7839 * a / 22.1551);
        e.ANKLE_D = static_cast<float>(11.8313 * ankleB / 6.51);
        // Hand length feeds hand breadth, which feeds both the hand's depth and, through w, the
        // wrist.
        const double handL = 0.095185167 * S + 2.664879105, handB = 0.17 * handL + 0.014 * W + 4.6728;
        e.HAND_L = static_cast<float>(handL);
        e.HAND_B = static_cast<float>(handB);
        e.HAND_D = static_cast<float>(0.5 * handB - 1.15);
        const double u = 0.481 * B + 0.096 * W + 13.69, v = 0.141 * W - 0.04 * S + 26.3221;
        const double el = 0.156 * u + 0.563 * v + 5.395;
        const double w = 0.779 * handB + 0.089 * v + 0.023 * W + 0.013 * S + 3.669;
        e.BICEP_L = static_cast<float>(0.194 * S - 3.846);
        e.FOREARM_L = static_cast<float>(0.163 * S - 1.637);
        e.BICEP_D = static_cast<float>(12.43 * u / 37.744);
        e.BICEP_B = static_cast<float>(11.4257 * u / 37.744);
        e.ELBOW_D = static_cast<float>(8.09854126 * el / 26.4311082125);
        e.ELBOW_B = static_cast<float>(8.6699969768 * el / 26.4311082125);
        e.WRIST_D = static_cast<float>(4.252853393 * w / 15.8652421014);
        e.WRIST_B = static_cast<float>(5.67316126823 * w / 15.8652421014);
        SCOPED_TRACE("S " + std::to_string(S) + " W " + std::to_string(W));
        expectRecord(out, e, 2e-5);
    }
    // A stature of 0 gives no infinite body mass index.
    D out{};
    // The index divides by the squared stature, so 70 over 0 would be infinite and spread to
    // nearly every field.
    scaler._computeANSURdimensions_(0, 70, &out);
    for (int i = 0; i < D::count; ++i)
        EXPECT_TRUE(std::isfinite(out[i])) << i;
}

TEST(SkinTargetsPercentiles, TruncatedPercentilesOfTheTablesBySexAndDatabase)
{
    TargetScaler scaler;
    const struct {
        const char* database;
        tnAnthroScale::HUMAN_TYPE type;
        // Cut to a whole number before the lookup: 5.9 reads the entry for 5 and 99.99 that for
        // 99, while 4.99 becomes 4, which has no entry. NaN, infinity and 1e30 fit no integer, so
        // they must be caught before a conversion.
        float percentile;
        // True asks for the stature and false for the weight: 175 against 79 for the male ANSUR
        // median.
        bool stature;
        // A value of -5 is the answer for a percentile the tables do not hold, distinct from the
        // -1 that marks a missing dimension.
        float value;
    } cases[] = {
        {"ANSUR", tnAnthroScale::HUMAN_MALE, 50, true, 175},
        {"ANSUR", tnAnthroScale::HUMAN_MALE, 50, false, 79},
        {"ANSUR", tnAnthroScale::HUMAN_MALE, 5.9f, true, 165},
        {"ANSUR", tnAnthroScale::HUMAN_MALE, 99.99f, true, 191},
        {"ANSUR", tnAnthroScale::HUMAN_FEMALE, 1, true, 148},
        {"ANSUR", tnAnthroScale::HUMAN_FEMALE, 95, false, 79},
        {"ansur", tnAnthroScale::HUMAN_MALE, 50, true, 177},  // any other name reads table 1
        {"NHANES", tnAnthroScale::HUMAN_FEMALE, 99, false, 130},
        {"ANSUR", tnAnthroScale::HUMAN_MALE, 10, true, -5},
        {"ANSUR", tnAnthroScale::HUMAN_MALE, 0.5f, true, -5},
        {"ANSUR", tnAnthroScale::HUMAN_MALE, -50, true, -5},
        {"ANSUR", tnAnthroScale::HUMAN_MALE, 4.99f, true, -5},
        {"ANSUR", tnAnthroScale::HUMAN_MALE, 1e30f, true, -5},
        {"ANSUR", tnAnthroScale::HUMAN_MALE, NAN, true, -5},
        {"ANSUR", tnAnthroScale::HUMAN_MALE, INFINITY, false, -5},
    };
    for (const auto& c : cases) {
        scaler.setDatabase(c.database, c.type);
        // Compared exactly, since the table's entries are whole numbers that a float holds without
        // rounding.
        EXPECT_EQ(scaler._getPercentileValue_(c.percentile, c.stature), c.value)
            << c.database << " " << c.type << " " << c.percentile << " " << c.stature;
    }
}

}  // namespace
