// The spine model and its joint groups on the test human's trunk.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "support/TestHuman.h"
#include "gList.h"
#include "tnTree.h"
#include "tnGroupJoints.h"
#include "tnHumanFunctions.h"
#include "tnHuman.h"
#include "tnSpine.h"

// Uses a hand-built chain instead of the human's own spine, so that each test can choose
// initiator, resistor and resistance before it makes the group.
class SpineTest : public TestHumanTest {
protected:
    // A spine record over five consecutive trunk joints, "spine_2" to "spine_6", each first set
    // to its own rest angles.
    void fiveJoints()
    {
        // Clears joints and group from an earlier call, which matters where a test calls this once
        // per case.
        chain = tnSpine{};
        chain.figure = figure;
        for (int k = 2; k <= 6; ++k) {
            tnJointImp* j = joint(("spine_" + std::to_string(k)).c_str());
            // The first two angles differ from joint to joint, for example 0.02 and -0.04 for
            // "spine_2", so a mix-up between members' rest angles would show.
            const float rest[3] = {0.01f * k, -0.02f * k, 0.015f};
            SetJointAngles(j, rest, 0);
            chain.joints.push_back(j);
        }
        chain.jointCount = 5;
        // high is an inclusive index, so five joints end at 4. The low end stays at 0.
        chain.high = 4;
        // Comes last because it works from the record, which must already hold its joints and
        // range.
        InitSpineAngles(&chain);
    }

    // Passes the same last argument, 1, as the GetJointLimits call whose results these angles are
    // compared with.
    static void values(tnJoint* j, float* out) { GetJointAngles(j, out, 1); }

    tnSpine chain{};
};

TEST_F(SpineTest, GroupWeightsFallOffFromTheInitiatorWithoutResistance)
{
    fiveJoints();
    chain.initiator = chain.resistor = 0;
    chain.resistance = 1.0f;  // no effect while initiator and resistor coincide
    ASSERT_EQ(1, MakeSpineGroup(&chain));
    tnGroupJoints* group = chain.group.get();
    ASSERT_NE(nullptr, group);
    EXPECT_STREQ("spine", group->getName());
    ASSERT_EQ(5, group->getMemberCount());
    ASSERT_EQ(3, group->getParameterCount());
    // The array holds three entries per member, one for each group parameter, and all three of a
    // member carry the same weight here.
    const float* w = group->getMemberArray(tnGroupJoints::PARTICIPATION);
    // span 4, slope -0.25/4: 0.5, 0.4375, ... 0.25, normalised by 0.5.
    const float expected[5] = {1.0f, 0.875f, 0.75f, 0.625f, 0.5f};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(expected[i], w[3 * i + j], 1e-6) << i << "," << j;
    ASSERT_EQ(6, group->getLimitRowCount());
    // Each pair of rows bounds one parameter from both sides, so every parameter runs from -1 to
    // 1.
    const float rows[24] = {-1, 0, 0, 1, 1, 0, 0, 1, 0, -1, 0, 1, 0, 1, 0, 1, 0, 0, -1, 1, 0, 0, 1, 1};
    for (int k = 0; k < 24; ++k)
        EXPECT_FLOAT_EQ(rows[k], group->getLimitRows()[k]);
    for (int i = 0; i < 5; ++i) {
        // Joining the group is also recorded in the joint, whose member index equals its place in
        // the chain.
        EXPECT_EQ(group, chain.joints[i].get()->getGroup());
        EXPECT_EQ(i, chain.joints[i].get()->getMemberIndex());
    }
}

TEST_F(SpineTest, FullResistanceFadesToNothingAtTheResistor)
{
    fiveJoints();
    // With the initiator at the far end the weights grow with the index: member 4 has the peak of
    // 1, and member 2 outweighs member 1.
    chain.initiator = 4;
    chain.resistor = 0;
    chain.resistance = 1.0f;  // participation 0: fade reaches 0 at the resistor end
    ASSERT_EQ(1, MakeSpineGroup(&chain));
    const float* w = chain.group.get()->getMemberArray(tnGroupJoints::PARTICIPATION);
    EXPECT_NEAR(1.0f, w[3 * 4], 1e-6);
    EXPECT_NEAR(0.0f, w[0], 1e-6);
    EXPECT_GT(w[3 * 2], w[3 * 1]);
}

TEST_F(SpineTest, ParametersPutEveryMemberAtItsLimitsOrRest)
{
    fiveJoints();
    chain.initiator = 2;
    chain.resistor = 0;
    chain.resistance = 0.5f;
    ASSERT_EQ(1, MakeSpineGroup(&chain));
    struct Case {
        float q;
        const char* what;
    } cases[] = {{1.0f, "upper"}, {-1.0f, "lower"}, {0.0f, "rest"}};
    float rest[5][3];
    // Rest angles must be read before the loop below, since SetGroupPara moves the joints.
    for (int i = 0; i < 5; ++i)
        values(chain.joints[i].get(), rest[i]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float q[3] = {c.q, c.q, c.q};
        SetGroupPara(chain.group.get(), q);
        for (int i = 0; i < 5; ++i) {
            float now[3], lower[3], upper[3];
            values(chain.joints[i].get(), now);
            GetJointLimits(chain.joints[i].get(), lower, upper, 1);
            for (int j = 0; j < 3; ++j) {
                // At 1, -1 and 0 a member's participation no longer matters: it must stand exactly
                // at its upper limit, its lower limit or its rest angle.
                const float want = c.q > 0 ? upper[j] : c.q < 0 ? lower[j] : rest[i][j];
                EXPECT_NEAR(want, now[j], 1e-5) << i << "," << j;
            }
        }
    }
}

TEST_F(SpineTest, DerivativesMatchTheMemberAngles)
{
    fiveJoints();
    chain.initiator = 1;
    chain.resistor = 4;
    chain.resistance = 0.3f;
    ASSERT_EQ(1, MakeSpineGroup(&chain));
    std::mt19937 random(7);
    // Stops short of 1 so that a parameter moved by h stays within the group's range: 0.95 + 0.001
    // = 0.951.
    std::uniform_real_distribution<float> pick(-0.95f, 0.95f);
    for (int trial = 0; trial < 50; ++trial) {
        float q[3] = {pick(random), pick(random), pick(random)};
        // Zero is where a member changes from heading for its lower limit to heading for its upper
        // one, so the slope may jump there. Moving small values to 0.01 keeps both samples, 0.009
        // and 0.011, on one side.
        for (float& v : q)
            if (std::fabs(v) < 0.01f)
                v = 0.01f;
        // Takes the members in turn, so fifty trials test each of the five ten times.
        const int k = trial % 5;
        tnGroupJoints::Member* member = chain.group.get()->getMember(k);
        float jac[9];
        member->derivative(chain.group.get(), jac, q);
        for (int p = 0; p < 3; ++p) {
            const float h = 1e-3f;
            float qa[3] = {q[0], q[1], q[2]}, qb[3] = {q[0], q[1], q[2]};
            qa[p] += h;
            qb[p] -= h;
            float a[3], b[3];
            member->angles(chain.group.get(), a, qa);
            member->angles(chain.group.get(), b, qb);
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR((a[r] - b[r]) / (2 * h), jac[3 * r + p], 2e-3) << trial;
        }
    }
}

TEST_F(SpineTest, AGroupBeyondItsChainIsRefused)
{
    fiveJoints();
    chain.initiator = 0;
    // The chain has only joints 0 to 4, so index 7 points past its end.
    chain.high = 7;
    EXPECT_EQ(0, MakeSpineGroup(&chain));
    EXPECT_FALSE(errors().empty());
    // Restored first, so that the initiator is the only thing wrong in the second call.
    chain.high = 4;
    chain.initiator = 6;
    messages.clear();
    EXPECT_EQ(0, MakeSpineGroup(&chain));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ("initiator 6 is not between lowjoint 0 and highjoint 4\n", errors().back());
}

// Member functions exist for spine indices 0 to 17 and the neck's arrays hold 8 joints: a range
// beyond either is refused before anything is read there.
TEST_F(SpineTest, ARangeBeyondTheMemberFunctionsOrSlotsIsRefused)
{
    // The joint counts are large enough for both values of high, 19 joints for index 18 and 9 for
    // index 8, so a refusal comes from the limit under test and not from a short chain. Since high
    // is inclusive, 17 makes 18 members and 7 makes 8.
    struct Case {
        int (*make)(tnSpine*);
        int joints, high, made;
        std::vector<std::string> errors;
    } cases[] = {
        {MakeSpineGroup, 19, 17, 1, {}},
        {MakeSpineGroup, 19, 18, 0, {"member function unknown\n", "function generator is bad\n"}},
        {MakeCspineGroup, 9, 7, 1, {}},
        {MakeCspineGroup, 9, 8, 0, {"cspine holds at most 8 joints: joint 8 has no place\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.high);
        fiveJoints();
        // The chain repeats its joints: only the group's own reading of them matters here.
        for (size_t k = 5; k < static_cast<size_t>(c.joints); ++k)
            chain.joints.push_back(chain.joints[k % 5]);
        // The count has to follow the lengthened vector, as fiveJoints left it at 5.
        chain.jointCount = c.joints;
        chain.high = c.high;
        chain.initiator = 0;
        messages.clear();
        EXPECT_EQ(c.made, c.make(&chain));
        EXPECT_EQ(c.errors, errors());
        if (c.made) {
            EXPECT_EQ(c.high + 1, chain.group.get()->getMemberCount());
        }
    }
}

TEST_F(SpineTest, AnExistingGroupKeepsItsLimitsAndIsForcedToThreeParameters)
{
    fiveJoints();
    // Carries the name MakeSpineGroup uses and belongs to the same figure, so it is taken over
    // instead of a new group being made.
    auto* group = new tnGroupJoints("spine", 2, figure);
    // Rows have one coefficient per parameter plus the bound, so a group of two parameters takes
    // three columns.
    const float rows[2][3] = {{1, 0, 0.5f}, {0, 1, 0.25f}};
    group->setLimitRows(2, &rows[0][0]);
    ASSERT_EQ(1, MakeSpineGroup(&chain));
    EXPECT_EQ(group, chain.group.get());
    EXPECT_EQ(3, group->getParameterCount());
    EXPECT_EQ(2, group->getLimitRowCount());
    ASSERT_EQ(1u, warnings().size());
    EXPECT_EQ("spine couple should have 3 dofs!", warnings()[0]);
}

TEST_F(SpineTest, UnbindingTheNeckFreesTheTopJoint)
{
    fiveJoints();
    // Placed on the very joint that is about to be freed: the initiator must then move up to 1
    // together with the low end, or it would lie outside the range.
    chain.initiator = 0;
    ASSERT_EQ(1, MakeSpineGroup(&chain));
    EXPECT_NE(nullptr, chain.joints[0].get()->getGroup());
    UnbindSpineNeck(&chain);
    EXPECT_EQ(1, chain.low);
    EXPECT_EQ(1, chain.initiator);
    EXPECT_EQ(nullptr, chain.joints[0].get()->getGroup());
    EXPECT_EQ(4, chain.group.get()->getMemberCount());
}

// Bending the trunk spreads the target over the active joints within their limits.
class SpineBendTest : public TestHumanTest {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        tnHuman* human = InitHumanFigureConstraints(figure);
        ASSERT_NE(nullptr, human);
        spine = human->getSpine();
        InitSpineAngles(spine);
    }

    // Adds one angle over the active range only, both ends included, which is the sum that
    // do_spine has to bring to the torso angle.
    float activeSum(int d) const
    {
        float sum = 0;
        for (int i = spine->low; i <= spine->high; ++i)
            sum += spine->angles[i][d];
        return sum;
    }

    tnSpine* spine = nullptr;
};

TEST_F(SpineBendTest, ReachableTargetsAreMetWithinEveryLimit)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> fraction(-0.3f, 0.3f);
    for (int trial = 0; trial < 20; ++trial) {
        // Each trial begins afresh, so that the bend of the previous one has no influence.
        InitSpineAngles(spine);
        for (int d = 0; d < 3; ++d) {
            const float f = fraction(random);
            // Entry 1 is the summed limit for positive bends and entry 2 the one for negative
            // bends, negated to give a size. With -50 there and f = -0.3, the target is -15
            // degrees, or about -0.262 radians.
            const float bound = f > 0 ? spine->summedDegrees[d][1] : -spine->summedDegrees[d][2];
            spine->torsoAngles[d] = f * bound * 0.017453292f;
        }
        EXPECT_EQ(1, do_spine(spine));
        for (int d = 0; d < 3; ++d) {
            EXPECT_NEAR(spine->torsoAngles[d], activeSum(d), 1e-4) << trial << "," << d;
            for (int i = spine->low; i <= spine->high; ++i) {
                // In limits entry 0 is the upper and entry 1 the lower bound, in radians, unlike
                // the degrees and positions of summedDegrees.
                EXPECT_LE(spine->angles[i][d], spine->limits[i][d][0] + 1e-6);
                EXPECT_GE(spine->angles[i][d], spine->limits[i][d][1] - 1e-6);
            }
        }
    }
}

TEST_F(SpineBendTest, ABendBeyondTheSummedLimitsIsClamped)
{
    spine->torsoAngles[0] = (spine->summedDegrees[0][1] + 20.0f) * 0.017453292f;
    // Returns 0 because the target was not met, yet the joints are still bent as far as the checks
    // below require.
    EXPECT_EQ(0, do_spine(spine));
    for (int i = spine->low; i <= spine->high; ++i)
        EXPECT_LE(spine->angles[i][0], spine->limits[i][0][0] + 1e-6) << i;
    EXPECT_LE(activeSum(0), spine->summedDegrees[0][1] * 0.017453292f + 1e-4);
    // Without this lower bound a spine that did not bend at all would pass the other checks.
    EXPECT_GT(activeSum(0), 0.9f * spine->summedDegrees[0][1] * 0.017453292f);
}

TEST_F(SpineBendTest, BadParametersAreReportedAndLowAndHighPutInOrder)
{
    struct Case {
        // A pointer to member lets one loop spoil a different field in each case.
        int tnSpine::*field;
        int value;
        const char* message;
    } cases[] = {{&tnSpine::initiator, 18, "initiator not in range\n"},
                 {&tnSpine::resistor, -1, "resistor not in range\n"},
                 {&tnSpine::low, 40, "lowjoint not in range\n"},
                 {&tnSpine::high, 18, "highjoint not in range\n"}};
    for (const Case& c : cases) {
        messages.clear();
        // The old value is put back after the call, so exactly one field is wrong at a time and
        // exactly one error is expected.
        const int keep = spine->*c.field;
        spine->*c.field = c.value;
        EXPECT_EQ(0, do_spine(spine));
        ASSERT_EQ(1u, errors().size());
        EXPECT_EQ(c.message, errors()[0]);
        spine->*c.field = keep;
    }
    // Both values are within 0 to 17 and merely reversed, which is mended by a swap and not
    // refused.
    spine->low = 17;
    spine->high = 1;
    EXPECT_EQ(1, check_spine_parameters(spine));
    EXPECT_EQ(1, spine->low);
    EXPECT_EQ(17, spine->high);
    // The range is in order by now, so the resistance above 1 is the only cause of the refusal.
    spine->resistance = 1.5f;
    EXPECT_EQ(0, check_spine_parameters(spine));
}

TEST_F(SpineBendTest, AnOppositeTargetStartsFromNeutral)
{
    // All joints lean the positive way while the target is negative. Meeting the sum alone would
    // not be enough: the last check demands that no active joint keeps any of its old positive
    // bend.
    for (int i = 0; i < spine->jointCount; ++i)
        spine->angles[i][1] = 0.05f;
    spine->torsoAngles[1] = -0.3f;
    EXPECT_EQ(1, do_spine(spine));
    EXPECT_NEAR(-0.3f, activeSum(1), 1e-4);
    for (int i = spine->low; i <= spine->high; ++i)
        EXPECT_LE(spine->angles[i][1], 0.0f) << i;
}

TEST_F(SpineBendTest, TheNeckChainRunsFromTheHeadToTheTrunk)
{
    tnSpine neck{};
    ASSERT_EQ(1, InitCspine(&neck, figure));
    ASSERT_EQ(2, neck.jointCount);
    // Index 0 is the joint at the head and the last index the one at the trunk.
    EXPECT_EQ(joint("atlanto_occipital"), neck.joints[0].get());
    EXPECT_EQ(joint("base_of_neck"), neck.joints[1].get());
    ASSERT_EQ(1, SetCspineParameters(&neck, 0, 1, 0, 1));
    EXPECT_STREQ("cspine", neck.group.get()->getName());
    tnSpine none{};
    // A bare figure has no spine joints to collect, so InitSpine must return 0.
    auto* plain = new tnFigureImp("plain");
    EXPECT_EQ(0, InitSpine(&none, plain));
}

// The upper body is what lies beyond the waist seen from the lower torso.
class UpperBodyTest : public MadeHumanTest {};

TEST_F(UpperBodyTest, SegmentsBeyondTheWaistAreMarked)
{
    const auto segments = gList::snapshot<tnSegmentImp>(figure->getSegments());
    // Confirms that nothing is marked beforehand, so marks found later come from defineupperbody.
    for (tnSegmentImp* s : segments)
        EXPECT_EQ(0, s->getUpperBody()) << s->getName();
    ASSERT_EQ(1, defineupperbody(figure));
    tnJointImp* waist = joint("waist");
    int marked = 0;
    for (tnSegmentImp* s : segments) {
        // JointPath is given no array size, so 128 must exceed the longest path in the test human.
        tnJointImp* path[128];
        const int n = JointPath(segment("lower_torso"), s, path);
        // Works out the expected mark independently: a segment lies beyond the waist exactly when
        // the joints leading to it from the lower torso include the waist.
        const bool beyond = std::find(path, path + n, waist) != path + n;
        EXPECT_EQ(beyond ? 1 : 0, s->getUpperBody()) << s->getName();
        marked += beyond;
    }
    // Guards against a trivial agreement in which all or none are marked: at least 11 segments
    // must be marked and at least 6 not.
    EXPECT_GT(marked, 10);
    EXPECT_LT(marked, static_cast<int>(segments.size()) - 5);
}

TEST_F(UpperBodyTest, AFigureWithoutAHumanHasNoUpperBody)
{
    auto* plain = new tnFigureImp("plain");
    EXPECT_EQ(0, defineupperbody(plain));
    EXPECT_EQ(0, defineupperbody(nullptr));
    // Each of the two refused calls reports one error, the null figure included.
    EXPECT_EQ(2u, errors().size());
}
