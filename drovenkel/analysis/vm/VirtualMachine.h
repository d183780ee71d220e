#pragma once

#include "analysis/vm/VMFacts.h"
#include "analysis/vm/VMHardware.h"
#include "analysis/vm/VMIdentity.h"
#include "analysis/vm/VMPackage.h"
#include "analysis/vm/VMResource.h"
#include "analysis/vm/VMSnapshot.h"
#include "analysis/vm/VirtualDisk.h"

#include <optional>
#include <vector>

namespace drovenkel {

// One virtual machine as the system knows it.
struct VirtualMachine {
    VMIdentity id;
    VMProvider provider = VMProvider::unknown;
    VMClassification classification = VMClassification::userManaged;
    std::optional<VMPackage> package;
    std::vector<VirtualDisk> disks;
    std::vector<VMSnapshot> snapshots;
    std::vector<VMResource> resources;
    VMFacts facts;
    VMHardware hardware;

    // The storage extents of the disks, then the resources (those without storage left out).
    void appendStorageExtents(std::vector<const VMStorageExtent*>& out) const;
    // The space the machine occupies: each stored item counted once, never negative.
    qint64 allocatedSize() const;

    bool operator==(const VirtualMachine&) const = default;
};

void to_json(Json& j, const VirtualMachine& v);
void from_json(const Json& j, VirtualMachine& v);

} // namespace drovenkel
