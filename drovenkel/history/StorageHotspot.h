#pragma once

#include "core/CoverageConfidence.h"
#include "knowledge/KnowledgeEnumerations.h"
#include "platform/Date.h"

#include <QString>
#include <QUuid>

namespace drovenkel {

// A knowledge object that grew fast between the two scans of a change summary.
struct StorageHotspot {
    QUuid id;
    QString objectID;
    QString objectDisplayName;
    qint64 bytesAdded = 0;
    double relativeGrowth = 0;   // a fraction: 0.5 is a growth by half
    qint64 dailyRateBytes = 0;   // truncated toward zero
    double period = 0;           // seconds, the summary's
    CoverageConfidence coverageConfidence = CoverageConfidence::limited;
    KnowledgeRecoverability recoverability = KnowledgeRecoverability::unknown;
    Date detectedAt;             // the summary's generatedAt

    friend bool operator==(const StorageHotspot&, const StorageHotspot&) = default;
};

} // namespace drovenkel
