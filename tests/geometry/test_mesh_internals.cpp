// Rig data of skin meshes: seam pairing, keeping seams closed, influences and the vertex-to-face
// table.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "support/MathAssertions.h"
#include "support/MeshBuilders.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "geometry/tnSeamGrid.h"
#include "tnSegmentImp.h"
#include "tnFigure.h"
#include "tnLandmark.h"
#include "tnMaterialImp.h"
#include "tnMeshInternals.h"
#include "tnRotation.h"
#include "tnSmoothSkin.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Neighbour 0's pairs after pairing this mesh with it.
Pairs pairsWith(tnMeshGeometry* mine, tnMeshGeometry* theirs)
{
    tnMeshInternals* rig = mine->getMeshInternals();
    rig->setNeighbors({theirs});
    rig->_identifySharedVertices(0);
    std::list<int> own, other;
    rig->getSharedVertices(0, own, other);
    Pairs out;
    for (auto a = own.begin(), b = other.begin(); a != own.end(); ++a, ++b)
        out.emplace_back(*a, *b);
    return out;
}

// Every pair within the tolerance on every axis, by own vertex, then the neighbour's, the slow
// way; a pair stays while each vertex is among the other's 16 nearest (ties to the lower index).
// cut: some vertex had more than 16 partners.
Pairs bruteForcePairs(tnMeshGeometry* mine, tnMeshGeometry* theirs, float tolerance, bool& cut)
{
    struct Candidate {
        int a, b;
        double d;
    };
    std::vector<Candidate> all;
    const float* a = mine->getVertices();
    const float* b = theirs->getVertices();
    for (int i = 0; i < mine->getNumNodes(); i++)
        for (int j = 0; j < theirs->getNumNodes(); j++) {
            double d = 0;
            bool within = true;
            for (int k = 0; k < 3; k++) {
                within = within && std::fabs(a[3 * i + k] - b[3 * j + k]) <= tolerance;
                d += (double(a[3 * i + k]) - b[3 * j + k]) * (double(a[3 * i + k]) - b[3 * j + k]);
            }
            if (within)
                all.push_back({i, j, d});
        }
    // For each vertex of one side, its partners on the other as (distance, index), nearest first.
    std::map<int, std::vector<std::pair<double, int>>> ofMine, ofTheirs;
    for (const Candidate& c : all) {
        ofMine[c.a].emplace_back(c.d, c.b);
        ofTheirs[c.b].emplace_back(c.d, c.a);
    }
    cut = false;
    auto nearest16 = [&cut](std::vector<std::pair<double, int>>& partners) {
        std::sort(partners.begin(), partners.end());
        cut = cut || partners.size() > 16;
        std::set<int> kept;
        for (size_t k = 0; k < partners.size() && k < 16; k++)
            kept.insert(partners[k].second);
        return kept;
    };
    std::map<int, std::set<int>> keptByMine, keptByTheirs;
    for (auto& [v, partners] : ofMine)
        keptByMine[v] = nearest16(partners);
    for (auto& [v, partners] : ofTheirs)
        keptByTheirs[v] = nearest16(partners);
    Pairs out;
    for (const Candidate& c : all)
        if (keptByMine[c.a].count(c.b) && keptByTheirs[c.b].count(c.a))
            out.emplace_back(c.a, c.b);
    return out;
}

void setWeights(tnMeshGeometry* mesh, int v, std::array<int, 4> bones, std::array<float, 4> weights)
{
    tnMeshInternals* rig = mesh->getMeshInternals();
    rig->resetRigInfo(v);
    for (int k = 0; k < 4; k++)
        if (bones[k] != -1)
            rig->setRigInfo(v, k, bones[k], weights[k], gMatrix(), gVector(0, 0, 1),
                            gVector(float(k), 0, 0));
}

std::array<float, 4> weightsOf(tnMeshGeometry* mesh, int v)
{
    std::array<float, 4> w{};
    mesh->getMeshInternals()->getVertexWeights(v, w.data());
    return w;
}

std::array<int, 4> bonesOf(tnMeshGeometry* mesh, int v)
{
    std::array<int, 4> b{};
    mesh->getVertexBones(v, b.data());
    return b;
}

// Two meshes sharing vertex 1 of each at (1, 0, 0), paired.
struct Seam {
    MeshPtr mine = buildMesh({{0, 0, 0}, {1, 0, 0}}, {}, "torso");
    MeshPtr theirs = buildMesh({{1, 0, 0}, {2, 0, 0}}, {}, "arm");
    Seam() { EXPECT_EQ(pairsWith(mine.get(), theirs.get()), (Pairs{{1, 0}})); }
};

// A landmark carried by nothing, made and destroyed by the test.
struct TestLandmark {
    TestLandmark() : landmark(tnLandmarkImpl::create(const_cast<char*>("mark"), gMatrix(), nullptr, nullptr)) {}
    ~TestLandmark() { tnLandmarkImpl::destroy(landmark); }
    TestLandmark(const TestLandmark&) = delete;
    TestLandmark& operator=(const TestLandmark&) = delete;

    tnLandmarkImpl* landmark;
};

}  // namespace

TEST(MeshInternals, SeamPairsVerticesWithinTheToleranceOnEveryAxis)
{
    const float e = tnSmoothSkin::s_seamVertexEpsilon;
    MeshPtr mine = buildMesh({{0, 0, 0}, {5, 5, 5}, {9, 9, 9}, {-3, 2, 1}});
    MeshPtr theirs = buildMesh({
        {5, 5, 5},                    // 0: on vertex 1
        {0.0059f, -0.0059f, 0.0059f}, // 1: just inside on all three axes of vertex 0
        {9, 9, 9.0061f},              // 2: just outside on one axis of vertex 2
        {0.007f, 0, 0},               // 3: 0.007 off vertex 0 along x
        {5, 5.0059f, 5},              // 4: a second, farther partner of vertex 1
        {-3, 2, 1 + e / 2},           // 5
    });
    EXPECT_EQ(pairsWith(mine.get(), theirs.get()), (Pairs{{0, 1}, {1, 0}, {1, 4}, {3, 5}}));

    // Paired once: moving the meshes afterwards changes nothing.
    mine->getVertices()[0] = 100;
    mine->getMeshInternals()->_identifySharedVertices(0);
    std::list<int> own, other;
    mine->getMeshInternals()->getSharedVertices(0, own, other);
    EXPECT_EQ(own, (std::list<int>{0, 1, 1, 3}));
}

// Every partner within the tolerance, up to 16 per vertex: its nearest, the lower index among
// equally near ones. Vertices many at one place (a mesh read short leaves every vertex at the
// origin) make 16 x 16 pairs, not one per pair of vertices, and one warning naming the meshes.
TEST(MeshInternals, SeamVertexTakesEveryPartnerUpToItsSixteenNearest)
{
    MeshPtr mine = buildMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    MeshPtr theirs = buildMesh({
        {0.004f, 0, 0},   // 0, 1: partners of vertex 0
        {0, 0.003f, 0},
        {1, 0.002f, 0},   // 2, 3: of vertex 1
        {1, -0.002f, 0},
        {2, 0, 0.001f},   // 4, 5, 6: of vertex 2, twice at one place
        {2, 0, -0.001f},
        {2, 0, 0.001f},
    });
    {
        MessageCapture messages;
        EXPECT_EQ(pairsWith(mine.get(), theirs.get()),
                  (Pairs{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {2, 6}}));
        EXPECT_TRUE(messages.warnings().empty());
    }

    struct Case {
        const char* what;
        std::vector<std::array<float, 3>> crowd;  // around the one vertex at the origin
        std::vector<int> kept;
        bool warned;
    };
    // Farther with a lower index.
    auto nearing = [](int n) {
        std::vector<std::array<float, 3>> out;
        for (int k = 0; k < n; k++) {
            float r = 0.0058f - 0.0002f * float(k);
            out.push_back({r * std::cos(0.39f * float(k)), r * std::sin(0.39f * float(k)), 0});
        }
        return out;
    };
    // Exactly equally far: one axis at 2^-8, another at 2^-9, either sign.
    auto equallyNear = [](int n) {
        std::vector<std::array<float, 3>> out;
        for (int axes = 0; axes < 6; axes++)
            for (int signs = 0; signs < 4; signs++) {
                std::array<float, 3> p{0, 0, 0};
                p[size_t(axes / 2)] = (signs & 1 ? -1 : 1) * 0.00390625f;
                p[size_t((axes / 2 + 1 + axes % 2) % 3)] = (signs & 2 ? -1 : 1) * 0.001953125f;
                out.push_back(p);
            }
        out.resize(size_t(n));
        return out;
    };
    std::vector<int> first16(16), last16(16);
    for (int k = 0; k < 16; k++) {
        first16[size_t(k)] = k;
        last16[size_t(k)] = k + 4;
    }
    const Case cases[] = {
        {"sixteen at one place", std::vector<std::array<float, 3>>(16, {0, 0, 0}), first16, false},
        {"twenty at one place", std::vector<std::array<float, 3>>(20, {0, 0, 0}), first16, true},
        {"twenty, the higher the nearer", nearing(20), last16, true},
        {"twenty equally near", equallyNear(20), first16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pairs own, other;
        for (int b : c.kept) {
            own.emplace_back(0, b);
            other.emplace_back(b, 0);
        }
        // Either way round: the crowd around one vertex keeps the same partners.
        MeshPtr one = buildMesh({{0, 0, 0}}, {}, "palm");
        MeshPtr crowd = buildMesh(c.crowd, {}, "finger");
        MessageCapture messages;
        EXPECT_EQ(pairsWith(one.get(), crowd.get()), own);
        EXPECT_EQ(pairsWith(crowd.get(), one.get()), other);
        ASSERT_EQ(messages.warnings().size(), c.warned ? 2u : 0u);
        if (c.warned) {
            EXPECT_NE(messages.warnings()[0].find("palm and finger"), std::string::npos);
            EXPECT_NE(messages.warnings()[1].find("finger and palm"), std::string::npos);
        }
    }

    const int n = 4000;
    MeshPtr shortRead = buildMesh(std::vector<std::array<float, 3>>(n, {0, 0, 0}));
    MeshPtr otherShortRead = buildMesh(std::vector<std::array<float, 3>>(n, {0, 0, 0}));
    MessageCapture messages;
    Pairs pairs = pairsWith(shortRead.get(), otherShortRead.get());
    ASSERT_EQ(pairs.size(), size_t(16 * 16));
    for (int k = 0; k < 16 * 16; k++)
        ASSERT_EQ(pairs[size_t(k)], std::make_pair(k / 16, k % 16));
    EXPECT_EQ(messages.warnings().size(), 1u);
}

// A texture seam splits a seam vertex of the neighbour in two, at one place or nearly: both take
// this mesh's vertex, and both follow it when it moves.
TEST(MeshInternals, SplitSeamVertexFollowsOnBothSides)
{
    for (float apart : {0.0f, 0.001f}) {
        SCOPED_TRACE(apart);
        MeshPtr torso = buildMesh({{0, 0, 0}, {1, 0, 0}}, {}, "torso");
        MeshPtr arm = buildMesh({{1, 0, 0}, {2, 0, 0}, {1, apart, 0}}, {}, "arm");
        ASSERT_EQ(pairsWith(torso.get(), arm.get()), (Pairs{{1, 0}, {1, 2}}));
        setWeights(torso.get(), 1, {3, 5, -1, -1}, {0.25f, 0.75f, 0, 0});
        gVector moved(1.2f, 0.1f, 0);
        torso->setNodeLocation(1, moved);
        torso->getMeshInternals()->synchroniseBoundaries();
        for (int v : {0, 2}) {
            gVector p;
            arm->getNodeCoords(v, p);
            EXPECT_EQ(p, gVector(1.2f, 0.1f, 0)) << "vertex " << v;
            EXPECT_EQ(bonesOf(arm.get(), v), (std::array<int, 4>{3, 5, -1, -1})) << "vertex " << v;
        }
    }
}

// A vertex far out, kept in a mesh by mistake, must not widen the cells to the whole span: the
// others keep cells of their own (and pairing its linear time).
TEST(MeshInternals, SeamGridCellsKeepTheirSizeBesideAFarVertex)
{
    std::vector<std::array<float, 3>> sheet, shifted;
    for (int x = 0; x < 64; x++)
        for (int y = 0; y < 64; y++) {
            sheet.push_back({0.05f * float(x), 0.05f * float(y), 0});
            shifted.push_back({0.05f * float(x) + 0.001f, 0.05f * float(y), 0});
        }
    shifted.push_back({1e30f, 0, 0});
    SeamGrid grid(shifted.front().data(), int(shifted.size()), 0.006f);
    EXPECT_GE(grid.cells(), sheet.size());

    MeshPtr mine = buildMesh(sheet);
    MeshPtr theirs = buildMesh(shifted);
    Pairs pairs = pairsWith(mine.get(), theirs.get());
    ASSERT_EQ(pairs.size(), sheet.size());
    for (int v = 0; v < int(sheet.size()); v++)
        ASSERT_EQ(pairs[size_t(v)], std::make_pair(v, v));
}

TEST(MeshInternals, SeamPairingMatchesTheQuadraticSearch)
{
    // Vertices on a coarse lattice, a quarter exactly on it and the rest jittered by about the
    // tolerance, so that many lie near the edge of it and of the grid's cells; crowds of more than
    // 16 at one place and within the tolerance of one place.
    std::mt19937 random(1789);
    std::uniform_int_distribution<int> lattice(-6, 6);
    std::uniform_real_distribution<float> jitter(-0.009f, 0.009f);
    std::uniform_real_distribution<float> nudge(-0.001f, 0.001f);
    auto cloud = [&](int n) {
        std::vector<std::array<float, 3>> points;
        for (int i = 0; i < n; i++) {
            bool onLattice = random() % 4 == 0;
            float x = lattice(random) * 0.01f, y = lattice(random) * 0.01f;
            points.push_back(onLattice ? std::array<float, 3>{x, y, 0}
                                       : std::array<float, 3>{x + jitter(random),
                                                              y + jitter(random), jitter(random)});
        }
        for (int i = 20; i < 40; i++)
            points[size_t(i)] = {0.02f, 0.03f, 0};
        for (int i = 40; i < 60; i++)
            points[size_t(i)] = {-0.04f + nudge(random), nudge(random), nudge(random)};
        // One place three times, one far out, and vertices that are not finite.
        points[5] = points[7] = points[3];
        points[9] = {1e30f, -1e30f, 1e30f};
        points[11][1] = std::nanf("");
        points[13][0] = INFINITY;
        return points;
    };
    for (float tolerance : {0.006f, 0.0f, 0.02f}) {
        SCOPED_TRACE(tolerance);
        tnSmoothSkin::s_seamVertexEpsilon = tolerance;
        MeshPtr mine = buildMesh(cloud(400));
        MeshPtr theirs = buildMesh(cloud(400));
        bool cut = false;
        Pairs expected = bruteForcePairs(mine.get(), theirs.get(), tolerance, cut);
        MessageCapture messages;
        EXPECT_EQ(pairsWith(mine.get(), theirs.get()), expected);
        EXPECT_EQ(messages.warnings().size(), cut ? 1u : 0u);
        EXPECT_TRUE(cut);
        EXPECT_GT(expected.size(), 100u);
    }
}

TEST(MeshInternals, SynchronisingCopiesPositionNormalAndRigOntoTheNeighbour)
{
    Seam seam;
    float* v = seam.mine->getVertices();
    v[3] = 1.5f;
    seam.mine->getNormals()[5] = -1;
    setWeights(seam.mine.get(), 1, {3, 5, -1, -1}, {0.25f, 0.75f, 0, 0});
    seam.mine->getMeshInternals()->synchroniseBoundaries();

    gVector p, n;
    seam.theirs->getNodeCoords(0, p);
    seam.theirs->getNodeNormal(0, n);
    EXPECT_EQ(p, gVector(1.5f, 0, 0));
    EXPECT_EQ(n, gVector(0, 0, -1));
    EXPECT_EQ(bonesOf(seam.theirs.get(), 0), (std::array<int, 4>{3, 5, -1, -1}));
    EXPECT_EQ(weightsOf(seam.theirs.get(), 0), (std::array<float, 4>{0.25f, 0.75f, 0, 0}));
    // The neighbour's other vertex is untouched.
    seam.theirs->getNodeCoords(1, p);
    EXPECT_EQ(p, gVector(2, 0, 0));
}

TEST(MeshInternals, ValidatingBlendsSharedBonesOrTakesTheSingleBoneRecord)
{
    {
        MessageCapture messages;
        Seam seam;
        setWeights(seam.mine.get(), 1, {3, 5, -1, -1}, {0.6f, 0.4f, 0, 0});
        setWeights(seam.theirs.get(), 0, {3, 5, -1, -1}, {0.5f, 0.5f, 0, 0});
        seam.mine->getMeshInternals()->validateSharedVertices();
        for (tnMeshGeometry* mesh : {seam.mine.get(), seam.theirs.get()}) {
            std::array<float, 4> w = weightsOf(mesh, mesh == seam.mine.get() ? 1 : 0);
            EXPECT_NEAR(w[0], 0.55f, 1e-6f);
            EXPECT_NEAR(w[1], 0.45f, 1e-6f);
        }
        ASSERT_EQ(messages.texts('F').size(), 1u);
        EXPECT_NE(messages.texts('F')[0].find("meshes torso arm - vertex 1 (3 0.550000, 5 "
                                              "0.450000, -1 0.000000 -1 0.000000), vertex 0"),
                  std::string::npos);
    }
    struct Case {
        std::array<float, 4> mine;
        bool neighbourTakesMine;
    };
    for (Case c : {Case{{1, 0, 0, 0}, true}, Case{{0.5f, 0.5f, 0, 0}, false}}) {
        Seam seam;
        setWeights(seam.mine.get(), 1, {1, 2, -1, -1}, c.mine);
        setWeights(seam.theirs.get(), 0, {7, 8, 9, -1}, {0.2f, 0.3f, 0.5f, 0});
        std::array<int, 4> expected = c.neighbourTakesMine ? std::array<int, 4>{1, 2, -1, -1}
                                                           : std::array<int, 4>{7, 8, 9, -1};
        seam.mine->getMeshInternals()->validateSharedVertices();
        EXPECT_EQ(bonesOf(seam.mine.get(), 1), expected);
        EXPECT_EQ(bonesOf(seam.theirs.get(), 0), expected);
    }
    // A rigid mesh is never validated.
    Seam seam;
    setWeights(seam.mine.get(), 1, {1, -1, -1, -1}, {1, 0, 0, 0});
    setWeights(seam.theirs.get(), 0, {7, -1, -1, -1}, {1, 0, 0, 0});
    startUp();
    tnSegmentImp head("head", nullptr);
    seam.mine->setRigidSegment(&head);
    seam.mine->getMeshInternals()->validateSharedVertices();
    EXPECT_EQ(bonesOf(seam.theirs.get(), 0)[0], 7);
}

TEST(MeshInternals, InfluenceOffsetIsInTheBoneFrame)
{
    MeshPtr mesh = buildMesh({{1, 1, 0}});
    gMatrix frame;
    xyztomatrix(frame, 0, 0, PI / 2);
    frame.setTranslation(gVector(1, 0, 0));
    tnMeshInternals* rig = mesh->getMeshInternals();
    rig->setRigInfo(0, 2, 4, 1.0f, frame, gVector(0, 1, 0), gVector(1, 1, 0));

    gVector o0, o1, o2, o3;
    ASSERT_EQ(rig->getVertexOffsets(0, o0, o1, o2, o3), 1);
    EXPECT_TRUE(componentsNear(o2.v, gVector(1, 0, 0).v, 3, 1e-6f));
    gMatrix f0, f1, f2, f3, expected;
    rig->getVertexFrames(0, f0, f1, f2, f3);
    xyztomatrix(expected, 0, 0, -PI / 2);
    EXPECT_TRUE(matricesNear(f2, expected, 1e-6f));
    gVector normal;
    rig->getVertexRestNormal(0, normal);
    EXPECT_EQ(normal, gVector(0, 1, 0));
    EXPECT_EQ(bonesOf(mesh.get(), 0), (std::array<int, 4>{0, 0, 4, 0}));
}

TEST(MeshInternals, LookupsOutOfRangeGiveNothing)
{
    // Faces 4 and 7 use vertex 5; vertex 6 is unused; face 2 names vertex 0 twice.
    std::vector<std::array<int, 3>> faces = {{0, 1, 2}, {1, 2, 3}, {0, 0, 3}, {2, 3, 4},
                                             {5, 1, 2}, {1, 3, 4}, {0, 1, 4}, {4, 3, 5}};
    MeshPtr mesh = buildMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0},
                              {9, 9, 9}},
                             faces);
    tnMeshInternals* rig = mesh->getMeshInternals();
    std::list<int> used;
    rig->getVertex2Faces(5, used);
    EXPECT_EQ(used, (std::list<int>{4, 7}));
    std::list<int> unused;
    rig->getVertex2Faces(6, unused);
    EXPECT_TRUE(unused.empty());
    EXPECT_EQ(rig->getNVertex2Faces(0), 4);
    rig->freeVertex2Faces();
    EXPECT_EQ(rig->getNVertex2Faces(5), 2);

    int bones[4];
    float weights[4];
    EXPECT_EQ(rig->getVertexBones(-1, bones), 0);
    EXPECT_EQ(rig->getVertexBones(7, bones), 0);
    EXPECT_EQ(rig->getVertexWeights(7, weights), 0);

    MeshPtr other = buildMesh({{0, 0, 0}});
    rig->setNeighbors({other.get(), other.get()});
    EXPECT_EQ(rig->getNeighbor(1), other.get());
    EXPECT_EQ(rig->getNeighbor(2), nullptr);

    TestLandmark first, second;
    rig->setLandmarkRefs({first.landmark, second.landmark});
    EXPECT_EQ(mesh->getNumLandmarks(), 2);
    EXPECT_EQ(mesh->getLandmark(1), second.landmark);
    EXPECT_EQ(mesh->getLandmark(2), nullptr);
    EXPECT_EQ(rig->getSegment(0), nullptr);
}

// The figure, material and segments a mesh refers to may be deleted while it lives: it then reads
// them as gone rather than reaching into freed memory.
TEST(MeshInternals, ObjectsDeletedUnderAMeshReadAsGone)
{
    startUp();
    tnFigure* figure = tnFigure::createInMemory("body");
    MeshPtr mesh(new tnMeshGeometry(3, 1, figure));
    tnMaterialImp* skin = tnMaterialImp::create("skin", figure);
    mesh->setMaterial(skin);
    {
        tnSegmentImp head("head", nullptr);
        mesh->setRigidSegment(&head);
        mesh->getMeshInternals()->getSegments().push_back(&head);
        EXPECT_EQ(mesh->getRigidSegment(), &head);
        EXPECT_EQ(mesh->getMeshInternals()->getSegment(0), &head);
    }
    EXPECT_EQ(mesh->getMaterial(0), skin);
    EXPECT_EQ(tnMaterial::destroy(figure, skin), 1);
    tnFigure::destroy(figure);

    EXPECT_EQ(mesh->getFigure(), nullptr);
    EXPECT_EQ(mesh->getMaterial(0), nullptr);
    EXPECT_EQ(mesh->getRigidSegment(), nullptr);
    EXPECT_EQ(mesh->getMeshInternals()->getSegment(0), nullptr);
    EXPECT_NE(mesh->getVertices(), nullptr);  // no skin to bring up to date any more
}
