#pragma once

#include "knowledge/KnowledgeObject.h"

class QWidget;

namespace drovenkel {

class AppState;

// The states and sheet pictures the screenshot program shows the scan, overview, first-run
// and help screens in.
namespace ScreenGalleries {

// A first scan under way: deep in the walk, with skipped folders.
void scanInProgress(AppState& state);
// The first scan failed: no result, the error kept.
void failedFirstScan(AppState& state);
// Saved results of the home on screen; a scan of a folder the user may not read failed.
void failedScanOverSavedResults(AppState& state);
// The home's results of five minutes ago on screen; a scan of a drive no longer there failed.
void failedScanOfGoneFolder(AppState& state);
// A finished scan of a home folder: the disk, sources, recommendations, large files,
// duplicates, projects, a change since the last scan, pinned favourites and the run's metrics.
void scannedHome(AppState& state);
// As scannedHome, with a scheduled scan offered.
void scheduledScanDue(AppState& state);
// As scannedHome on a system without application folders, with packages in a Linuxbrew prefix.
void scannedLinuxHome(AppState& state);
// As scannedHome on a system without application folders, Homebrew or the system's update
// tool, with the statuses a scan here publishes; the backup analysis has not run.
void scannedLinuxHomeWithoutApps(AppState& state);

// A knowledge object of the bundled packs in the window's language; an empty one when missing.
KnowledgeObject knowledgeObject(const QString& id);

QWidget* knowledgeSheet(AppState& state, QWidget* parent);
QWidget* drillDownSheet(AppState& state, QWidget* parent);
QWidget* drillDownFallbackSheet(AppState& state, QWidget* parent);
QWidget* onboardingStep(AppState& state, int step, QWidget* parent);
QWidget* help(AppState& state, QWidget* parent);
QWidget* helpSearch(AppState& state, QWidget* parent);
// The help searched for a query, with nothing opened.
QWidget* helpSearchFor(AppState& state, const QString& query, QWidget* parent);
// A card, a button and a map tile with the keyboard on them: the focus ring of each.
QWidget* focusRings(AppState& state, QWidget* parent);
QWidget* metrics(AppState& state, QWidget* parent);
QWidget* appearanceAndProfile(AppState& state, QWidget* parent);

} // namespace ScreenGalleries
} // namespace drovenkel
