#pragma once

#include "analysis/vm/VMEnums.h"
#include "analysis/vm/VMStorageExtent.h"

#include <QString>

namespace drovenkel {

// Data of a provider that belongs to no single machine, by resource kind.
struct VMProviderStorage {
    QString id;
    VMProvider provider = VMProvider::unknown;
    VMResourceKind kind = VMResourceKind::other;
    VMStorageExtent storage;

    bool operator==(const VMProviderStorage&) const = default;
};

void to_json(Json& j, const VMProviderStorage& v);
void from_json(const Json& j, VMProviderStorage& v);

} // namespace drovenkel
