// Texture coordinates projected onto faces from a site through a reference face.
#include <gtest/gtest.h>

#include <random>

#include "FigureParts.h"
#include "psurf.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "support/SurfacedSegments.h"
#include "tnNames.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnTexCoords.h"

namespace {

// Returns the coordinates of face f in the order of its corners. The -1 presets lie outside the
// picture's 0 to 1, so a corner whose u and v are left unwritten can't pass for a mapped one.
std::vector<std::array<float, 2>> texCoords(tnPsurf* s, int f)
{
    std::vector<std::array<float, 2>> out;
    for (int k = 0; k < s->getNumFaceVertices(f); k++) {
        float u = -1;
        float v = -1;
        s->getFaceTexCoords(f, k, u, v);
        out.push_back({u, v});
    }
    return out;
}

// The sizes are asserted first because the loop indexes actual by expected's positions. A failed
// ASSERT leaves only this helper; the calling test runs on.
void expectCoords(const std::vector<std::array<float, 2>>& expected,
                  const std::vector<std::array<float, 2>>& actual, float tolerance)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_NEAR(expected[i][0], actual[i][0], tolerance) << "vertex " << i;
        EXPECT_NEAR(expected[i][1], actual[i][1], tolerance) << "vertex " << i;
    }
}

// A figure whose one segment lies at the world's origin; the projector is the world's site, at the
// origin looking along +z.
class TexCoords : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        figure = new tnFigureImp("bob");
        figure->setBeingRead(0);
    }
    // Gives the segment a site "base" as soon as it has its surface, so the tests get one that is
    // ready to be projected onto.
    tnSegmentImp* screen(PsurfPtr surface)
    {
        tnSegmentImp* s = surfacedSegment(figure, "screen", std::move(surface));
        NewSite("base", s);
        return s;
    }
    tnSite* projector() const { return env->getRootSite(); }

    tnFigureImp* figure = nullptr;
};

TEST_F(TexCoords, TheUnitSquareMapsPointsAlongTheirRays)
{
    // Face 0 is the unit square at depth 1, so a point's coordinates are x/z and y/z. Vertex 5 at
    // (0.5, 1, 2) gives (0.25, 0.5), the same as vertex 4 at depth 1, since both lie on one ray
    // from the projector.
    tnSegmentImp* s = screen(buildPsurf(
        {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0.25f, 0.5f, 1}, {0.5f, 1, 2}},
        {{0, 1, 2, 3}, {4, 5, 0}, {0, 1, 2, 3, 4}}));
    s->genTexCoordsFace(projector(), 1, s, 0);
    expectCoords({{{0.25f, 0.5f}}, {{0.25f, 0.5f}}, {{0, 0}}}, texCoords(s->getPsurf(), 1), TOL);
    EXPECT_EQ(1, s->getModified());
    s->genTexCoordsFace(projector(), 2, s, 0);  // five vertices: all get coordinates
    expectCoords({{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}, {{0.25f, 0.5f}}},
                 texCoords(s->getPsurf(), 2), TOL);
    s->genTexCoordsFace(projector(), 1, s, 0);  // again: the coordinates are replaced
    expectCoords({{{0.25f, 0.5f}}, {{0.25f, 0.5f}}, {{0, 0}}}, texCoords(s->getPsurf(), 1), TOL);
}

// Whatever the quadrilateral, its own corners map to the corners of the picture.
TEST_F(TexCoords, AReferenceFaceMapsOntoTheCornersOfThePicture)
{
    std::mt19937 random(14);
    // Seen from the projector, the corners sit at ±0.5 and move by at most 0.2, so each stays in
    // its own quadrant and the outline stays convex.
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    std::uniform_real_distribution<float> depth(1.0f, 3.0f);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int round = 0; round < 50; round++) {
        std::vector<Point> nodes;
        for (const auto& c : corners) {
            float z = depth(random);
            // Multiplying x and y by z cancels the later division by depth. Depth can therefore
            // vary from corner to corner, usually bending the face out of a plane, without
            // changing its projected outline.
            nodes.push_back({(c[0] - 0.5f + jitter(random)) * z, (c[1] - 0.5f + jitter(random)) * z, z});
        }
        tnSegmentImp* s = screen(buildPsurf(nodes, {{0, 1, 2, 3}}));
        s->genTexCoordsFace(projector(), 0, s, 0);
        expectCoords({{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}}, texCoords(s->getPsurf(), 0), 1e-3f);
        // The next round adds a segment with the same name, so this one goes first.
        delete s;
    }
}

TEST_F(TexCoords, FacesThatAreNotThereAreReported)
{
    tnSegmentImp* s = screen(buildPsurf({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, {{0, 1, 2}}));
    MessageCapture capture;
    // The surface has face 0 only, so index 3 is out of range.
    s->genTexCoordsFace(projector(), 3, s, 0);
    s->genTexCoordsFace(projector(), 0, s, 0);  // a reference of three vertices
    EXPECT_EQ(2u, capture.errors().size());
    // Neither refused call may mark the segment as modified.
    EXPECT_EQ(0, s->getModified());
}

TEST(Projection, ProjectsThroughTheFrameAndPrintsMatrices)
{
    gMatrix frame;
    // With an identity frame the projection is a plain division by depth: 2/4 = 0.5 and 4/4 = 1.
    float p[3] = {2, 4, 4};
    float out[2];
    EXPECT_EQ(1, projectit(out, p, &frame));
    EXPECT_NEAR(0.5f, out[0], TOL);
    EXPECT_NEAR(1.0f, out[1], TOL);
    // In a square of side 2 the interpolation reduces to 0.5/2 = 0.25 and 1.5/2 = 0.75.
    float q[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    float pt[2] = {0.5f, 1.5f};
    float s = 0;
    float t = 0;
    EXPECT_EQ(1, bilinearinterp(&s, &t, pt, q));
    EXPECT_NEAR(0.25f, s, TOL);
    EXPECT_NEAR(0.75f, t, TOL);
    MessageCapture capture;
    char label[] = "frame";
    pmat(frame.m, label);
    // The label is a message of its own, followed by one message per row.
    std::vector<std::string> expected = {"frame\n", "1 0 0\n", "0 1 0\n", "0 0 1\n"};
    EXPECT_EQ(expected, capture.texts('I'));
}

}  // namespace
