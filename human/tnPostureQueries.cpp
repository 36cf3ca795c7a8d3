// tnHuman::queryPosture: the twenty-one anatomical angles, each measured from the anatomical
// points and axes of the figure. The sign tests and the exact-equality special cases keep each
// angle continuous where it matters and finite on degenerate geometry.
#include <cmath>

#include "tnAnatomicalPoints.h"
#include "tnAngleUnits.h"
#include "tnHuman.h"

namespace {

using A = tnAnatomicalPoints;

constexpr float kHalfPi = kPi / 2.0f;

gVector N(const gVector& v) { return A::normalise(v); }
float angle(const gVector& a, const gVector& b) { return A::angle(a, b); }
gVector cross(const gVector& a, const gVector& b) { return A::cross(a, b); }
gVector neg(const gVector& v) { return A::negate(v); }
// Slides p along d into the plane through the anchor perpendicular to d.
gVector into(const gVector& p, const gVector& d, const gVector& anchor)
{
    return A::nearestPoint(p, d, anchor);
}
// The per-side operand order of the mirrored cross products.
gVector sided(bool right, const gVector& a, const gVector& b)
{
    return right ? cross(a, b) : cross(b, a);
}
float signedBy(float value, bool negative) { return negative ? -value : value; }

float headFlexion(const A& a, int offset)
{
    if (offset != 0) {
        const gVector g = N(A::project(a.gaze(), a.lateral()));
        return kHalfPi - angle(neg(a.trunkDirection()), g);
    }
    const gVector hs = a.shoulderDirectionHorizontal();
    const gVector g = N(A::project(a.gaze(), hs));
    const gVector h = N(A::project(a.headUp(), hs));
    const float theta = angle(A::up(), h);
    return signedBy(theta, angle(A::down(), g) > kHalfPi || theta > kHalfPi);
}

float headRotation(const A& a, int offset)
{
    if (offset == 0)
        return angle(a.shoulderDirectionHorizontal(), A::horizontal(a.headLeft()));
    const gVector td = a.trunkDirection();
    const gVector gaze = a.gaze();
    if (A::equal(gaze, td) || A::equal(gaze, neg(td)))
        return angle(N(cross(td, a.forward())), N(A::project(a.headLeft(), td)));
    return angle(a.forward(), N(A::project(gaze, td)));
}

float headLateralBend(const A& a, int offset)
{
    const gVector headUp = a.headUp();
    if (offset != 0) {
        const gVector forward = a.forward();
        if (A::equal(headUp, forward))
            return 0.0f;
        return angle(a.trunkDirection(), A::project(headUp, forward));
    }
    const gVector hf = a.forwardHorizontal();
    if (A::equal(headUp, hf) || A::equal(headUp, neg(hf)))
        return 0.0f;
    return angle(A::up(), N(A::project(headUp, hf)));
}

float shoulderFlexion(const A& a, int side)
{
    const gVector m = a.midShoulder();
    const gVector lateral = a.lateral();
    const gVector hip = into(a.midHip(), lateral, m);
    const gVector shoulder = into(a.at(A::SHOULDER_POINT, side), lateral, m);
    const gVector elbow = into(a.at(A::ELBOW, side), lateral, m);
    const gVector arm = N(elbow - shoulder);
    const float theta = angle(N(hip - m), arm);
    return signedBy(theta, angle(a.forward(), arm) > kHalfPi);
}

// The direction from the joint to the limb's end moved into the plane through the joint
// perpendicular to normal; false when the end lands exactly on the joint.
bool limbInPlane(const A& a, int side, A::point joint, A::point end, const gVector& normal,
                 gVector& direction)
{
    const gVector from = a.at(joint, side);
    const gVector to = into(a.at(end, side), normal, from);
    if (A::equal(to, from))
        return false;
    direction = N(to - from);
    return true;
}

float shoulderAbduction(const A& a, int side)
{
    gVector arm;
    if (!limbInPlane(a, side, A::SHOULDER_POINT, A::ELBOW, a.forward(), arm))
        return 0.0f;
    const float theta = angle(neg(a.trunkDirection()), arm);
    return signedBy(theta, angle(a.outward(A::ARM, side), arm) > kHalfPi);
}

float shoulderHorizontal(const A& a, int side)
{
    gVector arm;
    if (!limbInPlane(a, side, A::SHOULDER_POINT, A::ELBOW, a.trunkDirection(), arm))
        return 0.0f;
    return signedBy(angle(a.forward(), arm), !(angle(a.outward(A::ARM, side), arm) < kHalfPi));
}

// The reference axis at the joint made perpendicular to the limb.
gVector perpendicularReference(const gVector& joint, const gVector& reference, const gVector& limb)
{
    return N(into(joint + reference, limb, joint) - joint);
}

float upperArmRotation(const A& a, int side)
{
    const bool right = side == tnHuman::RIGHT;
    const gVector u = a.upperArm(side);
    const gVector forward = a.forward();
    const gVector td = a.trunkDirection();
    const gVector c = N(sided(right, forward, td));  // outward
    const gVector d = N(sided(right, c, u));
    const gVector elbow = a.at(A::ELBOW, side);
    const gVector r = perpendicularReference(elbow, a.elbowReference(side), u);
    if (A::isZero(d))
        return signedBy(angle(td, r), !(angle(forward, r) <= kHalfPi));
    const gVector k = N(sided(right, u, d));
    return signedBy(angle(d, r), !(angle(k, r) <= kHalfPi));
}

// The bend of a hinge between the segment back towards the body and the one beyond: 0 straight,
// -pi folded back. rightBackFirst is the operand order of the right side's cross products; the left
// side mirrors it.
float hingeFlexion(const gVector& back, const gVector& beyond, bool right, bool rightBackFirst)
{
    const bool backFirst = right == rightBackFirst;
    const gVector n = N(backFirst ? cross(back, beyond) : cross(beyond, back));
    const gVector r = N(backFirst ? cross(back, n) : cross(n, back));
    const float theta = angle(back, beyond);
    return angle(r, beyond) >= kHalfPi ? kPi - theta : theta - kPi;
}

float elbowFlexion(const A& a, int side)
{
    return hingeFlexion(neg(a.upperArm(side)), a.forearm(side), side == tnHuman::RIGHT, false);
}

float forearmRotation(const A& a, int side)
{
    const gVector f = a.forearm(side);
    const gVector u = a.upperArm(side);
    const gVector p = N(A::project(a.palmLateral(side), f));
    if (!A::equal(u, f))
        return angle(N(A::project(neg(u), f)), p);
    return angle(N(A::project(a.trunkDirection(), f)), p);
}

// The palm's normal n and the direction r across the forearm in the palm's plane.
void wristFrame(const A& a, int side, gVector& n, gVector& r)
{
    const bool right = side == tnHuman::RIGHT;
    const gVector f = a.forearm(side);
    n = N(sided(right, a.palmLateral(side), f));
    r = N(sided(right, f, n));
}

float wristFlexion(const A& a, int side)
{
    gVector n, r;
    wristFrame(a, side, n, r);
    const gVector wrist = a.at(A::WRIST, side);
    const gVector h = N(into(a.at(A::PALM_F22, side), r, wrist) - wrist);
    return kHalfPi - angle(n, h);
}

float wristDeviation(const A& a, int side)
{
    gVector n, r;
    wristFrame(a, side, n, r);
    const gVector wrist = a.at(A::WRIST, side);
    const gVector h = N(into(a.at(A::PALM_F22, side), n, wrist) - wrist);
    return angle(r, h) - kHalfPi;
}

float trunkFlexion(const A& a)
{
    const gVector mh = a.midHip();
    const gVector b = N(into(a.midShoulder(), a.hipDirectionHorizontal(), mh) - mh);
    const float toForward = angle(b, a.pelvisForwardHorizontal());
    if (b[1] >= 0.0f)
        return kHalfPi - toForward;
    // Past the horizontal the angle keeps growing towards pi, then wraps to just above -pi.
    const float x = kHalfPi + toForward;
    return x > kPi ? x - 6.283185307f : x;
}

float trunkTwist(const A& a)
{
    return angle(a.hipDirectionHorizontal(), a.shoulderDirectionHorizontal());
}

float trunkLateralBend(const A& a)
{
    const gVector ms = a.midShoulder();
    const gVector mh = a.midHip();
    const float dy = ms[1] - mh[1];
    if (dy == 0.0f)
        return kHalfPi;
    const float lean =
        std::fabs(std::atan(A::offsetAlong(ms, a.hipDirectionHorizontal(), mh) / dy));
    return dy > 0.0f ? lean : kPi - lean;
}

float hipFlexion(const A& a, int side)
{
    const gVector mh = a.midHip();
    const gVector hh = a.hipDirectionHorizontal();
    const gVector trunk = into(a.midShoulder(), hh, mh);
    const gVector knee = into(a.at(A::KNEE, side), hh, mh);
    if (A::equal(knee, mh))
        return 0.0f;
    const gVector b = N(knee - mh);
    const float x = angle(N(trunk - mh), b);
    return angle(a.pelvisForward(), b) <= kHalfPi ? kPi - x : x - kPi;
}

// The thigh's angle out from the body in the plane through the hip point perpendicular to normal;
// below (the thigh pointing down or forward) picks the branch, so the result stays continuous past
// the horizontal.
float thighOut(const A& a, int side, const gVector& normal, const gVector& below)
{
    gVector thigh;
    if (!limbInPlane(a, side, A::HIP_POINT, A::KNEE, normal, thigh))
        return 0.0f;
    const float phi = angle(a.outward(A::LEG, side), thigh);
    if (angle(below, thigh) <= kHalfPi)
        return kHalfPi - phi;
    return phi <= kHalfPi ? phi + kHalfPi : phi - 4.71238898025f;
}

float hipAbduction(const A& a, int side)
{
    return thighOut(a, side, a.pelvisForward(), a.pelvisDown());
}

float hipHorizontal(const A& a, int side)
{
    return thighOut(a, side, a.trunkDirection(), a.pelvisForward());
}

float thighRotation(const A& a, int side)
{
    const bool right = side == tnHuman::RIGHT;
    const gVector t = a.thigh(side);
    const gVector hipDirection = a.hipDirection();
    const gVector d = N(right ? cross(neg(hipDirection), t) : cross(t, hipDirection));
    const gVector knee = a.at(A::KNEE, side);
    const gVector r = perpendicularReference(knee, a.kneeReference(side), t);
    const gVector k = N(sided(right, t, d));
    return signedBy(angle(d, r), !(angle(k, r) <= kHalfPi));
}

float kneeFlexion(const A& a, int side)
{
    return hingeFlexion(neg(a.thigh(side)), a.shank(side), side == tnHuman::RIGHT, true);
}

// The toe tip moved into the sole's plane through the foot-normal point.
gVector soleToe(const A& a, int side)
{
    return into(a.at(A::TOE_TIP, side), a.soleNormal(side), a.at(A::FOOT_NORMAL, side));
}

float ankleFlexion(const A& a, int side)
{
    const gVector shank = a.shank(side);
    const gVector c = cross(shank, neg(a.thigh(side)));
    const gVector toe = into(soleToe(a, side), c, a.at(A::ANKLE, side));
    return kHalfPi - angle(shank, N(toe - a.at(A::FOOT_NORMAL, side)));
}

float footTilt(const A& a, int side)
{
    const bool right = side == tnHuman::RIGHT;
    const gVector shank = a.shank(side);
    gVector d = sided(right, neg(a.thigh(side)), shank);
    if (A::isZero(d)) {
        // A straight leg: the foot's own direction takes the thigh's place.
        const gVector toe = N(soleToe(a, side) - a.at(A::FOOT_NORMAL, side));
        d = sided(right, shank, toe);
    }
    const gVector l = N(d);
    const gVector o = N(sided(right, l, shank));
    const gVector ankle = a.at(A::ANKLE, side);
    const gVector q = N(into(ankle - a.soleNormal(side), o, ankle) - ankle);
    return signedBy(angle(shank, q), angle(l, q) > kHalfPi);
}

bool isSideQuery(int type)
{
    return (type >= tnHuman::shoulderFlexion && type <= tnHuman::wristDeviation) ||
           (type >= tnHuman::hipFlexion && type <= tnHuman::footTilt);
}

}  // namespace

float tnHuman::queryPosture(postureQueryType type, sides side, postureQueryOffsetType offset)
{
    tnFigure* figure = getFigure();
    if (!figure || (isSideQuery(type) && side == NO_SIDE))
        return 0.0f;
    const A a(figure);
    switch (type) {
    case headFlexion: return ::headFlexion(a, offset);
    case headRotation: return ::headRotation(a, offset);
    case headLateralBend: return ::headLateralBend(a, offset);
    case shoulderFlexion: return ::shoulderFlexion(a, side);
    case shoulderAbduction: return ::shoulderAbduction(a, side);
    case shoulderHorizontal: return ::shoulderHorizontal(a, side);
    case upperArmRotation: return ::upperArmRotation(a, side);
    case elbowFlexion: return ::elbowFlexion(a, side);
    case forearmRotation: return ::forearmRotation(a, side);
    case wristFlexion: return ::wristFlexion(a, side);
    case wristDeviation: return ::wristDeviation(a, side);
    case trunkFlexion: return ::trunkFlexion(a);
    case trunkTwist: return ::trunkTwist(a);
    case trunkLateralBend: return ::trunkLateralBend(a);
    case hipFlexion: return ::hipFlexion(a, side);
    case hipAbduction: return ::hipAbduction(a, side);
    case hipHorizontal: return ::hipHorizontal(a, side);
    case thighRotation: return ::thighRotation(a, side);
    case kneeFlexion: return ::kneeFlexion(a, side);
    case ankleFlexion: return ::ankleFlexion(a, side);
    case footTilt: return ::footTilt(a, side);
    }
    return 0.0f;
}
