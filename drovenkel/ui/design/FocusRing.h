#pragma once

class QApplication;
class QWidget;

namespace drovenkel::FocusRing {

// Keyboard focus made visible on every control: a ring in the accent colour around the widget
// that took the focus from the keyboard, and Enter pressing a focused button as Space does.
// Widgets that draw a ring of their own (around a part of themselves) set the property
// kDrawsOwnRing to true. Installing twice does nothing more.
inline constexpr const char* kDrawsOwnRing = "dkDrawsOwnFocusRing";
// An item of a list the arrow keys move through, of which one item at a time is the Tab stop
// (the sidebar's rows): the others take a click but are no Tab stop of their own.
inline constexpr const char* kArrowKeyItem = "dkArrowKeyItem";
void install(QApplication& app);

// The ring drawn now around a widget, or nullptr (for tests).
QWidget* ringAround(const QWidget* widget);

} // namespace drovenkel::FocusRing
