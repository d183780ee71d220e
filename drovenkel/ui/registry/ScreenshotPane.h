#pragma once

#include <QScrollArea>

namespace drovenkel::ScreenshotPane {

// A screen as the window's detail pane shows it, for a picture of it alone: on the pane's
// colour, 24 points around it, scrolling.
QScrollArea* around(QWidget* screen, QWidget* parent);

} // namespace drovenkel::ScreenshotPane
