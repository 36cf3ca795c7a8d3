/*
 * Checks the type tree and its name registry: a tnType made under an ancestor joins that
 * ancestor's numbered descendants and can be found by its name text. Each test builds its own
 * Family and never deletes it, so types pile up in the registry while the tests share a process.
 * For that reason the registry tests compare with a count taken before the family is made.
 */
#include <gtest/gtest.h>

#include <string>

#include "tnType.h"

namespace {

// A small family made the way classes make their types: root <- node <- glyph <- siteGlyph, and
// two more descendants of node made after glyph.
struct Family {
    // Members are initialised in declaration order, so each ancestor must stay declared above the
    // types that are made from it.
    tnType* root = new tnType(nullptr, "TestObject");
    tnType* node = new tnType(root, "TestNode");
    tnType* glyph = new tnType(node, "TestGlyph");
    tnType* siteGlyph = new tnType(glyph, "TestSiteGlyph");
    tnType* figure = new tnType(node, "TestFigureImp");
    tnType* segment = new tnType(node, "TestSegmentImp");
};

TEST(TypeTest, AncestorsAreCountedUpTheChain)
{
    Family f;
    EXPECT_EQ(f.root->getNumAncestors(), 0);
    EXPECT_EQ(f.root->getAncestor(), nullptr);
    EXPECT_EQ(f.node->getNumAncestors(), 1);
    EXPECT_EQ(f.glyph->getNumAncestors(), 2);
    EXPECT_EQ(f.siteGlyph->getNumAncestors(), 3);
    EXPECT_EQ(f.siteGlyph->getAncestor(), f.glyph);
    EXPECT_EQ(f.siteGlyph->getAncestor()->getAncestor(), f.node);
    EXPECT_STREQ(f.siteGlyph->getName(), "TestSiteGlyph");
}

TEST(TypeTest, DerivedFromAnswersProperAncestorsOnly)
{
    Family f;
    struct Case {
        tnType* type;
        tnType* other;
        int expected;
    };
    const Case cases[] = {
        {f.siteGlyph, f.glyph, 1},   {f.siteGlyph, f.node, 1}, {f.siteGlyph, f.root, 1},
        {f.siteGlyph, f.siteGlyph, 0}, {f.siteGlyph, nullptr, 0}, {f.node, f.siteGlyph, 0},
        {f.figure, f.segment, 0},    {f.figure, f.glyph, 0},   {f.root, f.root, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type->isDerivedFrom(c.other), c.expected)
            << c.type->getName() << " from " << (c.other ? c.other->getName() : "null");
}

TEST(TypeTest, DescendantsAreDirectAndNewestFirst)
{
    Family f;
    EXPECT_EQ(f.node->getNumDescendents(), 3);
    // Descendants are numbered from 1, so both 0 and 4, one past the count, answer null. Glyph,
    // figure and segment were made in that order, which puts segment at 1 and glyph at 3.
    EXPECT_EQ(f.node->getDescendent(0), nullptr);
    EXPECT_EQ(f.node->getDescendent(1), f.segment);
    EXPECT_EQ(f.node->getDescendent(2), f.figure);
    EXPECT_EQ(f.node->getDescendent(3), f.glyph);
    EXPECT_EQ(f.node->getDescendent(4), nullptr);
    EXPECT_EQ(f.root->getNumDescendents(), 1);  // grandchildren do not count
    EXPECT_EQ(f.siteGlyph->getNumDescendents(), 0);
    EXPECT_EQ(f.siteGlyph->getDescendent(1), nullptr);
}

TEST(TypeTest, RegistryFindsTypesByNameText)
{
    int before = tnType::getNumTypes();
    Family f;
    EXPECT_EQ(tnType::getNumTypes(), before + 6);
    std::string name = "TestGlyph";  // another pointer to the same text
    // Families of earlier tests may have left a type of this name, so the match also relies on the
    // newest one winning.
    EXPECT_EQ(tnType::getType(name.c_str()), f.glyph);
    EXPECT_EQ(tnType::getType("TestRobot"), nullptr);
    EXPECT_EQ(tnType::getType(""), nullptr);
    EXPECT_EQ(tnType::getType(nullptr), nullptr);
}

TEST(TypeTest, SecondTypeOfANameTakesOverTheRegistryAndBothCount)
{
    int before = tnType::getNumTypes();
    Family f;
    tnType* again = new tnType(f.root, "TestNode");
    // Six types from the family plus the second "TestNode" make 7: a repeated name adds to the
    // count instead of replacing a type.
    EXPECT_EQ(tnType::getNumTypes(), before + 7);
    EXPECT_EQ(tnType::getType("TestNode"), again);
    // The first keeps its place in the family.
    EXPECT_EQ(f.glyph->getAncestor(), f.node);
    EXPECT_EQ(f.root->getDescendent(1), again);
    EXPECT_EQ(f.root->getDescendent(2), f.node);
}

}  // namespace
