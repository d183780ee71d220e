/*
 * Checks that 64-bit addition, subtraction and multiplication stop at the nearest limit instead of
 * overflowing, using one table for all three operations.
 */
#include "core/SaturatingMath.h"

#include <gtest/gtest.h>

using namespace drovenkel;

TEST(SaturatingMath, ClampsAtBothLimits)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max(), min = std::numeric_limits<qint64>::min();
    struct Row {
        qint64 a, b, sum, difference, product;
    };
    // The sign of the exact result picks the limit: 0 - min would be max + 1, so it gives max.
    const Row rows[] = {
        {2, 3, 5, -1, 6},
        {max, 1, max, max - 1, max},
        {min, -1, min, min + 1, max},
        {min, 1, min + 1, min, min},
        {0, min, min, max, 0},
        {max, -2, max - 2, max, min},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(saturatingAdd(r.a, r.b), r.sum) << r.a << " + " << r.b;
        EXPECT_EQ(saturatingSubtract(r.a, r.b), r.difference) << r.a << " - " << r.b;
        EXPECT_EQ(saturatingMultiply(r.a, r.b), r.product) << r.a << " * " << r.b;
    }
}
