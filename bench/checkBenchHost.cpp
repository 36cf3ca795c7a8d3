// The peak memory of work run in a child: its own, not the parent's nor an earlier child's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "benchHost.h"

namespace {

// Allocates and touches mib MiB, so that the pages count as resident.
bool touch(size_t mib)
{
    std::vector<char> block(mib << 20);
    std::memset(block.data(), 1, block.size());
    volatile char sink = block[block.size() / 2];
    (void)sink;
    return true;
}

TEST(BenchPeakMemory, CountsTheChildsWorkOnly)
{
    BenchPeakMemory big = benchPeakMemory([] { return touch(96); });
    ASSERT_TRUE(big.ok);
    EXPECT_GE(big.addedMiB(), 90.0);

    // A large block held by the parent, and a larger child reaped before, must not count.
    std::vector<char> held(16 << 20, 1);
    BenchPeakMemory small = benchPeakMemory([] { return touch(4); });
    ASSERT_TRUE(small.ok);
    EXPECT_GE(small.addedMiB(), 3.0);
    EXPECT_LT(small.addedMiB(), 30.0);
    EXPECT_GE(small.startKiB, 15L << 10);
    EXPECT_EQ(held[12345], 1);
}

TEST(BenchPeakMemory, FailedWorkIsNotOk)
{
    EXPECT_FALSE(benchPeakMemory([] { return false; }).ok);
    EXPECT_FALSE(benchPeakMemory([]() -> bool { std::abort(); }).ok);
    EXPECT_TRUE(benchPeakMemory([] { return true; }).ok);
}

}  // namespace
