/*
 * Places items in lines that wrap at the available width. One pass, arrange, does both measuring
 * and placing, so the height reported by heightForWidth matches what setGeometry later lays out
 * for the same width. Hidden items take neither space nor a gap. The layout owns its items until
 * takeAt hands one over.
 */
#include "ui/design/FlowRowLayout.h"

#include <algorithm>

namespace drovenkel {

FlowRowLayout::FlowRowLayout(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves deleting the items to the subclass that stores them.
FlowRowLayout::~FlowRowLayout()
{
    for (QLayoutItem* item : m_items)
        delete item;
}

void FlowRowLayout::addItem(QLayoutItem* item) { m_items.push_back(item); }
int FlowRowLayout::count() const { return static_cast<int>(m_items.size()); }

QLayoutItem* FlowRowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[static_cast<size_t>(index)] : nullptr;
}

// The caller owns the returned item; an index out of range gives null, which ends the usual loop
// that empties a layout.
QLayoutItem* FlowRowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

// The zero height is harmless, since arrange reads only the left, top and width of the area.
int FlowRowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowRowLayout::sizeHint() const
{
    // One line when there is room for it.
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? m_spacing : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize FlowRowLayout::minimumSize() const
{
    // Wide enough for the widest single item, because the others can wrap below it.
    QSize size;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowRowLayout::widestLineForWidth(int width) const
{
    int widest = 0;
    arrange(QRect(0, 0, width, 0), false, &widest);
    return widest;
}

int FlowRowLayout::arrange(const QRect& rect, bool apply, int* widest) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.left();
    int y = area.top();
    int lineHeight = 0;
    int widestLine = 0;
    QLayoutItem* trailing = nullptr;
    // Picks the last item that is not hidden, so hiding the final one passes the role to the one
    // before.
    if (m_lastItemTrailing)
        for (QLayoutItem* item : m_items)
            if (!item->isEmpty())
                trailing = item;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Strict: an item ending exactly at the edge stays on the line.
        if (x > area.left() && x + hint.width() > area.left() + area.width()) {
            // In 100 px with spacing 6, items of 40 and 50 end at 96; a third of 30 would start at
            // 102 and wraps. An item already at the left edge never wraps, so an overwide one
            // leaves no empty line above it.
            x = area.left();
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
        }
        if (item == trailing) {
            // A 30 px item in 100 px moves to 70; the maximum keeps an overwide one from starting
            // left of the area.
            x = std::max(x, area.left() + area.width() - hint.width());
            if (apply) {
                // Centred on a line it shares; the line grows when the item is the taller.
                const int top = y + std::max(0, lineHeight - hint.height()) / 2;
                item->setGeometry(QRect(QPoint(x, top), hint));
            }
        } else if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        // Taken before the gap is added, so trailing spacing does not count; margins are left out
        // too, unlike in the returned height.
        widestLine = std::max(widestLine, x + hint.width() - area.left());
        x += hint.width() + m_spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    if (widest)
        *widest = widestLine;
    const QMargins m = contentsMargins();
    // Without visible items only the vertical margins remain.
    return y + lineHeight - area.top() + m.top() + m.bottom();
}

} // namespace drovenkel
