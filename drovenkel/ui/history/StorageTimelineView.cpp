/*
 * Shows used and free space over time as two charts driven by one range picker. setSnapshots()
 * rebuilds the full point list, and both it and setRange() end in refilter(), which derives the
 * filtered and free-space lists and updates series, rule and visibility. A drag on a chart goes
 * through pickUsed() or pickFree(), which store the nearest visible point and rebuild the detail
 * row below that chart. The two selections are independent, and each is a copy of its point, so it
 * outlives a change of the lists.
 */
#include "ui/history/StorageTimelineView.h"

#include "l10n/L10n.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/Design.h"
#include "ui/design/SharedViews.h"
#include "ui/design/TimelineChart.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/history/HistoryWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
using namespace StorageTimelineModel;
namespace W = HistoryWidgets;

namespace {

// A short mono text on a tint of its own colour.
class TagBadge : public QLabel {
public:
    TagBadge(const QString& text, DKColorRole role, qreal fillOpacity, QWidget* parent)
        : QLabel(text, parent), m_role(role), m_fill(fillOpacity)
    {
        setTextFormat(Qt::PlainText);
        setFont(Typography::brandMono(9));
        setContentsMargins(5, 2, 5, 2);
        UiText::setColor(this, Design::color(role));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(m_role, m_fill));
        p.drawRoundedRect(QRectF(rect()), 3, 3);
        // The tint goes below the text, and this painter has to be finished before QLabel starts
        // painting the same widget.
        p.end();
        QLabel::paintEvent(e);
    }

private:
    DKColorRole m_role;
    qreal m_fill;
};

// The chosen scan below its chart: date, badges (used space only) and the figure.
class DetailRow : public QWidget {
public:
    // Describes one fixed point; another selection gets a new row instead of an update. The figure
    // comes in separately from the point because the same row serves used bytes and free space.
    DetailRow(const TimelinePoint& point, qint64 value, bool withBadges, QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(12);
        auto* left = new QVBoxLayout;
        left->setSpacing(4);
        const QString date = L10n::abbreviatedDate(point.date, UiText::locale());
        left->addWidget(UiText::label(date, Typography::brandMono(11), R::text, 1.0, this));
        auto* badges = new QHBoxLayout;
        badges->setSpacing(6);
        // Gathers the visible texts in reading order, so the row is announced as one phrase: date,
        // any badges, then the figure.
        QStringList a11y{date};
        if (withBadges) {
            const QString schema = QStringLiteral("Schema %1").arg(point.schema);
            badges->addWidget(new TagBadge(schema, point.schema == 2 ? R::signal : R::muted, point.schema == 2 ? 0.15 : 0.12, this));
            a11y << schema;
            if (point.hasCoverage) {
                badges->addWidget(new TagBadge(UiText::t("timeline.coverage.badge"), R::success, 0.15, this));
                a11y << UiText::t("timeline.coverage.badge");
            }
        }
        badges->addStretch(1);
        left->addLayout(badges);
        row->addLayout(left);
        row->addStretch(1);
        const QString figure = UiText::bytes(value);
        row->addWidget(UiText::label(figure, Typography::brandMono(14), R::text, 1.0, this));
        a11y << figure;
        setAccessibleName(a11y.join(QStringLiteral(", ")));
    }

protected:
    // The base implementation is not needed, since the labels are child widgets that paint
    // themselves over this background.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::content, 0.6));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

// Makes one chart series per segment, so no line is drawn across a gap or between scopes. The x
// value is seconds since the reference date, the same unit in which a drag comes back and is
// turned into a Date.
std::vector<TimelineSeries> seriesOf(const std::vector<TimelinePoint>& points, bool freeSpace)
{
    std::vector<TimelineSeries> out;
    for (const auto& segment : segments(points)) {
        TimelineSeries s;
        // For free space the caller passes points filtered by freePoints(), so the fallback of 0
        // does not come into play there; on an unfiltered list it would draw a missing value as a
        // full disk.
        for (const auto& p : segment.points)
            s.points.emplace_back(p.date.secondsSinceReferenceDate(),
                                  static_cast<double>(freeSpace ? p.diskAvailable.value_or(0) : p.bytes));
        // Free space has one colour for all its segments. For used space, legacy segments are
        // muted and fainter, while per-scan segments keep the default look of a series.
        if (freeSpace) {
            s.color = R::success;
        } else if (segment.schema != 2) {
            s.color = R::muted;
            s.opacity = 0.55;
        }
        out.push_back(std::move(s));
    }
    return out;
}

// Serves two layouts. Without a symbol the text is centred between two stretches; with one, the
// icon stands at the top left and the text takes the remaining width.
QWidget* messageRow(const QString& symbol, const QString& text, int padding, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, padding, 0, padding);
    row->setSpacing(8);
    if (!symbol.isEmpty())
        row->addWidget(W::icon(symbol, 12, R::muted, 1.0, w), 0, Qt::AlignTop);
    else
        row->addStretch(1);
    auto* label = UiText::label(text, Typography::brandBody(12), R::muted, 1.0, w);
    label->setWordWrap(true);
    if (symbol.isEmpty())
        label->setAlignment(Qt::AlignCenter);
    row->addWidget(label, symbol.isEmpty() ? 0 : 1);
    if (symbol.isEmpty())
        row->addStretch(1);
    return w;
}

} // namespace

StorageTimelineView::StorageTimelineView(std::vector<StorageSnapshot> snapshots1, std::vector<StorageSnapshot2> snapshots2,
                                         QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Used space: the range picker, then the chart or why there is none.
    auto* used = new QWidget;
    auto* usedColumn = new QVBoxLayout(used);
    usedColumn->setContentsMargins(0, 0, 0, 0);
    usedColumn->setSpacing(10);
    std::vector<DKResponsivePicker::Option> options;
    for (const TimeRange r : allRanges())
        options.push_back({UiText::t(labelKey(r)), static_cast<int>(r)});
    m_picker = new DKResponsivePicker(QStringLiteral("timeline.range.label"), std::move(options), used);
    // The start range is set before the signal is connected, so it cannot trigger setRange() and
    // with it refilter() while the charts do not exist yet.
    m_picker->setSelection(static_cast<int>(m_range));
    connect(m_picker, &DKResponsivePicker::selectionChanged, this,
            [this](const QVariant& v) { setRange(static_cast<TimeRange>(v.toInt())); });
    auto* pickerRow = new QHBoxLayout;
    pickerRow->addStretch(1);
    pickerRow->addWidget(m_picker);
    usedColumn->addLayout(pickerRow);
    // The message and the chart body are both created here and stay in the layout; refilter()
    // shows exactly one of them.
    m_usedEmpty = messageRow(QString(), UiText::t("timeline.empty"), 36, used);
    usedColumn->addWidget(m_usedEmpty);
    m_usedBody = new QWidget(used);
    auto* usedBody = new QVBoxLayout(m_usedBody);
    usedBody->setContentsMargins(0, 0, 0, 0);
    usedBody->setSpacing(10);
    m_usedChart = new TimelineChart(m_usedBody);
    m_usedChart->setFixedHeight(180);
    m_usedChart->setAccessibleName(UiText::t("timeline.used.title"));
    // The chart reports a position on its time axis, which need not be a scan's date; pickUsed()
    // snaps it to one.
    connect(m_usedChart, &TimelineChart::dateDragged, this, [this](double d) { pickUsed(Date(d)); });
    usedBody->addWidget(m_usedChart);
    usedColumn->addWidget(m_usedBody);
    column->addWidget(new PanelBox(QStringLiteral("timeline.used.title"), QStringLiteral("timeline.used.description"), used, nullptr, this));

    // Free space follows the same range.
    auto* free = new QWidget;
    auto* freeColumn = new QVBoxLayout(free);
    freeColumn->setContentsMargins(0, 0, 0, 0);
    m_freeEmpty = messageRow(QStringLiteral("info.circle"), UiText::t("timeline.free.unavailable"), 20, free);
    freeColumn->addWidget(m_freeEmpty);
    m_freeBody = new QWidget(free);
    // The detail row is later appended to this layout, so it lands below the chart and is hidden
    // together with the body.
    auto* freeBody = new QVBoxLayout(m_freeBody);
    freeBody->setContentsMargins(0, 0, 0, 0);
    freeBody->setSpacing(10);
    m_freeChart = new TimelineChart(m_freeBody);
    m_freeChart->setFixedHeight(180);
    m_freeChart->setAccessibleName(UiText::t("timeline.free.title"));
    connect(m_freeChart, &TimelineChart::dateDragged, this, [this](double d) { pickFree(Date(d)); });
    freeBody->addWidget(m_freeChart);
    freeColumn->addWidget(m_freeBody);
    column->addWidget(new PanelBox(QStringLiteral("timeline.free.title"), QStringLiteral("timeline.free.description"), free,
                                   nullptr, this));

    // Has to come last, because it runs refilter(), which uses the charts, messages and bodies
    // created above.
    setSnapshots(std::move(snapshots1), std::move(snapshots2));
}

void StorageTimelineView::setSnapshots(std::vector<StorageSnapshot> snapshots1, std::vector<StorageSnapshot2> snapshots2)
{
    m_all = allPoints(snapshots1, snapshots2);
    // A scan no longer kept in the history cannot stay chosen.
    if (m_usedSelection && !contains(m_all, m_usedSelection->id))
        m_usedSelection.reset();
    if (m_freeSelection && !contains(m_all, m_freeSelection->id))
        m_freeSelection.reset();
    refilter();
}

void StorageTimelineView::setRange(TimeRange range)
{
    m_range = range;
    // The picker is touched only if it shows another range. A call that came from the picker is
    // therefore not sent back to it, while a call from code brings it into line.
    if (m_picker->selection().toInt() != static_cast<int>(range))
        m_picker->setSelection(static_cast<int>(range));
    refilter();
}

void StorageTimelineView::refilter()
{
    // The window is measured from the present moment on each run, so it moves on only when the
    // snapshots or the range are set, not while the view merely stays open.
    m_filtered = filteredPoints(m_all, m_range, Date::now());
    m_free = StorageTimelineModel::freePoints(m_filtered);
    // A chosen scan stays chosen whatever the range: only a drag on its chart changes it.
    std::vector<TimelineRule> rules;
    // The rule marks the first per-scan point within the chosen range, not in the whole history:
    // if per-scan data began 60 days ago, the 30-day range puts it at the oldest per-scan point of
    // those 30 days. No such point means an empty list, which replaces the earlier rule.
    if (const auto first = firstSchema2Date(m_filtered))
        rules.push_back({first->secondsSinceReferenceDate(), R::muted, 0.3, true, UiText::t("timeline.rule.perScan")});
    m_usedChart->setSeries(seriesOf(m_filtered, false));
    m_usedChart->setRules(std::move(rules));
    m_freeChart->setSeries(seriesOf(m_free, true));
    m_usedEmpty->setVisible(m_filtered.empty());
    m_usedBody->setVisible(!m_filtered.empty());
    m_freeEmpty->setVisible(m_free.empty());
    m_freeBody->setVisible(!m_free.empty());
    // The selections are applied again after the series are replaced. A scan from 60 days ago
    // chosen under 90 days keeps its detail row when the range changes to 30, as long as the chart
    // body is shown.
    refreshUsed();
    refreshFree();
}

void StorageTimelineView::pickUsed(Date date)
{
    // Searches only the points in the current range, so a drag cannot choose a scan that is
    // filtered out. An empty list gives no point and clears the selection.
    m_usedSelection = nearestPoint(m_filtered, date);
    refreshUsed();
}

void StorageTimelineView::pickFree(Date date)
{
    m_freeSelection = nearestPoint(m_free, date);
    refreshFree();
}

void StorageTimelineView::refreshUsed()
{
    // Deleting at once takes the old row out of the layout before a new one is added, so two never
    // stand below the chart. The pointer is reset because the early return below would otherwise
    // leave it dangling for the next call.
    delete m_usedDetail;
    m_usedDetail = nullptr;
    if (!m_usedSelection) {
        m_usedChart->setSelectedPoint(std::nullopt);
        return;
    }
    const auto& p = *m_usedSelection;
    m_usedChart->setSelectedPoint(QPointF(p.date.secondsSinceReferenceDate(), static_cast<double>(p.bytes)));
    m_usedDetail = new DetailRow(p, p.bytes, true, m_usedBody);
    m_usedBody->layout()->addWidget(m_usedDetail);
}

void StorageTimelineView::refreshFree()
{
    delete m_freeDetail;
    m_freeDetail = nullptr;
    // The second test guards the dereferences below. Points chosen by a drag come from m_free and
    // carry a value, but the type allows one without.
    if (!m_freeSelection || !m_freeSelection->diskAvailable) {
        m_freeChart->setSelectedPoint(std::nullopt);
        return;
    }
    const auto& p = *m_freeSelection;
    m_freeChart->setSelectedPoint(QPointF(p.date.secondsSinceReferenceDate(), static_cast<double>(*p.diskAvailable)));
    // No badges here: the row shows just the date and the free space of the chosen scan.
    m_freeDetail = new DetailRow(p, *p.diskAvailable, false, m_freeBody);
    m_freeBody->layout()->addWidget(m_freeDetail);
}

} // namespace drovenkel
