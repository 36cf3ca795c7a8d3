#include "tnPolytopeDistance.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "psurf.h"
#include "tnArguments.h"
#include "tnMessages.h"
#include "tnPsurf.h"

// The collision folder compiles in unity units: a named namespace keeps these helpers apart from
// its other files' own.
namespace gjk {
namespace {

using Cofactors = double[4][16];  // [simplex position][subset as a bit mask of positions]

// Subsets in the order they are tried, as bit masks of simplex positions.
constexpr int SUBSET_ORDER[15] = {1, 3, 5, 7, 9, 11, 13, 15, 2, 4, 8, 6, 10, 12, 14};

// The order in which each subset's members are stored once it becomes the simplex (-1 ends).
constexpr int STORED_ORDER[16][4] = {
    {-1, -1, -1, -1}, {0, -1, -1, -1}, {1, -1, -1, -1}, {0, 1, -1, -1},
    {2, -1, -1, -1},  {0, 2, -1, -1},  {2, 1, -1, -1},  {0, 1, 2, -1},
    {3, -1, -1, -1},  {0, 3, -1, -1},  {3, 1, -1, -1},  {0, 1, 3, -1},
    {2, 3, -1, -1},   {0, 3, 2, -1},   {3, 1, 2, -1},   {0, 1, 2, 3}};

const char DASHES[] = "--------------------------------------------------------------------";

void trace(const option* opt, const char* text)
{
    if (opt->trace != nullptr)
        std::fputs(text, opt->trace);
}

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

int lowestMember(int mask)
{
    int k = 0;
    while ((mask & (1 << k)) == 0)
        k++;
    return k;
}

// The simplex of the iteration: index pairs, difference points and their Gram matrix (kept whole
// and symmetric).
struct Simplex {
    int nvi;
    int ris[4];
    int rjs[4];
    double y[4][3];
    double gram[4][4];
};

// A set's working copy, one array per coordinate so that the support scans run over contiguous
// values.
struct Cloud {
    int count;
    double* x;
    double* y;
    double* z;
};

// Copies the set; with sum, gives the sums of its coordinates too (a chain of additions, so only
// when the centroids are wanted).
void copySet(int count, float in[][3], const Cloud& out, double* sum)
{
    for (int i = 0; i < count; i++) {
        out.x[i] = in[i][0];
        out.y[i] = in[i][1];
        out.z[i] = in[i][2];
    }
    if (sum == nullptr)
        return;
    double sx = 0, sy = 0, sz = 0;
    for (int i = 0; i < count; i++) {
        sx += out.x[i];
        sy += out.y[i];
        sz += out.z[i];
    }
    sum[0] = sx;
    sum[1] = sy;
    sum[2] = sz;
}

void shiftSet(const Cloud& c, const double shift[3])
{
    for (int i = 0; i < c.count; i++) {
        c.x[i] -= shift[0];
        c.y[i] -= shift[1];
        c.z[i] -= shift[2];
    }
}

void Change_Orig(int m, int n, float P[][3], float Q[][3], const Cloud& P2, const Cloud& Q2,
                 const option* opt, float centre[3], double d1[3], double d2[3])
{
    bool centroids = opt->changeOrigin != 0 || opt->warmStart == 0;
    double cP[3];
    double cQ[3];
    copySet(m, P, P2, centroids ? cP : nullptr);
    copySet(n, Q, Q2, centroids ? cQ : nullptr);
    if (!centroids)
        return;
    for (int k = 0; k < 3; k++) {
        cP[k] /= m;
        cQ[k] /= n;
        d1[k] = cP[k] - cQ[k];
        d2[k] = cQ[k] - cP[k];
    }
    if (opt->changeOrigin == 0)
        return;
    double shift[3];
    for (int k = 0; k < 3; k++) {
        shift[k] = (cP[k] + cQ[k]) / 2;
        centre[k] = static_cast<float>(shift[k]);
    }
    shiftSet(P2, shift);
    shiftSet(Q2, shift);
}

double largestNorm(const Cloud& c)
{
    double largest = 0;
    for (int i = 0; i < c.count; i++) {
        double squared = c.x[i] * c.x[i] + c.y[i] * c.y[i] + c.z[i] * c.z[i];
        if (squared > largest)
            largest = squared;
    }
    return std::sqrt(largest);
}

double Compute_Precision(const Cloud& P2, const Cloud& Q2, const option* opt, float eps,
                         float* sqrP, float* sqrQ)
{
    if (opt->relativePrecision != 1)
        return eps;
    double normP = largestNorm(P2);
    double normQ = largestNorm(Q2);
    *sqrP = static_cast<float>(normP);
    *sqrQ = static_cast<float>(normQ);
    return eps * (normP + normQ) * (normP + normQ);
}

// Writes the products of the points with dir into out and gives the largest of them, or start
// when none exceeds it (NaN products never do).
double products(const Cloud& c, const double dir[3], double start, double* out)
{
    int i = 0;
    double best = start;
#if defined(__SSE2__)
    // Two pairs of running maxima; max_pd(d, m) is d > m ? d : m, NaN keeping m.
    const __m128d a = _mm_set1_pd(dir[0]), b = _mm_set1_pd(dir[1]), e = _mm_set1_pd(dir[2]);
    __m128d m0 = _mm_set1_pd(start), m1 = m0;
    for (; i + 4 <= c.count; i += 4) {
        __m128d d0 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(c.x + i), a),
                                           _mm_mul_pd(_mm_loadu_pd(c.y + i), b)),
                                _mm_mul_pd(_mm_loadu_pd(c.z + i), e));
        __m128d d1 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(c.x + i + 2), a),
                                           _mm_mul_pd(_mm_loadu_pd(c.y + i + 2), b)),
                                _mm_mul_pd(_mm_loadu_pd(c.z + i + 2), e));
        _mm_storeu_pd(out + i, d0);
        _mm_storeu_pd(out + i + 2, d1);
        m0 = _mm_max_pd(d0, m0);
        m1 = _mm_max_pd(d1, m1);
    }
    double lanes[4];
    _mm_storeu_pd(lanes, m0);
    _mm_storeu_pd(lanes + 2, m1);
    for (double l : lanes)
        best = l > best ? l : best;
#endif
    for (; i < c.count; i++) {
        double d = c.x[i] * dir[0] + c.y[i] * dir[1] + c.z[i] * dir[2];
        out[i] = d;
        best = d > best ? d : best;
    }
    return best;
}

// The first point of largest product with dir, as a sequential scan from point 0's product with a
// strict comparison gives it, so hulls of any finite size have a support; the products are taken
// without branches into scratch first. A NaN product at point 0 keeps index 0.
void Compute_Support(const Cloud& c, const double dir[3], double* scratch, double* h, int* index)
{
    double best = products(c, dir, -std::numeric_limits<double>::infinity(), scratch);
    *h = scratch[0];
    *index = 0;
    if (!(best > scratch[0]))
        return;
    *h = best;
    for (int k = 1; k < c.count; k++)
        if (scratch[k] == best) {
            *index = k;
            return;
        }
}

// Every subset's cofactors, smaller subsets first (a subset's own subsets have smaller masks).
void computeCofactors(const Simplex& s, Cofactors delta)
{
    for (int mask = 1; mask < (1 << s.nvi); mask++) {
        if ((mask & (mask - 1)) == 0) {
            delta[lowestMember(mask)][mask] = 1;
            continue;
        }
        for (int j = 0; j < s.nvi; j++) {
            if ((mask & (1 << j)) == 0)
                continue;
            int rest = mask & ~(1 << j);
            int k = lowestMember(rest);
            double sum = 0;
            for (int i = 0; i < s.nvi; i++)
                if (rest & (1 << i))
                    sum += delta[i][rest] * (s.gram[i][k] - s.gram[i][j]);
            delta[j][mask] = sum;
        }
    }
}

bool ownCofactorsPositive(int mask, const Cofactors delta)
{
    for (int i = 0; i < 4; i++)
        if ((mask & (1 << i)) && !(delta[i][mask] > 0))
            return false;
    return true;
}

bool acceptable(int mask, int nvi, const Cofactors delta)
{
    if (!ownCofactorsPositive(mask, delta))
        return false;
    for (int j = 0; j < nvi; j++)
        if ((mask & (1 << j)) == 0 && delta[j][mask | (1 << j)] > 0)
            return false;
    return true;
}

// The nearest point of a subset's affine hull, its multipliers by position, and |v|^2.
double nearestOf(int mask, const Simplex& s, const Cofactors delta, double v[3], double lambda[4])
{
    double total = 0;
    for (int i = 0; i < s.nvi; i++)
        if (mask & (1 << i))
            total += delta[i][mask];
    v[0] = v[1] = v[2] = 0;
    for (int i = 0; i < s.nvi; i++) {
        lambda[i] = (mask & (1 << i)) ? delta[i][mask] / total : 0;
        for (int k = 0; k < 3; k++)
            v[k] += lambda[i] * s.y[i][k];
    }
    return dot(v, v);
}

// The simplex becomes its entries order[0..count-1], with their products and multipliers.
void select(Simplex& s, const int* order, int count, double lambda[4])
{
    const Simplex old = s;
    double oldLambda[4] = {lambda[0], lambda[1], lambda[2], lambda[3]};
    s.nvi = count;
    for (int a = 0; a < 4; a++) {
        lambda[a] = a < count ? oldLambda[order[a]] : 0;
        if (a >= count)
            continue;
        s.ris[a] = old.ris[order[a]];
        s.rjs[a] = old.rjs[order[a]];
        for (int k = 0; k < 3; k++)
            s.y[a][k] = old.y[order[a]][k];
        for (int b = 0; b < count; b++)
            s.gram[a][b] = old.gram[order[a]][order[b]];
    }
}

// Keeps only the subset's members, in their stored order.
void reduceTo(int mask, Simplex& s, double lambda[4])
{
    const int* order = STORED_ORDER[mask];
    int count = 0;
    while (count < 4 && order[count] >= 0)
        count++;
    select(s, order, count, lambda);
}

// Johnson's sub-algorithm: the subset nearest the origin becomes the simplex; |v|^2.
double Sub_Distance(Simplex& s, double v[3], double lambda[4], int* backup, Cofactors delta)
{
    computeCofactors(s, delta);
    int chosen = 0;
    double dsq = 0;
    if (*backup == 0)
        for (int mask : SUBSET_ORDER)
            if (mask < (1 << s.nvi) && acceptable(mask, s.nvi, delta)) {
                chosen = mask;
                dsq = nearestOf(mask, s, delta, v, lambda);
                break;
            }
    if (chosen == 0) {
        double vBest[3];
        double lambdaBest[4];
        for (int mask : SUBSET_ORDER) {
            if (mask >= (1 << s.nvi) || !ownCofactorsPositive(mask, delta))
                continue;
            double d = nearestOf(mask, s, delta, vBest, lambdaBest);
            if (chosen == 0 || d < dsq) {
                chosen = mask;
                dsq = d;
                for (int k = 0; k < 3; k++)
                    v[k] = vBest[k];
                for (int k = 0; k < 4; k++)
                    lambda[k] = lambdaBest[k];
            }
        }
        *backup = 1;
    }
    reduceTo(chosen, s, lambda);
    return dsq;
}

double Compute_Dist_Neg(const double gram[4][4], const Cofactors delta)
{
    constexpr int TRIANGLES[4] = {7, 11, 13, 14};
    double least = 0;
    for (int t = 0; t < 4; t++) {
        int mask = TRIANGLES[t];
        int k = lowestMember(mask);
        double num = 0;
        double den = 0;
        for (int i = 0; i < 4; i++)
            if (mask & (1 << i)) {
                num += delta[i][mask] * gram[i][k];
                den += delta[i][mask];
            }
        double d = num / den;
        if (t == 0 || d < least)
            least = d;
    }
    if (least < 0) {
        error("dstsq neg %15.10f\n", least);
        return 0;
    }
    return -std::sqrt(least);
}

void setPoint(Simplex& s, int at, const Cloud& P2, const Cloud& Q2)
{
    int i = s.ris[at];
    int j = s.rjs[at];
    s.y[at][0] = P2.x[i] - Q2.x[j];
    s.y[at][1] = P2.y[i] - Q2.y[j];
    s.y[at][2] = P2.z[i] - Q2.z[j];
}

void fillGram(Simplex& s)
{
    for (int a = 0; a < s.nvi; a++)
        for (int b = 0; b <= a; b++)
            s.gram[a][b] = s.gram[b][a] = dot(s.y[a], s.y[b]);
}

// The new point becomes entry 0 and the old entry 0 moves to the end, keeping its products.
void addPoint(Simplex& s, int i, int j, const Cloud& P2, const Cloud& Q2)
{
    int last = s.nvi;
    s.ris[last] = s.ris[0];
    s.rjs[last] = s.rjs[0];
    for (int k = 0; k < 3; k++)
        s.y[last][k] = s.y[0][k];
    for (int b = 1; b < last; b++)
        s.gram[last][b] = s.gram[b][last] = s.gram[0][b];
    s.gram[last][last] = s.gram[0][0];
    s.ris[0] = i;
    s.rjs[0] = j;
    setPoint(s, 0, P2, Q2);
    s.nvi++;
    for (int b = 0; b < s.nvi; b++)
        s.gram[0][b] = s.gram[b][0] = dot(s.y[0], s.y[b]);
}

// Entries 1 to 3 by increasing product with entry 0, equal products keeping their order.
void orderByNewest(Simplex& s)
{
    int order[4] = {0, 1, 2, 3};
    for (int a = 2; a < 4; a++)
        for (int b = a; b > 1 && s.gram[order[b]][0] < s.gram[order[b - 1]][0]; b--)
            std::swap(order[b], order[b - 1]);
    double unused[4] = {0, 0, 0, 0};
    select(s, order, 4, unused);
}

bool warmStartValid(int m, int n, int nvi, const int ris[4], const int rjs[4])
{
    if (nvi < 1 || nvi > 4)
        return false;
    for (int k = 0; k < nvi; k++)
        if (ris[k] < 0 || ris[k] >= m || rjs[k] < 0 || rjs[k] >= n)
            return false;
    return true;
}

// The first edge joining a and b either way; -1 when none (or the edges cannot be had).
int findEdge(tnPsurf* psurf, int a, int b)
{
    if (psurf == nullptr || getpsurffields(psurf, tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL) != 0)
        return -1;
    for (int e = 0; e < psurf->nedges; e++) {
        int head = psurf->edgeheads[e];
        int tail = psurf->edgetails[e];
        if ((head == a && tail == b) || (head == b && tail == a))
            return e;
    }
    return -1;
}

// The first face whose vertex list holds every one of the nodes; -1 when none.
int findFace(tnPsurf* psurf, const int* nodes, int count)
{
    if (psurf == nullptr || getpsurffields(psurf, tnGeometry::FACE_VERTEX) != 0)
        return -1;
    for (int f = 0; f < psurf->nfaces; f++) {
        const int* vertices = psurf->facenodes[f];
        int held = 0;
        for (int a = 0; a < count && vertices != nullptr; a++)
            for (int k = 0; k < psurf->nfacenodes[f]; k++)
                if (vertices[k] == nodes[a]) {
                    held++;
                    break;
                }
        if (held == count)
            return f;
    }
    return -1;
}

// The working copies of both sets and room for one set's products, in one block.
struct WorkingSets {
    std::unique_ptr<double[]> block;
    Cloud P2;
    Cloud Q2;
    double* scratch;

    WorkingSets(int m, int n)
        : block(new double[3 * (static_cast<size_t>(m) + static_cast<size_t>(n)) +
                           static_cast<size_t>(m > n ? m : n)])
    {
        double* at = block.get();
        P2 = {m, at, at + m, at + 2 * m};
        at += 3 * static_cast<size_t>(m);
        Q2 = {n, at, at + n, at + 2 * n};
        scratch = at + 3 * static_cast<size_t>(n);
    }
};

// Where the iteration ended: the last cycle's nearest point, gap and cofactors, and the least
// product of the nearest point with the difference set (positive only when the hulls are apart).
struct Outcome {
    double dsq = 0;
    double gap = 0;
    double support = 0;
    double v[3] = {0, 0, 0};
    double lambda[4] = {0, 0, 0, 0};
    Cofactors delta;
    int status = 0;
};

// The first simplex: the cold start's support points or the caller's; false for a warm start that
// names points outside the sets or has no valid size.
bool startSimplex(Simplex& s, const WorkingSets& w, const option* opt, const double d1[3],
                  const double d2[3], int nvi, const int ris[4], const int rjs[4])
{
    if (opt->warmStart == 0) {
        double h = 0;
        s.nvi = 1;
        Compute_Support(w.P2, d2, w.scratch, &h, &s.ris[0]);
        Compute_Support(w.Q2, d1, w.scratch, &h, &s.rjs[0]);
    } else {
        if (!warmStartValid(w.P2.count, w.Q2.count, nvi, ris, rjs))
            return false;
        s.nvi = nvi;
        for (int k = 0; k < s.nvi; k++) {
            s.ris[k] = ris[k];
            s.rjs[k] = rjs[k];
        }
    }
    for (int k = 0; k < s.nvi; k++)
        setPoint(s, k, w.P2, w.Q2);
    fillGram(s);
    return true;
}

// The nearest point is the origin up to rounding: far below what float coordinates resolve, far
// above the noise of the cofactors.
bool originOnSimplex(const Simplex& s, double dsq)
{
    double largest = 0;
    for (int k = 0; k < s.nvi; k++)
        largest = s.gram[k][k] > largest ? s.gram[k][k] : largest;
    return dsq <= 1e-20 * largest;
}

// True when the hulls are not proven apart: no plane across the nearest point separates them.
bool touching(const Simplex& s, const Outcome& o)
{
    return o.support <= 0 || originOnSimplex(s, o.dsq);
}

// The cycles: nearest point, support points and gap, until the gap meets the precision or no
// progress is left even with the backup procedure. A gap within the precision does not end the
// cycles while the hulls may still overlap: on overlapping hulls the nearest point then shrinks
// towards the origin by a small gap without ever reaching it. When such cycles run out of progress
// with the last gap still within the precision, the hulls touch or overlap and the run succeeded.
void iterate(Simplex& s, const WorkingSets& w, const option* opt, double precision, int* ncy,
             Outcome& out)
{
    double previous = 2 * s.gram[0][0] + 1;
    int backup = 0;
    Simplex kept = s;
    for (;;) {
        out.dsq = Sub_Distance(s, out.v, out.lambda, &backup, out.delta);
        double minusV[3] = {-out.v[0], -out.v[1], -out.v[2]};
        double hP = 0;
        double hQ = 0;
        int i = 0;
        int j = 0;
        Compute_Support(w.P2, minusV, w.scratch, &hP, &i);
        Compute_Support(w.Q2, out.v, w.scratch, &hQ, &j);
        out.gap = out.dsq + hP + hQ;
        out.support = -(hP + hQ);
        if (opt->trace != nullptr)
            std::fprintf(opt->trace, "        |Dsq=%11.7f|G=%10.7f|", out.dsq, out.gap);
        if (precision >= out.gap && (out.support > 0 || originOnSimplex(s, out.dsq)))
            return;
        if (out.dsq < previous && s.nvi < 4) {
            previous = out.dsq;
            addPoint(s, i, j, w.P2, w.Q2);
            kept = s;
            if (s.nvi == 4)
                orderByNewest(s);
            ++*ncy;
            backup = 0;
            continue;
        }
        if (backup == 1) {
            out.status = precision >= out.gap ? 0 : 3;
            return;
        }
        backup = 1;
        if (*ncy != 1)
            s = kept;
        trace(opt, " Redoing cycle with backup   |");
    }
}

// The final simplex and its multipliers, and the nearest points from the caller's coordinates.
void writeWitnesses(const Simplex& s, const Outcome& o, float P[][3], float Q[][3], float zp[3],
                    float zq[3], float zsol[3], int* nvi, int ris[4], int rjs[4], float als[4])
{
    *nvi = s.nvi;
    double wp[3] = {0, 0, 0};
    double wq[3] = {0, 0, 0};
    for (int k = 0; k < s.nvi; k++) {
        ris[k] = s.ris[k];
        rjs[k] = s.rjs[k];
        als[k] = static_cast<float>(o.lambda[k]);
        for (int c = 0; c < 3; c++) {
            wp[c] += o.lambda[k] * P[s.ris[k]][c];
            wq[c] += o.lambda[k] * Q[s.rjs[k]][c];
        }
    }
    for (int c = 0; c < 3; c++) {
        zp[c] = static_cast<float>(wp[c]);
        zq[c] = static_cast<float>(wq[c]);
        zsol[c] = static_cast<float>(o.v[c]);
    }
}

float distance(int m, int n, float P[][3], float Q[][3], option* opt, float eps, float zp[3],
               float zq[3], float zsol[3], int* nvi, int ris[4], int rjs[4], float als[4],
               int* ncy, float* gfinal, float centre[3], float* sqrP, float* sqrQ, int* status)
{
    // A null option record means every option off.
    option none = {nullptr, 0, 0, 0, 0};
    if (opt == nullptr)
        opt = &none;
    *status = 0;
    *ncy = 1;
    // Missing point arrays count as a dimensioning error.
    if (m < 1 || n < 1 || P == nullptr || Q == nullptr) {
        *status = 1;
        trace(opt, "Input Dimensioning Error");
        return 0;
    }
    if (opt->trace != nullptr)
        std::fprintf(opt->trace, "\n%s\n%s", DASHES,
                     "|          Distance Computation between Convex polytopes           |");

    WorkingSets w(m, n);
    double d1[3] = {0, 0, 0};
    double d2[3] = {0, 0, 0};
    Change_Orig(m, n, P, Q, w.P2, w.Q2, opt, centre, d1, d2);
    double precision = Compute_Precision(w.P2, w.Q2, opt, eps, sqrP, sqrQ);
    Simplex s;
    if (!startSimplex(s, w, opt, d1, d2, *nvi, ris, rjs)) {
        *status = 2;
        trace(opt, "Initialization Error");
        return 0;
    }
    Outcome o;
    iterate(s, w, opt, precision, ncy, o);
    writeWitnesses(s, o, P, Q, zp, zq, zsol, nvi, ris, rjs, als);
    *status = o.status;
    if (opt->trace != nullptr)
        std::fprintf(opt->trace, "%s\n%s\n",
                     o.status == 0 ? " Successfull Termination     |" : " Epsilon too small           |",
                     DASHES);
    *gfinal = static_cast<float>(o.gap);
    if (s.nvi == 4 && opt->negativeDistance == 1)
        return static_cast<float>(Compute_Dist_Neg(s.gram, o.delta));
    if (touching(s, o))
        return 0;
    return static_cast<float>(std::sqrt(o.dsq));
}

int classify(tnPsurf* psurf, int n, int nodes[], int* index, char* kind)
{
    *index = -1;
    // More than four distinct nodes name no item of a simplex's side: they match nothing.
    int distinct[4];
    int count = 0;
    bool tooMany = false;
    for (int a = 0; a < n && nodes != nullptr; a++) {
        bool seen = false;
        for (int b = 0; b < count; b++)
            seen = seen || distinct[b] == nodes[a];
        if (seen)
            continue;
        if (count == 4) {
            tooMany = true;
            break;
        }
        distinct[count++] = nodes[a];
    }
    if (count == 0)
        return 0;
    if (count == 1) {
        *kind = 'n';
        *index = distinct[0];
        return 1;
    }
    if (count == 2) {
        *kind = 'e';
        *index = findEdge(psurf, distinct[0], distinct[1]);
    } else {
        *kind = 'f';
        *index = tooMany ? -1 : findFace(psurf, distinct, count);
    }
    return *index >= 0 ? 1 : 0;
}

}  // namespace
}  // namespace gjk

float Dist_Pol_Cvx(int m, int n, float P[][3], float Q[][3], option* opt, float eps, float zp[3],
                   float zq[3], float zsol[3], int* nvi, int ris[4], int rjs[4], float als[4],
                   int* ncy, float* gfinal, float centre[3], float* sqrP, float* sqrQ, int* status)
{
    // An empty set is the dimensioning error the status tells; one that is counted must be there.
    if ((m > 0 && !tnGiven(P, __func__, "point set")) || (n > 0 && !tnGiven(Q, __func__, "point set")))
        return 0;
    const void* needed[] = {opt, zp, zq, zsol, nvi, ris, rjs, als, ncy, gfinal, status};
    for (const void* given : needed)
        if (!tnGiven(given, __func__, "option or result"))
            return 0;
    return gjk::distance(m, n, P, Q, opt, eps, zp, zq, zsol, nvi, ris, rjs, als, ncy, gfinal, centre,
                         sqrP, sqrQ, status);
}

int finditem(tnPsurf* psurf, int n, int nodes[], int* index, char* kind)
{
    if (!tnGiven(psurf, __func__, "surface") || !tnGiven(index, __func__, "result") ||
        !tnGiven(kind, __func__, "result"))
        return 0;
    return gjk::classify(psurf, n, nodes, index, kind);
}
