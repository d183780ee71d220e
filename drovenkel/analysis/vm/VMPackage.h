#pragma once

#include "analysis/vm/VMEnums.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QUrl>
#include <optional>

namespace drovenkel {

// The bundle or folder that holds a machine.
struct VMPackage {
    QUrl url;
    VMPackageFormat format = VMPackageFormat::unknown;
    std::optional<QUrl> configurationURL;

    bool operator==(const VMPackage&) const = default;
};

void to_json(Json& j, const VMPackage& v);
void from_json(const Json& j, VMPackage& v);

} // namespace drovenkel
