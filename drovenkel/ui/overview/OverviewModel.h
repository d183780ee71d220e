#pragma once

#include "analysis/cleanup/ProjectFind.h"
#include "core/DKIcon.h"
#include "core/DuplicateGroup.h"
#include "core/StorageSource.h"
#include "history/GrowthRecord.h"
#include "history/ScanChangeSummary.h"
#include "history/UserProfilePreferences.h"
#include "knowledge/Recommendation.h"
#include "state/FavoriteItem.h"
#include "state/NavigationTarget.h"

#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

class AppState;

// The dashboard of the overview hub, derived from the state on every redraw.
namespace OverviewModel {

// The disk: used = capacity − free, never below 0; the used share 0 … 1 (0 without a
// capacity); the percentage truncated (99.9 reads 99); critical above 0.9.
struct StorageCard {
    qint64 usedBytes = 0;
    qint64 availableBytes = 0;
    double usedFraction = 0;
    qint64 usedPercent = 0;
    bool isCritical = false;
};
// None without a capacity of at least one byte.
std::optional<StorageCard> storageCard(qint64 totalDiskCapacity, qint64 availableDiskSpace);

// One key figure: the figure shown as given, its caption key, an optional third line and
// where pressing it leads (always from the dashboard).
struct MetricCard {
    DKIcon icon = DKIcon::info;
    QString value;
    QString labelKey;
    std::optional<QString> detail;
    NavigationTarget target;
};

// A pinned favourite; without a target (a section title nobody knows) pressing does nothing.
struct Shortcut {
    QUuid id;
    QString displayName;
    std::optional<NavigationTarget> target;
};

struct Dashboard {
    std::optional<StorageCard> storage;
    std::vector<MetricCard> cards; // largest source, recommendations, large files, duplicates, apps, projects
    std::vector<Shortcut> shortcuts;
    std::optional<GrowthRecord> notableChange;
    std::optional<Recommendation> topRecommendation;
};
Dashboard make(const AppState& state);

// The source with the most space; the earlier one on equal sizes.
const StorageSource* largestSource(const std::vector<StorageSource>& sources);
qint64 duplicateWastedBytes(const std::vector<DuplicateGroup>& groups);
qint64 projectBytes(const std::vector<ProjectFind>& finds);
std::optional<NavigationTarget> favoriteTarget(const FavoriteTarget& target);
// The largest change that is not stable.
std::optional<GrowthRecord> notableChange(const std::optional<ScanChangeSummary>& summary);
// The change card's figure: the byte count as the formatter writes it, its own minus on a loss
// and no plus on a gain ("1.2 GB", "-4 KB").
QString changeText(qint64 deltaBytes, const QLocale& locale);
// High priority and low risk, in profile order when a profile cares about tags; the first.
std::optional<Recommendation> topRecommendation(const std::vector<Recommendation>& recommendations,
                                                const UserProfilePreferences& preferences);

} // namespace OverviewModel
} // namespace drovenkel
