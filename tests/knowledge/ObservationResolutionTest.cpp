/*
 * Turns a small set of sample storage sources into observations with
 * ObservationNormalizer::normalize and passes these on to ObjectResolver::resolve, which credits
 * them to knowledge objects. The byte figures are small and distinct, so a total that comes out
 * wrong shows which category was lost or counted twice. The knowledge base built here holds a
 * single object, which lets one run cover both a known and an unknown id. The last test skips the
 * normalizer and hands the resolver observations at the top of the integer range.
 */
#include "knowledge/KnowledgeBase.h"
#include "knowledge/ObjectResolver.h"
#include "knowledge/ObservationNormalizer.h"

#include "core/StablePathFingerprint.h"
#include "knowledge/KnowledgeFixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace drovenkel;

namespace {

// The name is whatever follows the last slash, so "/h/s/a" becomes "a"; a path ending in a slash
// would give an empty name.
FSNodePtr node(const QString& path, qint64 size, bool directory = false)
{
    return FSNode::create(QUrl::fromLocalFile(path), path.section('/', -1), directory, size, std::nullopt, std::nullopt);
}

// Takes nodes instead of a byte figure, so the bytes expected later have to be added up from the
// files passed in here.
SourceCategory scanned(const QString& id, std::vector<FSNodePtr> nodes)
{
    return SourceCategory(id, id + " name", RiskLevel::low, TrustLevel::verified, BenefitLevel::high, std::move(nodes),
                          std::nullopt);
}

StorageSource source(const QString& id, std::vector<SourceCategory> categories)
{
    return {id, id, "folder", std::move(categories), id};
}

// Two sources that share the category "browser.cache", one empty category, one restored.
std::vector<StorageSource> sampleSources()
{
    // Four categories go in and three observations are expected: 100 + 50 = 150 for safari's
    // cache, 1000 for chrome's, and 7 for the restored one, which carries its size without nodes.
    // The directories have size 0 and don't disturb these sums.
    return {
        source("safari", {scanned("browser.cache", {node("/h/s", 0, true), node("/h/s/a", 100), node("/h/s/b", 50)}),
                          scanned("safari.empty", {node("/h/e", 0, true)})}),
        source("chrome", {scanned("browser.cache", {node("/h/c/a", 1000)}),
                          SourceCategory::restored("chrome.restored", "Restored", 7, std::nullopt, RiskLevel::low,
                                                   TrustLevel::safe, BenefitLevel::low)}),
    };
}

KnowledgeBase knowledgeBase()
{
    // "chrome.restored" is deliberately absent from this pack, since the resolver test needs an id
    // that the knowledge base can't find.
    auto cache = fixtures::object("browser.cache");
    cache.assessment.recoverability = KnowledgeRecoverability::regenerates;
    LoadedKnowledgePack p;
    p.document = fixtures::pack("core", {cache});
    p.localizations["de"] = fixtures::locale("core", "de", p.document.objects);
    p.localizations["en"] = fixtures::locale("core", "en", p.document.objects);
    return KnowledgeBase({p}, QLocale("de"));
}

// Passing nullopt leaves the attribute out, while an empty string stores it with an empty value.
// The resolver has to cope with both, so they stay separate cases.
ScanObservation withObjectID(const std::optional<QString>& objectID, qint64 bytes)
{
    ScanObservation o;
    o.id = QUuid::createUuid();
    o.scannerID = "otherScanner";
    o.bytes = bytes;
    if (objectID)
        o.attributes[ObservationAttribute::objectID] = *objectID;
    return o;
}

} // namespace

TEST(ObservationNormalizer, OneObservationPerCategoryWithBytes)
{
    const Date when = Date::fromSecondsSince1970(1700000000);
    const QUrl root = QUrl::fromLocalFile("/home/user");
    const auto obs = ObservationNormalizer::normalize(sampleSources(), root, when);

    ASSERT_EQ(obs.size(), 3u); // the empty folder yields nothing
    EXPECT_EQ(obs[0].bytes, 150);
    EXPECT_EQ(obs[1].bytes, 1000);
    EXPECT_EQ(obs[2].bytes, 7);
    // Comparing the whole map also catches an extra attribute, not just a missing or wrong one.
    EXPECT_EQ(obs[0].attributes,
              (QMap<QString, QString>{{"sourceID", "safari"}, {"objectID", "browser.cache"}, {"categoryName", "browser.cache name"}}));
    EXPECT_EQ(obs[2].attributes.value("objectID"), "chrome.restored");
    for (const auto& o : obs) {
        EXPECT_EQ(o.scannerID, "sourceMapper");
        EXPECT_EQ(o.kind, ObservationKind::storageCategory);
        EXPECT_EQ(o.quality, ObservationQuality::measured);
        EXPECT_EQ(o.measuredAt, when);
        EXPECT_EQ(o.scopeID, stablePathFingerprint(root));
        EXPECT_EQ(o.scopeID.size(), 8);
    }

    // The same input normalized again gets fresh ids, so an id can't be used to match observations
    // across runs. Without a root there is nothing to fingerprint, and the scope becomes
    // "unknown".
    const auto again = ObservationNormalizer::normalize(sampleSources(), std::nullopt, when);
    ASSERT_EQ(again.size(), obs.size());
    EXPECT_NE(again[0].id, obs[0].id);
    EXPECT_EQ(again[0].scopeID, "unknown");
    EXPECT_TRUE(ObservationNormalizer::normalize({}, root, when).empty());
}

TEST(ObjectResolver, ResolvesDirectlyAndTotalsPerObject)
{
    const KnowledgeBase kb = knowledgeBase();
    auto obs = ObservationNormalizer::normalize(sampleSources(), std::nullopt, Date::fromSecondsSince1970(0));
    obs.push_back(withObjectID(std::nullopt, 999)); // another scanner without an object
    obs.push_back(withObjectID(QString(), 999));    // an empty object id

    // Five observations go in and three resolutions come out; the two 999-byte ones have no usable
    // object id and are dropped without an error.
    const auto result = ObjectResolver::resolve(obs, kb);
    ASSERT_EQ(result.resolutions.size(), 3u);
    // The lookup by index relies on resolutions keeping the order of their observations, with the
    // two dropped ones at the end.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(result.resolutions[i].observationID, obs[i].id);
        EXPECT_EQ(result.resolutions[i].role, ResolutionRole::accountingOwner);
        EXPECT_EQ(result.resolutions[i].confidence, 1.0);
        EXPECT_EQ(result.resolutions[i].matcherID, "direct");
    }
    EXPECT_EQ(result.resolutions[1].objectID, "browser.cache");
    // The shared category sums over both sources; the unknown object still resolves.
    EXPECT_EQ(result.aggregates,
              (std::vector<ObjectAggregate>{{"browser.cache", 1150, KnowledgeRecoverability::regenerates},
                                            {"chrome.restored", 7, KnowledgeRecoverability::unknown}}));

    const auto none = ObjectResolver::resolve({}, kb);
    EXPECT_TRUE(none.resolutions.empty());
    EXPECT_TRUE(none.aggregates.empty());
}

TEST(ObjectResolver, TotalsSaturate)
{
    // Adding the maximum to itself would overflow a signed 64-bit integer, which is undefined in
    // C++. The sum has to stop at the maximum instead.
    const auto max = std::numeric_limits<qint64>::max();
    const auto result = ObjectResolver::resolve({withObjectID("x", max), withObjectID("x", max)}, knowledgeBase());
    ASSERT_EQ(result.aggregates.size(), 1u);
    EXPECT_EQ(result.aggregates[0].bytes, max);
}
