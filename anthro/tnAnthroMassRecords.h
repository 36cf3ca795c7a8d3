#pragma once
// The records of the segment-mass model: the body measurements the regressions read (cm) and the
// masses they give (kg), one entry for a segment or for each of a left and right pair.
#include "tnSegmentMassModel.h"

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

// Indexed by the mass model's entries (segmentMassModel::Entry); entries from SPARE on stay 0.
struct humanSegWeights {
    float kg[segmentMassModel::ENTRY_COUNT];
};
