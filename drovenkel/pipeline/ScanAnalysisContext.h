#pragma once

#include "core/FSNode.h"
#include "platform/SourceStatus.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// What every analysis phase of one runner call receives. The tree is shared and only read.
struct ScanAnalysisContext {
    FSNodePtr tree;
    QUrl root;
    std::optional<QString> volumeID;
    QSet<QString> installedBundleIDs; // empty for the tree projections
    // Whether the set is complete; absent where it was not collected.
    std::optional<SourceStatus> installedBundleIDsStatus;
    // The program's own folders (its data folder, where the stores write). The run that lists
    // their files also rewrites them, so none is offered as a large or forgotten file.
    std::vector<QString> ownFolders;
};

} // namespace drovenkel
