#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "core/DownloadEntry.h"
#include "ui/components/FileRowChips.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/files/DownloadsModel.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class CleanupOutcomeView;
class ScreenCleanupOutcome;

// The rows of the downloads list: a heading per age group, then its entries.
class DownloadListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EntryRole = Qt::UserRole + 60, HeaderRole, GroupRole };
    struct Row {
        std::optional<DownloadsModel::AgeGroup> header; // a heading row
        DownloadEntry const* entry = nullptr;           // else an entry row
    };

    explicit DownloadListModel(QObject* parent = nullptr);
    void setGroups(const DownloadsModel::AgeGroups& groups);
    const std::vector<Row>& rows() const { return m_rows; }
    // The heading above `row` (the group it belongs to); -1 when none.
    int headerRowFor(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Row> m_rows;
};

// A downloaded file as a row: type icon, name and date, size, reveal and copy, and the move
// to the Trash behind the shared confirmation.
class DownloadRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Part { none, reveal, copy, trash };
    explicit DownloadRowDelegate(AppState& state, QObject* parent = nullptr);

    struct Geometry {
        QRectF icon, name, date, size, reveal, copy, trash;
    };
    Geometry geometry(const QRect& itemRect, const DownloadEntry& entry) const;
    Part partAt(const QRect& itemRect, const QModelIndex& index, const QPointF& position) const;
    void setHover(const QModelIndex& index, Part part);
    void moveToTrash(const DownloadEntry& entry, QWidget* dialogParent);
    // Why the row shows no Trash button (in a Trash, or in a protected folder); none when it offers the move.
    std::optional<CleanupActionModel::NotOffered> notOffered(const DownloadEntry& entry) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static void paintHeader(QPainter& painter, const QRectF& rect, DownloadsModel::AgeGroup group);
    static int headerHeight();

Q_SIGNALS:
    void rowsChanged();
    // A move ended; the screen shows what it did.
    void cleanupFinished(const drovenkel::CleanupOutcome& outcome);

private:
    AppState& m_state;
    FileRowChips m_chips;
};

// The list with its heading pinned at the top while its rows scroll under it.
class DownloadListView : public QListView {
    Q_OBJECT
public:
    DownloadListView(AppState& state, QWidget* parent = nullptr);
    DownloadRowDelegate* rowDelegate() const { return m_delegate; }
    DownloadListModel* listModel() const { return m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DownloadRowDelegate* m_delegate;
    DownloadListModel* m_model;
};

// The user's downloads as the last analysis found them: totals, a chip per file type and the
// files grouped by age, oldest first. It scrolls its list itself so the group headings can
// stay pinned. What the last move did shows above the list until a new analysis replaces it.
class DownloadsView : public QWidget {
    Q_OBJECT
public:
    explicit DownloadsView(AppState& state, QWidget* parent = nullptr);

    std::optional<DownloadEntry::FileType> selectedType() const { return m_selected; }
    void selectType(std::optional<DownloadEntry::FileType> type);
    bool showsPlaceholder() const { return m_placeholder != nullptr; }
    QList<QAbstractButton*> chips() const { return m_chips; }
    QString totalText() const;
    QString countText() const;
    QString outcomeText() const;
    DownloadListView* list() const { return m_list; }

private:
    void rebuild();
    void refreshList();
    void showLastOutcome();

    AppState& m_state;
    ScreenCleanupOutcome* m_lastOutcome;
    std::optional<DownloadEntry::FileType> m_selected;
    QVBoxLayout* m_column;
    QWidget* m_placeholder = nullptr;
    QWidget* m_main = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_chipStrip = nullptr;
    QList<QAbstractButton*> m_chips;
    CleanupOutcomeView* m_outcome = nullptr;
    DownloadListView* m_list = nullptr;
};

} // namespace drovenkel
