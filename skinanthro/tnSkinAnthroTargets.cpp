// Target body dimensions for a stature (cm) and weight (kg): the measured body scaled by head,
// length and girth factors, then per-sex regressions, the database's own equations over both, and
// the legs stretched so that the vertical chain adds up to the stature. Also the script-free ANSUR
// equations and the tabulated percentiles.
#include <cmath>
#include <string>

#include "tnAnthroPercentiles.h"
#include "tnAnthroQuery.h"
#include "tnFigure.h"
#include "tnMessages.h"
#include "tnSkinAnthroRatio.h"
#include "tnSmoothSkinAnthroImp.h"

namespace {
namespace targets {

constexpr int kScriptNames = 50;
constexpr int kRegressedHeight = 48;
constexpr int kRegressedWeight = 49;

using D = anthroDimensions;

// A quotient whose divisor is 0 or that is not finite changes nothing.
float ratio(float numerator, float divisor)
{
    if (divisor == 0)
        return 1;
    const float r = numerator / divisor;
    return std::isfinite(r) ? r : 1;
}


// A measured dimension times a factor; one the rig lacks stays without a value.
float scaled(float current, float factor) { return current == -1 ? -1 : current * factor; }

// The lengths of the first step, scaled by what the stature leaves below the neck.
constexpr float D::* kLengths[] = {&D::FOOT_H,    &D::CALF_L, &D::THIGH_L,      &D::BICEP_L,
                                   &D::FOREARM_L, &D::HAND_L, &D::FULL_TORSO_L, &D::TORSO_L,
                                   &D::PELVIS_H,  &D::FOOT_B, &D::FOOT_L};

// The breadths and depths of arms, chest, waist, buttocks and legs.
bool bodyGirth(int i) { return (i >= 6 && i <= 11) || (i >= 17 && i <= 22) || (i >= 26 && i <= 40); }

// The fields 0-45 taken from the script where it answers.
void scriptOverride(const tnAnthroNamedAnswers& script, D* out)
{
    for (int i = 0; i < 46; ++i)
        if (script.values[i] != -1)
            (*out)[i] = script.values[i];
}

std::string figureNameOf(tnHuman* human)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    return figure && figure->getName() ? figure->getName() : "";
}

// A stature or weight that is not a number is no value either.
float givenValue(float value, const char* what)
{
    if (std::isfinite(value))
        return value;
    error("anthro: the target %s %f is not a number; the database is asked for it\n", what, value);
    return -1;
}

// The per-sex regressions of the second step.
struct Regression {
    double neckWeight, neckStature, neckConstant;
    double neckDepth, neckBreadth, neckDivisor;
    double headDepth[2];
    double torsoShare;
    double bicep[2], forearm[2], handL[2], handB[2], handD[2];
    double thigh[2], calf[2], footB[2], footL[2], footH[2];
};

const Regression kMale = {0.147, -0.041, 33.6648, 95.17, 72.21, 260.49,
                          {0.036558678, 13.29170917}, 0.829310561,
                          {0.205687108, -2.034149958}, {0.166443307, -0.1972442531},
                          {0.095185167, 2.664879105}, {0.029008341, 3.949421201},
                          {0.03030303, -2.017515152}, {0.275122468, -5.633161643},
                          {0.304838665, -10.07651562}, {0.037517583, 3.474978509},
                          {0.137290907, 2.862506736}, {0.0373938, 0.1411318631}};
const Regression kFemale = {0.138, -0.02, 26.2746, 88.71, 71.57, 255.34,
                            {0.035718652, 12.90238451}, 0.811034035,
                            {0.2034419, -1.960668657}, {0.164537405, -0.5607179113},
                            {0.096714048, 2.287333296}, {0.027364739, 3.482705558},
                            {0.026845235, -1.563245451}, {0.270832588, -4.075812653},
                            {0.296841378, -8.32176504}, {0.031217757, 3.880086599},
                            {0.129297844, 2.862506736}, {0.033246882, 0.6443940933}};

float line(const double (&c)[2], float S) { return static_cast<float>(c[0] * S + c[1]); }

void regress(const Regression& r, float S, float W, D* out)
{
    const double n = r.neckWeight * W + r.neckStature * S + r.neckConstant;
    out->NECK_D = static_cast<float>(r.neckDepth * n / r.neckDivisor);
    out->NECK_B = static_cast<float>(r.neckBreadth * n / r.neckDivisor);
    out->HEAD_D = line(r.headDepth, S);
    out->FULL_TORSO_L = static_cast<float>(0.296809907 * S);
    out->TORSO_L = static_cast<float>(r.torsoShare * out->FULL_TORSO_L);
    out->PELVIS_H = out->FULL_TORSO_L - out->TORSO_L;
    out->BICEP_L = line(r.bicep, S);
    out->FOREARM_L = line(r.forearm, S);
    out->HAND_L = line(r.handL, S);
    out->HAND_B = line(r.handB, S);
    out->HAND_D = line(r.handD, S);
    out->THIGH_L = line(r.thigh, S);
    out->CALF_L = line(r.calf, S);
    out->FOOT_B = line(r.footB, S);
    out->FOOT_L = line(r.footL, S);
    out->FOOT_H = line(r.footH, S);
}

// Asks the database's equation object for every name of the table. A stature or weight of exactly
// -1 becomes the object's regressed one (which may be no answer either).
tnAnthroNamedAnswers askScript(const std::string& database, tnHuman* human, float& S, float& W)
{
    tnAnthroNamedAnswers script;
    askAnthroDimensions(database.c_str(), figureNameOf(human).c_str(), S, W, anthroDimensionNames, kScriptNames,
                        script);
    if (script.instance && S == -1)
        S = script.values[kRegressedHeight];
    if (script.instance && W == -1)
        W = script.values[kRegressedWeight];
    return script;
}

}  // namespace targets
}  // namespace

void tnSmoothSkinAnthroImp::_computeALPHA1dimensions_(float stature, float weight, anthroDimensions* out,
                                                      anthroDimensions current)
{
    using namespace targets;
    if (!out)
        return;
    float S = givenValue(stature, "stature");
    float W = givenValue(weight, "weight");
    const tnAnthroNamedAnswers script = askScript(anthroDatabase, human, S, W);
    out->HT = S;
    out->WT = W;

    // The head top above the neck's lower joint; without either site the whole stature counts.
    float h = 0;
    char top[] = "bottom_head.top";
    char neck[] = "neck.proximal";
    tnSite* topSite = _getHumanSite_(top);
    tnSite* neckSite = _getHumanSite_(neck);
    if (topSite && neckSite)
        h = _globalDistance_(topSite, neckSite, 1);
    else
        error("ERROR: smooth-skin scaling: no site %s\n", topSite ? neck : top);

    const float headHeight = 22.0f + 0.08064516f * (S - 160.0f);
    const float fHead = skinRatio::ratio(headHeight, current.HEAD_H);
    for (int i = 0; i <= 5; ++i)
        (*out)[i] = scaled(current[i], fHead);

    const float fLength = current.HT == -1 ? 1 : ratio(S - fHead * h, current.HT - h);
    for (float D::* field : kLengths)
        out->*field = scaled(current.*field, fLength);

    const float fGirth = 0.9375f + 0.004464286f * (W - 64.0f);
    for (int i = 0; i < 46; ++i)
        if (bodyGirth(i) || i == 14 || i == 15)  // with the hand's breadth and depth
            (*out)[i] = scaled(current[i], fGirth);

    scriptOverride(script, out);
}

void tnSmoothSkinAnthroImp::_computeBETAdimensions_(float stature, float weight, anthroDimensions* out,
                                                    anthroDimensions current, anthroDimensions alpha)
{
    using namespace targets;
    if (!out)
        return;
    float S = givenValue(stature, "stature");
    float W = givenValue(weight, "weight");
    const tnAnthroNamedAnswers script = askScript(anthroDatabase, human, S, W);
    if (s_anthroDebugOn_())
        s_writeScriptTrace_(script.text);

    D target = current;
    regress(humanType == HUMAN_MALE ? kMale : kFemale, S, W, &target);
    const float r = skinRatio::ratio(target.HEAD_D, current.HEAD_D);
    target.HEAD_TOP_H = scaled(current.HEAD_TOP_H, r);
    target.NECK_L = scaled(current.NECK_L, r);
    for (int i = 0; i < 46; ++i)
        if (i == 0 || i == 2 || bodyGirth(i))  // head breadth and height, and the girths
            target[i] = alpha[i];
    target.HT = S;
    target.WT = W;
    scriptOverride(script, &target);

    // The legs alone absorb what the vertical chain misses of the stature.
    const float chain = target.HEAD_TOP_H + target.NECK_L + target.TORSO_L + target.PELVIS_H + target.THIGH_L +
                        target.CALF_L + target.FOOT_H;
    const float legs = target.THIGH_L + target.CALF_L;
    const float g = ratio(legs + (S - chain), legs);
    target.THIGH_L *= g;
    target.CALF_L *= g;
    *out = target;
}

void tnSmoothSkinAnthroImp::_computeANSURdimensions_(float stature, float weight, anthroDimensions* out)
{
    using targets::ratio;
    if (!out)
        return;
    const float S = stature;
    const float W = weight;
    anthroDimensions& o = *out;
    auto f = [](double value) { return static_cast<float>(value); };
    // Body mass index; a stature of 0 gives the neutral 1.
    const float B = ratio(W, (S / 100.0f) * (S / 100.0f));

    o.HT = S;
    o.WT = W;
    o.HEAD_H = f(0.049 * S + 0.046 * B + 13.477);
    o.HEAD_D = f(0.0235 * o.HEAD_H + 0.013 * W + 0.013 * S + 10.907);
    o.HEAD_B = f(0.136 * o.HEAD_H + 0.049 * B + 10.781);
    const float q = f(0.1309 * S + 16.7125);
    const float n = f(0.393 * q + 1.119 * o.HEAD_B + 5.401);
    o.NECK_D = f(11.3661 * n / 38.1982);
    o.NECK_B = f(12.8605 * n / 38.1982);
    const float c1 = f(0.082 * S + 0.219 * B);
    const float c2 = f(0.086 * W + 0.313 * B + 9.596);
    o.CHEST_B = f(0.544 * B + 0.342 * c1 + 0.259 * q);
    o.CHEST_ANT_D = f(0.459 * c2);
    o.CHEST_PST_D = f(0.541 * c2);
    const float c3 = f(0.186 * W - 0.086 * S + 25.306);
    const float c4 = f(0.341 * B + 0.234 * c3 + 0.203 * c2 + 0.163 * c1);
    o.WAIST_PST_D = f(0.59 * c4);
    o.WAIST_ANT_D = f(0.41 * B);
    o.WAIST_B = f(0.411 * B + 0.361 * c2 + 0.589 * c1);
    o.FULL_TORSO_L = f(0.307 * S + 0.193 * B);
    o.TORSO_L = f(0.296809907 * S);
    o.PELVIS_H = f(0.170689439 * o.TORSO_L);
    o.BUTT_ANT_D = f(0.481 * c3);
    o.BUTT_PST_D = f(0.077 * W + 8.728);
    o.BUTT_B = f(0.102 * S + 0.4 * B + 0.304 * c1);
    const float t = f(0.467 * W - 0.212 * S + 60.237);
    o.THIGH_INT_D = f(18.874 * t / 51.684);
    o.THIGH_INT_B = f(16.824 * t / 51.684);
    o.THIGH_L = f(0.275 * S - 5.633);
    o.THIGH_D = f(17.2203 * t / 51.9302);
    o.THIGH_B = f(16.3311 * t / 51.9302);
    const float k = f(0.206 * W - 0.062 * S + 32.4654);
    const float m = f(0.105 * t + 0.172 * k + 0.287 * B + 0.106 * S);
    o.KNEE_D = f(10.747 * m / 31.3013);
    o.KNEE_B = f(9.1936 * m / 31.3013);
    o.CALF_L = f(121 * (0.305 * S - 10.077) / 123);
    o.CALF_D = f(11.25848 * k / 34.6933);
    o.CALF_B = f(10.56811 * k / 34.6933);
    o.FOOT_L = f(0.137 * S + 2.863);
    o.FOOT_B = f(0.166 * o.FOOT_L + 0.014 * S + 0.053 * B + 1.723);
    o.FOOT_H = f(16 * (0.036 * S + 0.017 * B) / 14);
    o.ANKLE_B = f(0.686 * o.FOOT_H + 0.273 * o.FOOT_B + 1.879);
    const float a = f(0.323 * k + 1.076 * o.ANKLE_B + 2.126);
    o.ANK_MIN_D = f(8.4929 * a / 22.1551);
    o.ANK_MIN_B = f(5.7839 * a / 22.1551);
    o.ANKLE_D = f(11.8313 * o.ANKLE_B / 6.51);
    o.HAND_L = f(0.095185167 * S + 2.664879105);
    o.HAND_B = f(0.17 * o.HAND_L + 0.014 * W + 4.6728);
    o.HAND_D = f(0.5 * o.HAND_B - 1.15);
    const float u = f(0.481 * B + 0.096 * W + 13.69);
    const float v = f(0.141 * W - 0.04 * S + 26.3221);
    const float e = f(0.156 * u + 0.563 * v + 5.395);
    const float w = f(0.779 * o.HAND_B + 0.089 * v + 0.023 * W + 0.013 * S + 3.669);
    o.BICEP_L = f(0.194 * S - 3.846);
    o.FOREARM_L = f(0.163 * S - 1.637);
    o.BICEP_D = f(12.43 * u / 37.744);
    o.BICEP_B = f(11.4257 * u / 37.744);
    o.ELBOW_D = f(8.09854126 * e / 26.4311082125);
    o.ELBOW_B = f(8.6699969768 * e / 26.4311082125);
    o.WRIST_D = f(4.252853393 * w / 15.8652421014);
    o.WRIST_B = f(5.67316126823 * w / 15.8652421014);
}

float tnSmoothSkinAnthroImp::_getPercentileValue_(float percentile, bool stature)
{
    // Checked before the truncation, which is undefined beyond the int range.
    if (!(percentile >= 1 && percentile < 100))
        return -5;
    ANTHRO_PERCENTILE column;
    switch (static_cast<int>(percentile)) {
    case 1: column = PERCENTILE_1; break;
    case 5: column = PERCENTILE_5; break;
    case 50: column = PERCENTILE_50; break;
    case 95: column = PERCENTILE_95; break;
    case 99: column = PERCENTILE_99; break;
    default: return -5;
    }
    const ANTHRO_DATABASE db = anthroDatabase == "ANSUR" ? ANTHRO_DB_ANSUR : ANTHRO_DB_OTHER;
    const tnHuman::gender sex = humanType == HUMAN_FEMALE ? tnHuman::FEMALE : tnHuman::MALE;
    return stature ? getStatureValueInCM(db, column, sex) : getWeightValueInKG(db, column, sex);
}
