#pragma once
// SeamGrid: the search behind seam pairing (tnMeshInternals), over the vertices of a neighbouring
// skin mesh.
#include <cmath>
#include <cstdint>
#include <vector>

// The vertices of a neighbouring mesh in a grid of cubic cells, each cell a run of one index array
// found through one flat hash table. The cells are sized to the mesh's spacing (never below twice
// the tolerance), so that a vertex's tolerance box mostly falls in one cell: a lookup costs about
// one probe, and none for a vertex outside the mesh's box. Vertices at one position keep only the
// lowest index, which is the one a lookup would choose among them.
class SeamGrid {
public:
    SeamGrid(const float* vertices, int count, float tolerance);

    // The nearest vertex within the tolerance of p on every axis, ties to the lowest index; -1
    // when none.
    int nearest(const float* p) const;

private:
    struct Slot {
        std::uint64_t key = EMPTY;
        int start = 0;
        int count = 0;
    };
    static constexpr std::uint64_t EMPTY = ~std::uint64_t(0);
    // Cell indices take 21 bits on each axis of the key.
    static constexpr std::int64_t LAST_CELL = (std::int64_t(1) << 21) - 1;

    static bool finite(const float* p)
    {
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    }
    const float* vertex(int i) const { return m_vertices + 3 * i; }
    std::int64_t cell(int axis, double v) const
    {
        double i = std::floor((v - m_low[axis]) / m_cell);
        if (!(i > 0))
            return 0;  // NaN too, from an infinite tolerance
        return i < double(LAST_CELL) ? static_cast<std::int64_t>(i) : LAST_CELL;
    }
    static std::uint64_t key(std::int64_t x, std::int64_t y, std::int64_t z)
    {
        return std::uint64_t(x) | std::uint64_t(y) << 21 | std::uint64_t(z) << 42;
    }
    std::uint64_t keyOf(const float* p) const
    {
        return key(cell(0, p[0]), cell(1, p[1]), cell(2, p[2]));
    }
    size_t home(std::uint64_t k) const { return size_t((k * 0x9E3779B97F4A7C15ull) >> m_shift); }
    const Slot* find(std::uint64_t k) const;
    Slot& place(std::uint64_t k);
    void measure(const std::vector<int>& kept);
    void fill(const std::vector<int>& kept);
    void dropRepeatedPositions(Slot& slot);
    void closest(const Slot& slot, const float* p, int& best, double& bestDistance) const;
    bool close(const float* a, const float* b) const
    {
        return std::fabs(a[0] - b[0]) <= m_tolerance && std::fabs(a[1] - b[1]) <= m_tolerance &&
               std::fabs(a[2] - b[2]) <= m_tolerance;
    }

    const float* m_vertices;
    float m_tolerance;
    // The tolerance with room for the rounding of the exact test, for the box and the cells.
    double m_reach;
    double m_low[3] = {0, 0, 0};
    double m_high[3] = {-1, -1, -1};
    double m_cell = 1;
    int m_shift = 63;
    std::vector<Slot> m_slots;
    std::vector<int> m_order;
};

