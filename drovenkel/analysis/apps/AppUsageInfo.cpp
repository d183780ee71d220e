/*
 * Completes an application record at construction, so that later readers find identities, a
 * channel and an update source in it without checking for gaps. The two origin mappings serve as
 * fallbacks for values the caller did not pass.
 */
#include "analysis/apps/AppUsageInfo.h"

namespace drovenkel {

// Members are initialized in the order the header declares them, so both derive calls read
// bundleID_ and url_ before these are moved from. Declaring url or bundleID ahead of the
// identities would derive them from moved-from values.
AppUsageInfo::AppUsageInfo(std::optional<AppInstallationID> id_, std::optional<AppLogicalID> logicalAppID_, QUrl url_,
                           QString name_, std::optional<QString> bundleID_, qint64 size_,
                           std::optional<Date> lastUsedDate_, DateSource dateSource_,
                           std::optional<Date> copiedOrCreatedAt_, std::optional<QString> version_, AppOrigin origin_,
                           std::optional<AppInstallationChannel> installationChannel_,
                           std::optional<AppUpdateSource> updateSource_)
    : id(id_ ? std::move(*id_) : AppInstallationID::derive(bundleID_, url_))
    , logicalAppID(logicalAppID_ ? std::move(*logicalAppID_) : AppLogicalID::derive(bundleID_, url_))
    , url(std::move(url_))
    , name(std::move(name_))
    , bundleID(std::move(bundleID_))
    , size(size_)
    , lastUsedDate(lastUsedDate_)
    , dateSource(dateSource_)
    , copiedOrCreatedAt(copiedOrCreatedAt_)
    , version(std::move(version_))
    , origin(origin_)
    , installationChannel(installationChannel_.value_or(installationChannelFor(origin_)))
    , updateSource(updateSource_.value_or(updateSourceFor(origin_)))
{
}

AppInstallationChannel AppUsageInfo::installationChannelFor(AppOrigin origin)
{
    switch (origin) {
    case AppOrigin::appStore: return AppInstallationChannel::appStore;
    case AppOrigin::homebrew: return AppInstallationChannel::homebrew;
    case AppOrigin::sparkle:
    case AppOrigin::direct:
    case AppOrigin::unknown: return AppInstallationChannel::unknown;
    }
    // Reached by a value without a case above; leaving out a default label lets the compiler warn
    // about an enumerator that has none.
    return AppInstallationChannel::unknown;
}

// Not a mirror of the channel mapping: homebrew gives a channel but no update source, sparkle an
// update source but no channel.
AppUpdateSource AppUsageInfo::updateSourceFor(AppOrigin origin)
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

} // namespace drovenkel
