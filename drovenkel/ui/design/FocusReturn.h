#pragma once

class QApplication;

namespace drovenkel::FocusReturn {

// When a sheet or dialog closes, the keyboard goes back to the control that opened it: the
// focused control when it was opened from the keyboard (with its ring again), the control
// pressed when it was opened with the pointer. Unless the application moved the focus in the
// window underneath while the dialog was open (an action of the dialog navigated), or the
// control is gone. Installing twice does nothing more.
void install(QApplication& app);

} // namespace drovenkel::FocusReturn
