#include "ui/design/ElidedLabel.h"

#include "core/VisibleText.h"
#include "ui/design/UiText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace drovenkel {

ElidedLabel::ElidedLabel(QString text, Qt::TextElideMode mode, const QColor& color, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_color(color)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setText(std::move(text));
}

void ElidedLabel::setText(const QString& text)
{
    // One line: a line break or other control character in a name is shown as its escape.
    m_text = visibleControlCharacters(text);
    setToolTip(UiText::plainToolTip(m_text));
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

QString ElidedLabel::displayed() const
{
    return fontMetrics().elidedText(m_text, m_mode, width());
}

QSize ElidedLabel::sizeHint() const
{
    // Rounded up with a pixel to spare: given exactly its width, the text must not be shortened.
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(m_text)) + 1, fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(m_color);
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, displayed());
}

} // namespace drovenkel
