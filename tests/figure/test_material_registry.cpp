// The registry of material owners: creating and finding by owner, unique names, destroying, the
// owner's list, sharing and localising, and use by figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/MaterialScene.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "gList.h"
#include "tnFigureImp.h"
#include "tnMaterialImp.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"

namespace {

// Gives the tests a freshly started scene holding no materials, plus two figures to act as rival
// owners. The third owner is the scene itself, which the tests pass either as env or as a null
// owner.
class MaterialRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        bob = new tnFigureImp("bob");
        bob->setBeingRead(0);
        ann = new tnFigureImp("ann");
        ann->setBeingRead(0);
    }

    tnFigureImp* bob = nullptr;
    tnFigureImp* ann = nullptr;
};

// A list of names for whole-list comparisons. A braced list inside EXPECT_EQ needs its own
// parentheses, as in (Names{"c", "b"}), because the macro would otherwise split it at the commas.
typedef std::vector<std::string> Names;

}  // namespace

TEST_F(MaterialRegistryTest, CreatingANameTwiceGivesTheSameMaterialUnchanged)
{
    tnMaterialImp* red = tnMaterialImp::create("red", nullptr);
    // The colour marks the object: if a later create built or reset a material, the colour read
    // back below would differ.
    red->setColor(gVector(1, 0, 0));
    EXPECT_EQ(red, tnMaterialImp::create("red", nullptr));
    EXPECT_EQ(red, tnMaterialImp::create("red", env));
    gVector c;
    red->getColor(c);
    EXPECT_EQ(gVector(1, 0, 0), c);
    // Counted before bob's "red" is made, since that one is a second object and would raise the
    // count to 2.
    EXPECT_EQ(1, tnMaterialImp::count());
    // Another owner gets a material of its own.
    EXPECT_NE(red, tnMaterialImp::create("red", bob));
}

TEST_F(MaterialRegistryTest, NamesAreMadeLegalBeforeTheyAreLookedUp)
{
    // A leading digit gets an underscore in front, and a space becomes one. Only create does this:
    // find takes the name as given, so "1coat" finds nothing although create with the same text
    // returns the existing material.
    tnMaterialImp* m = tnMaterialImp::create("1coat", nullptr);
    EXPECT_STREQ("_1coat", m->getName());
    EXPECT_EQ("scene._1coat", fullName(m));
    EXPECT_EQ(nullptr, tnMaterialImp::find("1coat", nullptr));
    EXPECT_EQ(m, tnMaterialImp::find("_1coat", nullptr));
    EXPECT_EQ(m, tnMaterialImp::create("1coat", nullptr));
    EXPECT_STREQ("dark_blue", tnMaterialImp::create("dark blue", nullptr)->getName());
}

TEST_F(MaterialRegistryTest, FullNamesFollowTheOwnerAndHowTheMaterialWasMade)
{
    // Outside reading, a figure's material carries the figure's prefix only when it was made
    // without a name; a named one shows its bare name. While reading, the named one gets the
    // prefix too. A scene material has "scene." in both states.
    tnMaterialImp* unnamed = tnMaterialImp::create(nullptr, bob);
    EXPECT_EQ("bob." + std::string(unnamed->getName()), fullName(unnamed));
    EXPECT_EQ("skin", fullName(tnMaterialImp::create("skin", bob)));
    EXPECT_EQ("scene.sky", fullName(tnMaterialImp::create("sky", nullptr)));
    // Reading lasts as long as this object, so the two creations below happen in the reading
    // state.
    Reading reading;
    EXPECT_EQ("bob.hair", fullName(tnMaterialImp::create("hair", bob)));
    EXPECT_EQ("scene.sea", fullName(tnMaterialImp::create("sea", nullptr)));
}

TEST_F(MaterialRegistryTest, ANamePrefixPicksTheOwner)
{
    tnMaterialImp* sceneRed = tnMaterialImp::create("red", nullptr);
    tnMaterialImp* bobRed = tnMaterialImp::create("red", bob);
    struct Case {
        const char* name;
        tnObject* owner;
        tnMaterialImp* found;
    };
    // The prefix may end in a dot, a space or a comma. A prefix naming an existing figure settles
    // the owner even when that figure lacks the material, so "ann.red" gives null, while an
    // unknown prefix is dropped and "nobody.red" falls back to the scene's "red". With a figure as
    // the owner the prefix is ignored, except that "scene" yields nothing.
    const Case cases[] = {
        {"red", nullptr, sceneRed},
        {"scene.red", nullptr, sceneRed},
        {"scene.red", bob, nullptr},  // "scene" only for the scene
        {"bob.red", nullptr, bobRed},
        {"bob red", env, bobRed},
        {"bob,red", env, bobRed},
        {"red", bob, bobRed},
        {"ann.red", bob, bobRed},  // a prefix picks an owner only for the scene
        {"ann.red", nullptr, nullptr},
        {"nobody.red", nullptr, sceneRed},  // no such figure: the scene's
        {"blue", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The last case has a null name, so the trace needs a printable text in its place.
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.found, tnMaterialImp::find(c.name, c.owner));
    }
    EXPECT_EQ(bobRed, tnMaterial::find("bob.red", nullptr));
}

TEST_F(MaterialRegistryTest, WhileReadingLiveMaterialsJoinTheParseTimeListOnce)
{
    // Both materials are made live, before reading starts; the lookups below are what bring them
    // into the parse-time lists.
    tnMaterialImp* sky = tnMaterialImp::create("sky", nullptr);
    tnMaterialImp* skin = tnMaterialImp::create("skin", bob);
    {
        Reading reading;
        EXPECT_EQ(sky, tnMaterialImp::find("sky", nullptr));
        EXPECT_EQ(sky, tnMaterialImp::find("sky", nullptr));
        EXPECT_EQ(sky, tnMaterialImp::create("sky", nullptr));
        // Two finds and a create have asked for the material by now, yet it is listed a single
        // time. While reading, materialsOf shows the parse-time list.
        EXPECT_EQ(std::vector<tnMaterialImp*>{sky}, materialsOf(env));  // once, in force
        EXPECT_EQ(skin, tnMaterialImp::find("skin", bob));
        EXPECT_EQ(std::vector<tnMaterialImp*>{skin}, materialsOf(bob));
        EXPECT_EQ(1, sky->isOwner(env));
    }
    // The scene keeps its material live; a figure's moved to the parse-time list.
    EXPECT_EQ(std::vector<tnMaterialImp*>{sky}, materialsOf(env));
    // "skin" was bob's one live material, so with its move he has no live list left, and ownership
    // asked outside reading is answered from the live side.
    EXPECT_EQ(nullptr, tnMaterialImp::getMaterials(bob));
    EXPECT_EQ(0, skin->isOwner(bob));
}

// Names must be unique only within one owner, so ann may hold the same names as bob until
// uniqueNameWRT compares hers with his list. Numbers are tried upwards from 0: "red" clashes,
// "red0" is taken as well, so the result is "red1". "coat2" ends in a digit and becomes "coat2_0",
// as a plain "coat20" would read like another number.
TEST_F(MaterialRegistryTest, UniqueNamesNumberAClashAfterAnUnderscoreWhenTheNameEndsInADigit)
{
    tnMaterialImp::create("red", bob);
    tnMaterialImp::create("red0", bob);
    tnMaterialImp* red = tnMaterialImp::create("red", ann);
    tnMaterialImp::create("coat2", bob);
    tnMaterialImp* coat = tnMaterialImp::create("coat2", ann);
    tnMaterialImp* free = tnMaterialImp::create("free", ann);
    EXPECT_EQ(1, red->uniqueNameWRT(bob));
    EXPECT_STREQ("red1", red->getName());
    coat->uniqueNameWRT(bob);
    EXPECT_STREQ("coat2_0", coat->getName());
    free->uniqueNameWRT(bob);
    EXPECT_STREQ("free", free->getName());
    free->uniqueNameWRT(new tnFigureImp("nobody"));  // no list: nothing to clash with
    EXPECT_STREQ("free", free->getName());
}

TEST_F(MaterialRegistryTest, SceneMaterialsOfTheirOwnAreUniqueAndKeepTheirText)
{
    tnMaterialImp::create("red", nullptr);
    // The one-argument create makes a new material even when the name is taken, unlike the create
    // with an owner, which would have returned the first "red". The clash is settled by numbering,
    // here "red0".
    tnMaterial* second = tnMaterial::create("red");
    EXPECT_STREQ("red0", second->getName());
    EXPECT_EQ("scene.red0", fullName(second));
    EXPECT_STREQ("1x", tnMaterial::create("1x")->getName());  // not made legal
    tnMaterial* unnamed = tnMaterial::create(nullptr);
    EXPECT_STREQ("lightbrown", unnamed->getName());
    // New materials go to the front, so the list reads from the last made to the first.
    EXPECT_EQ((Names{"lightbrown", "1x", "red0", "red"}), namesOf(env));
}

TEST_F(MaterialRegistryTest, TheOwnersListComesFrontFirstAsANewList)
{
    // An owner without materials has no list at all, so callers must expect null and not an empty
    // list.
    EXPECT_EQ(nullptr, tnMaterialImp::getMaterials(nullptr));
    EXPECT_EQ(nullptr, tnMaterialImp::getMaterials(bob));
    tnMaterialImp::create("a", bob);
    tnMaterialImp::create("b", bob);
    tnMaterialImp::create("c", bob);
    EXPECT_EQ((Names{"c", "b", "a"}), namesOf(bob));
    // The list is a new one on each call, and the caller destroys it. Destroying it with a null
    // second argument leaves the materials alone, which the count of 3 at the end confirms.
    gList* first = tnMaterial::getMaterials(bob);
    gList* second = tnMaterial::getMaterials(bob);
    EXPECT_NE(first, second);
    gList::destroy(&first, nullptr);
    gList::destroy(&second, nullptr);
    EXPECT_EQ(3, tnMaterial::count());
}

TEST_F(MaterialRegistryTest, DestroyDeletesOnlyWhatTheOwnerHas)
{
    tnMaterialImp* sky = tnMaterialImp::create("sky", nullptr);
    tnMaterialImp* skin = tnMaterialImp::create("skin", bob);
    tnMaterialImp::create("hair", bob);
    // The result says only whether an owner was given: 0 for a null owner, otherwise 1, even when
    // the material belongs to someone else and nothing is deleted. Callers can't use it to learn
    // whether a material went; the counts show that.
    EXPECT_EQ(0, tnMaterialImp::destroy(nullptr, skin));
    EXPECT_EQ(1, tnMaterialImp::destroy(bob, sky));  // another owner's: nothing happens
    EXPECT_EQ(3, tnMaterialImp::count());
    EXPECT_EQ(1, tnMaterial::destroy(bob, skin));
    EXPECT_EQ(2, tnMaterialImp::count());
    EXPECT_EQ((Names{"hair"}), namesOf(bob));
    // A null material means all that the owner has. The counts run 3, then 2 without "skin", then
    // 1 without "hair", leaving the scene's "sky".
    EXPECT_EQ(1, tnMaterialImp::destroy(bob, nullptr));
    EXPECT_EQ(1, tnMaterialImp::count());
    EXPECT_EQ(nullptr, tnMaterialImp::getMaterials(bob));
    EXPECT_EQ(1, tnMaterialImp::destroy(ann, nullptr));  // no list at all
}

TEST_F(MaterialRegistryTest, DestroyOutsideReadingAlsoClearsWhatWasLeftFromAReadEvenWithAMaterial)
{
    tnMaterialImp* kept = tnMaterialImp::create("kept", bob);
    {
        Reading reading;
        tnMaterialImp::create("read", bob);
        tnMaterialImp::create("other", ann);
        // While reading only the parse-time registry is in force.
        EXPECT_EQ(1, tnMaterialImp::destroy(bob, kept));
        // "kept" sits in the live registry, which destroy doesn't consult while reading, so it
        // survives beside "read" and "other".
        EXPECT_EQ(3, tnMaterialImp::count());
    }
    EXPECT_EQ(1, tnMaterialImp::destroy(bob, kept));
    EXPECT_EQ(1, tnMaterialImp::count());  // "kept", and with it "read"
    EXPECT_EQ(nullptr, tnMaterialImp::getMaterials(bob));
    // Reading is entered again because ann's "other" is still in the parse-time registry, which
    // can be seen only in that state.
    Reading reading;
    EXPECT_EQ((Names{"other"}), namesOf(ann));
}

TEST_F(MaterialRegistryTest, AFigureTakesItsMaterialsAlongWhenItGoes)
{
    tnMaterialImp::create("skin", bob);
    tnMaterialImp::create("sky", nullptr);
    // Destroying the figure must delete what it owns and nothing else: "skin" goes and the scene's
    // "sky" stays.
    tnFigureImp::destroy(bob);
    EXPECT_EQ(1, tnMaterialImp::count());
    // A figure deleted while a file is read leaves nothing behind either.
    tnMaterialImp::create("skin", ann);
    {
        Reading reading;
        tnMaterialImp::create("hair", ann);
        // At this moment ann has "skin" in the live registry and "hair" in the parse-time one.
        // Both must go, bringing the count from 3 back to 1.
        tnFigureImp::destroy(ann);
    }
    EXPECT_EQ(1, tnMaterialImp::count());
}

TEST_F(MaterialRegistryTest, RenamingAFigureRefreshesItsMaterialsFullNames)
{
    tnMaterialImp* skin = tnMaterialImp::create("skin", bob);
    tnMaterialImp* hair = tnMaterialImp::create(nullptr, bob);
    // Taken before the rename, which must raise it, so that a changed full name counts as a change
    // of the material.
    int stamp = skin->getTimestamp();
    bob->setName("robert");
    // The named material had the bare full name "skin" until now; the rename gives it the figure's
    // prefix as well.
    EXPECT_EQ("robert.skin", fullName(skin));
    EXPECT_EQ("robert." + std::string(hair->getName()), fullName(hair));
    EXPECT_GT(skin->getTimestamp(), stamp);
    EXPECT_EQ(0, tnMaterialImp::setFigureName(nullptr));
}

// The one-pass gathering answers as isUsedBy asks figure by figure, over random scenes of shared
// and own materials, segments holding them and skinned figures.
TEST_F(MaterialRegistryTest, MaterialsGatheredAsUsedAreThoseIsUsedByFinds)
{
    // A fixed seed, so that a failing run can be repeated.
    std::mt19937 random(86);
    std::vector<tnFigureImp*> figures = {bob, ann};
    for (int f = 0; f < 4; ++f)
        figures.push_back(new tnFigureImp(("fig" + std::to_string(f)).c_str()));
    std::vector<tnMaterialImp*> materials;
    for (int m = 0; m < 12; ++m) {
        // Every third material, paint0, paint3, paint6 and paint9, is the scene's; the other eight
        // go to random figures. Segments below pick from the whole set, so a figure often holds a
        // material it doesn't own.
        tnObject* owner = m % 3 == 0 ? nullptr : figures[random() % figures.size()];
        materials.push_back(tnMaterialImp::create(("paint" + std::to_string(m)).c_str(), owner));
    }
    for (int s = 0; s < 20; ++s)
        segmentHolding(figures[random() % figures.size()], ("s" + std::to_string(s)).c_str(),
                       materials[random() % materials.size()]);
    // One figure is skinned, because its use is decided by what it owns and not by its segments,
    // and the gathering must follow both rules.
    figures[random() % figures.size()]->setMesh("skinned.cfg");
    gList* some = nullptr;
    for (tnFigureImp* figure : figures)
        if (random() % 2)
            gList::append(&some, figure);
    // Checked for the scene's full list and for a random part of it: a material used only by a
    // figure outside the part must count as unused there.
    for (gList* list : {env->getFigures(), some}) {
        const std::unordered_set<const tnMaterial*> used = tnMaterialImp::usedBy(list);
        for (tnMaterialImp* material : materials)
            EXPECT_EQ(material->isUsedBy(list), static_cast<int>(used.count(material)))
                << material->getName();
    }
    // Only the list built here is destroyed; the one from env->getFigures() is left alone.
    gList::destroy(&some, nullptr);
}

TEST_F(MaterialRegistryTest, OwnershipAndUseByFigures)
{
    tnMaterialImp* skin = tnMaterialImp::create("skin", bob);
    tnMaterialImp* sky = tnMaterialImp::create("sky", nullptr);
    EXPECT_EQ(1, skin->isOwner(bob));
    EXPECT_EQ(0, skin->isOwner(ann));
    // A null owner stands for the scene, so it is refused for bob's material and accepted for
    // "sky".
    EXPECT_EQ(0, skin->isOwner(nullptr));
    EXPECT_EQ(1, sky->isOwner(nullptr));
    EXPECT_EQ(0, skin->isUsedBy(bob));
    // Use follows the segments and not the owner: ann now uses bob's material, while bob himself
    // doesn't.
    segmentHolding(ann, "arm", skin);
    EXPECT_EQ(0, skin->isUsedBy(bob));
    EXPECT_EQ(1, skin->isUsedBy(ann));
    // isUsedBy takes a figure or a list, so a bare nullptr would be ambiguous; the cast picks the
    // figure form.
    EXPECT_EQ(0, skin->isUsedBy(static_cast<tnFigure*>(nullptr)));
    EXPECT_EQ(1, skin->isUsedBy(env->getFigures()));
    EXPECT_EQ(0, sky->isUsedBy(env->getFigures()));
    // A skinned figure uses exactly what it owns.
    bob->setMesh("bob.cfg");
    // None of bob's segments holds "skin", yet he uses it as soon as he has a mesh.
    EXPECT_EQ(1, skin->isUsedBy(bob));
    EXPECT_EQ(0, sky->isUsedBy(bob));
}

// Setting through the material works only if the segment's figure or the scene owns it, so ann's
// "stray" is refused for bob's arm. Setting through the segment skips that lookup and accepts
// "stray", but still answers 0 for null.
TEST_F(MaterialRegistryTest, ASegmentLooksItsMaterialUpForItsFigureAndTheScene)
{
    tnMaterialImp* skin = tnMaterialImp::create("skin", bob);
    tnMaterialImp* sky = tnMaterialImp::create("sky", nullptr);
    tnMaterialImp* stray = tnMaterialImp::create("stray", ann);
    auto* arm = new tnSegmentImp("arm", bob);
    EXPECT_EQ(1, skin->setMaterial(arm));
    EXPECT_EQ(1, sky->setMaterial(arm));
    EXPECT_EQ(0, stray->setMaterial(arm));
    EXPECT_EQ(0, arm->setMaterial(nullptr));
    EXPECT_EQ(1, arm->setMaterial(stray));
    // An ASSERT, since reading entry 0 below needs the array to have one.
    ASSERT_EQ(1, arm->getNMaterials());
    EXPECT_EQ(stray, arm->getMaterials()[0]);
}

TEST_F(MaterialRegistryTest, MakeSharedMovesAFigureMaterialToTheScene)
{
    tnMaterialImp::create("skin", nullptr);
    tnMaterialImp* skin = tnMaterialImp::create("skin", bob);
    tnMaterialImp* sky = tnMaterialImp::create("sky", nullptr);
    // Sharing what the scene already owns succeeds and changes nothing.
    EXPECT_EQ(1, sky->makeShared());
    EXPECT_EQ("scene.sky", fullName(sky));
    EXPECT_EQ(1, skin->makeShared());
    // The scene already has a "skin", so the moved one is renamed to "skin0" before the two share
    // a list, and it arrives at the front.
    EXPECT_STREQ("skin0", skin->getName());
    EXPECT_EQ("scene.skin0", fullName(skin));
    EXPECT_EQ((Names{"skin0", "sky", "skin"}), namesOf(env));
    EXPECT_EQ(std::vector<tnMaterialImp*>{}, materialsOf(bob));  // the list stays, empty
    tnMaterialImp* parsed = nullptr;
    {
        Reading reading;
        parsed = tnMaterialImp::create("parsed", bob);
    }
    EXPECT_EQ(0, parsed->makeShared());  // in no live list
}

TEST_F(MaterialRegistryTest, MakeLocalMovesASceneMaterialNoOtherFigureUses)
{
    tnMaterialImp* sky = tnMaterialImp::create("sky", nullptr);
    tnMaterialImp* sea = tnMaterialImp::create("sea", nullptr);
    // Bob gets a "sea" of his own so that the move below meets a clash and has to end as "sea0".
    tnMaterialImp::create("sea", bob);
    segmentUsing(ann, "boat", sky);
    segmentUsing(bob, "raft", sea);
    EXPECT_EQ(0, sky->makeLocal(bob));  // ann uses it
    // Neither the scene nor null is a figure that could take the material. A refused call leaves
    // the material with the scene under its old name.
    EXPECT_EQ(0, sky->makeLocal(env));
    EXPECT_EQ(0, sky->makeLocal(nullptr));
    EXPECT_EQ("scene.sky", fullName(sky));
    EXPECT_EQ(1, sea->makeLocal(bob));  // only bob uses it
    EXPECT_STREQ("sea0", sea->getName());
    EXPECT_EQ("bob.sea0", fullName(sea));
    EXPECT_EQ(1, sea->isOwner(bob));
    EXPECT_EQ(0, sea->isOwner(env));
    EXPECT_EQ(0, sea->makeLocal(ann));  // no longer the scene's
}

// Random creations, renames, moves and deletions in both registries: after each step every list's
// index agrees with a walk of it, and finding a name and refusing a taken one answer as a walk of
// the owners' lists does.
TEST_F(MaterialRegistryTest, NameIndexesAnswerAsAWalkOfTheListsOverRandomChanges)
{
    std::mt19937 random(8602);
    std::vector<tnFigureImp*> figures = {bob, ann, new tnFigureImp("cid")};
    std::vector<tnObject*> owners = {env, bob, ann, figures[2]};
    // Few names, so that clashes are frequent, and "red0" is also what numbering "red" produces.
    // None has a dot, comma or space, so no lookup is sent to another owner by a prefix.
    const Names names = {"red", "sea", "sky", "red0", "sea_1"};
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    // Draws from the list of all materials, whoever owns them, and gives null when there are none.
    auto anyMaterial = [&]() -> tnMaterialImp* {
        std::vector<tnMaterialImp*> all = gList::snapshot<tnMaterialImp>(tnMaterialImp::list());
        return all.empty() ? nullptr : all[pick(all.size())];
    };
    for (int step = 0; step < 600; ++step) {
        const std::string name = names[pick(names.size())];
        tnObject* owner = owners[pick(owners.size())];
        switch (pick(8)) {
        case 0: case 1:
            tnMaterialImp::create(name.c_str(), owner);
            break;
        case 2: {
            // The block closes before loadStatement, so that call runs with reading over.
            Reading reading;
            tnMaterialImp::create(name.c_str(), owner);  // a live one joins the parse-time list
            tnMaterialImp::create(names[pick(names.size())].c_str(), owners[pick(owners.size())]);
            if (pick(2))
                tnMaterialImp::sweepScene(tnMaterialImp::create(name.c_str(), env));
        }
            tnMaterialImp::loadStatement();
            break;
        case 3:
            if (tnMaterialImp* m = anyMaterial()) {
                // The expected answer is worked out before the rename. A name is taken if another
                // material has it in a list that holds m; m's own name is no clash, and a material
                // found in no list may take any name.
                bool taken = false;
                for (tnObject* o : owners) {
                    std::vector<tnMaterialImp*> listed = materialsOf(o);
                    if (std::find(listed.begin(), listed.end(), m) == listed.end())
                        continue;
                    for (tnMaterialImp* other : listed)
                        taken = taken || (other != m && name == other->getName());
                }
                EXPECT_EQ(taken ? 0 : 1, m->setName(name.c_str())) << step;
            }
            break;
        case 4:
            if (tnMaterialImp* m = anyMaterial())
                tnMaterialImp::destroy(owner, m);
            break;
        case 5:
            if (tnMaterialImp* m = anyMaterial())
                pick(2) ? m->makeShared() : m->makeLocal(owner);
            break;
        case 6:
            if (tnMaterialImp* m = anyMaterial())
                m->uniqueNameWRT(owner);
            break;
        default:
            // Emptying an owner is kept rare, one step in 32 on average, so that the lists have
            // time to fill.
            if (pick(4) == 0)
                tnMaterialImp::destroy(owner, nullptr);
            break;
        }
        // An ASSERT, because further steps on a broken index would only bury the first failure.
        ASSERT_TRUE(tnMaterialImp::indexesAgree()) << step;
        for (tnObject* o : owners)
            for (const std::string& wanted : names) {
                // Keeps the first match from the front, which is the one find must return.
                tnMaterialImp* walked = nullptr;
                for (tnMaterialImp* m : materialsOf(o))
                    if (!walked && wanted == m->getName())
                        walked = m;
                ASSERT_EQ(walked, tnMaterialImp::find(wanted.c_str(), o)) << step << " " << wanted;
            }
    }
}

namespace {

// Prefers the full name, then the plain one, then an empty text, so that a null is never added to
// a string.
std::string shownName(tnObject* object)
{
    const char* name = object->getFullName() ? object->getFullName() : object->getName();
    return name ? name : "";
}

// A null array holds nothing, whatever the count says.
bool holds(tnMaterial** array, int count, const tnMaterial* material)
{
    return array && std::find(array, array + count, material) != array + count;
}

// The warnings the doomed materials' going gives, found by a walk of every segment of the scene
// and every material, in their lists' orders.
std::vector<std::string> walkedWarnings(const std::set<tnMaterialImp*>& doomed)
{
    std::vector<std::string> out;
    for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(env->getSegments())) {
        tnMaterial** own = segment->getMaterials();
        tnPsurf* surface = segment->getPsurf();
        // The surface may point to the very array the segment has; it is looked at separately only
        // when it differs. A material in both still gives one warning for that segment, and a
        // segment with no array of its own gives none.
        tnMaterial** other = surface && surface->attributes != own ? surface->attributes : nullptr;
        for (tnMaterialImp* m : doomed)
            if (own && (holds(own, segment->getNMaterials(), m) ||
                        holds(other, other ? surface->nattributes : 0, m)))
                out.push_back("material " + shownName(m) + " goes while segment " +
                              shownName(segment) + " uses it: the segment takes its default "
                                                   "material\n");
    }
    for (tnMaterialImp* holder : gList::snapshot<tnMaterialImp>(tnMaterialImp::list())) {
        // A holder that is going too gets no warning about its own textures.
        if (doomed.count(holder))
            continue;
        if (holder->stexture)
            for (tnMaterial* part : {holder->stexture->first, holder->stexture->second})
                if (doomed.count(static_cast<tnMaterialImp*>(part))) {
                    out.push_back("material " + shownName(part) + " goes while the solid texture of " +
                                  shownName(holder) + " names it: the solid texture is dropped\n");
                    // One warning for each solid texture is enough, as it is dropped whole; the
                    // first part is looked at before the second.
                    break;
                }
        if (!holder->textures())
            continue;
        // The solid texture's materials come first among those named.
        size_t solid = 0;
        // With both parts set, solid is 2 and the loop below starts at index 2, so that materials
        // already handled as solid parts aren't reported again as the texture's.
        if (holder->stexture)
            solid = (holder->stexture->first ? 1 : 0) + (holder->stexture->second ? 1 : 0);
        const std::vector<tnMaterialImp*> all = holder->namedMaterials();
        for (size_t i = solid; i < all.size(); ++i)
            if (doomed.count(all[i])) {
                out.push_back("material " + shownName(all[i]) + " goes while the texture of " +
                              shownName(holder) + " names it: the texture is dropped\n");
                // One named material that goes is enough to drop the texture, so the first one
                // found gives the only warning.
                break;
            }
    }
    return out;
}

// A blend of a picture and the material.
tnTexture* blendNaming(tnMaterialImp* material)
{
    auto* texture = new tnTexture;
    texture->kind = 'a';
    texture->sub[0] = new tnSubTexture;
    texture->sub[0]->type = tnSubTexture::MATERIAL;
    texture->sub[0]->ref = material;
    return texture;
}

}  // namespace

// Random segments, pools, material lists and textures holding random materials, which go one by
// one or an owner's all at once: every holding is noted, the warnings are those a walk of the
// scene's segments and materials gives, in its order, and what textures name is what a walk of
// the owners' lists finds.
TEST_F(MaterialRegistryTest, MaterialsLeaveTheHoldersAWalkOfTheSceneFinds)
{
    MessageCapture messages;
    std::mt19937 random(8603);
    std::vector<tnFigureImp*> figures = {bob, ann, new tnFigureImp("cid")};
    // SetUp does this for bob and ann; the third figure is made here and needs it too.
    figures[2]->setBeingRead(0);
    std::vector<tnObject*> owners = {env, bob, ann, figures[2]};
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    auto anyMaterial = [&]() -> tnMaterialImp* {
        std::vector<tnMaterialImp*> all = gList::snapshot<tnMaterialImp>(tnMaterialImp::list());
        return all.empty() ? nullptr : all[pick(all.size())];
    };
    int made = 0;
    for (int step = 0; step < 500; ++step) {
        tnObject* owner = owners[pick(owners.size())];
        tnFigureImp* figure = figures[pick(figures.size())];
        tnMaterialImp* m = anyMaterial();
        // Stays empty in the steps that only build or change holders; a deletion below fills it,
        // and the actual destroy waits until the warnings have been predicted.
        std::set<tnMaterialImp*> doomed;
        switch (pick(9)) {
        case 0:
            // Names run from paint0 to paint6 and then repeat, so an owner who already has the
            // name gets the existing material back and the numbers stay small.
            tnMaterialImp::create(("paint" + std::to_string(made++ % 7)).c_str(), owner);
            break;
        case 1:
            if (m)
                pick(2) ? segmentUsing(figure, "s", m) : segmentHolding(figure, "s", m);
            break;
        case 2:
            if (m) {
                // The second may be the same material as the first, so a segment can hold one
                // twice.
                tnMaterial* pair[2] = {m, anyMaterial()};
                segmentHolding(figure, "t", m)->setMaterials(pair, 2);
            }
            break;
        case 3:
            figure->updateMaterials(static_cast<int>(pick(3)) + 1);
            figure->getMaterialList();
            break;
        case 4:
            if (m && pick(2)) {
                // The old solid texture is deleted before its replacement, whose parts are set
                // directly and may include m itself.
                delete m->stexture;
                m->stexture = new tnSolidTexture;
                m->stexture->first = anyMaterial();
                m->stexture->second = anyMaterial();
            } else if (m) {
                m->createTexture(blendNaming(anyMaterial()));
            }
            break;
        case 5: {
            std::vector<tnSegmentImp*> segments =
                gList::snapshot<tnSegmentImp>(env->getSegments());
            tnSegmentImp* segment = segments[pick(segments.size())];
            // The world segment is the one that is never deleted.
            if (segment != env->getWorld())
                delete segment;
        } break;
        case 6: case 7:
            // Only a material the owner has is doomed, since destroy does nothing for another
            // owner's.
            if (m && m->isOwner(owner))
                doomed = {m};
            break;
        default:
            if (pick(3) == 0)
                for (tnMaterialImp* listed : materialsOf(owner))
                    doomed.insert(listed);
            break;
        }
        if (!doomed.empty()) {
            // The walk has to come before destroy, while the materials and the links to them still
            // exist. Clearing the messages then leaves only what destroy itself reports.
            const std::vector<std::string> expected = walkedWarnings(doomed);
            messages.clear();
            // A single doomed material is passed by itself; for several, null asks for all of the
            // owner's, which is exactly the set gathered above.
            tnMaterialImp::destroy(owner, doomed.size() == 1 ? *doomed.begin() : nullptr);
            ASSERT_EQ(expected, messages.warnings()) << step;
        }
        ASSERT_TRUE(tnMaterialImp::holdersNoted()) << step;
        // A material named only by its own texture doesn't count as named.
        std::unordered_set<const tnMaterialImp*> named;
        for (tnObject* o : owners)
            for (tnMaterialImp* listed : materialsOf(o))
                for (tnMaterialImp* part : listed->namedMaterials())
                    if (part != listed)
                        named.insert(part);
        ASSERT_EQ(named, tnMaterialImp::namedByTextures()) << step;
        // Made anew in each step, after the changes, and gone at the end of it, so names kept for
        // one step can't answer for the next.
        const tnMaterialImp::NamedOnce once;
        for (tnMaterialImp* material : gList::snapshot<tnMaterialImp>(tnMaterialImp::list()))
            ASSERT_EQ(static_cast<int>(named.count(material)), material->isNamedByTexture()) << step;
    }
    // A texture set while the names are kept is seen.
    const tnMaterialImp::NamedOnce once;
    tnMaterialImp* unnamed = tnMaterialImp::create("unnamed", nullptr);
    // Asked before the texture exists, so names gathered for this answer lack "unnamed"; the
    // second question must still see the texture set in between.
    EXPECT_EQ(0, unnamed->isNamedByTexture());
    tnMaterialImp::create("namer", nullptr)->createTexture(blendNaming(unnamed));
    EXPECT_EQ(1, unnamed->isNamedByTexture());
}
