/*
 * Builds two scrollable sample pages from made-up figures, one with filter chips and stat cards,
 * one with charts and trend badges. Each function creates a page, adds headings and samples from
 * top to bottom, closes the column with a stretch and returns the page, which belongs to the
 * parent passed in. The figures and the end date are constants and the state is not read, so the
 * data shown is the same on each run.
 */
#include "ui/design/FoundationGallery.h"

#include "core/DKColorRole.h"
#include "ui/design/AdaptiveGridLayout.h"
#include "ui/design/BarChart.h"
#include "ui/design/TimelineChart.h"
#include "ui/design/TrendBadge.h"
#include "platform/Date.h"
#include "ui/design/Design.h"
#include "ui/design/FilterChipRow.h"
#include "ui/design/StatCard.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <cmath>
#include <QVBoxLayout>

namespace drovenkel::FoundationGallery {

using R = DKColorRole;

namespace {

// A titled column of samples on the content colour.
class Page : public QScrollArea {
public:
    explicit Page(QWidget* parent) : QScrollArea(parent)
    {
        // The page widget follows the width of the scroll area instead of keeping its own size
        // hint.
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        m_column = new QVBoxLayout(page);
        m_column->setContentsMargins(32, 28, 32, 28);
        m_column->setSpacing(12);
        // The scroll area takes ownership of the page here; page() returns it from now on, and
        // section() needs it as the parent of its labels.
        setWidget(page);
        QPalette p = palette();
        // Child widgets inherit the palette, so the page behind the samples gets the same colour
        // as the area around it.
        p.setColor(QPalette::Window, Design::color(R::content));
        setPalette(p);
        setAutoFillBackground(true);
    }
    QWidget* page() const { return widget(); }
    void section(const char* key)
    {
        // Added to the column's own spacing of 12, so a heading stands further from the sample
        // above than from its own.
        m_column->addSpacing(6);
        m_column->addWidget(UiText::label(UiText::t(key), Typography::brandDisplay(14, QFont::DemiBold), R::text, 1, page()));
    }
    void add(QWidget* w) { m_column->addWidget(w); }
    void add(QLayout* l) { m_column->addLayout(l); }
    // Call last: the stretch takes the spare height at the bottom, so the samples stay packed at
    // the top. Anything added later would land below it.
    void finish() { m_column->addStretch(1); }

private:
    QVBoxLayout* m_column;
};

} // namespace

QWidget* filtersAndCards(AppState&, QWidget* parent)
{
    auto* g = new Page(parent);
    QWidget* page = g->page();
    g->section("gallery.filters");
    // The chip rows get callbacks that do nothing, since a picture has no list to filter. The
    // first argument is the value each row starts with.
    g->add(makeFilterChipRow<LargeFileFilter::MinSize>(LargeFileFilter::MinSize::mb500, [](const auto&) {}, page));
    g->add(makeFilterChipRow<LargeFileFilter::FileType>(LargeFileFilter::FileType::all, [](const auto&) {}, page));
    g->add(makeFilterChipRow<LargeFileFilter::MinAge>(LargeFileFilter::MinAge::days365, [](const auto&) {}, page));
    g->add(makeFilterChipRow<DuplicateFilter::MinCopies>(DuplicateFilter::MinCopies::two, [](const auto&) {}, page));
    g->add(makeFilterChipRow<DuplicateFilter::MinWasted>(DuplicateFilter::MinWasted::mb10, [](const auto&) {}, page));

    g->section("gallery.statCards");
    auto* grid = new AdaptiveGridLayout(190, 10, 10);
    // The four cards differ in what they fill in: with and without a detail line, with and without
    // colours of their own, and with a callback or an empty one.
    grid->addWidget(new StatCard({DKIcon::apps, QStringLiteral("148"), UiText::t("gallery.stat.apps"), std::nullopt}, [] {}, page));
    grid->addWidget(new StatCard({DKIcon::disk, UiText::bytes(48'300'000'000), UiText::t("gallery.stat.data"),
                                  UiText::t("gallery.stat.data.detail")},
                                 [] {}, page));
    grid->addWidget(new StatCard({DKIcon::globe, QStringLiteral("2"), UiText::t("gallery.stat.running"), std::nullopt,
                                  R::success},
                                 {}, page));
    grid->addWidget(new StatCard({DKIcon::alert, QStringLiteral("3"), UiText::t("gallery.stat.warnings"),
                                  UiText::t("gallery.stat.warnings.detail"), R::warning, R::warning},
                                 {}, page));
    // The column takes the grid through a host widget. setLayout also moves the cards, created as
    // children of the page, over to this host.
    auto* cards = new QWidget(page);
    cards->setLayout(grid);
    g->add(cards);
    g->finish();
    return g;
}

QWidget* charts(AppState&, QWidget* parent)
{
    auto* g = new Page(parent);
    QWidget* page = g->page();
    g->section("gallery.timeline");
    // Forty days of scans: an older scope, a gap, then the current one with free space.
    const double day = 86400;
    // A fixed end date rather than the current time, so the time axis does not shift from run to
    // run.
    const double end = Date::fromSecondsSince1970(1765450800).secondsSinceReferenceDate();
    std::vector<QPointF> older, current;
    // Runs from 40 days before the end to the end itself, 41 points in rising time order. Days 40
    // to 23 give 18 points to the older series, days 22 to 0 give 23 to the current one. The value
    // climbs 1.6e9 a day under a sine wave of 6e9: the last point is 310e9 + 64e9 + 0 = 374e9.
    for (int i = 40; i >= 0; --i) {
        const double t = end - i * day;
        const double used = 310e9 + (40 - i) * 1.6e9 + 6e9 * std::sin(i / 3.0);
        (i > 22 ? older : current).emplace_back(t, used);
    }
    auto* timeline = new TimelineChart(page);
    timeline->setSeries({{older, R::muted, 0.55}, {current, R::signal}});
    // The rule stands at the first point of the current series, 22 days before the end, where the
    // scope changes.
    timeline->setRules({{current.front().x(), R::muted, 0.3, true, UiText::t("timeline.rule.perScan")}});
    // Index 23 - 6 = 17 is the point five days before the end, about 372e9. The series must keep
    // at least six points for this to stay in range.
    timeline->setSelectedPoint(current[current.size() - 6]);
    g->add(timeline);
    auto* area = new TimelineChart(page);
    area->setFixedHeight(130);
    std::vector<QPointF> backups;
    // Twelve weekly points, the last one at the end date. Each adds 4e9 plus a sawtooth of 0, 3e9
    // or 6e9, so the line also dips: point 5 is 106e9, point 6 is 104e9.
    for (int i = 0; i < 12; ++i)
        backups.emplace_back(end - (11 - i) * 7 * day, 80e9 + i * 4e9 + (i % 3) * 3e9);
    area->setSeries({{backups, R::accent, 1.0, true, 0.08, false}});
    // From 35 to 14 days before the end, a span of three weeks.
    area->setSelectedRange(std::pair(backups[6].x(), backups[9].x()));
    g->add(area);

    g->section("gallery.bars");
    auto* bars = new QWidget(page);
    auto* barRow = new QHBoxLayout(bars);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(16);
    // Equal stretch gives both charts half the width, and the top alignment keeps the one with two
    // bars level with the one with three. Both split the same total, 256.3e9 bytes.
    barRow->addWidget(new BarChart(UiText::t("gallery.bars.byType"),
                                   {{UiText::t("gallery.bars.snapshots"), 182'000'000'000},
                                    {UiText::t("gallery.bars.copies"), 64'500'000'000},
                                    {UiText::t("gallery.bars.archive"), 9'800'000'000}},
                                   bars),
                      1, Qt::AlignTop);
    barRow->addWidget(new BarChart(UiText::t("gallery.bars.byMedium"),
                                   {{UiText::t("gallery.bars.external"), 246'500'000'000},
                                    {UiText::t("gallery.bars.network"), 9'800'000'000}},
                                   bars),
                      1, Qt::AlignTop);
    g->add(bars);
    auto* badges = new QWidget(page);
    auto* badgeRow = new QHBoxLayout(badges);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(10);
    badgeRow->addWidget(new TrendBadge(TrendBadge::Trend::growing, UiText::t("gallery.trend.growing"), badges));
    badgeRow->addWidget(new TrendBadge(TrendBadge::Trend::stable, UiText::t("gallery.trend.stable"), badges));
    badgeRow->addWidget(new TrendBadge(TrendBadge::Trend::shrinking, UiText::t("gallery.trend.shrinking"), badges));
    // Takes the spare width, so the badges keep their size at the left.
    badgeRow->addStretch(1);
    g->add(badges);
    g->finish();
    return g;
}

} // namespace drovenkel::FoundationGallery
