#pragma once

#include "knowledge/ExplainPresentation.h"
#include "knowledge/KnowledgeObject.h"
#include "l10n/L10nBundle.h"

#include <QLocale>
#include <QString>
#include <optional>

namespace drovenkel {

// Builds the explanations of knowledge objects: seven fixed questions (ExplainQuestionKeys)
// answered from the object's texts, and a generic placeholder for unknown objects. Texts
// come from the table of the given locale; a key missing there shows as itself.
namespace PresentationBuilder {

// "<confidence label> · <recoverability label>", e.g. "Gut belegt · Wird automatisch neu erzeugt".
QString confidenceAndRecoverabilityText(KnowledgeConfidence confidence, KnowledgeRecoverability recoverability,
                                        const QLocale& locale);
QString confidenceAndRecoverabilityText(KnowledgeConfidence confidence, KnowledgeRecoverability recoverability,
                                        const L10nBundle& bundle);

ExplainPresentation presentation(const KnowledgeObject& object, std::optional<qint64> bytes,
                                 std::optional<Insight> insight, const QLocale& locale);
ExplainPresentation presentation(const KnowledgeObject& object, std::optional<qint64> bytes,
                                 std::optional<Insight> insight, const L10nBundle& bundle);

// Without a display name the id is shown as the name.
ExplainPresentation fallbackPresentation(const QString& objectID, const std::optional<QString>& displayName,
                                         std::optional<qint64> bytes, const QLocale& locale);
ExplainPresentation fallbackPresentation(const QString& objectID, const std::optional<QString>& displayName,
                                         std::optional<qint64> bytes, const L10nBundle& bundle);

} // namespace PresentationBuilder
} // namespace drovenkel
