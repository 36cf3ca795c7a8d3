// The segment and site physics records: mass, density and volume kept consistent with the
// segment's surface, mass properties from it, and forces attached at sites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "support/SurfaceSegment.h"
#include "tnFigureImp.h"
#include "tnSegPhys.h"
#include "tnSitePhys.h"

namespace {

// A cube of the given edge with its corner at the segment's origin.
PsurfPtr cube(float edge)
{
    std::vector<Point> nodes = cubeNodes();
    for (Point& p : nodes)
        for (float& x : p)
            x *= edge;
    return buildPsurf(nodes, cubeFaces());
}

class PhysRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        figure = new tnFigureImp("bob");
        box = new SurfaceSegment("box", figure, cube(10));
        figure->setRootSite(site("base", box));
        figure->setBeingRead(0);
        phys = box->getPhysical();
    }

    tnFigureImp* figure = nullptr;
    SurfaceSegment* box = nullptr;
    tnSegPhys* phys = nullptr;
};

}  // namespace

TEST_F(PhysRecordTest, MassPropertiesComeFromTheSurfaceAtTheDensity)
{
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
    EXPECT_NEAR(1000 * 100 * 2.0 / 3, inertia[0][0], 1e-1);
    EXPECT_NEAR(1000 * 100 * 0.25, inertia[0][1], 1e-1);
}

TEST_F(PhysRecordTest, GivenMassAndDensityDecideTheOthers)
{
    figure->setModified(0);
    phys->setMass(500);
    EXPECT_FLOAT_EQ(1000, phys->getVolume());
    EXPECT_FLOAT_EQ(0.5f, phys->getDensity());
    EXPECT_EQ(1, phys->getMassFlag());
    EXPECT_EQ(1, figure->getModified());
    phys->setDensity(2);
    EXPECT_EQ(1, phys->getDensityFlag());
    EXPECT_FLOAT_EQ(250, phys->getVolume());
}

TEST_F(PhysRecordTest, NothingGivenMakesTheMassTheVolume)
{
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
    ASSERT_EQ(1, phys->calcSegPhys());
    gVector c;
    phys->getCenterOfMass(c);
    EXPECT_TRUE(componentsNear(c, gVector(5, 5, 5), 3, 1e-4f));
    EXPECT_EQ(1, phys->getCenterofmassFlag());
}

TEST_F(PhysRecordTest, SecondUpdateComputesNothing)
{
    ASSERT_EQ(1, phys->updateSegPhys(0));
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
    bare->getPhysical()->setMass(40);
    EXPECT_EQ(0, bare->getPhysical()->calcSegPhys());
    EXPECT_FLOAT_EQ(40, bare->getPhysical()->getMass());
    EXPECT_EQ(std::vector<std::string>{
                  "ERROR: the mass 40.00 could not be set; the segment bob.bare has no psurf \n"},
              messages.errors());
}

TEST_F(PhysRecordTest, NoForceTreeHoldsASegmentYet)
{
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
    const float f[3] = {0, 0, 1};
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
    tnSitePhys record(nullptr);
    const float f[3] = {1, 0, 0};
    EXPECT_EQ(0, record.addForce(0, f));
    EXPECT_EQ((std::vector<std::string>{
                  "ERROR in SitePhys::SitePhys(Site inSite): No site associated with phys\n",
                  "Error: no site (nil) defined \n"}),
              messages.errors());
}
