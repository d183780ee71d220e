/*
 * Lays out a tone's icon beside arbitrary content and paints the tinted background beneath them.
 * makeFailureNotice builds the danger variant around a wrapping text label.
 */
#include "ui/design/DKNoticeBox.h"

#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace drovenkel {

DKNoticeBox::DKNoticeBox(DKBadgeTone tone, QWidget* content, QWidget* parent) : QWidget(parent), m_tone(tone)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    m_icon = new IconView(noticeIcon(tone), 16, Design::color(toneRole(tone)), this);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    // Adding the content to this box's layout makes the box its parent, and so its owner. Without
    // content, the stretch takes up the free width and keeps the icon at the left.
    if (content)
        row->addWidget(content, 1);
    else
        row->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void DKNoticeBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Design::color(toneRole(m_tone), 0.1));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

DKNoticeBox* makeFailureNotice(const QString& text, QWidget* parent, QLabel** label)
{
    auto* line = UiText::label(text, Typography::brandBody(12), DKColorRole::text);
    line->setWordWrap(true);
    // The label was created without a parent here; the box adopts it through its layout.
    auto* box = new DKNoticeBox(DKBadgeTone::danger, line, parent);
    box->setAccessibleName(text);
    // The label handed out belongs to the box, so the caller must not use it once the box is
    // deleted.
    if (label)
        *label = line;
    return box;
}

} // namespace drovenkel
