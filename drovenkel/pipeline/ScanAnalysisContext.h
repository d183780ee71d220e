#pragma once

#include "core/FSNode.h"
#include "platform/SourceStatus.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

// What every analysis phase of one runner call receives. The tree is shared and only read.
struct ScanAnalysisContext {
    FSNodePtr tree;
    QUrl root;
    std::optional<QString> volumeID;
    QSet<QString> installedBundleIDs; // empty for the tree projections
    // Whether the set is complete; absent where it was not collected.
    std::optional<SourceStatus> installedBundleIDsStatus;
};

} // namespace drovenkel
