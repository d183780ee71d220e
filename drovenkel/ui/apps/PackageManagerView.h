#pragma once

#include "core/HomebrewPackage.h"
#include "export/ExportFormat.h"
#include "state/ExportResult.h"
#include "ui/apps/PackageManagerModel.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class DKResponsivePicker;

// The packages, one row each: kind, name, version, dependencies, size and "Entfernen…".
class PackageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setPackages(std::vector<HomebrewPackage> packages);
    const std::vector<HomebrewPackage>& packages() const { return m_packages; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<HomebrewPackage> m_packages;
};

class PackageRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 56;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static QRect removeRect(const QRect& row);
};

// Click on "Entfernen…" (or Enter, Space or Delete on the current row) asks for the sheet.
class PackageListView : public QListView {
    Q_OBJECT
public:
    explicit PackageListView(QWidget* parent = nullptr);
    PackageListModel* listModel() const { return m_model; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

Q_SIGNALS:
    void removeRequested(const HomebrewPackage& package);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PackageListModel* m_model;
};

// The Homebrew packages of the last scan: counts, filter, order, exports of the whole list
// and of a reinstall script, and the sheet per package. Where Homebrew could not be looked
// for, the screen says so instead of claiming it is not installed.
class PackageManagerView : public QWidget {
    Q_OBJECT
public:
    explicit PackageManagerView(AppState& state, QWidget* parent = nullptr);

    PackageManagerModel::Body body() const { return m_body; }
    PackageListView* list() const { return m_list; }
    void setFilter(PackageManagerModel::Filter filter);
    void setSortOrder(PackageManagerModel::SortOrder sort);
    void setExportFormat(ExportFormat format);
    void exportList();
    void exportReinstallScript();
    bool isExporting() const { return m_exporting; }
    QString statusText() const;
    QString headerText() const;
    QString noteText() const;
    void openSheet(const HomebrewPackage& package);

    // Whether MacPorts and Nix are present (tests replace it).
    using OtherManagers = std::function<std::pair<bool, bool>()>;
    static void setOtherManagers(OtherManagers probe);

private:
    void rebuild();
    void scheduleRebuild();
    void finishExport(const std::optional<ExportResult>& result);
    void startExport(const QString& name, std::function<QByteArray()> make);

    AppState& m_state;
    PackageManagerModel::Filter m_filter = PackageManagerModel::Filter::all;
    PackageManagerModel::SortOrder m_sort = PackageManagerModel::SortOrder::size;
    ExportFormat m_format = ExportFormat::markdown;
    PackageManagerModel::Body m_body = PackageManagerModel::Body::noScan;
    std::optional<ExportResult> m_status;
    bool m_exporting = false;
    bool m_pending = false;

    QLabel* m_header;
    QComboBox* m_sortMenu;
    QVBoxLayout* m_body_layout;
    QWidget* m_content = nullptr;
    PackageListView* m_list = nullptr;
    QLabel* m_note;
    QWidget* m_noteBox;
};

} // namespace drovenkel
