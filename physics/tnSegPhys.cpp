#include "tnSegPhys.h"

#include "tnFigure.h"
#include "tnMessages.h"
#include "tnPsurf.h"
#include "tnPsurfInertia.h"
#include "tnSegmentImp.h"

tnSegPhys::tnSegPhys()
    : m_segment(nullptr), m_com{0, 0, 0}, m_inertia{}, m_mass(0), m_density(1.0f), m_volume(0),
      m_flags(0)
{
}

tnSegPhys::tnSegPhys(tnSegmentImp* segment) : tnSegPhys()
{
    m_segment = segment;
    if (segment == nullptr)
        error("ERROR in tnSegPhys::tnSegPhys(Segment inSeg): No Seg associated with phys\n");
}

void tnSegPhys::getCenterOfMass(gVector& c) const { c = gVector(m_com[0], m_com[1], m_com[2]); }

void tnSegPhys::getInertiamat(float out[3][3]) const
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            out[i][j] = m_inertia[i][j];
}

void tnSegPhys::setHascom(int on) { setFlag(PHYS_HASCOM, on & 1); }

namespace {

const char* fullName(tnSegmentImp* segment)
{
    const char* name = segment ? segment->getFullName() : nullptr;
    return name ? name : "";
}

}  // namespace

tnPsurf* tnSegPhys::surface() const
{
    return m_segment ? dynamic_cast<tnPsurf*>(m_segment->getGeometry()) : nullptr;
}

void tnSegPhys::markFigureModified()
{
    tnFigure* figure = m_segment ? m_segment->getFigure() : nullptr;
    if (figure != nullptr)
        figure->setModified(1);
}

void tnSegPhys::setCenterOfMass(const float c[3])
{
    for (int i = 0; i < 3; i++)
        m_com[i] = c[i];
    setFlag(PHYS_COM, 1);
    markFigureModified();
}

int tnSegPhys::calcVolume()
{
    tnPsurf* psurf = surface();
    if (psurf == nullptr)
        return 0;
    double volume, mass, centre[3], inertia[3][3];
    if (!PsurfInertia(psurf, 1.0f, &volume, &mass, centre, inertia))
        return 0;
    m_volume = static_cast<float>(volume);
    return 1;
}

void tnSegPhys::storeMass(float mass)
{
    m_mass = mass;
    setFlag(PHYS_MASS, 1);
}

void tnSegPhys::storeDensity(float density)
{
    m_density = density;
    setFlag(PHYS_DENSITY, 1);
}

void tnSegPhys::storeCenterOfMass(const float c[3])
{
    for (int i = 0; i < 3; i++)
        m_com[i] = c[i];
    setFlag(PHYS_HASCOM | PHYS_COM, 1);
}

void tnSegPhys::setMass(float mass)
{
    m_mass = mass;
    setFlag(PHYS_MASS, 1);
    if (getDensityFlag()) {
        if (!(m_density > 0)) {
            error("ERROR: the negative density %.2f was found; the segment %s \n", m_density,
                  fullName(m_segment));
            return;
        }
        m_volume = m_mass / m_density;
    } else if (calcVolume()) {
        m_density = m_mass / m_volume;
    } else {
        tnFigure* figure = m_segment ? m_segment->getFigure() : nullptr;
        if (figure == nullptr || figure->getHuman() == nullptr)
            error("ERROR: the mass %.2f could not be set; the segment %s has no psurf \n", mass,
                  fullName(m_segment));
        return;
    }
    markFigureModified();
}

void tnSegPhys::setDensity(float density)
{
    if (!(density > 0))
        return;
    m_density = density;
    setFlag(PHYS_DENSITY, 1);
    if (getMassFlag()) {
        m_volume = m_mass / m_density;
    } else if (calcVolume()) {
        m_mass = m_density * m_volume;
    } else {
        error("ERROR: the density %.2f couldn't be set; the segment %s has no psurf \n", density,
              fullName(m_segment));
        return;
    }
    markFigureModified();
}

int tnSegPhys::updateMassDensityVolume()
{
    int massGiven = getMassFlag();
    int densityGiven = getDensityFlag();
    if (surface() == nullptr) {
        if (!massGiven || !densityGiven)
            return 0;
        if (!(m_density > 0)) {
            error("ERROR: the negative density %.2f was found; the segment %s \n", m_density,
                  fullName(m_segment));
            return 0;
        }
        m_volume = m_mass / m_density;
        return 1;
    }
    if (massGiven && densityGiven && m_density > 0)
        m_volume = m_mass / m_density;
    else if (!calcVolume())
        return 0;
    if (massGiven && !densityGiven)
        m_density = m_mass / m_volume;
    else if (!massGiven && densityGiven)
        m_mass = m_density * m_volume;
    if (massGiven || densityGiven)
        return 1;
    m_density = 1.0f;
    m_mass = m_volume;
    return 1;
}

int tnSegPhys::calcSegPhys()
{
    if (!updateMassDensityVolume())
        return 0;
    tnPsurf* psurf = surface();
    if (psurf == nullptr) {
        error("ERROR: can't calculate inertial properties of the segment %s without psurf \n",
              fullName(m_segment));
        return 0;
    }
    double volume, mass, centre[3], inertia[3][3];
    if (!PsurfInertia(psurf, m_density, &volume, &mass, centre, inertia)) {
        error("ERROR: PsurfInertia failed; the  segment: %s \n", fullName(m_segment));
        return 0;
    }
    setFlag(PHYS_HASCOM, 1);
    storeInertia(centre, inertia, 1.0);
    return 1;
}

void tnSegPhys::storeInertia(const double centre[3], const double inertia[3][3], double divisor)
{
    if (centre != nullptr)
        for (int i = 0; i < 3; i++)
            m_com[i] = static_cast<float>(centre[i]);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m_inertia[i][j] = static_cast<float>(inertia[i][j] / divisor);
}

void tnSegPhys::figureInertiaPass(int force)
{
    tnPsurf* psurf = surface();
    if (psurf == nullptr || (getHascom() && !force))
        return;
    double volume = 0, mass = 0, centre[3] = {0, 0, 0}, inertia[3][3] = {};
    if (!PsurfInertia(psurf, m_density, &volume, &mass, centre, inertia)) {
        mass = 0;
        for (int i = 0; i < 3; i++)
            centre[i] = 0;
    }
    if (!getMassFlag())
        m_mass = static_cast<float>(mass);
    setFlag(PHYS_HASCOM, 1);
    storeInertia(getCenterofmassFlag() || force ? nullptr : centre, inertia, 1000.0);
}

int tnSegPhys::updateSegPhys(int force)
{
    if (surface() == nullptr)
        return 0;
    if (!force && getHascom())
        return 1;
    if (calcSegPhys())
        return 1;
    error("tnSegPhys: can't recalculate the phys. properties  of the segment %s \n",
          fullName(m_segment));
    return 0;
}

// No force tree can be built yet, so none holds the segment.
int tnSegPhys::getForceFID(double*, double*) { return 0; }
int tnSegPhys::getExternalForceFID(double*, double*) { return 0; }
int tnSegPhys::FIDClearSegmentForces() { return 0; }
