/*
 * Checks how a backup analysis reports its sources, once with the default environment and once
 * with a shell script in place of the Time Machine tool. Each run returns the findings together
 * with a list of source statuses, which statusOf searches by name. The first test then passes the
 * findings on to the hint service, so that an absent source cannot turn into a misleading hint.
 * The default run looks at the real machine, so some of its checks accept more than one outcome.
 */
#include "pipeline/BackupAnalysisRun.h"
#include "pipeline/AppServicesStandard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// An empty result means that the analysis did not list the source at all, which is a different
// failure from a listed source with an unexpected status. The first entry with the name wins.
std::optional<SourceStatus> statusOf(const BackupScanResults& r, const char* source)
{
    for (const auto& s : r.sources)
        if (s.source == QLatin1String(source))
            return s.status;
    return std::nullopt;
}

} // namespace

// What a backup analysis says on this system: Time Machine, local snapshots and the Mac-only
// tools are reported as absent, never as "no backups", and Time Machine counts as not checked.
TEST(BackupAnalysisRun, OnThisSystemTheMacSourcesSayTheyAreAbsent)
{
    ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/usr/bin/tmutil"))) << "this test describes a system without Time Machine";
    const BackupScanResults r = BackupAnalysisRun::run({});
    EXPECT_FALSE(r.timeMachineChecked);
    EXPECT_FALSE(r.timeMachine.error);
    EXPECT_TRUE(r.timeMachine.destinations.empty());
    EXPECT_TRUE(r.snapshotGroups.empty());

    const auto tm = statusOf(r, "timeMachine");
    ASSERT_TRUE(tm);
    EXPECT_EQ(tm->kind, SourceStatus::Kind::notOnThisSystem);
    const auto snapshots = statusOf(r, "localSnapshots");
    ASSERT_TRUE(snapshots);
    // A missing snapshot tool has its own kind: Time Machine above is notOnThisSystem, the
    // snapshots are toolMissing.
    EXPECT_EQ(snapshots->kind, SourceStatus::Kind::toolMissing);
    for (const char* source : {"carbonCopyCloner", "superDuper", "arq"}) {
        const auto status = statusOf(r, source);
        ASSERT_TRUE(status) << source;
        EXPECT_TRUE(status->kind == SourceStatus::Kind::notOnThisSystem || status->kind == SourceStatus::Kind::toolMissing)
            << source;
    }
    // Being listed is enough here; the status itself depends on the machine that runs the test.
    EXPECT_TRUE(statusOf(r, "rsnapshot"));
    const auto rdiff = statusOf(r, "rdiffBackup");
    ASSERT_TRUE(rdiff);
    EXPECT_NE(rdiff->kind, SourceStatus::Kind::notOnThisSystem) << "the home folder is always searched";

    // The hints of this analysis never mention Time Machine or Full Disk Access.
    const AppServices services = standardAppServices();
    std::vector<BackupEntry> entries = r.otherTools;
    const auto hints = services.backupHints(entries, r.timeMachine.destinations, r.snapshotGroups, std::nullopt, 0, 0,
                                            r.timeMachineChecked, r.ranABackupCheck(), r.timeMachine.error,
                                            r.timeMachine.backupStatus, r.timeMachine.autoBackupEnabled);
    // The names are matched as parts of the key, so a hint is caught whatever prefix or suffix its
    // key carries.
    for (const auto& h : hints)
        for (const char* name : {"fdaError", "tmDisabled", "noTM", "tmTimeout"})
            EXPECT_FALSE(h.titleKey.contains(QLatin1String(name))) << h.titleKey.toStdString();
    // The home folder was searched: finding no backup there is said, never left as all clear.
    if (entries.empty() && r.ranABackupCheck()) {
        // An assertion and not an expectation, because the next line reads hints[0].
        ASSERT_EQ(hints.size(), 1u);
        EXPECT_EQ(hints[0].titleKey, QStringLiteral("backup.hint.none.title"));
    }
}

TEST(BackupAnalysisRun, TheStandardServicesAreWired)
{
    const AppServices services = standardAppServices();
    EXPECT_TRUE(services.backupScan);
    EXPECT_TRUE(services.iosBackupScan);
    EXPECT_TRUE(services.timeMachineBackupEntry);
    EXPECT_TRUE(services.backupHints);
}

// Where the Time Machine tool exists, its reading counts as checked and its errors are kept.
TEST(BackupAnalysisRun, WhereTimeMachineExistsItIsCheckedAndItsErrorKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tool = dir.filePath(QStringLiteral("tmutil"));
    QFile f(tool);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script ignores its arguments and prints one snapshot name, so the same file can serve as
    // status program and as snapshot program. The snapshot side should make one group with one
    // snapshot of it.
    f.write("#!/bin/sh\necho com.apple.TimeMachine.2026-03-04-050607.local\n");
    // Linux refuses to execute a file that is still open for writing, so it is closed before the
    // run.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    BackupAnalysisRun::Environment env;
    env.timeMachine.statusProgram = tool;
    env.timeMachine.preferencesPath = dir.filePath(QStringLiteral("missing.plist"));
    env.snapshots.program = tool;
    env.coordinator = [] { return BackupScanCoordinator({}); };
    const BackupScanResults r = BackupAnalysisRun::run(env);
    EXPECT_TRUE(r.timeMachineChecked);
    // The failure shows up twice, as the error here and as the source's status below, while
    // timeMachineChecked stays true: a failed reading still counts as an attempt.
    EXPECT_EQ(r.timeMachine.error, BackupScanError::accessDenied);
    const auto tm = statusOf(r, "timeMachine");
    ASSERT_TRUE(tm);
    EXPECT_EQ(tm->kind, SourceStatus::Kind::accessDenied);
    ASSERT_EQ(r.snapshotGroups.size(), 1u);
    EXPECT_EQ(r.snapshotGroups[0].snapshots.size(), 1u);
    // The refused Time Machine reading does not spill over: the snapshots keep a status of their
    // own.
    EXPECT_TRUE(statusOf(r, "localSnapshots")->isAvailable());
}
