#include "tnTimeline.h"

#include <algorithm>

#include "tnMotion.h"

tnTimeline::tnTimeline() = default;

// Motions outlive no timeline: they forget it as it goes.
tnTimeline::~tnTimeline()
{
    for (tnMotion* motion : m_motions)
        motion->setTimeline(nullptr);
}

int tnTimeline::add(tnMotion* motion)
{
    if (!motion)
        return 0;
    remove(motion);
    m_motions.push_back(motion);
    motion->setTimeline(this);
    std::stable_sort(m_motions.begin(), m_motions.end(), [](tnMotion* a, tnMotion* b) {
        return a->getStartTime() < b->getStartTime();
    });
    return 1;
}

int tnTimeline::remove(tnMotion* motion)
{
    auto found = std::find(m_motions.begin(), m_motions.end(), motion);
    if (found == m_motions.end())
        return 0;
    m_motions.erase(found);
    return 1;
}
