/*
 * Builds the body of the forecast card and hands it to PanelBox. A result with a forecast leads to
 * the figures, one without leads to the reason. ForecastCardModel supplies the texts and most
 * colour roles, and the functions here lay them out. The view keeps nothing of the result, so a
 * new result needs a new view.
 */
#include "ui/history/StorageForecastView.h"

#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/history/ForecastCardModel.h"
#include "ui/history/HistoryWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace W = HistoryWidgets;

namespace {

// A word on a rounded tint of its own colour.
class TintBadge : public QLabel {
public:
    TintBadge(const QString& text, DKColorRole role, QWidget* parent) : QLabel(text, parent), m_role(role)
    {
        // Plain text keeps the label from reading markup into the word.
        setTextFormat(Qt::PlainText);
        setFont(Typography::brandBody(10, QFont::DemiBold));
        setContentsMargins(8, 3, 8, 3);
        UiText::setColor(this, Design::color(role));
        // A fixed policy holds the badge at its size hint, so the tint hugs the word instead of
        // stretching with the layout.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The tint goes down first, so that the label's text lands on top of it. The painter must
        // end before QLabel::paintEvent() runs, because a widget can have only one active painter
        // at a time.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(m_role, 0.12));
        p.drawRoundedRect(QRectF(rect()), 5, 5);
        p.end();
        QLabel::paintEvent(e);
    }

private:
    DKColorRole m_role;
};

QWidget* unavailableContent(const ForecastUnavailableReason& reason)
{
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    // Aligned to the top, the icon stays beside the first line when the reason wraps.
    row->addWidget(W::icon(QStringLiteral("clock.badge.questionmark"), 18, R::muted, 1.0, w), 0, Qt::AlignTop);
    auto* text = UiText::label(ForecastCardModel::reasonText(reason), Typography::brandBody(12), R::muted, 1.0, w);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("forecastReason"));
    row->addWidget(text, 1);
    return w;
}

// Returns a layout that has no parent yet; the caller must add it to another layout. The label
// already belongs to owner.
QHBoxLayout* labelledRow(const QString& labelText, QWidget* owner)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* label = UiText::label(labelText, Typography::brandBody(11), R::muted, 1.0, owner);
    // The fixed width makes the values of the range row and the scan root row start at the same x.
    label->setFixedWidth(72);
    row->addWidget(label);
    return row;
}

// Stacks the value above its caption; both arrive as finished text, so the caller translates.
QWidget* statistic(const QString& value, const QString& label, QWidget* owner)
{
    auto* w = new QWidget(owner);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(UiText::label(value, Typography::brandMono(11), R::text, 1.0, w));
    column->addWidget(UiText::label(label, Typography::brandBody(9), R::muted, 1.0, w));
    return w;
}

QWidget* forecastContent(const StorageForecast& f)
{
    const ForecastCardModel::Card c = ForecastCardModel::card(f);
    auto* w = new QWidget;
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* headline = new QHBoxLayout;
    headline->setSpacing(12);
    auto* value = new QVBoxLayout;
    value->setSpacing(2);
    value->addWidget(UiText::label(UiText::t("forecast.predicted.context"), Typography::brandBody(10), R::muted, 1.0, w));
    // A predicted size gets the large display font; without one the text that stands in its place
    // is set in the smaller body font.
    auto* valueText = f.predictedBytes ? UiText::label(c.value.text, Typography::brandDisplay(22, QFont::DemiBold), c.value.role, 1.0, w)
                                       : UiText::label(c.value.text, Typography::brandBody(12, QFont::DemiBold), c.value.role, 1.0, w);
    valueText->setObjectName(QStringLiteral("forecastValue"));
    value->addWidget(valueText);
    value->addWidget(UiText::label(c.valueCaption, Typography::brandBody(11), R::muted, 1.0, w));
    headline->addLayout(value);
    // The badge and the daily change sit at the bottom edge, level with the caption under the
    // value. The stretch between them pushes the change to the right.
    headline->addWidget(new TintBadge(c.confidence.text, c.confidence.role, w), 0, Qt::AlignBottom);
    headline->addStretch(1);
    auto* change = UiText::label(c.dailyChange.text, Typography::brandMono(12), c.dailyChange.role, 1.0, w);
    change->setObjectName(QStringLiteral("forecastDailyChange"));
    headline->addWidget(change, 0, Qt::AlignBottom);
    column->addLayout(headline);

    auto* range = labelledRow(UiText::t("forecast.range.label"), w);
    range->addWidget(UiText::label(c.lowerBound, Typography::brandMono(11), R::muted, 1.0, w));
    range->addWidget(W::icon(QStringLiteral("arrow.right"), 9, R::muted, 1.0, w));
    range->addWidget(UiText::label(c.upperBound, Typography::brandMono(11), R::muted, 1.0, w));
    range->addStretch(1);
    column->addLayout(range);

    // The row is left out when the card has no scan root. A long one is elided on the left, so its
    // end stays readable.
    if (c.scanRoot) {
        auto* root = labelledRow(UiText::t("forecast.scanroot.label"), w);
        root->addWidget(W::elided(*c.scanRoot, Typography::brandMono(11), R::muted, Qt::ElideLeft, w), 1);
        column->addLayout(root);
    }
    column->addWidget(W::divider(1.0, w));

    auto* stats = new QHBoxLayout;
    stats->setSpacing(16);
    stats->addWidget(statistic(c.dataPoints, UiText::t("forecast.datapoints"), w));
    stats->addWidget(statistic(c.fit, QStringLiteral("R\u00B2"), w));
    stats->addWidget(statistic(c.period, UiText::t("forecast.period.label"), w));
    stats->addStretch(1);
    column->addLayout(stats);

    // The hint comes last, below the statistics, and wraps in the width left beside its icon.
    if (c.showsLowConfidenceHint) {
        auto* hint = new QHBoxLayout;
        hint->setSpacing(6);
        hint->addWidget(W::icon(QStringLiteral("exclamationmark.triangle"), 11, R::warning, 1.0, w));
        auto* text = UiText::label(UiText::t("forecast.lowconfidence.hint"), Typography::brandBody(11), R::muted, 1.0, w);
        text->setWordWrap(true);
        hint->addWidget(text, 1);
        column->addLayout(hint);
    }
    return w;
}

// Chooses between the two bodies. A result without a forecast must carry a reason, since the
// pointer is dereferenced without a test.
QWidget* forecastContent(const StorageForecastResult& result)
{
    if (const auto* f = result.forecast())
        return forecastContent(*f);
    return unavailableContent(*result.unavailableReason());
}

} // namespace

// The body is built while the base class is being initialised, before this object exists as a
// widget. That is why the builders are free functions and return a widget without a parent.
StorageForecastView::StorageForecastView(const StorageForecastResult& result, QWidget* parent)
    : PanelBox(QStringLiteral("forecast.section.title"), QStringLiteral("forecast.section.subtitle"), forecastContent(result), nullptr,
               parent)
{
}

} // namespace drovenkel
