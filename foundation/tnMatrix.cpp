/*
 * Provides vector and matrix arithmetic for row vectors: a vector stands left of the matrix and
 * the translation sits in row 3, so matmult(dst, a, b) applies a first, then b. The homogeneous
 * product takes the last column as 0 0 0 1, and inversion by transposition also needs a pure
 * rotation. General inversion tries cofactors first and falls back on Gauss-Jordan elimination.
 * The checks compare against fixed tolerances, and matrix interpolation combines the products, the
 * rigid inverse and the quaternion routines.
 */
#include "tnMatrix.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/tnCofactorInverse.h"
#include "foundation/tnRows.h"
#include "tnMessages.h"
#include "tnRotation.h"

// Must keep these values: the elimination, the translation and scale builders and isidrot all
// start from it.
float idmat[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

namespace {

inline void copy4x4(float dst[4][4], const float src[4][4])
{
    std::memcpy(dst, src, 16 * sizeof(float));
}

inline float length3(const float* v)
{
    return std::sqrt(dotproduct(v, v));
}

// Debugging aid, kept out of the exported surface.
[[maybe_unused]] void fprintmat(FILE* out, const float m[4][4])
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            std::fprintf(out, "%12.7f ", m[i][j]);
        std::fprintf(out, "\n");
    }
}

}  // namespace

// ---- vectors ----

void cpvector(float* dst, const float* src)
{
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

void cpvector(double* dst, const double* src)
{
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

void vecadd(float* out, const float* a, const float* b)
{
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
}

void vecsub(float* out, const float* a, const float* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

void vecadd4(float* out, const float* a, const float* b)
{
    for (int i = 0; i < 4; ++i)
        out[i] = a[i] + b[i];
}

void vecsub4(float* out, const float* a, const float* b)
{
    for (int i = 0; i < 4; ++i)
        out[i] = a[i] - b[i];
}

void vecscalarmult(float* out, const float* v, float s)
{
    out[0] = v[0] * s;
    out[1] = v[1] * s;
    out[2] = v[2] * s;
}

void scalevec(float* out, const float* v, float s)
{
    vecscalarmult(out, v, s);
}

// t is not clamped: 0 gives a, and values beyond 0 to 1 extrapolate.
void vecinterp(float* out, const float* a, const float* b, float t)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + t * (b[i] - a[i]);
}

// out must be neither a nor b, because out[0] is written before a[0] and b[0] are read for the
// other components.
void crossproduct(float* out, const float* a, const float* b)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Returns the length v had before scaling. A zero vector is left alone and gives 0, which avoids a
// division by zero.
float unitize(float* v)
{
    float squared = dotproduct(v, v);
    if (squared == 0.0f)
        return 0.0f;
    float length = std::sqrt(squared);
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
    return length;
}

// Returns the factor applied, not the length as unitize does: 0 0 0 2 becomes 0 0 0 1 and the
// result is 0.5. The negated test also catches a NaN length; q then stays as it was and the length
// itself is returned.
float unitize4(float* q)
{
    float length = std::sqrt(dotproduct4(q, q));
    if (!(length > 0.0f))
        return length;
    float inverse = 1.0f / length;
    for (int i = 0; i < 4; ++i)
        q[i] *= inverse;
    return inverse;
}

// Transforms a point, with an implied fourth component of 1 that brings in the translation row.
// The input is copied first, so out may be v.
void vecmult(float* out, const float* v, const float m[4][4])
{
    float x = v[0], y = v[1], z = v[2];
    for (int i = 0; i < 3; ++i)
        out[i] = m[3][i] + x * m[0][i] + y * m[1][i] + z * m[2][i];
}

// Transforms a direction: the translation row is left out.
void vecmult0(float* out, const float* v, const float m[4][4])
{
    float x = v[0], y = v[1], z = v[2];
    for (int i = 0; i < 3; ++i)
        out[i] = x * m[0][i] + y * m[1][i] + z * m[2][i];
}

void vecmult4(float* out, const float* v, const float m[4][4])
{
    float x = v[0], y = v[1], z = v[2], w = v[3];
    for (int i = 0; i < 4; ++i)
        out[i] = x * m[0][i] + y * m[1][i] + z * m[2][i] + w * m[3][i];
}

// count is the number of columns used and of results, n the number of rows and the length of v.
// Rows are four wide, hence the limit; beyond it out stays unwritten. out must not be v, which is
// read again for every column.
void multvecmatmn(float* out, const float* v, const float m[][4], int count, int n)
{
    if (count > 4) {
        error("multvecmatmn: %d columns, at most 4\n", count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < n; ++j)
            sum += v[j] * m[j][i];
        out[i] = sum;
    }
}

// Here the vector stands right of the matrix, so this equals multiplying a row vector by the
// transpose.
void multvec0(float* out, const float m[3][3], const float* v)
{
    float x = v[0], y = v[1], z = v[2];
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * x + m[i][1] * y + m[i][2] * z;
}

void scalevectorarray(float vectors[][3], int n, const float* s)
{
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            vectors[i][k] *= s[k];
}

int inarray(int key, int n, const int* array)
{
    for (int i = 0; i < n; ++i)
        if (array[i] == key)
            return 1;
    return 0;
}

// Compares addresses, not what they point to.
int inarray_ptr(const void* key, int n, void* const* array)
{
    for (int i = 0; i < n; ++i)
        if (array[i] == key)
            return 1;
    return 0;
}

// ---- 4x4 matrices ----

void matmult(float dst[4][4], const float a[4][4], const float b[4][4])
{
    using namespace tnRows;
    // Every input is read before dst is written, so dst may be a or b.
    Row b0 = loadRow(b[0]), b1 = loadRow(b[1]), b2 = loadRow(b[2]), b3 = loadRow(b[3]);
    // Each row of the product is the sum of b's rows weighted by the matching row of a, which lets
    // whole rows be computed at once.
    Row r0 = a[0][0] * b0 + a[0][1] * b1 + a[0][2] * b2 + a[0][3] * b3;
    Row r1 = a[1][0] * b0 + a[1][1] * b1 + a[1][2] * b2 + a[1][3] * b3;
    Row r2 = a[2][0] * b0 + a[2][1] * b1 + a[2][2] * b2 + a[2][3] * b3;
    Row r3 = a[3][0] * b0 + a[3][1] * b1 + a[3][2] * b2 + a[3][3] * b3;
    storeRow(dst[0], r0);
    storeRow(dst[1], r1);
    storeRow(dst[2], r2);
    storeRow(dst[3], r3);
}

void hmatmult(float dst[4][4], const float a[4][4], const float b[4][4])
{
    using namespace tnRows;
    // Column 3 of the products is masked away, so b's column 3 never reaches the result; the
    // translation sums from the last axis down, as the library always has.
    Row b0 = loadRow(b[0]), b1 = loadRow(b[1]), b2 = loadRow(b[2]), b3 = loadRow(b[3]);
    Row r0 = dropFourth(a[0][0] * b0 + a[0][1] * b1 + a[0][2] * b2);
    Row r1 = dropFourth(a[1][0] * b0 + a[1][1] * b1 + a[1][2] * b2);
    Row r2 = dropFourth(a[2][0] * b0 + a[2][1] * b1 + a[2][2] * b2);
    // a[3][3] is taken as 1, so b's translation enters unweighted; the added row restores the 1
    // that the mask cleared.
    Row r3 = dropFourth(b3 + a[3][2] * b2 + a[3][1] * b1 + a[3][0] * b0) + Row{0.0f, 0.0f, 0.0f, 1.0f};
    storeRow(dst[0], r0);
    storeRow(dst[1], r1);
    storeRow(dst[2], r2);
    storeRow(dst[3], r3);
}

// dst must be neither a nor b, since elements are written while both are still being read.
void matmult3(float dst[3][3], const float a[3][3], const float b[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            dst[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// dst must not be src: entries below the diagonal would be read after being overwritten.
void transpose(float dst[3][3], const float src[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            dst[i][j] = src[j][i];
}

// Holds only for unit, perpendicular axes: a scale of 2 on the diagonal would stay 2 instead of
// becoming 0.5. src is read completely before dst is written, so they may be the same matrix.
void inverthomomatrix(float dst[4][4], const float src[4][4])
{
    using namespace tnRows;
    // Rows of the inverse are the columns of the rotation; the translation is then
    // -(t0 row 0 + t1 row 1 + t2 row 2), which is -(t . src[i]) element by element.
    Row n0 = {src[0][0], src[1][0], src[2][0], 0.0f};
    Row n1 = {src[0][1], src[1][1], src[2][1], 0.0f};
    Row n2 = {src[0][2], src[1][2], src[2][2], 0.0f};
    Row t = -(src[3][0] * n0 + src[3][1] * n1 + src[3][2] * n2) + Row{0.0f, 0.0f, 0.0f, 1.0f};
    storeRow(dst[0], n0);
    storeRow(dst[1], n1);
    storeRow(dst[2], n2);
    storeRow(dst[3], t);
}

namespace {

// One column of Gauss-Jordan elimination with partial pivoting (the first of equal magnitudes
// wins); false, leaving the rows as they are, for a pivot below 1e-7. The column is a template
// argument so that every element index is a constant. The pivot row trades places with row P
// through masks rather than branches: the choice depends on the data and would be mispredicted
// often, and the rows stay in registers.
template <int P>
bool eliminate(tnRows::Row (&s)[4], tnRows::Row (&result)[4])
{
    using namespace tnRows;
    int best = P;
    float magnitude = std::fabs(s[P][P]);
#pragma GCC unroll 4
    for (int r = P + 1; r < 4; ++r) {
        float m = std::fabs(s[r][P]);
        bool larger = m > magnitude;
        magnitude = larger ? m : magnitude;
        best = larger ? r : best;
    }
    Row pivotRow = s[P];
    Row pivotResult = result[P];
#pragma GCC unroll 4
    for (int r = P + 1; r < 4; ++r) {
        // Zero minus one sets every bit of a lane, zero minus zero leaves none. If best is still
        // P, no row matches and nothing is exchanged.
        RowMask take = RowMask{} - (best == r ? 1 : 0);
        Row sr = s[r], rr = result[r];
        s[r] = select(take, pivotRow, sr);
        result[r] = select(take, pivotResult, rr);
        pivotRow = select(take, sr, pivotRow);
        pivotResult = select(take, rr, pivotResult);
    }
    s[P] = pivotRow;
    result[P] = pivotResult;
    float pivot = pivotRow[P];
    // The exchange is already stored, so a refused column leaves its rows swapped but not reduced.
    if (std::fabs(pivot) < 1e-7f)
        return false;
    Row sp = pivotRow / pivot;
    Row rp = pivotResult / pivot;
    s[P] = sp;
    result[P] = rp;
#pragma GCC unroll 4
    // Clears the column above the pivot as well as below, so no back substitution is needed after
    // the last column.
    for (int i = 0; i < 4; ++i) {
        if (i == P)
            continue;
        float f = s[i][P];
        s[i] -= f * sp;
        result[i] -= f * rp;
    }
    return true;
}

// Kept out of line so that the cofactor path in invertmatrix has the registers to itself.
[[gnu::noinline]] int invertByElimination(float dst[4][4], float src[4][4])
{
    using namespace tnRows;
    Row s[4] = {loadRow(src[0]), loadRow(src[1]), loadRow(src[2]), loadRow(src[3])};
    Row result[4] = {loadRow(idmat[0]), loadRow(idmat[1]), loadRow(idmat[2]), loadRow(idmat[3])};
    bool ok = eliminate<0>(s, result) && eliminate<1>(s, result) && eliminate<2>(s, result) &&
              eliminate<3>(s, result);
    // The source keeps its reduction, finished or not.
    for (int i = 0; i < 4; ++i)
        storeRow(src[i], s[i]);
    // dst is untouched on failure.
    if (!ok)
        return 0;
    for (int i = 0; i < 4; ++i)
        storeRow(dst[i], result[i]);
    return 1;
}

}  // namespace

// Destroys src, so a caller that still needs it must pass a copy. dst has to be a different
// matrix, or the identity written to src after the cofactor path would replace the inverse.
// Returns 0 if the elimination finds no usable pivot.
int invertmatrix(float dst[4][4], float src[4][4])
{
    if (!invertByCofactors(dst, src))
        return invertByElimination(dst, src);
    copy4x4(src, idmat);  // where the elimination would have ended
    return 1;
}

// Makes the three axes unit and perpendicular. x keeps its direction, y only fixes the plane, and
// z is computed afresh: x = 1 0 0 and y = 1 1 0 give z = 0 0 1 and y = 0 1 0. x and y must not be
// parallel, or z has no direction.
void homogenize(float* x, float* y, float* z)
{
    unitize(x);
    crossproduct(z, x, y);
    unitize(z);
    crossproduct(y, z, x);
    unitize(y);
}

// Returns null if the three axes pass, otherwise a description of the first fault. The text lives
// in a static buffer that the next failing call overwrites. Handedness, translation and column 3
// are not examined.
const char* unhomo(const float m[4][4])
{
    static char message[1024];
    static const char* const axisName[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        float off = 1.0f - length3(m[i]);
        if (std::fabs(off) > 1e-4f) {
            std::snprintf(message, sizeof message, "%s-axis not unit: %f", axisName[i], off);
            return message;
        }
    }
    static const char* const pairName[3] = {"xy", "yz", "zx"};
    for (int i = 0; i < 3; ++i) {
        // The modulo pairs the last axis with the first. The limit of 0.1 allows unit axes to be
        // almost 6 degrees off a right angle.
        float dot = dotproduct(m[i], m[(i + 1) % 3]);
        if (std::fabs(dot) > 0.1f) {
            std::snprintf(message, sizeof message, "%s not perpendicular: %f", pairName[i], dot);
            return message;
        }
    }
    return nullptr;
}

int ishomo(const float m[4][4])
{
    return unhomo(m) == nullptr ? 1 : 0;
}

// Only reports: the result is 1 either way, so a caller that needs the verdict uses ishomo.
int testhomo(const float m[4][4], const char* name)
{
    const char* fault = unhomo(m);
    if (fault)
        error("%s: %s\n", name ? name : "", fault);
    return 1;
}

int isidrot(const float m[4][4])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(m[i][j] - idmat[i][j]) < 1e-4f))
                return 0;
    return 1;
}

// Rotation elements must agree within 1e-4 but translations only within 0.1; column 3 is ignored.
int eqmat(const float a[4][4], const float b[4][4])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(a[i][j] - b[i][j]) < 1e-4f))
                return 0;
    for (int j = 0; j < 3; ++j)
        if (!(std::fabs(a[3][j] - b[3][j]) < 0.1f))
            return 0;
    return 1;
}

// Finds the rotation that leads from a to b, turns by the fraction t of its angle, and applies
// that before a. If b is a turned by 90 degrees, t = 0.5 gives a turned by 45. The translation is
// interpolated separately along a straight line.
void linterpmatrix(float dst[4][4], const float a[4][4], const float b[4][4], float t)
{
    float inverse[4][4];
    float relative[4][4];
    inverthomomatrix(inverse, a);
    hmatmult(relative, b, inverse);
    float q[4];
    float axis[3];
    float angle;
    matrixtoq(q, relative);
    qtoaxis(&angle, axis, q);
    axistoq(q, angle * t, axis);
    // The relative transform serves as the temporary: only its rotation is rewritten.
    qtomatrix(relative, q);
    matmult(dst, relative, a);
    // Replaces the translation the product left in dst. Both inputs are read again here, so dst
    // must be neither a nor b.
    vecinterp(dst[3], a[3], b[3], t);
}

void transtomatrix(float m[4][4], float x, float y, float z)
{
    copy4x4(m, idmat);
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
}

void scaletomatrix(float m[4][4], float x, float y, float z)
{
    copy4x4(m, idmat);
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
}

void printmat(const float m[4][4])
{
    (void)m;
}
