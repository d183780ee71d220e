#pragma once

#include "core/DrovenkelError.h"

#include <QLocale>
#include <QString>

namespace drovenkel {

// The error type's message in the locale's language: the item named by the last component of
// its URL (control characters written as escapes), an unknown error followed by its underlying
// error's own description.
QString drovenkelErrorText(const DrovenkelError& error, const QLocale& locale);

// A scan phase's status line in the locale's language; a failed phase reads "Error: " and its
// error's message (an error of another type by its own description).
QString scanPhaseText(const ScanPhase& phase, const QLocale& locale);

} // namespace drovenkel
