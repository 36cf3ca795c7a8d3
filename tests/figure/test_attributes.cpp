// The attribute functions, splitting ambient and diffuse colours, attribute lookup by name, the user
// palette and copying texture files into an archive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "support/MaterialScene.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "tnAttributeFunctions.h"
#include "tnFigureImp.h"
#include "tnMaterialImp.h"
#include "tnNames.h"
#include "tnScene.h"

namespace {

// Checks how materials are made, found by name, coloured and saved, through both the flat
// functions and the material class. The fixture calls startUp before each test, and the tests then
// make the materials they need in the scene or in a figure. The colour tests work in both
// directions: fixed ambient and diffuse pairs are split into a base colour and two factors, and
// random base colours set on a material must come back from the split.
class AttributeTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

}  // namespace

TEST_F(AttributeTest, TheFlatFunctionsReachTheScenesMaterials)
{
    tnMaterialImp* red = NewAttribute("red");
    // Asking for a name that exists gives the same material back, which is why the count below
    // stays at 1.
    EXPECT_EQ(red, NewAttribute("red"));
    EXPECT_EQ("scene.red", fullName(red));
    EXPECT_EQ(1, CountAttributes());
    SetAttributeColor(red, 1, 0.5f, 0.25f);
    float rgb[3] = {0, 0, 0};
    GetAttributeColor(red, rgb);
    const float expected[3] = {1, 0.5f, 0.25f};
    EXPECT_TRUE(componentsNear(expected, rgb, 3, 1e-6f));
    EXPECT_EQ(red, FindAttribute("red"));
    EXPECT_EQ(red, FindAttribute("scene.red"));
    EXPECT_EQ(nullptr, FindAttribute("blue"));

    auto* bob = new tnFigureImp("bob");
    // A material owned by a figure is found with the figure's name in front, joined by a dot or a
    // space, but not by its bare name.
    tnMaterialImp* skin = tnMaterialImp::create("skin", bob);
    EXPECT_EQ(skin, FindAttribute("bob.skin"));
    EXPECT_EQ(skin, FindAttribute("bob skin"));
    EXPECT_EQ(nullptr, FindAttribute("skin"));

    // Capturing starts here so that the two calls with a null material account for both errors.
    // The null read must also leave rgb as it was.
    MessageCapture messages;
    GetAttributeColor(nullptr, rgb);
    SetAttributeColor(nullptr, 0, 0, 0);
    EXPECT_EQ(2u, messages.errors().size());
    EXPECT_TRUE(componentsNear(expected, rgb, 3, 1e-6f));
}

TEST_F(AttributeTest, LookupByPathTakesOneComponent)
{
    tnMaterialImp* red = NewAttribute("red");
    tnMaterialImp* bob = NewAttribute("bob");
    char text[] = "red.rest";
    char* path = text;
    EXPECT_EQ(red, FindAttributeByName(0, &path));
    // The caller's pointer is moved past the component and its separator, ready for the next
    // lookup.
    EXPECT_STREQ("rest", path);
    char qualified[] = "bob.skin";
    path = qualified;
    EXPECT_EQ(bob, FindAttributeByName(0, &path));  // only the first component is looked up
    path = nullptr;
    EXPECT_EQ(nullptr, FindAttributeByName(0, &path));
    EXPECT_EQ(nullptr, FindAttributeByName(0, nullptr));
    // A component is looked up by its first 79 characters.
    std::string longName(79, 'x');
    tnMaterialImp* lengthy = NewAttribute(longName.c_str());
    std::string longer = longName + "yz";
    // The name has 81 characters, of which the first 79 match. No separator follows, so path ends
    // as null. It points into longer, which must outlive it.
    path = &longer[0];
    EXPECT_EQ(lengthy, FindAttributeByName(0, &path));
    EXPECT_EQ(nullptr, path);
}

TEST_F(AttributeTest, AmbientAndDiffuseSplitIntoABaseColourAndFactors)
{
    struct Case {
        const char* what;
        float ambient[3];
        float diffuse[3];
        int result;
        float rgb[3];
        float kd;
        float ka;
    };
    // In the proportional case the largest diffuse component, 0.8, becomes kd, and dividing by it
    // gives (1, 0.5, 0); ambient over that colour is 0.2, which is ka. Where the ratios differ, as
    // with 0.1 and 0.5, the result is 0, the colour is the diffuse one unchanged, kd is 1 and ka
    // is 0.
    const Case cases[] = {
        {"proportional", {0.2f, 0.1f, 0}, {0.8f, 0.4f, 0}, 1, {1, 0.5f, 0}, 0.8f, 0.2f},
        {"ambient without diffuse", {0.1f, 0, 0}, {0, 0.5f, 0}, 0, {0, 0.5f, 0}, 1, 0},
        {"ratios apart", {0.1f, 0.5f, 0.1f}, {1, 1, 1}, 0, {1, 1, 1}, 1, 0},
        {"first and last not compared", {0.1f, 0, 0.5f}, {1, 0, 1}, 1, {1, 0, 1}, 1, 0.1f},
        {"black", {0, 0, 0}, {0, 0, 0}, 1, {0, 0, 0}, 0, 0},
        {"no ambient", {0, 0, 0}, {0.5f, 0.25f, 0}, 1, {1, 0.5f, 0}, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The starting values of -1 match no expected result, so an output left unwritten shows up
        // even where the split answers 0.
        float ka = -1, kd = -1, rgb[3] = {-1, -1, -1};
        EXPECT_EQ(c.result, getambientdiffuse(&ka, &kd, rgb, c.ambient, c.diffuse));
        EXPECT_TRUE(componentsNear(c.rgb, rgb, 3, 1e-6f));
        EXPECT_NEAR(c.kd, kd, 1e-6f);
        EXPECT_NEAR(c.ka, ka, 1e-6f);
    }
}

// Whatever base colour a material is given, the split of its ambient and diffuse parts gives it
// back with the material's factors.
TEST_F(AttributeTest, TheSplitUndoesSetColor)
{
    tnMaterialImp* m = NewAttribute("probe");
    std::mt19937 random(12);
    // The lower bound keeps components away from zero, so the ratios of ambient to diffuse stay
    // well defined.
    std::uniform_real_distribution<float> unit(0.05f, 1.0f);
    for (int i = 0; i < 200; ++i) {
        float base[3] = {unit(random), unit(random), unit(random)};
        // The split scales the largest component to 1, so a base colour with a smaller maximum
        // would come back brighter. Using i % 3 gives each component its turn.
        base[i % 3] = 1.0f;  // the largest component is 1
        m->setColor(gVector(base[0], base[1], base[2]));
        gVector ambient, diffuse;
        m->getAmbient(ambient);
        m->getDiffuse(diffuse);
        float ka = 0, kd = 0, rgb[3];
        ASSERT_EQ(1, getambientdiffuse(&ka, &kd, rgb, ambient.v, diffuse.v));
        EXPECT_TRUE(componentsNear(base, rgb, 3, 1e-5f));
        EXPECT_NEAR(m->getKDiffuse(), kd, 1e-5f);
        EXPECT_NEAR(m->getKAmbient(), ka, 1e-5f);
    }
}

// Without a palette file from the file-finding module nothing is read or written.
TEST_F(AttributeTest, WithoutAPaletteFileNothingIsReadOrWritten)
{
    EXPECT_EQ(0, tnMaterialImp::loadUserPalette());
    EXPECT_EQ(0, tnMaterial::loadUserPalette());
    EXPECT_EQ(0, tnMaterialImp::count());
    // A scene without materials gives a null list, not an empty one.
    EXPECT_EQ(nullptr, tnMaterialImp::getMaterials(env));
    NewAttribute("red");
    gList* materials = tnMaterialImp::getMaterials(env);
    EXPECT_EQ(0, tnMaterialImp::saveUserPalette(nullptr));
    EXPECT_EQ(0, tnMaterial::saveUserPalette(materials));
    // The list handed out by getMaterials is the caller's to destroy.
    gList::destroy(&materials, nullptr);
}

TEST_F(AttributeTest, ArchivingCopiesNoTextureWithoutAnOpenArchive)
{
    tnMaterialImp* m = NewAttribute("wood");
    // Three reasons to copy nothing, one after the other: no texture is set, the first argument is
    // 0, and finally a texture and a 1 but no open archive.
    EXPECT_EQ(0, m->saveToArchive(1, "textures", "bob"));
    m->setTexture("/data/oak.rgb", 'p', 1);
    EXPECT_EQ(0, m->saveToArchive(0, "textures", "bob"));
    EXPECT_EQ(0, m->saveToArchive(1, "textures", "bob"));
}
