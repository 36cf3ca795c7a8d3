// Snapping transforms to directions, the ground plane, sites and the faces, edges and nodes of a
// surface, and easing between two transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "psurf.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/RefusalRows.h"
#include "support/SceneBuilders.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnFigureFunctions.h"
#include "tnFinite.h"
#include "tnJointFunctions.h"
#include "tnMatrix.h"
#include "tnPsurf.h"
#include "tnRotation.h"
#include "tnSegmentImp.h"
#include "tnSnap.h"

namespace {

class SnapTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

TEST_F(SnapTest, ClosestAxisPrefersXThenYAndTurnsTheDirectionAlongIt)
{
    const struct {
        float in[3];
        int axis;
        float out[3];
    } cases[] = {
        {{0.6f, -0.8f, 0}, 1, {-0.6f, 0.8f, 0}}, {{0.6f, 0.6f, 0}, 0, {0.6f, 0.6f, 0}},
        {{0, 0.6f, 0.6f}, 1, {0, 0.6f, 0.6f}},   {{-1, 0, 0}, 0, {1, 0, 0}},
        {{0, 0.6f, -0.8f}, 2, {0, -0.6f, 0.8f}},
    };
    gMatrix identity;
    for (const auto& c : cases) {
        float v[3] = {c.in[0], c.in[1], c.in[2]};
        EXPECT_EQ(c.axis, tnSnap::closestAxis(&identity, v));
        EXPECT_TRUE(componentsNear(v, c.out, 3, 0));
    }
    // The rows of the matrix are the axes compared.
    gMatrix turned = transform(0, 0, PI / 2, 0, 0, 0);
    float v[3] = {0, 1, 0};
    EXPECT_EQ(0, tnSnap::closestAxis(&turned, v));
}

TEST_F(SnapTest, AlignTransformTurnsTheAxisOntoTheDirection)
{
    gMatrix identity;
    gMatrix out;
    float z[3] = {0, 0, 1};
    EXPECT_EQ(1, tnSnap::alignTransform(&out, &identity, z, 2));
    EXPECT_TRUE(matricesNear(identity, out, 1e-6f));

    // A quarter turn about z, the origin kept; out may be in.
    gMatrix m = translation(1, 2, 3);
    float y[3] = {0, 1, 0};
    EXPECT_EQ(1, tnSnap::alignTransform(&m, &m, y, 0));
    EXPECT_TRUE(matricesNear(transform(0, 0, PI / 2, 1, 2, 3), m, 1e-6f));
}

// Any rotation aligned to any unit direction on its closest axis: an orthonormal frame whose
// chosen row is the (possibly negated) direction, turned by at most 90 degrees, origin kept.
TEST_F(SnapTest, AlignTransformOnTheClosestAxisKeepsAFrame)
{
    std::mt19937 random(131);
    std::uniform_real_distribution<float> angle(-PI, PI);
    std::normal_distribution<float> normal;
    for (int round = 0; round < 200; round++) {
        gMatrix in = transform(angle(random), angle(random), angle(random), 1, -2, 3);
        float v[3] = {normal(random), normal(random), normal(random)};
        unitize(v);
        float original[3] = {v[0], v[1], v[2]};
        gMatrix out;
        ASSERT_EQ(1, tnSnap::alignTransform(&out, &in, v, -1));
        int axis = tnSnap::closestAxis(&in, original);
        EXPECT_TRUE(componentsNear(v, original, 3, 0)) << round;
        EXPECT_TRUE(componentsNear(out.m[axis], v, 3, 1e-5f)) << round;
        EXPECT_EQ(1, ishomo(out.m)) << round;
        EXPECT_TRUE(near3(out.m[3], 1, -2, 3, 0)) << round;
        // The turn from in to out is the one that brings the old axis onto v.
        gMatrix turn = product(out, inverse(in));
        gVector turnAxis;
        EXPECT_LE(turn.toAxisAngle(turnAxis), PI / 2 + 1e-3f) << round;
    }
}

TEST_F(SnapTest, GroundPlaneDropsTheOriginOntoYZero)
{
    gMatrix frame;
    gMatrix local = transform(0.3f, 0.2f, 0.1f, 5, 7, 2);
    const gMatrix before = local;
    EXPECT_EQ(1, tnSnap::toGroundPlane(&frame, &local));
    EXPECT_TRUE(near3(local.m[3], 5, 0, 2, 1e-6f));
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(componentsNear(local.m[i], before.m[i], 3, 0));

    // Under a frame only the composite lands on the plane; the frame stays.
    gMatrix turned = transform(0.5f, 0, 0.4f, 1, 2, 3);
    const gMatrix kept = turned;
    local = translation(4, 5, 6);
    tnSnap::toGroundPlane(&turned, &local);
    EXPECT_TRUE(matricesNear(kept, turned, 0));
    gMatrix g = product(local, turned);
    EXPECT_NEAR(0, g.m[3][1], 1e-5f);
}

TEST_F(SnapTest, SquareOrientationSquaresUpToTheWorldAxes)
{
    gMatrix frame;
    gMatrix local = transform(0, 10 * PI / 180, 0, 4, 5, 6);
    EXPECT_EQ(1, tnSnap::squareOrientation(&frame, &local));
    EXPECT_TRUE(matricesNear(translation(4, 5, 6), local, 1e-6f));
}

TEST_F(SnapTest, SnapToASite)
{
    tnFigureImp* figure = NewFigure("f");
    tnSegmentImp* segment = NewSegment("s", figure);
    tnSiteImp* target = site("target", segment, transform(0.2f, -0.4f, 0.7f, 3, 1, -2));
    const gMatrix s = globalOf(target);
    gMatrix frame = transform(0.1f, 0.2f, 0.3f, 7, 8, 9);

    gMatrix local = transform(-0.3f, 0.1f, 0.2f, 1, 1, 1);
    EXPECT_EQ(1, tnSnap::toSite('f', &frame, &local, target));
    EXPECT_TRUE(matricesNear(s, product(local, frame), 1e-5f));

    local = transform(-0.3f, 0.1f, 0.2f, 1, 1, 1);
    const gMatrix axes = product(local, frame);
    EXPECT_EQ(1, tnSnap::toSite('p', &frame, &local, target));
    gMatrix g = product(local, frame);
    EXPECT_TRUE(componentsNear(g.m[3], s.m[3], 3, 1e-5f));
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(componentsNear(g.m[i], axes.m[i], 3, 1e-5f));

    EXPECT_EQ(1, tnSnap::toSite('o', &frame, &local, target));
    g = product(local, frame);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(componentsNear(g.m[i], s.m[i], 3, 1e-4f)) << "axis " << i;
    EXPECT_TRUE(componentsNear(g.m[3], s.m[3], 3, 1e-4f));
}

TEST_F(SnapTest, InterpMatrixEasesInAndOut)
{
    gMatrix from = translation(0, 0, 0);
    gMatrix to = transform(0, 0, PI / 2, 10, 0, 0);
    gMatrix out;
    const struct {
        int step;
        float f;
    } cases[] = {{5, 0.5f}, {-3, 0}, {20, 1}, {1, 0.028f}, {0, 0}, {10, 1}};
    for (const auto& c : cases) {
        EXPECT_NEAR(c.f, tnSnap::interpMatrix(&out, &from, &to, c.step, 11), 1e-6f) << c.step;
        EXPECT_TRUE(matricesNear(transform(0, 0, c.f * PI / 2, 10 * c.f, 0, 0), out, 1e-5f))
            << c.step;
    }
    // One step or fewer goes straight to the end.
    for (int steps : {1, 0, -4}) {
        out = from;
        EXPECT_FLOAT_EQ(1, tnSnap::interpMatrix(&out, &from, &to, 0, steps));
        EXPECT_TRUE(matricesNear(to, out, 0));
    }
}

// The unit box of tests/data, its figure turned a quarter turn about x and moved to x = 10: a
// surface point (x, y, z) lies at (x + 10, -z, y) in the world.
class BoxSnapTest : public SnapTest {
protected:
    void SetUp() override
    {
        SnapTest::SetUp();
        files = std::make_unique<ScriptFileFinding>();  // the surface file is found as after a boot
        const std::string box = std::string(TARN_TEST_DATA) + "/parts/box.cube.pss";
        figure = CreateFigure(box.c_str(), nullptr);
        ASSERT_NE(nullptr, figure);
        segment = static_cast<tnSegmentImp*>(figure->findSegment("box"));
        ASSERT_NE(nullptr, segment);
        gMatrix place = transform(PI / 2, 0, 0, 10, 0, 0);
        SetFigureLocation(figure, &place);
        ASSERT_TRUE(matricesNear(place, globalOf(segment), 1e-6f));
    }

    // The edge joining two nodes (from 0), or -1.
    int edgeBetween(int a, int b)
    {
        tnPsurf* s = segment->getPsurf();
        getpsurffields(s, tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL);
        for (int e = 0; e < s->nedges; e++)
            if ((s->edgeheads[e] == a && s->edgetails[e] == b) ||
                (s->edgeheads[e] == b && s->edgetails[e] == a))
                return e;
        return -1;
    }

    tnFigure* figure = nullptr;
    tnSegmentImp* segment = nullptr;
    std::unique_ptr<ScriptFileFinding> files;
    gMatrix frame;  // identity: local is the world transform
};

TEST_F(BoxSnapTest, PositionsOnAFace)
{
    // Face 0 is the surface's z = 0 side: the world plane y = 0 over x 10..11, z 0..1.
    const struct {
        char mode;
        float x, y, z;
    } cases[] = {{'c', 10.5f, 0, 0.5f}, {'n', 3, 0, 5}, {'p', 10, 0, 1}};
    for (const auto& c : cases) {
        gMatrix local = transform(0.2f, 0.3f, 0, 3, 4, 5);
        const gMatrix before = local;
        EXPECT_EQ(1, tnSnap::toFace(c.mode, &frame, &local, segment, 0)) << c.mode;
        EXPECT_TRUE(near3(local.m[3], c.x, c.y, c.z, 1e-5f)) << c.mode;
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(componentsNear(local.m[i], before.m[i], 3, 1e-6f)) << c.mode;
    }
}

TEST_F(BoxSnapTest, OrientationsOnAFace)
{
    // Face 0's normal, (0, 0, -1) on the surface, is world +y: a transform turned 30 degrees
    // about z has y closest and is squared up to the world.
    gMatrix local = transform(0, 0, PI / 6, 3, 4, 5);
    EXPECT_EQ(1, tnSnap::toFace('o', &frame, &local, segment, 0));
    EXPECT_TRUE(matricesNear(translation(3, 4, 5), local, 1e-5f));

    // Face 2 is the surface's y = 0 side; its normal (0, -1, 0) is world -z. 'v' lays y along it.
    local = translation(3, 4, 5);
    EXPECT_EQ(1, tnSnap::toFace('v', &frame, &local, segment, 2));
    EXPECT_TRUE(near3(local.m[0], 1, 0, 0, 1e-5f));
    EXPECT_TRUE(near3(local.m[1], 0, 0, -1, 1e-5f));
    EXPECT_TRUE(near3(local.m[2], 0, 1, 0, 1e-5f));
    EXPECT_TRUE(near3(local.m[3], 3, 4, 5, 0));
}

TEST_F(BoxSnapTest, EdgesAndNodes)
{
    // Nodes 0 (0, 0, 0) and 1 (1, 0, 0) bound an edge along world x from (10, 0, 0) to (11, 0, 0).
    int edge = edgeBetween(0, 1);
    ASSERT_GE(edge, 0);
    const struct {
        char mode;
        float x, y, z;
    } cases[] = {{'l', 3, 0, 0}, {'p', 10, 0, 0}};
    for (const auto& c : cases) {
        gMatrix local = translation(3, 4, 5);
        EXPECT_EQ(1, tnSnap::toEdge(c.mode, &frame, &local, segment, edge)) << c.mode;
        EXPECT_TRUE(near3(local.m[3], c.x, c.y, c.z, 1e-5f)) << c.mode;
    }
    gMatrix local = translation(3, 4, 5);
    EXPECT_EQ(1, tnSnap::toEdge('v', &frame, &local, segment, edge));
    EXPECT_NEAR(1, std::fabs(local.m[1][0]), 1e-5f);
    EXPECT_EQ(1, ishomo(local.m));
    local = transform(0, 0.2f, 0, 3, 4, 5);
    EXPECT_EQ(1, tnSnap::toEdge('o', &frame, &local, segment, edge));
    EXPECT_TRUE(matricesNear(translation(3, 4, 5), local, 1e-5f));

    // Node 7 is (1, 1, 1); the mode letter does not matter.
    for (char mode : {'p', 'z'}) {
        local = translation(3, 4, 5);
        EXPECT_EQ(1, tnSnap::toNode(mode, &frame, &local, segment, 7));
        EXPECT_TRUE(near3(local.m[3], 11, -1, 1, 1e-5f));
    }
}

TEST_F(BoxSnapTest, FramedSnapMovesOnlyLocal)
{
    gMatrix turned = transform(0.3f, -0.2f, 0.5f, 1, 2, 3);
    const gMatrix kept = turned;
    gMatrix local = transform(0.1f, 0.1f, 0.1f, 4, 4, 4);
    EXPECT_EQ(1, tnSnap::toNode('n', &turned, &local, segment, 7));
    EXPECT_TRUE(matricesNear(kept, turned, 0));
    EXPECT_TRUE(near3(product(local, turned).m[3], 11, -1, 1, 1e-4f));
}

TEST_F(BoxSnapTest, WhatCannotBeSnappedLeavesLocalAlone)
{
    MessageCapture messages;
    tnSegmentImp* bare = NewSegment("bare", static_cast<tnFigureImp*>(figure));
    const gMatrix start = transform(0.1f, 0.2f, 0.3f, 3, 4, 5);
    gMatrix local = start;
    EXPECT_EQ(0, tnSnap::toNode('p', &frame, &local, bare, 0));
    EXPECT_EQ(0, tnSnap::toFace('c', &frame, &local, bare, 0));
    EXPECT_EQ(0, tnSnap::toEdge('p', &frame, &local, bare, 0));
    EXPECT_EQ(0, tnSnap::toFace('c', &frame, &local, nullptr, 0));
    EXPECT_TRUE(matricesNear(start, local, 0));
    EXPECT_TRUE(messages.errors().empty());

    EXPECT_EQ(0, tnSnap::toFace('c', &frame, &local, segment, 6));
    EXPECT_EQ(0, tnSnap::toNode('c', &frame, &local, segment, -1));
    EXPECT_EQ(2u, messages.errors().size());
    EXPECT_TRUE(matricesNear(start, local, 0));

    // An unknown letter still asks the surface for its fields, and succeeds doing nothing.
    EXPECT_EQ(1, tnSnap::toFace('x', &frame, &local, segment, 0));
    EXPECT_EQ(1, tnSnap::toEdge('x', &frame, &local, segment, 0));
    EXPECT_EQ(1, tnSnap::toSite('x', &frame, &local, NewSite("s", segment)));
    EXPECT_TRUE(matricesNear(start, local, 0));
}

TEST_F(BoxSnapTest, FigureRestsOnTheGroundPlane)
{
    // The turned box spans world y -1 .. 0; its lowest point rests on y = 0 when the figure moves
    // with the result.
    gMatrix local = translation(3, 4, 5);
    EXPECT_EQ(1, tnSnap::toGroundPlaneFig(figure, &frame, &local));
    EXPECT_TRUE(near3(local.m[3], 3, 5, 5, 1e-5f));
    EXPECT_EQ(0, tnSnap::toGroundPlaneFig(nullptr, &frame, &local));

    // A figure with no box at all falls back to the plain ground plane.
    tnFigureImp* empty = NewFigure("empty");
    NewSegment("nothing", empty);
    local = translation(3, 4, 5);
    EXPECT_EQ(1, tnSnap::toGroundPlaneFig(empty, &frame, &local));
    EXPECT_TRUE(near3(local.m[3], 3, 0, 5, 0));
}

}  // namespace

namespace {

// Points and directions that are not finite, null frames and items out of range: refused, local
// left alone.
TEST_F(BoxSnapTest, Refusals)
{
    using refusal::Says;
    const float nan = std::nanf("");
    const gMatrix start = transform(0.1f, 0.2f, 0.3f, 3, 4, 5);
    gMatrix local = start, out;
    float nanPoint[3] = {1, nan, 2}, infDirection[3] = {0, 0, INFINITY}, z[3] = {0, 0, 1};
    auto kept = [&] { return matricesNear(start, local, 0); };
    gMatrix infFrame = frame, nanLocal = start;
    infFrame.m[1][1] = INFINITY;
    nanLocal.m[3][1] = nan;
    refusal::run({
        {"toTangency NaN point",
         [&] { return tnSnap::toTangency(&frame, &local, nanPoint) == 0 && kept(); }},
        {"toOrientation inf direction",
         [&] { return tnSnap::toOrientation(&frame, &local, infDirection, 2) == 0 && kept(); }},
        {"alignTransform NaN direction",
         [&] { return tnSnap::alignTransform(&out, &local, nanPoint, 1) == 0 && kept(); }},
        {"toTangency null point", [&] { return tnSnap::toTangency(&frame, &local, nullptr) == 0; },
         Says::Nothing},
        {"toOrientation null local",
         [&] { return tnSnap::toOrientation(&frame, nullptr, z, 2) == 0; }, Says::Nothing},
        {"toSite null site", [&] { return tnSnap::toSite('p', &frame, &local, nullptr) == 0; },
         Says::Nothing},
        {"toEdge past the end",
         [&] { return tnSnap::toEdge('p', &frame, &local, segment, 1000) == 0 && kept(); }},
        {"toNode -1", [&] { return tnSnap::toNode('p', &frame, &local, segment, -1) == 0; }},
        {"toGroundPlaneFig null figure",
         [&] { return tnSnap::toGroundPlaneFig(nullptr, &frame, &local) == 0 && kept(); },
         Says::Nothing},
        {"interpMatrix null",
         [&] { return tnSnap::interpMatrix(nullptr, &local, &local, 1, 2) == 0; }, Says::Nothing},
        {"closestAxis null", [&] { return tnSnap::closestAxis(&local, nullptr) == 0; },
         Says::Nothing},
        {"closestAxis NaN direction",
         [&] { return tnSnap::closestAxis(&local, nanPoint) == -1 && std::isnan(nanPoint[1]); }},
        {"closestAxis inf matrix",
         [&] { return tnSnap::closestAxis(&infFrame, z) == -1 && z[2] == 1; }},
        {"toTangency inf frame",
         [&] { return tnSnap::toTangency(&infFrame, &local, z) == 0 && kept(); }},
        {"toGroundPlane NaN local",
         [&] {
             return tnSnap::toGroundPlane(&frame, &nanLocal) == 0 && std::isnan(nanLocal.m[3][1]);
         }},
        {"toSite NaN local",
         [&] {
             gMatrix bad = nanLocal;
             return tnSnap::toSite('f', &frame, &bad, figure->getRoot()) == 0 &&
                    std::isnan(bad.m[3][1]);
         }},
        {"toSite inf frame",
         [&] { return tnSnap::toSite('f', &infFrame, &local, figure->getRoot()) == 0 && kept(); }},
        {"toFace inf frame",
         [&] { return tnSnap::toFace('c', &infFrame, &local, segment, 0) == 0 && kept(); }},
        {"alignTransform NaN transform",
         [&] { return tnSnap::alignTransform(&out, &nanLocal, z, 2) == 0 && allFinite(out); }},
        {"interpMatrix NaN from",
         [&] {
             return tnSnap::interpMatrix(&out, &nanLocal, &local, 1, 3) == 0 && allFinite(out);
         }},
        {"interpMatrix inf to",
         [&] {
             return tnSnap::interpMatrix(&out, &local, &infFrame, 2, 3) == 0 && allFinite(out);
         }},
    });
}

}  // namespace
