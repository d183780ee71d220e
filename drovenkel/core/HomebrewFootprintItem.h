#pragma once

#include "core/Grades.h"

#include <QUrl>

namespace drovenkel {

// A file or folder outside a package's installation folder that belongs to the package.
struct HomebrewFootprintItem {
    QUrl url;
    qint64 sizeBytes = 0;
    TrustLevel trustLevel = TrustLevel::review;
};

} // namespace drovenkel
