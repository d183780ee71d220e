/*
 * Turns the scanned packages into what the screen and the uninstall sheet show: a filtered and
 * ordered copy, counts, the state that stands in for a list, and the choice of data to remove.
 * Nothing is kept between calls and the caller's packages are not changed. displayedPackages
 * gathers the depended-on names that isOrphan tests against, and makeChoice fills the selections
 * that selectedItems later reads through isSelected.
 */
#include "ui/apps/PackageManagerModel.h"

#include "analysis/cleanup/CleanupOutcome.h"
#include "export/ExportEngine.h"
#include "ui/design/UiText.h"

#include <QCollator>
#include <QSet>
#include <algorithm>

namespace drovenkel::PackageManagerModel {

QString rawValue(Filter f)
{
    switch (f) {
    case Filter::all:
        return QStringLiteral("Alle");
    case Filter::formulae:
        return QStringLiteral("Formulae");
    case Filter::casks:
        return QStringLiteral("Casks");
    case Filter::orphans:
        return QStringLiteral("Verwaist");
    }
    return {};
}

QString rawValue(SortOrder s)
{
    switch (s) {
    case SortOrder::size:
        return QStringLiteral("Größe");
    case SortOrder::name:
        return QStringLiteral("Name");
    case SortOrder::date:
        return QStringLiteral("Installiert");
    }
    return {};
}

std::vector<Filter> allFilters() { return {Filter::all, Filter::formulae, Filter::casks, Filter::orphans}; }
std::vector<SortOrder> allSortOrders() { return {SortOrder::size, SortOrder::name, SortOrder::date}; }

bool isOrphan(const HomebrewPackage& package, const QSet<QString>& dependedOn)
{
    // Names are compared exactly. A cask fails the first test, so it is never an orphan, whatever
    // depends on it.
    return package.type == HomebrewPackageType::formula && !dependedOn.contains(package.name);
}

std::vector<HomebrewPackage> displayedPackages(const std::vector<HomebrewPackage>& packages, Filter filter, SortOrder sort)
{
    // Filled from the whole list before filtering, so a dependency named by a cask counts too; the
    // other filters never read it. If only ffmpeg lists openssl@3, ffmpeg is an orphan and
    // openssl@3 is not.
    QSet<QString> dependedOn;
    if (filter == Filter::orphans)
        for (const auto& p : packages)
            for (const auto& d : p.dependencies)
                dependedOn.insert(d);
    std::vector<HomebrewPackage> out;
    for (const auto& p : packages) {
        const bool keep = filter == Filter::all || (filter == Filter::formulae && p.type == HomebrewPackageType::formula)
            || (filter == Filter::casks && p.type == HomebrewPackageType::cask) || (filter == Filter::orphans && isOrphan(p, dependedOn));
        if (keep)
            out.push_back(p);
    }
    QCollator collator(UiText::locale());
    // Stable sorts keep packages that compare equal in the order they came in.
    switch (sort) {
    case SortOrder::size:
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.sizeBytes > b.sizeBytes; });
        break;
    case SortOrder::name:
        std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return collator.compare(a.name, b.name) < 0; });
        break;
    case SortOrder::date:
        std::stable_sort(out.begin(), out.end(), [](const HomebrewPackage& a, const HomebrewPackage& b) {
            if (a.installedAt && b.installedAt)
                return a.installedAt->secondsSince1970() > b.installedAt->secondsSince1970();
            // A dated package goes before an undated one. Two undated ones compare false both ways
            // and so count as equal, which the sort needs for a consistent order.
            return a.installedAt.has_value() && !b.installedAt.has_value();
        });
        break;
    }
    return out;
}

QHash<QString, qint64> dependentCounts(const std::vector<HomebrewPackage>& packages)
{
    // A name without dependents gets no entry, so readers need a default of 0; a name that is
    // depended on but not in the list does get one.
    QHash<QString, qint64> counts;
    for (const auto& p : packages) {
        QSet<QString> once; // a name listed twice by one package counts once
        for (const auto& d : p.dependencies)
            if (!once.contains(d)) {
                once.insert(d);
                ++counts[d];
            }
    }
    return counts;
}

Counts counts(const std::vector<HomebrewPackage>& packages)
{
    Counts c;
    c.total = qint64(packages.size());
    // Whatever is not a formula counts as a cask, so the two always add up to the total.
    for (const auto& p : packages)
        ++(p.type == HomebrewPackageType::formula ? c.formulae : c.casks);
    return c;
}

Body body(bool isDirectBuild, bool hasPackages, bool hasScanDate, const std::optional<SourceStatus>& status)
{
    // The order decides: packages win even without a scan date, and the status is read only after
    // the check that there is one.
    if (!isDirectBuild)
        return Body::storeBuild;
    if (hasPackages)
        return Body::list;
    if (!hasScanDate)
        return Body::noScan;
    if (!status)
        return Body::notChecked;
    if (!status->isAvailable())
        return Body::notAvailable;
    return Body::empty;
}

bool showsCountsAndOrder(bool hasPackages, bool hasScanDate, const std::optional<SourceStatus>& status)
{
    // For a direct build this is true exactly when body() gives list or empty.
    return hasPackages || (hasScanDate && status && status->isAvailable());
}

QString otherManagers(bool macPorts, bool nix)
{
    QStringList names;
    if (macPorts)
        names << QStringLiteral("MacPorts");
    if (nix)
        names << QStringLiteral("Nix");
    return names.join(QStringLiteral(", "));
}

std::optional<QString> uninstallCommand(const HomebrewPackage& package)
{
    // An apostrophe inside the single quotes is closed, escaped and reopened, which no shell
    // reads otherwise; every other character keeps to the reinstall script's rule, so the
    // name still starts with a letter or digit and holds no control characters.
    QString probe = package.name;
    // The probe only decides: "it's" is tested as "it_s", while the command is built from the
    // unchanged package.
    probe.replace(QLatin1Char('\''), QLatin1Char('_'));
    if (!ExportEngine::isSafePackageName(probe))
        return std::nullopt;
    return package.uninstallCommand();
}

bool FootprintChoice::isSelected(const HomebrewFootprintItem& item) const
{
    const auto it = selections.constFind(item.url.toLocalFile());
    // An item without an entry falls back to the default makeChoice uses: only verified data
    // starts selected.
    return it != selections.constEnd() ? *it : item.trustLevel == TrustLevel::verified;
}

FootprintChoice makeChoice(std::vector<HomebrewFootprintItem> items)
{
    FootprintChoice c;
    for (const auto& i : items)
        c.selections.insert(i.url.toLocalFile(), i.trustLevel == TrustLevel::verified);
    // Moved only after the loop has read the items.
    c.items = std::move(items);
    return c;
}

std::vector<CleanupItem> selectedItems(const FootprintChoice& choice)
{
    std::vector<CleanupItem> out;
    // Runs over the items, so a selection whose path is not among them adds nothing.
    for (const auto& i : choice.items)
        if (choice.isSelected(i))
            out.emplace_back(i.url, i.sizeBytes, PathGuard::Purpose::general, i.identity);
    return out;
}

} // namespace drovenkel::PackageManagerModel
