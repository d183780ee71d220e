#pragma once

#include "platform/SourceStatus.h"

#include <QLocale>
#include <QString>

namespace drovenkel {

// The texts a screen shows for a source's status, in the locale's language.
namespace SourceStatusText {

// The short title of the kind: "Auf diesem System nicht verfügbar", "Kein Zugriff", …
QString title(const SourceStatus& status, const QLocale& locale);
// The sentence that says why, with the detail filled in; empty for an available source
// without a reason.
QString reason(const SourceStatus& status, const QLocale& locale);

} // namespace SourceStatusText
} // namespace drovenkel
