/*
 * Puts a coloured dot and its label in a row, 5 pixels apart and centred vertically; the tone is
 * applied once, at construction, and is not stored.
 */
#include "ui/design/DKStatusIndicator.h"

#include "ui/design/Design.h"
#include "ui/design/Dot.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>

namespace drovenkel {

DKStatusIndicator::DKStatusIndicator(const QString& label, DKBadgeTone tone, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(new Dot(7, Design::color(toneRole(tone)), this), 0, Qt::AlignVCenter);
    m_label = UiText::label(label, Typography::brandBody(10), toneRole(tone), 1.0, this);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    setAccessibleName(label);
}

} // namespace drovenkel
