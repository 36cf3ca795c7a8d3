/*
 * Calls tnKit's texts, message slots, selectors, environment and debug switches directly and
 * checks their answers and effects. The slot tests set a function, read it back or call through
 * it, then try types outside the range, which answer 0 or null. Message texts are read back from a
 * MessageCapture declared before the first send. The slots are shared with the plain message
 * functions, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "support/MessageCapture.h"
#include "tnKit.h"
#include "tnMessages.h"

namespace {

using Texts = std::vector<std::string>;

int quiet(char*, int) { return 1; }
char* pick() { return const_cast<char*>("picked"); }

TEST(Kit, TextsAndHostName)
{
    EXPECT_STREQ(tnKit::getVersion(), "Version 6.0.6 (20053) (x64-release)\n");
    // Compares the two pointers, not the characters, so repeated calls have to return the same
    // storage.
    EXPECT_EQ(tnKit::getVersion(), tnKit::getVersion());
    std::string notice = tnKit::getCopyright();
    ASSERT_FALSE(notice.empty());
    EXPECT_EQ(notice.back(), '\n');
    EXPECT_STREQ(tnKit::getHostName(), "neutral");
    char name[] = "studio";
    tnKit::setHostName(name);
    // Changing the caller's buffer after the call shows that the name was copied: the host name
    // stays "studio", not "Studio".
    name[0] = 'S';
    EXPECT_STREQ(tnKit::getHostName(), "studio");
}

// The handlers are the message functions' own slots.
TEST(Kit, MessageHandlersAreTheMessageSlots)
{
    MessageCapture capture;
    tnKit::msgHandler mine = tnKit::getMsgHandler(tnKit::MSG_INFO);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(tnKit::setMsgHandler(quiet, tnKit::MSG_WARNING), 1);
    EXPECT_EQ(tnKit::getMsgHandler(tnKit::MSG_WARNING), &quiet);
    // Answers the handler it replaces, so getting quiet back proves both interfaces use one slot;
    // the null also takes quiet out again.
    EXPECT_EQ(setwarninghandler(nullptr), &quiet);
    for (int type : {-1, 4})
        EXPECT_EQ(tnKit::setMsgHandler(quiet, type), 0) << type;
    EXPECT_EQ(tnKit::getMsgHandler(4), nullptr);
    EXPECT_EQ(tnKit::getMsgHandler(tnKit::MSG_INFO), mine);  // reading left it in place

    EXPECT_EQ(tnKit::sendMsg("to the error handler", tnKit::MSG_ERROR), 1);
    EXPECT_EQ(tnKit::sendMsg("to information", tnKit::MSG_INFO), 1);
    EXPECT_EQ(capture.texts('E'), Texts{"to the error handler"});
    EXPECT_EQ(capture.kinds('E'), "m");
    EXPECT_EQ(capture.texts('I'), Texts{"to information"});
    EXPECT_EQ(tnKit::sendMsg(nullptr, tnKit::MSG_ERROR), 0);
    EXPECT_EQ(tnKit::sendMsg("x", 4), 0);
    EXPECT_EQ(tnKit::setMsgHandler(nullptr, tnKit::MSG_INFO), 1);
    // An empty slot still counts as sent: only a null text or a bad type answers 0.
    EXPECT_EQ(tnKit::sendMsg("nobody listens", tnKit::MSG_INFO), 1);
    EXPECT_EQ(tnKit::setMsgHandler(tnMsgSilenced(), tnKit::MSG_INFO), 1);
    EXPECT_EQ(tnKit::sendMsg("silenced", tnKit::MSG_INFO), 1);
    EXPECT_EQ(capture.texts('I'), Texts{"to information"});
}

TEST(Kit, SelectorsAndConditionSubjects)
{
    EXPECT_EQ(tnKit::selectEntity(tnKit::SELECT_2), nullptr);
    EXPECT_EQ(tnKit::setSelector(pick, tnKit::SELECT_2), 1);
    EXPECT_STREQ(tnKit::selectEntity(tnKit::SELECT_2), "picked");
    EXPECT_EQ(tnKit::setSelector(pick, -1), 0);
    EXPECT_EQ(tnKit::setSelector(pick, 4), 0);
    EXPECT_EQ(tnKit::selectEntity(7), nullptr);
    EXPECT_NE(tnKit::getConditionSubject(tnKit::SITE_DELETE), nullptr);
    EXPECT_EQ(tnKit::getConditionSubject(9), nullptr);
}

TEST(Kit, EnvironmentAndDebugSwitches)
{
    // The name ends at the first equals sign, so the value keeps the second: "a=b".
    EXPECT_EQ(tnKit::putenv("TARN_KIT_TEST=a=b"), 0);
    EXPECT_STREQ(getenv("TARN_KIT_TEST"), "a=b");
    EXPECT_EQ(tnKit::putenv("TARN_KIT_TEST="), 0);
    EXPECT_STREQ(getenv("TARN_KIT_TEST"), "");
    // The cast gives the null the same type as the two literals, without which the list's type
    // could not be deduced.
    for (const char* bad : {"no equals sign", "=value", static_cast<const char*>(nullptr)})
        EXPECT_EQ(tnKit::putenv(bad), 1) << (bad ? bad : "(null)");

    MessageCapture capture;
    EXPECT_EQ(tnKit::toggleDebug("file,cmd"), 1);
    EXPECT_TRUE(debugOn(dbg::file));
    EXPECT_TRUE(debugOn(dbg::cmd));
    EXPECT_EQ(tnKit::toggleDebug(""), 0);
    EXPECT_EQ(tnKit::toggleDebug(nullptr), 0);
}

}  // namespace
