#pragma once

#include "core/Grades.h"
#include "platform/ExpectedFile.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace drovenkel {

// One junk or cache item that can be moved to the Trash.
struct JunkItem {
    QUuid id;
    QUrl url;
    QString displayName;
    QString description;
    QString categoryID; // id of its JunkCategory
    RiskLevel riskLevel = RiskLevel::low;
    qint64 size = 0;
    // What the analysis saw at the path; a removal goes only while the path still names it.
    std::optional<ExpectedFile> identity = std::nullopt;
    // Restored from saved results: removed only with the identity they kept.
    bool fromSavedResults = false;
};

} // namespace drovenkel
