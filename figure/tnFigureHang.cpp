// Hanging a figure from a site without moving it.
#include <unordered_set>
#include <vector>

#include "gList.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnScene.h"
#include "tnSite.h"
#include "tnSiteImp.h"

// 1 when the site lies on this figure or on one that hangs from it, directly or through others.
// The walk goes down what hangs from this figure, which a figure being hung seldom has; each
// figure is met once, so a malformed cycle ends it too.
int tnFigureImp::hangsBelow(tnSite* site)
{
    auto* owner = static_cast<tnFigureImp*>(site ? site->getFigure() : nullptr);
    if (!owner)
        return 0;
    std::vector<tnFigureImp*> below{this};
    std::unordered_set<tnFigureImp*> met{this};
    while (!below.empty()) {
        tnFigureImp* figure = below.back();
        below.pop_back();
        if (figure == owner)
            return 1;
        for (gList* node = circlistiterator(figure->m_attached, nullptr); node;
             node = circlistiterator(figure->m_attached, node)) {
            auto* child = static_cast<tnFigureImp*>(node->data);
            if (child && met.insert(child).second)
                below.push_back(child);
        }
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
        from->removeHangingJoint(m_rootJoint);
    }
    m_rootJoint->setSite(1, site);
    m_rootJoint->setRootSite(site);
    static_cast<tnSiteImp*>(site)->addHangingJoint(m_rootJoint);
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
