/*
 * Tests the coordinator that runs a list of backup scanners under a time limit and merges their
 * entries into one report. Fake scanners take the place of the real tools: one answers after a
 * delay, one blocks until the test releases it and one throws. The results must follow the order
 * of the scanner list, not the order of finishing. A scanner that hangs or throws loses its own
 * entries, but its source still appears with a status. The merge rules are also tested alone,
 * through the static mergeBackupEntries.
 */
#include "analysis/backups/BackupScanCoordinator.h"
#include "analysis/backups/RsyncScanner.h"
#include "platform/UuidText.h"

#include <QDir>

#include <QElapsedTimer>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace drovenkel;
using namespace std::chrono_literals;

namespace {

BackupEntry entry(BackupType type, const char* name, std::optional<const char*> destination = std::nullopt)
{
    BackupEntry e;
    e.id = newUuid();
    e.type = type;
    e.name = QString::fromUtf8(name);
    if (destination)
        e.destinationURL = QUrl::fromLocalFile(QString::fromUtf8(*destination));
    return e;
}

// Answers after `delay`, or when released.
class FakeScanner : public BackupScanner {
public:
    FakeScanner(QString source, std::vector<BackupEntry> entries, std::chrono::milliseconds delay = 0ms)
        : m_source(std::move(source)), m_entries(std::move(entries)), m_delay(delay)
    {
    }
    BackupType backupType() const override { return BackupType::generic; }
    QString sourceName() const override { return m_source; }
    BackupScanReport scan(std::stop_token) const override
    {
        // The sleep takes no notice of a stop request, so the delay has to stay below the
        // coordinator's time limit for the entries to arrive.
        std::this_thread::sleep_for(m_delay);
        return {m_entries, {{m_source, SourceStatus::available()}}};
    }

private:
    QString m_source;
    std::vector<BackupEntry> m_entries;
    std::chrono::milliseconds m_delay;
};

// Never answers until the test lets it go (a stalled network volume).
struct Stall {
    std::mutex mutex;
    std::condition_variable cv;
    // Guarded by the mutex and never set back. A scanner that starts waiting after release() sees
    // it at once, so the signal cannot be missed.
    bool released = false;
    // Atomic because the test polls it without taking the mutex while the scanner's thread writes
    // it.
    std::atomic<bool> sawStop{false};
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        cv.notify_all();
    }
};

// Blocks on the Stall and does not react to the stop token while it waits, so only release() ends
// the scan. After waking it records whether a stop had been requested by then. Its "late" entry
// must not show up in the report, which has been returned long before.
class HangingScanner : public BackupScanner {
public:
    explicit HangingScanner(std::shared_ptr<Stall> stall) : m_stall(std::move(stall)) {}
    BackupType backupType() const override { return BackupType::carbonCopyCloner; }
    QString sourceName() const override { return QStringLiteral("carbonCopyCloner"); }
    BackupScanReport scan(std::stop_token stop) const override
    {
        std::unique_lock lock(m_stall->mutex);
        m_stall->cv.wait(lock, [&] { return m_stall->released; });
        m_stall->sawStop = stop.stop_requested();
        return {{entry(BackupType::carbonCopyCloner, "late")}, {}};
    }

private:
    // Shared with the test, so the mutex and the flags stay alive for a scan that is still
    // finishing when the test body has ended.
    std::shared_ptr<Stall> m_stall;
};

class ThrowingScanner : public BackupScanner {
public:
    BackupType backupType() const override { return BackupType::arq; }
    QString sourceName() const override { return QStringLiteral("arq"); }
    // The coordinator has to catch this and report the source as failed; scanAll() itself must not
    // throw.
    BackupScanReport scan(std::stop_token) const override { throw std::runtime_error("boom"); }
};

std::vector<QString> names(const std::vector<BackupEntry>& entries)
{
    std::vector<QString> out;
    for (const auto& e : entries)
        out.push_back(e.name);
    return out;
}

} // namespace

TEST(BackupScanCoordinator, MergeRules)
{
    using T = BackupType;
    EXPECT_TRUE(BackupScanCoordinator::mergeBackupEntries({}).empty());

    // A generic entry gives way to a named tool for the same folder, written with and without ".".
    for (bool genericFirst : {true, false}) {
        // Both orders are tried because a named tool must win wherever it stands. Between two
        // named entries, as in the next check, the position decides.
        const auto generic = entry(T::generic, "generic", "/media/a/./copy");
        const auto superDuper = entry(T::superDuper, "superDuper", "/media/a/copy");
        const auto merged = BackupScanCoordinator::mergeBackupEntries(genericFirst ? std::vector{generic, superDuper}
                                                                                   : std::vector{superDuper, generic});
        EXPECT_EQ(names(merged), std::vector<QString>{QStringLiteral("superDuper")}) << genericFirst;
    }
    // Two named entries of one destination: the first collected stays.
    EXPECT_EQ(names(BackupScanCoordinator::mergeBackupEntries(
                  {entry(T::carbonCopyCloner, "first", "/Volumes/B"), entry(T::carbonCopyCloner, "second", "/Volumes/B/")})),
              std::vector<QString>{QStringLiteral("first")});
    // No destination: both stay. Local snapshots never.
    EXPECT_EQ(BackupScanCoordinator::mergeBackupEntries(
                  {entry(T::arq, "Arq"), entry(T::arq, "Arq"), entry(T::apfsSnapshot, "snap", "/x")})
                  .size(),
              2u);
    // File-browser order.
    EXPECT_EQ(names(BackupScanCoordinator::mergeBackupEntries(
                  {entry(T::rsync, "Backup 10"), entry(T::rsync, "backup 2"), entry(T::rsync, "Backup 1")})),
              (std::vector<QString>{QStringLiteral("Backup 1"), QStringLiteral("backup 2"), QStringLiteral("Backup 10")}));
}

TEST(BackupScanCoordinator, MergesInListOrderWhateverFinishesFirst)
{
    // The first scanner is the slow one; its entry must still win the merge.
    for (int round = 0; round < 3; ++round) {
        // The delay of 60 ms lets b finish first. Both entries point to /Volumes/B, so just one
        // can stay, and a merge in order of finishing would keep "fast". Thread timing varies,
        // hence several rounds.
        BackupScanCoordinator coordinator(
            {std::make_shared<FakeScanner>(QStringLiteral("a"),
                                           std::vector{entry(BackupType::carbonCopyCloner, "slow", "/Volumes/B")}, 60ms),
             std::make_shared<FakeScanner>(QStringLiteral("b"),
                                           std::vector{entry(BackupType::superDuper, "fast", "/Volumes/B")})});
        const BackupScanReport report = coordinator.scanAll();
        EXPECT_EQ(names(report.entries), std::vector<QString>{QStringLiteral("slow")});
        // There is one source for each scanner, even for b, whose only entry was merged away.
        ASSERT_EQ(report.sources.size(), 2u);
        EXPECT_EQ(report.sources[0].source, QStringLiteral("a"));
        EXPECT_EQ(report.sources[1].source, QStringLiteral("b"));
    }
}

TEST(BackupScanCoordinator, AHangingScannerCostsOnlyItsOwnEntries)
{
    auto stall = std::make_shared<Stall>();
    BackupScanCoordinator coordinator(
        {std::make_shared<HangingScanner>(stall), std::make_shared<ThrowingScanner>(),
         std::make_shared<FakeScanner>(QStringLiteral("rsnapshot"), std::vector{entry(BackupType::rsync, "rsnapshot", "/b")})},
        200ms);
    // The bound is loose on purpose of being stable: the limit is 200 ms, but 5000 ms are allowed
    // for a busy machine. A coordinator that waited for the hanging scanner would never get past
    // scanAll(), since the release comes only after it.
    QElapsedTimer timer;
    timer.start();
    const BackupScanReport report = coordinator.scanAll();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(names(report.entries), std::vector<QString>{QStringLiteral("rsnapshot")});
    ASSERT_EQ(report.sources.size(), 3u);
    // The first two scanners delivered no report, so their names here have to come from
    // sourceName().
    EXPECT_EQ(report.sources[0].source, QStringLiteral("carbonCopyCloner"));
    EXPECT_EQ(report.sources[0].status.kind, SourceStatus::Kind::timedOut);
    EXPECT_EQ(report.sources[1].source, QStringLiteral("arq"));
    EXPECT_EQ(report.sources[1].status.kind, SourceStatus::Kind::failed);
    EXPECT_TRUE(report.sources[2].status.isAvailable());

    // The scanner left behind was asked to stop and may finish later without harm.
    stall->release();
    // Waits in steps of 5 ms, about 1 second in all, and ends as soon as the flag is set. The
    // scanner reads the token once, right after waking, so the stop must have been requested
    // before release() for this to succeed.
    for (int i = 0; i < 200 && !stall->sawStop; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(stall->sawStop);
}

TEST(BackupScanCoordinator, TheDefaultListCoversTheFourTools)
{
    const BackupScanCoordinator coordinator = BackupScanCoordinator::makeDefault();
    std::vector<BackupType> types;
    for (const auto& s : coordinator.scanners())
        types.push_back(s->backupType());
    // The order is part of the check: among named entries for one destination the earlier
    // scanner's entry stays, and the code below finds the rsync scanner at index 2.
    EXPECT_EQ(types, (std::vector<BackupType>{BackupType::carbonCopyCloner, BackupType::superDuper, BackupType::rsync,
                                              BackupType::arq}));
    // The rdiff-backup search has somewhere to look: at least the home folder.
    const auto* rsync = dynamic_cast<const RsyncScanner*>(coordinator.scanners()[2].get());
    // The cast gives null if another class stands at that index, so the test has to stop here
    // before using the pointer.
    ASSERT_TRUE(rsync);
    EXPECT_EQ(rsync->rsnapshotConfigPath(), QStringLiteral("/etc/rsnapshot.conf"));
    // Calling front() on an empty list is undefined, so this has to be an ASSERT, which leaves the
    // test, and not an EXPECT.
    ASSERT_FALSE(rsync->rdiffSearchDirectories().empty());
    EXPECT_EQ(rsync->rdiffSearchDirectories().front(), QDir::homePath());
}
