#include "ui/scan/ScanMetricsView.h"

#include "ui/design/Design.h"
#include "ui/design/FlowRowLayout.h"
#include "ui/design/PanelParts.h"
#include "ui/design/RoundedPanel.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/ExplainViews.h"
#include "ui/scan/ScanMetricsModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace drovenkel {

using R = DKColorRole;

namespace {

constexpr int kBarWidth = 60;
constexpr int kShownRows = 8;   // more scroll
constexpr int kLeastRows = 3;   // where the screen around has little room

// A phase's share as a bar growing from the right edge of its area.
class ShareBar : public QWidget {
public:
    ShareBar(double share, QWidget* parent) : QWidget(parent), m_share(share) { setFixedSize(kBarWidth, 10); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_share <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::accent, 0.25));
        const double w = width() * m_share;
        p.drawRoundedRect(QRectF(width() - w, 0, w, height()), 2, 2);
    }

private:
    double m_share;
};

// A table row, the odd ones on a faint stripe.
class PhaseRow : public QWidget {
public:
    PhaseRow(bool striped, QWidget* parent) : QWidget(parent), m_striped(striped) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_striped)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::base, 0.3));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }

private:
    bool m_striped;
};

QLabel* fixed(QLabel* label, int width, Qt::Alignment alignment)
{
    label->setFixedWidth(width);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// A column as wide as its widest text at the size the user chose, and never narrower than at the
// standard size.
int columnWidth(int least, const QFont& font, const QStringList& texts)
{
    const QFontMetrics fm(font);
    int width = least;
    for (const QString& text : texts)
        width = std::max(width, fm.horizontalAdvance(text) + 12); // a gap to the column before
    return width;
}

// The phase rows under the header: as tall as eight rows where there is room, down to three
// where the screen around has little, scrolling the rest.
class PhaseTable : public QScrollArea {
public:
    PhaseTable(int preferredHeight, int leastHeight, QWidget* parent) : QScrollArea(parent), m_preferred(preferredHeight)
    {
        setMinimumHeight(leastHeight);
        setMaximumHeight(preferredHeight);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), m_preferred}; }
    QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), minimumHeight()}; }

private:
    int m_preferred;
};

} // namespace

ScanMetricsView::ScanMetricsView(ScanRunMetrics metrics, QWidget* parent) : QWidget(parent), m_metrics(std::move(metrics))
{
    const QLocale locale = UiText::locale();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QFont titleFont = Typography::brandBody(12, QFont::DemiBold);
    titleFont.setCapitalization(QFont::AllUppercase);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    column->addWidget(UiText::label(UiText::t("metrics.section.title"), titleFont, R::muted, 1.0, this));

    auto* card = new RoundedPanel(Design::color(R::panel), QColor(), 14, this);
    auto* body = new QVBoxLayout(card);
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(6);

    // The tiles side by side and the start time at the right; on a narrow card at a large text
    // size the time (or a tile) continues on the next line, each read whole.
    auto* summary = new FlowRowLayout(20, 8);
    summary->setLastItemTrailing(true);
    for (const auto& tile : ScanMetricsModel::tiles(m_metrics, locale)) {
        auto* tileWidget = new QWidget(card);
        auto* t = new QVBoxLayout(tileWidget);
        t->setContentsMargins(0, 0, 0, 0);
        t->setSpacing(2);
        auto* value = UiText::label(tile.value, Typography::brandMono(13), R::text, 1.0, tileWidget);
        m_tileValues << value;
        t->addWidget(value);
        t->addWidget(UiText::label(UiText::t(tile.captionKey), Typography::brandBody(10), R::muted, 1.0, tileWidget));
        summary->addWidget(tileWidget);
    }
    m_started = UiText::label(QString(), Typography::brandMono(10), R::muted, 1.0, card);
    m_started->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    summary->addWidget(m_started);
    body->addLayout(summary);
    body->addWidget(dividerLine(card));

    auto* table = new QVBoxLayout;
    table->setSpacing(3);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    const QFont headFont = Typography::brandBody(10, QFont::DemiBold);
    const QFont cellFont = Typography::brandMono(11);
    const auto phaseRows = ScanMetricsModel::phaseRows(m_metrics, locale);
    const QString durationHead = UiText::t("metrics.phase.duration");
    const QString itemsHead = UiText::t("metrics.phase.items");
    QStringList durations;
    QStringList items;
    for (const auto& r : phaseRows) {
        durations << r.duration;
        items << r.items;
    }
    const int durationWidth = std::max(columnWidth(80, cellFont, durations), columnWidth(80, headFont, {durationHead}));
    const int itemsWidth = std::max(columnWidth(70, cellFont, items), columnWidth(70, headFont, {itemsHead}));
    auto* phaseHead = UiText::label(UiText::t("metrics.phase.label"), headFont, R::muted, 1.0, card);
    phaseHead->setMinimumWidth(140);
    header->addWidget(phaseHead);
    header->addStretch(1);
    header->addWidget(fixed(UiText::label(durationHead, headFont, R::muted, 1.0, card), durationWidth, Qt::AlignRight));
    header->addWidget(fixed(UiText::label(itemsHead, headFont, R::muted, 1.0, card), itemsWidth, Qt::AlignRight));
    table->addLayout(header);
    // The rows keep their height; a long run's many phases scroll under the header.
    auto* rowsHost = new QWidget;
    auto* rows = new QVBoxLayout(rowsHost);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(3);
    int shownHeight = 0;
    int leastHeight = 0;
    for (const auto& r : phaseRows) {
        auto* rowWidget = new PhaseRow(r.striped, rowsHost);
        rowWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(4, 3, 4, 3);
        auto* label = UiText::label(r.label, cellFont, R::text, 1.0, rowWidget);
        label->setMinimumWidth(140);
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(new ShareBar(r.share, rowWidget), 0, Qt::AlignVCenter);
        row->addWidget(fixed(UiText::label(r.duration, cellFont, R::text, 1.0, rowWidget), durationWidth, Qt::AlignRight));
        row->addWidget(fixed(UiText::label(r.items, cellFont, R::muted, 1.0, rowWidget), itemsWidth, Qt::AlignRight));
        rows->addWidget(rowWidget);
        const int step = rowWidget->sizeHint().height() + (m_rows > 0 ? rows->spacing() : 0);
        if (m_rows < kShownRows)
            shownHeight += step;
        if (m_rows < kLeastRows)
            leastHeight += step;
        ++m_rows;
    }
    m_table = new PhaseTable(shownHeight, leastHeight, card);
    m_table->setWidget(rowsHost);
    rowsHost->setAutoFillBackground(false); // on the card's panel
    m_table->setWidgetResizable(true);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->viewport()->setAutoFillBackground(false);
    m_table->setVisible(m_rows > 0);
    table->addWidget(m_table);
    body->addLayout(table);
    column->addWidget(card);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ScanMetricsView::refreshStarted);
    refreshStarted();
}

void ScanMetricsView::refreshStarted()
{
    const Date now = Date::now();
    m_started->setText(ScanMetricsModel::startedText(m_metrics.startedAt, now, UiText::locale()));
    // The text keeps itself current: while it counts seconds (the first hour) at the next whole
    // second of the run, then at the next whole minute.
    const double elapsed = std::clamp(now.secondsSince(m_metrics.startedAt), 0.0, 9.0e15);
    const qint64 ms = std::isfinite(elapsed) ? static_cast<qint64>(elapsed * 1000) : 0;
    const qint64 step = ms < 3600 * 1000 ? 1000 : 60 * 1000;
    m_timer->start(static_cast<int>(step - ms % step) + 1);
}

QString ScanMetricsView::startedText() const { return m_started->text(); }

QStringList ScanMetricsView::tileValues() const
{
    QStringList out;
    for (auto* l : m_tileValues)
        out << l->text();
    return out;
}

int ScanMetricsView::phaseRowCount() const { return m_rows; }

} // namespace drovenkel
