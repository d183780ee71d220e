#pragma once

#include <QString>

namespace drovenkel {

// Marks named intervals of the scan for performance tools. This platform has no system
// signposts: begin and end become debug lines of the logging category
// "app.drovenkel.Drovenkel.scanner.performance" (off unless enabled through QT_LOGGING_RULES).
namespace Signpost {

void begin(const char* interval);
void end(const char* interval, const QString& message = {});

} // namespace Signpost
} // namespace drovenkel
