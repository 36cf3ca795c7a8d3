#include "InvDynamics.h"

#include <algorithm>

#include "gList.h"
#include "tnFigure.h"
#include "tnJoint.h"
#include "tnJointImp.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnTree.h"

InvDynamics::InvDynamics(tnFigure* figure) : m_figure(figure)
{
    if (env)
        env->addForceTreeID(this);
}

InvDynamics::~InvDynamics()
{
    if (env)
        env->delForceTreeID(this);
}

int InvDynamics::defineRoot(tnSite* site)
{
    if (!site || !site->getSegment() || site->getSegment()->getFigure() != m_figure)
        return 0;
    m_root = site;
    m_created = false;
    return 1;
}

int InvDynamics::addBranch(tnSegment* end)
{
    if (!m_root || !end || end->getFigure() != m_figure ||
        static_cast<int>(m_ends.size()) >= kMaxBranches ||
        std::find(m_ends.begin(), m_ends.end(), end) != m_ends.end())
        return 0;
    m_ends.push_back(end);
    m_created = false;
    return 1;
}

int InvDynamics::create()
{
    if (!m_root || m_ends.empty())
        return 0;
    tnSegment* start = m_root->getSegment();
    std::vector<tnSegment*> segments = {start};
    auto keep = [&segments](tnSegment* s) {
        if (s && std::find(segments.begin(), segments.end(), s) == segments.end())
            segments.push_back(s);
    };
    for (tnSegment* end : m_ends) {
        if (end == start)
            continue;
        gList* path = JointPathList(static_cast<tnSegmentImp*>(start),
                                    static_cast<tnSegmentImp*>(end));
        if (!path)
            return 0;
        for (tnJointImp* joint : gList::snapshot<tnJointImp>(path)) {
            keep(joint->getFromSite()->getSegment());
            keep(joint->getToSite()->getSegment());
        }
        gList::destroy(&path, nullptr);
    }
    m_segments = std::move(segments);
    m_created = true;
    return 1;
}

bool InvDynamics::holds(const tnSegment* segment) const
{
    return m_created && std::find(m_segments.begin(), m_segments.end(), segment) != m_segments.end();
}

int InvDynamics::takeForce(tnSite* site, const float force[3])
{
    if (!site || !holds(site->getSegment()))
        return 0;
    for (int i = 0; i < 3; ++i)
        m_force[i] += force[i];
    return 1;
}
