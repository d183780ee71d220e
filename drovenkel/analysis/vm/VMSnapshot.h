#pragma once

#include "analysis/vm/VMFact.h"
#include "platform/Date.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// One snapshot of a machine. It owns no storage: it names the disks and resources of the same
// machine that hold its data (names are not checked).
struct VMSnapshot {
    QString id;
    VMFact<QString> name;
    VMFact<Date> createdAt;
    std::vector<QString> resourceIDs;
    std::vector<QString> diskIDs;
    std::optional<QString> parentSnapshotID; // absent for a root snapshot

    bool operator==(const VMSnapshot&) const = default;
};

void to_json(Json& j, const VMSnapshot& v);
void from_json(const Json& j, VMSnapshot& v);

} // namespace drovenkel
