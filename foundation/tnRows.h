#pragma once
// Matrix rows in vector registers (GCC and clang vector extensions). Element-wise arithmetic on a
// Row rounds exactly as the scalar forms would, so code written with them keeps scalar results.
#include <cstring>

namespace tnRows {

typedef float Row __attribute__((vector_size(16)));
typedef int RowMask __attribute__((vector_size(16)));

inline Row loadRow(const float* p)
{
    Row r;
    std::memcpy(&r, p, sizeof r);
    return r;
}

inline void storeRow(float* p, Row r)
{
    std::memcpy(p, &r, sizeof r);
}

// a where take is all ones, b where it is zero.
inline Row select(RowMask take, Row a, Row b)
{
    return reinterpret_cast<Row>((reinterpret_cast<RowMask>(a) & take) |
                                 (reinterpret_cast<RowMask>(b) & ~take));
}

// The row with its fourth element set to exactly 0, whatever was computed there.
inline Row dropFourth(Row r)
{
    return reinterpret_cast<Row>(reinterpret_cast<RowMask>(r) & RowMask{-1, -1, -1, 0});
}

inline Row absRow(Row r)
{
    const int magnitude = 0x7fffffff;
    return reinterpret_cast<Row>(reinterpret_cast<RowMask>(r) &
                                 RowMask{magnitude, magnitude, magnitude, magnitude});
}

inline Row maxRow(Row a, Row b)
{
    return select(a > b, a, b);
}

// Elements picked from a (indices 0-3) and b (4-7).
template <int I0, int I1, int I2, int I3>
inline Row shuffle(Row a, Row b)
{
#if defined(__clang__)
    return __builtin_shufflevector(a, b, I0, I1, I2, I3);
#else
    return __builtin_shuffle(a, b, RowMask{I0, I1, I2, I3});
#endif
}

template <int I0, int I1, int I2, int I3>
inline Row shuffle(Row a)
{
    return shuffle<I0, I1, I2, I3>(a, a);
}

// The four rows turned into four columns, in place.
inline void transpose(Row& r0, Row& r1, Row& r2, Row& r3)
{
    Row t0 = shuffle<0, 4, 1, 5>(r0, r1), t1 = shuffle<0, 4, 1, 5>(r2, r3);
    Row t2 = shuffle<2, 6, 3, 7>(r0, r1), t3 = shuffle<2, 6, 3, 7>(r2, r3);
    r0 = shuffle<0, 1, 4, 5>(t0, t1);
    r1 = shuffle<2, 3, 6, 7>(t0, t1);
    r2 = shuffle<0, 1, 4, 5>(t2, t3);
    r3 = shuffle<2, 3, 6, 7>(t2, t3);
}

// (sum of a, sum of b, sum of c, sum of d).
inline Row sums(Row a, Row b, Row c, Row d)
{
    Row ab = shuffle<0, 4, 2, 6>(a, b) + shuffle<1, 5, 3, 7>(a, b);
    Row cd = shuffle<0, 4, 2, 6>(c, d) + shuffle<1, 5, 3, 7>(c, d);
    return shuffle<0, 1, 4, 5>(ab, cd) + shuffle<2, 3, 6, 7>(ab, cd);
}

inline float sum(Row r)
{
    return (r[0] + r[1]) + (r[2] + r[3]);
}

inline float largest(Row r)
{
    Row m = maxRow(r, shuffle<2, 3, 0, 1>(r));
    return m[0] > m[1] ? m[0] : m[1];
}

}  // namespace tnRows
