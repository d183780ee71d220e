/*
 * Checks that mount points are read from text in the format of /proc/self/mountinfo, and that the
 * running system's own table lists the root.
 */
#include "platform/DirectoryAccess.h"

#include <gtest/gtest.h>

using namespace drovenkel;

TEST(DirectoryAccess, MountTableFieldsAndEscapes)
{
    // The mount point is the fifth field, with octal escapes: \040 is a space, \134 a backslash
    // and \011 a tab. The broken line is skipped, so four lines give three points.
    const QByteArray table = "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                             "40 27 8:1 / /media/anna/My\\040Disk rw - ext4 /dev/sdb1 rw\n"
                             "41 27 8:2 /sub /mnt/back\\134slash\\011tab rw - ext4 /dev/sdb2 rw\n"
                             "broken line\n";
    const auto points = DirectoryAccess::mountPointsFromTable(table);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], QByteArray("/proc"));
    EXPECT_EQ(points[1], QByteArray("/media/anna/My Disk"));
    EXPECT_EQ(points[2], QByteArray("/mnt/back\\slash\ttab"));
    const auto live = DirectoryAccess::system().mountPoints();
    ASSERT_TRUE(live);
    EXPECT_NE(std::find(live->begin(), live->end(), QByteArray("/")), live->end());
}
