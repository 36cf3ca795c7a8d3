/*
 * Applies the same random changes to the table and to a std::map, comparing one random lookup and
 * the size after each step. The complete key sets are compared at the end, which catches keys the
 * lookups missed. A separate test covers the table before any insert.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "tnAddressTable.h"

namespace {

// Random inserts, replacements and removals over addresses both scattered and packed within
// pages, checked step by step against an ordered map.
TEST(AddressTable, AgreesWithAMapThroughRandomChanges)
{
    std::mt19937_64 random(11);
    std::vector<char> arena(1 << 16);
    std::vector<const void*> addresses;
    for (size_t at = 0; at < arena.size(); at += 8 + random() % 120)
        addresses.push_back(&arena[at]);
    // Setting bit 3 and clearing the low three bits gives a nonzero multiple of 8: 5 becomes 13,
    // then 8. These addresses are only keys and are never read through.
    for (int i = 0; i < 2000; ++i)
        addresses.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(random() | 8) & ~std::uintptr_t{7}));

    tnAddressTable table;
    std::map<const void*, std::uint64_t> model;
    for (int step = 0; step < 60000; ++step) {
        const void* key = addresses[random() % addresses.size()];
        if (random() % 3 == 0) {
            table.erase(key);
            model.erase(key);
        } else {
            // Values start at 1 because find answers 0 for an absent key.
            const std::uint64_t value = 1 + random() % 1000;
            table.insert(key, value);
            model[key] = value;
        }
        const void* probe = addresses[random() % addresses.size()];
        const auto found = model.find(probe);
        ASSERT_EQ(table.find(probe), found == model.end() ? 0u : found->second) << step;
        ASSERT_EQ(table.size(), model.size()) << step;
    }
    std::vector<const void*> keys = table.keys();
    // The map iterates in address order, so the table's keys are sorted to match.
    std::sort(keys.begin(), keys.end(), std::less<const void*>());
    std::vector<const void*> expected;
    for (const auto& entry : model)
        expected.push_back(entry.first);
    EXPECT_EQ(keys, expected);
    for (const void* key : expected)
        EXPECT_TRUE(table.contains(key));
}

TEST(AddressTable, EmptyTableFindsNothingAndIgnoresRemovals)
{
    tnAddressTable table;
    int here = 0;
    EXPECT_EQ(table.find(&here), 0u);
    table.erase(&here);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_TRUE(table.keys().empty());
}

}  // namespace
