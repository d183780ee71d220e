#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "core/DuplicateGroup.h"
#include "core/FuzzyDuplicateGroup.h"
#include "platform/SourceStatus.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

// What the duplicates screen shows of the exact groups, the card of one group and the
// near-duplicate section: plain values, no widgets.
namespace DuplicatesModel {

// Cards shown at most; the summary still counts every group that passes.
inline constexpr int kDisplayLimit = 50;
// Near-duplicate cards shown at most.
inline constexpr int kFuzzyDisplayLimit = 30;

// The screen's filters as thresholds: minimum wasted bytes, minimum copies, and whether groups
// with a copy in a protected place are shown.
struct Filters {
    qint64 minWastedBytes = 0;
    qint64 minCopies = 2;
    bool showSystemGroups = false;
};

// The groups that pass, in the state's order.
std::vector<const DuplicateGroup*> filteredGroups(const std::vector<DuplicateGroup>& groups, const Filters& filters);
QList<QUuid> ids(const std::vector<const DuplicateGroup*>& groups);
// Wasted bytes of every passing group, not only the shown ones (saturating).
qint64 totalWastedBytes(const std::vector<const DuplicateGroup*>& groups);
// One for a wasted threshold, one for more than two copies; the system toggle does not count.
int activeFilterCount(const Filters& filters);
// The cards on screen: the first `kDisplayLimit` passing groups.
std::vector<const DuplicateGroup*> shownGroups(const std::vector<const DuplicateGroup*>& groups);
// The cap notice ("50 of 120"), or empty while every passing group has its card.
QString capText(qint64 shown, qint64 total);
// Groups that pass the other filters but are hidden because a copy lies in a system or app
// folder; 0 while such groups are shown.
qint64 hiddenSystemGroupCount(const std::vector<DuplicateGroup>& groups, const Filters& filters);
// "12 groups · 3.4 GB wasted", and how many the system switch hides.
QString summaryText(qint64 groupCount, qint64 wastedBytes, qint64 hiddenSystemGroups = 0);
// The empty list's subtitle: that the switch hides the groups, or that the filters match none.
QString emptyListText(qint64 hiddenSystemGroups);
// The exact groups were not looked for in the scan shown (the status says why): the screen says
// so instead of "0 groups" or "no matches". None while there are groups or they were looked for.
std::optional<SourceStatus> exactGroupsNotChecked(const std::optional<SourceStatus>& status,
                                                  const std::vector<DuplicateGroup>& groups);

// Which cards are open.
// Groups of at most two copies, among all passing ones.
QSet<QUuid> defaultExpandedIDs(const std::vector<const DuplicateGroup*>& groups);
// Every shown card open; true when nothing passes.
bool allVisibleExpanded(const std::vector<const DuplicateGroup*>& groups, const QSet<QUuid>& expanded);
// Collapse to the default set when all shown cards are open, else open exactly the shown ones.
QSet<QUuid> toggleExpandAll(const std::vector<const DuplicateGroup*>& groups, const QSet<QUuid>& expanded);
// The open set when the list comes on screen: the navigation entry's ids when it holds any
// (texts that are no id are skipped), else what is open, else the default set.
QSet<QUuid> restoreExpansion(const QSet<QString>& contextIDs, const QSet<QUuid>& expanded,
                             const std::vector<const DuplicateGroup*>& groups);
// The ids as the navigation entry keeps them: upper case with hyphens, no braces.
QSet<QString> contextIDs(const QSet<QUuid>& expanded);
// After the passing groups changed: open ones that still pass, plus the default set.
QSet<QUuid> reconcileExpansion(const QSet<QUuid>& expanded, const std::vector<const DuplicateGroup*>& groups);

// One group's card.
// The copy kept at first: the newest (ties and missing dates as the group's keeper rule).
QSet<QUrl> initialKeptURLs(const DuplicateGroup& group);
// A click on a member's row: keeps or releases it; the last kept copy stays kept, and a URL
// that is no member changes nothing.
QSet<QUrl> toggleKeep(const DuplicateGroup& group, const QSet<QUrl>& kept, const QUrl& url);
std::vector<FSNodePtr> removableMembers(const DuplicateGroup& group, const QSet<QUrl>& kept);
// What the card frees: each removable copy's own allocated size (saturating).
qint64 reclaimableBytes(const std::vector<FSNodePtr>& removable);
// One general item per removable copy, carrying what the scan knew of the file and naming the
// group's other members (with its content digest) as the copies that must stay.
std::vector<CleanupItem> cleanupItems(const DuplicateGroup& group, const std::vector<FSNodePtr>& removable);
// The name of the first member, or the word for duplicates.
QString cleanupDisplayName(const DuplicateGroup& group);

// Near duplicates.
// The groups without a protected member, in the given order.
std::vector<const FuzzyDuplicateGroup*> visibleFuzzyGroups(const std::vector<FuzzyDuplicateGroup>& groups);
// The name similarity in whole percent, truncated (0.999 reads 99).
qint64 similarityPercent(double nameSimilarity);
// Average member size (truncated) times all members but one; 0 below two members.
qint64 savingEstimate(const std::vector<FSNodePtr>& members);
// "3 files · 87 % similar · saves 12 MB".
QString fuzzyMetaText(const FuzzyDuplicateGroup& group);

// What the offer area of the near-duplicate search shows. Restored results hold no candidates
// (the scan cache keeps none): the search is offered again after the next scan.
enum class FuzzyTriggerState { nothing, offer, searching, results, afterNextScan };
FuzzyTriggerState fuzzyTriggerState(bool hasGroups, bool hasCandidates, bool isSearching, bool isRestored = false);

} // namespace DuplicatesModel
} // namespace drovenkel
