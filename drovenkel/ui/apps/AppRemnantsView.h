#pragma once

#include "ui/apps/AppRemnantsModel.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace drovenkel {

class AppState;
class CleanupActionButton;

// The data of removed applications, one panel per application with its move to the Trash.
// An application installed again since the scan gets no button: its data are in use.
class AppRemnantsView : public QWidget {
    Q_OBJECT
public:
    explicit AppRemnantsView(AppState& state, QWidget* parent = nullptr);

    const AppRemnantsModel::Screen& screen() const { return m_screen; }
    QList<CleanupActionButton*> cleanupButtons() const;
    void rebuild();

    // The bundle ids installed right now, asked just before a removal (tests replace it).
    using InstalledNow = std::function<QSet<QString>()>;
    static void setInstalledNow(InstalledNow source);

private:
    void scheduleRebuild();

    AppState& m_state;
    AppRemnantsModel::Screen m_screen;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    bool m_pending = false;
};

} // namespace drovenkel
