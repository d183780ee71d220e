/*
 * Turns an AppState into the texts, tints and target sections of the dashboard's cards, without
 * touching a widget. make() is the way in: it returns card groups, an unavailable status or the
 * text keys of an empty screen, and takes its numbers from figures(). Where a source was not
 * looked at, a zero is not presented as a finding; a dash and a reason take its place.
 */
#include "ui/apps/AppsDashboardModel.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"
#include "ui/design/UiText.h"

#include <cmath>

namespace drovenkel::AppsDashboardModel {

namespace {

constexpr qint64 kUnusedAfterDays = 180;
const QString kDash = QStringLiteral("\u2014");

QString looked(const char* key)
{
    return UiText::t(key);
}

QString formatted(const char* key, qint64 count)
{
    return L10n::format(UiText::t(key), {count});
}

// A card of an analysis that found nothing shows "0" only where it looked: not where its source
// does not exist here, could not be read, or the scan shown did not get to it.
void notCountedWhereUnchecked(Card& card, qint64 count, const std::optional<SourceStatus>& status)
{
    // A missing status is treated as not checked, so a zero without any status becomes a dash as
    // well.
    const SourceStatus shown = SourceStatus::orNotChecked(status);
    // A count above 0 stands whatever the status says: 3 packages found remain 3 even if their
    // source is reported as unavailable.
    if (count > 0 || shown.isAvailable())
        return;
    card.value = kDash;
    card.sublabel = SourceStatusText::title(shown, UiText::locale());
    card.tint = {DKColorRole::muted};
}

} // namespace

// The limit itself does not count as unused: 180 days give false, 181 give true. Without a known
// number of days the value falls back to 0, so the application is not called unused.
bool isUnused(const AppUsageInfo& app, Date now)
{
    return app.daysSinceLastUse(now).value_or(0) > kUnusedAfterDays;
}

Figures figures(const AppState& state, Date now)
{
    Figures f;
    const auto& apps = state.installedApps();
    f.appCount = static_cast<qint64>(apps.size());
    for (const auto& app : apps) {
        // A negative size counts as 0, so it cannot lower the total.
        f.totalAppBytes = saturatingAdd(f.totalAppBytes, std::max<qint64>(app.size, 0));
        // An application without a last-used date counts as never opened and is not also tested
        // for disuse, so none lands in both figures. Of 10 applications with 2 undated and 3 last
        // used 200 days ago, 2 are never opened and 3 unused.
        if (!app.lastUsedDate)
            ++f.neverOpenedAppCount;
        else if (isUnused(app, now))
            ++f.unusedAppCount;
        // An unknown channel is counted as direct. An application with a channel other than these
        // two would be in neither figure, so the two need not add up to appCount.
        if (app.installationChannel == AppInstallationChannel::appStore)
            ++f.appStoreAppCount;
        else if (app.installationChannel == AppInstallationChannel::unknown)
            ++f.directAppCount;
    }
    f.homebrewCount = static_cast<qint64>(state.homebrewPackages().size());
    for (const auto& p : state.homebrewPackages())
        f.homebrewBytes = saturatingAdd(f.homebrewBytes, std::max<qint64>(p.sizeBytes, 0));
    f.remnantCount = static_cast<qint64>(state.appRemnants().size());
    for (const auto& r : state.appRemnants())
        f.remnantBytes = saturatingAdd(f.remnantBytes, r.totalRemnantSize());
    // Taken from the presence of entries, so a check that left no entries reads as not checked.
    f.updatesChecked = !state.appUpdates().empty();
    for (const auto& e : state.appUpdates()) {
        if (e.status.kind() == AppUpdateEntry::UpdateStatus::Kind::updateAvailable)
            ++f.availableUpdateCount;
        else if (e.status.kind() == AppUpdateEntry::UpdateStatus::Kind::failed)
            f.updateCheckIncomplete = true;
    }
    const DeveloperAccounting accounting = state.developerAccounting();
    f.developerArtifactBytes = DeveloperAccounting::projectArtifactBytes(accounting.projects);
    for (const auto& shared : accounting.sharedResources)
        f.sharedDeveloperBytes = saturatingAdd(f.sharedDeveloperBytes, shared.size);
    return f;
}

// A total below 1 returns early, which avoids dividing by zero. Otherwise the share is rounded to
// whole percent, halves away from zero: 1 of 8 is 12.5 and gives 13, 7 of 8 gives 88. Each share
// is rounded by itself, so two shares can add up to 101.
QString shareText(qint64 count, qint64 total)
{
    if (total < 1)
        return QStringLiteral("0 %");
    const double p = std::round(static_cast<double>(count) / static_cast<double>(total) * 100.0);
    return L10n::format(UiText::t("apps.dashboard.pct"), {static_cast<qint64>(p)});
}

// Without applications the result is one of three: the origin group alone if packages were found
// in a direct build, the unavailable status, or the keys for an empty screen. With applications it
// holds three groups, and a build that is not direct leaves out the Homebrew, remnants and
// developer cards.
Dashboard make(const AppState& state, bool isDirectBuild, Date now)
{
    Dashboard d;
    if (state.installedApps().empty()) {
        // After a scan, no status means the scan did not look: no "no apps found" then.
        std::optional<SourceStatus> status = state.installedAppsStatus();
        if (state.lastScanDate())
            status = SourceStatus::orNotChecked(status);
        // Before a scan a missing status stays missing and leads to the no-scan texts; after one
        // it has become "not checked" and counts as unavailable.
        const bool unavailable = status && !status->isAvailable();
        if (unavailable && isDirectBuild && !state.homebrewPackages().empty()) {
            // No application folders here, but packages: the packages are shown, and the
            // applications' card says why it has no count.
            const Figures f = figures(state, now);
            const Card apps{DKIcon::apps, kDash, QStringLiteral("apps.dashboard.total"),
                            SourceStatusText::title(*status, UiText::locale()), {DKColorRole::muted}, AppSection::installedApps};
            Group origin{QStringLiteral("apps.dashboard.section.origin"), 2, {}};
            origin.cards.push_back(apps);
            origin.cards.push_back({DKIcon::package, QString::number(f.homebrewCount), QStringLiteral("apps.dashboard.origin.homebrew"),
                                    UiText::bytes(f.homebrewBytes), Tint{DKColorRole::muted, 1.0, true}, AppSection::packageManager});
            d.groups = {std::move(origin)};
        } else if (unavailable) {
            d.unavailable = *status;
        } else {
            const bool scanned = state.lastScanDate().has_value();
            d.emptyTitleKey = scanned ? QStringLiteral("apps.dashboard.empty.title") : QStringLiteral("apps.dashboard.noscan.title");
            d.emptyHintKey = scanned ? QStringLiteral("apps.dashboard.empty.hint") : QStringLiteral("apps.dashboard.noscan.hint");
        }
        return d;
    }
    using R = DKColorRole;
    using S = AppSection;
    const Figures f = figures(state, now);
    const auto count = [](qint64 n) { return QString::number(n); };

    Group overview{QStringLiteral("apps.dashboard.section.overview"), 4, {}};
    overview.cards.push_back({DKIcon::apps, count(f.appCount), QStringLiteral("apps.dashboard.total"),
                              UiText::bytes(f.totalAppBytes), {R::accent}, S::installedApps});
    overview.cards.push_back({DKIcon::clock, count(f.unusedAppCount), QStringLiteral("apps.dashboard.unused"),
                              f.unusedAppCount > 0 ? formatted("apps.dashboard.unused.count", f.unusedAppCount)
                                                   : looked("apps.dashboard.unused.none"),
                              {f.unusedAppCount > 0 ? R::warning : R::muted}, S::installedApps});
    overview.cards.push_back({DKIcon::minus, count(f.neverOpenedAppCount), QStringLiteral("apps.dashboard.neveropened"),
                              f.neverOpenedAppCount > 0 ? looked("apps.dashboard.neveropened.hint")
                                                        : looked("apps.dashboard.neveropened.none"),
                              {f.neverOpenedAppCount > 0 ? R::muted : R::success}, S::installedApps});
    overview.cards.push_back({DKIcon::shield, kDash, QStringLiteral("apps.dashboard.privacy"),
                              looked("apps.dashboard.privacy.hint"), {R::muted}, S::appsPrivacy});

    // The number matches the cards added below, 3 with the Homebrew card and 2 without. The other
    // groups follow the same pattern, so change number and cards together.
    Group origin{QStringLiteral("apps.dashboard.section.origin"), isDirectBuild ? 3 : 2, {}};
    origin.cards.push_back({DKIcon::apps, count(f.appStoreAppCount), QStringLiteral("apps.dashboard.origin.appstore"),
                            shareText(f.appStoreAppCount, f.appCount), {R::signal}, S::installedApps});
    if (isDirectBuild) {
        Card homebrew{DKIcon::package, count(f.homebrewCount), QStringLiteral("apps.dashboard.origin.homebrew"),
                      f.homebrewCount > 0 ? UiText::bytes(f.homebrewBytes) : looked("apps.dashboard.origin.homebrew.none"),
                      f.homebrewCount > 0 ? Tint{R::muted, 1.0, true} : Tint{R::muted}, S::packageManager};
        // Must run before push_back, which copies the card; a later change to this local would not
        // reach the group.
        notCountedWhereUnchecked(homebrew, f.homebrewCount, state.homebrewStatus());
        origin.cards.push_back(homebrew);
    }
    origin.cards.push_back({DKIcon::globe, count(f.directAppCount), QStringLiteral("apps.dashboard.origin.direct"),
                            shareText(f.directAppCount, f.appCount), {R::muted}, S::installedApps});

    Group action{QStringLiteral("apps.dashboard.section.action"), isDirectBuild ? 3 : 1, {}};
    if (isDirectBuild) {
        Card remnants{DKIcon::minus, count(f.remnantCount), QStringLiteral("apps.dashboard.remnants"),
                      f.remnantCount > 0 ? UiText::bytes(f.remnantBytes) : looked("apps.dashboard.remnants.none"),
                      f.remnantCount > 0 ? Tint{R::danger, 0.85} : Tint{R::muted}, S::appRemnants};
        notCountedWhereUnchecked(remnants, f.remnantCount, state.appRemnantsStatus());
        action.cards.push_back(remnants);
    }
    // "Up to date" only after a check that reached every application; before any check, and
    // after one that failed somewhere, the card does not claim it.
    Card updates{DKIcon::refresh, {}, QStringLiteral("apps.dashboard.updates"), {}, {R::muted}, S::updates};
    // The order of the branches decides: with 2 updates found and 1 failed entry the card shows 2,
    // and the failure matters just when no update was found. The check mark needs at least one
    // entry, no failure and no update.
    if (f.availableUpdateCount > 0) {
        updates.value = count(f.availableUpdateCount);
        updates.sublabel = formatted("apps.dashboard.updates.count", f.availableUpdateCount);
        updates.tint = {R::warning};
    } else if (!f.updatesChecked) {
        updates.value = kDash;
        updates.sublabel = looked("apps.dashboard.updates.notchecked");
    } else if (f.updateCheckIncomplete) {
        updates.value = kDash;
        updates.sublabel = looked("apps.dashboard.updates.incomplete");
    } else {
        updates.value = QStringLiteral("\u2713");
        updates.sublabel = looked("apps.dashboard.updates.uptodate");
        updates.tint = {R::success};
    }
    action.cards.push_back(updates);
    // Project artifacts alone make up the value, with a dash for 0; the shared bytes are kept out
    // of it and named in the sublabel.
    if (isDirectBuild)
        action.cards.push_back({DKIcon::package, f.developerArtifactBytes > 0 ? UiText::bytes(f.developerArtifactBytes) : kDash,
                                QStringLiteral("apps.dashboard.devdata"),
                                L10n::developerAccountingShared(f.sharedDeveloperBytes, UiText::locale()),
                                {f.developerArtifactBytes > 0 ? R::accent : R::muted}, S::developer});

    d.groups = {std::move(overview), std::move(origin), std::move(action)};
    return d;
}

} // namespace drovenkel::AppsDashboardModel
