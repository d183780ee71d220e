/*
 * Derives the overview dashboard from AppState without changing it. make() reads the state once
 * and fills the disk card, six metric cards in a fixed order, the shortcuts, the notable change
 * and the top recommendation, using the small functions above it for each figure. Those functions
 * work only on their arguments and return an empty optional or a null pointer when there is
 * nothing to show. Whether a card shows a count or a dash depends on hasResults and, for
 * duplicates and apps, on the status of that search.
 */
#include "ui/overview/OverviewModel.h"

#include "core/SaturatingMath.h"
#include "knowledge/StorageSourceName.h"
#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"
#include "ui/design/UiText.h"
#include "ui/shared/RecommendationOrdering.h"

#include <cmath>

namespace drovenkel::OverviewModel {

namespace {

const QString kDash = QStringLiteral("—");

// Keeps "nothing found" apart from "nothing scanned": a count of 0 reads "0" with results and "—"
// without.
QString countOrDash(bool hasResults, size_t count)
{
    return hasResults ? QString::number(count) : kDash;
}

} // namespace

// With a capacity of 1000 and 50 free, 950 are used: fraction 0.95, 95 percent, critical. At 100
// free the fraction is exactly 0.9 and not yet critical. More free space than capacity gives 0
// used; a negative free figure can push usedBytes above the capacity, but the fraction stops at 1.
std::optional<StorageCard> storageCard(qint64 totalDiskCapacity, qint64 availableDiskSpace)
{
    if (totalDiskCapacity < 1)
        return std::nullopt;
    StorageCard c;
    c.usedBytes = std::max<qint64>(saturatingSubtract(totalDiskCapacity, availableDiskSpace), 0);
    c.availableBytes = availableDiskSpace;
    c.usedFraction = std::min(static_cast<double>(c.usedBytes) / static_cast<double>(totalDiskCapacity), 1.0);
    c.usedPercent = static_cast<qint64>(std::trunc(c.usedFraction * 100.0));
    c.isCritical = c.usedFraction > 0.9;
    return c;
}

// The result points into the given vector and is valid only as long as that is; an empty vector
// gives null. The first source is taken whatever its size, so a list of empty sources still has a
// largest one.
const StorageSource* largestSource(const std::vector<StorageSource>& sources)
{
    const StorageSource* best = nullptr;
    qint64 bestSize = 0;
    for (const auto& s : sources) {
        const qint64 size = s.totalSize();
        if (!best || size > bestSize) {
            best = &s;
            bestSize = size;
        }
    }
    return best;
}

// The sum saturates, so an overflow stays at the limit of the type instead of turning negative,
// which would hide the figure in make().
qint64 duplicateWastedBytes(const std::vector<DuplicateGroup>& groups)
{
    qint64 total = 0;
    for (const auto& g : groups)
        total = saturatingAdd(total, g.wastedBytes());
    return total;
}

qint64 projectBytes(const std::vector<ProjectFind>& finds)
{
    qint64 total = 0;
    for (const auto& f : finds)
        total = saturatingAdd(total, f.size);
    return total;
}

// A section is stored as text and may no longer match a known one, which gives no target. Storage
// sources and knowledge objects both open the storage hub itself, without selecting the item.
std::optional<NavigationTarget> favoriteTarget(const FavoriteTarget& target)
{
    switch (target.kind) {
    case FavoriteTarget::Kind::navigation: return target.navigationTarget;
    case FavoriteTarget::Kind::section:
        if (const auto section = enumFromRaw<AppSection>(target.text))
            return NavigationTarget::fromSection(*section);
        return std::nullopt;
    case FavoriteTarget::Kind::storageSource:
    case FavoriteTarget::Kind::knowledgeObject: return NavigationTarget{HubID::storage, std::nullopt, std::nullopt};
    }
    return std::nullopt;
}

QString changeText(qint64 deltaBytes, const QLocale& locale)
{
    return L10n::byteCount(deltaBytes, locale);
}

// Filtering and order are left to topChanges(); only its first entry is used. No summary and a
// summary without such changes look the same to the caller.
std::optional<GrowthRecord> notableChange(const std::optional<ScanChangeSummary>& summary)
{
    if (!summary)
        return std::nullopt;
    const auto notable = summary->topChanges();
    if (notable.empty())
        return std::nullopt;
    return notable.front();
}

// Filters before sorting, so the profile can only reorder entries that already qualify. The sort
// works on a copy and leaves the given list alone; without a tag focus the first match in the
// given order wins.
std::optional<Recommendation> topRecommendation(const std::vector<Recommendation>& recommendations,
                                                const UserProfilePreferences& preferences)
{
    std::vector<Recommendation> kept;
    for (const auto& r : recommendations)
        if (r.priority() == RecommendationPriority::high && r.knowledgeObject().riskLevel == RiskLevel::low)
            kept.push_back(r);
    if (kept.empty())
        return std::nullopt;
    if (preferences.hasTagFocus())
        sortRecommendationsByProfile(kept, preferences.primaryProfile, preferences.interests);
    return kept.front();
}

Dashboard make(const AppState& s)
{
    Dashboard d;
    d.storage = storageCard(s.totalDiskCapacity(), s.availableDiskSpace());

    // Any one of these three lists is enough. Duplicates, apps and projects do not count, so on
    // their own they leave the counts at a dash.
    const bool hasResults = !s.storageSources().empty() || !s.categoryResults().empty() || !s.largeFiles().empty();
    const auto section = [](AppSection sec) { return NavigationTarget::fromSection(sec); };

    MetricCard largest{DKIcon::map, kDash, QStringLiteral("overview.summary.largestSource"), std::nullopt,
                       NavigationTarget{HubID::storage, std::nullopt, std::nullopt}};
    if (const StorageSource* source = largestSource(s.storageSources())) {
        largest.value = storageSourceName(*source, UiText::locale());
        largest.detail = UiText::bytes(source->totalSize());
    } else if (hasResults) {
        // A folder outside the home holds none of the known sources: say so rather than "0".
        largest.value = UiText::t("overview.summary.largestSource.none");
        largest.detail = UiText::t("overview.summary.largestSource.none.detail");
    }
    d.cards.push_back(largest);

    d.cards.push_back({DKIcon::star, countOrDash(hasResults, s.recommendations().size()),
                       QStringLiteral("overview.summary.recommendations"), std::nullopt, section(AppSection::recommendations)});

    MetricCard large{DKIcon::file, countOrDash(hasResults, s.largeFiles().size()), QStringLiteral("overview.summary.largeFiles"),
                     std::nullopt, section(AppSection::largeFiles)};
    // The detail is the size of the first entry, not a sum, and the entry is a pointer that is
    // checked for null.
    if (!s.largeFiles().empty() && s.largeFiles().front())
        large.detail = UiText::bytes(s.largeFiles().front()->size());
    d.cards.push_back(large);

    MetricCard duplicates{DKIcon::duplicate, countOrDash(hasResults, s.duplicateGroups().size()),
                          QStringLiteral("overview.summary.duplicates"), std::nullopt, section(AppSection::duplicates)};
    // Nothing wasted leaves the third line out instead of showing zero bytes.
    if (const qint64 wasted = duplicateWastedBytes(s.duplicateGroups()); wasted >= 1)
        duplicates.detail = UiText::bytes(wasted);
    // Not looked for in this scan: no count, and never the groups of an earlier folder.
    if (const auto& status = s.duplicatesStatus(); status && !status->isAvailable() && s.duplicateGroups().empty()) {
        duplicates.value = kDash;
        duplicates.detail = SourceStatusText::title(*status, UiText::locale());
    }
    d.cards.push_back(duplicates);

    MetricCard apps{DKIcon::apps, countOrDash(hasResults, s.installedApps().size()), QStringLiteral("overview.summary.apps"),
                    std::nullopt, section(AppSection::appsDashboard)};
    // No application folders here, or the scan shown did not look: a count would claim a look
    // that never happened.
    if (const SourceStatus status = SourceStatus::orNotChecked(s.installedAppsStatus());
        (hasResults || s.installedAppsStatus()) && !status.isAvailable() && s.installedApps().empty()) {
        apps.value = kDash;
        apps.detail = SourceStatusText::title(status, UiText::locale());
    }
    d.cards.push_back(apps);

    MetricCard projects{DKIcon::package, countOrDash(hasResults, s.projectFinds().size()),
                        QStringLiteral("overview.summary.projects"), std::nullopt, section(AppSection::developer)};
    if (!s.projectFinds().empty())
        projects.detail = UiText::bytes(projectBytes(s.projectFinds()));
    d.cards.push_back(projects);

    // Favourites without a target are kept, so the shortcuts match the pinned list in number and
    // order.
    for (const FavoriteItem& f : s.pinnedFavorites())
        d.shortcuts.push_back({f.id, f.displayName, favoriteTarget(f.target)});

    d.notableChange = notableChange(s.currentChangeSummary());
    d.topRecommendation = topRecommendation(s.recommendations(), s.storedProfilePreferences());
    return d;
}

} // namespace drovenkel::OverviewModel
