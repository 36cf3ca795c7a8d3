// Materials changing owner: the end-of-block sweep, loading an environment or a figure file over
// the parse-time registry, and splitting, merging and joining figures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gVector.h"
#include "support/ChainFigure.h"
#include "support/MaterialScene.h"
#include "support/StartUp.h"
#include "support/SurfacedSegments.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

// Lets an expected list be written inside a check. The outer parentheses used there keep the macro
// from splitting the list at its commas.
typedef std::vector<std::string> Names;

// startUp() must come before the figures are made. bob and ann are the two owners that materials
// move between; the scene, env, is the third. Most tests build up materials inside a Reading scope
// or directly on the live lists and then check who owns what.
class MaterialOwnershipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        bob = figure("bob");
        ann = figure("ann");
    }

    // Taken out of the being-read state at once, so that a test decides by its own Reading scopes
    // what counts as read from a file.
    static tnFigureImp* figure(const char* name)
    {
        auto* f = new tnFigureImp(name);
        f->setBeingRead(0);
        return f;
    }

    // The fixture does not delete the two figures, which leaves a test free to destroy them
    // itself.
    tnFigureImp* bob = nullptr;
    tnFigureImp* ann = nullptr;
};

}  // namespace

TEST_F(MaterialOwnershipTest, TheSweepDropsABlockThatRepeatsAnEqualMaterial)
{
    tnMaterial* first = nullptr;
    tnMaterial* second = nullptr;
    tnMaterial* other = nullptr;
    {
        // While this scope lasts, materials are created in and listed from the parse-time
        // registry, not the live lists.
        Reading reading;
        first = tnMaterial::create("red");
        second = tnMaterial::create("red");  // unique only among the live materials
        other = tnMaterial::create("blue");
        ASSERT_STREQ("red", second->getName());
        // Null means that nothing was dropped: "blue" has no equal so far.
        EXPECT_EQ(nullptr, tnMaterialImp::sweepScene(static_cast<tnMaterialImp*>(other)));
        EXPECT_EQ(nullptr, tnMaterialImp::sweepScene(nullptr));
        EXPECT_EQ(3, tnMaterialImp::count());
        // The repeat is destroyed and the earlier equal material returned, so the count falls from
        // 3 to 2. The pointer second must not be used after this.
        EXPECT_EQ(first, tnMaterialImp::sweepScene(static_cast<tnMaterialImp*>(second)));
        EXPECT_EQ(2, tnMaterialImp::count());
        EXPECT_EQ((Names{"blue", "red"}), namesOf(env));
        // A material that differs in a colour is no repeat.
        tnMaterial* third = tnMaterial::create("blue");
        // The name repeats but the colour does not, so the sweep has to keep this one.
        third->setColor(gVector(0, 0, 1));
        EXPECT_EQ(nullptr, tnMaterialImp::sweepScene(static_cast<tnMaterialImp*>(third)));
    }
}

// A read simulated by hand: the scene already owns "sky"; the file names "sky" again, defines
// top-level "blue" (used by bob) and "red" (used by nobody), and gives bob "skin" (used) and
// "spare" (not used) and ann, who has a smooth skin, "unused".
TEST_F(MaterialOwnershipTest, LoadingAnEnvironmentKeepsWhatIsUsedAndDropsTheRest)
{
    // Made outside a Reading scope, so it belongs to the live scene before the read begins.
    tnMaterialImp* sky = tnMaterialImp::create("sky", nullptr);
    // The mesh is what will save ann's material below, as no segment of hers uses it.
    ann->setMesh("ann.cfg");
    tnMaterialImp *blue, *red, *skin, *spare, *unused;
    {
        Reading reading;
        // Naming a material that the scene already owns gives back that very one, so the read adds
        // no second "sky".
        EXPECT_EQ(sky, tnMaterialImp::create("sky", nullptr));
        blue = tnMaterialImp::create("blue", nullptr);
        red = tnMaterialImp::create("red", nullptr);
        skin = tnMaterialImp::create("skin", bob);
        spare = tnMaterialImp::create("spare", bob);
        unused = tnMaterialImp::create("unused", ann);
        segmentUsing(bob, "torso", blue);
        segmentUsing(bob, "arm", skin);
    }
    (void)red;
    (void)spare;
    // Six materials: "sky" once, then blue, red, skin, spare and unused.
    ASSERT_EQ(6, tnMaterialImp::count());
    EXPECT_EQ(1, tnMaterialImp::loadScene());
    EXPECT_EQ(4, tnMaterialImp::count());  // red and spare are gone
    // Loaded materials stand before the one that the scene already had.
    EXPECT_EQ((std::vector<tnMaterialImp*>{blue, sky}), materialsOf(env));
    EXPECT_EQ(std::vector<tnMaterialImp*>{skin}, materialsOf(bob));
    EXPECT_EQ(std::vector<tnMaterialImp*>{unused}, materialsOf(ann));
    EXPECT_EQ("scene.blue", fullName(blue));
    EXPECT_EQ("bob.skin", fullName(skin));
    Reading reading;  // nothing is left in the parse-time registry
    EXPECT_EQ(nullptr, tnMaterialImp::getMaterials(env));
    EXPECT_EQ(nullptr, tnMaterialImp::getMaterials(bob));
    EXPECT_EQ(nullptr, tnMaterialImp::getMaterials(ann));
}

TEST_F(MaterialOwnershipTest, LoadingKeepsTheOrderOfCreationAndRenamesAClashWithTheScene)
{
    // Live from the start, and not part of the read; it becomes the clashing name further down.
    tnMaterialImp* annBlue = tnMaterialImp::create("blue", ann);
    tnMaterialImp *first, *second, *third, *blue;
    {
        Reading reading;
        first = tnMaterialImp::create("first", bob);
        second = tnMaterialImp::create("second", bob);
        third = tnMaterialImp::create("third", bob);
        blue = tnMaterialImp::create("blue", nullptr);
        // Each one gets a user in bob, since loading the scene would drop those that nobody uses.
        for (tnMaterialImp* m : {first, second, third, blue})
            segmentUsing(bob, m->getName(), m);
        // Meanwhile the scene comes to own a live "blue" of its own.
        env->inParser = 0;
        // The parser flag is lowered around this call so that ann's "blue" moves to the scene's
        // live list, then raised again so that the Reading scope ends in the state it set.
        EXPECT_EQ(1, annBlue->makeShared());
        env->inParser = 1;
    }
    tnMaterialImp::loadScene();
    // Creating materials directly puts the newest in front, but loading must keep the order of the
    // read.
    EXPECT_EQ((std::vector<tnMaterialImp*>{first, second, third}), materialsOf(bob));
    // The newcomer gives way: the loaded material takes a number, and the one already in the scene
    // keeps its name.
    EXPECT_STREQ("blue0", blue->getName());
    EXPECT_EQ("scene.blue0", fullName(blue));
    EXPECT_EQ((Names{"blue0", "blue"}), namesOf(env));
}

TEST_F(MaterialOwnershipTest, WithNoFiguresEveryNewTopLevelMaterialGoes)
{
    // With both figures gone there is no segment left that could use a material.
    tnFigureImp::destroy(bob);
    tnFigureImp::destroy(ann);
    tnMaterialImp* sky = tnMaterialImp::create("sky", nullptr);
    {
        Reading reading;
        // This gives back the scene's own "sky", so just red and green are new, and both must go.
        tnMaterialImp::create("sky", nullptr);
        tnMaterialImp::create("red", nullptr);
        tnMaterialImp::create("green", nullptr);
    }
    tnMaterialImp::loadScene();
    EXPECT_EQ(std::vector<tnMaterialImp*>{sky}, materialsOf(env));
    EXPECT_EQ(1, tnMaterialImp::count());
}

TEST_F(MaterialOwnershipTest, AFigureFileKeepsEverythingReadForTheFigure)
{
    tnMaterialImp *used, *spare;
    {
        Reading reading;
        used = tnMaterialImp::create("used", bob);
        // No segment uses this one. Loading the whole scene would drop it, but loading a single
        // figure keeps it.
        spare = tnMaterialImp::create("spare", bob);
        segmentUsing(bob, "arm", used);
    }
    EXPECT_EQ(1, tnMaterialImp::loadFigure(bob));
    EXPECT_EQ((std::vector<tnMaterialImp*>{used, spare}), materialsOf(bob));
    // A null figure is refused, while a figure for which nothing was read counts as loaded.
    EXPECT_EQ(0, tnMaterialImp::loadFigure(nullptr));
    EXPECT_EQ(1, tnMaterialImp::loadFigure(ann));  // nothing read at all
}

TEST_F(MaterialOwnershipTest, AFigureFileOverALiveListIsRefusedAndLeftForTheNextLoad)
{
    // Made live, so bob already has a material list when his file is loaded.
    tnMaterialImp::create("old", bob);
    tnMaterialImp* read = nullptr;
    {
        Reading reading;
        read = tnMaterialImp::create("read", bob);
    }
    // The refusal changes neither side: the live list keeps "old", and "read" stays in the
    // registry, as the next scope shows.
    EXPECT_EQ(0, tnMaterialImp::loadFigure(bob));
    EXPECT_EQ((Names{"old"}), namesOf(bob));
    {
        Reading reading;
        EXPECT_EQ(std::vector<tnMaterialImp*>{read}, materialsOf(bob));
    }
    // Needed for the scene load, which keeps just the materials in use.
    segmentUsing(bob, "arm", read);
    tnMaterialImp::loadScene();
    // Unlike the figure load, the scene load merges into a list that already exists, with the
    // loaded material in front.
    EXPECT_EQ((Names{"read", "old"}), namesOf(bob));
}

TEST_F(MaterialOwnershipTest, AFigureFileAdoptsTopLevelMaterialsButNotTheScenesOwn)
{
    tnMaterialImp* sky = tnMaterialImp::create("sky", nullptr);
    tnMaterialImp *a, *b;
    {
        Reading reading;
        a = tnMaterialImp::create("a", nullptr);
        b = tnMaterialImp::create("b", nullptr);
        // Even during a read, a lookup also finds what the live scene owns.
        EXPECT_EQ(sky, tnMaterialImp::find("sky", nullptr));
    }
    EXPECT_EQ(1, tnMaterialImp::loadFigure(bob));
    // No segment uses a or b, yet both pass to bob, in the order read. Their full names change to
    // his prefix with them.
    EXPECT_EQ((std::vector<tnMaterialImp*>{a, b}), materialsOf(bob));
    EXPECT_EQ("bob.a", fullName(a));
    EXPECT_EQ(std::vector<tnMaterialImp*>{sky}, materialsOf(env));
    EXPECT_EQ("scene.sky", fullName(sky));
    Reading reading;
    EXPECT_EQ(nullptr, tnMaterialImp::getMaterials(env));
}

// bob's "both" is used on both sides of the split, "beyond" only by the part that left, "here"
// only by what stays.
TEST_F(MaterialOwnershipTest, SplittingCopiesSharedMaterialsAndHandsOverTheOthers)
{
    tnMaterialImp* both = tnMaterialImp::create("both", bob);
    tnMaterialImp* beyond = tnMaterialImp::create("beyond", bob);
    tnMaterialImp* here = tnMaterialImp::create("here", bob);
    // Values other than the defaults, so that a true copy can be told from a newly made material.
    both->setColor(gVector(0.5f, 0.25f, 1));
    both->setGlossiness(5);
    tnSegmentImp* torso = segmentUsing(bob, "torso", both);
    segmentUsing(bob, "head", here);
    tnFigureImp* part = figure("part");
    // The part's segments start out with bob's materials, the state that the split has to sort
    // out.
    tnSegmentImp* arm = segmentHolding(part, "arm", both);
    tnSegmentImp* hand = segmentHolding(part, "hand", beyond);

    // Use decides the outcome. "both" has users on both sides, so the part gets a copy; "beyond"
    // has users in the part alone, so the material itself moves; "here" stays where it is.
    EXPECT_EQ(1, tnMaterialImp::splitFigure(bob, part));
    tnMaterialImp* copy = static_cast<tnMaterialImp*>(arm->getMaterials()[0]);
    ASSERT_NE(both, copy);
    EXPECT_STREQ("both", copy->getName());
    EXPECT_EQ("part.both", fullName(copy));
    EXPECT_EQ(colorOf(both), colorOf(copy));
    EXPECT_EQ(5, copy->getGlossiness());
    EXPECT_EQ(both, torso->getMaterials()[0]);
    EXPECT_EQ(beyond, hand->getMaterials()[0]);
    EXPECT_EQ("part.beyond", fullName(beyond));
    EXPECT_EQ((std::vector<tnMaterialImp*>{copy, beyond}), materialsOf(part));
    // The list began as here, beyond, both, newest first; taking "beyond" out leaves the other two
    // in order.
    EXPECT_EQ((std::vector<tnMaterialImp*>{here, both}), materialsOf(bob));
    // Either figure being null gives 0.
    EXPECT_EQ(0, tnMaterialImp::splitFigure(nullptr, nullptr));
    EXPECT_EQ(0, tnMaterialImp::splitFigure(bob, nullptr));
    EXPECT_EQ(1, tnMaterialImp::splitFigure(ann, part));  // ann owns nothing
}

TEST_F(MaterialOwnershipTest, MergingASegmentCopiesOrMovesWithUniqueNames)
{
    tnMaterialImp* shared = tnMaterialImp::create("paint", bob);
    tnMaterialImp* gone = tnMaterialImp::create("rust", bob);
    tnMaterialImp* fresh = tnMaterialImp::create("fresh", bob);
    // ann already has a "paint" and a "rust", so those two clash on arrival, while "fresh" does
    // not.
    tnMaterialImp::create("paint", ann);
    tnMaterialImp::create("rust", ann);
    shared->setColor(gVector(1, 0, 0));
    segmentUsing(bob, "hull", shared);
    tnSegmentImp* mast = segmentHolding(ann, "mast", shared);
    tnSegmentImp* keel = segmentHolding(ann, "keel", gone);
    tnSegmentImp* deck = segmentHolding(ann, "deck", fresh);
    // bob goes on using "fresh" and "paint" but not "rust", which decides between copying and
    // moving.
    segmentUsing(bob, "rudder", fresh);

    EXPECT_EQ(1, tnMaterialImp::mergeSegment(bob, ann));
    // "paint" is taken in ann: a new material, numbered.
    tnMaterialImp* paint = static_cast<tnMaterialImp*>(mast->getMaterials()[0]);
    EXPECT_STREQ("paint0", paint->getName());
    EXPECT_EQ("ann.paint0", fullName(paint));
    EXPECT_EQ(gVector(1, 0, 0), colorOf(paint));
    // "fresh" is free in ann: made through the registry.
    tnMaterialImp* copy = static_cast<tnMaterialImp*>(deck->getMaterials()[0]);
    EXPECT_NE(fresh, copy);
    EXPECT_EQ("ann.fresh", fullName(copy));
    // "rust" is no longer used by bob: it moves, renamed.
    EXPECT_EQ(gone, keel->getMaterials()[0]);
    EXPECT_STREQ("rust0", gone->getName());
    EXPECT_EQ("ann.rust0", fullName(gone));
    // Moving ends the old ownership; the same material is now ann's alone of the two.
    EXPECT_EQ(0, gone->isOwner(bob));
    EXPECT_EQ((Names{"fresh", "paint"}), namesOf(bob));
    // The order fits a walk of bob's list (fresh, rust, paint) that puts each arrival in front:
    // fresh, then rust0, then paint0, all before ann's own two.
    EXPECT_EQ((Names{"paint0", "rust0", "fresh", "rust", "paint"}), namesOf(ann));
    EXPECT_EQ(0, tnMaterialImp::mergeSegment(bob, nullptr));
    // Merging a figure with itself succeeds and has nothing to move.
    EXPECT_EQ(1, tnMaterialImp::mergeSegment(bob, bob));
}

TEST_F(MaterialOwnershipTest, JoiningTwoFiguresMovesEveryMaterialOfTheAbsorbedOne)
{
    tnMaterialImp* bobRed = tnMaterialImp::create("red", bob);
    tnMaterialImp* annRed = tnMaterialImp::create("red", ann);
    tnMaterialImp* annBlue = tnMaterialImp::create("blue", ann);
    tnSegmentImp* torso = segmentUsing(bob, "torso", bobRed);
    tnSegmentImp* arm = segmentUsing(ann, "arm", annRed);
    auto* shoulder = new tnSiteImp("shoulder", torso);
    auto* top = new tnSiteImp("top", arm);
    bob->setRootSite(new tnSiteImp("root", torso));
    // ann is rooted at the very site that is about to be joined to bob's shoulder.
    ann->setRootSite(top);
    int count = tnMaterialImp::count();

    // The joint makes one figure of the two. bob remains and takes ann's materials, so the checks
    // below no longer go through ann.
    ASSERT_NE(nullptr, tnJointImp::createBetweenSites(shoulder, top));
    // An unchanged count shows that the materials were moved, not copied.
    EXPECT_EQ(count, tnMaterialImp::count());
    // bob has a "red" already, so ann's becomes "red0"; her "blue" is free and keeps its name.
    EXPECT_STREQ("red0", annRed->getName());
    EXPECT_EQ("bob.red0", fullName(annRed));
    EXPECT_EQ("bob.blue", fullName(annBlue));
    // ann's list held blue, then red. Put in front of bob's one after the other, they end as red0,
    // blue, red.
    EXPECT_EQ((std::vector<tnMaterialImp*>{annRed, annBlue, bobRed}), materialsOf(bob));
    EXPECT_EQ(annRed, arm->getMaterials()[0]);
    EXPECT_EQ(0, tnMaterialImp::createJoint(bob, nullptr));
    EXPECT_EQ(1, tnMaterialImp::createJoint(bob, bob));
    EXPECT_EQ(3u, materialsOf(bob).size());
}

// A segment given another figure's material: its figure takes the material over when the owner no
// longer uses it, and gets a copy of its own when the owner does; a scene material stays shared.
TEST_F(MaterialOwnershipTest, GivingASegmentAnotherFiguresMaterialHandsItOver)
{
    tnMaterialImp* spare = tnMaterialImp::create("base", bob);
    tnMaterialImp* paint = tnMaterialImp::create("paint", bob);
    tnMaterialImp* sky = tnMaterialImp::create("sky", nullptr);
    paint->setColor(gVector(1, 0.5f, 0));
    tnSegmentImp* hull = segmentUsing(bob, "hull", paint);
    // No segment of bob's uses "base", so giving it to ann's mast moves the material itself, with
    // its prefix.
    tnSegmentImp* mast = segmentUsing(ann, "mast", spare);
    EXPECT_EQ(spare, mast->getMaterials()[0]);
    EXPECT_EQ(1, spare->isOwner(ann));
    EXPECT_EQ(0, spare->isOwner(bob));
    EXPECT_EQ("ann.base", fullName(spare));

    auto* keel = new tnSegmentImp("keel", ann);
    tnMaterial* given[2] = {paint, sky};
    // One call, two outcomes: "paint" is still on bob's hull and is copied for ann, while "sky"
    // belongs to the scene and is shared as it is.
    ASSERT_EQ(1, keel->setMaterials(given, 2));
    auto* copy = static_cast<tnMaterialImp*>(keel->getMaterials()[0]);
    ASSERT_NE(paint, copy);
    EXPECT_EQ("ann.paint", fullName(copy));
    EXPECT_EQ(colorOf(paint), colorOf(copy));
    EXPECT_EQ(paint, hull->getMaterials()[0]);
    EXPECT_EQ(sky, keel->getMaterials()[1]);
    EXPECT_EQ(1, sky->isOwner(env));
    EXPECT_EQ((std::vector<tnMaterialImp*>{copy, spare}), materialsOf(ann));
    EXPECT_EQ((std::vector<tnMaterialImp*>{paint}), materialsOf(bob));
}

// Segments that have not loaded their materials yet take them from their figure's pool of defaults
// when they do: a split must leave that pool holding the figure's own materials.
class PoolMaterialSplit : public ::testing::Test {
protected:
    // Builds a chain of three segments, each with a surface but no material asked for yet.
    // release() gives up the cube's pointer, so from there on the segment has charge of it.
    void SetUp() override
    {
        startUp();
        chain = std::make_unique<Chain>("bob", 3);
        for (tnSegmentImp* s : chain->segments)
            s->takePsurf(unitCube().release());
    }
    // This deletes the chain's own figure. A part that was split off is a figure apart, so the
    // tests delete it themselves.
    void TearDown() override { DeleteFigure(chain->figure); }

    tnFigureImp* bob() const { return chain->figure; }
    tnSegmentImp* seg(int i) const { return chain->segments[static_cast<size_t>(i)]; }
    // Not a mere getter: it makes the segment load its materials first. When a test calls it,
    // before or after the split, decides which segments have drawn from the pool.
    tnMaterialImp* materialOf(int i) const
    {
        seg(i)->loadMaterials();
        return static_cast<tnMaterialImp*>(seg(i)->getMaterials()[0]);
    }

    std::unique_ptr<Chain> chain;
};

TEST_F(PoolMaterialSplit, ASegmentStillToLoadKeepsTheDefaultAndThePartThatLeftGetsACopy)
{
    // Just the last segment loads here, so segments 0 and 1 still have to draw their default when
    // the split comes.
    tnMaterialImp* pooled = materialOf(2);
    // Cutting the second joint leaves segments 0 and 1 with bob and puts segment 2 in a figure of
    // its own.
    SplitFigureAtJoint(chain->joints[1]);
    auto* part = static_cast<tnFigureImp*>(seg(2)->getFigure());
    ASSERT_NE(bob(), part);
    // Segment 0 loads after the split and must still find the original in bob's pool, although the
    // segment that first drew it has left.
    EXPECT_EQ(pooled, materialOf(0));
    EXPECT_EQ(1, pooled->isOwner(bob()));
    // Segment 2 had the original before the split; its new figure now owns a copy with the same
    // colour.
    tnMaterialImp* copy = materialOf(2);
    EXPECT_NE(pooled, copy);
    EXPECT_EQ(1, copy->isOwner(part));
    EXPECT_EQ(colorOf(pooled), colorOf(copy));
    DeleteFigure(part);
}

TEST_F(PoolMaterialSplit, ADefaultThatMovedOutLeavesThePoolAndANewSegmentGetsItsOwn)
{
    tnMaterialImp* paint = tnMaterialImp::create("paint", bob());
    // An explicit material keeps segments 0 and 1 from needing the default, so segment 2 is its
    // sole user.
    for (int i : {0, 1})
        seg(i)->setMaterial(paint);
    tnMaterialImp* pooled = materialOf(2);
    SplitFigureAtJoint(chain->joints[1]);
    auto* part = static_cast<tnFigureImp*>(seg(2)->getFigure());
    // With no further use in bob, the default goes over with segment 2 as the same object.
    EXPECT_EQ(pooled, materialOf(2));
    EXPECT_EQ(1, pooled->isOwner(part));
    // Added after the split, this segment makes bob draw on his pool again.
    tnSegmentImp* added = surfacedSegment(bob(), "added", unitCube());
    added->loadMaterials();
    auto* fresh = static_cast<tnMaterialImp*>(added->getMaterials()[0]);
    // Had the pool kept the material that left, bob's new segment would wear one owned by the
    // other figure.
    EXPECT_NE(pooled, fresh);
    EXPECT_EQ(1, fresh->isOwner(bob()));
    DeleteFigure(part);
}
