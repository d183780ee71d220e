/*
 * Paints the rounded panels of the file screens and makes their line-limited labels.
 */
#include "ui/files/FileScreenParts.h"

#include "ui/design/Design.h"
#include "ui/design/LineClampLabel.h"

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
    // The colour is worked out from the role at each paint and not stored.
    p.setBrush(Design::color(m_fill, m_opacity));
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

QWidget* wrappedLabel(const QString& text, const QFont& font, DKColorRole role, qreal opacity, int maxLines, QWidget* parent)
{
    // Here the colour is worked out once, when the label is made.
    auto* label = new LineClampLabel(text, maxLines, Design::color(role, opacity), parent);
    label->setFont(font);
    return label;
}

} // namespace drovenkel
