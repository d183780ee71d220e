#pragma once

#include "ui/overview/OverviewModel.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class RecommendationRow;
class StatCard;

// The dashboard of the overview hub: the disk, six key figures, the pinned favourites, the
// most notable change and the best low-risk recommendation. Rebuilt from the state whenever
// one of the fields it reads changes (several changes at once rebuild once).
class OverviewView : public QWidget {
    Q_OBJECT
public:
    explicit OverviewView(AppState& state, QWidget* parent = nullptr);

    const OverviewModel::Dashboard& dashboard() const { return m_dashboard; }
    QList<StatCard*> metricCards() const;
    QWidget* storageCard() const { return m_storage; }
    QWidget* shortcutsPanel() const { return m_shortcuts; }
    QAbstractButton* changeCard() const { return m_change; }
    RecommendationRow* topRecommendationRow() const { return m_topRow; }
    QList<QAbstractButton*> shortcutButtons() const;
    int builds() const { return m_builds; }

    // Rebuilds now (what the pending rebuild does).
    void rebuild();

private:
    void scheduleRebuild();

    AppState& m_state;
    OverviewModel::Dashboard m_dashboard;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    QWidget* m_storage = nullptr;
    QWidget* m_shortcuts = nullptr;
    QAbstractButton* m_change = nullptr;
    RecommendationRow* m_topRow = nullptr;
    bool m_pending = false;
    int m_builds = 0;
};

} // namespace drovenkel
