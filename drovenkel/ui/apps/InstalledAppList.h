#pragma once

#include "analysis/apps/AppDataLocation.h"
#include "core/AppUsageInfo.h"
#include "platform/AppIconProvider.h"
#include "platform/ArchitectureReader.h"
#include "platform/SourceStatus.h"
#include "ui/design/ActionRowListView.h"

#include <QAbstractListModel>
#include <QHash>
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
    ~InstalledAppListModel() override;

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

    // The location path whose copy was confirmed last (for 1.5 seconds).
    QString copiedPath() const { return m_copied->path(); }
    void confirmCopied(const QString& path) { m_copied->confirm(path); }
    // The direct build offers the uninstall and searches the library.
    bool isDirectBuild() const;

private:
    void startFootprint(const AppUsageInfo& app);
    void answerFootprint(const QString& id, RowFootprint footprint);
    void detectMissing();
    void rowsChanged(const QString& bundlePath);

    AppState& m_state;
    std::vector<AppUsageInfo> m_apps;
    QSet<QString> m_expanded;
    QSet<QString> m_loading;
    QHash<QString, RowFootprint> m_footprints;
    CopyConfirmation* m_copied;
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

    // The buttons of a row: "Details", "Deinstallieren", then per listed location its reveal
    // and copy chips (locationReveal + 2k, locationCopy + 2k).
    enum Part { details = 0, uninstall = 1, locationReveal = 2, locationCopy = 3 };
    static QRect detailsRect(const QRect& row, bool withUninstall);
    static QRect uninstallRect(const QRect& row, bool withUninstall);
    // The reveal and copy chips of location `k` of an open row; `focusedPart` widens the chip
    // that has the focus (it shows its title then).
    static std::pair<QRect, QRect> locationChips(const QRect& row, int k, const QString& path, const QString& copiedPath,
                                                 int focusedPart);
};

// The list itself: a click on a row opens or closes it; "Details", "Deinstallieren" and the
// locations' reveal and copy are drawn buttons. Keys: Enter or Space opens and closes the
// current row, Ctrl+Enter shows its details, Delete asks to uninstall it, Tab steps through
// the row's buttons (Enter or Space presses them).
class InstalledAppListView : public ActionRowListView {
    Q_OBJECT
public:
    explicit InstalledAppListView(AppState& state, QWidget* parent = nullptr);
    InstalledAppListModel* listModel() const { return m_model; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

    void toggle(int row);
    void showDetails(int row);
    void requestUninstall(int row);
    // Location `k` of an open row: shown in the file manager, or its path on the clipboard.
    void revealLocation(int row, int k);
    void copyLocation(int row, int k);

Q_SIGNALS:
    void uninstallRequested(const AppUsageInfo& app, const std::optional<std::vector<AppDataLocation>>& footprint);

protected:
    std::vector<int> partsOf(int row) const override;
    QRect partRect(int row, int part) const override;
    void activatePart(int row, int part) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<AppDataLocation> location(int row, int k) const;

    AppState& m_state;
    InstalledAppListModel* m_model;
};

} // namespace drovenkel
