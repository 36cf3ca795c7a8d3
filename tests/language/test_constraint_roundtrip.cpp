// Scenes whose constraints went through edits are written, emptied, read back and written again:
// the second text is the first.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "gList.h"
#include "support/ScratchDir.h"
#include "support/TamselText.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnFigureFunctions.h"
#include "tnJointImp.h"
#include "tnScene.h"
#include "tnSiteImp.h"

namespace {

// The joints differ in their number of degrees of freedom: j1 has one and j2 has two, which sets
// the length of the arrays the tests pass for them. Sites and joints stand before the constraint
// that refers to them.
const char* const CHAIN_SCENE = R"(
figure chain {
    segment seg0 { }
    segment seg1 { }
    segment seg2 { }
    site seg0.in { }
    site seg0.out { location = trans(10, 0, 0); }
    site seg1.in { }
    site seg1.out { location = trans(10, 0, 0); }
    site seg2.in { }
    site seg2.out { location = trans(10, 0, 0); }
    joint j1 { connect seg0.out to seg1.in; type = R(z); }
    joint j2 { connect seg1.out to seg2.in; type = R(z) * R(y); }
    root = chain.seg0.in;
}
figure box {
    segment base { }
    segment lid { }
    site base.origin { }
    site base.top { location = trans(0, 5, 0); }
    site lid.hinge { }
    site lid.tip { location = trans(8, 0, 0); }
    joint hinge { connect base.top to lid.hinge; type = R(x); }
    root = box.base.origin;
}
site world.target { location = trans(30, 10, 0); }
site world.mark { location = trans(0, 20, 0); }
constraint reach { endeffector = (site)chain.seg2.out; goal = (site)world.target;
    type = point_to_point; startjoint = chain.j1; weight = 2; priority = 1; }
)";

// Each test starts from a freshly read CHAIN_SCENE in the shared env and empties it at the end, so
// edits such as renames do not reach the next test.
class ConstraintRoundTrip : public TamselTest {
protected:
    void SetUp() override
    {
        TamselTest::SetUp();
        ASSERT_NE(nullptr, read(CHAIN_SCENE));
        tamcleanup();
        // The streamed part runs when the check fails, so front() is not called on an empty list.
        ASSERT_TRUE(errors().empty()) << errors().front();
    }
    void TearDown() override { empty(); }

    // Clears the scene down to its root site. Constraints go first, while the sites and joints
    // they refer to still exist.
    static void empty()
    {
        // The loop below takes the head of the figure list again on each pass, so it ends because
        // DeleteFigure removes that head.
        DeleteConstraints(1);
        while (env->getFigures())
            DeleteFigure(static_cast<tnFigureImp*>(env->getFigures()->data));
        // Deleting a site changes the list being walked, so the loop runs over a snapshot. The
        // root site belongs to the scene itself and stays.
        for (tnSiteImp* site : gList::snapshot<tnSiteImp>(env->getSites()))
            if (site != env->getRootSite())
                DeleteSite(site);
    }

    // Saves the scene and returns the file's text. A second call overwrites the same file, which
    // does no harm because the first text is already in a string. The checks are EXPECT since
    // ASSERT cannot be used in a function that returns a value.
    std::string written()
    {
        const std::string path = dir.path() + "/scene.env";
        EXPECT_EQ(1, env->save(path.c_str(), 0));
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The scene's text, and the text the scene read back from it writes.
    std::pair<std::string, std::string> roundTrip()
    {
        // The first text must be taken before the scene is emptied, and the emptying must come
        // before the load, or the old objects would meet the ones read back under the same names.
        // The text is loaded from a file of its own, apart from the one written() uses.
        std::string first = written();
        empty();
        EXPECT_EQ(1, env->load(dir.write("back.env", first).c_str()));
        return {first, written()};
    }

    ScratchDir dir;
};

// Constraints named after a figure that was renamed since (hold, rest-angle and limit-spring
// constraints take their figure's name) are read back under their old names.
TEST_F(ConstraintRoundTrip, ConstraintsNamedAfterARenamedFigureReadBack)
{
    // The constraints must exist before the renames below: their names are made from box and chain
    // now and do not follow the figures afterwards.
    CreateHoldConstraint(env->findSite("box.lid.tip"), "hold");
    // Two rest angles for the two rotations of j2; the spring width below has one entry for the
    // single rotation of j1.
    float rest[2] = {0.2f, -0.1f};
    SetPreferredAngle(env->findJoint("chain.j2"), rest, nullptr);
    float width[1] = {0.1f};
    SetJointLimitSpring(env->findJoint("chain.j1"), width, nullptr);
    env->findFigure("box")->setName("crate");
    env->findFigure("chain")->setName("rope");

    auto [first, second] = roundTrip();
    EXPECT_EQ(first, second);
    // Each old name must stand in the text, with the brace ruling out longer names that merely
    // begin alike, and must be found in the scene that was loaded after the emptying.
    for (const char* name : {"box.hold", "chain.chain.j2_rest", "chain.j1_limit"}) {
        EXPECT_NE(std::string::npos, first.find(std::string("constraint ") + name + " {")) << name;
        EXPECT_NE(nullptr, env->findConstraint(name)) << name;
    }
}

// A constraint whose end effector went with its figure, or whose goal was never given, keeps the
// rest of its block.
TEST_F(ConstraintRoundTrip, ConstraintsWithoutAnEndReadBackWithoutIt)
{
    ASSERT_NE(nullptr, read("constraint lift { endeffector = (site)box.base.top;\n"
                            "    goal = (site)world.target; type = point_to_point;\n"
                            "    priority = 2; }\n"
                            "constraint half { endeffector = (site)world.mark; type = aim;\n"
                            "    param = (0, 1, 0); }"));
    // Destroying box takes away the end effector of lift but not the constraint, while half was
    // read without a goal from the start.
    tnFigureImp::destroy(static_cast<tnFigureImp*>(env->findFigure("box")));

    auto [first, second] = roundTrip();
    EXPECT_EQ(first, second);
    // A missing end must be left out of the text, not written as an undefined value.
    EXPECT_EQ(std::string::npos, first.find("(undefined)")) << first;
    tnConstraint* lift = env->findConstraint("lift");
    ASSERT_NE(nullptr, lift);
    // Priority and goal of lift come back although its end effector is gone.
    EXPECT_EQ(2, lift->getPriority());
    EXPECT_STREQ("world.target", lift->getGoalSite()->getFullName());
    tnConstraint* half = env->findConstraint("half");
    ASSERT_NE(nullptr, half);
    EXPECT_EQ(tnConstraint::aim, half->getOrientationType());
    EXPECT_STREQ("world.mark", half->getEndEffectorSite()->getFullName());
}

// Joint limits of any size, up to thousands of turns, write again as they were read.
TEST_F(ConstraintRoundTrip, JointLimitsOfAnySizeWriteBackTheSame)
{
    // The fixed seed makes a failing round repeatable. Exponents from -2 to 4 spread the sizes
    // evenly over the powers of ten, from 0.01 to 10000; an exponent of 1.5, for example, gives
    // about 31.6.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> exponent(-2.0f, 4.0f);
    std::bernoulli_distribution negative(0.5);
    for (int round = 0; round < 40; ++round) {
        float lower[2], upper[2];
        for (int i = 0; i < 2; ++i) {
            // The lower limit gets a random sign and the upper one stays positive, so a pair need
            // not be in order: 100 and 0.5 can occur and must be written back just the same.
            lower[i] = std::pow(10.0f, exponent(random)) * (negative(random) ? -1.0f : 1.0f);
            upper[i] = std::pow(10.0f, exponent(random));
        }
        // The joint is looked up anew in each round, because roundTrip deletes the old scene and a
        // pointer from the round before would dangle.
        auto* joint = static_cast<tnJointImp*>(env->findJoint("chain.j2"));
        ASSERT_NE(nullptr, joint);
        SetJointLimits(joint, lower, upper);
        auto [first, second] = roundTrip();
        // Stops at the first difference, since the next round would go on from the scene that was
        // read back wrongly.
        ASSERT_EQ(first, second) << "round " << round;
    }
}

}  // namespace
