/*
 * Prepares AppState fixtures for the history, recommendation and clean-up protocol screens and
 * registers a screenshot for each case. Most fixtures start from ScreenGalleries::scannedHome and
 * then overwrite the parts their picture is about. For the full history, series has to run before
 * cards, which takes the forecast's snapshot count and dates from the state. The figures in cards
 * are written by hand to fit each other and the series, so changing one usually means changing its
 * counterparts.
 */
#include "ui/gallery/HistoryGalleries.h"

#include "core/StablePathFingerprint.h"
#include "state/AppState.h"
#include "ui/gallery/ScreenGalleries.h"
#include "ui/history/StorageForecastView.h"
#include "ui/history/StorageHistoryView.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/registry/Fixtures.h"
#include "ui/registry/ScreenshotCommon.h"
#include "ui/registry/ScreenshotPane.h"

#include <QScrollArea>
#include <QTimer>
#include <limits>

namespace drovenkel::HistoryGalleries {

namespace {

using ScreenshotCommon::GB;
using ScreenshotCommon::MB;
// In seconds, and a double so that fractions of a day such as 3.5 work.
constexpr double kDay = 86400;
using ScreenshotCommon::kHome;

// Falls back to the id when the knowledge lookup gives no display name, so a card is never left
// without a label.
QString nameOf(const char* id)
{
    const QString name = ScreenGalleries::knowledgeObject(QString::fromLatin1(id)).displayName;
    return name.isEmpty() ? QString::fromLatin1(id) : name;
}

// Only the delta is computed; the rule is taken as given, so the caller has to choose one that
// fits the bytes. "disappeared" with 640 MB at the start and 0 at the end gives a delta of -640
// MB.
GrowthRecord record(const char* id, const char* rule, qint64 start, qint64 end, double period)
{
    GrowthRecord r;
    r.id = QUuid::createUuid();
    r.objectID = QString::fromLatin1(id);
    r.objectDisplayName = nameOf(id);
    r.ruleID = QString::fromLatin1(rule);
    r.bytesStart = start;
    r.bytesEnd = end;
    r.deltaBytes = end - start;
    r.period = period;
    r.coverageConfidence = CoverageConfidence::high;
    return r;
}

Insight insight(const char* rule, InsightSeverity severity, const char* id, qint64 bytes, std::optional<qint64> delta,
                KnowledgeConfidence confidence)
{
    Insight i;
    i.id = QUuid::createUuid();
    i.ruleID = QString::fromLatin1(rule);
    i.severity = severity;
    i.objectID = QString::fromLatin1(id);
    i.objectDisplayName = nameOf(id);
    i.bytes = bytes;
    i.deltaBytes = delta;
    i.confidence = confidence;
    return i;
}

// Scans every few days over two months, the disk filling slowly, and legacy measurements of
// the same home before them.
void series(AppState& state, int count)
{
    const Date now = Date::now();
    // Every snapshot shares this one scope, the fingerprint of the home folder, so that they count
    // as scans of the same place.
    const QString scope = stablePathFingerprint(QUrl::fromLocalFile(kHome));
    std::vector<StorageSnapshot2> snapshots;
    for (int i = 0; i < count; ++i) {
        // Runs from the oldest scan to the newest. With a count of 17, the first lies 16 * 3.5 +
        // 0.2 = 56.2 days back and the last 0.2 days, about five hours.
        const double daysAgo = (count - 1 - i) * 3.5 + 0.2;
        StorageSnapshot2 s;
        s.id = QUuid::createUuid();
        s.timestamp = now.addingSeconds(-daysAgo * kDay);
        s.scopeID = scope;
        // The remainder term makes the rise uneven without ever turning it into a fall: the steps
        // are 1300, 1300 and 100 MB, then repeat. The free space below drops by 1000 and 400 MB in
        // turn.
        s.totalBytes = 118 * GB + static_cast<qint64>(i) * 900 * MB + (i % 3) * 400 * MB;
        s.coverage = ScanCoverage(scope, s.timestamp, s.totalBytes, 0, 0, ScannerScope::direct, std::nullopt);
        s.diskAvailable = 196 * GB - static_cast<qint64>(i) * 700 * MB - (i % 2) * 300 * MB;
        snapshots.push_back(s);
    }
    std::vector<StorageSnapshot> legacy;
    if (count > 1) {
        for (int i = 0; i < 4; ++i) {
            StorageSnapshot s;
            s.id = QUuid::createUuid();
            // Counted back from the first scan above: 16, 12, 8 and 4 days before it, so the two
            // series do not overlap and both run oldest first.
            s.timestamp = snapshots.front().timestamp.addingSeconds(-(4 - i) * 4 * kDay);
            s.measurements = {{QStringLiteral("docker"), 9 * GB + i * 300 * MB}, {QStringLiteral("npm"), 100 * GB + i * 500 * MB}};
            s.scanRoot = QUrl::fromLocalFile(kHome);
            legacy.push_back(s);
        }
    }
    state.setStorageSnapshots(legacy);
    state.setHistoricalSnapshots2(snapshots);
    // Needs a count of at least 1, since back() on an empty vector is undefined. The loop ends
    // with the newest scan, so this is the latest.
    state.setLatestSnapshot2(snapshots.back());
}

void cards(AppState& state)
{
    // The same 3.5 days as between two scans in series; the hotspots' daily rate divides by that
    // number too.
    const double period = 3.5 * kDay;
    ScanChangeSummary summary;
    summary.generatedAt = Date::now();
    summary.period = period;
    summary.minCoverage = CoverageConfidence::high;
    // The start and end bytes have to fit the rule beside them: "appeared" starts at 0,
    // "disappeared" ends at 0, "stable" has both equal. The insights and hotspots below repeat
    // these sizes and growths.
    summary.records = {record("docker.images", "grew", 10 * GB + 800 * MB, 14 * GB + 200 * MB, period),
                       record("npm.cache", "grew", 2 * GB + 700 * MB, 3 * GB + 200 * MB, period),
                       record("rust.cargo", "appeared", 0, 2 * GB + 100 * MB, period),
                       record("downloads", "shrunk", 9 * GB + 100 * MB, 7 * GB + 400 * MB, period),
                       record("system.user-caches", "disappeared", 640 * MB, 0, period),
                       record("xcode.deriveddata", "stable", 3 * GB, 3 * GB, period),
                       record("homebrew.cache", "stable", 900 * MB, 900 * MB, period)};
    state.setCurrentChangeSummary(summary);

    state.setCurrentInsights({
        insight("dominant", InsightSeverity::info, "docker.images", 14 * GB + 200 * MB, std::nullopt, KnowledgeConfidence::verified),
        insight("needsAttention", InsightSeverity::attention, "docker.images", 14 * GB + 200 * MB, 3 * GB + 400 * MB,
                KnowledgeConfidence::strong),
        insight("grew", InsightSeverity::notice, "npm.cache", 3 * GB + 200 * MB, 500 * MB, KnowledgeConfidence::verified),
        insight("newlyObserved", InsightSeverity::info, "rust.cargo", 2 * GB + 100 * MB, std::nullopt, KnowledgeConfidence::heuristic),
        insight("stableExpected", InsightSeverity::info, "xcode.deriveddata", 3 * GB, 0, KnowledgeConfidence::strong),
        insight("coverageChanged", InsightSeverity::notice, "downloads", 0, std::nullopt, KnowledgeConfidence::unknown),
    });

    // The daily rate is derived, the relative growth is not: for npm.cache, 500 MB over 3.5 days
    // is about 143 MB a day, and 500 MB on top of 2.7 GB is the 0.185 passed in.
    const auto hotspot = [&](const char* id, qint64 added, double relative, KnowledgeRecoverability recoverability) {
        StorageHotspot h;
        h.id = QUuid::createUuid();
        h.objectID = QString::fromLatin1(id);
        h.objectDisplayName = nameOf(id);
        h.bytesAdded = added;
        h.relativeGrowth = relative;
        h.dailyRateBytes = static_cast<qint64>(added / 3.5);
        h.period = period;
        h.recoverability = recoverability;
        h.coverageConfidence = CoverageConfidence::high;
        return h;
    };
    // rust.cargo grew from 0 bytes, so its relative growth has no finite value; code that formats
    // or sorts the ratio has to cope with infinity.
    state.setCurrentHotspots({hotspot("docker.images", 3 * GB + 400 * MB, 0.315, KnowledgeRecoverability::restorable),
                              hotspot("npm.cache", 500 * MB, 0.185, KnowledgeRecoverability::redownloadable),
                              hotspot("rust.cargo", 2 * GB + 100 * MB, std::numeric_limits<double>::infinity(),
                                      KnowledgeRecoverability::regenerates)});

    // Sizes and fit are fixed numbers that do not follow the series. The daily change of 258 MB
    // matches its slope, 900 MB every 3.5 days; a new slope there needs new figures here.
    StorageForecast f;
    f.horizon = 30 * kDay;
    f.predictedBytes = 139 * GB + 400 * MB;
    f.lowerBound = 134 * GB + 100 * MB;
    f.upperBound = 144 * GB + 800 * MB;
    f.dailyChangeBytes = 258 * MB;
    f.rSquared = 0.91;
    f.confidence = ForecastConfidence::high;
    f.basedOnSnapshots = static_cast<int>(state.historicalSnapshots2().size());
    // Reads the first and last snapshot, so the series must already be in the state and must not
    // be empty.
    f.fromDate = state.historicalSnapshots2().front().timestamp;
    f.toDate = state.historicalSnapshots2().back().timestamp;
    state.setCurrentForecast(StorageForecastResult(f));

    PersonalInsight growth;
    growth.id = QUuid::createUuid();
    growth.kind = PersonalInsight::Kind::consistentGrowth;
    growth.objectDisplayName = nameOf("docker.images");
    growth.bytes = 14 * GB + 200 * MB;
    // Agrees with the rate and period below: 96 MB a day over 53 days is about 5.1 GB.
    growth.deltaBytes = 5 * GB + 100 * MB;
    growth.dailyRateBytes = 96 * MB;
    growth.evidenceSnapshots = 16;
    growth.evidencePeriod = 53 * kDay;
    // Starts as a copy, so a field not set again keeps the value from growth. The id has to be
    // renewed, or two insights would share one.
    PersonalInsight reduction = growth;
    reduction.id = QUuid::createUuid();
    reduction.kind = PersonalInsight::Kind::largestReduction;
    reduction.objectDisplayName = nameOf("downloads");
    reduction.deltaBytes = -(1 * GB + 700 * MB);
    // Cleared, not set to 0: the copied 96 MB a day belongs to the growth of another object.
    reduction.dailyRateBytes.reset();
    reduction.evidenceSnapshots = 2;
    reduction.evidencePeriod = period;
    PersonalInsight accelerating = growth;
    accelerating.id = QUuid::createUuid();
    accelerating.kind = PersonalInsight::Kind::growthAccelerating;
    accelerating.objectDisplayName.clear();
    accelerating.deltaBytes.reset();
    accelerating.dailyRateBytes = 310 * MB;
    state.setPersonalInsights({growth, reduction, accelerating});
}

// The history screen as the detail pane shows it, scrolled down to its forecast card.
QWidget* forecastInPane(AppState& state, QWidget* parent)
{
    auto* view = new StorageHistoryView(state);
    QScrollArea* scroll = ScreenshotPane::around(view, parent);
    // Once shown and laid out.
    QTimer::singleShot(0, scroll, [scroll, view] {
        // The second zero timer lets events queued during the first pass, such as layout requests,
        // run before the scrolling. With scroll as context, neither call runs once the scroll area
        // is destroyed. The forecast card is checked because it can be null.
        QTimer::singleShot(0, scroll, [scroll, view] {
            if (view->forecast())
                scroll->ensureWidgetVisible(view->forecast(), 0, 24);
        });
    });
    // Nothing has scrolled yet at this point; the event loop has to run before the picture is
    // taken.
    return scroll;
}

} // namespace

void historyWithSeries(AppState& state)
{
    ScreenGalleries::scannedHome(state);
    series(state, 17);
    // After series, as the forecast reads the stored snapshots.
    cards(state);
}

void historyFirstScan(AppState& state)
{
    ScreenGalleries::scannedHome(state);
    series(state, 1);
    state.setCurrentChangeSummary(std::nullopt);
    state.setChangeSummaryUnavailableReason(ScanChangeSummary::Unavailability::noComparableSnapshot);
    state.setCurrentInsights({insight("dominant", InsightSeverity::info, "docker.images", 14 * GB + 200 * MB, std::nullopt,
                                      KnowledgeConfidence::verified)});
    // The 1 is the single snapshot that series stored above; keep the two in step.
    state.setCurrentForecast(StorageForecastResult(ForecastUnavailableReason::tooFewSnapshots(1, 3)));
}

void historyEmpty(AppState& state)
{
    ScreenGalleries::scannedHome(state);
    state.setCurrentChangeSummary(std::nullopt);
}

void noRecommendations(AppState& state)
{
    ScreenGalleries::scannedHome(state);
    // Has to follow scannedHome, which the plain "recommendations" picture uses by itself.
    state.setRecommendations({});
}

void cleanupProtocol(AppState& state)
{
    ScreenGalleries::scannedHome(state);
    const Date now = Date::now();
    const auto run = [&](double daysAgo, const char* name, qint64 bytes, qint64 items, bool moved) {
        CleanupRecord r;
        r.id = QUuid::createUuid();
        r.timestamp = now.addingSeconds(-daysAgo * kDay);
        r.displayName = QString::fromUtf8(name);
        r.bytesFreed = bytes;
        r.itemCount = items;
        r.movedToTrash = moved;
        return r;
    };
    // Newest first. The last run freed nothing, moved nothing and has no items, which shows how
    // the protocol presents an empty clean-up.
    state.setCleanupHistory({run(0.1, "npm-Cache", 3 * GB + 200 * MB, 1, true),
                             run(2.4, "Alte Downloads", 1 * GB + 700 * MB, 14, true),
                             run(9, "node_modules von drovenkel-site", 912 * MB, 3, true),
                             run(21, "Leerer Papierkorb-Versuch", 0, 0, false)});
}

// Each entry gives a name, the fixture that fills the state, and either a section to navigate to
// or a function that builds the widget. Only "history-forecast" takes the second way, because it
// has to scroll.
void registerScreenshots()
{
    using ScreenRegistry::registerScreenshot;
    const auto history = NavigationTarget::fromSection(AppSection::storageHistory);
    const auto recommendations = NavigationTarget::fromSection(AppSection::recommendations);
    const auto protocol = NavigationTarget::fromSection(AppSection::cleanupHistory);
    registerScreenshot({QStringLiteral("history"), historyWithSeries, history, {}});
    registerScreenshot({QStringLiteral("history-forecast"), historyWithSeries, std::nullopt, forecastInPane});
    registerScreenshot({QStringLiteral("history-first-scan"), historyFirstScan, history, {}});
    registerScreenshot({QStringLiteral("history-empty"), historyEmpty, history, {}});
    registerScreenshot({QStringLiteral("recommendations"), ScreenGalleries::scannedHome, recommendations, {}});
    registerScreenshot({QStringLiteral("recommendations-empty"), noRecommendations, recommendations, {}});
    registerScreenshot({QStringLiteral("cleanup-protocol"), cleanupProtocol, protocol, {}});
    registerScreenshot({QStringLiteral("cleanup-protocol-empty"), Fixtures::scanned, protocol, {}});
}

} // namespace drovenkel::HistoryGalleries
