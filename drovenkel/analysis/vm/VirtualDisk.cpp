/*
 * Builds virtual disks and converts them to and from a JSON object. Both directions use the same
 * key names and the same split between required and optional fields, so a change to one function
 * needs its counterpart in the other.
 */
#include "analysis/vm/VirtualDisk.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

namespace drovenkel {

// Only the capacity is adjusted here: -1 becomes 0, while an absent capacity stays absent, meaning
// unknown. The sizes inside the storage extent were already clamped if it was built with its own
// constructor.
VirtualDisk::VirtualDisk(QString id_, QString name_, VirtualDiskFormat format_, VMStorageLocation storageLocation_,
                         VMReferenceStatus referenceStatus_, VMFact<VMAllocationKind> allocationKind_,
                         std::optional<qint64> virtualCapacity_, std::optional<VMStorageExtent> storage_,
                         VMFact<Date> lastModified_)
    : id(std::move(id_)), name(std::move(name_)), format(format_), storageLocation(storageLocation_),
      referenceStatus(referenceStatus_), allocationKind(std::move(allocationKind_)),
      virtualCapacity(virtualCapacity_ && *virtualCapacity_ < 0 ? std::optional<qint64>(0) : virtualCapacity_),
      storage(std::move(storage_)), lastModified(std::move(lastModified_))
{
}

void to_json(Json& j, const VirtualDisk& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["name"] = encode(v.name);
    j["format"] = encode(v.format);
    j["storageLocation"] = encode(v.storageLocation);
    j["referenceStatus"] = encode(v.referenceStatus);
    j["allocationKind"] = encode(v.allocationKind);
    // Capacity and storage may be missing from a disk, so they use the optional helpers, unlike
    // the facts, which are always written.
    putOptional(j, "virtualCapacity", v.virtualCapacity);
    putOptional(j, "storage", v.storage);
    j["lastModified"] = encode(v.lastModified);
}

// Fields are assigned directly, without the constructor, so a stored capacity is taken as it
// stands.
void from_json(const Json& j, VirtualDisk& v)
{
    v.id = required<QString>(j, "id");
    v.name = required<QString>(j, "name");
    v.format = required<VirtualDiskFormat>(j, "format");
    v.storageLocation = required<VMStorageLocation>(j, "storageLocation");
    v.referenceStatus = required<VMReferenceStatus>(j, "referenceStatus");
    v.allocationKind = required<VMFact<VMAllocationKind>>(j, "allocationKind");
    v.virtualCapacity = optional<qint64>(j, "virtualCapacity");
    v.storage = optional<VMStorageExtent>(j, "storage");
    v.lastModified = required<VMFact<Date>>(j, "lastModified");
}

} // namespace drovenkel
