/*
 * Pins down the decisions behind the backups screen by calling static functions on hand-built
 * values, with no window and no real scan. Two helpers build the input: one makes backup entries
 * for the state, section, chart and fact tests, the other makes dated storage snapshots for the
 * history tests. Snapshots are passed newest first, while the history comes back oldest first. The
 * last test covers a separate rule, which user profiles get the rsync panel.
 */
#include "UiTestSupport.h"
#include "ui/backups/BackupEducationView.h"
#include "ui/backups/BackupsScreenModel.h"

#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

using A = BackupAvailability;

// The connected flag and the availability are set independently, so a test can make them
// contradict each other. Dates, version count and URLs are left alone for the tests that need
// them.
BackupEntry entry(BackupType type, BackupMedium medium, qint64 size, bool connected, std::optional<A> availability)
{
    BackupEntry e;
    e.id = QUuid::createUuid();
    e.type = type;
    e.medium = medium;
    e.size = size;
    e.isConnected = connected;
    e.availability = availability;
    e.name = QStringLiteral("b");
    return e;
}

// The time is in seconds since the reference date. The scope goes into both the snapshot and its
// coverage, so the two cannot disagree about which folder was scanned.
StorageSnapshot2 snapshot(double t, std::vector<std::pair<QString, qint64>> aggregates, QString scope = QStringLiteral("home"))
{
    StorageSnapshot2 s;
    s.id = QUuid::createUuid();
    s.timestamp = Date(t);
    s.scopeID = scope;
    s.coverage = ScanCoverage{};
    s.coverage->scopeID = scope;
    for (auto& [id, bytes] : aggregates) {
        ObjectAggregate a;
        a.objectID = id;
        a.bytes = bytes;
        s.objectAggregates.push_back(a);
    }
    return s;
}

// Aggregate ids of the form stored in snapshots. Changes are reported under a type name instead,
// so the second one comes back as "timeMachine".
const QString kRsync = QStringLiteral("drovenkel.backup.rsync");
const QString kTM = QStringLiteral("drovenkel.backup.time-machine");

} // namespace

TEST(BackupsScreenModel, ScreenStateTable)
{
    using S = BackupsScreenModel::ScreenState;
    // The table below keeps pointers to these two vectors, so they have to outlive it.
    const std::vector<BackupEntry> none;
    const std::vector<BackupEntry> some{entry(BackupType::rsync, BackupMedium::external, 1, true, A::available)};
    // Entries win over the other inputs: a list is shown even when direct is false or a scan is
    // running. With no entries, a completed run means nothing was found, unless it ended in an
    // error; then the content state is used, so that a timeout is not presented as an empty
    // result.
    struct Case {
        bool direct;
        const std::vector<BackupEntry>* entries;
        bool running, completed;
        std::optional<BackupScanError> error;
        S expected;
    } cases[] = {
        {true, &none, false, false, std::nullopt, S::notAnalyzed},
        {true, &none, true, false, std::nullopt, S::scanning},
        {true, &none, false, true, std::nullopt, S::nothingFound},
        {true, &some, true, true, std::nullopt, S::content}, // a repeat keeps the list
        {true, &none, true, true, BackupScanError::timeout, S::content},
        {false, &none, false, false, std::nullopt, S::directOnly},
        {false, &some, false, false, std::nullopt, S::content},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackupsScreenModel::screenState(c.direct, *c.entries, c.running, c.completed, c.error), c.expected);
}

// Sections, the connection badge and the summary agree: an entry is counted once, in the
// section its availability gives, and its badge never says "connected" in the offline list.
TEST(BackupsScreenModel, SectionsBadgesAndSummary)
{
    // The connected flag decides only where the availability is unset. Otherwise the availability
    // can overrule it in both directions: an unconnected but available entry is in the connected
    // section, and a connected but offline one is in the offline section.
    struct Case {
        bool connected;
        std::optional<A> availability;
        BackupsScreenModel::Section section;
        QString badge;
    } cases[] = {
        {true, std::nullopt, BackupsScreenModel::Section::connected, QStringLiteral("backups.connected.label")},
        {false, std::nullopt, BackupsScreenModel::Section::unchecked, QStringLiteral("backups.notconnected.label")},
        {false, A::available, BackupsScreenModel::Section::connected, QStringLiteral("backups.connected.label")},
        {true, A::offline, BackupsScreenModel::Section::offline, QStringLiteral("backups.offline.label")},
        {false, A::inaccessible, BackupsScreenModel::Section::offline, QStringLiteral("backups.offline.label")},
        {false, A::incomplete, BackupsScreenModel::Section::unchecked, QStringLiteral("backups.notconnected.label")},
        {true, A::notPresent, BackupsScreenModel::Section::none, QStringLiteral("backups.notpresent.label")},
        {true, A::preparing, BackupsScreenModel::Section::connected, QStringLiteral("backups.connected.label")},
    };
    for (const auto& c : cases) {
        const auto e = entry(BackupType::rsync, BackupMedium::external, 1, c.connected, c.availability);
        EXPECT_EQ(BackupsScreenModel::section(e), c.section);
        EXPECT_EQ(BackupsScreenModel::connectionBadge(e).key, c.badge);
    }

    // The size is already the largest qint64, so adding the other entry's 10 bytes in plain
    // arithmetic would overflow.
    auto a = entry(BackupType::rsync, BackupMedium::network, std::numeric_limits<qint64>::max(), true, A::available);
    a.lastModified = Date(100);
    auto b = entry(BackupType::generic, BackupMedium::local, 10, true, A::notPresent);
    b.lastModified = Date(200);
    const auto s = BackupsScreenModel::summary({a, b});
    EXPECT_EQ(s.count, 2);
    // The second entry has its connected flag set but is not present, so only the first counts.
    EXPECT_EQ(s.connected, 1);
    // The network entry counts as external here, the local one does not.
    EXPECT_EQ(s.external, 1);
    EXPECT_EQ(s.totalBytes, std::numeric_limits<qint64>::max()); // saturates
    ASSERT_TRUE(s.latest);
    EXPECT_EQ(s.latest->secondsSinceReferenceDate(), 200); // a backup in no section still counts
    // No entries give no date at all, not a default one.
    EXPECT_FALSE(BackupsScreenModel::summary({}).latest);
}

TEST(BackupsScreenModel, ErrorTextsAndRunningBanner)
{
    EXPECT_EQ(BackupsScreenModel::errorKeyBase(BackupScanError::timeout), QStringLiteral("backup.hint.tmTimeout"));
    EXPECT_EQ(BackupsScreenModel::errorKeyBase(BackupScanError::parseFailure), QStringLiteral("backup.hint.tmParseFailure"));
    EXPECT_EQ(BackupsScreenModel::errorKeyBase(BackupScanError::accessDenied), QStringLiteral("backup.hint.fdaError"));

    const auto dest = [](std::optional<TMBackupStatus> status) {
        TimeMachineDestination d;
        d.backupStatus = status;
        return d;
    };
    const auto running = TMBackupStatus::running(QStringLiteral("Copying"), 1.7);
    // The first destination with a known status decides. An idle one hides the running one after
    // it, while one without a status is passed over, so the next line gets "Copying".
    EXPECT_FALSE(BackupsScreenModel::runningPhase({dest(TMBackupStatus::idle()), dest(running)}));
    EXPECT_EQ(BackupsScreenModel::runningPhase({dest(std::nullopt), dest(running)}), QStringLiteral("Copying"));
    // A run without a phase name gives an empty string, which still means running; no value at all
    // means that nothing runs.
    EXPECT_EQ(BackupsScreenModel::runningPhase({dest(TMBackupStatus::running({}, std::nullopt))}), QString());
    EXPECT_FALSE(BackupsScreenModel::runningPhase({}));
}

TEST(BackupsScreenModel, ChartsCountConnectedBackupsOnly)
{
    const std::vector<BackupEntry> entries{
        entry(BackupType::timeMachine, BackupMedium::external, 50, true, A::available),
        entry(BackupType::timeMachine, BackupMedium::network, 30, true, A::available),
        entry(BackupType::rsync, BackupMedium::local, 999, false, A::offline),
    };
    const auto types = BackupsScreenModel::typeChart(entries);
    ASSERT_EQ(types.size(), 1u); // one type on two media: no type chart
    // 50 + 30 from the two Time Machine entries; the 999 bytes of the offline entry are left out.
    EXPECT_EQ(types[0].bytes, 80);
    const auto media = BackupsScreenModel::mediumChart(entries);
    // External has 50 and network 30. Local has only the offline entry and gets no part.
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0].labelKey, QStringLiteral("backup.medium.external"));

    // Equal sums keep one order, whatever order the entries come in.
    const auto x = entry(BackupType::arq, BackupMedium::local, 5, true, A::available);
    const auto y = entry(BackupType::rsync, BackupMedium::local, 5, true, A::available);
    const auto first = BackupsScreenModel::typeChart({x, y});
    const auto second = BackupsScreenModel::typeChart({y, x});
    ASSERT_EQ(first.size(), 2u);
    // The two results are compared with each other, so the test asks for a stable order without
    // fixing which type comes first.
    EXPECT_EQ(first[0].labelKey, second[0].labelKey);
}

TEST(BackupsScreenModel, HistoryTrendBoundaries)
{
    // Measured against 100'000'000'000 bytes, a change of exactly 10 percent either way is still
    // stable, and one byte more tips it. Single-precision arithmetic would lose that byte at this
    // size.
    struct Case {
        qint64 newest;
        std::optional<BackupsScreenModel::Trend> trend;
    } cases[] = {
        {110'000'000'000, BackupsScreenModel::Trend::stable},   {110'000'000'001, BackupsScreenModel::Trend::growing},
        {90'000'000'000, BackupsScreenModel::Trend::stable},    {89'999'999'999, BackupsScreenModel::Trend::shrinking},
    };
    for (const auto& c : cases) {
        const auto h = BackupsScreenModel::history({snapshot(20, {{kRsync, c.newest}}), snapshot(10, {{kRsync, 100'000'000'000}})});
        ASSERT_EQ(h.size(), 2u);
        EXPECT_EQ(h.front().bytes, 100'000'000'000); // oldest first
        EXPECT_EQ(BackupsScreenModel::trend(h), c.trend) << c.newest;
    }
    // A single point has nothing to be compared with, so there is no trend.
    EXPECT_FALSE(BackupsScreenModel::trend(BackupsScreenModel::history({snapshot(1, {{kRsync, 5}})})));
}

// Another folder's scan is not the same scope: it neither joins the history nor makes a
// backup "disappear".
TEST(BackupsScreenModel, HistoryAndChangesUseComparableSnapshotsOnly)
{
    // The snapshot at 30 has to be compared with the one at 10. Against the one at 20, from
    // another scope, rsync would seem to have appeared and the loss of Time Machine would go
    // unnoticed.
    const std::vector<StorageSnapshot2> newestFirst{
        snapshot(30, {{kRsync, 10}, {QStringLiteral("drovenkel.backup.someday"), 5}}),
        snapshot(20, {{QStringLiteral("other.object"), 99}}, QStringLiteral("elsewhere")),
        snapshot(10, {{kRsync, 10}, {kTM, 40}}),
    };
    const auto h = BackupsScreenModel::history(newestFirst);
    // The points are 50 bytes at time 10 and 15 bytes at time 30.
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h.back().bytes, 15); // an unknown backup id counts in the sum
    const auto c = BackupsScreenModel::changes(newestFirst);
    EXPECT_TRUE(c.appeared.empty()); // and names no type
    EXPECT_EQ(c.disappeared, std::vector<QString>{QStringLiteral("timeMachine")});

    // Newest without backup bytes: Time Machine is gone although the newest is no history point.
    const auto gone = BackupsScreenModel::changes({snapshot(30, {}), snapshot(10, {{kTM, 40}})});
    EXPECT_EQ(gone.disappeared, std::vector<QString>{QStringLiteral("timeMachine")});
}

TEST(BackupsScreenModel, DetailFacts)
{
    // The facts hold translated text, and one is compared literally below, so the language is
    // fixed.
    LanguageScope en("en");
    const auto minimal = entry(BackupType::rsync, BackupMedium::external, 0, false, std::nullopt);
    const auto few = BackupsScreenModel::detailFacts(minimal);
    ASSERT_EQ(few.size(), 2u);
    EXPECT_EQ(few[0].value, QStringLiteral("rsync backup"));

    // Six more fields are filled in and the list grows from two facts to eight. A date of zero is
    // still a date and gets its row.
    auto full = minimal;
    full.size = 2'000'000;
    full.versionCount = 1000;
    full.filesystem = QStringLiteral("ext4");
    full.sourceURL = QUrl::fromLocalFile(QStringLiteral("/home/anna/Fotos Übersicht"));
    full.destinationURL = QUrl::fromLocalFile(QStringLiteral("/media/b"));
    full.lastModified = Date(0);
    const auto facts = BackupsScreenModel::detailFacts(full);
    ASSERT_EQ(facts.size(), 8u);
    EXPECT_EQ(facts[4].labelKey, QStringLiteral("backups.detail.versions"));
    // The count is written without a thousands separator.
    EXPECT_EQ(facts[4].value, QStringLiteral("1000"));
    // The path is shown decoded; the space and the umlaut must not appear percent-encoded as in a
    // URL.
    EXPECT_EQ(facts[5].value, QStringLiteral("/home/anna/Fotos Übersicht"));
}

TEST(BackupEducation, RsyncPanelFollowsTheProfile)
{
    using P = UserProfileID;
    // Developer or administrator is enough, whether as the primary profile or among the interests.
    // Other profiles do not bring the panel up, even in combination.
    struct Case {
        P primary;
        QSet<P> interests;
        bool shown;
    } cases[] = {
        {P::developer, {}, true},          {P::administrator, {}, true},
        {P::standard, {P::developer}, true}, {P::gaming, {P::administrator}, true},
        {P::standard, {}, false},          {P::designMedia, {P::officeEveryday, P::gaming}, false},
        {P::custom, {}, false},
    };
    for (const auto& c : cases) {
        UserProfilePreferences p;
        p.primaryProfile = c.primary;
        p.interests = c.interests;
        EXPECT_EQ(BackupEducationView::showsRsyncSection(p), c.shown);
    }
}
