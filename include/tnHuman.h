#pragma once
// The human part of a figure: the named body parts, the behaviour constraints through which every
// control acts, the packed control state, the trunk's spine model, and optionally an
// anthropometric scaler and a smooth skin. tnHumanImp (tnHumanImp.h) implements it.
#include <initializer_list>
#include <string>

#include "gMatrix.h"
#include "gVector.h"
#include "tnConstraint.h"
#include "tnHandle.h"
#include "tnJoint.h"
#include "tnSegment.h"
#include "tnSite.h"

class gList;
class tnAnthroScale;
class tnConstraint;
class tnFigure;
class tnJoint;
class tnPosture;
class tnSegment;
class tnSite;
class tnSmoothSkin;
struct tnSpine;

// Human behaviours and post behaviours run only while this is not 0; 1 at load.
extern int doHumanBehaviors;

// Registers the human statements of the description language; run once by the start-up, after the
// motion keywords. 1.
int InitHumanParseTab();

class tnHuman {
public:
    enum sides : int { LEFT = 0, RIGHT = 1, NO_SIDE = 2 };
    enum supportType : int { LEFT_FOOT = 0, RIGHT_FOOT = 1, CENTER_OF_MASS = 2, SEATED = 3 };
    enum gender : int { MALE = 0, FEMALE = 1 };
    enum balanceCtrlType : int {
        FOLLOW_FEET = 0,
        HOLD_POSITION = 1,
        HOLD_ELEVATION = 2,
        RELEASE_ELEVATION = 3,
        RELEASE_BALANCE = 4,  // the older word is "seated"
        USE_UPPER_BODY = 5
    };
    enum rootCtrlType : int { ROOT_DISABLE = 0, ROOT_ENABLE = 1 };
    enum stepBalanceCtrlType : int { STEP_BALANCE_OFF = 0, STEP_BEFORE_LOSING_BALANCE = 1 };
    enum stepPelvisCtrlType : int { STEP_PELVIS_OFF = 0, STEP_WHEN_PELVIS_TWISTED = 1 };
    // Hips and knees are older fixed reaches; 6 is no control (the setter only switches the
    // constraint on).
    enum armCtrlType : int {
        ARM_RELEASE = 0,
        ARM_HIPS = 1,
        ARM_KNEES = 2,
        ARM_HOLD_REL_HUMAN = 3,
        ARM_HOLD_REL_OBJECT = 4,
        ARM_SITE = 5,
        ARM_HOLD_REL_WORLD = 7,
        ARM_FOLLOW_OPPOSITE = 8
    };
    // Where the arm chain starts.
    enum armJoint : int { ARM_SHOULDER = 0, ARM_WAIST = 1 };
    // What a dragged hand carries: the wrist stays as it is, turns with the drag, or the given site
    // is dragged instead of the palm.
    enum armEndEff : int { WITHOUT_WRIST = 0, INCLUDE_WRIST = 1, DRAG_ATTACHED_OBJECT = 2 };
    // Pivot and follow-balance-line are older words.
    enum footCtrlType : int {
        FOOT_RELEASE = 0,
        FOOT_PIVOT = 1,
        FOOT_HOLD_REL_OBJECT = 2,
        FOOT_HOLD_REL_HUMAN = 3,
        FOOT_FOLLOW_BALANCE_LINE = 4,
        FOOT_HOLD_REL_WORLD = 6,
        FOOT_FOLLOW_OPPOSITE = 8
    };
    enum kneeCtrlType : int { KNEE_RELEASE = 0, KNEE_KEEP_VERTICAL = 1, KNEE_HOLD_CURRENT = 2 };
    enum torsoCtrlType : int {
        TORSO_KEEP_VERTICAL = 0,
        TORSO_RELEASE = 1,
        TORSO_SET_PARAMETERS = 2,  // older word
        TORSO_HOLD_ORIENTATION = 3
    };
    // Holding the orientation and following the feet are older words run by the behaviours.
    enum pelvisCtrlType : int {
        PELVIS_HOLD_ORIENTATION = 0,
        PELVIS_FOLLOW_FEET = 1,
        PELVIS_RELEASE = 2
    };
    // How bendTorso spreads the angles over the spine.
    enum torsoParams : int { CURL_FROM_NECK = 1, BEND_FROM_WAIST = 2, INPUT_PARAMETERS = 3 };
    enum headCtrlType : int { HEAD_RELEASE = 0, HEAD_FIXATE = 1, HEAD_FOLLOW_EYES = 2 };
    enum eyeCtrlType : int { EYES_RELEASE = 0, EYES_FIXATE = 1, EYES_FIXATE_HEAD = 2 };
    // The body parts whose three dimensions getAnthroScale reads and setAnthroScale sets.
    enum anthroPart : int {
        ANTHRO_HEAD = 0,
        ANTHRO_NECK = 1,
        ANTHRO_TORSO = 2,
        ANTHRO_UPPER_ARM = 3,
        ANTHRO_LOWER_ARM = 4,
        ANTHRO_HAND = 5,
        ANTHRO_UPPER_LEG = 6,
        ANTHRO_LOWER_LEG = 7,
        ANTHRO_FOOT = 8,
        ANTHRO_PELVIS = 9,
        ANTHRO_EYES = 10
    };

    // Bits of the human flags word.
    static constexpr unsigned HF_FINGERS = 0x1;       // both hands' fingers were all found
    static constexpr unsigned HF_COM_SUPPORTED = 0x2; // centre of mass inside the support polygon
    static constexpr unsigned HF_STEPPING = 0x8;      // a stepping behaviour's step is under way

    // Makes the figure a human with its constraints, then builds its smooth skin and scales it when
    // the figure asks for them; null for a null figure or one that is no human. *ok (when given)
    // is 1 unless a requested smooth skin failed.
    static tnHuman* initHuman(tnFigure* figure, int* ok = nullptr);
    // Reads a figure file and offers the figure to initHuman; a human that fails is deleted with
    // its figure after an error. Null when there is no human.
    static tnHuman* readFromFile(const char* path, const char* name);
    // Deletes a human (null accepted); 1. A human lives as long as its figure: one that its figure
    // still carries is refused with an error (0), and goes when the figure does.
    static int destroy(tnHuman* human);
    // The human held by a list node; null for a null node.
    static tnHuman* resolve(gList* node);

    // The settings of the balance passes: extra solver passes while a centre of mass still moves,
    // the movement (cm) below which they stop, and the distance the feet's balance point moves
    // before follow-feet balance holds again. Set by the start-up to {5, 1.0, 1.0}.
    struct BalanceSettings {
        int iterations;
        float tolerance;
        float reholdDistance;
    };
    static BalanceSettings balance;

    tnFigure* getFigure() const { return m_figure; }

    // Anthropometric scaler and smooth skin.
    tnAnthroScale* initAnthroscale(const char* database);
    tnAnthroScale* getAnthroscale() const { return m_anthroScale; }
    bool copyAnthroscale(tnHuman* other);
    int destroyAnthroscale();
    int buildSmoothSkin();
    // The part's dimensions (cm, in its label's order) measured from the figure's geometry in a
    // neutral pose: 1, or 0 when the figure lacks the part (reported).
    int getAnthroScale(anthroPart part, gVector& dims);
    // Resizes the part's segments so that its dimensions become target; joints, support, location
    // and simulation mode stay, the leg length follows. 1, or 0 when the part cannot be measured.
    int setAnthroScale(anthroPart part, gVector target);
    // The human's smooth skin; null while it has none.
    tnSmoothSkin* getSmoothSkin() const { return m_smoothSkin; }

    // Support and balance. Each control setter refuses, with an error and nothing changed, a code
    // that its words in the description language do not name (it would not read back).
    int setSupport(supportType support);
    // Sets a support saved before the human was seated for a while, and the root site it had then
    // where that support keeps whatever root it finds (the centre of mass); a null root is left.
    void putBackSupport(supportType support, tnSite* root);
    int getSupport() const { return m_support; }
    int setBalanceControl(balanceCtrlType type, float interpX, float interpZ);
    int getBalanceControlType() const { return field(m_body, kBalanceShift, 4); }
    float getBalanceControlInterpX() const { return m_interpX; }
    float getBalanceControlInterpZ() const { return m_interpZ; }
    // Only the stored place between the feet and balance point, for motions that move them frame by
    // frame without switching the balance control. 0 with an error, and no change, for a value
    // that is not finite; else 1 (as for setFixationPoint).
    int setBalanceInterp(float interpX, float interpZ);
    int setBalancePoint(const float point[3]);
    int getUseUpperBody() const { return field(m_body, kUpperBodyShift, 1); }
    // The balance constraint's goal with its translation the goal point.
    int getBalanceGoal(gMatrix& goal);
    // The interpolation values that put the balance point under the centre of mass; 1.
    int findFootBalanceInterp(float* interpX, float* interpZ);
    int setRootControl(rootCtrlType type);
    int getRootControlType() const { return field(m_body, 0, 1); }
    int setStepBalanceControl(stepBalanceCtrlType type);
    int getStepBalanceControlType() const { return m_stepping & 1; }
    int setStepPelvisControl(stepPelvisCtrlType type);
    int getStepPelvisControlType() const { return (m_stepping >> 1) & 1; }

    // Arms and hands (a side other than 0 is the right hand). setArmControl returns the side's hand
    // constraint, or null when the reference segment (type 4) or goal site (type 5) is missing.
    tnConstraint* setArmControl(sides side, armCtrlType type, armJoint base, tnSegment* reference,
                                tnSite* goal);
    // Side 1 is the right hand, any other the left.
    int getArmControlType(int side) const { return field(m_sideWord[side == RIGHT ? 1 : 0], 0, 4); }
    // 1 when the side's hand chain starts at the waist, else 0.
    int getArmControlBase(int side) const;
    // The segment a hand is held relative to (type 4), else null.
    tnSegment* getArmControlRef(int side) const;
    // The goal site of a hand reaching a site, a hip or a knee (types 1, 2, 5), else null.
    tnSite* getArmControlGoal(int side) const;
    // The shoulder group's three parameters, and the intervals each may take with the others kept;
    // 0 for a side other than 0 or 1.
    int getShoulderAngles(int side, gVector& angles) const;
    int setShoulderAngles(int side, const gVector& angles);
    int getShoulderUpperLimits(int side, gVector& limits) const;
    int getShoulderLowerLimits(int side, gVector& limits) const;
    // The shoulder angles the host's scene object solves for the side; a new vector the caller
    // frees, null on failure.
    gVector* synchShoulderAngles(int side);

    // Torso and pelvis.
    int setTorsoControl(torsoCtrlType type);
    int getTorsoControlType() const { return field(m_body, kTorsoShift, 4); }
    // Resistance in percent.
    int setTorsoSpineParams(int low, int high, int initiator, int resistor, float resistance,
                            int interp);
    // Bends the trunk to the angles (radians, clamped to the spine's range); the bending's result.
    int bendTorso(torsoParams mode, const gVector& angles, int low, int high, int initiator,
                  int resistor, float resistance, int interp);
    int getTorsoParams() const { return m_torsoParamMode; }
    int getTorsoAngles(gVector& angles) const;
    int synchTorsoAngles();
    int updateTorso();
    int getTorsoUpperLimits(gVector& limits);
    int getTorsoLowerLimits(gVector& limits);
    int getTorsoLow() const;
    int getTorsoHigh() const;
    int getTorsoInitiator() const;
    int getTorsoResistor() const;
    int getTorsoInterp() const;
    float getTorsoResistance() const;  // percent
    int setTorsoCentered(int on);
    int getTorsoCentered();
    int setPelvisControl(pelvisCtrlType type);
    int getPelvisControlType() const { return field(m_body, kPelvisShift, 2); }

    // Feet and knees (a side other than 0 is the right foot). setFootControl returns the working
    // constraint (the sole while seated, else the foot), or null for release, follow opposite
    // foot, pivot while seated and a missing reference.
    tnConstraint* setFootControl(sides side, footCtrlType type, tnSegment* reference);
    int getFootControlType(int side) const { return field(m_sideWord[pick(side)], 4, 4); }
    // The segment a foot is held relative to (type 2), else null.
    tnSegment* getFootControlRef(int side) const;
    // 0 for a side other than 0 or 1 or a type other than 0 to 2.
    int setKneeControl(sides side, kneeCtrlType type);
    int getKneeControlType(int side) const { return field(m_sideWord[pick(side)], 13, 2); }

    // Head, eyes and neck. The setters return 0 for an unknown type or a fixation without site or
    // transform.
    int setHeadControl(headCtrlType type, gMatrix* transform, tnSite* site);
    int getHeadControlType() const { return field(m_body, kHeadShift, 2); }
    int getHeadControlGoal(gMatrix& goal);
    tnSite* getHeadControlRef();
    int setEyesControl(eyeCtrlType type, gMatrix* transform, tnSite* site);
    int getEyesControlType() const { return field(m_body, kEyesShift, 2); }
    int getEyesControlGoal(gMatrix& goal);
    tnSite* getEyesControlRef();
    // The last fixation point, in the frame of the head's sight site; 1.
    int getEyeFixation(gVector& point) const;
    int setNeckCentered(int on);
    int getNeckCentered();

    // Named parts and behaviour constraints (side 0 left, any other right).
    tnSite* getToesSite(int side) const { return m_side[pick(side)].toes.get(); }
    tnSite* getFootDistalSite(int side) const { return m_side[pick(side)].footDistal.get(); }
    tnSite* getPalmSite(int side) const { return m_side[pick(side)].palm.get(); }
    tnSite* getEyeSite(int side) const { return m_side[pick(side)].eye.get(); }
    tnJoint* getShoulderJoint(int side) const { return m_side[pick(side)].shoulder.get(); }
    tnJoint* getElbowJoint(int side) const { return m_side[pick(side)].elbow.get(); }
    tnJoint* getKneeJoint(int side) const { return m_side[pick(side)].knee.get(); }
    tnJoint* getAnkleJoint(int side) const { return m_side[pick(side)].ankle.get(); }
    tnJoint* getHipJoint(int side) const { return m_side[pick(side)].hip.get(); }
    tnSite* getHipHandleSite(int side) const { return m_side[pick(side)].hipHandle.get(); }
    tnSite* getToeTipSite(int side) const { return m_side[pick(side)].toeTip.get(); }
    tnSite* getHeelSite(int side) const { return m_side[pick(side)].heel.get(); }
    tnJoint* getFingerJoint(int side, int finger, int j) const;
    tnJoint* getThumbJoint(int side, int j) const;
    tnSegment* getFingerSegment(int side, int finger, int j) const;
    tnSegment* getThumbSegment(int side, int j) const;
    tnConstraint* getFootConstraint(int side) const { return m_side[pick(side)].foot.get(); }
    tnConstraint* getSoleConstraint(int side) const { return m_side[pick(side)].sole.get(); }
    tnConstraint* getKneeSpringConstraint(int side) const { return m_side[pick(side)].kneeSpring.get(); }
    tnConstraint* getElbowSpringConstraint(int side) const { return m_side[pick(side)].elbowSpring.get(); }
    tnConstraint* getEyeConstraint(int side) const { return m_side[pick(side)].eyeC.get(); }
    tnConstraint* getHandConstraint(int side) const { return m_side[pick(side)].hand.get(); }
    tnConstraint* getKneeRestConstraint(int side) const { return m_side[pick(side)].kneeRest.get(); }
    const float* getFootBalanceOffset(int side) const { return m_side[pick(side)].balanceOffset; }
    tnSite* getLowerTorsoSite() const { return m_lowerTorso.get(); }
    tnSite* getHPointSite() const { return m_hPoint.get(); }
    tnJoint* getNeckJoint() const { return m_neck.get(); }
    tnJoint* getWaistJoint() const { return m_waist.get(); }
    tnSite* getHeadSightSite() const { return m_headSight.get(); }
    const float* getBalancePoint() const { return m_balancePoint; }
    const float* getFixationPoint() const { return m_fixation; }
    // The motions that aim the head or eyes keep the fixation point up to date.
    int setFixationPoint(const float point[3]);
    tnConstraint* getBalanceConstraint() const { return m_balanceC.get(); }
    tnConstraint* getPelvisConstraint() const { return m_pelvisC.get(); }
    tnConstraint* getHeadConstraint() const { return m_headC.get(); }
    tnConstraint* getSpineConstraint() const { return m_spineC.get(); }
    unsigned getHumanFlags() const { return m_flags; }
    void setHumanFlag(unsigned flag, int on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    float getLegLength() const { return m_legLength; }
    const gMatrix& getPelvisOffset() const { return m_pelvisOffset; }
    tnSpine* getSpine() const { return m_spine; }
    int getTorsoParamMode() const { return m_torsoParamMode; }

    // Manipulations: one body part dragged to the goal for the next interactive step, after which
    // a one-shot callback on "manip_post_eval_constr" hands control back (moveFoot leaves the foot
    // held relative to the body). 1; moveHeel 0 when the side has no sole constraint; each 0 with an
    // error, and nothing changed, for a goal that is not finite.
    int moveBalance(gMatrix goal);
    int moveArm(sides side, armJoint base, armEndEff endEffector, tnSite* site, gMatrix goal);
    int rotatePelvis(gMatrix goal);
    int moveFoot(sides side, gMatrix goal);
    int moveHeel(sides side, gMatrix goal);
    int moveHead(gMatrix goal);
    int moveEyes(gMatrix goal);
    // How far each manipulated constraint stayed from its goal in the last solve; the arm and foot
    // give -1 for a side other than 0 or 1.
    float getMoveBalancePotential() const;
    float getMoveArmPotential(int side) const;
    float getRotatePelvisPotential() const;
    float getMoveFootPotential(int side) const;
    float getMoveHeelPotential(int side) const;
    float getMoveHeadPotential() const;
    float getMoveEyesPotential() const;
    // Default goals: 100 units ahead of the head's sight site, and the fixation point; 1.
    int getMoveHeadGoal(gMatrix& goal);
    int getMoveEyesGoal(gMatrix& goal);

    // Whole-body operations.
    enum landmarkSite : int {
        LM_LEFT_TOES = 0, LM_RIGHT_TOES, LM_LEFT_FOOT_DISTAL, LM_RIGHT_FOOT_DISTAL, LM_LEFT_PALM,
        LM_RIGHT_PALM, LM_LEFT_EYE, LM_RIGHT_EYE, LM_LEFT_HIP_HANDLE, LM_RIGHT_HIP_HANDLE,
        LM_LOWER_TORSO, LM_HEAD_SIGHT, LM_CENTER_OF_MASS, LM_H_POINT
    };
    enum landmarkJoint : int {
        LM_LEFT_SHOULDER = 0, LM_RIGHT_SHOULDER, LM_LEFT_ELBOW, LM_RIGHT_ELBOW, LM_LEFT_KNEE,
        LM_RIGHT_KNEE
    };
    // Releases every control.
    int bodyNeutral();
    // bodyNeutral, then the figure's pose; the pose's result.
    int poseBody(const char* posture);
    int poseBody(tnPosture* posture);
    int poseFromFile(const char* posture, const char* file);
    // The named shape of the default hand-shape library of the human's version, loaded once.
    int shapeHand(int side, const char* shape, float amount);
    // Moves the figure and re-captures the held behaviour goals at their new places.
    int setLocation(gMatrix location);
    // Turns about the axis through the world origin (world non-zero) or the figure's root.
    int rotateBy(float angle, gVector& axis, int world);
    int createWholeBodyForceTreeFID();
    // Loads the force tree with the body weight, shared between the feet by their nearness to the
    // centre of mass.
    int computeWeightDistribFID();
    tnSite* getLandmarkSite(landmarkSite which) const;
    tnJoint* getLandmarkJoint(landmarkJoint which) const;

    // Posture queries: the angle of one body part in radians, measured from where named sites of
    // the figure are in the world rather than from its joint angles. 0.0 also stands for a query
    // that was not measured (no side for a side query, an unknown type, degenerate geometry).
    enum postureQueryType : int {
        headFlexion = 0, headRotation, headLateralBend, shoulderFlexion, shoulderAbduction,
        shoulderHorizontal, upperArmRotation, elbowFlexion, forearmRotation, wristFlexion,
        wristDeviation, trunkFlexion, trunkTwist, trunkLateralBend, hipFlexion, hipAbduction,
        hipHorizontal, thighRotation, kneeFlexion, ankleFlexion, footTilt
    };
    // Read only by the head queries: against the world's vertical or against the torso (any value
    // but 0).
    enum postureQueryOffsetType : int { queryAbsolute = 0, queryRelative = 1 };
    float queryPosture(postureQueryType type, sides side, postureQueryOffsetType offset);

    // Reports, as creation does for an incomplete figure, that the figure cannot do the action
    // because the part (a body part or behaviour constraint, by name) is missing.
    static void reportMissingPart(const char* kind, const char* part, const tnFigure* figure,
                                  const char* action);
    // Forgets the parts and behaviour constraints deleted since the last look, with a warning
    // naming each; 1 when nothing had gone.
    int forgetDeparted();
    // Whether every named part and behaviour constraint is still there.
    bool hasAllParts();

protected:
    // Leaves the figure's root joint out of solving, or gives it back to the solver.
    void excludeRootJoint(bool excluded);
    // 1 when the parts at these handles (members of this human) are all there; else the first
    // missing one is reported as reportMissingPart says and 0.
    int canRun(const char* action, std::initializer_list<const void*> handles) const;
    // Calls f(handle, kind, name) for every part and behaviour constraint handle of the human.
    template <class F>
    void visitParts(F&& f);
    // The stored foot type and, for a foot held relative to a segment, that segment.
    int getFootControl(int side, int* type, tnSegment** reference) const;
    int getHeadControl(int* type, gMatrix* transform, tnSite** site);
    int getEyesControl(int* type, gMatrix* transform, tnSite** site);
    // The spine group's parameters from the torso angles, the group marked valid.
    void synchTorsoGroup();
    // The fixation point becomes the constraint's goal point in the head sight site's frame.
    void recordFixation(tnConstraint* c);
    // The leg-length reference from the left leg's sites: foot, lower and upper leg lengths.
    void updateLegLength();

    static constexpr int kTorsoShift = 1, kPelvisShift = 5, kBalanceShift = 7,
                         kUpperBodyShift = 11, kHeadShift = 12, kEyesShift = 14;
    static int pick(int side) { return side == LEFT ? 0 : 1; }
    static int field(unsigned word, int shift, int bits)
    {
        return static_cast<int>((word >> shift) & ((1u << bits) - 1));
    }
    static void setField(unsigned& word, int shift, int bits, int value)
    {
        const unsigned mask = ((1u << bits) - 1) << shift;
        word = (word & ~mask) | ((static_cast<unsigned>(value) << shift) & mask);
    }

    // The parts and behaviour constraints are held by handles: once one is deleted it reads null,
    // the human forgets it, and each control or behaviour that needs it reports that it cannot run.
    struct Side {
        tnHandle<tnSite> toes;
        tnHandle<tnSite> footDistal;
        tnHandle<tnSite> palm;
        tnHandle<tnSite> eye;
        tnHandle<tnJoint> shoulder;
        tnHandle<tnJoint> elbow;
        tnHandle<tnJoint> knee;
        tnHandle<tnJoint> ankle;
        tnHandle<tnJoint> hip;
        tnHandle<tnSite> hipHandle;
        tnHandle<tnSite> toeTip;
        tnHandle<tnSite> heel;
        // A deleted finger part reads null; the hand shapes skip it.
        tnHandle<tnJoint> fingerJoints[4][3];
        tnHandle<tnJoint> thumbJoints[4];  // three joints, then the thumb axis
        tnHandle<tnSegment> fingerSegments[4][3];
        tnHandle<tnSegment> thumbSegments[3];
        tnHandle<tnConstraint> foot;
        tnHandle<tnConstraint> sole;
        tnHandle<tnConstraint> kneeSpring;
        tnHandle<tnConstraint> elbowSpring;
        tnHandle<tnConstraint> eyeC;
        tnHandle<tnConstraint> hand;
        tnHandle<tnConstraint> kneeRest;
        float balanceOffset[3] = {0, 0, 0};
    };

    float m_interpX = 0.0f;
    float m_interpZ = 0.0f;
    unsigned m_body = 0;
    unsigned m_sideWord[2] = {0, 0};
    unsigned m_stepping = 0;
    // The owning figure: it destroys the human before it goes.
    tnFigure* m_figure = nullptr;
    Side m_side[2];
    tnHandle<tnSite> m_lowerTorso;
    tnHandle<tnSite> m_hPoint;
    tnHandle<tnJoint> m_neck;
    tnHandle<tnJoint> m_waist;
    tnHandle<tnSite> m_headSight;
    float m_balancePoint[3] = {0, 0, 0};
    float m_fixation[3] = {0, 0, -100};
    tnHandle<tnConstraint> m_balanceC;
    tnHandle<tnConstraint> m_pelvisC;
    tnHandle<tnConstraint> m_headC;
    tnHandle<tnConstraint> m_spineC;
    int m_support = 0;
    unsigned m_flags = 0;
    float m_legLength = 0.0f;
    gMatrix m_pelvisOffset;
    float m_supportPolygon[8][3] = {};
    tnAnthroScale* m_anthroScale = nullptr;
    tnSpine* m_spine = nullptr;
    int m_torsoParamMode = 2;
    tnSmoothSkin* m_smoothSkin = nullptr;

    // A human is on the live-object registry while it exists, so that scripts can name it.
    tnHuman();
    tnHuman(const tnHuman&) = delete;
    tnHuman& operator=(const tnHuman&) = delete;
    // Humans are destroyed through the model, never by their holders.
    virtual ~tnHuman();
};
