#pragma once

#include "core/HomebrewPackage.h"
#include "export/ExportFormat.h"
#include "ui/apps/PackageManagerModel.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class DKResponsivePicker;
class PackageListView;
class PackageRowMemory;
class ListExport;

// The Homebrew packages of the last scan: counts, filter, order, exports of the whole list
// and of a reinstall script, and the sheet per package. Where Homebrew could not be looked
// for, the screen says so instead of claiming it is not installed.
class PackageManagerView : public QWidget {
    Q_OBJECT
public:
    explicit PackageManagerView(AppState& state, QWidget* parent = nullptr);

    PackageManagerModel::Body body() const { return m_body; }
    PackageListView* list() const { return m_list; }
    PackageRowMemory& rows() const { return *m_rows; }
    void setFilter(PackageManagerModel::Filter filter);
    void setSortOrder(PackageManagerModel::SortOrder sort);
    void setExportFormat(ExportFormat format);
    void exportList();
    void exportReinstallScript();
    bool isExporting() const;
    QString statusText() const;
    QString headerText() const; // empty while the counts are hidden
    bool showsSortOrder() const;
    QComboBox* sortMenu() const { return m_sortMenu; }
    QString noteText() const;
    void openSheet(const HomebrewPackage& package);

    // Whether MacPorts and Nix are present (tests replace it).
    using OtherManagers = std::function<std::pair<bool, bool>()>;
    static void setOtherManagers(OtherManagers probe);

private:
    void rebuild();
    void scheduleRebuild();

    AppState& m_state;
    PackageManagerModel::Filter m_filter = PackageManagerModel::Filter::all;
    PackageManagerModel::SortOrder m_sort = PackageManagerModel::SortOrder::size;
    ExportFormat m_format = ExportFormat::markdown;
    PackageManagerModel::Body m_body = PackageManagerModel::Body::noScan;
    bool m_pending = false;

    QLabel* m_header;
    QComboBox* m_sortMenu;
    QVBoxLayout* m_body_layout;
    QWidget* m_content = nullptr;
    PackageListView* m_list = nullptr;
    PackageRowMemory* m_rows;
    ListExport* m_export;
    QLabel* m_note;
    QWidget* m_noteBox;
};

} // namespace drovenkel
