/*
 * Turns the grades of an explanation into plain badge data: a label key, an optional symbol name
 * and a colour role. Nothing is translated or drawn here, and the functions keep no state;
 * ExplainHeader builds its badge widgets from badges and colours its symbol by headerTint.
 */
#include "ui/shared/ExplainModel.h"

#include "ui/design/LabelHelpers.h"

namespace drovenkel::ExplainModel {

using R = DKColorRole;

Badge riskBadge(RiskLevel level)
{
    switch (level) {
    case RiskLevel::low: return {localizationKey(level), std::nullopt, R::success};
    case RiskLevel::medium: return {localizationKey(level), std::nullopt, R::warning};
    // Breaks out to the return below, so a value outside the enumerators is shown as high risk too
    // and not as a milder one.
    case RiskLevel::high: break;
    }
    return {localizationKey(RiskLevel::high), std::nullopt, R::danger};
}

Badge recoverabilityBadge(KnowledgeRecoverability r)
{
    const QString key = localizationKey(r);
    switch (r) {
    case KnowledgeRecoverability::regenerates: return {key, QStringLiteral("arrow.clockwise"), R::success};
    case KnowledgeRecoverability::redownloadable: return {key, QStringLiteral("arrow.down.circle"), R::success};
    case KnowledgeRecoverability::restorable: return {key, QStringLiteral("clock.arrow.circlepath"), R::signal};
    case KnowledgeRecoverability::userOwned: return {key, QStringLiteral("person.fill"), R::warning};
    // Unknown and unlisted values share the muted question mark, while the label key still comes
    // from r.
    case KnowledgeRecoverability::unknown: break;
    }
    return {key, QStringLiteral("questionmark.circle"), R::muted};
}

Badge confidenceBadge(KnowledgeConfidence c)
{
    const QString key = localizationKey(c);
    switch (c) {
    case KnowledgeConfidence::verified: return {key, std::nullopt, R::success};
    case KnowledgeConfidence::strong: return {key, std::nullopt, R::signal};
    case KnowledgeConfidence::heuristic: return {key, std::nullopt, R::warning};
    case KnowledgeConfidence::unknown: break;
    }
    return {key, std::nullopt, R::muted};
}

std::vector<Badge> badges(const ExplainPresentation& p)
{
    return {riskBadge(p.riskLevel), recoverabilityBadge(p.recoverability), confidenceBadge(p.confidence)};
}

DKColorRole headerTint(const ExplainPresentation& p)
{
    return p.isFallback ? R::muted : R::accent;
}

} // namespace drovenkel::ExplainModel
