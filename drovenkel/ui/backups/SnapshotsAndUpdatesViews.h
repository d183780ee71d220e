#pragma once

#include "core/APFSSnapshotGroup.h"

#include <QWidget>
#include <functional>

namespace drovenkel {

class AppState;

// The local snapshots the backup analysis found, one card per volume. Where the system keeps
// none (no such facility here), it says so with the reason instead of an empty list.
QWidget* makeApfsSnapshotsView(AppState& state, QWidget* parent);
// "–", one date, or "oldest – newest"; a single day shows once.
QString snapshotDateRange(const APFSSnapshotGroup& group);

// The pending system updates of the last scan, or why there are none to show.
QWidget* makeSoftwareUpdatesView(AppState& state, QWidget* parent);

// Hosts a screen built by `make` and builds it again when the state changes.
QWidget* makeRebuildingScreen(AppState& state, std::function<QWidget*(AppState&, QWidget*)> make, QWidget* parent);

} // namespace drovenkel
