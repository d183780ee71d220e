#pragma once

#include <QWidget>

class QGridLayout;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class DeferredRebuild;
class StatCard;

// The system-maintenance hub: one tile per analysis area with its total, or with what is known
// about it when there is no total (not checked yet, not available here and why, nothing found).
// A tile opens its area's screen. It reads results only: it starts nothing and removes nothing.
class SystemMaintenanceView : public QWidget {
    Q_OBJECT
public:
    explicit SystemMaintenanceView(AppState& state, QWidget* parent = nullptr);

    // The tile of an area by its id ("junk", "backups", …); none when this build has no such tile.
    StatCard* tile(const QString& id) const;
    void rebuild();

private:
    AppState& m_state;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    DeferredRebuild* m_rebuild = nullptr;
};

} // namespace drovenkel
