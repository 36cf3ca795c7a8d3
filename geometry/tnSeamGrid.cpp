#include "tnSeamGrid.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace {

// Cell coordinates stop here, clear of the ends of 64 bits; the keys wrap them round anyway.
constexpr double CELL_LIMIT = 1152921504606846976.0;  // 2^60

// Nearest first, ties to the lower index.
bool nearer(const SeamGrid::Near& a, const SeamGrid::Near& b)
{
    return a.distance < b.distance || (a.distance == b.distance && a.index < b.index);
}

// Keeps the MOST_PARTNERS nearest, ordered by index; true when some went.
bool keepNearest(std::vector<SeamGrid::Near>& found)
{
    bool cut = found.size() > SeamGrid::MOST_PARTNERS;
    if (cut) {
        auto last = found.begin() + std::ptrdiff_t(SeamGrid::MOST_PARTNERS);
        std::nth_element(found.begin(), last, found.end(), nearer);
        found.erase(last, found.end());
    }
    auto byIndex = [](const SeamGrid::Near& a, const SeamGrid::Near& b) {
        return a.index < b.index;
    };
    if (found.size() > 1)
        std::sort(found.begin(), found.end(), byIndex);
    return cut;
}

}  // namespace

// A tolerance of 0 still makes cells of some size: 2e-4, fine beside any mesh's spacing.
SeamGrid::SeamGrid(const float* vertices, int count, float tolerance)
    : m_vertices(vertices), m_tolerance(tolerance), m_reach(double(tolerance) * (1 + 1e-5)),
      m_cell(std::max(3 * m_reach, 2e-4))
{
    if (!(tolerance >= 0))
        return;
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

// Monotone in v, so that a tolerance box never misses the cell of a vertex inside it. An infinite
// tolerance makes infinite cells: every vertex in one.
std::int64_t SeamGrid::cellOf(double v) const
{
    double i = std::floor(v / m_cell);
    if (std::isnan(i))
        return 0;
    return static_cast<std::int64_t>(std::clamp(i, -CELL_LIMIT, CELL_LIMIT));
}

// The box of the vertices, and a table at most half full.
void SeamGrid::measure(const std::vector<int>& kept)
{
    for (int k = 0; k < 3; k++)
        m_low[k] = m_high[k] = vertex(kept[0])[k];
    for (int i : kept)
        for (int k = 0; k < 3; k++) {
            m_low[k] = std::min(m_low[k], double(vertex(i)[k]));
            m_high[k] = std::max(m_high[k], double(vertex(i)[k]));
        }
    size_t capacity = 16;
    while (capacity < 2 * kept.size())
        capacity *= 2;
    m_slots.assign(capacity, Slot{0, 0, 0});
    m_mask = capacity - 1;
    m_shift = 64;
    for (size_t c = capacity; c > 1; c /= 2)
        m_shift--;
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
        m_cells += slot.count > 0;
        slot.count = 0;
    }
    m_entries.resize(kept.size());
    for (size_t n = 0; n < kept.size(); n++) {
        Slot& slot = m_slots[slotOf[n]];
        const float* p = vertex(kept[n]);
        m_entries[size_t(slot.start + slot.count++)] = Entry{{p[0], p[1], p[2]}, kept[n], false};
    }
    for (Slot& slot : m_slots)
        if (slot.count > int(MOST_PARTNERS))
            thinPlaces(slot);
}

SeamGrid::Slot& SeamGrid::place(std::uint64_t k)
{
    size_t at = home(k);
    while (m_slots[at].count > 0 && m_slots[at].key != k)
        at = (at + 1) & m_mask;
    m_slots[at].key = k;
    return m_slots[at];
}

const SeamGrid::Slot* SeamGrid::find(std::uint64_t k) const
{
    for (size_t at = home(k);; at = (at + 1) & m_mask) {
        if (m_slots[at].count == 0)
            return nullptr;
        if (m_slots[at].key == k)
            return &m_slots[at];
    }
}

// Of the vertices at one place only the lowest MOST_PARTNERS indices can be among the nearest of
// anything: the rest go, the last kept one marked.
void SeamGrid::thinPlaces(Slot& slot)
{
    Entry* run = m_entries.data() + slot.start;
    auto before = [](const Entry& a, const Entry& b) {
        return std::tie(a.p[0], a.p[1], a.p[2], a.index) <
               std::tie(b.p[0], b.p[1], b.p[2], b.index);
    };
    std::sort(run, run + slot.count, before);
    int kept = 0;
    size_t atPlace = 0;
    for (int n = 0; n < slot.count; n++) {
        const Entry& e = run[n];
        bool samePlace = kept > 0 && e.p[0] == run[kept - 1].p[0] &&
                         e.p[1] == run[kept - 1].p[1] && e.p[2] == run[kept - 1].p[2];
        atPlace = samePlace ? atPlace + 1 : 1;
        if (atPlace <= MOST_PARTNERS)
            run[kept++] = e;
        else
            run[kept - 1].more = true;
    }
    slot.count = kept;
}

bool SeamGrid::scan(const Slot& slot, const float* p, std::vector<Near>& found) const
{
    bool more = false;
    const Entry* end = m_entries.data() + slot.start + slot.count;
    for (const Entry* e = end - slot.count; e != end; ++e) {
        if (!close(p, e->p))
            continue;
        double d = 0;
        for (int k = 0; k < 3; k++)
            d += (double(p[k]) - e->p[k]) * (double(p[k]) - e->p[k]);
        found.push_back(Near{d, e->index});
        more = more || e->more;
    }
    return more;
}

bool SeamGrid::within(const float* p, std::vector<Near>& found) const
{
    if (m_cells == 0 || !finite(p))
        return false;
    std::int64_t low[3], high[3];
    for (int k = 0; k < 3; k++) {
        if (p[k] < m_low[k] - m_reach || p[k] > m_high[k] + m_reach)
            return false;
        low[k] = cellOf(p[k] - m_reach);
        high[k] = cellOf(p[k] + m_reach);
    }
    bool more = false;
    for (std::int64_t z = low[2]; z <= high[2]; z++)
        for (std::int64_t y = low[1]; y <= high[1]; y++)
            for (std::int64_t x = low[0]; x <= high[0]; x++)
                if (const Slot* slot = find(key(x, y, z)))
                    more = scan(*slot, p, found) || more;
    return more;
}

// Each own vertex takes its nearest partners from a grid over theirs, and every vertex of theirs
// is counted as it is found; only where one of theirs was found by more than MOST_PARTNERS (input
// out of the ordinary) is a grid over own built, to find which own vertices it keeps.
bool SeamGrid::pairVertices(const float* own, int ownCount, const float* theirs, int theirCount,
                            float tolerance, std::vector<int>& ownPairs,
                            std::vector<int>& theirPairs)
{
    ownPairs.clear();
    theirPairs.clear();
    SeamGrid grid(theirs, theirCount, tolerance);
    if (grid.cells() == 0)
        return false;
    std::vector<int> found(size_t(theirCount), 0);
    bool cut = pairWithNearest(grid, own, ownCount, found, ownPairs, theirPairs);
    std::vector<int> crowded;
    for (int b = 0; b < theirCount; b++)
        if (found[size_t(b)] > int(MOST_PARTNERS))
            crowded.push_back(b);
    if (crowded.empty())
        return cut;
    SeamGrid mine(own, ownCount, tolerance);
    dropUnkept(mine, theirs, crowded, ownPairs, theirPairs);
    return true;
}

// Pairs each vertex of own with its nearest partners in the grid, counting in found how often
// each vertex of the grid was found.
bool SeamGrid::pairWithNearest(const SeamGrid& grid, const float* own, int ownCount,
                               std::vector<int>& found, std::vector<int>& ownPairs,
                               std::vector<int>& theirPairs)
{
    std::vector<Near> near;
    bool cut = false;
    for (int a = 0; a < ownCount; a++) {
        near.clear();
        cut = grid.within(own + 3 * a, near) || cut;
        for (const Near& n : near)
            found[size_t(n.index)]++;
        cut = keepNearest(near) || cut;
        for (const Near& n : near) {
            ownPairs.push_back(a);
            theirPairs.push_back(n.index);
        }
    }
    return cut;
}

// Drops the pairs of the crowded vertices of theirs with own vertices (in the grid mine) that are
// not among their nearest.
void SeamGrid::dropUnkept(const SeamGrid& mine, const float* theirs,
                          const std::vector<int>& crowded, std::vector<int>& ownPairs,
                          std::vector<int>& theirPairs)
{
    std::unordered_map<int, std::vector<int>> keeps;
    std::vector<Near> near;
    for (int b : crowded) {
        near.clear();
        mine.within(theirs + 3 * b, near);
        keepNearest(near);
        std::vector<int>& kept = keeps[b];
        for (const Near& n : near)
            kept.push_back(n.index);
    }
    size_t out = 0;
    for (size_t k = 0; k < ownPairs.size(); k++) {
        auto keep = keeps.find(theirPairs[k]);
        if (keep != keeps.end() &&
            !std::binary_search(keep->second.begin(), keep->second.end(), ownPairs[k]))
            continue;
        ownPairs[out] = ownPairs[k];
        theirPairs[out] = theirPairs[k];
        out++;
    }
    ownPairs.resize(out);
    theirPairs.resize(out);
}
