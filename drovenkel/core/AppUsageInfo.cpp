/*
 * Fills in what a caller left out when describing an installed copy, and counts the days since its
 * last use. Identifiers are derived from bundle identifier and URL, channel and update source from
 * the origin. The day count works on calendar dates in the given zone and falls back to plain
 * seconds when a date cannot be represented.
 */
#include "core/AppUsageInfo.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace drovenkel {

namespace {

std::optional<QDateTime> wallClock(Date d, const QTimeZone& zone)
{
    // Rounds down to whole milliseconds, also before 1970: 1.2345 s becomes 1234 and -0.0005 s
    // becomes -1.
    const double ms = std::floor(d.secondsSince1970() * 1000.0);
    // Written as a negated comparison so that NaN is refused too, before the cast to an integer.
    if (!(std::fabs(ms) < 8.0e15)) // beyond what a calendar date holds
        return std::nullopt;
    QDateTime t = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), zone);
    return t.isValid() ? std::optional<QDateTime>(std::move(t)) : std::nullopt;
}

} // namespace

std::optional<qint64> AppUsageInfo::daysSinceLastUse(Date now, const QTimeZone& zone) const
{
    if (!lastUsedDate)
        return std::nullopt;
    // Catches equal and future dates, and NaN, as every comparison with NaN is false.
    if (!(now.secondsSince(*lastUsedDate) > 0))
        return 0;
    const auto start = wallClock(*lastUsedDate, zone);
    const auto end = wallClock(now, zone);
    if (!start || !end) {
        const double days = std::floor(now.secondsSince(*lastUsedDate) / 86400.0);
        // A double beyond the range of qint64 must not be cast, so it is capped first.
        if (days >= static_cast<double>(std::numeric_limits<qint64>::max()))
            return std::numeric_limits<qint64>::max();
        return static_cast<qint64>(std::max(days, 0.0));
    }
    // Date changes, less one where the wall-clock time of the last use is not reached yet.
    qint64 days = start->date().daysTo(end->date());
    // Last use on 1 March at 22:00 and now 3 March at 21:00: two date changes, but 3 March 22:00
    // is still ahead, so the result is 1.
    if (days > 0 && start->addDays(days) > *end)
        --days;
    return std::max<qint64>(0, days);
}

AppInstallationChannel AppUsageInfo::channelForOrigin(AppOrigin origin)
{
    switch (origin) {
    case AppOrigin::appStore: return AppInstallationChannel::appStore;
    case AppOrigin::homebrew: return AppInstallationChannel::homebrew;
    // Sparkle tells where updates come from, not how the copy was installed, so it gives no
    // channel.
    case AppOrigin::sparkle:
    case AppOrigin::direct:
    case AppOrigin::unknown: return AppInstallationChannel::unknown;
    }
    return AppInstallationChannel::unknown;
}

AppUpdateSource AppUsageInfo::updateSourceForOrigin(AppOrigin origin)
{
    switch (origin) {
    case AppOrigin::appStore: return AppUpdateSource::appStore;
    case AppOrigin::sparkle: return AppUpdateSource::sparkle;
    case AppOrigin::homebrew:
    case AppOrigin::direct:
    case AppOrigin::unknown: return AppUpdateSource::unknown;
    }
    return AppUpdateSource::unknown;
}

AppUsageInfo::AppUsageInfo(Init init)
    : url(std::move(init.url)), name(std::move(init.name)), bundleID(std::move(init.bundleID)), size(init.size),
      lastUsedDate(init.lastUsedDate), dateSource(init.dateSource), copiedOrCreatedAt(init.copiedOrCreatedAt),
      version(std::move(init.version)), origin(init.origin),
      installationChannel(init.installationChannel.value_or(channelForOrigin(init.origin))),
      updateSource(init.updateSource.value_or(updateSourceForOrigin(init.origin)))
{
    // Reads the members bundleID and url, since the matching fields of init were already moved
    // from.
    id = init.id ? std::move(*init.id) : AppInstallationID::derive(bundleID, url);
    logicalAppID = init.logicalAppID ? std::move(*init.logicalAppID) : AppLogicalID::derive(bundleID, url);
}

} // namespace drovenkel
