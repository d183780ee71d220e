#pragma once

#include "core/Grades.h"
#include "platform/ExpectedFile.h"

#include <QUrl>
#include <optional>

namespace drovenkel {

// A file or folder outside a package's installation folder that belongs to the package.
struct HomebrewFootprintItem {
    QUrl url;
    qint64 sizeBytes = 0;
    TrustLevel trustLevel = TrustLevel::review;
    // What the analysis saw at the path; a removal goes only while the path still names it.
    std::optional<ExpectedFile> identity = std::nullopt;
};

} // namespace drovenkel
