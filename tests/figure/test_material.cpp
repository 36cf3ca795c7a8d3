// The material record: defaults, colours and their cap, textures, assignment, renaming, the display
// node and the defined colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "gList.h"
#include "gMatrix.h"
#include "support/MaterialScene.h"
#include "support/MathAssertions.h"
#include "support/RecordingFactory.h"
#include "sg.h"
#include "support/StartUp.h"
#include "tnFresnel.h"
#include "tnMaterialImp.h"
#include "tnScene.h"
#include "tnType.h"

namespace {

// Needs startUp() before each test, because some tests count all live materials and one expects
// the defined colours to begin at their first row.
class MaterialTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

// Returns by value what the getter writes through its argument, so that a part of the colour can
// be compared in one expression.
gVector ambientOf(tnMaterial* m)
{
    gVector c;
    m->getAmbient(c);
    return c;
}

gVector diffuseOf(tnMaterial* m)
{
    gVector c;
    m->getDiffuse(c);
    return c;
}

// Works out the share of a base colour that a part should hold, such as 0.8 of it for diffuse and
// 0.2 for ambient.
gVector times(const gVector& c, float k) { return gVector(k * c[0], k * c[1], k * c[2]); }

::testing::AssertionResult near(const gVector& a, const gVector& b)
{
    // The small tolerance absorbs float rounding in products such as 0.8f times a component.
    return componentsNear(a.v, b.v, 3, 1e-6f);
}

}  // namespace

TEST_F(MaterialTest, ANamedMaterialStartsWhiteWithTheDefaults)
{
    // A null owner makes it a scene material, as the "scene." full names in later tests show.
    tnMaterialImp* m = tnMaterialImp::create("chalk", nullptr);
    EXPECT_TRUE(near(gVector(0.8f, 0.8f, 0.8f), diffuseOf(m)));
    EXPECT_TRUE(near(gVector(0.2f, 0.2f, 0.2f), ambientOf(m)));
    EXPECT_TRUE(near(gVector(1, 1, 1), colorOf(m)));
    // Started at nines so that a getter which writes nothing cannot pass for one that reports
    // zero.
    gVector specular(9, 9, 9), transparent(9, 9, 9);
    m->getSpecular(specular);
    m->getTransparent(transparent);
    EXPECT_TRUE(near(gVector(), specular));
    EXPECT_TRUE(near(gVector(), transparent));
    EXPECT_EQ(SM_FLAT, m->shademode());
    EXPECT_EQ(0, m->getGlossiness());
    EXPECT_EQ(0, m->noshadow());
    EXPECT_FLOAT_EQ(0.2f, m->getKAmbient());
    EXPECT_FLOAT_EQ(0.8f, m->getKDiffuse());
    EXPECT_EQ(nullptr, m->getTextures());
    EXPECT_EQ(nullptr, m->fresnel);
    EXPECT_EQ(nullptr, m->wrap);
    EXPECT_EQ(nullptr, m->stexture);
    // Five floats are checked through one sum, which is 0 when they all hold their default.
    EXPECT_EQ(0.0f, m->blur + m->dullness + m->mintrans + m->maxtrans + m->refraction[0]);
    EXPECT_EQ(0, m->transexp);
    EXPECT_STREQ("tnMaterialImp", m->getType()->getName());
    EXPECT_TRUE(m->getType()->isDerivedFrom(tnObject::getClassType()));
}

TEST_F(MaterialTest, TheBaseColourSplitsAndAddsBackCappedAtOne)
{
    tnMaterialImp* m = tnMaterialImp::create("paint", nullptr);
    struct Case {
        gVector set;
        gVector color;
    };
    // Second row traced: (2, 0.5, 0) splits into diffuse (1.6, 0.4, 0) and ambient (0.4, 0.1, 0).
    // They add back to (2, 0.5, 0), and the cap turns the 2 into 1.
    const Case cases[] = {
        {gVector(1, 1, 1), gVector(1, 1, 1)},
        {gVector(2, 0.5f, 0), gVector(1, 0.5f, 0)},
        {gVector(-1, 0.25f, 3), gVector(-1, 0.25f, 1)},  // no lower bound
    };
    for (const Case& c : cases) {
        m->setColor(c.set);
        // The two parts are compared with the uncapped input, so the cap belongs to the sum and
        // not to what is stored.
        EXPECT_TRUE(near(times(c.set, 0.8f), diffuseOf(m)));
        EXPECT_TRUE(near(times(c.set, 0.2f), ambientOf(m)));
        EXPECT_TRUE(near(c.color, colorOf(m)));
    }
    m->setColor(gVector(1, 1, 1));
    // Diffuse is still 0.8, so the sum is 1.7 and reads as 1, while the ambient part keeps its
    // 0.9.
    m->setAmbient(gVector(0.9f, 0.9f, 0.9f));
    EXPECT_TRUE(near(gVector(1, 1, 1), colorOf(m)));
    EXPECT_TRUE(near(gVector(0.9f, 0.9f, 0.9f), ambientOf(m)));
    // Setting a transparent colour does not show in the getter, which still overwrites the nines
    // with zeros.
    m->setTransparent(gVector(0.5f, 0.5f, 0.5f));
    gVector transparent(9, 9, 9);
    m->getTransparent(transparent);
    EXPECT_TRUE(near(gVector(), transparent));
}

TEST_F(MaterialTest, SettersStampTheMaterialAndTellABuiltNode)
{
    // The factory has to exist before the material is made: without one, create() gives the
    // material no display node.
    RecordingFactory factory;
    tnMaterialImp* m = tnMaterialImp::create("paint", nullptr);
    sg* node = RecordingFactory::nodeOf("material", m);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(m, node->getTR());
    EXPECT_STREQ("paint", node->name());
    m->setColor(gVector(1, 0, 0));
    EXPECT_EQ(0, RecordingFactory::countFor("updateColors", node));  // not built yet
    node->build();
    // Taken after the build, so that the growth checked below must come from the five setters that
    // follow.
    int before = m->getTimestamp();
    m->setColor(gVector(0, 1, 0));
    m->setSpecular(gVector(1, 1, 1));
    m->setGlossiness(3);
    m->setDiffuse(gVector(0, 0, 1));
    m->setAmbient(gVector(0, 0, 1));
    // Five setters ran since the build, one update each. The earlier setColor came before the
    // build and adds nothing.
    EXPECT_EQ(5, RecordingFactory::countFor("updateColors", node));
    EXPECT_GT(m->getTimestamp(), before);
    before = m->getTimestamp();
    m->shademode(SM_PHONG);
    // Like the light's infinite flag, this one follows the lowest bit: 3 turns it on, and 2 below
    // turns it off.
    m->noshadow(3);
    EXPECT_EQ(before, m->getTimestamp());  // shading settings do not notify
    EXPECT_EQ(SM_PHONG, m->shademode());
    EXPECT_EQ(1, m->noshadow());
    m->noshadow(2);
    EXPECT_EQ(0, m->noshadow());
}

TEST_F(MaterialTest, OnlyPictureTexturesAreInstalledAndOnlyOneIsKept)
{
    tnMaterialImp* m = tnMaterialImp::create("wood", nullptr);
    EXPECT_EQ(nullptr, m->getTexturePath());
    EXPECT_EQ(nullptr, m->getTextureFile());
    // Neither call installs anything: the first is not of kind 'p', and the second has no path.
    m->setTexture("blend.rgb", 'a', 2);
    m->setTexture(nullptr, 'p', 2);
    EXPECT_EQ(nullptr, m->getTextures());
    m->setTexture("oak.rgb", 'p', 2);
    // The second picture replaces the first instead of joining it, so the list length stays 1 and
    // the repeat count becomes 3.
    m->setTexture("pine.rgb", 'p', 3);
    ASSERT_EQ(1, circlistlength(m->getTextures()));
    EXPECT_STREQ("pine.rgb", m->getTexturePath());
    // A null position asks the iterator for the first entry. The entry's data carries no type, so
    // the cast must match what the list holds.
    auto* texture = static_cast<tnTexture*>(gList::iterator(m->getTextures(), nullptr)->data);
    EXPECT_EQ('p', texture->kind);
    EXPECT_EQ(3, texture->nreps);
    EXPECT_EQ(0.0f, texture->scale);
    // A null texture is turned down, and the one already installed survives.
    EXPECT_EQ(nullptr, m->createTexture(nullptr));
    EXPECT_STREQ("pine.rgb", m->getTexturePath());
}

TEST_F(MaterialTest, AssignmentCopiesTheSettingsButNotTheNameOrRecords)
{
    RecordingFactory factory;
    tnMaterialImp* from = tnMaterialImp::create("from", nullptr);
    tnMaterialImp* to = tnMaterialImp::create("to", nullptr);
    // The source is moved off its defaults, so that a setting the assignment missed would show in
    // the target.
    from->setColor(gVector(1, 0.5f, 0));
    from->setSpecular(gVector(0.1f, 0.2f, 0.3f));
    from->setGlossiness(7);
    from->shademode(SM_GOURAUD);
    from->noshadow(1);
    from->mintrans = 0.1f;
    from->maxtrans = 0.9f;
    from->transexp = 2;
    from->blur = 0.5f;
    from->dullness = 0.25f;
    from->refraction[1] = 1.5f;
    from->setTexture("oak.rgb", 'p', 4);
    // The target gets three records that the source lacks. Assignment must end with them null,
    // neither kept nor left as they were.
    to->wrap = new gMatrix();
    to->fresnel = new Fresnel("gold");
    to->stexture = new tnSolidTexture();

    *to = *from;
    EXPECT_STREQ("to", to->getName());
    // The owner stays as well as the name: the full name still has its own prefix.
    EXPECT_EQ("scene.to", fullName(to));
    EXPECT_TRUE(near(colorOf(from), colorOf(to)));
    gVector specular;
    to->getSpecular(specular);
    EXPECT_TRUE(near(gVector(0.1f, 0.2f, 0.3f), specular));
    EXPECT_EQ(7, to->getGlossiness());
    EXPECT_EQ(SM_GOURAUD, to->shademode());
    EXPECT_EQ(1, to->noshadow());
    EXPECT_FLOAT_EQ(0.9f, to->maxtrans);
    EXPECT_EQ(2, to->transexp);
    EXPECT_FLOAT_EQ(1.5f, to->refraction[1]);
    EXPECT_FLOAT_EQ(0.25f, to->dullness);
    EXPECT_STREQ("oak.rgb", to->getTexturePath());
    EXPECT_NE(from->getTexturePath(), to->getTexturePath());  // a texture of its own
    EXPECT_EQ(nullptr, to->wrap);
    EXPECT_EQ(nullptr, to->fresnel);
    EXPECT_EQ(nullptr, to->stexture);
    sg* node = RecordingFactory::nodeOf("material", to);
    // One assignment builds the target's node once and updates its colours once, although several
    // colour settings were copied.
    EXPECT_EQ(1, RecordingFactory::countFor("build", node));
    EXPECT_EQ(1, RecordingFactory::countFor("updateColors", node));
    // Only a minimum is asked for, so the number of texture updates may change without breaking
    // this test.
    EXPECT_GE(RecordingFactory::countFor("updateTextures", node), 1);

    // A blend texture does not carry over: the target ends up with none.
    auto* blend = new tnTexture;
    blend->kind = 'a';
    // The record goes straight in by createTexture, because setTexture ignores kind 'a'. The
    // target still holds the oak picture from the first assignment, so the second one has to
    // remove it.
    from->createTexture(blend);
    *to = *from;
    EXPECT_EQ(nullptr, to->getTextures());
    // Through the interface as well.
    tnMaterial& base = *to;
    // 11 differs from the 7 copied earlier, so the check below cannot pass on an old value.
    from->setGlossiness(11);
    // Both sides are seen as the base type here, so the assignment must still reach the settings
    // of the derived material.
    base = *static_cast<tnMaterial*>(from);
    EXPECT_EQ(11, to->getGlossiness());
}

TEST_F(MaterialTest, ClearRestoresTheDefaultsAndKeepsTheName)
{
    RecordingFactory factory;
    tnMaterialImp* m = tnMaterialImp::create("used", nullptr);
    m->setColor(gVector(0, 1, 0));
    m->setGlossiness(4);
    m->shademode(SM_DEPTH);
    m->setTexture("a.rgb", 'p', 1);
    m->wrap = new gMatrix();
    m->fresnel = new Fresnel("water");
    m->blur = 1;
    sg* node = RecordingFactory::nodeOf("material", m);
    // The node is built first so that clear() has something to unbuild, and the stamp is read last
    // so that the setters above do not disturb the comparison.
    node->build();
    int stamp = m->getTimestamp();
    // Clearing resets settings and drops the texture, wrap and fresnel records, but the material
    // keeps its identity: same name, same owner prefix.
    EXPECT_EQ(1, m->clear());
    EXPECT_TRUE(near(gVector(1, 1, 1), colorOf(m)));
    EXPECT_EQ(0, m->getGlossiness());
    EXPECT_EQ(SM_FLAT, m->shademode());
    EXPECT_EQ(nullptr, m->getTextures());
    EXPECT_EQ(nullptr, m->wrap);
    EXPECT_EQ(nullptr, m->fresnel);
    EXPECT_EQ(0.0f, m->blur);
    EXPECT_EQ("scene.used", fullName(m));
    EXPECT_EQ(1, RecordingFactory::countFor("unBuild", node));
    EXPECT_EQ(stamp, m->getTimestamp());  // neither notifies nor stamps
}

TEST_F(MaterialTest, RenamingKeepsTheOwnerPrefix)
{
    RecordingFactory factory;
    tnMaterialImp* shared = tnMaterialImp::create("red", nullptr);
    shared->setName("crimson");
    EXPECT_EQ("scene.crimson", fullName(shared));
    // A rename has to reach the display node too, which carries a name of its own.
    EXPECT_STREQ("crimson", RecordingFactory::nodeOf("material", shared)->name());

    auto* bob = new tnFigureImp("bob");
    tnMaterialImp* bare = tnMaterialImp::create("green", bob);  // outside reading: bare full name
    EXPECT_EQ("green", fullName(bare));
    // Renaming replaces the last part of the full name and adds no prefix where there was none.
    bare->setName("olive");
    EXPECT_EQ("olive", fullName(bare));
    // A null name counts as success yet changes nothing.
    EXPECT_EQ(1, bare->setName(nullptr));
    EXPECT_STREQ("olive", bare->getName());
}

TEST_F(MaterialTest, DestroyingAMaterialTakesItsNodeAndListEntryAway)
{
    RecordingFactory factory;
    tnMaterialImp* first = tnMaterialImp::create("first", nullptr);
    tnMaterialImp* second = tnMaterialImp::create("second", nullptr);
    // Looked up while the material is alive. After destroy() the pointer serves just to pick out
    // the recorded calls.
    sg* node = RecordingFactory::nodeOf("material", first);
    ASSERT_EQ(2, tnMaterialImp::count());
    // The list of all materials begins with the oldest, so destroying the first brings the second
    // to the front.
    EXPECT_EQ(first, tnMaterialImp::resolve(gList::iterator(tnMaterialImp::list(), nullptr)));
    EXPECT_EQ(nullptr, tnMaterialImp::resolve(nullptr));
    // With a fresnel record, a solid texture and a picture in place, the destruction runs on a
    // material that has something to release.
    first->fresnel = new Fresnel("gold");
    first->stexture = new tnSolidTexture();
    first->setTexture("t.rgb", 'p', 1);
    EXPECT_EQ(1, tnMaterialImp::destroy(env, first));
    EXPECT_EQ(1, tnMaterialImp::count());
    EXPECT_EQ(second, tnMaterialImp::resolve(gList::iterator(tnMaterialImp::list(), nullptr)));
    EXPECT_EQ(1, RecordingFactory::countFor("unBuild", node));
    EXPECT_EQ(1, RecordingFactory::countFor("delete", node));
}

TEST_F(MaterialTest, UnnamedMaterialsTakeTheDefinedColoursInTurnAndWrap)
{
    auto* bob = new tnFigureImp("bob");
    // Without a name, create() takes the next defined colour for both the name and the colour; the
    // owner still supplies the prefix.
    tnMaterialImp* first = tnMaterialImp::create(nullptr, bob);
    EXPECT_STREQ("lightbrown", first->getName());
    EXPECT_EQ("bob.lightbrown", fullName(first));
    EXPECT_TRUE(near(gVector(1, 97 / 255.0f, 0), colorOf(first)));
    EXPECT_STREQ("plum", tnMaterialImp::create(nullptr, nullptr)->getName());
    // The cursor is shared by every owner: 109 more make a full turn.
    std::set<std::string> names;
    // The table has 111 names. Two are used above, so 109 creations reach its last row, and a set
    // of 109 names shows that none came twice.
    for (int i = 0; i < 109; ++i)
        names.insert(tnMaterialImp::create(nullptr, bob)->getName());
    EXPECT_EQ(109u, names.size());
    EXPECT_EQ(1, names.count("thistle"));
    int count = tnMaterialImp::count();
    // Back to the first row, which bob already has: that material is returned.
    EXPECT_EQ(first, tnMaterialImp::create(nullptr, bob));
    EXPECT_EQ(count, tnMaterialImp::count());
    // The first plum went to the scene, and bob's loop began at the row after it, so he had none
    // until now. The cursor has moved on even though the call before made nothing new.
    EXPECT_STREQ("plum", tnMaterialImp::create(nullptr, bob)->getName());
}

TEST_F(MaterialTest, DefinedColourNamesAndNumbers)
{
    EXPECT_STREQ("192 192 192", tnMaterialImp::getRGBfromName("gray"));
    // Each number is padded with blanks to three places, so the text has a fixed width.
    EXPECT_STREQ("  0   0 128", tnMaterialImp::getRGBfromName("navy"));
    EXPECT_STREQ("255 255 255", tnMaterialImp::getRGBfromName("white"));
    EXPECT_STREQ("", tnMaterialImp::getRGBfromName("grey"));
    EXPECT_STREQ("", tnMaterialImp::getRGBfromName(nullptr));

    char* names = tnMaterialImp::getDefinedColors();
    // The same buffer comes back on a second call, so a caller must not free it.
    EXPECT_EQ(names, tnMaterialImp::getDefinedColors());  // kept, not rebuilt
    std::istringstream words(names);
    std::string word, first, last;
    int count = 0;
    while (words >> word) {
        // The counter is 0 just for the first word, while last is overwritten on each pass and
        // ends as the final one.
        if (count++ == 0)
            first = word;
        last = word;
    }
    EXPECT_EQ(111, count);
    EXPECT_EQ("lightbrown", first);
    EXPECT_EQ("thistle", last);
    // Names are parted by a single blank; the stream above would skip a double one unnoticed.
    EXPECT_EQ(nullptr, std::strstr(names, "  "));
}

TEST_F(MaterialTest, RandomColoursAreFullySaturated)
{
    for (int i = 0; i < 50; ++i) {
        // Starting at -1 makes both checks fail if a component is never written, since neither 1
        // nor 0 could come from it.
        float r = -1, g = -1, b = -1;
        tnMaterialImp::randcolor(&r, &g, &b);
        // Full saturation means that the largest component is 1 and the smallest 0, whatever the
        // hue.
        EXPECT_NEAR(1.0f, std::max({r, g, b}), 1e-5f);
        EXPECT_NEAR(0.0f, std::min({r, g, b}), 1e-5f);
    }
}

TEST_F(MaterialTest, TheDisplayRebuildGivesEveryMaterialABuiltNode)
{
    tnMaterialImp* early = tnMaterialImp::create("early", nullptr);  // no factory yet: no node
    EXPECT_EQ(nullptr, early->getSG());
    // Made between the two materials on purpose: the first has no node and the second has one, and
    // the rebuild must deal with both.
    RecordingFactory factory;
    tnMaterialImp* late = tnMaterialImp::create("late", nullptr);
    sg* lateNode = late->getSG();
    ASSERT_NE(nullptr, lateNode);
    sg::RebuildDB();
    ASSERT_NE(nullptr, early->getSG());
    EXPECT_EQ(early, early->getSG()->getTR());
    EXPECT_EQ(1, early->getSG()->built());
    // The rebuild fills in what is lacking and keeps a node that is already there.
    EXPECT_EQ(lateNode, late->getSG());
    EXPECT_EQ(1, RecordingFactory::countFor("build", lateNode));
    sg::RebuildDB();
    EXPECT_EQ(1, RecordingFactory::countFor("build", lateNode));  // built once
}
