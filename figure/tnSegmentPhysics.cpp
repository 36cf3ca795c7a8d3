// A segment's mass properties (kept by its physics record) and the constraints aimed at it.
#include <vector>

#include "gList.h"
#include "tnConstraint.h"
#include "tnDeferredDestruction.h"
#include "tnFigureConstraints.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnFiniteValues.h"
#include "tnHumanFunctions.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSite.h"

tnSegPhys* tnSegmentImp::getPhysical() { return m_phys; }

// The record is made on the first call and reused afterwards, but its values are calculated again
// on each call.
tnSegPhys* tnSegmentImp::newSegPhys()
{
    if (m_phys == nullptr)
        m_phys = new tnSegPhys(this);
    m_phys->calcSegPhys();
    return m_phys;
}

int tnSegmentImp::updateMassDensityVolume()
{
    return m_phys ? m_phys->updateMassDensityVolume() : 0;
}

int tnSegmentImp::updatePhysical(int force) { return m_phys ? m_phys->updateSegPhys(force) : 0; }

float tnSegmentImp::getMass() { return m_phys ? m_phys->getMass() : 0.0f; }

float tnSegmentImp::getDensity() { return m_phys ? m_phys->getDensity() : 0.0f; }

// The record keeps cubic centimetres.
float tnSegmentImp::getVolume()
{
    // A cubic metre is 1,000,000 cubic centimetres, so a record of 2500 is returned as 0.0025. The
    // division is done in double and narrowed at the end.
    return m_phys ? static_cast<float>(static_cast<double>(m_phys->getVolume()) / 1000000.0) : 0.0f;
}

// Without a physics record c is left as the caller set it, so the caller should initialise it;
// getInertiaMatrix treats m the same way.
void tnSegmentImp::getCenterOfMass(gVector& c)
{
    if (m_phys != nullptr)
        m_phys->getCenterOfMass(c);
}

void tnSegmentImp::getInertiaMatrix(float m[3][3])
{
    if (m_phys != nullptr)
        m_phys->getInertiamat(m);
}

int tnSegmentImp::getHascom() { return m_phys ? m_phys->getHascom() : 0; }

int tnSegmentImp::getMassFlag() { return m_phys ? m_phys->getMassFlag() : 0; }

int tnSegmentImp::getDensityFlag() { return m_phys ? m_phys->getDensityFlag() : 0; }

// A mass that is not finite is refused before it reaches the record. The figure's inertia is
// brought up to date first, then the centre of mass of a figure carrying it, which includes this
// one. setDensity follows the same order.
void tnSegmentImp::setMass(float mass)
{
    if (m_phys == nullptr || !finiteValue(mass, "setMass", getFullName()))
        return;
    m_phys->setMass(mass);
    FigureInertia(m_figure, 1);
    recomputeCarrierCOM();
}

void tnSegmentImp::setDensity(float density)
{
    if (m_phys == nullptr || !finiteValue(density, "setDensity", getFullName()))
        return;
    m_phys->setDensity(density);
    FigureInertia(m_figure, 1);
    recomputeCarrierCOM();
}

// A figure hung from another figure's site adds to that figure's centre of mass.
void tnSegmentImp::recomputeCarrierCOM()
{
    if (m_figure == nullptr)
        return;
    tnSite* from = m_figure->getAttachedTo();
    // A figure attached to a site of the world segment has no carrier to update.
    if (from == nullptr || from->getSegment() == env->getWorld())
        return;
    tnFigure* carrier = from->getFigure();
    if (carrier != nullptr)
        carrier->setCOM();
}

// ---- constraints aimed at the segment ----

int tnSegmentImp::constraintAimsHere(tnConstraint* constraint)
{
    // The goal type decides which getter applies: segment, node and face goals name their segment
    // directly, while a site goal is followed to the segment it lies on. Other goal types do not
    // count as aiming here.
    switch (constraint->getGoalType()) {
    case tnValue::V_SEGMENT:
    case tnValue::V_NODE:
    case tnValue::V_FACE:
        return constraint->getGoalSegment() == this;
    case tnValue::V_SITE: {
        tnSite* site = constraint->getGoalSite();
        return site != nullptr && site->getSegment() == this;
    }
    default:
        return 0;
    }
}

// Constraints ending on the segment go too: they would have no end effector left.
int tnSegmentImp::removeConnectedConstraints()
{
    tnDeferredDestruction deferred;
    // Candidates are gathered by the segment and its sites, since a constraint may name just a
    // site. The predicate then picks those that aim at the segment or have their end effector on
    // it.
    std::vector<const void*> named{this};
    for (gList* node = gList::iterator(m_sites, nullptr); node; node = gList::iterator(m_sites, node))
        named.push_back(static_cast<tnSite*>(node->data));
    return DropConstraintsAmong(ConstraintsNaming(named), [this](tnConstraint* constraint) {
        return constraintAimsHere(constraint) || constraint->getEndEffectorSegment() == this;
    });
}
