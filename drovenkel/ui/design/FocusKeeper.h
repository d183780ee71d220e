#pragma once

class QApplication;

namespace drovenkel::FocusKeeper {

// A control that has the keyboard and is hidden (its screen rebuilt) or disabled while the user
// acts on it would hand the focus to the next control in the window's chain, which is often
// the toolbar far away. Instead the focus goes, once the rebuild is done, to the control that
// took its place: the one with the same name, tag or text, else the one at the same place in
// reading order; in a list, the same row (the next one when that row went away). Focus the
// program set on purpose meanwhile is left alone. Installing twice does nothing more.
void install(QApplication& app);

} // namespace drovenkel::FocusKeeper
