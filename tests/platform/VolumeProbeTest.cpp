/*
 * Runs VolumeProbe on a made-up mount table and device tree instead of the machine's own, so the
 * results don't depend on which disks are present. The test builds both under one temporary root:
 * the table ties a folder to a device number and type, and the links under sys/dev/block lead from
 * that number to a disk's directory. Each folder is then asked for, and its type name, locality
 * and internal flag are compared. A second probe without the tree shows which answer depends on
 * it.
 */
#include "platform/VolumeProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;

// Type name, locality and whether the disk is built in, from a fixture mount table and a
// fixture device tree laid out as /sys/dev/block.
TEST(VolumeProbe, TypeLocalityAndInternalDisks)
{
    QTemporaryDir tmp;
    // Resolved once, so the paths in the table and the paths asked for agree even if the temporary
    // folder is reached through a symlink.
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    QDir d(root);
    for (const char* p : {"mnt/nvme", "mnt/usb", "mnt/card", "mnt/share", "mnt/ram", "mnt/bare", "mnt/floppy",
                          "sys/devices/pci0000:00/nvme/nvme0n1/nvme0n1p2",
                          "sys/devices/pci0000:00/usb2/2-1/host6/block/sdb/sdb1",
                          "sys/devices/platform/mmc/block/mmcblk0/mmcblk0p1", "sys/dev/block"})
        ASSERT_TRUE(d.mkpath(QLatin1String(p)));
    // The flag is written into the disk's directory, while the links below lead to the partition
    // inside it. To find the flag, the probe has to get from nvme0n1p2 up to nvme0n1.
    const auto flag = [&](const char* folder, const char* value) {
        QFile f(root + QStringLiteral("/sys/devices/") + QLatin1String(folder) + QStringLiteral("/removable"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(value);
    };
    flag("pci0000:00/nvme/nvme0n1", "0\n");
    flag("pci0000:00/usb2/2-1/host6/block/sdb", "0\n"); // USB disks often say 0
    flag("platform/mmc/block/mmcblk0", "1\n");
    QFile::link(root + QStringLiteral("/sys/devices/pci0000:00/nvme/nvme0n1/nvme0n1p2"),
                root + QStringLiteral("/sys/dev/block/259:2"));
    QFile::link(root + QStringLiteral("/sys/devices/pci0000:00/usb2/2-1/host6/block/sdb/sdb1"),
                root + QStringLiteral("/sys/dev/block/8:17"));
    QFile::link(root + QStringLiteral("/sys/devices/platform/mmc/block/mmcblk0/mmcblk0p1"),
                root + QStringLiteral("/sys/dev/block/179:1"));

    const QByteArray r = root.toUtf8();
    // The device number in the third field is the key into the tree: 259:2, 8:17 and 179:1 have a
    // link there, 8:99 and 2:0 have none.
    const QByteArray table = "1 0 0:21 / / rw - overlay overlay rw\n"
                             "2 1 259:2 / " + r + "/mnt/nvme rw - ext4 /dev/nvme0n1p2 rw\n"
                             "3 1 8:17 / " + r + "/mnt/usb rw - exfat /dev/sdb1 rw\n"
                             "4 1 179:1 / " + r + "/mnt/card rw - vfat /dev/mmcblk0p1 rw\n"
                             "5 1 0:55 / " + r + "/mnt/share rw - nfs4 nas:/export rw\n"
                             "6 1 0:30 / " + r + "/mnt/ram rw - tmpfs tmpfs rw\n"
                             "7 1 8:99 / " + r + "/mnt/bare rw - btrfs /dev/sdz rw\n"
                             "8 1 2:0 / " + r + "/mnt/floppy rw - msdos /dev/fd0 rw\n";
    const VolumeProbe probe(table, {}, {}, root + QStringLiteral("/sys/dev/block"));

    struct Case {
        const char* folder;
        const char* type;
        bool local;
        // Empty means that nothing is known, which is a different answer from false.
        std::optional<bool> internal;
    };
    // The usb and nvme disks both carry the flag 0 yet differ in the last column, so the flag
    // alone can't decide; their device paths differ too. The card is external with its flag at 1.
    const Case cases[] = {
        {"mnt/nvme", "ext4", true, true},
        // FAT and exFAT by the names the backup advice compares.
        {"mnt/usb", "ExFAT", true, false},
        {"mnt/card", "MS-DOS (FAT32)", true, false},
        {"mnt/floppy", "MS-DOS (FAT)", true, std::nullopt},
        {"mnt/share", "nfs4", false, false},
        {"mnt/ram", "tmpfs", true, std::nullopt},  // no block device behind it
        {"mnt/bare", "btrfs", true, std::nullopt}, // device not in the tree
    };
    for (const Case& c : cases) {
        const auto v = probe.resourceValues(root + QLatin1Char('/') + QLatin1String(c.folder));
        ASSERT_TRUE(v) << c.folder;
        EXPECT_EQ(v->volumeTypeName, QString::fromLatin1(c.type)) << c.folder;
        EXPECT_EQ(v->isLocal, c.local) << c.folder;
        EXPECT_EQ(v->isInternal, c.internal) << c.folder;
    }
    // Without a device tree nothing is claimed about disks.
    const VolumeProbe blind(table, {}, {});
    // The same folder gave true above with the same table, so that answer came from the tree
    // alone.
    EXPECT_EQ(blind.resourceValues(root + QStringLiteral("/mnt/nvme"))->isInternal, std::nullopt);
}
