// Hanging a figure from a site without moving it.
#include "gList.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnScene.h"
#include "tnSite.h"
#include "tnSiteImp.h"

// 1 when the site lies on a figure that hangs from this one, directly or through other figures.
// The climb is bounded by the number of figures, so a malformed cycle among others ends it too.
int tnFigureImp::hangsBelow(tnSite* site)
{
    tnSite* worldRoot = env ? env->getRootSite() : nullptr;
    int steps = circlistlength(env ? env->getFigures() : nullptr) + 1;
    for (tnSite* s = site; s && s != worldRoot && steps-- > 0;) {
        auto* owner = static_cast<tnFigureImp*>(s->getFigure());
        if (!owner)
            return 0;
        if (owner == this)
            return 1;
        s = owner->m_rootJoint ? owner->m_rootJoint->getRootSite() : nullptr;
    }
    return 0;
}

int tnFigureImp::setRootJoint(tnSite* site)
{
    if (!site || !m_rootJoint || site->getFigure() == this)
        return 0;
    if (hangsBelow(site))
        return 0;
    gMatrix target;
    GetSiteGlobal(site, &target);
    tnSite* root = m_rootJoint->site(2);
    if (!root)
        return 0;
    gMatrix rootGlobal;
    GetSiteGlobal(root, &rootGlobal);
    gMatrix inverse;
    inverthomomatrix(inverse.m, target.m);
    gMatrix displacement;
    hmatmult(displacement.m, rootGlobal.m, inverse.m);

    if (auto* from = static_cast<tnSiteImp*>(m_rootJoint->site(1))) {
        if (auto* owner = static_cast<tnFigureImp*>(from->getFigure())) {
            owner->m_comStamp = 0;
            deletecirclistdata(&owner->m_attached, this, nullptr, nullptr);
        }
        deletecirclistdata(from->hangingJointsRef(), m_rootJoint, nullptr, nullptr);
    }
    m_rootJoint->setSite(1, site);
    m_rootJoint->setRootSite(site);
    appendcirclist(static_cast<tnSiteImp*>(site)->hangingJointsRef(), m_rootJoint);
    if (auto* owner = static_cast<tnFigureImp*>(site->getFigure())) {
        appendcirclist(&owner->m_attached, this);
        owner->m_comStamp = 0;
        // A figure to be rooted again takes what hangs from it along, as setCleanTree(0) does.
        if (!owner->isCleanTree())
            setCleanTree(0);
    }
    SetJointDisplacement(m_rootJoint, &displacement, nullptr, 0);
    return 1;
}
