// A figure's mass, its centre of mass in the site "center_of_mass", and the force-tree operations
// it fronts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gList.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "support/SurfaceSegment.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnSegPhys.h"
#include "tnSim.h"
#include "tnSitePhys.h"

namespace {

// The unit cube centred on the segment's origin.
PsurfPtr centredCube()
{
    // Taking half off each coordinate moves corners from 0 and 1 to -0.5 and 0.5. Both loops go by
    // reference, so the shift reaches `nodes` before the surface is built from it.
    std::vector<Point> nodes = cubeNodes();
    for (Point& p : nodes)
        for (float& x : p)
            x -= 0.5f;
    return buildPsurf(nodes, cubeFaces());
}

// A figure of two unit cubes of 10 g and 30 g whose centres stand at x = 0 and x = 4 in the world;
// the big one hangs from the small one by a rigid joint.
struct Dumbbell {
    // The struct has no destructor, so the figure outlives it. A test that builds several in turn
    // with the same name has to destroy each figure itself.
    explicit Dumbbell(const char* name = "bell")
    {
        figure = new tnFigureImp(name);
        small = new SurfaceSegment("small", figure, centredCube());
        big = new SurfaceSegment("big", figure, centredCube());
        base = site("base", small);
        tnSiteImp* end = site("end", small);
        bar = tnJointImp::create("bar", figure);
        // Neither "end" nor "in" is given an offset, so both lie at the centre of their cube, and
        // the bar's displacement is exactly the distance between the two centres.
        bar->assignConnectivity(end, site("in", big));
        gMatrix reach = translation(4, 0, 0);
        SetJointDisplacement(bar, &reach, nullptr, 0);
        // The figure gets its root and stops counting as being read only once its segments, sites
        // and bar are in place.
        figure->setRootSite(base);
        figure->setBeingRead(0);
        // Each cube has a volume of 1, so the density is also the mass: 10 and 30.
        small->getPhysical()->setDensity(10);
        big->getPhysical()->setDensity(30);
    }
    // Moves the big cube along x by d more.
    void stretch(float d)
    {
        // The present displacement is read, changed and written back, so stretches add up: after
        // `stretch(8)` the big cube stands at 4 + 8 = 12.
        gMatrix m;
        GetJointDisplacement(bar, &m, nullptr);
        m.m[3][0] += d;
        SetJointDisplacement(bar, &m, nullptr, 0);
    }
    // Plain pointers to parts that belong to the figure; they dangle once the figure is destroyed.
    tnFigureImp* figure;
    SurfaceSegment *small, *big;
    tnSiteImp* base;
    tnJointImp* bar;
};

gVector globalPosition(tnSite* s)
{
    gVector p;
    s->getGlobalPosition(p);
    return p;
}

class FigureMassTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

}  // namespace

TEST_F(FigureMassTest, InertiaSumsTheSegmentsAndKeepsTheirInertiaInThousandths)
{
    Dumbbell bell;
    // The argument 0 asks for an unforced pass, which is enough here because no segment has been
    // computed yet.
    bell.figure->inertia(0);
    EXPECT_FLOAT_EQ(40, bell.figure->getMass());
    tnSegPhys* big = bell.big->getPhysical();
    EXPECT_FLOAT_EQ(30, big->getMass());
    EXPECT_EQ(1, big->getHascom());
    float inertia[3][3];
    big->getInertiamat(inertia);
    // A cube of edge 1 and mass 30 has the moment 30 / 6 = 5 about an axis through its centre,
    // kept as 0.005. The products off the diagonal vanish by symmetry.
    EXPECT_NEAR(30.0 / 6 / 1000, inertia[0][0], 1e-7);
    EXPECT_NEAR(0, inertia[0][1], 1e-7);
}

TEST_F(FigureMassTest, ForcedPassRecomputesButKeepsCentresAndGivenMasses)
{
    Dumbbell bell;
    bell.figure->inertia(0);
    // The value 0.25 is exact in a float, so the comparison at the end can use a tolerance of 0
    // and prove that the centre was not touched at all.
    const float given[3] = {0.25f, 0, 0};
    bell.small->getPhysical()->setCenterOfMass(given);
    // This contradicts the density of 30 on purpose: a pass that worked the mass out again would
    // bring back 30 and a total of 40.
    bell.big->getPhysical()->setMass(90);
    // A computed record is left alone unless forced.
    bell.small->getPhysical()->setHascom(1);
    bell.figure->inertia(1);
    // The small cube gives 10 from its density and the big one keeps the 90 it was given, so the
    // total is 100.
    EXPECT_FLOAT_EQ(100, bell.figure->getMass());
    gVector c;
    bell.small->getPhysical()->getCenterOfMass(c);
    EXPECT_TRUE(componentsNear(c, gVector(0.25f, 0, 0), 3, 0));
}

// inertia keeps the last positive total; FigureInertia stores whatever it sums.
TEST_F(FigureMassTest, ZeroTotalIsStoredOnlyByTheFlatFunction)
{
    auto* figure = new tnFigureImp("ghost");
    // The segment has no surface, so it adds nothing and the sum is 0. The mass of 12 set next is
    // what tells keeping from storing.
    new tnSegmentImp("bare", figure);
    figure->setMass(12);
    figure->inertia(0);
    EXPECT_FLOAT_EQ(12, figure->getMass());
    FigureInertia(figure, 0);
    EXPECT_FLOAT_EQ(0, figure->getMass());
}

TEST_F(FigureMassTest, CentreIsTheMassWeightedMeanOfTheSegmentCentres)
{
    Dumbbell bell;
    bell.figure->inertia(0);
    float c[3];
    bell.figure->computeCOM(c);
    // Weighted by mass, the centre is (10 * 0 + 30 * 4) / 40 = 3; a plain mean of the two centres
    // would give 2.
    EXPECT_TRUE(componentsNear(c, gVector(3, 0, 0), 3, 1e-5f));
    gVector viaSlot;
    bell.figure->calcCOM(&viaSlot, 0);
    EXPECT_TRUE(componentsNear(viaSlot, gVector(3, 0, 0), 3, 1e-5f));
}

TEST_F(FigureMassTest, CentreOfMassSiteIsMadeOnTheRootSegmentAndKeptUpToDate)
{
    Dumbbell bell;
    gVector local;
    // No mass pass is run first: getCOM by itself has to work out the masses, make the site and
    // bring it up to date.
    bell.figure->getCOM(local);
    tnSite* site = bell.figure->getCOMSite();
    ASSERT_NE(nullptr, site);
    EXPECT_STREQ("bell.small.center_of_mass", site->getFullName());
    // The local position equals the global one only because the small cube, which carries the
    // site, stands unturned at the world's origin.
    EXPECT_TRUE(componentsNear(local, gVector(3, 0, 0), 3, 1e-5f));
    EXPECT_TRUE(componentsNear(globalPosition(site), gVector(3, 0, 0), 3, 1e-5f));
    EXPECT_EQ(0, COMOutOfDate(bell.figure));
    // A second setCOM with nothing changed must leave the stamp alone, which shows that the centre
    // was not computed again.
    int stamp = bell.figure->getCOMStamp();
    bell.figure->setCOM();
    EXPECT_EQ(stamp, bell.figure->getCOMStamp());
    // The big cube goes from 4 to 12, so the centre becomes 30 * 12 / 40 = 9. The pointer `site`
    // is still good afterwards, as the site is moved and not replaced.
    bell.stretch(8);
    EXPECT_EQ(1, COMOutOfDate(bell.figure));
    bell.figure->setCOM();
    EXPECT_GT(bell.figure->getCOMStamp(), stamp);
    EXPECT_TRUE(componentsNear(globalPosition(site), gVector(9, 0, 0), 3, 1e-5f));
}

// A figure read back from its file already holds the site "center_of_mass": it is taken where the
// file put it, not doubled by a "center_of_mass0", and it follows the figure once that changes.
TEST_F(FigureMassTest, CentreOfMassSiteFromTheFileIsTakenAsItIs)
{
    Dumbbell bell;
    bell.figure->inertia(0);
    // The site is put at 2 although the true centre is 3, so that a site taken as found can be
    // told from one moved to the computed centre.
    tnSiteImp* given = site("center_of_mass", bell.small, translation(2, 0, 0));
    bell.figure->setCOM();
    EXPECT_EQ(static_cast<tnSite*>(given), bell.figure->getCOMSite());
    EXPECT_EQ(nullptr, tnObject::find(bell.small->getSites(), "center_of_mass0"));
    EXPECT_TRUE(componentsNear(globalPosition(given), gVector(2, 0, 0), 3, 1e-5f));
    // While a file is read the site stays where the file put it.
    bell.stretch(8);
    // The flag belongs to the shared environment and has to be cleared by hand straight after the
    // call. The setCOM that follows moves the site to 9, so the skipped call did not mark the
    // centre as up to date.
    env->inParser = 1;
    bell.figure->setCOM();
    env->inParser = 0;
    EXPECT_TRUE(componentsNear(globalPosition(given), gVector(2, 0, 0), 3, 1e-5f));
    bell.figure->setCOM();
    EXPECT_TRUE(componentsNear(globalPosition(given), gVector(9, 0, 0), 3, 1e-5f));
}

// Stretching by 1 moves the centre by 0.75: the site follows only when that is not less than the
// threshold, but the centre counts as computed either way.
TEST_F(FigureMassTest, SiteFollowsOnlyMovesOfAtLeastTheThreshold)
{
    struct Case {
        float epsilon;
        float siteX;
    };
    // The centre goes from 30 * 4 / 40 = 3 to 30 * 5 / 40 = 3.75. A threshold of 1 leaves the site
    // at 3, while one of exactly 0.75 lets it move.
    for (Case c : {Case{1.0f, 3}, Case{0.75f, 3.75f}}) {
        Dumbbell bell;
        bell.figure->inertia(0);
        bell.figure->setCOM();
        // The threshold is changed only after the first setCOM, so both cases start with the site
        // at 3.
        tnSim::setFigureCOMEpsilon(c.epsilon);
        int stamp = bell.figure->getCOMStamp();
        bell.stretch(1);
        bell.figure->setCOM();
        EXPECT_GT(bell.figure->getCOMStamp(), stamp);
        EXPECT_TRUE(componentsNear(globalPosition(bell.figure->getCOMSite()),
                                   gVector(c.siteX, 0, 0), 3, 1e-5f))
            << "epsilon " << c.epsilon;
        // The threshold is set through the class and not on the figure, so destroying the figure
        // would not bring the old value back.
        tnSim::setFigureCOMEpsilon(1.0f);
        tnFigure::destroy(bell.figure);
    }
}

TEST_F(FigureMassTest, FigureOfNoMassLeavesItsSiteWhereItIs)
{
    auto* figure = new tnFigureImp("ghost");
    auto* bare = new tnSegmentImp("bare", figure);
    // The root site lies at y = 2 in the segment and stands at the world's origin, so the
    // segment's own origin is at y = -2. That is where the new site is found.
    figure->setRootSite(site("base", bare, translation(0, 2, 0)));
    figure->setBeingRead(0);
    figure->setCOM();
    ASSERT_NE(nullptr, figure->getCOMSite());
    gVector p = globalPosition(figure->getCOMSite());
    // Dividing by a total mass of 0 would give a position that is not a number, so each component
    // is tested before the comparison.
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(std::isfinite(p.v[i]));
    EXPECT_TRUE(componentsNear(p, gVector(0, -2, 0), 3, 1e-6f));
    // The stamp is set even without mass, so the centre counts as computed.
    EXPECT_GT(figure->getCOMStamp(), 0);
}

TEST_F(FigureMassTest, FiguresHungFromTheFigureCountAndGetTheirMassesFirst)
{
    Dumbbell bell;
    // A 30 g cube hung 4 cm along x from the small cube's base.
    Dumbbell other("other");
    // The small cube of the hung figure is made almost massless, so that it hardly shows in the
    // sum, while its figure still has two segments to go through.
    other.small->getPhysical()->setDensity(0.0001f);
    tnSegmentImp* big = other.big;
    big->getPhysical()->setDensity(60);
    gMatrix at = translation(4, 0, 0);
    // The figure is first placed at x = 4 and then hung. As `bell.base` is at the origin, its
    // small cube stands at 4 and its big one at 4 + 4 = 8.
    SetJointDisplacement(other.figure->getRootJointImp(), &at, nullptr, 0);
    ASSERT_EQ(1, other.figure->setRootJoint(bell.base));
    // No mass pass has reached the hung figure yet. The positive mass found later must therefore
    // come from the calls made on bell alone.
    ASSERT_EQ(0, other.figure->getMass());
    bell.figure->inertia(0);
    gVector c;
    bell.figure->calcCOM(&c, 1);
    EXPECT_GT(other.figure->getMass(), 0);
    // 10 g at 0, 30 g at 4, 60 g at 8 and a trace at 4.
    float total = 10 + 30 + 60 + 0.0001f;
    // This is (120 + 480) / 100, very nearly 6. Without the hung figure the centre would be at 3.
    EXPECT_NEAR((30 * 4 + 60 * 8 + 0.0001f * 4) / total, c.v[0], 1e-4);
    bell.figure->setCOM();
    EXPECT_NEAR(c.v[0], globalPosition(bell.figure->getCOMSite()).v[0], 1e-4);
}

TEST_F(FigureMassTest, CentreOfMassOfAFigureWithoutRootIsTheOrigin)
{
    auto* figure = new tnFigureImp("nothing");
    // Starting from 5 shows that the zeros are really written, and not left over from the vector's
    // initial value.
    gVector c(5, 5, 5);
    figure->getCOM(c);
    EXPECT_TRUE(componentsNear(c, gVector(0, 0, 0), 3, 0));
    EXPECT_EQ(nullptr, figure->getCOMSite());
}

// ---- force trees ----

TEST_F(FigureMassTest, ForceTreeOperationsRefuseNullAndForeignParts)
{
    // Both figures have parts of the same names, so only the owner of a part can tell a foreign
    // one from the figure's own.
    Dumbbell a("a");
    Dumbbell b("b");
    gVector f, m;
    float torques[6];
    MessageCapture messages;
    EXPECT_EQ(0, a.figure->isSegmentInForceTreeFID(nullptr));
    EXPECT_EQ(0, a.figure->isSegmentInForceTreeFID(b.big));
    EXPECT_EQ(0, a.figure->isSiteInForceTreeFID(nullptr));
    EXPECT_EQ(0, a.figure->isSiteInForceTreeFID(b.base));
    EXPECT_EQ(0, a.figure->attachForceToSiteFID(nullptr, f));
    EXPECT_EQ(0, a.figure->attachForceToSiteFID(b.base, f));
    EXPECT_EQ(0, a.figure->attachWeightToSiteFID(nullptr, 1));
    EXPECT_EQ(0, a.figure->attachWeightToSiteFID(b.base, 1));
    EXPECT_EQ(0, a.figure->getSegmentForceFID(nullptr, f, m));
    EXPECT_EQ(0, a.figure->getSegmentForceFID(b.big, f, m));
    EXPECT_EQ(0, a.figure->getExternalSegmentForceFID(nullptr, f, m));
    EXPECT_EQ(0, a.figure->getExternalSegmentForceFID(b.big, f, m));
    // This is the one null argument that is turned down silently: the sixteen calls give fifteen
    // messages, with only the foreign segment reported for this operation.
    EXPECT_EQ(0, a.figure->clearSegmentForcesFID(nullptr));
    EXPECT_EQ(0, a.figure->clearSegmentForcesFID(b.big));
    EXPECT_EQ(0, a.figure->getJointTorquesFID(nullptr, torques));
    EXPECT_EQ(0, a.figure->getJointTorquesFID(b.bar, torques));
    // The list is in the order of the calls and is compared whole, so a missing, extra or
    // reordered message fails, as does a change of spacing inside one.
    const std::vector<std::string> expected = {
        "ERROR: Can't look for the nul segment\n",
        "ERROR: Can't look for the segment b.big outside the figure \n",
        "ERROR: Can't look for the nul site in the force tree\n",
        "ERROR: Can't look for the site 'b.small.base', which  does not belong to the figure 'a'\n",
        "ERROR: Can't attach force to the nul site\n",
        "ERROR: Can't attach force to the site 'b.small.base', which  does not belong to the "
        "figure 'a'\n",
        "ERROR: Can't attach weight to the nul site\n",
        "ERROR: Can't attach weight to the site 'b.small.base', which  does not belong to the "
        "figure 'a'\n",
        "ERROR: Can't get the force: the segment is nil \n",
        "ERROR: Can't get the force: the segment 'b.big' does not belong to the figure 'a'\n",
        "ERROR: Can't get the external force: the segment is nil \n",
        "ERROR: Can't get the external force: the segment 'b.big' does not belong to the "
        "figure 'a'\n",
        "ERROR: Can't clear segment forces: the segment 'b.big' does not belong to the figure "
        "'a'\n",
        "ERROR: Can't get the joint torques: the joint is nil \n",
        "ERROR: Can't get the joint torques: the joint 'b.bar' does not belong to the figure 'a'\n",
    };
    EXPECT_EQ(expected, messages.errors());
}

// Without a force tree the checked operations pass through and find nothing; an attached force
// is still recorded at the site.
TEST_F(FigureMassTest, OwnPartsPassTheChecksAndFindNoForceTree)
{
    Dumbbell a("a");
    MessageCapture messages;
    // The vector is filled beforehand so that the failed getSegmentForceFID can be seen to leave
    // its output alone; the first torque of 7 serves the same purpose.
    gVector f(1, 2, 3), m;
    float torques[6] = {7};
    EXPECT_EQ(0, a.figure->isSegmentInForceTreeFID(a.big));
    // The answer 0 means only that there is no tree to pass the force to; the site itself has
    // taken the force, as the next check shows.
    EXPECT_EQ(0, a.figure->attachForceToSiteFID(a.base, f));
    EXPECT_EQ(1, a.base->getPhysical()->isForceAttached());
    EXPECT_EQ(0, a.figure->getSegmentForceFID(a.big, f, m));
    EXPECT_TRUE(componentsNear(f, gVector(1, 2, 3), 3, 0));
    EXPECT_EQ(0, a.figure->getJointTorquesFID(a.bar, torques));
    EXPECT_EQ(7, torques[0]);
    EXPECT_EQ(0, a.figure->createForceTreeFID());
    EXPECT_EQ(std::vector<std::string>{"ERROR: the number of the force tree branches is 0; it has "
                                       "to be possitive. \n"},
              messages.errors());
}
