/*
 * Gathers the report's values from the application state in one pass, so the export needs no
 * access to the state itself.
 */
#include "state/ReportInputsBuilder.h"

#include "state/AppState.h"

namespace drovenkel::ReportInputsBuilder {

QString applicationVersion()
{
    const QString version = QString::fromUtf8(AppVersion::marketing);
    // The dash keeps the version's place in a report from being blank.
    return version.isEmpty() ? QStringLiteral("—") : version;
}

ReportInputs fromState(const AppState& state)
{
    // A field added to ReportInputs keeps its default until it is filled here too.
    ReportInputs in;
    in.scanRoot = state.lastScanRoot();
    in.diskCapacity = state.totalDiskCapacity();
    in.diskFree = state.availableDiskSpace();
    in.sources = state.storageSources();
    in.largeFiles = state.largeFiles();
    in.junkCategories = state.junkCategories();
    in.installedApps = state.installedApps();
    in.duplicateGroups = state.duplicateGroups();
    in.cleanupHistory = state.cleanupHistory();
    in.insights = state.currentInsights();
    in.collections = state.currentCollections();
    in.changeSummary = state.currentChangeSummary();
    in.appVersion = applicationVersion();
    return in;
}

} // namespace drovenkel::ReportInputsBuilder
