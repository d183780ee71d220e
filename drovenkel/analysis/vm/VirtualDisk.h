#pragma once

#include "analysis/vm/VMFact.h"
#include "analysis/vm/VMStorageExtent.h"
#include "platform/Date.h"

#include <QString>
#include <optional>

namespace drovenkel {

// One virtual disk of a machine, or a disk image no machine references.
struct VirtualDisk {
    QString id;
    QString name;
    VirtualDiskFormat format = VirtualDiskFormat::unknown;
    VMStorageLocation storageLocation = VMStorageLocation::unknown;
    VMReferenceStatus referenceStatus = VMReferenceStatus::unassigned;
    VMFact<VMAllocationKind> allocationKind;
    std::optional<qint64> virtualCapacity; // what the guest sees
    std::optional<VMStorageExtent> storage;
    VMFact<Date> lastModified;

    VirtualDisk() = default;
    // A present capacity below 0 is stored as 0.
    VirtualDisk(QString id, QString name, VirtualDiskFormat format, VMStorageLocation storageLocation,
                VMReferenceStatus referenceStatus, VMFact<VMAllocationKind> allocationKind,
                std::optional<qint64> virtualCapacity, std::optional<VMStorageExtent> storage,
                VMFact<Date> lastModified);

    bool operator==(const VirtualDisk&) const = default;
};

void to_json(Json& j, const VirtualDisk& v);
void from_json(const Json& j, VirtualDisk& v);

} // namespace drovenkel
