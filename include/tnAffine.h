#pragma once
// tnAffine: a transform held as four rows in vector registers, for walks that multiply many
// transforms in a row without a round trip through memory per product. Same conventions as
// tnMatrix.h: row vectors, row 3 the origin, a x b applies a first.
//
// premultiply adds up in the order of the full product matmult, so for transforms whose column 3
// is (0, 0, 0, 1) the two agree to the bit (but for the sign of a zero); it skips the terms that
// such a column makes 0 or 1, and column 3 of the factor is never read. Like tnMatrix.h it checks
// nothing: the walks that use it hand it transforms whose values were refused where set.
#include <cstring>

class tnAffine {
public:
    typedef float Row __attribute__((vector_size(16)));

    tnAffine() = default;
    explicit tnAffine(const float m[4][4]) { load(m); }

    void load(const float m[4][4])
    {
        std::memcpy(m_rows, m, sizeof m_rows);
    }

    void store(float m[4][4]) const
    {
        std::memcpy(m, m_rows, sizeof m_rows);
    }

    // this = m x this.
    void premultiply(const float m[4][4])
    {
        const Row r0 = m_rows[0], r1 = m_rows[1], r2 = m_rows[2], r3 = m_rows[3];
        m_rows[0] = m[0][0] * r0 + m[0][1] * r1 + m[0][2] * r2;
        m_rows[1] = m[1][0] * r0 + m[1][1] * r1 + m[1][2] * r2;
        m_rows[2] = m[2][0] * r0 + m[2][1] * r1 + m[2][2] * r2;
        m_rows[3] = m[3][0] * r0 + m[3][1] * r1 + m[3][2] * r2 + r3;
    }

private:
    Row m_rows[4];
};
