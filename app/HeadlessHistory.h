#pragma once

#include <QLocale>
#include <QStringList>

namespace drovenkel {

class AppState;

// The change summary (or why there is none) and the insights of the last scan, as lines for
// the headless program.
QStringList headlessHistoryLines(const AppState& state, const QLocale& locale);

} // namespace drovenkel
