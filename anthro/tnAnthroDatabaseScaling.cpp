#include <cmath>
#include <cstdio>
#include <string>

#include "tnAnthroBodyShape.h"
#include "tnAnthroQuery.h"
#include "tnAnthroScaleImp.h"
#include "tnFigure.h"
#include "tnValue.h"

namespace anthroDatabase {

constexpr double kPi = 3.1415926535;

enum ModulePart { HEAD, NECK, TORSO, BICEP, FOREARM, HAND, PELVIS, THIGH, CALF, FOOT };

// The built-in regressions of one sex: used for every body dimension the database's module does
// not answer. Lengths in cm from the stature S (cm) and weight W (kg).
struct SexCoefficients {
    double upperArmCirc[3], forearmCirc[3], calfCirc[3], thighCirc[3];  // a W + b S + c
    double headBreadth[2];            // per cm of eye-to-top, base
    double headLength[2];             // per cm of S, base
    double eyeToTop[2];               // per cm of S, base
    double neckBreadthPerN, neckDepthPerN;
    double neckLength[2];             // per cm of S, base (less the head base to tragion)
    double neckCirc[6];               // W, torso depth, shoulder breadth, head breadth, head length, base
    double shoulderBreadth[2];        // per cm of S, base
    double torsoDepth[3];             // a W + b S + c
    double torsoLengthPerL;
    double upperArmBreadthPerU, upperArmDepthPerU;
    double upperArmLength[2];
    double forearmBreadthPerF, forearmDepthPerF;
    double forearmLength[2];
    double handBreadth[2], handThickness[2], handLength[2];
    double hipBreadth[3];             // waist breadth, W, base
    double pelvisDepth[3];            // a W + b S + c
    double pelvisHeightPerL;
    double thighBreadth[3];           // (a W + b S + c) / 2
    double thighDepthPerT;
    double thighLength[2];
    double calfBreadthPerK, calfDepthPerK;
    double calfLength[2];
    double footBreadth[2], footLength[2], ankleHeight[2];
};

const SexCoefficients kSexes[2] = {
    // male
    {{0.227, -0.119, 36.8343}, {0.141, -0.04, 26.3221}, {0.206, -0.062, 32.4654}, {0.467, -0.212, 60.2377},
     {0.142217831, 13.4332516}, {0.036558678, 13.29170917}, {0.022366752, 8.268149589},
     68.92 / 233.4, 76.27 / 233.4, {0.0547974455, 2.124055702},
     {0.108, 0.029, 0.138, 0.407, 0.065, 18.719},
     {0.130903011, 16.71250894}, {0.242, -0.138, 29.1712}, 0.829310561,
     74.8 / 270.94, 93.05 / 270.94, {0.205687108, -2.034149958},
     1 / kPi, 1 / kPi, {0.166443307, -0.1972442531},
     {0.029008341, 3.949421201}, {0.03030303, -2.017515152}, {0.095185167, 2.664879105},
     {0.315, 0.084, 17.8688}, {0.186, -0.086, 25.306}, 0.170689439,
     {0.152, 0, 22.3315}, 168.4 / 529.87, {0.275122468, -5.633161643},
     1 / kPi, 1 / kPi, {0.304838665, -10.07651562},
     {0.037517583, 3.474978509}, {0.137290907, 2.862506736}, {0.0373938, 0.1411318631}},
    // female
    {{0.27, -0.132, 32.8979}, {0.152, -0.035, 21.6944}, {0.231, -0.056, 29.967}, {0.558, -0.203, 56.4472},
     {0.139147854, 12.86841017}, {0.035718652, 12.90238451}, {0.023443118, 7.504835648},
     71.57 / 255.34, 88.71 / 255.34, {0.058464404, 2.677220472},
     {0.098, 0.064, 0.152, 0.254, 0.208, 13.895},
     {0.138326491, 13.72237983}, {0.293, -0.146, 27.7584}, 0.811034035,
     74.8 / 270.94, 93.05 / 270.94, {0.2034419, -1.960668657},
     1 / kPi, 1 / kPi, {0.164537405, -0.5607179113},
     {0.027364739, 3.482705558}, {0.026845235, -1.563245451}, {0.096714048, 2.287333296},
     {0.25, 0.147, 17.9407}, {0.247, -0.109, 25.1028}, 0.188965965,
     {0.217, -0.019, 23.9837}, 150.91 / 506.36, {0.270832588, -4.075812653},
     119.82 / 378.01, 115.91 / 378.01, {0.296841378, -8.32176504},
     {0.031217757, 3.880086599}, {0.129297844, 2.862506736}, {0.033246882, 0.6443940933}},
};

double linear(const double (&c)[2], double x) { return c[0] * x + c[1]; }
double linearWS(const double (&c)[3], double W, double S) { return c[0] * W + c[1] * S + c[2]; }

// One scaling of a segmented human to a stature and weight, part by part from the head down, in
// the scaling pose. Every dimension the database's module does not answer comes from the
// regressions of the human's sex.
class tnAnthroDatabaseScaler {
public:
    tnAnthroDatabaseScaler(tnAnthroScaleImp& scaler, const tnAnthroAnswers& answers, double S, double W)
        : m_scaler(scaler), m_answers(answers), m_S(S), m_W(W),
          m_c(kSexes[scaler.getHumanType() == tnAnthroScale::HUMAN_MALE ? 0 : 1])
    {
    }

    void run()
    {
        const double S = m_S, W = m_W;
        const double U = linearWS(m_c.upperArmCirc, W, S), F = linearWS(m_c.forearmCirc, W, S);
        const double K = linearWS(m_c.calfCirc, W, S), T = linearWS(m_c.thighCirc, W, S);
        const double L = 0.296809907 * S;
        using P = tnAnthroScale;
        using Link = tnAnthroScaleImp;

        // Head: length, then height (or eye to top), then breadth from the new eye-to-top.
        drive(Link::LINK_HEAD_LENGTH, answerOr(HEAD, 1, linear(m_c.headLength, S)));
        if (answered(HEAD, 2))
            drive(Link::LINK_HEAD_HEIGHT, answer(HEAD, 2));
        else
            drive(Link::LINK_EYE_TO_HEAD_TOP, linear(m_c.eyeToTop, S));
        drive(Link::LINK_HEAD_BREADTH,
              answerOr(HEAD, 0, linear(m_c.headBreadth, link(Link::LINK_EYE_TO_HEAD_TOP))));

        // Neck: length, then depth and breadth from the neck circumference.
        drive(Link::LINK_NECK_LENGTH,
              answerOr(NECK, 2, linear(m_c.neckLength, S) - link(Link::LINK_HEAD_BASE_TO_TRAGION)));
        const double neckDepth = straight("neck.back", "neck.front");
        const double neckBreadth = 2 * along("neck.proximal", "neck.base_rt", 0);
        const double* n = m_c.neckCirc;
        // The torso answers enter as the module gave them, -1 included: its regressions run later.
        const double N = n[0] * W + n[1] * answer(TORSO, 1) + n[2] * answer(TORSO, 0) +
                         n[3] * link(Link::LINK_HEAD_BREADTH) + n[4] * link(Link::LINK_HEAD_LENGTH) + n[5];
        const double neckD = answerOr(NECK, 1, m_c.neckDepthPerN * N);
        const double neckB = answerOr(NECK, 0, m_c.neckBreadthPerN * N);
        scalePart(P::PART_NECK, neckD / neckDepth, neckB / neckBreadth, 1);

        // Torso.
        const double torsoDepth = along("l5.back", "l5.front", 2);
        const double torsoBreadth = along("left_clavicle.acromion", "right_clavicle.acromion", 0);
        const double torsoLength = along("l5.proximal", "t1.distal", 1);
        const double t1 = answerOr(TORSO, 1, linearWS(m_c.torsoDepth, W, S));
        const double t0 = answerOr(TORSO, 0, linear(m_c.shoulderBreadth, S));
        const double t2 = answerOr(TORSO, 2, m_c.torsoLengthPerL * L);
        scalePart(P::PART_TORSO, t0 / torsoBreadth, t2 / torsoLength, t1 / torsoDepth);

        // Arms and hand.
        drive(Link::LINK_ACROMION_ELBOW_LENGTH, answerOr(BICEP, 2, linear(m_c.upperArmLength, S)));
        limbGirth(P::PART_UPPER_ARM, "right_upper_arm.back", "right_upper_arm.front", "right_upper_arm.left",
                  "right_upper_arm.right", answerOr(BICEP, 1, m_c.upperArmDepthPerU * U),
                  answerOr(BICEP, 0, m_c.upperArmBreadthPerU * U));
        drive(Link::LINK_LOWER_ARM_LENGTH, answerOr(FOREARM, 2, linear(m_c.forearmLength, S)));
        limbGirth(P::PART_LOWER_ARM, "right_lower_arm.back", "right_lower_arm.front", "right_lower_arm.left",
                  "right_lower_arm.right", answerOr(FOREARM, 1, m_c.forearmDepthPerF * F),
                  answerOr(FOREARM, 0, m_c.forearmBreadthPerF * F));
        drive(Link::LINK_HAND_LENGTH, answerOr(HAND, 2, linear(m_c.handLength, S)));
        // The hand hangs palm inwards: its breadth runs front to back, its thickness across.
        const double handBreadth = along("right_palm.left", "right_palm.right", 2);
        const double handThickness = along("right_palm.back", "right_palm.front", 0);
        scalePart(P::PART_HAND, answerOr(HAND, 0, linear(m_c.handBreadth, S)) / handBreadth, 1,
                  answerOr(HAND, 1, linear(m_c.handThickness, S)) / handThickness);

        // Pelvis: the waist breadth is read before anything below it changes.
        const double waist = link(Link::LINK_WAIST_BREADTH);
        const double pelvisDepth = along("lower_torso.butt", "lower_torso.front", 2);
        const double pelvisBreadth = along("lower_torso.left_side", "lower_torso.right_side", 0);
        const double pelvisHeight = along("lower_torso.h_point", "lower_torso.distal", 1);
        const double p1 = answerOr(PELVIS, 1, linearWS(m_c.pelvisDepth, W, S));
        const double* hip = m_c.hipBreadth;
        const double p0 = answerOr(PELVIS, 0, hip[0] * waist + hip[1] * W + hip[2]);
        const double p2 = answerOr(PELVIS, 2, m_c.pelvisHeightPerL * L);
        scalePart(P::PART_PELVIS, p1 / pelvisDepth, p0 / pelvisBreadth, p2 / pelvisHeight);

        // Legs.
        drive(Link::LINK_UPPER_LEG_LENGTH, answerOr(THIGH, 2, linear(m_c.thighLength, S)));
        limbGirth(P::PART_UPPER_LEG, "right_upper_leg.back", "right_upper_leg.front", "right_upper_leg.left",
                  "right_upper_leg.right", answerOr(THIGH, 1, m_c.thighDepthPerT * T),
                  answerOr(THIGH, 0, linearWS(m_c.thighBreadth, W, S) / 2));
        drive(Link::LINK_LOWER_LEG_LENGTH, answerOr(CALF, 2, linear(m_c.calfLength, S)));
        limbGirth(P::PART_LOWER_LEG, "right_lower_leg.back", "right_lower_leg.knee", "right_lower_leg.left",
                  "right_lower_leg.right", answerOr(CALF, 1, m_c.calfDepthPerK * K),
                  answerOr(CALF, 0, m_c.calfBreadthPerK * K));

        // Foot, then the stature.
        drive(Link::LINK_FOOT_LENGTH, answerOr(FOOT, 1, linear(m_c.footLength, S)));
        drive(Link::LINK_ANKLE_HEIGHT, answerOr(FOOT, 2, linear(m_c.ankleHeight, S)));
        drive(Link::LINK_FOOT_BREADTH, answerOr(FOOT, 0, linear(m_c.footBreadth, S)));
        stretchToStature();
    }

private:
    bool answered(int part, int i) const { return m_answers.instance && m_answers.dimensions[part][i] != -1; }
    double answer(int part, int i) const { return m_answers.instance ? m_answers.dimensions[part][i] : -1; }
    double answerOr(int part, int i, double regression) const
    {
        return answered(part, i) ? answer(part, i) : regression;
    }
    double link(tnAnthroScaleImp::LINK l) { return m_scaler.getLinkMeasurement(l); }
    void drive(tnAnthroScaleImp::LINK l, double target)
    {
        m_scaler.scaleAnthroLink(l, static_cast<float>(link(l)), static_cast<float>(target));
    }
    double along(const char* a, const char* b, int axis) { return m_scaler.humanSiteDistance(a, b, axis); }
    double straight(const char* a, const char* b) { return m_scaler.humanSiteDistance(a, b); }
    // A missing site (-1) or a target of 0 makes a factor that is not positive; the part then
    // keeps its size.
    void scalePart(tnAnthroScale::BODY_PART part, double x, double y, double z)
    {
        m_scaler.bodyPartScale(part, gVector(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
    }
    void limbGirth(tnAnthroScale::BODY_PART part, const char* back, const char* front, const char* left,
                   const char* right, double depth, double breadth)
    {
        const double currentDepth = along(back, front, 2);
        const double currentBreadth = along(left, right, 0);
        scalePart(part, depth / currentDepth, breadth / currentBreadth, 1);
    }
    void stretchToStature()
    {
        using P = tnAnthroScale;
        m_scaler.converge(static_cast<float>(m_S), [&] { return m_scaler.getLinkMeasurement(tnAnthroScaleImp::LINK_STATURE); },
                          [&](float r) {
                              if (m_scaler.bodyPartScale(P::PART_TORSO, gVector(1, r, 1)) != P::ANTHRO_OK)
                                  return false;
                              // The foot's y is its breadth, which adds nothing to the stature and
                              // was just driven to its target: the foot stretches by its height.
                              for (P::BODY_PART part : {P::PART_FOOT, P::PART_PELVIS, P::PART_UPPER_LEG,
                                                        P::PART_LOWER_LEG, P::PART_HEAD, P::PART_NECK})
                                  m_scaler.bodyPartScale(part, gVector(1, 1, r));
                              return true;
                          });
    }

    tnAnthroScaleImp& m_scaler;
    const tnAnthroAnswers& m_answers;
    const double m_S, m_W;
    const SexCoefficients& m_c;
};

}  // namespace anthroDatabase

bool tnAnthroScaleImp::CUSTOMscaling(float stature, float weight)
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure)
        return false;
    // -1 stays -1 in any unit: the database is asked for it.
    double S = stature == -1 ? -1.0 : stature * distanceFactor(m_distUnits);
    double W = weight == -1 ? -1.0 : weight * weightFactor(m_weightUnits);
    // Values beyond kLargest reach neither the module nor the body.
    if (!withinLargest(S) || !withinLargest(W))
        return false;
    tnAnthroAnswers answers;
    askAnthroDatabase(m_databaseName.c_str(), figure->getName(), static_cast<float>(S), static_cast<float>(W),
                      answers);
    if (W == -1) {
        if (!answers.instance)
            return false;
        W = answers.weight;
    }
    if (S == -1) {
        if (!answers.instance)
            return false;
        S = answers.stature;
    }
    if (!(S > 1) || !(W > 1) || !withinLargest(S) || !withinLargest(W))
        return false;
    // Success is the stature asked for, and a body without the stature's sites has none to reach.
    if (getLinkMeasurement(LINK_STATURE) == -1)
        return false;

    {
        ScalingFrame frame(*this);
        tnAnthroBodyShape shape(figure);
        anthroDatabase::tnAnthroDatabaseScaler(*this, answers, S, W).run();
        if (!(std::fabs(static_cast<float>(S) - getLinkMeasurement(LINK_STATURE)) <= kTolerance)) {
            shape.restore();
            return false;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%f", W);
    figure->setProperty("weight", tnValue(text));
    computeAndUpdateSegmentsMass();
    return true;
}

bool tnAnthroScaleImp::ANSURscaling(float stature, float weight) { return CUSTOMscaling(stature, weight); }

bool tnAnthroScaleImp::NHANESscaling(float stature, float weight) { return CUSTOMscaling(stature, weight); }
