#pragma once

#include "core/CoverageConfidence.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "knowledge/KnowledgeEnumerations.h"

#include <QString>
#include <QUuid>

namespace drovenkel {

// How one knowledge object's space changed between two comparable snapshots.
struct GrowthRecord {
    QUuid id;
    QString objectID;
    QString objectDisplayName; // the object id when the knowledge base lacks the object
    qint64 bytesStart = 0;     // 0 for an object that appeared
    qint64 bytesEnd = 0;       // 0 for an object that disappeared
    qint64 deltaBytes = 0;
    double deltaRelative = 0;  // a fraction: 0.05 is 5 %
    double period = 0;         // seconds between the two snapshots
    CoverageConfidence coverageConfidence = CoverageConfidence::limited;
    QString ruleID;            // one of the GrowthAnalysis rule ids
    KnowledgeRecoverability recoverability = KnowledgeRecoverability::unknown;
    KnowledgeConfidence knowledgeConfidence = KnowledgeConfidence::heuristic;

    friend bool operator==(const GrowthRecord&, const GrowthRecord&) = default;
};

// All twelve keys are written and required.
void to_json(Json& j, const GrowthRecord& r);
void from_json(const Json& j, GrowthRecord& r);

} // namespace drovenkel
