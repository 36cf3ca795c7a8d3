/*
 * Checks the global symbol table: how names hash to a bucket, how records are installed and found,
 * and how getsymbol combines the two. A bucket is a chain linked through next with its newest
 * record first, so a lookup meets the latest of two records with one name. The table is shared by
 * tests run in one process, so each test that installs uses names of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/MessageCapture.h"
#include "tnSymbolTable.h"

TEST(SymbolTable, BucketIsTheLowFiveBitsOfTheByteSum)
{
    // The sum is 294, and 294 % 32 = 6.
    EXPECT_EQ((97 + 98 + 99) % 32, hashsymbol("abc"));
    EXPECT_EQ(0, hashsymbol(""));
    // Bytes with the high bit count by their unsigned value.
    EXPECT_EQ((0xff + 0x80) % 32, hashsymbol("\xff\x80"));
    // The order of letters does not count: both names sum to 320 and land in bucket 0.
    EXPECT_EQ(hashsymbol("arm"), hashsymbol("ram"));
}

TEST(SymbolTable, InstallAndLookUpTellAnagramsApart)
{
    EXPECT_EQ(nullptr, lookupsymbol("arm"));
    SYMBOL* arm = installsymbol("arm");
    SYMBOL* ram = installsymbol("ram");
    ASSERT_NE(nullptr, arm);
    ASSERT_NE(nullptr, ram);
    EXPECT_EQ(symtab[hashsymbol("arm")], ram);  // the newest record heads its bucket
    EXPECT_EQ(arm, ram->next);
    EXPECT_EQ(arm, lookupsymbol("arm"));
    EXPECT_EQ(ram, lookupsymbol("ram"));
    EXPECT_EQ(nullptr, lookupsymbol("mar"));
    EXPECT_EQ(nullptr, lookupsymbol(nullptr));
    EXPECT_STREQ("arm", arm->name);
    EXPECT_EQ(tnValue::V_UNDEFINED, arm->value.kind);
}

TEST(SymbolTable, InstallDoesNotLookForAnEarlierRecord)
{
    SYMBOL* first = installsymbol("twice");
    first->value.set(1.0f);
    SYMBOL* second = installsymbol("twice");
    ASSERT_NE(first, second);
    EXPECT_EQ(second, lookupsymbol("twice"));
    EXPECT_EQ(tnValue::V_UNDEFINED, second->value.kind);
}

TEST(SymbolTable, GetSymbolInstallsOnce)
{
    MessageCapture messages;
    SYMBOL* s = getsymbol("depth");
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(tnValue::V_UNDEFINED, s->value.kind);
    s->value.set(4.0f);
    EXPECT_EQ(s, getsymbol("depth"));
    EXPECT_EQ(4.0f, getsymbol("depth")->value.number);
    EXPECT_TRUE(messages.errors().empty());
}

TEST(SymbolTable, NameLongerThanTheFieldIsRefused)
{
    MessageCapture messages;
    // One byte of the field is kept for the terminating null.
    std::string longest(SYMBOL_NAME_SIZE - 1, 'n');
    SYMBOL* fits = installsymbol(longest.c_str());
    ASSERT_NE(nullptr, fits);
    EXPECT_EQ(longest, fits->name);
    EXPECT_EQ(fits, lookupsymbol(longest.c_str()));

    std::string tooLong(SYMBOL_NAME_SIZE, 'n');
    EXPECT_EQ(nullptr, installsymbol(tooLong.c_str()));
    EXPECT_EQ(nullptr, lookupsymbol(tooLong.c_str()));  // never matched by its cut form
    EXPECT_EQ(nullptr, getsymbol(tooLong.c_str()));
    // Three calls were refused, but only one message is expected.
    EXPECT_EQ(std::vector<std::string>{"can't install symbol!\n"}, messages.errors());
}
