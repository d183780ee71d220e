/*
 * Checks that block counts become signed byte figures capped at the qint64 maximum, and that an
 * empty or nonexistent path yields zeros for both figures.
 */
#include "platform/FileSystemCapacity.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;

TEST(FileSystemCapacity, BlockCountsBecomeBytesAndSaturate)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    struct Row {
        quint64 unit, total, available;
        qint64 capacity, free;
    };
    // Each figure saturates on its own: in the third row the capacity is capped, while one
    // available block of 4096 still gives 4096.
    const Row rows[] = {
        {4096, 1000, 250, 4'096'000, 1'024'000},
        {0, 1000, 250, 0, 0},
        {4096, std::numeric_limits<quint64>::max() / 2, 1, max, 4096}, // product wraps 64 bits
        {1, static_cast<quint64>(max) + 1, 0, max, 0},                   // fits 64 bits, not qint64
    };
    for (const Row& r : rows) {
        const auto c = FileSystemCapacity::fromBlocks(r.unit, r.total, r.available);
        EXPECT_EQ(c.capacity, r.capacity) << r.unit << " " << r.total;
        EXPECT_EQ(c.available, r.free) << r.unit << " " << r.available;
    }
}

TEST(FileSystemCapacity, RealFolderOrNothing)
{
    QTemporaryDir dir;
    const auto real = FileSystemCapacity::of(dir.path());
    // A full disk may have no available bytes, so only the capacity has to be above zero.
    EXPECT_GT(real.capacity, 0);
    EXPECT_GE(real.capacity, real.available);
    for (const QString& bad : {QString(), QStringLiteral("/no/such/folder/anywhere")}) {
        const auto none = FileSystemCapacity::of(bad);
        EXPECT_EQ(none.capacity, 0);
        EXPECT_EQ(none.available, 0);
    }
}
