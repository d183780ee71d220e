#pragma once

#include "analysis/vm/VMInventory.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "history/UserProfilePreferences.h"

#include <vector>

namespace drovenkel {

enum class VMOverviewSection { machines = 0, unassignedDisks = 1, providerStorage = 2 };

// The screen's key for a filter is "vm.filter." + raw value.
enum class VMOverviewFilter { all, userManaged, managed, containerBackend, missingReferences };
template <> struct EnumTable<VMOverviewFilter> {
    static constexpr std::array<EnumCase<VMOverviewFilter>, 5> cases{{
        {VMOverviewFilter::all, "all"}, {VMOverviewFilter::userManaged, "userManaged"},
        {VMOverviewFilter::managed, "managed"}, {VMOverviewFilter::containerBackend, "containerBackend"},
        {VMOverviewFilter::missingReferences, "missingReferences"}}};
};

enum class VMOverviewDetailLevel { basic, technical, administrative };

// The summary figures; every size counts each stored item once.
struct VMOverviewMetrics {
    int machineCount = 0;
    int providerCount = 0;
    qint64 totalAllocatedSize = 0;
    qint64 diskAllocatedSize = 0;
    qint64 snapshotAllocatedSize = 0;
    int issueCount = 0; // machine disks whose reference is not intact
    bool operator==(const VMOverviewMetrics&) const = default;
};

// What the overview screen shows of an inventory for a user's profiles; a pure value.
struct VMOverviewPresentation {
    static constexpr int filterThreshold = 7; // more machines than this offer the filter

    VMInventory inventory;
    UserProfilePreferences preferences;

    VMOverviewPresentation(VMInventory inventory, UserProfilePreferences preferences)
        : inventory(std::move(inventory)), preferences(std::move(preferences))
    {
    }
    VMOverviewPresentation(VMInventory inventory, UserProfileID profile);

    VMOverviewMetrics metrics() const;
    std::vector<VMOverviewSection> sections() const;
    VMOverviewDetailLevel detailLevel() const;
    bool showsFilter() const;
    // Larger first; equal sizes by display name in plain text order (an unknown name is empty
    // and comes first); equal ones keep the inventory's order.
    std::vector<VirtualMachine> machines(VMOverviewFilter filter) const;
};

} // namespace drovenkel
