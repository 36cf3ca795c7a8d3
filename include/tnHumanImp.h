#pragma once
// tnHumanImp: the human model behind tnHuman: creation from a figure, the behaviour constraints,
// the foot balance point and the per-tick behaviour passes.
#include <string>

#include "gVector.h"
#include "tnHuman.h"

class tnFigureImp;
class tnGroupJoints;
struct EyeHeadState;
class tnHumanMotion;

class tnHumanImp : public tnHuman {
public:
    // The figure's human, made when it has none; null when the figure is not a tnFigureImp or
    // lacks a body part (reported, the figure stays) or a three-DOF "left_shoulder" (silently).
    static tnHumanImp* create(tnFigure* figure);
    // Whether create would make a human of the figure as it stands now, also when the figure has
    // one already: every body part is found and the trunk fits. Nothing changes, nothing is
    // reported; writers ask it so that a figure reads back as what it was written as.
    static bool canCreate(tnFigure* figure);
    // Whether making a human of the figure gives this joint its spring's rest values and
    // tolerances anew (the knees and elbows, found by name as creation finds them).
    static bool springsOnCreation(tnFigure* figure, const tnJoint* joint);
    // The name under which the figure read back finds the group its creation makes for the role
    // this group plays here (the trunk, a shoulder); null for a group it does not make again.
    const char* readName(tnGroupJoints* group) const;
    // After an edit to its figure's structure: finds its parts again and rebuilds the trunk chain,
    // the shoulder groups, the feet's offsets, the leg length and the mass as creation does; the
    // controls and behaviour constraints stay. A figure whose parts no longer make a human leaves
    // it as it was (the writer writes such a figure as a plain one).
    void followStructure();
    // Makes the behaviour constraints, solves once and leaves the human seated with balance
    // released; 1.
    int initConstraints();
    // Whether initConstraints ran; some of its constraints may have been deleted since.
    bool hasConstraints() const { return m_constraintsMade; }

    // The balance point between the feet for the interpolation values, the feet's own balance
    // points and the unit horizontal direction from left to right; 1.
    int computeFootBalancePoint(float* point, float* left, float* right, float* direction);
    // The levelled frame half way between the feet's (rows z, x, y); 1.
    int computeBodyTrans(gMatrix* out);

    // The behaviours of the figure's human, run before each solve; 0 while doHumanBehaviors is 0,
    // else 1.
    static int execBehaviors(tnFigureImp* figure);
    // The behaviour that follows the solve (the vertical torso); 0 while doHumanBehaviors is 0,
    // else 1.
    static int execPostBehaviors(tnFigureImp* figure);
    // Poses the human motion once, outside the timeline, with one solve between its start and end
    // actions; the motion is left switched off. 1.
    int execPoseMotion(tnHumanMotion* motion);
    // Unbinds and frees the human's pending manipulation callbacks, so that none runs on it once
    // it is gone.
    static void dropManipulations(tnHuman* human);
    // The fixation point becomes the head's (left eye's) goal point in the head sight frame.
    void recordHeadFixation();
    void recordEyesFixation();
    // The balance behaviour's steps: the goal follows the feet, hold goals follow the site the
    // figure hangs from, the support follows its goal, the soles and the pelvis their feet.
    void balanceBehavior();
    // The support polygon's corners (toe tip, heel, heel, toe tip) and the raw floor points, with
    // the inside flag.
    void storeSupportPolygon(const gVector corners[4], const gVector& leftToe,
                             const gVector& leftHeel, const gVector& rightToe,
                             const gVector& rightHeel, bool inside);
    // Corner i (0 to 3) of the support polygon, then the raw points (4 to 7).
    const float* getSupportPolygonPoint(int i) const { return m_supportPolygon[i]; }

    // The centre of mass recorded around each balance solve.
    const gVector& getRecordedCOM() const { return m_recordedCOM; }
    void setRecordedCOM(const gVector& com) { m_recordedCOM = com; }

    // The behaviour statements that set this human's controls again, four blanks an indent level;
    // wrap puts them in the figure's block, released adds released hands, feet, head and eyes.
    std::string behaviorText(int level, int wrap, int released);
    // The centre of mass's interp X and Z against the feet (findFootBalanceInterp); standing takes
    // the feet where they stand, where a human read back holds them, instead of at their goals. 1.
    int balanceInterp(float* interpX, float* interpZ, bool standing);
    // The follow-feet numbers a file gave; settleBalancesRead, once the whole file is read, notes
    // where the centre of mass then stands against the feet. Numbers that are not finite are
    // refused with an error.
    void noteBalanceRead(float interpX, float interpZ);
    // Settles every human whose numbers were read since the last settling.
    static void settleBalancesRead();
    // The follow-feet numbers to write: balanceInterp standing, or the numbers read while the
    // centre of mass stands exactly where the read left it. Read-back transforms give the written
    // place only to the printed precision, and a value on a rounding edge would print otherwise.
    void writtenBalanceInterp(float* interpX, float* interpZ);
    // The same text copied into buffer (null only counts); its length.
    int sprintBehavior(char* buffer, int level, int wrap, int released);

    EyeHeadState* getEyeHeadState() const { return m_eyeHead; }
    // The tracking state links itself here and clears the link when it goes.
    void setEyeHeadState(EyeHeadState* state) { m_eyeHead = state; }
    // Switches head-eye tracking of the tracked object on or off; 0 while nothing was ever
    // tracked, else 1.
    int setHeadEyeTracking(int on);
    // 1 while tracking runs every tick.
    int getHeadEyeTracking() const;
    // Tracks the site from now on (making the tracking state on first use); the tracker's result.
    int setHeadEyeTrackObject(tnSite* site);
    // The tracked site; null without tracking state.
    tnSite* getHeadEyeTrackObject() const;
    const gMatrix& getAttachment() const { return m_attachment; }

protected:
    tnHumanImp() = default;
    ~tnHumanImp() override;

private:
    // The controls declared on tnHuman work through these.
    friend class tnHuman;
    // The tracking state links and unlinks itself.
    friend struct EyeHeadState;
    // make: creation's lookup, which roots the figure at its lower torso, makes a missing head
    // sight site and the centre-of-mass site and resets the fixation point; dry: the same lookup
    // by name only; refind: by name, with the fingers, for a human whose figure changed, making
    // the head sight and centre-of-mass sites again when they went.
    enum class Lookup { make, dry, refind };
    // Looks the body parts up; the name that was missing, or null when all were found.
    const char* findParts(tnFigureImp* figure, Lookup mode);
    const char* findHeadSight(tnFigureImp* figure, Lookup mode);
    void findFingers(tnFigureImp* figure);
    // Offsets, mass, shoulders, spine and control words; false for a trunk the model cannot hold.
    bool complete(tnFigureImp* figure);
    // The part of completion that follows from the figure's structure: spine chain, feet's
    // offsets, leg length, mass and shoulder groups; false for a trunk the model cannot hold.
    bool derive(tnFigureImp* figure);
    // The trunk's group over the whole chain, with the settings of a new human.
    void buildSpineGroup();
    tnConstraint* hold(tnSite* site, const char* name);
    void finishConstraint(tnConstraint* c, tnJoint* chainFrom, int priority, int on);
    // The constraint that carries the side's foot control: the sole while seated, else the foot.
    tnConstraint* workingFootConstraint(int side) const;
    void setFootType(int side, int type) { setField(m_sideWord[pick(side)], 4, 4, type); }
    // Whether the left toes, which a standing human hangs from, are still joined to its body; when
    // cut off they are reported and the human does not stand on them, as its figure rooted there
    // would lose its body's place.
    bool leftToesCarryBody();
    bool leaveSeated();
    bool releaseBalance();
    void followFeet();
    void followAttachment();
    void followSupportGoal();
    void followSoles();
    void holdPelvisOrientation();
    // The point of the side's foot on which the balance rests, from the foot's current goal, or
    // standing: from where the foot stands.
    void footPoint(int side, float out[3], bool standing = false);

    EyeHeadState* m_eyeHead = nullptr;
    // The clavicle joints above the shoulders, found while the figure hangs from its pelvis.
    // Read only when the constraints are made; a deleted one reads null and is not used.
    tnHandle<tnJoint> m_aboveShoulder[2];
    // The shoulder groups made for the sides, refilled when the figure changes, also when renamed;
    // a deleted one reads null and the side's group is found or made by name again.
    tnHandle<tnGroupJoints> m_shoulderGroup[2];
    gMatrix m_attachment;
    gVector m_recordedCOM;
    char m_missing[512] = {};
    bool m_constraintsMade = false;
    struct BalanceRead {
        enum { none, pending, settled } state = none;
        float read[2] = {};   // as the file gave them
        float stands[2] = {};  // balanceInterp when the read settled
    } m_balanceRead;
};
