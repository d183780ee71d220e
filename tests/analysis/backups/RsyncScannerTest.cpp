/*
 * Tests the rsync scanner in two ways: its parsing rules with small tables and made-up folders,
 * and its results against repositories written by the real rdiff-backup and rsnapshot. The second
 * kind runs the tool first, then scans, and compares times, sizes and file system types with what
 * the tool itself, du and findmnt report. Expected values that depend on the machine are therefore
 * worked out at run time. The closing test fixes how volume properties map to a backup medium.
 */
#include "analysis/backups/RsyncScanner.h"
#include "scan/TreeFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace drovenkel;
using drovenkel::testing::TreeFixture;
using drovenkel::testing::writeFile;

namespace {


// Runs a real tool; the tests need it installed (scripts/install-deps) and fail loudly without it.
QString runTool(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    EXPECT_FALSE(path.isEmpty()) << program.toStdString() << " is not installed; run scripts/install-deps";
    // EXPECT only records the failure and goes on, so this return keeps QProcess from being
    // started with an empty program name. The caller gets an empty string.
    if (path.isEmpty())
        return {};
    QProcess p;
    p.start(path, arguments);
    // Waits at most 60 seconds; a tool that takes longer is recorded as a failure here.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the mount table says about the file system a path lives on.
QString fileSystemType(const QString& path)
{
    // `-n` drops the header and `-o FSTYPE` leaves a single column, so the trimmed output is just
    // the type. `--target` accepts a path inside a mount, not only the mount point.
    return runTool(QStringLiteral("findmnt"), {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("FSTYPE"),
                                              QStringLiteral("--target"), path})
        .trimmed();
}

} // namespace

TEST(RsyncScanner, SnapshotRootLines)
{
    // An empty `root` means that the text must yield no snapshot root.
    struct Case {
        const char* text;
        std::optional<const char*> root;
    };
    // A tab has to separate key and value. A line with a space there is skipped, and the search
    // goes on to the next line. In the fourth case leading spaces, a double tab and trailing
    // blanks are dropped, giving "/a/", and the first match wins over the later "/b/".
    const Case cases[] = {
        {"snapshot_root\t/Volumes/Backup/snapshots/\n", "/Volumes/Backup/snapshots/"},
        {"snapshot_root /Volumes/Backup/snapshots/\n", std::nullopt},
        {"#snapshot_root\t/commented/\n", std::nullopt},
        {"config_version\t1.2\n\n  snapshot_root\t\t/a/ \t\nsnapshot_root\t/b/\n", "/a/"},
        {"snapshot_root /no-tab/\nsnapshot_root\t/with-tab/\n", "/with-tab/"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto root = RsyncScanner::snapshotRoot(QString::fromUtf8(c.text));
        if (c.root)
            EXPECT_EQ(root, QString::fromUtf8(*c.root)) << c.text;
        else
            EXPECT_FALSE(root) << c.text;
    }
}

TEST(RsyncScanner, RsnapshotConfigurationStates)
{
    TreeFixture t;
    RsyncScanner::Environment env;
    // No configuration file at all counts as a missing tool, whereas the file below, which exists
    // but has no usable root line, counts as failed.
    env.rsnapshotConfigPath = t.path(QStringLiteral("missing.conf"));
    const auto missing = RsyncScanner(env).scanRsnapshot();
    EXPECT_TRUE(missing.entries.empty());
    EXPECT_EQ(missing.sources.at(0).status.kind, SourceStatus::Kind::toolMissing);

    writeFile(t.path(QStringLiteral("spaces.conf")), "snapshot_root /x/\n");
    env.rsnapshotConfigPath = t.path(QStringLiteral("spaces.conf"));
    const auto noRoot = RsyncScanner(env).scanRsnapshot();
    EXPECT_TRUE(noRoot.entries.empty());
    EXPECT_EQ(noRoot.sources.at(0).status.kind, SourceStatus::Kind::failed);

    // A configured root that does not exist now: offline, on an unknown (external) medium.
    writeFile(t.path(QStringLiteral("gone.conf")), "snapshot_root\t" + t.path(QStringLiteral("gone/")).toUtf8() + "\n");
    env.rsnapshotConfigPath = t.path(QStringLiteral("gone.conf"));
    const auto gone = RsyncScanner(env).scanRsnapshot();
    ASSERT_EQ(gone.entries.size(), 1u);
    EXPECT_EQ(gone.entries[0].availability, BackupAvailability::offline);
    EXPECT_FALSE(gone.entries[0].isConnected);
    EXPECT_EQ(gone.entries[0].medium, BackupMedium::external);

    // The default configuration before its first run: the root is there, no snapshot yet.
    t.mkdir(QStringLiteral("fresh"));
    // A hidden file and a folder without a number must not pass for snapshots, otherwise the fresh
    // root would be reported as available.
    t.file(QStringLiteral("fresh/.sync-notes"), 10);
    t.mkdir(QStringLiteral("fresh/daily")); // not a snapshot folder: no number
    writeFile(t.path(QStringLiteral("fresh.conf")), "snapshot_root\t" + t.path(QStringLiteral("fresh/")).toUtf8() + "\n");
    env.rsnapshotConfigPath = t.path(QStringLiteral("fresh.conf"));
    const auto fresh = RsyncScanner(env).scanRsnapshot();
    ASSERT_EQ(fresh.entries.size(), 1u);
    EXPECT_EQ(fresh.entries[0].availability, BackupAvailability::notPresent);
    // Adding one numbered folder, with nothing else changed, turns notPresent into available.
    t.mkdir(QStringLiteral("fresh/daily.0"));
    EXPECT_EQ(RsyncScanner(env).scanRsnapshot().entries.at(0).availability, BackupAvailability::available);
}

TEST(RsyncScanner, CurrentMirrorNames)
{
    struct Case {
        const char* name;
        std::optional<const char*> iso;
    };
    // Offsets are converted to UTC: 15:42:31+01:00 becomes 14:42:31Z. The third name has hyphens
    // in place of the colons, so "14-42-31-03-00" reads as 14:42:31 at -03:00, which is 17:42:31Z.
    // A missing time, another prefix and month 13 give no date.
    const Case cases[] = {
        {"current_mirror.2026-12-12T14:42:31Z.data", "2026-12-12T14:42:31Z"},
        {"current_mirror.2026-12-12T15:42:31+01:00.data", "2026-12-12T14:42:31Z"},
        {"current_mirror.2026-12-12T14-42-31-03-00.data", "2026-12-12T17:42:31Z"},
        {"current_mirror.data", std::nullopt},
        {"error_log.2026-12-12T14:42:31Z.data", std::nullopt},
        {"current_mirror.2026-13-12T14:42:31Z.data", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto time = RsyncScanner::currentMirrorTime(QString::fromUtf8(c.name));
        if (c.iso)
            EXPECT_EQ(time, Date::fromIso8601(QString::fromUtf8(*c.iso))) << c.name;
        else
            EXPECT_FALSE(time) << c.name;
    }

    // An interrupted run leaves a second, newer marker: the older one is the last complete backup.
    TreeFixture t;
    t.file(QStringLiteral("repo/rdiff-backup-data/current_mirror.2026-12-01T10:00:00Z.data"), 10);
    t.file(QStringLiteral("repo/rdiff-backup-data/current_mirror.2026-12-02T10:00:00Z.data"), 10);
    RsyncScanner::Environment env;
    EXPECT_EQ(RsyncScanner(env).rdiffRepositoryFacts(t.path(QStringLiteral("repo"))).lastBackup,
              Date::fromIso8601(QStringLiteral("2026-12-01T10:00:00Z")));
    // A repository without any marker has no date.
    t.mkdir(QStringLiteral("bare/rdiff-backup-data"));
    // The data folder exists but is empty, so the facts come back without a date.
    EXPECT_FALSE(RsyncScanner(env).rdiffRepositoryFacts(t.path(QStringLiteral("bare"))).lastBackup);
}

TEST(RsyncScanner, ReadsARealRdiffBackupRepository)
{
    TreeFixture t;
    // One mebibyte of source data gives the size check near the end a firm lower bound.
    t.file(QStringLiteral("src/a.txt"), 1024 * 1024);
    t.file(QStringLiteral("src/sub/b.bin"), 9000);
    t.mkdir(QStringLiteral("search"));
    // A folder without rdiff-backup data, which the search has to pass over: one entry is
    // expected.
    t.mkdir(QStringLiteral("search/not-a-repository"));
    // Has to run before the scan, since it creates the repository that the scanner is to find.
    runTool(QStringLiteral("rdiff-backup"),
            {QStringLiteral("backup"), t.path(QStringLiteral("src")), t.path(QStringLiteral("search/home-backup"))});
    // The tool's own word on the time of the current mirror, in seconds since 1970.
    const QString listing = runTool(QStringLiteral("rdiff-backup"),
                                    {QStringLiteral("--parsable-output"), QStringLiteral("list"),
                                     QStringLiteral("increments"), t.path(QStringLiteral("search/home-backup"))});
    bool ok = false;
    // The newest mirror is on the last line, and the text before its first space is the time.
    // Trimming comes first, because a trailing newline would make the last piece empty.
    const qint64 mirrorTime = listing.trimmed().split(QLatin1Char('\n')).last().section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    ASSERT_TRUE(ok) << listing.toStdString();

    RsyncScanner::Environment env;
    // Points to a file that does not exist, so that an rsnapshot configuration on the machine
    // cannot add an entry.
    env.rsnapshotConfigPath = t.path(QStringLiteral("none.conf"));
    // The second folder does not exist. It must be skipped without spoiling the source's status,
    // which is checked as available below.
    env.rdiffSearchDirectories = {t.path(QStringLiteral("search")), t.path(QStringLiteral("no-such-folder"))};
    const BackupScanReport report = RsyncScanner(env).scan({});
    ASSERT_EQ(report.entries.size(), 1u);
    const BackupEntry& e = report.entries[0];
    EXPECT_EQ(e.type, BackupType::rsync);
    EXPECT_EQ(e.name, QStringLiteral("home-backup"));
    EXPECT_EQ(e.destinationURL, QUrl::fromLocalFile(t.path(QStringLiteral("search/home-backup"))));
    ASSERT_TRUE(e.lastModified);
    EXPECT_EQ(e.lastModified->secondsSince1970(), static_cast<double>(mirrorTime));
    EXPECT_EQ(e.availability, BackupAvailability::available);
    EXPECT_TRUE(e.isConnected);
    EXPECT_EQ(e.filesystem, fileSystemType(t.path(QStringLiteral("search/home-backup"))));
    // The expected medium is worked out with the same rule for the fixture's root, because it
    // depends on the disk the tests run on.
    EXPECT_EQ(e.medium, BackupVolumes::medium(BackupVolumes::systemReader()(t.root()), BackupMedium::external));
    // Measured as du counts the repository's contents: the mirror and rdiff-backup's own data.
    QStringList contents;
    const QString repository = t.path(QStringLiteral("search/home-backup"));
    // Each child is passed to du separately, hidden ones included, so that the repository folder's
    // own blocks stay out of the total, as they do in the entry's size.
    for (const QString& name : QDir(repository).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        contents << repository + QLatin1Char('/') + name;
    const QString du = runTool(QStringLiteral("du"), QStringList{QStringLiteral("-scB1")} + contents);
    // `-s` gives one line per argument, `-c` adds the grand total as the last line and `-B1`
    // counts in bytes. The number stands before the tab.
    EXPECT_EQ(e.size, du.trimmed().split(QLatin1Char('\n')).last().section(QLatin1Char('\t'), 0, 0).toLongLong());
    EXPECT_GE(e.size, 1024 * 1024);
    EXPECT_EQ(e.evidence->value(QStringLiteral("size")),
              (BackupEvidence{BackupEvidenceQuality::observed, BackupEvidenceSource::fileSystemMetadata, std::nullopt}));
    EXPECT_FALSE(e.evidence->contains(QStringLiteral("destination")));

    // rsnapshot without its configuration, rdiff-backup looked at.
    ASSERT_EQ(report.sources.size(), 2u);
    EXPECT_EQ(report.sources[0].source, QStringLiteral("rsnapshot"));
    EXPECT_EQ(report.sources[0].status.kind, SourceStatus::Kind::toolMissing);
    EXPECT_EQ(report.sources[1].source, QStringLiteral("rdiffBackup"));
    EXPECT_TRUE(report.sources[1].status.isAvailable());
}

TEST(RsyncScanner, ReadsARealRsnapshotConfiguration)
{
    TreeFixture t;
    t.file(QStringLiteral("src/a.txt"), 5000);
    // The fields are separated by tabs, as rsnapshot requires. Snapshots and lock file both lie
    // inside the fixture, so the run needs no system folders.
    const QByteArray config = "config_version\t1.2\n"
                              "snapshot_root\t" + t.path(QStringLiteral("snapshots/")).toUtf8() + "\n"
                              "cmd_rsync\t/usr/bin/rsync\n"
                              "retain\talpha\t3\n"
                              "lockfile\t" + t.path(QStringLiteral("rsnapshot.pid")).toUtf8() + "\n"
                              "backup\t" + t.path(QStringLiteral("src/")).toUtf8() + "\tlocalhost/\n";
    writeFile(t.path(QStringLiteral("rsnapshot.conf")), config);
    // The first run creates alpha.0. The check after it makes sure that a real snapshot exists
    // before the scanner is judged.
    runTool(QStringLiteral("rsnapshot"), {QStringLiteral("-c"), t.path(QStringLiteral("rsnapshot.conf")), QStringLiteral("alpha")});
    // rsnapshot keeps the source's full path below the host folder.
    ASSERT_TRUE(QFileInfo::exists(t.path(QStringLiteral("snapshots/alpha.0/localhost")) + t.path(QStringLiteral("src/a.txt"))));

    RsyncScanner::Environment env;
    env.rsnapshotConfigPath = t.path(QStringLiteral("rsnapshot.conf"));
    const BackupScanReport report = RsyncScanner(env).scan({});
    ASSERT_EQ(report.entries.size(), 1u);
    const BackupEntry& e = report.entries[0];
    EXPECT_EQ(e.name, QStringLiteral("rsnapshot"));
    EXPECT_EQ(e.destinationURL, QUrl::fromLocalFile(t.path(QStringLiteral("snapshots/"))));
    EXPECT_EQ(e.availability, BackupAvailability::available);
    EXPECT_TRUE(e.isConnected);
    // The medium follows the volume the snapshots are on, not a fixed "external".
    const auto values = BackupVolumes::systemReader()(t.path(QStringLiteral("snapshots")));
    ASSERT_TRUE(values);
    // Compares the volume reader with findmnt, an independent source, before the reader's values
    // are used for the expected medium.
    EXPECT_EQ(values->volumeTypeName, fileSystemType(t.path(QStringLiteral("snapshots"))));
    EXPECT_EQ(e.medium, BackupVolumes::medium(values, BackupMedium::external));
    // The destination is authoritative because it is taken from the configuration, while the size
    // further down is only observed on disk.
    EXPECT_EQ(e.evidence->value(QStringLiteral("destination")),
              (BackupEvidence{BackupEvidenceQuality::authoritative, BackupEvidenceSource::providerConfiguration, std::nullopt}));
    EXPECT_EQ(report.sources.at(0).status.kind, SourceStatus::Kind::available);

    // A second run links the unchanged file into the new snapshot: the backup holds two
    // versions and takes the space of one file, as du counts it.
    runTool(QStringLiteral("rsnapshot"), {QStringLiteral("-c"), t.path(QStringLiteral("rsnapshot.conf")), QStringLiteral("alpha")});
    const BackupEntry again = RsyncScanner(env).scan({}).entries.at(0);
    EXPECT_EQ(again.versionCount, 2);
    ASSERT_TRUE(again.lastModified && again.oldestEntry);
    // Equality is allowed, because two runs in quick succession may carry the same time.
    EXPECT_GE(again.lastModified->secondsSinceReferenceDate(), again.oldestEntry->secondsSinceReferenceDate());
    // Both snapshots go into one du call, which counts a hard-linked file once; two separate calls
    // would count a.txt twice. Unlike in the rdiff-backup test, the named folders themselves are
    // part of the total here.
    const QString du = runTool(QStringLiteral("du"), {QStringLiteral("-scB1"), t.path(QStringLiteral("snapshots/alpha.0")),
                                                      t.path(QStringLiteral("snapshots/alpha.1"))});
    const QStringList lines = du.trimmed().split(QLatin1Char('\n'));
    EXPECT_EQ(again.size, lines.last().section(QLatin1Char('\t'), 0, 0).toLongLong());
    EXPECT_EQ(again.evidence->value(QStringLiteral("size")).quality, BackupEvidenceQuality::observed);
}

TEST(RsyncScanner, VolumeRule)
{
    // Sets only the two properties that the rule looks at, and wraps them because medium() takes
    // an optional.
    auto v = [](std::optional<bool> local, std::optional<bool> internal) {
        VolumeResourceValues values;
        values.isLocal = local;
        values.isInternal = internal;
        return std::optional<VolumeResourceValues>(values);
    };
    EXPECT_EQ(BackupVolumes::medium(v(true, true), BackupMedium::external), BackupMedium::local);
    EXPECT_EQ(BackupVolumes::medium(v(std::nullopt, true), BackupMedium::external), BackupMedium::local);
    // "Not local" gives network even on an internal volume, internal gives local, and the rest is
    // external. From here to the network case the fallback is local, so the expected result cannot
    // have come from it.
    EXPECT_EQ(BackupVolumes::medium(v(true, false), BackupMedium::local), BackupMedium::external);
    EXPECT_EQ(BackupVolumes::medium(v(true, std::nullopt), BackupMedium::local), BackupMedium::external);
    EXPECT_EQ(BackupVolumes::medium(v(false, true), BackupMedium::local), BackupMedium::network);
    // The fallback decides only when there are no volume values at all.
    EXPECT_EQ(BackupVolumes::medium(std::nullopt, BackupMedium::external), BackupMedium::external);
}
