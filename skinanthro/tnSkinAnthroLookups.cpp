// The dimension record's field table and name table, and the lookups and distances through which
// the scaler finds and measures sites and landmarks.
#include <cmath>
#include <string>

#include "tnFigure.h"
#include "tnLandmark.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

// Spelled out in full so that no short name leaks into the files built with this one.
float anthroDimensions::* const anthroDimensions::fields[anthroDimensions::count] = {
    &anthroDimensions::HEAD_B, &anthroDimensions::HEAD_D, &anthroDimensions::HEAD_H,
    &anthroDimensions::NECK_B, &anthroDimensions::NECK_D, &anthroDimensions::NECK_L,
    &anthroDimensions::BICEP_B, &anthroDimensions::BICEP_D, &anthroDimensions::ELBOW_B,
    &anthroDimensions::ELBOW_D, &anthroDimensions::WRIST_B, &anthroDimensions::WRIST_D,
    &anthroDimensions::BICEP_L, &anthroDimensions::FOREARM_L, &anthroDimensions::HAND_B,
    &anthroDimensions::HAND_D, &anthroDimensions::HAND_L, &anthroDimensions::CHEST_B,
    &anthroDimensions::CHEST_ANT_D, &anthroDimensions::CHEST_PST_D, &anthroDimensions::WAIST_B,
    &anthroDimensions::WAIST_ANT_D, &anthroDimensions::WAIST_PST_D, &anthroDimensions::FULL_TORSO_L,
    &anthroDimensions::TORSO_L, &anthroDimensions::PELVIS_H, &anthroDimensions::BUTT_B,
    &anthroDimensions::BUTT_ANT_D, &anthroDimensions::BUTT_PST_D, &anthroDimensions::THIGH_INT_B,
    &anthroDimensions::THIGH_INT_D, &anthroDimensions::THIGH_B, &anthroDimensions::THIGH_D,
    &anthroDimensions::KNEE_B, &anthroDimensions::KNEE_D, &anthroDimensions::CALF_B,
    &anthroDimensions::CALF_D, &anthroDimensions::ANK_MIN_B, &anthroDimensions::ANK_MIN_D,
    &anthroDimensions::ANKLE_B, &anthroDimensions::ANKLE_D, &anthroDimensions::THIGH_L,
    &anthroDimensions::CALF_L, &anthroDimensions::FOOT_B, &anthroDimensions::FOOT_L,
    &anthroDimensions::FOOT_H, &anthroDimensions::HT, &anthroDimensions::WT, &anthroDimensions::HEAD_TOP_H};

// Entries 0 to 45 run in the same order as the field table, HEAD_B to FOOT_H. From 46 on the two
// differ, HIP_JNT_B here against HT there, so an index may be carried from one table to the other
// only below 46.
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

namespace skinLookups {

// Global matrix g brought into the frame of global matrix f: g x f^-1.
gMatrix inFrame(const gMatrix& g, const gMatrix& f)
{
    // inverse() works in place, so it gets a copy and f stays as it was.
    gMatrix inverse(f);
    inverse.inverse();
    gMatrix m(g);
    // The order matters: g is applied first, then the way back out of f. With pure translations, g
    // at (5, 0, 0) and f at (2, 0, 0) give (3, 0, 0).
    m.mult(inverse);
    return m;
}

// Reads through the pointer unchecked, so the distances below need sites that were found.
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

// Componentwise a minus b; the callers' argument order sets the sign of their result.
gVector difference(const gVector& a, const gVector& b) { return gVector(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

}  // namespace skinLookups


// The full name is built to any length: a long figure name still finds its sites.
tnSite* tnSmoothSkinAnthroImp::_getHumanSite_(char* name)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!figure || !name || !figure->getName())
        return nullptr;
    // Sites are looked up by figure name first: "neck.proximal" on a figure named "fig" becomes
    // "fig.neck.proximal".
    const std::string full = std::string(figure->getName()) + "." + name;
    return figure->findSite(full.c_str());
}

// Unlike a site's name, a landmark's goes to the skin as given, without the figure's name. Null
// when there is no skin or no name.
tnLandmark* tnSmoothSkinAnthroImp::_getLandmark_(char* name)
{
    return smoothSkin && name ? smoothSkin->getLandmark(name) : nullptr;
}

// The vector from a to b along the axes of frame. Both points are taken relative to the same
// origin, which cancels out, so only the frame's orientation and scale affect the result.
gVector tnSmoothSkinAnthroImp::_distance_(tnSite* frame, tnLandmark* a, tnLandmark* b)
{
    using namespace skinLookups;
    const gMatrix f = siteGlobal(frame);
    return difference(inFrame(landmarkGlobal(b), f).getTranslation(), inFrame(landmarkGlobal(a), f).getTranslation());
}

gVector tnSmoothSkinAnthroImp::_distance_(tnSite* frame, tnLandmark* a, tnSite* b)
{
    using namespace skinLookups;
    const gMatrix f = siteGlobal(frame);
    return difference(inFrame(siteGlobal(b), f).getTranslation(), inFrame(landmarkGlobal(a), f).getTranslation());
}

// The frame's own origin is the starting point, so the translation is already the distance and
// nothing is subtracted.
gVector tnSmoothSkinAnthroImp::_distance_(tnSite* frame, tnSite* b)
{
    using namespace skinLookups;
    return inFrame(siteGlobal(b), siteGlobal(frame)).getTranslation();
}

// Unsigned, so it does not tell on which side of the frame b lies; axis is 0, 1 or 2.
float tnSmoothSkinAnthroImp::_distance_(tnSite* frame, tnSite* b, int axis)
{
    return std::fabs(_distance_(frame, b)[axis]);
}

// Runs from b to a, the opposite sense to the framed distances, and along world axes: a at z 5 and
// b at z 2 give +3.
gVector tnSmoothSkinAnthroImp::_globalDistance_(tnSite* a, tnSite* b)
{
    using namespace skinLookups;
    return difference(siteGlobal(a).getTranslation(), siteGlobal(b).getTranslation());
}

float tnSmoothSkinAnthroImp::_globalDistance_(tnSite* a, tnSite* b, int axis)
{
    // The absolute value makes the order of a and b irrelevant here.
    return std::fabs(_globalDistance_(a, b)[axis]);
}
