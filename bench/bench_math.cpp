// Timings of the hot transform routines, each beside the same operation done with Eigen (when it is
// available) so that the ratio shows. Inputs cycle through a small pool of random rigid transforms
// so that nothing folds into a constant.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>

#include "benchHost.h"
#include "tnMatrix.h"
#include "tnRotation.h"

#if TARN_BENCH_EIGEN
#include <Eigen/Dense>
#include <Eigen/Geometry>
#endif

namespace {

constexpr int POOL = 64;  // a power of two: the index wraps with a mask

// The constructor fills these arrays once, and the benchmarks then only read them. For each i the
// same rigid transform appears as a matrix, as the angles that made its rotation, and as a
// quaternion taken from that matrix, so a timing can start from whichever form its routine needs.
struct Pool {
    float matrix[POOL][4][4];
    float angles[POOL][3];
    float quat[POOL][4];
    // quat[i + 1] turned to quat[i]'s hemisphere: Tarn's slerp takes the arc it is given, Eigen's
    // the short one, so both interpolate the same arc only on pairs with a positive dot product.
    float nearQuat[POOL][4];

    Pool()
    {
        benchStart();  // as a host would, though the routines timed need nothing of it
        // A fixed seed gives the same pool on each run with a given standard library, so times
        // from separate runs cover the same inputs.
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
        std::uniform_real_distribution<float> offset(-50.0f, 50.0f);
        for (int i = 0; i < POOL; ++i) {
            for (float& a : angles[i])
                a = angle(random);
            // The rotation is written first and the offsets then go into row 3, where a row-vector
            // matrix keeps its translation.
            rottomatrix(matrix[i], angles[i], "XYZ");
            for (int k = 0; k < 3; ++k)
                matrix[i][3][k] = offset(random);
            matrixtoq(quat[i], matrix[i]);
        }
        // This needs a loop of its own: nearQuat[i] is made from the following quaternion, which
        // the first loop has not yet computed when it is at i.
        for (int i = 0; i < POOL; ++i) {
            // The mask wraps the last entry to the first: for i = 63, 64 & 63 is 0, so quat[63] is
            // paired with quat[0].
            std::memcpy(nearQuat[i], quat[(i + 1) & (POOL - 1)], sizeof nearQuat[i]);
            // A quaternion and its negation stand for the same rotation, so changing the sign
            // changes the arc between the pair but not the orientation at its end.
            qclosersign(nearQuat[i], quat[i]);
        }
    }
};

const Pool& pool()
{
    // Built on the first call and shared from then on. The benchmarks call this ahead of their
    // timing loops, which keeps the construction out of the measured time.
    static const Pool p;
    return p;
}

// ---- 4x4 product ----

void Product4x4_tarn_matmult(benchmark::State& state)
{
    const Pool& p = pool();
    float out[4][4];
    int i = 0;
    for (auto _ : state) {
        matmult(out, p.matrix[i], p.matrix[(i + 1) & (POOL - 1)]);
        // Makes the compiler treat the result as used; otherwise it could drop the product, since
        // nothing else reads it.
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (POOL - 1);
    }
}
BENCHMARK(Product4x4_tarn_matmult);

// Uses the same operand pairs as the matmult timing, so the two times differ by the routine alone.
void Product4x4_tarn_hmatmult(benchmark::State& state)
{
    const Pool& p = pool();
    float out[4][4];
    int i = 0;
    for (auto _ : state) {
        hmatmult(out, p.matrix[i], p.matrix[(i + 1) & (POOL - 1)]);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (POOL - 1);
    }
}
BENCHMARK(Product4x4_tarn_hmatmult);

#if TARN_BENCH_EIGEN
// Row-major storage matches the layout of float[4][4], so a Tarn matrix can be mapped as it lies
// in memory, with element (r, c) staying (r, c).
typedef Eigen::Matrix<float, 4, 4, Eigen::RowMajor> RowMatrix4f;

// The same inputs as Pool in Eigen's own types, converted once ahead of the timing so that no
// Eigen loop pays for a conversion.
struct EigenPool {
    RowMatrix4f matrix[POOL];
    Eigen::Isometry3f rigid[POOL];
    Eigen::Quaternionf quat[POOL];
    Eigen::Quaternionf nearQuat[POOL];

    EigenPool()
    {
        const Pool& p = pool();
        for (int i = 0; i < POOL; ++i) {
            matrix[i] = Eigen::Map<const RowMatrix4f>(&p.matrix[i][0][0]);
            // Eigen uses column vectors: its transform is the transpose of the row-vector one.
            rigid[i] = Eigen::Isometry3f(matrix[i].transpose());
            // Eigen's constructor takes w first, as Tarn's array has it, although Eigen stores the
            // coefficients as x, y, z, w.
            quat[i] = Eigen::Quaternionf(p.quat[i][0], p.quat[i][1], p.quat[i][2], p.quat[i][3]);
            const float* n = p.nearQuat[i];
            nearQuat[i] = Eigen::Quaternionf(n[0], n[1], n[2], n[3]);
        }
    }
};

const EigenPool& eigenPool()
{
    static const EigenPool p;
    return p;
}

// Both sides must give the same results on the pool, or their times are not comparable. Checked
// before each Eigen benchmark, outside its timing.
bool agree(benchmark::State& state, double error, const char* what)
{
    // Set before the test, so that the counter holds the size of the error whether or not the
    // check passes.
    state.counters["disagreement"] = error;
    if (error < 1e-4)
        return true;
    state.SkipWithError(what);
    return false;
}

// Tarn's matrices are row-vector ones: element (r, c) is Eigen's (c, r).
double differenceTransposed(const float tarn[4][4], const Eigen::Matrix3f& eigen)
{
    // Yields the largest absolute difference over the 3x3 rotation part; the translation row is
    // not compared.
    double error = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            error = std::fmax(error, std::fabs(tarn[r][c] - eigen(c, r)));
    return error;
}

void Product4x4_eigen_matrix(benchmark::State& state)
{
    const EigenPool& p = eigenPool();
    RowMatrix4f out;
    int i = 0;
    for (auto _ : state) {
        // noalias lets Eigen write the product straight into out without a temporary, which is
        // valid because out is neither of the operands.
        out.noalias() = p.matrix[i] * p.matrix[(i + 1) & (POOL - 1)];
        // Only the pointer is handed over here, so ClobberMemory is needed as well: it makes the
        // compiler assume that the memory behind the pointer is read, which keeps the stores.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        i = (i + 1) & (POOL - 1);
    }
}
BENCHMARK(Product4x4_eigen_matrix);

void Product4x4_eigen_isometry(benchmark::State& state)
{
    const EigenPool& p = eigenPool();
    Eigen::Isometry3f out;
    int i = 0;
    for (auto _ : state) {
        // The operands are swapped because these are transposes: the transpose of A * B is the
        // transpose of B times that of A. The result is therefore the transpose of what the
        // row-vector product of i and i + 1 gives.
        out = p.rigid[(i + 1) & (POOL - 1)] * p.rigid[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        i = (i + 1) & (POOL - 1);
    }
}
BENCHMARK(Product4x4_eigen_isometry);
#endif

// ---- inverses ----

void RigidInverse_tarn(benchmark::State& state)
{
    const Pool& p = pool();
    float out[4][4];
    int i = 0;
    for (auto _ : state) {
        inverthomomatrix(out, p.matrix[i]);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (POOL - 1);
    }
}
BENCHMARK(RigidInverse_tarn);

#if TARN_BENCH_EIGEN
void RigidInverse_eigen(benchmark::State& state)
{
    const EigenPool& p = eigenPool();
    Eigen::Isometry3f out;
    int i = 0;
    for (auto _ : state) {
        // In Isometry mode Eigen inverts the rotation by transposing it, which holds only for
        // rigid transforms such as those in the pool.
        out = p.rigid[i].inverse();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        i = (i + 1) & (POOL - 1);
    }
}
BENCHMARK(RigidInverse_eigen);
#endif

void GeneralInverse_tarn(benchmark::State& state)
{
    const Pool& p = pool();
    float work[4][4], out[4][4];
    int i = 0;
    for (auto _ : state) {
        // Without a fresh copy, later passes over the pool would start from matrices already
        // reduced. The copy is part of the measured time.
        std::memcpy(work, p.matrix[i], sizeof work);  // the routine reduces its source
        benchmark::DoNotOptimize(invertmatrix(out, work));
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (POOL - 1);
    }
}
BENCHMARK(GeneralInverse_tarn);

#if TARN_BENCH_EIGEN
// Tarn's general inverse refuses a singular matrix, so Eigen checks the determinant too.
void GeneralInverse_eigen(benchmark::State& state)
{
    const EigenPool& p = eigenPool();
    RowMatrix4f out;
    bool invertible = false;
    double error = 0;
    for (int k = 0; k < POOL; ++k) {
        float work[4][4], inverse[4][4];
        // The check needs its own copy for the same reason as the timed Tarn loop: the pool must
        // stay intact for the benchmarks that follow.
        std::memcpy(work, pool().matrix[k], sizeof work);
        p.matrix[k].computeInverseWithCheck(out, invertible);
        // A refusal by either side sets the error to infinity. fmax then keeps it there through
        // the remaining matrices, so agree rejects the whole run.
        if (!invertmatrix(inverse, work) || !invertible)
            error = INFINITY;
        else
            error = std::fmax(error, (Eigen::Map<RowMatrix4f>(&inverse[0][0]) - out).cwiseAbs().maxCoeff());
    }
    if (!agree(state, error, "the inverses differ"))
        return;
    int i = 0;
    for (auto _ : state) {
        p.matrix[i].computeInverseWithCheck(out, invertible);
        benchmark::DoNotOptimize(invertible);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        i = (i + 1) & (POOL - 1);
    }
}
BENCHMARK(GeneralInverse_eigen);

// The inverse without the determinant test, so that the cost of the test shows beside the checked
// version. Eigen's inverse() requires an invertible matrix, which a rigid transform is.
void GeneralInverse_eigen_unchecked(benchmark::State& state)
{
    const EigenPool& p = eigenPool();
    RowMatrix4f out;
    int i = 0;
    for (auto _ : state) {
        out = p.matrix[i].inverse();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        i = (i + 1) & (POOL - 1);
    }
}
BENCHMARK(GeneralInverse_eigen_unchecked);
#endif

// ---- angles from a matrix and back ----

void AnglesRoundTrip_tarn(benchmark::State& state)
{
    const Pool& p = pool();
    float angles[3], out[4][4];
    int i = 0;
    for (auto _ : state) {
        mattorot(angles, "XYZ", p.matrix[i]);
        rottomatrix(out, angles, "XYZ");
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (POOL - 1);
    }
}
BENCHMARK(AnglesRoundTrip_tarn);

// The same round trip through the pair of routines that take no order string, for comparison with
// the mattorot and rottomatrix pair.
void AnglesRoundTrip_tarn_closedForm(benchmark::State& state)
{
    const Pool& p = pool();
    float x, y, z, out[4][4];
    int i = 0;
    for (auto _ : state) {
        matrixtoxyz(&x, &y, &z, p.matrix[i]);
        xyztomatrix(out, x, y, z);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (POOL - 1);
    }
}
BENCHMARK(AnglesRoundTrip_tarn_closedForm);

#if TARN_BENCH_EIGEN
Eigen::Matrix3f eigenRoundTrip(const Eigen::Isometry3f& rigid)
{
    Eigen::Matrix3f rotation = rigid.linear();
    // The axes 2, 1, 0 give angles with rotation = Rz(a[0]) * Ry(a[1]) * Rx(a[2]). With column
    // vectors the rightmost factor acts first, so X, then Y, then Z, which matches Tarn's "XYZ"
    // for row vectors.
    Eigen::Vector3f a = rotation.eulerAngles(2, 1, 0);
    return (Eigen::AngleAxisf(a[0], Eigen::Vector3f::UnitZ()) *
            Eigen::AngleAxisf(a[1], Eigen::Vector3f::UnitY()) *
            Eigen::AngleAxisf(a[2], Eigen::Vector3f::UnitX()))
        .toRotationMatrix();
}

void AnglesRoundTrip_eigen(benchmark::State& state)
{
    const EigenPool& p = eigenPool();
    Eigen::Matrix3f out;
    double error = 0;
    for (int k = 0; k < POOL; ++k) {
        float angles[3], back[4][4];
        mattorot(angles, "XYZ", pool().matrix[k]);
        rottomatrix(back, angles, "XYZ");
        // The rebuilt rotations are compared, not the angles, because two different angle triples
        // can describe one rotation: adding pi to x and z and replacing y by pi - y changes
        // nothing.
        error = std::fmax(error, differenceTransposed(back, eigenRoundTrip(p.rigid[k])));
    }
    if (!agree(state, error, "the round trips give different rotations"))
        return;
    int i = 0;
    for (auto _ : state) {
        out = eigenRoundTrip(p.rigid[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        i = (i + 1) & (POOL - 1);
    }
}
BENCHMARK(AnglesRoundTrip_eigen);
#endif

// ---- quaternion slerp ----

void Slerp_tarn(benchmark::State& state)
{
    const Pool& p = pool();
    float out[4];
    float t = 0.0f;
    int i = 0;
    for (auto _ : state) {
        slerp(out, p.quat[i], p.nearQuat[i], t);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (POOL - 1);
        // After the first pass t climbs from 0.05 in steps of 0.1 to about 0.95 and drops back, a
        // cycle of ten values that stays below 1. As ten does not divide 64, a given pair meets
        // other values of t on later passes over the pool.
        t = t > 0.9f ? 0.05f : t + 0.1f;
    }
}
BENCHMARK(Slerp_tarn);

#if TARN_BENCH_EIGEN
void Slerp_eigen(benchmark::State& state)
{
    const EigenPool& p = eigenPool();
    Eigen::Quaternionf out;
    double error = 0;
    // Tests each pair near both ends of the arc and at its middle, ahead of the timed loop.
    for (int k = 0; k < POOL; ++k)
        for (float t : {0.05f, 0.5f, 0.95f}) {
            float q[4];
            slerp(q, pool().quat[k], pool().nearQuat[k], t);
            out = p.quat[k].slerp(t, p.nearQuat[k]);
            // Puts Eigen's result in Tarn's order, w first. The components are compared directly,
            // so a result of opposite sign would count as a disagreement even though it is the
            // same rotation; the sign chosen for nearQuat prevents that.
            const float e[4] = {out.w(), out.x(), out.y(), out.z()};
            for (int c = 0; c < 4; ++c)
                error = std::fmax(error, std::fabs(q[c] - e[c]));
        }
    if (!agree(state, error, "the interpolations differ"))
        return;
    float t = 0.0f;
    int i = 0;
    for (auto _ : state) {
        out = p.quat[i].slerp(t, p.nearQuat[i]);
        benchmark::DoNotOptimize(out.coeffs().data());
        benchmark::ClobberMemory();
        i = (i + 1) & (POOL - 1);
        // Steps t exactly as the Tarn loop does, so both sides interpolate the same pairs at the
        // same parameters.
        t = t > 0.9f ? 0.05f : t + 0.1f;
    }
}
BENCHMARK(Slerp_eigen);
#endif

}  // namespace
