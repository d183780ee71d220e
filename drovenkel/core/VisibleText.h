#pragma once

#include <QString>

namespace drovenkel {

// Names from the disk may hold line breaks and other control characters. Shown or printed,
// they are written as escapes ("\n", "\t", "\r", "\x1b", "\u2028"), so that a name stays on
// one line and two names cannot look alike.
QString visibleControlCharacters(const QString& text);

} // namespace drovenkel
