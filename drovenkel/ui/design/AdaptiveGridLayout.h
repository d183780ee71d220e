#pragma once

#include <QLayout>
#include <vector>

namespace drovenkel {

// A grid whose columns adapt to the width: as many columns of at least `minimumColumnWidth`
// (or of the widest item's minimum width, when larger) as fit, sharing the width equally; items fill the rows in order, each row as tall as its
// tallest item.
class AdaptiveGridLayout : public QLayout {
public:
    AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // The number of columns in a width: max(1, (width + spacing) / (minimum + spacing)).
    static int columns(int width, int minimumColumnWidth, int columnSpacing);
    int columnCount() const { return m_columns; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The minimum, or the widest minimum of the items when one needs more.
    int columnMinimum() const;
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> m_items;
    int m_minimum;
    int m_columnSpacing;
    int m_rowSpacing;
    mutable int m_columns = 1;
};

} // namespace drovenkel
