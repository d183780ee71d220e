#pragma once

#include <QLayout>
#include <vector>

namespace drovenkel {

// Items side by side at their own width, left to right, continuing on the next line when the
// next item would pass the right edge (badge and chip rows that must not cut a label off in a
// narrow sheet). Lines are top-aligned; an item wider than the whole line starts its own line
// and keeps its width. The size hint is the widest line, never an unbounded width.
class FlowRowLayout : public QLayout {
public:
    // One gap between items and between lines.
    explicit FlowRowLayout(int spacing, QWidget* parent = nullptr) : FlowRowLayout(spacing, spacing, parent) {}
    FlowRowLayout(int spacing, int lineSpacing, QWidget* parent = nullptr);
    ~FlowRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    // The width of the widest line when laid out in `width`.
    int widestLineForWidth(int width) const;
    // The last item at the right edge of its line, centred on it (a time after the figures);
    // where it does not fit beside the others, at the right edge of a line of its own.
    void setLastItemTrailing(bool trailing) { m_lastItemTrailing = trailing; }

private:
    // Returns the height used; `widest` gets the widest line.
    int arrange(const QRect& rect, bool apply, int* widest = nullptr) const;

    std::vector<QLayoutItem*> m_items;
    int m_spacing;
    int m_lineSpacing;
    bool m_lastItemTrailing = false;
};

} // namespace drovenkel
