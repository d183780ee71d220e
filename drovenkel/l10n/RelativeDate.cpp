/*
 * Turns the signed distance between two dates into a counted phrase. The sign picks the key's
 * prefix, the first unit that fits picks its ending, and plural chooses the count form.
 */
#include "l10n/RelativeDate.h"

#include "l10n/L10n.h"

#include <array>
#include <cmath>
#include <limits>

namespace drovenkel::L10n {

namespace {

struct Unit {
    const char* name;
    double seconds;
};

// Largest first.
constexpr std::array<Unit, 7> kUnits{{
    {"years", 365.0 * 86400},
    {"months", 30.0 * 86400},
    {"weeks", 7.0 * 86400},
    {"days", 86400},
    {"hours", 3600},
    {"minutes", 60},
    {"seconds", 1},
}};

} // namespace

QString relativeDateTime(Date date, Date reference, const QLocale& locale)
{
    const L10nBundle table = bundle(locale);
    const double delta = date.secondsSince(reference);
    const double magnitude = std::fabs(delta);
    // NaN and infinite distances stop here, before they can reach the integer cast.
    if (!std::isfinite(delta) || magnitude < 1)
        return string(QStringLiteral("relative.now"), table);
    const QString direction = delta < 0 ? QStringLiteral("relative.past.") : QStringLiteral("relative.future.");
    for (const Unit& unit : kUnits) {
        if (magnitude < unit.seconds)
            continue;
        // 90 minutes are 5400 s: hours fit first, and 5400 / 3600 rounded down gives 1.
        const double count = std::floor(magnitude / unit.seconds);
        // Casting a double beyond the qint64 range is undefined, so such a count is held at the
        // maximum.
        const auto n = count >= static_cast<double>(std::numeric_limits<qint64>::max())
                           ? std::numeric_limits<qint64>::max()
                           : static_cast<qint64>(count);
        return plural(direction + QLatin1String(unit.name), n, table);
    }
    return string(QStringLiteral("relative.now"), table);
}

} // namespace drovenkel::L10n
