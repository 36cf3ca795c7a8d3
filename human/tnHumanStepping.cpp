// The stepping behaviours: while the centre of mass or the pelvis is dragged, a human about to
// topple or twist its legs takes a short step by itself. The step motion does the stepping; these
// decide whether a step is due and which foot takes it.
#include <cmath>
#include <limits>

#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnHumanOfFigure.h"
#include "tnHumanStepMotion.h"
#include "tnMatrix.h"
#include "tnPolygon.h"
#include "tnSite.h"
#include "tnTimeline.h"

namespace {

constexpr float kDegrees = 57.29578049f;
constexpr int kStepFrames = 5;
constexpr float kStepHeight = 5.0f;
constexpr float kStepWeight = 2.0f;

gVector times(float s, const gVector& v) { return gVector(s * v[0], s * v[1], s * v[2]); }

gVector floorUnit(const gVector& from, const gVector& to)
{
    gVector d = to - from;
    d[1] = 0.0f;
    return d.normal();
}

// The raw floor points the support polygon kept this step.
struct FloorPoints {
    gVector leftToe, leftHeel, rightToe, rightHeel;
    explicit FloorPoints(const tnHumanImp* human)
    {
        const float* p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = human->getSupportPolygonPoint(4 + i);
        leftToe = gVector(p[0][0], p[0][1], p[0][2]);
        leftHeel = gVector(p[1][0], p[1][1], p[1][2]);
        rightToe = gVector(p[2][0], p[2][1], p[2][2]);
        rightHeel = gVector(p[3][0], p[3][1], p[3][2]);
    }
    gVector leftForward() const { return floorUnit(leftHeel, leftToe); }
    gVector rightForward() const { return floorUnit(rightHeel, rightToe); }
};

struct FeetPoints {
    gVector left, right;
    explicit FeetPoints(tnHumanImp* human)
    {
        float point[3], direction[3];
        human->computeFootBalancePoint(point, left, right, direction);
    }
};

// The short step of a behaviour, starting at the next frame; it deletes itself when done.
tnHumanStepMotion* newStep(tnHumanImp* human, const char* name, int code, int side)
{
    auto* step = new tnHumanStepMotion(name, human);
    step->setMotionType(code);
    step->setFlag(tnMotion::MF_DELETE, 1);
    step->setStartTime(tn.currentTime + 1);
    step->setDuration(kStepFrames);
    step->setStepShape(side, kStepHeight, kStepWeight);
    step->setReferenceConstraint(human->getFootConstraint(side));
    return step;
}

// Frees the stepping foot and starts the step; false once the re-rooting or the step's start
// placed a figure hanging from nothing: it goes, taking the step along.
bool readyToStep(tnFigureImp* figure, tnHumanStepMotion* step, int side)
{
    FreeSteppingFoot(figure, side);
    if (!tnDeferredDestruction::standing(figure))
        return false;
    step->init();
    return tnDeferredDestruction::standing(figure) != nullptr;
}

void startStep(tnHumanImp* human, tnHumanStepMotion* step)
{
    if (tn.timeline)
        tn.timeline->add(step);
    human->setHumanFlag(tnHuman::HF_STEPPING, 1);
    tn.motionSystemOn = 1;
    tn.steppingActive = 1;
}

// The site's global frame levelled: z kept horizontal, y up; the translation stays.
gMatrix uprightFrame(tnSite* site)
{
    gMatrix m;
    if (site)
        GetSiteGlobal(site, &m);
    tnHumanStepMotion::levelFrame(m, gVector(m.m[2][0], m.m[2][1], m.m[2][2]));
    return m;
}

// How far the centre of mass lies from the feet's line, measured against the polygon's depth
// there.
double depthRatio(const FloorPoints& floor, const gVector& M, const gVector& B, const gVector& n,
                  bool toeSide)
{
    const gVector& edgeFrom = toeSide ? floor.leftToe : floor.leftHeel;
    const gVector edgeTo = toeSide ? floor.rightToe : floor.rightHeel;
    const gVector along = (edgeTo - edgeFrom).normal();
    float X[3], other[3], normal[3];
    commonnormal(X, other, normal, edgeFrom, along, B, n);
    const float reach = (M - B).mag();
    const float depth = (gVector(X[0], X[1], X[2]) - B).mag();
    // A polygon of no depth there cannot hold a centre of mass off the line.
    if (depth == 0.0f)
        return reach > 0.0f ? std::numeric_limits<double>::infinity() : 0.0;
    return static_cast<double>(reach) / depth;
}

}  // namespace

// The root control would take the support back before the step lands.
void FreeSteppingFoot(tnFigureImp* figure, int side)
{
    tnHumanImp* human = humanOf(figure);
    if (!human)
        return;
    const int support = human->getSupport();
    if (side == tnHuman::RIGHT && support == tnHuman::RIGHT_FOOT) {
        if (SetFigureSupport(figure, tnHuman::LEFT_FOOT))
            human->setRootControl(tnHuman::ROOT_DISABLE);
    } else if (side == tnHuman::LEFT && support == tnHuman::LEFT_FOOT) {
        if (SetFigureSupport(figure, tnHuman::RIGHT_FOOT))
            human->setRootControl(tnHuman::ROOT_DISABLE);
    }
}

int BalanceSteppingBehavior(tnFigureImp* figure)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    tnHumanImp* human = humanOf(figure);
    // A step drives the whole body: a human short of a part takes none.
    if (!human || !human->hasConstraints() || !human->hasAllParts())
        return 1;
    gVector M;
    if (tnSite* com = figure->getCOMSite())
        com->getGlobalPosition(M);
    M[1] = 0.0f;
    float t = 0.0f, s = 0.0f;
    FindFootBalanceInterp(&t, &s, figure);
    const FeetPoints feet(human);
    const gVector& L = feet.left;
    const gVector& R = feet.right;
    gVector u = R - L;
    u[1] = 0.0f;
    const float w = u.mag();
    u.normalize();
    const gVector n(u[2], 0.0f, -u[0]);
    const gVector B = L + times(t, R - L);
    const FloorPoints floor(human);
    const bool toeSide = s > 0.0f;
    const double ratio = depthRatio(floor, M, B, n, toeSide);
    const double at = t;
    if (!(ratio > 1.0 || at < 0.2 || at > 0.8))
        return 1;

    const gVector f = (floor.leftForward() + floor.rightForward()).normal();
    const float d = (R - L) * f;
    const float leg = human->getLegLength();
    const float k = leg > 0.0f ? w / leg : 0.0f;
    int side;
    if (at < 0.2)
        side = k > 0.6f ? tnHuman::RIGHT : tnHuman::LEFT;
    else if (at > 0.8)
        side = k > 0.6f ? tnHuman::LEFT : tnHuman::RIGHT;
    else if (d > 20.0f)
        side = toeSide ? tnHuman::LEFT : tnHuman::RIGHT;
    else if (d < -20.0f)
        side = toeSide ? tnHuman::RIGHT : tnHuman::LEFT;
    else
        side = at < 0.5 ? tnHuman::RIGHT : tnHuman::LEFT;

    tnHumanStepMotion* step = newStep(human, "balance_stepping", tnHumanStepMotion::BALANCE_STEP, side);
    step->setTargetPoint(side == tnHuman::RIGHT ? L : R);
    if (!readyToStep(figure, step, side))
        return 0;
    tnConstraint* own = step->getConstraint();
    step->setGoal(uprightFrame(own ? own->getEndEffectorSite() : nullptr));
    startStep(human, step);
    return 1;
}

int PelvisSteppingBehavior(tnFigureImp* figure)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    tnHumanImp* human = humanOf(figure);
    tnConstraint* pelvis = human ? human->getPelvisConstraint() : nullptr;
    if (!pelvis || !pelvis->getEndEffectorSite() || !human->hasConstraints() || !human->hasAllParts())
        return 0;
    const FloorPoints floor(human);
    const gVector a = floor.leftForward();
    const gVector b = floor.rightForward();
    gMatrix goal;
    GetSiteGoal(pelvis->getEndEffectorSite(), &goal);
    const gVector x = gVector(goal.m[0][0], 0.0f, goal.m[0][2]).normal();
    float xa[3], bx[3];
    crossproduct(xa, x, a);
    crossproduct(bx, b, x);
    const float angL = std::asin(std::fmax(-1.0f, std::fmin(1.0f, xa[1]))) * kDegrees;
    const float angR = std::asin(std::fmax(-1.0f, std::fmin(1.0f, bx[1]))) * kDegrees;
    const FeetPoints feet(human);
    const float apart = (feet.right - feet.left).mag();
    int side;
    if (angL > 45.0f)
        side = tnHuman::LEFT;
    else if (angR > 45.0f)
        side = tnHuman::RIGHT;
    else if (angL < -20.0f)
        side = tnHuman::LEFT;
    else if (angR < -20.0f)
        side = tnHuman::RIGHT;
    else
        return 0;

    tnHumanStepMotion* step = newStep(human, "pelvis_stepping", tnHumanStepMotion::PELVIS_STEP, side);
    if (side == tnHuman::RIGHT) {
        step->setTargetPoint(a);
        step->setStancePoint(feet.left);
        step->setSidewaysOffset(-apart);
    } else {
        step->setTargetPoint(b);
        step->setStancePoint(feet.right);
        step->setSidewaysOffset(apart);
    }
    if (!readyToStep(figure, step, side))
        return 0;
    step->setGoal(gMatrix());
    startStep(human, step);
    return 1;
}
