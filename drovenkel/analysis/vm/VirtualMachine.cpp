/*
 * Works out how much space a machine occupies and converts the whole machine to and from JSON. The
 * size is computed on each call from the extents of disks and resources, so it is neither stored
 * nor written out.
 */
#include "analysis/vm/VirtualMachine.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

namespace drovenkel {

// Appends without clearing, so the extents of several machines can be gathered in one list. The
// pointers lead into this machine and become invalid when its disks or resources change.
void VirtualMachine::appendStorageExtents(std::vector<const VMStorageExtent*>& out) const
{
    for (const auto& d : disks)
        if (d.storage)
            out.push_back(&*d.storage);
    for (const auto& r : resources)
        if (r.storage)
            out.push_back(&*r.storage);
}

qint64 VirtualMachine::allocatedSize() const
{
    std::vector<const VMStorageExtent*> extents;
    extents.reserve(disks.size() + resources.size());
    appendStorageExtents(extents);
    // Disks come first in the list, so they decide for shared data: a disk with 100 bytes and a
    // resource with 120 under the same identity count as 100.
    return distinctAllocatedSize(extents);
}

void to_json(Json& j, const VirtualMachine& v)
{
    j = Json::object();
    // The id is written as its bare string and wrapped in a VMIdentity again when read.
    j["id"] = encode(v.id.rawValue);
    j["provider"] = encode(v.provider);
    j["classification"] = encode(v.classification);
    putOptional(j, "package", v.package);
    j["disks"] = encode(v.disks);
    j["snapshots"] = encode(v.snapshots);
    j["resources"] = encode(v.resources);
    j["facts"] = encode(v.facts);
    j["hardware"] = encode(v.hardware);
}

void from_json(const Json& j, VirtualMachine& v)
{
    v.id = VMIdentity{required<QString>(j, "id")};
    v.provider = required<VMProvider>(j, "provider");
    v.classification = required<VMClassification>(j, "classification");
    v.package = optional<VMPackage>(j, "package");
    v.disks = required<std::vector<VirtualDisk>>(j, "disks");
    v.snapshots = required<std::vector<VMSnapshot>>(j, "snapshots");
    v.resources = required<std::vector<VMResource>>(j, "resources");
    v.facts = required<VMFacts>(j, "facts");
    v.hardware = required<VMHardware>(j, "hardware");
}

} // namespace drovenkel
