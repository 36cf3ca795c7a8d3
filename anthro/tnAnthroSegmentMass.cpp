#include <cmath>
#include <initializer_list>
#include <string>

#include "anthro/tnAnthroMassRecords.h"
#include "tnAnthroScaleImp.h"
#include "tnFigure.h"
#include "tnPsurf.h"
#include "tnSegPhys.h"
#include "tnSegment.h"
#include "tnSegmentImp.h"
#include "tnSite.h"

namespace {
namespace segmentMass {

// Coefficients by sex: [0] female, [1] male.
int sexIndex(tnAnthroScale::HUMAN_TYPE type) { return type == tnAnthroScale::HUMAN_FEMALE ? 0 : 1; }

// Regressed girths: a x first + b x second + c.
struct Girth {
    float a, b, c;
};
const Girth kHeadGirth[2] = {{1.763f, 1.174f, 4.651f}, {1.667f, 1.278f, 4.521f}};
const Girth kChestGirth[2] = {{1.843f, 1.33f, 9.386f}, {1.605f, 1.419f, 14.471f}};
const Girth kWaistGirth[2] = {{2.017f, 1.029f, -2.113f}, {2.001f, 1.108f, -2.122f}};
const Girth kHipGirth[2] = {{1.827f, 1.123f, 8.575f}, {1.736f, 1.454f, 2.858f}};
const Girth kWristGirth[2] = {{0.801f, 0.218f, 3.223f}, {0.946f, 0.183f, 3.316f}};
const Girth kAnkleGirth[2] = {{0.37f, 0.367f, 4.218f}, {0.538f, 0.348f, 3.593f}};

float girth(const Girth& g, float first, float second) { return g.a * first + g.b * second + g.c; }

// How the regions are shared among their segments; each total is the sum of its ratios (the
// clavicle counted twice).
struct Shares {
    float neck;
    float trunkRest;
    float upperTrunk[15];  // t1 .. t12, l1, l2, each clavicle
    float upperTrunkTotal;
    float lowerTrunk[3];  // l4, l5, lower_torso
    float lowerTrunkTotal;
    float foot[2];  // foot, toes
    float footTotal;
    float hand[16];  // palm, thumb0 .. thumb2, finger00 .. finger32
    float handTotal;
};
const Shares kShares[2] = {
    {2.0f / 48.3f, 46.3f / 48.3f,
     {0.224f, 0.453f, 0.518f, 0.683f, 0.765f, 0.771f, 0.848f, 1.242f, 1.419f, 1.401f, 1.372f, 1.702f, 1.666f,
      1.857f, 1.378f},
     17.677f, {1.964f, 2.072f, 8.66f}, 12.696f, {0.768f, 0.135f}, 0.903f,
     {0.167f, 0.058f, 0.019f, 0.012f, 0.019f, 0.008f, 0.004f, 0.023f, 0.012f, 0.008f, 0.019f, 0.012f, 0.004f,
      0.012f, 0.008f, 0.004f},
     0.389f},
    {2.5f / 48.3f, 45.8f / 48.3f,
     {0.272f, 0.55f, 0.629f, 0.829f, 0.929f, 0.936f, 1.029f, 1.508f, 1.722f, 1.701f, 1.665f, 2.065f, 2.022f,
      2.254f, 1.672f},
     21.455f, {2.384f, 2.515f, 10.512f}, 15.411f, {0.932f, 0.164f}, 1.096f,
     {0.203f, 0.071f, 0.024f, 0.014f, 0.024f, 0.009f, 0.005f, 0.028f, 0.014f, 0.009f, 0.024f, 0.014f, 0.005f,
      0.014f, 0.009f, 0.005f},
     0.472f},
};

// The volume of each ear in the head split, a fixed share.
constexpr float kEarVolume = 5.0e-6f;

// part / whole; a whole of 0 (a degenerate body) gives no share rather than a NaN mass.
float share(float part, float whole) { return whole == 0.0f ? 0.0f : part / whole; }

// The segments each entry of the masses goes to.
struct Names {
    const char* first;
    const char* second;
};
const Names kSegWeightNames[humanSegWeights::COUNT] = {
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

// The site "segment.site" of the figure; null when it has none.
tnSite* findHumanSite(tnFigure* figure, const char* name)
{
    if (!figure || !figure->getName())
        return nullptr;
    return figure->findSite((std::string(figure->getName()) + "." + name).c_str());
}

bool hasSites(tnFigure* figure, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!findHumanSite(figure, name))
            return false;
    return true;
}

// A site's position in its segment's frame; (0, 0, 0) when the figure has no such site.
gVector position(tnFigure* figure, const char* name)
{
    gVector p;
    if (tnSite* site = findHumanSite(figure, name))
        site->getPosition(p);
    return p;
}

// The segment's surface with its dimension block up to date; null without one.
tnPsurf* measuredSurface(tnFigure* figure, const char* segmentName)
{
    auto* segment = dynamic_cast<tnSegmentImp*>(figure ? figure->findSegment(segmentName) : nullptr);
    tnPsurf* surface = segment ? segment->getPsurf() : nullptr;
    if (surface)
        surface->updateAllFields();
    return surface;
}

// The same centre on the right and left segment of the pair (or the one segment), where it has a
// physics record.
void setCentre(tnFigure* figure, const Names& names, float x, float z)
{
    const float centre[3] = {x, 0.0f, z};
    for (const char* name : {names.first, names.second}) {
        tnSegment* segment = name ? figure->findSegment(name) : nullptr;
        if (tnSegPhys* phys = segment ? segment->getPhysical() : nullptr)
            phys->setCenterOfMass(centre);
    }
}

}  // namespace segmentMass
}  // namespace

float tnAnthroScaleImp::ellipticalCircumference(float a, float b)
{
    return static_cast<float>(6.283185307 * std::sqrt((double(a) * a + double(b) * b) / 2.0));
}

float tnAnthroScaleImp::humanLocalDistance(const char* siteA, const char* siteB, int axis)
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure || !figure->getName())
        return -1;
    const std::string prefix = std::string(figure->getName()) + ".";
    return site2SiteLocalAxisDistance((prefix + siteA).c_str(), (prefix + siteB).c_str(), axis);
}

void tnAnthroScaleImp::computeAndUpdateSegmentsMass()
{
    if (!m_human || !m_human->getFigure())
        return;
    ScalingFrame frame(*this);
    massVolMeasurements m;
    computeMeasurementsForMassVolume(&m);
    humanSegWeights w;
    computeSegmentsWeight(&w);
    assignSegmentsWeight(w);
    assignSegmentsCOM(m, w);
}

// Measured in the scaling frame, which also puts the support back before the location.
void tnAnthroScaleImp::computeMeasurementsForMassVolume(massVolMeasurements* out)
{
    using namespace segmentMass;
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!out || !figure)
        return;
    ScalingFrame frame(*this);
    auto global = [&](const char* a, const char* b, int axis) { return humanSiteDistance(a, b, axis); };
    auto local = [&](const char* a, const char* b, int axis) { return humanLocalDistance(a, b, axis); };
    auto ellipse = [&](const char* segment, const char* front, int depthAxis, int breadthAxis) {
        const std::string s = segment;
        const float depth = local((s + "." + front).c_str(), (s + ".back").c_str(), depthAxis);
        const float breadth = local((s + ".right").c_str(), (s + ".left").c_str(), breadthAxis);
        return ellipticalCircumference(depth / 2, breadth / 2);
    };
    massVolMeasurements& m = *out;
    m.stature = global("bottom_head.top", "right_foot.normal", 1);
    m.headTopToPelvis = global("bottom_head.top", "lower_torso.proximal", 1);
    m.shoulderElbowLength = global("right_clavicle.acromion", "right_lower_arm.elbow", 1);
    m.shoulderFingertipLength = global("right_clavicle.acromion", "right_finger12.tip", 1);
    m.chestDepth = global("t10.front", "t10.back", 2);
    m.neckToHipLength =
        global("neck.distal", "neck.proximal", 1) / 2 + global("neck.proximal", "lower_torso.h_point", 1);
    m.upperTrunkLength = global("t1.distal", "l2.proximal", 1);
    m.l3Length = global("l3.distal", "l3.proximal", 1);
    // A missing chest segment or surface measures nothing, as a missing site does.
    m.chestBreadth = -1;
    if (tnPsurf* chest = measuredSurface(figure, "t10")) {
        gVector span;
        chest->getSpan(&span);
        m.chestBreadth = span[0];
    }
    m.wristBreadth = 5.28f * local("right_lower_arm.right", "right_lower_arm.left", 1) / 9.51f;
    m.upperArmGirth = ellipse("right_upper_arm", "front", 0, 1);
    m.forearmGirth = ellipse("right_lower_arm", "front", 0, 1);
    m.thighGirth = ellipse("right_upper_leg", "front", 0, 1);
    m.calfGirth = ellipse("right_lower_leg", "knee", 0, 1);
    m.footLength = local("right_foot.heel", "right_toes.toetip", 0);
    m.palmBreadth = local("right_palm.right", "right_palm.left", 0);
    m.headLength = local("bottom_head.front", "bottom_head.back", 0);
    m.eyeballRadius = global("right_eyeball.base", "right_eyeball.sight", -1);
    m.lowerLegLength = global("right_lower_leg.distal", "right_lower_leg.proximal", 1);

    const int sex = sexIndex(getHumanType());
    const float headBreadth = local("bottom_head.right", "bottom_head.left", 1);
    const float waistBreadth = local("l5.right", "l5.left", 0);
    const float waistDepth = local("l5.front", "l5.back", 2);
    const float hipBreadth = local("lower_torso.left_side", "lower_torso.right_side", 1);
    const float hipDepth = local("lower_torso.front", "lower_torso.butt", 0);
    const float footBreadth = local("right_foot.right", "right_foot.left", 0);
    m.headGirth = girth(kHeadGirth[sex], m.headLength, headBreadth);
    m.chestGirth = girth(kChestGirth[sex], m.chestDepth, m.chestBreadth);
    m.waistGirth = girth(kWaistGirth[sex], waistBreadth, waistDepth);
    m.hipGirth = girth(kHipGirth[sex], hipBreadth, hipDepth);
    m.wristGirth = girth(kWristGirth[sex], m.palmBreadth, m.forearmGirth);
    m.ankleGirth = girth(kAnkleGirth[sex], m.calfGirth, footBreadth);
}

void tnAnthroScaleImp::computeSegmentsWeight(humanSegWeights* out)
{
    using namespace segmentMass;
    using E = humanSegWeights;
    if (!out)
        return;
    massVolMeasurements m;
    computeMeasurementsForMassVolume(&m);
    // A weight that is not positive (none, or unreadable) gives every segment mass 0.
    const float weight = getWeight(tnScene::kg);
    const float W = weight > 0 ? weight : 0.0f;
    const float S = getMeasurement(MEAS_SHOULDER_ELBOW_LENGTH, tnScene::cm);

    float H = 0.104f * m.headGirth + 0.015f * W - 2.189f;
    float T = 0.349f * W + 0.423f * m.neckToHipLength + 0.229f * m.chestGirth - 35.46f;
    float A = 0.007f * W + 0.092f * m.upperArmGirth + 0.05f * S - 3.101f;
    float F = 0.081f * m.wristGirth + 0.052f * m.forearmGirth - 1.65f;
    float N = 0.029f * m.wristGirth + 0.075f * m.wristBreadth + 0.031f * m.palmBreadth - 0.746f;
    float G = 0.074f * W + 0.138f * m.thighGirth - 4.641f;
    float L = 0.141f * m.calfGirth + 0.042f * m.lowerLegLength - 3.421f;
    float P = 0.003f * W + 0.048f * m.ankleGirth + 0.027f * m.footLength - 0.869f;
    const float k = share(W, H + T + 2 * (A + F + N + G + L + P));
    for (float* region : {&H, &T, &A, &F, &N, &G, &L, &P})
        *region *= k;

    const Shares& s = kShares[sexIndex(getHumanType())];
    float* kg = out->kg;
    kg[E::NECK] = T * s.neck;
    const float rest = T * s.trunkRest;
    const float W2 = 2.2f * W;
    const float Vu = 75.01f * W2 + 236.12f * m.chestGirth + 316.66f * m.upperTrunkLength - 23943.81f;
    const float Vm = 290.54f * m.l3Length + 70.58f * m.waistGirth - 7.97f * W2 - 3803.99f;
    const float Vl = 362.75f * m.hipGirth - 23179.36f;
    const float V = Vu + Vm + Vl;
    const float upper = rest * share(Vu, V);
    const float lower = rest * share(Vl, V);
    kg[E::L3] = rest * share(Vm, V);
    for (int i = 0; i < 15; ++i)
        kg[E::UPPER_TRUNK_FIRST + i] = upper * s.upperTrunk[i] / s.upperTrunkTotal;
    for (int i = 0; i < 3; ++i)
        kg[E::LOWER_TRUNK_FIRST + i] = lower * s.lowerTrunk[i] / s.lowerTrunkTotal;
    kg[E::FOOT] = P * s.foot[0] / s.footTotal;
    kg[E::TOES] = P * s.foot[1] / s.footTotal;
    for (int i = 0; i < 16; ++i)
        kg[E::HAND_FIRST + i] = N * s.hand[i] / s.handTotal;

    const float Vh = 216.18f * m.headGirth - 121.84f * m.headLength - 5593.6f;
    const float Ve = 12.566370614f * m.eyeballRadius * m.eyeballRadius * m.eyeballRadius / 3;
    kg[E::HEAD] = H * share(Vh - 2 * Ve - 2 * kEarVolume, Vh);
    kg[E::EYEBALL] = H * share(Ve, Vh);
    kg[E::EAR] = H * share(kEarVolume, Vh);
    kg[E::UPPER_ARM] = A;
    kg[E::FOREARM] = F;
    kg[E::THIGH] = G;
    kg[E::LOWER_LEG] = L;
    for (int i = E::ZERO_FIRST; i < E::COUNT; ++i)
        kg[i] = 0;
}

void tnAnthroScaleImp::assignSegmentsWeight(humanSegWeights w)
{
    using namespace segmentMass;
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure)
        return;
    for (int i = 0; i < humanSegWeights::COUNT; ++i)
        for (const char* name : {kSegWeightNames[i].first, kSegWeightNames[i].second})
            if (tnSegment* segment = name ? figure->findSegment(name) : nullptr)
                segment->setMass(w.kg[i] * 1000);
}

// A centre whose regression reads a missing site keeps the value it had.
void tnAnthroScaleImp::assignSegmentsCOM(massVolMeasurements m, humanSegWeights w)
{
    using namespace segmentMass;
    using E = humanSegWeights;
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure)
        return;
    auto local = [&](const char* a, const char* b, int axis) { return humanLocalDistance(a, b, axis); };
    auto P = [&](const char* name) { return position(figure, name); };
    const float K = 0.939456709367f * local("right_lower_leg.right", "right_lower_leg.left", 1);

    setCentre(figure, kSegWeightNames[E::EYEBALL], 0, 0);

    if (hasSites(figure, {"right_lower_leg.back", "right_lower_leg.knee", "right_lower_leg.right",
                          "right_lower_leg.left", "right_lower_leg.proximal", "right_lower_leg.distal",
                          "right_foot.normal"})) {
        const float D = local("right_lower_leg.knee", "right_lower_leg.back", 0);
        const float length = local("right_lower_leg.proximal", "right_lower_leg.distal", 2);
        const float knee = humanSiteDistance("right_lower_leg.proximal", "right_foot.normal", 1);
        setCentre(figure, kSegWeightNames[E::LOWER_LEG],
                  P("right_lower_leg.back")[0] + 0.503f * D + 0.101f * length - 4.688f,
                  P("right_lower_leg.proximal")[2] + 0.309f * knee - 0.558f * K + 5.786f);
    }
    if (hasSites(figure, {"right_upper_leg.back", "right_upper_leg.front", "right_upper_leg.proximal",
                          "lower_torso.h_point", "right_foot.normal", "right_lower_leg.right",
                          "right_lower_leg.left"})) {
        const float D = local("right_upper_leg.front", "right_upper_leg.back", 0);
        const float hip = humanSiteDistance("lower_torso.h_point", "right_foot.normal", 1);
        setCentre(figure, kSegWeightNames[E::THIGH], P("right_upper_leg.back")[0] + 0.595f * D - 0.956f,
                  P("right_upper_leg.proximal")[2] + 0.214f * hip + 0.902f * K - 11.66f);
    }
    if (hasSites(figure, {"right_upper_arm.back", "right_upper_arm.front", "right_upper_arm.right",
                          "right_upper_arm.left", "right_upper_arm.proximal", "right_upper_arm.distal",
                          "right_upper_arm.acromion", "right_lower_arm.right", "right_lower_arm.left"})) {
        const float D = local("right_upper_arm.front", "right_upper_arm.back", 0);
        const float length = local("right_upper_arm.proximal", "right_upper_arm.distal", 2);
        const float forearmBreadth = local("right_lower_arm.right", "right_lower_arm.left", 1);
        setCentre(figure, kSegWeightNames[E::UPPER_ARM], P("right_upper_arm.back")[0] + 0.595f * D - 0.956f,
                  P("right_upper_arm.acromion")[2] + 0.329f * length - 0.25f * m.upperArmGirth +
                      2.827f * forearmBreadth - 6.168f);
    }
    if (hasSites(figure, {"right_lower_arm.back", "right_lower_arm.front", "right_lower_arm.right",
                          "right_lower_arm.left", "right_lower_arm.proximal", "right_lower_arm.distal"})) {
        const float D = local("right_lower_arm.front", "right_lower_arm.back", 0);
        const float length = local("right_lower_arm.proximal", "right_lower_arm.distal", 2);
        setCentre(figure, kSegWeightNames[E::FOREARM], P("right_lower_arm.back")[0] + 0.79f * D - 2.295f,
                  P("right_lower_arm.proximal")[2] + 0.44f * length + 0.761f * m.wristBreadth - 5.645f);
    }
    assignHeadCOM(m, w);
}

// Without a head mass the head's centre has no weighting and keeps its value.
void tnAnthroScaleImp::assignHeadCOM(const massVolMeasurements& m, const humanSegWeights& w)
{
    using namespace segmentMass;
    using E = humanSegWeights;
    tnFigure* figure = m_human->getFigure();
    tnSegment* head = figure->findSegment("bottom_head");
    const float Mh = w.kg[E::HEAD], Me = w.kg[E::EYEBALL], Mr = w.kg[E::EAR];
    if (!head || !head->getPhysical() || Mh == 0 ||
        !hasSites(figure, {"bottom_head.back", "bottom_head.front", "bottom_head.left", "bottom_head.right",
                           "right_eyeball.sight"}))
        return;
    const gVector top = position(figure, "bottom_head.top");
    float lowest = 0;
    if (tnPsurf* surface = measuredSurface(figure, "bottom_head")) {
        gVector min;
        surface->getLocalMin(&min);
        lowest = min[2];
    }
    const float depth = top[2] - lowest;
    const char* tragion =
        findHumanSite(figure, "bottom_head.tragion_right") ? "bottom_head.tragion_right" : "bottom_head.right";
    gVector Q;
    head->getCenterOfMass(Q);
    const float breadth = humanLocalDistance("bottom_head.left", "bottom_head.right", 1);
    const float x = position(figure, "bottom_head.back")[0] + 0.238f * m.headGirth - 0.57f * breadth + 3.376f;
    const float z = top[2] - (Mh * (0.246f * m.headGirth + 0.159f * depth - 6.711f) -
                              2 * Me * position(figure, "right_eyeball.sight")[0] -
                              2 * Mr * (position(figure, tragion)[0] + Q[0])) /
                                 Mh;
    setCentre(figure, kSegWeightNames[E::HEAD], x, z);
}
