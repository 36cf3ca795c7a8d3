/*
 * Checks how a site, a named frame fixed to a segment, behaves from creation to destruction: its
 * names and path lookup, its local and global transforms, its scene node and its place on the
 * lists that refer to it. The tests drive both the methods and the flat functions, which also have
 * to put up with null sites. Transforms use row vectors, so a site's global is its location times
 * the segment's global. Setting a global on a world site rewrites that site's location, while on a
 * figure's site it moves the whole figure through the figure's setLocation. Lists, timestamps and
 * flags are shared through env and class-level objects, so tests reset or sample them just before
 * the step they measure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dstruct.h"
#include "FigureParts.h"
#include "gList.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/RecordingFactory.h"
#include "support/StartUp.h"
#include "tnChannel.h"
#include "tnFigureImp.h"
#include "tnSim.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSitePhys.h"
#include "tnType.h"
#include "tnValue.h"

namespace {

// The translation is written after the rotation, so it stands whatever xyztomatrix leaves in the
// last row.
gMatrix siteTransform(float ax, float ay, float az, float x, float y, float z)
{
    gMatrix m;
    xyztomatrix(m, ax, ay, az);
    m.setTranslation(gVector(x, y, z));
    return m;
}

// Placement is the root joint's displacement; the figure hangs from the world's "base" at the
// origin, so placing it at m sets that displacement to m.
class PlacedFigure : public tnFigureImp {
public:
    explicit PlacedFigure(const char* name) : tnFigureImp(name) {}
    using tnFigureImp::setLocation;
    // The override would hide the base class's other setLocation overloads; the using-declaration
    // above keeps them callable. Counting the calls lets a test tell a figure placement from a
    // plain change to a site's location.
    int setLocation(gMatrix* m) override
    {
        ++placements;
        SetJointDisplacement(getRootJointImp(), m, nullptr, 0);
        setTimestamp();
        return 1;
    }
    // Calls to the pointer overload since construction. The placement tests expect exactly one for
    // each setGlobal, setGlobalPosition or setGlobalOrientation on a figure's site.
    int placements = 0;
};

// Base fixture. The exact names the tests expect, such as "world.s", hold when the world has no
// earlier site of that name, because a taken name gets a suffix.
class SiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first: env is read on the next line.
        startUp();
        world = static_cast<tnSegmentImp*>(env->getWorld());
    }
    // Borrowed from env, so the fixture does not release it.
    tnSegmentImp* world = nullptr;
};

TEST_F(SiteTest, NewSiteIsHiddenAtIdentityAndListed)
{
    // The two class-level stamps are shared by all sites, so they are sampled before the creation
    // and compared with "greater than" instead of a fixed value.
    int numStamp = tnSiteImp::s_siteNumObject.getTimestamp();
    int createStamp = tnSiteImp::s_siteCreateObject.getTimestamp();
    tnSiteImp* site = NewSite("tip", world);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(env->isCleanTree(), 0);
    EXPECT_EQ(site->getDisplay(), 0);
    EXPECT_EQ(site->getFirstLocation(), nullptr);
    EXPECT_STREQ(site->getFullName(), "world.tip");
    EXPECT_EQ(site->getSegment(), world);
    // The world segment belongs to no figure, which is why the figure is null and the full name
    // has two parts, not three.
    EXPECT_EQ(site->getFigure(), nullptr);
    EXPECT_EQ(site->getNumJoints(), 0);
    EXPECT_EQ(site->getType(), tnSiteImp::getClassType());
    EXPECT_STREQ(tnSiteImp::getClassType()->getName(), "tnSiteImp");
    ASSERT_NE(site->getPhysical(), nullptr);
    EXPECT_EQ(site->getPhysical()->getSite(), site);
    gMatrix location, global;
    site->getLocation(location);
    site->getGlobal(global);
    // A tolerance of 0 asks for the exact identity: nothing may have been multiplied into a fresh
    // site's location or global.
    EXPECT_TRUE(matricesNear(location, gMatrix(), 0));
    EXPECT_TRUE(matricesNear(global, gMatrix(), 0));
    EXPECT_TRUE(listed(world->getSites(), site));
    EXPECT_TRUE(listed(env->getSites(), site));
    EXPECT_GT(tnSiteImp::s_siteNumObject.getTimestamp(), numStamp);
    EXPECT_GT(tnSiteImp::s_siteCreateObject.getTimestamp(), createStamp);
}

TEST_F(SiteTest, SiteOfAFigureIsOnTheFigureListToo)
{
    auto* figure = new tnFigureImp("bob");
    auto* torso = new tnSegmentImp("torso", figure);
    // Cleared after the torso is attached, so the 1 expected below can come only from adding the
    // site.
    figure->setModified(0);
    tnSite* site = tnSite::create("neck", torso);
    ASSERT_NE(site, nullptr);
    EXPECT_STREQ(site->getFullName(), "bob.torso.neck");
    EXPECT_EQ(site->getFigure(), figure);
    EXPECT_TRUE(listed(figure->getSites(), site));
    EXPECT_EQ(figure->getModified(), 1);
    tnFigure::destroy(figure);
}

// tnSite::create refuses a missing segment outright. NewSite, given a null segment in a later
// test, reports an error and still returns a site.
TEST_F(SiteTest, CreateRefusesNullNameOrSegment)
{
    EXPECT_EQ(tnSite::create(nullptr, world), nullptr);
    EXPECT_EQ(tnSite::create("x", nullptr), nullptr);
}

TEST_F(SiteTest, FlatFunctionsIgnoreANullSite)
{
    // out starts as a copy of m, so a getter that wrote even an identity for a null site would
    // show up in the final comparison. For the setters, returning normally is the test.
    gMatrix m = siteTransform(0.1f, 0, 0, 1, 2, 3), out = m;
    GetSiteLocation(nullptr, &out);
    SetSiteLocation(nullptr, &m);
    GetSiteGlobal(nullptr, &out);
    SetSiteGlobal(nullptr, &m);
    SetSiteDisplay(nullptr, 1);
    EXPECT_TRUE(matricesNear(out, m, 0));
}

TEST_F(SiteTest, NullSegmentIsReportedAndTheSiteStandsAlone)
{
    // The capture has to exist before the site does, since the error is raised during
    // construction.
    MessageCapture messages;
    tnSiteImp* site = NewSite("loose", nullptr);
    ASSERT_NE(site, nullptr);
    ASSERT_EQ(messages.texts('E').size(), 1u);
    EXPECT_EQ(messages.texts('E')[0],
              "ERROR in tnSite::tnSite: No segment associated with new site\n");
    EXPECT_STREQ(site->getFullName(), "loose");
    EXPECT_TRUE(listed(env->getSites(), site));
    // With no segment there is nothing to multiply by, so the global equals the location.
    gMatrix m = siteTransform(0.1f, 0.2f, 0.3f, 1, 2, 3), global;
    site->setLocation(&m);
    site->getGlobal(global);
    EXPECT_TRUE(matricesNear(global, m, 1e-6f));
    // No segment or figure holds this site, so the test deletes it directly; env's list must still
    // let go of it.
    delete site;
    EXPECT_FALSE(listed(env->getSites(), site));
}

// A taken name gets the first free number, counted from 0. A name that already ends in a digit
// gets an underscore first, so a second "arm2" becomes "arm2_0" and not "arm20".
TEST_F(SiteTest, NamesAreUniqueAmongTheSegmentsSites)
{
    tnSiteImp* a = NewSite("arm", world);
    tnSiteImp* b = NewSite("arm", world);
    tnSiteImp* c = NewSite("arm2", world);
    tnSiteImp* d = NewSite("arm2", world);
    EXPECT_STREQ(b->getName(), "arm0");
    EXPECT_STREQ(d->getName(), "arm2_0");
    // By now "arm" and "arm0" are taken by a and b, so renaming c to "arm" yields "arm1". The call
    // still returns 1, so a caller has to read the name back to learn what was given.
    EXPECT_EQ(RenameSite(c, "arm"), 1);
    EXPECT_STREQ(c->getName(), "arm1");
    EXPECT_STREQ(c->getFullName(), "world.arm1");
    EXPECT_EQ(RenameSite(nullptr, "x"), 0);
    // A null name keeps the name and only refreshes the full name.
    EXPECT_EQ(RenameSite(a, nullptr), 1);
    EXPECT_STREQ(a->getName(), "arm");
    EXPECT_STREQ(a->getFullName(), "world.arm");
}

TEST_F(SiteTest, SegmentRenameCarriesTheSitesFullNames)
{
    auto* figure = new tnFigureImp("bob");
    auto* torso = new tnSegmentImp("torso", figure);
    tnSiteImp* site = NewSite("neck", torso);
    // The full name includes the segment's name, so renaming the segment has to reach each of its
    // sites; otherwise the site would still answer "bob.torso.neck".
    torso->setName("chest");
    EXPECT_STREQ(site->getFullName(), "bob.chest.neck");
    tnFigure::destroy(figure);
}

TEST_F(SiteTest, LongNamesAndPathsDoNotOverrun)
{
    MessageCapture messages;
    // Names are cut to 1023 characters. A 9000-character name is far beyond that, so a missing
    // bound would write well past the end.
    std::string name(9000, 'q');
    tnSiteImp* site = NewSite(name.c_str(), world);
    EXPECT_EQ(site->getName(), name.substr(0, 1023));
    tnSiteImp* again = NewSite(name.c_str(), world);
    // Making a cut name unique must not lengthen it: the suffix takes the place of the last
    // character, giving 1022 letters plus "0", still 1023 in all.
    EXPECT_EQ(std::string(again->getName()), name.substr(0, 1022) + "0");
    std::string path = "world." + name;
    char* cursor = &path[0];
    // An overlong path part is not cut to fit and then matched. If it were, this lookup would
    // return the site whose stored name is the first 1023 letters.
    EXPECT_EQ(tnSite::find(nullptr, &cursor), nullptr);
    path = "world." + name.substr(0, 1023);
    cursor = &path[0];
    EXPECT_EQ(tnSite::find(nullptr, &cursor), site);
    EXPECT_EQ(cursor, nullptr);
    // The count covers the two creations and both lookups, so one extra report from any of them
    // fails the test.
    EXPECT_EQ(2u, messages.errors().size());
}

TEST_F(SiteTest, FindsSitesByDottedPath)
{
    auto* figure = new tnFigureImp("bob");
    auto* head = new tnSegmentImp("head", figure);
    tnSiteImp* top = NewSite("top", head);
    NewSite("chin", head);

    // The paths are writable arrays because find takes a char** and moves the caller's pointer.
    // The pointer ends up null when the whole text was used, or just after the comma when more
    // follows, as with "rest" below.
    char text[] = "world.base";
    char* path = text;
    EXPECT_EQ(tnSite::find(nullptr, &path), env->getRootSite());
    EXPECT_EQ(path, nullptr);

    char full[] = "bob.head.top,rest";
    path = full;
    EXPECT_EQ(tnSite::find(nullptr, &path), top);
    EXPECT_STREQ(path, "rest");

    char local[] = "top";
    path = local;
    // With a segment given, a bare site name is looked up among that segment's sites, with no
    // figure or segment part.
    EXPECT_EQ(tnSite::find(head, &path), top);

    // In turn: an unknown site, an unknown segment, an unknown figure, and two paths that stop
    // before naming a site.
    const char* misses[] = {"bob.head.nose", "bob.neck.top", "nobody.head.top", "bob.head",
                            "world"};
    for (const char* miss : misses) {
        // Each miss gets its own writable copy, since find needs a non-const pointer and may move
        // it.
        std::string copy = miss;
        path = &copy[0];
        EXPECT_EQ(tnSite::find(nullptr, &path), nullptr) << miss;
    }
    EXPECT_EQ(tnSite::find(nullptr, nullptr), nullptr);
    path = nullptr;
    EXPECT_EQ(tnSite::find(head, &path), nullptr);
    EXPECT_EQ(env->findSite("bob.head.top"), top);
    EXPECT_EQ(tnSite::resolve(nullptr), nullptr);
    // resolve takes a list entry and hands back the entry's data; a null entry gives null.
    EXPECT_EQ(tnSite::resolve(head->getSites()), head->getSites()->data);
    tnFigure::destroy(figure);
}

TEST_F(SiteTest, LocationRoundTripAndFirstLocationKept)
{
    tnSiteImp* site = NewSite("s", world);
    gMatrix first = siteTransform(0.3f, -0.2f, 1.1f, 5, -6, 7);
    gMatrix second = siteTransform(0, 0, 0, 1, 1, 1);
    SetSiteLocation(site, &first);
    gMatrix out;
    GetSiteLocation(site, &out);
    EXPECT_TRUE(matricesNear(out, first, 0));
    site->setLocation(second);
    site->getLocation(out);
    EXPECT_TRUE(matricesNear(out, second, 0));
    // The pointer is null until a location is first set. That first value then stays: the second
    // setLocation changes the current location but not this one.
    ASSERT_NE(site->getFirstLocation(), nullptr);
    EXPECT_TRUE(matricesNear(*site->getFirstLocation(), first, 0));
    // Null matrices are ignored.
    site->getLocation(static_cast<gMatrix*>(nullptr));
    site->setLocation(static_cast<gMatrix*>(nullptr));
    site->getLocation(out);
    EXPECT_TRUE(matricesNear(out, second, 0));
}

// Setting a position advances the global stamp while the site's own stamp stays put, so code that
// watches a site's timestamp will not notice that the site moved.
TEST_F(SiteTest, SetLocationTakesATimestampButDoesNotStampTheSite)
{
    tnSiteImp* site = NewSite("s", world);
    int own = site->getTimestamp();
    int before = tnGlobal::getTimestamp();
    site->setPosition(gVector(1, 2, 3));
    EXPECT_GT(tnGlobal::getTimestamp(), before);
    EXPECT_EQ(site->getTimestamp(), own);
}

TEST_F(SiteTest, PositionKeepsTheRotationAndOrientationKeepsThePosition)
{
    tnSiteImp* site = NewSite("s", world);
    gMatrix start = siteTransform(0.4f, 0.1f, -0.5f, 1, 2, 3);
    site->setLocation(&start);
    site->setPosition(gVector(-4, 5, 6));
    gVector position;
    site->getPosition(position);
    // Rows 0 to 2 of the matrix hold the rotation and row 3 the position. Both checks use
    // tolerance 0, so setPosition has to replace row 3 alone without recomputing the rest.
    EXPECT_TRUE(componentsNear(position, gVector(-4, 5, 6), 3, 0));
    gMatrix out;
    site->getLocation(out);
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(componentsNear(out.m[row], start.m[row], 3, 0)) << row;

    site->setOrientation(gVector(0.2f, 0.3f, 0.4f));
    site->getPosition(position);
    EXPECT_TRUE(componentsNear(position, gVector(-4, 5, 6), 3, 0));
}

TEST_F(SiteTest, OrientationRoundTrips)
{
    tnSiteImp* site = NewSite("s", world);
    // Covers the identity, each axis alone and mixed signs, so a swapped axis or a lost sign in
    // either direction of the conversion shows up.
    const float cases[][3] = {{0, 0, 0},       {0.5f, 0, 0},         {0, -0.7f, 0},
                              {0, 0, 2.5f},    {0.3f, -0.4f, 1.2f},  {-2.9f, 1.3f, -0.1f},
                              {1.0f, -1.2f, 0.4f}};
    for (const auto& angles : cases) {
        site->setOrientation(gVector(angles[0], angles[1], angles[2]));
        gVector back;
        site->getOrientation(back);
        EXPECT_TRUE(componentsNear(back, angles, 3, 1e-4f))
            << angles[0] << " " << angles[1] << " " << angles[2];
    }
    // Outside those ranges the angles come back as another triple of the same rotation.
    site->setOrientation(gVector(1.0f, 1.5f, 3.0f));
    gMatrix first, second;
    site->getLocation(first);
    gVector back;
    site->getOrientation(back);
    site->setOrientation(back);
    site->getLocation(second);
    // The matrices are compared, not the angles, because two triples can describe one rotation:
    // (x, y, z) equals (x + pi, pi - y, z + pi), so (1.0, 1.5, 3.0) is also about (-2.14, 1.64,
    // -0.14).
    EXPECT_TRUE(matricesNear(first, second, 1e-5f));
}

TEST_F(SiteTest, WorldSiteGlobalIsItsLocation)
{
    tnSiteImp* site = NewSite("s", world);
    gMatrix m = siteTransform(0.1f, 0.2f, 0.3f, 10, 20, 30), out;
    site->setLocation(&m);
    GetSiteGlobal(site, &out);
    EXPECT_TRUE(matricesNear(out, m, 1e-6f));
    gVector position, angles;
    site->getGlobalPosition(position);
    site->getGlobalOrientation(angles);
    EXPECT_TRUE(componentsNear(position, gVector(10, 20, 30), 3, 1e-5f));
    EXPECT_TRUE(componentsNear(angles, gVector(0.1f, 0.2f, 0.3f), 3, 1e-5f));
}

TEST_F(SiteTest, SetGlobalOnAWorldSiteChangesOnlyItsLocation)
{
    tnSiteImp* site = NewSite("s", world);
    tnSiteImp* other = NewSite("t", world);
    gMatrix otherStart = siteTransform(0, 0, 1, 4, 4, 4);
    other->setLocation(&otherStart);
    gMatrix m = siteTransform(-0.3f, 0.2f, 0.9f, 1, -2, 3), out;
    // The world cannot be moved to bring the site to m, so the site's own location takes the
    // value. The second site shows that nothing else on the world segment shifts.
    SetSiteGlobal(site, &m);
    site->getLocation(out);
    EXPECT_TRUE(matricesNear(out, m, 0));
    site->getGlobal(out);
    EXPECT_TRUE(matricesNear(out, m, 1e-6f));
    other->getGlobal(out);
    EXPECT_TRUE(matricesNear(out, otherStart, 1e-6f));

    site->setGlobalPosition(gVector(7, 8, 9));
    // Each setter changes one half of the global and keeps the other, so the position set just
    // before survives and the result combines the two.
    site->setGlobalOrientation(gVector(0.5f, 0, 0));
    site->getGlobal(out);
    EXPECT_TRUE(matricesNear(out, siteTransform(0.5f, 0, 0, 7, 8, 9), 1e-6f));
}

TEST_F(SiteTest, FigureHungFromAWorldSiteFollowsItsSetGlobal)
{
    tnSiteImp* hook = NewSite("hook", world);
    auto* cup = new tnFigureImp("cup");
    auto* body = new tnSegmentImp("body", cup);
    tnSiteImp* handle = NewSite("handle", body);
    cup->setRootSite(handle);
    cup->setBeingRead(0);
    gMatrix start = siteTransform(0.2f, 0, 0, 1, 0, 0), out;
    hook->setLocation(&start);
    // Hangs the cup from the hook by its root site, handle, which therefore has to be set
    // beforehand.
    ASSERT_EQ(cup->setRootJoint(hook), 1);
    env->setCleanTree(0);
    handle->getGlobal(out);
    // The handle's offset from the hook is measured, not assumed: relative = handle global *
    // inverse(hook). After the hook moves, the handle is expected at relative * moved.
    gMatrix relative, hookInverse;
    inverthomomatrix(hookInverse, start);
    hmatmult(relative, out, hookInverse);

    gMatrix moved = siteTransform(0, 1.0f, 0, -3, 2, 0), expected;
    hook->setGlobal(&moved);
    // The handle belongs to another figure, yet moving the hook has to clear its valid flag;
    // otherwise the next getGlobal could return the old stored transform.
    EXPECT_EQ(handle->getNodeFlag(tnNode::NF_VALID), 0);
    handle->getGlobal(out);
    hmatmult(expected, relative, moved);
    EXPECT_TRUE(matricesNear(out, expected, 1e-4f));
    tnFigure::destroy(cup);
}

TEST_F(SiteTest, SiteGlobalIsLocationTimesSegmentGlobal)
{
    auto* figure = new tnFigureImp("bob");
    auto* torso = new tnSegmentImp("torso", figure);
    tnSiteImp* base = NewSite("base", torso);
    tnSiteImp* neck = NewSite("neck", torso);
    figure->setRootSite(base);
    // Both locations mix a rotation with a translation, so multiplying in the wrong order would
    // give a visibly different result.
    gMatrix baseLocation = siteTransform(0, 0, 0.5f, 0, -1, 0);
    gMatrix neckLocation = siteTransform(0.2f, 0, 0, 0, 3, 0);
    base->setLocation(&baseLocation);
    neck->setLocation(&neckLocation);
    gMatrix segment, expected, out;
    torso->getGlobal(segment);
    hmatmult(expected, neckLocation, segment);
    neck->getGlobal(out);
    EXPECT_TRUE(matricesNear(out, expected, 1e-5f));
    // The root site sits at the figure's placement, the identity here.
    base->getGlobal(out);
    EXPECT_TRUE(matricesNear(out, gMatrix(), 1e-6f));
    tnFigure::destroy(figure);
}

// Adds a figure with two sites on one segment: base, the root site, and hand, which is not. The
// base has a location other than the identity, so code that confuses the root site's frame with
// the segment's cannot pass.
class PlacementTest : public SiteTest {
protected:
    void SetUp() override
    {
        // The base fixture runs first because the figure and its parts need the environment that
        // startUp prepares.
        SiteTest::SetUp();
        figure = new PlacedFigure("bob");
        torso = new tnSegmentImp("torso", figure);
        base = NewSite("base", torso);
        hand = NewSite("hand", torso);
        figure->setRootSite(base);
        gMatrix baseLocation = siteTransform(0.1f, 0.2f, 0.3f, 0, -1, 2);
        gMatrix handLocation = siteTransform(0, 0.6f, 0, 4, 5, -1);
        base->setLocation(&baseLocation);
        hand->setLocation(&handLocation);
        figure->setBeingRead(0);
    }
    // The segment and site pointers are borrowed from the figure, so the figure alone is released
    // here and the tests must not delete them.
    void TearDown() override { tnFigure::destroy(figure); }

    PlacedFigure* figure = nullptr;
    tnSegmentImp* torso = nullptr;
    tnSiteImp* base = nullptr;
    tnSiteImp* hand = nullptr;
};

TEST_F(PlacementTest, SetGlobalOnTheRootSitePlacesTheFigureThere)
{
    gMatrix m = siteTransform(0.7f, -0.2f, 0.1f, 10, 0, -5), out;
    base->setGlobal(m);
    // Exactly one call to the figure's setLocation: the site is placed by moving its figure, not
    // by editing the site.
    EXPECT_EQ(figure->placements, 1);
    base->getGlobal(out);
    EXPECT_TRUE(matricesNear(out, m, 1e-5f));
}

TEST_F(PlacementTest, SetGlobalOnAnotherSiteMovesTheFigureRigidly)
{
    gMatrix handBefore, baseBefore, relative, rootInverse;
    hand->getGlobal(handBefore);
    base->getGlobal(baseBefore);
    inverthomomatrix(rootInverse, baseBefore);
    // relative = hand * inverse(base) before the move. Since hand = relative * base, putting the
    // hand at m must leave the base at inverse(relative) * m, which is what the test expects
    // below.
    hmatmult(relative, handBefore, rootInverse);

    gMatrix m = siteTransform(-1.0f, 0.4f, 2.0f, 3, 7, -2), out;
    SetSiteGlobal(hand, &m);
    EXPECT_EQ(figure->placements, 1);
    hand->getGlobal(out);
    EXPECT_TRUE(matricesNear(out, m, 1e-4f));
    // The root site moved with it: the hand keeps its placement relative to the root.
    gMatrix baseAfter, expectedBase, relativeInverse;
    base->getGlobal(baseAfter);
    inverthomomatrix(relativeInverse, relative);
    hmatmult(expectedBase, relativeInverse, m);
    EXPECT_TRUE(matricesNear(baseAfter, expectedBase, 1e-4f));
}

TEST_F(PlacementTest, GlobalPositionAndOrientationMoveTheFigure)
{
    hand->setGlobalPosition(gVector(1, 2, 3));
    gVector position;
    hand->getGlobalPosition(position);
    EXPECT_TRUE(componentsNear(position, gVector(1, 2, 3), 3, 1e-4f));
    hand->setGlobalOrientation(gVector(0.3f, 0.2f, 0.1f));
    gVector angles;
    hand->getGlobalOrientation(angles);
    EXPECT_TRUE(componentsNear(angles, gVector(0.3f, 0.2f, 0.1f), 3, 1e-4f));
    hand->getGlobalPosition(position);
    EXPECT_TRUE(componentsNear(position, gVector(1, 2, 3), 3, 1e-4f));
    // One placement for each setter. The position is read again after the turn because the figure
    // has to rotate about the hand, not about its own root.
    EXPECT_EQ(figure->placements, 2);
}

// The figure's own placement: the sites land where they are put, the hand keeping its offset from
// the root site, and nothing is reported.
TEST_F(SiteTest, PlacingAFigureThroughItsSitesMovesIt)
{
    // An ordinary figure in place of PlacedFigure, so the library's own setLocation does the work
    // here.
    auto* figure = NewFigure("bob");
    tnSegmentImp* torso = NewSegment("torso", figure);
    tnSiteImp* base = NewSite("base", torso);
    tnSiteImp* hand = NewSite("hand", torso);
    // The base stays at the identity, so the segment's global equals the base's, and the hand's
    // global can be checked below as offset * base global.
    gMatrix offset = siteTransform(0.3f, 0, 0, 0, 5, 0);
    hand->setLocation(&offset);
    figure->setRootSite(base);
    figure->setBeingRead(0);
    // Started after the figure is built, so the empty-errors check covers the placing alone.
    MessageCapture messages;
    gMatrix m = siteTransform(0.2f, -0.4f, 0.1f, 1, 2, 3), out;
    base->setGlobal(m);
    base->getGlobal(out);
    EXPECT_TRUE(matricesNear(out, m, 1e-5f));
    hand->setGlobalPosition(gVector(-4, 0, 7));
    gVector position;
    hand->getGlobalPosition(position);
    EXPECT_TRUE(componentsNear(position, gVector(-4, 0, 7), 3, 1e-4f));
    hand->setGlobalOrientation(gVector(0.1f, 0, 0));
    gVector angles;
    hand->getGlobalOrientation(angles);
    EXPECT_TRUE(componentsNear(angles, gVector(0.1f, 0, 0), 3, 1e-4f));
    hand->getGlobal(out);
    gMatrix baseGlobal, expected;
    base->getGlobal(baseGlobal);
    hmatmult(expected, offset, baseGlobal);
    EXPECT_TRUE(matricesNear(out, expected, 1e-4f));
    EXPECT_TRUE(messages.errors().empty());
    tnFigure::destroy(figure);
}

TEST_F(PlacementTest, SiblingSiteMakesTheSegmentKeepItsTransform)
{
    // The root site is entered through the root joint: no sibling of the hand qualifies.
    gMatrix out;
    hand->getGlobal(out);
    EXPECT_EQ(hand->getNodeFlag(tnNode::NF_KEPT), 1);
    // The hand's global needed the segment's transform, but with one qualifying site the segment
    // neither keeps the result nor marks it valid. A valid site therefore does not imply a valid
    // segment.
    EXPECT_EQ(torso->getNodeFlag(tnNode::NF_KEPT), 0);
    EXPECT_EQ(torso->getNodeFlag(tnNode::NF_VALID), 0);
    // A second such site does: the segment now stores its transform for both.
    tnSiteImp* eye = NewSite("eye", torso);
    eye->getGlobal(out);
    EXPECT_EQ(torso->getNodeFlag(tnNode::NF_KEPT), 1);
    EXPECT_EQ(torso->getNodeFlag(tnNode::NF_VALID), 1);
}

TEST_F(SiteTest, SetLocationInvalidatesTheSegmentAndItsSites)
{
    auto* figure = new tnFigureImp("bob");
    auto* torso = new tnSegmentImp("torso", figure);
    tnSiteImp* base = NewSite("base", torso);
    tnSiteImp* neck = NewSite("neck", torso);
    figure->setRootSite(base);
    gMatrix out;
    neck->getGlobal(out);
    torso->getGlobal(out);
    // Both flags must be up before the change, or the zeros checked afterwards would prove
    // nothing.
    ASSERT_EQ(neck->getNodeFlag(tnNode::NF_VALID), 1);
    ASSERT_EQ(torso->getNodeFlag(tnNode::NF_VALID), 1);
    gMatrix moved = siteTransform(0, 0, 0, 0, 0, 5);
    // Changing the root site's location shifts the segment beneath it, and with it each other site
    // there, so neck loses its flag though its own location is untouched.
    base->setLocation(&moved);
    EXPECT_EQ(base->getNodeFlag(tnNode::NF_VALID), 0);
    EXPECT_EQ(neck->getNodeFlag(tnNode::NF_VALID), 0);
    EXPECT_EQ(torso->getNodeFlag(tnNode::NF_VALID), 0);
    // The root site stays where the figure is placed; the segment moves under it.
    torso->getGlobal(out);
    // The root site's global stays the identity, so the segment is the inverse of the new
    // location: 5 along z for the base puts the segment at -5.
    EXPECT_TRUE(matricesNear(out, siteTransform(0, 0, 0, 0, 0, -5), 1e-6f));
    tnFigure::destroy(figure);
}

TEST_F(SiteTest, DisplayShowsAndHidesTheNode)
{
    // Has to be in place before the site is made, so that the site's node comes from it and can be
    // found by its owner.
    RecordingFactory factory;
    tnSiteImp* site = NewSite("s", world);
    sg* node = RecordingFactory::nodeOf("site", site);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(site->getSG(), node);
    EXPECT_STREQ(node->name(), "world.s");

    site->setDisplay(1, 0);
    EXPECT_EQ(site->getDisplay(), 1);
    EXPECT_EQ(site->getNodeFlag(tnNode::NF_MODIFIED), 1);
    EXPECT_EQ(RecordingFactory::countFor("build", node), 1);
    tnValue value;
    ASSERT_EQ(site->getProperty("visibility", &value), 1);
    // Starts at -1, which is neither expected value, so a get that wrote nothing would be caught.
    float number = -1;
    value.get(number);
    EXPECT_EQ(number, 1.0f);

    // The same value again does nothing.
    site->setDisplay(1, 0);
    EXPECT_EQ(RecordingFactory::countFor("build", node), 1);

    // Cleared so the following checks can tell the two routes apart: setDisplay(1, 0) raised this
    // flag, while SetSiteDisplay leaves it down both when hiding and when showing.
    site->setNodeFlag(tnNode::NF_MODIFIED, 0);
    SetSiteDisplay(site, 0);
    EXPECT_EQ(site->getDisplay(), 0);
    EXPECT_EQ(site->getNodeFlag(tnNode::NF_MODIFIED), 0);
    EXPECT_EQ(RecordingFactory::countFor("unBuild", node), 1);
    site->getProperty("visibility", &value);
    value.get(number);
    EXPECT_EQ(number, 0.0f);

    SetSiteDisplay(site, 1);
    EXPECT_EQ(site->getNodeFlag(tnNode::NF_MODIFIED), 0);
    EXPECT_EQ(RecordingFactory::countFor("build", node), 2);

    // Renaming renames the node.
    RenameSite(site, "r");
    EXPECT_STREQ(node->name(), "world.r");
}

TEST_F(SiteTest, DisplayWithoutANode)
{
    RecordingFactory factory;
    // Refusing "site" leaves the new site without a node. The display value must still be kept,
    // and showing, renaming and deleting must all cope with the null node.
    factory.refused.insert("site");
    tnSiteImp* site = NewSite("s", world);
    EXPECT_EQ(site->getSG(), nullptr);
    site->setDisplay(1, 0);
    EXPECT_EQ(site->getDisplay(), 1);
    RenameSite(site, "r");
    delete site;
}

TEST_F(SiteTest, PropertiesFallBackToTheSegmentAndFigure)
{
    auto* figure = new tnFigureImp("bob");
    auto* torso = new tnSegmentImp("torso", figure);
    tnSiteImp* site = NewSite("s", torso);
    // Each level gets its own number to show which one answered. "mass" is on both site and
    // segment, and the site's 1 wins over 2; "color" is on the figure alone, so the search has to
    // pass the segment to reach 3.
    figure->setProperty("color", tnValue(3.0f));
    torso->setProperty("mass", tnValue(2.0f));
    site->setProperty("mass", tnValue(1.0f));
    tnValue value;
    float number = 0;
    ASSERT_EQ(site->searchProperty("mass", &value), 1);
    value.get(number);
    EXPECT_EQ(number, 1.0f);
    ASSERT_EQ(site->searchProperty("color", &value), 1);
    value.get(number);
    EXPECT_EQ(number, 3.0f);
    tnFigure::destroy(figure);
}

TEST_F(SiteTest, DestructionLeavesEveryListAndStamps)
{
    RecordingFactory factory;
    auto* figure = new tnFigureImp("bob");
    auto* torso = new tnSegmentImp("torso", figure);
    tnSiteImp* site = NewSite("s", torso);
    // Fetched while the site exists, because the site is the key; afterwards the node pointer
    // alone is used to count the delete.
    sg* node = RecordingFactory::nodeOf("site", site);
    // The clean-tree and modified flags are reset so that their new values can come only from the
    // deletion.
    env->setCleanTree(1);
    figure->setModified(0);
    int deleteStamp = tnSiteImp::s_siteDeleteObject.getTimestamp();
    MessageCapture messages;
    delete site;
    // An ordinary deletion is silent; the warnings in the next test are for leftovers.
    EXPECT_TRUE(messages.texts('E').empty());
    EXPECT_FALSE(listed(torso->getSites(), site));
    EXPECT_FALSE(listed(figure->getSites(), site));
    EXPECT_FALSE(listed(env->getSites(), site));
    EXPECT_EQ(figure->getModified(), 1);
    EXPECT_EQ(env->isCleanTree(), 0);
    EXPECT_GT(tnSiteImp::s_siteDeleteObject.getTimestamp(), deleteStamp);
    EXPECT_EQ(RecordingFactory::countFor("delete", node), 1);
    tnFigure::destroy(figure);
}

TEST_F(SiteTest, DestructionWarnsAboutJointsStillListed)
{
    tnSiteImp* site = NewSite("s", world);
    int marker = 0;
    // The entry is the address of an int, not a joint, so the destructor may check that the list
    // has entries but must not follow them.
    gList::append(site->jointsRef(), &marker);
    tnJointImp hanging("hanging", nullptr);
    site->addHangingJoint(&hanging);
    // Off its segment's list already: a third warning.
    world->delSite(site);
    MessageCapture messages;
    delete site;
    std::vector<std::string> texts = messages.texts('E');
    // One warning for each leftover, in a fixed order and compared character for character, so
    // rewording a message or reordering the checks fails here.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "~Site() WARNING: Dont't use this function for topological changes related "
                        "to the site world.s \n");
    EXPECT_EQ(texts[1], "~Site() WARNING: This function is not for constraint changes related to "
                        "the site world.s removal\n");
    EXPECT_EQ(texts[2],
              "~Site() WARNING : can not delete the site world.s from the segment list\n");
    // The warnings do not stop the deletion: the site still leaves env's list.
    EXPECT_FALSE(listed(env->getSites(), site));
}

TEST_F(SiteTest, DestructionDropsTheRecordingChannelAndTraces)
{
    tnSiteImp* site = NewSite("s", world);
    auto* own = new tnChannel(site, "world.s");
    auto* other = new tnChannel(nullptr, "world.s");
    // Both channels carry the name "world.s", and the one with no site comes first. Removal by
    // name would take that one, so the match has to be on the site.
    gList::append(&tarnchannels, other);
    gList::append(&tarnchannels, own);
    // Turns on the trace bit that makes the destructor announce the site on standard output, which
    // the capture below reads.
    dstruct.word[dbg::tamtree.word] |= dbg::tamtree.bit;
    ::testing::internal::CaptureStdout();
    delete site;
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "I am about to delete the site world.s by tnSite::~Site()\n");
    EXPECT_FALSE(listed(tarnchannels, own));
    EXPECT_TRUE(listed(tarnchannels, other));
}

TEST_F(SiteTest, ParserKeepsNamesOfAFigureBeingRead)
{
    auto* figure = new tnFigureImp("bob");
    auto* torso = new tnSegmentImp("torso", figure);
    tnSim::setOptimizeTamselSearch(tnSim::SEARCH_FIGURES);
    // While parsing, a figure being read keeps duplicate names as given, so first and second are
    // both "s".
    env->inParser = 1;
    tnSiteImp* first = NewSite("s", torso);
    tnSiteImp* second = NewSite("s", torso);
    env->inParser = 0;
    // Nothing but inParser has changed since the second site, so that flag alone brings the unique
    // naming back.
    tnSiteImp* third = NewSite("s", torso);
    EXPECT_STREQ(first->getName(), "s");
    EXPECT_STREQ(second->getName(), "s");
    EXPECT_STREQ(second->getFullName(), "bob.torso.s");
    EXPECT_STREQ(third->getName(), "s0");
    tnFigure::destroy(figure);
}

TEST_F(SiteTest, BonesAreKeptInOrder)
{
    tnSiteImp* site = NewSite("s", world);
    // Made-up addresses with no bone behind them: addBone and clearBones may store and drop the
    // pointers, but following or deleting one would crash the test.
    auto* a = reinterpret_cast<tnBone*>(0x10);
    auto* b = reinterpret_cast<tnBone*>(0x20);
    site->addBone(a);
    site->addBone(b);
    ASSERT_EQ(site->getBones().size(), 2u);
    EXPECT_EQ(site->getBones()[0], a);
    EXPECT_EQ(site->getBones()[1], b);
    site->clearBones();
    EXPECT_TRUE(site->getBones().empty());
}

}  // namespace
