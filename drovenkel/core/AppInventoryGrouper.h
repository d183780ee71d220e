#pragma once

#include "core/AppInstallationGroup.h"

#include <QLocale>
#include <vector>

namespace drovenkel {

namespace AppInventoryGrouper {

// Groups copies by logical id (copies keep their input order) and sorts the groups by the
// name of each group's first copy, ascending and ignoring case in the locale's collation.
std::vector<AppInstallationGroup> group(const std::vector<AppUsageInfo>& apps, const QLocale& locale = QLocale());

} // namespace AppInventoryGrouper
} // namespace drovenkel
