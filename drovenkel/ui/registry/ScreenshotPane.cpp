/*
 * Sets a screen into a coloured widget with margins and that into a scroll area, whose deletion
 * then takes both along.
 */
#include "ui/registry/ScreenshotPane.h"

#include "ui/design/Design.h"

#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel::ScreenshotPane {

QScrollArea* around(QWidget* screen, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    auto* framed = new QWidget;
    framed->setAutoFillBackground(true);
    QPalette p = framed->palette();
    p.setColor(QPalette::Window, Design::color(DKColorRole::content));
    framed->setPalette(p);
    auto* frame = new QVBoxLayout(framed);
    frame->setContentsMargins(24, 24, 24, 24);
    frame->addWidget(screen);
    // Lets the framed widget grow with the viewport, so the colour also fills the space around a
    // small screen.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(framed);
    return scroll;
}

} // namespace drovenkel::ScreenshotPane
