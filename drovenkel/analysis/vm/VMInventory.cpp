/*
 * Builds virtual-machine inventories, sums their storage and codes them as JSON. Light entries
 * become machines or unassigned disks whose ids are hashes of prefixed paths, and a set of seen
 * ids for each kind drops repeats. Stored documents can be read in two ways: decodeLeniently skips
 * and reports single unreadable records, while from_json lets the first error out.
 */
#include "analysis/vm/VMInventory.h"

#include "core/PathExtension.h"
#include "platform/PathNormalization.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

#include <QSet>

namespace drovenkel {

// Built on the first call and kept until the program ends, so callers may hold the reference.
const VMInventory& VMInventory::empty()
{
    static const VMInventory e;
    return e;
}

namespace {

// Makes a full machine record from a light entry alone: the entry's extent becomes the single
// resource, and facts the entry cannot supply stay unavailable.
VirtualMachine legacyMachine(const VMEntry& entry, const QString& path, const QString& extension,
                             const VMStorageExtent& extent, const VMFact<Date>& modified)
{
    VirtualMachine m;
    switch (entry.vmType) {
    case VMType::parallels: m.provider = VMProvider::parallels; break;
    case VMType::vmwareFusion: m.provider = VMProvider::vmwareFusion; break;
    case VMType::utm: m.provider = VMProvider::utm; break;
    case VMType::virtualBox: m.provider = VMProvider::virtualBox; break;
    case VMType::qemu: m.provider = VMProvider::qemu; break;
    case VMType::generic: m.provider = VMProvider::unknown; break;
    }
    // The provider is hashed along with the path, so one path listed under two machine types gives
    // two machines. The "path:" prefix keeps these ids apart from those made from other kinds of
    // key.
    m.id = VMIdentity::providerKey(m.provider, QStringLiteral("path:") + path);
    m.classification = VMClassification::userManaged;
    m.package = VMPackage{entry.url, packageFormat(extension), std::nullopt};
    m.resources.push_back(
        VMResource{QStringLiteral("legacy-bundle:") + m.id.rawValue, entry.name, VMResourceKind::other, extent});
    m.facts.displayName = VMFact<QString>::structural(entry.name, VMFactSource::packageStructure);
    m.facts.lastModified = modified;
    return m;
}

} // namespace

VMInventory VMInventory::legacyEntries(const std::vector<VMEntry>& entries)
{
    VMInventory inventory;
    QSet<QString> machineIDs;
    QSet<QString> diskIDs;
    for (const VMEntry& entry : entries) {
        // Ids are made from the standardized path, so spellings that standardize to the same path
        // count as one item.
        const QString path = standardizedPath(filePathOf(entry.url));
        const VMStorageExtent extent(QStringLiteral("legacy-path:") + path, entry.url, std::nullopt, entry.size);
        const QString extension = pathExtension(lastPathComponentOf(filePathOf(entry.url))).toLower();
        const auto modified = VMFact<Date>::derivedOrNotProvided(entry.lastModified, VMFactSource::fileSystemMetadata);
        // The extension was lowered above, so a bundle named "Disk.HDD" goes to the unassigned
        // disks even when its entry is not marked as a disk.
        if (entry.kind == VMKind::disk || extension == QLatin1String("hdd")) {
            // Disks are hashed under the unknown provider, which generic machines use too; the
            // "disk:" prefix keeps a disk and a machine at the same path from sharing an id.
            const QString id = stableVMIdentifier(VMProvider::unknown, QStringLiteral("disk:") + path);
            if (diskIDs.contains(id))
                continue;
            diskIDs.insert(id);
            inventory.unassignedDisks.emplace_back(id, entry.name, diskFormat(extension), VMStorageLocation::unknown,
                                                   VMReferenceStatus::unassigned, VMFact<VMAllocationKind>(),
                                                   std::nullopt, extent, modified);
        } else {
            VirtualMachine machine = legacyMachine(entry, path, extension, extent, modified);
            if (machineIDs.contains(machine.id.rawValue))
                continue;
            machineIDs.insert(machine.id.rawValue);
            inventory.machines.push_back(std::move(machine));
        }
    }
    return inventory;
}

// Collects pointers into this inventory's own records, so they are good only while it stays
// unchanged. Everything goes into one list because separate sums would count an extent twice when
// two records share it.
qint64 VMInventory::totalAllocatedSize() const
{
    std::vector<const VMStorageExtent*> extents;
    for (const auto& m : machines)
        m.appendStorageExtents(extents);
    for (const auto& d : unassignedDisks)
        if (d.storage)
            extents.push_back(&*d.storage);
    for (const auto& p : providerStorage)
        extents.push_back(&p.storage);
    return distinctAllocatedSize(extents);
}

namespace {

// Nothing returned means the list itself is absent or of the wrong type; an empty vector means the
// list was there but yielded no record. With three machines of which the second is unreadable, two
// are returned and problems gains a line starting "machines[1]: ".
template <typename T>
std::optional<std::vector<T>> leniently(const Json& j, const char* key, std::vector<std::string>& problems)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_array()) {
        problems.push_back(std::string(key) + ": missing or not a list");
        return std::nullopt;
    }
    std::vector<T> out;
    out.reserve(it->size());
    for (size_t i = 0; i < it->size(); ++i) {
        try {
            out.push_back(decode<T>((*it)[i]));
        } catch (const std::exception& e) {
            problems.push_back(std::string(key) + "[" + std::to_string(i) + "]: " + e.what());
        }
    }
    return out;
}

} // namespace

std::optional<VMInventory> VMInventory::decodeLeniently(const Json& j, std::vector<std::string>& problems)
{
    if (!j.is_object()) {
        problems.push_back("the inventory is not an object");
        return std::nullopt;
    }
    // All three lists are read before the test below, so problems names every list that failed and
    // not just the first.
    auto machines = leniently<VirtualMachine>(j, "machines", problems);
    auto disks = leniently<VirtualDisk>(j, "unassignedDisks", problems);
    auto storage = leniently<VMProviderStorage>(j, "providerStorage", problems);
    if (!machines || !disks || !storage)
        return std::nullopt;
    return VMInventory{std::move(*machines), std::move(*disks), std::move(*storage)};
}

void to_json(Json& j, const VMInventory& inventory)
{
    j = Json::object();
    j["machines"] = encode(inventory.machines);
    j["unassignedDisks"] = encode(inventory.unassignedDisks);
    j["providerStorage"] = encode(inventory.providerStorage);
}

// Each list is replaced as it is read, so an error in a later one leaves the inventory partly
// changed.
void from_json(const Json& j, VMInventory& inventory)
{
    inventory.machines = required<std::vector<VirtualMachine>>(j, "machines");
    inventory.unassignedDisks = required<std::vector<VirtualDisk>>(j, "unassignedDisks");
    inventory.providerStorage = required<std::vector<VMProviderStorage>>(j, "providerStorage");
}

} // namespace drovenkel
