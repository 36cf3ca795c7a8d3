// The segment and site physics records: mass, density and volume kept consistent with the
// segment's surface, mass properties from it, and forces attached at sites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "InvDynamics.h"
#include "gList.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "support/SurfaceSegment.h"
#include "support/TestHuman.h"
#include "tnFigureImp.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSitePhys.h"
#include "tnTree.h"

namespace {

// A cube of the given edge with its corner at the segment's origin.
PsurfPtr cube(float edge)
{
    // Scaling from the origin keeps the corner there and multiplies the volume by the cube of the
    // edge: cube(10) spans 0 to 10 on each axis and holds 1000, the volume the tests below expect.
    std::vector<Point> nodes = cubeNodes();
    for (Point& p : nodes)
        for (float& x : p)
            x *= edge;
    return buildPsurf(nodes, cubeFaces());
}

// A box of the given edges with its lowest corner at `low`, faces wound outward.
PsurfPtr boxSurface(const float low[3], const float edges[3])
{
    // Unit cube coordinates are 0 or 1, so each becomes low or low + edge; the arm's y, with low
    // -1 and edge 2, runs from -1 to 1. The edges must be positive: one negative edge would mirror
    // the box and turn its faces inward.
    std::vector<Point> nodes = cubeNodes();
    for (Point& p : nodes)
        for (int i = 0; i < 3; i++)
            p[i] = low[i] + p[i] * edges[i];
    return buildPsurf(nodes, cubeFaces());
}

// The cube with every face wound the other way.
PsurfPtr inwardCube(float edge)
{
    // Reversed winding changes the sign of the enclosed volume, so edge 10 gives -1000 where
    // cube(10) gives 1000. The shape itself is the same; only the sign tells the two apart.
    std::vector<Point> nodes = cubeNodes();
    for (Point& p : nodes)
        for (float& x : p)
            x *= edge;
    return buildPsurf(nodes, reversed(cubeFaces()));
}

// Gives each test a figure "bob" with one segment, a 10 cm cube, whose site "base" is the figure's
// root. Tests add segments, joints and sites first and call tree() last, because a tree takes the
// segments the figure has at that moment. The expected numbers rest on the cube's volume of 1000
// and on its corner lying at the segment's origin, which puts its centre at (5, 5, 5).
class PhysRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        figure = new tnFigureImp("bob");
        box = new SurfaceSegment("box", figure, cube(10));
        // The root site has to exist before a test asks for getRoot(): tree() starts from it and
        // the weight tests attach their loads to it.
        figure->setRootSite(site("base", box));
        figure->setBeingRead(0);
        phys = box->getPhysical();
    }

    // A tree over every segment of the figure from the root site; the fixture keeps it.
    InvDynamics* tree()
    {
        // The scene tree is built before the marks go on: its builder uses the same flag.
        MkTamselTree();
        // The marks are on only while the force tree is being built and come off right after, so
        // that a later MkTamselTree(), which uses the same flag, does not meet them.
        for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
            s->setNodeFlag(tnNode::NF_TREEWALK, 1);
        auto* t = new InvDynamics(figure, static_cast<tnSiteImp*>(figure->getRoot()), 1);
        for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
            s->setNodeFlag(tnNode::NF_TREEWALK, 0);
        // The fixture owns the tree from here on. Callers get a plain pointer that is good until
        // the test ends and must not delete it.
        trees.emplace_back(t);
        return t;
    }

    // An arm hung from the box's tip by one z rotation, with a site "hand" 10 cm along its x.
    SurfaceSegment* addArm()
    {
        // The arm's box runs along x from its origin and is centred on that axis. Its volume is 10
        // * 2 * 2 = 40, so at unit density its mass is 40, the 0.040 in the joint force check
        // further down.
        const float low[3] = {0, -1, -1}, edges[3] = {10, 2, 2};
        auto* arm = new SurfaceSegment("arm", figure, boxSurface(low, edges));
        joint("elbow", figure, site("tip", box, translation(10, 10, 5)), site("shoulder", arm));
        site("hand", arm, translation(10, 0, 0));
        return arm;
    }

    tnFigureImp* figure = nullptr;
    SurfaceSegment* box = nullptr;
    // The box's own record, borrowed from the segment; the tests that need a record of their own
    // make one locally.
    tnSegPhys* phys = nullptr;
    // Declared as owning pointers so that the trees a test builds go away with the fixture.
    std::vector<std::unique_ptr<InvDynamics>> trees;
};

}  // namespace

TEST_F(PhysRecordTest, MassPropertiesComeFromTheSurfaceAtTheDensity)
{
    // Nothing is computed when the segment is made; the mark goes up only once calcSegPhys() has
    // run.
    EXPECT_EQ(0, phys->getHascom());
    ASSERT_EQ(1, phys->calcSegPhys());
    EXPECT_EQ(1, phys->getHascom());
    EXPECT_FLOAT_EQ(1000, phys->getVolume());
    EXPECT_FLOAT_EQ(1000, phys->getMass());
    EXPECT_FLOAT_EQ(1, phys->getDensity());
    gVector c;
    phys->getCenterOfMass(c);
    EXPECT_TRUE(componentsNear(c, gVector(5, 5, 5), 3, 1e-4f));
    float inertia[3][3];
    phys->getInertiamat(inertia);
    // The inertia is taken about the segment's origin, at the cube's corner, not about its centre.
    // For edge a the integral of y² + z² is m * a² * 2/3, here 1000 * 100 * 2/3 = 66667.
    EXPECT_NEAR(1000 * 100 * 2.0 / 3, inertia[0][0], 1e-1);
    // The off-diagonal entry is the plain product integral of x * y, m * a² / 4 = 25000, with a
    // positive sign. A tensor with negated products would fail here, and the world inertia test
    // relies on the same sign.
    EXPECT_NEAR(1000 * 100 * 0.25, inertia[0][1], 1e-1);
}

TEST_F(PhysRecordTest, GivenMassAndDensityDecideTheOthers)
{
    // Cleared first so that the check below shows setMass() itself marking the figure, not the
    // setup.
    figure->setModified(0);
    // With only a mass given, the volume comes from the surface and the density follows: 500 /
    // 1000 = 0.5.
    phys->setMass(500);
    EXPECT_FLOAT_EQ(1000, phys->getVolume());
    EXPECT_FLOAT_EQ(0.5f, phys->getDensity());
    EXPECT_EQ(1, phys->getMassFlag());
    EXPECT_EQ(1, figure->getModified());
    // Once a mass is given it stays fixed, so the new density changes the volume instead: 500 / 2
    // = 250, no longer the surface's 1000.
    phys->setDensity(2);
    EXPECT_EQ(1, phys->getDensityFlag());
    EXPECT_FLOAT_EQ(250, phys->getVolume());
}

TEST_F(PhysRecordTest, NothingGivenMakesTheMassTheVolume)
{
    // With neither flag up the default density of 1 is used, so the mass is 1 * 1000.
    EXPECT_EQ(1, phys->updateMassDensityVolume());
    EXPECT_FLOAT_EQ(1, phys->getDensity());
    EXPECT_FLOAT_EQ(1000, phys->getMass());
}

TEST_F(PhysRecordTest, GivenCentreIsReplacedByTheSurfacesButStaysMarked)
{
    figure->setModified(0);
    const float given[3] = {1, 2, 3};
    phys->setCenterOfMass(given);
    EXPECT_EQ(1, phys->getCenterofmassFlag());
    EXPECT_EQ(1, figure->getModified());
    // The calculation writes the surface's centre over (1, 2, 3) but leaves the flag up. The flag
    // therefore says that a centre was once given, not that the stored centre is the given one.
    ASSERT_EQ(1, phys->calcSegPhys());
    gVector c;
    phys->getCenterOfMass(c);
    EXPECT_TRUE(componentsNear(c, gVector(5, 5, 5), 3, 1e-4f));
    EXPECT_EQ(1, phys->getCenterofmassFlag());
}

TEST_F(PhysRecordTest, SecondUpdateComputesNothing)
{
    ASSERT_EQ(1, phys->updateSegPhys(0));
    // A centre that no calculation would produce is planted in a record marked as computed. If the
    // second update calculated again, (5, 5, 5) would replace it; the tolerance of 0 shows that it
    // only returned success.
    phys->setHascom(1);
    const float given[3] = {1, 2, 3};
    phys->setCenterOfMass(given);
    EXPECT_EQ(1, phys->updateSegPhys(0));
    gVector c;
    phys->getCenterOfMass(c);
    EXPECT_TRUE(componentsNear(c, gVector(1, 2, 3), 3, 0));
}

TEST_F(PhysRecordTest, SegmentWithoutSurfaceCannotBeComputed)
{
    auto* bare = new tnSegmentImp("bare", figure);
    MessageCapture messages;
    // The mass is stored although no density can be drawn from it: the error reports the missing
    // surface, and 40 is still there after the failed calculation.
    bare->getPhysical()->setMass(40);
    EXPECT_EQ(0, bare->getPhysical()->calcSegPhys());
    EXPECT_FLOAT_EQ(40, bare->getPhysical()->getMass());
    EXPECT_EQ(std::vector<std::string>{
                  "ERROR: the mass 40.00 could not be set; the segment bob.bare has no psurf \n"},
              messages.errors());
}

TEST_F(PhysRecordTest, NoForceTreeHoldsASegmentYet)
{
    // The sevens are sentinels. With no tree to ask, the calls return 0 and must leave the
    // caller's arrays as they were, so a caller has to look at the result before using them.
    double local[3] = {7, 7, 7}, inertial[3] = {7, 7, 7};
    EXPECT_EQ(0, phys->getForceFID(local, inertial));
    EXPECT_EQ(0, phys->getExternalForceFID(local, inertial));
    EXPECT_EQ(0, phys->FIDClearSegmentForces());
    EXPECT_EQ(7, local[0]);
}

// ---- site records ----

TEST_F(PhysRecordTest, ForceInTheSiteFrameIsTurnedIntoWorldAxes)
{
    // The site's z axis lies along world x.
    tnSiteImp* tip = site("tip", box, transform(0, PI / 2, 0, 1, 2, 3));
    tnSitePhys* record = tip->getPhysical();
    EXPECT_EQ(0, record->isForceAttached());
    EXPECT_EQ(0, record->isWeightAttached());
    // A force is a direction, so only the turn of the site matters: (0, 0, 1) along the site's z
    // becomes (1, 0, 0) in the world, and the site's offset (1, 2, 3) plays no part.
    const float f[3] = {0, 0, 1};
    // The first argument names the frame of the vector: 1 for the site's own, 0 for world axes.
    // Either way the record adds to both of its vectors, which keeps them describing one force.
    ASSERT_EQ(1, record->addForce(1, f));
    float local[3], world[3];
    record->getLocalForce(local);
    record->getGlobalForce(world);
    EXPECT_TRUE(componentsNear(local, gVector(0, 0, 1), 3, 1e-6f));
    EXPECT_TRUE(componentsNear(world, gVector(1, 0, 0), 3, 1e-6f));
    // The same force in world axes doubles both.
    const float w[3] = {1, 0, 0};
    ASSERT_EQ(1, record->addForce(0, w));
    record->getLocalForce(local);
    record->getGlobalForce(world);
    EXPECT_TRUE(componentsNear(local, gVector(0, 0, 2), 3, 1e-6f));
    EXPECT_TRUE(componentsNear(world, gVector(2, 0, 0), 3, 1e-6f));
}

TEST_F(PhysRecordTest, AttachedWeightPullsDownUnderTheScenesGravity)
{
    tnSitePhys* record = figure->getRoot()->getPhysical();
    // The result of 0 means that no tree took the force, not that nothing happened: the record
    // below holds the weight and both marks are up. The weight of 2 becomes 2 * 9.8067 = 19.6134
    // along negative y.
    EXPECT_EQ(0, record->FIDAttachWeightToSite(2));
    float world[3];
    record->getGlobalForce(world);
    EXPECT_TRUE(componentsNear(world, gVector(0, -19.6134f, 0), 3, 1e-4f));
    EXPECT_EQ(1, record->isForceAttached());
    EXPECT_EQ(1, record->isWeightAttached());
}

TEST_F(PhysRecordTest, RecordWithoutSiteReportsAndRefusesForces)
{
    MessageCapture messages;
    // Passing a null site to this constructor is reported at once, and the refused force adds the
    // second message. The capture has to start before the record is made to catch the first one.
    tnSitePhys record(nullptr);
    const float f[3] = {1, 0, 0};
    EXPECT_EQ(0, record.addForce(0, f));
    EXPECT_EQ((std::vector<std::string>{
                  "ERROR in SitePhys::SitePhys(Site inSite): No site associated with phys\n",
                  "Error: no site (nil) defined \n"}),
              messages.errors());
}

TEST_F(PhysRecordTest, FreshSiteRecordIsEmptyAndDescribesItsSiteToTheHost)
{
    tnSiteImp* tip = site("tip", box);
    tnSitePhys* record = tip->getPhysical();
    using Getter = void (tnSitePhys::*)(float*) const;
    for (Getter get : {&tnSitePhys::getLocalForce, &tnSitePhys::getGlobalForce,
                       &tnSitePhys::getLocalMoment, &tnSitePhys::getGlobalMoment,
                       &tnSitePhys::getVelocity, &tnSitePhys::getAcceleration}) {
        // Filled with sevens so that the zeros must come from the getter and not from an array
        // left untouched.
        float v[3] = {7, 7, 7};
        (record->*get)(v);
        EXPECT_TRUE(near3(v, 0, 0, 0, 0));
    }
    EXPECT_EQ(0, record->isForceAttached());
    EXPECT_EQ(0, record->isMomentAttached());
    EXPECT_EQ(0, record->isWeightAttached());

    const attachedloadinfo* load = record->getAttachedLoadInfo();
    ASSERT_NE(nullptr, load);
    // The load description is active from the start, before any load is attached, so this field
    // does not say whether there is one; the record's attached marks do.
    EXPECT_EQ(1, load->active);
    EXPECT_EQ(tip, load->site);
    for (void* slot : load->hostData)
        EXPECT_EQ(nullptr, slot);
    EXPECT_EQ(20.0f, load->scale);
    for (float v : load->values)
        EXPECT_EQ(0.0f, v);
    EXPECT_EQ(0, load->flags);

    // The force description is a structure of its own with its own default scale, 4 against the
    // load's 20, and names the same site.
    const attachedforceinfo* force = record->getAttachedForceInfo();
    ASSERT_NE(nullptr, force);
    EXPECT_EQ(tip, force->site);
    EXPECT_EQ(nullptr, force->hostData);
    EXPECT_EQ(0, force->flags);
    EXPECT_TRUE(near3(force->vector, 0, 0, 0, 0));
    EXPECT_EQ(4.0f, force->scale);
    EXPECT_EQ(nullptr, force->hostSlots[0]);
    EXPECT_EQ(nullptr, force->hostSlots[1]);

    // A record made without a site describes no site, and says nothing.
    MessageCapture messages;
    // The constructor without arguments leaves the site null without a message, unlike the one
    // that is passed a null site. Both descriptions can still be fetched and carry the null site.
    tnSitePhys bare;
    EXPECT_EQ(nullptr, bare.getAttachedLoadInfo()->site);
    EXPECT_EQ(nullptr, bare.getAttachedForceInfo()->site);
    EXPECT_TRUE(messages.all().empty());
}

// Each setter stores its vector as given and leaves its twin in the other frame alone.
TEST_F(PhysRecordTest, SiteVectorsAreSetWithoutTheirTwins)
{
    using Setter = void (tnSitePhys::*)(const float*);
    using Getter = void (tnSitePhys::*)(float*) const;
    // One row of the table: a setter, the getter that reads its vector back, and the getter for
    // the same quantity in the other frame.
    struct Row {
        Setter set;
        Getter get;
        Getter twin;
    };
    const Row rows[] = {
        {&tnSitePhys::setLocalForce, &tnSitePhys::getLocalForce, &tnSitePhys::getGlobalForce},
        {&tnSitePhys::setGlobalForce, &tnSitePhys::getGlobalForce, &tnSitePhys::getLocalForce},
        {&tnSitePhys::setLocalMoment, &tnSitePhys::getLocalMoment, &tnSitePhys::getGlobalMoment},
        {&tnSitePhys::setGlobalMoment, &tnSitePhys::getGlobalMoment, &tnSitePhys::getLocalMoment},
    };
    // The site is turned and given a starting force and moment so that the twins differ and are
    // not zero: world (1, 0, 0) is (0, 0, 1) in the site's frame. On an unturned or empty record a
    // twin wrongly kept in step would be harder to tell from one left alone.
    tnSitePhys* record = site("tip", box, transform(0, PI / 2, 0, 1, 2, 3))->getPhysical();
    const float start[3] = {1, 0, 0};
    ASSERT_EQ(1, record->addForce(0, start));
    ASSERT_EQ(1, record->addMoment(0, start));
    for (const Row& row : rows) {
        float twinBefore[3], got[3], twinAfter[3];
        (record->*row.twin)(twinBefore);
        // The value differs from the starting vectors, and both comparisons use a tolerance of 0,
        // so the setter has to store it exactly and the twin must not be recalculated at all.
        const float v[3] = {4, 5, 6};
        (record->*row.set)(v);
        (record->*row.get)(got);
        (record->*row.twin)(twinAfter);
        EXPECT_TRUE(near3(got, 4, 5, 6, 0));
        EXPECT_TRUE(componentsNear(twinAfter, twinBefore, 3, 0));
    }
}

// A world force followed by the same force in the site's frame doubles both vectors; moments go the
// same way on their own pair.
TEST_F(PhysRecordTest, WorldThenSiteFrameDoublesBothVectors)
{
    tnSiteImp* tip = site("tip", box, transform(0.3f, -1.1f, 0.7f, 4, -2, 9));
    // The figure is turned and moved as well, so the right answer needs the site's full world
    // frame; using its place within the segment alone would give other numbers.
    figure->setLocation(transform(0.5f, 0.2f, -0.4f, 10, 20, 30));
    tnSitePhys* record = tip->getPhysical();
    const gMatrix g = globalOf(tip);
    const float world[3] = {3, -1, 2};
    float inSite[3];
    // A rigid turn's inverse is its transpose: f * G^-1 has components f . axis_i.
    for (int i = 0; i < 3; i++)
        inSite[i] = world[0] * g.m[i][0] + world[1] * g.m[i][1] + world[2] * g.m[i][2];
    for (auto add : {&tnSitePhys::addForce, &tnSitePhys::addMoment}) {
        // The world force comes first and the same force in site coordinates second, so each call
        // converts in the opposite direction. If the two conversions were not inverses, the sums
        // would miss twice the input: (6, -2, 4) in the world.
        ASSERT_EQ(1, (record->*add)(0, world));
        ASSERT_EQ(1, (record->*add)(1, inSite));
    }
    float v[3];
    for (auto get : {&tnSitePhys::getGlobalForce, &tnSitePhys::getGlobalMoment}) {
        (record->*get)(v);
        EXPECT_TRUE(near3(v, 6, -2, 4, 1e-5f));
    }
    for (auto get : {&tnSitePhys::getLocalForce, &tnSitePhys::getLocalMoment}) {
        (record->*get)(v);
        EXPECT_TRUE(near3(v, 2 * inSite[0], 2 * inSite[1], 2 * inSite[2], 1e-5f));
    }
    // Adding a moment only sums the vectors; it does not put up the attached mark.
    EXPECT_EQ(0, record->isMomentAttached());
}

TEST_F(PhysRecordTest, MomentsTurnLikeForcesAndLeaveTheForcesAlone)
{
    tnSitePhys* record = site("tip", box, transform(0, PI / 2, 0, 1, 2, 3))->getPhysical();
    const float m[3] = {0, 0, 1};
    // Taken in the site's frame, this moment turns the way a force does, (0, 0, 1) to (1, 0, 0),
    // while the force vectors of the record stay zero.
    ASSERT_EQ(1, record->addMoment(1, m));
    float local[3], world[3], force[3];
    record->getLocalMoment(local);
    record->getGlobalMoment(world);
    record->getGlobalForce(force);
    EXPECT_TRUE(near3(local, 0, 0, 1, 1e-6f));
    EXPECT_TRUE(near3(world, 1, 0, 0, 1e-6f));
    EXPECT_TRUE(near3(force, 0, 0, 0, 0));
}

TEST_F(PhysRecordTest, SingularSiteFrameIsReportedAfterTheWorldVectorGrew)
{
    gMatrix flat;
    flat.m[0][0] = 0;  // the site's x axis collapses
    tnSiteImp* tip = site("tip", box, flat);
    tnSitePhys* record = tip->getPhysical();
    MessageCapture messages;
    const float f[3] = {1, 2, 3};
    // The world vector is added to before the site's frame is inverted. When the inversion fails
    // the call returns 0, yet the world vector has already grown and the local one is still zero,
    // so a result of 0 does not mean an unchanged record.
    EXPECT_EQ(0, record->addForce(0, f));
    // The mode 2 is treated like 0: the vector counts as one in world axes and arrives unturned in
    // the global moment.
    EXPECT_EQ(0, record->addMoment(2, f));
    const std::string text = "Error: Can't invert the matrix of global location and" +
                             std::string(20, ' ') + "orientation of the site tip.\n";
    EXPECT_EQ((std::vector<std::string>{text, text}), messages.errors());
    float v[3];
    record->getGlobalForce(v);
    EXPECT_TRUE(near3(v, 1, 2, 3, 0));
    record->getGlobalMoment(v);
    EXPECT_TRUE(near3(v, 1, 2, 3, 0));
    record->getLocalForce(v);
    EXPECT_TRUE(near3(v, 0, 0, 0, 0));

    // The attach operations say why and carry on.
    messages.clear();
    // Each attach operation leaves two messages, the failed inversion and then its own, and the
    // order of the expected list depends on that. The weight's mark goes up in spite of the
    // failure.
    EXPECT_EQ(0, record->FIDAttachWeightToSite(1));
    float g[3] = {0, 1, 0};
    EXPECT_EQ(0, record->FIDAttachForceToSite(g));
    EXPECT_EQ((std::vector<std::string>{
                  text, "can't calc. localforce for a weight  attached to the site 'tip'\n", text,
                  "can't calculate localforce attached to the site 'tip'\n"}),
              messages.errors());
    EXPECT_EQ(1, record->isWeightAttached());
}

TEST_F(PhysRecordTest, MomentOnARecordWithoutSiteIsRefusedSilently)
{
    tnSitePhys record;
    MessageCapture messages;
    const float m[3] = {1, 0, 0};
    // Here the record only returns 0, whereas addForce() on a record without a site also reports
    // an error.
    EXPECT_EQ(0, record.addMoment(1, m));
    EXPECT_TRUE(messages.all().empty());
}

// The weight reaches the tree that holds the site's segment; on the tree's root segment it is
// only recorded.
TEST_F(PhysRecordTest, AttachedWeightReachesTheForceTreeHoldingTheSegment)
{
    SurfaceSegment* arm = addArm();
    // The tree is built after the arm and its site exist, so the arm is among the segments it
    // holds. That is why the attach calls on the hand return 1.
    InvDynamics* t = tree();
    tnSitePhys* hand = figure->findSite("bob.arm.hand")->getPhysical();
    EXPECT_EQ(1, hand->FIDAttachWeightToSite(2));
    EXPECT_EQ(1, hand->isForceAttached());
    EXPECT_EQ(1, hand->isWeightAttached());
    double external[3];
    // The external force is read from the tree itself, which shows that the weight went beyond the
    // site's record.
    t->GetSegmentExternalForce(arm, external);
    EXPECT_NEAR(-19.6134, external[1], 1e-4);

    float pull[3] = {1, 0, 0};
    EXPECT_EQ(1, hand->FIDAttachForceToSite(pull));
    t->GetSegmentExternalForce(arm, external);
    EXPECT_NEAR(1, external[0], 1e-6);

    // The base site sits on the segment the tree is rooted at, which takes no force. The call
    // returns 0, but the record keeps the force and its mark; the weight mark stays down because
    // this was a plain force.
    tnSitePhys* base = figure->getRoot()->getPhysical();
    EXPECT_EQ(0, base->FIDAttachForceToSite(pull));
    EXPECT_EQ(1, base->isForceAttached());
    EXPECT_EQ(0, base->isWeightAttached());
    float world[3];
    base->getGlobalForce(world);
    EXPECT_TRUE(near3(world, 1, 0, 0, 0));
}

// Forces with a component that is not finite reach neither the site's record nor a tree: the
// joint's torques stay those of gravity alone.
TEST_F(PhysRecordTest, ForcesThatAreNotFiniteAreRefused)
{
    SurfaceSegment* arm = addArm();
    InvDynamics* t = tree();
    tnSiteImp* handSite = static_cast<tnSiteImp*>(figure->findSite("bob.arm.hand"));
    tnSitePhys* hand = handSite->getPhysical();
    tnJoint* elbow = figure->findJoint("elbow");
    ASSERT_NE(nullptr, elbow);
    // The torque under gravity alone is the yardstick for the end of the test. The elbow has one
    // rotation, so one number is enough.
    t->Compute(1);
    double before[1];
    t->GetJointTorque(elbow, before);
    const float inf = INFINITY, nan = std::nanf("");
    // Each row pairs one way of attaching a bad force with the vector the message prints. One such
    // component is enough to refuse the whole vector, as in (1, 0, -inf). The weight 1e38 is
    // itself finite, but multiplied by gravity it passes the largest float, about 3.4e38, and
    // becomes infinite, so the check has to look at the resulting force.
    const struct {
        std::function<int()> attach;
        const char* force;
    } cases[] = {
        {[&] { float f[3] = {nan, 0, 0}; return hand->FIDAttachForceToSite(f); }, "(nan, 0, 0)"},
        {[&] { float f[3] = {0, inf, 0}; return hand->FIDAttachForceToSite(f); }, "(0, inf, 0)"},
        {[&] { float f[3] = {1, 0, -inf}; return hand->FIDAttachForceToSite(f); }, "(1, 0, -inf)"},
        {[&] { return hand->FIDAttachWeightToSite(-nan); }, "(0, nan, 0)"},
        {[&] { return hand->FIDAttachWeightToSite(1e38f); }, "(0, -inf, 0)"},
        {[&] {
             // This row goes to the tree directly, past the site's record, so the tree must do the
             // refusing by itself. The lambda returns 0 only to fit the common check.
             double f[3] = {0, 0, nan};
             t->AttachForce(handSite, f);
             return 0;
         },
         "(0, 0, nan)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.force);
        MessageCapture messages;
        EXPECT_EQ(0, c.attach());
        EXPECT_EQ(std::vector<std::string>{std::string("ERROR: the force ") + c.force +
                                           " attached to the site 'bob.arm.hand' is not finite; "
                                           "nothing is attached\n"},
                  messages.errors());
    }
    // A refusal has to come before anything is stored: marks, record and tree are all still empty
    // after six attempts.
    EXPECT_EQ(0, hand->isForceAttached());
    EXPECT_EQ(0, hand->isWeightAttached());
    float world[3];
    hand->getGlobalForce(world);
    EXPECT_TRUE(near3(world, 0, 0, 0, 0));
    double external[3];
    t->GetSegmentExternalForce(arm, external);
    EXPECT_EQ(0, external[0]);
    EXPECT_EQ(0, external[1]);
    EXPECT_EQ(0, external[2]);
    t->Compute(1);
    double after[1];
    t->GetJointTorque(elbow, after);
    // The comparison is exact on purpose. A NaN that slipped into the tree would spread into the
    // torque, and NaN equals nothing, so it could not pass here.
    EXPECT_EQ(before[0], after[0]);
}

// ---- segment records ----

TEST_F(PhysRecordTest, FreshSegmentRecordHoldsNothing)
{
    // A record made on its own has no segment. Everything in it starts at zero except the density,
    // which starts at 1, the value used when none is given.
    tnSegPhys record;
    EXPECT_EQ(0.0f, record.getMass());
    EXPECT_EQ(1.0f, record.getDensity());
    EXPECT_EQ(0.0f, record.getVolume());
    EXPECT_EQ(0.0f, record.getGroupMass());
    EXPECT_EQ(0u, record.getFlags());
    float c[3] = {7, 7, 7};
    record.getGroupCentroid(c);
    EXPECT_TRUE(near3(c, 0, 0, 0, 0));
    gVector com(7, 7, 7);
    record.getCenterOfMass(com);
    EXPECT_TRUE(near3(com.v, 0, 0, 0, 0));
    float m[3][3], w[3][3];
    record.getInertiamat(m);
    record.getIglobal(0, w);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            EXPECT_EQ(0.0f, m[i][j]);
            EXPECT_EQ(0.0f, w[i][j]);
        }
    // Without a segment there is nothing to turn by: the stored matrix comes back, even forced.
    const float given[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    record.setIglobal(given);
    record.getIglobal(1, w);
    EXPECT_EQ(6.0f, w[1][2]);
}

// The host's eight slots and the two force fields: each setter reaches its own slot only.
TEST_F(PhysRecordTest, HostSlotsHoldWhatTheHostSets)
{
    // A setter and getter pair for one slot, wrapped so that the loops below can treat all slots
    // alike.
    struct Slot {
        std::function<void(tnSegPhys*, const float*)> set;
        std::function<void(const tnSegPhys*, float*)> get;
    };
// Pastes the slot's name onto set and get, so one word in the table yields both lambdas. It is
// needed for this table only and is undefined straight after.
#define SLOT(name) {[](tnSegPhys* p, const float* v) { p->set##name(v); }, \
                    [](const tnSegPhys* p, float* v) { p->get##name(v); }}
    const std::vector<Slot> slots = {
        SLOT(LinearVelocity),  SLOT(AngularVelocity),  SLOT(LinearAcceleration),
        SLOT(AngularAcceleration), SLOT(LinearMomentum), SLOT(AngularMomentum),
        SLOT(ExternalForce),   SLOT(ExternalTorque),
    };
#undef SLOT
    for (const Slot& slot : slots) {
        float fresh[3] = {7, 7, 7};
        slot.get(phys, fresh);
        EXPECT_TRUE(near3(fresh, 0, 0, 0, 0));
    }
    // All slots are written before any is read, each with values of its own: slot 3 gets (3, 3.5,
    // -3). A setter that reached a neighbouring slot would show up as a wrong value there.
    for (size_t k = 0; k < slots.size(); k++) {
        const float v[3] = {float(k), float(k) + 0.5f, -float(k)};
        slots[k].set(phys, v);
    }
    // The two force fields are set last, with nines that no slot uses, to show that writing them
    // leaves the eight slots alone.
    const float force[3] = {9, 9, 9};
    phys->setForceInLocalFrame(force);
    phys->setForceInInertialFrame(force);
    for (size_t k = 0; k < slots.size(); k++) {
        float got[3];
        slots[k].get(phys, got);
        EXPECT_TRUE(near3(got, float(k), float(k) + 0.5f, -float(k), 0)) << "slot " << k;
    }
}

TEST_F(PhysRecordTest, GlobalInertiaIsStoredUntilForced)
{
    ASSERT_EQ(1, phys->calcSegPhys());
    // Nine different numbers reveal a swap of rows and columns: entry [2][1] must read 8, where a
    // transposed matrix would give 6.
    const float given[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    phys->setIglobal(given);
    float out[3][3];
    phys->getIglobal(0, out);
    EXPECT_EQ(8.0f, out[2][1]);
    // The argument 1 asks for a fresh matrix, worked out from the segment's own inertia, and the
    // one set by hand no longer counts.
    phys->getIglobal(1, out);
    float local[3][3];
    phys->getInertiamat(local);
    // The box is not turned: the world matrix is its own.
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(componentsNear(out[i], local[i], 3, 1e-2f));
}

// The cases of the record's rules, each on a fresh 10 cm cube or on a fresh segment without a
// surface, with the results and messages they give ("{}" stands for the segment's full name).
TEST_F(PhysRecordTest, MassDensityAndVolumeRules)
{
    // One rule: act runs on a new record, and the remaining fields are what must be found
    // afterwards. With bare set the segment has no surface. The messages must match in number and
    // order, so an empty list demands silence.
    struct Case {
        const char* name;
        bool bare;
        std::function<void(tnSegPhys*)> act;
        float mass, density, volume;
        unsigned flags;
        std::vector<std::string> errors;
    };
    const unsigned M = tnSegPhys::PHYS_MASS, D = tnSegPhys::PHYS_DENSITY;
    const std::vector<Case> cases = {
        {"zero and negative densities are ignored", false,
         [](tnSegPhys* p) {
             // A density of zero or below is dropped without a message and without its flag, so
             // the record still reads as untouched.
             p->setDensity(0);
             p->setDensity(-2);
         },
         0, 1, 0, 0, {}},
        {"a mass gives the density", false, [](tnSegPhys* p) { p->setMass(500); }, 500, 0.5f,
         1000, M, {}},
        {"a density after the mass divides it", false,
         [](tnSegPhys* p) {
             // The second step keeps the mass and gives up the surface's volume: 500 / 2 = 250.
             p->setMass(500);
             p->setDensity(2);
         },
         500, 2, 250, M | D, {}},
        {"a density alone gives the mass", false, [](tnSegPhys* p) { p->setDensity(3); }, 3000,
         3, 1000, D, {}},
        {"nothing given: unit density, the mass is the volume", false,
         [](tnSegPhys* p) { EXPECT_EQ(1, p->updateMassDensityVolume()); }, 1000, 1, 1000, 0, {}},
        {"a given negative density stops the mass", false,
         [](tnSegPhys* p) {
             // storeDensity() puts the value and its flag in place without the check that
             // setDensity() makes, which is how a negative density gets into the record. The mass
             // is then stored, but no volume is worked out and it stays 0.
             p->storeDensity(-1);
             p->setMass(10);
         },
         10, -1, 0, M | D, {"ERROR: the negative density -1.00 was found; the segment {} \n"}},
        {"no surface and one flag: nothing, silently", true,
         [](tnSegPhys* p) {
             // A mass alone leaves both density and volume open, and there is no surface to settle
             // either, so the update returns 0. The density of 1 that is read back is just the
             // default.
             p->storeMass(5);
             EXPECT_EQ(0, p->updateMassDensityVolume());
         },
         5, 1, 0, M, {}},
        {"no surface, both flags, negative density", true,
         [](tnSegPhys* p) {
             // Both flags would be enough to find a volume, but the sign of the density is checked
             // first, so no negative volume of -2.5 is stored.
             p->storeMass(5);
             p->storeDensity(-2);
             EXPECT_EQ(0, p->updateMassDensityVolume());
         },
         5, -2, 0, M | D, {"ERROR: the negative density -2.00 was found; the segment {} \n"}},
        {"no surface, both flags: the volume follows, no inertia", true,
         [](tnSegPhys* p) {
             // Mass and density together give the volume without any surface, 6 / 2 = 3. The
             // centre and the inertia still need one, so both calls return 0, with a single
             // message between them.
             p->storeMass(6);
             p->storeDensity(2);
             EXPECT_EQ(0, p->calcSegPhys());
             EXPECT_EQ(0, p->updateSegPhys(1));
         },
         6, 2, 3, M | D,
         {"ERROR: can't calculate inertial properties of the segment {} without psurf \n"}},
        {"masses that are not finite or below 0 are refused", false,
         [](tnSegPhys* p) {
             // The check comes before anything is stored, so three refused values leave mass and
             // flags at zero.
             p->setMass(std::nanf(""));
             p->setMass(INFINITY);
             p->setMass(-1000);
         },
         0, 1, 0, 0,
         {"ERROR: the mass nan could not be set; the segment {} takes a finite mass of 0 or more \n",
          "ERROR: the mass inf could not be set; the segment {} takes a finite mass of 0 or more \n",
          "ERROR: the mass -1000 could not be set; the segment {} takes a finite mass of 0 or more "
          "\n"}},
        {"a refused mass keeps the one before", false,
         [this](tnSegPhys* p) {
             p->setMass(500);
             // Cleared again because the accepted mass of 500 has marked the figure; the check at
             // the end then shows that the refused mass does not mark it.
             figure->setModified(0);
             p->setMass(-1);
         },
         500, 0.5f, 1000, M,
         {"ERROR: the mass -1 could not be set; the segment {} takes a finite mass of 0 or more \n"}},
        {"densities that are not finite, or whose mass overflows, are refused", false,
         [](tnSegPhys* p) {
             // An infinite negative density is reported, unlike the -2 that is ignored in silence.
             // The value 1e38 is finite, but times the volume of 1000 it would make a mass of
             // 1e41, beyond the range of a float.
             p->setDensity(std::nanf(""));
             p->setDensity(-INFINITY);
             p->setDensity(1e38f);
         },
         0, 1, 0, 0,
         {"ERROR: the density nan couldn't be set; the segment {} takes a finite density \n",
          "ERROR: the density -inf couldn't be set; the segment {} takes a finite density \n",
          "ERROR: the density 1e+38 couldn't be set; the segment {} would get an infinite mass \n"}},
        {"a huge density after a mass only shrinks the volume", false,
         [](tnSegPhys* p) {
             // The same 1e38 is accepted when a mass is already given, because it now divides
             // instead of multiplying: 500 / 1e38 = 5e-36, which a float can hold.
             p->setMass(500);
             p->setDensity(1e38f);
         },
         500, 1e38f, 5e-36f, M | D, {}},
        {"no surface: no mass", true, [](tnSegPhys* p) { p->setMass(40); }, 40, 1, 0, M,
         {"ERROR: the mass 40.00 could not be set; the segment {} has no psurf \n"}},
        {"no surface: no density", true, [](tnSegPhys* p) { p->setDensity(2); }, 0, 2, 0, D,
         {"ERROR: the density 2.00 couldn't be set; the segment {} has no psurf \n"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The segments of all cases join the same figure, so each gets a name of its own, which
        // also appears in the messages.
        const std::string name = "part" + std::to_string(n++);
        tnSegmentImp* segment = c.bare ? new tnSegmentImp(name.c_str(), figure)
                                       : new SurfaceSegment(name.c_str(), figure, cube(10));
        tnSegPhys* p = segment->getPhysical();
        // Reset after the segment is built and before the case runs, so that only the case's own
        // calls can mark the figure.
        figure->setModified(0);
        MessageCapture messages;
        c.act(p);
        EXPECT_FLOAT_EQ(c.mass, p->getMass());
        EXPECT_FLOAT_EQ(c.density, p->getDensity());
        EXPECT_FLOAT_EQ(c.volume, p->getVolume());
        EXPECT_EQ(c.flags, p->getFlags());
        std::vector<std::string> want;
        // Works on a copy of the text and expects a "{}" in it; an expected message without one
        // would make replace() throw.
        for (std::string text : c.errors)
            want.push_back(text.replace(text.find("{}"), 2, "bob." + name));
        EXPECT_EQ(want, messages.errors());
        // Only a mass or density that took marks the figure.
        const bool took = c.errors.empty() && (c.flags & (M | D)) != 0 && !c.bare;
        EXPECT_EQ(took ? 1 : 0, figure->getModified());
    }
}

// Runs on a figure that belongs to a human, where the message about a missing surface is held
// back.
class HumanSegPhysTest : public MadeHumanTest {};

TEST_F(HumanSegPhysTest, MassOnAHumansSegmentWithoutSurfaceIsSilent)
{
    ASSERT_NE(nullptr, figure->getHuman());
    auto* bare = new tnSegmentImp("bare", figure);
    MessageCapture messages;
    // On a plain figure the same call reports an error. Here the mass is stored and flagged just
    // the same, only without the message.
    bare->getPhysical()->setMass(40);
    EXPECT_FLOAT_EQ(40, bare->getPhysical()->getMass());
    EXPECT_EQ(1, bare->getPhysical()->getMassFlag());
    EXPECT_TRUE(messages.errors().empty());
}

// The world centre and inertia of a turned, moved box, against the box's own ones turned by hand.
TEST_F(PhysRecordTest, WorldMassPropertiesOfATurnedBox)
{
    const float low[3] = {0, 0, 0}, edges[3] = {10, 4, 2};
    auto* slab = new SurfaceSegment("slab", figure, boxSurface(low, edges));
    joint("hinge", figure, site("top", box, translation(0, 10, 0)), site("under", slab));
    MkTamselTree();
    // Turns about all three axes and an offset bring each term of the formulas below into play; a
    // wrong sign or a swapped index could hide in a simpler placement.
    const gMatrix place = transform(0.4f, -0.9f, 1.3f, 5, -7, 11);
    figure->setLocation(place);
    tnSegPhys* record = slab->getPhysical();
    // The world values go into the same fields as the segment's own, so from here on
    // getCenterOfMass() and getInertiamat() answer in world axes.
    ASSERT_EQ(1, record->calcSegPhysGlobals());
    EXPECT_EQ(1, record->getHascom());

    const gMatrix g = globalOf(slab);
    const double m = 80;  // 10 x 4 x 2 at unit density
    double c[3], central[3][3] = {};
    // The slab's lowest corner is at its origin, so half its edges is its centre in its own frame.
    const double half[3] = {5, 2, 1};
    for (int i = 0; i < 3; i++) {
        // Points are row vectors here: row 3 of the matrix is the offset and rows 0 to 2 are the
        // segment's axes in the world.
        c[i] = g.m[3][i];
        for (int k = 0; k < 3; k++)
            c[i] += half[k] * g.m[k][i];
    }
    // Principal moments of a box about its own centre, m * (b² + c²) / 12 for the two edges across
    // each axis: about 133.3, 693.3 and 773.3.
    const double own[3] = {m * (16 + 4) / 12, m * (100 + 4) / 12, m * (100 + 16) / 12};
    // Turns the diagonal matrix into world axes, still about the centre of mass.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                central[i][j] += g.m[k][i] * own[k] * g.m[k][j];
    gVector com;
    record->getCenterOfMass(com);
    EXPECT_TRUE(near3(com.v, float(c[0]), float(c[1]), float(c[2]), 1e-3f));
    float world[3][3];
    record->getInertiamat(world);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            // The parallel axis theorem moves the inertia from the centre to the world origin,
            // with a and b as the two axes other than i. Off the diagonal the record holds plain
            // products, so the turned tensor's entry enters with its sign reversed and m * c_i *
            // c_j is added.
            const int a = (i + 1) % 3, b = (i + 2) % 3;
            const double want = i == j ? central[i][i] + m * (c[a] * c[a] + c[b] * c[b])
                                       : -central[i][j] + m * c[i] * c[j];
            EXPECT_NEAR(want, world[i][j], 1e-4 * (1 + std::fabs(want))) << i << "," << j;
        }
}

// The inertia turned into world axes equals the inertia of the world nodes, for random turns of a
// box off the segment's origin (so that its products of inertia are not zero).
TEST_F(PhysRecordTest, GlobalInertiaMatchesTheWorldNodesUnderRandomTurns)
{
    const float low[3] = {1, -3, 2}, edges[3] = {6, 3, 1.5f};
    auto* odd = new SurfaceSegment("odd", figure, boxSurface(low, edges));
    // With the root site on this segment, the figure's location turns it directly, without a joint
    // to the box.
    figure->setRootSite(site("at", odd));
    tnSegPhys* record = odd->getPhysical();
    // A fixed seed repeats the same turns from run to run, so a failing trial can be found again
    // by its number.
    std::mt19937 random(46);
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
    for (int trial = 0; trial < 40; trial++) {
        // The offset stays zero because getIglobal() only turns the inertia. Moving the box would
        // change the inertia of its world nodes about the world origin, and the two results could
        // no longer agree.
        figure->setLocation(transform(angle(random), angle(random), angle(random), 0, 0, 0));
        // Needed in each trial: the world calculation of the trial before has left world values in
        // the record, and turning those would apply a turn twice. For the same reason the turned
        // matrix is read before calcSegPhysGlobals().
        ASSERT_EQ(1, record->calcSegPhys());
        float turned[3][3], nodes[3][3];
        record->getIglobal(1, turned);
        ASSERT_EQ(1, record->calcSegPhysGlobals());
        record->getInertiamat(nodes);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                ASSERT_NEAR(nodes[i][j], turned[i][j], 2e-3f * (1 + std::fabs(nodes[i][j])))
                    << "trial " << trial << " entry " << i << "," << j;
    }
}

// The segment's window on the trees: the joint's force and the attached loads after a static
// computation, the root's segment answering nothing, and clearing.
TEST_F(PhysRecordTest, SegmentForcesComeFromTheTreesHoldingIt)
{
    SurfaceSegment* arm = addArm();
    // The arm's mass has to be known before the static computation, or the joint would have only
    // the attached weight to hold up.
    ASSERT_EQ(1, arm->getPhysical()->calcSegPhys());
    InvDynamics* t = tree();
    ASSERT_NE(nullptr, t);
    tnSitePhys* hand = figure->findSite("bob.arm.hand")->getPhysical();
    ASSERT_EQ(1, hand->FIDAttachWeightToSite(2));
    tnSegPhys* record = arm->getPhysical();
    double lf[3], wf[3], le[3], we[3];
    ASSERT_EQ(1, record->FIDGetStaticSegmentForces(lf, wf, le, we));
    EXPECT_NEAR(-19.6134, we[1], 1e-4);
    // At rest the joint holds up the arm and its load.
    const double g = env->getGravity();
    // The joint pushes up with the opposite of everything pulling down: the attached 19.6134 plus
    // the arm's own 0.040 * g, about 20.006 in total.
    EXPECT_NEAR(19.6134 + 0.040 * g, wf[1], 1e-3);
    EXPECT_NEAR(0, wf[0], 1e-4);
    // The static computation also leaves the external force in the record's host slot, so it can
    // be read without asking the tree again.
    float slot[3];
    record->getExternalForce(slot);
    EXPECT_NEAR(-19.6134f, slot[1], 1e-4f);

    // The root's segment is in no tree.
    double untouched[3] = {7, 7, 7};
    EXPECT_EQ(0, phys->getForceFID(untouched, untouched));
    EXPECT_EQ(0, phys->FIDGetStaticSegmentForces(untouched, untouched, untouched, untouched));
    EXPECT_EQ(7, untouched[0]);

    // Clearing takes the attached weight out of the tree. The next read still succeeds, since the
    // tree goes on holding the segment, and now gives zero.
    EXPECT_EQ(1, record->FIDClearSegmentForces());
    ASSERT_EQ(1, record->getExternalForceFID(le, we));
    EXPECT_NEAR(0, we[1], 1e-9);
}

// A surface of one face has no volume and one wound inward a negative one: neither may give a
// density or a mass, as if the segment had no surface.
TEST_F(PhysRecordTest, OnlyAPositiveVolumeCounts)
{
    std::vector<std::pair<const char*, PsurfPtr>> surfaces;
    surfaces.emplace_back("flat", unitSquare());
    surfaces.emplace_back("inside_out", inwardCube(10));
    for (auto& entry : surfaces) {
        SCOPED_TRACE(entry.first);
        const std::string name = entry.first;
        auto* segment = new SurfaceSegment(entry.first, figure, std::move(entry.second));
        tnSegPhys* p = segment->getPhysical();
        MessageCapture messages;
        // A result of 0 means no usable volume, both for the flat face's zero and for the -1000 of
        // the inward cube.
        EXPECT_EQ(0, p->calcVolume());
        // The mass is stored and the missing surface reported, while density and volume keep their
        // defaults. Dividing by -1000 would otherwise have given a density of -0.5.
        p->setMass(500);
        EXPECT_FLOAT_EQ(1, p->getDensity());
        EXPECT_FLOAT_EQ(0, p->getVolume());
        // With a mass already given, the density needs no surface: 500 / 2 = 250. That is why the
        // list below holds only the message from setMass().
        p->setDensity(2);
        EXPECT_FLOAT_EQ(500, p->getMass());
        EXPECT_FLOAT_EQ(250, p->getVolume());
        EXPECT_EQ((std::vector<std::string>{"ERROR: the mass 500.00 could not be set; the segment "
                                            "bob." + name + " has no psurf \n"}),
                  messages.errors());

        // Nothing given: no mass from the surface, and so no inertia either.
        auto* other = new SurfaceSegment((name + "2").c_str(), figure,
                                         name == "flat" ? unitSquare() : inwardCube(10));
        messages.clear();
        // This call fails silently; the single message expected below comes from updateSegPhys().
        EXPECT_EQ(0, other->getPhysical()->updateMassDensityVolume());
        EXPECT_EQ(0, other->getPhysical()->updateSegPhys(0));
        EXPECT_FLOAT_EQ(0, other->getPhysical()->getMass());
        EXPECT_EQ(0, other->getPhysical()->getHascom());
        EXPECT_EQ((std::vector<std::string>{"tnSegPhys: can't recalculate the phys. properties  of "
                                            "the segment bob." + name + "2 \n"}),
                  messages.errors());

        // The figure's inertia pass refuses the same surfaces: no negative mass, no inertia.
        figure->inertia(1);
        EXPECT_FLOAT_EQ(0, other->getPhysical()->getMass());
        float inertia[3][3];
        other->getPhysical()->getInertiamat(inertia);
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(0, inertia[i / 3][i % 3]);
    }
}
