// A human's balance and support written with its scene and read back: the scene read back writes
// the same text, whatever the human stands on and wherever its feet went from their goals.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "NamedType.h"
#include "support/ScratchDir.h"
#include "support/TestHuman.h"
#include "tnFigureFunctions.h"
#include "tnFileWriters.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnNames.h"

namespace {

class BalanceReadBack : public TestHumanTest {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        InitHumanParseTab();
        tn.simulationMode = 0;  // no solver pass: the posture stays as set
        makeHuman();
    }

    void makeHuman()
    {
        human = static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure));
        ASSERT_NE(nullptr, human);
        figure->setModified(1);
    }

    // A fresh test human in place of the one in the scene.
    void replaceHuman()
    {
        tnFigureImp::destroy(figure);
        figure = tnFigureImp::readFromFile(humanFile().c_str(), "human");
        ASSERT_NE(nullptr, figure);
        makeHuman();
    }

    // The scene written, read into an emptied scene and written again: both texts past the header.
    std::pair<std::string, std::string> writtenTwice()
    {
        const std::string path = dir.path() + "/scene.env";
        EXPECT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
        const std::string first = dir.read("scene.env");
        tnFigureImp::destroy(figure);
        EXPECT_EQ(1, env->load(path.c_str()));
        EXPECT_TRUE(errors().empty()) << errors().front();
        figure = tnFigureImp::find(env->getFigures(), "human");
        human = figure ? dynamic_cast<tnHumanImp*>(figure->getHuman()) : nullptr;
        EXPECT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
        const std::string second = dir.read("scene.env");
        return {first.substr(first.find("*/")), second.substr(second.find("*/"))};
    }

    tnHumanImp* human = nullptr;
    ScratchDir dir;
};

// The first line where the two texts differ, with both versions; empty when they are the same.
std::string firstDifference(const std::string& a, const std::string& b)
{
    std::istringstream left(a), right(b);
    std::string l, r;
    for (int line = 1;; ++line) {
        const bool more = static_cast<bool>(std::getline(left, l));
        const bool moreRight = static_cast<bool>(std::getline(right, r));
        if (!more && !moreRight)
            return "";
        if (more != moreRight || l != r)
            return "line " + std::to_string(line) + ":\n" + l + "\n" + r;
    }
}

// The site a support roots the figure at; null for the centre of mass, which roots nothing.
tnSite* rootOf(tnHumanImp* human, int support)
{
    switch (support) {
    case tnHuman::LEFT_FOOT: return human->getToesSite(0);
    case tnHuman::RIGHT_FOOT: return human->getToesSite(1);
    case tnHuman::SEATED: return human->getFigure()->findSite("human.lower_torso.proximal");
    default: return nullptr;
    }
}

}  // namespace

// Reading a balance line into a new human moves its support (follow feet and hold current
// position stand it on the left foot, release seats it): the support the human had reads back all
// the same, with its root.
TEST_F(BalanceReadBack, TheSupportReadsBackPastTheBalanceLine)
{
    const struct {
        tnHuman::balanceCtrlType balance;
        tnHuman::supportType support;
    } cases[] = {
        {tnHuman::FOLLOW_FEET, tnHuman::SEATED},
        {tnHuman::FOLLOW_FEET, tnHuman::RIGHT_FOOT},
        {tnHuman::FOLLOW_FEET, tnHuman::CENTER_OF_MASS},
        {tnHuman::HOLD_POSITION, tnHuman::SEATED},
        {tnHuman::RELEASE_BALANCE, tnHuman::LEFT_FOOT},
        {tnHuman::FOLLOW_FEET, tnHuman::LEFT_FOOT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(TypeName(c.balance, balance_controls)) + " on " +
                     TypeName(c.support, support_types));
        replaceHuman();
        human->setBalanceControl(c.balance, 0.5f, 0.0f);
        ASSERT_EQ(1, SetFigureSupport(figure, c.support));
        tnSite* root = figure->getRoot();
        const std::string rootName = root->getFullName();
        const auto [first, second] = writtenTwice();
        EXPECT_EQ("", firstDifference(first, second));
        ASSERT_NE(nullptr, human);
        EXPECT_EQ(c.balance, human->getBalanceControlType());
        EXPECT_EQ(c.support, human->getSupport());
        EXPECT_EQ(rootName, figure->getRoot()->getFullName());
        if (tnSite* expected = rootOf(human, c.support)) {
            EXPECT_EQ(expected, figure->getRoot());
        }
    }
}

// A human seated with its balance following the feet whose left toes were cut off: reading the
// balance line cannot stand it on those toes, so it reads back seated where it was.
TEST_F(BalanceReadBack, AHumanWhoseLeftToesWereCutOffReadsBackWhereItWas)
{
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
    ASSERT_EQ(1, SetFigureSupport(figure, tnHuman::SEATED));
    ASSERT_EQ(1, deletejoint(joint("left_toes")));
    gMatrix placed;
    placed.setRotation(gVector(0.4f, -0.3f, 1.2f));
    placed.setTranslation(gVector(10.0f, -2.0f, 40.0f));
    ASSERT_EQ(1, figure->setLocation(&placed));

    const auto [first, second] = writtenTwice();
    EXPECT_EQ("", firstDifference(first, second));
    ASSERT_NE(nullptr, human);
    EXPECT_EQ(tnHuman::FOLLOW_FEET, human->getBalanceControlType());
    EXPECT_EQ(tnHuman::SEATED, human->getSupport());
    EXPECT_EQ(site("lower_torso.proximal"), figure->getRoot());
    gMatrix location;
    figure->getLocation(location);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(placed.m[r][c], location.m[r][c], 1e-3f) << r << "," << c;
}

// The legs moved after the feet were held: the foot goals, which the file does not hold, lie
// elsewhere than the feet. The follow-feet numbers are written against the feet where they stand,
// where reading holds them, so they read back as written and put the balance point under the
// centre of mass.
TEST_F(BalanceReadBack, FollowFeetReadsBackWhereverTheLegsMovedFromTheFeetGoals)
{
    std::mt19937 random(20261215);
    std::uniform_real_distribution<float> angle(-0.35f, 0.35f);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        replaceHuman();
        human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
        for (const char* name : {"left_hip", "left_knee", "left_ankle", "right_hip", "right_knee",
                                 "right_ankle"}) {
            float values[6] = {};
            for (float& v : values)
                v = angle(random);
            SetJointAngles(joint(name), values, 0);  // a limit may hold a value back
        }
        const auto [first, second] = writtenTwice();
        EXPECT_EQ("", firstDifference(first, second));
        ASSERT_NE(nullptr, human);

        float point[3], left[3], right[3], direction[3];
        human->computeFootBalancePoint(point, left, right, direction);
        gVector com;
        figure->getCOMSite()->getGlobalPosition(com);
        EXPECT_NEAR(com[0], point[0], 0.2f);
        EXPECT_NEAR(com[2], point[2], 0.2f);
    }
}

// The follow-feet numbers are where the centre of mass stands against the feet, to two decimals;
// read-back transforms give that place only to the printed precision, so a number on a rounding
// edge could print the other way after a read. A human that has not moved since its file was read
// writes the numbers read; one that moved writes where it now stands.
TEST_F(BalanceReadBack, FollowFeetNumbersStayAsReadUntilTheHumanMoves)
{
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
    const std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    std::string text = dir.read("scene.env");
    const std::string key = "\"follow feet\",";
    const size_t at = text.find(key);
    ASSERT_NE(std::string::npos, at);
    const size_t from = at + key.size(), comma = text.find(',', from);
    // One step off where the human stands, the edge case printed the other way; and a side offset
    // that prints as zero, which is written without its sign.
    const float stands = std::stof(text.substr(from, comma - from));
    char shifted[32];
    std::snprintf(shifted, sizeof shifted, "%.2f", stands + 0.01f);
    text.replace(from, text.find(')', from) - from, std::string(shifted) + ",-0.001");
    tnFigureImp::destroy(figure);
    {
        std::ofstream(path) << text;
    }
    ASSERT_EQ(1, env->load(path.c_str()));
    figure = tnFigureImp::find(env->getFigures(), "human");
    ASSERT_NE(nullptr, figure);
    human = dynamic_cast<tnHumanImp*>(figure->getHuman());
    ASSERT_NE(nullptr, human);

    const auto lineNow = [&] {
        EXPECT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
        const std::string written = dir.read("scene.env");
        const size_t start = written.find(key);
        return start == std::string::npos ? std::string()
                                           : written.substr(start, written.find(')', start) - start);
    };
    const std::string asRead = lineNow();
    EXPECT_EQ(key + shifted + ",0.00", asRead);
    EXPECT_EQ(asRead, lineNow());

    float values[3] = {0.3f, 0.0f, 0.0f};
    SetJointAngles(joint("right_hip"), values, 0);
    float x = 0, z = 0;
    human->balanceInterp(&x, &z, true);
    char expected[64];
    std::snprintf(expected, sizeof expected, "\"follow feet\",%.2f,%.2f", x, z);
    EXPECT_EQ(expected, lineNow());
}
