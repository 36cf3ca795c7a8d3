/*
 * Checks named debug switches, kept as single bits spread over the words of the global dstruct.
 * Giving a name flips its bit, so giving it twice restores the earlier state; setdebugname takes
 * one name and parsedebugs a comma list. MessageCapture collects the setting, error and indent
 * messages, while showdebugs prints to stdout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dstruct.h"
#include "support/MessageCapture.h"

namespace {

using Texts = std::vector<std::string>;

TEST(DebugSwitches, AllOffAtLoad)
{
    for (unsigned int word : dstruct.word)
        EXPECT_EQ(word, 0u);
}

TEST(DebugSwitches, CommaListsToggle)
{
    MessageCapture capture;
    EXPECT_EQ(parsedebugs("net,msg"), 1);
    EXPECT_TRUE(debugOn(dbg::net));
    EXPECT_TRUE(debugOn(dbg::msg));
    // net is bit 0x4000 of word 1 and msg is bit 0x2 of word 0; comparing whole words also shows
    // that no neighbouring bit was set.
    EXPECT_EQ(dstruct.word[1], 0x4000u);
    EXPECT_EQ(dstruct.word[0], 0x2u);
    // The result says that the list held a name, not that a switch ended up on: it is 1 again here
    // although both go off.
    EXPECT_EQ(parsedebugs("net,msg"), 1);
    EXPECT_FALSE(debugOn(dbg::net));
    EXPECT_FALSE(debugOn(dbg::msg));
    EXPECT_TRUE(capture.errors().empty());
}

TEST(DebugSwitches, EmptyPiecesAreSkipped)
{
    MessageCapture capture;
    EXPECT_EQ(parsedebugs(",,net,,msg,"), 1);
    EXPECT_TRUE(debugOn(dbg::net));
    EXPECT_TRUE(debugOn(dbg::msg));
    EXPECT_EQ(capture.texts('I'), (Texts{"setting debug: 'net'\n", "setting debug: 'msg'\n"}));
    // A list without a nonempty piece gives 0.
    EXPECT_EQ(parsedebugs(""), 0);
    EXPECT_EQ(parsedebugs(","), 0);
}

TEST(DebugSwitches, UnknownNamesAreErrorsAndChangeNothing)
{
    MessageCapture capture;
    // Blanks are not trimmed, so the second piece keeps its leading blank and matches no name,
    // while net before it still takes effect. Case counts too: NET below is unknown and leaves net
    // on.
    EXPECT_EQ(parsedebugs("net, msg"), 1);
    EXPECT_TRUE(debugOn(dbg::net));
    EXPECT_FALSE(debugOn(dbg::msg));
    setdebugname("NET");
    EXPECT_TRUE(debugOn(dbg::net));
    EXPECT_EQ(capture.errors(),
              (Texts{"no such debugging option:  msg\n", "no such debugging option: NET\n"}));
}

TEST(DebugSwitches, EveryNameReachesItsBit)
{
    struct Row {
        const char* name;
        DebugSwitch sw;
    };
    const Row rows[] = {
        {"cmd", {0, 0x1}},      {"help", {6, 0x2}},        {"cutd", {1, 0x1000}},
        {"ani", {1, 0x400}},    {"anilog", {1, 0x800}},    {"ordercons", {1, 0x200}},
        {"spine", {2, 0x800}},  {"col", {2, 0x200}},       {"stepcol", {2, 0x400}},
        {"reach", {2, 0x80}},   {"up", {2, 0x100}},        {"jacobi", {1, 0x2000}},
        {"matstack", {0, 0x20}}, {"view", {1, 0x80}},      {"bps", {4, 0x8}},
        {"draw", {0, 0x8}},     {"alloc", {5, 0x4}},       {"shadow", {3, 0x40}},
        {"shadowpoly", {4, 0x2}}, {"get", {1, 0x8}},       {"lighting", {1, 0x100}},
        {"chunk", {5, 0x2}},    {"assign", {2, 0x40}},     {"screenmsg", {6, 0x1}},
        {"mouse", {0, 0x10}},   {"move", {1, 0x4}},        {"msg", {0, 0x2}},
        {"pup", {0, 0x4}},      {"event", {1, 0x1}},       {"pick", {1, 0x2}},
        {"lex", {2, 0x1}},      {"tamparse", {2, 0x2}},    {"tamnew", {2, 0x4}},
        {"tamname", {2, 0x8}},  {"tamtree", {2, 0x20}},    {"dorndepthlist", {3, 0x2}},
        {"dornshade", {3, 0x4}}, {"dornnode", {3, 0x8}},   {"dornedge", {3, 0x10}},
        {"dornpoly", {3, 0x20}}, {"intensity", {3, 0x1}},  {"clippoly", {4, 0x1}},
        {"adjustcolor", {1, 0x10}}, {"rps", {4, 0x4}},     {"window", {1, 0x40}},
        {"update", {2, 0x10}},  {"time", {5, 0x8}},        {"file", {5, 0x10}},
        {"net", {1, 0x4000}},
    };
    MessageCapture capture;
    for (const Row& row : rows) {
        Dstruct before = dstruct;
        setdebugname(row.name);
        // Comparing all seven words with the copy catches a name that flips a stray bit besides
        // its own.
        for (int w = 0; w < 7; ++w) {
            unsigned int expected = before.word[w] ^ (w == row.sw.word ? row.sw.bit : 0u);
            EXPECT_EQ(dstruct.word[w], expected) << row.name << " word " << w;
        }
        // The second flip turns the switch back, so the rows do not build on each other.
        setdebugname(row.name);
    }
    EXPECT_TRUE(capture.errors().empty());
}

TEST(DebugSwitches, ShowListsTheListedSwitchesInItsOrder)
{
    MessageCapture capture;
    // time and cutd are switched on but are not in the list that showdebugs prints, and the other
    // three appear in its own order, not in the order given here.
    parsedebugs("net,tamtree,ani,time,cutd");
    testing::internal::CaptureStdout();
    showdebugs();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "debugging ani\ndebugging tamtree\ndebugging net\n");
}

TEST(DebugSwitches, DoindentSendsTwoBlanksPerLevel)
{
    MessageCapture capture;
    indentlevel = 3;
    doindent();
    // The output stops at 1022 blanks, or 511 levels, instead of the 200000 blanks this level asks
    // for.
    indentlevel = 100000;
    doindent();
    // Reset before the ASSERT, which leaves the test on failure and would otherwise keep the
    // global level raised.
    indentlevel = 0;
    ASSERT_EQ(capture.texts('I').size(), 2u);
    EXPECT_EQ(capture.texts('I')[0], "      ");
    EXPECT_EQ(capture.texts('I')[1].size(), 1022u);
}

}  // namespace
