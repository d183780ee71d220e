#pragma once

#include "core/ScanObservation.h"
#include "knowledge/ExplainPresentation.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

// Why a knowledge object takes the space it does: the measurements behind the figure and
// the object's explanation.
struct CauseDrillDown {
    // One observation that backs the figure.
    struct EvidenceSource {
        QUuid id; // the observation's id
        QString scannerID;
        std::optional<QString> categoryDisplayName;
        qint64 bytes = 0;
        ObservationQuality quality = ObservationQuality::unknown;
        ObservationKind kind = ObservationKind::storageCategory;
    };

    QString objectID;
    QString objectDisplayName; // the caller's name for the object
    std::optional<qint64> claimedBytes;
    qint64 evidenceBytes = 0;
    std::vector<EvidenceSource> evidenceSources; // largest first
    ExplainPresentation presentation;

    bool hasEvidence() const { return !evidenceSources.empty(); }
};

} // namespace drovenkel
