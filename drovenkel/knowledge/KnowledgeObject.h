#pragma once

#include "core/Grades.h"
#include "knowledge/KnowledgeEnumerations.h"
#include "knowledge/KnowledgePackDocuments.h"

#include <QString>
#include <QUrl>
#include <map>
#include <optional>
#include <vector>

namespace drovenkel {

// One explained thing (a tool, a cache, a data store) with its texts in one language.
// Built by the knowledge base from an object definition and a locale document; its identity
// in lists is `id`, which for storage categories equals the category id.
struct KnowledgeObject {
    QString id;
    QString displayName;
    QString icon; // a symbol name, used as is
    QString whatIsIt;
    QString whyExists;
    QString stillNeeded;
    QString canRemove;
    QString howReturns;
    RiskLevel riskLevel = RiskLevel::medium;
    TrustLevel trustLevel = TrustLevel::caution;
    BenefitLevel benefitLevel = BenefitLevel::medium;
    KnowledgeRecoverability recoverability = KnowledgeRecoverability::unknown;
    KnowledgeConfidence confidence = KnowledgeConfidence::unknown;
    KnowledgeObjectKind kind = KnowledgeObjectKind::app;
    std::vector<QString> tags;
    std::vector<KnowledgeRelationshipDefinition> relationships;
    QString recommendationText;
    std::optional<QUrl> learnMoreURL;
    std::vector<QString> relatedSourceIDs; // targets of the `partOf` relationships, in order

    friend bool operator==(const KnowledgeObject&, const KnowledgeObject&) = default;
};

// Knowledge objects by id, as the knowledge base holds them (each id once).
using KnowledgeObjectMap = std::map<QString, KnowledgeObject>;

inline const KnowledgeObject* findKnowledgeObject(const KnowledgeObjectMap& objects, const QString& id)
{
    const auto it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
}

// The trust a confidence grants: verified → verified, strong → safe, heuristic → review,
// unknown → caution.
TrustLevel trustLevelFor(KnowledgeConfidence confidence);

} // namespace drovenkel
