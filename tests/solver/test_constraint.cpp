// The constraint object: names, objectives and their shares, parameter vectors, ends and goals,
// displacements and offsets, registration, state changes that drop the constraint sets, clean-up
// on deletion, and the text of the "constraint" block.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ConstraintSet.h"
#include "gList.h"
#include "support/BodyFigure.h"
#include "support/Instrumented.h"
#include "support/MathAssertions.h"
#include "support/StartUp.h"
#include "tnChannel.h"
#include "tnConstrHistory.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDOF.h"
#include "tnFigureFunctions.h"
#include "tnGroupJoints.h"
#include "tnJointFunctions.h"
#include "tnNames.h"
#include "tnReaders.h"
#include "tnScene.h"
#include "tnTypeTable.h"
#include "tnWriter.h"

namespace {

using C = tnConstraint;

// Every use of this helper also checks that tamsprint returns the number of characters it wrote.
// tamsprint is given no buffer size, so a block must stay under 4096 characters with its
// terminator. The indent counts steps of four spaces: 2 puts eight spaces before the opening line.
std::string text(tnConstraint* c, int indent = 0)
{
    std::vector<char> buffer(4096, '\0');
    int n = c->tamsprint(buffer.data(), indent);
    EXPECT_EQ(n, static_cast<int>(std::string(buffer.data()).size()));
    return buffer.data();
}

// Matches by address. Tests also ask about constraints that have just been destroyed, so the datum
// may only be compared, not read through.
bool listed(gList* list, void* datum) { return findcirclistnode(list, datum, nullptr) != nullptr; }

}  // namespace

TEST(ConstraintNames, UnnamedGetNumbersAndTakenNamesGetSuffixes)
{
    startUp();
    auto* c0 = new tnConstraint(nullptr);
    auto* c1 = new tnConstraint(nullptr);
    // C0 is already held by the first unnamed constraint, so the suffix 1 is added to the whole
    // wanted name: C0 becomes C01. The unnamed ones number from the base C instead, giving C0 and
    // C1.
    auto* c01 = new tnConstraint("C0");
    auto* grip = tnConstraint::create("grip");
    auto* grip1 = tnConstraint::create("grip");
    EXPECT_STREQ("C0", c0->getName());
    EXPECT_STREQ("C1", c1->getName());
    EXPECT_STREQ("C01", c01->getName());
    EXPECT_STREQ("grip", grip->getName());
    EXPECT_STREQ("grip1", grip1->getName());
    EXPECT_STREQ("grip1", grip1->getFullName());
    // A constraint's own name does not count as taken when it is set again, so grip stays grip and
    // does not move on to a numbered form.
    EXPECT_EQ(1, grip->setName("grip"));
    EXPECT_STREQ("grip", grip->getName());
    // create refuses a null name, whereas the constructor takes null as a request for a numbered
    // name.
    EXPECT_EQ(nullptr, tnConstraint::create(nullptr));
    EXPECT_EQ(0, tnConstraint::destroy(nullptr));
    EXPECT_EQ(1, tnConstraint::destroy(grip));
    EXPECT_FALSE(listed(env->constraints, grip));
    // Five were made and one destroyed. None was registered on a figure, so construction alone
    // puts a constraint on the scene's list.
    EXPECT_EQ(4, circlistlength(env->constraints));
}

// A name the reader would not take as one identifier is written legalised part by part, so that
// the block reads back; dotted names keep their dots.
TEST(ConstraintNames, BlockNamesAreWrittenAsLegalIdentifiers)
{
    startUp();
    struct Case {
        const char* name;
        const char* written;
    };
    for (Case c : {Case{"q\"uote", "constraint q_uote { "}, Case{"x y", "constraint x_y { "},
                   Case{"arm.arm.elbow_rest", "constraint arm.arm.elbow_rest { "}}) {
        // The name under test goes in through setName after creation. Only the written block is
        // legalised, and a find result of 0 means that the block opens with the expected text.
        auto* constraint = tnConstraint::create("plain");
        constraint->setName(c.name);
        EXPECT_EQ(0u, text(constraint).find(c.written)) << text(constraint);
        tnConstraint::destroy(constraint);
    }
}

TEST(ConstraintNames, ThousandsOfUnnamedConstraintsAreQuickToMake)
{
    startUp();
    const auto start = std::chrono::steady_clock::now();
    std::vector<tnConstraint*> made;
    for (int i = 0; i < 3000; i++)
        made.push_back(new tnConstraint(nullptr));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Numbering starts at C0, so the last of 3000 is C2999. This holds in instrumented builds too,
    // where only the time limit is skipped.
    EXPECT_STREQ("C2999", made.back()->getName());
    if (!instrumentedBuild()) {  // instrumented timing is too noisy to bound
        EXPECT_LT(seconds, 10.0);
    }
    // Deleting C5 frees its number, and the next unnamed constraint takes this lowest free one
    // rather than C3000. made[5] dangles from here on and must not be used.
    delete made[5];
    EXPECT_STREQ("C5", (new tnConstraint(nullptr))->getName());
}

// The name naming a constraint gives, found by walking the scene's list: the wanted name (C0 for
// none) when free or already the constraint's own, else the base numbered from 1.
std::string walkedConstraintName(tnConstraint* renamed, const char* wanted)
{
    // The base and the first try differ only for a null name: C0 is tried first, then C1, C2 and
    // so on. For reach the tries are reach, reach1, reach2.
    const std::string base = wanted ? wanted : "C";
    const std::string first = wanted ? wanted : "C0";
    auto taken = [](const std::string& name) {
        for (tnConstraint* c : gList::snapshot<tnConstraint>(env->constraints))
            if (c->getName() && name == c->getName())
                return true;
        return false;
    };
    // The constraint's own name counts as free only for this first try. In the numbered search
    // below it counts as taken: if reach belongs to another constraint, renaming reach1 to reach
    // gives reach2.
    if ((renamed && renamed->getName() && first == renamed->getName()) || !taken(first))
        return first;
    int n = 1;
    while (taken(base + std::to_string(n)))
        ++n;
    return base + std::to_string(n);
}

// Makes, renames and destroys constraints in a fixed random order with names that clash or are
// numbered forms of others; every name given must be what a walk of the scene's list gives.
TEST(ConstraintNames, NumberedNamesMatchAWalkOfTheList)
{
    startUp();
    // Null and reach appear twice so that they clash more often. reach1 and reach3 occupy numbers
    // that the search from reach has to skip, C and C2 mix with the numbers of the unnamed, and
    // reach1_ resembles a numbered form without being one.
    const char* pool[] = {nullptr, nullptr, "reach", "reach", "reach1", "reach3", "C", "C2",
                          "reach1_", "x"};
    // The C++ standard fixes the output of mt19937 for a given seed, so a step number in a failure
    // message leads back to the same sequence of actions.
    std::mt19937 random(20261217);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    std::vector<tnConstraint*> made;
    for (int step = 0; step < 600; ++step) {
        const char* wanted = pool[pick(std::size(pool))];
        // With nothing made yet, the only possible action is to make one, which also keeps pick
        // from dividing by zero. Otherwise 0 to 3 make, 4 and 5 rename, and 6 and 7 destroy, so
        // the list tends to grow and clashes get denser.
        const size_t action = made.empty() ? 0 : pick(8);
        if (action < 4) {
            // The expected name has to be worked out before construction. Afterwards the new
            // constraint would be on the list and its own name would count as taken.
            const std::string expected = walkedConstraintName(nullptr, wanted);
            made.push_back(new tnConstraint(wanted));
            ASSERT_STREQ(expected.c_str(), made.back()->getName()) << "step " << step;
        } else if (action < 6) {
            tnConstraint* c = made[pick(made.size())];
            // Taken before setName, while the constraint still has its old name, because the walk
            // treats that name specially.
            const std::string expected = walkedConstraintName(c, wanted);
            c->setName(wanted);
            ASSERT_STREQ(expected.c_str(), c->getName()) << "step " << step;
        } else {
            const size_t at = pick(made.size());
            tnConstraint::destroy(made[at]);
            made.erase(made.begin() + static_cast<long>(at));
        }
    }
    for (tnConstraint* c : made)
        tnConstraint::destroy(c);
}

TEST(ConstraintDefaults, NewConstraintIsUnregisteredUntouchedAndEndless)
{
    startUp();
    tnConstraint c("c");
    EXPECT_EQ(C::point_to_point, c.getPositionType());
    EXPECT_EQ(C::align_frame, c.getOrientationType());
    EXPECT_FLOAT_EQ(0.5f, c.getPOWeight());
    EXPECT_FLOAT_EQ(1.0f, c.getWeight());
    EXPECT_EQ(0, c.getPriority());
    // Being on the scene's list is separate from being registered: a new constraint is already on
    // that list but keeps CF_UNREGISTERED until addToList succeeds.
    EXPECT_EQ(C::CF_BIT2 | C::CF_UNREGISTERED | C::CF_UNTOUCHED, c.getFlags());
    EXPECT_EQ(tnValue::V_UNDEFINED, c.getEndEffectorType());
    EXPECT_EQ(tnValue::V_UNDEFINED, c.getGoalType());
    EXPECT_EQ(1, c.isActive());
    EXPECT_NE(nullptr, c.getHistory());
    EXPECT_EQ(c.getClassType(), c.getType());
    gMatrix m;
    // With no end effector or goal set, the transform and point getters return 0, so callers must
    // check the result before using the matrix or vector.
    EXPECT_EQ(0, c.getEndEffectorTransform(&m));
    EXPECT_EQ(0, c.getGoalTransform(&m));
    gVector p;
    EXPECT_EQ(0, c.getGoalPoint(p));
    // Registration needs an end effector, so this is refused with 0.
    EXPECT_EQ(0, AddConstraintToGlobalList(&c));
    EXPECT_STREQ("goal_types", tnConstraint::getGoalTypeTable()->getTableName());
    // The token values are written as plain numbers, so renumbering a table entry shows up here
    // even if the enum changes along with it.
    EXPECT_EQ(-17, tnConstraint::getEndEffectorTypeTable()->findToken("closest node"));
    EXPECT_EQ(13, tnConstraint::getOrientationTypeTable()->findToken("planar_direction"));
    EXPECT_EQ(12, tnConstraint::getPositionTypeTable()->findToken("limit_spring"));
}

TEST(ConstraintSecondFlags, StoreOnlyTheLowestBit)
{
    startUp();
    tnConstraint c("c");
    // Only value & 1 is kept: 3 and 5 store 1, but 2 stores 0. A nonzero even argument therefore
    // switches the flag off, so callers should pass 0 or 1.
    c.setGoalClosest(3);
    c.setEndClosest(2);
    c.setResetOffset(1);
    c.setBeingMoved(5);
    EXPECT_EQ(1, c.getGoalClosest());
    EXPECT_EQ(0, c.getEndClosest());
    EXPECT_EQ(1, c.getResetOffset());
    EXPECT_EQ(1, c.getBeingMoved());
}

// Each row starts from a new constraint (align_frame, point_to_point, 0.5).
TEST(ConstraintObjectives, SetObjectiveTypesTable)
{
    startUp();
    // The first two columns are the arguments and the rest is the state wanted afterwards. With
    // position none the weight becomes 0, and with orientation none it becomes 1, while the
    // missing type falls back to point_to_point or align_frame. aim and view force the position to
    // none and the weight to 0. Two real types keep 0.5. A value that is not valid for its
    // argument returns 0 and changes nothing.
    struct Row {
        int orientation, position, result, wantOrientation, wantPosition;
        float wantWeight;
    } rows[] = {
        {C::align_frame, C::none, 1, C::align_frame, C::point_to_point, 0.0f},
        {C::none, C::point_to_line, 1, C::align_frame, C::point_to_line, 1.0f},
        {C::aim, C::point_to_plane, 1, C::aim, C::none, 0.0f},
        {C::view, C::point_to_point, 1, C::view, C::none, 0.0f},
        {C::align_direction, C::point_to_plane, 1, C::align_direction, C::point_to_plane, 0.5f},
        {C::planar_direction, C::rest_angle, 1, C::planar_direction, C::rest_angle, 0.5f},
        {C::none, C::limit_spring, 1, C::align_frame, C::limit_spring, 1.0f},
        {C::none, C::none, 1, C::none, C::point_to_point, 0.0f},
        {5, C::point_to_point, 0, C::align_frame, C::point_to_point, 0.5f},
        {C::align_frame, C::aim, 0, C::align_frame, C::point_to_point, 0.5f},
        {C::rest_angle, C::point_to_point, 0, C::align_frame, C::point_to_point, 0.5f},
    };
    for (const Row& row : rows) {
        // A new constraint for each row keeps the starting weight at 0.5, which a previous row may
        // have moved to 0 or 1.
        tnConstraint c(nullptr);
        SCOPED_TRACE(::testing::Message() << row.orientation << "," << row.position);
        EXPECT_EQ(row.result, c.setObjectiveTypes(row.orientation, row.position));
        EXPECT_EQ(row.wantOrientation, c.getOrientationType());
        EXPECT_EQ(row.wantPosition, c.getPositionType());
        EXPECT_FLOAT_EQ(row.wantWeight, c.getPOWeight());
    }
}

TEST(ConstraintObjectives, SetPOWeightTable)
{
    startUp();
    // Every ordered comparison with NaN is false, so a check that merely rejects weights below 0
    // or above 1 would let it through. The NaN row requires a refusal that leaves 0.5 in place.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        int orientation;
        float weight;
        int result;
        float want;
        int wantPosition;
    } rows[] = {
        {C::align_frame, 0.25f, 1, 0.25f, C::point_to_point},
        {C::align_frame, 0.0f, 1, 0.0f, C::point_to_point},
        {C::align_frame, 1.0f, 1, 1.0f, C::point_to_point},
        {C::align_frame, 1.5f, 0, 0.5f, C::point_to_point},
        {C::align_frame, -0.1f, 0, 0.5f, C::point_to_point},
        {C::align_frame, nan, 0, 0.5f, C::point_to_point},
        {C::aim, 1.5f, 1, 0.0f, C::none},
        {C::view, 0.7f, 1, 0.0f, C::none},
    };
    for (const Row& row : rows) {
        tnConstraint c(nullptr);
        // Under aim and view the weight stays at 0 and any argument is accepted: 1.5 returns 1
        // here, although align_frame refuses it.
        if (row.orientation != C::align_frame)
            c.setObjectiveTypes(row.orientation, C::point_to_point);
        SCOPED_TRACE(::testing::Message() << row.orientation << " " << row.weight);
        EXPECT_EQ(row.result, c.setPOWeight(row.weight));
        EXPECT_FLOAT_EQ(row.want, c.getPOWeight());
        EXPECT_EQ(row.wantPosition, c.getPositionType());
    }
}

TEST(ConstraintParameters, VectorsAreStoredAsUnitVectors)
{
    startUp();
    tnConstraint c("c");
    gVector v(0, 0, 2), out;
    EXPECT_EQ(1, c.setLineVector(&v));
    EXPECT_EQ(1, c.getLineVector(&out));
    EXPECT_EQ(gVector(0, 0, 1), out);
    gVector n(3, 4, 0);
    // The plane normal and the line vector share one stored vector, so setting the normal is
    // visible through getLineVector. (3,4,0) has length 5 and becomes (0.6,0.8,0), compared with a
    // tolerance because those fractions are not exact in binary.
    c.setPlaneNormal(&n);
    c.getLineVector(&out);
    EXPECT_TRUE(componentsNear(out, gVector(0.6f, 0.8f, 0), 3, 1e-6f));
    EXPECT_EQ(0, c.setLineVector(nullptr));
    EXPECT_EQ(0, c.getAimDirection(nullptr));

    gVector a(2, 0, 0), b(0, 0, -5), a2, b2;
    EXPECT_EQ(1, c.setDirectionVectors(&a, &b));
    c.getDirectionVectors(&a2, &b2);
    EXPECT_EQ(gVector(1, 0, 0), a2);
    EXPECT_EQ(gVector(0, 0, -1), b2);
    gVector other(0, 7, 0);
    // The pair is replaced only when both vectors are given. With one of them null the call still
    // returns 1 but keeps the old pair, so (0,1,0) does not turn up below. The direction and plane
    // normal pairs are also one storage under two names.
    EXPECT_EQ(1, c.setDirectionVectors(&other, nullptr));
    EXPECT_EQ(1, c.setPlaneNormalVectors(nullptr, &other));
    c.getPlaneNormalVectors(&a2, &b2);
    EXPECT_EQ(gVector(1, 0, 0), a2);
    EXPECT_EQ(gVector(0, 0, -1), b2);
    gVector zero;
    // A zero vector has no direction to scale to unit length. It is stored as zeros, not as the
    // NaN that dividing by its length would give.
    c.setAimDirection(&zero);
    c.getAimDirection(&out);
    EXPECT_EQ(gVector(0, 0, 0), out);
}

TEST_F(BodyFigureTest, EndsAndGoalsAnswerByKind)
{
    tnConstraint c("c");
    c.setEndEffectorSite(tip);
    c.setGoalSite(lknee);
    EXPECT_EQ(tnValue::V_SITE, c.getEndEffectorType());
    EXPECT_EQ(tip, c.getEndEffectorSite());
    // Node and face getters answer -1 for another kind of end or goal, since 0 is a valid node
    // number, as the end effector shows further down.
    EXPECT_EQ(-1, c.getEndEffectorNode());
    // The two sides differ here: an end effector site also answers with the segment it sits on,
    // but a goal site leaves getGoalSegment null.
    EXPECT_EQ(hand, c.getEndEffectorSegment());
    EXPECT_EQ(body, c.getEndEffectorFigure());
    EXPECT_EQ(lknee, c.getGoalSite());
    EXPECT_EQ(-1, c.getGoalNode());
    EXPECT_EQ(-1, c.getGoalFace());
    EXPECT_EQ(nullptr, c.getGoalSegment());

    gMatrix m, expected;
    EXPECT_EQ(1, c.getEndEffectorTransform(&m));
    GetSiteGlobal(tip, &expected);
    EXPECT_TRUE(matricesNear(expected, m, 1e-5f));
    EXPECT_EQ(1, c.getGoalTransform(&m));
    GetSiteGlobal(lknee, &expected);
    EXPECT_TRUE(matricesNear(expected, m, 1e-5f));
    gVector p;
    EXPECT_EQ(1, c.getGoalPoint(p));
    EXPECT_TRUE(componentsNear(p, expected.getTranslation(), 3, 1e-5f));

    // Setting a new kind of goal replaces the old one entirely, so the site getter goes back to
    // null and, after the face is set, the node getter to -1.
    c.setGoalNode(lthigh, 3);
    EXPECT_EQ(3, c.getGoalNode());
    EXPECT_EQ(lthigh, c.getGoalSegment());
    EXPECT_EQ(nullptr, c.getGoalSite());
    c.setGoalFace(rthigh, 2);
    EXPECT_EQ(2, c.getGoalFace());
    EXPECT_EQ(-1, c.getGoalNode());
    EXPECT_EQ(rthigh, c.getGoalSegment());
    // A segment without a surface gives neither node nor face points.
    EXPECT_EQ(0, c.getGoalPoint(p));
    c.setEndEffectorNode(hand, 0);
    EXPECT_EQ(0, c.getEndEffectorNode());
    EXPECT_EQ(nullptr, c.getEndEffectorSite());
    EXPECT_EQ(hand, c.getEndEffectorSegment());
    EXPECT_EQ(0, c.getEndEffectorTransform(&m));
}

TEST_F(BodyFigureTest, DisplacementStandsInFrontOfTheGoal)
{
    tnConstraint c("c");
    c.setGoalSite(lknee);
    // The displacement both turns and shifts, so multiplying it with the site's matrix in the
    // wrong order would give a different result and fail the comparison.
    gMatrix d = transform(0, 0, PI / 2, 1, 2, 3), knee, m;
    SetConstraintDisplacement(&c, &d);
    EXPECT_EQ(1, c.useDisplacement());
    // Changing the displacement puts the timestamp back to 0.
    EXPECT_EQ(0, c.getTimestamp());
    GetSiteGlobal(lknee, &knee);
    c.getGoalTransform(&m);
    EXPECT_TRUE(matricesNear(product(d, knee), m, 1e-5f));
    gMatrix copy;
    EXPECT_EQ(1, c.getGoalDisplacement(&copy));
    EXPECT_EQ(d, copy);
    EXPECT_EQ(0, c.getGoalDisplacement(nullptr));
    SetConstraintDisplacement(&c, nullptr);
    EXPECT_EQ(0, c.useDisplacement());
    c.getGoalTransform(&m);
    EXPECT_TRUE(matricesNear(knee, m, 1e-5f));
    // Once removed, the displacement reads as the identity, and useDisplacement tells whether one
    // is in force.
    c.getGoalDisplacement(&copy);
    EXPECT_EQ(gMatrix(), copy);
}

TEST_F(BodyFigureTest, RelativeSegmentGoalStartsAtTheMatrixAndMovesWithTheSegment)
{
    tnConstraint c("c");
    gMatrix want = transform(0.3f, 0, 0, 5, 6, 7), m;
    // The matrix is a global placement, not one relative to the segment. It is turned into a
    // displacement d for which d times the segment's global matrix gives the wanted matrix at this
    // moment.
    c.setGoalRelativeSegment(upper, &want);
    EXPECT_EQ(tnValue::V_SEGMENT, c.getGoalType());
    EXPECT_EQ(upper, c.getGoalSegment());
    c.getGoalTransform(&m);
    EXPECT_TRUE(matricesNear(want, m, 1e-4f));
    float angle = 0.5f;
    shoulder->setAngles(&angle, 0);
    gMatrix global;
    GetSegmentGlobal(upper, &global);
    c.getGoalTransform(&m);
    gMatrix d;
    c.getGoalDisplacement(&d);
    // After the shoulder turns, the same d is applied to the segment's new global matrix. The next
    // check makes sure that the goal really moved, which a goal fixed in space would not have
    // done.
    EXPECT_TRUE(matricesNear(product(d, global), m, 1e-5f));
    EXPECT_FALSE(matricesNear(want, m, 1e-2f));
}

TEST_F(BodyFigureTest, FixedGoalTakesTheWholeFrameOnlyUnderAlignFrame)
{
    gMatrix m = transform(0, 0, 0.4f, 1, 2, 3), goal;
    tnConstraint frame("frame");
    frame.setGoalTransform(&m);
    frame.getGoalTransform(&goal);
    EXPECT_EQ(tnValue::V_MATRIX, frame.getGoalType());
    EXPECT_EQ(m, goal);

    // A site goal turned into a fixed one under aim keeps an identity rotation, not the bytes the
    // site reference left behind.
    tnConstraint aimed("aimed");
    aimed.setGoalSite(lknee);
    aimed.setObjectiveTypes(C::aim, C::none);
    aimed.setGoalTransform(&m);
    aimed.getGoalTransform(&goal);
    // Under aim only the translation of the given matrix is used, so the 0.4 rotation is dropped
    // and (1,2,3) remains.
    EXPECT_EQ(translation(1, 2, 3), goal);

    gMatrix moved = transform(0, 0, 1.0f, 7, 8, 9);
    // Unlike setGoalTransform, updateGoalTransform takes the whole matrix even under aim, rotation
    // included, and resets the timestamp.
    aimed.updateGoalTransform(&moved);
    aimed.getGoalTransform(&goal);
    EXPECT_EQ(moved, goal);
    EXPECT_EQ(0, aimed.getTimestamp());
}

TEST_F(BodyFigureTest, UseOffsetHoldsTheEndEffectorWhereItIs)
{
    tnConstraint c("c");
    c.setEndEffectorSite(tip);
    c.setGoalSite(lknee);
    gMatrix end, goal;
    GetSiteGlobal(tip, &end);
    // The first argument holds the orientation and the second the position. With both set, the
    // displacement makes up the full difference between goal and end effector, so the goal
    // coincides with the end effector without anything moving.
    c.useOffset(1, 1);
    c.getGoalTransform(&goal);
    EXPECT_TRUE(matricesNear(end, goal, 1e-4f));
    // Taking the offset again keeps the goal on the end effector.
    c.useOffset(1, 1);
    c.getGoalTransform(&goal);
    EXPECT_TRUE(matricesNear(end, goal, 1e-4f));

    gMatrix knee;
    GetSiteGlobal(lknee, &knee);
    c.useOffset(0, 1);
    c.getGoalTransform(&goal);
    EXPECT_TRUE(componentsNear(goal.getTranslation(), end.getTranslation(), 3, 1e-4f));
    // Clearing the translations leaves only the rotations to compare: with the orientation
    // argument 0, the goal keeps the knee's rotation while its position stays at the end effector.
    // The copies leave knee itself unchanged for the fixed goal below.
    EXPECT_TRUE(matricesNear(gMatrix(knee).setTranslation(gVector()),
                             gMatrix(goal).setTranslation(gVector()), 1e-5f));
    c.useOffset(0, 0);
    EXPECT_EQ(0, c.useDisplacement());

    // Other goal kinds are left alone.
    tnConstraint fixed("fixed");
    fixed.setEndEffectorSite(tip);
    fixed.setGoalTransform(&knee);
    fixed.useOffset(1, 1);
    EXPECT_EQ(0, fixed.useDisplacement());
}

TEST_F(BodyFigureTest, RegistrationFollowsTheEndEffectorFigure)
{
    auto* other = new tnFigureImp("other");
    auto* seg = new tnSegmentImp("seg", other);
    tnSiteImp* spot = site("spot", seg);
    other->setRootSite(spot);

    auto* c = new tnConstraint("c");
    // Before addToList, choosing an end effector does not put the constraint on the figure's list.
    c->setEndEffectorSite(tip);
    EXPECT_FALSE(listed(body->getConstraints(), c));
    gMatrix goal;
    c->setGoalTransform(&goal);
    EXPECT_EQ(1, c->addToList());
    EXPECT_EQ(0, c->hasFlag(C::CF_UNREGISTERED));
    EXPECT_TRUE(listed(body->getConstraints(), c));
    // Adding it a second time succeeds but makes no second entry, as the list length shows.
    EXPECT_EQ(1, AddConstraintToGlobalList(c));
    EXPECT_EQ(1, circlistlength(body->getConstraints()));

    // Once registered, the constraint follows its end effector: the change takes it off the old
    // figure's list and puts it on the new one's.
    c->setEndEffectorSite(spot);
    EXPECT_FALSE(listed(body->getConstraints(), c));
    EXPECT_TRUE(listed(other->getConstraints(), c));
    // A null site is ignored, so a registered constraint keeps its end effector and its place on
    // that figure's list.
    c->setEndEffectorSite(nullptr);
    EXPECT_EQ(spot, c->getEndEffectorSite());

    DeleteConstraint(c);
    EXPECT_FALSE(listed(other->getConstraints(), c));
    EXPECT_FALSE(listed(env->constraints, c));
}

TEST_F(BodyFigureTest, StateChangesDropTheConstraintSets)
{
    tnConstraint* c = reach("c", tip, shoulder);
    // Builds the sets again and reports whether there are any. The ASSERTs on it matter: without
    // sets to begin with, a later check for null would pass without proving that anything was
    // dropped.
    auto ordered = [&] {
        OrderConstraints(30);
        return env->constraintSets != nullptr;
    };
    ASSERT_TRUE(ordered());
    c->setPriority(2);
    EXPECT_EQ(nullptr, env->constraintSets);
    ASSERT_TRUE(ordered());
    c->setActive(1);
    EXPECT_NE(nullptr, env->constraintSets) << "no change, no drop";
    c->setActive(0);
    EXPECT_EQ(0, c->isActive());
    EXPECT_EQ(nullptr, env->constraintSets);
    EXPECT_EQ(1, SetConstraintStatus(c, 1));
    ASSERT_TRUE(ordered());
    // Neither creating a constraint nor changing its weight drops the sets, but deleting it does,
    // even though this one was never registered and has no ends.
    auto* d = new tnConstraint("d");
    d->setWeight(3);
    EXPECT_FLOAT_EQ(3.0f, d->getWeight());
    EXPECT_NE(nullptr, env->constraintSets) << "weights keep the sets";
    delete d;
    EXPECT_EQ(nullptr, env->constraintSets);
}

TEST_F(BodyFigureTest, StartJointSetsTheChain)
{
    tnConstraint* c = reach("c", tip, elbow);
    EXPECT_EQ(elbow, c->getStartJoint());
    EXPECT_EQ(2, circlistlength(c->getJoints()));
    // Null stands for the root joint of the end effector's figure, and the joint list is rebuilt
    // for the new start.
    EXPECT_EQ(1, c->setStartJoint(nullptr));
    EXPECT_EQ(body->getRootJoint(), c->getStartJoint());
    EXPECT_EQ(1, circlistlength(c->getJoints()));
    auto* lowerEnd = static_cast<tnSite*>(tnObject::find(lower->getSites(), "wrist"));
    tnConstraint* d = reach("d", lowerEnd, elbow);
    // No chain can be made from wrist to a site on the lower segment. The call returns 0 and
    // leaves no joints, so the earlier chain from elbow is not kept.
    EXPECT_EQ(0, d->setStartJoint(wrist));
    EXPECT_EQ(nullptr, d->getJoints());
    tnConstraint endless("endless");
    // Null needs an end effector to supply the figure whose root joint is meant, so without one
    // the call fails.
    EXPECT_EQ(0, endless.setStartJoint(nullptr));
}

TEST_F(BodyFigureTest, StartJointOfAJointGroupMovesToTheGroupsTop)
{
    auto* group = new tnGroupJoints("arm", 1, body);
    elbow->setGroup(group, 0);
    shoulder->setGroup(group, 1);
    tnConstraint* c = reach("c", tip, elbow);
    // The requested elbow is replaced by shoulder, the other joint of its group. The chain from
    // elbow to this site has two joints, and shoulder makes it three.
    EXPECT_EQ(shoulder, c->getStartJoint());
    EXPECT_EQ(3, circlistlength(c->getJoints()));
}

TEST_F(BodyFigureTest, DeletionRestoresSiteDisplayAndLeavesEveryList)
{
    SetSiteDisplay(tip, 0);
    SetSiteDisplay(lknee, 1);
    auto* c = new tnConstraint("c");
    c->setEndEffectorSite(tip);
    c->setGoalSite(lknee);
    c->addToList();
    // Both displays are flipped after the constraint has its sites, so the values expected after
    // deletion can only come from what the constraint remembered, not from the sites' current
    // state.
    SetSiteDisplay(tip, 1);
    SetSiteDisplay(lknee, 0);
    delete c;
    EXPECT_EQ(0, tip->getDisplay());
    EXPECT_EQ(1, lknee->getDisplay());
    // A list that loses its last entry becomes a null pointer, not an empty list object.
    EXPECT_EQ(nullptr, body->getConstraints());
    EXPECT_EQ(nullptr, env->getConstraints());
}

TEST_F(BodyFigureTest, DeletedSitesReadAsMissingEnds)
{
    tnSiteImp* goal = site("goal", pelvis);
    tnSiteImp* end = site("end", hand);
    auto* c = new tnConstraint("c");
    c->setEndEffectorSite(end);
    c->setGoalSite(goal);
    c->addToList();
    // Deleting the site directly leaves the constraint alive. Its reference reads as null and the
    // goal transform fails with 0 instead of using the freed site.
    delete goal;
    EXPECT_EQ(nullptr, c->getGoalSite());
    gMatrix m;
    EXPECT_EQ(0, c->getGoalTransform(&m));
    delete end;
    EXPECT_EQ(nullptr, c->getEndEffectorSite());
    EXPECT_EQ(nullptr, c->getEndEffectorFigure());
    EXPECT_EQ(0, c->getEndEffectorTransform(&m));
    // The end effector no longer leads to a figure, yet deletion must still take the constraint
    // off the body's list, or that list would keep a dangling pointer.
    delete c;
    EXPECT_EQ(nullptr, body->getConstraints());
}

namespace {

// Counts the calls to clear, so a test can tell whether deleting a constraint reached the channel
// named conslist.
class CountingChannel : public tnChannel {
public:
    CountingChannel() : tnChannel(nullptr, "conslist", "conslist") {}
    void clear() override { clears++; }
    int clears = 0;
};

}  // namespace

TEST_F(BodyFigureTest, DeletingAFixedGoalClearsTheConstraintListChannel)
{
    auto* channel = new CountingChannel;
    gList::append(&tarnchannels, channel);
    tnConstraint* fixed = reach("fixed", tip, nullptr);
    // This local hides the fixture's site() helper for the rest of the test.
    auto* site = new tnConstraint("site");
    site->setGoalSite(lknee);
    delete site;
    // Deleting a constraint whose goal is a site leaves the channel alone, so the single clear
    // counted below comes from the fixed goal.
    EXPECT_EQ(0, channel->clears);
    delete fixed;
    EXPECT_EQ(1, channel->clears);
    // The channel must leave the global list before it is deleted, or later walks of tarnchannels
    // would reach freed memory.
    deletecirclistdata(&tarnchannels, channel, nullptr, nullptr);
    delete channel;
}

// ---- text ----

TEST_F(BodyFigureTest, BlockTextOfAFixedGoalConstraint)
{
    tnConstraint* c = reach("grip", tip, elbow, 1);
    gMatrix goal = translation(1, 2, 3);
    c->setGoalTransform(&goal);
    c->setWeight(2);
    // The whole block is compared, so line order and number formats are fixed as well: four
    // decimals for lengths, two for this share and five for the weight.
    EXPECT_EQ("constraint grip { \n"
              "    endeffector = (site)body.hand.tip;\n"
              "    goal = trans(1.0000cm,2.0000cm,3.0000cm);\n"
              "    type = (align_frame,point_to_point,0.50);\n"
              "    startjoint = body.elbow;\n"
              "    weight = 2.00000;\n"
              "    priority = 1;\n"
              "}\n",
              text(c));
    c->setActive(0);
    // Adds a displacement line between startjoint and weight, while being inactive only adds the
    // comment after the opening brace.
    SetConstraintDisplacement(c, &goal);
    EXPECT_EQ("        constraint grip { /* off */\n"
              "            endeffector = (site)body.hand.tip;\n"
              "            goal = trans(1.0000cm,2.0000cm,3.0000cm);\n"
              "            type = (align_frame,point_to_point,0.50);\n"
              "            startjoint = body.elbow;\n"
              "            displacement = trans(1.0000cm,2.0000cm,3.0000cm);\n"
              "            weight = 2.00000;\n"
              "            priority = 1;\n"
              "        }\n",
              text(c, 2));
}

TEST_F(BodyFigureTest, BlockTypeAndParamLines)
{
    // A share of 1 writes the position type alone, 0 the orientation type alone, and a value
    // between them both types with the share. Leaving out align_frame loses nothing, as it is the
    // orientation a lone position type gets. param lists the line vector first if the position
    // type uses one, then the directions the orientation uses, in unit length: (0,0,2) appears as
    // (0,0,1).
    struct Row {
        int orientation, position;
        float share;
        gVector line, aim, goal;
        const char* typeLine;
        const char* paramLine;
    } rows[] = {
        {C::align_frame, C::point_to_point, 1.0f, {}, {}, {}, "type = point_to_point;", nullptr},
        {C::align_frame, C::point_to_point, 0.0f, {}, {}, {}, "type = align_frame;", nullptr},
        {C::align_direction, C::point_to_line, 0.25f, {0, 0, 2}, {1, 0, 0}, {0, 1, 0},
         "type = (align_direction,point_to_line,0.25);", "param = ((0,0,1),(1,0,0),(0,1,0));"},
        {C::align_frame, C::point_to_plane, 1.0f, {0, 3, 0}, {}, {}, "type = point_to_plane;",
         "param = ((0,1,0));"},
        {C::aim, C::none, 0.0f, {}, {0, 0, -1}, {}, "type = aim;", "param = ((0,0,-1));"},
        {C::planar_direction, C::point_to_point, 0.0f, {}, {1, 0, 0}, {0, 0, 1},
         "type = planar_direction;", "param = ((1,0,0),(0,0,1));"},
    };
    for (const Row& row : rows) {
        tnConstraint c("c");
        c.setObjectiveTypes(row.orientation, row.position);
        // Has to follow setObjectiveTypes, which can itself move the weight to 0 or 1.
        c.setPOWeight(row.share);
        gVector line = row.line, aim = row.aim, goal = row.goal;
        c.setLineVector(&line);
        c.setDirectionVectors(&aim, &goal);
        std::string written = text(&c);
        SCOPED_TRACE(written);
        // The line break and four spaces in front and the line break behind make this match a
        // whole line, so a longer type or param line cannot pass by containing the expected text.
        EXPECT_NE(std::string::npos, written.find(std::string("\n    ") + row.typeLine + "\n"));
        if (row.paramLine)
            EXPECT_NE(std::string::npos,
                      written.find(std::string("\n    ") + row.paramLine + "\n"));
        else
            EXPECT_EQ(std::string::npos, written.find("param"));
    }
}

TEST_F(BodyFigureTest, JointObjectivesWriteTheirJointValuesAsDisplacement)
{
    float values[] = {0.2f};
    tnConstraint* spring = SetJointLimitSpring(elbow, values, nullptr);
    tnConstraint* rest = tnConstraint::setPreferredAngle(shoulder);
    std::string springText = text(spring), restText = text(rest);
    EXPECT_NE(std::string::npos, springText.find("    type = limit_spring;\n"));
    EXPECT_NE(std::string::npos, springText.find("    startjoint = body.elbow;\n"));
    std::vector<char> dofs(256, '\0');
    // The expected text comes from the library's own printer for the joint's values, so this
    // checks which values are written and where, not how the numbers are formatted.
    sprinttolerance(dofs.data(), elbow->getDOFs());
    EXPECT_NE(std::string::npos,
              springText.find("    displacement = " + std::string(dofs.data()) + ";\n"));
    EXPECT_NE(std::string::npos, springText.find("    priority = -1;\n"));
    // The buffer can be reused because the earlier text was already copied into a string for its
    // comparison.
    sprintrest(dofs.data(), shoulder->getDOFs());
    EXPECT_NE(std::string::npos, restText.find("    type = rest_angle;\n"));
    EXPECT_NE(std::string::npos,
              restText.find("    displacement = " + std::string(dofs.data()) + ";\n"));
}

// A share of any decimals reads back as itself, and a whole share keeps its orientation and the
// orientation's directions: what one write gives, the next gives again.
TEST_F(BodyFigureTest, ObjectiveSharesAndOrientationsReadBackAsWritten)
{
    // With two decimals 0.999 would be written as 1.00 and 0.004 as 0.00, turning a mixed
    // objective into a pure one. The shares of 1 pair a position with orientations other than the
    // default, which would be lost if only the position were written.
    const char* types[] = {"(aim,point_to_point,0.999)", "(align_frame,point_to_line,0.004)",
                           "(aim,point_to_point,1)", "(align_direction,point_to_plane,1)",
                           "(align_frame,point_to_point,0.5)"};
    for (const char* type : types) {
        SCOPED_TRACE(type);
        ASSERT_NE(nullptr, ReadTamselString((std::string("constraint k { endeffector = "
                                                         "(site)body.hand.tip; type = ") +
                                             type + "; param = ((0,0,1),(1,0,0),(0,1,0)); }")
                                                .c_str()));
        tamcleanup();
        tnConstraint* c = env->findConstraint("k");
        ASSERT_NE(nullptr, c);
        // These values are saved now because the constraint is destroyed before its text is read
        // back.
        const float share = c->getPOWeight();
        const int orientation = c->getOrientationType(), position = c->getPositionType();
        gVector aim;
        c->getAimDirection(&aim);
        const std::string first = text(c);
        // Frees the name k, so the next lookup can only find the constraint made from the written
        // text.
        tnConstraint::destroy(c);
        ASSERT_NE(nullptr, ReadTamselString(first.c_str()));
        tamcleanup();
        c = env->findConstraint("k");
        ASSERT_NE(nullptr, c);
        // Compared exactly, not within a tolerance: the written share must have enough digits to
        // give back the same float.
        EXPECT_EQ(share, c->getPOWeight()) << first;
        EXPECT_EQ(orientation, c->getOrientationType()) << first;
        EXPECT_EQ(position, c->getPositionType()) << first;
        gVector back;
        c->getAimDirection(&back);
        EXPECT_TRUE(componentsNear(aim, back, 3, 1e-6f));
        EXPECT_EQ(first, text(c));
        tnConstraint::destroy(c);
    }
}
