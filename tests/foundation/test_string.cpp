/*
 * Checks small C string helpers and an array copy, mostly by comparing results with literal texts.
 * The cases concentrate on the edges: empty and null input, suffixes that don't match, and results
 * that are longer than the input. Some results are passed back into the function that made them,
 * so those functions must accept their own output as input.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/duparray.h"
#include "tnString.h"

namespace {

TEST(Strings, Plural)
{
    struct Row {
        int n;
        const char* word;
        const char* ending;
    };
    // The ending depends on both count and word: 1 gives none and 0 counts as plural. "patch"
    // takes "es", but a lone "h", an uppercase "PATCH" and a null word fall back to "s".
    const Row rows[] = {
        {1, "patch", ""}, {2, "patch", "es"}, {0, "node", "s"},
        {2, nullptr, "s"}, {3, "h", "s"},     {2, "PATCH", "s"},
    };
    for (const Row& r : rows)
        EXPECT_STREQ(plural(r.n, r.word), r.ending) << r.n << " " << (r.word ? r.word : "null");
}

TEST(Strings, Prefixes)
{
    EXPECT_STREQ(strprefix("body.pss", ".pss"), "body");
    EXPECT_EQ(strprefix(".pss", ".pss"), nullptr);
    EXPECT_EQ(strprefix("body.fig", ".pss"), nullptr);
    EXPECT_STREQ(strzprefix("body.pss.Z", ".pss"), "body");
    EXPECT_STREQ(strzprefix("body.pss", ".pss"), "body");
    EXPECT_EQ(strzprefix("body.Z.pss", ".Z"), nullptr);
    // A result fed back in is its own input.
    char* head = strprefix("a.b.c", ".c");
    EXPECT_STREQ(strprefix(head, ".b"), "a");
}

TEST(Strings, RemoveZsuffix)
{
    struct Row {
        const char* in;
        const char* out;
    };
    // ".Z" becomes an empty text here, whereas strprefix returns null when nothing is left before
    // the suffix.
    const Row rows[] = {{"a.Z", "a"}, {"aZ", "aZ"}, {"Z", "Z"}, {".Z", ""}, {"", ""}};
    for (const Row& r : rows) {
        char dst[16];
        removeZsuffix(dst, r.in);
        EXPECT_STREQ(dst, r.out) << r.in;
    }
}

TEST(Strings, Substring)
{
    char text[] = "abcabc";
    EXPECT_EQ(substring(text, "ca"), text + 2);
    char other[] = "abc";
    EXPECT_EQ(substring(other, "x"), nullptr);
    EXPECT_EQ(substring(other, ""), other);
    char empty[] = "";
    // An empty pattern matches at the start of a text, except when the text is empty too.
    EXPECT_EQ(substring(empty, ""), nullptr);
}

TEST(Strings, StrnrepReplacesTheFirstOccurrence)
{
    EXPECT_STREQ(strnrep("left_arm", "left", "right"), "right_arm");
    EXPECT_STREQ(strnrep("left_left", "left", "r"), "r_left");
    EXPECT_EQ(strnrep("arm", "leg", "x"), nullptr);
    EXPECT_STREQ(strnrep("aaaaaaaa", "a", "bbbbbbbbbbb"), "bbbbbbbbbbbaaaaaaa");
    EXPECT_STREQ(strnrep("xyz", "y", ""), "xz");
    char* again = strnrep("left_hand", "left", "right");
    EXPECT_STREQ(strnrep(again, "right_", ""), "hand");
}

TEST(Strings, StrnrepCutsResultsLongerThanItsBuffer)
{
    std::string longText(300, 'q');
    // The temporary input is gone after this statement, so the result must not point into it.
    // Uncut it would have 302 characters; 2 + 125 = 127 are kept.
    const char* result = strnrep(("x" + longText).c_str(), "x", "yy");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(result), "yy" + std::string(125, 'q'));
}

TEST(Strings, SortStrArray)
{
    char a[] = "pear", b[] = "apple", c[] = "fig", d[] = "Zebra";
    char* texts[] = {a, b, c, d};
    sortstrarray(texts, 4);
    // Order follows character codes, so uppercase Z comes before lowercase a.
    EXPECT_STREQ(texts[0], "Zebra");
    EXPECT_STREQ(texts[1], "apple");
    EXPECT_STREQ(texts[2], "fig");
    EXPECT_STREQ(texts[3], "pear");
}

TEST(Strings, DuparrayCopiesTheBlock)
{
    const int values[] = {3, 1, 4, 1, 5};
    // Takes the element count, then the element size; the caller owns the new block and releases
    // it with free.
    int* copy = static_cast<int*>(duparray(values, 5, sizeof(int)));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, values);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(copy[i], values[i]);
    free(copy);
}

}  // namespace
