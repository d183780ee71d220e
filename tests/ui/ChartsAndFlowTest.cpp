/*
 * Pins down the geometry, axis text and input handling of a wrapping row layout, the chart scales,
 * a timeline, a bar chart and a trend badge. The geometry tests size a widget by hand and read
 * positions or labels back without showing it. Only the drag test shows its window, and its steps
 * build on one another: one signal spy keeps counting through the mouse and keyboard parts. Chart
 * dates are seconds held in doubles, so a point's x is a date and its y a value.
 */
#include "UiTestSupport.h"
#include "platform/Date.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/BarChart.h"
#include "ui/design/ChartScale.h"
#include "ui/design/FlowRowLayout.h"
#include "ui/design/TimelineChart.h"
#include "ui/design/TrendBadge.h"
#include "ui/design/Typography.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {
// Seconds in a day, since chart dates are counted in seconds.
constexpr double kDay = 86400;

// A widget with a fixed size hint, as a chip in a flow row.
class Block : public QWidget {
public:
    Block(int w, int h) : m_size(w, h) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};
} // namespace

TEST(FlowRowLayout, BreaksStrictlyAtTheEdgeAndReportsTheWidestLine)
{
    // `at` holds one top-left corner for each entry of `items`, in the same order; the check loop
    // indexes both with the same i, so a new case needs lists of equal length.
    struct Case { const char* what; int width; std::vector<int> items; std::vector<QPoint> at; int height; int widest; bool trailing = false; };
    // Items are 10 high and the gap is 4 both ways. Three items of 30 take 30+4+30+4+30 = 98 of
    // 100; a fourth would need 132, so it starts a line at y = 10+4 = 14 and the total height is
    // 24. A trailing item of 30 sits at x = 100-30 = 70, which makes its line count as the full
    // 100 wide. After 50 and 40 (94 used) a trailing 30 no longer fits, so it drops a line but
    // keeps x = 70.
    const Case cases[] = {
        {"three fit exactly, the fourth wraps", 100, {30, 30, 30, 30}, {{0, 0}, {34, 0}, {68, 0}, {0, 14}}, 24, 98},
        {"an over-wide first item overflows, the next wraps", 100, {140, 30}, {{0, 0}, {0, 14}}, 24, 140},
        {"no width: one item per line", 0, {30, 30}, {{0, 0}, {0, 14}}, 24, 30},
        {"nothing to lay out", 100, {}, {}, 0, 0},
        {"a trailing last item sits at the right edge of the line", 100, {30, 30}, {{0, 0}, {70, 0}}, 10, 100, true},
        {"a trailing last item without room takes a line of its own, at the right edge", 100, {50, 40, 30},
         {{0, 0}, {54, 0}, {70, 14}}, 24, 100, true},
        {"a trailing item wider than the line starts it", 100, {30, 140}, {{0, 0}, {0, 14}}, 24, 140, true},
    };
    for (const auto& c : cases) {
        QWidget host;
        auto* flow = new FlowRowLayout(4, &host);
        flow->setLastItemTrailing(c.trailing);
        std::vector<Block*> blocks;
        for (int w : c.items) {
            blocks.push_back(new Block(w, 10));
            flow->addWidget(blocks.back());
        }
        // Both questions come before setGeometry, so the answers have to follow from the width
        // passed in and not from an earlier layout pass.
        EXPECT_EQ(flow->heightForWidth(c.width), c.height) << c.what;
        EXPECT_EQ(flow->widestLineForWidth(c.width), c.widest) << c.what;
        // The height of 100 is more than any case needs, so this also shows that lines stay packed
        // at the top instead of spreading out.
        flow->setGeometry(QRect(0, 0, c.width, 100));
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i]->geometry().topLeft(), c.at[i]) << c.what << " item " << i;
            EXPECT_EQ(blocks[i]->geometry().width(), c.items[i]) << c.what << " keeps its width";
        }
        // Unconstrained, everything is one line as wide as its items, never unbounded.
        if (!c.items.empty()) {
            // The widest case adds up to 140+4+30 = 174, so 1000 is only a generous bound that an
            // unlimited width would break.
            EXPECT_LT(flow->sizeHint().width(), 1000) << c.what;
        }
    }
}

TEST(ChartScale, TicksAreRoundAndCoverTheValues)
{
    const auto ticks = ChartScale::niceTicks(0, 730'000'000'000, 4);
    // Fatal on purpose: the lines below read front(), back() and ticks[1].
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_LE(ticks.front(), 0);
    EXPECT_GE(ticks.back(), 730'000'000'000);
    // The 4 is a wish, not a fixed count. Here a step of 250 billion gives 0, 250, 500 and 750
    // billion, the last one reaching past the 730 billion asked for.
    EXPECT_DOUBLE_EQ(ticks[1] - ticks[0], 250'000'000'000);
    EXPECT_FALSE(ChartScale::niceTicks(5, 5, 4).empty()); // one value still gets an axis

    const double start = Date::fromSecondsSince1970(1767225600).secondsSinceReferenceDate(); // 1 Jan 2026
    const auto days = ChartScale::dateTicks(start, start + 30 * kDay, 5);
    ASSERT_GE(days.size(), 3u);
    ASSERT_LE(days.size(), 7u);
    // Date ticks stay inside the span, unlike value ticks, which may reach beyond both ends to
    // cover it.
    for (double d : days) {
        EXPECT_GE(d, start);
        EXPECT_LE(d, start + 30 * kDay);
    }
}

// One unit for every mark and as many decimals as the step needs: neighbouring marks never read
// alike, and each reads its round value exactly.
TEST(ChartScale, ByteAxisLabelsAreDistinctAndRound)
{
    struct Case {
        double lo, hi;
        const char* locale;
        QStringList labels;
    };
    // The step sets the decimals: 10 million bytes is 0.01 GB, so two are needed, while a step of
    // 2.5 GB needs one and turns 5 into "5.0 GB". The unit is shared by all marks, which is why
    // half of 1 TB reads "0.5 TB" and not "500 GB". Zero stands without a unit.
    const Case cases[] = {
        {75'212'000'000, 75'238'000'000, "en_US", {"75.21 GB", "75.22 GB", "75.23 GB", "75.24 GB"}},
        {75'212'000'000, 75'238'000'000, "de_DE", {"75,21 GB", "75,22 GB", "75,23 GB", "75,24 GB"}},
        {0, 730'000'000'000, "en_US", {"0", "250 GB", "500 GB", "750 GB"}},
        {0, 7'300'000'000, "en_US", {"0", "2.5 GB", "5.0 GB", "7.5 GB"}},
        {0, 1'000'000'000'000, "en_US", {"0", "0.5 TB", "1.0 TB"}},
        {0, 600, "en_US", {"0", "200 bytes", "400 bytes", "600 bytes"}},
    };
    for (const Case& c : cases) {
        const auto ticks = ChartScale::niceTicks(c.lo, c.hi, 4);
        EXPECT_EQ(ChartScale::byteAxisLabels(ticks, QLocale(QString::fromLatin1(c.locale))), c.labels) << c.lo << ".." << c.hi;
    }
    EXPECT_TRUE(ChartScale::byteAxisLabels({}, QLocale::c()).isEmpty());
}

// The value axis of a timeline as the storage history draws it: a series that stays at one value
// (zero above all) still gets a readable axis, and bytes never read below zero.
TEST(TimelineChart, TheValueAxisFitsSeriesThatStayPutOrHaveOnePoint)
{
    // valueAxisLabels takes no locale, so the language is fixed here to match the English numbers
    // and words expected below.
    LanguageScope en("en");
    const double t0 = 800'000'000;
    // Builds a series with one point per day from t0, so a single value gives a series with no
    // width in time either.
    const auto line = [&](std::vector<double> values, bool area = false) {
        TimelineSeries s;
        for (size_t i = 0; i < values.size(); ++i)
            s.points.emplace_back(t0 + double(i) * kDay, values[i]);
        s.area = area;
        return s;
    };
    struct Case {
        const char* what;
        TimelineSeries series;
        QStringList labels;
    };
    // A flat series gets room on both sides. The expected ticks fit a tenth of the value each way:
    // 5e9 runs from 4.5 to 5.5 GB, and 3e9 needs 2.7 to 3.3, which steps of 0.2 cover from 2.6 to
    // 3.4. For one byte a tenth would be too little, and the axis runs from 0 to 2.
    const Case cases[] = {
        {"all zero", line({0, 0, 0}), {"0", "1 KB"}},
        {"all zero under an area", line({0, 0}, true), {"0", "1 KB"}},
        {"one point at zero", line({0}), {"0", "1 KB"}},
        {"constant", line({5e9, 5e9, 5e9}), {"4.5 GB", "5.0 GB", "5.5 GB"}},
        {"one point", line({3e9}), {"2.6 GB", "2.8 GB", "3.0 GB", "3.2 GB", "3.4 GB"}},
        {"a few bytes, constant", line({200, 200}), {"180 bytes", "200 bytes", "220 bytes"}},
        {"one byte, constant", line({1, 1}), {"0", "1 byte", "2 bytes"}},
        {"normal range", line({1e9, 2.2e9, 3e9}), {"1 GB", "2 GB", "3 GB"}},
        {"normal range from zero", line({0, 600}), {"0", "200 bytes", "400 bytes", "600 bytes"}},
    };
    for (const Case& c : cases) {
        TimelineChart chart;
        chart.resize(600, 180);
        chart.setSeries({c.series});
        EXPECT_EQ(chart.valueAxisLabels(), c.labels) << c.what;
        for (const QPointF& p : c.series.points) {
            // Each point has to land inside the plot, with half a pixel of slack for rounding;
            // labels alone would not show that the drawing uses the same range.
            const double y = chart.yForValue(p.y());
            EXPECT_GE(y, chart.plotArea().top() - 0.5) << c.what;
            EXPECT_LE(y, chart.plotArea().bottom() + 0.5) << c.what;
        }
    }
    // Values below zero keep their side of the axis, and a span that is there is left as it is.
    EXPECT_EQ(ChartScale::valueTicks(-5, -5, 4, 1), ChartScale::niceTicks(-6, -4, 4));
    // The last argument is the least room given to each side: -0.5 with 1 would span -1.5 to 0.5,
    // but the upper end stops at zero because the value lies below it.
    EXPECT_EQ(ChartScale::valueTicks(-0.5, -0.5, 4, 1), ChartScale::niceTicks(-1.5, 0, 4));
    // The ends already differ, so the minimum of 1000 has no effect.
    EXPECT_EQ(ChartScale::valueTicks(2, 7, 4, 1000), ChartScale::niceTicks(2, 7, 4));
    EXPECT_TRUE(ChartScale::valueTicks(std::nan(""), 1, 4, 1).empty());
}

TEST(ChartScale, NearestKeepsTheEarlierPointOnATie)
{
    // 15 is equally far from 10 and 20, so the lower index wins; 16 is nearer to 20, and 99 lies
    // past the end and takes the last point.
    EXPECT_EQ(ChartScale::nearestIndex({10, 20, 30}, 15), 0u);
    EXPECT_EQ(ChartScale::nearestIndex({10, 20, 30}, 16), 1u);
    EXPECT_EQ(ChartScale::nearestIndex({10, 20, 30}, 99), 2u);
    EXPECT_FALSE(ChartScale::nearestIndex({}, 1));
}

TEST(TimelineChart, ADragReportsTheDateUnderThePointerAndHoverOnlyReadsOut)
{
    TimelineChart chart;
    chart.resize(600, 180);
    const double t0 = 800'000'000;
    std::vector<QPointF> points;
    for (int i = 0; i < 10; ++i)
        points.emplace_back(t0 + i * kDay, 1e9 + i * 1e8);
    chart.setSeries({{points, DKColorRole::signal, 1.0, true}});
    chart.setHoverReadOut(true);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));

    QSignalSpy dragged(&chart, &TimelineChart::dateDragged);
    // The pixel comes from the chart's own mapping, so the test does not depend on margins.
    // Rounding to a whole pixel shifts the date slightly, hence the tolerance of a tenth of a day
    // wherever a date is read from the pointer.
    const int x3 = int(std::round(chart.xForDate(t0 + 3 * kDay)));
    QTest::mouseMove(&chart, QPoint(x3, 90));
    ASSERT_TRUE(chart.hoveredPoint());
    EXPECT_EQ(chart.hoveredPoint()->x(), t0 + 3 * kDay);
    EXPECT_FALSE(chart.readOutText().isEmpty());
    EXPECT_TRUE(dragged.isEmpty()); // hovering selects nothing

    QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(x3, 90));
    // The press alone reports a date. The count is 2 after the first key below, so neither the
    // release nor setSelectedPoint may emit another.
    ASSERT_EQ(dragged.size(), 1);
    EXPECT_NEAR(dragged.at(0).at(0).toDouble(), t0 + 3 * kDay, kDay / 10);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(x3, 90));

    // The keyboard steps from the chosen point to its neighbours.
    chart.setSelectedPoint(points[3]);
    chart.setFocus();
    QTest::keyClick(&chart, Qt::Key_Right);
    ASSERT_EQ(dragged.size(), 2);
    // Compared exactly, because keys move between data points and involve no pixel rounding.
    EXPECT_EQ(dragged.at(1).at(0).toDouble(), t0 + 4 * kDay);
    QTest::keyClick(&chart, Qt::Key_Home);
    EXPECT_EQ(dragged.at(2).at(0).toDouble(), t0);

    chart.setDragMode(TimelineChart::DragMode::selectRange);
    QSignalSpy range(&chart, &TimelineChart::rangeSelected);
    const int x7 = int(std::round(chart.xForDate(t0 + 7 * kDay)));
    QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(x7, 90));
    // Built by hand so that it carries the left button as held down; the button that caused the
    // event is NoButton, as for any Qt move event.
    QMouseEvent move(QEvent::MouseMove, QPointF(x3, 90), chart.mapToGlobal(QPointF(x3, 90)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&chart, &move);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(x3, 90));
    ASSERT_EQ(range.size(), 1);
    EXPECT_NEAR(range.at(0).at(0).toDouble(), t0 + 3 * kDay, kDay / 10); // ordered, whichever way it was dragged
    EXPECT_NEAR(range.at(0).at(1).toDouble(), t0 + 7 * kDay, kDay / 10);
    // The range outlasts the release and can still be read from the chart.
    ASSERT_TRUE(chart.selectedRange());
}

TEST(BarChart, DrawsEveryBarInTheOrderGivenScaledToTheLargest)
{
    BarChart chart(QStringLiteral("Nach Typ"), {{QStringLiteral("Time Machine"), 400}, {QStringLiteral("rsync"), 100},
                                                {QStringLiteral("leer"), 0}});
    chart.resize(400, chart.sizeHint().height());
    EXPECT_GE(chart.sizeHint().height(), 34 * 3 + 8);
    const QRectF first = chart.barRect(0);
    const QRectF second = chart.barRect(1);
    // Guards the ratio below, which two empty bars would also satisfy with widths of 0 and 0.
    ASSERT_FALSE(first.isEmpty());
    // 100 is a quarter of the largest value, 400, so the bar is a quarter as wide, give or take a
    // pixel.
    EXPECT_NEAR(second.width(), first.width() / 4, 1);
    EXPECT_LT(first.top(), second.top());
    // A zero value keeps its place in the list but has no bar.
    EXPECT_TRUE(chart.barRect(2).isEmpty());
}

// The labels stay whole down to the chart's minimum width, also at the largest text: the bars
// give up the room. Narrower than that it is up to the layout to stack charts.
TEST(BarChart, LabelsStayWholeDownToTheMinimumWidth)
{
    StateFixture f;
    AppState& s = f.make();
    for (const DKTextSize size : {DKTextSize::standard, DKTextSize::extraLarge}) {
        // Set before the chart is built and the label measured, so both are taken at the size
        // under test.
        s.setTextSize(size);
        const QString longest = QStringLiteral("Externer Datenträger");
        BarChart chart(QStringLiteral("Nach Medium"), {{QStringLiteral("Netzwerk"), 920}, {longest, 412}, {QStringLiteral("Intern"), 38}});
        chart.resize(chart.minimumSizeHint().width(), chart.sizeHint().height());
        const double label = QFontMetricsF(Typography::brandBody(11)).horizontalAdvance(longest);
        // Row 1 holds the longest label; its bar may start only after the 12 pixel margin plus the
        // full text width.
        EXPECT_GE(chart.barRect(1).left(), 12 + label) << "text size " << int(size);
        EXPECT_GT(chart.barRect(0).width(), 20) << "a bar is left beside the labels";
        // Row 0 has the largest value and so the longest bar, which makes it the one to check
        // against the right margin.
        EXPECT_LE(chart.barRect(0).right(), chart.width() - 12);
    }
}

TEST(TrendBadge, TintsFollowTheDirectionUnlessGiven)
{
    EXPECT_EQ(TrendBadge(TrendBadge::Trend::growing, QStringLiteral("wächst")).tint(), DKColorRole::warning);
    EXPECT_EQ(TrendBadge(TrendBadge::Trend::stable, QStringLiteral("stabil")).tint(), DKColorRole::muted);
    EXPECT_EQ(TrendBadge(TrendBadge::Trend::shrinking, QStringLiteral("sinkt")).tint(), DKColorRole::success);
    // Growing would give warning by itself; the tint passed in wins.
    EXPECT_EQ(TrendBadge(TrendBadge::Trend::growing, QStringLiteral("+"), DKColorRole::success).tint(), DKColorRole::success);
}
