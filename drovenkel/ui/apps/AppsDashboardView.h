#pragma once

#include "ui/apps/AppsDashboardModel.h"

#include <QWidget>

class QVBoxLayout;

namespace drovenkel {

class AppState;
class StatCard;

// The apps hub: cards for the installed applications, their origin and what to act on, each
// leading to its screen. Rebuilt when a field it reads changes.
class AppsDashboardView : public QWidget {
    Q_OBJECT
public:
    explicit AppsDashboardView(AppState& state, QWidget* parent = nullptr);

    const AppsDashboardModel::Dashboard& dashboard() const { return m_dashboard; }
    QList<StatCard*> cards() const;
    // The card with this label key, or nullptr.
    StatCard* card(const QString& labelKey) const;
    void rebuild();

    // Columns of a group in a width: its own count, fewer where cards would get narrower than
    // their words.
    static int columnsFor(int groupColumns, int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRebuild();
    void placeCards();

    AppState& m_state;
    AppsDashboardModel::Dashboard m_dashboard;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    struct PlacedGroup {
        class QGridLayout* grid = nullptr;
        QList<StatCard*> cards;
        int columns = 1;
        int placedColumns = 0;
    };
    std::vector<PlacedGroup> m_groups;
    bool m_pending = false;
};

} // namespace drovenkel
