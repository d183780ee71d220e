/*
 * Checks the models behind the history, recommendation and cleanup screens, and the timeline
 * widget, against records built by hand. Snapshots come in two series, legacy and per-scan, and
 * the model tests date them from a fixed moment so that limits can be hit to the second. Timeline
 * points are followed through cut-off, segments and range filter, while the screen models are
 * checked for the counts, cards, order and texts they derive. Tests that compare wording set the
 * language first. The widget tests use the real clock, because the view is given no moment to
 * count back from.
 */
#include "UiTestSupport.h"
#include "l10n/L10n.h"
#include "state/AppStateTestSupport.h"
#include "ui/history/CleanupHistoryModel.h"
#include "ui/history/RecommendationsModel.h"
#include "ui/history/StorageHistoryModel.h"
#include "ui/history/StorageTimelineModel.h"
#include "ui/history/StorageTimelineView.h"
#include "ui/design/TimelineChart.h"
#include "ui/design/UiText.h"

#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;
using namespace drovenkel::testing;
using namespace drovenkel::StorageTimelineModel;

namespace {

constexpr double kDay = 86400;
// Passed to the models as the present, so results don't depend on when the tests run.
const Date kNow(800'000'000);

// Takes its age in days before kNow, so a larger number is an older snapshot. A null `root` leaves
// scanRoot unset, and 0 bytes gives a snapshot that has a measurement but no data.
StorageSnapshot legacy(double daysBeforeNow, qint64 bytes, const char* root = "/home/a")
{
    StorageSnapshot s;
    s.id = QUuid::createUuid();
    s.timestamp = kNow.addingSeconds(-daysBeforeNow * kDay);
    s.measurements = {{QStringLiteral("src"), bytes}};
    if (root)
        s.scanRoot = QUrl::fromLocalFile(QString::fromLatin1(root));
    return s;
}

// Unlike legacy(), this takes an absolute date. Passing nullopt for `free` makes a scan that knows
// its used bytes but not the free space.
StorageSnapshot2 current(Date when, qint64 bytes, const char* scope = "aaaa0001", std::optional<qint64> free = 5'000)
{
    StorageSnapshot2 s;
    s.id = QUuid::createUuid();
    s.timestamp = when;
    s.scopeID = QString::fromLatin1(scope);
    s.totalBytes = bytes;
    s.diskAvailable = free;
    return s;
}

// Keeps the order and the repeats of the points, so a test sees both where a line breaks and where
// it resumes.
QStringList segmentIDs(const std::vector<TimelinePoint>& points)
{
    QStringList out;
    for (const auto& p : points)
        out << p.segmentID;
    return out;
}

} // namespace

// The legacy series ends more than five minutes before the earliest per-scan snapshot of the
// whole input, whatever range is shown.
TEST(StorageTimeline, LegacyCutOffBeforeTheFirstPerScanSnapshot)
{
    const Date first = kNow.addingSeconds(-200 * kDay);
    const struct {
        // At 240 and at exactly 300 seconds the legacy point is dropped, at 360 it stays: the
        // limit itself still counts as too close.
        double secondsBefore;
        bool shown;
    } cases[] = {{240, false}, {300, false}, {360, true}};
    for (const auto& c : cases) {
        StorageSnapshot old = legacy(0, 100);
        old.timestamp = first.addingSeconds(-c.secondsBefore);
        // The cut-off is applied here, on the full input, before a range is chosen. Filtering
        // first would remove the snapshot at 200 days and with it the limit it sets.
        const auto points = allPoints({old}, {current(first, 200), current(kNow, 300)});
        EXPECT_EQ(contains(points, old.id), c.shown) << c.secondsBefore;
        // The per-scan snapshot that sets the cut-off lies outside a 30-day range.
        EXPECT_EQ(filteredPoints(points, TimeRange::days30, kNow).size(), 1u);
    }
}

TEST(StorageTimeline, SegmentsSplitByScopeAndGapsOnly)
{
    // 14 days apart stays on one line, 14 days and a second apart breaks it.
    const Date t0 = kNow.addingSeconds(-60 * kDay);
    // The dates are 0, one gap, and two gaps plus a second after t0. The first distance equals
    // kSegmentGap and holds the line together; the second is one second longer and breaks it.
    auto points = allPoints({}, {current(t0, 1), current(t0.addingSeconds(kSegmentGap), 2),
                                 current(t0.addingSeconds(2 * kSegmentGap + 1), 3)});
    // An ID is made of the series, the scope and a counter, which rises from 0 to 1 at the break.
    EXPECT_EQ(segmentIDs(points), (QStringList{"s2-aaaa0001-0", "s2-aaaa0001-0", "s2-aaaa0001-1"}));

    // Interleaved scopes are two lines.
    points = allPoints({}, {current(t0, 1, "aaaa"), current(t0.addingSeconds(10), 2, "bbbb"),
                            current(t0.addingSeconds(20), 3, "aaaa")});
    // The third point returns to aaaa-0 because the distance is measured within a scope, so a scan
    // of another scope in between breaks nothing. Three points therefore give two segments.
    EXPECT_EQ(segmentIDs(points), (QStringList{"s2-aaaa-0", "s2-bbbb-0", "s2-aaaa-0"}));
    EXPECT_EQ(segments(points).size(), 2u);

    // A legacy snapshot without data gives no point and does not split: the gap is measured
    // from the previous legacy point of the same root.
    points = allPoints({legacy(40, 10), legacy(30, 0), legacy(27, 10), legacy(20, 10, nullptr)}, {});
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].segmentID, points[1].segmentID);
    EXPECT_TRUE(points[0].segmentID.startsWith(QStringLiteral("s1-")));
    EXPECT_EQ(points[2].segmentID, QStringLiteral("s1-unknown-0"));
    // Legacy snapshots carry no free space, so the free series is empty, and with no per-scan
    // snapshot there is no date for the start of the newer series.
    EXPECT_FALSE(points[0].diskAvailable);
    EXPECT_TRUE(freePoints(points).empty());
    EXPECT_FALSE(firstSchema2Date(points));
}

TEST(StorageTimeline, RangesNearestPointAndSaturatingSums)
{
    const Date edge = kNow.addingSeconds(-7 * kDay);
    // Three points: a legacy one 10 days back, one exactly on the 7-day edge, and one a day ahead
    // of kNow without a free value.
    const auto points = allPoints({legacy(10, 1)}, {current(edge, 2), current(kNow.addingSeconds(kDay), 3, "aaaa0001", std::nullopt)});
    const auto week = filteredPoints(points, TimeRange::days7, kNow);
    ASSERT_EQ(week.size(), 2u) << "the lower bound is inclusive and there is no upper bound";
    EXPECT_EQ(week[0].date, edge);
    EXPECT_EQ(filteredPoints(points, TimeRange::all, kNow).size(), 3u);
    // The point without a free value is left out here and not counted as zero.
    EXPECT_EQ(freePoints(week).size(), 1u);
    // The legacy point is older but doesn't count: the date is that of the earliest per-scan
    // point.
    EXPECT_EQ(firstSchema2Date(filteredPoints(points, TimeRange::all, kNow)), edge);

    // Midway between two points the older one is chosen.
    const auto a = week[0];
    const auto b = week[1];
    // The points lie 8 days apart, so midway is 4 days from both. That tie goes to the older one,
    // and a single second more tips the choice to the newer.
    const Date midway = a.date.addingSeconds(b.date.secondsSince(a.date) / 2);
    EXPECT_EQ(nearestPoint(week, midway)->id, a.id);
    EXPECT_EQ(nearestPoint(week, midway.addingSeconds(1))->id, b.id);
    EXPECT_FALSE(nearestPoint({}, midway));

    StorageSnapshot huge = legacy(3, std::numeric_limits<qint64>::max());
    // The maximum plus 5 would overflow a signed 64-bit sum, so the total has to stop at the
    // maximum.
    huge.measurements.push_back({QStringLiteral("more"), 5});
    EXPECT_EQ(legacyBytes(huge), std::numeric_limits<qint64>::max());
}

TEST(StorageHistoryScreen, EmptyStateCountsAndCards)
{
    StateFixture f;
    AppState& s = f.make();
    s.setStorageSnapshots({legacy(3, 0), legacy(2, 0)});
    auto screen = StorageHistoryModel::make(s);
    EXPECT_TRUE(screen.isEmpty) << "legacy snapshots that measured nothing are no history";

    s.setStorageSnapshots({legacy(3, 5), legacy(2, 0), legacy(1, 7)});
    screen = StorageHistoryModel::make(s);
    EXPECT_FALSE(screen.isEmpty);
    // Two of the three snapshots count, as the one with 0 bytes measured nothing.
    EXPECT_EQ(screen.snapshotCount, 2);
    EXPECT_FALSE(screen.hasSchema2Quality);

    s.setHistoricalSnapshots2({current(kNow, 1)});
    s.setLatestSnapshot2(current(kNow, 1));
    // No summary is set, just the reason why there is none. The summary card is still expected,
    // while top movers and forecast have no result to show and stay off.
    s.setChangeSummaryUnavailableReason(ScanChangeSummary::Unavailability::noComparableSnapshot);
    screen = StorageHistoryModel::make(s);
    // With two countable legacy snapshots and one per-scan snapshot the count is 1, not 3: once
    // there are per-scan snapshots, they alone are counted.
    EXPECT_EQ(screen.snapshotCount, 1) << "the two series are never added";
    EXPECT_TRUE(screen.hasSchema2Quality);
    EXPECT_TRUE(screen.cards.changeSummary);
    EXPECT_FALSE(screen.cards.topMovers);
    EXPECT_FALSE(screen.cards.forecast);

    ScanChangeSummary onlyStable;
    // The record gets a rule ID and no change in size, so the summary has content but nothing that
    // moved.
    GrowthRecord same;
    same.ruleID = QStringLiteral("stable");
    onlyStable.records = {same};
    s.setCurrentChangeSummary(onlyStable);
    // A result that holds a reason instead of a forecast is still a result, so its card appears,
    // unlike before, when no forecast was set.
    s.setCurrentForecast(StorageForecastResult(ForecastUnavailableReason::irregularSampling()));
    screen = StorageHistoryModel::make(s);
    EXPECT_TRUE(screen.cards.changeSummary);
    EXPECT_FALSE(screen.cards.topMovers);
    EXPECT_TRUE(screen.cards.forecast) << "an unavailable forecast has its card";
}

TEST(StorageHistoryScreen, StoryOrderIsSeverityThenBytesAndStable)
{
    std::vector<Insight> in(4);
    const InsightSeverity severities[] = {InsightSeverity::info, InsightSeverity::attention, InsightSeverity::info,
                                          InsightSeverity::info};
    const qint64 sizes[] = {10, 1, 10, 20};
    for (int i = 0; i < 4; ++i) {
        // The name is the input index, so the expected list can be read as a permutation of the
        // input.
        in[i].objectDisplayName = QString::number(i);
        in[i].severity = severities[i];
        in[i].bytes = sizes[i];
    }
    QStringList order;
    for (const auto& i : StorageHistoryModel::storyInsights(in))
        order << i.objectDisplayName;
    // 1 leads with its higher severity although it has just 1 byte. Among the rest 3 comes first
    // with 20 bytes, then 0 and 2, tied at 10, keep their input order; an unstable sort could swap
    // them.
    EXPECT_EQ(order, (QStringList{"1", "3", "0", "2"}));
}

namespace {

// One name serves as the ID and display name of object and source, so names() can identify a row
// later. The size sits in the single category, and benefit and priority are set after construction
// so that the test decides them.
Recommendation rec(const QString& name, std::vector<QString> tags, double benefit, RecommendationPriority priority, qint64 size)
{
    KnowledgeObject o;
    o.id = name;
    o.displayName = name;
    o.tags = std::move(tags);
    StorageSource s;
    s.id = name;
    s.displayName = name;
    s.categories.push_back(SourceCategory::restored(name + QStringLiteral(".c"), name, size, std::nullopt, RiskLevel::low,
                                                    TrustLevel::verified, BenefitLevel::high));
    Recommendation r(QUuid::createUuid(), s, s.categories[0], o);
    r.setBenefitScore(benefit);
    r.setPriority(priority);
    return r;
}

QStringList names(const std::vector<Recommendation>& list)
{
    QStringList out;
    for (const auto& r : list)
        out << r.knowledgeObject().displayName;
    return out;
}

} // namespace

TEST(RecommendationsScreen, PanelsByGradeInProfileOrder)
{
    LanguageScope de("de");
    using P = RecommendationPriority;
    // Three entries are high, two medium and one low, which gives three panels in that order.
    // Benefits and tags are chosen to disagree, so that a sort by the wrong one shows.
    const std::vector<Recommendation> list{
        rec("plain", {}, 0.9, P::high, 1'000), rec("npm", {"package-manager"}, 0.3, P::high, 2'000),
        rec("xcode", {"development"}, 0.6, P::high, 3'000), rec("cache", {"cache"}, 0.5, P::medium, 10),
        rec("mail", {"personal"}, 0.9, P::medium, 10), rec("risky", {}, 0.1, P::low, 10)};

    UserProfilePreferences standard;
    auto panels = RecommendationsModel::panels(list, standard);
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(names(panels[0].rows), (QStringList{"plain", "npm", "xcode"})) << "no tag focus keeps the state's order";
    EXPECT_TRUE(panels[0].prominent);
    EXPECT_FALSE(panels[1].prominent);
    // 1'000 + 2'000 + 3'000 bytes from the high entries; the medium and low ones add nothing to
    // this line.
    EXPECT_EQ(panels[0].subtitle, L10n::topRecommendationsSubtitle(L10n::byteCount(6'000), QLocale()))
        << "the sum of the safe panel only";

    UserProfilePreferences developer;
    developer.primaryProfile = UserProfileID::developer;
    panels = RecommendationsModel::panels(list, developer);
    // The entries tagged development and package-manager pass plain, although its benefit of 0.9
    // is the highest in the panel.
    EXPECT_EQ(names(panels[0].rows), (QStringList{"xcode", "npm", "plain"}));
    // The input has cache before mail, yet mail now leads with a benefit of 0.9 against 0.5, so a
    // profile with a focus doesn't simply keep the state's order as the standard one does.
    EXPECT_EQ(names(panels[1].rows), (QStringList{"mail", "cache"}));

    UserProfilePreferences admin;
    // The profile is given as an interest here, not as the primary one, and still affects the
    // order: cache passes mail in spite of its lower benefit.
    admin.interests = {UserProfileID::administrator};
    panels = RecommendationsModel::panels(list, admin);
    EXPECT_EQ(names(panels[1].rows), (QStringList{"cache", "mail"}));

    // One medium and one low entry are passed. A grade without entries gets no panel, so the
    // medium panel moves up to index 0, and an empty list gives no panels.
    panels = RecommendationsModel::panels({list[3], list[5]}, standard);
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].titleKey, QStringLiteral("Prüfen empfohlen"));
    EXPECT_TRUE(RecommendationsModel::panels({}, standard).empty());
}

TEST(CleanupProtocol, TotalsNounsTrashMarkAndDates)
{
    LanguageScope de("de");
    CleanupRecord r;
    r.displayName = QStringLiteral("npm-Cache");
    r.timestamp = Date::fromSecondsSince1970(1'767'225'600); // 2026-01-01 00:00 UTC
    // German uses the plural for zero, so just the count of 1 takes the singular.
    const struct {
        qint64 count;
        const char* text;
    } nouns[] = {{0, "0 Objekte"}, {1, "1 Objekt"}, {2, "2 Objekte"}};
    for (const auto& n : nouns) {
        r.itemCount = n.count;
        EXPECT_EQ(CleanupHistoryModel::row(r).items, QString::fromUtf8(n.text));
    }
    // movedToTrash hasn't been touched so far, so this also pins its default: a new record counts
    // as moved into the Trash.
    EXPECT_TRUE(CleanupHistoryModel::row(r).showsTrashMark);
    // The label names the Trash in words, so the mark is not left to sight alone.
    EXPECT_TRUE(CleanupHistoryModel::row(r).accessibleLabel.endsWith(QStringLiteral(", Papierkorb")));
    r.movedToTrash = false;
    EXPECT_FALSE(CleanupHistoryModel::row(r).showsTrashMark);
    EXPECT_FALSE(CleanupHistoryModel::row(r).accessibleLabel.contains(QStringLiteral("Papierkorb")));

    r.bytesFreed = 0;
    // A sum of zero gives no total line, while the count of entries is still shown. The records
    // are not Trash moves at this point, so it is the zero that removes the line.
    EXPECT_FALSE(CleanupHistoryModel::header({r, r}).total);
    EXPECT_EQ(CleanupHistoryModel::header({r, r}).count, QStringLiteral("2 Einträge"));
    r.bytesFreed = std::numeric_limits<qint64>::max();
    // Adding the maximum to itself has to stay at the maximum instead of wrapping to a negative
    // number.
    EXPECT_EQ(CleanupHistoryModel::totalFreed({r, r}), std::numeric_limits<qint64>::max());

    // The date follows the chosen language.
    const QString german = CleanupHistoryModel::row(r).date;
    // The German date is taken before this scope begins. From here on English applies, although
    // the German scope object is still alive, and the two end in reverse order at the end of the
    // test.
    LanguageScope en("en");
    EXPECT_NE(CleanupHistoryModel::row(r).date, german);
    EXPECT_EQ(CleanupHistoryModel::header({r}).count, QStringLiteral("1 entry"));
}

// A move into the Trash frees nothing until the Trash is emptied: the header names it as a move
// and says how the space comes back; only what left the disk otherwise counts as freed.
TEST(CleanupProtocol, MovesIntoTheTrashAreNotCalledFreed)
{
    const auto record = [](qint64 bytes, bool intoTrash) {
        CleanupRecord r;
        r.displayName = QStringLiteral("Downloads");
        r.bytesFreed = bytes;
        r.itemCount = 1;
        r.movedToTrash = intoTrash;
        return r;
    };
    // Decimal megabytes, so 50 * MB reads as 50 in the texts below.
    constexpr qint64 MB = 1'000'000;
    const struct {
        const char* language;
        // The mixed case splits one list in two: 50 MB count as moved and 10 MB as freed, with no
        // line showing 60. The move of 0 bytes yields no line and no hint.
        std::vector<CleanupRecord> records;
        const char* moved;  // a part of the moved line, or none
        const char* hint;   // a part of the hint, or none
        const char* total;  // a part of the freed line, or none
    } cases[] = {
        {"en", {record(50 * MB, true)}, "Moved to the Trash: 50", "when the Trash is emptied", nullptr},
        {"de", {record(50 * MB, true)}, "In den Papierkorb verschoben: 50", "Papierkorb geleert", nullptr},
        {"en", {record(50 * MB, true), record(10 * MB, false)}, "Moved to the Trash: 50", "when the Trash is emptied", "Total freed: 10"},
        {"de", {record(10 * MB, false)}, nullptr, nullptr, "Insgesamt freigegeben: 10"},
        {"en", {record(0, true)}, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // The scope has to be in place before header() runs, because the lines come back as
        // finished text.
        LanguageScope language(c.language);
        const auto h = CleanupHistoryModel::header(c.records);
        // A null `part` demands that the line is absent. ASSERT leaves just this lambda on a
        // mismatch, which is enough to keep the dereference below from reaching an empty optional
        // while the other lines are still checked.
        const auto expect = [&](const std::optional<QString>& line, const char* part, const char* what) {
            ASSERT_EQ(line.has_value(), part != nullptr) << c.language << ' ' << what;
            if (part) {
                EXPECT_TRUE(line->contains(QString::fromUtf8(part))) << line->toStdString();
            }
        };
        expect(h.moved, c.moved, "moved");
        expect(h.movedHint, c.hint, "hint");
        expect(h.total, c.total, "total");
        // What went into the Trash is never called freed.
        for (const auto& line : {h.moved, h.movedHint}) {
            // An absent line becomes empty text and passes, so the cases without a move need no
            // exception.
            const QString text = line.value_or(QString());
            EXPECT_FALSE(text.contains(QStringLiteral("freed"), Qt::CaseInsensitive)) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("freigegeben"))) << text.toStdString();
        }
    }
}

// A range change keeps both chosen scans, also one the new range leaves out: its rule stays on
// the plot and its detail row below the chart. A scan gone from the history is chosen no more.
TEST(StorageTimelineView, ARangeChangeKeepsBothSelections)
{
    LanguageScope en("en");
    const Date now = Date::now();
    // 20 days back lies inside the 30-day range and outside the 7-day one, while the other two
    // scans lie inside both.
    const Date old = now.addingSeconds(-20 * kDay);
    StorageSnapshot2 oldScan = current(old, 100'000, "aaaa0001", 9'000);
    const std::vector<StorageSnapshot2> scans{oldScan, current(now.addingSeconds(-2 * kDay), 200'000),
                                              current(now.addingSeconds(-kDay), 300'000)};
    StorageTimelineView view({}, scans);
    // A fixed size gives the charts a plot area, which the coordinate checks below rely on.
    view.resize(600, 800);
    view.setRange(TimeRange::days30);
    view.pickUsed(old);
    view.pickFree(old);
    ASSERT_TRUE(view.selectedUsedPoint() && view.selectedFreePoint());

    view.setRange(TimeRange::days7);
    // The two recent scans are shown; the selected one is kept apart from this list.
    EXPECT_EQ(view.shownPoints().size(), 2u);
    ASSERT_TRUE(view.selectedUsedPoint());
    ASSERT_TRUE(view.selectedFreePoint());
    EXPECT_EQ(view.selectedUsedPoint()->id, oldScan.id);
    EXPECT_EQ(view.selectedFreePoint()->id, oldScan.id);
    const QString date = L10n::abbreviatedDate(old, UiText::locale());
    for (TimelineChart* chart : {view.usedChart(), view.freeChart()}) {
        ASSERT_TRUE(chart->selectedPoint());
        // The chart's x axis is in seconds since the reference date, so the selection can be
        // compared directly with the scan's date.
        EXPECT_EQ(chart->selectedPoint()->x(), old.secondsSinceReferenceDate());
        const double x = chart->xForDate(chart->selectedPoint()->x());
        const double y = chart->yForValue(chart->selectedPoint()->y());
        // Half a pixel of slack on each side allows for a point that lies right on the border of
        // the plot.
        EXPECT_TRUE(chart->plotArea().adjusted(-0.5, -0.5, 0.5, 0.5).contains(QPointF(x, y))) << x << "," << y;
    }
    int detailRows = 0;
    // Detail rows are recognised by an accessible name that starts with the date of the old scan.
    // Two are expected, one for the used chart and one for the free chart.
    for (const QWidget* w : view.findChildren<QWidget*>())
        detailRows += w->accessibleName().startsWith(date) ? 1 : 0;
    EXPECT_EQ(detailRows, 2);

    // The new list lacks the old scan, so both selections and the mark in the used chart have to
    // go. Keeping them would point at a record that is no longer in the history.
    view.setSnapshots({}, {scans[1], scans[2]});
    EXPECT_FALSE(view.selectedUsedPoint());
    EXPECT_FALSE(view.selectedFreePoint());
    EXPECT_FALSE(view.usedChart()->selectedPoint());
}

// Free space that moves by a few megabytes: each mark of the axis reads differently, with the
// decimals its step needs, and the start of the newer records is named in words, in both languages.
TEST(StorageTimelineView, TheAxisMarksDifferAndTheRuleIsNamedInWords)
{
    struct Case {
        const char* language;
        QStringList freeMarks;
        const char* rule;
    };
    // Free space runs from 75.212 to 75.238 GB, and marks 0.01 GB apart from 75.21 to 75.24
    // enclose it. With one decimal all four would read 75.2. German writes the same numbers with a
    // comma.
    const Case cases[] = {
        {"en", {QStringLiteral("75.21 GB"), QStringLiteral("75.22 GB"), QStringLiteral("75.23 GB"), QStringLiteral("75.24 GB")},
         "Newer records from here"},
        {"de", {QStringLiteral("75,21 GB"), QStringLiteral("75,22 GB"), QStringLiteral("75,23 GB"), QStringLiteral("75,24 GB")},
         "Ab hier neuere Messungen"},
    };
    const Date now = Date::now();
    // The middle scan has the highest free value, so the axis has to come from the smallest and
    // largest values, not from the first and last scan. Used bytes stay equal throughout.
    const std::vector<StorageSnapshot2> scans{current(now.addingSeconds(-3 * kDay), 100'000, "aaaa0001", 75'212'000'000),
                                              current(now.addingSeconds(-2 * kDay), 100'000, "aaaa0001", 75'238'000'000),
                                              current(now.addingSeconds(-kDay), 100'000, "aaaa0001", 75'225'000'000)};
    for (const Case& c : cases) {
        LanguageScope scope(c.language);
        // A new view is built for each language, after the scope is set, so its labels are made in
        // that language.
        StorageTimelineView view({}, scans);
        view.resize(600, 800);
        EXPECT_EQ(view.freeChart()->valueAxisLabels(), c.freeMarks) << c.language;
        // The size is asserted first because front() on an empty list is undefined.
        ASSERT_EQ(view.usedChart()->rules().size(), 1u);
        EXPECT_EQ(view.usedChart()->rules().front().annotation, QString::fromUtf8(c.rule)) << c.language;
    }
}
