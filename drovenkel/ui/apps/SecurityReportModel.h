#pragma once

#include "analysis/apps/AppSecurityProfiles.h"
#include "core/AppUpdateEntry.h"
#include "core/AppUsageInfo.h"
#include "core/SystemServicesResult.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The security report's lists and what each panel says, apart from its widgets.
namespace SecurityReportModel {

// The origin column's fixed labels, the same in every language.
QString originLabel(AppOrigin origin);

// The unsigned panel. Only `notConfirmed` is listed; a signature that cannot be checked here
// is never counted as fine, so without a failing one the panel says why it cannot tell.
enum class UnsignedState { loading, failed, noApps, table, cannotCheck, allClear };
struct UnsignedPanel {
    UnsignedState state = UnsignedState::loading;
    std::vector<AppSecurityProfile> rows;
    qint64 unchecked = 0; // applications whose signature could not be checked
};
UnsignedPanel unsignedPanel(bool isLoading, const std::optional<AppSecurityProfiles::Report>& report,
                            bool hadApps);

std::vector<AppUsageInfo> unknownOriginApps(const std::vector<AppUsageInfo>& apps);

enum class UpdatesState { noCheck, table, incomplete, allClear };
struct UpdatesPanel {
    UpdatesState state = UpdatesState::noCheck;
    std::vector<AppUpdateEntry> rows;
    bool someFailed = false; // beside the table: not every application could be checked
};
UpdatesPanel updatesPanel(const std::vector<AppUpdateEntry>& entries);

// One row of the persistence table.
struct PersistenceRow {
    QString id;
    QString name;
    QString sourceKey;
    bool orphaned = false;
};
// Orphaned launch items, orphaned login items, keep-alive launch items that are not orphaned,
// the other login items: each item once.
std::vector<PersistenceRow> persistenceRows(const SystemServicesResult& services);
bool hasPersistenceFindings(const std::optional<SystemServicesResult>& services);

enum class PersistenceState { loading, notLoaded, table, cannotCheck, allClear };
struct PersistencePanel {
    PersistenceState state = PersistenceState::notLoaded;
    std::vector<PersistenceRow> rows;
    SourceStatus status; // why it cannot be checked
};
PersistencePanel persistencePanel(const std::optional<SystemServicesResult>& services, bool isLoading);

QString scopeKey(LaunchItem::Scope scope);
QString loginSourceKey(LoginItem::Source source);

} // namespace SecurityReportModel
} // namespace drovenkel
