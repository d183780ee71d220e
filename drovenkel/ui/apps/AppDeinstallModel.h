#pragma once

#include "analysis/apps/AppDataLocation.h"
#include "analysis/cleanup/CleanupOutcome.h"
#include "core/AppUsageInfo.h"
#include "scan/PathGuard.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace drovenkel {

// The choices of the uninstall sheet: which of the bundle and its library data are moved,
// which rows may change, and what an outcome means. The path guard's verdicts are taken once
// when the items are known, not on every repaint.
namespace AppDeinstallModel {

struct Location {
    AppDataLocation location;
    PathGuard::Verdict verdict = PathGuard::Verdict::allowed();
};

struct Sheet {
    AppUsageInfo app;
    PathGuard::Verdict bundleVerdict = PathGuard::Verdict::allowed();
    std::vector<Location> locations;
    QHash<QString, bool> selections; // by location id

    bool bundleAllowed() const { return bundleVerdict.isAllowed(); }
    // A data row can change only while the bundle may go and the row's own path may go; a
    // folder shared by a vendor's applications is never offered.
    bool isLocationEnabled(const Location& l) const;
    bool isSelected(const Location& l) const;
    void setSelected(const QString& id, bool selected);
    double opacity(const Location& l) const;
};

// Exactly-matched data start ticked; prefix or name matches (and vendor-wide folders) do not.
bool initiallySelected(const AppDataLocation& location);
Sheet make(const AppUsageInfo& app, const std::vector<AppDataLocation>& footprint,
           const std::function<PathGuard::Verdict(const QUrl&, PathGuard::Purpose)>& check);
// The bundle (purpose appUninstall) and every ticked, allowed location (purpose general).
std::vector<CleanupItem> selectedItems(const Sheet& sheet);
qint64 total(const std::vector<CleanupItem>& items);
// The key of the text that says why a refused bundle cannot go.
QString blockedKey(PathGuard::DenyReason reason);
// That text; a home in a system area is named as the cause, as a clean-up names it.
QString blockedText(const PathGuard::Verdict& verdict);
// The folder that holds the location ("Caches" for a folder directly in the caches).
QString locationTitle(const AppDataLocation& location);

// What the sheet does with an outcome: close (all moved), stay with the failures listed
// (some moved), or stay with the first reason (nothing moved).
struct OutcomeView {
    enum class Kind { closed, partial, nothingMoved } kind = Kind::closed;
    QString message;                     // nothing moved: the first reason or the fallback text
    std::vector<CleanupFailure> failures; // partial: every item that stayed
};
OutcomeView outcomeView(const CleanupOutcome& outcome);

// Whether one of the running programs was started from this bundle.
bool isRunning(const QString& bundlePath, const QStringList& runningBundlePaths);

} // namespace AppDeinstallModel
} // namespace drovenkel
