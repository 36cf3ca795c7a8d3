// Cross sections placed by landmarks, and body sections cut from skin meshes by their planes:
// orientation, face tests and marks, clipping, what a build cannot cut, and writing out.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "skin/ParseMeshAccess.h"
#include "skin/SkinAccess.h"
#include "support/MeshBuilders.h"
#include "support/MessageCapture.h"
#include "support/ScratchDir.h"
#include "support/TestHuman.h"
#include "tnBodySection.h"
#include "tnCrossSection.h"
#include "tnHandle.h"
#include "tnLandmark.h"
#include "tnMaterial.h"
#include "tnMeshInternals.h"
#include "tnPosture.h"

namespace {

// A landmark standing at a fixed place.
class FixedLandmark : public tnLandmark {
public:
    explicit FixedLandmark(gVector p) : m_p(p) {}
    // The T-pose matrix is the same as the global one, so a plane built from this landmark lands
    // in one place whichever of the two the build reads.
    void getTPoseMatrix(gMatrix& m) override { getGlobal(m); }
    void getGlobal(gMatrix& m) override { m = gMatrix().setTranslation(m_p); }
    void setVisibility(int) override {}
    int getVisibility() override { return 0; }
    sgLandmark* getSG() override { return nullptr; }

private:
    gVector m_p;
};

// The constructors and lookups under test take char*, so literals need their const cast away. The
// result still points at a literal and must not be written through.
char* text(const char* s) { return const_cast<char*>(s); }

// A built point-and-normal plane with the landmark and normal line it reads.
struct PointPlane {
    // The plane is built inside the constructor, so a test that wants the messages of that build
    // has to open its MessageCapture before it makes a PointPlane.
    PointPlane(gVector point, gVector normal, const char* name = "plane")
        : landmark(point), line(text("n"), normal), cs(text(name), &landmark, &line)
    {
        cs.build();
    }
    // The declaration order matters: cs is given the addresses of landmark and line, and members
    // are constructed top to bottom. Since cs points into its own object, a copied PointPlane
    // would have a plane reading the landmark of the other one.
    FixedLandmark landmark;
    tnNormalLine line;
    tnXSection_point_normal cs;
};

// Compares by component with an absolute margin of 1e-5, so it suits coordinates of ordinary size.
// The label and the component number appear in a failure, which matters in the table-driven tests.
void expectVector(const gVector& expected, const gVector& actual, const char* what)
{
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << what << " component " << i;
}

gVector cornerOf(tnMeshGeometry* mesh, int face, int k)
{
    gVector p;
    mesh->getNodeCoords(mesh->getFaceNode(face, k), p);
    return p;
}

// Twice the vector area of a face: its normal scaled by twice its area, in winding order.
gVector faceCross(tnMeshGeometry* mesh, int face)
{
    // Both edges start at corner 0 and cross works in place on the first. Corners (0,0,0),
    // (1,0,0), (0,1,0) give a vector of length 1 for an area of 0.5. Swapping two corners flips
    // the sign, which is what the winding checks rely on.
    gVector a = cornerOf(mesh, face, 0);
    gVector e1 = cornerOf(mesh, face, 1) - a;
    e1.cross(cornerOf(mesh, face, 2) - a);
    return e1;
}

// One build over a mesh array with zeroed marks, run the way the skin runs it.
struct Cut {
    // The meshes are borrowed: the test's MeshPtr variables must outlive the Cut. Their order here
    // is the order of the mark rows, which need not be the order of the section's source list.
    std::vector<tnMeshGeometry*> meshes;
    std::vector<std::vector<short>> marks;
    std::list<tnMeshGeometry*> made;
    // Holds what the last run printed to stdout: the progress line and the warnings about single
    // faces. Errors worded "error in tnBodySection" are read through MessageCapture in these tests
    // instead.
    std::string out;

    explicit Cut(std::vector<tnMeshGeometry*> all) : meshes(std::move(all))
    {
        // Each mesh gets a row with one mark per face, starting at 0. The row length must match
        // the mesh's face count because the build is handed bare pointers without sizes.
        for (tnMeshGeometry* m : meshes)
            marks.emplace_back(static_cast<size_t>(m->getNumFaces()), 0);
    }
    void run(tnBodySection& section, int split, float tolerance)
    {
        // The rows point straight into marks, so the build writes its results where the test reads
        // them. Marks are not cleared between runs: a second run on the same Cut starts from the
        // marks the first one left.
        std::vector<short*> rows;
        for (auto& row : marks)
            rows.push_back(row.data());
        tnMeshGeometry** array = meshes.data();
        // Google Test allows one stdout capture at a time, so the capture is opened and closed
        // around the build alone and a caller must not have one open.
        testing::internal::CaptureStdout();
        section.build(array, static_cast<int>(meshes.size()), made, rows.data(), split, tolerance,
                      0);
        out = testing::internal::GetCapturedStdout();
    }
};

std::unique_ptr<tnBodySection> section(const char* name, tnBodySection::boundaryType type,
                                       tnBodySection::direction dir,
                                       std::vector<tnCrossSection*> cs,
                                       std::list<tnMeshGeometry*> sources = {})
{
    // Planes a test leaves out become null pointers, which is how the cases for a missing first or
    // fourth plane are made. An empty source list is passed on as it is and has its own meaning to
    // the build.
    cs.resize(4, nullptr);
    return std::make_unique<tnBodySection>(text("fig"), text(name), type, dir, cs[0], cs[1],
                                           cs[2], cs[3], sources);
}

// ---- cross sections ----

TEST(CrossSections, TwoLinePlanes)
{
    struct Case {
        const char* what;
        int breadthIsNormal;
        gVector breadthHead, breadthTail, breadthDir;
        int depthIsNormal;
        gVector depthHead, depthTail, depthDir;
        int depthMirrored, breadthMirrored;
        gVector point, normal;
        float offset;
    };
    // The normal is breadth cross depth, each line running from tail to head, and the offset is
    // minus normal times point. First case: (0,2,0) cross (0,0,1) is (2,0,0), made unit (1,0,0);
    // with point (1,2,3) the offset is -1. Second case: mirroring negates x, so the breadth
    // direction is (-3,0,0); crossed with (0,1,0) it gives (0,0,-3), hence normal (0,0,-1) and
    // offset 4. In the last case both lines have points, and the breadth head is the one taken.
    const Case cases[] = {
        {"breadth line, depth normal", 0, {1, 2, 3}, {1, 0, 3}, {}, 1, {}, {}, {0, 0, 1}, 0, 0,
         {1, 2, 3}, {1, 0, 0}, -1},
        {"mirrored breadth line: x 5 to 2 gives x -5 and -3", 0, {5, 0, 4}, {2, 0, 4}, {}, 1, {},
         {}, {0, 1, 0}, 0, 1, {-5, 0, 4}, {0, 0, -1}, 4},
        {"normal breadth: the point is the mirrored depth head", 1, {}, {}, {1, 0, 0}, 0,
         {2, 5, 1}, {2, 0, 1}, {}, 1, 0, {-2, 5, 1}, {0, 0, 1}, -1},
        {"two landmark lines", 0, {0, 0, 0}, {0, 0, -2}, {}, 0, {3, 7, 0}, {0, 7, 0}, {}, 0, 0,
         {0, 0, 0}, {0, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixedLandmark bh(c.breadthHead), bt(c.breadthTail), dh(c.depthHead), dt(c.depthTail);
        tnLandmarkLine breadthLine(text("b"), &bh, &bt), depthLine(text("d"), &dh, &dt);
        tnNormalLine breadthNormal(text("bn"), c.breadthDir), depthNormal(text("dn"), c.depthDir);
        // For each of breadth and depth just one of the two pointers is set, matching its flag.
        // The depth mirror flag comes before the breadth one, here and in the case table.
        tnXSection_2lines cs(text("cs"), c.breadthIsNormal,
                             c.breadthIsNormal ? nullptr : &breadthLine,
                             c.breadthIsNormal ? &breadthNormal : nullptr, c.depthIsNormal,
                             c.depthIsNormal ? nullptr : &depthLine,
                             c.depthIsNormal ? &depthNormal : nullptr, c.depthMirrored,
                             c.breadthMirrored);
        MessageCapture messages;
        // Construction alone leaves the plane unbuilt; the point, normal and offset checked below
        // are set by build.
        EXPECT_EQ(0, cs.isBuilt());
        cs.build();
        EXPECT_EQ(1, cs.isBuilt());
        expectVector(c.point, cs.m_point, "point");
        expectVector(c.normal, cs.m_normal, "normal");
        gVector reverse(-c.normal[0], -c.normal[1], -c.normal[2]);
        expectVector(reverse, cs.m_reverseNormal, "reverse normal");
        EXPECT_NEAR(c.offset, cs.m_offset, 1e-5f);
        EXPECT_TRUE(messages.all().empty());
    }
}

TEST(CrossSections, ZeroNormalsAreReported)
{
    // A product below 5e-7 in every component is reported yet still made a unit vector; parallel
    // directions leave a zero plane.
    struct Case {
        gVector breadthHead, depthDir, normal;
        const char* message;
    };
    // In the first case the cross product is 0.001 times 4e-4, or 4e-7 along z: under the limit,
    // yet long enough to be scaled to (0,0,1). The message prints two decimals, so both of its
    // vectors read as zeros. In the second case (1,0,0) and (2,0,0) are parallel and the product
    // is exactly zero.
    const Case cases[] = {
        {{0.001f, 0, 0}, {0, 4e-4f, 0}, {0, 0, 1},
         "error: cross section flat has a 0 normal vector. v1: 0.00 0.00 0.00; v2: 0.00 0.00 "
         "0.00\n"},
        {{1, 0, 0}, {2, 0, 0}, {0, 0, 0},
         "error: cross section flat has a 0 normal vector. v1: 1.00 0.00 0.00; v2: 2.00 0.00 "
         "0.00\n"},
    };
    for (const Case& c : cases) {
        FixedLandmark head(c.breadthHead), tail(gVector(0, 0, 0));
        tnLandmarkLine line(text("b"), &head, &tail);
        tnNormalLine depth(text("d"), c.depthDir);
        tnXSection_2lines cs(text("flat"), 0, &line, nullptr, 1, nullptr, &depth, 0, 0);
        MessageCapture messages;
        cs.build();
        EXPECT_EQ(std::vector<std::string>{c.message}, messages.errors());
        expectVector(c.normal, cs.m_normal, "normal");
        // A reported zero normal does not stop the build, so isBuilt alone does not tell a caller
        // that the normal is usable.
        EXPECT_EQ(1, cs.isBuilt());
    }
}

TEST(CrossSections, PointNormalTurnsAxisNormalsOnly)
{
    struct Case {
        gVector normal, unit, reverse;
        bool reported;
    };
    // The length of (1,1,0) is the square root of 2, so each of its components becomes 0.7071 in
    // the unit vector.
    const float h = std::sqrt(0.5f);
    // A normal along one axis, of either sign and of whatever length is tried here, gets its
    // opposite as reverse normal. The slanted (1,1,0) is made unit too, but its reverse stays zero
    // and the error names the plane.
    const Case cases[] = {
        {{0, 0, 2}, {0, 0, 1}, {0, 0, -1}, false},
        {{0, -3, 0}, {0, -1, 0}, {0, 1, 0}, false},
        {{4, 0, 0}, {1, 0, 0}, {-1, 0, 0}, false},
        {{1, 1, 0}, {h, h, 0}, {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        // Opened before the plane because PointPlane builds in its constructor; the other way
        // round the error would be missed.
        MessageCapture messages;
        PointPlane plane(gVector(1, 2, 3), c.normal, "tilt");
        expectVector(gVector(1, 2, 3), plane.cs.m_point, "point");
        expectVector(c.unit, plane.cs.m_normal, "normal");
        expectVector(c.reverse, plane.cs.m_reverseNormal, "reverse normal");
        // With the point (1,2,3) the normal (0,0,1) gives offset -3, and the slanted one gives
        // -(0.7071 + 1.4142), about -2.1213. The offset is right even where the reverse normal was
        // not computed.
        EXPECT_NEAR(-(c.unit * gVector(1, 2, 3)), plane.cs.m_offset, 1e-5f);
        EXPECT_EQ(c.reported ? std::vector<std::string>{"ERROR: did not compute reverse normal "
                                                        "for tilt\n"}
                             : std::vector<std::string>{},
                  messages.errors());
    }
}

TEST(CrossSections, MissingPiecesLeaveThePlaneUnbuilt)
{
    // The lines hold pointers to these landmarks and the sections hold pointers to the lines, so
    // they are declared ahead of the sections and outlive them.
    FixedLandmark a(gVector(1, 2, 3)), b(gVector(4, 5, 6));
    tnLandmarkLine whole(text("whole"), &a, &b), headless(text("headless"), nullptr, &b),
        tailless(text("tailless"), &a, nullptr);
    tnNormalLine up(text("up"), gVector(0, 1, 0));
    std::vector<std::unique_ptr<tnCrossSection>> sections;
    sections.emplace_back(new tnXSection_2lines(text("no breadth line"), 0, nullptr, nullptr, 1,
                                                nullptr, &up, 0, 0));
    sections.emplace_back(new tnXSection_2lines(text("headless breadth"), 0, &headless, nullptr,
                                                1, nullptr, &up, 0, 0));
    sections.emplace_back(new tnXSection_2lines(text("no depth normal"), 0, &whole, nullptr, 1,
                                                nullptr, nullptr, 0, 0));
    sections.emplace_back(new tnXSection_2lines(text("tailless depth"), 0, &whole, nullptr, 0,
                                                &tailless, nullptr, 0, 0));
    // Two normal lines: nothing gives the plane a point.
    sections.emplace_back(
        new tnXSection_2lines(text("two normals"), 1, nullptr, &up, 1, nullptr, &up, 0, 0));
    sections.emplace_back(new tnXSection_point_normal(text("no landmark"), nullptr, &up));
    sections.emplace_back(new tnXSection_point_normal(text("no normal"), &a, nullptr));
    MessageCapture messages;
    for (auto& cs : sections) {
        SCOPED_TRACE(cs->getName());
        cs->build();
        EXPECT_EQ(0, cs->isBuilt());
        // An unbuilt plane keeps zero vectors. A body section handed such a plane sees a zero
        // normal, which a later test depends on.
        expectVector(gVector(), cs->m_normal, "normal");
        expectVector(gVector(), cs->m_reverseNormal, "reverse normal");
        expectVector(gVector(), cs->m_point, "point");
    }
    // Missing pieces are skipped silently, so isBuilt is the sign a caller has to look at.
    EXPECT_TRUE(messages.all().empty());
}

// ---- body sections ----

TEST(BodySections, WholeMeshesAreCopiedExactly)
{
    tnMaterial* material = tnMaterial::create("skin");
    // The two faces share an edge, and the other mesh lists its face backwards as 2, 1, 0, so a
    // copy that reordered or rewound the corners would not match.
    MeshPtr a = buildMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}},
                          "arm");
    MeshPtr b = buildMesh({{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {{2, 1, 0}}, "leg");
    a->setMaterial(material);
    for (tnMeshGeometry* m : {a.get(), b.get()})
        for (int v = 0; v < m->getNumNodes(); v++) {
            // Normals, bones and weights get values that differ from vertex to vertex. The weights
            // of a vertex add up to 0.6 rather than 1, so a copy that normalised them would show.
            m->getNormals()[3 * v] = 0.25f * static_cast<float>(v);
            for (int slot = 0; slot < 4; slot++)
                m->getMeshInternals()->setInfluence(v, slot, v + slot, 0.1f * static_cast<float>(slot));
        }
    // The sources are listed as arm, leg while the build receives leg, arm. The section's meshes
    // come out in the order of its own source list.
    auto whole = section("whole", tnBodySection::SUBMESHES, tnBodySection::UP, {},
                         {a.get(), b.get()});
    Cut cut({b.get(), a.get()});
    cut.run(*whole, 1, 5e-7f);
    EXPECT_EQ("building bodysection whole\n", cut.out);
    ASSERT_EQ(2, whole->getNMeshes());
    // The build also appends its new meshes to the caller's list, as the same pointers in the same
    // order.
    EXPECT_EQ(std::list<tnMeshGeometry*>({whole->getMesh(0), whole->getMesh(1)}), cut.made);
    // An index past the end or below zero yields null, so a caller can probe without checking
    // getNMeshes first.
    EXPECT_EQ(nullptr, whole->getMesh(2));
    EXPECT_EQ(nullptr, whole->getMesh(-1));
    EXPECT_EQ(nullptr, whole->getMesh(text("whole_arm")));
    const tnMeshGeometry* sources[] = {a.get(), b.get()};
    for (int i = 0; i < 2; i++) {
        tnMeshGeometry* source = const_cast<tnMeshGeometry*>(sources[i]);
        tnMeshGeometry* copy = whole->getMesh(i);
        EXPECT_EQ("whole_" + std::string(source->getName()), copy->getName());
        EXPECT_EQ(source->getMaterial(0), copy->getMaterial(0));
        ASSERT_EQ(source->getNumNodes(), copy->getNumNodes());
        ASSERT_EQ(source->getNumFaces(), copy->getNumFaces());
        for (int k = 0; k < 3 * source->getNumNodes(); k++) {
            // Exact comparison of floats is meant here: whole meshes are copied, and no arithmetic
            // should touch the values.
            EXPECT_EQ(source->getVertices()[k], copy->getVertices()[k]);
            EXPECT_EQ(source->getNormals()[k], copy->getNormals()[k]);
        }
        for (int k = 0; k < 3 * source->getNumFaces(); k++)
            EXPECT_EQ(source->getFaces()[k], copy->getFaces()[k]);
        for (int v = 0; v < source->getNumNodes(); v++) {
            int fromBones[4], toBones[4];
            float fromWeights[4], toWeights[4];
            source->getMeshInternals()->getVertexBones(v, fromBones);
            copy->getMeshInternals()->getVertexBones(v, toBones);
            source->getMeshInternals()->getVertexWeights(v, fromWeights);
            copy->getMeshInternals()->getVertexWeights(v, toWeights);
            for (int slot = 0; slot < 4; slot++) {
                EXPECT_EQ(fromBones[slot], toBones[slot]);
                EXPECT_EQ(fromWeights[slot], toWeights[slot]);
            }
        }
    }
    // Whole meshes are taken without marks.
    EXPECT_EQ(std::vector<short>({0, 0}), cut.marks[1]);
    whole.reset();
    delete material;
}

// Eight faces about the plane y = 0, each its own three vertices.
MeshPtr facesAboutTheGround()
{
    // The heights of the three corners of each face. The mean decides a crossing face: 3, -1, 1
    // has mean 1 and counts as above, -3, 1, -1 has mean -1 and counts as below, and 2, -1, -1 has
    // mean 0, which is on the plane for both directions.
    const float ys[8][3] = {
        {1, 2, 1},     // above
        {-1, -2, -1},  // below
        {3, -1, 1},    // crossing, centre above
        {-3, 1, -1},   // crossing, centre below
        {2, -1, -1},   // crossing, centre on the plane
        {0, 0, 1},     // two corners on, third above
        {0, 0, -1},    // two corners on, third below
        {0, 1, 1},     // one corner on, two above
    };
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<int, 3>> faces;
    for (int f = 0; f < 8; f++) {
        // The corners stand at (0,0), (1,0) and (0,1) in x and z, with y from the table. No vertex
        // is shared, so the class of one face cannot depend on its neighbours.
        for (int c = 0; c < 3; c++)
            vertices.push_back({static_cast<float>(c == 1), ys[f][c], static_cast<float>(c == 2)});
        faces.push_back({3 * f, 3 * f + 1, 3 * f + 2});
    }
    return buildMesh(vertices, faces, "ground");
}

TEST(BodySections, PlaneAndDirectionTakesTheSideFacingIt)
{
    // The plane's own normal points down: up turns it around.
    PointPlane ground(gVector(0, 0, 0), gVector(0, -1, 0));
    struct Case {
        tnBodySection::direction dir;
        std::vector<short> marks;
        std::vector<int> kept;
    };
    // Mark 1 is a face wholly inside, 2 a crossing face kept whole because of its centre, 0 a face
    // left out. Face 4 has its centre on the plane and is marked 2 for both directions, hence the
    // warning about duplicates. Corners on the plane do not make a face crossing: faces 5 and 7 go
    // up and face 6 goes down by their remaining corners.
    const Case cases[] = {
        {tnBodySection::UP, {1, 0, 2, 0, 2, 1, 0, 1}, {0, 2, 4, 5, 7}},
        {tnBodySection::DOWN, {0, 1, 0, 2, 2, 0, 1, 0}, {1, 3, 4, 6}},
    };
    for (const Case& c : cases) {
        MeshPtr mesh = facesAboutTheGround();
        auto side = section("side", tnBodySection::PLANE_AND_DIRECTION, c.dir, {&ground.cs});
        Cut cut({mesh.get()});
        cut.run(*side, 0, 0);
        EXPECT_EQ(c.marks, cut.marks[0]);
        EXPECT_EQ("building bodysection side\n"
                  "WARNING: triangle center on plane: likely duplicated\n",
                  cut.out);
        ASSERT_EQ(1, side->getNMeshes());
        tnMeshGeometry* made = side->getMesh(0);
        // The new mesh takes over the whole vertex array, 24 here, including vertices no kept face
        // uses. Vertex numbers therefore stay the same, and the kept faces can be compared with
        // their sources index by index.
        EXPECT_EQ(mesh->getNumNodes(), made->getNumNodes());
        ASSERT_EQ(static_cast<int>(c.kept.size()), made->getNumFaces());
        for (size_t j = 0; j < c.kept.size(); j++)
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(mesh->getFaceNode(c.kept[j], k), made->getFaceNode(static_cast<int>(j), k));
    }
}

TEST(BodySections, ToleranceDecidesNearVertices)
{
    // Corners 0.05 above the plane: in with tolerance 0, out below a larger one, on it at an
    // equal one (and three corners on the plane are not inside).
    const float tolerances[] = {0, 0.1f, 0.05f};
    const short marks[] = {1, 0, 0};
    PointPlane ground(gVector(0, 0, 0), gVector(0, 1, 0));
    for (int i = 0; i < 3; i++) {
        MeshPtr mesh = buildMesh({{0, 0.05f, 0}, {1, 0.05f, 0}, {0, 0.05f, 1}}, {{0, 1, 2}});
        auto side = section("near", tnBodySection::PLANE_AND_DIRECTION, tnBodySection::UP,
                            {&ground.cs});
        Cut cut({mesh.get()});
        cut.run(*side, 1, tolerances[i]);
        EXPECT_EQ(marks[i], cut.marks[0][0]) << "tolerance " << tolerances[i];
        // The expected mark doubles as the expected mesh count: with the single face left out
        // there is nothing to keep, and no mesh is made.
        EXPECT_EQ(marks[i], side->getNMeshes());
    }
}

TEST(BodySections, SplittingClipsCrossingFacesInTheirWinding)
{
    // Each face alone in its mesh, so each new mesh holds the clipped triangles only. The inside
    // corners have normal (0, 0, 1), the others (1, 0, 0).
    struct Case {
        const char* what;
        float ys[3];
        int newVertices, newFaces;
    };
    // Each edge running from an inside to an outside corner adds one vertex. One corner in leaves
    // a triangle; two in leave a four-sided piece, stored as two triangles. A corner on the plane
    // is used again instead of being made anew, so "in, on, out" adds one vertex and one triangle.
    const Case cases[] = {
        {"one in, two out", {1, -1, -1}, 2, 1},
        {"first in corner second", {-1, 1, -1}, 2, 1},
        {"in, in, out", {1, 1, -1}, 2, 2},
        {"in, out, in", {1, -1, 1}, 2, 2},
        {"in, on, out", {1, 0, -1}, 1, 1},
        {"in, out, on", {1, -1, 0}, 1, 1},
    };
    PointPlane ground(gVector(0, 0, 0), gVector(0, 1, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshPtr mesh = buildMesh({{0, c.ys[0], 0}, {-1, c.ys[1], 0}, {1, c.ys[2], 0}}, {{0, 1, 2}});
        for (int v = 0; v < 3; v++) {
            // A corner exactly on the plane counts with the others here and gets the normal (1, 0,
            // 0).
            const bool in = c.ys[v] > 0;
            float n[3] = {in ? 0.0f : 1.0f, 0, in ? 1.0f : 0.0f};
            std::copy_n(n, 3, mesh->getNormals() + 3 * v);
            // The source vertices are bound to a bone, so the empty slots found on the new
            // vertices below cannot simply be copied from them.
            mesh->getMeshInternals()->setInfluence(v, 0, 2, 1.0f);
        }
        // Taken from the source face before the cut; each clipped triangle must point the same
        // way.
        const gVector original = faceCross(mesh.get(), 0);
        auto side = section("cut", tnBodySection::PLANE_AND_DIRECTION, tnBodySection::UP,
                            {&ground.cs});
        Cut cut({mesh.get()});
        cut.run(*side, 1, 0);
        // A face that was cut is marked 0, not 2: its pieces are written as new triangles and the
        // original must not be kept beside them.
        EXPECT_EQ(0, cut.marks[0][0]);
        ASSERT_EQ(1, side->getNMeshes());
        tnMeshGeometry* made = side->getMesh(0);
        ASSERT_EQ(3 + c.newVertices, made->getNumNodes());
        ASSERT_EQ(c.newFaces, made->getNumFaces());
        // The three source vertices keep numbers 0 to 2 and the new ones follow. The cut edges run
        // between heights 1 and -1, so the new vertex is halfway and its normal blends (0,0,1) and
        // (1,0,0) to about (0.707, 0, 0.707). Both components must be clearly positive, and the
        // length must be 1 again after blending.
        for (int v = 3; v < made->getNumNodes(); v++) {
            gVector p, n;
            made->getNodeCoords(v, p);
            made->getNodeNormal(v, n);
            EXPECT_NEAR(0, p[1], 1e-6f) << "new vertex on the plane";
            EXPECT_NEAR(1, n.mag(), 1e-5f);
            EXPECT_GT(n[0], 0.1f);
            EXPECT_GT(n[2], 0.1f);
            int bones[4];
            made->getMeshInternals()->getVertexBones(v, bones);
            // Cut vertices come out with no bone in any of the four slots.
            EXPECT_EQ(std::vector<int>(4, -1), std::vector<int>(bones, bones + 4));
        }
        for (int f = 0; f < made->getNumFaces(); f++) {
            // Both vectors lie along z because the face is flat in z, so the sign of their product
            // tells whether the winding was kept.
            EXPECT_GT(faceCross(made, f) * original, 0) << "winding of triangle " << f;
            for (int k = 0; k < 3; k++)
                EXPECT_GE(cornerOf(made, f, k)[1], -1e-6f);
        }
    }
}

TEST(BodySections, EdgePointsStayOnTheirEdges)
{
    // A corner counted out although just above the plane puts the cut at that corner rather than
    // beyond it; an edge along the plane within rounding takes its outside corner.
    struct Case {
        float in, out, tolerance;
        std::string out_text;
    };
    // The neighbours of 0.01 on either side of the tolerance: one corner is just in and the other
    // two just out, although their heights differ by only about 2e-9.
    const float justAbove = std::nextafter(0.01f, 1.0f), justBelow = std::nextafter(0.01f, 0.0f);
    // In the first case the edge falls from 1 to 0.05 and would meet the plane at 1 / 0.95, about
    // 1.05 of its length, so the point is held at the end of the edge. In the second the height
    // difference is too small to divide by; the error appears twice, once for each of the two cut
    // edges.
    const Case cases[] = {
        {1, 0.05f, 0.1f, "building bodysection edge\n"},
        {justAbove, justBelow, 0.01f,
         "building bodysection edge\nERROR: line is parallel to plane\nERROR: line is parallel "
         "to plane\n"},
    };
    PointPlane ground(gVector(0, 0, 0), gVector(0, 1, 0));
    for (const Case& c : cases) {
        MeshPtr mesh = buildMesh({{0, c.in, 0}, {-1, c.out, 0}, {1, c.out, 1}}, {{0, 1, 2}});
        auto side = section("edge", tnBodySection::PLANE_AND_DIRECTION, tnBodySection::UP,
                            {&ground.cs});
        Cut cut({mesh.get()});
        cut.run(*side, 1, c.tolerance);
        EXPECT_EQ(c.out_text, cut.out);
        ASSERT_EQ(1, side->getNMeshes());
        tnMeshGeometry* made = side->getMesh(0);
        // Three source vertices and two new ones, even though the new ones coincide with the
        // outside corners.
        ASSERT_EQ(5, made->getNumNodes());
        gVector x, y;
        made->getNodeCoords(3, x);
        made->getNodeCoords(4, y);
        expectVector(gVector(-1, c.out, 0), x, "X at the out corner L");
        expectVector(gVector(1, c.out, 1), y, "Y at the out corner M");
    }
}

TEST(BodySections, ASplitPastTheLastVertexKeepsTheFaceWhole)
{
    // 65535 vertices: a cut needing two new vertices would need index 65536; one needing one
    // takes 65535.
    std::vector<std::array<float, 3>> vertices(65535, {0, -5, 0});
    // Only these four vertices are used by faces. The first face has one corner in and two out and
    // needs two new vertices; the second has its middle corner on the plane and needs one.
    vertices[0] = {0, 1, 0};
    vertices[1] = {-1, -1, 0};
    vertices[2] = {1, -1, 0};
    vertices[3] = {1, 0, 0};
    MeshPtr mesh = buildMesh(vertices, {{0, 1, 2}, {0, 3, 2}});
    PointPlane ground(gVector(0, 0, 0), gVector(0, 1, 0));
    auto side = section("big", tnBodySection::PLANE_AND_DIRECTION, tnBodySection::UP,
                        {&ground.cs});
    Cut cut({mesh.get()});
    cut.run(*side, 1, 0);
    // The first face falls back to being kept whole, mark 2, and uses up no vertex number, so the
    // second can still be cut with the last one. 65535 is the largest value that fits in 16 bits.
    EXPECT_EQ(std::vector<short>({2, 0}), cut.marks[0]);
    ASSERT_EQ(1, side->getNMeshes());
    tnMeshGeometry* made = side->getMesh(0);
    EXPECT_EQ(65536, made->getNumNodes());
    ASSERT_EQ(2, made->getNumFaces());
    // The face kept whole comes first in the new mesh and the clipped triangle after it.
    EXPECT_EQ(0, made->getFaceNode(0, 0));
    EXPECT_EQ(2, made->getFaceNode(0, 2));
    // The clipped triangle keeps the inside corner 0 and the on-plane corner 3, and the new vertex
    // takes the place of the outside corner 2, so the winding is that of the source face.
    EXPECT_EQ(std::vector<int>({0, 3, 65535}),
              std::vector<int>({made->getFaceNode(1, 0), made->getFaceNode(1, 1),
                                made->getFaceNode(1, 2)}));
}

TEST(BodySections, SlabsBetweenTwoAndFourPlanes)
{
    // Planes given with normals that all point up or right: each is turned toward its partner.
    PointPlane bottom(gVector(0, 0, 0), gVector(0, 1, 0)), top(gVector(0, 10, 0), gVector(0, 1, 0));
    PointPlane left(gVector(0, 0, 0), gVector(1, 0, 0)), right(gVector(10, 0, 0), gVector(1, 0, 0));
    // Faces: inside; above the top; crossing the top, centre inside; crossing the left plane
    // only; crossing the bottom only; beyond the right plane.
    const float corners[6][3][2] = {
        {{2, 2}, {4, 2}, {3, 4}},   {{2, 12}, {4, 12}, {3, 14}}, {{2, 8}, {4, 8}, {3, 11}},
        {{-1, 5}, {4, 5}, {3, 6}}, {{4, -1}, {6, 3}, {5, 4}},   {{12, 5}, {14, 5}, {13, 6}},
    };
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<int, 3>> faces;
    for (int f = 0; f < 6; f++) {
        for (int c = 0; c < 3; c++)
            vertices.push_back({corners[f][c][0], corners[f][c][1], 0});
        faces.push_back({3 * f, 3 * f + 1, 3 * f + 2});
    }
    struct Case {
        const char* what;
        tnBodySection::boundaryType type;
        int split;
        std::vector<short> marks;
        // The expected number of faces in the new mesh. With splitting it exceeds the count of
        // nonzero marks, as cut faces are marked 0 but leave triangles behind.
        int faces;
    };
    // Four planes test crossing faces with neither split nor centre; a face crossing the first
    // pair only is decided by the second pair's last test.
    const Case cases[] = {
        {"two planes", tnBodySection::TWO_PLANE, 0, {1, 0, 2, 1, 2, 1}, 5},
        {"four planes", tnBodySection::FOUR_PLANE, 0, {1, 0, 1, 2, 1, 0}, 4},
        {"four planes, split", tnBodySection::FOUR_PLANE, 1, {1, 0, 0, 0, 0, 0}, 1 + 2 + 2 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshPtr mesh = buildMesh(vertices, faces);
        // The planes go in as pairs: top and bottom first, then left and right. The two-plane type
        // looks at the first pair, which is why the faces past the left and right planes are
        // inside for it.
        auto slab = section("slab", c.type, tnBodySection::UP,
                            {&top.cs, &bottom.cs, &left.cs, &right.cs});
        Cut cut({mesh.get()});
        cut.run(*slab, c.split, 0);
        // With two planes, face 2 has heights 8, 8, 11 and mean 9, and face 4 has -1, 3, 4 and
        // mean 2; both centres lie between 0 and 10, giving mark 2. With four planes and no split
        // these two get 1, and face 3, which crosses the left plane, gets 2.
        EXPECT_EQ(c.marks, cut.marks[0]);
        ASSERT_EQ(1, slab->getNMeshes());
        // In the split case faces 2, 3 and 4 each have two corners in and one out and leave two
        // triangles apiece. With face 0 kept whole that makes 7.
        EXPECT_EQ(c.faces, slab->getMesh(0)->getNumFaces());
    }
}

TEST(BodySections, AnEmptySourceListTakesEveryMesh)
{
    MeshPtr a = buildMesh({{0, 1, 0}, {1, 1, 0}, {0, 2, 0}}, {{0, 1, 2}}, "a");
    MeshPtr b = buildMesh({{0, 3, 0}, {1, 3, 0}, {0, 4, 0}}, {{0, 1, 2}}, "b");
    MeshPtr below = buildMesh({{0, -1, 0}, {1, -1, 0}, {0, -2, 0}}, {{0, 1, 2}}, "below");
    PointPlane ground(gVector(0, 0, 0), gVector(0, 1, 0));
    auto side = section("all", tnBodySection::PLANE_AND_DIRECTION, tnBodySection::UP, {&ground.cs});
    // The mesh with nothing to keep stands in the middle, so leaving it out shifts the numbering
    // after it.
    Cut cut({a.get(), below.get(), b.get()});
    cut.run(*side, 1, 5e-7f);
    std::list<tnMeshGeometry*> sources;
    side->getMeshList(sources);
    // With no sources given, the build fills the section's own list with the meshes it received,
    // in their order, and keeps even the one that yields no mesh.
    EXPECT_EQ(std::list<tnMeshGeometry*>({a.get(), below.get(), b.get()}), sources);
    // Nothing of the mesh below: no mesh for it.
    ASSERT_EQ(2, side->getNMeshes());
    // Mesh numbers count what was made, not the sources: number 1 here comes from the third
    // source. Names, made of section and source name, are the way to match them up.
    EXPECT_STREQ("all_a", side->getMesh(0)->getName());
    EXPECT_STREQ("all_b", side->getMesh(1)->getName());
    EXPECT_STREQ("fig.all", side->getFullName());
}

TEST(BodySections, BuildsThatCannotCutMakeNoMesh)
{
    MeshPtr mesh = buildMesh({{0, 1, 0}, {1, 1, 0}, {0, 2, 0}}, {{0, 1, 2}}, "m");
    // Equal in shape to the mesh above but not handed to the build: sources are matched by
    // identity, not by their geometry.
    MeshPtr stranger = buildMesh({{0, 1, 0}, {1, 1, 0}, {0, 2, 0}}, {{0, 1, 2}}, "s");
    PointPlane ground(gVector(0, 0, 0), gVector(0, 1, 0));
    tnNormalLine up(text("up"), gVector(0, 1, 0));
    // Without a landmark the build of this plane leaves its normal and offset at zero.
    tnXSection_point_normal unbuilt(text("unbuilt"), nullptr, &up);
    unbuilt.build();
    const std::string noCross = "error in tnBodySection s: no cross section for its boundary\n";
    struct Case {
        const char* what;
        tnBodySection::boundaryType type;
        std::vector<tnCrossSection*> cs;
        std::list<tnMeshGeometry*> sources;
        std::vector<std::string> errors;
    };
    // The two SPLIT types report a missing cross section even when planes are given. The unbuilt
    // plane has a zero normal, so its product with the direction is 0, and each vertex lies at
    // distance 0, which is below the tolerance of 5e-7 and so outside.
    const Case cases[] = {
        {"split two-plane", tnBodySection::SPLIT_TWO_PLANE, {&ground.cs, &ground.cs}, {}, {noCross}},
        {"split plane and direction", tnBodySection::SPLIT_PLANE_AND_DIRECTION, {&ground.cs}, {},
         {noCross}},
        {"no first plane", tnBodySection::PLANE_AND_DIRECTION, {}, {}, {noCross}},
        {"no fourth plane", tnBodySection::FOUR_PLANE, {&ground.cs, &ground.cs, &ground.cs}, {},
         {noCross}},
        {"source not given to the build", tnBodySection::SUBMESHES, {}, {stranger.get()},
         {"error in tnBodySection s: a source mesh is not among the skin's meshes\n"}},
        {"an unbuilt plane has every vertex outside", tnBodySection::PLANE_AND_DIRECTION,
         {&unbuilt}, {},
         {"error in tnBodySection s: direction is perpendicular to plane normal (dot prod 0)\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = section("s", c.type, tnBodySection::UP, c.cs, c.sources);
        Cut cut({mesh.get()});
        // A fresh capture for each case, opened after the section is made, so the list holds just
        // the errors of this build.
        MessageCapture messages;
        cut.run(*s, 1, 5e-7f);
        EXPECT_EQ(c.errors, messages.errors());
        EXPECT_EQ(0, s->getNMeshes());
        EXPECT_TRUE(cut.made.empty());
    }
    // A direction along the plane is reported; the plane keeps its own normal.
    auto s = section("s", tnBodySection::PLANE_AND_DIRECTION, tnBodySection::LEFT, {&ground.cs});
    Cut cut({mesh.get()});
    MessageCapture messages;
    cut.run(*s, 1, 5e-7f);
    EXPECT_EQ(std::vector<std::string>{"error in tnBodySection s: direction is perpendicular to "
                                       "plane normal (dot prod 0)\n"},
              messages.errors());
    // Unlike the cases above, this error does not stop the section from giving a mesh: the ground
    // plane's own normal (0, 1, 0) is used, and the face lies above it.
    EXPECT_EQ(1, s->getNMeshes());
}

TEST(BodySections, FacesNamingMissingVerticesAreLeftOut)
{
    // The second face names vertex 900 in a mesh of three. It must be dropped before its corners
    // are looked up, without harm to the good face beside it.
    MeshPtr mesh = buildMesh({{0, 1, 0}, {1, 1, 0}, {0, 2, 0}}, {{0, 1, 2}, {0, 1, 900}}, "m");
    PointPlane ground(gVector(0, 0, 0), gVector(0, 1, 0));
    auto side = section("s", tnBodySection::PLANE_AND_DIRECTION, tnBodySection::UP, {&ground.cs});
    Cut cut({mesh.get()});
    cut.run(*side, 1, 5e-7f);
    EXPECT_EQ(std::vector<short>({1, 0}), cut.marks[0]);
    ASSERT_EQ(1, side->getNMeshes());
    EXPECT_EQ(1, side->getMesh(0)->getNumFaces());
}

TEST(BodySections, OutputWritesTheLastBuild)
{
    ScratchDir dir;
    char* path = const_cast<char*>(dir.path().c_str());
    MeshPtr mesh = buildMesh({{0, 1, 0}, {1, 1, 0}, {0, 2, 0}}, {{0, 1, 2}}, "m");
    PointPlane ground(gVector(0, 0, 0), gVector(0, 1, 0));
    auto side = section("s", tnBodySection::PLANE_AND_DIRECTION, tnBodySection::UP, {&ground.cs});
    // The output call does not build by itself; without an earlier build there are no meshes and
    // it leaves the directory empty.
    side->outputToPsurfs(path, 1, 5e-5f);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing before a build";
    Cut cut({mesh.get()});
    cut.run(*side, 1, 5e-7f);
    // A second build replaces (and frees) the first's meshes.
    cut.run(*side, 1, 5e-7f);
    // The count is still 1 after two runs, so meshes do not pile up when a section is built again.
    EXPECT_EQ(1, side->getNMeshes());
    side->outputToPsurfs(path, 1, 5e-5f);
    std::ifstream file(dir.path() + "/s_m.pss");
    std::stringstream written;
    written << file.rdbuf();
    // The format is one line per vertex with six decimals, a line of two semicolons, then the
    // faces. Vertex numbers in the file start at 1, so the face 0, 1, 2 is written as 1 2 3.
    EXPECT_EQ("0.000000 1.000000 0.000000\n1.000000 1.000000 0.000000\n0.000000 2.000000 "
              "0.000000\n;;\n1 2 3 [attribute 0];\n;;\n",
              written.str());
}

// Random triangles cut from both sides of a slanted plane with splitting on: the two halves keep
// the whole area and the whole vector area (so the windings too), and each lies on its side.
TEST(BodySections, BothSidesOfAPlaneKeepTheWholeArea)
{
    // The seed is fixed, so a failing round comes back on the next run with the same library.
    std::mt19937 random(20261215);
    std::uniform_real_distribution<float> coord(-10, 10);
    int planes = 0;
    for (int round = 0; round < 20; round++) {
        const int count = 60;
        std::vector<std::array<float, 3>> vertices;
        std::vector<std::array<int, 3>> faces;
        for (int f = 0; f < count; f++) {
            for (int c = 0; c < 3; c++)
                vertices.push_back({coord(random), coord(random), coord(random)});
            faces.push_back({3 * f, 3 * f + 1, 3 * f + 2});
        }
        MeshPtr mesh = buildMesh(vertices, faces, "r");
        // A two-line plane through a random point, slanted but not near vertical.
        gVector head(coord(random), coord(random), coord(random));
        // The y parts of both directions are scaled down, which keeps them mostly level and their
        // cross product, the plane's normal, mostly upright.
        gVector breadth(coord(random), 0.3f * coord(random), coord(random));
        // The tail is head minus breadth, so that head minus tail gives back the breadth
        // direction.
        FixedLandmark h(head), t(head - breadth);
        tnLandmarkLine line(text("b"), &h, &t);
        tnNormalLine depth(text("d"), gVector(coord(random), 0.3f * coord(random), coord(random)));
        tnXSection_2lines plane(text("p"), 0, &line, nullptr, 1, nullptr, &depth, 0, 0);
        plane.build();
        // UP and DOWN choose a side by the y part of the normal. Near zero that choice would hit
        // the perpendicular case, so such planes are skipped and not counted.
        if (std::fabs(plane.m_normal[1]) < 0.2f)
            continue;
        planes++;

        gVector total;
        // These are doubled areas, as faceCross gives them, and both sides of the comparison are
        // doubled alike. The sum is held in double to keep rounding small.
        double totalArea = 0;
        for (int f = 0; f < count; f++) {
            gVector c = faceCross(mesh.get(), f);
            total.add(c);
            totalArea += c.mag();
        }
        gVector sum;
        double area = 0;
        for (tnBodySection::direction dir : {tnBodySection::UP, tnBodySection::DOWN}) {
            auto side = section("half", tnBodySection::PLANE_AND_DIRECTION, dir, {&plane});
            // A new Cut for each direction gives the second build zeroed marks instead of those of
            // the first.
            Cut cut({mesh.get()});
            cut.run(*side, 1, 5e-7f);
            // Tells which side of the plane's own normal the half must lie on. If the normal has y
            // = -0.5, UP wants the side away from it and the sign is -1, while DOWN wants the side
            // it points to and the sign is 1.
            const float sign = (dir == tnBodySection::UP) == (plane.m_normal[1] > 0) ? 1.0f : -1.0f;
            for (int i = 0; i < side->getNMeshes(); i++) {
                tnMeshGeometry* made = side->getMesh(i);
                for (int f = 0; f < made->getNumFaces(); f++) {
                    gVector c = faceCross(made, f);
                    sum.add(c);
                    area += c.mag();
                    for (int k = 0; k < 3; k++)
                        EXPECT_GE(sign * ((cornerOf(made, f, k) - plane.m_point) * plane.m_normal),
                                  -1e-3f);
                }
            }
        }
        // The area catches a gap or an overlap between the halves, but not a triangle wound the
        // wrong way.
        EXPECT_NEAR(totalArea, area, 1e-4 * totalArea) << "round " << round;
        // The vector sum catches wrong windings: a flipped triangle would count with the opposite
        // sign. The margin scales with the total area because the vector sum itself may be close
        // to zero.
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(total[i], sum[i], 1e-3f * static_cast<float>(totalArea));
    }
    // At least half of the 20 rounds must get past the slant check, or the test would pass while
    // testing little.
    EXPECT_GE(planes, 10);
}

TEST(BodySections, TheRigReaderFreesSectionsWithTheRig)
{
    tnParseMeshTest reader;
    tnNormalLine up(text("up"), gVector(0, 1, 0));
    // The arrays and the sections in them come from new because the reader deletes both. The
    // normal line they point to is a local of the test, is not passed in an array, and must not be
    // freed with them.
    auto** twoLine = new tnCrossSection*[1]{
        new tnXSection_2lines(text("a"), 1, nullptr, &up, 1, nullptr, &up, 0, 0)};
    auto** pointNormal = new tnCrossSection*[2]{
        new tnXSection_point_normal(text("b"), nullptr, &up),
        new tnXSection_point_normal(text("c"), nullptr, &up)};
    auto** body = new tnBodySection*[1]{new tnBodySection(
        text("fig"), text("s"), tnBodySection::SUBMESHES, tnBodySection::UP, nullptr, nullptr,
        nullptr, nullptr, {})};
    int nBody = 1;
    // The handle becomes null when its object is destroyed, so the test can see the deletion
    // without touching freed memory.
    tnHandle<tnBodySection> section(body[0]);
    tnBone** bones = nullptr;
    tnTwistLink** links = nullptr;
    tnLandmarkImpl** landmarks = nullptr;
    tnNormalLine** normals = nullptr;
    tnLandmarkLine** lines = nullptr;
    // The remaining kinds are passed as null arrays with a count of 0, which the reader has to
    // accept. It takes the addresses of the pointers so that it can null them afterwards, and
    // resets the body section count too.
    reader.reader.freeRigStructures(&bones, &links, 0, &landmarks, 0, &normals, 0, &lines, 0,
                                    &twoLine, 1, &pointNormal, 2, &body, &nBody);
    // The sections went with their arrays (the sanitizer build reports cross sections left).
    EXPECT_EQ(nullptr, section.get());
    EXPECT_EQ(nullptr, twoLine);
    EXPECT_EQ(nullptr, pointNormal);
    EXPECT_EQ(nullptr, body);
    EXPECT_EQ(0, nBody);
}

// ---- through the skin ----

class SectionedSkin : public MadeHumanTest {};

TEST_F(SectionedSkin, WritesOneFilePerBuiltMeshAndFindsSectionsByName)
{
    // Bound in the rig posture at the rig root (the identity without a reader), where the
    // meshes stand as given.
    tnPosture* rest = tnPosture::create(figure, "TPose");
    ASSERT_NE(nullptr, rest);
    rest->saveToBuffer();
    human->poseBody("TPose");
    human->setLocation(gMatrix());
    tnSegmentImp* torso = segment("lower_torso");
    ASSERT_NE(nullptr, torso);
    // The first face lies above the ground. The second has two corners at -1 and shares corner 0
    // at height 1, so it crosses. The slash in the mesh name must not reach the file name, where
    // it would name a directory.
    MeshPtr upper = buildMesh({{0, 1, 0}, {1, 1, 0}, {0, 2, 0}, {0, -1, 0}, {1, -1, 0}},
                              {{0, 1, 2}, {3, 4, 0}}, "upper/part");
    MeshPtr lower = buildMesh({{0, -1, 0}, {1, -1, 0}, {0, -2, 0}}, {{0, 1, 2}}, "lower");
    for (tnMeshGeometry* m : {upper.get(), lower.get()})
        for (int v = 0; v < m->getNumNodes(); v++)
            m->getMeshInternals()->setInfluence(v, 0, 0, 1.0f);
    // The skin takes the meshes.
    tnSmoothSkinImpl* skin = tnSmoothSkinTest::build(human, {torso}, {upper.release(), lower.release()});

    PointPlane ground(gVector(0, 0, 0), gVector(0, 1, 0), "ground");
    PointPlane sameName(gVector(0, 5, 0), gVector(0, 0, 1), "twin");
    FixedLandmark h(gVector(0, 0, 0)), t(gVector(1, 0, 0));
    tnLandmarkLine line(text("l"), &h, &t);
    tnNormalLine depth(text("d"), gVector(0, 0, 1));
    // Carries the same name as a point-and-normal plane, to settle which kind a lookup finds
    // first. It is never built by the test, since the lookup needs the name alone.
    tnXSection_2lines twin(text("twin"), 0, &line, nullptr, 1, nullptr, &depth, 0, 0);
    auto above = section("above", tnBodySection::PLANE_AND_DIRECTION, tnBodySection::UP,
                         {&ground.cs});
    // No sources are given, so this section takes both meshes of the skin.
    auto whole = section("whole", tnBodySection::SUBMESHES, tnBodySection::UP, {});
    std::vector<tnCrossSection*> twoLine{&twin}, pointNormal{&ground.cs, &sameName.cs};
    std::vector<tnBodySection*> body{above.get(), whole.get()};
    // The sections stay owned by this test; the skin merely refers to them until the empty lists
    // at the end are lent in their place.
    tnSmoothSkinTest::lendSections(skin, twoLine, pointNormal, body);

    // Of two planes with one name the point-and-normal one is returned, not the two-line one.
    EXPECT_EQ(&sameName.cs, skin->getCrossSection(text("twin")));
    EXPECT_EQ(&ground.cs, skin->getCrossSection(text("ground")));
    // Names must match in full; a leading part of one finds nothing, here and for body sections
    // below.
    EXPECT_EQ(nullptr, skin->getCrossSection(text("groun")));
    EXPECT_EQ(whole.get(), skin->getBodySection(text("whole")));
    EXPECT_EQ(nullptr, skin->getBodySection(text("who")));

    ScratchDir dir;
    // The build's progress lines are captured and dropped, since only the files matter here.
    testing::internal::CaptureStdout();
    skin->outputToPsurfs(const_cast<char*>(dir.path().c_str()), 5e-5f, 1, 1, 1, 0);
    testing::internal::GetCapturedStdout();
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files.insert(entry.path().filename().string());
    // There is no file of the lower mesh for the section above the ground, because nothing of that
    // mesh is kept. The slash of "upper/part" has become an underscore.
    EXPECT_EQ(std::set<std::string>({"above_upper_part.pss", "whole_upper_part.pss",
                                     "whole_lower.pss"}),
              files);
    // Split on: the face crossing the ground is cut, not kept whole.
    ASSERT_EQ(1, above->getNMeshes());
    // One face kept whole plus one triangle left of the crossing face, which has one corner in;
    // its two cut edges add two vertices to the five of the source.
    EXPECT_EQ(2, above->getMesh(0)->getNumFaces());
    EXPECT_EQ(5 + 2, above->getMesh(0)->getNumNodes());

    std::vector<tnCrossSection*> none;
    std::vector<tnBodySection*> noBody;
    // The skin must be left without these sections: they are locals that go away when the test
    // body ends, before the fixture is torn down.
    tnSmoothSkinTest::lendSections(skin, none, none, noBody);
}

}  // namespace
