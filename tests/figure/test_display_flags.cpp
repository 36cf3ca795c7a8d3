/*
 * Checks nine display values kept per type: their defaults, their range, and that copies carry
 * them and the array own along.
 */
#include <gtest/gtest.h>

#include "tnDisplayFlags.h"

namespace {

using Type = tnDisplayFlags::e_displayType;

Type type(int t) { return static_cast<Type>(t); }

TEST(DisplayFlags, NewSetIsVisibleAndShaded)
{
    tnDisplayFlagsImp flags;
    const int expected[9] = {1, 0, 0, 0, 2, 0, 0, 0, 0};
    for (int t = 0; t < 9; ++t)
        EXPECT_EQ(flags.get(type(t)), expected[t]) << "type " << t;
    for (unsigned char own : flags.own)
        EXPECT_EQ(own, 0);
}

TEST(DisplayFlags, KeepsTheLowEightBits)
{
    tnDisplayFlagsImp flags;
    // 300 is 256 + 44, so 44 is left; -1 has all its low eight bits set and reads back as 255.
    flags.set(type(2), 300);
    flags.set(type(0), -1);
    EXPECT_EQ(flags.get(type(2)), 44);
    EXPECT_EQ(flags.get(type(0)), 255);
}

TEST(DisplayFlags, TypesOutsideTheNineAreIgnored)
{
    tnDisplayFlagsImp flags;
    flags.set(type(9), 1);
    flags.set(type(-1), 1);
    EXPECT_EQ(flags.get(type(9)), 0);
    EXPECT_EQ(flags.get(type(-1)), 0);
    // Comparing with a fresh set shows that the ignored writes spilled into no neighbour.
    for (int t = 0; t < 9; ++t)
        EXPECT_EQ(flags.get(type(t)), tnDisplayFlagsImp().get(type(t)));
}

TEST(DisplayFlags, EachTypeHasItsOwnFlagAndCopiesCarryThemAll)
{
    tnDisplayFlagsImp flags;
    // The values 10 to 18 all differ, so two types sharing one place would show.
    for (int t = 0; t < 9; ++t)
        flags.set(type(t), 10 + t);
    flags.own[3] = 7;
    tnDisplayFlagsImp copy(flags);
    tnDisplayFlagsImp assigned;
    assigned = flags;
    for (int t = 0; t < 9; ++t) {
        EXPECT_EQ(flags.get(type(t)), 10 + t);
        EXPECT_EQ(copy.get(type(t)), 10 + t);
        EXPECT_EQ(assigned.get(type(t)), 10 + t);
    }
    EXPECT_EQ(copy.own[3], 7);
    EXPECT_EQ(assigned.own[3], 7);
}

}  // namespace
