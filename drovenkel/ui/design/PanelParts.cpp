#include "ui/design/PanelParts.h"

#include "ui/design/Icons.h"

#include <QPainter>
#include <QPalette>

namespace drovenkel {

void HeaderBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Design::color(DKColorRole::panel, 0.55));
    p.fillRect(QRect(0, height() - 1, width(), 1), Design::color(DKColorRole::divider));
}

QWidget* dividerLine(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Design::color(DKColorRole::divider));
    line->setPalette(pal);
    return line;
}

IconView* symbolIcon(const QString& name, int size, DKColorRole role, QWidget* parent)
{
    auto* icon = new IconView(parent);
    icon->setSymbol(name);
    icon->setColor(Design::color(role));
    icon->setIconSize(size);
    return icon;
}

} // namespace drovenkel
