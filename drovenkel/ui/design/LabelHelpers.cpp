/*
 * Maps the assessment enums to translation keys and fetches the text for a key through UiText. The
 * label overloads build on the key overloads, so a new grade needs a key here and a text stored
 * under it.
 */
#include "ui/design/LabelHelpers.h"

#include "ui/design/UiText.h"

namespace drovenkel {

QString localizationKey(RiskLevel level)
{
    // Built from the raw value, so changing a level's raw value also changes the key that is
    // looked up.
    return QStringLiteral("risk.level.") + rawValue(level);
}

QString localizationKey(KnowledgeRecoverability recoverability)
{
    // Without a default label the compiler can warn about an enumerator that has no case. Both
    // `unknown` and a value outside the enum leave the switch and get the unknown key.
    switch (recoverability) {
    case KnowledgeRecoverability::regenerates: return QStringLiteral("recoverability.regenerates");
    case KnowledgeRecoverability::redownloadable: return QStringLiteral("recoverability.redownloadable");
    case KnowledgeRecoverability::restorable: return QStringLiteral("recoverability.restorable");
    case KnowledgeRecoverability::userOwned: return QStringLiteral("recoverability.userOwned");
    case KnowledgeRecoverability::unknown: break;
    }
    return QStringLiteral("recoverability.unknown");
}

QString localizationKey(KnowledgeConfidence confidence)
{
    switch (confidence) {
    case KnowledgeConfidence::verified: return QStringLiteral("confidence.verified");
    case KnowledgeConfidence::strong: return QStringLiteral("confidence.strong");
    case KnowledgeConfidence::heuristic: return QStringLiteral("confidence.heuristic");
    case KnowledgeConfidence::unknown: break;
    }
    return QStringLiteral("confidence.unknown");
}

QString localizedLabel(RiskLevel level) { return UiText::t(localizationKey(level)); }
QString localizedLabel(KnowledgeRecoverability r) { return UiText::t(localizationKey(r)); }
QString localizedLabel(KnowledgeConfidence c) { return UiText::t(localizationKey(c)); }

} // namespace drovenkel
