/*
 * Checks the bookkeeping of AppState itself: starting values, preferences, favourites, the life of
 * a scan run and values derived from others. Stored settings are written before make(), because
 * the state picks them up while it is built. Later assignments go through the setters, and the
 * fixture counts the change signals they cause or reads the settings store back. Scans use a fake
 * service or none, so no disk is walked.
 */
#include "AppStateTestSupport.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Field = AppState::Field;

TEST(AppState, StartsAtInitialValues)
{
    StateFixture f;
    AppState& s = f.make();
    EXPECT_FALSE(s.isScanning());
    EXPECT_FALSE(s.isShowingCachedResults());
    EXPECT_FALSE(s.displayedScanDate());
    EXPECT_EQ(s.usedDiskSpace(), 0);
    EXPECT_EQ(s.selectedSection(), AppSection::overview);
    EXPECT_EQ(s.navigation().historyLimit(), 100);
    EXPECT_TRUE(s.agentQuitAlertEnabled());
    EXPECT_TRUE(s.isPersistentSearchIndexEnabled());
    EXPECT_FALSE(s.scanSchedule().isEnabled);
    EXPECT_EQ(s.appearanceRefreshKey(), QStringLiteral("system:standard:brand:standard"));
}

// Stored texts are matched exactly: the old form "Dunkel" and the current "dark" both give dark,
// while "dunkel" is neither and falls back to system.
TEST(AppState, PreferencesLoadWithTheirDefaultsAndLegacyForms)
{
    struct Case { const char* stored; AppState::AppearancePreference expected; };
    const Case cases[] = {{"Dunkel", AppState::AppearancePreference::dark}, {"Hell", AppState::AppearancePreference::light},
                          {"System", AppState::AppearancePreference::system}, {"dunkel", AppState::AppearancePreference::system},
                          {"dark", AppState::AppearancePreference::dark}};
    for (const auto& c : cases) {
        // A new fixture for each case, since the preferences have to be in the store before the
        // state is built.
        StateFixture f;
        f.defaults->setString(QStringLiteral("drovenkel.appearance"), QString::fromUtf8(c.stored));
        f.defaults->setString(QStringLiteral("drovenkel.agentQuitAlert"), QStringLiteral("no"));
        f.defaults->setBool(QStringLiteral("drovenkel.persistentSearchIndex"), false);
        AppState& s = f.make();
        EXPECT_EQ(s.appearancePreference(), c.expected) << c.stored;
        EXPECT_TRUE(s.agentQuitAlertEnabled()); // a text is not a Boolean
        EXPECT_FALSE(s.isPersistentSearchIndexEnabled());
    }

    StateFixture f;
    AppState& s = f.make();
    // Writes happen on every assignment, announcements only on a change.
    EXPECT_EQ(f.changes(Field::hasCompletedOnboarding, [&] { s.setHasCompletedOnboarding(true); }), 1);
    EXPECT_EQ(f.changes(Field::hasCompletedOnboarding, [&] { s.setHasCompletedOnboarding(true); }), 0);
    EXPECT_EQ(f.defaults->boolValue(QStringLiteral("drovenkel.onboardingComplete")), true);
    s.setLastScanMetrics(std::nullopt);
    // Clearing the metrics keeps the key and stores the JSON text null, which differs from a key
    // that was never written.
    EXPECT_EQ(f.defaults->dataValue(QStringLiteral("drovenkel.lastScanMetrics")), QByteArray("null"));
    s.setLanguageCode(QStringLiteral("en"));
    EXPECT_EQ(f.defaults->stringListValue(QStringLiteral("AppleLanguages")), QStringList{QStringLiteral("en")});
    // An empty code removes the key altogether instead of storing a list with an empty entry.
    s.setLanguageCode(QString());
    EXPECT_FALSE(f.defaults->contains(QStringLiteral("AppleLanguages")));
}

// A favourite stored by its section title becomes a navigation target while loading if the title
// is known. An unknown title such as "Nirgendwo" is kept as a section and marked unavailable, so
// the user's entry is not lost.
TEST(AppState, SectionFavouritesLoadAsNavigationFavourites)
{
    StateFixture f;
    const std::vector<FavoriteItem> stored{
        {newUuid(), FavoriteTarget::section(QStringLiteral("Speicherhistorie")), QStringLiteral("H"), QStringLiteral("x"), true},
        {newUuid(), FavoriteTarget::section(QStringLiteral("Nirgendwo")), QStringLiteral("N"), QStringLiteral("y"), false}};
    f.defaults->setData(QStringLiteral("drovenkel.favorites"), QByteArray::fromStdString(encode(stored).dump()));
    AppState& s = f.make();
    ASSERT_EQ(s.favorites().size(), 2u);
    EXPECT_EQ(s.favorites()[0].target, FavoriteTarget::navigation(NavigationTarget::fromSection(AppSection::storageHistory)));
    EXPECT_EQ(s.favorites()[1].target.kind, FavoriteTarget::Kind::section);
    EXPECT_TRUE(s.isFavoriteUnavailable(s.favorites()[1]));
    EXPECT_EQ(s.pinnedFavorites().size(), 1u);
}

TEST(AppState, ScanRunBookkeeping)
{
    StateFixture f;
    QUuid seenRun;
    // The fake only notes the run id and does not call the completion, so the run stays active
    // until the test finishes it by hand.
    f.services.runScan = [&](AppState&, const QUrl&, QUuid runID, TaskHandle, std::function<void()>) { seenRun = runID; };
    AppState& s = f.make();
    s.startScan(QUrl::fromLocalFile(QStringLiteral("/tmp")));
    ASSERT_TRUE(s.activeScanRunID());
    EXPECT_EQ(*s.activeScanRunID(), seenRun);
    EXPECT_TRUE(s.isScanning());
    // Kept as a copy because a second call of the fake would overwrite seenRun; the comparison
    // below shows that no such call came.
    const QUuid first = seenRun;
    s.startScan(QUrl::fromLocalFile(QStringLiteral("/tmp"))); // ignored while a run is active
    EXPECT_EQ(seenRun, first);

    // Cancelling only asks the task to stop. The run still counts as scanning until finishScanRun
    // is called with its own id, and a repeated cancel announces nothing.
    s.cancelScan();
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::cancelling);
    EXPECT_TRUE(s.scanTask()->isCancelled());
    EXPECT_EQ(f.changes(Field::scanPhase, [&] { s.cancelScan(); }), 0);

    s.finishScanRun(newUuid(), ScanPhase::Kind::complete); // a stale run changes nothing
    EXPECT_TRUE(s.isScanning());
    s.finishScanRun(first, ScanPhase::Kind::idle);
    EXPECT_FALSE(s.isScanning());
    EXPECT_FALSE(s.scanTask());
    // With no run active, the empty id is the current one and the finished id no longer is.
    EXPECT_TRUE(s.isCurrentScanRun(std::nullopt));
    EXPECT_FALSE(s.isCurrentScanRun(first));
}

// With no runScan service set, the start must end as failed at once; otherwise the state would go
// on scanning with nothing to finish the run.
TEST(AppState, ScanWithoutPipelineFailsOpenly)
{
    StateFixture f;
    AppState& s = f.make();
    s.startScan(QUrl::fromLocalFile(QStringLiteral("/tmp")));
    EXPECT_FALSE(s.isScanning());
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::failed);
}

TEST(AppState, DerivedValues)
{
    StateFixture f;
    AppState& s = f.make();
    s.setTotalDiskCapacity(100);
    // More free space than capacity would give 100 - 150 = -50; the used space stops at 0 instead.
    s.setAvailableDiskSpace(150);
    EXPECT_EQ(s.usedDiskSpace(), 0);

    std::vector<SkippedDirectory> skipped;
    // One directory for every skip reason, so the counts below show which part of the reasons
    // reaches the visible list.
    for (SkipReason r : allCases<SkipReason>())
        skipped.push_back({newUuid(), QUrl::fromLocalFile(QStringLiteral("/x/") + rawValue(r)), QString(), 0,
                           std::nullopt, QString(), r, Date::now()});
    s.setSkippedDirectories(skipped);
    ASSERT_EQ(s.visibleSkippedDirectories().size(), 3u);
    EXPECT_EQ(s.permissionDeniedDirectories().size(), 1u);

    s.setCacheDate(Date(5));
    EXPECT_TRUE(s.isShowingCachedResults());
    EXPECT_EQ(s.displayedScanDate(), Date(5));
    EXPECT_EQ(f.changes(Field::cacheDate, [&] { s.setCacheDate(Date(5)); }), 0);
    // Assigning an empty list to a fresh state is still announced, unlike the equal cache date in
    // the line before.
    EXPECT_EQ(f.changes(Field::largeFiles, [&] { s.setLargeFiles({}); }), 1);
}
