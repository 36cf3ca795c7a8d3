// The human's rows of the calls made on a figure cut loose (GoingFigureCalls.h): every public call
// of tnHuman and tnHumanImp, the human flat functions, the behaviour snapshots, hand shapes,
// postures and poses. A call that reaches a placement must answer a failure with the figure gone;
// one that cannot reach one answers as on any human and leaves the figure standing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "human/GoingFigureCalls.h"
#include "humanBehaviors.h"
#include "tnCallback.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnGroupJoints.h"
#include "tnHandShape.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnHumanMotion.h"
#include "tnHumanUtility.h"
#include "tnJointImp.h"
#include "tnPosture.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnSite.h"
#include "tnSpine.h"

namespace going {

namespace {

using H = tnHumanImp*;

// Looks the figure up by name in the scene instead of through the human or the figure pointer,
// since either may be freed by the time a row asks. It relies on the figure under test being
// registered as "human".
bool went() { return env->findFigure("human") == nullptr; }
// The argument is worked out before the body runs, so the call under test is over by the time
// went() looks for the figure. A right answer still fails the row if the figure has gone.
bool kept(bool answered) { return answered && !went(); }
// The call reached the placement: it answered a failure and the figure went.
bool failed(bool failure) { return failure && went(); }
bool seated(Stance s) { return s == Stance::Seated; }
// Reaches the placement only in the given stance.
bool onlyWhen(bool reaches, bool failure, bool success) { return reaches ? failed(failure) : kept(success); }

// The flat functions and several figure methods take the implementation type, hence the downcast.
// It reads the human, so it may only be used while the human lives: as an argument of the call
// under test it is evaluated before that call starts.
tnFigureImp* fig(H h) { return static_cast<tnFigureImp*>(h->getFigure()); }
// TARN_TEST_DATA has to be defined by the build as a string. The path comes back by value, so a
// c_str() taken from it lasts only to the end of the full expression, which is enough for the rows
// that pass it straight to a call.
std::string data(const char* file) { return std::string(TARN_TEST_DATA) + "/human/" + file; }

// A goal near the figure but not equal to its present place: the location is copied and its x
// translation raised by 5, so a figure at x = 2 gives a goal at x = 7 with the same rotation.
// Translation sits in row 3 of the matrix because the library uses row vectors. The figure itself
// is not moved.
gMatrix at(H h)
{
    gMatrix m;
    h->getFigure()->getLocation(m);
    m.m[3][0] += 5.0f;
    return m;
}

// A posture of the figure where it now hangs: applying it places the figure there again.
void saveHere(H h, Stance) { tnPosture::create(h->getFigure(), "here")->saveToBuffer(); }
// Finds the posture that saveHere stored under the same name, so a row using it needs saveHere as
// its preparation, directly or from within its own lambda.
tnPosture* here(H h) { return tnPosture::find(h->getFigure(), "here"); }

// Leaves the left foot as the only one held. A row that then releases the left foot takes away the
// last hold, which is what reaches the placement for a standing human. This first release has to
// happen while the figure still hangs, because it belongs to the preparation.
void releaseRightFoot(H h, Stance) { h->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_RELEASE, nullptr); }

// The centre-of-mass site moved as far beyond the side's foot as the feet are apart.
void comBeyond(H h, int side)
{
    // Both matrices are needed: the local one is what gets changed and set back, while the global
    // one supplies the site's axes in the world, the frame in which the foot positions below are
    // measured.
    tnSite* com = fig(h)->getCOMSite();
    gMatrix location, global;
    com->getLocation(&location);
    com->getGlobal(global);
    gVector near, far, m;
    h->getToesSite(side)->getGlobalPosition(near);
    h->getToesSite(1 - side)->getGlobalPosition(far);
    com->getGlobalPosition(m);
    // The target is near + (near - far), that is 2 * near - far, and the shift is that target less
    // the present position. With near at x = 10, far at x = -10 and the centre of mass at x = 0
    // the shift is 20 + 10 - 0 = 30, which leaves it 20 beyond the near foot, the same distance as
    // between the feet. The y shift is zero, so the height stays as it was.
    const float away[3] = {2 * near[0] - far[0] - m[0], 0.0f, 2 * near[2] - far[2] - m[2]};
    // The shift is in world axes but the translation being changed is local, so component c grows
    // by the dot product of the shift with row c of the global matrix. If row 0 is (0, 0, 1) and
    // the shift is (30, 0, 5), local x grows by 5. Using the transpose as the inverse holds only
    // for a rotation without scale.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            location.m[3][c] += away[k] * global.m[c][k];  // the rotation's transpose
    // getLocation filled a local copy, so the site does not move until the changed matrix is
    // handed back.
    com->setLocation(&location);
}

// The pelvis held turned 60 degrees from the feet: a step of the left foot, which stands, is due.
void pelvisTwisted(H h, Stance)
{
    // Released first so that the next line really switches the hold on and takes its goal from the
    // pelvis as it now stands. A hold already in force could keep an older goal, and the turn
    // below would then start from the wrong orientation.
    h->setPelvisControl(tnHuman::PELVIS_RELEASE);
    h->setPelvisControl(tnHuman::PELVIS_HOLD_ORIENTATION);  // switched on: its goal is the pelvis's
    tnConstraint* pelvis = h->getPelvisConstraint();
    gMatrix goal, turn;
    pelvis->getGoalTransform(&goal);
    gVector up(0, 1, 0);
    // The angle is in radians: 1.05 is a little over 60 degrees, and the sign sets the direction
    // of the turn about the vertical axis. Turning the other way would change which foot has to
    // step.
    axisangletomatrix(turn.m, up.v, -1.05f);
    // The multiplication that follows turns the whole matrix about the world's origin, which would
    // swing the goal's position round as well. The translation is saved here and put back
    // afterwards, so that only the orientation changes.
    const gVector at = goal.getTranslation();
    goal.mult(turn);  // row vectors: turned about the world's vertical
    goal.setTranslation(at);
    pelvis->setGoalTransform(&goal);
}

// A snapshot of the human's present behaviours in which just the balance type is replaced.
// Applying it therefore tests that one change: with the human's own type it should alter nothing,
// and with RELEASE_BALANCE it should seat a standing human.
humanBehavior record(H h, tnHuman::balanceCtrlType balance)
{
    humanBehavior r;
    tnHumanUtility::storeBehaviors(h, &r);
    r.balanceType = balance;
    return r;
}

// A callback that removes the figure in the middle of a library call, so that the caller has to
// notice the loss by itself when control returns. The callback argument is left unused.
int destroyFigure(void* data, tnCallback*)
{
    // The pointer comes back from void*, which carries no type, so what was bound must have been a
    // tnFigure* and not a pointer to some other class of the same object.
    tnFigure::destroy(static_cast<tnFigure*>(data));
    return 1;
}

// The figure pointer is read from the human now, at binding time, and stored with the callback.
// Rows use this in their preparation, so the figure is destroyed later, when the call under test
// runs the named list.
void destroyOn(const char* list, H h) { tnSim::bindCallback(list, "destroy the figure", destroyFigure, h->getFigure()); }

// Rows for the public methods of the human. Each lambda captures nothing and gets the human and
// the stance as arguments, so a row holds no pointer that could outlive the figure. Where onlyWhen
// is given plain true as its success, the stance that does not reach the placement checks only
// that the figure still stands, not what the call returned.
std::vector<Call> humanRows()
{
    // An empty function marks a row without preparation. Invoking an empty std::function throws,
    // so whoever runs the rows has to test it first.
    const auto none = std::function<void(H, Stance)>();
    return {
        {"initHuman", none, [](H h, Stance) { return kept(tnHuman::initHuman(h->getFigure()) == h); }},
        // The file's block places the figure of its name, which is this one.
        {"readFromFile of the figure's own file", none,
         [](H, Stance) { return failed(tnHuman::readFromFile(data("human.fig").c_str(), "other") == nullptr); }},
        {"destroy", none, [](H h, Stance) { return kept(tnHuman::destroy(h) == 0); }},
        {"resolve", none, [](H, Stance) { return kept(tnHuman::resolve(nullptr) == nullptr); }},
        {"anthropometric scaler", none,
         [](H h, Stance) {
             // The scaler is made and checked before the next line destroys it. Doing both in one
             // unordered expression could let the getter see the wrong state.
             const bool made = h->initAnthroscale("ANSUR") && h->getAnthroscale();
             return kept(made && h->destroyAnthroscale() == 1 && !h->getAnthroscale());
         }},
        {"copyAnthroscale", none, [](H h, Stance) { h->copyAnthroscale(h); return !went(); }},
        // The test human has no mesh to skin.
        {"buildSmoothSkin", none, [](H h, Stance) { return kept(h->buildSmoothSkin() == 0); }},
        {"getAnthroScale", none,
         [](H h, Stance) { gVector d; return kept(h->getAnthroScale(tnHuman::ANTHRO_HEAD, d) == 0); }},
        {"setAnthroScale", none,
         [](H h, Stance) { return kept(h->setAnthroScale(tnHuman::ANTHRO_HEAD, gVector(20, 20, 20)) == 0); }},
        {"getSupport and getSmoothSkin", none,
         [](H h, Stance s) {
             // This fixes what the two stances mean for the other rows: a seated human is
             // supported by the seat and a standing one by the left foot. Asking for the support
             // already in force places nothing, which is why the two setSupport rows that follow
             // reach the placement in opposite stances, while the right foot is new to both.
             return kept(h->getSupport() == (seated(s) ? tnHuman::SEATED : tnHuman::LEFT_FOOT) && !h->getSmoothSkin());
         }},
        {"setSupport seated", none,
         [](H h, Stance s) { return onlyWhen(!seated(s), h->setSupport(tnHuman::SEATED) == 0, true); }},
        {"setSupport left foot", none,
         [](H h, Stance s) { return onlyWhen(seated(s), h->setSupport(tnHuman::LEFT_FOOT) == 0, true); }},
        {"setSupport right foot", none, [](H h, Stance) { return failed(h->setSupport(tnHuman::RIGHT_FOOT) == 0); }},
        {"putBackSupport", none,
         [](H h, Stance) { h->putBackSupport(tnHuman::RIGHT_FOOT, h->getToesSite(1)); return went(); }},
        {"setBalanceControl follow feet", none,
         [](H h, Stance) { return kept(h->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0) == 1); }},
        {"setBalanceControl releasing the balance", none,
         [](H h, Stance s) {
             // Releasing the balance seats the human. For a standing one that changes the support
             // and places the figure; for one already seated the support stays the same and the
             // call succeeds.
             return onlyWhen(!seated(s), h->setBalanceControl(tnHuman::RELEASE_BALANCE, 0, 0) == 0, true);
         }},
        {"setBalanceControl standing up",
         [](H h, Stance) { h->setBalanceControl(tnHuman::RELEASE_BALANCE, 0, 0); },
         [](H h, Stance) { return failed(h->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0) == 0); }},
        {"balance setters and getters", none,
         [](H h, Stance) {
             const float p[3] = {1, 2, 3};
             gMatrix goal;
             float x = 0, z = 0;
             // The chain runs from left to right, so the setters have acted before their getters
             // are read. Comparing floats with == is sound here because the very same constant is
             // stored and read back. The stance is ignored, so a seated human too must report
             // FOLLOW_FEET: being seated is a matter of support, not of a released balance type.
             return kept(h->setBalanceInterp(0.4f, 0) && h->setBalancePoint(p) && h->getBalanceGoal(goal) &&
                         h->findFootBalanceInterp(&x, &z) && h->getBalanceControlType() == tnHuman::FOLLOW_FEET &&
                         h->getBalanceControlInterpX() == 0.4f && h->getBalanceControlInterpZ() == 0 &&
                         h->getBalancePoint()[1] == 2 && h->getUseUpperBody() == 0);
         }},
        {"root and stepping controls", none,
         [](H h, Stance) {
             // Each setter stands directly before its getter in the chain, so a failure stops the
             // row at the control concerned. None of these settings may place the figure by
             // itself; they take effect when the behaviours run.
             return kept(h->setRootControl(tnHuman::ROOT_ENABLE) && h->getRootControlType() == 1 &&
                         h->setStepBalanceControl(tnHuman::STEP_BEFORE_LOSING_BALANCE) &&
                         h->getStepBalanceControlType() == 1 &&
                         h->setStepPelvisControl(tnHuman::STEP_WHEN_PELVIS_TWISTED) &&
                         h->getStepPelvisControlType() == 1);
         }},
        {"setArmControl and its getters", none,
         [](H h, Stance) {
             // The goal is given as a site and the reference is left null, so the getters must
             // give back that same site and a null reference. The constraint returned has to be
             // the human's own hand constraint and not a new one.
             tnConstraint* c = h->setArmControl(tnHuman::LEFT, tnHuman::ARM_SITE, tnHuman::ARM_WAIST, nullptr,
                                                h->getHipHandleSite(0));
             return kept(c && c == h->getHandConstraint(0) && h->getArmControlType(0) == tnHuman::ARM_SITE &&
                         h->getArmControlBase(0) == tnHuman::ARM_WAIST && !h->getArmControlRef(0) &&
                         h->getArmControlGoal(0) == h->getHipHandleSite(0));
         }},
        {"shoulder angles", none,
         [](H h, Stance) {
             // The angles are read first and then set unchanged, so the arm keeps its pose and the
             // row tests the setter without depending on particular joint values or limits.
             gVector a, up, low;
             return kept(h->getShoulderAngles(1, a) && h->setShoulderAngles(1, a) &&
                         h->getShoulderUpperLimits(1, up) && h->getShoulderLowerLimits(1, low));
         }},
        {"synchShoulderAngles", none,
         [](H h, Stance) { delete h->synchShoulderAngles(tnHuman::LEFT); return !went(); }},
        {"torso controls and getters", none,
         [](H h, Stance) {
             // The three setter results are gathered before bendTorso runs, because the bend is
             // expected to leave the torso control at TORSO_RELEASE. Checked afterwards, the hold
             // set here would no longer show. The vector first carries the bend and is later
             // overwritten by getTorsoAngles.
             gVector a(0.1f, 0, 0), up, low;
             const bool set = h->setTorsoControl(tnHuman::TORSO_HOLD_ORIENTATION) == 1 &&
                              h->setTorsoSpineParams(1, 10, 10, 1, 50, 1) == 1 &&
                              h->getTorsoResistance() == 50;
             h->bendTorso(tnHuman::BEND_FROM_WAIST, a, 0, 0, 0, 0, 0, 0);
             return kept(set && h->getTorsoControlType() == tnHuman::TORSO_RELEASE && h->getTorsoAngles(a) && h->synchTorsoAngles() && h->updateTorso() &&
                         h->getTorsoUpperLimits(up) && h->getTorsoLowerLimits(low) &&
                         h->getTorsoParams() == tnHuman::BEND_FROM_WAIST && h->getTorsoLow() >= 0 &&
                         h->getTorsoHigh() >= 0 && h->getTorsoInitiator() >= 0 && h->getTorsoResistor() >= 0 &&
                         h->getTorsoInterp() == 1 && h->getTorsoParamMode() == tnHuman::BEND_FROM_WAIST);
         }},
        {"centred torso and neck", none,
         [](H h, Stance) {
             // Centring is switched on, read and switched off again within one chain, so the
             // setters must report success in both directions.
             return kept(h->setTorsoCentered(1) && h->getTorsoCentered() && h->setNeckCentered(1) &&
                         h->getNeckCentered() && h->setTorsoCentered(0) && h->setNeckCentered(0));
         }},
        {"setPelvisControl", none,
         [](H h, Stance) {
             return kept(h->setPelvisControl(tnHuman::PELVIS_FOLLOW_FEET) &&
                         h->getPelvisControlType() == tnHuman::PELVIS_FOLLOW_FEET);
         }},
        {"setFootControl held to the world", none,
         [](H h, Stance) {
             // A hold relative to the world has no reference site: the constraint must exist while
             // the stored reference stays null. Holding the free foot does not change the support,
             // so the figure stays.
             return kept(h->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_HOLD_REL_WORLD, nullptr) != nullptr &&
                         h->getFootControlType(1) == tnHuman::FOOT_HOLD_REL_WORLD && !h->getFootControlRef(1));
         }},
        {"setFootControl releasing the second foot", releaseRightFoot,
         [](H h, Stance s) {
             // setFootControl answers with a constraint, so its failure is a null pointer.
             // Releasing the last held foot leaves a standing human without support and forces a
             // placement; a seated one does not depend on its feet.
             return onlyWhen(!seated(s), h->setFootControl(tnHuman::LEFT, tnHuman::FOOT_RELEASE, nullptr) == nullptr,
                             true);
         }},
        {"setKneeControl", none,
         [](H h, Stance) {
             return kept(h->setKneeControl(tnHuman::LEFT, tnHuman::KNEE_HOLD_CURRENT) &&
                         h->getKneeControlType(0) == tnHuman::KNEE_HOLD_CURRENT);
         }},
        {"head and eyes controls", none,
         [](H h, Stance) {
             // Head and eyes get the same world goal and no reference site. The second matrix and
             // the vector are only there to receive what the getters write.
             gMatrix goal = at(h), read;
             gVector p;
             const bool set = h->setHeadControl(tnHuman::HEAD_FIXATE, &goal, nullptr) &&
                              h->setEyesControl(tnHuman::EYES_FIXATE, &goal, nullptr);
             return kept(set && h->getHeadControlType() == tnHuman::HEAD_FIXATE && h->getHeadControlGoal(read) &&
                         !h->getHeadControlRef() && h->getEyesControlType() == tnHuman::EYES_FIXATE &&
                         h->getEyesControlGoal(read) && !h->getEyesControlRef() && h->getEyeFixation(p));
         }},
        {"named parts", none,
         [](H h, Stance) {
             // Asks for every part by its own getter and gathers the answers in one flag, so a
             // single missing part fails the row. The pelvis offset is a matrix and has no null to
             // test; its corner element must be 1, as in any proper transform.
             bool all = h->getLowerTorsoSite() && h->getHPointSite() && h->getNeckJoint() && h->getWaistJoint() &&
                        h->getHeadSightSite() && h->getBalanceConstraint() && h->getPelvisConstraint() &&
                        h->getHeadConstraint() && h->getSpineConstraint() && h->getSpine() &&
                        h->getLegLength() > 0 && h->getFootBalanceOffset(0) && h->getFixationPoint() &&
                        h->getPelvisOffset().m[3][3] == 1;
             // Side 0 is left and side 1 is right. The fingers are sampled by the first joint and
             // segment only.
             for (int s = 0; s < 2; ++s)
                 all = all && h->getToesSite(s) && h->getFootDistalSite(s) && h->getPalmSite(s) &&
                       h->getEyeSite(s) && h->getShoulderJoint(s) && h->getElbowJoint(s) && h->getKneeJoint(s) &&
                       h->getAnkleJoint(s) && h->getHipJoint(s) && h->getHipHandleSite(s) && h->getToeTipSite(s) &&
                       h->getHeelSite(s) && h->getFingerJoint(s, 0, 0) && h->getThumbJoint(s, 0) &&
                       h->getFingerSegment(s, 0, 0) && h->getThumbSegment(s, 0) && h->getFootConstraint(s) &&
                       h->getSoleConstraint(s) && h->getKneeSpringConstraint(s) &&
                       h->getElbowSpringConstraint(s) && h->getEyeConstraint(s) && h->getHandConstraint(s) &&
                       h->getKneeRestConstraint(s);
             // Walks the enumerators by number, which works only while the landmarks between these
             // two names stay consecutive. A landmark added outside the two ends would not be
             // tested. The joints below are walked in the same way.
             for (int l = tnHuman::LM_LEFT_TOES; l <= tnHuman::LM_H_POINT; ++l)
                 all = all && h->getLandmarkSite(static_cast<tnHuman::landmarkSite>(l));
             for (int l = tnHuman::LM_LEFT_SHOULDER; l <= tnHuman::LM_RIGHT_KNEE; ++l)
                 all = all && h->getLandmarkJoint(static_cast<tnHuman::landmarkJoint>(l));
             return kept(all && h->getFigure() && h->hasAllParts() && h->forgetDeparted() == 1);
         }},
        {"flags, fixation and missing-part report", none,
         [](H h, Stance) {
             const float p[3] = {0, 0, -50};
             h->setHumanFlag(tnHuman::HF_STEPPING, 1);
             // The flag is read between setting and clearing, and the masked bit becomes true
             // whatever its position in the word. It is cleared again before the rest of the row
             // runs.
             const bool stepping = h->getHumanFlags() & tnHuman::HF_STEPPING;
             h->setHumanFlag(tnHuman::HF_STEPPING, 0);
             tnHuman::reportMissingPart("body part", "nose", h->getFigure(), "sneeze");
             return kept(stepping && h->setFixationPoint(p) == 1 && h->getFixationPoint()[2] == -50);
         }},
        {"moveBalance", none, [](H h, Stance) { return kept(h->moveBalance(at(h)) == 1); }},
        {"moveArm", none,
         [](H h, Stance) {
             // Sets a goal for the left arm without a reference site. Like the other move calls
             // that are expected to be kept, it must not place the figure on its own.
             return kept(h->moveArm(tnHuman::LEFT, tnHuman::ARM_SHOULDER, tnHuman::WITHOUT_WRIST, nullptr, at(h)) == 1);
         }},
        {"rotatePelvis", none, [](H h, Stance) { return kept(h->rotatePelvis(at(h)) == 1); }},
        {"moveFoot with the standing foot", none,
         [](H h, Stance s) { return onlyWhen(!seated(s), h->moveFoot(tnHuman::LEFT, at(h)) == 0, true); }},
        {"moveFoot with the free foot", none, [](H h, Stance) { return kept(h->moveFoot(tnHuman::RIGHT, at(h)) == 1); }},
        {"moveHeel of the free foot", none,
         [](H h, Stance s) { return onlyWhen(!seated(s), h->moveHeel(tnHuman::RIGHT, at(h)) == 0, true); }},
        {"moveHeel of the standing foot", none, [](H h, Stance) { return kept(h->moveHeel(tnHuman::LEFT, at(h)) == 1); }},
        {"moveHead and moveEyes", none,
         [](H h, Stance) { return kept(h->moveHead(at(h)) == 1 && h->moveEyes(at(h)) == 1); }},
        {"manipulation potentials and goals", none,
         [](H h, Stance) {
             // Sides run from 0 to 1, so side 2 is out of range and must be answered with -1. The
             // valid potentials are only required not to be negative, as their size depends on the
             // pose.
             gMatrix g;
             return kept(h->getMoveBalancePotential() >= 0 && h->getMoveArmPotential(0) >= 0 &&
                         h->getMoveArmPotential(2) == -1 && h->getRotatePelvisPotential() >= 0 &&
                         h->getMoveFootPotential(1) >= 0 && h->getMoveHeelPotential(0) >= 0 &&
                         h->getMoveHeadPotential() >= 0 && h->getMoveEyesPotential() >= 0 &&
                         h->getMoveHeadGoal(g) && h->getMoveEyesGoal(g));
         }},
        {"bodyNeutral", none, [](H h, Stance s) { return onlyWhen(!seated(s), h->bodyNeutral() == 0, true); }},
        {"poseBody by name", saveHere, [](H h, Stance) { return failed(h->poseBody("here") == 0); }},
        {"poseBody by posture", saveHere, [](H h, Stance) { return failed(h->poseBody(here(h)) == 0); }},
        {"poseFromFile of a posture placing the figure", saveHere,
         [](H h, Stance) { return failed(h->poseFromFile("here", "here.post") == 0); }},
        {"poseFromFile of joint angles only", none,
         [](H h, Stance s) {
             // The file holds joint angles and no place for the figure, yet the human's own method
             // still places a standing human afterwards to keep it on its support. Seated, nothing
             // has to be placed. The figure's method, tested among the posture rows, stays clear
             // of the placement in both stances.
             return onlyWhen(!seated(s), h->poseFromFile("seated_erect", data("seated_erect.post").c_str()) == 0,
                             true);
         }},
        {"shapeHand", none, [](H h, Stance) { h->shapeHand(tnHuman::LEFT, "fist", 50); return !went(); }},
        {"setLocation", none, [](H h, Stance) { return failed(h->setLocation(at(h)) == 0); }},
        {"rotateBy", none,
         [](H h, Stance) { gVector up(0, 1, 0); return failed(h->rotateBy(0.5f, up, 0) == 0); }},
        {"whole-body force tree", none,
         [](H h, Stance) {
             // Both results are stored first so that the tree is created before the weight
             // distribution is computed.
             const int tree = h->createWholeBodyForceTreeFID();
             const int weight = h->computeWeightDistribFID();
             return kept(tree == 1 && weight == 1);
         }},
        {"queryPosture", none,
         [](H h, Stance) {
             // The angle returned depends on the pose and is ignored; the row checks only that
             // asking for it leaves the figure in place.
             h->queryPosture(tnHuman::kneeFlexion, tnHuman::LEFT, tnHuman::queryAbsolute);
             return !went();
         }},
    };
}

// Rows for the methods of the implementation class. Running the behaviours reaches the placement
// when the human is seated, the reverse of most setter rows, so the stance test is turned round
// here. After a call without a result, kept(true) checks just that the figure is still there.
std::vector<Call> implementationRows()
{
    const auto none = std::function<void(H, Stance)>();
    return {
        {"create and its questions", none,
         [](H h, Stance) {
             // Creating a human on a figure that has one must return the existing human, and
             // canCreate must then say no. The name is compared as a std::string because comparing
             // two char pointers would compare addresses.
             return kept(tnHumanImp::create(h->getFigure()) == h && !tnHumanImp::canCreate(h->getFigure()) &&
                         tnHumanImp::springsOnCreation(h->getFigure(), h->getKneeJoint(0)) &&
                         std::string("spine") == h->readName(h->getSpine()->group.get()) && h->hasConstraints());
         }},
        {"followStructure", none, [](H h, Stance) { h->followStructure(); return kept(true); }},
        {"initConstraints", none, [](H h, Stance) { return failed(h->initConstraints() == 0); }},
        {"foot balance point and body frame", none,
         [](H h, Stance) {
             // The arrays and the matrix start uninitialised and are filled by the calls; only the
             // success of each call is checked, not the numbers.
             float p[3], l[3], r[3], d[3], x, z;
             gMatrix m;
             return kept(h->computeFootBalancePoint(p, l, r, d) && h->computeBodyTrans(&m) &&
                         h->balanceInterp(&x, &z, true));
         }},
        // Seated, the balance behaviour places the figure where the balance holds it.
        {"execBehaviors", none,
         [](H h, Stance s) {
             // The call is made once and its result kept, because onlyWhen receives both possible
             // answers already worked out. Written inline in both places, the call would run a
             // second time on a figure that may be gone.
             const int r = tnHumanImp::execBehaviors(fig(h));
             return onlyWhen(seated(s), r == 0, r == 1);
         }},
        {"execPostBehaviors", none, [](H h, Stance) { return kept(tnHumanImp::execPostBehaviors(fig(h)) == 1); }},
        {"execPoseMotion", none,
         [](H h, Stance s) {
             // Run without a motion, this still passes through the behaviours, so it has the same
             // outcome by stance as execBehaviors. The result is stored for the same reason as
             // there.
             const int r = h->execPoseMotion(nullptr);
             return onlyWhen(seated(s), r == 0, r == 1);
         }},
        {"execPoseMotion of an arm motion", none,
         [](H h, Stance s) {
             // The motion is created on the figure after it is cut loose, so creating it must not
             // reach the placement; only executing it may.
             auto* arm = static_cast<tnHumanMotion*>(tnHumanMotion::create(35, "reach", h->getFigure()));
             const int r = h->execPoseMotion(arm);
             return onlyWhen(seated(s), r == 0, r == 1);
         }},
        {"execPoseMotion with a callback destroying the figure first", [](H h, Stance) { destroyOn("manip_pre", h); },
         [](H h, Stance) { return failed(h->execPoseMotion(nullptr) == 0); }},
        {"execPoseMotion with a callback destroying the figure after the solve",
         [](H h, Stance) { destroyOn("manip_postbehave", h); },
         [](H h, Stance) { return failed(h->execPoseMotion(nullptr) == 0); }},
        {"dropManipulations", [](H h, Stance) { h->moveHead(at(h)); },
         [](H h, Stance) { tnHumanImp::dropManipulations(h); return kept(true); }},
        {"recorded fixations", none,
         [](H h, Stance) { h->recordHeadFixation(); h->recordEyesFixation(); return kept(true); }},
        {"balanceBehavior", none, [](H h, Stance s) { h->balanceBehavior(); return went() == seated(s); }},
        {"support polygon and recorded centre of mass", none,
         [](H h, Stance) {
             // The polygon takes four corners from the array and further points from the
             // arguments, each here equal to (1, 2, 3). Point 4 lies past the corners 0 to 3, so
             // it must read back y = 2, and the recorded centre of mass must read back z = 3.
             gVector c[4], p(1, 2, 3);
             h->storeSupportPolygon(c, p, p, p, p, true);
             h->setRecordedCOM(p);
             return kept(h->getSupportPolygonPoint(4)[1] == 2 && h->getRecordedCOM()[2] == 3 &&
                         (h->getHumanFlags() & tnHuman::HF_COM_SUPPORTED));
         }},
        {"behaviour text", none,
         [](H h, Stance) {
             // The order matters: a balance is noted as read, then settled, and only then asked
             // for as it would be written. Further down, a null buffer of size 0 makes
             // sprintBehavior report the length without writing, so a positive count is expected.
             float x, z;
             h->noteBalanceRead(0.5f, 0);
             tnHumanImp::settleBalancesRead();
             h->writtenBalanceInterp(&x, &z);
             const int n = h->sprintBehavior(nullptr, 0, 1, 1);
             return kept(n > 0 && !h->behaviorText(0, 1, 1).empty());
         }},
        {"head-eye tracking", none,
         [](H h, Stance) {
             // The setter answers with the former state: 0 when tracking is first switched on,
             // then 1 when it is switched off at the end. The row therefore needs a human whose
             // tracking starts off, and it leaves it off again.
             const int off = h->setHeadEyeTracking(1);
             h->setHeadEyeTrackObject(h->getPalmSite(0));
             h->setEyeHeadState(h->getEyeHeadState());
             return kept(off == 0 && h->getHeadEyeTrackObject() == h->getPalmSite(0) && h->getEyeHeadState() &&
                         h->setHeadEyeTracking(0) == 1 && !h->getHeadEyeTracking() &&
                         h->getAttachment().m[3][3] == 1);
         }},
    };
}

// Rows for the flat functions, which take the figure where the methods take the human. Several
// return nothing useful, so the outcome is read from the figure alone: went() == seated(s) means
// it goes exactly when seated, and went() != seated(s) means exactly when standing.
std::vector<Call> flatRows()
{
    const auto none = std::function<void(H, Stance)>();
    return {
        {"InitHumanFigure and InitHumanFigureConstraints", none,
         [](H h, Stance) { return kept(InitHumanFigure(fig(h)) == h && InitHumanFigureConstraints(fig(h)) == h); }},
        {"InitHumanParseTab", none, [](H, Stance) { return kept(InitHumanParseTab() == 1); }},
        {"ReleaseBehaviorConstraint of a hand", none,
         [](H h, Stance) { return kept(ReleaseBehaviorConstraint(h->getHandConstraint(1)) == h->getHandConstraint(1)); }},
        {"ReleaseBehaviorConstraint of the second foot", releaseRightFoot,
         [](H h, Stance s) {
             // The left foot is the last one held after the preparation, so releasing its
             // constraint has the same effect as releasing the foot through the human, and the
             // failure is again a null pointer.
             return onlyWhen(!seated(s), ReleaseBehaviorConstraint(h->getFootConstraint(0)) == nullptr, true);
         }},
        {"flat balance questions", none,
         [](H h, Stance) {
             float p[3], l[3], r[3], d[3], x, z;
             gMatrix m;
             return kept(ComputeFootBalancePoint(fig(h), p, l, r, d) && FindFootBalanceInterp(&x, &z, fig(h)) &&
                         ComputeBodyTrans(fig(h), &m));
         }},
        {"ExecuteBehaviorFunctions", none,
         [](H, Stance s) { return ExecuteBehaviorFunctions() == 1 && went() == seated(s); }},
        {"ExecutePostBehaviorFunctions", none, [](H, Stance) { return kept(ExecutePostBehaviorFunctions() == 1); }},
        {"BalanceBehavior", none, [](H h, Stance s) { BalanceBehavior(fig(h)); return went() == seated(s); }},
        {"PelvisBehavior", none, [](H h, Stance) { PelvisBehavior(fig(h)); return kept(true); }},
        {"RootBehavior", [](H h, Stance) { h->setRootControl(tnHuman::ROOT_ENABLE); },
         [](H h, Stance s) { RootBehavior(fig(h)); return went() == seated(s); }},
        {"HandBehavior", none, [](H h, Stance) { HandBehavior(fig(h)); return kept(true); }},
        {"SupportPoly", none, [](H h, Stance) { SupportPoly(fig(h)); return kept(true); }},
        {"VerticalizeTorso", none, [](H h, Stance) { VerticalizeTorso(fig(h)); return kept(true); }},
        {"RootBehavior with the centre of mass beyond the right foot",
         [](H h, Stance) {
             // With the root control on and the centre of mass moved past the right foot, the
             // support has to change. The figure is then expected to go in both stances, unlike
             // the plain RootBehavior row, where only the seated human is placed.
             h->setRootControl(tnHuman::ROOT_ENABLE);
             comBeyond(h, tnHuman::RIGHT);
         },
         [](H h, Stance) { RootBehavior(fig(h)); return went(); }},
        {"BalanceSteppingBehavior", [](H h, Stance) { comBeyond(h, tnHuman::LEFT); },
         [](H h, Stance s) { return onlyWhen(!seated(s), BalanceSteppingBehavior(fig(h)) == 0, true); }},
        {"PelvisSteppingBehavior", none, [](H h, Stance) { return kept(PelvisSteppingBehavior(fig(h)) == 0); }},
        {"PelvisSteppingBehavior with the pelvis twisted", pelvisTwisted,
         [](H h, Stance s) { return onlyWhen(!seated(s), PelvisSteppingBehavior(fig(h)) == 0, true); }},
        {"SetFigureSupport seated", none,
         [](H h, Stance s) { return onlyWhen(!seated(s), SetFigureSupport(fig(h), tnHuman::SEATED) == 0, true); }},
        {"SetFigureSupport on the free foot", none,
         [](H h, Stance) { return failed(SetFigureSupport(fig(h), tnHuman::RIGHT_FOOT) == 0); }},
        {"SetBalanceControl releasing the balance", none,
         [](H h, Stance s) {
             // The return value is dropped, so the stance decides alone: a standing human is
             // seated by the release and goes, a seated one stays.
             SetBalanceControl(fig(h), tnHuman::RELEASE_BALANCE, 0, 0);
             return went() != seated(s);
         }},
        {"flat arm, torso and knee setters", none,
         [](H h, Stance) {
             // The flat setters take the control type before the side, the reverse of the methods,
             // which take the side first. The knee setter's result is ignored and checked through
             // the human's getter for side 1 instead.
             SetTorsoControl(fig(h), tnHuman::TORSO_RELEASE);
             SetKneeControl(fig(h), tnHuman::KNEE_KEEP_VERTICAL, 1);
             return kept(SetHandControl(fig(h), tnHuman::ARM_HOLD_REL_WORLD, 0, 0, nullptr) &&
                         h->getKneeControlType(1) == tnHuman::KNEE_KEEP_VERTICAL);
         }},
        {"SetFootControl releasing the second foot", releaseRightFoot,
         [](H h, Stance s) {
             return onlyWhen(!seated(s), SetFootControl(fig(h), tnHuman::FOOT_RELEASE, 0, nullptr) == nullptr, true);
         }},
        {"SetFootSupport on the free foot", none,
         [](H h, Stance s) {
             // The constraint is fetched before the call, since the human may not be asked for it
             // once the figure is gone. The conditional evaluates only the chosen branch, so
             // SetFootSupport runs once in either stance, whereas onlyWhen would need the result
             // stored first.
             tnConstraint* sole = h->getSoleConstraint(1);
             return seated(s) ? kept(SetFootSupport(fig(h), 1) == sole) : failed(SetFootSupport(fig(h), 1) == nullptr);
         }},
        {"behaviour writers", none,
         [](H h, Stance) {
             // sprinthumanbehaviors is given no size, so the buffer must be large enough for the
             // whole text. tmpfile may return null; the row then fails instead of writing, and
             // fclose is skipped. The file is closed before the result is judged.
             char text[16384];
             std::FILE* file = std::tmpfile();
             const bool written = file && WriteHumanBehaviors(fig(h), file, 0, 0) == 1;
             if (file)
                 std::fclose(file);
             return kept(written && sprinthumanbehaviors(text, fig(h), "human", 0, 1) > 0);
         }},
    };
}

// Rows that save the state of the human and put it back. Restoring an unchanged record must not
// place the figure, while a record whose balance type is changed to RELEASE_BALANCE seats a
// standing human and so reaches the placement.
std::vector<Call> snapshotRows()
{
    const auto none = std::function<void(H, Stance)>();
    return {
        {"storeHumanBehaviors and restoreHumanBehaviors as they were", none,
         [](H h, Stance) {
             // The record is taken and restored at once, so each value equals the one in force and
             // the restore has nothing to move.
             humanBehaviors b;
             storeHumanBehaviors(h, &b);
             restoreHumanBehaviors(h, b);
             return kept(true);
         }},
        {"restoreHumanBehaviors of a seated record", none,
         [](H h, Stance s) {
             // Only the balance type differs from the human's present state, so whatever happens
             // to the figure follows from that field alone.
             humanBehaviors b;
             storeHumanBehaviors(h, &b);
             b.balanceControlType = tnHuman::RELEASE_BALANCE;
             restoreHumanBehaviors(h, b);
             return went() != seated(s);
         }},
        {"joint values saved and put back", none,
         [](H h, Stance) {
             // The first call, with a count of 0, saves the values and answers how many there are;
             // the second, with that count, puts them back. No capacity is passed, so the vector
             // must be sized from humanJointValueCount beforehand.
             std::vector<float> v(static_cast<size_t>(humanJointValueCount(h)));
             const int n = resetHumanJoints(h, v.data(), 0);
             return kept(n == static_cast<int>(v.size()) && resetHumanJoints(h, v.data(), n) == n);
         }},
        {"tnHumanUtility store and apply as they were", none,
         [](H h, Stance) {
             // The balance type is the human's own, so the record changes nothing and applying it
             // must leave the figure standing in either stance.
             tnHumanUtility::applyBehaviors(h, record(h, static_cast<tnHuman::balanceCtrlType>(h->getBalanceControlType())));
             tnHumanUtility::sampleFunc();
             return kept(true);
         }},
        {"tnHumanUtility applying a seated record", none,
         [](H h, Stance s) {
             tnHumanUtility::applyBehaviors(h, record(h, tnHuman::RELEASE_BALANCE));
             return went() != seated(s);
         }},
        {"hand shapes", none,
         [](H h, Stance) {
             // The library may be null, in which case the shape steps are skipped and the row
             // still checks that the figure stays. The entry has to be added from hand 0 before it
             // can be applied to hand 1 or through the figure.
             tnHandShape* library = tnHandShape::loadDefault(h->getFigure());
             if (library) {
                 library->addEntry(h, 0, "mine");
                 library->apply(h, 1, "mine", 50);
                 library->applyToFig(h->getFigure(), 0, "mine", 100);
             }
             tnHandShape::estimateThumbAxis(h->getFigure(), 0);
             return kept(true);
         }},
    };
}

// Rows for postures applied through the figure. A posture saved by saveHere includes the figure's
// place, so applying it reaches the placement in both stances; saving one, or applying joint
// angles only, does not.
std::vector<Call> postureRows()
{
    const auto none = std::function<void(H, Stance)>();
    return {
        {"tnFigure::pose by posture", saveHere, [](H h, Stance) { return failed(fig(h)->pose(here(h)) == 0); }},
        {"tnFigure::pose by name", saveHere, [](H h, Stance) { return failed(fig(h)->pose("here") == 0); }},
        {"tnFigure::poseFromFile", saveHere,
         [](H h, Stance) { return failed(fig(h)->poseFromFile("here", "here.post") == 0); }},
        {"tnFigure::pose of joint angles only", none,
         [](H h, Stance) {
             // The same file as in the human's poseFromFile row, but the figure's method only sets
             // the joints and does not restore the human's support, so it succeeds even when
             // standing.
             return kept(fig(h)->poseFromFile("seated_erect", data("seated_erect.post").c_str()) == 1);
         }},
        {"tnPosture::apply", saveHere, [](H h, Stance) { return failed(here(h)->apply() == 0); }},
        {"tnPosture saved", none,
         [](H h, Stance) {
             // The posture is created and saved but not applied: recording where the figure hangs
             // only reads it.
             tnPosture* p = tnPosture::create(h->getFigure(), "now");
             return kept(p && p->saveToBuffer() != nullptr);
         }},
        {"BeginPostureTransition", saveHere,
         [](H h, Stance) { return failed(BeginPostureTransition(h->getFigure(), here(h), 2) == 0); }},
        {"a posture transition's steps",
         [](H h, Stance s) { saveHere(h, s); BeginPostureTransition(h->getFigure(), here(h), 1); },
         [](H, Stance) {
             // The transition was begun in the preparation, so its steps are the first to move the
             // figure after it is cut loose. At most three are run, and the loop stops as soon as
             // the figure is gone, so the row does not depend on which step places it.
             for (int i = 0; i < 3 && !went(); ++i)
                 ExecuteSimulationFunctions();
             return went();
         }},
        {"EndPostureTransition",
         [](H h, Stance s) { saveHere(h, s); BeginPostureTransition(h->getFigure(), here(h), 5); },
         [](H h, Stance) { return kept(EndPostureTransition(h->getFigure()) == 1); }},
    };
}

}  // namespace

// Joins the five groups into one list in a fixed order. A new group of rows is tested only once
// its function is added to the list in the loop.
std::vector<Call> humanCalls()
{
    std::vector<Call> calls;
    // The braced list holds plain function pointers, so each builder must have the same signature
    // for the type to be deduced. The vector that rows() returns lives until the inner loop ends,
    // which lets its rows be moved out instead of copied.
    for (auto rows : {humanRows, implementationRows, flatRows, snapshotRows, postureRows})
        for (Call& c : rows())
            calls.push_back(std::move(c));
    return calls;
}

}  // namespace going
