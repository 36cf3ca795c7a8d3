// Curves and patches: Bezier curves with their tangents and normals, the Bernstein polynomials and
// binomial coefficients, and ruled, revolved, Coons, Bezier and tube patches.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "PointNear.h"
#include "psurf.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "tnMatrix.h"

namespace {

// A surface of nodes only, to which curves and patches are added.
class CurveSurface {
public:
    explicit CurveSurface(const std::vector<Point>& nodes) : m_s(buildPsurf(nodes, {})) {}

    // A Bezier curve through the nodes given; its index.
    int curve(const std::vector<int>& points, int type = 0)
    {
        // append has already raised the count when it returns, so the new curve's index is ncurves
        // - 1. The reference is used only before the next append, which resizes the array and may
        // leave it dangling.
        Pscurve& c = append(m_s->curves, m_s->ncurves);
        c.type = type;
        c.points = copyList(points, c.npoints);
        return m_s->ncurves - 1;
    }

    // The default axis and origin describe the y axis, which suits the revolved patches. The tube
    // test passes its radii through the same two fields.
    short patch(int type, const std::vector<int>& curves, Point axis = {0, 1, 0},
                Point origin = {0, 0, 0})
    {
        Pspatch& p = append(m_s->patches, m_s->npatches);
        p.type = type;
        p.curves = copyList(curves, p.ncurves);
        for (int k = 0; k < 3; k++) {
            p.axis[k] = axis[k];
            p.origin[k] = origin[k];
        }
        return static_cast<short>(m_s->npatches - 1);
    }

    tnPsurf* get() const { return m_s.get(); }

private:
    // A new zeroed record at the end of the surface's array.
    template <class Record, class Count>
    static Record& append(Record*& records, Count& count)
    {
        // Both parameters are references, so the surface's own array pointer and count are
        // updated, not copies of them.
        records = psurfresize(records, count, count + 1);
        // The postfix increment picks the slot at the old count: with 2 records it returns
        // records[2] and leaves the count at 3.
        return records[count++];
    }

    // The vectors passed in are temporaries of the call, so the record needs a list of its own.
    // The length goes straight into the record through count.
    static int* copyList(const std::vector<int>& values, int& count)
    {
        count = static_cast<int>(values.size());
        int* list = psurfalloc<int>(count);
        std::copy(values.begin(), values.end(), list);
        return list;
    }

    PsurfPtr m_s;
};

float length(const float* v) { return std::sqrt(dotproduct(v, v)); }

}  // namespace

TEST(PsurfCurves, BinomialsAndBernsteinPolynomials)
{
    struct Choose {
        float a, b, expected;
    };
    // The tolerance is relative: about 1.8 for 184756, but exactly 0 for choose(3, 5), where more
    // are chosen than there are and the result must be 0 itself.
    for (Choose c : {Choose{10, 5, 252}, Choose{7, 3, 35}, Choose{3, 5, 0}, Choose{5, 0, 1},
                     Choose{5, 5, 1}, Choose{6, 1, 6}, Choose{8, 6, 28}, Choose{12, 6, 924},
                     Choose{20, 10, 184756}})
        EXPECT_NEAR(choose(c.a, c.b), c.expected, c.expected * 1e-5f) << c.a << " " << c.b;
    EXPECT_EQ(factorial(5), 120);
    // An argument below 1 gives the empty product, 1, not the gamma function's value of about
    // 0.886.
    EXPECT_EQ(factorial(0.5f), 1);
    EXPECT_TRUE(std::isinf(factorial(1e30f)));  // ends although x - 1 == x there

    EXPECT_FLOAT_EQ(bernstein(3, 0, 0), 1);
    // 3 * 0.5 * 0.5^2 = 0.375.
    EXPECT_FLOAT_EQ(bernstein(3, 1, 0.5f), 0.375f);
    // The first polynomial is (1 - t)^3, with slope -3 and second derivative 6 at t = 0; the last
    // is t^3, with 3 and 6 at t = 1.
    EXPECT_DOUBLE_EQ(dbernstein(3, 0, 0), -3);
    EXPECT_DOUBLE_EQ(dbernstein(3, 3, 1), 3);
    EXPECT_DOUBLE_EQ(ddbernstein(3, 0, 0), 6);
    EXPECT_DOUBLE_EQ(ddbernstein(3, 3, 1), 6);

    // The polynomials of a degree sum to 1, their derivatives to 0, and the derivatives agree with
    // finite differences.
    std::mt19937 random(5);
    for (int trial = 0; trial < 50; trial++) {
        int n = std::uniform_int_distribution<int>(1, 7)(random);
        // Staying 0.05 away from both ends keeps t - h and t + h inside 0 to 1.
        double t = std::uniform_real_distribution<double>(0.05, 0.95)(random);
        double sum = 0, dsum = 0, h = 1e-3;
        for (int i = 0; i <= n; i++) {
            sum += bernstein(n, i, static_cast<float>(t));
            dsum += dbernstein(n, i, t);
            // bernstein takes t as a float, so h must be large against float rounding. A step of
            // 1e-5 would bring noise of a few 1e-3, near the tolerance; dbernstein is given
            // doubles and can take that finer step below.
            double slope = (bernstein(n, i, static_cast<float>(t + h)) -
                            bernstein(n, i, static_cast<float>(t - h))) / (2 * h);
            EXPECT_NEAR(dbernstein(n, i, t), slope, 5e-3) << n << " " << i << " " << t;
            double fine = 1e-5;
            double bend = (dbernstein(n, i, t + fine) - dbernstein(n, i, t - fine)) / (2 * fine);
            EXPECT_NEAR(ddbernstein(n, i, t), bend, 1e-3) << n << " " << i << " " << t;
        }
        EXPECT_NEAR(sum, 1, 1e-5);
        EXPECT_NEAR(dsum, 0, 1e-9);
    }
}

TEST(PsurfCurves, BezierCurvePointsTangentsAndNormals)
{
    CurveSurface s({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {4, 4, 4}});
    int arc = s.curve({0, 1, 2});
    int line = s.curve({0, 3});
    float p[3], t[3], n[3];
    // The weights at 0.5 are 1/4, 1/2 and 1/4, so x = 0.5 + 0.5 = 1 and y = 0.5.
    ASSERT_EQ(evalpsurfcurve(s.get(), arc, 0.5f, p), 1);
    EXPECT_TRUE(looselyAt(p, {1, 0.5f, 0}));
    evalbeziercurve_tangent(s.get(), arc, 0.5f, t);
    EXPECT_TRUE(looselyAt(t, {1, 0, 0}));
    float r = 1 / std::sqrt(2.0f);
    // At the ends the tangent follows the first and last legs of the control polygon, (1, 1, 0)
    // and (1, -1, 0), scaled to unit length.
    evalbeziercurve_tangent(s.get(), arc, 0, t);
    EXPECT_TRUE(looselyAt(t, {r, r, 0}));
    evalbeziercurve_tangent(s.get(), arc, 1, t);
    EXPECT_TRUE(looselyAt(t, {r, -r, 0}));
    // The expected normal is the direction of the second derivative, (0, -4, 0) all along this
    // parabola. It is not at right angles to the tangent here, which runs along (1, 0.4, 0); the
    // finite-difference normal further down is another vector.
    evalbeziercurve_normal(s.get(), arc, 0.3f, n);
    EXPECT_TRUE(looselyAt(n, {0, -1, 0}));
    evalbeziercurve(s.get(), line, 0.25f, p);
    EXPECT_TRUE(looselyAt(p, {1, 1, 1}));

    // Finite differences: the tangent points towards increasing t even at the very end, and the
    // normal keeps its sense along the curve.
    float t0[3], n0[3];
    // n0 is the reference for the sense of the normal. The tangent turns by about 67 degrees from
    // 0.3 to 1, so a normal lying in the arc's plane would turn with it and fail the 0.999 bound;
    // this one stands perpendicular to that plane.
    ASSERT_EQ(approxbeziercurve_tan_norm(s.get(), arc, 0.3f, t0, n0), 1);
    for (float at : {0.3f, 0.995f, 0.999f, 1.0f}) {
        float exact[3];
        approxbeziercurve_tan_norm(s.get(), arc, at, t, n);
        evalbeziercurve_tangent(s.get(), arc, at, exact);
        EXPECT_GT(dotproduct(t, exact), 0.999f) << at;
        EXPECT_NEAR(length(n), 1, LOOSE_TOL);
        EXPECT_GT(dotproduct(n, n0), 0.999f) << at;
        EXPECT_NEAR(dotproduct(n, t), 0, LOOSE_TOL);
    }
}

TEST(PsurfCurves, CurvesThatAreNotEvaluated)
{
    MessageCapture messages;
    CurveSurface s({{0, 0, 0}, {1, 0, 0}});
    int cubic = s.curve({0, 1}, 1);
    int bspline = s.curve({0, 1}, 2);
    // Node 9 does not exist on this surface of two nodes.
    int broken = s.curve({0, 9});
    // The sevens show that a refused curve leaves the output point untouched.
    float p[3] = {7, 7, 7};
    EXPECT_EQ(evalpsurfcurve(s.get(), cubic, 0.5f, p), 0);
    EXPECT_EQ(evalpsurfcurve(s.get(), bspline, 0.5f, p), 0);
    EXPECT_TRUE(looselyAt(p, {7, 7, 7}));
    EXPECT_EQ(messages.errors(), (std::vector<std::string>{"cubic splines not yet implemented\n",
                                                           "B-splines not yet implemented\n"}));
    EXPECT_EQ(evalbeziercurve(s.get(), broken, 0.5f, p), 0);
    // Only curves 0 to 2 exist, and the surface has no patch at all for the next call.
    EXPECT_EQ(evalbeziercurve(s.get(), 7, 0.5f, p), 0);
    EXPECT_EQ(evalsurfrev(s.get(), 0, 0, 0, 0, p, p), 0);
}

TEST(PsurfCurves, SurfaceOfRevolution)
{
    CurveSurface s({{1, 0, 0}, {1, 2, 0}, {3, 2, 0}});
    // A profile of one node is the same point at every v, so the patch shrinks to a circle of
    // radius 1.
    short ring = s.patch(0, {s.curve({0})});
    float d[3], p[3];
    ASSERT_EQ(evalsurfrev(s.get(), ring, 0, 0.5f, 0, d, p), 1);
    EXPECT_TRUE(looselyAt(p, {1, 0, 0}));
    // R is (1, 0, 0) and A is (0, 1, 0), so R x A is (0, 0, 1).
    evalsurfrev(s.get(), ring, 0.25f, 0.5f, 0, d, p);
    EXPECT_TRUE(looselyAt(p, {0, 0, 1}));  // a quarter turn from R towards R x A
    evalsurfrev(s.get(), ring, 0.5f, 0.5f, 0, d, p);
    EXPECT_TRUE(looselyAt(p, {-1, 0, 0}));
    for (float u = 0; u < 1; u += 0.1f) {
        evalsurfrev(s.get(), ring, u, 0, 0, d, p);
        EXPECT_NEAR(length(p), 1, LOOSE_TOL);
        EXPECT_NEAR(p[1], 0, LOOSE_TOL);
    }
    // A profile off the axis, about a shifted axis: radius and height are kept.
    short cone = s.patch(0, {s.curve({1, 2})}, {0, 1, 0}, {1, 0, 0});
    // The profile's midpoint is (2, 2, 0), at distance 1 from the axis through x = 1 and at height
    // 2. The flag 1 asks for the normal in d, checked for unit length below.
    evalsurfrev(s.get(), cone, 0.3f, 0.5f, 1, d, p);
    float fromAxis[3] = {p[0] - 1, 0, p[2]};
    EXPECT_NEAR(length(fromAxis), 1, LOOSE_TOL);
    EXPECT_NEAR(p[1], 2, LOOSE_TOL);
    EXPECT_NEAR(length(d), 1, LOOSE_TOL);
}

TEST(PsurfCurves, RuledCoonsAndBezierPatches)
{
    // The unit square's corners and a point above the middle of its lower edge.
    CurveSurface s({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5f, 0, 1}});
    // Opposite curves run the same way, left to right and bottom to top, so that equal parameters
    // on them face each other.
    int bottom = s.curve({0, 1}), top = s.curve({2, 3});
    int left = s.curve({0, 2}), right = s.curve({1, 3});
    int bulged = s.curve({0, 4, 1});
    float p[3], n[3];

    short ruled = s.patch(1, {bottom, top});
    ASSERT_EQ(evalruledsurface(s.get(), ruled, 0.25f, 0.75f, p), 1);
    EXPECT_TRUE(looselyAt(p, {0.25f, 0.75f, 0}));

    // The two curves running in v come first, then the two running in u.
    short flat = s.patch(2, {left, right, bottom, top});
    ASSERT_EQ(evalcoonspatch(s.get(), flat, 0.3f, 0.6f, p), 1);
    EXPECT_TRUE(looselyAt(p, {0.3f, 0.6f, 0}));
    // A curved boundary is met exactly along its edge.
    short curved = s.patch(2, {left, right, bulged, top});
    float edge[3];
    // At 0.4 the weights are 0.36, 0.48 and 0.16, so the bulged edge passes through (0.4, 0,
    // 0.48). On the opposite edge, v = 1, nothing of the bulge may remain.
    evalcoonspatch(s.get(), curved, 0.4f, 0, p);
    evalbeziercurve(s.get(), bulged, 0.4f, edge);
    EXPECT_TRUE(componentsNear(p, edge, 3, LOOSE_TOL));
    evalcoonspatch(s.get(), curved, 0.4f, 1, p);
    EXPECT_TRUE(looselyAt(p, {0.4f, 1, 0}));

    // Each curve serves as one row of control points: u runs along a row, v from row to row.
    short net = s.patch(3, {bottom, top});
    n[0] = n[1] = n[2] = 9;
    ASSERT_EQ(evalbezierpatch(s.get(), net, 0.2f, 0.7f, 0, n, p), 1);
    EXPECT_TRUE(looselyAt(p, {0.2f, 0.7f, 0}));
    EXPECT_TRUE(looselyAt(n, {9, 9, 9}));  // not asked for
    evalbezierpatch(s.get(), net, 0.2f, 0.7f, 1, n, p);
    EXPECT_TRUE(looselyAt(n, {0, 0, 1}));
    // Rows of two and three points make no rectangular net, so the patch is refused.
    short uneven = s.patch(3, {bottom, bulged});
    EXPECT_EQ(evalbezierpatch(s.get(), uneven, 0.5f, 0.5f, 1, n, p), 0);
    EXPECT_EQ(evalcoonspatch(s.get(), ruled, 0.5f, 0.5f, p), 0);  // two curves, not four
}

TEST(PsurfCurves, Tube)
{
    CurveSurface s({{0, 0, 0}, {2, 4, 0}, {4, 0, 0}, {0, 0, 5}});
    int arc = s.curve({0, 1, 2});
    // With these 2s in axis and origin, the loop expects every point at distance 2 from the curve.
    short tube = s.patch(6, {arc}, {2, 2, 0}, {2, 2, 0});
    float d[3], p[3], c[3], t[3], n[3];
    for (float v : {0.2f, 0.5f, 0.9f}) {
        evalbeziercurve(s.get(), arc, v, c);
        approxbeziercurve_tan_norm(s.get(), arc, v, t, n);
        // 0.125 is exact in binary, so this visits eight angles and stops before u = 1.
        for (float u = 0; u < 1; u += 0.125f) {
            ASSERT_EQ(evalpsurftube(s.get(), tube, u, v, 0, d, p), 1);
            float radial[3];
            vecsub(radial, p, c);
            EXPECT_NEAR(length(radial), 2, LOOSE_TOL);
            // A radius at right angles to the tangent means the cross-section is square to the
            // curve.
            EXPECT_NEAR(dotproduct(radial, t), 0, LOOSE_TOL);
        }
        // At u = 0 the tube's normal equals the curve's, which fixes where the angle around the
        // tube starts.
        evalpsurftube(s.get(), tube, 0, v, 1, d, p);
        EXPECT_TRUE(componentsNear(d, n, 3, LOOSE_TOL));
    }
    // Around a straight curve the chords are parallel: no normal, and the tube is the curve.
    short straight = s.patch(6, {s.curve({0, 3})}, {2, 2, 0}, {2, 2, 0});
    evalpsurftube(s.get(), straight, 0.3f, 0.5f, 0, d, p);
    EXPECT_TRUE(looselyAt(p, {0, 0, 2.5f}));
}
