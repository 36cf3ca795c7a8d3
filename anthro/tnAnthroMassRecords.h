#pragma once
// The records of the segment-mass model: the body measurements the regressions read (cm) and the
// masses they give (kg), one entry for a segment or for each of a left and right pair.

struct massVolMeasurements {
    float stature;
    float headTopToPelvis;
    float shoulderElbowLength;
    float shoulderFingertipLength;
    float chestDepth;
    float neckToHipLength;
    float upperTrunkLength;
    float l3Length;
    float chestBreadth;
    float wristBreadth;
    float upperArmGirth;
    float forearmGirth;
    float thighGirth;
    float calfGirth;
    float headGirth;
    float chestGirth;
    float waistGirth;
    float hipGirth;
    float wristGirth;
    float ankleGirth;
    float footLength;
    float palmBreadth;
    float headLength;
    float eyeballRadius;
    float lowerLegLength;
};

struct humanSegWeights {
    // The entries the regions are split into; every entry's segments are named in the mass source.
    enum entry : int {
        NECK = 0,
        UPPER_TRUNK_FIRST = 1,  // t1 .. t12, l1, l2, each clavicle: entries 1 to 15
        LOWER_TRUNK_FIRST = 16, // l4, l5, lower_torso
        FOOT = 19,
        TOES = 20,
        HAND_FIRST = 21,        // palm, thumb0 .. thumb2, finger00 .. finger32: entries 21 to 36
        HEAD = 37,
        EYEBALL = 38,
        EAR = 39,
        UPPER_ARM = 40,
        FOREARM = 41,
        L3 = 42,
        THIGH = 43,
        LOWER_LEG = 44,
        ZERO_FIRST = 45,        // 45 to 48 are always 0
        COUNT = 49
    };
    float kg[COUNT];
};
