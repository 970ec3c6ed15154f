/*
 * Checks that StableOrder returns positions in sorted order and keeps ties as listed.
 */
#include "splinta/engine/StableOrder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(StableOrder, SortsAndKeepsEqualElementsInPlace)
{
    // Keys compare equal within 0.5; the letters show which element went where.
    const std::vector<double> keys = {3.0, 1.0, 3.2, 2.0, 1.1, 3.1, 0.0};
    const auto compare = [&](int a, int b) {
        if (std::fabs(keys[a] - keys[b]) < 0.5)
            return 0;
        return keys[a] < keys[b] ? -1 : 1;
    };
    // Positions 0, 2 and 5 (3.0, 3.2, 3.1) tie, so 2 stays ahead of 5 although 3.2 is larger.
    EXPECT_EQ(StableOrder(static_cast<int>(keys.size()), compare), (std::vector<int>{6, 1, 4, 3, 0, 2, 5}));
    EXPECT_TRUE(StableOrder(0, compare).empty());
    EXPECT_EQ(StableOrder(1, compare), std::vector<int>{0});
}

} // namespace
