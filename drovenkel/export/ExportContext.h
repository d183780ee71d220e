#pragma once

#include "platform/Date.h"

#include <QLocale>
#include <QTimeZone>

namespace drovenkel {

// The clock, locale and time zone an export is made with, passed in so that the same values
// always give the same text.
struct ExportContext {
    Date now;
    QLocale locale;
    QTimeZone zone = QTimeZone::utc();

    // The present moment in the process's locale (which follows the chosen language) and the
    // system's time zone.
    static ExportContext current() { return {Date::now(), QLocale(), QTimeZone::systemTimeZone()}; }
};

} // namespace drovenkel
