// The dimension record's field table and name table, and the lookups and distances through which
// the scaler finds and measures sites and landmarks.
#include <cmath>
#include <string>

#include "tnFigure.h"
#include "tnLandmark.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

using D = anthroDimensions;
float D::* const D::fields[D::count] = {
    &D::HEAD_B,      &D::HEAD_D,       &D::HEAD_H,      &D::NECK_B,       &D::NECK_D,      &D::NECK_L,
    &D::BICEP_B,     &D::BICEP_D,      &D::ELBOW_B,     &D::ELBOW_D,      &D::WRIST_B,     &D::WRIST_D,
    &D::BICEP_L,     &D::FOREARM_L,    &D::HAND_B,      &D::HAND_D,       &D::HAND_L,      &D::CHEST_B,
    &D::CHEST_ANT_D, &D::CHEST_PST_D,  &D::WAIST_B,     &D::WAIST_ANT_D,  &D::WAIST_PST_D, &D::FULL_TORSO_L,
    &D::TORSO_L,     &D::PELVIS_H,     &D::BUTT_B,      &D::BUTT_ANT_D,   &D::BUTT_PST_D,  &D::THIGH_INT_B,
    &D::THIGH_INT_D, &D::THIGH_B,      &D::THIGH_D,     &D::KNEE_B,       &D::KNEE_D,      &D::CALF_B,
    &D::CALF_D,      &D::ANK_MIN_B,    &D::ANK_MIN_D,   &D::ANKLE_B,      &D::ANKLE_D,     &D::THIGH_L,
    &D::CALF_L,      &D::FOOT_B,       &D::FOOT_L,      &D::FOOT_H,       &D::HT,          &D::WT,
    &D::HEAD_TOP_H};

const char* const anthroDimensionNames[50] = {
    "HEAD_B",      "HEAD_D",       "HEAD_H",           "NECK_B",           "NECK_D",      "NECK_L",
    "BICEP_B",     "BICEP_D",      "ELBOW_B",          "ELBOW_D",          "WRIST_B",     "WRIST_D",
    "BICEP_L",     "FOREARM_L",    "HAND_B",           "HAND_D",           "HAND_L",      "CHEST_B",
    "CHEST_ANT_D", "CHEST_PST_D",  "WAIST_B",          "WAIST_ANT_D",      "WAIST_PST_D", "FULL_TORSO_L",
    "TORSO_L",     "PELVIS_H",     "BUTT_B",           "BUTT_ANT_D",       "BUTT_PST_D",  "THIGH_INT_B",
    "THIGH_INT_D", "THIGH_B",      "THIGH_D",          "KNEE_B",           "KNEE_D",      "CALF_B",
    "CALF_D",      "ANK_MIN_B",    "ANK_MIN_D",        "ANKLE_B",          "ANKLE_D",     "THIGH_L",
    "CALF_L",      "FOOT_B",       "FOOT_L",           "FOOT_H",           "HIP_JNT_B",   "TPOSE_BIACROMIAL_B",
    "REGRESSED_HEIGHT", "REGRESSED_WEIGHT"};

namespace {

// Global matrix g brought into the frame of global matrix f: g x f^-1.
gMatrix inFrame(const gMatrix& g, const gMatrix& f)
{
    gMatrix inverse(f);
    inverse.inverse();
    gMatrix m(g);
    m.mult(inverse);
    return m;
}

gMatrix siteGlobal(tnSite* site)
{
    gMatrix m;
    site->getGlobal(m);
    return m;
}

gMatrix landmarkGlobal(tnLandmark* landmark)
{
    gMatrix m;
    landmark->getGlobal(m);
    return m;
}

gVector difference(const gVector& a, const gVector& b) { return gVector(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

}  // namespace

// The full name is built to any length: a long figure name still finds its sites.
tnSite* tnSmoothSkinAnthroImp::_getHumanSite_(char* name)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!figure || !name || !figure->getName())
        return nullptr;
    const std::string full = std::string(figure->getName()) + "." + name;
    return figure->findSite(full.c_str());
}

tnLandmark* tnSmoothSkinAnthroImp::_getLandmark_(char* name)
{
    return smoothSkin && name ? smoothSkin->getLandmark(name) : nullptr;
}

gVector tnSmoothSkinAnthroImp::_distance_(tnSite* frame, tnLandmark* a, tnLandmark* b)
{
    const gMatrix f = siteGlobal(frame);
    return difference(inFrame(landmarkGlobal(b), f).getTranslation(), inFrame(landmarkGlobal(a), f).getTranslation());
}

gVector tnSmoothSkinAnthroImp::_distance_(tnSite* frame, tnLandmark* a, tnSite* b)
{
    const gMatrix f = siteGlobal(frame);
    return difference(inFrame(siteGlobal(b), f).getTranslation(), inFrame(landmarkGlobal(a), f).getTranslation());
}

gVector tnSmoothSkinAnthroImp::_distance_(tnSite* frame, tnSite* b)
{
    return inFrame(siteGlobal(b), siteGlobal(frame)).getTranslation();
}

float tnSmoothSkinAnthroImp::_distance_(tnSite* frame, tnSite* b, int axis)
{
    return std::fabs(_distance_(frame, b)[axis]);
}

gVector tnSmoothSkinAnthroImp::_globalDistance_(tnSite* a, tnSite* b)
{
    return difference(siteGlobal(a).getTranslation(), siteGlobal(b).getTranslation());
}

float tnSmoothSkinAnthroImp::_globalDistance_(tnSite* a, tnSite* b, int axis)
{
    return std::fabs(_globalDistance_(a, b)[axis]);
}
