#pragma once
// humanBehaviors: a snapshot of every behaviour control of a human, so that scaling can release the
// controls, pose the body and put the controls back afterwards. A plain value record.
#include "gMatrix.h"
#include "gVector.h"
#include "tnHandle.h"
#include "tnHuman.h"
#include "tnSegment.h"
#include "tnSite.h"

struct armBehavior {
    tnHuman::armCtrlType armControlType{};
    tnHuman::armJoint armControlBase{};
    // The control's reference and goal; gone ones are re-applied as none.
    tnHandle<tnSegment> armControlRef;
    tnHandle<tnSite> armControlGoal;
    gVector shoulderAngles;
};

struct legBehavior {
    tnHuman::footCtrlType footControlType{};
    // The foot's reference segment; a gone one is re-applied as none.
    tnHandle<tnSegment> footControlRef;
    tnHuman::kneeCtrlType kneeControlType{};
};

struct humanBehaviors {
    tnHuman::headCtrlType headControlType{};
    gMatrix headControlGoal;
    // The head's reference site; a gone one is re-applied as none.
    tnHandle<tnSite> headControlRef;
    tnHuman::eyeCtrlType eyesControlType{};
    gMatrix eyesControlGoal;
    // The eyes' reference site; a gone one is re-applied as none.
    tnHandle<tnSite> eyesControlRef;
    int neckCentered = 0;
    tnHuman::torsoCtrlType torsoControlType{};
    tnHuman::torsoParams torsoParams{};
    int torsoCentered = 0;
    int torsoLow = 0;
    int torsoHigh = 0;
    int torsoInitiator = 0;
    int torsoResistor = 0;
    float torsoResistance = 0;
    int torsoInterp = 0;
    gVector torsoAngles;
    tnHuman::rootCtrlType rootControlType{};
    tnHuman::stepBalanceCtrlType stepBalanceControlType{};
    tnHuman::stepPelvisCtrlType stepPelvisControlType{};
    gMatrix balanceGoal;
    float balanceInterpX = 0;
    float balanceInterpZ = 0;
    tnHuman::balanceCtrlType balanceControlType{};
    armBehavior arms[2];  // by tnHuman::sides
    legBehavior legs[2];  // by tnHuman::sides
};

// Fills every field of the snapshot from the human's getters.
void storeHumanBehaviors(tnHuman* human, humanBehaviors* out);
// Sets the human's controls back from the snapshot. The balance goal and the shoulder angles are
// recorded only: the restored controls derive them again.
void restoreHumanBehaviors(tnHuman* human, const humanBehaviors& snapshot);
// The floats resetHumanJoints walks for the human's figure: each joint's DOF values, 32 for a joint
// without DOFs (its displacement and the inverse, row by row).
int humanJointValueCount(tnHuman* human);
// count <= 0 saves every joint into values and zeroes it (a fixed joint's displacement becomes the
// identity); count > 0 puts them back. The number of floats walked; 0 with an error, nothing put
// back, when a value to put back is not finite.
int resetHumanJoints(tnHuman* human, float* values, int count);
