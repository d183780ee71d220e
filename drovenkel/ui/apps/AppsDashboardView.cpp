/*
 * Turns the dashboard computed by AppsDashboardModel::make into widgets: headed groups of
 * clickable stat cards, or one placeholder when there is nothing to show. A relevant change of
 * AppState queues one rebuild on the event loop, which replaces the whole content widget. The
 * rebuild also records each group's grid and cards in m_groups, and placeCards uses that record to
 * spread the cards over as many columns as the current width allows, again after each resize.
 */
#include "ui/apps/AppsDashboardView.h"

#include "state/AppState.h"
#include "ui/shared/SectionNavigation.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/StatCard.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

AppsDashboardView::AppsDashboardView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        switch (f) {
        case F::installedApps:
        case F::installedAppsStatus:
        case F::lastScanDate:
        case F::homebrewPackages:
        case F::appRemnants:
        case F::appUpdates:
        case F::projectFinds:
        case F::storageSources: scheduleRebuild(); break;
        default: break;
        }
    });
    rebuild();
}

void AppsDashboardView::scheduleRebuild()
{
    // Several fields changing in one go lead to a single rebuild. A direct rebuild() clears
    // m_pending, so a timer still queued then does nothing.
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            rebuild();
    });
}

QList<StatCard*> AppsDashboardView::cards() const
{
    return m_content ? m_content->findChildren<StatCard*>() : QList<StatCard*>{};
}

StatCard* AppsDashboardView::card(const QString& labelKey) const
{
    return m_content ? m_content->findChild<StatCard*>(labelKey) : nullptr;
}

void AppsDashboardView::rebuild()
{
    m_pending = false;
    m_dashboard = AppsDashboardModel::make(m_state, m_state.services().isDirectBuild, Date::now());
    // deleteLater keeps the old cards alive until control returns to the event loop, in case a
    // card's own click led here; hiding them at once stops old and new content from showing
    // together.
    if (m_content) {
        m_content->hide();
        m_column->removeWidget(m_content);
        m_content->deleteLater();
    }
    // Must be emptied before the early returns: the entries point to grids and cards of the
    // content just dropped, and a later resize would still reach them through placeCards.
    m_groups.clear();
    if (m_dashboard.unavailable) {
        m_content = makeSourceUnavailableView(QStringLiteral("square.grid.2x2"), std::nullopt, *m_dashboard.unavailable, this);
        m_column->addWidget(m_content);
        return;
    }
    if (m_dashboard.emptyTitleKey) {
        m_content = new EmptyStateView(QStringLiteral("square.grid.2x2"), std::nullopt, *m_dashboard.emptyTitleKey,
                                       m_dashboard.emptyHintKey.value_or(QString()), this);
        m_column->addWidget(m_content);
        return;
    }
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    AppState& state = m_state;
    for (const auto& group : m_dashboard.groups) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        auto* heading = UiText::label(UiText::t(group.headingKey).toUpper(), Typography::systemFont(10, QFont::DemiBold), R::muted, 1.0, content);
        heading->setContentsMargins(4, 0, 4, 0);
        box->addWidget(heading);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(10);
        PlacedGroup placed;
        placed.grid = grid;
        placed.columns = group.columns;
        for (const auto& card : group.cards) {
            StatCardContent face;
            face.icon = card.icon;
            face.value = card.value;
            face.label = UiText::t(card.labelKey);
            face.detail = card.sublabel;
            face.iconRole = card.tint.role;
            face.detailRole = R::muted;
            const AppSection target = card.target;
            auto* widget = new StatCard(face, [&state, target] { navigateToSection(state, target); }, content);
            // The label key doubles as the object name, which is what card() searches for.
            widget->setObjectName(card.labelKey);
            widget->setAccessibleName(face.label);
            widget->setMinimumHeight(110);
            placed.cards << widget;
        }
        m_groups.push_back(placed);
        box->addLayout(grid);
        column->addLayout(box);
    }
    column->addStretch(1);
    m_content = content;
    m_column->addWidget(content);
    placeCards();
}

} // namespace drovenkel

namespace drovenkel {

// Each card needs 170 plus a gap of 10, and the last has no gap, hence the added spacing. For a
// group of four, 710 gives 720 / 180 = 4 columns, 530 gives 3 and so becomes 2, and 100 gives 0,
// raised to 1.
int AppsDashboardView::columnsFor(int groupColumns, int width)
{
    constexpr int kCardWidth = 170; // the narrowest card whose caption words still fit
    constexpr int kSpacing = 10;
    const int fit = std::clamp((width + kSpacing) / (kCardWidth + kSpacing), 1, std::max(groupColumns, 1));
    // Four cards in three columns would leave one alone: two rows of two instead.
    return groupColumns == 4 && fit == 3 ? 2 : fit;
}

void AppsDashboardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

void AppsDashboardView::placeCards()
{
    // Before the view has a width, a wide one is assumed so that the cards get a place at all.
    const int w = width() > 0 ? width() : 1100;
    for (auto& group : m_groups) {
        const int columns = columnsFor(group.columns, w);
        // placedColumns starts at 0 and columnsFor returns at least 1, so a fresh group is always
        // laid out; later resizes cost nothing until the count changes.
        if (columns == group.placedColumns)
            continue;
        for (StatCard* card : group.cards)
            group.grid->removeWidget(card);
        // Columns no longer used go back to stretch 0. Otherwise, going from 4 to 2, the two empty
        // ones would still take half the width.
        for (int c = 0; c < std::max(group.columns, group.placedColumns); ++c)
            group.grid->setColumnStretch(c, c < columns ? 1 : 0);
        for (int i = 0; i < group.cards.size(); ++i)
            group.grid->addWidget(group.cards[i], i / columns, i % columns);
        group.placedColumns = columns;
    }
}

} // namespace drovenkel
