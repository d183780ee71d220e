#pragma once

#include "core/AppOrigin.h"
#include "core/AppIdentityEnums.h"
#include "core/AppInstallationID.h"
#include "core/AppLogicalID.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"
#include "platform/ExpectedFile.h"

#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <optional>

namespace drovenkel {

// One installed copy of an application.
struct AppUsageInfo {
    // Where the last-use date came from; the raw values are the stored German labels.
    enum class DateSource { spotlight, fileAccess, unknown };

    // Constructor arguments; the identifiers, channel and update source may be left out and
    // are then derived.
    struct Init {
        std::optional<AppInstallationID> id;
        std::optional<AppLogicalID> logicalAppID;
        QUrl url;
        QString name;
        std::optional<QString> bundleID;
        qint64 size = 0;
        std::optional<Date> lastUsedDate;
        DateSource dateSource = DateSource::unknown;
        std::optional<Date> copiedOrCreatedAt;
        std::optional<QString> version;
        AppOrigin origin = AppOrigin::unknown;
        std::optional<AppInstallationChannel> installationChannel;
        std::optional<AppUpdateSource> updateSource;
    };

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
    // What the inventory saw of the bundle; an uninstall goes only while the path still names it.
    std::optional<ExpectedFile> identity = std::nullopt;
    // Restored from saved results: uninstalled only with the identity they kept.
    bool fromSavedResults = false;

    AppUsageInfo() = default;
    // A missing id or logical id is derived from the bundle identifier and URL (no volume
    // key given); a missing channel or update source follows from the origin.
    explicit AppUsageInfo(Init init);

    // Whole days from the last use to `now` in `zone`: days counted from the same wall-clock
    // time, so 23 hours across a change of the clocks are a day and 180 days 23 hours are 180.
    // 0 for a last use in the future; absent without a last use.
    std::optional<qint64> daysSinceLastUse(Date now, const QTimeZone& zone = QTimeZone::systemTimeZone()) const;

    static AppInstallationChannel channelForOrigin(AppOrigin origin);
    static AppUpdateSource updateSourceForOrigin(AppOrigin origin);
};

template <> struct EnumTable<AppUsageInfo::DateSource> {
    static constexpr std::array<EnumCase<AppUsageInfo::DateSource>, 3> cases{{
        {AppUsageInfo::DateSource::spotlight, "Spotlight"},
        {AppUsageInfo::DateSource::fileAccess, "Dateizugriff"},
        {AppUsageInfo::DateSource::unknown, "Unbekannt"}}};
};

} // namespace drovenkel
