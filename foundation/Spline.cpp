/*
 * Fits smooth piecewise cubics through knots and evaluates them. The fit functions check their
 * input, copy it into a Spline and solve one linear system per channel for the slope at each knot;
 * a value or derivative then needs only the two ends of one interval, passed to hermit or dhermit.
 * Channels share the knots t, while y and slopes hold one channel after another, count entries
 * each. A start code of 0 fixes the end slope, 1 the second derivative there, and 2 closes the
 * curve. The caller owns the returned spline and gives it up through freespline.
 */
#include "Spline.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/tnOptionalElement.h"
#include "tnCurve.h"
#include "tnFinite.h"
#include "tnMessages.h"

namespace {

// Sizes the fixed columns of both systems, so a fit may run only after countFits has passed the
// count.
constexpr int MAX_POINTS = 200;
using Column = std::array<float, MAX_POINTS>;

void release(Spline* spline)
{
    delete[] spline->t;
    delete[] spline->y;
    delete[] spline->slopes;
    delete spline;
}

struct SplineRelease {
    void operator()(Spline* spline) const { release(spline); }
};
using SplineOwner = std::unique_ptr<Spline, SplineRelease>;

// The count and channels must already be checked, as they are narrowed to short. The values are
// copied because a closed fit writes into them.
SplineOwner allocate(int count, int channels, const float* t, const float* y)
{
    // The pointers start null, so the owner can release a half-built spline if a later new throws.
    SplineOwner spline(new Spline{static_cast<short>(count), static_cast<short>(channels), nullptr,
                                  nullptr, nullptr});
    int values = count * channels;
    spline->t = new float[count];
    spline->y = new float[values];
    spline->slopes = new float[values]();
    std::copy(t, t + count, spline->t);
    std::copy(y, y + values, spline->y);
    return spline;
}

bool countFits(int count)
{
    if (count >= 2 && count <= MAX_POINTS)
        return true;
    error("too many/few points to interpolate \n");
    return false;
}

// Returns false so that startRow and endRow can report and fail in one statement.
bool unknownCondition()
{
    error("boundary condition unknown \n");
    return false;
}

// One row of the slope equations: coefficients of the previous, own and next slope, right side.
struct SlopeRow {
    float sub, diag, sup, rhs;
};

// States that the second derivative is the same on both sides of the middle knot. Knots 0, 1, 2
// with values 0, 1, 4 give 1, 4, 1 and right side 3 * (3 + 1) = 12, which the slopes 0, 2, 4 of x
// squared meet: 0 + 8 + 4. The knots must increase strictly, since both steps are divisors.
SlopeRow interiorRow(float tPrev, float tMid, float tNext, float yPrev, float yMid, float yNext)
{
    float hPrev = tMid - tPrev;
    float h = tNext - tMid;
    return {h, 2.0f * (tNext - tPrev), hPrev,
            3.0f * ((yNext - yMid) * hPrev / h + (yMid - yPrev) * h / hPrev)};
}

// The tridiagonal system of an open spline, solved without pivoting.
struct OpenSystem {
    Column sub{}, diag{}, sup{}, rhs{};

    void set(int i, const SlopeRow& row)
    {
        sub[i] = row.sub;
        diag[i] = row.diag;
        sup[i] = row.sup;
        rhs[i] = row.rhs;
    }
    // Clears sub downwards, then finds the slopes from the last to the first. With increasing
    // knots an inner diagonal is twice the sum of its neighbours, so no pivot vanishes. Rows (1 |
    // 0), (1, 4, 1 | 12), (1 | 4) give 4, then (12 - 4) / 4 = 2, then 0. The columns are
    // overwritten, so a system can be solved once.
    void solve(int n, float* slopes)
    {
        for (int i = 1; i < n; ++i) {
            float factor = sub[i] / diag[i - 1];
            diag[i] -= factor * sup[i - 1];
            rhs[i] -= factor * rhs[i - 1];
        }
        slopes[n - 1] = rhs[n - 1] / diag[n - 1];
        for (int i = n - 2; i >= 0; --i)
            slopes[i] = (rhs[i] - sup[i] * slopes[i + 1]) / diag[i];
    }
};

// Code 0 sets the first slope to the value itself. Code 1 sets the second derivative: for h = 1, a
// rise of 2 and value 0 the row is 2 * m0 + m1 = 6, which a straight line of slope 2 meets.
bool startRow(OpenSystem& system, const float* t, const float* y, int code, float value)
{
    float h = t[1] - t[0];
    if (code == 0)
        system.set(0, {0.0f, 1.0f, 0.0f, value});
    else if (code == 1)
        system.set(0, {0.0f, 2.0f, 1.0f, 3.0f * (y[1] - y[0]) / h - value * h / 2.0f});
    else
        return unknownCondition();
    return true;
}

// Mirrors startRow for the last knot; the second derivative enters with the opposite sign because
// the interval is seen from its right end. Code 2 is refused here, as a curve is closed by its
// start code alone.
bool endRow(OpenSystem& system, int n, const float* t, const float* y, int code, float value)
{
    float h = t[n - 1] - t[n - 2];
    if (code == 0)
        system.set(n - 1, {0.0f, 1.0f, 0.0f, value});
    else if (code == 1)
        system.set(n - 1, {1.0f, 2.0f, 0.0f, 3.0f * (y[n - 1] - y[n - 2]) / h + value * h / 2.0f});
    else
        return unknownCondition();
    return true;
}

bool fitOpen(int n, const float* t, const float* y, float* slopes, int startCode,
             float startValue, int endCode, float endValue)
{
    OpenSystem system;
    // Two knots have no inner row; the two end rows then settle both slopes.
    for (int i = 1; i < n - 1; ++i)
        system.set(i, interiorRow(t[i - 1], t[i], t[i + 1], y[i - 1], y[i], y[i + 1]));
    if (!startRow(system, t, y, startCode, startValue) ||
        !endRow(system, n, t, y, endCode, endValue))
        return false;
    system.solve(n, slopes);
    return true;
}

// The cyclic system of a closed spline over the unknowns m0 .. m(k-1), k = knots - 1: rows
// 0 .. k-2 are banded with an extra column for m(k-1), the last row is kept whole.
struct CyclicSystem {
    int k;
    // The zeros count: fitPeriodic sets last for row 0, adds to it in row n-3 and leaves the rows
    // between as they are, and it fills just three entries of lastRow.
    Column sub{}, diag{}, sup{}, last{}, lastRow{}, rhs{};

    explicit CyclicSystem(int unknowns) : k(unknowns) {}

    void solve(float* slopes)
    {
        // Each step clears one entry of the whole last row, which moves along to the next entry
        // and to the corner k-1. After the loop the last row holds m(k-1) alone.
        for (int i = 0; i < k - 1; ++i) {
            // The row after k-2 is the last one, kept in lastRow, so there is no banded row below
            // to clear.
            if (i + 1 < k - 1)
                eliminateBelow(i);
            float factor = lastRow[i] / diag[i];
            lastRow[i + 1] -= factor * sup[i];
            lastRow[k - 1] -= factor * last[i];
            rhs[k - 1] -= factor * rhs[i];
        }
        slopes[k - 1] = rhs[k - 1] / lastRow[k - 1];
        for (int i = k - 2; i >= 0; --i)
            slopes[i] = (rhs[i] - sup[i] * slopes[i + 1] - last[i] * slopes[k - 1]) / diag[i];
    }

private:
    void eliminateBelow(int i)
    {
        float factor = sub[i + 1] / diag[i];
        diag[i + 1] -= factor * sup[i];
        // Row 0 reaches m(k-1), so its extra column spreads into each row below and has to be
        // carried along.
        last[i + 1] -= factor * last[i];
        rhs[i + 1] -= factor * rhs[i];
    }
};

bool fitPeriodic(int n, const float* t, float* y, float* slopes)
{
    // With three knots, n-3 would be 0, and two coefficients of the last row would fall on the
    // same entry.
    if (n < 4) {
        error("too few points to for peridic spline \n");
        return false;
    }
    // The last knot is the first one again, so n knots leave n-1 unknown slopes.
    CyclicSystem system(n - 1);
    float h0 = t[1] - t[0];
    float hLast = t[n - 1] - t[n - 2];
    // The first row wraps round to m(n-2).
    system.last[0] = h0;
    system.diag[0] = 2.0f * (hLast + h0);
    system.sup[0] = hLast;
    system.rhs[0] = 3.0f * (hLast * (y[1] - y[0]) / h0 + h0 * (y[0] - y[n - 2]) / hLast);
    for (int i = 1; i < n - 2; ++i) {
        SlopeRow row = interiorRow(t[i - 1], t[i], t[i + 1], y[i - 1], y[i], y[i + 1]);
        system.sub[i] = row.sub;
        system.diag[i] = row.diag;
        system.sup[i] = row.sup;
        system.rhs[i] = row.rhs;
    }
    // The row before the last reaches m(n-2) through its next-slope coefficient.
    system.last[n - 3] += system.sup[n - 3];
    // The coefficient now lives in last; left in sup as well, it would be counted twice by solve.
    system.sup[n - 3] = 0.0f;
    // The last row closes on the first knot: y0 stands for y(n-1) and m0 for m(n-1).
    SlopeRow row = interiorRow(t[n - 3], t[n - 2], t[n - 1], y[n - 3], y[n - 2], y[0]);
    system.lastRow[0] = row.sup;
    system.lastRow[n - 3] = row.sub;
    system.lastRow[n - 2] = row.diag;
    system.rhs[n - 2] = row.rhs;
    system.solve(slopes);
    // The closing value is replaced in the spline's own copy: values 0, 1, 2, 5 are kept as 0, 1,
    // 2, 0. The caller's array is untouched.
    y[n - 1] = y[0];
    slopes[n - 1] = slopes[0];
    return true;
}

bool fitChannel(int n, const float* t, float* y, float* slopes, int startCode, float startValue,
                int endCode, float endValue)
{
    // A closed channel ignores its end code and both end values.
    if (startCode == 2)
        return fitPeriodic(n, t, y, slopes);
    return fitOpen(n, t, y, slopes, startCode, startValue, endCode, endValue);
}

// The interval holding x: the last one from its left knot on, else the first whose right knot is
// not below x.
int interval(const Spline* spline, float x)
{
    int last = spline->count - 2;
    // With knots 0, 1, 2, 3, x = 1 gives interval 0, x = 2 gives 2 and x = 9 also 2. Outside the
    // knots the first or last cubic is carried on.
    if (x >= spline->t[last])
        return last;
    for (int i = 0; i < last; ++i)
        if (x <= spline->t[i + 1])
            return i;
    // Reached with two knots and x before the first, where the loop has nothing to try.
    return last;
}

void printKnots(const Spline* spline, int channel)
{
    const float* y = spline->y + channel * spline->count;
    const float* slopes = spline->slopes + channel * spline->count;
    for (int i = 0; i < spline->count; ++i)
        info("parameter %8.3f, value %8.3f, slope %8.3f \n", spline->t[i], y[i], slopes[i]);
}

// A failed fit answers null: the caller that hands it on is told, not followed.
bool given(const Spline* spline, const char* routine)
{
    if (spline == nullptr)
        error("%s: no spline\n", routine);
    return spline != nullptr;
}

// A parameter that is not finite finds no interval.
bool usable(const Spline* spline, float x, const char* routine)
{
    if (!given(spline, routine))
        return false;
    if (!std::isfinite(x))
        error("%s: the parameter %g is not finite\n", routine, x);
    return std::isfinite(x);
}

// Knots, values and end values that are not finite would fill every slope with NaN.
bool finiteInput(int count, int channels, const float* t, const float* y, const float* startValues,
                 const float* endValues, const char* routine)
{
    // The null test comes first because allFinite reads the arrays.
    if (t == nullptr || y == nullptr || startValues == nullptr || endValues == nullptr) {
        error("%s: no knots, values or end values\n", routine);
        return false;
    }
    if (allFinite(t, count) && allFinite(y, count * channels) && allFinite(startValues, channels) &&
        allFinite(endValues, channels))
        return true;
    error("%s: a knot, value or end value is not finite\n", routine);
    return false;
}

}  // namespace

int maxsplinepoints() { return MAX_POINTS; }

Spline* fitspline(int count, const float* t, const float* y, int startCode, float startValue,
                  int endCode, float endValue)
{
    // The count is checked before finiteInput uses it to read the arrays. One channel's end values
    // are passed by address as arrays of one.
    if (!countFits(count) || !finiteInput(count, 1, t, y, &startValue, &endValue, "fitspline"))
        return nullptr;
    // The channel count is set here as well, so that the many-channel readers see one channel.
    SplineOwner spline = allocate(count, 1, t, y);
    if (!fitChannel(count, spline->t, spline->y, spline->slopes, startCode, startValue, endCode,
                    endValue))
        return nullptr;
    // Ownership passes to the caller; on the failing path above, the owner frees the copy instead.
    return spline.release();
}

// An unknown start code is reported as "boundary condition unknown", as in fitspline.
Spline* fitvecspline(int count, int channels, const float* t, const float* y, const int* startCodes,
                     const float* startValues, const int* endCodes, const float* endValues)
{
    if (!countFits(count))
        return nullptr;
    // The channel count is stored in a short. With 200 points at most, count times channels also
    // stays within an int.
    if (channels < 1 || channels > SHRT_MAX) {
        error("fitvecspline: %d channels\n", channels);
        return nullptr;
    }
    if (startCodes == nullptr || endCodes == nullptr) {
        error("fitvecspline: no end condition codes\n");
        return nullptr;
    }
    if (!finiteInput(count, channels, t, y, startValues, endValues, "fitvecspline"))
        return nullptr;
    SplineOwner spline = allocate(count, channels, t, y);
    // Each channel has its own end conditions, so closed and open ones can be mixed. One channel
    // that fails discards the whole spline.
    for (int c = 0; c < channels; ++c) {
        // With 5 knots, channel 2 starts at entry 10 of y and slopes.
        int offset = c * count;
        if (!fitChannel(count, spline->t, spline->y + offset, spline->slopes + offset,
                        startCodes[c], startValues[c], endCodes[c], endValues[c]))
            return nullptr;
    }
    return spline.release();
}

// Answers 0 for a null spline or a parameter that is not finite, so only the message tells this
// from a real value of 0.
float valspline(const Spline* spline, float x)
{
    if (!usable(spline, x, "valspline"))
        return 0.0f;
    int i = interval(spline, x);
    const float* t = spline->t;
    return hermit(x, t[i], t[i + 1], spline->y[i], spline->y[i + 1], spline->slopes[i],
                  spline->slopes[i + 1]);
}

int dspline(const Spline* spline, float x, float* first, float* second, float* third)
{
    if (!usable(spline, x, "dspline"))
        return 0;
    int i = interval(spline, x);
    const float* t = spline->t;
    return dhermit(x, t[i], t[i + 1], spline->y[i], spline->y[i + 1], spline->slopes[i],
                   spline->slopes[i + 1], first, second, third);
}

// With a null out nothing is evaluated and the channel count is still returned, which lets a
// caller size its buffer; x must be finite even then.
int valvecspline(float* out, const Spline* spline, float x)
{
    if (!usable(spline, x, "valvecspline"))
        return 0;
    int i = interval(spline, x);
    const float* t = spline->t;
    for (int c = 0; c < spline->channels && out != nullptr; ++c) {
        // With 5 knots, channel 1 and interval 2, k is 7: the values sit at 7 and 8, the shared
        // knots at 2 and 3.
        int k = c * spline->count + i;
        out[c] = hermit(x, t[i], t[i + 1], spline->y[k], spline->y[k + 1], spline->slopes[k],
                        spline->slopes[k + 1]);
    }
    return spline->channels;
}

// Each buffer given must hold one float per channel. An order that isn't wanted is passed as null,
// as printvecsplinesegments does.
int dvecspline(const Spline* spline, float x, float* first, float* second, float* third)
{
    if (!usable(spline, x, "dvecspline"))
        return 0;
    int i = interval(spline, x);
    const float* t = spline->t;
    for (int c = 0; c < spline->channels; ++c) {
        int k = c * spline->count + i;
        dhermit(x, t[i], t[i + 1], spline->y[k], spline->y[k + 1], spline->slopes[k],
                spline->slopes[k + 1], element(first, c), element(second, c), element(third, c));
    }
    return spline->channels;
}

// Clears the caller's pointer, so a second call does nothing. The argument itself is returned,
// null included.
Spline** freespline(Spline** spline)
{
    if (spline && *spline) {
        release(*spline);
        *spline = nullptr;
    }
    return spline;
}

// One and many channels use the same storage, so one release serves both.
Spline** freevecspline(Spline** spline) { return freespline(spline); }

void printspline(const Spline* spline)
{
    if (!given(spline, "printspline"))
        return;
    printKnots(spline, 0);
    info("\n");
}

void printvecspline(const Spline* spline)
{
    if (!given(spline, "printvecspline"))
        return;
    for (int c = 0; c < spline->channels; ++c) {
        info("The %3dth spline is : \n\n", c);
        printKnots(spline, c);
    }
    info("\n");
}

// The derivative buffers are sized to the spline, so any channel count is listed.
int printvecsplinesegments(const Spline* spline)
{
    if (!given(spline, "printvecsplinesegments"))
        return 0;
    int channels = spline->channels;
    // dvecspline fills every channel on each call, though only channel c is printed, so the
    // buffers need the full channel count.
    std::vector<float> leftFirst(channels), leftSecond(channels), rightFirst(channels),
        rightSecond(channels), third(channels);
    const float* t = spline->t;
    for (int c = 0; c < channels; ++c) {
        info("the %3dth spline : \n", c);
        const float* y = spline->y + c * spline->count;
        for (int i = 0; i + 1 < spline->count; ++i) {
            info("   the %3dth segment : \n", i);
            info("     t0:%f x0:%f t1:%f x1:%f \n", t[i], y[i], t[i + 1], y[i + 1]);
            // interval may give a knot to the segment before it; the fit makes first and second
            // derivatives agree on both sides, so the figures still hold for this one.
            dvecspline(spline, t[i], leftFirst.data(), leftSecond.data(), nullptr);
            dvecspline(spline, t[i + 1], rightFirst.data(), rightSecond.data(), nullptr);
            // The third derivative is constant within a segment and may jump at a knot, so it is
            // taken at the midpoint, which lies in this segment for certain.
            dvecspline(spline, (t[i] + t[i + 1]) / 2.0f, nullptr, nullptr, third.data());
            info("     derivative- left %f %f right: %f %f third: %f \n", leftFirst[c],
                 leftSecond[c], rightFirst[c], rightSecond[c], third[c]);
        }
    }
    return channels;
}
