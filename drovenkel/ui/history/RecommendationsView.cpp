/*
 * Draws the recommendation panels and replaces them as a whole when the recommendations or the
 * stored profile preferences change. rebuild() asks the model for the panels, builds a fresh
 * content widget and swaps it in; rows() reads the rows back from that widget.
 */
#include "ui/history/RecommendationsView.h"

#include "state/AppState.h"
#include "ui/design/SharedViews.h"
#include "ui/shared/RecommendationRow.h"
#include "ui/history/RecommendationsModel.h"

#include <QVBoxLayout>

namespace drovenkel {

RecommendationsView::RecommendationsView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::recommendations || f == AppState::Field::storedProfilePreferences)
            rebuild();
    });
    rebuild();
}

QList<RecommendationRow*> RecommendationsView::rows() const
{
    // The search covers the current content alone, so rows of a replaced one that still awaits
    // deletion aren't returned.
    return m_content ? m_content->findChildren<RecommendationRow*>() : QList<RecommendationRow*>{};
}

void RecommendationsView::rebuild()
{
    // deleteLater() leaves the old content alive until control is back in the event loop, so it's
    // hidden at once to keep it from showing beside the new one.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    const auto panels = RecommendationsModel::panels(m_state.recommendations(), m_state.storedProfilePreferences());
    m_empty = panels.empty();
    if (m_empty) {
        column->addWidget(new EmptyStateView(QStringLiteral("sparkles"), std::nullopt, QStringLiteral("recommendations.empty.title"),
                                             QStringLiteral("recommendations.empty.hint"), content),
                          1);
    }
    for (const auto& panel : panels) {
        auto* rows = new QWidget;
        auto* rowColumn = new QVBoxLayout(rows);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(8);
        for (const auto& r : panel.rows)
            rowColumn->addWidget(new RecommendationRow(r, panel.prominent, rows));
        auto* box = new PanelBox(panel.titleKey, std::nullopt, rows, nullptr, content);
        box->setSubtitleText(panel.subtitle);
        column->addWidget(box);
    }
    // The stretch takes the spare height and keeps the panels at the top; the empty state has its
    // own stretch.
    if (!m_empty)
        column->addStretch(1);
    m_content = content;
    m_column->addWidget(content, 1);
}

} // namespace drovenkel
