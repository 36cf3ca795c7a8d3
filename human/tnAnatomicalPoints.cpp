#include "tnAnatomicalPoints.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "gMatrix.h"
#include "tnFigure.h"
#include "tnHuman.h"
#include "tnLandmark.h"
#include "tnScene.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"

namespace {

const char* sideName(int side)
{
    return side == tnHuman::LEFT ? "left" : side == tnHuman::RIGHT ? "right" : nullptr;
}

const char* sideLetter(int side)
{
    return side == tnHuman::LEFT ? "l" : side == tnHuman::RIGHT ? "r" : nullptr;
}

gVector scaled(gVector v, float s)
{
    v.scale(s);
    return v;
}

}  // namespace

gVector tnAnatomicalPoints::midpoint(const gVector& a, const gVector& b)
{
    return scaled(a + b, 0.5f);
}

gVector tnAnatomicalPoints::normalise(const gVector& v)
{
    const float length = v.mag();
    return length == 0.0f ? v : scaled(v, 1.0f / length);
}

float tnAnatomicalPoints::angle(const gVector& a, const gVector& b)
{
    // The chord keeps the angle exact near 0; near pi its asin needs double precision, which the
    // float inputs then lose nothing to.
    auto unit = [](const gVector& v, double out[3]) {
        const double length =
            std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
        for (int c = 0; c < 3; ++c)
            out[c] = length == 0.0 ? v[c] : v[c] / length;
    };
    double ua[3], ub[3];
    unit(a, ua);
    unit(b, ub);
    double d = std::sqrt((ub[0] - ua[0]) * (ub[0] - ua[0]) + (ub[1] - ua[1]) * (ub[1] - ua[1]) +
                         (ub[2] - ua[2]) * (ub[2] - ua[2]));
    if (d > 2.0)
        d = 2.0;
    return static_cast<float>(2.0 * std::asin(d / 2.0));
}

float tnAnatomicalPoints::offsetAlong(const gVector& p, const gVector& d, const gVector& q)
{
    return normalise(d) * (q - p);
}

gVector tnAnatomicalPoints::nearestPoint(const gVector& p, const gVector& d, const gVector& q)
{
    return p + scaled(normalise(d), offsetAlong(p, d, q));
}

gVector tnAnatomicalPoints::project(const gVector& p, const gVector& d)
{
    return nearestPoint(p, d, gVector());
}

gVector tnAnatomicalPoints::cross(const gVector& a, const gVector& b)
{
    return gVector(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}

bool tnAnatomicalPoints::equal(const gVector& a, const gVector& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

tnSite* tnAnatomicalPoints::findSite(const char* format) const { return siteNamed(format, ""); }

tnSite* tnAnatomicalPoints::findSideSite(const char* format, const char* sideText) const
{
    return sideText ? siteNamed(format, sideText) : nullptr;
}

tnSite* tnAnatomicalPoints::siteNamed(const char* format, const char* sideText) const
{
    if (!m_figure || !m_figure->getName())
        return nullptr;
    char name[1024];
    const int n = std::snprintf(name, sizeof name, format, m_figure->getName(), sideText);
    if (n < 0 || n >= static_cast<int>(sizeof name))
        return nullptr;  // a name that does not fit names no site
    return m_figure->findSite(name);
}

gVector tnAnatomicalPoints::originOf(tnSite* site) const { return axisOf(site, 3); }

gVector tnAnatomicalPoints::axisOf(tnSite* site, int i)
{
    if (!site)
        return gVector();
    gMatrix m;
    site->getGlobal(m);
    return gVector(m.m[i][0], m.m[i][1], m.m[i][2]);
}

bool tnAnatomicalPoints::acromionFromSkin() const
{
    return m_figure && m_figure->getHumanVersion() >= 6.0f && m_figure->getHuman() &&
           m_figure->getHuman()->getSmoothSkin();
}

gVector tnAnatomicalPoints::skinAcromion(int side) const
{
    const char* text = sideName(side);
    tnSmoothSkin* skin = m_figure->getHuman()->getSmoothSkin();
    if (!text || !skin)
        return gVector();
    std::string wanted = std::string("acromion_") + text;
    tnLandmark* landmark = skin->getLandmark(&wanted[0]);
    if (landmark == nullptr)
        return gVector();
    gMatrix m;
    landmark->getGlobal(m);
    return gVector(m.m[3][0], m.m[3][1], m.m[3][2]);
}

gVector tnAnatomicalPoints::at(point which, int side) const
{
    static const char* const formats[] = {"%s.%s_clavicle.acromion", "%s.%s_clavicle.lateral",
                                          "%s.%s_upper_arm.distal",  "%s.%s_lower_arm.distal",
                                          "%s.%s_palm.f11",          "%s.%s_palm.f22",
                                          "%s.%s_palm.f44",          "%s.lower_torso.%ship_lateral",
                                          "%s.%s_upper_leg.distal",  "%s.%s_lower_leg.distal",
                                          "%s.%s_toes.toetip",       "%s.%s_foot.normal"};
    if (which == ACROMION && acromionFromSkin())
        return skinAcromion(side);
    const char* text = which == HIP_POINT ? sideLetter(side) : sideName(side);
    return originOf(findSideSite(formats[which], text));
}

gVector tnAnatomicalPoints::midShoulder() const
{
    return midpoint(at(ACROMION, tnHuman::RIGHT), at(ACROMION, tnHuman::LEFT));
}

gVector tnAnatomicalPoints::midHip() const
{
    return midpoint(at(HIP_POINT, tnHuman::RIGHT), at(HIP_POINT, tnHuman::LEFT));
}

gVector tnAnatomicalPoints::up() { return axisOf(env ? env->findSite("world.base") : nullptr, 1); }

gVector tnAnatomicalPoints::headUp() const { return axisOf(findSite("%s.bottom_head.sight"), 1); }

gVector tnAnatomicalPoints::gaze() const
{
    return negate(axisOf(findSite("%s.bottom_head.sight"), 2));
}

gVector tnAnatomicalPoints::headLeft() const
{
    return negate(axisOf(findSite("%s.bottom_head.sight"), 0));
}

gVector tnAnatomicalPoints::pelvisForward() const
{
    return axisOf(findSite("%s.lower_torso.h_point"), 2);
}

gVector tnAnatomicalPoints::pelvisDown() const
{
    return negate(axisOf(findSite("%s.lower_torso.h_point"), 1));
}

gVector tnAnatomicalPoints::elbowReference(int side) const
{
    return axisOf(findSideSite("%s.%s_upper_arm.distal", sideName(side)), 0);
}

gVector tnAnatomicalPoints::kneeReference(int side) const
{
    return axisOf(findSideSite("%s.%s_upper_leg.distal", sideName(side)), 0);
}

gVector tnAnatomicalPoints::soleNormal(int side) const
{
    return negate(axisOf(findSideSite("%s.%s_foot.normal", sideName(side)), 2));
}

gVector tnAnatomicalPoints::shoulderLine() const
{
    return difference(at(ACROMION, tnHuman::RIGHT), at(ACROMION, tnHuman::LEFT));
}

gVector tnAnatomicalPoints::hipLine() const
{
    return at(HIP_POINT, tnHuman::LEFT) - at(HIP_POINT, tnHuman::RIGHT);
}

gVector tnAnatomicalPoints::forward() const
{
    return normalise(cross(shoulderDirection(), trunkDirection()));
}

gVector tnAnatomicalPoints::lateral() const
{
    return normalise(cross(trunkDirection(), forward()));
}

gVector tnAnatomicalPoints::outward(limb which, int side) const
{
    const gVector across = which == ARM ? shoulderDirection() : hipDirection();
    return side == tnHuman::RIGHT ? negate(across) : across;
}

gVector tnAnatomicalPoints::upperArm(int side) const
{
    return normalise(at(ELBOW, side) - at(SHOULDER_POINT, side));
}

gVector tnAnatomicalPoints::forearm(int side) const
{
    return normalise(at(WRIST, side) - at(ELBOW, side));
}

gVector tnAnatomicalPoints::hand(int side) const
{
    return normalise(at(PALM_F22, side) - at(WRIST, side));
}

gVector tnAnatomicalPoints::palmAcross(int side) const
{
    return at(PALM_F11, side) - at(PALM_F44, side);
}

gVector tnAnatomicalPoints::palmNormal(int side) const
{
    return side == tnHuman::RIGHT ? normalise(cross(palmAcross(side), hand(side)))
                                  : normalise(cross(hand(side), palmAcross(side)));
}

gVector tnAnatomicalPoints::palmLateral(int side) const
{
    return side == tnHuman::RIGHT ? normalise(cross(hand(side), palmNormal(side)))
                                  : normalise(cross(palmNormal(side), hand(side)));
}

gVector tnAnatomicalPoints::thigh(int side) const
{
    return normalise(at(KNEE, side) - at(HIP_POINT, side));
}

gVector tnAnatomicalPoints::shank(int side) const
{
    return normalise(at(ANKLE, side) - at(KNEE, side));
}
