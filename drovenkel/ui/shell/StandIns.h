#pragma once

#include "state/AppSection.h"

#include <QWidget>

namespace drovenkel {

class AppState;

// What the window shows where a screen of a later subsystem is not built yet: honest about it,
// never an empty result. The scan start and progress stand-ins still let the user scan.
QWidget* makePendingScreen(AppSection section, QWidget* parent);
QWidget* makeScanStartStandIn(AppState& state, QWidget* parent);
QWidget* makeScanProgressStandIn(AppState& state, QWidget* parent);
QWidget* makeHelpStandIn(QWidget* parent);

} // namespace drovenkel
