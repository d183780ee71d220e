#include "ui/system/SystemMaintenanceModel.h"

#include "analysis/cleanup/DeveloperAccounting.h"
#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"

#include <algorithm>

namespace drovenkel::SystemMaintenanceModel {

namespace {

// What is known about an area apart from its total.
struct Evidence {
    bool hasData = false;
    bool checked = false;                // an analysis has looked (its result is real)
    bool running = false;
    bool failed = false;
    std::optional<SourceStatus> status;  // how its source could be read, when known
    qint64 uncheckedParts = 0;           // of an area read from several places, those not looked at
};

qint64 add(qint64 sum, qint64 bytes) { return saturatingAdd(sum, std::max<qint64>(bytes, 0)); }

TileStatus statusOf(const Evidence& e)
{
    if (e.hasData)
        return TileStatus::figure;
    if (e.running)
        return TileStatus::running;
    if (e.failed)
        return TileStatus::failed;
    if (e.status && !e.status->isAvailable())
        return TileStatus::unavailable;
    if (e.uncheckedParts > 0)
        return TileStatus::partlyChecked;
    if (e.checked || e.status)
        return TileStatus::nothingFound;
    return TileStatus::notChecked;
}

// The junk scan reads several places: nothing found counts only where it could read all of
// them. Where it read none, the first reason stands for all; where it read some, the tile says
// how many it could not.
Evidence junkEvidence(qint64 size, const AppState::JunkStatusList& statuses)
{
    Evidence e;
    e.hasData = size > 0;
    if (statuses.empty())
        return e;
    for (const auto& s : statuses)
        if (!s.status.isAvailable())
            ++e.uncheckedParts;
    if (e.uncheckedParts == qint64(statuses.size())) {
        e.status = statuses.front().status;
        e.uncheckedParts = 0;
    } else {
        e.status = SourceStatus::available();
    }
    return e;
}

// The backup tools: usable when any one of them is; otherwise the first reason.
std::optional<SourceStatus> backupToolsStatus(const AppState::BackupSourceList& sources)
{
    std::optional<SourceStatus> first;
    for (const auto& s : sources) {
        if (s.source == QLatin1String(BackupSourceState::kLocalSnapshots))
            continue;
        if (s.status.isAvailable())
            return SourceStatus::available();
        if (!first)
            first = s.status;
    }
    return first;
}

std::optional<SourceStatus> localSnapshotStatus(const AppState::BackupSourceList& sources)
{
    for (const auto& s : sources)
        if (s.source == QLatin1String(BackupSourceState::kLocalSnapshots))
            return s.status;
    return std::nullopt;
}

Evidence onDemand(const OnDemandAnalysisState& run, bool hasData, const std::optional<SourceStatus>& status)
{
    Evidence e;
    e.hasData = hasData;
    e.running = run.kind() == OnDemandAnalysisState::Kind::running;
    e.failed = run.kind() == OnDemandAnalysisState::Kind::failed;
    e.checked = run.kind() == OnDemandAnalysisState::Kind::complete;
    e.status = status;
    return e;
}

} // namespace

std::vector<MaintenanceTile> tiles(const AppState& state, bool isDirectBuild)
{
    // Results of the folder scan are real once a scan has finished (or its results were restored).
    const bool scanned = state.hasScanResult();
    std::vector<MaintenanceTile> out;
    const auto push = [&](const char* id, AppSection section, DKIcon icon, qint64 size, const Evidence& e,
                          bool onDemandArea = false) {
        if (sectionRequiresDirectVariant(section) && !isDirectBuild)
            return;
        MaintenanceTile t;
        t.id = QString::fromLatin1(id);
        t.section = section;
        t.labelKey = QStringLiteral("maintenance.tile.") + t.id;
        t.icon = icon;
        t.size = e.hasData ? size : 0;
        t.status = statusOf(e);
        if (t.status == TileStatus::unavailable)
            t.source = e.status;
        if (t.status == TileStatus::partlyChecked)
            t.uncheckedParts = e.uncheckedParts;
        t.onDemand = onDemandArea;
        out.push_back(std::move(t));
    };
    // Filled by the folder scan, without a status of their own.
    const auto scanEvidence = [&](qint64 size) {
        Evidence e;
        e.hasData = size > 0;
        e.checked = scanned;
        return e;
    };
    // Filled by the folder scan, with how their places could be read (none: not looked at).
    const auto sourceEvidence = [](qint64 size, std::optional<SourceStatus> status) {
        Evidence e;
        e.hasData = size > 0;
        e.status = std::move(status);
        return e;
    };

    qint64 junk = 0;
    for (const auto& c : state.junkCategories())
        junk = add(junk, c.totalSize());
    push("junk", AppSection::junk, DKIcon::broom, junk, junkEvidence(junk, state.junkStatuses()));

    qint64 duplicates = 0;
    for (const auto& g : state.duplicateGroups())
        duplicates = add(duplicates, g.wastedBytes());
    {
        // Not looked for in the scan shown (another folder's scan that has not got there).
        Evidence e = scanEvidence(duplicates);
        if (const auto& status = state.duplicatesStatus(); status && !status->isAvailable())
            e.status = status;
        push("duplicates", AppSection::duplicates, DKIcon::duplicate, duplicates, e);
    }

    const auto accounting = DeveloperAccounting::build(state.projectFinds(), state.storageSources());
    const qint64 developer = std::max<qint64>(DeveloperAccounting::projectArtifactBytes(accounting.projects), 0);
    push("developer", AppSection::developer, DKIcon::package, developer, scanEvidence(developer));

    qint64 remnants = 0;
    for (const auto& r : state.appRemnants())
        remnants = add(remnants, r.totalRemnantSize());
    push("appRemnants", AppSection::appRemnants, DKIcon::minus, remnants, sourceEvidence(remnants, state.appRemnantsStatus()));

    qint64 packages = 0;
    for (const auto& p : state.homebrewPackages())
        packages = add(packages, p.sizeBytes);
    push("packageManager", AppSection::packageManager, DKIcon::package, packages, sourceEvidence(packages, state.homebrewStatus()));

    qint64 downloads = 0;
    for (const auto& d : state.downloadEntries())
        downloads = add(downloads, d.size);
    push("downloads", AppSection::downloads, DKIcon::download, downloads, sourceEvidence(downloads, state.downloadsStatus()));

    // What a clean-up of the browsers' safe caches would free, whether or not a storage
    // breakdown was measured.
    qint64 browsers = 0;
    for (const auto& b : state.browserEntries())
        browsers = add(browsers, b.totalCacheSize);
    push("browser", AppSection::browser, DKIcon::globe, browsers, sourceEvidence(browsers, state.browserStatus()));

    qint64 mail = 0;
    for (const auto& m : state.mailEntries())
        mail = add(mail, m.totalSize);
    push("mailAttachments", AppSection::mailAttachments, DKIcon::file, mail,
         onDemand(state.mailAnalysisState(), mail > 0, state.mailStatus()), true);

    qint64 ios = 0;
    for (const auto& b : state.iosBackupEntries())
        ios = add(ios, b.size);
    push("iosBackups", AppSection::iosBackups, DKIcon::archive, ios,
         onDemand(state.iosBackupAnalysisState(), ios > 0, state.iosBackupSourceStatus()), true);

    // The other backups: the backup analysis the user starts on the backups screen.
    qint64 backups = 0;
    for (const auto& b : state.backupEntries())
        backups = add(backups, b.size);
    {
        Evidence e;
        e.hasData = backups > 0;
        e.running = state.backupScanInProgress();
        e.failed = state.backupScanError().has_value();
        e.checked = state.hasCompletedBackupAnalysis();
        e.status = state.hasCompletedBackupAnalysis() ? backupToolsStatus(state.backupSourceStatuses()) : std::nullopt;
        push("backups", AppSection::backups, DKIcon::restore, backups, e, true);
    }

    qint64 machines = 0;
    for (const auto& vm : state.vmEntries())
        machines = add(machines, vm.size);
    push("virtualMachines", AppSection::virtualMachines, DKIcon::disk, machines, scanEvidence(machines));

    if (isDirectBuild) {
        qint64 count = 0;
        for (const auto& g : state.apfsSnapshotGroups())
            count = saturatingAdd(count, qint64(g.snapshots.size()));
        Evidence e;
        // A volume without snapshots still counts: the count then says 0.
        e.hasData = !state.apfsSnapshotGroups().empty();
        e.running = state.backupScanInProgress();
        e.checked = state.hasCompletedBackupAnalysis();
        e.status = localSnapshotStatus(state.backupSourceStatuses());
        push("apfsSnapshots", AppSection::apfsSnapshots, DKIcon::history, 0, e, true);
        if (e.hasData)
            out.back().snapshotCount = count;

        qint64 updates = 0;
        for (const auto& u : state.softwareUpdates())
            updates = add(updates, u.sizeBytes);
        Evidence u;
        // Pending updates show even when none of them says how large it is.
        u.hasData = !state.softwareUpdates().empty();
        u.status = state.softwareUpdatesStatus();
        push("softwareUpdates", AppSection::softwareUpdates, DKIcon::cloudDownload, updates, u);
    }
    return out;
}

QString valueText(const MaintenanceTile& tile, const QLocale& locale)
{
    const auto bundle = L10n::bundle(locale);
    switch (tile.status) {
    case TileStatus::figure:
        if (tile.snapshotCount)
            return L10n::plural(QStringLiteral("apfs.snapshot.count"), *tile.snapshotCount, bundle);
        return L10n::byteCount(tile.size, locale);
    case TileStatus::nothingFound:
        return L10n::text(QStringLiteral("maintenance.status.nothingFound"), bundle);
    case TileStatus::notChecked:
        return L10n::text(QStringLiteral("maintenance.status.notChecked"), bundle);
    case TileStatus::partlyChecked:
        return L10n::plural(QStringLiteral("maintenance.status.partlyChecked"), tile.uncheckedParts, bundle);
    case TileStatus::running:
        return L10n::text(QStringLiteral("maintenance.status.running"), bundle);
    case TileStatus::failed:
        return L10n::text(QStringLiteral("maintenance.status.failed"), bundle);
    case TileStatus::unavailable:
        return tile.source ? SourceStatusText::title(*tile.source, locale)
                           : L10n::text(QStringLiteral("source.status.failed"), bundle);
    }
    return {};
}

QString detailText(const MaintenanceTile& tile, const QLocale& locale)
{
    const auto bundle = L10n::bundle(locale);
    switch (tile.status) {
    case TileStatus::figure:
    case TileStatus::running:
        return {};
    case TileStatus::nothingFound:
        return L10n::text(tile.onDemand ? QStringLiteral("maintenance.detail.nothingFound.onDemand")
                                        : QStringLiteral("maintenance.detail.nothingFound.scan"),
                          bundle);
    case TileStatus::notChecked:
        // The snapshots screen starts nothing: the backup analysis reads them.
        if (tile.section == AppSection::apfsSnapshots)
            return L10n::text(QStringLiteral("maintenance.detail.notChecked.snapshots"), bundle);
        return L10n::text(tile.onDemand ? QStringLiteral("maintenance.detail.notChecked.onDemand")
                                        : QStringLiteral("maintenance.detail.notChecked.scan"),
                          bundle);
    case TileStatus::failed:
        return L10n::text(QStringLiteral("maintenance.detail.failed"), bundle);
    case TileStatus::partlyChecked:
        return L10n::text(QStringLiteral("maintenance.detail.partlyChecked"), bundle);
    case TileStatus::unavailable:
        return tile.source ? SourceStatusText::reason(*tile.source, locale) : QString();
    }
    return {};
}

} // namespace drovenkel::SystemMaintenanceModel
