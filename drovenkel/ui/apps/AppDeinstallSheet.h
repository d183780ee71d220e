#pragma once

#include "platform/SourceStatus.h"
#include "ui/apps/AppDeinstallModel.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;

// Moves an application bundle and the data it keeps in the user's library to the Trash. The
// sheet is the confirmation: its button hands exactly the ticked items shown to the clean-up,
// a running application is warned about, and items that stayed behind are listed.
class AppDeinstallSheet : public QDialog {
    Q_OBJECT
public:
    // `footprint` as the row found it; absent: the sheet searches itself (direct build only).
    AppDeinstallSheet(AppState& state, AppUsageInfo app, std::optional<std::vector<AppDataLocation>> footprint,
                      QWidget* parent = nullptr);
    // Opens a sheet over the window of `from`, closed and deleted with it.
    static AppDeinstallSheet* present(AppState& state, const AppUsageInfo& app,
                                      const std::optional<std::vector<AppDataLocation>>& footprint, QWidget* from);

    // Running bundles, asked when the sheet opens (tests replace it).
    using RunningBundles = std::function<QStringList()>;
    static void setRunningBundles(RunningBundles source);

    const AppDeinstallModel::Sheet& sheet() const { return m_sheet; }
    bool isLoading() const { return m_loading; }
    bool isWorking() const { return m_working; }
    bool isRunningWarningShown() const;
    QPushButton* moveButton() const { return m_move; }
    QString errorText() const;
    QStringList failureLines() const;
    QString blockedText() const;
    QString totalText() const;
    QList<QCheckBox*> locationBoxes() const { return m_boxes; }

    void moveSelectedToTrash();

private:
    void applyFootprint(const std::vector<AppDataLocation>& footprint, std::optional<SourceStatus> status);
    void rebuildList();
    void rebuildFooter();

    AppState& m_state;
    AppDeinstallModel::Sheet m_sheet;
    std::optional<SourceStatus> m_footprintStatus;
    bool m_loading = false;
    bool m_working = false;
    bool m_running = false;
    QString m_error;
    std::vector<CleanupFailure> m_failures;

    QVBoxLayout* m_list;
    QWidget* m_listContent = nullptr;
    QVBoxLayout* m_footer;
    QWidget* m_footerContent = nullptr;
    QPushButton* m_move = nullptr;
    QPushButton* m_cancel;
    QLabel* m_total = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_blocked = nullptr;
    QLabel* m_runningLabel = nullptr;
    QList<QCheckBox*> m_boxes;
    QStringList m_failureLines;
};

} // namespace drovenkel
