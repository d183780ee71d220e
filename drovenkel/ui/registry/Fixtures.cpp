/*
 * Puts an AppState into one of four scan situations by calling its setters with sample values.
 * Each function sets only the fields it names and resets nothing, so it expects a state that has
 * not been filled before. The values are constant except for the ids of the skipped folders and
 * the dates in cached().
 */
#include "ui/registry/Fixtures.h"

#include "state/AppState.h"

namespace drovenkel {

namespace {

const Date kScanDate = Date::fromSecondsSince1970(1765450800); // a fixed afternoon

SkippedDirectory skipped(SkipReason reason, const QString& path, int posix, const QString& message)
{
    // Each call draws a new id, so entries stay distinct even with equal reasons. The one POSIX
    // number fills both code fields.
    SkippedDirectory d;
    d.id = QUuid::createUuid();
    d.url = QUrl::fromLocalFile(path);
    d.reason = reason;
    d.errorDomain = QStringLiteral("NSPOSIXErrorDomain");
    d.errorCode = posix;
    d.posixCode = posix;
    d.localizedDescription = message;
    return d;
}

std::vector<SkippedDirectory> someSkippedFolders()
{
    return {skipped(SkipReason::permissionDenied, QStringLiteral("/home/anna/.local/share/keyrings"), 13, QStringLiteral("Permission denied")),
            skipped(SkipReason::permissionDenied, QStringLiteral("/home/anna/Projekte/alt/.git/objects"), 13, QStringLiteral("Permission denied")),
            skipped(SkipReason::fileUnavailable, QStringLiteral("/media/anna/Archiv/Fotos 2019"), 5, QStringLiteral("Input/output error")),
            skipped(SkipReason::systemProtected, QStringLiteral("/proc/1"), 13, QStringLiteral("Permission denied"))};
}

} // namespace

namespace Fixtures {

// Deliberately empty: an untouched state is the situation before a scan.
void fresh(AppState&) {}

void scanning(AppState& state)
{
    state.setScanPhase(ScanPhase::Kind::scanning);
    state.modifyScanProgress([](ScanProgress& p) {
        p.filesScanned = 184233;
        p.bytesScanned = 73400000000;
    });
}

void scanned(AppState& state)
{
    state.setLastScanDate(kScanDate);
    state.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/home/anna")));
    state.setScanPhase(ScanPhase::Kind::complete);
    state.setTotalDiskCapacity(512110190592);
    state.setAvailableDiskSpace(187300000000);
    state.setTrashSize(2480000000);
    state.setSkippedDirectories(someSkippedFolders());
    AppUsageInfo::Init app;
    app.url = QUrl::fromLocalFile(QStringLiteral("/opt/Editor"));
    app.name = QStringLiteral("Editor");
    app.bundleID = QStringLiteral("org.example.Editor");
    app.size = 734003200;
    app.version = QStringLiteral("3.2.1");
    state.setInstalledApps({AppUsageInfo(app)});
}

void cached(AppState& state)
{
    // Has to come first: it sets the last scan date too and would overwrite the restored one.
    scanned(state);
    // 3 * 3600 + 120 = 10920 seconds, so 3 hours and 2 minutes before now. Taken from the clock,
    // the age stays the same whenever this runs.
    const Date restored = Date::fromSecondsSinceReference(Date::now().secondsSinceReferenceDate() - 3 * 3600 - 120);
    state.setLastScanDate(restored);
    state.setCacheDate(restored);
}

} // namespace Fixtures

} // namespace drovenkel
