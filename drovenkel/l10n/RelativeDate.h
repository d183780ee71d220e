#pragma once

#include "platform/Date.h"

#include <QLocale>
#include <QString>

namespace drovenkel::L10n {

// A date relative to a reference moment in full words, in the locale's table: "vor 5 Minuten",
// "in 2 Tagen", "5 minutes ago", "in 2 days", "now" within a second. The unit is the largest
// that fits (seconds, minutes, hours, days, weeks from 7 days, months from 30, years from
// 365), its count rounded down; singular and plural come from the table's count forms.
QString relativeDateTime(Date date, Date reference, const QLocale& locale);

} // namespace drovenkel::L10n
