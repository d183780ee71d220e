#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// One measured piece of storage that disks, resources or provider data point at. Extents with
// the same identity are the same stored data and count once.
struct VMStorageExtent {
    QString identity;
    std::optional<QUrl> url;
    std::optional<qint64> logicalFileSize;
    std::optional<qint64> allocatedSize;

    VMStorageExtent() = default;
    // Present sizes below 0 are stored as 0; decoding keeps stored numbers as they are.
    VMStorageExtent(QString identity, std::optional<QUrl> url, std::optional<qint64> logicalFileSize,
                    std::optional<qint64> allocatedSize);

    bool operator==(const VMStorageExtent&) const = default;
};

// The sum of `allocatedSize` over the extents whose identity was not seen earlier in the list
// (the first one decides, absent and negative sizes count 0); saturating.
qint64 distinctAllocatedSize(const std::vector<const VMStorageExtent*>& extents);
qint64 distinctAllocatedSize(const std::vector<VMStorageExtent>& extents);

void to_json(Json& j, const VMStorageExtent& v);
void from_json(const Json& j, VMStorageExtent& v);

} // namespace drovenkel
