#pragma once

#include <QString>

namespace drovenkel {

// The machine's power sources as the kernel lists them under /sys/class/power_supply.
namespace PowerSupply {

inline const QString kDefaultRoot = QStringLiteral("/sys/class/power_supply");

// True when the machine runs on its own battery: it has a system battery and no adapter
// (mains, USB) is online; without an adapter entry, when every system battery discharges.
// Batteries of devices (mice, headsets: scope "Device") do not count, so a desktop with a
// wireless mouse is not on battery. A missing or unreadable folder gives false.
bool isOnBattery(const QString& root = kDefaultRoot);

} // namespace PowerSupply
} // namespace drovenkel
