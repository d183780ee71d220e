#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"
#include "core/SourceMeasurement.h"

#include <QUrl>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

// The first snapshot format: per scan, the bytes of each storage source. Measurements keep
// their order and are neither merged nor validated.
struct StorageSnapshot {
    QUuid id;
    Date timestamp;
    std::vector<SourceMeasurement> measurements;
    std::optional<QUrl> scanRoot;
};

void to_json(Json& j, const StorageSnapshot& s);
void from_json(const Json& j, StorageSnapshot& s);

} // namespace drovenkel
