#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "core/HomebrewFootprintItem.h"
#include "core/HomebrewPackage.h"
#include "platform/SourceStatus.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace drovenkel {

// The package list: filter, order, counts and which state stands in for an empty list; the
// choices of the Homebrew sheet. Plain values, no widgets.
namespace PackageManagerModel {

// Raw values are the labels (lookup keys).
enum class Filter { all, formulae, casks, orphans };
enum class SortOrder { size, name, date };
QString rawValue(Filter f);
QString rawValue(SortOrder s);
std::vector<Filter> allFilters();
std::vector<SortOrder> allSortOrders();

// Formulae no installed package (formula or cask) lists among its dependencies. A formula
// the user asked for is one of them too, so this means "needed by nothing", not "unwanted".
bool isOrphan(const HomebrewPackage& package, const QSet<QString>& dependedOn);
std::vector<HomebrewPackage> displayedPackages(const std::vector<HomebrewPackage>& packages, Filter filter, SortOrder sort);
// How many packages depend on each name, over every package; built once per list.
QHash<QString, qint64> dependentCounts(const std::vector<HomebrewPackage>& packages);

struct Counts {
    qint64 total = 0;
    qint64 formulae = 0;
    qint64 casks = 0;
};
Counts counts(const std::vector<HomebrewPackage>& packages);

// What the main part shows. "No Homebrew" is said only when the scan looked and found no
// installation; an unchecked or failed look says so instead.
enum class Body { storeBuild, noScan, notAvailable, notChecked, empty, list };
Body body(bool isDirectBuild, bool hasPackages, bool hasScanDate, const std::optional<SourceStatus>& status);
// The counts and the sort order stand above the packages, and above "none found" where the scan
// read the package manager and found nothing; where it was not looked at (no scan, not checked,
// not on this system) a zero would not be true, and they are left out.
bool showsCountsAndOrder(bool hasPackages, bool hasScanDate, const std::optional<SourceStatus>& status);

// "MacPorts, Nix" for the other package managers present; empty when none.
QString otherManagers(bool macPorts, bool nix);

// ---- the Homebrew sheet
// The command, only for a name the reinstall script would take too, apart from apostrophes: a
// name that could become an option or carries control characters gets none.
std::optional<QString> uninstallCommand(const HomebrewPackage& package);
struct FootprintChoice {
    std::vector<HomebrewFootprintItem> items;
    QHash<QString, bool> selections; // by path
    bool isSelected(const HomebrewFootprintItem& item) const;
};
FootprintChoice makeChoice(std::vector<HomebrewFootprintItem> items);
std::vector<CleanupItem> selectedItems(const FootprintChoice& choice);

} // namespace PackageManagerModel
} // namespace drovenkel
