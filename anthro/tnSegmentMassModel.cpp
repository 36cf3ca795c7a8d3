/*
 * Estimates body segment masses and some centres of mass from body measurements, using linear
 * regressions. The girth functions supply circumferences, regionMasses turns weight and
 * measurements into one mass per body region, and splitRegions divides the trunk, foot, hand and
 * head among smaller segments by ratio tables and estimated volumes. No stage calls the next: the
 * caller carries the results along and runs dropNegativeRegions before splitting, because a
 * negative region would pass through as negative segment masses. The centre functions work
 * separately, with only headCentre taking masses as input. Apart from constant tables no state is
 * kept.
 */
#include "tnSegmentMassModel.h"

#include <cmath>
#include <initializer_list>

#include "tnArguments.h"

namespace segmentMassModel {
namespace {

// Regressed girths: a x first + b x second + c; [0] female, [1] male.
struct Girth {
    double a, b, c;
};
const Girth kHeadGirth[2] = {{1.763, 1.174, 4.651}, {1.667, 1.278, 4.521}};
const Girth kChestGirth[2] = {{1.843, 1.33, 9.386}, {1.605, 1.419, 14.471}};
const Girth kWaistGirth[2] = {{2.017, 1.029, -2.113}, {2.001, 1.108, -2.122}};
const Girth kHipGirth[2] = {{1.827, 1.123, 8.575}, {1.736, 1.454, 2.858}};
const Girth kWristGirth[2] = {{0.801, 0.218, 3.223}, {0.946, 0.183, 3.316}};
const Girth kAnkleGirth[2] = {{0.37, 0.367, 4.218}, {0.538, 0.348, 3.593}};

float girth(const Girth& g, float first, float second)
{
    // The sum is formed in double and narrowed once. Female head, length 19 and breadth 15: 1.763
    // x 19 + 1.174 x 15 + 4.651 = 55.758.
    return static_cast<float>(g.a * first + g.b * second + g.c);
}

// How the regions are shared among their segments; each total is the sum of its ratios (the
// clavicle counted twice).
struct Shares {
    double neck;
    double trunkRest;
    double upperTrunk[15];  // t1 .. t12, l1, l2, each clavicle
    double upperTrunkTotal;
    double lowerTrunk[3];  // l4, l5, lower_torso
    double lowerTrunkTotal;
    double foot[2];  // foot, toes
    double footTotal;
    double hand[16];  // palm, thumb0 .. thumb2, finger00 .. finger32
    double handTotal;
};
// Indexed by sex like the girth tables. Changing a ratio means changing its total too, or the
// pieces no longer add up to their region. The neck and trunkRest fractions already sum to 1, so
// they have no total.
const Shares kShares[2] = {
    {2.0 / 48.3, 46.3 / 48.3,
     {0.224, 0.453, 0.518, 0.683, 0.765, 0.771, 0.848, 1.242, 1.419, 1.401, 1.372, 1.702, 1.666, 1.857, 1.378},
     17.677, {1.964, 2.072, 8.66}, 12.696, {0.768, 0.135}, 0.903,
     {0.167, 0.058, 0.019, 0.012, 0.019, 0.008, 0.004, 0.023, 0.012, 0.008, 0.019, 0.012, 0.004, 0.012, 0.008,
      0.004},
     0.389},
    {2.5 / 48.3, 45.8 / 48.3,
     {0.272, 0.55, 0.629, 0.829, 0.929, 0.936, 1.029, 1.508, 1.722, 1.701, 1.665, 2.065, 2.022, 2.254, 1.672},
     21.455, {2.384, 2.515, 10.512}, 15.411, {0.932, 0.164}, 1.096,
     {0.203, 0.071, 0.024, 0.014, 0.024, 0.009, 0.005, 0.028, 0.014, 0.009, 0.024, 0.014, 0.005, 0.014, 0.009,
      0.005},
     0.472},
};

// The volume of each ear in the head split, a fixed share.
constexpr double kEarVolume = 5.0 / 1000000.0;

// part / whole; a whole of 0, or a quotient that is not finite (a degenerate body), gives no share
// rather than a NaN mass.
double share(double part, double whole)
{
    if (whole == 0.0)
        return 0.0;
    const double q = part / whole;
    return std::isfinite(q) ? q : 0.0;
}

// A mass in single precision; one that does not fit (a degenerate body) is none.
float finiteMass(double kg)
{
    // The finiteness test follows the cast because a finite double can still be too large for a
    // float. Negative values pass unchanged.
    const float mass = static_cast<float>(kg);
    return std::isfinite(mass) ? mass : 0.0f;
}

// A share that a regression makes negative is none: true when it was.
bool dropNegative(double& share)
{
    // Written as a negated comparison so that NaN counts as not negative and is left alone; share
    // and finiteMass turn it into 0 later.
    if (!(share < 0))
        return false;
    share = 0;
    return true;
}

bool dropNegative(float& share)
{
    double value = share;
    const bool dropped = dropNegative(value);
    share = static_cast<float>(value);
    return dropped;
}

}  // namespace

// The second name is the opposite side's segment, null where there is only one; one row has no
// name at all, so readers must test both. Pairs list the right side first, except the eyelid row.
// The runs t1 to clavicle, l4 to lower_torso and palm to finger32 follow the element order of the
// ratio arrays in Shares.
const SegmentNames segmentNames[ENTRY_COUNT] = {
    {"neck", nullptr},
    {"t1", nullptr},
    {"t2", nullptr},
    {"t3", nullptr},
    {"t4", nullptr},
    {"t5", nullptr},
    {"t6", nullptr},
    {"t7", nullptr},
    {"t8", nullptr},
    {"t9", nullptr},
    {"t10", nullptr},
    {"t11", nullptr},
    {"t12", nullptr},
    {"l1", nullptr},
    {"l2", nullptr},
    {"right_clavicle", "left_clavicle"},
    {"l4", nullptr},
    {"l5", nullptr},
    {"lower_torso", nullptr},
    {"right_foot", "left_foot"},
    {"right_toes", "left_toes"},
    {"right_palm", "left_palm"},
    {"right_thumb0", "left_thumb0"},
    {"right_thumb1", "left_thumb1"},
    {"right_thumb2", "left_thumb2"},
    {"right_finger00", "left_finger00"},
    {"right_finger01", "left_finger01"},
    {"right_finger02", "left_finger02"},
    {"right_finger10", "left_finger10"},
    {"right_finger11", "left_finger11"},
    {"right_finger12", "left_finger12"},
    {"right_finger20", "left_finger20"},
    {"right_finger21", "left_finger21"},
    {"right_finger22", "left_finger22"},
    {"right_finger30", "left_finger30"},
    {"right_finger31", "left_finger31"},
    {"right_finger32", "left_finger32"},
    {"bottom_head", nullptr},
    {"right_eyeball", "left_eyeball"},
    {"ear_right", "ear_left"},
    {"right_upper_arm", "left_upper_arm"},
    {"right_lower_arm", "left_lower_arm"},
    {"l3", nullptr},
    {"right_upper_leg", "left_upper_leg"},
    {"right_lower_leg", "left_lower_leg"},
    {nullptr, nullptr},
    {"eyelid_upper_left", "eyelid_upper_right"},
    {"hair", nullptr},
    {"jewelry", nullptr},
};

namespace {

// The tables have a row for each sex and no other.
bool knownSex(Sex sex, const char* call) { return tnInRange(sex, 2, call, "sex"); }

}  // namespace

float ellipticalCircumference(float a, float b)
{
    // a and b are half-axes: equal values r give the circle's 2 pi r, while 3 and 4 give about
    // 22.21. Widening before squaring keeps large floats from overflowing.
    return static_cast<float>(6.283185307 * std::sqrt((double(a) * a + double(b) * b) / 2.0));
}

float headGirth(Sex sex, float headLength, float headBreadth)
{
    // The sex is checked before it indexes the table, so an unknown one yields 0 and no
    // out-of-range read. The other girth functions do the same.
    return knownSex(sex, __func__) ? girth(kHeadGirth[sex], headLength, headBreadth) : 0.0f;
}
float chestGirth(Sex sex, float chestDepth, float chestBreadth)
{
    return knownSex(sex, __func__) ? girth(kChestGirth[sex], chestDepth, chestBreadth) : 0.0f;
}
// Breadth comes before depth here and in hipGirth, but after it in chestGirth. The coefficients
// follow that order, so swapped arguments give a wrong girth without any error.
float waistGirth(Sex sex, float waistBreadth, float waistDepth)
{
    return knownSex(sex, __func__) ? girth(kWaistGirth[sex], waistBreadth, waistDepth) : 0.0f;
}
float hipGirth(Sex sex, float hipBreadth, float hipDepth)
{
    return knownSex(sex, __func__) ? girth(kHipGirth[sex], hipBreadth, hipDepth) : 0.0f;
}
float wristGirth(Sex sex, float palmBreadth, float forearmGirth)
{
    return knownSex(sex, __func__) ? girth(kWristGirth[sex], palmBreadth, forearmGirth) : 0.0f;
}
float ankleGirth(Sex sex, float calfGirth, float footBreadth)
{
    return knownSex(sex, __func__) ? girth(kAnkleGirth[sex], calfGirth, footBreadth) : 0.0f;
}

// Limb results are for one side; regionTotal doubles them. The constant terms can push a small
// body below zero, and nothing is clamped here.
Regions regionMasses(const RegionInputs& in)
{
    const double W = in.weight;
    Regions r;
    r.head = static_cast<float>(0.104 * in.headGirth + 0.015 * W - 2.189);
    r.trunk = static_cast<float>(0.349 * W + 0.423 * in.neckToHipLength + 0.229 * in.chestGirth - 35.46);
    r.upperArm =
        static_cast<float>(0.007 * W + 0.092 * in.upperArmGirth + 0.05 * in.shoulderElbowLength - 3.101);
    r.forearm = static_cast<float>(0.081 * in.wristGirth + 0.052 * in.forearmGirth - 1.65);
    r.hand = static_cast<float>(0.029 * in.wristGirth + 0.075 * in.wristBreadth + 0.031 * in.palmBreadth - 0.746);
    // Weight 20 and girth 20 give 1.48 + 2.76 - 4.641 = -0.401, a value that dropNegativeRegions
    // sets to 0.
    r.thigh = static_cast<float>(0.074 * W + 0.138 * in.thighGirth - 4.641);
    r.shank = static_cast<float>(0.141 * in.calfGirth + 0.042 * in.lowerLegLength - 3.421);
    r.foot = static_cast<float>(0.003 * W + 0.048 * in.ankleGirth + 0.027 * in.footLength - 0.869);
    return r;
}

bool dropNegativeRegions(Regions& r)
{
    bool dropped = false;
    // The call stands left of the || so that it runs for every region; the other way round, the
    // first drop would short-circuit the rest.
    for (float* region : {&r.head, &r.trunk, &r.upperArm, &r.forearm, &r.hand, &r.thigh, &r.shank, &r.foot})
        dropped = dropNegative(*region) || dropped;
    return dropped;
}

float regionTotal(const Regions& r)
{
    // Head and trunk count once, the six limb regions twice. The sum need not equal the input
    // weight, since each region is regressed separately and dropped ones are not compensated.
    return static_cast<float>(double(r.head) + r.trunk +
                              2.0 * (double(r.upperArm) + r.forearm + r.hand + r.thigh + r.shank + r.foot));
}

// Fills entries for one side of each pair. The upper arm, forearm, thigh and shank regions are not
// read or written here. True means some negative volume was dropped; false also covers rejected
// arguments, in which case kg is untouched.
bool splitRegions(Sex sex, const Regions& regions, const SplitInputs& in, float* kg)
{
    if (!knownSex(sex, __func__) || !tnGiven(kg, __func__, "result"))
        return false;
    const Shares& s = kShares[sex];
    const double trunk = regions.trunk;
    kg[NECK] = finiteMass(trunk * s.neck);
    const double rest = trunk * s.trunkRest;
    const double pounds = 2.2 * in.weight;
    // These three volumes only set the proportions of the trunk left after the neck; their
    // absolute size cancels in share.
    double thorax = 75.01 * pounds + 236.12 * in.chestGirth + 316.66 * in.upperTrunkLength - 23943.81;
    double abdomen = 290.54 * in.l3Length + 70.58 * in.waistGirth - 7.97 * pounds - 3803.99;
    double pelvis = 362.75 * in.hipGirth - 23179.36;
    // Negatives must go before the volumes are summed, so that the remaining parts take up the
    // whole trunk rest. A hip girth of 60 gives 21765 - 23179.36, so the pelvis becomes 0 and
    // thorax and abdomen share everything. If all three are dropped, only the neck keeps any trunk
    // mass.
    bool dropped = dropNegative(thorax);
    dropped = dropNegative(abdomen) || dropped;
    dropped = dropNegative(pelvis) || dropped;
    const double volume = thorax + abdomen + pelvis;
    const double upper = rest * share(thorax, volume);
    const double lower = rest * share(pelvis, volume);
    kg[L3] = finiteMass(rest * share(abdomen, volume));
    // The clavicle entry holds one side, though the total counts both. With 17.677 kg of female
    // upper trunk, t1 gets 0.224 and each clavicle 1.378.
    for (int i = 0; i < 15; ++i)
        kg[UPPER_TRUNK_FIRST + i] = finiteMass(upper * s.upperTrunk[i] / s.upperTrunkTotal);
    for (int i = 0; i < 3; ++i)
        kg[LOWER_TRUNK_FIRST + i] = finiteMass(lower * s.lowerTrunk[i] / s.lowerTrunkTotal);
    kg[FOOT] = finiteMass(regions.foot * s.foot[0] / s.footTotal);
    kg[TOES] = finiteMass(regions.foot * s.foot[1] / s.footTotal);
    for (int i = 0; i < 16; ++i)
        kg[HAND_FIRST + i] = finiteMass(regions.hand * s.hand[i] / s.handTotal);

    const double head = regions.head;
    double headVolume = 216.18 * in.headGirth - 121.84 * in.headLength - 5593.6;
    const double r = in.eyeballRadius;
    // Sphere volume, 4 pi r cubed over 3; a negative radius makes it negative, which is caught
    // below.
    double eyeballVolume = 12.566370614 * r * r * r / 3;
    // The skull is the remainder after both eyeballs and both ears, so the head shares add up to 1
    // when the paired parts are counted twice.
    double skull = headVolume - 2 * eyeballVolume - 2 * kEarVolume;
    bool headDropped = dropNegative(skull);
    headDropped = dropNegative(eyeballVolume) || headDropped;
    // Renormalised to the parts that are left; exactly the head's volume when none was dropped.
    if (headDropped)
        headVolume = skull + 2 * eyeballVolume + 2 * kEarVolume;
    kg[HEAD] = finiteMass(head * share(skull, headVolume));
    kg[EYEBALL] = finiteMass(head * share(eyeballVolume, headVolume));
    kg[EAR] = finiteMass(head * share(kEarVolume, headVolume));
    return dropped || headDropped;
}

// Plain proportion: a calf breadth of 10 gives about 9.39. lowerLegCentre and thighCentre have a
// parameter of the same name, which hides this function inside them.
float kneeBreadth(float calfBreadth) { return static_cast<float>(0.939456709367 * calfBreadth); }

// Returns x, offset from backX, then z, offset from proximalZ. Like the next three functions it
// checks nothing, so non-finite input carries through to the result.
Centre lowerLegCentre(float backX, float calfDepth, float lowerLegLength, float proximalZ, float kneeHeight,
                      float kneeBreadth)
{
    return {static_cast<float>(backX + 0.503 * calfDepth + 0.101 * lowerLegLength - 4.688),
            static_cast<float>(proximalZ + 0.309 * kneeHeight - 0.558 * kneeBreadth + 5.786)};
}

Centre thighCentre(float backX, float thighDepth, float proximalZ, float hipHeight, float kneeBreadth)
{
    // upperArmCentre uses this same x formula. A depth of 16 puts the centre 9.52 - 0.956 = 8.564
    // from backX.
    return {static_cast<float>(backX + 0.595 * thighDepth - 0.956),
            static_cast<float>(proximalZ + 0.214 * hipHeight + 0.902 * kneeBreadth - 11.66)};
}

Centre upperArmCentre(float backX, float upperArmDepth, float acromionZ, float upperArmLength, float upperArmGirth,
                      float forearmBreadth)
{
    return {static_cast<float>(backX + 0.595 * upperArmDepth - 0.956),
            static_cast<float>(acromionZ + 0.329 * upperArmLength - 0.25 * upperArmGirth + 2.827 * forearmBreadth -
                               6.168)};
}

Centre forearmCentre(float backX, float forearmDepth, float proximalZ, float forearmLength, float wristBreadth)
{
    return {static_cast<float>(backX + 0.79 * forearmDepth - 2.295),
            static_cast<float>(proximalZ + 0.44 * forearmLength + 0.761 * wristBreadth - 5.645)};
}

Centre headCentre(const HeadInputs& in, bool* ok)
{
    const double Mh = in.headMass;
    const double x = in.backX + 0.238 * in.headGirth - 0.57 * in.headBreadth + 3.376;
    const double ears = 2.0 * in.earMass * (double(in.tragionX) + in.currentCentreX);
    const double d =
        (Mh * (0.246 * in.headGirth + 0.159 * in.headHeight - 6.711) - 2.0 * in.eyeballMass * in.eyeballSightX - ears) /
        Mh;
    // d is subtracted from topZ, whereas the limb centres add their offset to a reference height.
    const Centre c{static_cast<float>(x), static_cast<float>(in.topZ - d)};
    // Finiteness is tested on the narrowed values, the ones the caller receives. A zero head mass
    // is reported as failure because d divides by it. The centre is returned regardless, so a
    // caller passing null for ok gets no sign that it is unusable.
    if (ok)
        *ok = Mh != 0.0 && std::isfinite(c.x) && std::isfinite(c.z);
    return c;
}

}  // namespace segmentMassModel
