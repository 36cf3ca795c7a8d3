// The collision functions, pairs and queue and the polytope distance called with what they cannot
// use. Each row runs in a child of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/ChainFigure.h"
#include "support/CollisionBodies.h"
#include "support/PsurfBuilders.h"
#include "support/RefusalRows.h"
#include "support/StartUp.h"
#include "tnCollision.h"
#include "tnCollisionPair.h"
#include "tnCollisionQueue.h"
#include "tnCrossingTest.h"
#include "tnFastTests.h"
#include "tnPolytopeDistance.h"

namespace {

using refusal::Says;

// Hands the collision calls null, non-finite and out-of-range arguments and checks the answer that
// comes back. The tests build tables of rows, which hold a name, a lambda that is true when the
// answer is the expected one and, where the call must stay silent, Says::Nothing; refusal::run
// then carries them out. The chain of two segments, or a body made in the test, supplies usable
// partners for the argument under test. The lambdas capture locals by reference, so those must
// live until run returns.
class CollisionRefusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        chain = std::make_unique<Chain>("fig", 2);
    }
    std::unique_ptr<Chain> chain;
};

TEST_F(CollisionRefusals, Collision)
{
    // Serves for whichever float argument a row needs, and has four elements because
    // GetPsurfGlobals fills a centre and a radius.
    float v[4] = {};
    // The refusal value differs by function: GetPsurfGlobals answers 1, while the other calls with
    // a result answer 0. The lambdas for GetFigGlobals and copyvec return true after the call, so
    // those rows pass when the call comes back at all.
    refusal::run({
        {"GetPsurfGlobals null segment", [&] { return GetPsurfGlobals(nullptr, v) == 1; }},
        {"GetPsurfGlobals null result", [&] { return GetPsurfGlobals(chain->segments[0], nullptr) == 1; }},
        {"getpsurfboundingsphere null", [] { return getpsurfboundingsphere(nullptr) == 0; }},
        {"GetFigGlobals null", [] { GetFigGlobals(nullptr); return true; }},
        {"box_box_int null box", [&] { return box_box_int(nullptr, v, v, v) == 0; }},
        {"pt_in_box null point", [&] { return pt_in_box(nullptr, v, v) == 0; }},
        {"copyvec null", [&] { copyvec(nullptr, v); return true; }},
        {"bsint null segments", [] { return bsint(nullptr, nullptr) == 0; }},
    });
}

// The fast tests answer 0 for a face the surface does not have, as their neighbours do.
TEST_F(CollisionRefusals, FastTests)
{
    Body body("body", gMatrix());
    SurfaceSegment* segment = body.add("s", box({0, 0, 0}, {1, 1, 1}));
    float sphere[4];
    // Must run before the rows: it fills the world fields of the surface and the sphere that the
    // fast_point_in_psurf rows pass on.
    ASSERT_EQ(GetPsurfGlobals(segment, sphere), 0);
    tnPsurf* s = segment->surface();
    // Usable values, with n a unit normal along +z and d pointing against it, so that a 0 comes
    // from the argument the row names.
    float p[3] = {0.5f, 0.5f, 1}, n[3] = {0, 0, 1}, d[3] = {0, 0, -2}, hit[3];
    // The first index past the last face. With -1 below the range and 100000 far above it, the
    // rows cover both ends.
    const int nfaces = s->nfaces;
    const auto quiet = Says::Nothing;
    refusal::run({
        {"fast_point_in_face -1", [&] { return fast_point_in_face(p, s, -1, n) == 0; }, quiet},
        {"fast_point_in_face nfaces", [&] { return fast_point_in_face(p, s, nfaces, n) == 0; },
         quiet},
        {"fast_point_in_face far", [&] { return fast_point_in_face(p, s, 100000, n) == 0; },
         quiet},
        {"fast_point_in_face null surface",
         [&] { return fast_point_in_face(p, nullptr, 1, n) == 0; }, quiet},
        {"fast_point_in_face null point", [&] { return fast_point_in_face(nullptr, s, 1, n) == 0; },
         quiet},
        {"fast_point_in_face null normal",
         [&] { return fast_point_in_face(p, s, 1, nullptr) == 0; }, quiet},
        {"fast_psurfface_int -1", [&] { return fast_psurfface_int(s, -1, p, d, hit) == 0; },
         quiet},
        {"fast_face_psurf_int far", [&] { return fast_face_psurf_int(s, 100000, s) == 0; }, quiet},
        {"fast_point_in_psurf null", [&] { return fast_point_in_psurf(nullptr, p, sphere) == 0; },
         quiet},
        {"fast_point_in_psurf NaN point",
         [&] {
             // The ordinary point must answer 1 first; without that, a 0 for the NaN point would
             // prove nothing about NaN. Comparisons with NaN are false, so a test that only
             // rejects what is greater than a limit would let such a point through.
             float inside[3] = {0.5f, 0.5f, 0.5f}, nanPoint[3] = {0.5f, std::nanf(""), 0.5f};
             return fast_point_in_psurf(s, inside, sphere) == 1 &&
                    fast_point_in_psurf(s, nanPoint, sphere) == 0;
         },
         quiet},
        {"fast_point_in_psurf NaN sphere",
         [&] {
             // Only the radius is NaN; the centre and the point would otherwise give a hit, as the
             // row before shows.
             float inside[3] = {0.5f, 0.5f, 0.5f}, nanSphere[4] = {0.5f, 0.5f, 0.5f, std::nanf("")};
             return fast_point_in_psurf(s, inside, nanSphere) == 0;
         },
         quiet},
        {"fast_seg_seg_int null", [&] { return fast_seg_seg_int(nullptr, nullptr) == 0; }, quiet},
        {"point_in_convex null point", [&] { return point_in_convex(nullptr, s) == 0; }, quiet},
        {"point_in_convex null surface", [&] { return point_in_convex(p, nullptr) == 0; }, quiet},
        {"CheckCollision null segments",
         [&] { return CheckCollision(nullptr, nullptr, nullptr, 0) == 0; }},
        {"nodes_in_convex null segments",
         [&] { return nodes_in_convex(nullptr, nullptr, gMatrix(), gMatrix()) == 0; }, quiet},
        {"edges_cross_convex null segments",
         [&] {
             // Only the first segment is null here, so a check that looked at the second alone
             // would not be enough.
             return edges_cross_convex(nullptr, segment, gMatrix(), gMatrix(), nullptr, 0) == 0;
         },
         quiet},
    });
}

TEST_F(CollisionRefusals, CollisionPair)
{
    // A pair can be built from nulls and still be asked for its checks. The row without a queue
    // uses two real segments and accepts any answer from update that is not negative, as long as
    // nothing is reported.
    refusal::run({
        {"null segments", [] { tnCollisionPairImp p(nullptr, nullptr, nullptr);
                               // The three checks are chained with &&, so the first one that does
                               // not answer 0 fails the row and the later ones are not called.
                               return p.bbox_check() == 0 && p.bsphere_check() == 0 && p.psurf_check() == 0; }},
        {"null queue",
         [&] { tnCollisionPairImp p(chain->segments[0], chain->segments[1], nullptr); return p.update(0) >= 0; },
         Says::Nothing},
    });
}

// The queue's calls keep the answers they give for any argument; what they cannot use is reported.
TEST_F(CollisionRefusals, CollisionQueue)
{
    // Q is one queue shared by the rows. Calls on a pair of segments answer 0 when refused, while
    // those on a single segment or on figures answer 1. The casts choose between the overloads for
    // segments and figures, which a bare nullptr would leave ambiguous.
    refusal::run({
        {"setThreshold not finite", [] { return Q.setThreshold(std::nanf("")) == 0; }},
        {"add null segments", [] { return Q.add(static_cast<tnSegment*>(nullptr), nullptr) == 0; }},
        {"add same segment twice", [&] { return Q.add(chain->segments[0], chain->segments[0]) == 0; },
         Says::Nothing},
        {"add null segment", [] { return Q.add(static_cast<tnSegment*>(nullptr)) == 1; }},
        {"add null figure", [] { return Q.add(static_cast<tnFigure*>(nullptr)) == 1; }},
        {"add null figures", [] { return Q.add(static_cast<tnFigure*>(nullptr), nullptr) == 1; }},
        {"remove null segments", [] { return Q.remove(static_cast<tnSegment*>(nullptr), nullptr) == 0; }},
        {"remove null segment", [] { return Q.remove(static_cast<tnSegment*>(nullptr)) == 1; }},
        {"remove null figure", [] { return Q.remove(static_cast<tnFigure*>(nullptr)) == 1; }},
        {"remove null figures", [] { return Q.remove(static_cast<tnFigure*>(nullptr), nullptr) == 1; }},
        {"ignoreSelf null", [] { return Q.ignoreSelf(nullptr) == 1; }},
        {"ignoreCurrent null", [] { return Q.ignoreCurrent(nullptr) == 1; }},
        {"findpair null", [] { return Q.findpair(nullptr, nullptr) == nullptr; }, Says::Nothing},
        {"findSegments null", [] { std::list<tnSegment*> l; return Q.findSegments(nullptr, l) == 0; },
         Says::Nothing},
        {"accessSegments null function", [] { return Q.accessSegments(nullptr) == 1; }},
    });
}

TEST_F(CollisionRefusals, PolytopeDistance)
{
    // The two points lie 1 apart, so an answer of 0.0f cannot be mistaken for their distance.
    float P[1][3] = {{0, 0, 0}}, R[1][3] = {{1, 0, 0}};
    // The index and weight arrays have four elements because a simplex in space has at most four
    // corners.
    float zp[3], zq[3], zs[3], als[4], g = 0, c[3], sp = 0, sq = 0;
    int nvi = 0, ris[4], rjs[4], ncy = 0, status = 0;
    int nodes[3] = {0, 1, 2}, index = 0;
    char kind = 0;
    option opt{};
    // Owns the surface for as long as the lambdas use the plain pointer taken from it.
    PsurfPtr owned = unitCube();
    tnPsurf* cube = owned.get();
    // For finditem, node 80 lies beyond the cube's eight nodes. The count of 9 is larger than the
    // three-element node array, so it has to be turned down before the nodes are read, or the read
    // would run past the end of the array.
    refusal::run({
        {"Dist_Pol_Cvx no points",
         [&] { Dist_Pol_Cvx(0, 1, P, R, &opt, 0, zp, zq, zs, &nvi, ris, rjs, als, &ncy, &g, c, &sp, &sq, &status);
               // With no points there is no distance to compare, so the row looks at status, which
               // starts at 0 and must become 1.
               return status == 1; }, Says::Nothing},
        {"Dist_Pol_Cvx null sets",
         [&] { return Dist_Pol_Cvx(1, 1, nullptr, nullptr, &opt, 0, zp, zq, zs, &nvi, ris, rjs, als, &ncy, &g, c, &sp, &sq, &status) == 0.0f; }},
        {"Dist_Pol_Cvx null options",
         [&] { return Dist_Pol_Cvx(1, 1, P, R, nullptr, 0, zp, zq, zs, &nvi, ris, rjs, als, &ncy, &g, c, &sp, &sq, &status) == 0.0f; }},
        {"finditem null surface", [&] { return finditem(nullptr, 3, nodes, &index, &kind) == 0; }},
        // Nodes that name no item are no error: the side of a simplex matches nothing.
        {"finditem null nodes", [&] { return finditem(cube, 3, nullptr, &index, &kind) == 0; }, Says::Nothing},
        {"finditem node out of range",
         [&] { int bad[2] = {0, 80}; return finditem(cube, 2, bad, &index, &kind) == 0; }, Says::Nothing},
        {"finditem count out of range", [&] { return finditem(cube, 9, nodes, &index, &kind) == 0; },
         Says::Nothing},
    });
}

}  // namespace
