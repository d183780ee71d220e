#pragma once

#include <QColor>
#include <QWidget>

namespace drovenkel {

// A plain rounded surface for a screen's cards and boxes: a fill, an optional 1-point border
// (when `border` is valid) and a corner radius. It draws nothing else; its children lay out on it.
class RoundedPanel : public QWidget {
public:
    RoundedPanel(const QColor& fill, const QColor& border, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill, m_border;
    qreal m_radius;
};

} // namespace drovenkel
