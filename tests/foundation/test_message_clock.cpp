// The message timer's cost: processor time is a system call, so a burst of questions reads it once
// a millisecond of wall time, not once per question. The C library's clock is replaced for this
// program by a counting one that answers as clock does.
#include <gtest/gtest.h>

#include <ctime>

#include "Dstruct.h"
#include "tnMessages.h"
#include "tnPlatform.h"

namespace {
long clockReads = 0;
}

extern "C" clock_t clock() noexcept
{
    clockReads++;
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<clock_t>(now.tv_sec * CLOCKS_PER_SEC +
                                now.tv_nsec / (1000000000 / CLOCKS_PER_SEC));
}

TEST(MessageClock, ABurstOfQuestionsReadsProcessorTimeOncePerMillisecond)
{
    tnPlatform::Init();
    resetmessagetimer();
    long before = clockReads;
    double start = tnPlatform::getTime();
    int asked = 0;
    while (asked < 1000 && tnPlatform::getTime() - start < 500000.0) {
        timeformessage(1);
        asked++;
    }
    double spent = (tnPlatform::getTime() - start) / 1000.0;  // milliseconds
    ASSERT_EQ(asked, 1000) << "too slow to tell";
    EXPECT_LE(clockReads - before, static_cast<long>(spent) + 2);
}

TEST(MessageClock, TheTimeSwitchReadsProcessorTimeForEveryQuestion)
{
    tnPlatform::Init();
    parsedebugs("time");
    testing::internal::CaptureStdout();
    long before = clockReads;
    for (int i = 0; i < 5; i++)
        timeformessage(1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(clockReads - before, 5);
}
