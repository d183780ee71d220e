#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointF>
#include <QString>
#include <functional>

class QAbstractItemView;
class QEvent;
class QObject;

namespace drovenkel {

// What the file rows (the scanned tree's, the search hits, the downloads) keep for their chips:
// the part of a row under the pointer, and the path just copied, whose check mark shows for a
// moment. Parts are the delegate's own enumeration as numbers; 0 is none. `changed` repaints.
class FileRowChips {
public:
    FileRowChips(QObject* owner, std::function<void()> changed);

    void setHover(const QModelIndex& index, int part);
    bool isHovered(const QModelIndex& index, int part) const { return m_hoverIndex == index && m_hoverPart == part; }
    const QPersistentModelIndex& hoverIndex() const { return m_hoverIndex; }
    int hoverPart() const { return m_hoverPart; }

    // Shows `key` as copied for a moment; each copy ends its own confirmation, so a later copy
    // is not cut short by an earlier one.
    void markCopied(const QString& key);
    bool isCopied(const QString& key) const { return !key.isEmpty() && m_copied == key; }

    // A delegate's mouse events on a row: the pointer's part follows moves, a press on a part is
    // taken, and a left release on one runs `activate`. Returns what editorEvent returns.
    bool mouseEvent(QEvent* event, const QModelIndex& index, const std::function<int(const QPointF&)>& partAt,
                    const std::function<void(int)>& activate);

    // A list of such rows: nothing selected or edited, no frame, the pointer followed for the
    // chips, smooth vertical scrolling and no horizontal scroll bar.
    static void setUpList(QAbstractItemView* list);

private:
    QObject* m_owner;
    std::function<void()> m_changed;
    QPersistentModelIndex m_hoverIndex;
    int m_hoverPart = 0;
    QString m_copied;
    int m_copyGeneration = 0;
};

} // namespace drovenkel
