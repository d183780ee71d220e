/*
 * Derives what the detail screen shows from one machine record: sizes, notices and resources
 * grouped by kind. The three methods read the stored record without changing it, so they can be
 * called in any order. Sizes come in two ways, as plain sums and through `distinctAllocatedSize`,
 * which works on pointers into the record that are dropped when the method returns.
 */
#include "analysis/vm/VMDetailPresentation.h"

#include "core/SaturatingMath.h"
#include "knowledge/TextOrder.h"

#include <algorithm>
#include <set>

namespace drovenkel {

qint64 VMDetailResourceGroup::allocatedSize() const
{
    std::vector<const VMStorageExtent*> extents;
    for (const auto& r : resources)
        if (r.storage)
            extents.push_back(&*r.storage);
    return distinctAllocatedSize(extents);
}

VMDetailSizes VMDetailPresentation::sizes() const
{
    VMDetailSizes s;
    // A disk without a known capacity adds 0, so capacities of 64, none and 32 give 96.
    for (const auto& d : m_machine.disks)
        s.virtualCapacity = saturatingAdd(s.virtualCapacity, d.virtualCapacity.value_or(0));
    std::vector<const VMStorageExtent*> extents;
    m_machine.appendStorageExtents(extents);
    for (const VMStorageExtent* e : extents)
        s.logicalFileSize = saturatingAdd(s.logicalFileSize, e->logicalFileSize.value_or(0));
    s.allocatedSize = distinctAllocatedSize(extents);
    return s;
}

namespace {

bool isCloudPath(const QUrl& url)
{
    // `QUrl::path` decodes percent signs, so "Mobile%20Documents" is found with its blank. The
    // first pattern needs a slash on both sides and so matches only what lies below such a folder.
    const QString path = url.path().toLower();
    return path.contains(QLatin1String("/cloudstorage/")) || path.contains(QLatin1String("mobile documents"));
}

bool isArm(const QString& architecture)
{
    const QString a = architecture.toLower();
    // Both tests are needed, as "aarch64" does not contain "arm".
    return a.contains(QLatin1String("arm")) || a.contains(QLatin1String("aarch64"));
}

} // namespace

std::vector<VMDetailNotice> VMDetailPresentation::notices() const
{
    std::set<VMDetailNotice> found;
    for (const auto& d : m_machine.disks) {
        switch (d.referenceStatus) {
        case VMReferenceStatus::missing: found.insert(VMDetailNotice::missingReference); break;
        case VMReferenceStatus::outsideScope: found.insert(VMDetailNotice::outsideScope); break;
        case VMReferenceStatus::inaccessible: found.insert(VMDetailNotice::inaccessibleReference); break;
        case VMReferenceStatus::available:
        case VMReferenceStatus::unassigned: break;
        }
        if (d.storageLocation == VMStorageLocation::external)
            found.insert(VMDetailNotice::externalVolume);
        if (d.storage && d.storage->url && isCloudPath(*d.storage->url))
            found.insert(VMDetailNotice::cloudLocation);
    }
    if (!m_machine.snapshots.empty())
        found.insert(VMDetailNotice::snapshotsAreNotBackups);
    // An unknown architecture gives no notice; "x86_64" gives one, "arm64" does not. The Mac's own
    // processor is not consulted.
    if (const auto& arch = m_machine.facts.architecture.value(); arch && !isArm(*arch))
        found.insert(VMDetailNotice::architectureDifference);

    std::vector<VMDetailNotice> out;
    for (VMDetailNotice n : allCases<VMDetailNotice>())
        if (found.count(n))
            out.push_back(n);
    return out;
}

std::vector<VMDetailResourceGroup> VMDetailPresentation::resourceGroups() const
{
    std::vector<VMDetailResourceGroup> groups;
    for (const auto& r : m_machine.resources) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.kind == r.kind; });
        if (it == groups.end()) {
            groups.push_back({r.kind, {}});
            // `push_back` may move the vector's storage and invalidates `it`, so it is set anew to
            // the added group.
            it = groups.end() - 1;
        }
        it->resources.push_back(r);
    }
    for (auto& g : groups)
        std::stable_sort(g.resources.begin(), g.resources.end(),
                         [](const VMResource& a, const VMResource& b) { return compareTexts(a.name, b.name) < 0; });
    // Orders by text, not by declaration: "cache" comes before "configuration", although the
    // enumeration lists `configuration` first.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return compareTexts(rawValue(a.kind), rawValue(b.kind)) < 0;
    });
    return groups;
}

} // namespace drovenkel
