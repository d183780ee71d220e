#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/FolderChooser.h"
#include "ui/scan/ScanMetricsModel.h"
#include "ui/shared/ScanProgressModel.h"
#include "ui/scan/ScanStartView.h"
#include "ui/scan/ScheduledScanBanner.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;
using namespace drovenkel::testing;
using K = ScanPhase::Kind;

TEST(ScanProgressModel, RunningStepFollowsThePhaseAndWhileCancellingTheLastReportedOne)
{
    struct Case {
        K phase, reported;
        int index;
    };
    const Case cases[] = {{K::idle, K::idle, 0},          {K::scanning, K::scanning, 0}, {K::mapping, K::scanning, 1},
                          {K::analyzing, K::mapping, 2},  {K::complete, K::complete, 2}, {K::cancelling, K::scanning, 0},
                          {K::cancelling, K::mapping, 1}, {K::cancelling, K::analyzing, 2}, {K::cancelling, K::idle, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ScanProgressModel::currentPhaseIndex(c.phase, c.reported), c.index)
            << ScanPhase(c.phase).description().toStdString() << " / " << ScanPhase(c.reported).description().toStdString();
    using S = ScanProgressModel::StepState;
    EXPECT_EQ(ScanProgressModel::stepState(0, 1), S::done);
    EXPECT_EQ(ScanProgressModel::stepState(1, 1), S::running);
    EXPECT_EQ(ScanProgressModel::stepState(2, 1), S::pending);
}

TEST(ScanProgressModel, FiguresShowSkippedFoldersOnlyWhenThereAreAny)
{
    LanguageScope en("en");
    ScanProgress p;
    p.filesScanned = 184233;
    p.bytesScanned = 1'500'000;
    auto figures = ScanProgressModel::figures(p);
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0].text, QStringLiteral("184233 files")); // plain digits, no grouping
    p.skipped = 1;
    p.filesScanned = 1;
    figures = ScanProgressModel::figures(p);
    ASSERT_EQ(figures.size(), 3u);
    EXPECT_EQ(figures[0].text, QStringLiteral("1 file"));
    EXPECT_EQ(figures[2].text, QStringLiteral("1 skipped"));

    EXPECT_EQ(ScanProgressModel::pathText(ScanProgress{}), QStringLiteral("Preparing …"));
    const auto cancel = ScanProgressModel::cancelButton(ScanPhase(K::cancelling));
    EXPECT_FALSE(cancel.enabled);
    EXPECT_EQ(cancel.icon, QStringLiteral("hourglass"));
    EXPECT_TRUE(ScanProgressModel::cancelButton(ScanPhase(K::scanning)).enabled);
}

TEST(ScanMetricsModel, DurationsUseFixedPatternsWithAPoint)
{
    LanguageScope de("de"); // a comma language: the patterns keep their point
    const std::pair<qint64, const char*> cases[] = {{0, "0 ms"},          {850, "850 ms"},         {999, "999 ms"},
                                                    {1000, "1.00 s"},      {1500, "1.50 s"},        {59'999, "60.00 s"},
                                                    {60'000, "1.0 min"},   {150'000, "2.5 min"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(ScanMetricsModel::formatDuration(ms), QString::fromUtf8(text)) << ms;
}

TEST(ScanMetricsModel, BarsAreShareOfTheRunCappedAndRowsStripedFromTheSecond)
{
    EXPECT_EQ(ScanMetricsModel::phaseShare(500, 0), 0.0);
    EXPECT_EQ(ScanMetricsModel::phaseShare(500, 1000), 0.5);
    EXPECT_EQ(ScanMetricsModel::phaseShare(5000, 1000), 1.0);
    EXPECT_EQ(ScanMetricsModel::phaseShare(std::numeric_limits<qint64>::max(), 1), 1.0);

    ScanRunMetrics m;
    m.totalDurationMs = 2000;
    m.phases = {{QStringLiteral("Traversal"), 1000, 1234, {}, {}, {}}, {QStringLiteral("Snapshot"), 10, std::nullopt, {}, {}, {}},
                {QStringLiteral("Quellen"), 10, 0, {}, {}, {}}};
    const auto rows = ScanMetricsModel::phaseRows(m, QLocale(QStringLiteral("de")));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].items, QStringLiteral("1.234"));
    EXPECT_EQ(rows[1].items, QStringLiteral("–")); // absent, not zero
    EXPECT_EQ(rows[2].items, QStringLiteral("0"));
    EXPECT_FALSE(rows[0].striped);
    EXPECT_TRUE(rows[1].striped);
    EXPECT_FALSE(rows[2].striped);
}

TEST(ScanMetricsModel, StartLineNamesTheTwoLargestUnitsInTheChosenLanguage)
{
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    const QLocale de(QStringLiteral("de")), en(QStringLiteral("en"));
    EXPECT_EQ(ScanMetricsModel::startedText(start, start.addingSeconds(3 * 3600 + 17 * 60 + 5), en), QStringLiteral("3 hours, 17 minutes ago"));
    EXPECT_EQ(ScanMetricsModel::startedText(start, start.addingSeconds(86400 + 60), de), QStringLiteral("1 Tag her"));
    EXPECT_EQ(ScanMetricsModel::startedText(start, start.addingSeconds(-50), en), QStringLiteral("0 seconds ago")); // a start in the future
}

TEST(ScanStartView, TheNoticeShowsExactlyWhileThereIsAnErrorAndACancelledPanelChangesNothing)
{
    StateFixture f;
    std::vector<QUrl> scanned;
    f.services.runScan = [&](AppState&, const QUrl& folder, QUuid, TaskHandle, std::function<void()> done) {
        scanned.push_back(folder);
        done();
    };
    AppState& s = f.make();
    ScanStartView view(s);
    EXPECT_TRUE(view.errorText().isEmpty());
    s.setLastError(DrovenkelError::accessDenied(QUrl::fromLocalFile(QStringLiteral("/srv/archiv"))));
    EXPECT_FALSE(view.errorText().isEmpty());
    s.setLastError(std::nullopt);
    EXPECT_TRUE(view.errorText().isEmpty());

    int asked = 0;
    FolderChooser::setPanel([&](const AppState&, QWidget*) -> std::optional<QUrl> {
        ++asked;
        return std::nullopt;
    });
    FolderChooser::chooseFolderAndScan(s, &view);
    FolderChooser::setPanel({});
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(scanned.empty());
    EXPECT_FALSE(s.isScanning());
    EXPECT_FALSE(s.lastScanBookmarkURL());
}

TEST(ScheduledScanBanner, StartAndDismissClearTheOfferAndAnUnresolvableFolderStartsNoScan)
{
    StateFixture f;
    int scans = 0;
    f.services.runScan = [&](AppState&, const QUrl&, QUuid, TaskHandle, std::function<void()> done) {
        ++scans;
        done();
    };
    AppState& s = f.make();
    s.setPendingBackgroundScan(true);
    ScheduledScanBanner banner(s);
    banner.dismissButton()->click();
    EXPECT_FALSE(s.pendingBackgroundScan());
    EXPECT_EQ(scans, 0);

    // No folder scanned before: the offer goes away and nothing starts.
    s.setPendingBackgroundScan(true);
    banner.startButton()->click();
    EXPECT_FALSE(s.pendingBackgroundScan());
    EXPECT_EQ(scans, 0);
    EXPECT_FALSE(s.isScanning());

    // A folder that is gone: its stored key is removed, nothing starts.
    AppState::saveScanBookmark(QUrl::fromLocalFile(QStringLiteral("/nonexistent/drovenkel-test")), f.defaults.operator*());
    s.setPendingBackgroundScan(true);
    banner.startButton()->click();
    EXPECT_EQ(scans, 0);
    EXPECT_FALSE(s.lastScanBookmarkURL());
}
