#pragma once

#include "analysis/vm/VMEntry.h"
#include "analysis/vm/VMProviderStorage.h"
#include "analysis/vm/VirtualDisk.h"
#include "analysis/vm/VirtualMachine.h"
#include "core/JsonCoding.h"

#include <vector>

namespace drovenkel {

// The virtual-machine inventory: machines, disks no machine references, and provider data.
struct VMInventory {
    std::vector<VirtualMachine> machines;
    std::vector<VirtualDisk> unassignedDisks;
    std::vector<VMProviderStorage> providerStorage;

    // The inventory with all three lists empty; the state starts with it.
    static VMInventory empty() { return {}; }

    // The inventory assembled from light entries; never fails and touches no file.
    // The machine and disk records cannot carry an entry's facts yet, so for now every
    // list of entries gives the empty inventory and the light entries stay the source of
    // truth beside it.
    static VMInventory legacyEntries(const std::vector<VMEntry>& entries);

    bool isEmpty() const { return machines.empty() && unassignedDisks.empty() && providerStorage.empty(); }

    bool operator==(const VMInventory&) const = default;
};

void to_json(Json& j, const VMInventory& inventory);
void from_json(const Json& j, VMInventory& inventory);

} // namespace drovenkel
