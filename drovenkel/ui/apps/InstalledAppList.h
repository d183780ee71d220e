#pragma once

#include "analysis/apps/AppDataLocation.h"
#include "core/AppUsageInfo.h"
#include "platform/AppIconProvider.h"
#include "platform/ArchitectureReader.h"
#include "platform/SourceStatus.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <vector>

namespace drovenkel {

class AppState;

// What a row found in the user's library: the locations, or why nothing could be looked at.
struct RowFootprint {
    std::vector<AppDataLocation> locations;
    SourceStatus status;
};

// The installed applications, one row each: collapsed the application, expanded its data in
// the library (searched once per row). Architectures and icon sources are worked out off the
// main thread once per bundle and kept for the session, so scrolling reads nothing.
class InstalledAppListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit InstalledAppListModel(AppState& state, QObject* parent = nullptr);

    void setApps(std::vector<AppUsageInfo> apps);
    const std::vector<AppUsageInfo>& apps() const { return m_apps; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    bool isExpanded(int row) const;
    void setExpanded(int row, bool expanded);
    bool isLoadingFootprint(int row) const;
    // Absent until the row's search answered.
    std::optional<RowFootprint> footprint(int row) const;
    AppArchitecture architecture(int row) const;
    QIcon icon(int row) const;
    // A footprint found elsewhere (the gallery's fixture); the row then searches no more.
    void presetFootprint(const QString& appID, RowFootprint footprint);
    // One line per location, for the row's height.
    int expandedLines(int row) const;

    // The architecture of a bundle as last read (tests check that a scroll reads no file).
    static std::optional<AppArchitecture> cachedArchitecture(const QString& bundlePath);
    static int architectureReads();

    QString accessibilitySummary(const AppUsageInfo& app) const;
    // The direct build offers the uninstall and searches the library.
    bool isDirectBuild() const;

private:
    void startFootprint(const AppUsageInfo& app);
    void detectMissing();
    void rowsChanged(const QString& bundlePath);

    AppState& m_state;
    std::vector<AppUsageInfo> m_apps;
    QSet<QString> m_expanded;
    QSet<QString> m_loading;
    QHash<QString, RowFootprint> m_footprints;
    QHash<QString, AppIconSource> m_iconSources;
};

class InstalledAppRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kCollapsedHeight = 64;
    static constexpr int kLineHeight = 46;
    static constexpr int kNoteHeight = 28;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    enum class Hit { none, details, uninstall, row };
    static QRect detailsRect(const QRect& row, bool withUninstall);
    static QRect uninstallRect(const QRect& row, bool withUninstall);
};

// The list itself: a click on a row opens or closes it, "Details" and "Deinstallieren" are
// drawn buttons. Keys: Enter or Space opens and closes the current row, Ctrl+Enter shows its
// details, Delete asks to uninstall it.
class InstalledAppListView : public QListView {
    Q_OBJECT
public:
    explicit InstalledAppListView(AppState& state, QWidget* parent = nullptr);
    InstalledAppListModel* listModel() const { return m_model; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

    void toggle(int row);
    void showDetails(int row);
    void requestUninstall(int row);

Q_SIGNALS:
    void uninstallRequested(const AppUsageInfo& app, const std::optional<std::vector<AppDataLocation>>& footprint);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppState& m_state;
    InstalledAppListModel* m_model;
};

} // namespace drovenkel
