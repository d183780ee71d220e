/*
 * Keeps the hover and copied state of a list's file rows and turns a delegate's mouse events into
 * calls on it. Moves end in setHover(), left releases on a part in `activate`, and a change of
 * either state runs `m_changed`.
 */
#include "ui/components/FileRowChips.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QTimer>

namespace drovenkel {

FileRowChips::FileRowChips(QObject* owner, std::function<void()> changed) : m_owner(owner), m_changed(std::move(changed)) {}

void FileRowChips::setHover(const QModelIndex& index, int part)
{
    // Part 0 drops the index too, so a pointer crossing rows without touching a part compares
    // equal and causes no repaint.
    const QPersistentModelIndex target = part == 0 ? QPersistentModelIndex() : QPersistentModelIndex(index);
    if (target == m_hoverIndex && part == m_hoverPart)
        return;
    m_hoverIndex = target;
    m_hoverPart = part;
    m_changed();
}

void FileRowChips::markCopied(const QString& key)
{
    m_copied = key;
    const int generation = ++m_copyGeneration;
    m_changed();
    // A copy at 0 ms and another at 1000 ms: the timer at 1500 ms holds generation 1, finds 2 and
    // leaves the mark, which goes at 2500 ms. `m_owner` as context cancels the call once the owner
    // is destroyed.
    QTimer::singleShot(1500, m_owner, [this, generation] {
        if (generation != m_copyGeneration)
            return;
        m_copied.clear();
        m_changed();
    });
}

bool FileRowChips::mouseEvent(QEvent* event, const QModelIndex& index, const std::function<int(const QPointF&)>& partAt,
                              const std::function<void(int)>& activate)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        setHover(index, partAt(static_cast<QMouseEvent*>(event)->position()));
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* m = static_cast<QMouseEvent*>(event);
        return m->button() == Qt::LeftButton && partAt(m->position()) != 0;
    }
    case QEvent::MouseButtonRelease: {
        const auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() != Qt::LeftButton)
            return false;
        const int part = partAt(m->position());
        if (part == 0)
            return false;
        activate(part);
        return true;
    }
    default:
        return false;
    }
}

void FileRowChips::setUpList(QAbstractItemView* list)
{
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFrameShape(QFrame::NoFrame);
    // Without tracking, Qt sends moves only while a button is held, and the hover would not follow
    // the pointer.
    list->setMouseTracking(true);
    list->viewport()->setMouseTracking(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

} // namespace drovenkel
