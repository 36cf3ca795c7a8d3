#pragma once
// The anatomical points, axes and directions of a figure that the posture queries are written in,
// read afresh from the global frames of named sites on every call; nothing is cached. A point or
// axis whose site (or skin landmark) is missing is the zero vector, so degenerate measurements stay
// finite instead of failing.
#include "gVector.h"

class tnFigure;
class tnSite;

class tnAnatomicalPoints {
public:
    explicit tnAnatomicalPoints(tnFigure* figure) : m_figure(figure) {}

    // Vector primitives; their degenerate cases are relied on by the queries.
    static gVector difference(const gVector& a, const gVector& b) { return b - a; }
    static gVector midpoint(const gVector& a, const gVector& b);
    // A vector of length exactly 0 stays zero.
    static gVector normalise(const gVector& v);
    // Radians in [0, pi] from the chord of the unit vectors; one zero argument gives pi/3, two 0.
    static float angle(const gVector& a, const gVector& b);
    // How far q lies from p along d.
    static float offsetAlong(const gVector& p, const gVector& d, const gVector& q);
    // The point of the line through p along d nearest to q; p itself for a zero d.
    static gVector nearestPoint(const gVector& p, const gVector& d, const gVector& q);
    // p with its component along d removed.
    static gVector project(const gVector& p, const gVector& d);
    static gVector horizontal(const gVector& v) { return gVector(v[0], 0.0f, v[2]); }
    static gVector cross(const gVector& a, const gVector& b);
    static gVector negate(const gVector& v) { return gVector(-v[0], -v[1], -v[2]); }
    static bool equal(const gVector& a, const gVector& b);
    static bool isZero(const gVector& v) { return equal(v, gVector()); }

    enum point : int {
        ACROMION,
        SHOULDER_POINT,
        ELBOW,
        WRIST,
        PALM_F11,
        PALM_F22,
        PALM_F44,
        HIP_POINT,
        KNEE,
        ANKLE,
        TOE_TIP,
        FOOT_NORMAL
    };
    // Side 0 left, 1 right; any other side names no site.
    gVector at(point which, int side) const;
    gVector midShoulder() const;
    gVector midHip() const;

    // Axes of single sites.
    static gVector up();
    static gVector down() { return negate(up()); }
    gVector headUp() const;
    gVector gaze() const;
    gVector headLeft() const;
    gVector pelvisForward() const;
    gVector pelvisDown() const;
    gVector pelvisForwardHorizontal() const { return normalise(horizontal(pelvisForward())); }
    gVector elbowReference(int side) const;
    gVector kneeReference(int side) const;
    gVector soleNormal(int side) const;

    // Directions derived from the points and axes.
    gVector shoulderLine() const;
    gVector shoulderDirection() const { return normalise(shoulderLine()); }
    gVector shoulderDirectionHorizontal() const { return normalise(horizontal(shoulderLine())); }
    gVector hipLine() const;
    gVector hipDirection() const { return normalise(hipLine()); }
    gVector hipDirectionHorizontal() const { return normalise(horizontal(hipLine())); }
    gVector trunkLine() const { return midShoulder() - midHip(); }
    gVector trunkDirection() const { return normalise(trunkLine()); }
    gVector forward() const;
    // Points to the figure's left.
    gVector lateral() const;
    // Not normalised.
    gVector forwardHorizontal() const { return horizontal(forward()); }
    enum limb : int { ARM, LEG };
    // Away from the body's middle on the side.
    gVector outward(limb which, int side) const;
    gVector upperArm(int side) const;
    gVector forearm(int side) const;
    gVector hand(int side) const;
    // Not normalised.
    gVector palmAcross(int side) const;
    // The operand order is mirrored per side so both hands' normals point the same anatomical way.
    gVector palmNormal(int side) const;
    gVector palmLateral(int side) const;
    gVector thigh(int side) const;
    gVector shank(int side) const;

    tnFigure* figure() const { return m_figure; }

private:
    // The figure's site named by the format (figure name, then the side's text), or null; a side
    // without text names no site.
    tnSite* findSite(const char* format) const;
    tnSite* findSideSite(const char* format, const char* sideText) const;
    tnSite* siteNamed(const char* format, const char* sideText) const;
    gVector originOf(tnSite* site) const;
    // Row i of the site's global frame; zero for a missing site.
    static gVector axisOf(tnSite* site, int i);
    gVector skinAcromion(int side) const;
    bool acromionFromSkin() const;

    tnFigure* m_figure;
};
