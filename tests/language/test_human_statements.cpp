// The human statements: behaviours, supports and joint couples read from text, and the behaviour
// text a human writes, which reads back to the same controls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gList.h"
#include "NamedType.h"
#include "support/SceneBuilders.h"
#include "support/TestHuman.h"
#include "tnBlockWriters.h"
#include "tnConstraintFunctions.h"
#include "tnFigureFunctions.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnNames.h"
#include "tnParserState.h"
#include "tnPosture.h"
#include "tnScene.h"
#include "tnSpine.h"

namespace {

class HumanStatements : public MadeHumanTest {
protected:
    void SetUp() override
    {
        MadeHumanTest::SetUp();
        InitHumanParseTab();
    }
    std::string text(int released = 0) { return human->behaviorText(0, 0, released); }
    // Reads the statements inside the human's figure block.
    void inFigure(const std::string& statements) { read("figure human {\n" + statements + "}\n"); }
    tnGroupJoints* group(const char* name) { return FindJointGroup(figure->getGroups(), name); }
    std::vector<float> limits(tnGroupJoints* g)
    {
        std::vector<float> rows(static_cast<size_t>(GetParaLimits(g, nullptr)) * 4);
        GetParaLimits(g, rows.data());
        return rows;
    }
};

// The fresh human is seated with everything but its feet released.
const char* const kFresh =
    "behavior = (\"step_balance\",\"off\");\n"
    "behavior = (\"balance\",\"release\");\n"
    "behavior = (\"pelvis\",\"release\");\n"
    "behavior = (\"root\",\"enable\");\n"
    "behavior = (\"knees\",\"left\",\"release\");\n"
    "behavior = (\"knees\",\"right\",\"release\");\n"
    "behavior = (\"torso\",\"centered\",0);\n"
    "behavior = (\"torso\",\"release\",1,17,17,1,100,1);\n"
    "behavior = (\"foot\",\"left\",\"hold rel. to human\");\n"
    "behavior = (\"foot\",\"right\",\"hold rel. to human\");\n"
    "behavior = (\"neck\",\"centered\",0);\n";

}  // namespace

// Released arms, head and eyes are written only when asked for; the wrapped text is the figure's
// block, indented, and the counting call gives its length.
TEST_F(HumanStatements, FreshHumanWritesItsControls)
{
    EXPECT_EQ(kFresh, text());
    const std::string released = text(1);
    for (const char* line : {"behavior = (\"arm\",\"left\",\"release\");\n",
                             "behavior = (\"arm\",\"right\",\"release\");\n",
                             "behavior = (\"head\",\"release\");\n", "behavior = (\"eyes\",\"release\");\n"})
        EXPECT_NE(std::string::npos, released.find(line)) << line;
    EXPECT_LT(released.find("knees\",\"right"), released.find("arm\",\"left"));
    EXPECT_LT(released.find("neck"), released.find("eyes"));

    const int length = sprinthumanbehaviors(nullptr, figure, "wrap", 1, 0);
    std::string wrapped(static_cast<size_t>(length) + 1, '\0');
    EXPECT_EQ(length, sprinthumanbehaviors(&wrapped[0], figure, "wrap", 1, 0));
    wrapped.resize(static_cast<size_t>(length));
    EXPECT_EQ(0u, wrapped.find("figure human {\n    behavior = (\"step_balance\",\"off\");\n")) << wrapped;
    EXPECT_EQ(wrapped.size() - 2, wrapped.rfind("}\n"));
    EXPECT_EQ(0, sprinthumanbehaviors(nullptr, nullptr, nullptr, 0, 0));
}

// The spine's settings go with every torso control, a released one too, and read back: those set
// through the human and those that freeing the neck leaves (low, initiator and resistor 1).
TEST_F(HumanStatements, SpineSettingsReadBackUnderEveryTorsoControl)
{
    const struct {
        tnHuman::torsoCtrlType control;
        int low, high, initiator, resistor;
        float resistance;
        int interp;
        bool freeNeck;
    } cases[] = {
        {tnHuman::TORSO_RELEASE, 2, 12, 5, 2, 40.0f, 0, false},
        {tnHuman::TORSO_RELEASE, 0, 17, 0, 0, 100.0f, 1, true},
        {tnHuman::TORSO_KEEP_VERTICAL, 3, 15, 3, 15, 70.0f, 1, false},
    };
    auto settings = [&] {
        return std::vector<float>{float(human->getTorsoLow()),       float(human->getTorsoHigh()),
                                  float(human->getTorsoInitiator()), float(human->getTorsoResistor()),
                                  human->getTorsoResistance(),      float(human->getTorsoInterp())};
    };
    for (const auto& c : cases) {
        human->setTorsoControl(c.control);
        human->setTorsoSpineParams(c.low, c.high, c.initiator, c.resistor, c.resistance, c.interp);
        if (c.freeNeck)
            UnbindSpineNeck(human->getSpine());
        const std::vector<float> before = settings();
        const std::string written = text(1);
        human->setTorsoSpineParams(1, 17, 17, 1, 100.0f, 1);  // a fresh human's
        inFigure(written);
        EXPECT_TRUE(errors().empty()) << errors().front();
        EXPECT_EQ(before, settings()) << written;
        EXPECT_EQ(written, text(1));
    }
}

// Controls set through the human, written with released parts and read back over other controls,
// write the same text again.
TEST_F(HumanStatements, RandomControlsReadBackToTheSameText)
{
    std::mt19937 random(20261214);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    tnSite* target = site("lower_torso.h_point");
    tnSegment* object = segment("lower_torso");
    const int hands[] = {tnHuman::ARM_RELEASE, tnHuman::ARM_HOLD_REL_HUMAN, tnHuman::ARM_HOLD_REL_OBJECT,
                         tnHuman::ARM_SITE, tnHuman::ARM_HOLD_REL_WORLD};
    const int feet[] = {tnHuman::FOOT_RELEASE, tnHuman::FOOT_HOLD_REL_OBJECT, tnHuman::FOOT_HOLD_REL_HUMAN,
                        tnHuman::FOOT_HOLD_REL_WORLD};
    // Holding the current position is among them: the reader sets it rather than ignore what was written.
    const int balances[] = {tnHuman::FOLLOW_FEET, tnHuman::HOLD_POSITION, tnHuman::HOLD_ELEVATION,
                            tnHuman::RELEASE_BALANCE};
    const int torsos[] = {tnHuman::TORSO_KEEP_VERTICAL, tnHuman::TORSO_RELEASE, tnHuman::TORSO_HOLD_ORIENTATION};
    auto randomize = [&] {
        human->setBalanceControl(static_cast<tnHuman::balanceCtrlType>(balances[pick(4)]), 0.5f, 0.25f);
        const int torso = torsos[pick(3)];
        human->setTorsoControl(static_cast<tnHuman::torsoCtrlType>(torso));
        human->setTorsoSpineParams(1 + pick(2), 8 + pick(4), 5, 1 + pick(2), 10.0f * pick(10), pick(2));
        // Centring releases the torso, so only a released torso reads back centred.
        human->setTorsoCentered(torso == tnHuman::TORSO_RELEASE ? pick(2) : 0);
        human->setNeckCentered(pick(2));
        for (int s = 0; s < 2; ++s) {
            const auto side = static_cast<tnHuman::sides>(s);
            // One base: a hand whose base changes moves the torso control with it.
            human->setArmControl(side, static_cast<tnHuman::armCtrlType>(hands[pick(5)]),
                                 tnHuman::ARM_SHOULDER, object, target);
            human->setFootControl(side, static_cast<tnHuman::footCtrlType>(feet[pick(4)]), object);
        }
        gMatrix goal = translation(10.0f * pick(5), 150, 40);
        const int head = pick(4);
        human->setHeadControl(head ? tnHuman::HEAD_FIXATE : tnHuman::HEAD_RELEASE, head == 1 ? nullptr : &goal,
                              head == 2 || head == 3 ? target : nullptr);
        const int eyes = pick(3);
        human->setEyesControl(eyes ? tnHuman::EYES_FIXATE : tnHuman::EYES_RELEASE, &goal,
                              eyes == 2 ? target : nullptr);
    };
    for (int round = 0; round < 12; ++round) {
        randomize();
        const std::string written = text(1);
        randomize();
        inFigure(written);
        EXPECT_TRUE(errors().empty()) << errors().front() << written;
        EXPECT_EQ(written, text(1)) << "round " << round;
    }
}

// Holding the current position is written, so reading it sets it, from whichever balance the human had
// (ignoring it, as a reader that "changes nothing" would, read a held human back released).
TEST_F(HumanStatements, HoldCurrentPositionReadsBack)
{
    human->setBalanceControl(tnHuman::HOLD_POSITION, 0, 0);
    const std::string written = text(1);
    ASSERT_NE(std::string::npos, written.find("(\"balance\",\"hold current position\")")) << written;
    for (auto before : {tnHuman::RELEASE_BALANCE, tnHuman::FOLLOW_FEET, tnHuman::HOLD_ELEVATION}) {
        human->setBalanceControl(before, 0.5f, 0.25f);
        inFigure(written);
        EXPECT_EQ(tnHuman::HOLD_POSITION, human->getBalanceControlType()) << before;
        EXPECT_EQ(written, text(1)) << before;
    }
}

// A hand or foot held to an object, or a hand at a site, whose object went names nothing the reader
// finds: it is written as the hold relative to the human, which reads back as written.
TEST_F(HumanStatements, HoldsWhoseObjectWentReadBackAsWritten)
{
    read("figure box { segment lid { site top->location = trans(0,5,0); } root = lid.top; }\n");
    tnFigureImp* box = lookupfigure("box", 0);
    ASSERT_NE(nullptr, box);
    tnSegmentImp* lid = static_cast<tnSegmentImp*>(box->findSegment("lid"));
    tnSite* top = box->findSite("box.lid.top");
    ASSERT_TRUE(lid && top);
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_HOLD_REL_OBJECT, tnHuman::ARM_SHOULDER, lid, nullptr);
    human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_SITE, tnHuman::ARM_SHOULDER, nullptr, top);
    human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_HOLD_REL_OBJECT, lid);
    ASSERT_NE(std::string::npos, text(1).find("box.lid"));
    DeleteSegment(lid);
    const std::string written = text(1);
    EXPECT_EQ(std::string::npos, written.find("\"\"")) << written;
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_RELEASE, tnHuman::ARM_SHOULDER, nullptr, nullptr);
    human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_RELEASE, tnHuman::ARM_SHOULDER, nullptr, nullptr);
    human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_RELEASE, nullptr);
    inFigure(written);
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(written, text(1));
}

// A hold made on a hand site carries the name of the human's hand constraint; the human's is never
// written as a block, so reading the hold's block makes a constraint of its own, not the human's.
TEST_F(HumanStatements, ABlockUnderABehaviourConstraintsNameIsAConstraintOfItsOwn)
{
    tnConstraint* hand = human->getHandConstraint(tnHuman::LEFT);
    ASSERT_NE(nullptr, hand);
    const std::string name = hand->getName();
    tnConstraint* hold = CreateHoldConstraint(site("left_palm.finger3"), nullptr);
    const std::string numbered = hold->getName();  // the human's holds the name
    std::string written;
    ASSERT_LT(0, sprintconstraint(written, hold, 0));
    DeleteConstraint(hold);
    // The block a hold made while the human's was gone is written with.
    ASSERT_NE(std::string::npos, written.find(numbered));
    written.replace(written.find(numbered), numbered.size(), name);
    read(written);
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(site("left_palm.palmcenter"), hand->getEndEffectorSite()) << "the human's own is untouched";
    tnConstraint* read = nullptr;
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        if (c->getName() == name)
            read = c;
    ASSERT_NE(nullptr, read);
    EXPECT_FALSE(read->isBehavior());
    EXPECT_NE(name, hand->getName());
    EXPECT_EQ(site("left_palm.finger3"), read->getEndEffectorSite());
    std::string again;
    sprintconstraint(again, read, 0);
    EXPECT_EQ(written, again);
}

// Read into a fresh human, whose hand chains still start above the shoulders, the released arms'
// lines move the chains to the shoulders and release the torso; the torso's line comes after
// them and holds.
TEST_F(HumanStatements, TorsoControlReadIntoAFreshHumanHolds)
{
    human->setTorsoControl(tnHuman::TORSO_KEEP_VERTICAL);
    human->setTorsoSpineParams(1, 17, 1, 17, 100.0f, 1);
    const std::string written = text(1);
    tnFigure::destroy(figure);
    figure = tnFigureImp::readFromFile(humanFile().c_str(), "human");
    ASSERT_NE(nullptr, figure);
    human = static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure));
    ASSERT_NE(nullptr, human);
    inFigure(written);
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(tnHuman::TORSO_KEEP_VERTICAL, human->getTorsoControlType());
    EXPECT_EQ(written, text(1));
}

// A few controls checked through their getters after reading.
TEST_F(HumanStatements, StatementsSetTheControls)
{
    inFigure("behavior = (\"hand\",\"right\",\"hold rel. to object\",\"waist\",\"human.lower_torso\");\n"
             "behavior = (\"torso\",\"keep vertical\",1,9,5,2,40,1);\n"
             "behavior = (\"balance\",\"follow feet\",0.3,0.6);\n"
             "behavior = (\"neck\",\"centered\",1);\n"
             "behavior = (\"root\",\"disable\");\n");
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(tnHuman::ARM_HOLD_REL_OBJECT, human->getArmControlType(1));
    EXPECT_EQ(tnHuman::ARM_WAIST, human->getArmControlBase(1));
    EXPECT_EQ(segment("lower_torso"), human->getArmControlRef(1));
    EXPECT_EQ(tnHuman::TORSO_KEEP_VERTICAL, human->getTorsoControlType());
    EXPECT_EQ(9, human->getTorsoHigh());
    EXPECT_FLOAT_EQ(40.0f, human->getTorsoResistance());
    EXPECT_EQ(tnHuman::FOLLOW_FEET, human->getBalanceControlType());
    EXPECT_FLOAT_EQ(0.3f, human->getBalanceControlInterpX());
    EXPECT_FLOAT_EQ(0.6f, human->getBalanceControlInterpZ());
    EXPECT_EQ(1, human->getNeckCentered());
    EXPECT_EQ(tnHuman::ROOT_DISABLE, human->getRootControlType());
    EXPECT_NE(std::string::npos, text().find("behavior = (\"root\",\"disable\");\n"));

    read("figure human { support = \"left foot\"; }\n");
    EXPECT_EQ(tnHuman::LEFT_FOOT, human->getSupport());
    read("figure human { support = \"on one hand\"; }\n");
    EXPECT_EQ(1u, errors().size() - 0) << "an unknown support is a field error";
    EXPECT_EQ(tnHuman::LEFT_FOOT, human->getSupport());
}

// Files written before hold the interp flag as "yes" or "no"; the text now gives 1 or 0.
TEST_F(HumanStatements, TorsoInterpReadsNumbersAndOldWords)
{
    struct Case {
        const char* flag;
        int interp;
    } cases[] = {{"\"yes\"", 1}, {"\"no\"", 0}, {"1", 1}, {"0", 0}};
    for (const Case& c : cases) {
        inFigure(std::string("behavior = (\"torso\",\"keep vertical\",1,9,5,2,40,") + c.flag + ");\n");
        EXPECT_EQ(c.interp, human->getTorsoInterp()) << c.flag;
        EXPECT_NE(std::string::npos, text().find(",40," + std::to_string(c.interp) + ");\n")) << text();
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
    inFigure("behavior = (\"torso\",\"keep vertical\",1,9,5,2,40,\"maybe\");\n");
    ASSERT_EQ(1u, errors().size());
    EXPECT_EQ("bad behavior: bad torso parameters\n", errors()[0]);
}

// Each bad statement reports its reason (or a warning for an older word) and reading goes on.
TEST_F(HumanStatements, BadStatementsReportTheirReasons)
{
    struct Case {
        const char* statement;
        const char* error;    // after "bad behavior: "; null for none
        const char* warning;  // null for none
    } cases[] = {
        {"(\"hand\",\"left\",\"hips\",\"shoulder\")", nullptr,
         "Arm control 'hips' is no longer allowed. Set to 'release'."},
        {"(\"hand\",\"left\",\"hips\")", "no such arm joint", nullptr},
        {"(\"hand\",\"middle\",\"release\")", "missing or unknown side", nullptr},
        {"(\"foot\")", "missing or unknown side", nullptr},
        {"(\"knees\",0,\"release\")", "missing or unknown side", nullptr},
        {"(\"hand\",\"left\",\"wave\")", "no such hand control", nullptr},
        {"(\"hand\",\"left\",\"site\",\"shoulder\",\"human.nowhere.x\")", "no such site", nullptr},
        {"(\"arm\",\"left\",\"hold rel. to object\",\"shoulder\",\"human.nothing\")", "no such segment", nullptr},
        {"(\"foot\",\"left\",\"hold rel. to object\",\"nothing\")", "no such segment", nullptr},
        {"(\"foot\",\"right\",\"pivot\")", nullptr, "Foot control 'pivot' is no longer allowed. Set to 'release'."},
        {"(\"foot\",\"right\",\"skip\")", "no such foot control", nullptr},
        {"(\"torso\",\"centered\",1,2)", "no such torso control", nullptr},
        {"(\"torso\",\"keep vertical\",1,2)", "bad torso parameters", nullptr},
        {"(\"torso\",\"set parameters\")", nullptr, "Torso control 'set parameters' is no longer allowed. Set to 'release'."},
        {"(\"balance\",\"follow feet\")", "bad balance parameters", nullptr},
        {"(\"balance\",\"hold current position\")", nullptr, nullptr},
        {"(\"balance\",\"tilt\")", "no such balance control", nullptr},
        {"(\"step_balance\",\"hop\")", "no such step balance control", nullptr},
        {"(\"eyes\",\"fixate\")", "bad eye control parameters", nullptr},
        {"(\"eyes\",\"blink\")", "no such eye control", nullptr},
        {"(\"head\",\"fixate\")", "bad head control parameters", nullptr},
        {"(\"head\",\"nod\")", "no such head control", nullptr},
        {"(\"neck\",\"centered\")", "no such neck control", nullptr},
        {"(\"pelvis\",\"follow feet\")", nullptr, "Pelvis control 'follow feet' is no longer allowed. Set to 'release'."},
        {"(\"pelvis\",\"tilt\")", "no such pelvis control", nullptr},
        {"(\"knees\",\"left\",\"keep vertical\")", nullptr, "Knee control 'keep vertical' is no longer allowed. Set to 'release'."},
        {"(\"knees\",\"left\",\"bend\")", "no such knee control", nullptr},
        {"(\"root\",\"float\")", "no such root control", nullptr},
        {"(1,2)", "not a behavior", nullptr},
        {"(\"wings\",\"up\")", nullptr, nullptr},
        {"(\"head_eye_tracking\",\"human.no.site\")", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const size_t e = errors().size(), w = warnings().size();
        inFigure(std::string("behavior = ") + c.statement + ";\n");
        if (c.error) {
            ASSERT_EQ(e + 1, errors().size()) << c.statement;
            EXPECT_EQ(std::string("bad behavior: ") + c.error + "\n", errors().back()) << c.statement;
        } else {
            EXPECT_EQ(e, errors().size()) << c.statement << ": " << errors().back();
        }
        if (c.warning) {
            ASSERT_EQ(w + 1, warnings().size()) << c.statement;
            EXPECT_NE(std::string::npos, warnings().back().find(c.warning)) << warnings().back();
        } else {
            EXPECT_EQ(w, warnings().size()) << c.statement << ": " << warnings().back();
        }
    }
    // The older words released what they named.
    EXPECT_EQ(tnHuman::ARM_RELEASE, human->getArmControlType(0));
    EXPECT_EQ(tnHuman::PELVIS_RELEASE, human->getPelvisControlType());
    EXPECT_EQ(0, human->getEyesControlType());
}

// Controls that only older words name read back as releases, so they are written as the releases
// they become; a value no table names is refused where it is set, the control kept.
TEST_F(HumanStatements, ControlsOnlyOlderWordsNameAreWrittenAsTheReleasesTheyReadBackAs)
{
    human->setPelvisControl(tnHuman::PELVIS_FOLLOW_FEET);
    human->setKneeControl(tnHuman::LEFT, tnHuman::KNEE_KEEP_VERTICAL);
    human->setTorsoControl(tnHuman::TORSO_SET_PARAMETERS);
    human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_PIVOT, nullptr);
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_KNEES, tnHuman::ARM_SHOULDER, nullptr, nullptr);
    const int leftFoot = human->getFootControlType(0);
    EXPECT_EQ(nullptr,
              human->setFootControl(tnHuman::LEFT, static_cast<tnHuman::footCtrlType>(5), nullptr));
    EXPECT_EQ(1u, errors().size());
    const std::string written = text(1);
    EXPECT_EQ(std::string::npos, written.find("unnamed")) << written;
    for (const char* line : {"(\"pelvis\",\"release\");", "(\"knees\",\"left\",\"release\");",
                             "(\"torso\",\"release\",1,17,17,1,100,1);", "(\"foot\",\"right\",\"release\");",
                             "(\"arm\",\"left\",\"release\");"})
        EXPECT_NE(std::string::npos, written.find(line)) << line << "\n" << written;
    inFigure(written);
    EXPECT_EQ(1u, errors().size());
    EXPECT_TRUE(warnings().empty()) << warnings().front();
    EXPECT_EQ(tnHuman::PELVIS_RELEASE, human->getPelvisControlType());
    EXPECT_EQ(tnHuman::KNEE_RELEASE, human->getKneeControlType(0));
    EXPECT_EQ(tnHuman::TORSO_RELEASE, human->getTorsoControlType());
    EXPECT_EQ(tnHuman::FOOT_RELEASE, human->getFootControlType(1));
    EXPECT_EQ(tnHuman::ARM_RELEASE, human->getArmControlType(0));
    EXPECT_EQ(leftFoot, human->getFootControlType(0));
    EXPECT_EQ(written, text(1));
}

// Reading releases a foot on an older control, and a human following its feet sits down when its
// second foot is released: while it stands on such feet, they are written held where they stand.
TEST_F(HumanStatements, FeetOnOlderControlsKeepAHumanFollowingThemStanding)
{
    struct Feet {
        tnHuman::footCtrlType left, right;
        const char* leftWord;
        const char* rightWord;
    };
    const char* const held = "hold rel. to human";
    const Feet cases[] = {
        {tnHuman::FOOT_PIVOT, tnHuman::FOOT_PIVOT, held, held},
        {tnHuman::FOOT_PIVOT, tnHuman::FOOT_RELEASE, held, "release"},
        {tnHuman::FOOT_RELEASE, tnHuman::FOOT_FOLLOW_BALANCE_LINE, "release", held},
        {tnHuman::FOOT_PIVOT, tnHuman::FOOT_HOLD_REL_HUMAN, "release", held},
    };
    for (const Feet& feet : cases) {
        human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
        human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_HOLD_REL_HUMAN, nullptr);
        human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_HOLD_REL_HUMAN, nullptr);
        human->setFootControl(tnHuman::LEFT, feet.left, nullptr);
        human->setFootControl(tnHuman::RIGHT, feet.right, nullptr);
        ASSERT_EQ(tnHuman::FOLLOW_FEET, human->getBalanceControlType());
        const int support = human->getSupport();
        const std::string written = text(1);
        for (int side = 0; side < 2; ++side) {
            const std::string line = std::string("(\"foot\",\"") + (side ? "right" : "left") +
                                     "\",\"" + (side ? feet.rightWord : feet.leftWord) + "\");";
            EXPECT_NE(std::string::npos, written.find(line)) << line << "\n" << written;
        }
        inFigure(written);
        EXPECT_EQ(tnHuman::FOLLOW_FEET, human->getBalanceControlType()) << written;
        EXPECT_EQ(support, human->getSupport());
        EXPECT_EQ(written, text(1));
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// Limits: rows of four numbers, the bound from degrees; a row of another length is a field error
// that keeps the old rows. Displacements: the group's count of values, else a field error.
TEST_F(HumanStatements, JointCoupleLimitsAndDisplacements)
{
    tnGroupJoints* spine = group("spine");
    ASSERT_NE(nullptr, spine);
    ASSERT_EQ(3, spine->getParameterCount());
    read("jointcouple human.spine { limit = ((1,0,0,45),(0,-1,0.5,-30),(0,0,1,90)); }\n");
    EXPECT_TRUE(errors().empty()) << errors().front();
    const std::vector<float> expected = {1, 0, 0, 0.7853982f, 0, -1, 0.5f, -0.5235988f, 0, 0, 1, 1.5707964f};
    ASSERT_EQ(expected.size(), limits(spine).size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], limits(spine)[i], 1e-6f) << i;

    read("jointcouple human.spine { limit = ((1,0,0,45),(0,1,0)); }\n");
    EXPECT_EQ(1u, errors().size());
    EXPECT_EQ(expected.size(), limits(spine).size());

    inFigure("jointcouple spine { displacement = (0.1, -0.2, 0.05); }\n");
    EXPECT_EQ(1u, errors().size());
    float values[6] = {};
    ASSERT_EQ(3, GetGroupPara(spine, values));
    EXPECT_FLOAT_EQ(-0.2f, values[1]);
    EXPECT_EQ(1, GetGroupValid(spine));
    gVector torso;
    human->getTorsoAngles(torso);
    EXPECT_NEAR(0.1f, torso[0], 1e-5f);

    read("jointcouple human.spine { displacement = (0.3, 0.3); }\n");
    EXPECT_EQ(2u, errors().size());
    GetGroupPara(spine, values);
    EXPECT_FLOAT_EQ(0.1f, values[0]);
}

// The spine's displacement is written before the torso line, whose spine parameters rebuild the
// group: read back, the displacement holds and driving the group keeps the joints where they were.
TEST_F(HumanStatements, SpineDisplacementHoldsAcrossTheTorsoLine)
{
    const float bend[3] = {0.3f, -0.2f, 0.1f};
    for (int initiator : {17, 1}) {  // the fresh human's parameters, and others
        human->setTorsoControl(tnHuman::TORSO_KEEP_VERTICAL);
        human->setTorsoSpineParams(1, 17, initiator, 18 - initiator, 100.0f, 1);
        ASSERT_EQ(1, SetGroupPara(group("spine"), bend));
        const std::vector<float> bent = angles(joint("spine_9"));
        const std::string written = "jointcouple spine { displacement = (0.3,-0.2,0.1); }\n" + text(1);
        human->setTorsoSpineParams(1, 17, 17, 1, 100.0f, 1);  // the reader starts from a fresh group
        inFigure(written);
        EXPECT_TRUE(errors().empty()) << errors().front();
        float values[3] = {};
        ASSERT_EQ(3, GetGroupPara(group("spine"), values));
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(bend[j], values[j], 1e-6f) << initiator << " " << j;
        UpdateGroup(group("spine"));
        for (size_t j = 0; j < 3; ++j)
            EXPECT_NEAR(bent[j], angles(joint("spine_9"))[j], 1e-5f) << initiator << " " << j;
    }
}

TEST_F(HumanStatements, JointCoupleBlockPlacesAndNames)
{
    read("figure human { segment lower_torso { jointcouple spine { displacement = (0.1, 0, 0); } } }\n");
    ASSERT_EQ(1u, errors().size()) << errors().back();
    EXPECT_EQ("invalid jointcouple block\n", errors()[0]);
    float values[6] = {};
    GetGroupPara(group("spine"), values);
    EXPECT_FLOAT_EQ(0.1f, values[0]) << "the group is still bound";

    read("jointcouple human.tail { displacement = (1, 2, 3); }\n");
    ASSERT_EQ(2u, errors().size());
    EXPECT_EQ("invalid jointcouple human.tail: could not be created or found\n", errors()[1]);
}

// A human's posture block carries its behaviour lines, released controls included, so applying the
// posture gives the controls back.
TEST_F(HumanStatements, PosturesCarryTheBehaviours)
{
    ASSERT_EQ(1, human->setNeckCentered(1));
    const std::string before = text(1);
    tnPosture* posture = tnPosture::create(figure, "kept");
    ASSERT_NE(nullptr, posture);
    const std::string block = posture->saveToBuffer();
    EXPECT_NE(std::string::npos, block.find(human->behaviorText(1, 0, 1))) << block;

    human->setNeckCentered(0);
    ASSERT_NE(before, text(1));
    EXPECT_EQ(1, posture->apply());
    EXPECT_EQ(before, text(1));
}

// A posture gives back every control it was saved with, an "off" or a default among them, over
// what the figure holds when it is applied: step balance off, a released balance that holds its
// elevation, the root enabled, and the neck centred while head and eyes track a site.
TEST_F(HumanStatements, PosturesGiveBackControlsThatAreOffOrAtTheirDefault)
{
    tnSite* target = site("lower_torso.h_point");
    struct Case {
        const char* what;
        std::function<void()> saved, figureHas;
        std::function<bool()> given;
    };
    const Case cases[] = {
        {"step balance off",
         [&] { human->setStepBalanceControl(tnHuman::STEP_BALANCE_OFF); },
         [&] { human->setStepBalanceControl(tnHuman::STEP_BEFORE_LOSING_BALANCE); },
         [&] { return human->getStepBalanceControlType() == tnHuman::STEP_BALANCE_OFF; }},
        {"released balance holding the elevation",
         [&] {
             human->setBalanceControl(tnHuman::RELEASE_BALANCE, 0, 0);
             human->setBalanceControl(tnHuman::HOLD_ELEVATION, 0, 0);
         },
         [&] { human->setBalanceControl(tnHuman::RELEASE_BALANCE, 0, 0); },
         [&] {
             return human->getBalanceControlType() == tnHuman::RELEASE_BALANCE &&
                    human->getBalanceConstraint()->getPositionType() == tnConstraint::point_to_point;
         }},
        {"root enabled", [&] { human->setRootControl(tnHuman::ROOT_ENABLE); },
         [&] { human->setRootControl(tnHuman::ROOT_DISABLE); },
         [&] { return human->getRootControlType() == tnHuman::ROOT_ENABLE; }},
        {"neck centred while tracking",
         [&] {
             human->setEyesControl(tnHuman::EYES_FIXATE_HEAD, nullptr, target);
             human->setNeckCentered(1);
         },
         [&] { human->setNeckCentered(0); },
         [&] {
             return human->getNeckCentered() == 1 && human->getHeadEyeTrackObject() == target;
         }},
    };
    for (const Case& c : cases) {
        c.saved();
        ASSERT_TRUE(c.given()) << c.what;
        tnPosture* posture = tnPosture::create(figure, c.what);
        ASSERT_NE(nullptr, posture);
        const std::string block = posture->saveToBuffer();
        c.figureHas();
        ASSERT_FALSE(c.given()) << c.what;
        EXPECT_EQ(1, posture->apply());
        EXPECT_TRUE(c.given()) << c.what << "\n" << block;
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// Neck centring holds while head and eyes track a site, however it was set: read in either order,
// or set through the human; the text read back writes itself again.
TEST_F(HumanStatements, NeckCentringWhileTrackingReadsBack)
{
    const std::string tracking = "behavior = (\"head_eye_tracking\",\"human.lower_torso.h_point\");\n";
    const std::string neck = "behavior = (\"neck\",\"centered\",1);\n";
    for (int way = 0; way < 3; ++way) {
        human->setEyesControl(tnHuman::EYES_RELEASE, nullptr, nullptr);
        human->setNeckCentered(0);
        if (way == 2) {
            ASSERT_EQ(1, human->setEyesControl(tnHuman::EYES_FIXATE_HEAD, nullptr,
                                               site("lower_torso.h_point")));
            ASSERT_EQ(1, human->setNeckCentered(1));
        } else {
            inFigure(way == 0 ? tracking + neck : neck + tracking);
        }
        ASSERT_EQ(1, human->getNeckCentered()) << way;
        ASSERT_EQ(1, human->getHeadEyeTracking()) << way;
        const std::string written = text(1);
        human->setNeckCentered(0);
        inFigure(written);
        EXPECT_EQ(1, human->getNeckCentered()) << way << "\n" << written;
        EXPECT_EQ(tnHuman::EYES_FIXATE_HEAD, human->getEyesControlType()) << way;
        EXPECT_EQ(written, text(1)) << way;
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// Step balance and the root are written whether on or off, and an "off" read turns step balance
// off; the older word for twisting the pelvis is still taken and changes nothing.
TEST_F(HumanStatements, StepBalanceAndRootLinesAreWrittenOnAndOff)
{
    for (int on = 0; on < 2; ++on) {
        human->setStepBalanceControl(on ? tnHuman::STEP_BEFORE_LOSING_BALANCE
                                        : tnHuman::STEP_BALANCE_OFF);
        human->setRootControl(on ? tnHuman::ROOT_DISABLE : tnHuman::ROOT_ENABLE);
        const std::string written = text();
        EXPECT_NE(std::string::npos,
                  written.find(on ? "(\"step_balance\",\"take step before losing balance\");"
                                  : "(\"step_balance\",\"off\");"))
            << written;
        EXPECT_NE(std::string::npos,
                  written.find(on ? "(\"root\",\"disable\");" : "(\"root\",\"enable\");"))
            << written;
    }
    inFigure("behavior = (\"step_balance\",\"off\");\n");
    EXPECT_EQ(tnHuman::STEP_BALANCE_OFF, human->getStepBalanceControlType());
    human->setStepBalanceControl(tnHuman::STEP_BEFORE_LOSING_BALANCE);
    inFigure("behavior = (\"step_balance\",\"take step when pelvis twisted\");\n");
    EXPECT_EQ(tnHuman::STEP_BEFORE_LOSING_BALANCE, human->getStepBalanceControlType());
    EXPECT_TRUE(errors().empty()) << errors().front();
}
