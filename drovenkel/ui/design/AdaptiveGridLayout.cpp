#include "ui/design/AdaptiveGridLayout.h"

#include <QWidget>
#include <algorithm>

namespace drovenkel {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent)
    : QLayout(parent), m_minimum(std::max(1, minimumColumnWidth)), m_columnSpacing(columnSpacing), m_rowSpacing(rowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    for (QLayoutItem* item : m_items)
        delete item;
}

int AdaptiveGridLayout::columns(int width, int minimumColumnWidth, int columnSpacing)
{
    const int step = std::max(1, minimumColumnWidth + columnSpacing);
    return std::max(1, (width + columnSpacing) / step);
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) { m_items.push_back(item); }
int AdaptiveGridLayout::count() const { return static_cast<int>(m_items.size()); }

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

Qt::Orientations AdaptiveGridLayout::expandingDirections() const { return Qt::Horizontal; }

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGridLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int width = columnMinimum() * 2 + m_columnSpacing + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize AdaptiveGridLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    return {columnMinimum() + m.left() + m.right(), 0};
}

int AdaptiveGridLayout::columnMinimum() const
{
    // An item that needs more than the minimum (a long word at a large text size) widens every
    // column, so the grid takes fewer columns instead of cutting it.
    int minimum = m_minimum;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            minimum = std::max(minimum, item->minimumSize().width());
    return minimum;
}

void AdaptiveGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    std::vector<QLayoutItem*> visible;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            visible.push_back(item);
    const int cols = columns(area.width(), columnMinimum(), m_columnSpacing);
    if (apply)
        m_columns = cols;
    const int cellWidth = std::max(1, (area.width() - (cols - 1) * m_columnSpacing) / cols);
    int y = area.top();
    for (size_t start = 0; start < visible.size(); start += static_cast<size_t>(cols)) {
        const size_t end = std::min(visible.size(), start + static_cast<size_t>(cols));
        int rowHeight = 0;
        for (size_t i = start; i < end; ++i) {
            QLayoutItem* item = visible[i];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(cellWidth) : item->sizeHint().height();
            rowHeight = std::max({rowHeight, h, item->minimumSize().height()});
        }
        if (apply)
            for (size_t i = start; i < end; ++i) {
                const int col = static_cast<int>(i - start);
                visible[i]->setGeometry(QRect(area.left() + col * (cellWidth + m_columnSpacing), y, cellWidth, rowHeight));
            }
        y += rowHeight + m_rowSpacing;
    }
    if (!visible.empty())
        y -= m_rowSpacing;
    const QMargins m = contentsMargins();
    return y - area.top() + m.top() + m.bottom();
}

} // namespace drovenkel
