#pragma once

class QApplication;
class QWidget;

namespace drovenkel::WheelGuard {

// Drop-downs, spin boxes and sliders take the wheel only while they have the focus: a wheel
// step over one that has not goes on to what lies around it (the page scrolls on), so that
// scrolling a page never changes a setting on its way. Installing twice does nothing more.
void install(QApplication& app);

// The value control a widget is or belongs to (a spin box's text field), else nullptr.
QWidget* valueControl(QWidget* widget);

} // namespace drovenkel::WheelGuard
