// Joint groups: creation and naming, parameter limits, members driven by the parameters, the valid
// and busy flags, and deletion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/MessageCapture.h"
#include "support/RefusalRows.h"
#include "support/StartUp.h"
#include "gList.h"
#include "tnChannel.h"
#include "tnFigureImp.h"
#include "tnFinite.h"
#include "tnGroupJoints.h"
#include "tnJointImp.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

// Member functions of the test group: the "hip" (R(z) * R(x)) takes both parameters in tree order,
// the "knee" (R(y)) their sum.
void hipAngles(tnGroupJoints*, float* out, const float* p)
{
    out[0] = p[0];
    out[1] = p[1];
}

void kneeAngles(tnGroupJoints*, float* out, const float* p) { out[0] = p[0] + p[1]; }

// A figure "fig" of three segments a - b - c joined by "hip" (a to b, R(z) * R(x)) and "knee" (b to
// c, R(y)), rooted at a, and a two-parameter group "leg" driving both.
class GroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        fig = new tnFigureImp("fig");
        auto* a = new tnSegmentImp("a", fig);
        auto* aRoot = new tnSiteImp("root", a);
        auto* aOut = new tnSiteImp("out", a);
        auto* b = new tnSegmentImp("b", fig);
        auto* bIn = new tnSiteImp("in", b);
        auto* bOut = new tnSiteImp("out", b);
        auto* c = new tnSegmentImp("c", fig);
        auto* cIn = new tnSiteImp("in", c);
        fig->setRootSite(aRoot);
        fig->setBeingRead(0);
        hip = makeJoint("hip", aOut, bIn, {'z', 'x'});
        knee = makeJoint("knee", bOut, cIn, {'y'});
        group = new tnGroupJoints("leg", 2, fig);
        link(hip, hipAngles);
        link(knee, kneeAngles);
    }

    // Connects the joint, roots it at the first site and then appends one rotational axis per
    // letter, in the order given. The comparisons build the unit vector, so 'z' gives (0, 0, 1); a
    // letter other than x, y or z would give a zero axis.
    tnJointImp* makeJoint(const char* name, tnSite* first, tnSite* second, std::vector<char> axes)
    {
        tnJointImp* joint = tnJointImp::create(name, fig);
        joint->assignConnectivity(first, second);
        joint->setRootSite(first);
        for (char axis : axes) {
            gVector v(axis == 'x', axis == 'y', axis == 'z');
            joint->appendDOF(tnJoint::rotational, v);
        }
        return joint;
    }

    // The link has two sides: addMember records the joint and its angle function in the group, and
    // setGroup stores the group in the joint together with what addMember returned. The group
    // needs its side to drive the joint, and the joint needs the other to clear the valid flag
    // when it moves on its own.
    void link(tnJointImp* joint, tnGroupJoints::AngleFunction angles)
    {
        joint->setGroup(group, group->addMember(joint, angles, nullptr));
    }

    // Reads the angles in tree order, which the 1 asks for (0 asks for chain order), then shrinks
    // the vector to the count getAngles returns. Six values are more than enough for the one or
    // two axes of these joints.
    std::vector<float> angles(tnJointImp* joint)
    {
        std::vector<float> values(6);
        values.resize(joint->getAngles(values.data(), 1));
        return values;
    }

    // Gives every axis of the joint the same range; the arrays are sized by getNDOFs because the
    // setters take bare pointers.
    void limit(tnJointImp* joint, float low, float high)
    {
        std::vector<float> lower(joint->getNDOFs(), low), upper(joint->getNDOFs(), high);
        joint->setLowerLimits(lower.data());
        joint->setUpperLimits(upper.data());
    }

    tnFigureImp* fig = nullptr;
    tnJointImp* hip = nullptr;
    tnJointImp* knee = nullptr;
    tnGroupJoints* group = nullptr;
};

// ---- creation and naming ----

TEST_F(GroupTest, ANewGroupIsNamedListedAndEmpty)
{
    EXPECT_STREQ("leg", group->getName());
    EXPECT_STREQ("fig.leg", group->getFullName());
    EXPECT_EQ(group, gList::snapshot<tnGroupJoints>(fig->getGroups()).front());
    EXPECT_EQ(fig, group->getFigure());
    // Starting from 9 proves that the zeros below were written by GetGroupPara and were not there
    // before.
    float p[2] = {9, 9};
    EXPECT_EQ(2, GetGroupPara(group, p));
    EXPECT_EQ(0.0f, p[0]);
    EXPECT_EQ(0.0f, p[1]);
    // With a null output the call only reports the number of rows.
    EXPECT_EQ(0, GetParaLimits(group, nullptr));
    EXPECT_EQ(nullptr, group->getParameterWeights());
    // A new group is not valid until its parameters have been driven into the members.
    EXPECT_EQ(0, GetGroupValid(group));
    EXPECT_EQ(0, group->isBusy());

    // The name is already taken in this figure, so a 0 is appended to it; a group without
    // parameters has a null parameter array.
    auto* empty = new tnGroupJoints("leg", 0, fig);
    EXPECT_STREQ("leg0", empty->getName());
    EXPECT_STREQ("fig.leg0", empty->getFullName());
    EXPECT_EQ(nullptr, empty->getParameters());
    EXPECT_EQ(0, GetGroupPara(empty, nullptr));
    EXPECT_EQ(2, circlistlength(fig->getGroups()));
}

TEST_F(GroupTest, RenamingCarriesTheRecordingChannelAndFollowsTheFigure)
{
    // Both channels carry the same name and differ only in the object they are bound to, so a
    // rename that matched by name alone would change the wrong one as well.
    auto* mine = new tnChannel(group, "fig.leg");
    auto* other = new tnChannel(hip, "fig.leg");  // same name, bound to something else
    gList::append(&tarnchannels, other);
    gList::append(&tarnchannels, mine);
    // Occupies the name "arm", which makes the rename below end up as "arm0".
    new tnGroupJoints("arm", 1, fig);

    EXPECT_EQ(1, group->setName("arm"));
    EXPECT_STREQ("arm0", group->getName());
    EXPECT_STREQ("fig.arm0", mine->getName());
    EXPECT_STREQ("param.fig.arm0", mine->getFullName());
    EXPECT_STREQ("fig.leg", other->getName());

    // Renaming the figure leaves the group's own name alone, but its full name and its channel's
    // name must follow.
    EXPECT_EQ(1, fig->setName("bob"));
    EXPECT_STREQ("arm0", group->getName());
    EXPECT_STREQ("bob.arm0", group->getFullName());
    EXPECT_STREQ("bob.arm0", mine->getName());
}

TEST_F(GroupTest, ChangingTheParameterCountKeepsRowsAndWeightsInShape)
{
    // Each row holds one coefficient per parameter followed by the bound, so its width is the
    // parameter count plus one and must change with it.
    const float rows[2][3] = {{1, 2, 3}, {4, 5, 6}};
    group->setLimitRows(2, &rows[0][0]);
    const float weights[2] = {0.5f, 0.25f};
    group->setParameterWeights(weights);

    // Growing puts a zero coefficient in front of the bound, so {1, 2, 3} becomes {1, 2, 0, 3} and
    // limits the same values as before. The new parameter gets weight 1.
    group->setParameterCount(3);
    float out[8];
    ASSERT_EQ(2, GetParaLimits(group, out));
    EXPECT_EQ((std::vector<float>{1, 2, 0, 3, 4, 5, 0, 6}), std::vector<float>(out, out + 8));
    EXPECT_EQ(1.0f, group->getParameterWeights()[2]);

    // Shrinking drops the trailing coefficients and keeps the bound last: {4, 5, 0, 6} becomes {4,
    // 6}.
    group->setParameterCount(1);
    ASSERT_EQ(2, GetParaLimits(group, out));
    EXPECT_EQ((std::vector<float>{1, 3, 4, 6}), std::vector<float>(out, out + 4));
    EXPECT_EQ(1, GetGroupPara(group, nullptr));

    group->setLimitRows(0, nullptr);
    EXPECT_EQ(0, GetParaLimits(group, out));
}

// ---- limits ----

struct LimitCase {
    const char* what;
    // A row states c0 * p0 + c1 * p1 <= bound, so a negative coefficient on the parameter in
    // question yields its lower limit.
    std::vector<float> rows;        // two parameters: rows of (c0, c1, bound)
    std::vector<float> parameters;  // the current values
    int k;
    // 1 only when the rows bound parameter k on both sides; low and high are compared in that case
    // alone.
    int result;
    float low, high;
};

TEST_F(GroupTest, LimitsOfOneParameterWithTheOthersAtTheirValues)
{
    // In the second case p1 is 0.5. The row (1, 1, 2) leaves p0 <= 2 - 0.5 = 1.5, and (-2, 1, 4)
    // leaves -2 * p0 <= 3.5, so p0 >= -1.75. When several rows bound the same side, the smallest
    // upper and the largest lower limit count.
    const LimitCase cases[] = {
        {"p0 <= 1 and -p0 <= 1", {1, 0, 1, -1, 0, 1}, {0, 0}, 0, 1, -1, 1},
        {"the other parameter moves the bound", {1, 1, 2, -2, 1, 4}, {0, 0.5f}, 0, 1, -1.75f, 1.5f},
        {"the tightest row wins", {1, 0, 3, 1, 0, 1, -1, 0, 1, -1, 0, 2}, {0, 0}, 0, 1, -1, 1},
        {"a tiny coefficient bounds nothing", {1, 0, 1, -1e-11f, 0, 1}, {0, 0}, 0, 0, 0, 0},
        {"only an upper bound", {1, 0, 1}, {0, 0}, 0, 0, 0, 0},
        {"no rows", {}, {0, 0}, 1, 0, 0, 0},
        {"rows that bound only the other parameter", {1, 0, 1, -1, 0, 1}, {0, 0}, 1, 0, 0, 0},
        {"a parameter that does not exist", {1, 0, 1, -1, 0, 1}, {0, 0}, 2, 0, 0, 0},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that a message from one case is not counted in the next.
        MessageCapture messages;
        group->setLimitRows(static_cast<int>(c.rows.size() / 3), c.rows.data());
        group->getParameters()[0] = c.parameters[0];
        group->getParameters()[1] = c.parameters[1];
        // Values no case produces, so the checks below can tell that a failing call left both
        // outputs untouched.
        float low = 42, high = 42;
        EXPECT_EQ(c.result, GetGroupLimits(group, &low, &high, c.k));
        if (c.result) {
            EXPECT_FLOAT_EQ(c.low, low);
            EXPECT_FLOAT_EQ(c.high, high);
            EXPECT_TRUE(messages.errors().empty());
        } else {
            EXPECT_EQ(42, low);
            EXPECT_EQ(42, high);
            // Each failure gives this one message, whether a side is unbounded, there are no rows
            // or the parameter does not exist.
            EXPECT_EQ(std::vector<std::string>{"unbounded shoulder limits\n"}, messages.errors());
        }
    }
}

TEST_F(GroupTest, LimitRowsAndParametersAreCopiedOut)
{
    // The numbers here and below are exact in binary, so they can be compared without a tolerance.
    const float rows[2][3] = {{1, 0, 0.5f}, {0, -1, 0.25f}};
    group->setLimitRows(2, &rows[0][0]);
    float out[6];
    EXPECT_EQ(2, GetParaLimits(group, out));
    EXPECT_EQ((std::vector<float>{1, 0, 0.5f, 0, -1, 0.25f}), std::vector<float>(out, out + 6));

    const float values[2] = {0.125f, -0.5f};
    SetGroupPara(group, values);
    float p[2];
    EXPECT_EQ(2, GetGroupPara(group, p));
    EXPECT_EQ(0.125f, p[0]);
    EXPECT_EQ(-0.5f, p[1]);
}

// ---- driving the members ----

TEST_F(GroupTest, SetGroupParaDrivesEveryMemberInTreeOrder)
{
    hip->setRootSite(hip->site(2));  // reversed: tree order is chain order
    const float values[2] = {0.25f, 0.5f};
    EXPECT_EQ(1, SetGroupPara(group, values));
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f}), angles(hip));
    float chain[2];
    hip->getAngles(chain, 0);
    EXPECT_EQ(0.25f, chain[0]);
    EXPECT_EQ(0.5f, chain[1]);
    EXPECT_EQ((std::vector<float>{0.75f}), angles(knee));
    EXPECT_EQ(1, GetGroupValid(group));
    EXPECT_EQ(0, group->isBusy());

    // With the root at the first site the same parameters land in the chain the other way round:
    // tree order (0.25, 0.5) reads as (0.5, 0.25) in chain order. The member function does not
    // change, since it always writes in tree order.
    hip->setRootSite(hip->site(1));  // not reversed: tree order is last to first
    SetGroupPara(group, values);
    hip->getAngles(chain, 0);
    EXPECT_EQ(0.5f, chain[0]);
    EXPECT_EQ(0.25f, chain[1]);
}

TEST_F(GroupTest, MembersTakeValuesOutsideTheirLimitsAndTheGroupStaysValid)
{
    // Both ranges are far narrower than the values set below. SetGroupPara passes them by and
    // still returns 1, unlike UpdateGroup, whose result shows a member outside its limits.
    limit(hip, -0.1f, 0.1f);
    limit(knee, -0.1f, 0.1f);
    const float values[2] = {1.0f, 2.0f};
    EXPECT_EQ(1, SetGroupPara(group, values));
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f}), angles(hip));
    EXPECT_EQ((std::vector<float>{3.0f}), angles(knee));
    EXPECT_EQ(1, GetGroupValid(group));
}

TEST_F(GroupTest, UpdateGroupAddsUpTheMembersResults)
{
    // Writing through getParameters changes the stored values only; the joints do not move until
    // UpdateGroup runs.
    group->getParameters()[0] = 0.25f;
    group->getParameters()[1] = 0.5f;
    EXPECT_EQ(2, UpdateGroup(group));  // both members took their values
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f}), angles(hip));
    EXPECT_EQ((std::vector<float>{0.75f}), angles(knee));
    EXPECT_EQ(1, GetGroupValid(group));
    EXPECT_EQ(0, group->isBusy());

    EXPECT_EQ(2, UpdateGroup(group));  // unchanged values are taken again

    limit(knee, -0.1f, 0.1f);
    group->getParameters()[1] = 0.75f;
    // The knee's sum is 0.25 + 0.75 = 1, beyond its limit of 0.1. It takes the value all the same
    // but adds 0 to the result, while the hip, which has no such limit, adds 1.
    EXPECT_EQ(1, UpdateGroup(group));  // the knee's value lies outside: 1 + 0
    EXPECT_EQ((std::vector<float>{1.0f}), angles(knee));
}

// ---- the valid flag ----

TEST_F(GroupTest, SetGroupValidTakesBitZero)
{
    // Only the lowest bit counts: 2 is binary 10 and clears the flag, while -1 has all bits set
    // and sets it.
    const struct {
        int valid;
        int expected;
    } cases[] = {{1, 1}, {0, 0}, {3, 1}, {2, 0}, {-1, 1}};
    for (const auto& c : cases) {
        SetGroupValid(group, c.valid);
        EXPECT_EQ(c.expected, GetGroupValid(group)) << c.valid;
    }
    // A null group is accepted by both calls and reads as not valid.
    SetGroupValid(nullptr, 1);
    EXPECT_EQ(0, GetGroupValid(nullptr));
}

TEST_F(GroupTest, AMemberMovedOnItsOwnByMoreThanTheToleranceClearsValid)
{
    // The knee is driven to 0.5 + 0.5 = 1, the value the moves below are measured from. The cases
    // place the tolerance between 0.004 and 0.006, in both directions.
    const float start[2] = {0.5f, 0.5f};
    SetGroupPara(group, start);
    const struct {
        float move;
        int valid;
    } cases[] = {{0.004f, 1}, {-0.004f, 1}, {0.006f, 0}, {-0.006f, 0}};
    for (const auto& c : cases) {
        // Puts the knee back at 1 and the flag back to 1; otherwise the flag cleared by one case
        // would spoil the next.
        SetGroupPara(group, start);
        const float value = 1.0f + c.move;
        EXPECT_EQ(1, knee->setAngles(&value, 1));
        EXPECT_EQ(c.valid, GetGroupValid(group)) << c.move;
    }

    // Once invalid, a move changes nothing more; driving the members makes it valid again.
    const float back = 1.0f;
    // The knee is exactly where the parameters put it again, yet the flag stays 0, because a
    // joint's move can clear it but not set it.
    knee->setAngles(&back, 1);
    EXPECT_EQ(0, GetGroupValid(group));
    EXPECT_EQ(2, UpdateGroup(group));
    EXPECT_EQ(1, GetGroupValid(group));
}

// Records what the group looked like from inside a member function.
struct Observed {
    // -1 is a value neither call returns here, so a member function that never ran shows up as a
    // failure.
    int busy = -1;
    int validAfterClearing = -1;
};
// Filled by clearingAngles and read by the test after the group has been driven; reset it before
// driving again, or old values could pass for new ones.
Observed observed;

// Tries to clear the valid flag in the middle of a drive and notes what the group reports right
// after. The angle is twice p[0], so a change of parameter moves the joint well past the
// tolerance.
void clearingAngles(tnGroupJoints* group, float* out, const float* p)
{
    observed.busy = group->isBusy();
    SetGroupValid(group, 0);
    observed.validAfterClearing = GetGroupValid(group);
    out[0] = p[0] * 2;
}

TEST_F(GroupTest, MembersCannotClearTheFlagWhileTheGroupDrivesThem)
{
    // Both sides of the link are undone before the knee is linked again with another angle
    // function. The knee is then the only member, which is why UpdateGroup returns 1 below.
    knee->setGroup(nullptr, 0);
    group->clearMembers();
    link(knee, clearingAngles);
    SetGroupValid(group, 1);
    group->getParameters()[0] = 1.0f;  // a move of 2, far beyond the tolerance
    // While UpdateGroup drives the members the group is busy and the attempt to clear the flag has
    // no effect, so 1 is seen both inside the member function and afterwards.
    EXPECT_EQ(1, UpdateGroup(group));
    EXPECT_EQ(1, observed.busy);
    EXPECT_EQ(1, observed.validAfterClearing);
    EXPECT_EQ(1, GetGroupValid(group));
    EXPECT_EQ(0, group->isBusy());

    // SetGroupPara clears the flag while it runs.
    observed = Observed();
    const float values[2] = {2.0f, 0.0f};
    EXPECT_EQ(1, SetGroupPara(group, values));
    EXPECT_EQ(1, observed.busy);
    EXPECT_EQ(0, observed.validAfterClearing);
    // The flag is set again once the members have been driven, so the 0 seen inside the call does
    // not outlast it.
    EXPECT_EQ(1, GetGroupValid(group));
    EXPECT_EQ((std::vector<float>{4.0f}), angles(knee));
}

// ---- deletion ----

TEST_F(GroupTest, DeletingAGroupUnlinksItsJoints)
{
    DeleteGroup(nullptr);
    // The temporary vector lives until the end of the full expression, so its data is valid for
    // the whole call.
    SetGroupPara(group, std::vector<float>{0.25f, 0.5f}.data());
    DeleteGroup(group);
    EXPECT_EQ(nullptr, hip->getGroup());
    EXPECT_EQ(nullptr, knee->getGroup());
    // A former member keeps its limits again.
    limit(knee, -0.1f, 0.1f);
    const float outside = 2.0f;
    // Without a group the joint enforces its limits: 2 lies outside 0.1, the call returns -1 and
    // the knee keeps 0.75. That old angle is itself outside the new limits, so setting limits does
    // not move a joint.
    EXPECT_EQ(-1, knee->setAngles(&outside, 1));
    EXPECT_EQ((std::vector<float>{0.75f}), angles(knee));
}

// A member that went to another figure (a split) forgets the group too, and the group leaves its
// figure's list, so neither the joint nor a walk over the groups reaches it afterwards.
TEST_F(GroupTest, DeletingAGroupUnlinksMembersOfOtherFiguresAndLeavesTheList)
{
    auto* other = new tnFigureImp("other");
    auto* d = new tnSegmentImp("d", other);
    auto* e = new tnSegmentImp("e", other);
    auto* dOut = new tnSiteImp("out", d);
    auto* eIn = new tnSiteImp("in", e);
    other->setRootSite(dOut);
    other->setBeingRead(0);
    tnJointImp* moved = tnJointImp::create("moved", other);
    moved->assignConnectivity(dOut, eIn);
    // Linking a joint of another figure straight to the group gives the state a split leaves
    // behind. DeleteGroup must therefore go through its member records, as a walk over the joints
    // of its own figure would miss this one.
    link(moved, kneeAngles);
    DeleteGroup(group);
    EXPECT_EQ(nullptr, moved->getGroup());
    EXPECT_EQ(nullptr, fig->getGroups());
    EXPECT_EQ(1, tnFigure::destroy(other));  // the sanitizer build checks the joint's destructor
}

TEST_F(GroupTest, AJointDeletedOnItsOwnLeavesItsMemberRecordEmpty)
{
    auto* channel = new tnChannel(group, "fig.leg");
    gList::append(&tarnchannels, channel);
    tnJoint::destroy(hip);
    EXPECT_EQ(nullptr, tarnchannels);  // the group's channel went with the member
    // The record of the deleted joint stays in place with a null joint, so the knee keeps index 1.
    // Code that walks the members must expect such empty records.
    ASSERT_EQ(2, group->getMemberCount());
    EXPECT_EQ(nullptr, group->getMember(0)->joint.get());
    EXPECT_EQ(knee, group->getMember(1)->joint.get());
    EXPECT_EQ(nullptr, group->getMember(2));

    const float values[2] = {0.25f, 0.5f};
    EXPECT_EQ(1, SetGroupPara(group, values));
    EXPECT_EQ((std::vector<float>{0.75f}), angles(knee));
    // The empty record is skipped and adds nothing, so only the knee counts.
    EXPECT_EQ(1, UpdateGroup(group));
}

TEST_F(GroupTest, DestroyingTheFigureDeletesItsGroups)
{
    // A second group, without members, so that the figure has more than one to delete.
    new tnGroupJoints("arm", 3, fig);
    SetGroupPara(group, std::vector<float>{0.25f, 0.5f}.data());
    EXPECT_EQ(1, tnFigure::destroy(fig));  // the sanitizer build checks the order
}

TEST_F(GroupTest, PerMemberArraysGrowWithTheMembers)
{
    for (auto which : {tnGroupJoints::BASE_ANGLES, tnGroupJoints::PARTICIPATION,
                       tnGroupJoints::UPPER_TARGETS, tnGroupJoints::LOWER_TARGETS}) {
        float* values = group->getMemberArray(which);
        ASSERT_NE(nullptr, values);
        // With two members linked, each array has at least six entries, all of which start at
        // zero.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(0.0f, values[i]);
    }
    // The range is stored as given, even with the first member after the last.
    group->setMemberRange(1, 0);
    EXPECT_EQ(1, group->getFirstMember());
    EXPECT_EQ(0, group->getLastMember());
    group->clearMembers();
    EXPECT_EQ(0, group->getMemberCount());
    EXPECT_EQ(nullptr, group->getMemberArray(tnGroupJoints::BASE_ANGLES));
}

TEST_F(GroupTest, AValueThatNamesNoMemberArrayIsRefused)
{
    // The cast lets numbers through that name no array. Each gives null and a message with the
    // group's full name and the number.
    MessageCapture messages;
    for (int which : {-1, 4})
        EXPECT_EQ(nullptr, group->getMemberArray(static_cast<tnGroupJoints::MemberArray>(which)));
    EXPECT_EQ((std::vector<std::string>{"group fig.leg: no member array -1\n",
                                        "group fig.leg: no member array 4\n"}),
              messages.errors());
}

// Parameters, limit rows and weights that are not finite: refused, the old values kept; a parameter
// the group does not have is bounded by nothing.
TEST_F(GroupTest, Refusals)
{
    const float nan = std::nanf(""), inf = HUGE_VALF;
    // The good state each refusal must leave behind; kept() compares the group with it.
    const float p0[2] = {0.25f, 0.5f}, rows[1][3] = {{1, 0, 2}}, weights[2] = {2, 3};
    SetGroupPara(group, p0);
    group->setLimitRows(1, &rows[0][0]);
    group->setParameterWeights(weights);
    // Run after each refused setter: the parameters, the single row with bound 2, the second
    // weight 3 and finite hip angles must all still be there.
    auto kept = [&] {
        float p[2], limits[3];
        return GetGroupPara(group, p) == 2 && p[0] == p0[0] && p[1] == p0[1] &&
               GetParaLimits(group, &limits[0]) == 1 && limits[2] == 2 &&
               group->getParameterWeights()[1] == 3 && allFinite(angles(hip).data(), 2);
    };
    float lo = 0, hi = 0;
    refusal::run({
        {"SetGroupPara NaN",
         [&] {
             const float p[2] = {nan, 0};
             return SetGroupPara(group, p) == 0 && kept();
         }},
        {"SetGroupPara inf",
         [&] {
             const float p[2] = {0, -inf};
             return SetGroupPara(group, p) == 0 && kept();
         }},
        {"setLimitRows NaN",
         [&] {
             // The first row is finite, but one bad bound refuses the whole set, so the old single
             // row stays.
             const float bad[2][3] = {{1, 0, 1}, {0, 1, nan}};
             // The comma operator runs the setter first and then makes kept() the answer of the
             // row.
             return group->setLimitRows(2, &bad[0][0]), kept();
         }},
        {"setParameterWeights inf",
         [&] {
             const float bad[2] = {inf, 1};
             return group->setParameterWeights(bad), kept();
         }},
        {"GetGroupLimits parameter 2", [&] { return GetGroupLimits(group, &lo, &hi, 2) == 0; }},
        {"GetGroupLimits parameter -1", [&] { return GetGroupLimits(group, &lo, &hi, -1) == 0; }},
        {"getMember -1", [&] { return group->getMember(-1) == nullptr; }, refusal::Says::Nothing},
    });
}

}  // namespace
