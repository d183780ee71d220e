/*
 * Runs the Arq, CCC and SuperDuper scanners against folder trees built for each test, so no real
 * backup tool is needed. Each test points a scanner's Environment at paths below a TreeFixture
 * and, where the medium matters, supplies a volumeValues callback; it then scans and checks the
 * report's entries and source statuses. Unreadable folders and log output are simulated by a
 * directory access and a log that the Arq test puts in place for one scan. Trees and environments
 * are changed between scans, so the order of steps inside a test matters.
 */
#include "analysis/backups/ArqScanner.h"
#include "analysis/backups/CCCScanner.h"
#include "analysis/backups/SuperDuperScanner.h"
#include "platform/DiagnosticLog.h"
#include "scan/TreeFixture.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace drovenkel;
using drovenkel::testing::TreeFixture;
using drovenkel::testing::writeFile;

namespace {


// The body goes in as raw XML without escaping, so callers pass whole key and value pairs, and a
// path holding "&" or "<" would break the document.
QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// An empty `local` or `internal` means the system gave no answer, which the medium rules treat
// differently from false. Name and type have defaults so that a test spells out only what it
// varies.
VolumeResourceValues volume(std::optional<bool> local, std::optional<bool> internal, std::optional<QString> name = {},
                            QString type = QStringLiteral("apfs"))
{
    VolumeResourceValues v;
    v.isLocal = local;
    v.isInternal = internal;
    v.volumeName = std::move(name);
    v.volumeTypeName = std::move(type);
    return v;
}

// Fails every listing of one folder, as a folder the user may not read would.
class DenyingAccess : public DirectoryAccess {
public:
    explicit DenyingAccess(QString denied) : m_denied(std::move(denied)) {}
    int readFallback(const char* path, const EntryVisitor& visit) override
    {
        // The error number is the return value. The comparison is exact, so folders below the
        // denied one still list normally.
        if (QFile::decodeName(path) == m_denied)
            return EACCES;
        return DirectoryAccess::readFallback(path, visit);
    }

private:
    QString m_denied;
};

// Keeps only lines whose component is ArqScanner, so that messages from other code during the scan
// cannot upset the expected count of one.
class RecordingLog : public DiagnosticLog {
public:
    void log(DiagnosticLevel level, const QString& component, const QString& message, const LogContext& context) override
    {
        // Guards against concurrent log() calls. The test reads `lines` without the lock, after
        // the scan has returned and the previous log is back.
        std::lock_guard lock(mutex);
        if (component == QLatin1String("ArqScanner"))
            lines.push_back({level, component, message, context});
    }
    // Filled by brace initialisation in log(), so the field order has to match the order there.
    struct Line {
        DiagnosticLevel level;
        QString component, message;
        LogContext context;
    };
    std::mutex mutex;
    std::vector<Line> lines;
};

} // namespace

TEST(ArqScanner, NeedsTheApplicationAndGivesOneIncompleteEntryPerFolder)
{
    TreeFixture t;
    t.mkdir(QStringLiteral("support/Backup A"));
    t.mkdir(QStringLiteral("support/Backup B"));
    // The hidden folder and the plain file are there to be passed over: of the four items, two
    // become entries.
    t.mkdir(QStringLiteral("support/.hidden"));
    t.file(QStringLiteral("support/notes.txt"));
    ArqScanner::Environment env;
    env.supportDirectory = t.path(QStringLiteral("support"));
    // Neither path exists yet. Further down only the second is created, which shows that the first
    // need not be there.
    env.appPaths = std::vector<QString>{t.path(QStringLiteral("Arq.app")), t.path(QStringLiteral("home/Arq.app"))};

    const auto without = ArqScanner(env).scan({});
    EXPECT_TRUE(without.entries.empty());
    // ASSERT, because the next line indexes the vector and must not run on an empty one.
    ASSERT_EQ(without.sources.size(), 1u);
    EXPECT_EQ(without.sources[0].status.kind, SourceStatus::Kind::toolMissing);

    t.mkdir(QStringLiteral("home/Arq.app"));
    const auto with = ArqScanner(env).scan({});
    ASSERT_EQ(with.entries.size(), 2u);
    // The folder name follows the prefix and an en dash. Index 0 also pins Backup A ahead of
    // Backup B.
    EXPECT_EQ(with.entries[0].name, QStringLiteral("Arq \u2013 Backup A"));
    for (const auto& e : with.entries) {
        EXPECT_EQ(e.type, BackupType::arq);
        EXPECT_EQ(e.availability, BackupAvailability::incomplete);
        EXPECT_EQ(e.medium, BackupMedium::local);
        EXPECT_FALSE(e.isConnected);
        EXPECT_FALSE(e.destinationURL);
        // The missing destination is recorded with a reason instead of being left out, while for
        // the size there is no evidence record at all.
        EXPECT_EQ(e.evidence->value(QStringLiteral("destination")),
                  (BackupEvidence{BackupEvidenceQuality::unavailable, BackupEvidenceSource::providerConfiguration,
                                  BackupUnavailableReason::unsupportedVersion}));
        EXPECT_FALSE(e.evidence->contains(QStringLiteral("size")));
    }
    EXPECT_TRUE(with.sources[0].status.isAvailable());

    // An unreadable support folder is logged with the fixed wording.
    RecordingLog log;
    // install() hands back the log that was active. It is restored before the assertions, because
    // a failing ASSERT leaves the test at once and would otherwise keep a pointer to the destroyed
    // local `log`.
    DiagnosticLog* previous = DiagnosticLog::install(&log);
    DenyingAccess denying(t.path(QStringLiteral("support")));
    env.access = &denying;
    const auto denied = ArqScanner(env).scan({});
    DiagnosticLog::install(previous);
    EXPECT_TRUE(denied.entries.empty());
    // home/Arq.app still exists from the step above, so the scan gets past the application check
    // and the failed listing decides the status.
    EXPECT_EQ(denied.sources[0].status.kind, SourceStatus::Kind::accessDenied);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, DiagnosticLevel::warning);
    EXPECT_EQ(log.lines[0].component, QStringLiteral("ArqScanner"));
    EXPECT_EQ(log.lines[0].message, QStringLiteral("ArqScanner: Konnte Arq-Verzeichnis nicht lesen"));
    // The logged path is a fixed relative text, not the real location of the fixture's folder.
    EXPECT_EQ(log.lines[0].context, (LogContext{{QStringLiteral("pfad"), QStringLiteral("Library/Application Support/Arq")}}));
}

TEST(ArqScanner, OnThisSystemItSaysItIsNotHere)
{
    TreeFixture home;
    ArqScanner::Environment env;
    // Only the home folder is set, and it is empty. The status differs from the toolMissing above,
    // where a support folder existed but the application did not.
    env.homeDirectory = home.root();
    const auto report = ArqScanner(env).scan({});
    EXPECT_TRUE(report.entries.empty());
    EXPECT_EQ(report.sources.at(0).status.kind, SourceStatus::Kind::notOnThisSystem);
}

TEST(CCCScanner, SafetyNetFoldersAndTheVolumeRule)
{
    TreeFixture t;
    for (const char* v : {"Internal", "External", "Server", "Unnamed", "Unreadable", "Plain"})
        t.mkdir(QStringLiteral("Volumes/%1").arg(QLatin1String(v)));
    // "Plain" gets no SafetyNet folder, and "Unreadable" gets one but no volume values below. Both
    // drop out, so six candidates give four entries.
    for (const char* v : {"Internal", "External", "Server", "Unnamed", "Unreadable"})
        t.mkdir(QStringLiteral("Volumes/%1/CCC SafetyNet").arg(QLatin1String(v)));
    CCCScanner::Environment env;
    env.volumesFolder = t.path(QStringLiteral("Volumes"));
    for (const char* v : {"Internal", "External", "Server", "Unnamed", "Unreadable", "Plain"})
        env.candidateVolumes.push_back(t.path(QStringLiteral("Volumes/%1").arg(QLatin1String(v))));
    // Answers by the last part of the path. An empty result stands for a volume whose values
    // cannot be read.
    env.volumeValues = [&t](const QString& path) -> std::optional<VolumeResourceValues> {
        const QString name = QFileInfo(path).fileName();
        if (name == QLatin1String("Internal"))
            return volume(true, true, QStringLiteral("Macintosh HD"));
        if (name == QLatin1String("External"))
            return volume(std::nullopt, false, QStringLiteral("Disk"), QStringLiteral("ExFAT"));
        if (name == QLatin1String("Server"))
            return volume(false, std::nullopt, QStringLiteral("Share"), QStringLiteral("smbfs"));
        if (name == QLatin1String("Unnamed"))
            return volume(true, std::nullopt);
        return std::nullopt;
    };
    const auto report = CCCScanner(env).scan({});
    ASSERT_EQ(report.entries.size(), 4u);
    struct Expected {
        const char* name;
        BackupMedium medium;
        const char* filesystem;
    };
    // In the order of candidateVolumes. Local and internal gives local; not internal gives
    // external; not local gives network even though internal is unknown; local with internal
    // unknown gives external. "Unnamed" has no volume name, so its folder name is used.
    const Expected expected[] = {{"Macintosh HD", BackupMedium::local, "apfs"},
                                 {"Disk", BackupMedium::external, "ExFAT"},
                                 {"Share", BackupMedium::network, "smbfs"},
                                 {"Unnamed", BackupMedium::external, "apfs"}};
    for (size_t i = 0; i < 4; ++i) {
        const auto& e = report.entries[i];
        EXPECT_EQ(e.name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(e.medium, expected[i].medium) << expected[i].name;
        EXPECT_EQ(e.filesystem, QString::fromUtf8(expected[i].filesystem));
        EXPECT_EQ(e.availability, BackupAvailability::available);
        EXPECT_TRUE(e.isConnected);
        EXPECT_EQ(e.evidence->value(QStringLiteral("size")).unavailableReason, BackupUnavailableReason::unsupportedVersion);
    }
    EXPECT_TRUE(CCCScanner(CCCScanner::Environment{}).scan({}).entries.empty());

    CCCScanner::Environment absent;
    // A volumes folder that does not exist is reported as a status of its own, not as an available
    // source without entries.
    absent.volumesFolder = t.path(QStringLiteral("NoVolumes"));
    EXPECT_EQ(CCCScanner(absent).scan({}).sources.at(0).status.kind, SourceStatus::Kind::notOnThisSystem);
}

TEST(SuperDuperScanner, ScheduledCopies)
{
    TreeFixture t;
    const QString dir = t.path(QStringLiteral("Scheduled Copies"));
    t.mkdir(QStringLiteral("dest"));
    // This file spells its keys with spaces and b.plist writes them in camel case; both spellings
    // have to be read.
    writeFile(dir + QStringLiteral("/a.sdsp"),
          plist("<key>Destination Path</key><string>" + t.path(QStringLiteral("dest")).toUtf8()
                + "</string><key>Source Path</key><string>/</string><key>Task Name</key><string>Nightly</string>"
                  "<key>Last Successful Copy</key><date>2026-11-01T10:00:00Z</date>"));
    writeFile(dir + QStringLiteral("/b.plist"),
          plist("<key>destinationPath</key><string>/no/such/disk</string><key>taskName</key><string>Weekly</string>"));
    writeFile(dir + QStringLiteral("/c.plist"),
          plist("<key>Destination Path</key><integer>3</integer><key>destinationPath</key><string>/srv/x/</string>"));
    // Of the six files three count. This one is left out because the suffix match is
    // case-sensitive, e.plist because it names no destination, and f.sdsp because it does not
    // parse.
    writeFile(dir + QStringLiteral("/d.PLIST"), plist("<key>destinationPath</key><string>/ignored</string>"));
    writeFile(dir + QStringLiteral("/e.plist"), plist("<key>taskName</key><string>No destination</string>"));
    writeFile(dir + QStringLiteral("/f.sdsp"), "not a property list");

    SuperDuperScanner::Environment env;
    env.scheduledDirectory = dir;
    // This application is never created, so the first two scans stop at toolMissing although the
    // schedules are already in place.
    env.appPath = t.path(QStringLiteral("SuperDuper!.app"));
    env.volumeValues = [](const QString&) { return volume(true, true); };
    EXPECT_EQ(SuperDuperScanner(env).scan({}).sources.at(0).status.kind, SourceStatus::Kind::toolMissing);
    EXPECT_TRUE(SuperDuperScanner(env).scan({}).entries.empty());

    // Lifts the application check alone; the folder and its files stay the same, so the entries
    // below come from this switch.
    env.requiresInstalledApp = false;
    const auto report = SuperDuperScanner(env).scan({});
    ASSERT_EQ(report.entries.size(), 3u);
    const auto& nightly = report.entries[0];
    EXPECT_EQ(nightly.name, QStringLiteral("Nightly"));
    EXPECT_EQ(nightly.sourceURL, QUrl::fromLocalFile(QStringLiteral("/")));
    EXPECT_EQ(nightly.destinationURL, QUrl::fromLocalFile(t.path(QStringLiteral("dest"))));
    EXPECT_EQ(nightly.lastModified, Date::fromIso8601(QStringLiteral("2026-11-01T10:00:00Z")));
    EXPECT_EQ(nightly.availability, BackupAvailability::available);
    EXPECT_EQ(nightly.medium, BackupMedium::local);
    const auto& weekly = report.entries[1];
    EXPECT_EQ(weekly.name, QStringLiteral("Weekly"));
    EXPECT_EQ(weekly.availability, BackupAvailability::offline);
    EXPECT_FALSE(weekly.isConnected);
    // The callback reports a local, internal volume for every path, yet a destination that does
    // not exist is external: its medium does not come from the volume values.
    EXPECT_EQ(weekly.medium, BackupMedium::external);
    EXPECT_FALSE(weekly.sourceURL);
    // A value of the wrong type lets the second key count; the name falls back to the folder,
    // also when the path ends in "/".
    EXPECT_EQ(report.entries[2].name, QStringLiteral("x"));
    EXPECT_EQ(report.entries[2].evidence->value(QStringLiteral("size")).unavailableReason,
              BackupUnavailableReason::notRequested);

    // The rule for copies: an unknown is-local value gives external, a share network.
    EXPECT_EQ(BackupVolumes::copyDestinationMedium(volume(std::nullopt, true)), BackupMedium::external);
    // The answer "not local" wins over "internal". The copy rule is stricter than
    // BackupVolumes::medium, which gives local when is-local is unknown and internal is true, so
    // the two cannot be swapped.
    EXPECT_EQ(BackupVolumes::copyDestinationMedium(volume(false, true)), BackupMedium::network);
    EXPECT_EQ(BackupVolumes::copyDestinationMedium(volume(true, std::nullopt)), BackupMedium::external);
}
