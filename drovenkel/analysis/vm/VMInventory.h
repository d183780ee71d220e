#pragma once

#include "analysis/vm/VMEntry.h"
#include "analysis/vm/VMProviderStorage.h"
#include "analysis/vm/VirtualDisk.h"
#include "analysis/vm/VirtualMachine.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <string>
#include <vector>

namespace drovenkel {

// The virtual-machine inventory: machines, disks no machine references, and provider data.
struct VMInventory {
    std::vector<VirtualMachine> machines;
    std::vector<VirtualDisk> unassignedDisks;
    std::vector<VMProviderStorage> providerStorage;

    // The inventory with all three lists empty; the state starts with it.
    static const VMInventory& empty();

    // One machine or unassigned disk per light entry, in order; never fails and touches no
    // file. Two entries for one path give two records with the same id: the state keeps
    // lists identified by id, so later duplicates of an id are left out (first wins).
    static VMInventory legacyEntries(const std::vector<VMEntry>& entries);

    // The inventory of a stored document, record by record: a record that cannot be read is
    // left out and described in `problems`, the others are kept. A document whose lists
    // cannot be read at all gives nothing.
    static std::optional<VMInventory> decodeLeniently(const Json& j, std::vector<std::string>& problems);

    // Every distinct stored item once: machines' disks and resources, unassigned disks, then
    // provider storage; never negative.
    qint64 totalAllocatedSize() const;

    bool isEmpty() const { return machines.empty() && unassignedDisks.empty() && providerStorage.empty(); }

    bool operator==(const VMInventory&) const = default;
};

void to_json(Json& j, const VMInventory& inventory);
void from_json(const Json& j, VMInventory& inventory);

} // namespace drovenkel
