#include "tnBone.h"

#include "tnSegment.h"

// Placeholder bones until the skin deforms its meshes: enough for the rig reader to make them.
void tnBone::getGlobal(gMatrix&) {}

int tnBone::upToDate() { return -1; }

tnMeshGeometry* tnBone::getMesh(int i) const
{
    return i >= 0 && i < getNMeshes() ? m_meshes[static_cast<size_t>(i)] : nullptr;
}

tnLandmark* tnBone::getLandmark(int i) const
{
    return i >= 0 && i < getNLandmarks() ? m_landmarks[static_cast<size_t>(i)] : nullptr;
}

tnSegmentBone::tnSegmentBone(tnSegment* segment) : m_segment(segment) {}

void tnSegmentBone::getGlobal(gMatrix& m)
{
    if (tnSegment* segment = m_segment.get())
        segment->getGlobal(m);
    else
        m.id();
}

int tnSegmentBone::upToDate() { return m_timestamp++ < 0 ? 0 : 1; }
