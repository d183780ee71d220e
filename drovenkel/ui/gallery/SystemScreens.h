#pragma once

namespace drovenkel {

class AppState;

// The system screens (backups, virtual machines, snapshots, …): their registration with the
// window and their pictures.
namespace SystemScreens {
void registerScreens();
// Fixture states for the pictures and tests.
void analysedBackups(AppState& state);
void backupsNothingFound(AppState& state);
void backupsNotAnalysed(AppState& state);
void backupsFailedEmpty(AppState& state);
void virtualMachines(AppState& state);
void noVirtualMachines(AppState& state);
} // namespace SystemScreens

} // namespace drovenkel
