#include <cmath>
#include <string>

#include "gList.h"
#include "humanBehaviors.h"
#include "tnAnthroScaleImp.h"
#include "tnFigure.h"
#include "tnGlobal.h"
#include "tnJoint.h"
#include "tnScene.h"
#include "tnSite.h"

namespace {

// Values a joint without DOFs keeps in the snapshot: its displacement and its inverse.
constexpr int kDisplacementValues = 32;

void copyMatrix(float* out, const gMatrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = m.m[r][c];
}

gMatrix readMatrix(const float* in)
{
    gMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = in[4 * r + c];
    return m;
}

// The global (or local) transform of the site of that full dotted name; false when there is none.
bool siteTransform(const char* name, bool local, gMatrix& out)
{
    tnSite* site = env && name ? env->findSite(name) : nullptr;
    if (!site)
        return false;
    if (local)
        site->getLocation(&out);
    else
        site->getGlobal(out);
    return true;
}

float axisDistance(const char* a, const char* b, int axis, bool local)
{
    gMatrix ma, mb;
    if (axis < 0 || axis > 2 || !siteTransform(a, local, ma) || !siteTransform(b, local, mb))
        return -1.0f;
    return std::fabs(ma.m[3][axis] - mb.m[3][axis]);
}

}  // namespace

void tnAnthroScaleImp::storeBehaviors(humanBehaviors* out)
{
    tnHuman* h = m_human;
    out->headControlType = static_cast<tnHuman::headCtrlType>(h->getHeadControlType());
    h->getHeadControlGoal(out->headControlGoal);
    out->headControlRef = h->getHeadControlRef();
    out->eyesControlType = static_cast<tnHuman::eyeCtrlType>(h->getEyesControlType());
    h->getEyesControlGoal(out->eyesControlGoal);
    out->eyesControlRef = h->getEyesControlRef();
    out->neckCentered = h->getNeckCentered();
    out->torsoControlType = static_cast<tnHuman::torsoCtrlType>(h->getTorsoControlType());
    out->torsoParams = static_cast<tnHuman::torsoParams>(h->getTorsoParams());
    out->torsoCentered = h->getTorsoCentered();
    h->getTorsoAngles(out->torsoAngles);
    out->torsoLow = h->getTorsoLow();
    out->torsoHigh = h->getTorsoHigh();
    out->torsoInitiator = h->getTorsoInitiator();
    out->torsoResistor = h->getTorsoResistor();
    out->torsoResistance = h->getTorsoResistance();
    out->torsoInterp = h->getTorsoInterp();
    out->rootControlType = static_cast<tnHuman::rootCtrlType>(h->getRootControlType());
    h->getBalanceGoal(out->balanceGoal);
    out->balanceInterpX = h->getBalanceControlInterpX();
    out->balanceInterpZ = h->getBalanceControlInterpZ();
    out->balanceControlType = static_cast<tnHuman::balanceCtrlType>(h->getBalanceControlType());
    for (int side = tnHuman::LEFT; side <= tnHuman::RIGHT; ++side) {
        armBehavior& arm = out->arms[side];
        arm.armControlType = static_cast<tnHuman::armCtrlType>(h->getArmControlType(side));
        arm.armControlBase = static_cast<tnHuman::armJoint>(h->getArmControlBase(side));
        arm.armControlRef = h->getArmControlRef(side);
        arm.armControlGoal = h->getArmControlGoal(side);
        h->getShoulderAngles(side, arm.shoulderAngles);
    }
    for (int side = tnHuman::LEFT; side <= tnHuman::RIGHT; ++side) {
        legBehavior& leg = out->legs[side];
        leg.footControlType = static_cast<tnHuman::footCtrlType>(h->getFootControlType(side));
        leg.footControlRef = h->getFootControlRef(side);
        leg.kneeControlType = static_cast<tnHuman::kneeCtrlType>(h->getKneeControlType(side));
    }
    out->stepBalanceControlType = static_cast<tnHuman::stepBalanceCtrlType>(h->getStepBalanceControlType());
    out->stepPelvisControlType = static_cast<tnHuman::stepPelvisCtrlType>(h->getStepPelvisControlType());
}

// The balance goal and the shoulder angles are recorded only; the controls derive them again.
void tnAnthroScaleImp::restoreBehaviors(humanBehaviors b)
{
    tnHuman* h = m_human;
    h->setHeadControl(b.headControlType, &b.headControlGoal, b.headControlRef.get());
    h->setEyesControl(b.eyesControlType, &b.eyesControlGoal, b.eyesControlRef.get());
    h->setNeckCentered(b.neckCentered);
    h->bendTorso(b.torsoParams, b.torsoAngles, b.torsoLow, b.torsoHigh, b.torsoInitiator, b.torsoResistor,
                 b.torsoResistance, b.torsoInterp);
    h->setTorsoControl(b.torsoControlType);
    h->setTorsoCentered(b.torsoCentered);
    h->setRootControl(b.rootControlType);
    h->setStepBalanceControl(b.stepBalanceControlType);
    h->setStepPelvisControl(b.stepPelvisControlType);
    h->setBalanceControl(b.balanceControlType, b.balanceInterpX, b.balanceInterpZ);
    for (int side = tnHuman::LEFT; side <= tnHuman::RIGHT; ++side) {
        const armBehavior& arm = b.arms[side];
        h->setArmControl(static_cast<tnHuman::sides>(side), arm.armControlType, arm.armControlBase,
                         arm.armControlRef.get(), arm.armControlGoal.get());
    }
    for (int side = tnHuman::LEFT; side <= tnHuman::RIGHT; ++side) {
        const legBehavior& leg = b.legs[side];
        h->setFootControl(static_cast<tnHuman::sides>(side), leg.footControlType, leg.footControlRef.get());
        h->setKneeControl(static_cast<tnHuman::sides>(side), leg.kneeControlType);
    }
}

int tnAnthroScaleImp::jointSnapshotSize()
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure)
        return 0;
    int size = 0;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        const int n = joint->getNDOFs();
        size += n > 0 ? n : kDisplacementValues;
    }
    return size;
}

int tnAnthroScaleImp::resetFigureJoints(float* values, int count)
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure || !values)
        return 0;
    const bool restore = count > 0;
    static const float zeros[6] = {};
    int n = 0;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        if (joint->getNDOFs() != 0) {
            if (restore) {
                joint->setAngles(values + n, 0);
                n += joint->getNDOFs();
            } else {
                n += joint->getAngles(values + n, 0);
                joint->setAngles(zeros, 0);
            }
            continue;
        }
        if (restore) {
            const gMatrix displacement = readMatrix(values + n);
            const gMatrix inverse = readMatrix(values + n + 16);
            joint->setDisplacement(&displacement, &inverse);
        } else {
            gMatrix displacement, inverse;
            joint->getDisplacement(&displacement, &inverse);
            copyMatrix(values + n, displacement);
            copyMatrix(values + n + 16, inverse);
            const gMatrix identity;
            joint->setDisplacement(&identity, &identity);
        }
        n += kDisplacementValues;
    }
    return n;
}

void tnAnthroScaleImp::preScaling(gMatrix* location, humanBehaviors* behaviors, int* simulationMode,
                                  float* jointValues, int* jointValueCount, tnHuman::supportType* support)
{
    tnFigure* figure = m_human->getFigure();
    m_frameRoots.emplace_back(figure->getRoot());
    figure->getLocation(*location);
    storeBehaviors(behaviors);
    *jointValueCount = resetFigureJoints(jointValues, 0);
    *simulationMode = tn.simulationMode;
    *support = static_cast<tnHuman::supportType>(m_human->getSupport());
    m_human->bodyNeutral();
    m_human->setSupport(tnHuman::SEATED);
    tn.simulationMode = 0;
    gMatrix pose;
    pose.setRotation(gVector(-1.570795f, 0.0f, -1.570795f));
    pose.setTranslation(gVector(-10.0f, 84.0f, -10.0f));
    figure->setLocation(pose);
}

// The saved location belongs to the saved support's root site, so that support is set before the
// location and again after the behaviours, which may change it.
void tnAnthroScaleImp::postScaling(gMatrix location, humanBehaviors behaviors, int simulationMode,
                                   float* jointValues, int jointValueCount, tnHuman::supportType support)
{
    tnHandle<tnSite> root;
    if (!m_frameRoots.empty()) {
        root = m_frameRoots.back();
        m_frameRoots.pop_back();
    }
    m_human->getFigure()->setModified(1);
    m_human->putBackSupport(support, root.get());
    m_human->setLocation(location);
    resetFigureJoints(jointValues, jointValueCount);
    restoreBehaviors(behaviors);
    m_human->putBackSupport(support, root.get());
    tn.simulationMode = simulationMode;
}

tnAnthroScaleImp::ScalingFrame::ScalingFrame(tnAnthroScaleImp& scaler)
    : m_scaler(scaler), m_jointValues(static_cast<size_t>(scaler.jointSnapshotSize()) + 1)
{
    m_scaler.preScaling(&m_location, &m_behaviors, &m_simulationMode, m_jointValues.data(), &m_jointValueCount,
                        &m_support);
}

tnAnthroScaleImp::ScalingFrame::~ScalingFrame()
{
    m_scaler.postScaling(m_location, m_behaviors, m_simulationMode, m_jointValues.data(), m_jointValueCount,
                         m_support);
}

bool tnAnthroScaleImp::storeAnchorSite(tnSite* site)
{
    m_anchorSite = site;
    m_anchorTransform.id();
    if (!site)
        return false;
    site->getGlobal(m_anchorTransform);
    return true;
}

bool tnAnthroScaleImp::restoreAnchorSite()
{
    tnSite* anchor = m_anchorSite.get();
    if (!anchor)
        return false;
    tnFigure* figure = m_human->getFigure();
    gMatrix location, now;
    figure->getLocation(location);
    anchor->getGlobal(now);
    now.orthoInverse();
    location.orthoMult(now);
    location.orthoMult(m_anchorTransform);
    figure->setLocation(location);
    return true;
}

float tnAnthroScaleImp::site2SiteDistance(const char* siteA, const char* siteB, int axis)
{
    return axisDistance(siteA, siteB, axis, false);
}

float tnAnthroScaleImp::site2SiteDistance(const char* siteA, const char* siteB)
{
    gMatrix a, b;
    if (!siteTransform(siteA, false, a) || !siteTransform(siteB, false, b))
        return -1.0f;
    const double dx = a.m[3][0] - b.m[3][0], dy = a.m[3][1] - b.m[3][1], dz = a.m[3][2] - b.m[3][2];
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

float tnAnthroScaleImp::site2SiteLocalAxisDistance(const char* siteA, const char* siteB, int axis)
{
    return axisDistance(siteA, siteB, axis, true);
}

float tnAnthroScaleImp::humanSiteDistance(const char* siteA, const char* siteB, int axis)
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure || !figure->getName())
        return -1;
    const std::string prefix = std::string(figure->getName()) + ".";
    const std::string a = prefix + siteA, b = prefix + siteB;
    return axis == -1 ? site2SiteDistance(a.c_str(), b.c_str()) : site2SiteDistance(a.c_str(), b.c_str(), axis);
}
