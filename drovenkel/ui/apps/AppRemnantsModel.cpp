/*
 * Turns found application remnants into plain data for a screen: one state and, when there is
 * something to list, a panel per remnant. The AppState overload only gathers the inputs and passes
 * them to the other make, which depends on its arguments alone. Installed identifiers travel as
 * one lower-case set, so a caller of the second form must lower them too.
 */
#include "ui/apps/AppRemnantsModel.h"

#include "analysis/apps/AppRemnantScanner.h"
#include "core/SaturatingMath.h"
#include "state/AppState.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/UiText.h"

namespace drovenkel::AppRemnantsModel {

// Merges both sources; an identifier present in both, even in different case, is kept once.
QSet<QString> installedIdentifiers(const std::vector<AppUsageInfo>& apps, const QSet<QString>& installedBundleIDs)
{
    QSet<QString> ids;
    for (const auto& app : apps)
        if (app.bundleID && !app.bundleID->isEmpty())
            ids.insert(app.bundleID->toLower());
    for (const auto& id : installedBundleIDs)
        ids.insert(id.toLower());
    return ids;
}

bool isInstalled(const QString& bundleID, const QSet<QString>& installedLowerCase)
{
    // The search's own rule: a name that would not be a remnant now (installed, of an installed
    // vendor, or a preferences file of one) belongs to an application that is back.
    return !AppRemnantScanner::isCandidateName(bundleID, installedLowerCase);
}

Panel panel(const AppRemnant& remnant, const QSet<QString>& installedLowerCase)
{
    Panel p;
    p.id = remnant.id();
    p.appName = remnant.appName();
    p.bundleID = remnant.bundleID();
    for (const auto& node : remnant.remnants()) {
        // Skipped before either push, so rows and items stay parallel: the same index means the
        // same node.
        if (!node)
            continue;
        p.rows.push_back({node->path(), node->isDirectory(), node->size()});
        p.items.push_back(FileNodeRow::cleanupItem(*node));
        // A negative size adds nothing: 500, -1 and 200 total 700, though the row keeps -1.
        p.totalBytes = saturatingAdd(p.totalBytes, std::max<qint64>(node->size(), 0));
    }
    p.subtitle = p.bundleID + QStringLiteral(" \u00B7 ") + UiText::bytes(p.totalBytes);
    p.isInstalledAgain = isInstalled(p.bundleID, installedLowerCase);
    return p;
}

Screen make(const std::vector<AppRemnant>& remnants, bool isDirectBuild, const QSet<QString>& installedLowerCase,
            const std::optional<SourceStatus>& status)
{
    Screen s;
    if (!isDirectBuild) {
        s.state = State::unavailable;
        return s;
    }
    if (remnants.empty()) {
        // Reached only with no remnants; a non-empty list is shown whatever the status says.
        if (status && !status->isAvailable()) {
            s.state = State::sourceUnavailable;
            s.source = status;
        } else {
            s.state = status ? State::noneFound : State::placeholder;
        }
        return s;
    }
    s.state = State::list;
    for (const auto& r : remnants)
        s.panels.push_back(panel(r, installedLowerCase));
    return s;
}

Screen make(const AppState& state, bool isDirectBuild)
{
    return make(state.appRemnants(), isDirectBuild, installedIdentifiers(state.installedApps(), state.installedBundleIDs()),
                state.appRemnantsStatus());
}

} // namespace drovenkel::AppRemnantsModel
