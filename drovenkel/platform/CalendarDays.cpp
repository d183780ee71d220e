/*
 * Steps back by local calendar days through QDateTime, which holds whole milliseconds; the finer
 * fraction is set aside first and added again at the end.
 */
#include "platform/CalendarDays.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace drovenkel {

Date calendarDaysBefore(Date now, int days)
{
    const double unix = now.secondsSince1970();
    const double wholeMs = std::floor(unix * 1000.0);
    const double fraction = unix - wholeMs / 1000.0;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(wholeMs)).addDays(-days);
    // Minus infinity lies before every finite date.
    if (!local.isValid())
        return Date(-std::numeric_limits<double>::infinity());
    return Date::fromSecondsSince1970(static_cast<double>(local.toMSecsSinceEpoch()) / 1000.0 + fraction);
}

} // namespace drovenkel
