#pragma once

#include <QLayout>
#include <vector>

namespace drovenkel {

// Items side by side at their own width, left to right, continuing on the next line when the
// width runs out (badge rows that must not cut a label off in a narrow sheet).
class FlowRowLayout : public QLayout {
public:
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

private:
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> m_items;
    int m_spacing;
    int m_lineSpacing;
};

} // namespace drovenkel
