/*
 * Tests the sheets that explain a knowledge object and the storage behind it. CauseDrillDownSheet
 * gets its observations and owners at once but the knowledge objects later, through
 * KnowledgeObjectsLoader; HeldObjects takes the loader's place as source and lets a test choose
 * the moment of the answer. The order is therefore to create HeldObjects, build and show the
 * sheet, call deliver(), and wait until loading ends.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/shared/CauseDrillDownSheet.h"
#include "ui/shared/ExplainViews.h"
#include "ui/shared/KnowledgeObjectSheet.h"
#include "ui/shared/KnowledgeObjectsLoader.h"

#include <QPromise>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Each observation gets a random id. A resolution refers to it by that id, so it has to be made
// from the same object.
ScanObservation observation(qint64 bytes, const QString& category)
{
    ScanObservation o;
    o.id = QUuid::createUuid();
    o.scannerID = QStringLiteral("sourceMapper");
    o.kind = ObservationKind::storageCategory;
    o.bytes = bytes;
    o.quality = ObservationQuality::measured;
    o.attributes[ObservationAttribute::categoryName] = category;
    return o;
}

// The id must equal the one a sheet is opened with; otherwise the sheet falls back to its general
// explanation.
KnowledgeObject npmCache()
{
    KnowledgeObject o;
    o.id = QStringLiteral("npm.cache");
    o.displayName = QStringLiteral("npm cache");
    o.whatIsIt = QStringLiteral("what");
    o.whyExists = QStringLiteral("why");
    o.riskLevel = RiskLevel::low;
    o.confidence = KnowledgeConfidence::heuristic;
    o.recoverability = KnowledgeRecoverability::userOwned;
    return o;
}

// The sheet's read of the knowledge objects, answered when the test says so.
struct HeldObjects {
    QPromise<std::vector<KnowledgeObject>> promise;
    HeldObjects()
    {
        // The source is set before any sheet exists. The promise starts when the loader asks for
        // the objects, so deliver() has to come after the sheet has asked.
        KnowledgeObjectsLoader::setSource([this] {
            promise.start();
            return promise.future();
        });
    }
    // The installed source captures this, so it must be removed before the object is gone, or a
    // later test's loader would call into it.
    ~HeldObjects() { KnowledgeObjectsLoader::setSource({}); }
    void deliver(std::vector<KnowledgeObject> objects)
    {
        // The result goes in before finish(), because a finished promise accepts no more results.
        promise.addResult(std::move(objects));
        promise.finish();
    }
};

} // namespace

TEST(KnowledgeObjectSheet, ShowsTheThreeGradesAndNoBannerForAKnownObject)
{
    LanguageScope de("de");
    KnowledgeObjectSheet known(npmCache());
    EXPECT_FALSE(known.presentation().isFallback);
    EXPECT_EQ(known.content()->banner(), nullptr);
    ASSERT_EQ(known.content()->header()->badges().size(), 3);
}

TEST(CauseDrillDownSheet, EvidenceLargestFirstWithTotalAndALateResultIsDropped)
{
    LanguageScope en("en");
    // Given out of size order, so the sorted lines B, C, A cannot come from the input order. 5 +
    // 12 + 7 makes the 24 expected as evidence.
    const auto a = observation(5, QStringLiteral("A")), b = observation(12, QStringLiteral("B")), c = observation(7, QStringLiteral("C"));
    const std::vector<KnowledgeResolution> owners{{a.id, QStringLiteral("npm.cache"), ResolutionRole::accountingOwner, 1.0, QStringLiteral("direct")},
                                                  {b.id, QStringLiteral("npm.cache"), ResolutionRole::accountingOwner, 1.0, QStringLiteral("direct")},
                                                  {c.id, QStringLiteral("npm.cache"), ResolutionRole::accountingOwner, 1.0, QStringLiteral("direct")}};
    {
        HeldObjects held;
        // Declared after held and so destroyed before it: the sheet never outlives the promise it
        // waits on.
        CauseDrillDownSheet sheet(QStringLiteral("npm.cache"), QStringLiteral("npm cache"), 24, {a, b, c}, owners);
        sheet.show();
        EXPECT_TRUE(sheet.isLoading());
        held.deliver({npmCache()});
        ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
        const auto lines = sheet.evidenceLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].name, QStringLiteral("B"));
        EXPECT_EQ(lines[1].name, QStringLiteral("C"));
        EXPECT_EQ(lines[2].name, QStringLiteral("A"));
        EXPECT_TRUE(lines[0].measured);
        EXPECT_EQ(sheet.drillDown()->evidenceBytes, 24);
    }
    {
        HeldObjects held;
        CauseDrillDownSheet sheet(QStringLiteral("npm.cache"), QStringLiteral("npm cache"), 24, {a}, owners);
        sheet.show();
        sheet.reject();
        held.deliver({npmCache()});
        // The expected outcome is that nothing changes, so there is no condition to wait for.
        // settle() gives the late answer its chance to arrive before the check.
        settle();
        EXPECT_TRUE(sheet.isLoading()); // closed before the objects came: nothing was built
    }
}

TEST(CauseDrillDownSheet, AnUnknownObjectStillOpensWithTheFallbackExplanation)
{
    LanguageScope de("de");
    HeldObjects held;
    // Only npm.cache will be delivered, so this id finds no match. Loading must end all the same,
    // with a fallback and no evidence lines.
    CauseDrillDownSheet sheet(QStringLiteral("org.example.gone"), QStringLiteral("Gone"), std::nullopt, {}, {});
    sheet.show();
    held.deliver({npmCache()});
    ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
    EXPECT_TRUE(sheet.drillDown()->presentation.isFallback);
    EXPECT_TRUE(sheet.evidenceLines().empty());
}
