/*
 * Holds the decisions behind the update screen as free functions that keep no state between calls.
 * Before a check, candidateApps() narrows the inventory and prepareSelection() works out which
 * candidates start ticked, changing the exclusion list it is given on the way. After a check,
 * sourceLook(), statusLine() and updateTarget() turn an entry into what its row shows and where
 * its button leads.
 */
#include "ui/apps/AppUpdatesModel.h"

#include "l10n/L10n.h"
#include "ui/design/UiText.h"

namespace drovenkel::AppUpdatesModel {

using Kind = AppUpdateEntry::UpdateStatus::Kind;

std::vector<AppUsageInfo> candidateApps(const std::vector<AppUsageInfo>& apps)
{
    std::vector<AppUsageInfo> out;
    for (const auto& app : apps)
        if (app.updateSource == AppUpdateSource::appStore || app.updateSource == AppUpdateSource::sparkle)
            out.push_back(app);
    return out;
}

// Gives the raw ids in the form that prepareSelection() takes as previousCandidates, so the list
// of one round can be handed to the next.
QStringList candidateIDs(const std::vector<AppUsageInfo>& candidates)
{
    QStringList ids;
    for (const auto& app : candidates)
        ids << app.id.rawValue;
    return ids;
}

QSet<AppInstallationID> prepareSelection(ExclusionList& list, const std::vector<AppUsageInfo>& candidates,
                                         const QSet<AppInstallationID>& previous, const QStringList& previousCandidates)
{
    // Has to come before the loop, so that isUpdateExcluded() is asked about the list after the
    // move.
    list.migrateLegacyUpdateExclusions(candidates);
    QSet<AppInstallationID> selected;
    for (const auto& app : candidates) {
        if (list.isUpdateExcluded(app))
            continue;
        // Absence from `previous` means unticked only if the application was on offer then. With
        // previousCandidates a, b and previous a, the candidates a, b, c give a and c: b was
        // unticked, c is new. With both left empty, every candidate not excluded is selected.
        if (previousCandidates.contains(app.id.rawValue) && !previous.contains(app.id))
            continue; // unticked for this check before the list changed
        selected.insert(app.id);
    }
    return selected;
}

ExclusionSets exclusionSets(const std::vector<ExclusionList::UpdateExclusion>& exclusions)
{
    ExclusionSets sets;
    for (const auto& e : exclusions) {
        // The installation id wins: the bundle id counts only for an exclusion without one, so an
        // entry never lands in both sets. An entry with neither is skipped.
        if (e.installationID)
            sets.installationIDs.insert(*e.installationID);
        else if (e.bundleID)
            sets.legacyBundleIDs.insert(*e.bundleID);
    }
    return sets;
}

SourceLook sourceLook(AppUpdateSource source)
{
    // Returns text keys, not texts; the caller passes them through UiText::t(). The unknown source
    // leaves the switch and shares the final return.
    switch (source) {
    case AppUpdateSource::appStore:
        return {QStringLiteral("updates.source.appstore"), DKColorRole::signal, QStringLiteral("updates.action.appstore")};
    case AppUpdateSource::sparkle:
        return {QStringLiteral("updates.source.sparkle"), DKColorRole::aqua, QStringLiteral("updates.action.open")};
    case AppUpdateSource::unknown: break;
    }
    return {QStringLiteral("updates.source.unknown"), DKColorRole::muted, QStringLiteral("updates.action.website")};
}

StatusLine statusLine(const AppUpdateEntry& entry)
{
    using R = DKColorRole;
    // A missing version shows as a question mark, so the sentences below always have something to
    // insert.
    const QString installed = entry.app.version.value_or(QStringLiteral("?"));
    const QString latest = entry.latestVersion.value_or(QStringLiteral("?"));
    const QLocale locale = UiText::locale();
    switch (entry.status.kind()) {
    case Kind::upToDate:
        return {QStringLiteral("checkmark.circle.fill"), false, R::success, L10n::updatesUpToDate(installed, locale), R::muted};
    case Kind::updateAvailable:
        return {QStringLiteral("arrow.up.circle.fill"), false, R::warning, L10n::updateAvailable(installed, latest, locale),
                R::warning};
    case Kind::checking: return {std::nullopt, true, R::muted, UiText::t("updates.row.checking"), R::muted};
    case Kind::installedVersionUnavailable:
        return {std::nullopt, false, R::muted, UiText::t("updates.row.installed-version-unavailable"), R::muted};
    case Kind::latestVersionUnavailable:
        return {std::nullopt, false, R::muted, UiText::t("updates.row.latest-version-unavailable"), R::muted};
    case Kind::excluded: return {std::nullopt, false, R::muted, UiText::t("updates.row.excluded"), R::muted};
    case Kind::unknownSource: return {std::nullopt, false, R::muted, UiText::t("updates.row.unknown"), R::muted};
    case Kind::failed: break;
    }
    // Reached by a failed check. The status carries a text key as its message, which is translated
    // here.
    return {QStringLiteral("exclamationmark.triangle"), false, R::danger, UiText::t(entry.status.message()), R::danger};
}

std::optional<QUrl> updateTarget(const AppUpdateEntry& entry)
{
    if (entry.status.kind() != Kind::updateAvailable)
        return std::nullopt;
    // The application's own address stands in only when no address was offered. An offered one
    // that is refused below does not fall back to it; that row simply has no button.
    if (!entry.updateActionURL)
        return entry.app.url.isEmpty() ? std::nullopt : std::optional<QUrl>(entry.app.url);
    const QUrl& url = *entry.updateActionURL;
    // An address from the network opens only when it is an https address with a host.
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// Counts by status alone, whether or not updateTarget() finds an address to open.
qint64 availableCount(const std::vector<AppUpdateEntry>& entries)
{
    qint64 n = 0;
    for (const auto& e : entries)
        if (e.status.kind() == Kind::updateAvailable)
            ++n;
    return n;
}

NoApps noApps(bool hasScan, const std::optional<SourceStatus>& appsStatus)
{
    // The order matters: folders known to be unavailable are reported even when there is no scan.
    // After that a missing scan comes first, and a scan without a status for the applications
    // counts as not checked rather than as none found.
    if (appsStatus && !appsStatus->isAvailable())
        return NoApps::notChecked;
    if (!hasScan)
        return NoApps::noScan;
    return appsStatus ? NoApps::noneFound : NoApps::notChecked;
}

} // namespace drovenkel::AppUpdatesModel
