#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "core/FSNode.h"
#include "ui/components/FileRowChips.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/ActionRowListView.h"

#include <QAbstractListModel>
#include <QHash>
#include <QKeyEvent>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

class AppState;

// The row of one file or folder of the scanned tree, as every list of files shows it: icon,
// name, the path with its reveal and copy chips, the size (and, when the list asks for it, a
// bar against the list's largest size) and one action, the move to the Trash behind the
// shared confirmation (not for a node in a Trash or in a folder the user protected, which says
// so in the button's place). A delegate, so that a list of a million files is a million model rows
// and no widgets. The model gives each row its node and the ids the clean-up records.
class FileNodeRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role {
        NodeRole = Qt::UserRole + 40, // FSNodePtr
        SourceIDRole,                 // QString
        CategoryIDRole,               // QString
        MaxSizeRole,                  // qint64; below 1: no bar
    };
    enum class Part { none, reveal, copy, trash };

    explicit FileNodeRow(AppState& state, QObject* parent = nullptr);

    // The bar's width in a column of `columnWidth`: at least 4, the whole column for the largest.
    static double barWidth(double columnWidth, qint64 size, qint64 maxSize);
    // What the Trash button moves: the node, for a general removal.
    static CleanupItem cleanupItem(const FSNode& node);
    // The same for a row of the scanned tree, where a folder of the user's carries what the
    // scan found in it.
    static CleanupItem scannedItem(const FSNode& node);
    // What a screen reader says for the row: name, size and path.
    static QString accessibleText(const FSNode& node);
    static QString trashTitle();

    struct Geometry {
        QRectF row;    // the panel behind the row
        QRectF icon;
        QRectF name;
        QRectF outcome;      // after a move that left the row: what happened, on lines of its own below
        QString outcomeText; // whole, wrapped in `outcome`
        QRectF path;      // where the path text goes
        QString pathText; // the path, shortened to fit
        QRectF reveal;
        QRectF copy;
        QRectF bar;    // empty without a bar
        QRectF size;
        QRectF trash;
    };
    Geometry geometry(const QRect& itemRect, const QModelIndex& index) const;
    Part partAt(const QRect& itemRect, const QModelIndex& index, const QPointF& position) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Why the row shows no Trash button (its node lies in a Trash or in a protected folder);
    // none when it offers the move.
    std::optional<CleanupActionModel::NotOffered> notOffered(const FSNodePtr& node) const;

    // The part under the pointer (a chip shows its title while hovered); lists call this.
    void setHover(const QModelIndex& index, Part part);

    // What a click on a part does.
    void reveal(const QModelIndex& index);
    void copy(const QModelIndex& index);
    void moveToTrash(const QModelIndex& index, QWidget* dialogParent);
    // The last outcome of a move from this row that did not remove it from the list.
    std::optional<QString> outcomeText(const QUuid& nodeID) const;
    bool hasOutcomes() const { return !m_outcomes.isEmpty(); }
    bool isShowingCopied(const QUuid& nodeID) const { return !nodeID.isNull() && m_chips.isCopied(nodeID.toString()); }

Q_SIGNALS:
    // A row's look changed (hover, copied, a move running or over); the list repaints.
    void rowsChanged();
    // The move of a row's node came back with the node still there.
    void moveRefused(const QUuid& nodeID);
    // A row's outcome came or went: its height changed.
    void outcomesChanged();

private:
    struct Outcome {
        QString text;
        QString details;
        bool failed = false;
    };
    AppState& m_state;
    FileRowChips m_chips;
    QHash<QUuid, Outcome> m_outcomes;
};

// Rows of file nodes that all pass the same ids and bar reference to their row.
class FileNodeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileNodeListModel(QObject* parent = nullptr);

    void setRows(std::vector<FSNodePtr> nodes, QString sourceID, QString categoryID, qint64 maxSize);
    const std::vector<FSNodePtr>& nodes() const { return m_nodes; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<FSNodePtr> m_nodes;
    QString m_sourceID;
    QString m_categoryID;
    qint64 m_maxSize = 0;
};

// A list of file rows: rows of one height (so a million of them lay out at once; a row showing
// the outcome of a move is taller by its lines), no selection,
// the chips' hover, and a repaint while a row's move runs. At most `maximumListHeight` high,
// shorter when the rows need less. On the keyboard the arrows move between rows, Tab steps
// through a row's chips and its Trash button, Enter shows the file in its folder, Ctrl+C
// copies its path and Delete asks to move it to the Trash.
class FileNodeListView : public ActionRowListView {
    Q_OBJECT
public:
    explicit FileNodeListView(AppState& state, int maximumListHeight, QWidget* parent = nullptr);
    FileNodeRow* rowDelegate() const { return m_delegate; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void setModel(QAbstractItemModel* model) override;
    // A list that is a level of something (the map's files of a category): Backspace and
    // Alt+Left ask to go back.
    void setGoesBack(bool goesBack) { m_goesBack = goesBack; }

Q_SIGNALS:
    void backRequested();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    std::vector<int> partsOf(int row) const override;
    QRect partRect(int row, int part) const override;
    void activatePart(int row, int part) override;

private:
    int contentHeight() const;
    void relayoutRows();
    bool isBackKey(const QKeyEvent* event) const;
    // The keyboard and the current row go to the row that stayed, wherever they went while the
    // move ran.
    void returnToRow(const QUuid& nodeID);

    FileNodeRow* m_delegate;
    int m_maximumListHeight;
    bool m_goesBack = false;
};

} // namespace drovenkel
