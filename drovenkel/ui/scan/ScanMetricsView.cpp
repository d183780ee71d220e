#include "ui/scan/ScanMetricsView.h"

#include "ui/design/Design.h"
#include "ui/design/PanelParts.h"
#include "ui/design/RoundedPanel.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/ExplainViews.h"
#include "ui/scan/ScanMetricsModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

constexpr int kBarWidth = 60;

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

    auto* summary = new QHBoxLayout;
    summary->setSpacing(20);
    for (const auto& tile : ScanMetricsModel::tiles(m_metrics, locale)) {
        auto* t = new QVBoxLayout;
        t->setSpacing(2);
        auto* value = UiText::label(tile.value, Typography::brandMono(13), R::text, 1.0, card);
        m_tileValues << value;
        t->addWidget(value);
        t->addWidget(UiText::label(UiText::t(tile.captionKey), Typography::brandBody(10), R::muted, 1.0, card));
        summary->addLayout(t);
    }
    summary->addStretch(1);
    m_started = UiText::label(QString(), Typography::brandMono(10), R::muted, 1.0, card);
    summary->addWidget(m_started, 0, Qt::AlignVCenter);
    body->addLayout(summary);
    body->addWidget(dividerLine(card));

    auto* table = new QVBoxLayout;
    table->setSpacing(3);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    const QFont headFont = Typography::brandBody(10, QFont::DemiBold);
    auto* phaseHead = UiText::label(UiText::t("metrics.phase.label"), headFont, R::muted, 1.0, card);
    phaseHead->setMinimumWidth(140);
    header->addWidget(phaseHead);
    header->addStretch(1);
    header->addWidget(fixed(UiText::label(UiText::t("metrics.phase.duration"), headFont, R::muted, 1.0, card), 80, Qt::AlignRight));
    header->addWidget(fixed(UiText::label(UiText::t("metrics.phase.items"), headFont, R::muted, 1.0, card), 70, Qt::AlignRight));
    table->addLayout(header);
    for (const auto& r : ScanMetricsModel::phaseRows(m_metrics, locale)) {
        auto* rowWidget = new PhaseRow(r.striped, card);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(4, 3, 4, 3);
        auto* label = UiText::label(r.label, Typography::brandMono(11), R::text, 1.0, rowWidget);
        label->setMinimumWidth(140);
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(new ShareBar(r.share, rowWidget), 0, Qt::AlignVCenter);
        row->addWidget(fixed(UiText::label(r.duration, Typography::brandMono(11), R::text, 1.0, rowWidget), 80, Qt::AlignRight));
        row->addWidget(fixed(UiText::label(r.items, Typography::brandMono(11), R::muted, 1.0, rowWidget), 70, Qt::AlignRight));
        table->addWidget(rowWidget);
        ++m_rows;
    }
    body->addLayout(table);
    column->addWidget(card);

    m_timer = new QTimer(this);
    m_timer->setInterval(60 * 1000);
    connect(m_timer, &QTimer::timeout, this, &ScanMetricsView::refreshStarted);
    m_timer->start();
    refreshStarted();
}

void ScanMetricsView::refreshStarted()
{
    m_started->setText(ScanMetricsModel::startedText(m_metrics.startedAt, Date::now(), UiText::locale()));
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
