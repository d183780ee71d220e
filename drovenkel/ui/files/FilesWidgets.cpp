#include "ui/files/FilesWidgets.h"

#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/PanelParts.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPainter>

namespace drovenkel::FilesWidgets {

using R = DKColorRole;

QWidget* passThrough(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}

IconView* symbol(const QString& name, int size, DKColorRole role, QWidget* parent, int boxWidth)
{
    auto* icon = symbolIcon(name, size, role, parent);
    if (boxWidth > 0)
        icon->setBoxSize(QSize(boxWidth, size));
    passThrough(icon);
    return icon;
}

void paintFocusRing(QWidget* widget, const QRectF& rect, qreal radius)
{
    if (!widget->hasFocus())
        return;
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Design::color(R::signal), 2));
    p.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
}

Panel::Panel(DKColorRole role, qreal opacity, qreal radius, QWidget* parent)
    : QWidget(parent), m_role(role), m_opacity(opacity), m_radius(radius)
{
}

void Panel::setFill(DKColorRole role, qreal opacity)
{
    m_role = role;
    m_opacity = opacity;
    update();
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Design::color(m_role, m_opacity));
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

RowButton::RowButton(qreal radius, QWidget* parent) : QAbstractButton(parent), m_radius(radius)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void RowButton::setFill(std::optional<DKColorRole> role, qreal opacity)
{
    m_fill = role;
    m_opacity = opacity;
    update();
}

QSize RowButton::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(); }
QSize RowButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(); }
bool RowButton::hasHeightForWidth() const { return layout() && layout()->hasHeightForWidth(); }
int RowButton::heightForWidth(int width) const { return layout() ? layout()->totalHeightForWidth(width) : -1; }

void RowButton::paintEvent(QPaintEvent*)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (m_fill) {
            p.setBrush(Design::color(*m_fill, m_opacity));
            p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        }
        if (isDown() || underMouse()) {
            p.setBrush(Design::color(R::text, isDown() ? 0.07 : 0.03));
            p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        }
    }
    paintFocusRing(this, QRectF(rect()), m_radius);
}

bool isEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

void RowButton::keyPressEvent(QKeyEvent* event)
{
    if (isEnter(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RowButton::enterEvent(QEnterEvent*) { update(); }
void RowButton::leaveEvent(QEvent*) { update(); }

Capsule::Capsule(const QString& text, const QFont& font, const QColor& textColor, const QColor& fill, int padX, int padY,
                 QWidget* parent)
    : QWidget(parent), m_text(text), m_textColor(textColor), m_fill(fill), m_padX(padX), m_padY(padY)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Capsule::setLook(const QString& text, const QFont& font, const QColor& textColor, const QColor& fill)
{
    m_text = text;
    m_textColor = textColor;
    m_fill = fill;
    setFont(font);
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize Capsule::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text) + 2 * m_padX, fm.height() + 2 * m_padY};
}

void Capsule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    const QRectF r(rect());
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(m_textColor);
    p.drawText(r, Qt::AlignCenter, m_text);
}

} // namespace drovenkel::FilesWidgets
