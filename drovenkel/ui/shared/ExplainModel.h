#pragma once

#include "core/DKColorRole.h"
#include "core/Grades.h"
#include "knowledge/ExplainPresentation.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The grade badges and tints of an explanation.
namespace ExplainModel {

struct Badge {
    QString labelKey;
    std::optional<QString> symbol;
    DKColorRole tint = DKColorRole::muted;
    bool operator==(const Badge&) const = default;
};

Badge riskBadge(RiskLevel level);
Badge recoverabilityBadge(KnowledgeRecoverability recoverability);
Badge confidenceBadge(KnowledgeConfidence confidence);
// Risk, recoverability, confidence.
std::vector<Badge> badges(const ExplainPresentation& presentation);
// The header symbol is muted for an explanation nobody knows, else the accent.
DKColorRole headerTint(const ExplainPresentation& presentation);

} // namespace ExplainModel
} // namespace drovenkel
