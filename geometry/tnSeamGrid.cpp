#include "tnSeamGrid.h"

#include <algorithm>
#include <tuple>

SeamGrid::SeamGrid(const float* vertices, int count, float tolerance)
    : m_vertices(vertices), m_tolerance(tolerance), m_reach(double(tolerance) * (1 + 1e-5))
{
    std::vector<int> kept;
    kept.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; i++)
        if (finite(vertex(i)))
            kept.push_back(i);
    if (kept.empty())
        return;
    measure(kept);
    fill(kept);
}

// The box of the vertices and the cell size: about one vertex per cell over a surface spanning
// the box's two largest sides.
void SeamGrid::measure(const std::vector<int>& kept)
{
    for (int k = 0; k < 3; k++)
        m_low[k] = m_high[k] = vertex(kept[0])[k];
    for (int i : kept)
        for (int k = 0; k < 3; k++) {
            m_low[k] = std::min(m_low[k], double(vertex(i)[k]));
            m_high[k] = std::max(m_high[k], double(vertex(i)[k]));
        }
    double side[3] = {m_high[0] - m_low[0], m_high[1] - m_low[1], m_high[2] - m_low[2]};
    std::sort(side, side + 3);
    double spacing = std::sqrt(side[2] * side[1] / double(kept.size()));
    m_cell = std::max({2.02 * m_reach, 2e-4, std::isfinite(spacing) ? spacing : 0.0});
    size_t capacity = 16;
    m_shift = 60;
    while (capacity < 2 * kept.size()) {
        capacity *= 2;
        m_shift--;
    }
    m_slots.resize(capacity);
}

// Counts the vertices of each cell, lays the cells' runs out in table order and fills them in
// index order.
void SeamGrid::fill(const std::vector<int>& kept)
{
    std::vector<std::uint32_t> slotOf(kept.size());
    for (size_t n = 0; n < kept.size(); n++) {
        Slot& slot = place(keyOf(vertex(kept[n])));
        slot.count++;
        slotOf[n] = std::uint32_t(&slot - m_slots.data());
    }
    int start = 0;
    for (Slot& slot : m_slots) {
        slot.start = start;
        start += slot.count;
        slot.count = 0;
    }
    m_order.resize(kept.size());
    for (size_t n = 0; n < kept.size(); n++) {
        Slot& slot = m_slots[slotOf[n]];
        m_order[size_t(slot.start + slot.count++)] = kept[n];
    }
    for (Slot& slot : m_slots)
        if (slot.count > 1)
            dropRepeatedPositions(slot);
}

SeamGrid::Slot& SeamGrid::place(std::uint64_t k)
{
    size_t mask = m_slots.size() - 1;
    size_t at = home(k);
    while (m_slots[at].key != EMPTY && m_slots[at].key != k)
        at = (at + 1) & mask;
    m_slots[at].key = k;
    return m_slots[at];
}

const SeamGrid::Slot* SeamGrid::find(std::uint64_t k) const
{
    size_t mask = m_slots.size() - 1;
    for (size_t at = home(k);; at = (at + 1) & mask) {
        if (m_slots[at].key == k)
            return &m_slots[at];
        if (m_slots[at].key == EMPTY)
            return nullptr;
    }
}

// Sorted by position, then index, the first of each position stays: a cell of many vertices at
// one place (a mesh read short, all at the origin) is searched as one vertex.
void SeamGrid::dropRepeatedPositions(Slot& slot)
{
    int* run = m_order.data() + slot.start;
    auto before = [this](int a, int b) {
        const float* p = vertex(a);
        const float* q = vertex(b);
        return std::tie(p[0], p[1], p[2], a) < std::tie(q[0], q[1], q[2], b);
    };
    std::sort(run, run + slot.count, before);
    auto samePlace = [this](int a, int b) {
        const float* p = vertex(a);
        const float* q = vertex(b);
        return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
    };
    slot.count = int(std::unique(run, run + slot.count, samePlace) - run);
}

void SeamGrid::closest(const Slot& slot, const float* p, int& best, double& bestDistance) const
{
    for (int n = slot.start; n < slot.start + slot.count; n++) {
        const int i = m_order[size_t(n)];
        const float* q = vertex(i);
        if (!close(p, q))
            continue;
        double d = 0;
        for (int k = 0; k < 3; k++)
            d += (double(p[k]) - q[k]) * (double(p[k]) - q[k]);
        if (best < 0 || d < bestDistance || (d == bestDistance && i < best)) {
            best = i;
            bestDistance = d;
        }
    }
}

int SeamGrid::nearest(const float* p) const
{
    if (m_slots.empty() || !finite(p))
        return -1;
    std::int64_t low[3], high[3];
    for (int k = 0; k < 3; k++) {
        if (p[k] < m_low[k] - m_reach || p[k] > m_high[k] + m_reach)
            return -1;
        low[k] = cell(k, p[k] - m_reach);
        high[k] = cell(k, p[k] + m_reach);
    }
    int best = -1;
    double bestDistance = 0;
    for (std::int64_t z = low[2]; z <= high[2]; z++)
        for (std::int64_t y = low[1]; y <= high[1]; y++)
            for (std::int64_t x = low[0]; x <= high[0]; x++)
                if (const Slot* slot = find(key(x, y, z)))
                    closest(*slot, p, best, bestDistance);
    return best;
}
