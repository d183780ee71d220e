#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

namespace drovenkel {

enum class CloudProvider { iCloud, dropbox, oneDrive, googleDrive, unknown };

template <> struct EnumTable<CloudProvider> {
    static constexpr std::array<EnumCase<CloudProvider>, 5> cases{{
        {CloudProvider::iCloud, "iCloud"}, {CloudProvider::dropbox, "Dropbox"},
        {CloudProvider::oneDrive, "OneDrive"}, {CloudProvider::googleDrive, "Google Drive"},
        {CloudProvider::unknown, "Cloud"}}};
};

// A cloud file whose data are not on disk: its provider and logical size.
struct CloudPlaceholderInfo {
    CloudProvider provider = CloudProvider::unknown;
    qint64 logicalBytes = 0;

    bool operator==(const CloudPlaceholderInfo&) const = default;
};

} // namespace drovenkel
