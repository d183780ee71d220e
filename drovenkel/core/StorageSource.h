#pragma once

#include "core/SourceCategory.h"

#include <QString>
#include <vector>

namespace drovenkel {

// A tool or area that occupies space in known places (Xcode, npm, the user's caches, ...),
// split into categories.
struct StorageSource {
    QString id;
    QString displayName;
    QString icon; // symbol name
    std::vector<SourceCategory> categories;
    QString knowledgeID;

    // The sum of the categories' sizes, computed afresh on every call.
    qint64 totalSize() const;
};

// The ids of the sources that belong to developer tools (exact, case-sensitive).
bool isDeveloperSourceID(const QString& id);
const std::vector<QString>& developerSourceIDs();

} // namespace drovenkel
