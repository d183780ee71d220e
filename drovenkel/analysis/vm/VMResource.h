#pragma once

#include "analysis/vm/VMEnums.h"
#include "analysis/vm/VMStorageExtent.h"

#include <QString>
#include <optional>

namespace drovenkel {

// One file or folder that belongs to a machine.
struct VMResource {
    QString id;
    QString name;
    VMResourceKind kind = VMResourceKind::other;
    std::optional<VMStorageExtent> storage;

    bool operator==(const VMResource&) const = default;
};

void to_json(Json& j, const VMResource& v);
void from_json(const Json& j, VMResource& v);

} // namespace drovenkel
