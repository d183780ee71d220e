#include "analysis/backups/TimeMachineBackupScanner.h"
#include "analysis/backups/TimeMachineScanner.h"
#include "platform/PlistFixtures.h"
#include "platform/PropertyListReader.h"
#include "scan/TreeFixture.h"

#include <QElapsedTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;
using namespace std::chrono_literals;
using drovenkel::testing::TreeFixture;

namespace {

void write(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray preferencesPlist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

PropertyListValue dictionary(const QByteArray& body)
{
    auto parsed = PropertyListReader::parse(preferencesPlist(body));
    EXPECT_TRUE(parsed.ok()) << body.toStdString();
    return parsed.ok() ? *parsed.value : PropertyListValue();
}

// A status tool that prints `output` (a property list) and exits.
QString statusTool(const TreeFixture& t, const QByteArray& output, const char* name = "tmutil")
{
    const QString path = t.path(QLatin1String(name));
    write(path, "#!/bin/sh\ncat <<'EOF'\n" + output + "EOF\n", true);
    return path;
}

TimeMachineScanner::Environment environment(const TreeFixture& t, const QByteArray& prefsBody, const QString& tool)
{
    TimeMachineScanner::Environment env;
    env.preferencesPath = t.path(QStringLiteral("com.apple.TimeMachine.plist"));
    write(env.preferencesPath, preferencesPlist(prefsBody));
    env.statusProgram = tool;
    env.timeMachineMountFolder = t.path(QStringLiteral("Volumes/.timemachine"));
    env.mountedVolumes = [] { return std::vector<TimeMachineScanner::MountedVolume>{}; };
    env.killGrace = 200ms;
    return env;
}

const QByteArray kTwoDestinations =
    "<key>AutoBackup</key><true/>"
    "<key>LastDestinationID</key><string>bbbb-2222</string>"
    "<key>Destinations</key><array>"
    "<dict><key>DestinationID</key><string>AAAA-1111</string><key>Name</key><string>First</string></dict>"
    "<dict><key>DestinationID</key><string>BBBB-2222</string><key>Name</key><string>Second</string></dict>"
    "</array>";

} // namespace

TEST(TimeMachineScanner, StatusTable)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> body; // absent: no text at all
        std::optional<TMBackupStatus> expected;
    };
    const Case cases[] = {
        {"no text", std::nullopt, std::nullopt},
        {"not a property list", QByteArray("garbage"), std::nullopt},
        {"nothing set", QByteArray(""), TMBackupStatus::idle()},
        {"running with phase and progress",
         QByteArray("<key>Running</key><integer>1</integer><key>BackupPhase</key><string>Copying</string>"
                    "<key>Progress</key><dict><key>Percent</key><real>0.25</real></dict>"),
         TMBackupStatus::running(QStringLiteral("Copying"), 0.25)},
        {"running alone", QByteArray("<key>Running</key><integer>1</integer>"), TMBackupStatus::running(QString(), std::nullopt)},
        {"stopping beats running",
         QByteArray("<key>Running</key><integer>1</integer><key>Stopping</key><integer>1</integer>"), TMBackupStatus::stopping()},
        {"running as text means idle", QByteArray("<key>Running</key><string>1</string>"), TMBackupStatus::idle()},
        // The figure is passed on as read; only a screen that draws it keeps it within its bar.
        {"a percentage beyond the end as read",
         QByteArray("<key>Running</key><integer>1</integer><key>Progress</key><dict><key>Percent</key><real>7.5</real></dict>"),
         TMBackupStatus::running(QString(), 7.5)},
        {"unknown progress (-1) as read",
         QByteArray("<key>Running</key><integer>1</integer><key>Progress</key><dict><key>Percent</key><integer>-1</integer></dict>"),
         TMBackupStatus::running(QString(), -1.0)},
        {"a progress that is not a number reads as 0",
         QByteArray("<key>Running</key><integer>1</integer><key>Progress</key><dict><key>Percent</key><real>nan</real></dict>"),
         TMBackupStatus::running(QString(), 0.0)},
        {"progress not a dictionary",
         QByteArray("<key>Running</key><integer>1</integer><key>Progress</key><real>0.5</real>"),
         TMBackupStatus::running(QString(), std::nullopt)},
    };
    for (const auto& c : cases) {
        const std::optional<QString> text = c.body ? std::optional<QString>(QString::fromUtf8(
                                                         *c.body == "garbage" ? *c.body : preferencesPlist(*c.body)))
                                                   : std::nullopt;
        EXPECT_EQ(TimeMachineScanner::parseStatus(text), c.expected) << c.name;
    }
}

TEST(TimeMachineScanner, DestinationTable)
{
    const auto only = TimeMachineScanner::parseDestination(dictionary("<key>DestinationID</key><string>X</string>"));
    EXPECT_EQ(only.id, QStringLiteral("X"));
    EXPECT_EQ(only.name, QStringLiteral("Time Machine"));
    EXPECT_EQ(only.kind, TimeMachineDestination::DestinationKind::local);
    EXPECT_EQ(only.diskCapacity, 0);
    EXPECT_FALSE(only.latestBackupDate);

    // The password of a network address is never kept.
    const auto network = TimeMachineScanner::parseDestination(
        dictionary("<key>NetworkURL</key><string>smb://user:secret@nas.local/TM</string>"));
    EXPECT_EQ(network.kind, TimeMachineDestination::DestinationKind::network);
    ASSERT_TRUE(network.networkURL);
    EXPECT_EQ(network.networkURL->toString(), QStringLiteral("smb://user@nas.local/TM"));
    EXPECT_FALSE(network.networkURL->toString().contains(QStringLiteral("secret")));

    EXPECT_EQ(TimeMachineScanner::parseDestination(dictionary("<key>Kind</key><integer>3</integer>")).kind,
              TimeMachineDestination::DestinationKind::external);
    EXPECT_EQ(TimeMachineScanner::parseDestination(dictionary("<key>Kind</key><integer>7</integer>")).kind,
              TimeMachineDestination::DestinationKind::unknown);

    struct Bytes {
        const char* used;
        const char* available;
        qint64 diskUsed;
        qint64 capacity;
    };
    const Bytes bytes[] = {
        {"<real>1500000000.0</real>", "<integer>500</integer>", 1500000000, 1500000500},
        {"<real>12.9</real>", "<integer>0</integer>", 12, 12},
        {"<string>100</string>", "<integer>5</integer>", 0, 5},
        {"<real>1e300</real>", "<integer>5</integer>", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {"<integer>9223372036854775807</integer>", "<integer>9223372036854775807</integer>",
         std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {"<integer>-5</integer>", "<integer>10</integer>", 0, 10},
    };
    for (const auto& b : bytes) {
        const auto d = TimeMachineScanner::parseDestination(dictionary(
            QByteArray("<key>BytesUsed</key>") + b.used + "<key>BytesAvailable</key>" + b.available));
        EXPECT_EQ(d.diskUsed, b.diskUsed) << b.used;
        EXPECT_EQ(d.diskCapacity, b.capacity) << b.used;
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const PropertyListValue notANumber = PropertyListValue::fromReal(nan);
    EXPECT_EQ(TimeMachineScanner::int64Value(&notANumber), 0);
    const PropertyListValue infinite = PropertyListValue::fromReal(std::numeric_limits<double>::infinity());
    EXPECT_EQ(TimeMachineScanner::int64Value(&infinite), 0);
    EXPECT_EQ(TimeMachineScanner::int64Value(nullptr), 0);

    const auto dated = TimeMachineScanner::parseDestination(
        dictionary("<key>SnapshotDates</key><array><date>2026-05-01T00:00:00Z</date><date>2026-07-01T00:00:00Z</date>"
                   "<date>2026-01-01T00:00:00Z</date></array>"));
    EXPECT_EQ(dated.latestBackupDate, Date::fromIso8601(QStringLiteral("2026-07-01T00:00:00Z")));
    EXPECT_EQ(dated.oldestBackupDate, Date::fromIso8601(QStringLiteral("2026-01-01T00:00:00Z")));
}

TEST(TimeMachineScanner, TheLastDestinationCarriesTheRunningStatus)
{
    TreeFixture t;
    const QString running = statusTool(
        t, preferencesPlist("<key>Running</key><integer>1</integer><key>BackupPhase</key><string>Copying</string>"), "running");
    auto env = environment(t, kTwoDestinations, running);
    t.mkdir(QStringLiteral("mnt/first"));
    env.mountedVolumes = [&t] {
        return std::vector<TimeMachineScanner::MountedVolume>{{t.path(QStringLiteral("mnt/first")), QStringLiteral("aaaa-1111")}};
    };
    const TMScanResult r = TimeMachineScanner(env).scan();
    ASSERT_EQ(r.destinations.size(), 2u);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.autoBackupEnabled, true);
    EXPECT_EQ(r.backupStatus, TMBackupStatus::running(QStringLiteral("Copying"), std::nullopt));
    // The first is mounted (its UUID in another case) and idle; the second runs without a mount.
    EXPECT_EQ(r.destinations[0].backupStatus, TMBackupStatus::idle());
    EXPECT_TRUE(r.destinations[0].isConnected);
    EXPECT_EQ(r.destinations[0].mountPoint, QUrl::fromLocalFile(t.path(QStringLiteral("mnt/first"))));
    EXPECT_EQ(r.destinations[1].backupStatus, TMBackupStatus::running(QStringLiteral("Copying"), std::nullopt));
    EXPECT_TRUE(r.destinations[1].isConnected);
    EXPECT_FALSE(r.destinations[1].mountPoint);
    EXPECT_EQ(r.destinations[1].autoBackupEnabled, true);

    // The system writes its preferences in the binary form: read alike.
    auto binary = env;
    binary.preferencesPath = t.path(QStringLiteral("binary.plist"));
    write(binary.preferencesPath, drovenkel::testing::toBinaryPlist(preferencesPlist(kTwoDestinations)));
    const TMScanResult fromBinary = TimeMachineScanner(binary).scan();
    ASSERT_EQ(fromBinary.destinations.size(), 2u);
    EXPECT_EQ(fromBinary.destinations, r.destinations);

    // Not running: nobody carries a status but the mounted one, and the machine is idle.
    auto idleEnv = env;
    idleEnv.statusProgram = statusTool(t, preferencesPlist(""), "idle");
    idleEnv.mountedVolumes = [] { return std::vector<TimeMachineScanner::MountedVolume>{}; };
    const TMScanResult idle = TimeMachineScanner(idleEnv).scan();
    EXPECT_EQ(idle.backupStatus, TMBackupStatus::idle());
    EXPECT_FALSE(idle.destinations[0].backupStatus);
    EXPECT_FALSE(idle.destinations[1].backupStatus);
    EXPECT_FALSE(idle.destinations[1].isConnected);

    // The Time Machine mount folder counts its second level.
    t.mkdir(QStringLiteral("Volumes/.timemachine/nas/BBBB-2222"));
    const TMScanResult mounted = TimeMachineScanner(idleEnv).scan();
    EXPECT_EQ(mounted.destinations[1].mountPoint,
              QUrl::fromLocalFile(t.path(QStringLiteral("Volumes/.timemachine/nas/BBBB-2222"))));

    // Without a last destination the machine runs but no destination carries it.
    const TMScanResult noLast = TimeMachineScanner(environment(
        t, "<key>Destinations</key><array><dict><key>DestinationID</key><string>CCCC-3333</string></dict></array>", running))
                                    .scan();
    EXPECT_TRUE(noLast.backupStatus && noLast.backupStatus->isRunning());
    EXPECT_FALSE(noLast.destinations[0].backupStatus);
}

TEST(TimeMachineScanner, MissingPreferencesTheToolAndItsDeadline)
{
    TreeFixture t;
    TimeMachineScanner::Environment env;
    env.preferencesPath = t.path(QStringLiteral("none.plist"));
    env.statusProgram = t.path(QStringLiteral("never-run"));
    EXPECT_EQ(TimeMachineScanner(env).scan().error, BackupScanError::accessDenied);
    // Only a last destination: nothing usable.
    const auto lastOnly = environment(t, "<key>LastDestinationID</key><string>X</string>", t.path(QStringLiteral("none")));
    EXPECT_EQ(TimeMachineScanner(lastOnly).scan().error, BackupScanError::accessDenied);
    // The setting alone is an ordinary result; a missing tool leaves the status absent.
    const TMScanResult setting =
        TimeMachineScanner(environment(t, "<key>AutoBackup</key><integer>0</integer>", t.path(QStringLiteral("none")))).scan();
    EXPECT_FALSE(setting.error);
    EXPECT_EQ(setting.autoBackupEnabled, false);
    EXPECT_FALSE(setting.backupStatus);

    // A status tool that hangs is stopped at the deadline and reported as a time-out.
    const QString hanging = t.path(QStringLiteral("hang"));
    write(hanging, "#!/bin/sh\nexec sleep 30\n", true);
    auto slow = environment(t, kTwoDestinations, hanging);
    slow.statusTimeout = 300ms;
    QElapsedTimer timer;
    timer.start();
    const TMScanResult r = TimeMachineScanner(slow).scan();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(r.error, BackupScanError::timeout);
    EXPECT_FALSE(r.backupStatus);
    EXPECT_EQ(r.destinations.size(), 2u);
}

TEST(TimeMachineBackupScanner, EntryTable)
{
    using S = TMBackupStatus;
    using A = BackupAvailability;
    struct Case {
        const char* name;
        std::optional<S> status;
        bool connected;
        A expected;
    };
    const Case cases[] = {
        {"connected, no status", std::nullopt, true, A::available},
        {"neither connected nor busy", std::nullopt, false, A::notChecked},
        {"idle and connected", S::idle(), true, A::available},
        {"finding in any case", S::running(QStringLiteral("FindingChanges"), 0.1), true, A::preparing},
        {"preparing", S::running(QStringLiteral("ThinningPreBackup PREPARING"), std::nullopt), true, A::preparing},
        {"copying", S::running(QStringLiteral("Copying"), 0.5), true, A::running},
        {"empty phase", S::running(QString(), std::nullopt), true, A::running},
        {"stopping", S::stopping(), true, A::running},
    };
    const auto noFileSystem = [](const QString&) { return std::optional<QString>(); };
    for (const auto& c : cases) {
        TimeMachineDestination d;
        d.id = QStringLiteral("x");
        d.backupStatus = c.status;
        d.isConnected = c.connected;
        EXPECT_EQ(TimeMachineBackupScanner::backupEntry(d, noFileSystem).availability, c.expected) << c.name;
    }

    TimeMachineDestination d;
    d.id = QStringLiteral("6f1c2a3e-0b4d-4c5e-9f60-7a8b9c0d1e2f");
    d.name = QStringLiteral("NAS");
    d.kind = TimeMachineDestination::DestinationKind::unknown;
    d.networkURL = QUrl(QStringLiteral("smb://nas.local/TM"));
    d.diskUsed = 0;
    const BackupEntry a = TimeMachineBackupScanner::backupEntry(d, noFileSystem);
    EXPECT_EQ(a, TimeMachineBackupScanner::backupEntry(d, noFileSystem));
    EXPECT_EQ(a.id, QUuid::fromString(d.id));
    EXPECT_EQ(a.type, BackupType::timeMachine);
    EXPECT_EQ(a.medium, BackupMedium::external);
    EXPECT_EQ(a.destinationURL, d.networkURL);
    EXPECT_FALSE(a.filesystem);
    EXPECT_EQ(a.evidence->value(QStringLiteral("size")),
              (BackupEvidence{BackupEvidenceQuality::unavailable, BackupEvidenceSource::systemConfiguration,
                              BackupUnavailableReason::notRequested}));
    EXPECT_EQ(a.evidence->value(QStringLiteral("destination")).quality, BackupEvidenceQuality::authoritative);

    // A mounted destination names its volume's file system; a non-UUID id is fresh each time.
    d.id = QStringLiteral("not-a-uuid");
    d.mountPoint = QUrl::fromLocalFile(QStringLiteral("/Volumes/TM"));
    d.diskUsed = 10;
    const auto exfat = [](const QString& path) {
        return path == QLatin1String("/Volumes/TM") ? std::optional<QString>(QStringLiteral("ExFAT")) : std::nullopt;
    };
    const BackupEntry b = TimeMachineBackupScanner::backupEntry(d, exfat);
    EXPECT_NE(b.id, TimeMachineBackupScanner::backupEntry(d, exfat).id);
    EXPECT_EQ(b.destinationURL, d.mountPoint);
    EXPECT_EQ(b.filesystem, QStringLiteral("ExFAT"));
    EXPECT_EQ(b.size, 10);
    EXPECT_EQ(b.evidence->value(QStringLiteral("size")).quality, BackupEvidenceQuality::authoritative);

    // Even a destination built elsewhere never shows a password.
    TimeMachineDestination leaky;
    leaky.id = QStringLiteral("y");
    leaky.networkURL = QUrl(QStringLiteral("afp://me:pw@server/TM"));
    EXPECT_FALSE(TimeMachineBackupScanner::backupEntry(leaky, noFileSystem).destinationURL->toString().contains(QStringLiteral("pw")));
}
