#pragma once

#include <QVariant>

namespace drovenkel {

// Which distribution build is running. The direct build asks for Full Disk Access and reads
// the whole home folder; the store build works only in folders the user grants.
namespace Capabilities {

// Read once from the build's variant constant, then kept; safe from any thread.
bool isDirectBuild();

// The rule for a variant value: only the exact text "direct" is the direct build; a missing
// value (an invalid QVariant), another text or a value of another type is the store build.
bool isDirectVariant(const QVariant& variant);

// Facilities of the other platform that this system does not have. A screen hides the
// controls that would reach them instead of showing them as working.
// The backup tool's own settings (its settings button).
constexpr bool hasTimeMachineSettings() { return false; }
// Updating itself in place (the beta-channel choice only steers that).
constexpr bool hasSelfUpdate() { return false; }
// A Full Disk Access permission to ask for (its banner and settings link).
constexpr bool hasFullDiskAccessPermission() { return false; }

} // namespace Capabilities
} // namespace drovenkel
