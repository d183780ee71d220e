#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace drovenkel {

class AppState;

// What the last scan found — the storage sources, the junk, the browsers, the packages and the
// virtual machines — each with its size, largest first, as lines for the headless program.
QStringList headlessFindingLines(const AppState& state, const QLocale& locale);

// A name from the disk or a program's files made safe for a terminal: control and format
// characters (escape sequences, bidirectional overrides) become visible escapes.
QString terminalSafeName(const QString& name);

} // namespace drovenkel
