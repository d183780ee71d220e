/*
 * Shows the result of a move in two stacked, wrapping labels: a coloured summary and, below it,
 * the reasons for items that stayed. showOutcome and showMessage each replace what the other left
 * behind, so the view can be reused for one move after another. The texts come from
 * CleanupActionModel.
 */
#include "ui/design/CleanupOutcomeView.h"

#include "ui/design/CleanupActionModel.h"
#include "ui/design/UiText.h"

#include <QLabel>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

CleanupOutcomeView::CleanupOutcomeView(const QFont& font, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_summary = UiText::label(QString(), font, R::success, 1.0, this);
    m_reasons = UiText::label(QString(), font, R::text, 1.0, this);
    for (QLabel* label : {m_summary, m_reasons}) {
        label->setWordWrap(true);
        column->addWidget(label);
    }
    m_reasons->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CleanupOutcomeView::showOutcome(const CleanupOutcome& outcome)
{
    m_summary->setText(CleanupActionModel::outcomeText(outcome));
    // One failure is enough for the warning colour, even when other items were moved.
    UiText::setColor(m_summary, Design::color(outcome.failed.empty() ? R::success : R::warning));
    const QStringList reasons = CleanupActionModel::failureLines(outcome);
    m_reasons->setText(reasons.join(QLatin1Char('\n')));
    m_reasons->setVisible(!reasons.isEmpty());
    const QString details = CleanupActionModel::failureDetails(outcome);
    m_summary->setToolTip(UiText::plainToolTip(details));
    m_reasons->setToolTip(UiText::plainToolTip(details));
    show();
}

void CleanupOutcomeView::showMessage(const QString& text, DKColorRole role)
{
    m_summary->setText(text);
    UiText::setColor(m_summary, Design::color(role));
    // The tooltip and reasons of an earlier outcome must go, or they would appear to belong to
    // this message.
    m_summary->setToolTip({});
    m_reasons->clear();
    m_reasons->hide();
    show();
}

QString CleanupOutcomeView::summaryText() const
{
    return m_summary->text();
}

QString CleanupOutcomeView::reasonsText() const
{
    // isHidden tells whether the label itself was hidden, so the reasons can be read even while
    // the window is not on screen; isVisible would be false then.
    return m_reasons->isHidden() ? QString() : m_reasons->text();
}

} // namespace drovenkel
