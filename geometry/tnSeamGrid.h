#pragma once
// SeamGrid: the search behind seam pairing (tnMeshInternals), over the vertices of a skin mesh.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// The vertices of a mesh in a grid of cubic cells three times the tolerance wide, each cell a
// run of one entry array found through one flat hash table keyed by the cell's coordinates.
// Sized by the tolerance alone, the cells stay small however far one vertex lies from the rest.
// The partners of a vertex lie in the (at most eight, on average 4.6) cells its tolerance box
// touches, and none outside the mesh's box.
class SeamGrid {
public:
    // No vertex takes more partners than this: vertices that many at one place (a mesh read
    // short, every vertex at the origin) must not make a pair of every two.
    static constexpr size_t MOST_PARTNERS = 16;

    // A vertex found near a point, with its squared distance.
    struct Near {
        double distance;
        int index;
    };

    // Non-finite vertices are left out: no difference with them is within a finite tolerance.
    SeamGrid(const float* vertices, int count, float tolerance);

    // Appends the vertices within the tolerance of p on every axis, in no particular order.
    // True when some were left out: those beyond the lowest MOST_PARTNERS indices at one place,
    // never among the MOST_PARTNERS nearest of anything.
    bool within(const float* p, std::vector<Near>& found) const;

    // The table's slots that hold vertices: about one a cell, cells 2^21 apart sharing one.
    size_t cells() const { return m_cells; }

    // Fills the pair lists with every pair of a vertex of own and a vertex of theirs within the
    // tolerance on every axis, in the order of own's vertex, then theirs'. The cap applies to
    // both sides: a pair stays while each of its vertices is among the other's MOST_PARTNERS
    // nearest (ties to the lower index), so either way round gives the same pairs. True when a
    // vertex lost partners to the cap.
    static bool pairVertices(const float* own, int ownCount, const float* theirs, int theirCount,
                             float tolerance, std::vector<int>& ownPairs,
                             std::vector<int>& theirPairs);

private:
    struct Slot {
        std::uint64_t key;
        int start;
        int count;  // 0: an empty slot
    };
    struct Entry {
        float p[3];
        int index;
        bool more;  // vertices at this place beyond this one were left out
    };

    static bool finite(const float* p)
    {
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    }
    const float* vertex(int i) const { return m_vertices + 3 * i; }
    std::int64_t cellOf(double v) const;
    // The cell coordinates wrap round in the key's 21 bits each: cells 2^21 apart share a slot,
    // which costs nothing but a longer run, as the (at most two) cells a box touches on each
    // axis never do.
    static std::uint64_t key(std::int64_t x, std::int64_t y, std::int64_t z)
    {
        const std::uint64_t bits = (std::uint64_t(1) << 21) - 1;
        return (std::uint64_t(x) & bits) | (std::uint64_t(y) & bits) << 21 |
               (std::uint64_t(z) & bits) << 42;
    }
    std::uint64_t keyOf(const float* p) const
    {
        return key(cellOf(p[0]), cellOf(p[1]), cellOf(p[2]));
    }
    size_t home(std::uint64_t k) const { return size_t((k * 0x9E3779B97F4A7C15ull) >> m_shift); }
    const Slot* find(std::uint64_t k) const;
    Slot& place(std::uint64_t k);
    void measure(const std::vector<int>& kept);
    void fill(const std::vector<int>& kept);
    void thinPlaces(Slot& slot);
    bool scan(const Slot& slot, const float* p, std::vector<Near>& found) const;
    static bool pairWithNearest(const SeamGrid& grid, const float* own, int ownCount,
                                std::vector<int>& found, std::vector<int>& ownPairs,
                                std::vector<int>& theirPairs);
    static void dropUnkept(const SeamGrid& mine, const float* theirs,
                           const std::vector<int>& crowded, std::vector<int>& ownPairs,
                           std::vector<int>& theirPairs);
    bool close(const float* a, const float* b) const
    {
        return std::fabs(a[0] - b[0]) <= m_tolerance && std::fabs(a[1] - b[1]) <= m_tolerance &&
               std::fabs(a[2] - b[2]) <= m_tolerance;
    }

    const float* m_vertices;
    float m_tolerance;
    // The tolerance with room for the rounding of the exact test, for the box and the cells.
    double m_reach;
    double m_cell;
    double m_low[3] = {0, 0, 0};
    double m_high[3] = {-1, -1, -1};
    size_t m_cells = 0;
    size_t m_mask = 0;
    int m_shift = 60;
    std::vector<Slot> m_slots;
    std::vector<Entry> m_entries;
};
