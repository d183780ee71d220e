#pragma once

#include <QString>

namespace drovenkel {

// The kernel's thermal zones under /sys/class/thermal.
namespace ThermalZones {

inline const QString kDefaultRoot = QStringLiteral("/sys/class/thermal");

// How close to its "critical" trip point a zone must come to count as critical, in
// millidegrees Celsius.
inline constexpr qint64 kCriticalMargin = 5000;

// True when the machine is thermally critical: an enabled zone has reached its "hot" trip
// point, or comes within the margin of its "critical" one (where the kernel shuts down).
// Zones that cannot be read, have no trip points or report nonsense (0 or below) do not
// count; a missing folder gives false.
bool isCritical(const QString& root = kDefaultRoot);

} // namespace ThermalZones
} // namespace drovenkel
