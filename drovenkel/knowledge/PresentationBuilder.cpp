/*
 * Turns a knowledge object, or a bare id that has none, into the ExplainPresentation that answers
 * the explain questions. The overloads taking a locale only resolve it to a text table and
 * forward, so every text looked up for one presentation comes from the same table. With an object,
 * its own texts become the answers and its grades are copied beside them; without one, a generic
 * answer is repeated and the grades are fixed values.
 */
#include "knowledge/PresentationBuilder.h"

#include "knowledge/ExplainQuestionKeys.h"
#include "l10n/L10n.h"

namespace drovenkel::PresentationBuilder {

namespace {

// The question keys are plain C strings; fromLatin1 maps each byte to one character, so the keys
// have to stay within Latin-1.
QString key(const char* k)
{
    return QString::fromLatin1(k);
}

} // namespace

QString confidenceAndRecoverabilityText(KnowledgeConfidence confidence, KnowledgeRecoverability recoverability,
                                        const QLocale& locale)
{
    return confidenceAndRecoverabilityText(confidence, recoverability, L10n::bundle(locale));
}

QString confidenceAndRecoverabilityText(KnowledgeConfidence confidence, KnowledgeRecoverability recoverability,
                                        const L10nBundle& bundle)
{
    // Each key is a prefix plus the grade's raw value, so a changed raw value needs a matching
    // entry in the language tables, or the key itself is shown.
    return L10n::string(QStringLiteral("confidence.") + rawValue(confidence), bundle) + QStringLiteral(" \u00B7 ")
        + L10n::string(QStringLiteral("recoverability.") + rawValue(recoverability), bundle);
}

ExplainPresentation presentation(const KnowledgeObject& object, std::optional<qint64> bytes,
                                 std::optional<Insight> insight, const QLocale& locale)
{
    return presentation(object, bytes, std::move(insight), L10n::bundle(locale));
}

ExplainPresentation presentation(const KnowledgeObject& object, std::optional<qint64> bytes,
                                 std::optional<Insight> insight, const L10nBundle& bundle)
{
    using K = ExplainQuestionKeys;
    ExplainPresentation p;
    p.objectID = object.id;
    p.displayName = object.displayName;
    p.icon = object.icon;
    // The growth question answers with the recommendation text; removal impact with howReturns.
    p.pairs = {
        {key(K::what), object.whatIsIt},
        {key(K::why), object.whyExists},
        {key(K::growth), object.recommendationText},
        {key(K::normal), object.stillNeeded},
        {key(K::action), object.canRemove},
        {key(K::impact), object.howReturns},
        {key(K::confidence), confidenceAndRecoverabilityText(object.confidence, object.recoverability, bundle)},
    };
    // The grades are kept as values too, because the pairs carry confidence and recoverability
    // only as one joined, translated text.
    p.confidence = object.confidence;
    p.recoverability = object.recoverability;
    p.riskLevel = object.riskLevel;
    p.bytes = bytes;
    p.insight = std::move(insight);
    p.isFallback = false;
    return p;
}

ExplainPresentation fallbackPresentation(const QString& objectID, const std::optional<QString>& displayName,
                                         std::optional<qint64> bytes, const QLocale& locale)
{
    return fallbackPresentation(objectID, displayName, bytes, L10n::bundle(locale));
}

ExplainPresentation fallbackPresentation(const QString& objectID, const std::optional<QString>& displayName,
                                         std::optional<qint64> bytes, const L10nBundle& bundle)
{
    const QString answer = L10n::string(QStringLiteral("explain.fallback.answer"), bundle);
    ExplainPresentation p;
    p.objectID = objectID;
    // The id steps in only when no name was passed at all; a name that is present but empty stays
    // empty.
    p.displayName = displayName.value_or(objectID);
    p.icon = QStringLiteral("questionmark.circle");
    for (const char* question : ExplainQuestionKeys::all)
        p.pairs.push_back({key(question), answer});
    // Overwrites the answer of whichever question stands last in ExplainQuestionKeys::all, so
    // reordering that list moves this text to another question. back() also needs the list to hold
    // at least one entry.
    p.pairs.back().answer = L10n::string(QStringLiteral("explain.fallback.confidence"), bundle);
    p.confidence = KnowledgeConfidence::unknown;
    p.recoverability = KnowledgeRecoverability::unknown;
    p.riskLevel = RiskLevel::medium;
    p.bytes = bytes;
    p.isFallback = true;
    return p;
}

} // namespace drovenkel::PresentationBuilder
