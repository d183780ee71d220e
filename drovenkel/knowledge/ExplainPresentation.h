#pragma once

#include "core/Grades.h"
#include "knowledge/Insight.h"
#include "knowledge/KnowledgeEnumerations.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// One question of an explanation: the question's localisation key (the screen translates
// it) and the answer, already in the user's language.
struct ExplainQA {
    QString questionKey;
    QString answer;
    friend bool operator==(const ExplainQA&, const ExplainQA&) = default;
};

// An explanation of one knowledge object as questions and answers with a header. A fallback
// presentation stands for an object nobody knows; its answers are generic and say so.
struct ExplainPresentation {
    std::optional<QString> objectID;
    QString displayName;
    QString icon;
    std::vector<ExplainQA> pairs; // in question order
    KnowledgeConfidence confidence = KnowledgeConfidence::unknown;
    KnowledgeRecoverability recoverability = KnowledgeRecoverability::unknown;
    RiskLevel riskLevel = RiskLevel::medium;
    std::optional<qint64> bytes;
    std::optional<Insight> insight; // what the last scan observed about the object
    bool isFallback = false;
};

} // namespace drovenkel
