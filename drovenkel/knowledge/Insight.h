#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "knowledge/KnowledgeEnumerations.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace drovenkel {

// Ordered by declaration: attention is the most urgent.
enum class InsightSeverity { info, notice, attention };
enum class InsightAction { observe, inspect, decide, none };

template <> struct EnumTable<InsightSeverity> {
    static constexpr std::array<EnumCase<InsightSeverity>, 3> cases{{
        {InsightSeverity::info, "info"}, {InsightSeverity::notice, "notice"}, {InsightSeverity::attention, "attention"}}};
};
template <> struct EnumTable<InsightAction> {
    static constexpr std::array<EnumCase<InsightAction>, 4> cases{{
        {InsightAction::observe, "observe"}, {InsightAction::inspect, "inspect"},
        {InsightAction::decide, "decide"}, {InsightAction::none, "none"}}};
};

// One rule-based observation about a knowledge object after a scan, or that the coverage
// changed. Lives beside the explanations, which can carry one.
struct Insight {
    QUuid id;
    QString ruleID;
    InsightSeverity severity = InsightSeverity::info;
    InsightAction action = InsightAction::observe;
    std::optional<QString> objectID;  // absent only for "coverageChanged"
    QString objectDisplayName;
    qint64 bytes = 0;
    std::optional<qint64> deltaBytes; // present when the object was in the previous snapshot
    KnowledgeRecoverability recoverability = KnowledgeRecoverability::unknown;
    KnowledgeConfidence confidence = KnowledgeConfidence::heuristic;

    friend bool operator==(const Insight&, const Insight&) = default;
};

void to_json(Json& j, const Insight& i);
void from_json(const Json& j, Insight& i);

} // namespace drovenkel
