#pragma once

#include "state/AppSection.h"

#include <QWidget>

namespace drovenkel {

// What the window shows for a section whose screen is not built yet: it says so plainly and
// claims no result.
QWidget* makePendingScreen(AppSection section, QWidget* parent);

} // namespace drovenkel
