// A segment's surface and materials: reading and replacing the surface, display flags, materials
// for the whole surface and per face, nodes, measures, scaling and saving.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "FigureParts.h"
#include "psurf.h"
#include "support/MaterialScene.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "support/RecordingFactory.h"
#include "support/SceneBuilders.h"
#include "support/ScratchDirectory.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "support/SurfacedSegments.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

// The figure bob starts with one segment, "arm", that has no surface. Tests use it either to read
// a surface from a file or as the case where one is missing; those that need a ready surface add a
// second segment, such as "leg".
class SegmentGeometry : public ::testing::Test {
protected:
    ScriptFileFinding files;

    // Hangs the segment from the fixture's segment "arm", the figure's root, at place.
    void hang(tnSegmentImp* s, const gMatrix& place)
    {
        // A failed ASSERT in here leaves only this function, not the test that called it, and
        // gtest allows it only because the function returns void.
        tnSiteImp* root = NewSite("root", segment);
        tnSiteImp* base = NewSite("base", s);
        // Said outright: left to the tree builder, the newest site would root the figure.
        ASSERT_EQ(1, figure->setRoot(root));
        tnJointImp* j = tnJointImp::create("hanger", figure);
        j->assignConnectivity(root, base);
        // The displacement alone puts the segment at place: with translation(10, 0, 0), node 7 of
        // a unit cube goes from (1, 1, 1) to (11, 1, 1).
        SetJointDisplacement(j, &place, nullptr, 0);
    }

    void SetUp() override
    {
        startUp();
        figure = new tnFigureImp("bob");
        figure->setBeingRead(0);
        segment = new tnSegmentImp("arm", figure);
    }
    void TearDown() override { tnFigure::destroy(figure); }

    tnFigureImp* figure = nullptr;
    tnSegmentImp* segment = nullptr;
};

// Gives the last n characters, the whole text if it is shorter, and "" for null. This lets a path
// be compared without the scratch directory in front of it.
std::string ending(const char* text, size_t n)
{
    std::string s = text ? text : "";
    return s.size() > n ? s.substr(s.size() - n) : s;
}

// ---- reading the surface ----

TEST_F(SegmentGeometry, SetPsurfAddsTheEndingOnlyToNamesWithoutIt)
{
    ScratchDirectory dir;
    std::string cube = dataText("psurf/cube.pss");
    dir.put("arm.pss", cube);
    dir.put(".pss.pss", cube);
    // The third name consists of the ending and nothing else. It counts as a name without an
    // ending, so ".pss" is read from ".pss.pss", while "arm" and "arm.pss" lead to the same file.
    struct Case {
        const char* given;
        const char* read;
    } cases[] = {{"arm", "/arm.pss"}, {"arm.pss", "/arm.pss"}, {".pss", "/.pss.pss"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        ASSERT_EQ(1, segment->setPsurf(c.given, nullptr));
        std::string read = c.read;
        EXPECT_EQ(read, ending(segment->getFileName(), read.size()));
        EXPECT_EQ(read, ending(segment->getPsurf()->filename, read.size()));
        // The segment and the surface both record the path that was read, whereas getName() gives
        // the file's name without its directory.
        EXPECT_STREQ(c.given[0] == '.' ? ".pss.pss" : "arm.pss", segment->getPsurf()->getName());
    }
}

TEST_F(SegmentGeometry, SetPsurfOfAMissingFileReportsAndKeepsTheSurface)
{
    ScratchDirectory dir;
    dir.put("arm.pss", dataText("psurf/cube.pss"));
    ASSERT_EQ(1, segment->setPsurf("arm", nullptr));
    tnPsurf* before = segment->getPsurf();
    // Copied into a string, so that the later comparison does not depend on the segment's own
    // buffer staying as it is.
    std::string file = segment->getFileName();
    MessageCapture capture;
    EXPECT_EQ(0, segment->setPsurf("nothing", nullptr));
    ASSERT_EQ(1u, capture.errors().size());
    // The message shows the name with the ending added, which is the name that was looked for, and
    // not the name as given.
    EXPECT_EQ("can't read psurf from \"nothing.pss\"\n", capture.errors()[0]);
    EXPECT_EQ(before, segment->getPsurf());
    EXPECT_EQ(file, segment->getFileName());
}

TEST_F(SegmentGeometry, SetPsurfRecordsCurvesAndPatchesInTheDisplayFlags)
{
    ScratchDirectory dir;
    dir.put("plain.pss", dataText("psurf/cube.pss"));
    dir.put("curved.pss", dataText("psurf/csurfs.pss"));
    ASSERT_EQ(1, segment->setPsurf("plain", nullptr));
    EXPECT_EQ(0, segment->getDisplay(tnSegment::SEG_HAS_CURVES));
    EXPECT_EQ(0, segment->getDisplay(tnSegment::SEG_HAS_PATCHES));
    EXPECT_EQ(2, segment->getDisplay(tnSegment::SEG_DISPLAY_MODE));
    ASSERT_EQ(1, segment->setPsurf("curved", nullptr));
    EXPECT_EQ(1, segment->getDisplay(tnSegment::SEG_HAS_CURVES));
    EXPECT_EQ(1, segment->getDisplay(tnSegment::SEG_HAS_PATCHES));
    // Reading the curved surface also changes the display mode, from 2 to 0, although nothing here
    // calls setDisplay.
    EXPECT_EQ(0, segment->getDisplay(tnSegment::SEG_DISPLAY_MODE));
}

// The replaced surface is freed (the sanitizer build sees a leak otherwise) and the new one takes
// the segment's materials, padded to its own attribute count.
TEST_F(SegmentGeometry, SetPsurfReplacesTheSurfaceAndKeepsTheMaterials)
{
    ScratchDirectory dir;
    dir.put("one.pss", dataText("psurf/cube.pss"));
    dir.put("two.pss", dataText("psurf/csurfs.pss"));
    ASSERT_EQ(1, segment->setPsurf("one", nullptr));
    ASSERT_EQ(1, segment->loadMaterials());
    tnMaterial* first = segment->getMaterials()[0];
    // Set up after the first surface and its materials are in place, so the one warning counted
    // below comes from the second setPsurf having to fill up the array to 3.
    MessageCapture capture;
    ASSERT_EQ(1, segment->setPsurf("two", nullptr));
    tnPsurf* s = segment->getPsurf();
    EXPECT_EQ(3, s->nattributes);
    EXPECT_EQ(3, segment->getNMaterials());
    // The segment and its surface must point at the very same array; otherwise a change of
    // material made through one would be missed by the other.
    EXPECT_EQ(segment->getMaterials(), s->attributes);
    EXPECT_EQ(first, s->attributes[0]);
    EXPECT_EQ(1u, capture.warnings().size());
}

// ---- materials ----

TEST_F(SegmentGeometry, LoadMaterialsTakesTheFiguresDefaultMaterials)
{
    tnSegmentImp* other = surfacedSegment(figure, "leg", unitCube());
    tnSegmentImp* hand =
        surfacedSegment(figure, "hand", buildPsurf(cubeNodes(), cubeFaces(), {0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(0, segment->loadMaterials());  // no surface
    ASSERT_EQ(1, other->loadMaterials());
    ASSERT_EQ(1, hand->loadMaterials());
    ASSERT_EQ(1, other->getNMaterials());
    ASSERT_EQ(2, hand->getNMaterials());
    // Both surfaces take the figure's default material for attribute 0, so the pool holds two
    // materials and not the three that one set per segment would make.
    EXPECT_EQ(other->getMaterials()[0], hand->getMaterials()[0]);
    EXPECT_EQ(hand->getMaterials(), hand->getPsurf()->attributes);
    EXPECT_TRUE(hand->getMaterials()[1]->isOwner(figure));
    EXPECT_EQ(2u, figure->getMaterialPool().size());
}

TEST_F(SegmentGeometry, SetMaterialsPadsAShortArrayWithNewMaterialsAndWarns)
{
    // The highest face attribute is 2, so the surface needs 3 materials. Two are given, and the
    // third is made new and owned by the figure.
    tnSegmentImp* s = surfacedSegment(figure, "leg", buildPsurf(cubeNodes(), cubeFaces(),
                                                                {0, 1, 2, 0, 1, 2}));
    s->setFileName("leg.pss");
    tnMaterial* given[2] = {tnMaterialImp::create("red", figure), tnMaterialImp::create("blue", figure)};
    MessageCapture capture;
    ASSERT_EQ(1, s->setMaterials(given, 2));
    ASSERT_EQ(1u, capture.warnings().size());
    EXPECT_EQ("inconsistent number of attributes (2) for segment 'bob.leg':\npsurf \"leg.pss\" has "
              "3 attributes",
              capture.warnings()[0]);
    ASSERT_EQ(3, s->getNMaterials());
    EXPECT_EQ(given[0], s->getMaterials()[0]);
    EXPECT_EQ(given[1], s->getMaterials()[1]);
    EXPECT_TRUE(s->getMaterials()[2]->isOwner(figure));
    EXPECT_EQ(s->getMaterials(), s->getPsurf()->attributes);
    // The segment's own array at the right count stays the very array.
    tnMaterial** own = s->getMaterials();
    // Drops the first warning, so the check for none below speaks only of the second call. That
    // call passes the segment its own array: freeing the old array before taking the new one would
    // destroy the very materials being set.
    capture.clear();
    ASSERT_EQ(1, s->setMaterials(own, 3));
    EXPECT_EQ(own, s->getMaterials());
    EXPECT_TRUE(capture.warnings().empty());
}

TEST_F(SegmentGeometry, SetMaterialPointsEveryFaceAtTheOneMaterial)
{
    tnSegmentImp* s = surfacedSegment(figure, "leg", buildPsurf(cubeNodes(), cubeFaces(),
                                                                {0, 1, 2, 0, 1, 2}));
    s->loadMaterials();
    tnMaterial* red = tnMaterialImp::create("red", figure);
    EXPECT_EQ(0, s->setMaterial(nullptr));
    ASSERT_EQ(1, s->setMaterial(red));
    EXPECT_EQ(1, s->getNMaterials());
    EXPECT_EQ(1, s->getPsurf()->nattributes);
    EXPECT_EQ(s->getMaterials(), s->getPsurf()->attributes);
    // The faces started with attributes up to 2. With a single material left, each of them must be
    // set back to 0, or it would index past the end of the array.
    for (int f = 0; f < 6; f++)
        EXPECT_EQ(0, s->getPsurf()->faceattributes[f]);
    EXPECT_EQ(1, s->getModified());
}

TEST_F(SegmentGeometry, SetFaceMaterialRefusesAMaterialTheSegmentDoesNotOwn)
{
    // A material of another figure is refused, while the figure's own and one made without an
    // owner are both accepted.
    tnSegmentImp* s = surfacedSegment(figure, "leg", unitCube());
    tnFigureImp* other = new tnFigureImp("ann");
    tnMaterial* foreign = tnMaterialImp::create("green", other);
    tnMaterial* mine = tnMaterialImp::create("red", figure);
    tnMaterial* scene = tnMaterialImp::create("blue", nullptr);
    EXPECT_EQ(0, segment->setFaceMaterial(0, mine));  // no surface
    EXPECT_EQ(0, s->setFaceMaterial(2, foreign));
    EXPECT_EQ(1, s->getNMaterials());
    EXPECT_EQ(0, s->getPsurf()->faceattributes[2]);
    // Each material that is not yet in the array is added at its end and the face gets its index:
    // mine becomes 1 and scene 2, after the material that was there at 0.
    ASSERT_EQ(1, s->setFaceMaterial(2, mine));
    ASSERT_EQ(1, s->setFaceMaterial(4, scene));
    ASSERT_EQ(3, s->getNMaterials());
    EXPECT_EQ(1, s->getPsurf()->faceattributes[2]);
    EXPECT_EQ(2, s->getPsurf()->faceattributes[4]);
    EXPECT_EQ(scene, s->getMaterials()[2]);
    EXPECT_EQ(3, s->getPsurf()->nattributes);
    EXPECT_EQ(s->getMaterials(), s->getPsurf()->attributes);
    ASSERT_EQ(1, s->setFaceMaterial(5, mine));  // already there: no new entry
    EXPECT_EQ(3, s->getNMaterials());
    EXPECT_EQ(1, s->getPsurf()->faceattributes[5]);
    // TearDown destroys only the fixture's figure, so this one has to be destroyed here.
    tnFigure::destroy(other);
}

TEST_F(SegmentGeometry, FaceAndNodeIndicesOutsideTheSurfaceAreReported)
{
    tnSegmentImp* s = surfacedSegment(figure, "leg", unitCube());
    tnMaterial* mine = tnMaterialImp::create("red", figure);
    MessageCapture capture;
    EXPECT_EQ(0, s->setFaceMaterial(6, mine));
    EXPECT_EQ(0, s->setFaceMaterial(-1, mine));
    gMatrix m;
    EXPECT_EQ(0, s->getNodeGlobal(8, &m));
    EXPECT_EQ(0, s->getNodeGlobal(0, nullptr));
    gVector p(5, 5, 5);
    s->setNodeLocation(-1, p);
    s->setNodeLocation(8, p);
    // A cube has faces 0 to 5 and nodes 0 to 7. Of the six refused calls five use an index outside
    // these, and five errors are expected: the null matrix is answered with 0 and no message.
    EXPECT_EQ(5u, capture.errors().size());
    EXPECT_EQ(0, s->getModified());
    EXPECT_EQ(1, s->getNodeGlobal(7, &m));
    EXPECT_TRUE(componentsNear(m.m[3], gVector(1, 1, 1).v, 3, TOL));
}

TEST_F(SegmentGeometry, ReplaceMaterialSwapsOnlyAMaterialInUse)
{
    tnSegmentImp* s = surfacedSegment(figure, "leg", unitCube());
    s->loadMaterials();
    tnMaterial* used = s->getMaterials()[0];
    tnMaterial* red = tnMaterialImp::create("red", figure);
    tnMaterial* unused = tnMaterialImp::create("blue", figure);
    EXPECT_EQ(0, s->replaceMaterial(unused, red));
    // The segment does not use red at this point, yet replacing a material by itself counts as
    // done. Being the same material is therefore enough, without a search of the array.
    EXPECT_EQ(1, s->replaceMaterial(red, red));
    EXPECT_EQ(1, s->replaceMaterial(used, red));
    EXPECT_EQ(red, s->getPsurf()->attributes[0]);
}

// ---- nodes and measures ----

TEST_F(SegmentGeometry, ClosestNodeIsTheLowestOfEquallyNearNodesInWorldCoordinates)
{
    gVector p(0.5f, 0, 0);
    EXPECT_EQ(-1, segment->getClosestNode(p));
    tnSegmentImp* s = surfacedSegment(figure, "leg", unitCube());
    EXPECT_EQ(0, s->getClosestNode(p));  // nodes 0 and 1 are as near
    hang(s, translation(10, 0, 0));
    gVector q(10, 0, 0);
    // This tells world from local coordinates. In world coordinates node 0 lies exactly on q; with
    // the local ones node 1 at (1, 0, 0) would be nearer, at a distance of 9 against 10.
    EXPECT_EQ(0, s->getClosestNode(q));
    gMatrix m;
    ASSERT_EQ(1, s->getNodeGlobal(7, &m));
    EXPECT_TRUE(componentsNear(m.m[3], gVector(11, 1, 1).v, 3, TOL));
}

// A node the surface reader would refuse is refused when set too: the surface, the segment's
// modified flag and the distance to another box stay as they were.
TEST_F(SegmentGeometry, NodesThatAreNotFiniteAreRefused)
{
    tnSegmentImp* s = surfacedSegment(figure, "leg", unitCube());
    tnSegmentImp* other = surfacedSegment(figure, "foot", unitCube());
    gMatrix away;
    away.m[3][0] = 5;
    hang(other, away);
    float before = -1, v[3];
    ASSERT_EQ(1, s->getMinDistance(other, &before, v, 0.01f));
    ASSERT_TRUE(std::isfinite(before));
    // Clears what setting up may have left, so the 0 checked after the loop shows that the refused
    // calls did not mark the segment.
    s->setModified(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const gVector bad[] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}, {nan, nan, nan}};
    for (const gVector& b : bad) {
        gVector p = b;
        // A new capture for each bad vector, so the 2 errors counted are one from the segment's
        // setter, for node 7, and one from the surface's own, for node 6.
        MessageCapture capture;
        s->setNodeLocation(7, p);
        s->getPsurf()->setNodeLocation(6, p);
        EXPECT_EQ(2u, capture.errors().size());
    }
    EXPECT_EQ(0, s->getModified());
    for (int node = 6; node < 8; ++node) {
        gMatrix m;
        ASSERT_EQ(1, s->getNodeGlobal(node, &m));
        EXPECT_TRUE(componentsNear(m.m[3], gVector(node == 7 ? 1.0f : 0.0f, 1, 1).v, 3, TOL)) << node;
    }
    float after = -1;
    ASSERT_EQ(1, s->getMinDistance(other, &after, v, 0.01f));
    // Compared exactly, as an unchanged surface must give the very same result. A NaN that had got
    // into the distance would fail too, since it is equal to nothing.
    EXPECT_EQ(before, after);
}

TEST_F(SegmentGeometry, MinDistanceToItselfIsZeroAndToNothingAnError)
{
    tnSegmentImp* s = surfacedSegment(figure, "leg", unitCube());
    // Starts at 7 so that the 0 expected below must have been written by the call.
    float dist = 7;
    float v[3];
    EXPECT_EQ(1, s->getMinDistance(s, &dist, v, 0.01f));
    EXPECT_EQ(0, dist);
    MessageCapture capture;
    EXPECT_EQ(0, s->getMinDistance(nullptr, &dist, v, 0.01f));
    // Once the segment without a surface is asked and once it is the argument. The message names
    // that segment both times, whichever side it is on.
    EXPECT_EQ(0, segment->getMinDistance(s, &dist, v, 0.01f));
    EXPECT_EQ(0, s->getMinDistance(segment, &dist, v, 0.01f));
    std::vector<std::string> expected = {"ERROR: Can't calculate the distace to nil segment \n",
                                         "ERROR: Segment bob.arm has no psurf \n",
                                         "ERROR: Segment bob.arm has no psurf \n"};
    EXPECT_EQ(expected, capture.errors());
}

TEST_F(SegmentGeometry, CentroidIsTheMiddleOfTheBox)
{
    // The box runs from (0, 0, 0) to (2, 4, 6), so its middle is (1, 2, 3). The third node is
    // there to tell this from the mean of the nodes, whose y would be 5/3.
    tnSegmentImp* s = surfacedSegment(figure, "leg", buildPsurf({{0, 0, 0}, {2, 4, 6}, {1, 1, 1}},
                                                                {{0, 1, 2}}));
    gVector c;
    EXPECT_EQ(0, segment->getCentroid(&c, 0));
    ASSERT_EQ(1, s->getCentroid(&c, 0));
    EXPECT_TRUE(componentsNear(c.v, gVector(1, 2, 3).v, 3, TOL));
}

TEST_F(SegmentGeometry, OtherGeometryIsMeasuredButNotAnsweredAsTheSurface)
{
    auto* mesh = new tnPsurf();  // any geometry that is not the segment's surface
    PsurfPtr cube = unitCube();
    mesh->nnodes = cube->nnodes;
    mesh->nodes = cube->nodes;
    mesh->flags = tnGeometry::NODE_COORDINATES;
    // The mesh now has the node array. Without this the cube, when its pointer goes out of scope,
    // would free the same nodes.
    cube->nodes = nullptr;
    ASSERT_EQ(1, segment->setGeometry(mesh));
    EXPECT_EQ(0, segment->setGeometry(mesh));
    // The mesh is held, as the bounding box below is measured from it, but getGeometry() answers
    // only with the segment's surface, and there is none.
    EXPECT_EQ(nullptr, segment->getGeometry());
    gVector min;
    gVector max;
    ASSERT_EQ(1, segment->getBoundingBox(&min, &max, 0, 0, nullptr));
    EXPECT_TRUE(componentsNear(max.v, gVector(1, 1, 1).v, 3, TOL));
}

// ---- moving, scaling and saving ----

TEST_F(SegmentGeometry, ApplyScaleScalesTheSurfaceSitesAndEveryJointOfTheFigure)
{
    tnSegmentImp* s = surfacedSegment(figure, "leg", unitCube());
    tnSegmentImp* foot = new tnSegmentImp("foot", figure);
    tnSiteImp* hip = site("hip", s);
    tnSiteImp* knee = site("knee", s, translation(1, 2, 3));
    tnSiteImp* ankle = site("ankle", foot);
    tnSiteImp* toe = site("toe", foot, translation(4, 0, 0));
    tnJointImp* j = tnJointImp::create("kneejoint", figure);
    j->assignConnectivity(knee, ankle);
    gMatrix offset = translation(0, 1, 1);
    SetJointDisplacement(j, &offset, nullptr, 0);
    (void)hip;
    gVector twice(2, 2, 2);
    // With 0 the scale goes into the nodes, sites and joints, and the absolute scale stays at 1.
    // With 1, further down, it is the other way round: the absolute scale becomes 2 and node 7
    // stays at 2 instead of going on to 4.
    s->applyScale(twice, 0);
    gMatrix location;
    knee->getLocation(&location);
    EXPECT_TRUE(componentsNear(location.m[3], gVector(2, 4, 6).v, 3, TOL));
    toe->getLocation(&location);  // another segment's site keeps its place
    EXPECT_TRUE(componentsNear(location.m[3], gVector(4, 0, 0).v, 3, TOL));
    gMatrix displacement;
    GetJointDisplacement(j, &displacement, nullptr);
    EXPECT_TRUE(componentsNear(displacement.m[3], gVector(0, 2, 2).v, 3, TOL));
    EXPECT_TRUE(componentsNear(s->getPsurf()->nodes[7], gVector(2, 2, 2).v, 3, TOL));
    EXPECT_TRUE(componentsNear(s->getPsurf()->scale, gVector(2, 2, 2).v, 3, TOL));
    EXPECT_EQ(1, figure->getModified());
    gVector absolute;
    s->getAbsoluteScale(absolute);
    EXPECT_TRUE(componentsNear(absolute.v, gVector(1, 1, 1).v, 3, TOL));
    s->applyScale(twice, 1);  // fast: only the absolute scale
    s->getAbsoluteScale(absolute);
    EXPECT_TRUE(componentsNear(absolute.v, gVector(2, 2, 2).v, 3, TOL));
    EXPECT_TRUE(componentsNear(s->getPsurf()->nodes[7], gVector(2, 2, 2).v, 3, TOL));
}

TEST_F(SegmentGeometry, TransformingTheSurfaceTellsTheDisplay)
{
    RecordingFactory factory;
    tnSegmentImp* s = surfacedSegment(figure, "leg", unitCube());
    // Forgets the calls recorded while the surface was being set up, so the count of one below
    // belongs to the transform alone.
    factory.clear();
    s->transformGeometry(translation(0, 0, 5));
    EXPECT_TRUE(componentsNear(s->getPsurf()->nodes[0], gVector(0, 0, 5).v, 3, TOL));
    EXPECT_EQ(1, factory.count("updateGeometry", "segment"));
    segment->transformGeometry(translation(0, 0, 5));  // no surface: nothing
    EXPECT_EQ(1, factory.count("updateGeometry", "segment"));
}

// A world save writes a moved copy: the live nodes are never moved, not even and back.
TEST_F(SegmentGeometry, SavingInWorldCoordinatesWritesAMovedCopy)
{
    ScratchDirectory dir;
    tnSegmentImp* s = surfacedSegment(figure, "leg", unitCube());
    hang(s, transform(0.3f, -0.7f, 1.1f, 5, 6, 7));
    // The 8 nodes of 3 floats each, read as one run of 24. The comparison below is exact because
    // moving the nodes out and back would leave rounding errors that a tolerance could hide.
    std::vector<float> before(&s->getPsurf()->nodes[0][0], &s->getPsurf()->nodes[0][0] + 24);
    s->setFileName("leg.pss");
    s->setModified(1);
    ASSERT_EQ(1, s->savePsurfToFile(dir.path("world.pss").c_str(), 1));
    std::vector<float> after(&s->getPsurf()->nodes[0][0], &s->getPsurf()->nodes[0][0] + 24);
    EXPECT_EQ(before, after);
    // Saving in world coordinates is an export: the segment keeps its file name and still counts
    // as modified. Only the local save further down takes over the new path and clears the flag.
    EXPECT_STREQ("leg.pss", s->getFileName());
    EXPECT_EQ(1, s->getModified());
    std::string path = dir.path("world.pss");
    std::unique_ptr<tnPsurf> written(readpsurf(&path[0], nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, written);
    gMatrix g;
    s->getGlobal(&g);
    // Makes sure that the segment really is away from the origin, as otherwise nodes written
    // without being moved would pass the comparison below.
    EXPECT_FALSE(matricesNear(g, gMatrix(), 0.5f));
    for (int i = 0; i < 8; i++) {
        float expected[3];
        vecmult(expected, s->getPsurf()->nodes[i], g.m);
        EXPECT_TRUE(componentsNear(written->nodes[i], expected, 3, 1e-4f)) << "node " << i;
    }
    ASSERT_EQ(1, s->savePsurfToFile(dir.path("local.pss").c_str(), 0));
    EXPECT_EQ(dir.path("local.pss"), s->getFileName());
    EXPECT_EQ(0, s->getModified());
    MessageCapture capture;
    EXPECT_EQ(0, s->savePsurfToFile(dir.path("no/such/dir.pss").c_str(), 0));
    // at(0) throws if no error was reported, so the test then fails cleanly instead of reading
    // past the end of an empty vector.
    EXPECT_EQ("can't open " + dir.path("no/such/dir.pss") + "\n", capture.errors().at(0));
    EXPECT_EQ(0, segment->saveGeometryToFile(dir.path("none.pss").c_str(), 0));
}

}  // namespace
