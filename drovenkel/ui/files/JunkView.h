#pragma once

#include "ui/files/JunkModel.h"

#include <QWidget>

class QVBoxLayout;

namespace drovenkel {

class AppState;
class CleanupActionButton;

// The junk and caches of the last scan by category, each item with its risk and its own move
// to the Trash. Rebuilt from the state when its junk lists or the scan change.
class JunkView : public QWidget {
    Q_OBJECT
public:
    explicit JunkView(AppState& state, QWidget* parent = nullptr);

    const JunkModel::Screen& screen() const { return m_screen; }
    QList<CleanupActionButton*> cleanupButtons() const;
    void rebuild();

private:
    AppState& m_state;
    JunkModel::Screen m_screen;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    bool m_pending = false;
};

} // namespace drovenkel
