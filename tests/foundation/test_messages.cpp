/*
 * Checks how formatted messages reach the error, warning, information and file information
 * handlers, and how often the message timer reads processor time. MessageCapture records what each
 * handler receives, with 'E', 'I' and 'F' choosing the slot to look at. A null handler and a
 * silenced one act differently: null sends errors and warnings on to the file information handler,
 * while silenced drops them. The timer tests count calls of clock() through the replacement
 * defined here.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <ctime>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "support/MessageCapture.h"
#include "tnMessages.h"
#include "tnPlatform.h"

namespace {
int clockReads = 0;
}  // namespace

// Counts the library's reads of processor time, passing them on to the C library.
extern "C" clock_t clock()
{
    ++clockReads;
    using Clock = clock_t (*)();
    // RTLD_NEXT finds the definition after this one; calling clock() by name would only recurse.
    // Being static, the pointer is looked up once.
    static const Clock real = reinterpret_cast<Clock>(dlsym(RTLD_NEXT, "clock"));
    return real();
}

namespace {

using Texts = std::vector<std::string>;

TEST(Messages, OutsideReadingAnErrorSendsOnlyItsMessage)
{
    MessageCapture capture;
    EXPECT_EQ(error("bad %s %d\n", "thing", 3), 1);
    EXPECT_EQ(warning("odd %s\n", "thing"), 1);
    EXPECT_EQ(capture.kinds('E'), "m");
    EXPECT_EQ(capture.errors(), Texts{"bad thing 3\n"});
    EXPECT_EQ(capture.warnings(), Texts{"odd thing\n"});
    EXPECT_TRUE(capture.texts('F').empty());
}

TEST(Messages, InfoAndLogGoToTheirOwnHandlersAsInformation)
{
    MessageCapture capture;
    info("%d nodes\n", 12);
    tnLog("file %s\n", "a.pss");
    EXPECT_EQ(capture.kinds('I'), "i");
    EXPECT_EQ(capture.texts('I'), Texts{"12 nodes\n"});
    EXPECT_EQ(capture.kinds('F'), "i");
    EXPECT_EQ(capture.texts('F'), Texts{"file a.pss\n"});
}

TEST(Messages, ErrorsAndWarningsFallBackToTheFileInformationHandler)
{
    MessageCapture capture;
    seterrorhandler(nullptr);
    setwarninghandler(nullptr);
    error("lost %d\n", 1);
    warning("careful");
    EXPECT_EQ(capture.kinds('F'), "ii");
    // The fallback adds a newline even where the text already ends in one, so "lost 1\n" arrives
    // with two.
    EXPECT_EQ(capture.texts('F'), (Texts{"lost 1\n\n", "careful\n"}));
}

TEST(Messages, SilencedSlotsDropEverything)
{
    MessageCapture capture;
    seterrorhandler(tnMsgSilenced());
    setwarninghandler(tnMsgSilenced());
    setinfohandler(tnMsgSilenced());
    setfileinfohandler(tnMsgSilenced());
    EXPECT_EQ(error("e\n"), 1);  // no position line was due, so the error is still "sent"
    warning("w\n");
    info("i\n");
    tnLog("l\n");
    infofile("env", nullptr, "a.env", nullptr);
    EXPECT_TRUE(capture.all().empty());
    char text[] = "x";
    EXPECT_EQ(domsg(text, tnMsgSilenced(), 'm'), 0);
}

TEST(Messages, DomsgAnswersWithTheHandlersResult)
{
    MessageCapture capture;
    char text[] = "hello";
    MessageCapture::answer() = 7;
    // seterrorhandler(nullptr) hands back the capture's own handler, which domsg then calls
    // directly; from here on the error slot is empty.
    EXPECT_EQ(domsg(text, seterrorhandler(nullptr), 'm'), 7);
    MessageCapture::answer() = 1;
    // With no handler the text goes to the file information slot, and that handler's answer is
    // returned.
    EXPECT_EQ(domsg(text, nullptr, 'm'), 1);
    EXPECT_EQ(capture.texts('F'), Texts{"hello\n"});
}

TEST(Messages, SettersReturnThePreviousValue)
{
    tnMsgHandler silenced = tnMsgSilenced();
    // No capture is installed in this test, so the slot starts out null.
    EXPECT_EQ(seterrorhandler(silenced), nullptr);
    EXPECT_EQ(seterrorhandler(nullptr), silenced);
    char name[] = "tamsel";
    EXPECT_EQ(setparsername(name), nullptr);
    EXPECT_EQ(setparsername(nullptr), name);
    EXPECT_EQ(setmessageinterval(50), 1000);
    // Reads back the 50 and restores the default in one call.
    EXPECT_EQ(setmessageinterval(1000), 50);
}

TEST(Messages, ErrorsAreCountedWarningsAreNot)
{
    MessageCapture capture;
    int before = seterrorcnt(0);
    error("one\n");
    error("two\n");
    warning("not counted\n");
    error("three\n");
    // Reads the three counted errors and puts the earlier count back.
    EXPECT_EQ(seterrorcnt(before), 3);
}

TEST(Messages, LongMessagesAreCutNotOverrun)
{
    MessageCapture capture;
    std::string huge(5000, 'x');
    error("%s", huge.c_str());
    // The temporary string lives until the end of the full expression, so its characters stay
    // valid throughout the call.
    info("%s", std::string(70000, 'y').c_str());
    ASSERT_EQ(capture.errors().size(), 1u);
    // Errors are cut much sooner than information: 1023 of 5000 characters are kept here, and
    // 63999 of 70000 below.
    EXPECT_EQ(capture.errors()[0].size(), 1023u);
    EXPECT_EQ(capture.texts('I')[0].size(), 63999u);
}

TEST(Messages, MsgSwitchEchoesInformationToStandardOutput)
{
    MessageCapture capture;
    parsedebugs("msg");
    // Drops whatever turning the switch on may have sent, so only the two calls below are
    // examined.
    capture.clear();
    testing::internal::CaptureStdout();
    info("hello");
    tnLog("world");
    // The echo adds a prefix and a newline of its own; the handler still gets the bare text.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info: hello\nfile: world\n");
    EXPECT_EQ(capture.texts('I'), Texts{"hello"});
}

// One call of infofile and the line it must send. A null kind or name drops its part of the
// sentence, and an archive wraps the path, as in man.zip(body.pss).
struct InfofileCase {
    const char* kind;
    const char* name;
    const char* path;
    const char* archive;
    const char* line;
};

TEST(Messages, InfofileNamesWhatIsRead)
{
    const InfofileCase cases[] = {
        {"segment", "fig.seg", "body.pss", nullptr, "reading segment `fig.seg' from \"body.pss\"\n"},
        {"segment", "fig.seg", "body.pss", "man.zip",
         "reading segment `fig.seg' from \"man.zip(body.pss)\"\n"},
        {"env", nullptr, "room.env", nullptr, "reading env from \"room.env\"\n"},
        {nullptr, nullptr, "plain.fig", nullptr, "reading \"plain.fig\"\n"},
        {nullptr, nullptr, nullptr, nullptr, "reading \"\"\n"},  // no file is being read
    };
    MessageCapture capture;
    for (const InfofileCase& c : cases) {
        capture.clear();
        infofile(c.kind, c.name, c.path, c.archive);
        EXPECT_EQ(capture.kinds('F'), "i");
        EXPECT_EQ(capture.texts('F'), Texts{c.line});
    }
}

TEST(Messages, InfofileSendsNothingWithoutAHandler)
{
    MessageCapture capture;
    // This slot is the one the others fall back to, so with it empty there is nowhere left to send
    // the line.
    setfileinfohandler(nullptr);
    infofile("env", nullptr, "room.env", nullptr);
    EXPECT_TRUE(capture.all().empty());
}

// Burns processor time until the tick count has moved on by more than n.
void spin(int n)
{
    int start = tnPlatform::getTicks();
    // volatile keeps the compiler from removing the additions.
    volatile double sink = 0;
    while (tnPlatform::getTicks() - start <= n)
        sink = sink + 1.0;
}

TEST(Messages, TimeForMessageWaitsForMoreThanTheInterval)
{
    resetmessagetimer();
    EXPECT_EQ(timeformessage(1), 0);  // the default interval is a second of processor time

    setmessageinterval(10);
    resetmessagetimer();
    EXPECT_EQ(timeformessage(1), 0);
    // The wait ends only once 26 ticks have passed, well beyond the interval of 10.
    spin(25);
    EXPECT_EQ(timeformessage(2), 1);
    EXPECT_EQ(timeformessage(1), 0);  // the answer restarted the timer
}

// The lexer and the psurf edge builder ask often: a system call each time cost a fifth of reading
// a scene.
TEST(Messages, TimeForMessageReadsProcessorTimeAtMostOnceAMillisecond)
{
    // Asked once before counting starts, so the work of a first question stays out of the count.
    timeformessage(1);
    const int before = clockReads;
    const double start = tnPlatform::getTime();
    for (int i = 0; i < 1000; ++i)
        timeformessage(1);
    const double milliseconds = (tnPlatform::getTime() - start) / 1000.0;
    // getTime counts microseconds, hence the division by 1000. The 2 allows for the fraction lost
    // in the cast and for a read at either end: a burst of 3.4 ms may read 5 times.
    EXPECT_LE(clockReads - before, static_cast<int>(milliseconds) + 2);
}

// With the time switch on, every question reads processor time, so that each trace is current.
TEST(Messages, TimeSwitchReadsProcessorTimeForEveryQuestion)
{
    parsedebugs("time");
    testing::internal::CaptureStdout();
    const int before = clockReads;
    for (int i = 0; i < 5; ++i)
        timeformessage(1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(clockReads - before, 5);
}

TEST(Messages, TimeSwitchTracesTheElapsedTicks)
{
    parsedebugs("time");
    resetmessagetimer();
    testing::internal::CaptureStdout();
    timeformessage(1);
    // rfind with position 0 tests only for the prefix, because the tick figure after it varies
    // from run to run.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("timeformessage: ", 0), 0u);
}

}  // namespace
