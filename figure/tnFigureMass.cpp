// A figure's mass, its centre of mass kept in the site "center_of_mass", and the force-tree
// operations it fronts for its physics record.
#include "gList.h"
#include "tnDeferredDestruction.h"
#include "tnFigPhys.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnJointImp.h"
#include "tnJointPhys.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSitePhys.h"
#include "tnScene.h"


// Sums segment masses into a figure mass, derives the centre of mass from it, keeps a site at that
// centre, and passes force-tree calls on to the physics records. The mass has to come first:
// inertia stores the total in m_mass, and computeCOM divides by that stored value. placeCOMSite
// then turns the combined centre into a location in the site's segment and stamps m_comStamp,
// against which later timestamps are compared. The force queries follow another path: ownership is
// checked, the figure, segment, site or joint record is asked, and 0 is answered on refusal or
// when there is no such segment, site or joint record.
float tnFigureImp::segmentMasses(int force)
{
    float total = 0;
    for (tnSegment* part : gList::snapshot<tnSegment>(m_segments)) {
        auto* segment = static_cast<tnSegmentImp*>(part);
        tnSegPhys* phys = segment->getPhysical();
        if (segment->getGeometry() != nullptr) {
            if (phys == nullptr)
                phys = segment->newSegPhys();
            phys->figureInertiaPass(force);
        }
        if (phys != nullptr)
            total += phys->getMass();
    }
    return total;
}

// A total of 0 does not overwrite m_mass, so a figure whose segments yield no mass keeps the mass
// it had.
void tnFigureImp::inertia(int force)
{
    float total = segmentMasses(force);
    if (total > 0)
        m_mass = total;
}

// Weighted by the stored figure mass; a figure of mass 0 has no centre and answers the origin.
void tnFigureImp::computeCOM(float c[3])
{
    c[0] = c[1] = c[2] = 0;
    if (m_mass == 0)
        return;
    for (tnSegment* segment : gList::snapshot<tnSegment>(m_segments)) {
        tnSegPhys* phys = segment->getPhysical();
        // Written as a negated comparison so that a NaN mass is skipped along with zero and
        // negative ones.
        if (phys == nullptr || !(phys->getMass() > 0))
            continue;
        gVector centre;
        phys->getCenterOfMass(centre);
        gMatrix global;
        segment->getGlobal(&global);
        // The record gives the centre in the segment's own frame; it has to be in global
        // coordinates before centres of different segments can be added.
        vecmult(centre.v, centre.v, global.m);
        // Each segment counts by its share of m_mass: masses 1 and 3 in a figure of mass 4 weigh
        // 0.25 and 0.75. The shares add up to 1 only while m_mass matches the current segment
        // masses.
        for (int i = 0; i < 3; i++)
            c[i] += phys->getMass() / m_mass * centre.v[i];
    }
}

// The centre of this figure and the figures hung from it together; *total receives their mass.
// Attached figures of mass 0 get their masses from their surfaces first.
gVector tnFigureImp::combinedCOM(float* total)
{
    gVector own;
    computeCOM(own.v);
    *total = m_mass;
    if (m_attached == nullptr)
        return own;
    // Centres are turned into mass-weighted sums and divided by the total at the end. With an own
    // mass of 2 at x = 0 and a child of mass 6 at x = 4, the sum is 24, the total 8 and the
    // combined x is 3.
    gVector sum(own.v[0] * m_mass, own.v[1] * m_mass, own.v[2] * m_mass);
    for (tnFigureImp* child : gList::snapshot<tnFigureImp>(m_attached)) {
        if (child->m_mass == 0)
            FigureInertia(child, 1);
        gVector centre;
        // Uses the child's own centre, not its combined one, so figures attached to the child are
        // not counted here.
        child->computeCOM(centre.v);
        for (int i = 0; i < 3; i++)
            sum.v[i] += child->m_mass * centre.v[i];
        *total += child->m_mass;
    }
    // Guards the divisions below when neither this figure nor its attached ones have mass.
    if (*total == 0)
        return gVector();
    return gVector(sum.v[0] / *total, sum.v[1] / *total, sum.v[2] / *total);
}

// Answers in global coordinates and moves no site of this figure. Without withAttached only this
// figure's own segments count; a null c is ignored.
void tnFigureImp::calcCOM(gVector* c, int withAttached)
{
    if (c == nullptr)
        return;
    float total = 0;
    if (withAttached)
        *c = combinedCOM(&total);
    else
        computeCOM(c->v);
}

// The centre-of-mass site is derived from the figure, not part of what its file describes:
// making and moving it leaves the modified mark as it was.
void tnFigureImp::setCOM()
{
    const int modified = getModified();
    placeCOMSite();
    setModified(modified);
}

// The segment matters only while the figure has no centre-of-mass site; once m_comSite is set, it
// is ignored and the site stays in its segment. A site of that name already on the segment is
// reused. With a null segment and no site yet, setCOM falls back to the root site's segment.
void tnFigureImp::setCOMOn(tnSegment* segment)
{
    if (m_comSite == nullptr && segment != nullptr) {
        m_comSite = static_cast<tnSite*>(tnObject::find(segment->getSites(), "center_of_mass"));
        if (m_comSite == nullptr)
            m_comSite = new tnSiteImp("center_of_mass", static_cast<tnSegmentImp*>(segment));
        m_comStamp = 0;  // placed below
    }
    setCOM();
}

// A figure of no mass has no centre: its site stays where it is.
void tnFigureImp::placeCOMSite()
{
    // A missing site passes this test whatever the stamps say, so that it can be found or created
    // below.
    if (m_comSite != nullptr && !COMOutOfDate(this))
        return;
    // While a file is read the figure is not posed yet: the site stays where the file put it.
    if (m_comSite != nullptr && env && env->inParser)
        return;
    if (m_comSite == nullptr) {
        if (m_rootSite == nullptr)
            return;
        tnSegment* segment = m_rootSite->getSegment();
        // A figure read back from its file already holds the site where it was written: take it as
        // it is rather than add a second, and move it only once the figure changes.
        m_comSite = static_cast<tnSite*>(tnObject::find(segment->getSites(), "center_of_mass"));
        if (m_comSite != nullptr) {
            m_comStamp = tnGlobal::setTimestamp();
            return;
        }
        m_comSite = new tnSiteImp("center_of_mass", static_cast<tnSegmentImp*>(segment));
    }
    gMatrix old;
    m_comSite->getGlobal(&old);
    float total = 0;
    gVector c = combinedCOM(&total);
    // Stamped before the early return below, so a figure with no mass or a negligible shift also
    // counts as handled until a timestamp passes this one.
    m_comStamp = tnGlobal::setTimestamp();
    gVector moved = c;
    moved.sub(old.getTranslation());
    if (total == 0 || moved.mag() < COMEpsilon)
        return;
    gMatrix segmentGlobal;
    m_comSite->getSegment()->getGlobal(&segmentGlobal);
    gMatrix inverse;
    // A site's location is relative to its segment, so the global centre goes through the inverse
    // of the segment's global matrix before it is stored.
    inverthomomatrix(inverse.m, segmentGlobal.m);
    vecmult(c.v, c.v, inverse.m);
    gMatrix location;
    // The present location is read first and only its translation replaced, which keeps the site's
    // orientation.
    m_comSite->getLocation(&location);
    location.setTranslation(c);
    m_comSite->setLocation(&location);
}

// Answers the site's location relative to its segment, unlike calcCOM, which answers in global
// coordinates.
void tnFigureImp::getCOM(gVector& c)
{
    // Comes before setCOM because placing the site weighs the segments by the figure's mass.
    FigureInertia(this, 0);
    if (m_comSite == nullptr)
        setCOM();
    // setCOM creates no site when the figure has no root site; the origin is answered then.
    if (m_comSite == nullptr) {
        c = gVector();
        return;
    }
    gMatrix location;
    m_comSite->getLocation(&location);
    c = location.getTranslation();
}

// Joints are checked besides the figure because they carry timestamps of their own. The comparison
// is strict: a timestamp equal to m_comStamp counts as up to date.
int tnFigureImp::isCOMOutOfDate()
{
    if (getTimestamp() > m_comStamp)
        return 1;
    for (tnJoint* joint : gList::snapshot<tnJoint>(m_joints))
        if (joint->getTimestamp() > m_comStamp)
            return 1;
    return 0;
}

// ---- force trees ----

bool tnFigureImp::refuseSegment(tnSegment* segment, const char* nullText, const char* otherText)
{
    if (segment == nullptr) {
        if (nullText != nullptr)
            error("%s", nullText);
        return true;
    }
    if (segment->getFigure() == this)
        return false;
    error(otherText, printable(segment->getFullName()), printable(getName()));
    return true;
}

// Works like refuseSegment, except that a null site is always reported, so nullText must not be
// null.
bool tnFigureImp::refuseSite(tnSite* site, const char* nullText, const char* otherText)
{
    if (site == nullptr) {
        error("%s", nullText);
        return true;
    }
    if (site->getFigure() == this)
        return false;
    error(otherText, printable(site->getFullName()), printable(getName()));
    return true;
}

int tnFigureImp::isSegmentInForceTreeFID(tnSegment* segment)
{
    if (refuseSegment(segment, "ERROR: Can't look for the nul segment\n",
                      "ERROR: Can't look for the segment %s outside the figure \n"))
        return 0;
    return m_physics->isSegmentInForceTreeFID(segment);
}

int tnFigureImp::isSiteInForceTreeFID(tnSite* site)
{
    if (refuseSite(site, "ERROR: Can't look for the nul site in the force tree\n",
                   "ERROR: Can't look for the site '%s', which  does not belong to the figure "
                   "'%s'\n"))
        return 0;
    return m_physics->isSiteInForceTreeFID(site);
}

// A 0 can mean a refused site, a site without a physics record, or the record's own answer; only
// the refusal is reported here.
int tnFigureImp::attachForceToSiteFID(tnSite* site, gVector& force)
{
    if (refuseSite(site, "ERROR: Can't attach force to the nul site\n",
                   "ERROR: Can't attach force to the site '%s', which  does not belong to the "
                   "figure '%s'\n"))
        return 0;
    tnSitePhys* phys = site->getPhysical();
    return phys ? phys->FIDAttachForceToSite(force.v) : 0;
}

int tnFigureImp::attachWeightToSiteFID(tnSite* site, float weight)
{
    if (refuseSite(site, "ERROR: Can't attach weight to the nul site\n",
                   "ERROR: Can't attach weight to the site '%s', which  does not belong to the "
                   "figure '%s'\n"))
        return 0;
    tnSitePhys* phys = site->getPhysical();
    return phys ? phys->FIDAttachWeightToSite(weight) : 0;
}

// The two vectors of a force query of the segment's physics record, stored into the caller's floats
// when it answered.
int tnFigureImp::segmentForce(tnSegment* segment, const char* nullText, const char* otherText,
                              int (tnSegPhys::*query)(double*, double*), gVector& force,
                              gVector& moment)
{
    if (refuseSegment(segment, nullText, otherText))
        return 0;
    tnSegPhys* phys = segment->getPhysical();
    double a[3], b[3];
    if (phys == nullptr || !(phys->*query)(a, b))
        return 0;
    for (int i = 0; i < 3; i++) {
        force.v[i] = static_cast<float>(a[i]);
        moment.v[i] = static_cast<float>(b[i]);
    }
    return 1;
}

int tnFigureImp::getSegmentForceFID(tnSegment* segment, gVector& force, gVector& moment)
{
    return segmentForce(segment, "ERROR: Can't get the force: the segment is nil \n",
                        "ERROR: Can't get the force: the segment '%s' does not belong to the "
                        "figure '%s'\n",
                        &tnSegPhys::getForceFID, force, moment);
}

int tnFigureImp::getExternalSegmentForceFID(tnSegment* segment, gVector& force, gVector& moment)
{
    return segmentForce(segment, "ERROR: Can't get the external force: the segment is nil \n",
                        "ERROR: Can't get the external force: the segment '%s' does not belong "
                        "to the figure '%s'\n",
                        &tnSegPhys::getExternalForceFID, force, moment);
}

// Passes no text for a null segment, so that case answers 0 without a message.
int tnFigureImp::clearSegmentForcesFID(tnSegment* segment)
{
    if (refuseSegment(segment, nullptr,
                      "ERROR: Can't clear segment forces: the segment '%s' does not belong to the "
                      "figure '%s'\n"))
        return 0;
    tnSegPhys* phys = segment->getPhysical();
    return phys ? phys->FIDClearSegmentForces() : 0;
}

// The caller's array needs room for the joint's degrees of freedom, up to six, and stays untouched
// when 0 is answered. The isGoing test stands last in the condition because it must run after the
// query that can make the figure go.
int tnFigureImp::getJointTorquesFID(tnJoint* joint, float* torques)
{
    tnDeferredDestruction deferred;
    if (joint == nullptr) {
        error("ERROR: Can't get the joint torques: the joint is nil \n");
        return 0;
    }
    if (joint->getFigure() != this) {
        error("ERROR: Can't get the joint torques: the joint '%s' does not belong to the figure "
              "'%s'\n",
              printable(joint->getFullName()), printable(getName()));
        return 0;
    }
    double values[6];
    // The dynamics places the figure along its channels: one that went has no torques to give.
    if (joint->getPhysical() == nullptr || !joint->getPhysical()->getJointTorquesFID(values) ||
        tnDeferredDestruction::isGoing(this))
        return 0;
    // Capped at the size of values: a joint with 3 degrees of freedom fills torques[0] to
    // torques[2], and no joint fills more than six.
    int count = joint->getNDOFs() < 6 ? joint->getNDOFs() : 6;
    for (int i = 0; i < count; i++)
        torques[i] = static_cast<float>(values[i]);
    return 1;
}

// Unlike the queries above, this does not check here that the site belongs to the figure; it goes
// straight to m_physics, which must already be set.
int tnFigureImp::defineRootForForceTreeFID(tnSite* site)
{
    return m_physics->defineRootForForceTreeFID(site);
}

int tnFigureImp::addBranchToForceTreeFID(tnSegment* end)
{
    return m_physics->addBranchToForceTreeFID(end);
}

void tnFigureImp::setRecalcInertiaParamFID() { m_physics->setRecalcInertiaParam(); }
void tnFigureImp::setNotRecalcInertiaParamFID() { m_physics->setNotRecalcInertiaParam(); }
int tnFigureImp::createForceTreeFID() { return m_physics->createForceTreeFID(); }

// The result is held until isGoing has been asked: a figure on its way out after the computation
// answers 0 even if the computation succeeded. The deferred object spans both steps, so it has to
// be declared before the call.
int tnFigureImp::computeForceTreeInDynamicModeFID()
{
    tnDeferredDestruction deferred;
    const int computed = m_physics->computeForceTreeInDynamicModeFID();
    return tnDeferredDestruction::isGoing(this) ? 0 : computed;
}

// Follows the same order as the dynamic mode: deferral first, then the computation, then the check
// that the figure is still staying.
int tnFigureImp::computeForceTreeInStaticModeFID()
{
    tnDeferredDestruction deferred;
    const int computed = m_physics->computeForceTreeInStaticModeFID();
    return tnDeferredDestruction::isGoing(this) ? 0 : computed;
}

int tnFigureImp::deleteForceTreeFID() { return m_physics->deleteFIDForceTree(); }
