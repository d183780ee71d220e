#pragma once

#include "core/FSNode.h"
#include "ui/components/FileRowChips.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QUuid>
#include <vector>

namespace drovenkel {

// The hits of a file search, one row per node.
class SearchResultListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int NodeRole = Qt::UserRole + 60;
    explicit SearchResultListModel(QObject* parent = nullptr);
    void setNodes(std::vector<FSNodePtr> nodes);
    const std::vector<FSNodePtr>& nodes() const { return m_nodes; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<FSNodePtr> m_nodes;
};

// One file hit: icon, name, the folder that holds it, the size and the reveal and copy chips.
// A delegate, so that many hits cost no widgets.
class SearchResultRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Part { none, reveal, copy };
    explicit SearchResultRow(QObject* parent = nullptr);

    struct Geometry {
        QRectF row, icon, name, folder, size, reveal, copy;
        QString folderText;
    };
    Geometry geometry(const QRect& itemRect, const FSNode& node, const QModelIndex& index) const;
    Part partAt(const QRect& itemRect, const QModelIndex& index, const QPointF& position) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    void setHover(const QModelIndex& index, Part part);

    void reveal(const QModelIndex& index);
    void copy(const QModelIndex& index);

Q_SIGNALS:
    void rowsChanged();

private:
    FileRowChips m_chips;
};

// The list of hits: rows of one height, no selection, the chips' hover; on the keyboard the
// arrows move between hits, Enter shows one in its folder and Ctrl+C copies its path.
class SearchResultListView : public QListView {
    Q_OBJECT
public:
    explicit SearchResultListView(QWidget* parent = nullptr);
    SearchResultRow* rowDelegate() const { return m_delegate; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SearchResultRow* m_delegate;
};

} // namespace drovenkel
