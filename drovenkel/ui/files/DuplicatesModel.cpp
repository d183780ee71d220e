/*
 * Turns duplicate groups into the plain values a screen shows: filtered lists, totals, texts, sets
 * of open cards and cleanup items. The functions share no state; filteredGroups hands out pointers
 * into the caller's vector, and the counting, capping and expansion functions work on such pointer
 * lists. Open cards are tracked by group id, not by pointer. For a single card, the path runs from
 * initialKeptURLs through toggleKeep and removableMembers to reclaimableBytes and cleanupItems.
 */
#include "ui/files/DuplicatesModel.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/UiText.h"

#include <algorithm>
#include <cmath>

namespace drovenkel::DuplicatesModel {

std::vector<const DuplicateGroup*> filteredGroups(const std::vector<DuplicateGroup>& groups, const Filters& filters)
{
    std::vector<const DuplicateGroup*> out;
    for (const DuplicateGroup& g : groups) {
        // Both thresholds are inclusive: with minCopies at 3, a group of three passes and a group
        // of two is dropped.
        if (g.wastedBytes() < filters.minWastedBytes)
            continue;
        if (static_cast<qint64>(g.members().size()) < filters.minCopies)
            continue;
        if (!filters.showSystemGroups && g.hasProtectedMember())
            continue;
        // The pointer refers to an element of the argument, so the result is valid only while that
        // vector is neither destroyed nor reallocated.
        out.push_back(&g);
    }
    return out;
}

QList<QUuid> ids(const std::vector<const DuplicateGroup*>& groups)
{
    QList<QUuid> out;
    out.reserve(static_cast<qsizetype>(groups.size()));
    for (const DuplicateGroup* g : groups)
        out << g->id();
    return out;
}

qint64 totalWastedBytes(const std::vector<const DuplicateGroup*>& groups)
{
    qint64 sum = 0;
    // Saturating keeps a huge total at the limit, where plain signed addition would overflow with
    // undefined behaviour.
    for (const DuplicateGroup* g : groups)
        sum = saturatingAdd(sum, g->wastedBytes());
    return sum;
}

int activeFilterCount(const Filters& filters)
{
    // Two copies is the default minimum and the least a duplicate needs, so only a higher value
    // counts as a filter.
    return (filters.minWastedBytes > 0 ? 1 : 0) + (filters.minCopies > 2 ? 1 : 0);
}

std::vector<const DuplicateGroup*> shownGroups(const std::vector<const DuplicateGroup*>& groups)
{
    // The minimum keeps the end iterator inside the list: 120 groups give 50, 3 groups give 3.
    const auto n = std::min<std::size_t>(groups.size(), kDisplayLimit);
    return {groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(n)};
}

QString capText(qint64 shown, qint64 total)
{
    if (total <= shown)
        return {};
    return L10n::plural(QStringLiteral("duplicates.cap"), total, UiText::locale(), {shown, total});
}

qint64 hiddenSystemGroupCount(const std::vector<DuplicateGroup>& groups, const Filters& filters)
{
    if (filters.showSystemGroups)
        return 0;
    // Running the same filter with only the switch turned on leaves the two thresholds in force,
    // so a protected group that fails them is not counted: turning the switch on would not reveal
    // it.
    Filters all = filters;
    all.showSystemGroups = true;
    qint64 hidden = 0;
    for (const DuplicateGroup* g : filteredGroups(groups, all))
        if (g->hasProtectedMember())
            ++hidden;
    return hidden;
}

QString summaryText(qint64 groupCount, qint64 wastedBytes, qint64 hiddenSystemGroups)
{
    const QLocale locale = UiText::locale();
    QString text = L10n::plural(QStringLiteral("%lld Gruppen"), groupCount, locale, {groupCount}) + QStringLiteral(" · ")
                   + L10n::wastedSize(UiText::bytes(wastedBytes), locale);
    if (hiddenSystemGroups > 0)
        text += QStringLiteral(" · ")
                + L10n::plural(QStringLiteral("duplicates.hidden.system"), hiddenSystemGroups, locale, {hiddenSystemGroups});
    return text;
}

QString emptyListText(qint64 hiddenSystemGroups)
{
    if (hiddenSystemGroups > 0)
        return L10n::plural(QStringLiteral("duplicates.hidden.empty"), hiddenSystemGroups, UiText::locale(), {hiddenSystemGroups});
    return UiText::t("Keine Duplikatgruppen entsprechen den gewählten Filtern.");
}

std::optional<SourceStatus> exactGroupsNotChecked(const std::optional<SourceStatus>& status,
                                                  const std::vector<DuplicateGroup>& groups)
{
    // A missing status counts as nothing to report, just like an available one.
    if (!groups.empty() || !status || status->isAvailable())
        return std::nullopt;
    return status;
}

QSet<QUuid> defaultExpandedIDs(const std::vector<const DuplicateGroup*>& groups)
{
    QSet<QUuid> out;
    for (const DuplicateGroup* g : groups)
        if (g->members().size() <= 2)
            out.insert(g->id());
    return out;
}

bool allVisibleExpanded(const std::vector<const DuplicateGroup*>& groups, const QSet<QUuid>& expanded)
{
    // Only groups within the display limit are tested, since later ones have no card that could be
    // opened.
    for (const DuplicateGroup* g : shownGroups(groups))
        if (!expanded.contains(g->id()))
            return false;
    return true;
}

QSet<QUuid> toggleExpandAll(const std::vector<const DuplicateGroup*>& groups, const QSet<QUuid>& expanded)
{
    if (allVisibleExpanded(groups, expanded))
        return defaultExpandedIDs(groups);
    // Built afresh, so ids of groups beyond the display limit drop out of the open set here.
    QSet<QUuid> out;
    for (const DuplicateGroup* g : shownGroups(groups))
        out.insert(g->id());
    return out;
}

QSet<QUuid> restoreExpansion(const QSet<QString>& contextIDs, const QSet<QUuid>& expanded,
                             const std::vector<const DuplicateGroup*>& groups)
{
    QSet<QUuid> fromContext;
    for (const QString& text : contextIDs) {
        const QUuid id = QUuid::fromString(text);
        // QUuid::fromString gives a null id for text it cannot parse.
        if (!id.isNull())
            fromContext.insert(id);
    }
    // These ids are not compared with the groups, so an id without a group still wins over the
    // default set; reconcileExpansion is the step that drops such ids.
    if (!fromContext.isEmpty())
        return fromContext;
    return expanded.isEmpty() ? defaultExpandedIDs(groups) : expanded;
}

QSet<QString> contextIDs(const QSet<QUuid>& expanded)
{
    QSet<QString> out;
    // QUuid writes lower case, hence the conversion; its parser accepts either case, so
    // restoreExpansion reads these texts back.
    for (const QUuid& id : expanded)
        out.insert(id.toString(QUuid::WithoutBraces).toUpper());
    return out;
}

QSet<QUuid> reconcileExpansion(const QSet<QUuid>& expanded, const std::vector<const DuplicateGroup*>& groups)
{
    // Starting from the default set means a closed group of two copies is open again after this
    // call, while a closed larger group stays closed.
    QSet<QUuid> out = defaultExpandedIDs(groups);
    for (const DuplicateGroup* g : groups)
        if (expanded.contains(g->id()))
            out.insert(g->id());
    return out;
}

QSet<QUrl> initialKeptURLs(const DuplicateGroup& group)
{
    if (const FSNodePtr keeper = group.keeper())
        return {keeper->url()};
    return {};
}

QSet<QUrl> toggleKeep(const DuplicateGroup& group, const QSet<QUrl>& kept, const QUrl& url)
{
    // Without this check a foreign URL would enter the kept set, count as a kept copy and allow
    // the last real one to be released.
    const bool isMember = std::any_of(group.members().begin(), group.members().end(),
                                      [&](const FSNodePtr& m) { return m && m->url() == url; });
    if (!isMember)
        return kept;
    QSet<QUrl> out = kept;
    if (out.contains(url)) {
        // With one URL left the set is returned unchanged, so a click can never empty it.
        if (out.size() > 1)
            out.remove(url);
    } else {
        out.insert(url);
    }
    return out;
}

std::vector<FSNodePtr> removableMembers(const DuplicateGroup& group, const QSet<QUrl>& kept)
{
    std::vector<FSNodePtr> out;
    for (const FSNodePtr& m : group.members())
        if (m && !kept.contains(m->url()))
            out.push_back(m);
    return out;
}

qint64 reclaimableBytes(const std::vector<FSNodePtr>& removable)
{
    // Entries are dereferenced unchecked, so the list must hold no null nodes; removableMembers
    // has already left them out.
    qint64 sum = 0;
    for (const FSNodePtr& m : removable)
        sum = saturatingAdd(sum, m->size());
    return sum;
}

std::vector<CleanupItem> cleanupItems(const DuplicateGroup& group, const std::vector<FSNodePtr>& removable)
{
    auto keep = std::make_shared<CleanupKeep>();
    // An empty hash becomes no digest at all, so that it is not passed on as a value to compare.
    const std::optional<QString> digest = group.contentHash().isEmpty() ? std::nullopt : std::optional(group.contentHash());
    for (const FSNodePtr& m : group.members()) {
        // Nodes are matched by pointer, not by URL, so removable must hold the group's own nodes,
        // as removableMembers returns them; another node for the same file would leave the member
        // listed as a copy to keep.
        if (!m || std::find(removable.begin(), removable.end(), m) != removable.end())
            continue;
        // A copy of saved results that kept nothing of it cannot be told from another file.
        if (const auto seen = m->expectedFileIfKnown())
            keep->copies.push_back({m->url(), seen, digest});
    }
    std::vector<CleanupItem> out;
    out.reserve(removable.size());
    for (const FSNodePtr& m : removable) {
        out.push_back(FileNodeRow::cleanupItem(*m));
        // All items share the one keep list built above.
        out.back().keep = keep;
        out.back().contentDigest = digest;
    }
    return out;
}

QString cleanupDisplayName(const DuplicateGroup& group)
{
    if (!group.members().empty() && group.members().front())
        return group.members().front()->name();
    return UiText::t(QStringLiteral("Duplikate"));
}

std::vector<const FuzzyDuplicateGroup*> visibleFuzzyGroups(const std::vector<FuzzyDuplicateGroup>& groups)
{
    std::vector<const FuzzyDuplicateGroup*> out;
    for (const FuzzyDuplicateGroup& g : groups)
        if (!g.hasProtectedMember())
            out.push_back(&g);
    return out;
}

qint64 similarityPercent(double nameSimilarity)
{
    // Clamping would let NaN through, and converting that to an integer is undefined. Infinity
    // also gives 0, while a finite 1.2 is clamped and gives 100.
    if (!std::isfinite(nameSimilarity))
        return 0;
    return static_cast<qint64>(std::trunc(std::clamp(nameSimilarity, 0.0, 1.0) * 100.0));
}

qint64 savingEstimate(const std::vector<FSNodePtr>& members)
{
    const auto n = static_cast<qint64>(members.size());
    if (n < 2)
        return 0;
    qint64 sum = 0;
    for (const FSNodePtr& m : members)
        if (m)
            sum = saturatingAdd(sum, m->size());
    // Dividing first rounds the average down: sizes 10, 10 and 12 give 32 / 3 = 10, times 2 = 20.
    return saturatingMultiply(sum / n, n - 1);
}

QString fuzzyMetaText(const FuzzyDuplicateGroup& group)
{
    const auto n = static_cast<qint64>(group.members().size());
    return L10n::plural(QStringLiteral("fuzzy.group.meta"), n, UiText::locale(),
                        {n, similarityPercent(group.nameSimilarity()), UiText::bytes(savingEstimate(group.members()))});
}

FuzzyTriggerState fuzzyTriggerState(bool hasGroups, bool hasCandidates, bool isSearching, bool isRestored)
{
    // The order sets the priority: groups already found show even during a search, and without
    // candidates the search flag is ignored.
    if (hasGroups)
        return FuzzyTriggerState::results;
    if (!hasCandidates)
        return isRestored ? FuzzyTriggerState::afterNextScan : FuzzyTriggerState::nothing;
    return isSearching ? FuzzyTriggerState::searching : FuzzyTriggerState::offer;
}

} // namespace drovenkel::DuplicatesModel
