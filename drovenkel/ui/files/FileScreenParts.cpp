#include "ui/files/FileScreenParts.h"

#include "ui/design/Design.h"
#include "ui/design/UiText.h"

#include <QFontMetrics>
#include <QPainter>

namespace drovenkel {

TintedPanel::TintedPanel(DKColorRole fill, qreal opacity, qreal radius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_opacity(opacity), m_radius(radius)
{
}

void TintedPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Design::color(m_fill, m_opacity));
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

QLabel* wrappedLabel(const QString& text, const QFont& font, DKColorRole role, qreal opacity, int maxLines, QWidget* parent)
{
    QLabel* label = UiText::label(text, font, role, opacity, parent);
    label->setWordWrap(true);
    label->setMaximumHeight(QFontMetrics(font).lineSpacing() * maxLines + 2);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace drovenkel
