#pragma once
// A plain snapshot of every behaviour control of a human, taken and given back as a whole.
#include "gMatrix.h"
#include "gVector.h"
#include "tnHuman.h"

// Applied by value: the layout is part of the library's interface. Sites and segments are
// referred to, not owned.
struct humanBehavior {
    tnHuman::headCtrlType headType;
    gMatrix headGoal;
    tnSite* headRef;
    tnHuman::eyeCtrlType eyesType;
    gMatrix eyesGoal;
    tnSite* eyesRef;
    int neckCentered;
    tnHuman::torsoCtrlType torsoType;
    tnHuman::torsoParams torsoParamMode;
    int torsoCentered;
    int torsoLow;
    int torsoHigh;
    int torsoInitiator;
    int torsoResistor;
    float torsoResistance;  // percent
    int torsoInterp;
    gVector torsoAngles;    // radians
    tnHuman::rootCtrlType rootType;
    tnHuman::stepBalanceCtrlType stepBalance;
    tnHuman::stepPelvisCtrlType stepPelvis;
    gMatrix balanceGoal;  // recorded only
    float balanceInterpX;
    float balanceInterpZ;
    tnHuman::balanceCtrlType balanceType;
    struct Arm {
        tnHuman::armCtrlType type;
        tnHuman::armJoint base;
        tnSegment* reference;
        tnSite* goal;
        gVector shoulderAngles;  // recorded only
    } arms[2];
    struct Foot {
        tnHuman::footCtrlType type;
        tnSegment* reference;
        tnHuman::kneeCtrlType knee;
    } feet[2];
};

class tnHumanUtility {
public:
    // Fill the record from the human, or set the human's controls from it; nothing for a null
    // human. The balance goal and the shoulder angles are never given back.
    static void storeBehaviors(tnHuman* human, humanBehavior* record);
    static void applyBehaviors(tnHuman* human, humanBehavior record);
    static void sampleFunc();

    tnHumanUtility& operator=(const tnHumanUtility&) { return *this; }
};
