#include "core/StablePathFingerprint.h"
#include "core/VolumeIdentity.h"
#include "platform/VolumeProbe.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// A fixture machine: a local disk with a UUID and a label, a network share without UUID,
// and a root file system that reports neither.
struct FixtureMachine {
    QTemporaryDir tmp;
    QString root;

    FixtureMachine()
    {
        root = QFileInfo(tmp.path()).canonicalFilePath();
        QDir d(root);
        d.mkpath(QStringLiteral("disk/sub"));
        d.mkpath(QStringLiteral("my share/photos"));
        d.mkpath(QStringLiteral("disk/inner"));
        d.mkpath(QStringLiteral("dev/disk/by-uuid"));
        d.mkpath(QStringLiteral("dev/disk/by-label"));
        // Links as udev makes them; the devices need not exist for the names to be read.
        QFile::link(QStringLiteral("/dev/fixture-disk1"), root + QStringLiteral("/dev/disk/by-uuid/1234-ABCD"));
        QFile::link(QStringLiteral("/dev/fixture-disk1"), root + QStringLiteral("/dev/disk/by-label/Daten\\x20Platte"));
        QFile::link(QStringLiteral("../../fixture-disk2"), root + QStringLiteral("/dev/disk/by-uuid/5678-EF01"));
    }

    QByteArray mountInfo() const
    {
        const QByteArray r = root.toUtf8();
        return "22 1 0:21 / / rw,relatime - overlay overlay rw,lowerdir=/x\n"
               "this line is not a mount entry\n"
               "30 22 8:1 / " + r + "/disk rw,relatime shared:1 - ext4 /dev/fixture-disk1 rw\n"
               "31 30 8:2 / " + r + "/disk/inner rw,relatime - ext4 " + r + "/dev/fixture-disk2 rw\n"
               "40 22 0:50 / " + r + "/my\\040share rw,relatime - cifs //nas/media rw,vers=3.0\n";
    }

    VolumeProbe probe() const
    {
        return VolumeProbe(mountInfo(), root + QStringLiteral("/dev/disk/by-uuid"), root + QStringLiteral("/dev/disk/by-label"));
    }

    QUrl url(const char* relative) const { return QUrl::fromLocalFile(root + QLatin1Char('/') + QLatin1String(relative)); }
};

} // namespace

TEST(VolumeIdentity, ReadFromFixtureMountTables)
{
    FixtureMachine m;
    const VolumeProbe probe = m.probe();
    const QUrl shareURL(QStringLiteral("smb://nas/media"));

    struct Case {
        const char* path;
        std::optional<QString> uuid;
        std::optional<QString> name;
        std::optional<QUrl> mountPoint;
        bool isMounted;
        QString key;
    };
    const Case cases[] = {
        // local disk with UUID and label
        {"disk/sub", QStringLiteral("1234-ABCD"), QStringLiteral("Daten Platte"), std::nullopt, true, QStringLiteral("1234-ABCD")},
        // nested mount wins over its parent; relative link target, no label: the mount point names it
        {"disk/inner", QStringLiteral("5678-EF01"), QStringLiteral("inner"), std::nullopt, true, QStringLiteral("5678-EF01")},
        // network share without UUID: its remount URL keys it
        {"my share/photos", std::nullopt, QStringLiteral("my share"), shareURL, true, stablePathFingerprint(shareURL)},
        // the root overlay reports neither UUID nor remount URL
        {"", std::nullopt, std::nullopt, std::nullopt, false, QStringLiteral("unknown")},
        // a path that does not exist
        {"disk/missing", std::nullopt, std::nullopt, std::nullopt, false, QStringLiteral("unknown")},
    };
    for (const auto& c : cases) {
        const VolumeIdentity v(m.url(c.path), probe);
        EXPECT_EQ(v.volumeUUID, c.uuid) << c.path;
        EXPECT_EQ(v.volumeName, c.name) << c.path;
        EXPECT_EQ(v.mountPoint, c.mountPoint) << c.path;
        EXPECT_EQ(v.isMounted, c.isMounted) << c.path;
        EXPECT_EQ(v.volumeKey(), c.key) << c.path;
    }
    EXPECT_EQ(stablePathFingerprint(shareURL).size(), 8);
}

TEST(VolumeIdentity, SymbolicLinksResolveToTheVolumeOfTheirTarget)
{
    FixtureMachine m;
    ASSERT_TRUE(QFile::link(m.root + QStringLiteral("/disk/sub"), m.root + QStringLiteral("/link-to-disk")));
    const VolumeIdentity v(m.url("link-to-disk"), m.probe());
    EXPECT_EQ(v.volumeUUID, QStringLiteral("1234-ABCD"));
}

TEST(VolumeIdentity, MountTableFormat)
{
    int skipped = -1;
    const auto mounts = VolumeProbe::parseMountInfo(
        "36 35 98:0 /mnt1 /mnt/with\\040space\\134x rw,noatime master:1 shared:2 - ext3 /dev/root rw\n"
        "\n"
        "37 35 98:0 /mnt1 relative rw - ext3 /dev/root rw\n"
        "38 35 x:0 / /a rw - ext3 /dev/root rw\n"
        "39 35 1:2 / /b rw no-dash-here\n",
        &skipped);
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].mountPoint, QStringLiteral("/mnt/with space\\x"));
    EXPECT_EQ(mounts[0].point, QByteArray("/mnt/with space\\x"));
    EXPECT_EQ(mounts[0].root, QByteArray("/mnt1"));
    EXPECT_EQ(mounts[0].id, 36u);
    EXPECT_EQ(mounts[0].major, 98u);
    EXPECT_EQ(mounts[0].fsType, QStringLiteral("ext3"));
    EXPECT_EQ(mounts[0].source, QStringLiteral("/dev/root"));
    EXPECT_EQ(skipped, 3);
    EXPECT_TRUE(VolumeProbe::parseMountInfo(QByteArray()).empty());
}

TEST(VolumeIdentity, RemountURLsOfNetworkFileSystems)
{
    struct Case { const char* fsType; const char* source; const char* expected; };
    const Case cases[] = {
        {"cifs", "//nas/media", "smb://nas/media"},
        {"smb3", "//nas/media/sub dir", "smb://nas/media/sub%20dir"},
        {"nfs", "server:/export/home", "nfs://server/export/home"},
        {"nfs4", "[fe80::1]:/data", "nfs://[fe80::1]/data"},
        {"fuse.sshfs", "anna@host:/srv", "sftp://anna@host/srv"},
        {"fuse.davfs2", "https://dav.example.org/files", "https://dav.example.org/files"},
        {"cifs", "not-a-share", nullptr},
        {"nfs", "noexport", nullptr},
        {"ext4", "/dev/sda1", nullptr},
        {"tmpfs", "tmpfs", nullptr},
    };
    for (const auto& c : cases) {
        const auto url = VolumeProbe::remountURL(QLatin1String(c.fsType), QString::fromUtf8(c.source));
        if (c.expected)
            EXPECT_EQ(url, QUrl(QString::fromUtf8(c.expected))) << c.fsType << " " << c.source;
        else
            EXPECT_FALSE(url) << c.fsType << " " << c.source;
    }
}

TEST(VolumeIdentity, RunningSystemNeverFails)
{
    const VolumeIdentity root(QUrl::fromLocalFile(QStringLiteral("/")));
    EXPECT_EQ(root.isMounted, root.volumeUUID.has_value() || root.mountPoint.has_value());
    const VolumeIdentity missing(QUrl::fromLocalFile(QStringLiteral("/no/such/path/anywhere")));
    EXPECT_EQ(missing, VolumeIdentity());
    const VolumeIdentity remote(QUrl(QStringLiteral("https://example.org/x")));
    EXPECT_EQ(remote.volumeKey(), QStringLiteral("unknown"));
}

TEST(VolumeIdentity, JsonForm)
{
    EXPECT_EQ(encode(VolumeIdentity()), Json::parse(R"({"isMounted": false})"));
    EXPECT_EQ(decode<VolumeIdentity>(Json::parse(R"({"isMounted": false})")), VolumeIdentity());
    EXPECT_THROW(decode<VolumeIdentity>(Json::parse(R"({"volumeUUID": "X"})")), DecodingError);
    EXPECT_THROW(decode<VolumeIdentity>(Json::parse(R"({"isMounted": "yes"})")), DecodingError);

    const VolumeIdentity full(QStringLiteral("1234-ABCD"), QStringLiteral("Daten"), QUrl(QStringLiteral("smb://nas/media")), true);
    const Json j = encode(full);
    EXPECT_EQ(j["mountPoint"], Json("smb://nas/media"));
    EXPECT_EQ(decode<VolumeIdentity>(j), full);
    EXPECT_EQ(decode<VolumeIdentity>(Json::parse(R"({"volumeUUID": null, "isMounted": true})")),
              VolumeIdentity(std::nullopt, std::nullopt, std::nullopt, true));

    // Equality looks at every field.
    VolumeIdentity other = full;
    other.volumeName = std::nullopt;
    EXPECT_NE(other, full);
}
