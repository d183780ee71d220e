#pragma once

#include "core/DKIcon.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace drovenkel {

// Draws the icons of the one icon table as templates: the image's shape in the given colour.
namespace Icons {

// Paints the SVG resource scaled to fit `rect`, tinted with `color`. A resource that cannot
// be read draws the question mark.
void paint(QPainter& painter, const QRectF& rect, const QString& resourcePath, const QColor& color);
QPixmap pixmap(const QString& resourcePath, const QSize& logicalSize, const QColor& color, qreal devicePixelRatio = 1.0);
// A button icon in `color`, with a muted variant for the disabled state.
QIcon icon(DKIcon icon, const QColor& color, const QColor& disabledColor, int size = 16);
// Whether a resource renders anything at all (not a blank image).
bool rendersVisibly(const QString& resourcePath);

} // namespace Icons

// A widget that shows one icon of the table, tinted, centred in its box.
class IconView : public QWidget {
    Q_OBJECT
public:
    explicit IconView(QWidget* parent = nullptr);
    IconView(DKIcon icon, int iconSize, const QColor& color, QWidget* parent = nullptr);

    void setIcon(DKIcon icon);
    void setSymbol(const QString& symbolName); // falls back to the question mark
    void setResourcePath(const QString& path);
    void setColor(const QColor& color);
    void setIconSize(int size);       // the square the image is fitted into
    void setBoxSize(const QSize& box); // the widget's fixed size (defaults to the icon size)
    void setRotation(qreal degrees);

    QString resourcePath() const { return m_path; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    QColor m_color;
    int m_iconSize = 16;
    QSize m_box;
    qreal m_rotation = 0;
};

} // namespace drovenkel
