#pragma once

#include <QString>
#include <optional>

namespace drovenkel {

// drovenkel --headless [FOLDER]: runs a whole scan of the folder (default: the home folder)
// through the application state, as the window does, and prints a short summary. Needs no
// display. Returns the exit code.
int runHeadless(int argc, char** argv, const std::optional<QByteArray>& folder);

} // namespace drovenkel
