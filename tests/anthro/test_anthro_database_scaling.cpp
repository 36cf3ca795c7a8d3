// Scaling a segmented human to a stature and weight through its database's script module: what
// the equation class is given, what is refused before anything changes, the regressions that
// stand in for missing answers, the answers that are met, and the frame that puts everything back.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "anthro/AnthroHuman.h"
#include "anthro/ScriptLog.h"
#include "support/ScriptRoot.h"
#include "tnFigureFunctions.h"
#include "tnPy.h"
#include "tnPyImp.h"
#include "tnValue.h"

namespace {

using A = tnAnthroScale;

// The anthropometric test human with the interpreter over the library's own modules, a scratch
// folder on the module path, and a log (a module never reloaded) that test modules write into.
class AnthroDatabaseTest : public tnAnthroScaleImpTest {
protected:
    void SetUp() override
    {
        tnAnthroScaleImpTest::SetUp();
        startScriptWithModules(dir);
        // Edits within one second must not be served from stale byte code.
        ASSERT_EQ(tnPy::evalSimple("import sys\nsys.dont_write_bytecode = True"), 1);
    }

    // tnAnthro replaced by a stand-in that serves every database from the module "eqtest", with
    // statures and weights per percentile: 50 answers, anything else -1.
    void useStandIn()
    {
        dir.file("standin.py",
                 "import eqlog\n"
                 "def getAnthroDatabasePyModule(db):\n"
                 "    return 'eqtest'\n"
                 "def getPercentileHeight(db, p, sex):\n"
                 "    eqlog.calls.append('height|%s|%g|%s' % (db, p, sex))\n"
                 "    return 170 if p == 50 else -1\n"
                 "def getPercentileWeight(db, p, sex):\n"
                 "    eqlog.calls.append('weight|%s|%g|%s' % (db, p, sex))\n"
                 "    return 70 if p == 50 else -1\n");
        ASSERT_EQ(tnPy::evalSimple("import standin as tnAnthro"), 1);
    }

    // The equations: every class logs what it is given and answers the (part, index) pairs of
    // answers (a Python dict text), -1 elsewhere.
    void writeEquations(const std::string& answers, const std::vector<std::string>& classes)
    {
        std::string text = "import eqlog\n"
                           "ANSWERS = " + answers + "\n"
                           "class Equations:\n"
                           "    def __init__(self, figure, stature, weight):\n"
                           "        eqlog.calls.append('init|%s|%.4f|%.4f' % (figure, stature, weight))\n"
                           "    def GetDimension(self, part, index):\n"
                           "        return ANSWERS.get((part, index), -1)\n"
                           "    def GetWeight(self):\n"
                           "        eqlog.calls.append('GetWeight')\n"
                           "        return 70\n"
                           "    def GetStature(self):\n"
                           "        eqlog.calls.append('GetStature')\n"
                           "        return 180\n";
        for (const std::string& name : classes)
            text += "globals()[" + pyQuoted(name) + "] = Equations\n";
        dir.file("eqtest.py", text);
    }

    static std::string pyQuoted(const std::string& text)
    {
        std::string out = "'";
        for (char c : text)
            out += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        return out + "'";
    }

    // What the test modules logged since the last call; the log is emptied.
    std::vector<std::string> logged() { return takeScriptLog(); }

    // The test human read anew in place of the present one.
    void freshHuman()
    {
        DeleteFigure(figure);
        const std::string path = std::string(TARN_TEST_DATA) + "/human/anthro_human.fig";
        figure = tnFigureImp::readFromFile(path.c_str(), "human");
        ASSERT_NE(nullptr, figure);
        human = static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure));
        ASSERT_NE(nullptr, human);
    }

    // A fresh scaler for the human of that sex and database.
    tnAnthroScaleImp* scalerFor(const char* gender, const char* database)
    {
        figure->setProperty("gender", tnValue(gender));
        return static_cast<tnAnthroScaleImp*>(human->initAnthroscale(database));
    }

    // In the scaling pose, whatever the human's present pose.
    float stature() { return human->getAnthroscale()->getMeasurement(A::MEAS_STATURE, tnScene::cm); }
    std::vector<gVector> sitePositions()
    {
        std::vector<gVector> out;
        for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
            for (tnSite* s : gList::snapshot<tnSite>(segment->getSites())) {
                gMatrix m;
                s->getGlobal(m);
                out.push_back(m.getTranslation());
            }
        return out;
    }

    ScriptEnvironment environment;
    ScratchDir dir;
};

// "init|figure|S|W" as numbers.
void expectInit(const std::string& line, double S, double W)
{
    ASSERT_EQ(0u, line.rfind("init|human|", 0)) << line;
    const char* p = line.c_str() + 11;
    char* end = nullptr;
    const double s = std::strtod(p, &end);
    const double w = std::strtod(end + 1, nullptr);
    EXPECT_NEAR(S, s, 2e-3 * S) << line;
    EXPECT_NEAR(W, w, 2e-3 * W) << line;
}

TEST_F(AnthroDatabaseTest, TheEquationClassReceivesTheRegressedStatureOrWeightInCentimetresAndKilograms)
{
    useStandIn();
    const struct {
        const char* database;
        const char* gender;
        tnScene::distUnits distance;
        tnScene::massUnits mass;
        float stature, weight;  // in the scaler's units
        double S, W;            // what the class receives
    } rows[] = {
        // stature from weight, "ANSUR" rows
        {"ANSUR", "male", tnScene::cm, tnScene::kg, -1, 80, 149.803264825353 + 0.328431149790883 * 80, 80},
        // a name that differs in letter case takes the other rows
        {"ansur", "male", tnScene::cm, tnScene::kg, -1, 80, 163.907746117295 + 0.150095956233242 * 80, 80},
        {"ANSUR", "female", tnScene::in, tnScene::lb, -1, 150,
         137.966411870676 + 0.402658332824902 * 150 * 0.454, 150 * 0.454},
        // weight from stature
        {"ANSUR", "female", tnScene::ft, tnScene::gram, 5.5f, -1, 5.5 * 30.48,
         0.694164409096489 * 5.5 * 30.48 - 51.0903244132074},
        {"NHANES", "male", tnScene::cm, tnScene::kg, 180, -1, 180, 0.97371526315591 * 180 - 82.5788838932234},
        // quotes and a format reach the module as they are
        {"it's \"%s\"", "male", tnScene::cm, tnScene::kg, 170, 65, 170, 65},
    };
    std::vector<std::string> classes;
    for (const auto& row : rows)
        classes.push_back(row.database);
    writeEquations("{}", classes);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.database) + " " + row.gender);
        tnAnthroScaleImp* s = scalerFor(row.gender, row.database);
        ASSERT_TRUE(s->setAnthroDistUnits(row.distance));
        ASSERT_TRUE(s->setAnthroWeightUnits(row.mass));
        EXPECT_EQ(A::ANTHRO_OK, s->scaleHeightNweight(row.stature, row.weight, nullptr));
        const std::vector<std::string> calls = logged();
        ASSERT_EQ(1u, calls.size());
        expectInit(calls[0], row.S, row.W);
        EXPECT_NEAR(row.S, stature(), 0.011);
        EXPECT_NEAR(row.W, s->getWeight(tnScene::kg), 2e-3 * row.W);
    }
}

TEST_F(AnthroDatabaseTest, RefusalsChangeNothingAndAskNoFurther)
{
    useStandIn();
    writeEquations("{}", {"ANSUR"});
    tnAnthroScaleImp* s = scalerFor("male", "ANSUR");
    const std::vector<gVector> before = sitePositions();
    EXPECT_EQ(A::ANTHRO_INVALID_VALUE, s->scaleHeightNweight(-1, -1, nullptr));
    EXPECT_TRUE(logged().empty());
    // A stature the database has no value for ends the call before the weight is asked.
    EXPECT_EQ(A::ANTHRO_NO_PERCENTILE_VALUE, s->scalePercentileHeightNWeight(30, 50, nullptr));
    EXPECT_EQ(std::vector<std::string>{"height|ANSUR|30|male"}, logged());
    EXPECT_EQ(A::ANTHRO_NO_PERCENTILE_VALUE, s->scalePercentileWeight(99, nullptr));
    EXPECT_EQ(std::vector<std::string>{"weight|ANSUR|99|male"}, logged());
    const std::vector<gVector> after = sitePositions();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(before[i][k], after[i][k]) << "site " << i;
    // A looked-up 0 (an unserved database) is declined and reported as a refusal.
    EXPECT_EQ(A::ANTHRO_INVALID_VALUE, s->scaleHeightNweight(0, 70, nullptr));
    EXPECT_TRUE(logged().size() <= 1u);
}

// A stature or weight that is no number, not above 1, or beyond the largest the scaler works with
// is refused by every entry that takes one, and the body stays as it was.
TEST_F(AnthroDatabaseTest, StaturesAndWeightsThatMakeNoBodyAreRefusedByEveryEntryAndChangeNothing)
{
    useStandIn();
    writeEquations("{}", {"ANSUR"});
    tnAnthroScaleImp* s = scalerFor("male", "ANSUR");
    figure->setProperty("weight", tnValue("80.000000"));
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.0f, -5.0f, 1e30f};
    const struct {
        const char* entry;
        std::function<A::ANTHRO_MSG(float)> call;
    } entries[] = {
        {"scaleHeightNweight(v, 80)", [&](float v) { return s->scaleHeightNweight(v, 80, nullptr); }},
        {"scaleHeightNweight(180, v)", [&](float v) { return s->scaleHeightNweight(180, v, nullptr); }},
        {"scaleHeightNweight(v, -1)", [&](float v) { return s->scaleHeightNweight(v, -1, nullptr); }},
        {"scaleHeightNweight(-1, v)", [&](float v) { return s->scaleHeightNweight(-1, v, nullptr); }},
        {"scaleHeight(v)", [&](float v) { return s->scaleHeight(v, nullptr); }},
        {"scaleWeight(v)", [&](float v) { return s->scaleWeight(v, site("right_foot.heel")); }},
        {"scaleHeightNpercentileWeight(v, 50)",
         [&](float v) { return s->scaleHeightNpercentileWeight(v, 50, nullptr); }},
        {"scaleWeightNpercentileHeight(v, 50)",
         [&](float v) { return s->scaleWeightNpercentileHeight(v, 50, nullptr); }},
    };
    const BodyState before(figure);
    for (const auto& e : entries)
        for (float v : values) {
            SCOPED_TRACE(std::string(e.entry) + " with v = " + std::to_string(v));
            EXPECT_EQ(A::ANTHRO_INVALID_VALUE, e.call(v));
            before.expectSame(BodyState(figure));
        }
    // Large in one unit, beyond the floats in centimetres.
    ASSERT_TRUE(s->setAnthroDistUnits(tnScene::mi));
    EXPECT_EQ(A::ANTHRO_INVALID_VALUE, s->scaleHeightNweight(1e34f, 80, nullptr));
    before.expectSame(BodyState(figure));
}

// Success means the stature asked for. A body without the stature's sites is refused before
// anything changes; one whose stature the loop cannot bring to the target is refused and its
// shape put back (the sites exactly, the surfaces by scaling them back).
TEST_F(AnthroDatabaseTest, TheStatureAskedForIsReachedOrTheScalingIsRefused)
{
    tnAnthroScaleImp* s = scalerFor("female", "ANSUR");
    EXPECT_EQ(A::ANTHRO_OK, s->scaleHeightNweight(5000, 80, nullptr));
    EXPECT_NEAR(5000, stature(), 0.01);

    freshHuman();
    s = scalerFor("female", "ANSUR");
    figure->findSite("human.bottom_head.top")->setName("crown");
    const BodyState before(figure);
    EXPECT_EQ(A::ANTHRO_INVALID_VALUE, s->scaleHeightNweight(170, 60, nullptr));
    before.expectSame(BodyState(figure));

    // Without torso, pelvis and legs only the head and feet are left to take up the change.
    freshHuman();
    s = scalerFor("female", "ANSUR");
    figure->findJoint("waist")->setName("w");
    for (const char* name : {"lower_torso", "left_upper_leg", "right_upper_leg", "left_lower_leg", "right_lower_leg"})
        figure->findSegment(name)->setName((std::string(name) + "_x").c_str());
    const float tall = stature();
    const BodyState shape(figure);
    EXPECT_EQ(A::ANTHRO_INVALID_VALUE, s->scaleHeightNweight(100, 60, nullptr));
    EXPECT_NEAR(tall, stature(), 1e-3);
    shape.expectSameSites(BodyState(figure));
}

TEST_F(AnthroDatabaseTest, PercentilesScaleToTheDatabasesValues)
{
    useStandIn();
    writeEquations("{}", {"Other"});
    tnAnthroScaleImp* s = scalerFor("female", "Other");
    EXPECT_EQ(A::ANTHRO_OK, s->scalePercentileHeightNWeight(50, 50, nullptr));
    const std::vector<std::string> calls = logged();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("height|Other|50|female", calls[0]);
    EXPECT_EQ("weight|Other|50|female", calls[1]);
    expectInit(calls[2], 170, 70);
    EXPECT_NEAR(170, stature(), 0.011);
    EXPECT_FLOAT_EQ(70, s->getWeight(tnScene::kg));
}

TEST_F(AnthroDatabaseTest, WithoutAClassTheRegressionsReachTheStatureAndEveryNameGivesOneBody)
{
    // The shipped module: "ANSUR" has a class that answers no dimension, the others no module.
    std::vector<std::vector<gVector>> bodies;
    for (const char* database : {"ANSUR", "NHANES", "Somewhere"}) {
        SCOPED_TRACE(database);
        freshHuman();
        tnAnthroScaleImp* s = scalerFor("male", database);
        EXPECT_EQ(A::ANTHRO_OK, s->scaleHeightNweight(180, 80, nullptr));
        EXPECT_NEAR(180, stature(), 0.01);
        tnValue weight;
        ASSERT_TRUE(figure->getProperty("weight", &weight));
        EXPECT_STREQ("80.000000", weight.text);
        bodies.push_back(sitePositions());
    }
    for (size_t b = 1; b < bodies.size(); ++b) {
        ASSERT_EQ(bodies[0].size(), bodies[b].size());
        for (size_t i = 0; i < bodies[0].size(); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(bodies[0][i][k], bodies[b][i][k], 1e-3) << "body " << b << " site " << i;
    }
}

TEST_F(AnthroDatabaseTest, AnsweredLengthsAreMetAndAnEditedModuleAnswersAnew)
{
    useStandIn();
    // A short thigh leaves the stature loop a long way to go.
    writeEquations("{('HEAD', 1): 21, ('HAND', 2): 20, ('FOOT', 1): 28, ('FOOT', 0): 10, ('FOOT', 2): 8,"
                   " ('THIGH', 2): 30}",
                   {"Custom"});
    tnAnthroScaleImp* s = scalerFor("male", "Custom");
    EXPECT_EQ(A::ANTHRO_OK, s->scaleHeightNweight(182, 85, nullptr));
    EXPECT_NEAR(21, s->getMeasurement(A::MEAS_HEAD_LENGTH), 0.01);
    EXPECT_NEAR(20, s->getMeasurement(A::MEAS_HAND_LENGTH), 0.01);
    EXPECT_NEAR(28, s->getMeasurement(A::MEAS_FOOT_LENGTH), 0.01);
    EXPECT_NEAR(182, s->getMeasurement(A::MEAS_STATURE), 0.01);
    // The stature loop stretches the thigh and the foot along their heights by the same ratio: the
    // answered foot breadth holds, the ankle height follows the loop.
    float measured[49];
    s->getScalingMeasurements(measured);
    const float ratio = measured[41] / 30;
    ASSERT_GT(std::fabs(ratio - 1), 0.02f);
    EXPECT_NEAR(10, measured[43], 0.01);
    EXPECT_NEAR(8 * ratio, measured[45], 0.01);

    writeEquations("{('HEAD', 1): 19.5, ('HAND', 2): 18.25, ('FOOT', 1): 26.75}", {"Custom"});
    EXPECT_EQ(A::ANTHRO_OK, s->scaleHeightNweight(170, 70, nullptr));
    EXPECT_NEAR(19.5, s->getMeasurement(A::MEAS_HEAD_LENGTH), 0.01);
    EXPECT_NEAR(18.25, s->getMeasurement(A::MEAS_HAND_LENGTH), 0.01);
    EXPECT_NEAR(26.75, s->getMeasurement(A::MEAS_FOOT_LENGTH), 0.01);
    EXPECT_NEAR(170, s->getMeasurement(A::MEAS_STATURE), 0.01);
}

TEST_F(AnthroDatabaseTest, AHumanStandingOnOneFootComesBackAsItStoodAndTheAnchorHolds)
{
    tnAnthroScaleImp* s = scalerFor("female", "ANSUR");
    ASSERT_EQ(1, human->setSupport(tnHuman::LEFT_FOOT));
    human->setKneeControl(tnHuman::RIGHT, tnHuman::KNEE_KEEP_VERTICAL);
    human->setBalanceControl(static_cast<tnHuman::balanceCtrlType>(1), 0.25f, 0.75f);
    const float shoulder[6] = {0.3f, -0.2f, 0.1f};
    figure->findJoint("right_shoulder")->setAngles(shoulder, 0);
    tn.simulationMode = 1;

    const std::vector<float> joints = figureJointValues(figure);
    gMatrix location;
    figure->getLocation(location);
    const int knee = human->getKneeControlType(tnHuman::RIGHT);
    const int balance = human->getBalanceControlType();
    const float interpX = human->getBalanceControlInterpX(), interpZ = human->getBalanceControlInterpZ();

    EXPECT_EQ(A::ANTHRO_OK, s->scaleHeightNweight(185, 90, nullptr));
    EXPECT_EQ(tnHuman::LEFT_FOOT, human->getSupport());
    EXPECT_EQ(1, tn.simulationMode);
    EXPECT_EQ(knee, human->getKneeControlType(tnHuman::RIGHT));
    EXPECT_EQ(balance, human->getBalanceControlType());
    EXPECT_EQ(interpX, human->getBalanceControlInterpX());
    EXPECT_EQ(interpZ, human->getBalanceControlInterpZ());
    const std::vector<float> after = figureJointValues(figure);
    ASSERT_EQ(joints.size(), after.size());
    for (size_t i = 0; i < joints.size(); ++i)
        EXPECT_NEAR(joints[i], after[i], 1e-6) << "value " << i;
    gMatrix back;
    figure->getLocation(back);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(location.m[r][c], back.m[r][c], 1e-4) << r << "," << c;

    // With an anchor at the right foot, that foot stays where it was.
    tn.simulationMode = 0;
    const gMatrix foot = global("right_foot.heel");
    EXPECT_EQ(A::ANTHRO_OK, s->scaleHeightNweight(160, 55, site("right_foot.heel")));
    const gMatrix held = global("right_foot.heel");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(foot.m[r][c], held.m[r][c], 1e-3) << r << "," << c;
    EXPECT_NEAR(160, s->getMeasurement(A::MEAS_STATURE), 0.01);
}

}  // namespace
