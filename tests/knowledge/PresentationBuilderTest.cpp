/*
 * Builds explain presentations with PresentationBuilder and compares them with the localized
 * string tables. A known object supplies six answers from its own text fields and a seventh from
 * its confidence and recoverability, while the fallback fills the same seven questions with
 * generic strings. The bundle passed in decides the language of the generated labels, so the tests
 * run against the German and English tables and against a nearly empty one. Both kinds of
 * presentation are held to one shared list of question keys, which fixes the order as well as the
 * content.
 */
#include "knowledge/PresentationBuilder.h"

#include "knowledge/ExplainQuestionKeys.h"
#include "l10n/L10n.h"
#include "platform/UuidText.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Each text is a short, distinct word, so an answer that lands under the wrong question is visible
// at once. Where field and question differ in name, the word follows the question: stillNeeded
// holds "normal" and howReturns holds "impact".
KnowledgeObject sampleObject()
{
    KnowledgeObject o;
    o.id = "npm.cache";
    o.displayName = "npm-Cache";
    o.icon = "shippingbox";
    o.whatIsIt = "what";
    o.whyExists = "why";
    o.stillNeeded = "normal";
    o.canRemove = "action";
    o.howReturns = "impact";
    o.recommendationText = "growth";
    o.riskLevel = RiskLevel::low;
    o.confidence = KnowledgeConfidence::verified;
    o.recoverability = KnowledgeRecoverability::redownloadable;
    return o;
}

std::vector<QString> questionKeys(const ExplainPresentation& p)
{
    std::vector<QString> keys;
    for (const auto& qa : p.pairs)
        keys.push_back(qa.questionKey);
    return keys;
}

// The order matters: the tests compare the full list and also address answers by position, with
// confidence at index 6.
const std::vector<QString> kQuestions = {"explain.question.what",   "explain.question.why",
                                         "explain.question.growth", "explain.question.normal",
                                         "explain.question.action", "explain.question.impact",
                                         "explain.question.confidence"};

} // namespace

// Every label the line can need exists in both tables, so no key ever shows as text.
TEST(PresentationBuilder, ConfidenceLineIsTranslatedInBothLanguages)
{
    for (const char* language : {"de", "en"}) {
        const L10nBundle bundle = L10n::bundle(QLocale(QString::fromLatin1(language)));
        // Walks each pairing of the two enums, so a newly added value without a label fails here
        // as long as allCases lists it.
        for (const auto c : allCases<KnowledgeConfidence>())
            for (const auto r : allCases<KnowledgeRecoverability>()) {
                const QString line = PresentationBuilder::confidenceAndRecoverabilityText(c, r, bundle);
                const QString confidenceKey = "confidence." + rawValue(c);
                const QString recoverabilityKey = "recoverability." + rawValue(r);
                // This comparison alone would also pass if a label were missing, because both
                // sides would then contain the bare key. The two checks below rule that out.
                EXPECT_EQ(line, L10n::string(confidenceKey, bundle) + " · " + L10n::string(recoverabilityKey, bundle));
                EXPECT_FALSE(line.contains(confidenceKey)) << language << " " << line.toStdString();
                EXPECT_FALSE(line.contains(recoverabilityKey)) << language << " " << line.toStdString();
            }
        for (const char* key : {"explain.fallback.answer", "explain.fallback.confidence"})
            EXPECT_NE(L10n::string(QString::fromLatin1(key), bundle), QString::fromLatin1(key)) << language;
    }
    // Uses the overload that takes a locale instead of a bundle. If it ignored the locale, both
    // calls would return the same line and the check would fail.
    EXPECT_NE(PresentationBuilder::confidenceAndRecoverabilityText(KnowledgeConfidence::heuristic,
                                                                   KnowledgeRecoverability::userOwned, QLocale("de")),
              PresentationBuilder::confidenceAndRecoverabilityText(KnowledgeConfidence::heuristic,
                                                                   KnowledgeRecoverability::userOwned, QLocale("en")));
}

TEST(PresentationBuilder, MissingLabelShowsItsKey)
{
    // The table holds one recoverability label and no confidence label, so a single line shows a
    // found and a missing key side by side.
    const auto table = std::make_shared<const StringsTable>(
        StringsTable::parse(R"("recoverability.regenerates" = "kommt wieder";)"));
    const L10nBundle sparse("xx", table);
    EXPECT_EQ(PresentationBuilder::confidenceAndRecoverabilityText(KnowledgeConfidence::strong,
                                                                   KnowledgeRecoverability::regenerates, sparse),
              "confidence.strong · kommt wieder");
}

TEST(PresentationBuilder, KnownObjectAnswersEachQuestionFromItsOwnText)
{
    const L10nBundle bundle = L10n::bundle(QLocale("en"));
    Insight insight;
    insight.id = newUuid();
    insight.ruleID = QStringLiteral("grew");
    insight.objectID = QStringLiteral("npm.cache");
    // The insight is expected back unchanged in the presentation; none of the seven answers is
    // derived from it.
    insight.deltaBytes = 600'000'000;
    const auto p = PresentationBuilder::presentation(sampleObject(), 4096, insight, bundle);
    EXPECT_EQ(questionKeys(p), kQuestions);
    std::vector<QString> answers;
    for (const auto& qa : p.pairs)
        answers.push_back(qa.answer);
    // This pins which field answers which question: recommendationText comes third under growth,
    // followed by stillNeeded, canRemove and howReturns. The last answer is computed from the two
    // enum values, not read from a text field.
    EXPECT_EQ(answers, (std::vector<QString>{"what", "why", "growth", "normal", "action", "impact",
                                             PresentationBuilder::confidenceAndRecoverabilityText(
                                                 KnowledgeConfidence::verified, KnowledgeRecoverability::redownloadable,
                                                 bundle)}));
    EXPECT_EQ(p.objectID, "npm.cache");
    EXPECT_EQ(p.displayName, "npm-Cache");
    EXPECT_EQ(p.icon, "shippingbox");
    EXPECT_EQ(p.riskLevel, RiskLevel::low);
    EXPECT_EQ(p.confidence, KnowledgeConfidence::verified);
    EXPECT_EQ(p.recoverability, KnowledgeRecoverability::redownloadable);
    EXPECT_EQ(p.bytes, 4096);
    EXPECT_EQ(p.insight, insight);
    EXPECT_FALSE(p.isFallback);
}

TEST(PresentationBuilder, FallbackIsGenericAndSaysSo)
{
    const L10nBundle bundle = L10n::bundle(QLocale("de"));
    // With no display name given, the object id stands in for it, and with no size given, bytes
    // stays unset instead of becoming 0.
    const auto p = PresentationBuilder::fallbackPresentation("mystery.folder", std::nullopt, std::nullopt, bundle);
    EXPECT_TRUE(p.isFallback);
    EXPECT_EQ(p.objectID, "mystery.folder");
    EXPECT_EQ(p.displayName, "mystery.folder");
    EXPECT_EQ(p.icon, "questionmark.circle");
    // An unexplained object is graded medium, not low, so lacking knowledge doesn't present it as
    // harmless.
    EXPECT_EQ(p.riskLevel, RiskLevel::medium);
    EXPECT_EQ(p.confidence, KnowledgeConfidence::unknown);
    EXPECT_EQ(p.recoverability, KnowledgeRecoverability::unknown);
    EXPECT_FALSE(p.bytes);
    EXPECT_EQ(questionKeys(p), kQuestions);
    // The first six questions share one generic answer; the seventh, about confidence, has a
    // string of its own and is checked separately.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(p.pairs[i].answer, L10n::string("explain.fallback.answer", bundle)) << i;
    EXPECT_EQ(p.pairs[6].answer, L10n::string("explain.fallback.confidence", bundle));

    // A display name that is passed in wins over the id.
    EXPECT_EQ(PresentationBuilder::fallbackPresentation("x", QString("Shown"), 7, bundle).displayName, "Shown");
}
