#include "VarMetric.h"

#include <cmath>
#include <string>

#include "ConstraintSet.h"
#include "SolverValues.h"
#include "tnDeferredDestruction.h"
#include "tnMessages.h"
#include "tnPlatform.h"
#include "tnSim.h"

namespace {

constexpr float INFEASIBLE_SLACK = -0.01f;
constexpr float LARGE_DECREASE = 100000.0f;
constexpr float MAX_STEP = 100000.0f;
constexpr float DROP_FLOOR = -100.0f;
constexpr int MAX_RESTARTS = 20;
constexpr int MAX_INTERPOLATIONS = 6;
// Bounds a line search whose extrapolations keep landing short of its end.
constexpr int MAX_TRIALS = 64;
constexpr float SMALLEST_NORMAL = 1.1754944e-38f;

enum Reason { DON = 0, EPS = 1, MIN = 2, TIM = 3, FUN = 4 };
// What one line search leaves besides a stop reason.
enum Outcome { GO_ON = -1, FAILED = -2 };

// H and the inverse Gram matrix of the active rows outlive a call and only grow; both use the
// allocated size as their row stride. The vectors of one call are kept too, so that a solve
// allocates nothing once the largest problem has been met.
struct WorkArrays {
    std::vector<float> H, G;
    int stride = 0;
    std::vector<short> active;
    std::vector<int> activeList;
    std::vector<float> vectors[15];
    // Scratch of the active-set updates, kept so that adding and dropping rows allocate nothing.
    std::vector<float> z, r, t, b, next;
    std::vector<int> list, nonzero;

    void ensure(int n)
    {
        if (n <= stride)
            return;
        H.assign(static_cast<size_t>(n) * n, 0.0f);
        G.assign(static_cast<size_t>(n) * n, 0.0f);
        stride = n;
    }
};

WorkArrays& work()
{
    static WorkArrays arrays;
    return arrays;
}

float row_value(const LimitRow& row, const float* x)
{
    float sum = 0.0f;
    for (const LimitTerm& t : row)
        sum += t.coeff * x[t.var];
    return sum;
}

float row_dot(const LimitRow& a, const LimitRow& b)
{
    float sum = 0.0f;
    for (const LimitTerm& s : a)
        for (const LimitTerm& t : b)
            if (s.var == t.var)
                sum += s.coeff * t.coeff;
    return sum;
}

float vec_dot(const std::vector<float>& a, const std::vector<float>& b)
{
    float sum = 0.0f;
    for (size_t i = 0; i < a.size(); i++)
        sum += a[i] * b[i];
    return sum;
}

double millisecondsNow() { return std::floor(tnPlatform::getTime() / 1000.0); }

// The cubic through (0, f0, d0) and (alpha, f1, d1): its minimiser, or -1 when there is none.
float cubic_step(float f0, float f1, float alpha, float d0, float d1, float mu)
{
    if (std::fabs(alpha) < 1e-10f)
        return -1.0f;
    float z = d0 + d1 + 3.0f * (f0 - f1) / alpha;
    if (z > 1e10f)
        return -1.0f;
    float w2 = z * z - d0 * d1;
    if (w2 < 0.0f)
        return -1.0f;
    float w = std::sqrt(w2);
    float q = d1 - d0 + 2.0f * w;
    if (std::fabs(q) < 1e-10f)
        return f0 > f1 ? alpha - mu : -1.0f;
    return alpha * (1.0f - (d1 + w - z) / q);
}

// What a line search hands back besides x+ and g+.
struct SearchResult {
    int flag;        // 1 ended on the nearest row, 0 a free step, -1 nothing accepted
    float decrease;  // entry value minus the new value
    float step;      // multiple of s from x to x+
    float value;     // the objective at x+
};

class Minimiser {
public:
    Minimiser(const LimitRow* rows, int n, int e, int m, const float* bounds, float* x,
              VarMetricObjective objective, float target, float tolerance)
        : rows(rows), n(n), e(e), m(m), bounds(bounds), x(x), objective(objective),
          target(target), tolerance(tolerance), eps1(target / 40.0f), eps2(target / 80.0f),
          H(work().H.data()), G(work().G.data()), stride(work().stride),
          active(work().active), activeList(work().activeList), g(vector(0)), s(vector(1)),
          xPlus(vector(2)), gPlus(vector(3)), xTrial(vector(4)), gTrial(vector(5)),
          xBase(vector(6)), u(vector(7)), rowValues(vector(8)), projection(vector(9)),
          scaled(vector(10)), delta(vector(11)), y(vector(12)), Hy(vector(13)), pg(vector(14))
    {
        active.assign(static_cast<size_t>(m), 0);
        activeList.clear();
    }

    float run(VarMetricProgress progress, void* data, int* timeShare);
    float stop(int reason)
    {
        reachreturn = reason;
        return f;
    }

private:
    float& h(int i, int j) { return H[i * stride + j]; }
    float& gram(int i, int j) { return G[i * stride + j]; }

    int countActive() const;
    bool addCon(int row);
    bool dropCon(int row);
    void getNq();
    void conMultipliers(const std::vector<float>& v, std::vector<float>& u);
    void projectOut(std::vector<float>& v);
    void resetMetric();
    void removeRowFromMetric(int row);
    bool startActiveSet(int pass);
    void evaluate(float* point, float* gradient, float& f);
    SearchResult search(float fEntry, float sNorm, float alphaMax, bool rowAhead);
    void updateMetric(float step);
    bool dropTest(const std::vector<float>& u, float sNorm);
    int stepBound(float& alphaMax);
    int step(float sNorm, float alphaMax, int nearest, float& decrease);

    const LimitRow* rows;
    int n, e, m;
    const float* bounds;
    float* x;
    VarMetricObjective objective;
    float target, tolerance, eps1, eps2;
    float* H;
    float* G;
    int stride;
    std::vector<float>& vector(int k)
    {
        std::vector<float>& v = work().vectors[k];
        v.assign(static_cast<size_t>(n), 0.0f);
        return v;
    }

    std::vector<short>& active;
    std::vector<int>& activeList;
    int q = 0;
    std::vector<float>&g, &s, &xPlus, &gPlus, &xTrial, &gTrial, &xBase;
    // Per-iteration scratch, sized once per call.
    std::vector<float>&u, &rowValues, &projection, &scaled, &delta, &y, &Hy, &pg;
    float f = 0.0f;
    VarMetricProgress progress = nullptr;
    void* data = nullptr;
    int* timeShare = nullptr;
    int budget = 0;
    double start = 0.0;
    int iterations = 0, restarts = 0;
    float fRestart = 1e30f;
};

int Minimiser::countActive() const
{
    int count = 0;
    for (short flag : active)
        count += flag ? 1 : 0;
    return count;
}

// Borders the inverse Gram matrix with the new row, inserted at its place in row order.
bool Minimiser::addCon(int row)
{
    if (countActive() != q) {
        error("active constraints does not match in add_con \n");
        return false;
    }
    if (active[row]) {
        error("add a constraint which is already active \n");
        return false;
    }
    const LimitRow& a = rows[row];
    float aa = row_dot(a, a);
    std::vector<int>& list = work().list;
    list.clear();
    for (int i = 0; i < m; i++)
        if (active[i])
            list.push_back(i);
    std::vector<float>& z = work().z;
    std::vector<float>& r = work().r;
    std::vector<float>& t = work().t;
    z.assign(static_cast<size_t>(q), 0.0f);
    r.assign(static_cast<size_t>(n), 0.0f);
    t.resize(static_cast<size_t>(q));
    for (int j = 0; j < q; j++)
        t[j] = row_dot(a, rows[list[j]]);
    for (int k = 0; k < q; k++)
        for (int j = 0; j < q; j++)
            z[k] += gram(k, j) * t[j];
    for (const LimitTerm& t : a)
        r[t.var] += t.coeff;
    for (int k = 0; k < q; k++)
        for (const LimitTerm& t : rows[list[k]])
            r[t.var] -= z[k] * t.coeff;
    float gamma = q == 0 ? aa : vec_dot(r, r);
    // A row that depends on the active ones (or a full active set) cannot be bordered in.
    if (q >= n || !(gamma > 1e-12f * aa)) {
        error("add a constraint which depends on the active ones \n");
        return false;
    }
    int pos = 0;
    while (pos < q && list[pos] < row)
        pos++;
    const int size = q + 1;
    std::vector<float>& next = work().next;
    next.resize(static_cast<size_t>(size) * size);
    auto at = [&](int i, int j) -> float& { return next[static_cast<size_t>(i) * size + j]; };
    auto shift = [&](int i) { return i < pos ? i : i + 1; };
    for (int i = 0; i < q; i++) {
        for (int j = 0; j < q; j++)
            at(shift(i), shift(j)) = gram(i, j) + z[i] * z[j] / gamma;
        at(pos, shift(i)) = at(shift(i), pos) = -z[i] / gamma;
    }
    at(pos, pos) = 1.0f / gamma;
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++)
            gram(i, j) = at(i, j);
    q = size;
    active[row] = 1;
    return true;
}

// Deflates the inverse Gram matrix by the row's position.
bool Minimiser::dropCon(int row)
{
    if (q == 0) {
        error("no active constraints \n");
        return false;
    }
    if (countActive() != q) {
        error("active constraints is not q \n");
        return false;
    }
    if (!active[row]) {
        error("active[%2d] is not active \n", row);
        return false;
    }
    int k = 0;
    for (int i = 0; i < row; i++)
        k += active[i] ? 1 : 0;
    if (q > 1) {
        float c = gram(k, k);
        std::vector<float>& b = work().b;
        std::vector<float>& next = work().next;
        b.resize(static_cast<size_t>(q));
        next.resize(static_cast<size_t>(q - 1) * (q - 1));
        for (int i = 0; i < q; i++)
            b[i] = gram(k, i);
        int ni = 0;
        for (int i = 0; i < q; i++) {
            if (i == k)
                continue;
            int nj = 0;
            for (int j = 0; j < q; j++)
                if (j != k)
                    next[static_cast<size_t>(ni) * (q - 1) + nj++] = gram(i, j) - b[i] * b[j] / c;
            ni++;
        }
        for (int i = 0; i < q - 1; i++)
            for (int j = 0; j < q - 1; j++)
                gram(i, j) = next[static_cast<size_t>(i) * (q - 1) + j];
    }
    q--;
    active[row] = 0;
    return true;
}

void Minimiser::getNq()
{
    activeList.clear();
    for (int i = 0; i < m; i++)
        if (active[i])
            activeList.push_back(i);
    if (static_cast<int>(activeList.size()) != q)
        error("active contraints is not (getNq) q");
}

// u = G^-1 N' v, into u (q values).
void Minimiser::conMultipliers(const std::vector<float>& v, std::vector<float>& u)
{
    rowValues.resize(static_cast<size_t>(q));
    u.assign(static_cast<size_t>(q), 0.0f);
    for (int k = 0; k < q; k++)
        rowValues[k] = row_value(rows[activeList[k]], v.data());
    for (int i = 0; i < q; i++)
        for (int j = 0; j < q; j++)
            u[i] += gram(i, j) * rowValues[j];
}

// v = P v, in place.
void Minimiser::projectOut(std::vector<float>& v)
{
    conMultipliers(v, projection);
    for (int k = 0; k < q; k++)
        for (const LimitTerm& t : rows[activeList[k]])
            v[t.var] -= projection[k] * t.coeff;
}

// H = the projector onto the null space of the active rows.
void Minimiser::resetMetric()
{
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            h(i, j) = i == j ? 1.0f : 0.0f;
    for (int i = 0; i < q; i++)
        for (int j = 0; j < q; j++)
            for (const LimitTerm& a : rows[activeList[i]])
                for (const LimitTerm& b : rows[activeList[j]])
                    h(a.var, b.var) -= gram(i, j) * a.coeff * b.coeff;
}

// H -= y y' / (a . y) with y = H a: H no longer moves along the row just made active.
// Only the rows and columns where y is non-zero change: a row of few terms meets a sparse H.
void Minimiser::removeRowFromMetric(int row)
{
    std::fill(y.begin(), y.end(), 0.0f);
    std::vector<int>& nonzero = work().nonzero;
    nonzero.clear();
    for (int j = 0; j < n; j++) {
        for (const LimitTerm& t : rows[row])
            y[j] += t.coeff * h(t.var, j);
        if (y[j] != 0.0f)
            nonzero.push_back(j);
    }
    float ay = row_value(rows[row], y.data());
    if (ay == 0.0f)
        return;
    for (int i : nonzero)
        for (int j : nonzero)
            h(i, j) -= y[i] * y[j] / ay;
}

bool Minimiser::startActiveSet(int pass)
{
    std::fill(active.begin(), active.end(), 0);
    q = 0;
    for (int i = 0; i < e; i++)
        addCon(i);
    for (int i = e; i < m; i++) {
        float value = row_value(rows[i], x);
        float slack = bounds[i] - value;
        if (slack < INFEASIBLE_SLACK) {
            std::string text = "initial point is not feasible: #" + std::to_string(pass) +
                               " i=" + std::to_string(i) + " x=" + std::to_string(slack) + "\n";
            text += "b[i]=" + std::to_string(bounds[i]) + "\n";
            for (const LimitTerm& t : rows[i])
                text += std::to_string(t.coeff) + " * " + std::to_string(x[t.var]) + " +\n";
            text += "= " + std::to_string(value) + "\n";
            error("%s", text.c_str());
            return false;
        }
        if (slack < tolerance)
            addCon(i);
    }
    getNq();
    resetMetric();
    return true;
}

void Minimiser::evaluate(float* point, float* gradient, float& value)
{
    for (int i = 0; i < n; i++)
        gradient[i] = 0.0f;
    objective(&value, gradient, point, n);
}

// Cubic interpolation and extrapolation along s from x, at most alphaMax along it.
SearchResult Minimiser::search(float fEntry, float sNorm, float alphaMax, bool rowAhead)
{
    xPlus.assign(x, x + n);
    gPlus = g;
    float gs = vec_dot(g, s);
    if (gs / (sNorm * sNorm) >= -0.001f)
        return {-1, 0.0f, 0.0f, fEntry};
    float mu = tolerance / sNorm;
    bool limited = false;
    float alpha;
    if (alphaMax > 1.0f) {
        alpha = alphaMax = 1.0f;
        rowAhead = false;
    } else {
        alpha = alphaMax;
        limited = true;
    }
    scaled = s;
    MultiRestoreScale(scaled.data(), n);
    xBase.assign(x, x + n);
    float f0 = fEntry, fT = fEntry, T = 0.0f;
    bool accepted = false, failed = false, atBase = false;
    for (int i = 0, trials = 0; trials < MAX_TRIALS; trials++) {
        for (int k = 0; k < n; k++)
            xTrial[k] = xBase[k] + alpha * scaled[k];
        evaluate(xTrial.data(), gTrial.data(), fT);
        if (i == MAX_INTERPOLATIONS)
            break;
        float gts = vec_dot(gTrial, s);
        bool sufficient = f0 - fT + 1e-4f * alpha * gs >= 0.0f;
        if (!sufficient || (limited && gts > 0.0f && std::fabs(gts / gs) > 0.5f)) {
            float next = cubic_step(f0, fT, alpha, gs, gts, mu);
            if (next < (sufficient ? 0.0f : mu)) {
                failed = true;
                break;
            }
            i++;
            if (next > alpha - mu) {
                failed = !sufficient;
                break;
            }
            alpha = next;
            limited = false;
            continue;
        }
        if (limited || gts >= 0.5f * gs) {
            accepted = true;
            break;
        }
        float factor = 4.0f;
        if (gts - 1e-13f > gs)
            factor = std::fmin(gs / (gs - gts), 4.0f);
        xBase = xTrial;
        gPlus = gTrial;
        f0 = fT;
        gs = gts;
        float before = T;
        T += alpha;
        alpha *= factor;
        if (before + alpha > alphaMax - mu) {
            alpha = alphaMax - before;
            limited = true;
        }
        alpha = alpha + before - T;
        if (alpha <= mu) {
            // The base already sits at the end of the search.
            accepted = atBase = true;
            break;
        }
    }
    SearchResult result{accepted ? ((limited && rowAhead) ? 1 : 0) : -1, 0.0f, T, f0};
    if (!failed && !atBase && fT < f0) {
        xPlus = xTrial;
        gPlus = gTrial;
        result.decrease = fEntry - fT;
        result.step = T + alpha;
        result.value = fT;
    } else {
        xPlus = xBase;
        result.decrease = fEntry - f0;
        if (!atBase && result.flag == 1)
            result.flag = 0;
    }
    return result;
}

// BFGS when the step's curvature dominates, else DFP; both keep H in the active null space.
void Minimiser::updateMetric(float step)
{
    std::fill(Hy.begin(), Hy.end(), 0.0f);
    for (int i = 0; i < n; i++) {
        delta[i] = step * s[i];
        y[i] = gPlus[i] - g[i];
    }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            Hy[i] += h(i, j) * y[j];
    float sigma = vec_dot(delta, y), rho = vec_dot(y, Hy);
    if (sigma == 0.0f)
        sigma = SMALLEST_NORMAL;
    if (rho == 0.0f)
        rho = SMALLEST_NORMAL;
    bool bfgs = sigma >= rho;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j <= i; j++) {
            float d = bfgs ? ((1.0f + rho / sigma) * delta[i] * delta[j] - delta[i] * Hy[j] -
                              Hy[i] * delta[j]) / sigma
                           : delta[i] * delta[j] / sigma - Hy[i] * Hy[j] / rho;
            h(i, j) += d;
            if (j != i)
                h(j, i) = h(i, j);
        }
    }
}

// Drops the active row whose scaled multiplier most exceeds |s|; true when one was dropped.
bool Minimiser::dropTest(const std::vector<float>& u, float sNorm)
{
    float best = DROP_FLOOR;
    int kBest = -1;
    for (int k = 0; k < q; k++) {
        if (activeList[k] < e)
            continue;
        float value = u[k] / std::sqrt(gram(k, k));
        if (value > best) {
            best = value;
            kBest = k;
        }
    }
    float tau = best < 0.0f ? eps1 : best / 2.0f;
    if (kBest < 0 || tau < sNorm)
        return false;
    int row = activeList[kBest];
    if (!dropCon(row))
        return false;
    getNq();
    std::vector<float>& p = pg;
    std::fill(p.begin(), p.end(), 0.0f);
    for (const LimitTerm& t : rows[row])
        p[t.var] += t.coeff;
    projectOut(p);
    float pp = vec_dot(p, p);
    if (pp > 0.0f)
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                h(i, j) += p[i] * p[j] / pp;
    return true;
}

// The nearest inactive row along s: its index, and the step to it in alphaMax; -1 when none.
int Minimiser::stepBound(float& alphaMax)
{
    alphaMax = MAX_STEP;
    scaled = s;
    MultiRestoreScale(scaled.data(), n);
    int nearest = -1;
    for (int i = e; i < m; i++) {
        if (active[i])
            continue;
        double along = row_value(rows[i], scaled.data());
        if (!(along > 1e-30))
            continue;
        double t = bounds[i] / along - row_value(rows[i], x) / along;
        if (t < alphaMax) {
            alphaMax = static_cast<float>(t);
            nearest = i;
        }
    }
    return nearest;
}

float Minimiser::run(VarMetricProgress progressCallback, void* progressData, int* share)
{
    progress = progressCallback;
    data = progressData;
    // The clock is read only for a caller that asked for the time share.
    timeShare = share;
    if (timeShare) {
        budget = *timeShare;
        start = millisecondsNow();
        *timeShare = 0;
    }
    if (!startActiveSet(1))
        return -1.0f;
    evaluate(x, g.data(), f);
    // Adding and dropping rows without a line search between them can only go on for so long
    // unless a row keeps coming back; such a cycle ends as a stop without progress.
    const int mostWithoutSearch = 4 * m + 16;
    int withoutSearch = 0;
    float decrease = LARGE_DECREASE;
    for (;;) {
        iterations++;
        for (int i = 0; i < n; i++) {
            s[i] = 0.0f;
            for (int j = 0; j < n; j++)
                s[i] -= h(i, j) * g[j];
        }
        // H lies in the active rows' null space; rounding in its updates must not let the step
        // leave them.
        if (q > 0)
            projectOut(s);
        conMultipliers(g, u);
        float sNorm = std::sqrt(vec_dot(s, s));
        bool release = false;
        for (int k = 0; k < q; k++)
            release = release || (activeList[k] >= e && u[k] > eps1);
        if (std::isnan(sNorm) || (sNorm <= eps1 && !release))
            return stop(EPS);
        float alphaMax = MAX_STEP;
        int nearest = -1;
        bool rowsChanged = dropTest(u, sNorm);
        if (!rowsChanged) {
            nearest = stepBound(alphaMax);
            if (nearest >= 0 && tolerance / sNorm > alphaMax) {
                if (!addCon(nearest))
                    return stop(FUN);
                getNq();
                removeRowFromMetric(nearest);
                rowsChanged = true;
            }
        }
        if (rowsChanged) {
            if (++withoutSearch > mostWithoutSearch)
                return stop(FUN);
            decrease = LARGE_DECREASE;
        } else {
            withoutSearch = 0;
            int outcome = step(sNorm, alphaMax, nearest, decrease);
            if (outcome == FAILED)
                return -1.0f;
            if (outcome != GO_ON)
                return stop(outcome);
        }
        if (!(decrease > eps2))
            return stop(DON);
    }
}

// One line search from x and what follows it: a stop reason, GO_ON or FAILED.
int Minimiser::step(float sNorm, float alphaMax, int nearest, float& decrease)
{
    SearchResult result = search(f, sNorm, alphaMax, nearest >= 0);
    decrease = result.decrease;
    if (decrease > 0.0f) {
        tnSim::execCallbacks("tn_var_metric_search", nullptr);
        if (progress)
            progress(xPlus.data(), n, data);
    }
    // The value found at x+, not the entry value less the decrease: in single precision that
    // difference loses the digits that belong to x+.
    f = result.value;
    bool outOfTime = false;
    if (timeShare) {
        *timeShare = static_cast<int>(millisecondsNow() - start);
        outOfTime = budget > 0 && *timeShare > budget;
    }
    int limit = tnSim::getMaxIters();
    outOfTime = outOfTime || (limit != 0 && iterations >= limit);
    if (f < target || outOfTime) {
        std::copy(xPlus.begin(), xPlus.end(), x);
        return f < target ? MIN : TIM;
    }
    if (result.flag == -1 || decrease <= eps2) {
        std::copy(xPlus.begin(), xPlus.end(), x);
        if (restarts >= MAX_RESTARTS || fRestart - f < eps2)
            return FUN;
        g = gPlus;
        if (!startActiveSet(2))
            return FAILED;
        fRestart = f;
        decrease = LARGE_DECREASE;
        restarts++;
    } else if (result.flag == 1) {
        if (addCon(nearest)) {
            getNq();
            removeRowFromMetric(nearest);
        }
        g = gPlus;
        std::copy(xPlus.begin(), xPlus.end(), x);
        decrease = LARGE_DECREASE;
    } else {
        updateMetric(result.step);
        g = gPlus;
        std::copy(xPlus.begin(), xPlus.end(), x);
    }
    return GO_ON;
}

float failed()
{
    reachreturn = -1;
    return -1.0f;
}

}  // namespace

float var_metric(const LimitRow* rows, int n, int e, int m, const float* bounds, float* x,
                 VarMetricObjective objective, float target, float tolerance,
                 VarMetricProgress progress, void* data, int* timeShare)
{
    tnDeferredDestruction deferred;
    if (n > VAR_METRIC_MAX_VARS) {
        error("Too many variables -- more than %d \n", VAR_METRIC_MAX_VARS);
        return failed();
    }
    if (m > VAR_METRIC_MAX_ROWS) {
        error("Constrs too many. Exceed %d \n", VAR_METRIC_MAX_ROWS);
        return failed();
    }
    if (n < 0 || m < 0 || e < 0 || e > m || objective == nullptr || (n > 0 && x == nullptr) ||
        (m > 0 && (rows == nullptr || bounds == nullptr))) {
        error("var_metric: bad problem \n");
        return failed();
    }
    // Checked once here: the search itself trusts its start and bounds.
    if (!finiteOrRefused(allFinite(x, n) && allFinite(bounds, m) && std::isfinite(target) &&
                             std::isfinite(tolerance),
                         "var_metric", "start, bound, target or tolerance"))
        return failed();
    work().ensure(n > 0 ? n : 1);
    Minimiser minimiser(rows, n, e, m, bounds, x, objective, target, tolerance);
    float f = minimiser.run(progress, data, timeShare);
    if (f < 0.0f)
        reachreturn = -1;
    return f;
}
