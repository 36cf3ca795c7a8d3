// Mass properties of closed polygon surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "tnPsurfInertia.h"

namespace {

// The default slack for centres and inertia. It leaves room for expected figures typed to four
// decimals: 5.0667 stands for 5.066667, which is off by about 3.3e-5.
constexpr double TOL = 1e-4;

// Every output starts at -99, which no test expects as a computed answer, so an output that was
// left alone can be told from one that was set to zero.
struct Result {
    double volume = -99, mass = -99, centre[3] = {-99, -99, -99};
    double inertia[3][3] = {{-99, -99, -99}, {-99, -99, -99}, {-99, -99, -99}};
};

int compute(tnPsurf* s, float density, Result& r)
{
    return PsurfInertia(s, density, &r.volume, &r.mass, r.centre, r.inertia);
}

void expectCentre(const Result& r, double x, double y, double z)
{
    EXPECT_NEAR(x, r.centre[0], TOL);
    EXPECT_NEAR(y, r.centre[1], TOL);
    EXPECT_NEAR(z, r.centre[2], TOL);
}

// A tolerance of 0 turns the comparison into a demand for equal values; OneFaceGivesZeros uses it
// that way.
void expectInertia(const Result& r, const double want[3][3], double tolerance = TOL)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(want[i][j], r.inertia[i][j], tolerance) << "entry " << i << "," << j;
}

PsurfPtr movedCube(float dx, float dy, float dz)
{
    std::vector<Point> nodes = cubeNodes();
    for (Point& p : nodes) {
        p[0] += dx;
        p[1] += dy;
        p[2] += dz;
    }
    return buildPsurf(nodes, cubeFaces());
}

// The union of [0,2]x[0,1]x[0,1] and [0,1]x[1,2]x[0,1]; the first node of the first face is the
// apex. The L faces are fanned from the reflex corner, so their triangles all turn one way.
PsurfPtr lPrism(int apexCorner)
{
    // Bottom ring counter-clockwise seen from +z, starting at the reflex corner (1,1).
    const float ring[6][2] = {{1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}};
    // Nodes 0 to 5 are the ring at z = 0 and nodes 6 to 11 the same ring at z = 1, so node i + 6
    // stands directly above node i. The face lists below depend on this numbering.
    std::vector<Point> nodes;
    for (int z = 0; z < 2; z++)
        for (auto& p : ring)
            nodes.push_back({p[0], p[1], float(z)});
    FaceList faces;
    faces.push_back({5, 4, 3, 2, 1, 0});    // bottom, seen from -z
    faces.push_back({6, 7, 8, 9, 10, 11});  // top
    for (int i = 0; i < 6; i++) {
        int j = (i + 1) % 6;
        faces.push_back({i, j, j + 6, i + 6});
    }
    // The side face that starts at the wanted corner goes first.
    for (size_t f = 2; f < faces.size(); f++)
        if (faces[f][0] == apexCorner)
            std::swap(faces[0], faces[f]);
    return buildPsurf(nodes, faces);
}

}  // namespace

TEST(PsurfInertia, UnitCube)
{
    PsurfPtr cube = unitCube();
    Result r;
    ASSERT_EQ(1, compute(cube.get(), 1.0f, r));
    EXPECT_NEAR(1, r.volume, 1e-9);
    EXPECT_NEAR(1, r.mass, 1e-9);
    expectCentre(r, 0.5, 0.5, 0.5);
    // These are moments about the origin, not the centre of the cube. A diagonal entry integrates
    // two squared coordinates, 1/3 + 1/3; the other entries are plain products, 1/2 * 1/2, stored
    // without a minus sign.
    const double want[3][3] = {{2.0 / 3, 0.25, 0.25}, {0.25, 2.0 / 3, 0.25}, {0.25, 0.25, 2.0 / 3}};
    expectInertia(r, want, 1e-9);
    // Density scales mass and inertia, not volume or centre.
    ASSERT_EQ(1, compute(cube.get(), 3.0f, r));
    EXPECT_NEAR(1, r.volume, 1e-9);
    EXPECT_NEAR(3, r.mass, 1e-9);
    expectCentre(r, 0.5, 0.5, 0.5);
    EXPECT_NEAR(2.0, r.inertia[0][0], 1e-9);
    EXPECT_NEAR(0.75, r.inertia[1][2], 1e-9);
}

TEST(PsurfInertia, MovedCubeIsTakenAboutTheOrigin)
{
    PsurfPtr cube = movedCube(2, 3, 1);
    Result r;
    ASSERT_EQ(1, compute(cube.get(), 1.0f, r));
    expectCentre(r, 2.5, 3.5, 1.5);
    // The parallel axis rule: 1/6 is the cube's moment about its own centre, and the squared
    // distances of that centre from the x axis add 12.25 + 2.25, giving about 14.6667. The product
    // entry is 2.5 * 3.5 = 8.75.
    EXPECT_NEAR(1.0 / 6 + 3.5 * 3.5 + 1.5 * 1.5, r.inertia[0][0], TOL);
    EXPECT_NEAR(8.75, r.inertia[0][1], TOL);
    EXPECT_NEAR(r.inertia[0][1], r.inertia[1][0], 1e-12);
}

TEST(PsurfInertia, ReversedFacesGiveNegativeVolumeAndTheSameCentre)
{
    PsurfPtr inside = buildPsurf(cubeNodes(), reversed(cubeFaces()));
    Result r;
    // Reversing the faces flips the sign of the volume and of the first moments together, so their
    // quotient stays put: -0.5 / -1 = 0.5.
    ASSERT_EQ(1, compute(inside.get(), 1.0f, r));
    EXPECT_NEAR(-1, r.volume, 1e-9);
    EXPECT_NEAR(-1, r.mass, 1e-9);
    expectCentre(r, 0.5, 0.5, 0.5);
}

TEST(PsurfInertia, OneFaceGivesZeros)
{
    PsurfPtr square = unitSquare();
    Result r;
    // A single face counts as a success with zero mass and a centre at the origin, unlike the flat
    // surface of two faces further down, which is answered with 0.
    ASSERT_EQ(1, compute(square.get(), 1.0f, r));
    EXPECT_EQ(0, r.volume);
    EXPECT_EQ(0, r.mass);
    expectCentre(r, 0, 0, 0);
    const double zero[3][3] = {};
    expectInertia(r, zero, 0);
}

// An L-shaped prism: volume and centre are exact for any apex; the inertia is exact only from an
// apex inside every face's plane.
TEST(PsurfInertia, NonConvexSurfaceDependsOnTheApexOnlyInItsInertia)
{
    struct Case {
        int corner;  // ring index of the apex
        double diagonal[3];
    };
    // Corner 3 is the origin and gives the exact moments: y squared integrates to 3 and z squared
    // to 1, hence 4 about x. Corner 4 is (2,0,0), on the outer side of the face in the plane x =
    // 1. The pyramid on that face has a moment of 8/15 about x, which is counted with a plus
    // instead of a minus: 4 + 2 * 8/15 = 5.0667.
    const Case cases[] = {{3, {4, 4, 6}}, {4, {5.0667, 4.5333, 7.3333}}};
    for (const Case& c : cases) {
        PsurfPtr prism = lPrism(c.corner);
        Result r;
        ASSERT_EQ(1, compute(prism.get(), 1.0f, r));
        EXPECT_NEAR(3, r.volume, 1e-6) << "apex " << c.corner;
        expectCentre(r, 0.833333, 0.833333, 0.5);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(c.diagonal[i], r.inertia[i][i], TOL) << "apex " << c.corner << " axis " << i;
        if (c.corner == 3) {
            EXPECT_NEAR(1.75, r.inertia[0][1], TOL);
            EXPECT_NEAR(1.25, r.inertia[0][2], TOL);
            EXPECT_NEAR(1.25, r.inertia[1][2], TOL);
        }
    }
}

TEST(PsurfInertia, PyramidsTooFlatToCountChangeNothing)
{
    std::vector<Point> nodes = cubeNodes();
    nodes.push_back({1, 1, 1.00001f});
    nodes.push_back({1.00001f, 1, 1.00001f});
    FaceList faces = cubeFaces();
    faces.push_back({7, 8, 9});
    PsurfPtr withSliver = buildPsurf(nodes, faces);
    PsurfPtr cube = unitCube();
    Result a, b;
    ASSERT_EQ(1, compute(cube.get(), 1.0f, a));
    ASSERT_EQ(1, compute(withSliver.get(), 1.0f, b));
    // The comparisons are exact, because the extra face must leave the results equal to the plain
    // cube's and not merely close to them.
    EXPECT_EQ(a.volume, b.volume);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(a.inertia[i][j], b.inertia[i][j]);
}

// Surfaces without node coordinates, or enclosing nothing, leave the outputs as they were.
TEST(PsurfInertia, SurfacesWithoutFieldsOrVolumeAnswerZeroAndWriteNothing)
{
    PsurfPtr empty(new tnPsurf());
    // Two triangles in the plane z = 0: an apex taken from either lies in the plane of both, so
    // every pyramid has zero height and the volume is zero.
    PsurfPtr open = buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    // The cast gives all three list elements the same type; a bare nullptr would keep the list's
    // type from being deduced.
    for (tnPsurf* s : {empty.get(), open.get(), static_cast<tnPsurf*>(nullptr)}) {
        Result r;
        EXPECT_EQ(0, compute(s, 1.0f, r));
        EXPECT_EQ(-99, r.volume);
        EXPECT_EQ(-99, r.mass);
        EXPECT_EQ(-99, r.centre[0]);
        EXPECT_EQ(-99, r.inertia[2][2]);
    }
}

TEST(GlobalsPsurfInertia, UsesTheWorldNodesAndNeedsThem)
{
    PsurfPtr cube = unitCube();
    Result r;
    MessageCapture messages;
    EXPECT_EQ(0, GlobalsPsurfInertia(cube.get(), 1.0f, &r.volume, &r.mass, r.centre, r.inertia));
    EXPECT_EQ(std::vector<std::string>{
                  "ERROR: there is no information for global coordinates of psurf nodes\n"},
              messages.errors());
    EXPECT_EQ(-99, r.volume);
    cube->gnodes = psurfalloc<float[3]>(cube->nnodes);
    // Only x is shifted, by 10, and the cube's own nodes stay as they are, so a centre at 10.5 can
    // come only from gnodes.
    for (int i = 0; i < cube->nnodes; i++)
        for (int k = 0; k < 3; k++)
            cube->gnodes[i][k] = cube->nodes[i][k] + (k == 0 ? 10.0f : 0.0f);
    ASSERT_EQ(1, GlobalsPsurfInertia(cube.get(), 1.0f, &r.volume, &r.mass, r.centre, r.inertia));
    expectCentre(r, 10.5, 0.5, 0.5);
    EXPECT_NEAR(10.5 * 0.5, r.inertia[0][1], TOL);
}

namespace {

// A regular tetrahedron's inertia about any axis through its centroid: m L^2 / 20.
double loadMoment(double mass, double density)
{
    // A regular tetrahedron of edge L has volume L^3 / (6 sqrt 2); setting that equal to mass /
    // density gives the edge. Mass 5 at density 1 gives L of about 3.49 and a moment of about
    // 3.04.
    double edge = std::cbrt(6 * std::sqrt(2.0) * mass / density);
    return mass * edge * edge / 20;
}

int loaded(tnPsurf* s, float density, Result& r, double loadMass, double x, double y, double z)
{
    double position[3] = {x, y, z};
    return LoadedPsurfInertia(s, density, &r.mass, r.centre, r.inertia, loadMass, position);
}

}  // namespace

TEST(LoadedPsurfInertia, OneFaceSurfaceGivesTheLoadAlone)
{
    PsurfPtr square = unitSquare();
    Result r;
    ASSERT_EQ(1, loaded(square.get(), 1.0f, r, 5, 1, 2, 3));
    EXPECT_NEAR(5, r.mass, 1e-5);
    expectCentre(r, 1, 2, 3);
    double own = loadMoment(5, 1);
    // The square adds no mass, so what remains is the load's own moment moved from (1,2,3) to the
    // origin: 5 * (4 + 9) = 65 is added about x.
    EXPECT_NEAR(own + 5 * (4 + 9), r.inertia[0][0], 1e-3);
    EXPECT_NEAR(own + 5 * (1 + 9), r.inertia[1][1], 1e-3);
    EXPECT_NEAR(5 * 1 * 2, r.inertia[0][1], 1e-3);
    EXPECT_NEAR(5 * 2 * 3, r.inertia[1][2], 1e-3);
}

TEST(LoadedPsurfInertia, CubeAndLoadMakeOneBody)
{
    PsurfPtr cube = unitCube();
    Result r;
    ASSERT_EQ(1, loaded(cube.get(), 2.0f, r, 6, 4.5, 0.5, 0.5));
    EXPECT_NEAR(8, r.mass, 1e-5);
    expectCentre(r, (2 * 0.5 + 6 * 4.5) / 8, 0.5, 0.5);
    // The load takes its size from the cube's density: 6 / 2 is a volume of 3. The sum is 1.3333
    // for the cube, about 2.596 for the load itself and 3 for its offset, roughly 6.929.
    double want = 2 * (2.0 / 3) - 0 + loadMoment(6, 2) + 6 * (0.25 + 0.25);
    EXPECT_NEAR(want, r.inertia[0][0], 1e-3);
    EXPECT_NEAR(2 * 0.25 + 6 * 4.5 * 0.5, r.inertia[0][1], 1e-3);
}

TEST(LoadedPsurfInertia, LoadTooSmallToCountIsIgnoredEntirely)
{
    PsurfPtr cube = unitCube();
    Result r;
    ASSERT_EQ(1, loaded(cube.get(), 1.0f, r, 1e-10, 9, 9, 9));
    // The 1e-12 tolerance matters: adding the load's 1e-10 to the mass would already fail here,
    // while its pull on the centre would be too small for expectCentre to notice.
    EXPECT_NEAR(1, r.mass, 1e-12);
    expectCentre(r, 0.5, 0.5, 0.5);
}

TEST(LoadedPsurfInertia, RefusesADensityThatIsNotPositive)
{
    PsurfPtr cube = unitCube();
    Result r;
    MessageCapture messages;
    EXPECT_EQ(0, loaded(cube.get(), 0.0f, r, 5, 0, 0, 0));
    EXPECT_EQ(0, loaded(cube.get(), -1.0f, r, 5, 0, 0, 0));
    // One error for each of the two refused calls, zero and negative density alike.
    EXPECT_EQ(2u, messages.errors().size());
    EXPECT_EQ(-99, r.mass);
}
