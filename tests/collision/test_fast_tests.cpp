// The fast intersection tests on world fields, the box and sphere tests and the scene queries.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "psurf.h"
#include "support/CollisionBodies.h"
#include "support/MathAssertions.h"
#include "support/StartUp.h"
#include "tnCollision.h"
#include "tnScene.h"

namespace {

// Pins down the edge behaviour of the fast overlap tests with hand-placed boxes, then compares
// them with the convex distance on random ones. Tests get their figures from body() or solo(), and
// the fixture keeps them alive in one list whose order is the order of creation, so a test can
// move an earlier one by index. Tests that work on a bare surface must go through world() first,
// since they read world fields that the call brings up to date. Tests on segments, figures and
// joints call the queries directly, often again after a move.
class FastTests : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }

    // The name comes from the list's size, so it is unique among living bodies (b0, b1, ...) and
    // starts again at b0 once the list is cleared.
    Body& body(const gMatrix& world = gMatrix())
    {
        bodies.push_back(std::make_unique<Body>("b" + std::to_string(bodies.size()), world));
        return *bodies.back();
    }
    SurfaceSegment* solo(PsurfPtr surface, const gMatrix& world = gMatrix())
    {
        return body(world).add("s", std::move(surface));
    }
    // The segment's surface with its world fields brought up to date, and its world sphere.
    static tnPsurf* world(SurfaceSegment* s, float sphere[4])
    {
        // EXPECT rather than ASSERT, because ASSERT leaves through a plain return and cannot be
        // used in a function that returns a value.
        EXPECT_EQ(GetPsurfGlobals(s, sphere), 0);
        return s->surface();
    }

    // Held by pointer so that the references body() hands out stay valid when the vector grows.
    std::vector<std::unique_ptr<Body>> bodies;
};

}  // namespace

TEST(BoxTests, TouchingCountsAsOverlap)
{
    float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    struct Case {
        float lo[3], hi[3];
        int overlap;
    } cases[] = {
        {{1, 0, 0}, {2, 1, 1}, 1},          // sharing a face
        {{1, 1, 1}, {2, 2, 2}, 1},          // sharing a corner
        {{0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, 1},
        {{1.01f, 0, 0}, {2, 1, 1}, 0},
        {{0, 0, -2}, {1, 1, -0.01f}, 0},
    };
    for (Case& c : cases) {
        EXPECT_EQ(box_box_int(lo, hi, c.lo, c.hi), c.overlap);
        // The answer must not depend on which box comes first.
        EXPECT_EQ(box_box_int(c.lo, c.hi, lo, hi), c.overlap);
    }
    // onFace has x at the upper bound and z at the lower one, so both ends of the range count as
    // inside.
    float onFace[3] = {1, 0.5f, 0}, outside[3] = {0.5f, 1.01f, 0.5f};
    EXPECT_EQ(pt_in_box(onFace, lo, hi), 1);
    EXPECT_EQ(pt_in_box(outside, lo, hi), 0);
}

TEST(CopyVec, CopiesThreeAndSurvivesItself)
{
    // The fourth elements differ (9 and 7), so a copy of four floats instead of three would show
    // up in w[3].
    float v[4] = {1, 2, 3, 9}, w[4] = {0, 0, 0, 7};
    copyvec(w, v);
    EXPECT_EQ(std::vector<float>(w, w + 4), (std::vector<float>{1, 2, 3, 7}));
    copyvec(v, v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1, 2, 3, 9}));
}

TEST_F(FastTests, SpheresThatJustTouchDoNotOverlap)
{
    // Two nodes 2 apart: centre halfway, radius exactly 1.
    SurfaceSegment* a = solo(buildPsurf({{0, 0, 0}, {2, 0, 0}}, {}));
    // World nodes at x = 2 and 4 give centre 3 and radius 1. The centres are 2 apart, exactly the
    // sum of the radii, and that is not an overlap; at 1.99 it is.
    SurfaceSegment* b = solo(buildPsurf({{0, 0, 0}, {2, 0, 0}}, {}), translation(2, 0, 0));
    EXPECT_EQ(bsint(a, b), 0);
    bodies[1]->place(translation(1.99f, 0, 0));
    EXPECT_EQ(bsint(a, b), 1);
    EXPECT_EQ(bsint(b, a), 1);
    Body& bare = body();
    bare.add("s", buildPsurf({{0, 0, 0}, {2, 0, 0}}, {}));
    // A segment without a surface has no sphere to meet. Its figure does hold a surface lying
    // exactly on a's, which must not be used in its place.
    auto* none = new tnSegmentImp("none", bare.figure);
    EXPECT_EQ(bsint(a, none), 0);
}

TEST_F(FastTests, FaceMeetingParameterHasASmallTolerance)
{
    float sphere[4];
    tnPsurf* s = world(solo(box({0, 0, 0}, {1, 1, 1})), sphere);
    const int top = 1;  // z = 1, normal +z
    struct Case {
        float z, dz, x;
        int meets;
    } cases[] = {
        {0, 1, 0.5f, 1},          // t = 1
        {-0.00005f, 1, 0.5f, 1},  // t = 1.00005
        {-0.0002f, 1, 0.5f, 0},   // t = 1.0002
        {2, -1, 0.5f, 1},
        {1.00005f, 1, 0.5f, 1},   // t = -0.00005
        {1.0002f, 1, 0.5f, 0},
        {0, 1, 1.5f, 0},          // meets the plane outside the face
        {0, 1, 1, 1},             // on an edge of the face
    };
    for (const Case& c : cases) {
        // The face's plane is z = 1, so t = (1 - z) / dz: z = -0.0002 with dz = 1 gives 1.0002,
        // which is refused, while z = 2 with dz = -1 gives 1. The cases put the tolerance at
        // either end between 0.00005 and 0.0002.
        float p[3] = {c.x, 0.5f, c.z}, d[3] = {0, 0, c.dz}, hit[3];
        EXPECT_EQ(fast_psurfface_int(s, top, p, d, hit), c.meets) << c.z << " " << c.x;
        // hit starts uninitialised, so it is read only where a meeting is expected.
        if (c.meets) {
            EXPECT_NEAR(hit[2], 1, 1e-6);
        }
    }
    float p[3] = {0.5f, 0.5f, 2}, along[3] = {1, 0, 0}, hit[3];
    EXPECT_EQ(fast_psurfface_int(s, top, p, along, hit), 0);  // parallel
}

TEST_F(FastTests, PointInFaceCountsItsEdges)
{
    float sphere[4];
    tnPsurf* s = world(solo(box({0, 0, 0}, {1, 1, 1})), sphere);
    float* n = s->gfacenormals[1];
    // The point outside is 0.001 past the edge x = 1, so any tolerance here must be smaller than
    // that.
    float inside[3] = {0.5f, 0.5f, 1}, onEdge[3] = {1, 0.5f, 1}, atCorner[3] = {0, 0, 1},
          outside[3] = {1.001f, 0.5f, 1};
    EXPECT_EQ(fast_point_in_face(inside, s, 1, n), 1);
    EXPECT_EQ(fast_point_in_face(onEdge, s, 1, n), 1);
    EXPECT_EQ(fast_point_in_face(atCorner, s, 1, n), 1);
    EXPECT_EQ(fast_point_in_face(outside, s, 1, n), 0);
}

TEST_F(FastTests, PointInSurfaceAllowsASmallTolerance)
{
    float sphere[4];
    // The shifted box spans x = 3 to 4. The point at 4.001 is 0.501 from the centre, well within a
    // sphere that reaches the corners about 0.866 away, so it is the face plane that turns it
    // down.
    tnPsurf* s = world(solo(box({0, 0, 0}, {1, 1, 1}), translation(3, 0, 0)), sphere);
    struct Case {
        float p[3];
        int inside;
    } cases[] = {
        {{3.5f, 0.5f, 0.5f}, 1},
        {{4.00001f, 0.5f, 0.5f}, 1},  // 1e-5 beyond a face plane
        {{4.001f, 0.5f, 0.5f}, 0},
        {{3.5f, 0.5f, -0.001f}, 0},
        {{0.5f, 0.5f, 0.5f}, 0},      // outside the sphere
    };
    for (Case& c : cases)
        EXPECT_EQ(fast_point_in_psurf(s, c.p, sphere), c.inside) << c.p[0] << " " << c.p[2];
}

TEST_F(FastTests, TwoVertexFaceNeverRejects)
{
    FaceList faces = cubeFaces();
    // Two vertices span no plane, so this seventh face, index 6, gets a zero normal. The signed
    // distance of every point to it is then 0, which must not count as being outside.
    faces.push_back({0, 7});
    float sphere[4];
    tnPsurf* s = world(solo(buildPsurf(cubeNodes(), faces)), sphere);
    EXPECT_EQ(s->gfacenormals[6][0], 0);
    EXPECT_EQ(s->gfacenormals[6][2], 0);
    // The second point is 0.6 from the centre, still inside the sphere, so the real top face has
    // to reject it in spite of the extra face.
    float centre[3] = {0.5f, 0.5f, 0.5f}, out[3] = {0.5f, 0.5f, 1.1f};
    EXPECT_EQ(fast_point_in_psurf(s, centre, sphere), 1);
    EXPECT_EQ(fast_point_in_psurf(s, out, sphere), 0);
    // At t = 0.5 this line runs through the cube's centre, yet a zero normal offers no plane to
    // meet.
    float p[3] = {0, 0, -1}, d[3] = {1, 1, 3}, hit[3];
    EXPECT_EQ(fast_psurfface_int(s, 6, p, d, hit), 0);
}

TEST_F(FastTests, SegmentAgainstSegment)
{
    SurfaceSegment* a = solo(box({0, 0, 0}, {1, 1, 1}));
    SurfaceSegment* b = solo(box({0, 0, 0}, {1, 1, 1}), translation(0.9f, 0.9f, 0.9f));
    // A segment does not meet itself, although all its nodes coincide.
    EXPECT_EQ(fast_seg_seg_int(a, a), 0);
    EXPECT_EQ(fast_seg_seg_int(a, b), 1);  // a corner of b inside a
    EXPECT_EQ(fast_seg_seg_int(b, a), 1);
    // The gap is 0.1 in x, but the centres are only 1.1 apart and the spheres still overlap, so
    // the sphere test alone cannot give this answer.
    bodies[1]->place(translation(1.1f, 0, 0));
    EXPECT_EQ(fast_seg_seg_int(a, b), 0);

    // The plus sign: no node inside, edges through.
    SurfaceSegment* bar = solo(box({-3, -0.5f, -0.5f}, {3, 0.5f, 0.5f}), translation(10, 0, 0));
    SurfaceSegment* cross = solo(box({-0.3f, -3, -0.2f}, {0.3f, 3, 0.2f}), translation(10, 0, 0));
    EXPECT_EQ(fast_seg_seg_int(bar, cross), 1);
    EXPECT_EQ(fast_seg_seg_int(cross, bar), 1);
    float sphere[4];
    tnPsurf* sb = world(bar, sphere);
    tnPsurf* sc = world(cross, sphere);
    const int barTop = 1, barEnd = 5;  // z = 0.5 and x = 3
    // The bar's top is at z = 0.5 and the cross reaches only z = 0.2. Likewise the bar's end at
    // world x = 13 is far from the cross, which stops at 10.3.
    EXPECT_EQ(fast_face_psurf_int(sb, barTop, sc), 0);
    EXPECT_EQ(fast_face_psurf_int(sc, 1, sb), 1);  // the cross's top lies inside the bar
    EXPECT_EQ(fast_face_psurf_int(sc, 2, sb), 0);  // its end y = -3 lies outside
    EXPECT_EQ(fast_face_psurf_int(sb, barEnd, sc), 0);
}

TEST_F(FastTests, FigureBoxCoversItsSurfaces)
{
    Body& b = body(translation(5, 0, 0));
    b.add("one", box({0, 0, 0}, {1, 1, 1}));
    b.add("two", box({-2, 3, 0}, {-1, 4, 0.5f}));
    // A segment without a surface must leave the box as it is.
    new tnSegmentImp("bare", b.figure);
    GetFigGlobals(b.figure);
    float lo[3], hi[3];
    b.figure->getBBox(lo, hi);
    // In world space "one" spans x 5 to 6 and "two" spans x 3 to 4 and y 3 to 4, so the union runs
    // from (3, 0, 0) to (6, 4, 1). These whole numbers are exact in float and can be compared for
    // equality.
    EXPECT_EQ(std::vector<float>(lo, lo + 3), (std::vector<float>{3, 0, 0}));
    EXPECT_EQ(std::vector<float>(hi, hi + 3), (std::vector<float>{6, 4, 1}));
    EXPECT_GE(b.figure->getBBoxStamp(), b.figure->getTimestamp());

    Body& empty = body();
    // hi still holds {6, 4, 1} from the first figure, so the zeros have to be written even when
    // there are no nodes.
    empty.add("s", buildPsurf({}, {}));
    GetFigGlobals(empty.figure);
    empty.figure->getBBox(lo, hi);
    EXPECT_EQ(std::vector<float>(hi, hi + 3), (std::vector<float>{0, 0, 0}));
}

// The figure's box follows its sites: the root site placed again (the whole figure) and a joint's
// site moved (what hangs beyond it).
TEST_F(FastTests, FigureBoxFollowsItsSites)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*move)(Body&);
        float lowX, highX;
    };
    const Case cases[] = {
        {"root site", [](Body& b) {
             // A root site at -5 in its segment puts the figure at +5, so x 0 to 2 becomes 5 to 7.
             gMatrix m = translation(-5, 0, 0);
             b.root->setLocation(&m);
         }, 5, 7},
        {"joint site", [](Body& b) {
             // Only "two" moves, from x 1 to 2 on to 4 to 5; "one" stays at 0 to 1, which makes
             // the box 0 to 5.
             gMatrix m = translation(3, 0, 0);
             static_cast<tnSiteImp*>(b.joints[0]->site(1))->setLocation(&m);
         }, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Body& b = body();
        b.add("one", box({0, 0, 0}, {1, 1, 1}));
        b.add("two", box({1, 0, 0}, {2, 1, 1}));
        // A box has to be computed before the move, so that the second call must notice it is out
        // of date.
        GetFigGlobals(b.figure);
        c.move(b);
        GetFigGlobals(b.figure);
        float lo[3], hi[3];
        b.figure->getBBox(lo, hi);
        EXPECT_NEAR(lo[0], c.lowX, 1e-5f);
        EXPECT_NEAR(hi[0], c.highX, 1e-5f);
    }
}

TEST_F(FastTests, FigureAgainstTheScene)
{
    Body& a = body();
    SurfaceSegment* a1 = a.add("one", box({0, 0, 0}, {1, 1, 1}));
    a.add("two", box({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}));  // its own segments overlap
    Body& b = body(translation(3, 0, 0));
    SurfaceSegment* b1 = b.add("one", box({0, 0, 0}, {1, 1, 1}));
    // Set beforehand, so the query has to clear the marks on both figures even when it finds
    // nothing.
    a1->highlight = 1;
    b1->highlight = 1;
    EXPECT_EQ(FigEnvIntersect(a.figure), 0);
    for (tnSegment* s : gList::snapshot<tnSegment>(env->getSegments()))
        EXPECT_EQ(s->highlight, 0) << s->getName();

    // b now starts at x = 1.2, clear of "one", which ends at 1, but within "two", which reaches
    // 1.5. The query must therefore look beyond the figure's first segment.
    b.place(translation(1.2f, 0.2f, 0.2f));
    EXPECT_EQ(FigEnvIntersect(a.figure), 1);
    EXPECT_EQ(FigEnvIntersect(b.figure), 1);
}

TEST_F(FastTests, SegmentAgainstTheSceneIgnoresOnlyTheOneGiven)
{
    Body& a = body();
    SurfaceSegment* a1 = a.add("one", box({0, 0, 0}, {1, 1, 1}));
    SurfaceSegment* a2 = a.add("two", box({0.5f, 0, 0}, {1.5f, 1, 1}));
    SurfaceSegment* a3 = a.add("three", box({5, 0, 0}, {6, 1, 1}));
    // a2 overlaps a1 but is the one ignored, and a3 is far off at x = 5, so nothing is left to
    // meet.
    EXPECT_EQ(SegEnvIntersect(a1, a2), 0);
    EXPECT_EQ(SegEnvIntersect(a1, nullptr), 1);  // its own figure counts

    Body& b = body(translation(5.5f, 0.5f, 0.5f));
    b.add("one", box({0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(SegEnvIntersect(a3, nullptr), 1);
    // b now spans x 0.8 to 1.8, which frees a3 and reaches a1.
    b.place(translation(0.8f, 0.5f, 0.5f));
    EXPECT_EQ(SegEnvIntersect(a3, nullptr), 0);
    EXPECT_EQ(SegEnvIntersect(a1, a2), 1);  // b now reaches a1
    // Without a surface there is nothing to intersect, so the answer is 0.
    auto* bare = new tnSegmentImp("bare", a.figure);
    EXPECT_EQ(SegEnvIntersect(bare, nullptr), 0);
}

TEST_F(FastTests, TreeBeyondAJointMeetsTheScene)
{
    // hub - j1 -> arm; j2 is made from the tip's site to the arm's, the other way round.
    Body& a = body();
    a.add("hub", box({0, 0, 0}, {1, 1, 1}));
    SurfaceSegment* arm = a.add("arm", box({2, 0, 0}, {3, 1, 1}));
    // Built by hand instead of through add(), so that the test chooses the order of j2's sites.
    SurfaceSegment* tip = new SurfaceSegment("tip", a.figure, box({4, 0, 0}, {5, 1, 1}));
    tnJointImp* j2 = joint("j2", a.figure, site("in", tip), site("out", arm));
    tnJointImp* j1 = a.joints[0];

    // Nothing else is in the scene, and the figure's own boxes are 1 apart from one another.
    EXPECT_EQ(TreeEnvIntersect(j1, 0), 0);
    EXPECT_EQ(TreeEnvIntersect(j1, 1), 0);
    EXPECT_EQ(TreeEnvIntersect(j2, 1), 0);

    Body& b = body(translation(4.5f, 0.5f, 0.5f));  // touches the tip only
    b.add("one", box({0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(TreeEnvIntersect(j2, 1), 1);  // first site: the tip
    EXPECT_EQ(TreeEnvIntersect(j2, 0), 0);  // second site: the arm; j1 leads back to it
}

namespace {

// A box of half-extents h about the origin, grown by margin on every side.
PsurfPtr centredBox(const Point& h, float margin)
{
    // A negative margin shrinks the box, so it must stay smaller in size than every half-extent;
    // the caller draws at least 0.1 and takes off 0.02.
    return box({-h[0] - margin, -h[1] - margin, -h[2] - margin},
               {h[0] + margin, h[1] + margin, h[2] + margin});
}

// The distance of the convex hulls of the two segments' world nodes, negative estimate allowed.
float hullDistance(SurfaceSegment* a, SurfaceSegment* b)
{
    // The sphere is thrown away; the calls are made to refresh the world nodes read below.
    float sphere[4];
    EXPECT_EQ(GetPsurfGlobals(a, sphere), 0);
    EXPECT_EQ(GetPsurfGlobals(b, sphere), 0);
    tnPsurf* sa = a->surface();
    tnPsurf* sb = b->surface();
    option opt{nullptr, 0, 0, 0, 1};
    float zp[3], zq[3], zsol[3], als[4], gfinal, centre[3], sqrP, sqrQ;
    // status starts at -1, so a call that never sets it fails the check for 0.
    int nvi = 0, ris[4], rjs[4], ncy, status = -1;
    float d = Dist_Pol_Cvx(sa->nnodes, sb->nnodes, sa->gnodes, sb->gnodes, &opt, 1e-5f, zp, zq,
                           zsol, &nvi, ris, rjs, als, &ncy, &gfinal, centre, &sqrP, &sqrQ, &status);
    EXPECT_EQ(status, 0);
    return d;
}

}  // namespace

TEST_F(FastTests, CrossingFastAndDistanceAgreeOnRandomBoxes)
{
    // The fixed seed makes a run repeatable, and the draw number printed with a failure finds the
    // pair again.
    std::mt19937 random(47);
    std::uniform_real_distribution<float> extent(0.1f, 2.0f), place(-2.5f, 2.5f), angle(-PI, PI);
    const float margin = 0.02f;
    int apart = 0, meeting = 0;
    // Ends after 300 settled pairs, or after 3000 draws should too many be discarded.
    for (int drawn = 0; apart + meeting < 300 && drawn < 3000; drawn++) {
        Point h[2];
        gMatrix world[2];
        for (int k = 0; k < 2; k++) {
            h[k] = {extent(random), extent(random), extent(random)};
            world[k] = transform(angle(random), angle(random), angle(random), place(random),
                                 place(random), place(random));
        }
        // Away from touching: the verdict stands when both boxes grow or shrink by the margin.
        bool verdict[2];
        // Parallel faces 0.01 apart overlap once both boxes grow by 0.02 but are 0.05 apart once
        // both shrink. The two verdicts differ, so the pair is too close to touching and is
        // dropped.
        for (int side = 0; side < 2; side++) {
            float grow = side == 0 ? margin : -margin;
            Body& a = body(world[0]);
            Body& b = body(world[1]);
            verdict[side] = hullDistance(a.add("s", centredBox(h[0], grow)),
                                         b.add("s", centredBox(h[1], grow))) <= 0;
        }
        // Removes the resized boxes before the real pair is built, also on the way to the next
        // draw.
        bodies.clear();
        if (verdict[0] != verdict[1])
            continue;
        SurfaceSegment* a = body(world[0]).add("s", centredBox(h[0], 0));
        SurfaceSegment* b = body(world[1]).add("s", centredBox(h[1], 0));
        int expected = verdict[0] ? 1 : 0;
        (expected ? meeting : apart)++;
        // The distance at the true size must agree with the settled verdict before the other tests
        // are held to it.
        EXPECT_EQ(hullDistance(a, b) <= 0, verdict[0]) << drawn;
        EXPECT_EQ(CheckCollision(a, b, nullptr, 0), expected) << drawn;
        EXPECT_EQ(CheckCollision(b, a, nullptr, 0), expected) << drawn;
        EXPECT_EQ(fast_seg_seg_int(a, b), expected) << drawn;
        EXPECT_EQ(fast_seg_seg_int(b, a), expected) << drawn;
        bodies.clear();
    }
    // Both outcomes must turn up often enough, or a test that always gave the same answer could
    // pass.
    EXPECT_GE(apart, 60);
    EXPECT_GE(meeting, 60);
}
