/*
 * Turns the loaded app, update and service data into the states and rows that the security report
 * draws, with no widgets and nothing kept between calls. Each panel function tests its cases in a
 * fixed order, and that order decides what the user reads: missing input comes before findings,
 * and the all-clear result needs every other case ruled out. The persistence functions share one
 * notion of a finding, so a table state comes with rows.
 */
#include "ui/apps/SecurityReportModel.h"

namespace drovenkel::SecurityReportModel {

using Kind = AppUpdateEntry::UpdateStatus::Kind;

QString originLabel(AppOrigin origin)
{
    return rawValue(origin);
}

UnsignedPanel unsignedPanel(bool isLoading, const std::optional<AppSecurityProfiles::Report>& report, bool hadApps)
{
    UnsignedPanel p;
    if (isLoading) {
        p.state = UnsignedState::loading;
        return p;
    }
    // The view drops its report when there are no apps, so this test must precede the one for a
    // missing report, or an empty list would read as a failed load.
    if (!hadApps) {
        p.state = UnsignedState::noApps;
        return p;
    }
    if (!report) {
        p.state = UnsignedState::failed;
        return p;
    }
    for (const auto& profile : report->profiles) {
        if (profile.signatureState == EvidenceState::notConfirmed)
            p.rows.push_back(profile);
        else if (profile.signatureState == EvidenceState::unavailable)
            ++p.unchecked;
    }
    // One unconfirmed and three uncheckable signatures give a table of one row with unchecked at
    // 3; three uncheckable alone give cannotCheck. A report without profiles proves nothing, so it
    // is not all clear either.
    if (!p.rows.empty())
        p.state = UnsignedState::table;
    else if (p.unchecked > 0 || report->profiles.empty())
        p.state = UnsignedState::cannotCheck;
    else
        p.state = UnsignedState::allClear;
    return p;
}

std::vector<AppUsageInfo> unknownOriginApps(const std::vector<AppUsageInfo>& apps)
{
    std::vector<AppUsageInfo> out;
    for (const auto& app : apps)
        if (app.origin == AppOrigin::unknown)
            out.push_back(app);
    return out;
}

UpdatesPanel updatesPanel(const std::vector<AppUpdateEntry>& entries)
{
    UpdatesPanel p;
    if (entries.empty())
        return p;
    bool failed = false;
    for (const auto& e : entries) {
        if (e.status.kind() == Kind::updateAvailable)
            p.rows.push_back(e);
        else if (e.status.kind() == Kind::failed)
            failed = true;
    }
    p.someFailed = failed;
    // One update and one failure give the table with someFailed set; a failure alone gives
    // incomplete.
    p.state = !p.rows.empty() ? UpdatesState::table : failed ? UpdatesState::incomplete : UpdatesState::allClear;
    return p;
}

QString scopeKey(LaunchItem::Scope scope)
{
    switch (scope) {
    case LaunchItem::Scope::userLaunchAgent: return QStringLiteral("appsprivacy.scope.user");
    case LaunchItem::Scope::systemLaunchAgent: return QStringLiteral("appsprivacy.scope.system");
    case LaunchItem::Scope::systemLaunchDaemon: return QStringLiteral("appsprivacy.scope.daemon");
    case LaunchItem::Scope::bundledAgent: break;
    }
    return QStringLiteral("appsprivacy.scope.bundled");
}

QString loginSourceKey(LoginItem::Source source)
{
    switch (source) {
    case LoginItem::Source::legacyPlist: return QStringLiteral("loginitem.source.plist");
    case LoginItem::Source::bundledHelper: return QStringLiteral("loginitem.source.helper");
    case LoginItem::Source::smAppService: break;
    }
    return QStringLiteral("loginitem.source.smservice");
}

std::vector<PersistenceRow> persistenceRows(const SystemServicesResult& services)
{
    std::vector<PersistenceRow> rows;
    for (const auto& item : services.launchAgents)
        if (item.isOrphaned())
            rows.push_back({item.id(), item.label(), scopeKey(item.scope()), true});
    for (const auto& item : services.loginItems)
        if (item.isOrphaned())
            rows.push_back({item.id(), item.name(), loginSourceKey(item.source()), true});
    // The orphan test keeps an item listed above from appearing twice. A launch item that is
    // neither orphaned nor keep-alive gets no row.
    for (const auto& item : services.launchAgents)
        if (item.keepAlive() && !item.isOrphaned())
            rows.push_back({item.id(), item.label(), scopeKey(item.scope()), false});
    for (const auto& item : services.loginItems)
        if (!item.isOrphaned())
            rows.push_back({item.id(), item.name(), loginSourceKey(item.source()), false});
    return rows;
}

// Must agree with persistenceRows: a login item always yields a row there, a launch item only when
// it is kept alive or orphaned. If the two drift apart, the panel shows an empty table or hides
// rows.
bool hasPersistenceFindings(const std::optional<SystemServicesResult>& services)
{
    if (!services)
        return false;
    if (!services->loginItems.empty())
        return true;
    for (const auto& item : services->launchAgents)
        if (item.keepAlive() || item.isOrphaned())
            return true;
    return false;
}

PersistencePanel persistencePanel(const std::optional<SystemServicesResult>& services, bool isLoading)
{
    PersistencePanel p;
    // The loading flag counts only while there is no result, so a reload keeps the earlier table
    // on screen.
    if (!services) {
        p.state = isLoading ? PersistenceState::loading : PersistenceState::notLoaded;
        return p;
    }
    if (hasPersistenceFindings(services)) {
        p.state = PersistenceState::table;
        p.rows = persistenceRows(*services);
        return p;
    }
    // Nothing found counts only where the places could be read.
    p.status = services->status;
    p.state = services->status.isAvailable() ? PersistenceState::allClear : PersistenceState::cannotCheck;
    return p;
}

} // namespace drovenkel::SecurityReportModel
