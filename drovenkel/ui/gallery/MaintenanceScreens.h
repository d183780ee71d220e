#pragma once

namespace drovenkel {

class AppState;

// Fixture states of the system-maintenance hub, for its pictures and tests.
namespace MaintenanceScreens {
// A home folder scanned and its backups analysed: figures on most tiles; the sources this
// system lacks say so.
void analysedHome(AppState& state);
// Right after the first scan: the areas only an analysis of their own fills are not checked yet.
void justScanned(AppState& state);
} // namespace MaintenanceScreens

} // namespace drovenkel
