/*
 * Holds the physical record of one segment: mass, density, volume, centre of mass, inertia and the
 * latest force vectors. Flags tell which of mass and density were given; the missing values are
 * derived from mass = density * volume, with the volume taken from the segment's polygon surface
 * where needed. solidProperties is the common way to the surface integrals, and PHYS_HASCOM marks
 * that their results are stored, which lets later unforced updates return early. The force methods
 * copy results out of the InvDynamics trees that hold the segment, computing them first in the
 * FIDGet calls.
 */
#include "tnSegPhys.h"

#include <cmath>
#include <vector>

#include "InvDynamics.h"
#include "gMatrix.h"
#include "tnArguments.h"
#include "tnCollision.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnFinite.h"
#include "tnMessages.h"
#include "tnPsurf.h"
#include "tnPsurfInertia.h"
#include "tnSegmentImp.h"

// Flags start at zero, so nothing counts as given; the density of 1 is then just a starting value.
tnSegPhys::tnSegPhys()
    : m_segment(nullptr), m_com{0, 0, 0}, m_inertia{}, m_mass(0), m_density(1.0f), m_volume(0),
      m_inertiaGlobal{}, m_groupCentroid{0, 0, 0}, m_groupMass(0), m_slots{}, m_flags(0)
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
    // Testing out in the loop condition makes a null buffer a request that writes nothing.
    for (int i = 0; out && i < 3; i++)
        for (int j = 0; j < 3; j++)
            out[i][j] = m_inertia[i][j];
}

void tnSegPhys::getGroupCentroid(float out[3]) const
{
    for (int i = 0; out && i < 3; i++)
        out[i] = m_groupCentroid[i];
}

// The input is checked before the first write, so a refused tensor leaves the old one whole.
// getIglobal returns the value set here only while PHYS_HASCOM is set and no recalculation is
// forced.
void tnSegPhys::setIglobal(const float in[3][3])
{
    if (!tnGiven(in, "tnSegPhys::setIglobal", "inertia"))
        return;
    if (!allFinite(&in[0][0], 9)) {
        error("tnSegPhys::setIglobal: an inertia that is not finite is refused\n");
        return;
    }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m_inertiaGlobal[i][j] = in[i][j];
}

void tnSegPhys::getSlot(Slot slot, float out[3]) const
{
    for (int i = 0; out && i < 3; i++)
        out[i] = m_slots[slot][i];
}

// All three components are checked before any is written, so a slot never ends up half updated by
// a refused vector.
void tnSegPhys::setSlot(Slot slot, const float in[3])
{
    if (!tnGiven(in, "tnSegPhys::set", "vector"))
        return;
    if (!allFinite(in, 3)) {
        error("tnSegPhys::set: a vector that is not finite is refused\n");
        return;
    }
    for (int i = 0; i < 3; i++)
        m_slots[slot][i] = in[i];
}

// Only the lowest bit counts: 1 and 3 set the flag, 0 and 2 clear it. Clearing it makes the next
// updateSegPhys calculate again.
void tnSegPhys::setHascom(int on) { setFlag(PHYS_HASCOM, on & 1); }

namespace {

const char* fullName(tnSegmentImp* segment)
{
    const char* name = segment ? segment->getFullName() : nullptr;
    return name ? name : "";
}

}  // namespace

// Null when there is no segment, no geometry, or a geometry of a type other than tnPsurf; callers
// treat these cases alike.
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

// Sets PHYS_COM, which makes figureInertiaPass keep this centre instead of the surface's own. In
// contrast to storeCenterOfMass it also marks the figure modified and leaves PHYS_HASCOM alone.
void tnSegPhys::setCenterOfMass(const float c[3])
{
    if (!tnGiven(c, "tnSegPhys::setCenterOfMass", "centre") ||
        !(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]))) {
        // This message is about the values, so it is left out for a null pointer.
        if (c)
            error("tnSegPhys::setCenterOfMass: the centre of segment %s is not finite\n", fullName(m_segment));
        return;
    }
    for (int i = 0; i < 3; i++)
        m_com[i] = c[i];
    setFlag(PHYS_COM, 1);
    markFigureModified();
}

// Integrates the surface in segment coordinates, or in global ones when world is set. Refused
// arguments leave the results untouched; a missing or unusable surface sets them to zero. Both
// return 0.
int tnSegPhys::solidProperties(float density, double* volume, double* mass, double centre[3],
                               double inertia[3][3], bool world) const
{
    if (!tnGiven(volume, "tnSegPhys::solidProperties", "result") || !tnGiven(mass, "tnSegPhys::solidProperties", "result") ||
        !tnGiven(centre, "tnSegPhys::solidProperties", "result") ||
        !tnGiven(inertia, "tnSegPhys::solidProperties", "result") ||
        !tnFiniteArg(density, "tnSegPhys::solidProperties", "density"))
        return 0;
    tnPsurf* psurf = surface();
    const int got = psurf != nullptr &&
                    (world ? GlobalsPsurfInertia(psurf, density, volume, mass, centre, inertia)
                           : PsurfInertia(psurf, density, volume, mass, centre, inertia));
    // A flat or inward-wound surface counts as none: no infinite or negative mass or density.
    if (got && *volume > 0)
        return 1;
    *volume = *mass = 0;
    for (int i = 0; i < 3; i++) {
        centre[i] = 0;
        for (int j = 0; j < 3; j++)
            inertia[i][j] = 0;
    }
    return 0;
}

// Unit density is enough because only the volume is wanted. On failure the caller's value stays as
// it was, which calcVolume relies on to keep m_volume.
bool tnSegPhys::surfaceVolume(float* volume) const
{
    double v, mass, centre[3], inertia[3][3];
    if (!solidProperties(1.0f, &v, &mass, centre, inertia))
        return false;
    *volume = static_cast<float>(v);
    return true;
}

int tnSegPhys::calcVolume() { return surfaceVolume(&m_volume) ? 1 : 0; }

// A stored value that is not finite would reach every mass sum and torque: refused.
bool tnSegPhys::storable(float value, const char* call)
{
    if (std::isfinite(value))
        return true;
    error("tnSegPhys::%s: a value that is not finite is refused\n", call);
    return false;
}

void tnSegPhys::storeMass(float mass)
{
    if (!storable(mass, "storeMass"))
        return;
    m_mass = mass;
    setFlag(PHYS_MASS, 1);
}

// Records the density as given without adjusting mass or volume; setDensity does that.
void tnSegPhys::storeDensity(float density)
{
    if (!storable(density, "storeDensity"))
        return;
    m_density = density;
    setFlag(PHYS_DENSITY, 1);
}

void tnSegPhys::storeCenterOfMass(const float c[3])
{
    if (!tnGiven(c, "tnSegPhys::storeCenterOfMass", "centre"))
        return;
    if (!allFinite(c, 3)) {
        error("tnSegPhys::storeCenterOfMass: a centre that is not finite is refused\n");
        return;
    }
    for (int i = 0; i < 3; i++)
        m_com[i] = c[i];
    setFlag(PHYS_HASCOM | PHYS_COM, 1);
}

// A given density is kept and the volume follows: mass 10 at density 2 gives volume 5. Otherwise
// the surface sets the volume and the density follows: mass 10 in volume 4 gives 2.5. That derived
// density is not flagged as given, so a later mass derives it anew.
void tnSegPhys::setMass(float mass)
{
    // No infinite or negative mass: the inverse dynamics would carry it into every torque.
    if (!(mass >= 0 && std::isfinite(mass))) {
        error("ERROR: the mass %g could not be set; the segment %s takes a finite mass of 0 or "
              "more \n",
              mass, fullName(m_segment));
        return;
    }
    // Stored before anything is derived, so the mass stays given even when no volume or density
    // can be worked out below.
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
        // A segment whose figure has a human may lack a surface without a message; the stored mass
        // is kept there too.
        tnFigure* figure = m_segment ? m_segment->getFigure() : nullptr;
        if (figure == nullptr || figure->getHuman() == nullptr)
            error("ERROR: the mass %.2f could not be set; the segment %s has no psurf \n", mass,
                  fullName(m_segment));
        return;
    }
    markFigureModified();
}

// If the mass was given it is kept and the volume becomes mass / density; otherwise the mass comes
// from the surface volume. Zero and negative densities are ignored without a message.
void tnSegPhys::setDensity(float density)
{
    if (!std::isfinite(density)) {
        error("ERROR: the density %g couldn't be set; the segment %s takes a finite density \n",
              density, fullName(m_segment));
        return;
    }
    if (!(density > 0))
        return;
    float volume = 0;
    if (getMassFlag()) {
        volume = m_mass / density;
    } else if (!surfaceVolume(&volume)) {
        // The density is kept although no mass follows from it yet, so that
        // updateMassDensityVolume can use it once a mass or a surface is there.
        storeDensity(density);
        error("ERROR: the density %.2f couldn't be set; the segment %s has no psurf \n", density,
              fullName(m_segment));
        return;
    } else if (!std::isfinite(density * volume)) {
        error("ERROR: the density %g couldn't be set; the segment %s would get an infinite mass \n",
              density, fullName(m_segment));
        return;
    } else {
        m_mass = density * volume;
    }
    storeDensity(density);
    m_volume = volume;
    markFigureModified();
}

// Completes the three values from those flagged as given, without changing the flags. For a
// surface of volume 4, a mass of 10 alone gives density 2.5, a density of 3 alone gives mass 12,
// and neither gives density 1 and mass 4. Without a surface both mass and density must be given.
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
    // With both given, the volume follows from them and the surface is not measured. A density
    // that is not positive cannot be divided by, so the surface volume is used then.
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

int tnSegPhys::calcSegPhys() { return calcInertia(false); }

int tnSegPhys::calcSegPhysGlobals() { return calcInertia(true); }

// Mass and density are settled first, because the integration uses m_density. Its own volume and
// mass are discarded, leaving the members as updateMassDensityVolume set them; only centre and
// inertia are stored.
int tnSegPhys::calcInertia(bool world)
{
    if (!updateMassDensityVolume())
        return 0;
    tnPsurf* psurf = surface();
    if (psurf == nullptr) {
        error("ERROR: can't calculate inertial properties of the segment %s without psurf \n",
              fullName(m_segment));
        return 0;
    }
    float sphere[4];
    // Has to come before the integration in global coordinates, since GlobalsPsurfInertia refuses
    // a surface whose gnodes is null.
    if (world && GetPsurfGlobals(m_segment, sphere) != 0) {
        error("ERROR: Can't get psurf globals for segment %s\n", fullName(m_segment));
        return 0;
    }
    double volume, mass, centre[3], inertia[3][3];
    if (!solidProperties(m_density, &volume, &mass, centre, inertia, world)) {
        error("ERROR: %s failed; the  segment: %s \n", world ? "GlobalsPsurfInertia" : "PsurfInertia",
              fullName(m_segment));
        return 0;
    }
    setFlag(PHYS_HASCOM, 1);
    storeInertia(centre, inertia, 1.0);
    return 1;
}

// Turns the stored inertia into world axes when PHYS_HASCOM is clear or force is set; otherwise it
// hands out the tensor stored last. The rotation does not move the reference point.
void tnSegPhys::getIglobal(int force, float out[3][3])
{
    if (m_segment != nullptr && (!getHascom() || force)) {
        gMatrix global;
        m_segment->getGlobal(&global);
        // The record keeps products of inertia positive; the tensor that turns has them negated.
        double tensor[3][3];
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                tensor[i][j] = i == j ? m_inertia[i][j] : -m_inertia[i][j];
        // Row i of the transform is segment axis i in world axes: world = R^T T R.
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                // For a quarter turn about z, a diagonal tensor of 1, 2, 3 comes out as 2, 1, 3:
                // the x and y moments change places.
                double sum = 0;
                for (int k = 0; k < 3; k++)
                    for (int l = 0; l < 3; l++)
                        sum += static_cast<double>(global.m[k][i]) * tensor[k][l] * global.m[l][j];
                // Off the diagonal the sign is turned back to the record's positive convention.
                m_inertiaGlobal[i][j] = static_cast<float>(i == j ? sum : -sum);
            }
    }
    for (int i = 0; out && i < 3; i++)
        for (int j = 0; j < 3; j++)
            out[i][j] = m_inertiaGlobal[i][j];
}

// A null centre keeps the stored one. The divisor applies to the inertia only, not to the centre.
void tnSegPhys::storeInertia(const double centre[3], const double inertia[3][3], double divisor)
{
    if (centre != nullptr)
        for (int i = 0; i < 3; i++)
            m_com[i] = static_cast<float>(centre[i]);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m_inertia[i][j] = static_cast<float>(inertia[i][j] / divisor);
}

// Fills in the surface's properties unless they are already stored; force repeats the work. A
// given mass is kept, and only a missing one is taken from the integration.
void tnSegPhys::figureInertiaPass(int force)
{
    if (surface() == nullptr || (getHascom() && !force))
        return;
    double volume, mass, centre[3], inertia[3][3];
    solidProperties(m_density, &volume, &mass, centre, inertia);
    if (!getMassFlag())
        m_mass = static_cast<float>(mass);
    setFlag(PHYS_HASCOM, 1);
    // A centre that was given, or any forced pass, keeps m_com. The inertia is divided by 1000
    // here, so 5000 is stored as 5, while calcInertia stores it undivided.
    storeInertia(getCenterofmassFlag() || force ? nullptr : centre, inertia, 1000.0);
}

// Without force, a set PHYS_HASCOM is taken as up to date and nothing is calculated. A segment
// without a surface gives 0 and no message.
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

namespace {

// The scene's force trees that hold the segment, in list order; held, since a computation's
// callbacks may take trees away before the walk reaches them.
std::vector<InvDynamics::Handle> treesHolding(tnSegmentImp* segment)
{
    std::vector<InvDynamics::Handle> out;
    if (segment == nullptr)
        return out;
    for (const InvDynamics::Handle& held : InvDynamics::listed())
        if (held.get()->FindIDSegment(segment))
            out.push_back(held);
    return out;
}

// The trees deliver doubles while the slots hold floats.
void narrow(float out[3], const double in[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = static_cast<float>(in[i]);
}

}  // namespace

// The tree gives this force in local axes, so the conversion to inertial axes must come second.
// Both buffers are read back into the slots and so must be real ones of at least three values.
void tnSegPhys::forceFromTree(InvDynamics* tree, double* local, double* inertial)
{
    tree->GetSegmentForce(m_segment, local);
    tree->LocalToInertial(m_segment, inertial, local);
    narrow(m_slots[FORCE_LOCAL], local);
    narrow(m_slots[FORCE_INERTIAL], inertial);
}

// Runs the other way round from forceFromTree: the external force arrives in inertial axes and is
// converted to local. Only the inertial form is kept in a slot.
void tnSegPhys::externalFromTree(InvDynamics* tree, double* local, double* inertial)
{
    tree->GetSegmentExternalForce(m_segment, inertial);
    tree->InertialToLocal(m_segment, local, inertial);
    narrow(m_slots[EXTERNAL_FORCE], inertial);
}

// Reads what the trees hold without computing them. Each tree overwrites the buffers and slots, so
// the last one in list order decides; with no tree they stay untouched.
int tnSegPhys::getForceFID(double* local, double* inertial)
{
    std::vector<InvDynamics::Handle> trees = treesHolding(m_segment);
    for (const InvDynamics::Handle& tree : trees)
        forceFromTree(tree.get(), local, inertial);
    return trees.empty() ? 0 : 1;
}

int tnSegPhys::getExternalForceFID(double* local, double* inertial)
{
    std::vector<InvDynamics::Handle> trees = treesHolding(m_segment);
    for (const InvDynamics::Handle& tree : trees)
        externalFromTree(tree.get(), local, inertial);
    return trees.empty() ? 0 : 1;
}

int tnSegPhys::FIDGetStaticSegmentForces(double* localForce, double* inertialForce,
                                         double* localExternal, double* inertialExternal)
{
    tnDeferredDestruction deferred;
    return FIDGetSegmentForces(1, localForce, inertialForce, localExternal, inertialExternal);
}

int tnSegPhys::FIDGetDynamicSegmentForces(double* localForce, double* inertialForce,
                                          double* localExternal, double* inertialExternal)
{
    tnDeferredDestruction deferred;
    return FIDGetSegmentForces(2, localForce, inertialForce, localExternal, inertialExternal);
}

// Computes the trees that hold the segment one after another, mode 1 being static and 2 dynamic.
// Results of a later tree replace those of an earlier one.
int tnSegPhys::FIDGetSegmentForces(int mode, double* localForce, double* inertialForce,
                                   double* localExternal, double* inertialExternal)
{
    std::vector<InvDynamics::Handle> trees = treesHolding(m_segment);
    for (const InvDynamics::Handle& held : trees) {
        // A tree that an earlier computation's callbacks took away is passed over.
        if (!held.get())
            continue;
        // A computation cut short may have taken the segment, and this record with it: stop at once.
        if (!InvDynamics::computeWhole(held, mode))
            return 0;
        // Read straight after this tree's own computation, before the next one runs callbacks that
        // could take the tree away.
        forceFromTree(held.get(), localForce, inertialForce);
        externalFromTree(held.get(), localExternal, inertialExternal);
    }
    return trees.empty() ? 0 : 1;
}

// Clears the segment's forces in the first tree of the list only; the slots of this record keep
// their values.
int tnSegPhys::FIDClearSegmentForces()
{
    std::vector<InvDynamics::Handle> trees = treesHolding(m_segment);
    if (trees.empty())
        return 0;
    trees.front().get()->ClearSegmentForces(m_segment);
    return 1;
}
