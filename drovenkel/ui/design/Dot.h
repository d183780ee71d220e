#pragma once

#include <QColor>
#include <QWidget>

namespace drovenkel {

// A filled circle of a fixed diameter, hidden from accessibility.
class Dot : public QWidget {
    Q_OBJECT
public:
    Dot(int diameter, const QColor& color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace drovenkel
