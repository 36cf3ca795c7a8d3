// Distance between convex hulls of point sets, its options, trace and errors, the classification of
// a simplex side, and the segment's minimum-distance query built on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "support/SurfacedSegments.h"
#include "tnCollision.h"
#include "tnFigureImp.h"
#include "tnPolytopeDistance.h"

namespace {

using Points = std::vector<Point>;

float (*raw(Points& p))[3] { return reinterpret_cast<float(*)[3]>(p.data()); }

Points shifted(Points p, float dx, float dy, float dz)
{
    for (Point& x : p) {
        x[0] += dx;
        x[1] += dy;
        x[2] += dz;
    }
    return p;
}

// One call with every output kept; outputs start at marker values so untouched ones show.
struct Call {
    option opt{nullptr, 0, 0, 0, 0};
    float zp[3] = {99, 99, 99};
    float zq[3] = {99, 99, 99};
    float zsol[3] = {99, 99, 99};
    int nvi = 0;
    int ris[4] = {0, 0, 0, 0};
    int rjs[4] = {0, 0, 0, 0};
    float als[4] = {0, 0, 0, 0};
    int ncy = -1;
    float gfinal = -1;
    float centre[3] = {99, 99, 99};
    float sqrP = -1;
    float sqrQ = -1;
    int status = -1;

    float run(Points& P, Points& Q, float eps)
    {
        return Dist_Pol_Cvx(static_cast<int>(P.size()), static_cast<int>(Q.size()), raw(P), raw(Q),
                            &opt, eps, zp, zq, zsol, &nvi, ris, rjs, als, &ncy, &gfinal, centre,
                            &sqrP, &sqrQ, &status);
    }
};

// The trace a call writes, read back from a temporary file.
std::string traced(Call& call, Points& P, Points& Q, float eps)
{
    FILE* file = std::tmpfile();
    call.opt.trace = file;
    call.run(P, Q, eps);
    call.opt.trace = nullptr;
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

const std::string DASHES(68, '-');
const std::string HEADER =
    "\n" + DASHES + "\n|          Distance Computation between Convex polytopes           |";

}  // namespace

TEST(PolytopeDistance, CubesThreeApartColdThenWarm)
{
    Points P = cubeNodes();
    Points Q = shifted(cubeNodes(), 3, 0, 0);
    Call cold;
    EXPECT_FLOAT_EQ(cold.run(P, Q, 1e-6f), 2.0f);
    EXPECT_EQ(cold.status, 0);
    EXPECT_FLOAT_EQ(cold.zp[0], 1.0f);
    EXPECT_FLOAT_EQ(cold.zq[0], 3.0f);
    EXPECT_TRUE(componentsNear(cold.zsol, std::array<float, 3>{-2, 0, 0}.data(), 3, 1e-6f));
    float sum = 0;
    for (int k = 0; k < cold.nvi; k++) {
        EXPECT_GE(cold.als[k], 0);
        sum += cold.als[k];
    }
    EXPECT_NEAR(sum, 1, 1e-6);
    EXPECT_EQ(cold.centre[0], 99);  // written only with the change of origin
    EXPECT_EQ(cold.sqrP, -1);       // written only with relative precision

    Call warm = cold;
    warm.opt.warmStart = 1;
    EXPECT_FLOAT_EQ(warm.run(P, Q, 1e-6f), 2.0f);
    EXPECT_EQ(warm.ncy, 1);
    EXPECT_EQ(warm.status, 0);
}

// Cubes of side s placed s apart, small to far beyond where every support product exceeds 1e30:
// the distance is the gap with the nearest faces' corners, whatever the scale.
TEST(PolytopeDistance, CubesOfAnySizeHaveTheirGap)
{
    for (float s : {1e-6f, 1.0f, 1e8f, 1e14f, 1e16f, 1e18f}) {
        SCOPED_TRACE(s);
        Points P = cubeNodes();
        for (Point& p : P)
            p = {p[0] * s, p[1] * s, p[2] * s};
        Points Q = shifted(P, 2 * s, 0, 0);
        Call call;
        EXPECT_NEAR(call.run(P, Q, 1e-6f), s, 1e-5 * s);
        EXPECT_EQ(call.status, 0);
        EXPECT_NEAR(call.zp[0], s, 1e-5 * s);
        EXPECT_NEAR(call.zq[0], 2 * s, 1e-5 * s);
    }
}

TEST(PolytopeDistance, TwoPoints)
{
    Points P = {{1, 2, 3}};
    Points Q = {{4, 6, 3}};
    Call call;
    EXPECT_FLOAT_EQ(call.run(P, Q, 0), 5.0f);
    EXPECT_EQ(call.nvi, 1);
    EXPECT_EQ(call.als[0], 1.0f);
    EXPECT_EQ(call.ris[0], 0);
    EXPECT_EQ(call.rjs[0], 0);
    EXPECT_TRUE(componentsNear(call.zsol, std::array<float, 3>{-3, -4, 0}.data(), 3, 1e-6f));
}

TEST(PolytopeDistance, OverlapGivesZeroOrThePenetrationEstimate)
{
    Points P = cubeNodes();
    Points Q = shifted(cubeNodes(), 0.5f, 0.25f, 0.1f);
    Call plain;
    EXPECT_NEAR(plain.run(P, Q, 1e-6f), 0, 1e-6);
    EXPECT_EQ(plain.nvi, 4);

    Call negative;
    negative.opt.negativeDistance = 1;
    float d = negative.run(P, Q, 1e-6f);
    ASSERT_EQ(negative.nvi, 4);
    EXPECT_LT(d, 0);
    // The simplex lies inside the difference set, so its faces are no farther than the true depth.
    EXPECT_GE(d, -0.5f - 1e-6f);
    EXPECT_EQ(negative.status, 0);
}

// A cube and a cube turned 45 degrees about z at its corner, overlapping at placements on the
// quarter lattice, where the difference set puts the origin on or near a face or an edge of the
// simplex: the distance is 0 however close to the origin the nearest point stops, and touching
// faces give 0 too.
TEST(PolytopeDistance, SymmetricOverlapsAreZero)
{
    const float turn = 0.785398163f;
    auto turned = [&](float dx, float dy, float dz) {
        Points q = cubeNodes();
        for (Point& p : q)
            p = {p[0] * std::cos(turn) - p[1] * std::sin(turn) + dx,
                 p[0] * std::sin(turn) + p[1] * std::cos(turn) + dy, p[2] + dz};
        return q;
    };
    const float steps[] = {-0.25f, 0, 0.25f, 0.5f};
    const float heights[] = {-0.5f, -0.25f, 0, 0.25f, 0.5f};
    for (float dx : steps)
        for (float dy : steps)
            for (float dz : heights) {
                SCOPED_TRACE(::testing::Message() << dx << ", " << dy << ", " << dz);
                Points P = cubeNodes();
                Points Q = turned(dx, dy, dz);
                Call plain;
                EXPECT_EQ(plain.run(P, Q, 2e-7f), 0.0f);
                EXPECT_EQ(plain.status, 0);
                Call negative;
                negative.opt.negativeDistance = 1;
                EXPECT_LE(negative.run(P, Q, 2e-7f), 0.0f);
                EXPECT_EQ(negative.status, 0);
            }
    for (float dx : {1.0f, 0.5f}) {
        Points P = cubeNodes();
        Points Q = shifted(cubeNodes(), dx, dx == 1 ? 0 : 1, 0);
        Call touching;
        EXPECT_EQ(touching.run(P, Q, 2e-7f), 0.0f) << dx;
        EXPECT_EQ(touching.status, 0) << dx;
    }
}

namespace {

// The corners of a box of the given sides from `corner` along the columns of the rotation R.
Points orientedBox(const float R[3][3], const Point& corner, const float sides[3])
{
    Points box;
    for (int i = 0; i < 8; i++) {
        const float local[3] = {(i & 1) * sides[0], ((i >> 1) & 1) * sides[1],
                                ((i >> 2) & 1) * sides[2]};
        Point p = corner;
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                p[r] += R[r][c] * local[c];
        box.push_back(p);
    }
    return box;
}

}  // namespace

// Two equal boxes resting face to face, the second slid along the shared face, turned and placed
// at random: the cycles go on past the met precision (the hulls are not proven apart) until no
// progress is left, and that end is a success with distance 0, not "epsilon too small".
TEST(PolytopeDistance, TouchingBoxesMeetThePrecision)
{
    std::mt19937 random(72);
    std::uniform_real_distribution<float> unit(-1, 1);
    int backedUp = 0;
    for (int round = 0; round < 2000; round++) {
        float q[4];
        float norm = 0;
        do {
            norm = 0;
            for (float& c : q) {
                c = unit(random);
                norm += c * c;
            }
        } while (norm > 1 || norm < 1e-3f);
        norm = std::sqrt(norm);
        const float w = q[0] / norm, x = q[1] / norm, y = q[2] / norm, z = q[3] / norm;
        const float R[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                               {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                               {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
        const float sides[3] = {0.2f + std::abs(unit(random)), 0.2f + std::abs(unit(random)),
                                0.2f + std::abs(unit(random))};
        const Point at = {5 * unit(random), 5 * unit(random), 5 * unit(random)};
        const float slide[3] = {sides[0], 0.9f * sides[1] * unit(random),
                                0.9f * sides[2] * unit(random)};
        Point next = at;
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                next[r] += R[r][c] * slide[c];
        Points P = orientedBox(R, at, sides);
        Points Q = orientedBox(R, next, sides);

        SCOPED_TRACE(round);
        Call call;
        std::string text = traced(call, P, Q, 1e-6f);
        ASSERT_EQ(call.status, 0);
        EXPECT_LE(call.gfinal, 1e-6f);
        const std::string end = " Successfull Termination     |\n" + DASHES + "\n";
        ASSERT_GT(text.size(), end.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
        backedUp += text.find(" Redoing cycle with backup   |") != std::string::npos;
        float d = call.run(P, Q, 1e-6f);
        EXPECT_GE(d, 0);
        EXPECT_LE(d, 1e-5f);
    }
    EXPECT_GT(backedUp, 100);  // the no-progress end is reached, not only the gap's
}

TEST(PolytopeDistance, ErrorStatuses)
{
    Points P = cubeNodes();
    Points Q = shifted(cubeNodes(), 3, 0, 0);
    Points none;

    Call empty;
    EXPECT_EQ(traced(empty, none, Q, 1e-6f), "Input Dimensioning Error");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.ncy, 1);
    EXPECT_EQ(empty.zp[0], 99);  // the other outputs stay untouched
    EXPECT_EQ(empty.run(P, none, 1e-6f), 0);
    EXPECT_EQ(empty.status, 1);

    // A warm simplex of the wrong size, or naming points outside the sets, is refused.
    struct Bad {
        int nvi, ri, rj;
    };
    for (Bad bad : {Bad{5, 0, 0}, Bad{0, 0, 0}, Bad{1, 8, 0}, Bad{1, 0, 8}, Bad{1, -1, 0}}) {
        Call warm;
        warm.opt.warmStart = 1;
        warm.nvi = bad.nvi;
        warm.ris[0] = bad.ri;
        warm.rjs[0] = bad.rj;
        EXPECT_EQ(traced(warm, P, Q, 1e-6f), HEADER + "Initialization Error") << bad.nvi << bad.ri;
        EXPECT_EQ(warm.status, 2);
        EXPECT_EQ(warm.run(P, Q, 1e-6f), 0);
    }

    // No precision can be met: the backup cycle runs, then the last cycle's result stands.
    Points a = {{0, 0, 0}};
    Points b = {{3, 0, 0}};
    Call tight;
    std::string text = traced(tight, a, b, -1);
    EXPECT_EQ(tight.status, 3);
    EXPECT_FLOAT_EQ(tight.run(a, b, -1), 3.0f);
    EXPECT_NE(text.find(" Redoing cycle with backup   |"), std::string::npos);
    std::string end = "|G= 0.0000000| Epsilon too small           |\n" + DASHES + "\n";
    ASSERT_GT(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST(PolytopeDistance, TraceOfTwoPoints)
{
    Points P = {{0, 0, 0}};
    Points Q = {{3, 0, 0}};
    Call call;
    EXPECT_EQ(traced(call, P, Q, 0),
              HEADER + "        |Dsq=  9.0000000|G= 0.0000000| Successfull Termination     |\n" +
                  DASHES + "\n");
}

// A precision met at once leaves the cold start's support points: the first of equal maxima wins,
// in the body of a scan and in its tail.
TEST(PolytopeDistance, SupportPointsAreTheFirstOfEqualMaxima)
{
    Points P(9, Point{0, 0, 0});
    for (int k : {5, 6, 8})
        P[k][0] = 1;
    Points Q = {{3, 1, 0}, {3, 1, 0}, {3, 1, 0}, {3, 1, 0}, {3, 0, 0}, {3, 0, 0}};
    Call call;
    call.run(P, Q, 100);
    EXPECT_EQ(call.ncy, 1);
    EXPECT_EQ(call.ris[0], 5);
    EXPECT_EQ(call.rjs[0], 4);
}

TEST(PolytopeDistance, RelativePrecisionScalesWithTheSets)
{
    // Two balls of radius 1 about (+-100, 0, 0): norms about 101, precision about 0.041.
    std::mt19937 random(7);
    std::normal_distribution<float> gauss;
    Points P;
    Points Q;
    for (int i = 0; i < 400; i++) {
        Point d = {gauss(random), gauss(random), gauss(random)};
        float r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        P.push_back({-100 + d[0] / r, d[1] / r, d[2] / r});
        Q.push_back({100 + d[1] / r, d[2] / r, d[0] / r});
    }
    Call relative;
    relative.opt.relativePrecision = 1;
    float loose = relative.run(P, Q, 1e-6f);
    EXPECT_NEAR(relative.sqrP, 101, 0.02);
    EXPECT_NEAR(relative.sqrQ, 101, 0.02);
    float precision = 1e-6f * (relative.sqrP + relative.sqrQ) * (relative.sqrP + relative.sqrQ);
    EXPECT_NEAR(precision, 0.0408f, 1e-4);
    EXPECT_LE(relative.gfinal, precision);

    Call absolute;
    float tight = absolute.run(P, Q, 1e-6f);
    EXPECT_LE(absolute.gfinal, 1e-6f);
    EXPECT_GE(absolute.ncy, relative.ncy);
    EXPECT_EQ(absolute.sqrP, -1);
    EXPECT_NEAR(loose, tight, precision / (2 * tight));
    EXPECT_NEAR(tight, 198, 0.05);
}

TEST(PolytopeDistance, ChangeOfOriginKeepsTheCallersFrame)
{
    Points P = shifted(cubeNodes(), 1000, -500, 20);
    Points Q = shifted(cubeNodes(), 1003, -499.5f, 20.25f);
    Call plain;
    float d = plain.run(P, Q, 1e-6f);
    Call moved;
    moved.opt.changeOrigin = 1;
    EXPECT_FLOAT_EQ(moved.run(P, Q, 1e-6f), d);
    EXPECT_FLOAT_EQ(d, 2.0f);
    EXPECT_TRUE(componentsNear(moved.centre, std::array<float, 3>{1002, -499.25f, 20.625f}.data(),
                               3, 1e-3f));
    EXPECT_NEAR(moved.zp[0], 1001, 1e-3);
    EXPECT_NEAR(moved.zq[0], 1003, 1e-3);
    EXPECT_TRUE(componentsNear(moved.zsol, plain.zsol, 3, 1e-4f));
}

TEST(PolytopeDistance, FindItem)
{
    PsurfPtr cube = unitCube();
    int index = 99;
    char kind = '?';
    struct Case {
        std::vector<int> nodes;
        char kind;
        int result;
        int index;  // -2: any edge or face holding the nodes
    };
    const Case cases[] = {
        {{5, 5, 5}, 'n', 1, 5},
        {{2, 7}, 'e', 0, -1},   // a diagonal: no edge
        {{1, 3, 1}, 'e', 1, -2},
        {{0, 2, 3}, 'f', 1, 0},  // the first face holding them
        {{7, 6, 4, 5}, 'f', 1, 1},
        {{0, 7, 1}, 'f', 0, -1},
        {{0, 1, 2, 4, 7}, 'f', 0, -1},  // more than four distinct nodes
    };
    for (const Case& c : cases) {
        std::vector<int> nodes = c.nodes;
        int result = finditem(cube.get(), static_cast<int>(nodes.size()), nodes.data(), &index, &kind);
        EXPECT_EQ(result, c.result) << ::testing::PrintToString(c.nodes);
        EXPECT_EQ(kind, c.kind) << ::testing::PrintToString(c.nodes);
        if (c.index != -2) {
            EXPECT_EQ(index, c.index) << ::testing::PrintToString(c.nodes);
            continue;
        }
        ASSERT_GE(index, 0);
        int head = cube->edgeheads[index];
        int tail = cube->edgetails[index];
        EXPECT_TRUE((head == 1 && tail == 3) || (head == 3 && tail == 1));
        for (int e = 0; e < index; e++)
            EXPECT_FALSE((cube->edgeheads[e] == 1 && cube->edgetails[e] == 3) ||
                         (cube->edgeheads[e] == 3 && cube->edgetails[e] == 1));
    }
    EXPECT_EQ(finditem(cube.get(), 0, nullptr, &index, &kind), 0);
    EXPECT_EQ(index, -1);
}

// Random hulls, certified by brute force: no difference p - q lies below |v| along v, the
// witnesses are the multipliers' sums, the answer is symmetric and a warm start agrees.
TEST(PolytopeDistance, RandomHullsAgainstBruteForce)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_int_distribution<int> size(1, 40);
    int separated = 0;
    int overlapping = 0;
    for (int round = 0; round < 400; round++) {
        Points P(size(random));
        Points Q(size(random));
        float spread = 0.2f + 2 * std::abs(unit(random));
        Point offset = {2 * unit(random), 2 * unit(random), 2 * unit(random)};
        bool flat = round % 5 == 0;
        for (Point& p : P)
            p = {unit(random), unit(random), flat ? 0.3f : unit(random)};
        for (Point& q : Q)
            q = {offset[0] + spread * unit(random), offset[1] + spread * unit(random),
                 flat ? 0.3f : offset[2] + spread * unit(random)};
        if (round % 7 == 0 && P.size() > 1)
            P.back() = P.front();  // a duplicate point

        Call call;
        float d = call.run(P, Q, 1e-9f);
        SCOPED_TRACE(round);
        ASSERT_EQ(call.status, 0);
        ASSERT_GE(call.nvi, 1);
        ASSERT_LE(call.nvi, 4);
        double zp[3] = {0, 0, 0};
        double zq[3] = {0, 0, 0};
        double sum = 0;
        for (int k = 0; k < call.nvi; k++) {
            ASSERT_GE(call.als[k], 0);
            sum += call.als[k];
            for (int c = 0; c < 3; c++) {
                zp[c] += call.als[k] * P[call.ris[k]][c];
                zq[c] += call.als[k] * Q[call.rjs[k]][c];
            }
        }
        EXPECT_NEAR(sum, 1, 1e-5);
        for (int c = 0; c < 3; c++) {
            EXPECT_NEAR(call.zp[c], zp[c], 1e-4);
            EXPECT_NEAR(call.zq[c], zq[c], 1e-4);
            EXPECT_NEAR(call.zsol[c], zp[c] - zq[c], 1e-4);
        }
        const float* v = call.zsol;
        double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
        EXPECT_NEAR(d, length, 1e-4);
        if (d > 1e-3f) {
            separated++;
            for (const Point& p : P)
                for (const Point& q : Q) {
                    double along = ((p[0] - q[0]) * v[0] + (p[1] - q[1]) * v[1] +
                                    (p[2] - q[2]) * v[2]) / length;
                    ASSERT_GE(along, length - 1e-4);
                }
        } else {
            overlapping++;
        }

        Call swapped;
        EXPECT_NEAR(swapped.run(Q, P, 1e-9f), d, 1e-4);
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(swapped.zsol[c], -v[c], 1e-3);

        Call again = call;
        again.opt.warmStart = 1;
        EXPECT_NEAR(again.run(P, Q, 1e-9f), d, 1e-5);
        EXPECT_LE(again.ncy, 2);

        Call elsewhere;
        elsewhere.opt.warmStart = 1;
        elsewhere.nvi = 1 + round % 4;
        for (int k = 0; k < elsewhere.nvi; k++) {
            elsewhere.ris[k] = static_cast<int>(random() % P.size());
            elsewhere.rjs[k] = static_cast<int>(random() % Q.size());
        }
        EXPECT_NEAR(elsewhere.run(P, Q, 1e-9f), d, 1e-4);
        EXPECT_EQ(elsewhere.status, 0);
    }
    EXPECT_GT(separated, 100);
    EXPECT_GT(overlapping, 40);
}

namespace {

// Two figures of one unit-cube segment each; the second moves.
class MinDistance : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        first = place("a", 0, 0, 0);
        second = place("b", 3, 0, 0);
    }
    void TearDown() override
    {
        for (tnFigureImp* f : figures)
            tnFigure::destroy(f);
    }

    // A figure rooted at a site at -p puts its segment at p.
    tnSegmentImp* place(const char* name, float x, float y, float z)
    {
        tnFigureImp* figure = new tnFigureImp(name);
        figures.push_back(figure);
        tnSegmentImp* segment = surfacedSegment(figure, "box", unitCube());
        tnSiteImp* base = site("base", segment, translation(-x, -y, -z));
        figure->setRootSite(base);
        figure->setBeingRead(0);
        return segment;
    }

    std::vector<tnFigureImp*> figures;
    tnSegmentImp* first = nullptr;
    tnSegmentImp* second = nullptr;
};

}  // namespace

TEST_F(MinDistance, SeparatedAndOverlappingSegments)
{
    float dist = -1;
    float v[3];
    EXPECT_EQ(first->getMinDistance(second, &dist, v, 1e-6f), 1);
    EXPECT_FLOAT_EQ(dist, 2.0f);
    EXPECT_TRUE(componentsNear(v, std::array<float, 3>{-2, 0, 0}.data(), 3, 1e-5f));

    tnSegmentImp* inside = place("c", 0.5f, 0.25f, 0.1f);
    EXPECT_EQ(first->getMinDistance(inside, &dist, v, 1e-6f), 1);
    EXPECT_LT(dist, 0);  // the penetration estimate
    EXPECT_GE(dist, -0.5f - 1e-5f);
}
