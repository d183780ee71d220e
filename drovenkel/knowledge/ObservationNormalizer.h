#pragma once

#include "core/ScanObservation.h"
#include "core/StorageSource.h"
#include "platform/Date.h"

#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// Turns the storage sources of a scan into neutral, storable observations: one per
// category that holds at least one byte. Pure; callable from any thread.
namespace ObservationNormalizer {

// "unknown" without a root, else the root path's fingerprint (8 lower-case hex digits).
QString scopeID(const std::optional<QUrl>& root);

// In source and category order; each observation gets a fresh id.
std::vector<ScanObservation> normalize(const std::vector<StorageSource>& sources, const std::optional<QUrl>& root,
                                       Date measuredAt);

} // namespace ObservationNormalizer
} // namespace drovenkel
