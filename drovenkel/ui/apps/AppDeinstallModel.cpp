/*
 * Decides what an uninstall moves to the trash, without touching a widget. The path guard's
 * verdicts and the starting ticks are fixed when the sheet data are made; later ticks only change
 * the selection table, from which the clean-up list is built. Once the clean-up has run, its
 * outcome is mapped to one of three reactions of the dialog. A data row is moved only when it is
 * both enabled and selected, because a refused row can still carry a tick.
 */
#include "ui/apps/AppDeinstallModel.h"

#include "analysis/cleanup/CleanupEngine.h"
#include "core/SaturatingMath.h"
#include "ui/design/UiText.h"

#include <QDir>
#include <QFileInfo>

namespace drovenkel::AppDeinstallModel {

bool initiallySelected(const AppDataLocation& location)
{
    return location.associationQuality == AppDataAssociationQuality::exactBundleIdentifier && !location.isVendorWide;
}

bool Sheet::isLocationEnabled(const Location& l) const
{
    return bundleAllowed() && l.verdict.isAllowed() && !l.location.isVendorWide;
}

bool Sheet::isSelected(const Location& l) const
{
    // An id without a stored choice falls back to the starting rule. The result ignores the
    // verdicts, so callers that move data ask isLocationEnabled() as well.
    const auto it = selections.constFind(l.location.id);
    return it != selections.constEnd() ? *it : initiallySelected(l.location);
}

void Sheet::setSelected(const QString& id, bool selected)
{
    // An unknown id or a locked row leaves the table as it was.
    for (const auto& l : locations)
        if (l.location.id == id && isLocationEnabled(l))
            selections.insert(id, selected);
}

double Sheet::opacity(const Location& l) const
{
    return isLocationEnabled(l) && isSelected(l) ? 1.0 : 0.45;
}

Sheet make(const AppUsageInfo& app, const std::vector<AppDataLocation>& footprint,
           const std::function<PathGuard::Verdict(const QUrl&, PathGuard::Purpose)>& check)
{
    Sheet s;
    s.app = app;
    s.bundleVerdict = check(app.url, PathGuard::Purpose::appUninstall);
    for (const auto& location : footprint) {
        s.locations.push_back({location, check(location.path, PathGuard::Purpose::general)});
        s.selections.insert(location.id, initiallySelected(location));
    }
    return s;
}

std::vector<CleanupItem> selectedItems(const Sheet& sheet)
{
    std::vector<CleanupItem> items;
    // A refused bundle gives an empty list: its data are not moved on their own.
    if (!sheet.bundleAllowed())
        return items;
    items.emplace_back(sheet.app.url, sheet.app.size, PathGuard::Purpose::appUninstall, sheet.app.identity);
    items.back().fromSavedResults = sheet.app.fromSavedResults;
    // The data go only once the application itself went: without it they are still its data.
    for (const auto& l : sheet.locations)
        if (sheet.isLocationEnabled(l) && sheet.isSelected(l)) {
            items.emplace_back(l.location.path, l.location.size, PathGuard::Purpose::general, l.location.identity);
            // 0 is the index of the bundle in this list, so the bundle has to stay the first item
            // added.
            items.back().onlyAfter = 0;
        }
    return items;
}

qint64 total(const std::vector<CleanupItem>& items)
{
    qint64 sum = 0;
    // A negative size counts as 0 and the sum saturates: 500, -1 and 300 give 800.
    for (const auto& i : items)
        sum = saturatingAdd(sum, std::max<qint64>(i.size, 0));
    return sum;
}

QString blockedKey(PathGuard::DenyReason reason)
{
    switch (reason) {
    case PathGuard::DenyReason::isSymbolicLink:
        return QStringLiteral("apps.uninstall.blocked.symlink");
    case PathGuard::DenyReason::userExcluded:
        return QStringLiteral("apps.uninstall.blocked.protected");
    default:
        return QStringLiteral("apps.uninstall.blocked.other");
    }
}

QString blockedText(const PathGuard::Verdict& verdict)
{
    const auto reason = verdict.denyReason();
    if (!reason)
        return {};
    // Handled before blockedKey(), whose default case would give this reason the general text.
    if (*reason == PathGuard::DenyReason::homeInSystemArea)
        return CleanupEngine::refusalText(verdict);
    return UiText::t(blockedKey(*reason));
}

QString locationTitle(const AppDataLocation& location)
{
    const QString path = location.path.toLocalFile();
    return QFileInfo(QFileInfo(path).absolutePath()).fileName();
}

OutcomeView outcomeView(const CleanupOutcome& outcome)
{
    OutcomeView v;
    // Tested before the failures: partial needs at least one moved item. One moved and two failed
    // gives partial with two entries.
    if (outcome.trashed.empty()) {
        v.kind = OutcomeView::Kind::nothingMoved;
        v.message = outcome.failed.empty() ? UiText::t("Verschieben fehlgeschlagen.") : outcome.failed.front().reason;
        return v;
    }
    if (!outcome.failed.empty()) {
        // Part stayed behind: say which, instead of closing as if all had moved.
        v.kind = OutcomeView::Kind::partial;
        v.failures = outcome.failed;
        return v;
    }
    v.kind = OutcomeView::Kind::closed;
    return v;
}

bool isRunning(const QString& bundlePath, const QStringList& runningBundlePaths)
{
    // Both sides are cleaned, so "/Applications/A.app/" matches "/Applications/A.app". Symbolic
    // links are not resolved.
    const QString own = QDir::cleanPath(bundlePath);
    for (const auto& p : runningBundlePaths)
        if (QDir::cleanPath(p) == own)
            return true;
    return false;
}

} // namespace drovenkel::AppDeinstallModel
