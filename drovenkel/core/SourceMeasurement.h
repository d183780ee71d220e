#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>

namespace drovenkel {

// Bytes one storage source occupied in one scan.
struct SourceMeasurement {
    QString sourceID;
    qint64 totalSize = 0;
};

void to_json(Json& j, const SourceMeasurement& m);
void from_json(const Json& j, SourceMeasurement& m);

} // namespace drovenkel
