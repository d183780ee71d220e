#pragma once

#include <QUrl>
#include <functional>

namespace drovenkel {

// Opens a file or folder with the application the desktop chooses for it. False when there
// is nothing at the path or the desktop could not open it. Main thread.
bool openWithDefaultApplication(const QUrl& url);

// Tests answer for the desktop: while set, nothing is opened and the hook gets the URL.
void setDefaultApplicationHook(std::function<bool(const QUrl&)> hook);

} // namespace drovenkel
