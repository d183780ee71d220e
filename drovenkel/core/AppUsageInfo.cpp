#include "core/AppUsageInfo.h"

namespace drovenkel {

AppInstallationChannel AppUsageInfo::channelForOrigin(AppOrigin origin)
{
    switch (origin) {
    case AppOrigin::appStore: return AppInstallationChannel::appStore;
    case AppOrigin::homebrew: return AppInstallationChannel::homebrew;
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
    id = init.id ? std::move(*init.id) : AppInstallationID::derive(bundleID, url);
    logicalAppID = init.logicalAppID ? std::move(*init.logicalAppID) : AppLogicalID::derive(bundleID, url);
}

} // namespace drovenkel
