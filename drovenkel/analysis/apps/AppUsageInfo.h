#pragma once

#include "analysis/apps/AppOrigin.h"
#include "core/AppIdentityEnums.h"
#include "core/AppInstallationID.h"
#include "core/AppLogicalID.h"
#include "core/JsonCoding.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

// One installed copy of an application.
struct AppUsageInfo {
    // Where the last-use date came from; the raw values are the German labels that are stored.
    enum class DateSource { spotlight, fileAccess, unknown };

    // Missing identities are derived from the bundle identifier and URL; a missing channel and
    // update source follow from the origin.
    AppUsageInfo(std::optional<AppInstallationID> id, std::optional<AppLogicalID> logicalAppID, QUrl url, QString name,
                 std::optional<QString> bundleID, qint64 size, std::optional<Date> lastUsedDate, DateSource dateSource,
                 std::optional<Date> copiedOrCreatedAt, std::optional<QString> version, AppOrigin origin,
                 std::optional<AppInstallationChannel> installationChannel = std::nullopt,
                 std::optional<AppUpdateSource> updateSource = std::nullopt);

    AppInstallationID id;
    AppLogicalID logicalAppID;
    QUrl url;
    QString name;
    std::optional<QString> bundleID;
    qint64 size = 0;
    std::optional<Date> lastUsedDate;
    DateSource dateSource = DateSource::unknown;
    std::optional<Date> copiedOrCreatedAt;
    std::optional<QString> version;
    AppOrigin origin = AppOrigin::unknown;
    AppInstallationChannel installationChannel = AppInstallationChannel::unknown;
    AppUpdateSource updateSource = AppUpdateSource::unknown;

    static AppInstallationChannel installationChannelFor(AppOrigin origin);
    static AppUpdateSource updateSourceFor(AppOrigin origin);
};

template <> struct EnumTable<AppUsageInfo::DateSource> {
    static constexpr std::array<EnumCase<AppUsageInfo::DateSource>, 3> cases{{
        {AppUsageInfo::DateSource::spotlight, "Spotlight"},
        {AppUsageInfo::DateSource::fileAccess, "Dateizugriff"},
        {AppUsageInfo::DateSource::unknown, "Unbekannt"}}};
};

} // namespace drovenkel
