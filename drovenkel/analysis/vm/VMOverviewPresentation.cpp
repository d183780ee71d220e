/*
 * Turns an inventory and a user's profile preferences into what the overview shows. The active
 * profiles decide the section order and the level of detail, the filter picks the machines to
 * list, and the metrics are computed over the whole inventory whatever the filter. Nothing is
 * cached, so each call works on the current members.
 */
#include "analysis/vm/VMOverviewPresentation.h"

#include "knowledge/TextOrder.h"

#include <algorithm>
#include <set>

namespace drovenkel {

// Normalizes the preferences it has just made; the other constructor takes its preferences as they
// are given.
VMOverviewPresentation::VMOverviewPresentation(VMInventory inventory, UserProfileID profile)
    : VMOverviewPresentation(std::move(inventory), UserProfilePreferences::make(1, profile, {}, {}))
{
    preferences.normalize();
}

// The most detailed active profile wins: developer together with administrator gives
// administrative.
VMOverviewDetailLevel VMOverviewPresentation::detailLevel() const
{
    const auto profiles = preferences.activeProfiles();
    if (profiles.contains(UserProfileID::administrator))
        return VMOverviewDetailLevel::administrative;
    if (profiles.contains(UserProfileID::developer) || profiles.contains(UserProfileID::gaming))
        return VMOverviewDetailLevel::technical;
    return VMOverviewDetailLevel::basic;
}

// Developer, gaming and administrator profiles see provider storage before unassigned disks; for
// the rest the two change places.
std::vector<VMOverviewSection> VMOverviewPresentation::sections() const
{
    const auto profiles = preferences.activeProfiles();
    if (profiles.contains(UserProfileID::developer) || profiles.contains(UserProfileID::gaming)
        || profiles.contains(UserProfileID::administrator))
        return {VMOverviewSection::machines, VMOverviewSection::providerStorage, VMOverviewSection::unassignedDisks};
    return {VMOverviewSection::machines, VMOverviewSection::unassignedDisks, VMOverviewSection::providerStorage};
}

// Exactly seven machines show no filter; the eighth brings it up.
bool VMOverviewPresentation::showsFilter() const
{
    return inventory.machines.size() > static_cast<size_t>(filterThreshold);
}

namespace {

bool passes(const VirtualMachine& m, VMOverviewFilter filter)
{
    switch (filter) {
    case VMOverviewFilter::all: return true;
    case VMOverviewFilter::userManaged: return m.classification == VMClassification::userManaged;
    case VMOverviewFilter::managed:
        return m.classification == VMClassification::systemManaged
               || m.classification == VMClassification::managedDevelopment;
    case VMOverviewFilter::containerBackend: return m.classification == VMClassification::containerBackend;
    case VMOverviewFilter::missingReferences:
        // Any status other than available counts, outsideScope included. A machine without disks
        // never passes.
        return std::any_of(m.disks.begin(), m.disks.end(),
                           [](const VirtualDisk& d) { return d.referenceStatus != VMReferenceStatus::available; });
    }
    // Reached only by a value outside the enumerators, which then matches no machine.
    return false;
}

} // namespace

std::vector<VirtualMachine> VMOverviewPresentation::machines(VMOverviewFilter filter) const
{
    // Size and name are worked out once per machine, not at every comparison. The pointers refer
    // into the inventory, and machines are copied only once the order is settled.
    struct Row {
        const VirtualMachine* machine;
        qint64 size;
        QString name;
    };
    std::vector<Row> rows;
    for (const auto& m : inventory.machines)
        if (passes(m, filter))
            rows.push_back({&m, m.allocatedSize(), m.facts.displayName.value().value_or(QString())});
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.size != b.size)
            return a.size > b.size;
        return compareTexts(a.name, b.name) < 0;
    });
    std::vector<VirtualMachine> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.push_back(*r.machine);
    return out;
}

VMOverviewMetrics VMOverviewPresentation::metrics() const
{
    // Works in two passes: the first collects the resource ids named by snapshots of all machines,
    // the second picks the resources. A single pass would miss a resource whose snapshot belongs
    // to a later machine.
    VMOverviewMetrics m;
    m.machineCount = static_cast<int>(inventory.machines.size());
    std::set<VMProvider> providers;
    std::vector<const VMStorageExtent*> disks;
    QSet<QString> snapshotResourceIDs;
    for (const auto& machine : inventory.machines) {
        providers.insert(machine.provider);
        for (const auto& d : machine.disks) {
            if (d.storage)
                disks.push_back(&*d.storage);
            if (d.referenceStatus != VMReferenceStatus::available)
                ++m.issueCount;
        }
        for (const auto& s : machine.snapshots)
            for (const auto& id : s.resourceIDs)
                snapshotResourceIDs.insert(id);
    }
    // Unassigned disks add to the disk size but not to issueCount, which covers machines' disks
    // only.
    for (const auto& d : inventory.unassignedDisks)
        if (d.storage)
            disks.push_back(&*d.storage);
    std::vector<const VMStorageExtent*> snapshots;
    for (const auto& machine : inventory.machines)
        for (const auto& r : machine.resources)
            if (r.storage && (r.kind == VMResourceKind::snapshot || snapshotResourceIDs.contains(r.id)))
                snapshots.push_back(&*r.storage);
    m.providerCount = static_cast<int>(providers.size());
    // The three sizes are made distinct separately, so an extent that is both a disk and a
    // snapshot resource appears in both of those figures; they are not parts that add up to the
    // total.
    m.totalAllocatedSize = inventory.totalAllocatedSize();
    m.diskAllocatedSize = distinctAllocatedSize(disks);
    m.snapshotAllocatedSize = distinctAllocatedSize(snapshots);
    return m;
}

} // namespace drovenkel
