// The refusal table runner: a row passes only when its child answers the refusal, hears what the
// row expects and ends without a crash or a sanitizer report.
#include <string>

#include "support/RefusalRows.h"
#include "tnMessages.h"

namespace {

volatile int* nowhere = nullptr;

TEST(RefusalRows, EachWayARowCanFailIsCaughtAndARefusalPasses)
{
    const struct {
        refusal::Row row;
        const char* verdict;  // empty when the row passes, else the start of the reason
    } cases[] = {
        {{"refuses with an error", [] { error("bad argument\n"); return true; }}, ""},
        {{"skips quietly", [] { return true; }, refusal::Says::Nothing}, ""},
        {{"warns", [] { warning("odd argument\n"); return true; }, refusal::Says::Warning}, ""},
        {{"wrong answer", [] { error("bad argument\n"); return false; }}, "wrong answer"},
        {{"no error", [] { return true; }}, "wrong messages"},
        {{"error where a warning is due", [] { error("x\n"); return true; }, refusal::Says::Warning},
         "wrong messages"},
        // Killed by a signal in the plain build, exited 1 with a report under the sanitizers.
        {{"crash", [] { return *nowhere == 0; }}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.name);
        const std::string why = refusal::runRow(c.row);
        if (c.verdict == nullptr)
            EXPECT_FALSE(why.empty());
        else if (*c.verdict == '\0')
            EXPECT_TRUE(why.empty()) << why;
        else
            EXPECT_EQ(why.rfind(c.verdict, 0), 0u) << why;
    }
}

TEST(RefusalRows, TheParentKeepsItsHandlersAndItsState)
{
    int counter = 0;
    refusal::run({{"changes a copy", [&] { ++counter; error("bad\n"); return true; }}});
    EXPECT_EQ(counter, 0);
}

}  // namespace
