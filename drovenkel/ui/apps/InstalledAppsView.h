#pragma once

#include "analysis/apps/AppDataLocation.h"
#include "export/ExportFormat.h"
#include "ui/apps/InstalledAppsModel.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class DKResponsivePicker;
class FilterChipRow;
class InstalledAppListView;
class ListExport;

// The installed applications: usage and order pickers, origin chips, the list (one row per
// application) and the exports of the whole list and of a reinstall script. The choices are
// kept in the current navigation entry, so going back restores them.
class InstalledAppsView : public QWidget {
    Q_OBJECT
public:
    explicit InstalledAppsView(AppState& state, QWidget* parent = nullptr);

    const InstalledAppsModel::Choices& choices() const { return m_choices; }
    void setChoices(const InstalledAppsModel::Choices& choices);
    InstalledAppsModel::Body body() const { return m_body; }
    InstalledAppListView* list() const { return m_list; }
    QWidget* bodyWidget() const { return m_bodyWidget; }
    // The pickers and origin chips, shown only while there are applications to choose among.
    bool showsChoices() const;

    // The exports as their buttons start them; the format is the one chosen now.
    void exportList();
    void exportReinstallScript();
    void setExportFormat(ExportFormat format);
    QPushButton* listExportButton() const { return m_listButton; }
    QPushButton* scriptButton() const { return m_scriptButton; }
    QWidget* statusRow() const { return m_statusRow; }
    QString statusText() const;
    bool isExporting() const;

    // Opens the uninstall sheet (the list's button and Delete key come here).
    void openUninstall(const struct AppUsageInfo& app, const std::optional<std::vector<AppDataLocation>>& footprint);

private:
    void rebuild();
    void scheduleRebuild();
    void writeChoices();
    void showStatus();

    AppState& m_state;
    ListExport* m_export;
    InstalledAppsModel::Choices m_choices;
    InstalledAppsModel::Body m_body = InstalledAppsModel::Body::noScan;
    ExportFormat m_format = ExportFormat::markdown;
    bool m_pending = false;

    QWidget* m_header;
    DKResponsivePicker* m_usagePicker;
    DKResponsivePicker* m_sortPicker;
    FilterChipRow* m_originRow;
    QWidget* m_exportControls;
    QPushButton* m_scriptButton;
    QComboBox* m_formatMenu;
    QPushButton* m_listButton;
    QWidget* m_statusRow;
    QVBoxLayout* m_statusLayout;
    QWidget* m_banner;
    QVBoxLayout* m_bodyLayout;
    QWidget* m_bodyWidget = nullptr;
    InstalledAppListView* m_list = nullptr;
};

} // namespace drovenkel
