#pragma once
// The regression model of segment masses and centres of mass that the segmented and the skinned
// scalers share: regressed girths, region masses, their split among segments, and the centre-of-mass
// regressions of the limbs and head. Lengths in centimetres, masses in kilograms. Each scaler
// measures its own inputs; only the arithmetic lives here.

namespace segmentMassModel {

enum Sex : int { FEMALE = 0, MALE = 1 };

// The 49 entries of the segment masses, one for a segment or for each of a left and right pair.
enum Entry : int {
    NECK = 0,
    UPPER_TRUNK_FIRST = 1,  // t1 .. t12, l1, l2, each clavicle: entries 1 to 15
    CLAVICLE = 15,
    LOWER_TRUNK_FIRST = 16,  // l4, l5, lower_torso
    FOOT = 19,
    TOES = 20,
    HAND_FIRST = 21,  // palm, thumb0 .. thumb2, finger00 .. finger32: entries 21 to 36
    HEAD = 37,
    EYEBALL = 38,
    EAR = 39,
    UPPER_ARM = 40,
    FOREARM = 41,
    L3 = 42,
    THIGH = 43,
    LOWER_LEG = 44,
    SPARE = 45,
    UPPER_EYELID = 46,
    HAIR = 47,
    JEWELRY = 48,
    ENTRY_COUNT = 49
};

// The segments an entry's mass goes to; second is null for a single segment, both for none.
struct SegmentNames {
    const char* first;
    const char* second;
};
extern const SegmentNames segmentNames[ENTRY_COUNT];

// 2 pi times the root of the mean of the squared semi-axes.
float ellipticalCircumference(float a, float b);

// Regressed girths from a length and a breadth or depth.
float headGirth(Sex sex, float headLength, float headBreadth);
float chestGirth(Sex sex, float chestDepth, float chestBreadth);
float waistGirth(Sex sex, float waistBreadth, float waistDepth);
float hipGirth(Sex sex, float hipBreadth, float hipDepth);
float wristGirth(Sex sex, float palmBreadth, float forearmGirth);
float ankleGirth(Sex sex, float calfGirth, float footBreadth);

struct RegionInputs {
    float weight, shoulderElbowLength;
    float headGirth, neckToHipLength, chestGirth;
    float upperArmGirth, forearmGirth, wristGirth, wristBreadth, palmBreadth;
    float thighGirth, calfGirth, lowerLegLength, ankleGirth, footLength;
};
struct Regions {
    float head, trunk, upperArm, forearm, hand, thigh, shank, foot;
};
// The regions' masses before normalisation; each limb region is one side's.
Regions regionMasses(const RegionInputs& in);
// Regions that a regression makes negative are none; true when one was.
bool dropNegativeRegions(Regions& r);
// The sum the normalisation divides the weight by: head, trunk and both sides of every limb.
float regionTotal(const Regions& r);

struct SplitInputs {
    float weight, chestGirth, upperTrunkLength, l3Length, waistGirth, hipGirth;
    float headGirth, headLength, eyeballRadius;
};
// Shares the head, trunk, hand and foot masses of regions among their segments, into entries 0 to
// 39 and 42 of kg; the limb entries and 45 to 48 are left to the caller. A part's share that a
// volume regression makes negative is none, the others renormalised to the whole: true when one was.
bool splitRegions(Sex sex, const Regions& regions, const SplitInputs& in, float* kg);

// A centre of mass in its segment's frame: x and z, y being 0.
struct Centre {
    float x, z;
};
Centre lowerLegCentre(float backX, float calfDepth, float lowerLegLength, float proximalZ, float kneeHeight,
                      float kneeBreadth);
Centre thighCentre(float backX, float thighDepth, float proximalZ, float hipHeight, float kneeBreadth);
Centre upperArmCentre(float backX, float upperArmDepth, float acromionZ, float upperArmLength, float upperArmGirth,
                      float forearmBreadth);
Centre forearmCentre(float backX, float forearmDepth, float proximalZ, float forearmLength, float wristBreadth);
// The knee breadth the leg regressions read, from the calf's measured breadth.
float kneeBreadth(float calfBreadth);

struct HeadInputs {
    float backX, topZ, headGirth, headBreadth, headHeight;
    float headMass, eyeballMass, earMass;
    float eyeballSightX, tragionX, currentCentreX;
};
// The head's centre; ok is false, and the result meaningless, when the head has no mass.
Centre headCentre(const HeadInputs& in, bool* ok);

}  // namespace segmentMassModel
