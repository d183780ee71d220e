#include "analysis/vm/VMInventory.h"

namespace drovenkel {

VMInventory VMInventory::legacyEntries(const std::vector<VMEntry>& entries)
{
    Q_UNUSED(entries);
    return empty();
}

void to_json(Json& j, const VMInventory& inventory)
{
    j = Json::object();
    j["machines"] = encode(inventory.machines);
    j["unassignedDisks"] = encode(inventory.unassignedDisks);
    j["providerStorage"] = encode(inventory.providerStorage);
}

void from_json(const Json& j, VMInventory& inventory)
{
    inventory.machines = required<std::vector<VirtualMachine>>(j, "machines");
    inventory.unassignedDisks = required<std::vector<VirtualDisk>>(j, "unassignedDisks");
    inventory.providerStorage = required<std::vector<VMProviderStorage>>(j, "providerStorage");
}

} // namespace drovenkel
