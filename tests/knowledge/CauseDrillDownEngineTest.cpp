/*
 * Checks how the size claimed for an object is explained by the observations that belong to it.
 * Resolutions link observation ids to object ids, and the engine follows them to collect, sort and
 * add up the evidence. The result also carries a presentation, built from the known object or from
 * a fallback if the id is unknown. The helpers supply fixed names and texts, so a test can tell
 * which input reached which output.
 */
#include "knowledge/CauseDrillDownEngine.h"

#include "knowledge/PresentationBuilder.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

#include <limits>

using namespace drovenkel;

namespace {

// Each call makes a new id, which is what resolutions refer to, so observations of equal size stay
// distinct. An empty category name leaves the attribute out instead of storing an empty string.
ScanObservation observation(qint64 bytes, const QString& categoryName = "Cache")
{
    ScanObservation o;
    o.id = QUuid::createUuid();
    o.scannerID = "sourceMapper";
    o.kind = ObservationKind::storageCategory;
    o.bytes = bytes;
    o.quality = ObservationQuality::measured;
    if (!categoryName.isEmpty())
        o.attributes[ObservationAttribute::categoryName] = categoryName;
    return o;
}

// Links by the id of the observation, so the same object must also be in the list given to the
// engine. Only the default role makes the bytes count as evidence in these tests.
KnowledgeResolution owner(const ScanObservation& o, const QString& objectID,
                          ResolutionRole role = ResolutionRole::accountingOwner)
{
    return {o.id, objectID, role, 1.0, "direct"};
}

// Each text is different, so an answer taken from the wrong field fails the comparison.
std::map<QString, KnowledgeObject> knownObjects()
{
    KnowledgeObject o;
    o.id = "npm.cache";
    o.displayName = "npm cache";
    o.icon = "shippingbox";
    o.whatIsIt = "what";
    o.whyExists = "why";
    o.stillNeeded = "still needed";
    o.canRemove = "can remove";
    o.howReturns = "returns";
    o.recommendationText = "recommendation";
    o.riskLevel = RiskLevel::low;
    o.confidence = KnowledgeConfidence::heuristic;
    o.recoverability = KnowledgeRecoverability::regenerates;
    return {{o.id, o}};
}

// "Caller name" differs from the known object's "npm cache", which shows whose name was used. The
// English locale is fixed so that texts do not depend on the system.
CauseDrillDown run(const QString& id, std::optional<qint64> claimed, const std::vector<ScanObservation>& obs,
                   const std::vector<KnowledgeResolution>& res)
{
    return CauseDrillDownEngine::drillDown(id, "Caller name", claimed, obs, res, knownObjects(), QLocale("en"));
}

std::vector<qint64> bytesOf(const CauseDrillDown& d)
{
    std::vector<qint64> out;
    for (const auto& s : d.evidenceSources)
        out.push_back(s.bytes);
    return out;
}

} // namespace

TEST(CauseDrillDownEngine, EvidenceIsTheOwnersObservationsLargestFirst)
{
    const auto small = observation(300);
    const auto large = observation(1000, "");
    const auto middle = observation(700);
    const auto other = observation(5000);
    const auto produced = observation(9000);
    const std::vector<ScanObservation> obs = {small, large, middle, other, produced};
    // Three observations remain after filtering: 1000 + 700 + 300 = 2000. Counting the repeated
    // pair would give 2700, and letting the producer role in would add 9000.
    const std::vector<KnowledgeResolution> res = {
        owner(small, "npm.cache"), owner(large, "npm.cache"), owner(middle, "npm.cache"),
        owner(middle, "npm.cache"),                                  // the same pair twice counts once
        owner(other, "yarn.cache"),                                  // another object
        owner(produced, "npm.cache", ResolutionRole::producedBy),    // not an owner
        {QUuid::createUuid(), "npm.cache", ResolutionRole::accountingOwner, 1.0, "direct"}, // no observation
    };
    const auto d = run("npm.cache", std::nullopt, obs, res);

    EXPECT_EQ(bytesOf(d), (std::vector<qint64>{1000, 700, 300}));
    EXPECT_EQ(d.evidenceBytes, 2000);
    EXPECT_TRUE(d.hasEvidence());
    // Without a claimed size the presentation shows the evidence sum.
    EXPECT_EQ(d.presentation.bytes, 2000);
    EXPECT_EQ(d.evidenceSources[0].id, large.id);
    // The largest observation was made without a category name, which must come out as absent, not
    // as an empty text.
    EXPECT_FALSE(d.evidenceSources[0].categoryDisplayName);
    EXPECT_EQ(d.evidenceSources[1].categoryDisplayName, "Cache");
    EXPECT_EQ(d.evidenceSources[1].scannerID, "sourceMapper");
    EXPECT_EQ(d.evidenceSources[1].quality, ObservationQuality::measured);
    EXPECT_EQ(d.evidenceSources[1].kind, ObservationKind::storageCategory);
}

TEST(CauseDrillDownEngine, ClaimedSizeAlwaysWins)
{
    const auto o = observation(500);
    struct Case {
        std::optional<qint64> claimed;
        bool withEvidence;
        std::optional<qint64> shown;
    };
    // A claimed 0 is a real value and beats 500 bytes of evidence, so the code has to ask whether
    // a claim is present, not whether it is nonzero. With neither claim nor evidence the shown
    // size stays absent, although evidenceBytes is 0.
    const std::vector<Case> cases = {
        {std::nullopt, false, std::nullopt},
        {0, true, 0},
        {42, true, 42},
        {std::nullopt, true, 500},
    };
    for (const auto& c : cases) {
        const auto d = run("npm.cache", c.claimed, {o}, c.withEvidence ? std::vector{owner(o, "npm.cache")}
                                                                          : std::vector<KnowledgeResolution>{});
        EXPECT_EQ(d.presentation.bytes, c.shown);
        EXPECT_EQ(d.claimedBytes, c.claimed);
        EXPECT_EQ(d.evidenceBytes, c.withEvidence ? 500 : 0);
    }
}

TEST(CauseDrillDownEngine, HugeEvidenceSaturates)
{
    // Adding these two would overflow a signed 64-bit integer, so the sum has to stop at the
    // maximum.
    const auto a = observation(std::numeric_limits<qint64>::max());
    const auto b = observation(std::numeric_limits<qint64>::max());
    const auto d = run("npm.cache", std::nullopt, {a, b}, {owner(a, "npm.cache"), owner(b, "npm.cache")});
    EXPECT_EQ(d.evidenceBytes, std::numeric_limits<qint64>::max());
}

TEST(CauseDrillDownEngine, KnownObjectIsExplainedUnderItsOwnName)
{
    const auto d = run("npm.cache", 10, {}, {});
    // The caller's name is kept on the result, while the presentation uses the name of the known
    // object.
    EXPECT_EQ(d.objectDisplayName, "Caller name");
    EXPECT_EQ(d.presentation.displayName, "npm cache");
    EXPECT_FALSE(d.presentation.isFallback);
    // ASSERT ends the test here if the count is wrong, before the indexing below can run past the
    // end.
    ASSERT_EQ(d.presentation.pairs.size(), 7u);
    EXPECT_EQ(d.presentation.pairs[2].questionKey, "explain.question.growth");
    // The growth question is answered by recommendationText and the normal question by
    // stillNeeded; the field names do not show this pairing.
    EXPECT_EQ(d.presentation.pairs[2].answer, "recommendation");
    EXPECT_EQ(d.presentation.pairs[3].questionKey, "explain.question.normal");
    EXPECT_EQ(d.presentation.pairs[3].answer, "still needed");
    // The last answer is composed from two enum values and not taken from a text of the object.
    EXPECT_EQ(d.presentation.pairs[6].answer,
              PresentationBuilder::confidenceAndRecoverabilityText(KnowledgeConfidence::heuristic,
                                                                   KnowledgeRecoverability::regenerates, QLocale("en")));
}

TEST(CauseDrillDownEngine, UnknownObjectGetsTheFallback)
{
    const auto d = run("unknown.thing", std::nullopt, {}, {});
    EXPECT_EQ(d.evidenceBytes, 0);
    EXPECT_FALSE(d.hasEvidence());
    const auto& p = d.presentation;
    EXPECT_TRUE(p.isFallback);
    EXPECT_EQ(p.objectID, "unknown.thing");
    EXPECT_EQ(p.displayName, "Caller name");
    EXPECT_EQ(p.icon, "questionmark.circle");
    EXPECT_EQ(p.riskLevel, RiskLevel::medium);
    EXPECT_EQ(p.confidence, KnowledgeConfidence::unknown);
    EXPECT_EQ(p.recoverability, KnowledgeRecoverability::unknown);
    ASSERT_EQ(p.pairs.size(), 7u);
    // The first six answers share one fallback text. The loop stops before index 6, so the last
    // pair is left out of this comparison.
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(p.pairs[i].answer, p.pairs[0].answer);
    EXPECT_EQ(p.pairs[0].answer, L10n::string("explain.fallback.answer", L10n::bundle(QLocale("en"))));
}
