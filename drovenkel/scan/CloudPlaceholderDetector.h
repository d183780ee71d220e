#pragma once

#include "core/CloudPlaceholderInfo.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

// Decides whether a file that takes no space on disk is a cloud placeholder, whose data
// live with a cloud provider. Pure functions; callable from any thread.
namespace CloudPlaceholderDetector {

enum class DownloadingStatus { notDownloaded, downloaded, current };

// What the scan read about the file. This platform has no ubiquity values, so the first two
// stay absent and the path decides.
struct ResourceValues {
    std::optional<bool> isUbiquitousItem;
    std::optional<DownloadingStatus> downloadingStatus;
    std::optional<qint64> fileSize; // logical size
};

std::optional<CloudPlaceholderInfo> detect(const std::optional<ResourceValues>& values, const QUrl& url,
                                           qint64 allocatedSize);

// The provider whose synchronised folder a path lies in, from the path alone.
std::optional<CloudProvider> providerForPath(const QString& path);

} // namespace CloudPlaceholderDetector
} // namespace drovenkel
