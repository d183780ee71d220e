#include "ui/design/BannerStrip.h"

#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace drovenkel {

BannerStrip::BannerStrip(QWidget* parent) : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(20, 8, 20, 8);
    m_row->setSpacing(10);
    m_icon = new IconView(this);
    m_icon->setIconSize(15);
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_text = UiText::label(QString(), Typography::brandBody(12), DKColorRole::text, 0.8, this);
    m_text->setWordWrap(true);
    m_row->addWidget(m_text, 1, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BannerStrip::setIcon(DKIcon icon, const QColor& color)
{
    m_icon->setIcon(icon);
    m_icon->setColor(color);
}

void BannerStrip::setText(const QString& text)
{
    m_text->setText(text);
}

void BannerStrip::setTextToolTip(const QString& toolTip)
{
    // Without one, the line's own full text; a path is shown as it is, never as markup.
    if (toolTip.isEmpty())
        m_text->setToolTip(UiText::plainToolTip(m_text->text()));
    else
        m_text->setToolTip(UiText::plainToolTip(toolTip));
}

QString BannerStrip::textToolTip() const
{
    return m_text->toolTip();
}

QString BannerStrip::text() const
{
    return m_text->text();
}

void BannerStrip::setColors(const QColor& background, const QColor& divider)
{
    m_background = background;
    m_divider = divider;
    update();
}

QPushButton* BannerStrip::addButton(const QString& title, const QColor& color)
{
    auto* b = makePlainButton(title, Typography::brandBody(12, QFont::Medium), color, this);
    m_row->addWidget(b, 0, Qt::AlignVCenter);
    return b;
}

void BannerStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    p.fillRect(QRect(0, height() - 1, width(), 1), m_divider);
}

} // namespace drovenkel
