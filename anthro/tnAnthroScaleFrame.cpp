/*
 * Puts a human into one fixed seated placement for scaling and back again afterwards, holds an
 * anchor site still across a change, and measures distances between named sites. A ScalingFrame
 * does the first by calling preScaling when it is built and postScaling when it dies; it carries
 * the saved location, behaviours, joints, mode and support itself, while the root site travels on
 * the m_frameRoots stack, so frames must end in the reverse order of their start. storeAnchorSite
 * has to run before the body changes and restoreAnchorSite after it. Steps that may make the human
 * go are followed by a check before its figure is used again.
 */
#include <cmath>
#include <string>

#include "gList.h"
#include "humanBehaviors.h"
#include "tnAnthroScaleImp.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnGlobal.h"
#include "tnJoint.h"
#include "tnJointFunctions.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnSite.h"

namespace {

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

// The distance along one axis, 0 to 2, or -1 for a bad axis or a site that is not found. The
// translation is row 3 of the matrix, so positions 12 and 9.5 give 2.5; a real result is never
// negative and cannot be mistaken for -1.
float axisDistance(const char* a, const char* b, int axis, bool local)
{
    gMatrix ma, mb;
    if (axis < 0 || axis > 2 || !siteTransform(a, local, ma) || !siteTransform(b, local, mb))
        return -1.0f;
    return std::fabs(ma.m[3][axis] - mb.m[3][axis]);
}

}  // namespace

bool tnAnthroScaleImp::placeable(tnHuman* human, const char* entry)
{
    // Only a figure that exists and hangs from no site is refused; a null human or figure passes,
    // so true does not prove that there is a figure.
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!figure || FigureHangsFromASite(figure))
        return true;
    error("%s: the figure of human %s hangs from no site\n", entry, figure->getName() ? figure->getName() : "");
    return false;
}

bool tnAnthroScaleImp::going(tnHuman* human)
{
    return human && tnDeferredDestruction::isGoing(human->getFigure());
}

bool tnAnthroScaleImp::goingRestoring(tnHuman* human, int simulationMode)
{
    if (!going(human))
        return false;
    tn.simulationMode = simulationMode;
    return true;
}

void tnAnthroScaleImp::storeBehaviors(humanBehaviors* out) { storeHumanBehaviors(m_human, out); }

void tnAnthroScaleImp::restoreBehaviors(humanBehaviors b) { restoreHumanBehaviors(m_human, b); }

int tnAnthroScaleImp::jointSnapshotSize() { return humanJointValueCount(m_human); }

int tnAnthroScaleImp::resetFigureJoints(float* values, int count) { return resetHumanJoints(m_human, values, count); }

void tnAnthroScaleImp::preScaling(gMatrix* location, humanBehaviors* behaviors, int* simulationMode,
                                  float* jointValues, int* jointValueCount, tnHuman::supportType* support)
{
    tnFigure* figure = m_human->getFigure();
    // Pushed before setSupport below can change the root; postScaling pops it and hands it to
    // putBackSupport.
    m_frameRoots.emplace_back(figure->getRoot());
    figure->getLocation(*location);
    storeBehaviors(behaviors);
    *jointValueCount = resetFigureJoints(jointValues, 0);
    *simulationMode = tn.simulationMode;
    *support = static_cast<tnHuman::supportType>(m_human->getSupport());
    m_human->bodyNeutral();
    if (going(m_human))
        return;
    m_human->setSupport(tnHuman::SEATED);
    if (going(m_human))
        return;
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
    // An empty stack leaves the handle null, and the support is then put back without a saved
    // root.
    if (!m_frameRoots.empty()) {
        root = m_frameRoots.back();
        m_frameRoots.pop_back();
    }
    // A human that went is left as it is; the simulation mode comes back either way.
    const auto stops = [&] { return goingRestoring(m_human, simulationMode); };
    if (stops())
        return;
    m_human->getFigure()->setModified(1);
    m_human->putBackSupport(support, root.get());
    if (stops())
        return;
    m_human->setLocation(location);
    if (stops())
        return;
    resetFigureJoints(jointValues, jointValueCount);
    restoreBehaviors(behaviors);
    if (stops())
        return;
    m_human->putBackSupport(support, root.get());
    tn.simulationMode = simulationMode;
}

// One element more than the snapshot needs, so the buffer has an element even when the human has
// no joint values.
tnAnthroScaleImp::ScalingFrame::ScalingFrame(tnAnthroScaleImp& scaler)
    : m_scaler(scaler), m_jointValues(static_cast<size_t>(scaler.jointSnapshotSize()) + 1)
{
    tnDeferredDestruction deferred;
    m_scaler.preScaling(&m_location, &m_behaviors, &m_simulationMode, m_jointValues.data(), &m_jointValueCount,
                        &m_support);
}

tnAnthroScaleImp::ScalingFrame::~ScalingFrame()
{
    tnDeferredDestruction deferred;
    m_scaler.postScaling(m_location, m_behaviors, m_simulationMode, m_jointValues.data(), m_jointValueCount,
                         m_support);
}

bool tnAnthroScaleImp::storeAnchorSite(tnSite* site)
{
    // A null site also clears the anchor of an earlier call, so the next restoreAnchorSite leaves
    // the figure where it is.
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
    if (!anchor || going(m_human))
        return false;
    tnFigure* figure = m_human->getFigure();
    gMatrix location, now;
    figure->getLocation(location);
    anchor->getGlobal(now);
    // The location is multiplied by the inverse of where the anchor is now and then by where it
    // was, which cancels the anchor's drift. Without rotation, an anchor stored at height 10 and
    // found at 12 lowers the figure by 2.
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

// Site names come without the figure: for a figure named "human", "right_thumb2.tip" is looked up
// as "human.right_thumb2.tip". An axis of -1 asks for the straight-line distance; other values
// outside 0 to 2 give -1.
float tnAnthroScaleImp::humanSiteDistance(const char* siteA, const char* siteB, int axis)
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!figure || !figure->getName())
        return -1;
    const std::string prefix = std::string(figure->getName()) + ".";
    const std::string a = prefix + siteA, b = prefix + siteB;
    return axis == -1 ? site2SiteDistance(a.c_str(), b.c_str()) : site2SiteDistance(a.c_str(), b.c_str(), axis);
}
