/*
 * Keeps the force and moment on one site in both its local and the global frame, and passes
 * attached forces on to an inverse dynamics tree. The setters overwrite one stored vector and
 * leave its counterpart in the other frame as it was, while addForce and addMoment go through
 * accumulate, which updates the pair. The attach calls first ask whether the force is refused,
 * then add it to the sums, set flags and look for a tree that holds the site's segment.
 */
#include "tnSitePhys.h"

#include "InvDynamics.h"
#include "InvDynamicsKit.h"
#include "gList.h"
#include "gMatrix.h"
#include "tnArguments.h"
#include "tnFinite.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnSite.h"
#include "tnSiteImp.h"

namespace {

// A null result is skipped.
void copy3(float* out, const float* in)
{
    for (int i = 0; out && i < 3; i++)
        out[i] = in[i];
}

void add3(float* sum, const float* v)
{
    for (int i = 0; i < 3; i++)
        sum[i] += v[i];
}

// A vector to use: a null one or one not finite is reported and refused.
bool usable(const float* in, const char* call, const char* what)
{
    // The null test must come first, because allFinite reads three floats from the pointer.
    // Refusing NaN and infinity here matters for the running sums, where one bad value would spoil
    // every later total.
    if (!tnGiven(in, call, what))
        return false;
    if (allFinite(in, 3))
        return true;
    error("%s: a %s that is not finite is refused\n", call, what);
    return false;
}

// A vector to store: one that cannot be used is reported and nothing changes.
void copyGiven(float* out, const float* in, const char* call)
{
    if (usable(in, call, "vector"))
        copy3(out, in);
}

// Needs a site that is not null; only a missing name is replaced, so that %s gets a string.
const char* siteName(tnSite* site) { return site->getName() ? site->getName() : "(nil)"; }

}  // namespace

tnSitePhys::tnSitePhys()
    : m_site(nullptr), m_loadInfo(nullptr), m_forceInfo(nullptr)
{
}

tnSitePhys::tnSitePhys(tnSite* site)
    : m_site(site), m_loadInfo(site), m_forceInfo(site)
{
    if (site == nullptr)
        error("ERROR in SitePhys::SitePhys(Site inSite): No site associated with phys\n");
}

void tnSitePhys::getLocalForce(float out[3]) const { copy3(out, m_localForce); }
void tnSitePhys::getGlobalForce(float out[3]) const { copy3(out, m_globalForce); }
void tnSitePhys::getLocalMoment(float out[3]) const { copy3(out, m_localMoment); }
void tnSitePhys::getGlobalMoment(float out[3]) const { copy3(out, m_globalMoment); }
void tnSitePhys::getVelocity(float out[3]) const { copy3(out, m_velocity); }
void tnSitePhys::getAcceleration(float out[3]) const { copy3(out, m_acceleration); }
void tnSitePhys::setLocalForce(const float v[3]) { copyGiven(m_localForce, v, "tnSitePhys::setLocalForce"); }
void tnSitePhys::setGlobalForce(const float v[3]) { copyGiven(m_globalForce, v, "tnSitePhys::setGlobalForce"); }
void tnSitePhys::setLocalMoment(const float v[3]) { copyGiven(m_localMoment, v, "tnSitePhys::setLocalMoment"); }
void tnSitePhys::setGlobalMoment(const float v[3]) { copyGiven(m_globalMoment, v, "tnSitePhys::setGlobalMoment"); }

// Kind 1 means the input is in the site's frame; any other kind means it is global. The input is
// added unchanged to its own frame's sum and converted for the other. Callers must have checked
// m_site and the vector.
bool tnSitePhys::accumulate(int kind, const float in[3], float local[3], float global[3])
{
    gMatrix frame;
    m_site->getGlobal(&frame);
    float turned[3];
    if (kind == 1) {
        add3(local, in);
        vecmult0(turned, in, frame.m);
        add3(global, turned);
        return true;
    }
    add3(global, in);
    // Going from global to local needs the inverse of the site's matrix, which a singular matrix
    // does not have; the result is then false and the local sum is not touched.
    gMatrix inverse;
    if (!invertmatrix(inverse.m, frame.m)) {
        error("Error: Can't invert the matrix of global location and                    "
              "orientation of the site %s.\n",
              siteName(m_site));
        return false;
    }
    vecmult0(turned, in, inverse.m);
    add3(local, turned);
    return true;
}

int tnSitePhys::addForce(int kind, const float force[3])
{
    if (m_site == nullptr) {
        error("Error: no site (nil) defined \n");
        return 0;
    }
    if (!usable(force, "tnSitePhys::addForce", "force"))
        return 0;
    return accumulate(kind, force, m_localForce, m_globalForce) ? 1 : 0;
}

// Unlike addForce, a missing site gives 0 here without a message.
int tnSitePhys::addMoment(int kind, const float moment[3])
{
    if (m_site == nullptr || !usable(moment, "tnSitePhys::addMoment", "moment"))
        return 0;
    return accumulate(kind, moment, m_localMoment, m_globalMoment) ? 1 : 0;
}

int tnSitePhys::FIDAttachForceToSite(float* force)
{
    if (!tnGiven(force, "tnSitePhys::FIDAttachForceToSite", "force"))
        return 0;
    const double asked[3] = {force[0], force[1], force[2]};
    if (idkit::refusesForce(m_site, asked))
        return 0;
    // A failed add is reported but does not stop the attachment: the tree is given the world
    // force, which does not depend on the local sum.
    if (!addForce(0, force))
        error("can't calculate localforce attached to the site '%s'\n",
              m_site ? siteName(m_site) : "(nil)");
    m_flags |= FORCE_ATTACHED;
    // The result says whether a tree took the force. A 0 from here can still leave the sums and
    // the flag changed.
    return giveToForceTree(force);
}

int tnSitePhys::FIDAttachWeightToSite(float weight)
{
    // Weight acts along negative y: with a gravity of 10, a weight of 2 gives (0, -20, 0). Without
    // env the force is zero.
    float force[3] = {0, -weight * (env ? env->getGravity() : 0.0f), 0};
    const double asked[3] = {0, force[1], 0};
    if (idkit::refusesForce(m_site, asked))
        return 0;
    if (!addForce(0, force))
        error("can't calc. localforce for a weight  attached to the site '%s'\n",
              m_site ? siteName(m_site) : "(nil)");
    m_flags |= FORCE_ATTACHED | WEIGHT_ATTACHED;
    return giveToForceTree(force);
}

int tnSitePhys::giveToForceTree(const float* force)
{
    if (!env || !m_site)
        return 0;
    double world[3] = {force[0], force[1], force[2]};
    // The first tree containing the site's segment takes the force and the search ends, so it is
    // not applied twice when several trees share the segment.
    for (InvDynamics* tree : gList::snapshot<InvDynamics>(env->getForceTreesID()))
        if (tree->FindIDSegment(m_site->getSegment())) {
            // The cast is unchecked, so m_site must really be a tnSiteImp.
            tree->AttachForce(static_cast<tnSiteImp*>(m_site), world);
            return 1;
        }
    return 0;
}
