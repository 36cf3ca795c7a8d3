#include "tnBone.h"

#include "tnNode.h"
#include "tnSegment.h"

namespace {

// The timestamp a segment bone records once its segment is missing: it then answers 0 once.
constexpr int NO_SEGMENT = -2;

}  // namespace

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
        m = gMatrix();
}

int tnSegmentBone::upToDate()
{
    tnSegment* segment = m_segment.get();
    if (segment == nullptr) {
        // Without a segment the bone stands at the identity: changed once, then still.
        if (m_timestamp == NO_SEGMENT)
            return 1;
        m_timestamp = NO_SEGMENT;
        return 0;
    }
    const int stamp = segment->getTimestamp();
    if (stamp == m_timestamp)
        return segment->getNodeFlag(tnNode::NF_VALID);
    m_timestamp = stamp;
    return 0;
}
