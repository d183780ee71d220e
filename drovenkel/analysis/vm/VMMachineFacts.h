#pragma once

#include "analysis/vm/VMEntry.h"
#include "analysis/vm/VMIdentity.h"
#include "analysis/vm/VirtualMachine.h"

#include <vector>

namespace drovenkel {

// The facts of a machine record that the state needs: its identity and provider raw value
// ("unknown" when the record has none).
VMIdentity vmIdentityOf(const VirtualMachine& machine);
QString vmProviderOf(const VirtualMachine& machine);

// The light entries of the machines that have a package. The machine record carries no package
// facts yet, so no machine yields an entry.
std::vector<VMEntry> vmEntriesFromMachines(const std::vector<VirtualMachine>& machines);

} // namespace drovenkel
