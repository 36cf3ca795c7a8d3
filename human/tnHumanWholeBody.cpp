// The human as a whole: releasing every control, posing, hand shapes, placing and turning, the
// whole-body force tree and the weight shared between the feet.
#include <cmath>
#include <string>

#include "gList.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigPhys.h"
#include "tnFigureImp.h"
#include "tnHandle.h"
#include "tnHandShape.h"
#include "tnHuman.h"
#include "tnHumanFinite.h"
#include "tnMessages.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSite.h"

namespace {

// Branch ends of the whole-body tree, in the order they are added.
const char* const kBranchEnds[] = {"right_toes", "left_toes", "bottom_head", "right_palm",
                                   "left_palm"};

gVector position(tnSite* site)
{
    gMatrix m;
    site->getGlobal(&m);
    return gVector(m.m[3][0], m.m[3][1], m.m[3][2]);
}

float distance(const gVector& a, const gVector& b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The figure's segment masses in kilograms (grams in the model).
float bodyWeight(tnFigure* figure)
{
    float grams = 0;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        grams += segment->getMass();
    return grams * 0.001f;
}

// A pose that placed a figure hanging from nothing took it, with the human: that is a failure.
int posed(tnFigure* figure, int result) { return tnDeferredDestruction::standing(figure) ? result : 0; }

}  // namespace

int tnHuman::bodyNeutral()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!tnDeferredDestruction::standing(m_figure))
        return 0;  // going: nothing more is done on it
    // Balance is released before the feet so that releasing them moves it no further.
    setArmControl(LEFT, ARM_RELEASE, ARM_SHOULDER, nullptr, nullptr);
    setArmControl(RIGHT, ARM_RELEASE, ARM_SHOULDER, nullptr, nullptr);
    setPelvisControl(PELVIS_RELEASE);
    setTorsoCentered(0);
    setTorsoControl(TORSO_RELEASE);
    setRootControl(ROOT_DISABLE);
    setBalanceControl(RELEASE_BALANCE, 0, 0);
    // Seating a figure hanging from nothing destroys it, and this human, on return.
    if (!tnDeferredDestruction::standing(m_figure))
        return 0;
    setFootControl(LEFT, FOOT_RELEASE, nullptr);
    setFootControl(RIGHT, FOOT_RELEASE, nullptr);
    setNeckCentered(0);
    setHeadControl(HEAD_RELEASE, nullptr, nullptr);
    setEyesControl(EYES_RELEASE, nullptr, nullptr);
    setKneeControl(LEFT, KNEE_RELEASE);
    setKneeControl(RIGHT, KNEE_RELEASE);
    return 1;
}

int tnHuman::poseBody(const char* posture)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!bodyNeutral())
        return 0;
    return posed(m_figure, m_figure->pose(posture));
}

int tnHuman::poseBody(tnPosture* posture)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!bodyNeutral())
        return 0;
    return posed(m_figure, m_figure->pose(posture));
}

// The figure reads the posture into its list and poses with it; adding it touches no control.
int tnHuman::poseFromFile(const char* posture, const char* file)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!bodyNeutral())
        return 0;
    return posed(m_figure, m_figure->poseFromFile(posture, file));
}

int tnHuman::shapeHand(int side, const char* shape, float amount)
{
    const char* file = tnHandShape::defaultFileFor(m_figure);
    tnHandShape* library = tnHandShape::findLibrary(file);
    if (!library)
        library = tnHandShape::load(file);
    return library ? library->apply(this, side, shape, amount) : 0;
}

int tnHuman::setLocation(gMatrix location)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!acceptFinite(this, "move there", allFinite(location)))
        return 0;
    // Null once the placement destroyed the figure of a human hanging from nothing, and this human.
    tnHandle<tnFigure> placed(m_figure);
    m_figure->setLocation(location);
    if (!tnDeferredDestruction::standing(placed.get()))
        return 0;
    SetBehaviorHoldConstraints(static_cast<tnFigureImp*>(m_figure));
    return 1;
}

int tnHuman::rotateBy(float angle, gVector& axis, int world)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!acceptFinite(this, "turn so", std::isfinite(angle) && allFinite(axis)))
        return 0;
    gMatrix location, turn;
    m_figure->getLocation(location);
    axisangletomatrix(turn.m, axis.v, angle);
    // Row vectors: the left factor applies first.
    if (world) {
        location.mult(turn);
        return setLocation(location);
    }
    turn.mult(location);
    return setLocation(turn);
}

int tnHuman::createWholeBodyForceTreeFID()
{
    tnFigPhys* physics = m_figure->getPhysical();
    if (physics && physics->findFIDForceTree())
        m_figure->deleteForceTreeFID();
    const std::string figureName = m_figure->getName() ? m_figure->getName() : "";
    tnSite* start = env->findSite((figureName + ".lower_torso.proximal").c_str());
    if (!start) {
        error("ERROR: The force tree start site is NULL\n");
        return 0;
    }
    if (!m_figure->defineRootForForceTreeFID(start)) {
        error("ERROR: The force tree start site definition is incorrect\n");
        return 0;
    }
    for (const char* branch : kBranchEnds) {
        const std::string name = figureName + "." + branch;
        if (!m_figure->addBranchToForceTreeFID(env->findSegment(name.c_str()))) {
            error("ERROR: Can not add the branch with end segment %s to the force tree\n",
                  name.c_str());
            return 0;
        }
    }
    if (!m_figure->createForceTreeFID()) {
        error("ERROR: Can't finish the force tree creation\n");
        return 0;
    }
    return 1;
}

int tnHuman::computeWeightDistribFID()
{
    tnFigPhys* physics = m_figure->getPhysical();
    if (!physics || !physics->findFIDForceTree()) {
        error("ERROR: you have to define the force tree first\n");
        return 0;
    }
    const float weight = bodyWeight(m_figure);
    if (!(weight > 0)) {
        error("ERROR: The weight of the human figure is zero or negative \n");
        return 0;
    }
    tnSite* com = static_cast<tnFigureImp*>(m_figure)->getCOMSite();
    if (!com) {
        error("ERROR: The site centerofmass for the human figure is NULL \n");
        return 0;
    }
    const std::string figureName = m_figure->getName() ? m_figure->getName() : "";
    tnSite* right = env->findSite((figureName + ".right_foot.toes").c_str());
    if (!right) {
        error("ERROR: The right contact site is NULL \n");
        return 0;
    }
    tnSite* left = env->findSite((figureName + ".left_foot.toes").c_str());
    if (!left) {
        error("ERROR: The left contact site is NULL \n");
        return 0;
    }
    const gVector m = position(com);
    const float dR = distance(position(right), m), dL = distance(position(left), m);
    if (!(dR + dL > 0)) {
        error("ERROR: Can't calculate the weight distribution coefficient\n");
        return 0;
    }
    const float load = env->getGravity() * weight / (dR + dL);
    gVector rightForce(0, load * dL, 0), leftForce(0, load * dR, 0);
    if (!m_figure->attachForceToSiteFID(right, rightForce)) {
        error("Error: Can't attach reactive force from the right side\n");
        return 0;
    }
    if (!m_figure->attachForceToSiteFID(left, leftForce)) {
        error("Error: Can't attach reactive force from the left side\n");
        return 0;
    }
    return 1;
}

tnSite* tnHuman::getLandmarkSite(landmarkSite which) const
{
    switch (which) {
    case LM_LEFT_TOES: case LM_RIGHT_TOES: return m_side[which - LM_LEFT_TOES].toes.get();
    case LM_LEFT_FOOT_DISTAL: case LM_RIGHT_FOOT_DISTAL:
        return m_side[which - LM_LEFT_FOOT_DISTAL].footDistal.get();
    case LM_LEFT_PALM: case LM_RIGHT_PALM: return m_side[which - LM_LEFT_PALM].palm.get();
    case LM_LEFT_EYE: case LM_RIGHT_EYE: return m_side[which - LM_LEFT_EYE].eye.get();
    case LM_LEFT_HIP_HANDLE: case LM_RIGHT_HIP_HANDLE:
        return m_side[which - LM_LEFT_HIP_HANDLE].hipHandle.get();
    case LM_LOWER_TORSO: return m_lowerTorso.get();
    case LM_HEAD_SIGHT: return m_headSight.get();
    case LM_CENTER_OF_MASS: return static_cast<tnFigureImp*>(m_figure)->getCOMSite();
    case LM_H_POINT: return m_hPoint.get();
    }
    return nullptr;
}

tnJoint* tnHuman::getLandmarkJoint(landmarkJoint which) const
{
    switch (which) {
    case LM_LEFT_SHOULDER: case LM_RIGHT_SHOULDER: return m_side[which].shoulder.get();
    case LM_LEFT_ELBOW: case LM_RIGHT_ELBOW: return m_side[which - LM_LEFT_ELBOW].elbow.get();
    case LM_LEFT_KNEE: case LM_RIGHT_KNEE: return m_side[which - LM_LEFT_KNEE].knee.get();
    }
    return nullptr;
}
