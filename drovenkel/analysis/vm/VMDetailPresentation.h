#pragma once

#include "analysis/vm/VirtualMachine.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <vector>

namespace drovenkel {

// The three sizes shown for a machine.
struct VMDetailSizes {
    qint64 virtualCapacity = 0; // what the guest sees as its disks
    qint64 logicalFileSize = 0; // plain sum: an extent named twice counts twice
    qint64 allocatedSize = 0;   // each stored item once
    bool operator==(const VMDetailSizes&) const = default;
};

// The resources of one kind, never empty; the kind identifies the group.
struct VMDetailResourceGroup {
    VMResourceKind kind = VMResourceKind::other;
    std::vector<VMResource> resources;

    qint64 allocatedSize() const;
    bool operator==(const VMDetailResourceGroup&) const = default;
};

// A warning or explanation shown with a machine; the screen's key is "vm.notice." + raw value.
enum class VMDetailNotice {
    missingReference,
    outsideScope,
    inaccessibleReference,
    externalVolume,
    cloudLocation,
    architectureDifference,
    cloneMeasurementLimit, // no rule produces it; kept so the raw values stay complete
    snapshotsAreNotBackups,
};
template <> struct EnumTable<VMDetailNotice> {
    static constexpr std::array<EnumCase<VMDetailNotice>, 8> cases{{
        {VMDetailNotice::missingReference, "missingReference"},
        {VMDetailNotice::outsideScope, "outsideScope"},
        {VMDetailNotice::inaccessibleReference, "inaccessibleReference"},
        {VMDetailNotice::externalVolume, "externalVolume"},
        {VMDetailNotice::cloudLocation, "cloudLocation"},
        {VMDetailNotice::architectureDifference, "architectureDifference"},
        {VMDetailNotice::cloneMeasurementLimit, "cloneMeasurementLimit"},
        {VMDetailNotice::snapshotsAreNotBackups, "snapshotsAreNotBackups"}}};
};

// What the detail screen shows of one machine, computed from the record on every access.
class VMDetailPresentation {
public:
    explicit VMDetailPresentation(VirtualMachine machine) : m_machine(std::move(machine)) {}

    const VirtualMachine& machine() const { return m_machine; }
    VMDetailSizes sizes() const;
    // Each case at most once, in declaration order.
    std::vector<VMDetailNotice> notices() const;
    // Grouped by kind; groups by the kind's raw value, resources by name, both in plain
    // text order (stable).
    std::vector<VMDetailResourceGroup> resourceGroups() const;

private:
    VirtualMachine m_machine;
};

} // namespace drovenkel
