// Human controls given values that are not finite, or finite values that would drive a joint to
// one: refused with an error, the figure left exactly as it was. And a human whose own placement
// destroys its figure.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gList.h"
#include "support/StandingHuman.h"
#include "tnBoundChannelSet.h"
#include "tnChannelSetMotion.h"
#include "tnHandShape.h"
#include "tnHumanUtility.h"
#include "tnJoint.h"
#include "tnLexer.h"
#include "tnParser.h"
#include "tnParserState.h"
#include "tnReaders.h"
#include "tnRotation.h"
#include "tnSpine.h"

namespace {

// Ordinary range checks let NaN through, because each ordered comparison with it is false;
// infinity fails them. The tests therefore feed both kinds of value.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every joint value of the figure and its location.
std::vector<float> stateOf(tnFigure* figure)
{
    std::vector<float> values;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        // A joint has at most six values here. getAngles fills the buffer and answers how many it
        // wrote; an answer of zero or less must add nothing, since a negative count would give
        // insert a range that runs backwards.
        float v[6] = {};
        const int n = joint->getAngles(v, 0);
        values.insert(values.end(), v, v + (n > 0 ? n : 0));
    }
    // The sixteen floats of the location follow the joint values, so a placement that moves the
    // whole figure without bending a joint still shows as a change.
    gMatrix location;
    figure->getLocation(location);
    values.insert(values.end(), &location.m[0][0], &location.m[0][0] + 16);
    return values;
}

// Bit for bit, so that a NaN that crept in never passes for a change or for none.
bool same(const std::vector<float>& a, const std::vector<float>& b)
{
    // Sizes are compared first, so that memcmp never reads past the shorter vector. Being bitwise,
    // it also tells 0.0 from -0.0: a call must leave even the sign of a zero alone.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

bool finite(const std::vector<float>& values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

class FiniteControlsTest : public StandingHumanTest {};

TEST_F(FiniteControlsTest, ValuesThatAreNotFiniteAreRefusedAndChangeNothing)
{
    // The second argument picks the layout that fits this human's version, so that a mismatch
    // cannot be what makes apply refuse. The missing file does no harm: the library starts empty,
    // and the loop clears messages before each row.
    tnHandShape* hands = tnHandShape::create("no_such_hands.data", figure->getHumanVersion() > 5.0f);
    ASSERT_NE(nullptr, hands);
    // The shape really exists, so the NaN percentage is the only reason left for the "hand NaN
    // percent" row to be refused.
    ASSERT_EQ(1, hands->addEntry(human, tnHuman::LEFT, "open"));
    const std::string shape = "open";
    gVector up(0, 1, 0), nowhere(kNaN, 0, 0);
    gMatrix lost;
    // Row 3 holds the translation. Only one coordinate is spoiled, x here and z in far, so a check
    // that looks at a single coordinate would miss one of the two.
    lost.m[3][0] = kNaN;
    gMatrix far;
    far.m[3][2] = kInf;
    struct Case {
        const char* what;
        // The lambdas capture the locals above by reference, so the table must not outlive this
        // test body.
        std::function<int()> call;
    };
    // Each row passes values that are fine except for what its name tells. "shoulder 1e30" is the
    // odd one: its numbers are finite, so testing the arguments with isfinite alone would let it
    // through to the joints.
    const Case cases[] = {
        {"curl NaN", [&] { return human->bendTorso(tnHuman::CURL_FROM_NECK, gVector(kNaN, 0, 0), 1, 17, 1, 17, 100, 1); }},
        {"bend inf", [&] { return human->bendTorso(tnHuman::BEND_FROM_WAIST, gVector(0, 0, -kInf), 1, 17, 17, 1, 100, 1); }},
        {"resistance NaN", [&] { return human->bendTorso(tnHuman::INPUT_PARAMETERS, gVector(0.1f, 0, 0), 1, 17, 17, 1, kNaN, 1); }},
        {"spine resistance NaN", [&] { return human->setTorsoSpineParams(1, 17, 17, 1, kNaN, 1); }},
        {"shoulder NaN", [&] { return human->setShoulderAngles(tnHuman::LEFT, gVector(kNaN, kNaN, kNaN)); }},
        {"shoulder 1e30", [&] { return human->setShoulderAngles(tnHuman::RIGHT, gVector(1e30f, -1e30f, 1e30f)); }},
        {"hand NaN percent", [&] { return hands->apply(human, tnHuman::LEFT, shape.c_str(), kNaN); }},
        {"location NaN", [&] { return human->setLocation(lost); }},
        {"location inf", [&] { return human->setLocation(far); }},
        {"turn NaN", [&] { return human->rotateBy(kNaN, up, 1); }},
        {"turn about NaN", [&] { return human->rotateBy(0.5f, nowhere, 0); }},
        {"balance NaN", [&] { return human->setBalanceControl(tnHuman::FOLLOW_FEET, kNaN, 0); }},
        {"head at NaN", [&] { return human->setHeadControl(tnHuman::HEAD_FIXATE, &lost, nullptr); }},
        {"eyes at inf", [&] { return human->setEyesControl(tnHuman::EYES_FIXATE, &far, nullptr); }},
    };
    // The rows share one human and run in order, so the state is read afresh for each; a row that
    // did change something is reported under its own trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> before = stateOf(figure);
        // These three settings are not part of stateOf. A refused bendTorso, setTorsoSpineParams
        // or setBalanceControl could store one of them without moving a joint, so they are
        // compared on their own.
        const float resistance = human->getTorsoResistance();
        const int mode = human->getTorsoParams();
        const int balance = human->getBalanceControlType();
        messages.clear();
        EXPECT_EQ(0, c.call());
        // Exactly one error: a refusal must neither pass in silence nor be reported again by an
        // inner call.
        EXPECT_EQ(1u, errors().size());
        EXPECT_TRUE(same(before, stateOf(figure)));
        EXPECT_EQ(resistance, human->getTorsoResistance());
        EXPECT_EQ(mode, human->getTorsoParams());
        EXPECT_EQ(balance, human->getBalanceControlType());
        // A bad value that was stored but not yet used would show only when the figure is next
        // solved, hence the tick before the second look.
        tick();
        EXPECT_TRUE(finite(stateOf(figure))) << "a tick after";
    }
}

namespace {

// What a manipulation or a stored place may change besides the joints: the behaviour constraints'
// goals, the control types, the stored balance place and fixation point.
std::vector<float> humanStateOf(tnHuman* human)
{
    // The vector has a fixed layout of 199 floats: 8 for the interpolation pair and the two
    // points, 4 control types, and 17 for each of 11 constraints. Two snapshots of one human can
    // therefore be compared with same().
    std::vector<float> values = {human->getBalanceControlInterpX(), human->getBalanceControlInterpZ()};
    values.insert(values.end(), human->getBalancePoint(), human->getBalancePoint() + 3);
    values.insert(values.end(), human->getFixationPoint(), human->getFixationPoint() + 3);
    // Three constraints have no side; the loop below adds four for each of the two sides, which
    // makes eleven.
    std::vector<tnConstraint*> constraints = {human->getBalanceConstraint(), human->getPelvisConstraint(),
                                              human->getHeadConstraint()};
    for (int side = 0; side < 2; ++side) {
        constraints.insert(constraints.end(), {human->getHandConstraint(side), human->getFootConstraint(side),
                                               human->getSoleConstraint(side), human->getEyeConstraint(side)});
        // The control types are cast to float merely to sit in the same vector; small whole
        // numbers survive that exactly.
        values.push_back(static_cast<float>(human->getArmControlType(side)));
        values.push_back(static_cast<float>(human->getFootControlType(side)));
    }
    for (tnConstraint* c : constraints) {
        gMatrix goal;
        c->getGoal(&goal);
        values.insert(values.end(), &goal.m[0][0], &goal.m[0][0] + 16);
        // The active flag goes with the goal, so a constraint that was switched on or off without
        // its goal moving still counts as a change.
        values.push_back(static_cast<float>(c->isActive()));
    }
    return values;
}

// Kept apart from humanStateOf because potentials are only tested for being finite after a tick,
// not compared with their values before the call.
std::vector<float> potentialsOf(tnHuman* human)
{
    return {human->getMoveBalancePotential(), human->getMoveArmPotential(0), human->getMoveArmPotential(1),
            human->getRotatePelvisPotential(),  human->getMoveFootPotential(0), human->getMoveFootPotential(1),
            human->getMoveHeelPotential(0),     human->getMoveHeadPotential(),  human->getMoveEyesPotential()};
}

}  // namespace

// The manipulations and the stored places that motions move frame by frame refuse a goal that is not
// finite: nothing changes, and the next solve neither reads one nor leaves one in a potential.
TEST_F(FiniteControlsTest, ManipulationsAndStoredPlacesRefuseValuesThatAreNotFinite)
{
    gMatrix lost;
    lost.m[3][0] = kNaN;
    gMatrix far;
    far.m[3][2] = -kInf;
    gMatrix turned;
    // The NaN sits in the rotation part, not in the translation row as in lost and far, because
    // the pelvis call is about a turn.
    turned.m[0][1] = kNaN;
    const float nowhere[3] = {0, kNaN, 0};
    const float beyond[3] = {kInf, 0, 0};
    struct Case {
        const char* what;
        std::function<int()> call;
    };
    // The foot appears twice because the human stands on its left foot: moving the right one only
    // sets a goal, while moving the left one places the human. "balance interp inf" has a good
    // first argument, so storing 0.5 before checking the second would show in humanStateOf.
    const Case cases[] = {
        {"arm NaN", [&] { return human->moveArm(tnHuman::LEFT, tnHuman::ARM_WAIST, tnHuman::INCLUDE_WRIST, nullptr, lost); }},
        {"arm inf", [&] { return human->moveArm(tnHuman::RIGHT, tnHuman::ARM_SHOULDER, tnHuman::WITHOUT_WRIST, nullptr, far); }},
        {"head NaN", [&] { return human->moveHead(lost); }},
        {"eyes inf", [&] { return human->moveEyes(far); }},
        {"balance NaN", [&] { return human->moveBalance(lost); }},
        {"foot NaN", [&] { return human->moveFoot(tnHuman::RIGHT, lost); }},
        {"supporting foot inf", [&] { return human->moveFoot(tnHuman::LEFT, far); }},
        {"heel NaN", [&] { return human->moveHeel(tnHuman::LEFT, lost); }},
        {"pelvis NaN angle", [&] { return human->rotatePelvis(turned); }},
        {"balance interp NaN", [&] { return human->setBalanceInterp(kNaN, 0); }},
        {"balance interp inf", [&] { return human->setBalanceInterp(0.5f, kInf); }},
        {"balance point NaN", [&] { return human->setBalancePoint(nowhere); }},
        {"fixation inf", [&] { return human->setFixationPoint(beyond); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> joints = stateOf(figure);
        // Taken together with the joints, since a manipulation could leave the pose alone and
        // still keep the bad goal for the next solve.
        const std::vector<float> held = humanStateOf(human);
        const int support = human->getSupport();
        messages.clear();
        EXPECT_EQ(0, c.call());
        EXPECT_EQ(1u, errors().size());
        EXPECT_TRUE(same(joints, stateOf(figure)));
        EXPECT_TRUE(same(held, humanStateOf(human)));
        EXPECT_EQ(support, human->getSupport());
        tick();
        EXPECT_TRUE(finite(stateOf(figure))) << "a tick after";
        // The tick may move goals and joints, so nothing is compared with the earlier snapshots
        // here; the values only have to be finite.
        EXPECT_TRUE(finite(humanStateOf(human))) << "a tick after";
        EXPECT_TRUE(finite(potentialsOf(human))) << "a tick after";
    }
}

// Within the same calls finite values still act.
TEST_F(FiniteControlsTest, FiniteValuesStillAct)
{
    // The counterpart of the refusals: without it, controls that refused every call would pass the
    // tests above.
    const std::vector<float> before = stateOf(figure);
    EXPECT_EQ(1, human->setShoulderAngles(tnHuman::LEFT, gVector(0.3f, 0.2f, 0.1f)));
    EXPECT_FALSE(same(before, stateOf(figure)));
    // The return value is not looked at; the torso angle read back below proves that the bend took
    // effect.
    human->bendTorso(tnHuman::BEND_FROM_WAIST, gVector(0.4f, 0, 0), 0, 0, 0, 0, 0, 0);
    gVector torso;
    human->getTorsoAngles(torso);
    EXPECT_NEAR(0.4f, torso[0], 1e-4f);
    gVector up(0, 1, 0);
    EXPECT_EQ(1, human->rotateBy(0.5f, up, 1));
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// A human whose figure hangs from nothing goes with the figure when placed or re-rooted; the
// placement, the turn and the support change stop there.
TEST_F(FiniteControlsTest, PlacementThatDestroysTheFigureStopsThere)
{
    gVector up(0, 1, 0);
    gMatrix there;
    there.m[3][0] = 20;
    struct Case {
        const char* what;
        // The human is a parameter, not a capture, because each row destroys it and the next row
        // works on a new one.
        std::function<int(tnHuman*)> call;
        // Made to stand on its left foot before it is cut loose.
        bool standing = false;
    };
    const Case cases[] = {
        // First, while the human still stands on its left foot.
        {"setSupport", [&](tnHuman* h) { return h->setSupport(tnHuman::SEATED); }},
        {"setLocation", [&](tnHuman* h) { return h->setLocation(there); }},
        {"rotateBy", [&](tnHuman* h) { return h->rotateBy(0.5f, up, 1); }},
        {"setBalanceControl standing up",
         [&](tnHuman* h) { return h->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f); }},
        {"setBalanceControl sitting down",
         [&](tnHuman* h) { return h->setBalanceControl(tnHuman::RELEASE_BALANCE, 0.5f, 0.0f); }, true},
        {"moveFoot on the supporting foot", [&](tnHuman* h) { return h->moveFoot(tnHuman::LEFT, there); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first row uses the fixture's human. Later rows find null, left by the row before,
        // and read a new one under the same name, which is the name findFigure looks for below.
        if (!figure) {
            figure = tnFigureImp::readFromFile(humanFile().c_str(), "human");
            ASSERT_NE(nullptr, figure);
            human = static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure));
            ASSERT_NE(nullptr, human);
            // This must come before the figure is cut loose: afterwards the same call would itself
            // destroy it, as the "standing up" row shows.
            if (c.standing) {
                ASSERT_EQ(1, human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f));
            }
        }
        // With no connection at its root the figure hangs from nothing, and from here on a
        // placement destroys it.
        figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
        EXPECT_EQ(0, c.call(human));
        // The lookup goes by name because the figure pointer now dangles. Both pointers are then
        // set to null, which also makes the next row read a new figure.
        EXPECT_EQ(nullptr, env->findFigure("human"));
        figure = nullptr;
        human = nullptr;
    }
}


// Calls that go on after a placement inside them destroyed a figure hanging from nothing: each
// stops, answers as a failure and touches nothing freed; the figure is gone once it returns. Each
// row runs in a child, so that one reaching freed memory fails alone under the sanitizers.
TEST_F(FiniteControlsTest, CallsGoingOnAfterThePlacementDestroyedTheFigureStop)
{
    humanBehavior seated;
    tnHumanUtility::storeBehaviors(human, &seated);
    // The other behaviours are stored from the standing human; only the balance type is changed,
    // so applying them later seats it.
    seated.balanceType = tnHuman::RELEASE_BALANCE;
    struct Case {
        const char* what;
        std::function<void(tnHumanImp*)> before;  // while the figure still hangs from its site
        std::function<bool(tnHumanImp*)> call;     // true when it answered a failure
    };
    // A row with nothing to prepare still needs something callable, since calling an empty
    // std::function throws.
    const auto none = [](tnHumanImp*) {};
    // Set by the last row's preparation and read by its call. Both run in the same child, so the
    // parent's pointer stays null.
    tnChannelSetMotion* replay = nullptr;
    // Rows whose call has no answer to test return true, so their verdict rests on the figure
    // being gone. The parser row names the figure again in a second motion, so the parser has to
    // carry on after the first motion destroyed it.
    const Case cases[] = {
        {"bodyNeutral", none, [](tnHumanImp* h) { return h->bodyNeutral() == 0; }},
        {"poseBody", none, [](tnHumanImp* h) { return h->poseBody("neutral") == 0; }},
        {"setFootControl releasing the second foot",
         [](tnHumanImp* h) { h->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_RELEASE, nullptr); },
         [](tnHumanImp* h) {
             return h->setFootControl(tnHuman::LEFT, tnHuman::FOOT_RELEASE, nullptr) == nullptr;
         }},
        {"applyBehaviors of a seated human", none,
         [&](tnHumanImp* h) {
             tnHumanUtility::applyBehaviors(h, seated);
             return true;
         }},
        {"reading a foot motion", none,
         [](tnHumanImp*) {
             ReadTamselString("motion s { figure = (figure)human; type = \"human_foot\"; "
                              "data = (trans(1,0,0), 0, 1); }");
             return true;
         }},
        {"the generated parser reading a foot motion, then more", none,
         [](tnHumanImp*) {
             sinitlex("motion s { figure = (figure)human; type = \"human_foot\"; "
                      "data = (trans(1,0,0), 0, 1); } motion t { figure = (figure)human; }",
                      "tamsel: ");
             initparser(0);
             tamyyparse();
             terminatelex();
             return true;
         }},
        {"executing the timeline", none,
         [](tnHumanImp*) {
             tn.timeline->execute(0);
             return true;
         }},
        {"starting a bound channel set's motion",
         [&](tnHumanImp* h) {
             gList* figures = nullptr;
             appendcirclist(&figures, h->getFigure());
             tnBoundChannelSet* bound = tnBoundChannelSet::createEmpty("take", figures);
             gList::destroy(&figures, nullptr);
             ASSERT_NE(nullptr, bound);
             replay = tnChannelSetMotion::create("replay", bound);
             ASSERT_EQ(1, replay->setParams(0));
         },
         [&](tnHumanImp*) { return replay->preaction() == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The child exits with 0 only if the call answered a failure and the figure is gone; a
        // crash is no normal exit and fails too. The parent's figure is never cut loose, so each
        // row starts from the same human. The empty pattern accepts any error output.
        EXPECT_EXIT(
            {
                c.before(human);
                figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
                const bool failed = c.call(human);
                std::exit(failed && env->findFigure("human") == nullptr ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}
