#include "pipeline/ScanAnalysisPhaseTables.h"

#include "analysis/apps/AppRemnantScanner.h"
#include "analysis/apps/SoftwareUpdateScanner.h"
#include "analysis/files/DownloadsScanner.h"
#include "analysis/files/FileCategoryScanner.h"
#include "analysis/apps/UnusedAppsScanner.h"
#include "analysis/cleanup/BrowserScanner.h"
#include "analysis/cleanup/HomebrewScanner.h"
#include "analysis/cleanup/JunkScanner.h"
#include "analysis/cleanup/ProjectScanner.h"
#include "analysis/vm/VMScanner.h"
#include "core/Capabilities.h"
#include "platform/AppPaths.h"
#include "scan/ScanEngine.h"

namespace drovenkel {

namespace {

constexpr qint64 kCoreBudgetMs = 2000;
constexpr qint64 kDeepBudgetMs = 5000;

AnyScanAnalysisPhase row(const char* id, const char* label, ScanAnalysisExecutionClass cls, qint64 budgetMs,
                         std::function<bool()> isEnabled, std::optional<ScanAnalysisPayload> fallback = std::nullopt,
                         AnyScanAnalysisPhase::Operation operation = {})
{
    AnyScanAnalysisPhase p;
    p.id = QString::fromUtf8(id);
    p.label = QString::fromUtf8(label);
    p.executionClass = cls;
    p.softBudgetMs = budgetMs;
    p.isEnabled = std::move(isEnabled);
    p.fallback = std::move(fallback);
    p.operation = std::move(operation);
    return p;
}

bool always() { return true; }

// Arguments the tree queries are called with.
constexpr int kLargeFilesLimit = 50;
constexpr int kForgottenAfterDays = 365;
constexpr qint64 kForgottenMinimumBytes = 500'000'000;
constexpr int kForgottenLimit = 10000;
constexpr int kProjectLimit = 10000;

ScanAnalysisPayload categories(const ScanAnalysisContext& context, const std::stop_token& stop)
{
    return ScanAnalysisPayload::Categories{FileCategoryScanner().scan(context.tree, stop)};
}

ScanAnalysisPayload largeFiles(const ScanAnalysisContext& context, const std::stop_token&)
{
    return ScanAnalysisPayload::largeFiles(ScanEngine::largeFiles(context.tree, kLargeFilesLimit));
}

ScanAnalysisPayload forgottenFiles(const ScanAnalysisContext& context, const std::stop_token& stop)
{
    return ScanAnalysisPayload::forgottenFiles(
        ScanEngine::forgottenFiles(context.tree, kForgottenAfterDays, kForgottenMinimumBytes, kForgottenLimit, stop));
}

// Developer projects of the scanned tree; a new scanner per scan.
ScanAnalysisPayload projects(const ScanAnalysisContext& context, const std::stop_token& stop)
{
    return ScanAnalysisPayload::Projects{ProjectScanner().scan(context.tree, context.volumeID, kProjectLimit, stop)};
}

// The package manager's packages; where it is not installed the status says so.
ScanAnalysisPayload homebrew(const ScanAnalysisContext&, const std::stop_token& stop)
{
    HomebrewScanner::ScanResult r = HomebrewScanner().scan(stop);
    return ScanAnalysisPayload::Homebrew{std::move(r.packages), std::move(r.status)};
}

// The browsers of the current user; where none of their places exists the status says so.
ScanAnalysisPayload browsers(const ScanAnalysisContext&, const std::stop_token& stop)
{
    BrowserScanner::ScanResult r = BrowserScanner().scan(stop);
    return ScanAnalysisPayload::Browsers{std::move(r.entries), std::move(r.status)};
}

// The junk of the current user's home folder; places this system lacks say so.
ScanAnalysisPayload junk(const ScanAnalysisContext&, const std::stop_token& stop)
{
    JunkScanResult result = JunkScanner(AppPaths::homeDirectory()).scan(stop);
    return ScanAnalysisPayload::Junk{std::move(result.categories), std::move(result.statuses)};
}

ScanAnalysisPayload virtualMachines(const ScanAnalysisContext& context, const std::stop_token& stop)
{
    return ScanAnalysisPayload::VirtualMachines{VMScanner().scan(context.tree, stop)};
}

// A new scanner per scan, with the default folders; where they do not exist the status says
// so and the list is empty.
ScanAnalysisPayload installedApps(const ScanAnalysisContext&, const std::stop_token& stop)
{
    UnusedAppsScanner::ScanResult r = UnusedAppsScanner().scanApps(stop);
    return ScanAnalysisPayload::Apps{std::move(r.apps), r.hadAccessErrors, std::move(r.status)};
}

// Without a complete list of the installed applications an installed application's data
// could pass for a remnant, and users send remnants to the Trash: nothing is offered then.
ScanAnalysisPayload appRemnants(const ScanAnalysisContext& context, const std::stop_token& stop)
{
    const SourceStatus installed = context.installedBundleIDsStatus.value_or(SourceStatus::available());
    if (!installed.isAvailable())
        return ScanAnalysisPayload::AppRemnants{{}, installed};
    if (context.installedBundleIDs.isEmpty())
        return ScanAnalysisPayload::AppRemnants{
            {}, SourceStatus::notOnThisSystem(QStringLiteral("source.reason.noInstalledApplications"))};
    return ScanAnalysisPayload::AppRemnants{
        AppRemnantScanner().scan(context.installedBundleIDs, AppPaths::homeDirectory(), stop), SourceStatus::available()};
}

ScanAnalysisPayload softwareUpdates(const ScanAnalysisContext&, const std::stop_token& stop)
{
    SoftwareUpdateScanner::Result r = SoftwareUpdateScanner().scan(stop);
    return ScanAnalysisPayload::SoftwareUpdates{std::move(r.updates), std::move(r.status)};
}

// The direct build reads the Downloads folder of the home folder from the tree; the store
// build lists the "Downloads" folder inside the scanned folder on disk.
AnyScanAnalysisPhase::Operation downloads(std::function<bool()> isDirectBuild)
{
    return [isDirectBuild = std::move(isDirectBuild)](const ScanAnalysisContext& context, const std::stop_token& stop) {
        if (isDirectBuild()) {
            // The download folder is read from the tree: where the scan did not cover it, the
            // empty list says nothing, and the status says why.
            const QUrl folder = DownloadsScanner::defaultFolder();
            if (!DownloadsScanner::findNode(folder, context.tree))
                return ScanAnalysisPayload::Downloads{
                    {}, SourceStatus::failed(QStringLiteral("downloads.reason.outsideScannedFolder"), folder.toLocalFile())};
            return ScanAnalysisPayload::Downloads{DownloadsScanner::scanDirectory(context.tree), SourceStatus::available()};
        }
        QString root = context.root.toLocalFile();
        if (root.isEmpty())
            return ScanAnalysisPayload::Downloads{};
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        return ScanAnalysisPayload::Downloads{
            DownloadsScanner::scan(QUrl::fromLocalFile(root + QStringLiteral("Downloads")), stop), SourceStatus::available()};
    };
}

} // namespace

std::vector<AnyScanAnalysisPhase> coreProjectionPhases()
{
    using C = ScanAnalysisExecutionClass;
    using P = ScanAnalysisPayload;
    return {
        row("projects", "Projekte", C::treeProjection, kCoreBudgetMs, always, P::Projects{}, projects),
        row("categories", "Kategorien", C::treeProjection, kCoreBudgetMs, always, P::Categories{}, categories),
        row("large-files", "Große Dateien", C::treeProjection, kCoreBudgetMs, always, P::largeFiles(), largeFiles),
        row("forgotten-files", "Vergessene Dateien", C::treeProjection, kCoreBudgetMs, always, P::forgottenFiles(),
            forgottenFiles),
        row("virtual-machines", "VMs", C::treeProjection, kCoreBudgetMs, always, P::VirtualMachines{VMInventory::empty()},
            virtualMachines),
    };
}

std::vector<AnyScanAnalysisPhase> deepAnalysisPhases(std::function<bool()> isDirectBuild)
{
    using C = ScanAnalysisExecutionClass;
    using P = ScanAnalysisPayload;
    if (!isDirectBuild)
        isDirectBuild = [] { return Capabilities::isDirectBuild(); };
    return {
        row("app-remnants", "App-Reste", C::localMetadata, kDeepBudgetMs, isDirectBuild, P::AppRemnants{},
            appRemnants),
        row("junk", "Datenmüll", C::localMetadata, kDeepBudgetMs, isDirectBuild, P::Junk{}, junk),
        row("apps", "Apps", C::localMetadata, kDeepBudgetMs, always, P::Apps{}, installedApps),
        row("homebrew", "Homebrew", C::localMetadata, kDeepBudgetMs, isDirectBuild, P::Homebrew{}, homebrew),
        row("browser", "Browser", C::localMetadata, kDeepBudgetMs, isDirectBuild, P::Browsers{}, browsers),
        row("downloads", "Downloads", C::localMetadata, kDeepBudgetMs, always, P::Downloads{}, downloads(isDirectBuild)),
        row("software-updates", "Software-Updates", C::localMetadata, kDeepBudgetMs, isDirectBuild,
            P::SoftwareUpdates{}, softwareUpdates),
    };
}

} // namespace drovenkel
