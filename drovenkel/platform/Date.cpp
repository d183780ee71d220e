/*
 * Converts between the system clock, ISO 8601 text and Date, going through seconds since 1970.
 * Text that does not match the pattern or names no real day or time gives nothing.
 */
#include "platform/Date.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <chrono>
#include <cmath>

namespace drovenkel {

Date Date::now()
{
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromSecondsSince1970(static_cast<double>(us) / 1e6);
}

Date Date::truncatedToWholeSeconds() const
{
    return fromSecondsSince1970(std::floor(secondsSince1970()));
}

QString Date::toIso8601() const
{
    // Floor, not a cast, so that dates before 1970 also go to the earlier second: -0.5 becomes -1,
    // written as 1969-12-31T23:59:59Z.
    const double unix = std::floor(secondsSince1970());
    const auto dt = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(unix), Qt::UTC);
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<Date> Date::fromIso8601(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|([+-])(\\d{2}):?(\\d{2}))$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    qint64 secs = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    if (m.captured(7) != QLatin1String("Z")) {
        // A positive offset is ahead of UTC and is taken off: 12:00:00+01:00 gives 3600 and so
        // 11:00:00Z. The colon is optional.
        const int offset = m.captured(9).toInt() * 3600 + m.captured(10).toInt() * 60;
        secs += (m.captured(8) == QLatin1String("+")) ? -offset : offset;
    }
    return fromSecondsSince1970(static_cast<double>(secs));
}

} // namespace drovenkel
