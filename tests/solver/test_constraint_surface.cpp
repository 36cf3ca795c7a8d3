// Node end effectors and node and face goals on a small surface, the unit cube of
// tests/data/psurf: the segment's axes at a node, and the point of a face that each objective aims
// at, taken into the goal frame and back.
#include <gtest/gtest.h>

#include <string>

#include "solver/ConstraintSurface.h"
#include "support/MathAssertions.h"
#include "support/PsurfText.h"
#include "support/SceneBuilders.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnPsurf.h"
#include "tnSegmentImp.h"

using constrsurface::facePoint;
using constrsurface::nodeFrame;

namespace {

// Takes a point from a frame's local coordinates to the world, so that the tests can state inputs
// and expected results on the plain unit cube while the code under test gets a turned and shifted
// one.
gVector at(const gVector& local, const gMatrix& frame)
{
    gVector out;
    vecmult(out, local, frame);
    return out;
}

}  // namespace

TEST(ConstraintSurface, NodeFrameIsTheFramesAxesAtTheNode)
{
    PsurfPtr cube = parsePsurfData("cube.pss");
    ASSERT_NE(nullptr, cube);
    // The frame both turns and shifts: leaving out either part would put the node in the wrong
    // place.
    gMatrix frame = transform(0, 0, PI / 2, 10, 0, 0), out;
    ASSERT_TRUE(nodeFrame(cube.get(), 6, frame, &out));
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(componentsNear(out.getAxis(i), frame.getAxis(i), 3, 0)) << i;
    // Node 6 is the cube's corner (0, 1, 1). Only the translation is computed from the node, hence
    // a small tolerance here and none for the axes above.
    EXPECT_TRUE(componentsNear(out.getTranslation(), at(gVector(0, 1, 1), frame), 3, 1e-5f));
    // The cube has eight nodes, 0 to 7, so 8 is the first index past the end.
    EXPECT_FALSE(nodeFrame(cube.get(), 8, frame, &out));
    EXPECT_FALSE(nodeFrame(cube.get(), -1, frame, &out));
    EXPECT_FALSE(nodeFrame(nullptr, 0, frame, &out));
}

TEST(ConstraintSurface, FacePointFollowsTheObjectives)
{
    startUp();
    using C = tnConstraint;
    const gMatrix frame = transform(0, 0, PI / 2, 10, 0, 0);
    struct Row {
        const char* what;
        int orientation, position;
        // The line direction, plane normal or aim direction, whichever the row's objectives use,
        // in the frame's local axes. Rows with an empty one use none.
        gVector parameter;
        gVector endLocal;
        // Worked case, the line past a side: from (0.2, 0.5, 2) along (1, 0, -1) the line meets z
        // = 1 at x = 1.2, outside the face, and the answer is held to the edge at (1, 0.5, 1). The
        // line through the face has its direction pointing away from the face and still hits it,
        // so a line runs both ways.
        gVector wantLocal;
    } rows[] = {
        {"above the face", C::align_frame, C::point_to_point, {}, {0.5f, 0.5f, 3}, {0.5f, 0.5f, 1}},
        {"beyond a corner", C::align_frame, C::point_to_point, {}, {2, 3, 2}, {1, 1, 1}},
        {"beyond a side", C::align_frame, C::point_to_point, {}, {0.3f, -2, 1}, {0.3f, 0, 1}},
        {"line through the face", C::align_frame, C::point_to_line, {0, 0, 1}, {0.3f, 0.6f, 6},
         {0.3f, 0.6f, 1}},
        {"line past a side", C::align_frame, C::point_to_line, {1, 0, -1}, {0.2f, 0.5f, 2},
         {1, 0.5f, 1}},
        {"plane across the face", C::align_frame, C::point_to_plane, {1, 0, 0}, {0.4f, 0.5f, 4},
         {0.4f, 0.5f, 1}},
        {"aim down", C::aim, C::none, {0, 0, -1}, {0.7f, 0.2f, 5}, {0.7f, 0.2f, 1}},
        {"view", C::view, C::none, {}, {0.1f, 0.9f, 3}, {0.1f, 0.9f, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PsurfPtr cube = parsePsurfData("cube.pss");
        ASSERT_NE(nullptr, cube);
        tnConstraint c(nullptr);
        c.setObjectiveTypes(row.orientation, row.position);
        gVector parameter = row.parameter;
        // Both setters get the same vector; the objective types set above decide which of them
        // matters.
        c.setLineVector(&parameter);
        c.setAimDirection(&parameter);
        gVector out;
        // Face 1 is the top, z = 1.
        ASSERT_TRUE(facePoint(cube.get(), 1, frame, at(row.endLocal, frame), c, out));
        EXPECT_TRUE(componentsNear(out, at(row.wantLocal, frame), 3, 1e-4f));
    }
}

TEST(ConstraintSurface, FacePointOnTheBottomAndRefusals)
{
    startUp();
    PsurfPtr cube = parsePsurfData("cube.pss");
    ASSERT_NE(nullptr, cube);
    tnConstraint c(nullptr);
    gMatrix frame = translation(0, 0, 10);
    gVector out;
    // Face 0 is the bottom, z = 0, seen from below.
    ASSERT_TRUE(facePoint(cube.get(), 0, frame, gVector(0.25f, 0.75f, 2), c, out));
    EXPECT_TRUE(componentsNear(out, gVector(0.25f, 0.75f, 10), 3, 1e-5f));
    // Six faces are numbered 0 to 5, so 6 is the first one refused.
    EXPECT_FALSE(facePoint(cube.get(), 6, frame, gVector(), c, out));
    EXPECT_FALSE(facePoint(cube.get(), -1, frame, gVector(), c, out));
    EXPECT_FALSE(facePoint(nullptr, 0, frame, gVector(), c, out));
}

// A node goal on a segment that holds its surface: the goal point is the node where the segment
// stands in the world.
TEST(ConstraintSurface, NodeGoalOnASurfacedSegmentIsTheNodeInTheWorld)
{
    startUp();
    ScriptFileFinding files;
    const std::string file = std::string(TARN_TEST_DATA) + "/parts/box.cube.pss";
    tnFigure* box = CreateFigure(file.c_str(), nullptr);
    ASSERT_NE(nullptr, box);
    auto* segment = static_cast<tnSegmentImp*>(box->findSegment("box"));
    ASSERT_NE(nullptr, segment);
    // Two rotations and a shift, so a goal point left in the segment's own coordinates could not
    // match.
    gMatrix placement = transform(0.3f, 0, 0.5f, 5, -2, 1);
    box->setLocation(&placement);

    tnConstraint* c = tnConstraint::create("reach");
    c->setGoalNode(segment, 6);
    gVector point;
    ASSERT_TRUE(c->getGoalPoint(point));
    // The node is read from the segment's surface rather than written out here, and it is in
    // segment coordinates. It goes to the world through the segment's own global transform, not
    // through placement, so the test does not assume that the segment sits at the figure's origin.
    const float* node = segment->getPsurf()->nodes[6];
    EXPECT_TRUE(componentsNear(point, at(gVector(node[0], node[1], node[2]), globalOf(segment)), 3,
                               1e-4f));
}
