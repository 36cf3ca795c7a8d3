// Channel bindings, and how each channel class finds its object in another figure.
#include "tnBoundChannelSet.h"
#include "tnArguments.h"
#include "tnChannelClasses.h"
#include "tnFigureImp.h"
#include "tnGroupJoints.h"
#include "tnJoint.h"
#include "tnNames.h"
#include "tnObject.h"
#include "tnSegmentImp.h"

tnChannelBinding::tnChannelBinding(tnChannel* channel, tnFigure* figure, long index)
    : m_channel(channel), m_figure(figure), m_index(static_cast<int>(index))
{
    if (tnGiven(channel, "tnChannelBinding", "channel"))
        m_channel->bind(this, figure);
}

// The channel would otherwise keep pointing at an object of a figure that may go next.
tnChannelBinding::~tnChannelBinding()
{
    if (!m_channel)
        return;
    m_channel->unbind();
    m_channel->release(m_object.get());
}

void tnChannelBinding::setObject(void* object) { m_object.reset(object); }

void* tnChannelBinding::getObject() const { return m_object.get(); }

namespace {

template <class T>
T* lookup(tnFigure* figure, const char* name, T* (tnFigure::*find)(const char*))
{
    return figure && name ? (figure->*find)(name) : nullptr;
}

}  // namespace

// ---- figure ----

void tnFigureChannel::bind(tnChannelBinding* binding, tnFigure* figure)
{
    cacheRoot(nullptr);
    bindFound(binding, figure);
}

void tnFigureChannel::rebind(tnChannelBinding* binding)
{
    if (binding->getObject() != getObject())
        cacheRoot(nullptr);
    setObject(binding->getObject());
}

// ---- joint and joint group ----

void tnJointChannel::bind(tnChannelBinding* binding, tnFigure* figure)
{
    tnJoint* joint = lookup(figure, getObjectName(), &tnFigure::findJoint);
    // A joint with more DOFs than a frame holds is not bound.
    bindFound(binding, joint && joint->getNDOFs() <= MAX_VALUES ? joint : nullptr);
}

void tnJointChannel::rebind(tnChannelBinding* binding)
{
    setObject(binding->getObject());
    if (getJoint())
        m_dofs = getJoint()->getNDOFs();
}

void tnGroupJointChannel::bind(tnChannelBinding* binding, tnFigure* figure)
{
    auto* imp = dynamic_cast<tnFigureImp*>(figure);
    const char* name = getObjectName();
    tnGroupJoints* group = imp && name ? FindJointGroup(imp->getGroups(), name) : nullptr;
    bindFound(binding, group && group->getParameterCount() <= MAX_VALUES ? group : nullptr);
}

void tnGroupJointChannel::rebind(tnChannelBinding* binding)
{
    // Bound to other groups in turn, the channel no longer belongs to the group it was made for.
    if (binding->getObject() != getObject())
        unwatch();
    setObject(binding->getObject());
    if (getGroupJoint())
        m_count = getGroupJoint()->getParameterCount();
}

// ---- sites, scales, segments ----

void SiteChannel::bind(tnChannelBinding* binding, tnFigure* figure)
{
    bindFound(binding, lookup(figure, getObjectName(), &tnFigure::findSite));
}

void SiteChannel::rebind(tnChannelBinding* binding) { setObject(binding->getObject()); }

void ScaleChannel::bind(tnChannelBinding* binding, tnFigure* figure) { bindFound(binding, figure); }

void ScaleChannel::rebind(tnChannelBinding* binding) { setObject(binding->getObject()); }

void ScaleSegChannel::bind(tnChannelBinding* binding, tnFigure* figure)
{
    tnSegment* segment = lookup(figure, getObjectName(), &tnFigure::findSegment);
    bindFound(binding, static_cast<tnSegmentImp*>(segment));
}

void ScaleSegChannel::rebind(tnChannelBinding* binding) { setObject(binding->getObject()); }

void VisibilityChannel::bind(tnChannelBinding* binding, tnFigure* figure)
{
    bindFound(binding, lookup(figure, getObjectName(), &tnFigure::findSegment));
}

void VisibilityChannel::rebind(tnChannelBinding* binding)
{
    setObject(binding->getObject());
    if (m_observer)
        m_observer->rebind(getSegment());
}
