/*
 * Draws a lone tinted symbol as a button and leaves press, release and click handling to
 * QAbstractButton. The setters store a new symbol or colour and request a repaint; paintEvent
 * reads both afresh.
 */
#include "ui/design/SymbolButton.h"

#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"

#include <QKeyEvent>
#include <QPainter>

namespace drovenkel {

SymbolButton::SymbolButton(const QString& symbol, int symbolSize, const QColor& color, const QString& accessibleName,
                           QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_size(symbolSize), m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("dkDrawsOwnFocusRing", true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
}

void SymbolButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolButton::setSymbolColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize SymbolButton::sizeHint() const
{
    // Adds 4 pixels on each side of the symbol; with the fixed size policy a 16 pixel symbol gives
    // a 24 pixel button.
    return {m_size + 8, m_size + 8};
}

void SymbolButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The one pixel inset keeps the 1.5 pixel ring, which reaches 0.75 beyond its path, from being
    // cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (hasFocus()) {
        p.setPen(QPen(Design::color(DKColorRole::accent), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 5, 5);
    }
    QColor color = m_color;
    // Scales the colour's own alpha, so a half transparent symbol drops from 0.5 to 0.2.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.4);
    const QRectF image((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
    Icons::paint(p, image, IconTable::symbolResourcePathOrQuestionMark(m_symbol), color);
}

} // namespace drovenkel
