/*
 * Checks that ResultLanguage::retell replaces the names in finished results when the language
 * changes. The state is filled with German names in every kind of result that carries one, then
 * told again through a lookup that knows a single object in English. The first telling must change
 * the known object everywhere and leave the unknown one alone. The second must report no change at
 * all, since each report makes the screens redraw.
 */
#include "state/AppStateTestSupport.h"
#include "state/ResultLanguage.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The description is built from the name, so the German and the English object share an id but
// differ in two fields, and comparing whole objects shows that both were replaced.
KnowledgeObject object(const QString& id, const QString& name)
{
    KnowledgeObject o;
    o.id = id;
    o.displayName = name;
    o.whatIsIt = name + QStringLiteral(": what it is");
    return o;
}

} // namespace

// Results made in German are told again in English: every name of an object the knowledge base
// knows follows, the rest keep what they had, and a second telling changes nothing.
TEST(ResultLanguage, KnownObjectsAreToldAgainAndTheRestKeepTheirNames)
{
    StateFixture f;
    AppState& s = f.make();
    const KnowledgeObject simulatorsDe = object(QStringLiteral("xcode.simulators"), QStringLiteral("Simulatoren"));
    const KnowledgeObject simulatorsEn = object(QStringLiteral("xcode.simulators"), QStringLiteral("Simulators"));
    const QString unknown = QStringLiteral("folder.unknown");
    // An empty answer means the object is not known, here for folder.unknown; retell then has to
    // keep the name it finds.
    const ResultLanguage::ObjectLookup english = [&](const QString& id) -> std::optional<KnowledgeObject> {
        if (id == simulatorsEn.id)
            return simulatorsEn;
        return std::nullopt;
    };

    SourceCategory category = SourceCategory::restored(simulatorsDe.id, QStringLiteral("Devices"), 4096, std::nullopt,
                                                       RiskLevel::low, TrustLevel::safe, BenefitLevel::high);
    const StorageSource source{QStringLiteral("xcode"), QStringLiteral("Xcode"), QStringLiteral("hammer"), {category}, QStringLiteral("xcode")};
    Recommendation r(QUuid::createUuid(), source, category, simulatorsDe);
    r.setPriority(RecommendationPriority::high);
    s.setRecommendations({r});
    s.setCurrentKnowledgeObjects({simulatorsDe, object(unknown, QStringLiteral("Ordner"))});
    Insight known;
    known.objectID = simulatorsDe.id;
    known.objectDisplayName = simulatorsDe.displayName;
    // Copied from the known insight, then given another id and name, so the two differ in nothing
    // else that retell could go by.
    Insight other = known;
    other.objectID = unknown;
    other.objectDisplayName = QStringLiteral("Ordner");
    s.setCurrentInsights({known, other});
    GrowthRecord grew;
    grew.objectID = simulatorsDe.id;
    grew.objectDisplayName = simulatorsDe.displayName;
    s.setCurrentGrowthRecords({grew});
    ScanChangeSummary summary;
    summary.records = {grew};
    s.setCurrentChangeSummary(summary);
    StorageHotspot hotspot;
    hotspot.objectID = simulatorsDe.id;
    hotspot.objectDisplayName = simulatorsDe.displayName;
    s.setCurrentHotspots({hotspot});
    PersonalInsight dominant;
    dominant.objectID = simulatorsDe.id;
    dominant.objectDisplayName = simulatorsDe.displayName;
    // This insight names no object: its id and name are empty, and the name must still be empty
    // after the telling.
    PersonalInsight trend;
    trend.kind = PersonalInsight::Kind::growthAccelerating;
    s.setPersonalInsights({dominant, trend});

    ResultLanguage::retell(s, english);
    ASSERT_EQ(s.recommendations().size(), 1u);
    const Recommendation& told = s.recommendations()[0];
    EXPECT_EQ(told.knowledgeObject(), simulatorsEn);
    // The recommendation keeps its identity; only the object inside it is exchanged.
    EXPECT_EQ(told.id(), r.id());
    EXPECT_EQ(told.priority(), RecommendationPriority::high) << "the grading stays as it was made";
    EXPECT_EQ(s.currentKnowledgeObjects()[0], simulatorsEn);
    EXPECT_EQ(s.currentKnowledgeObjects()[1].displayName, QStringLiteral("Ordner"));
    EXPECT_EQ(s.currentInsights()[0].objectDisplayName, QStringLiteral("Simulators"));
    EXPECT_EQ(s.currentInsights()[1].objectDisplayName, QStringLiteral("Ordner"));
    EXPECT_EQ(s.currentGrowthRecords()[0].objectDisplayName, QStringLiteral("Simulators"));
    EXPECT_EQ(s.currentChangeSummary()->records[0].objectDisplayName, QStringLiteral("Simulators"));
    EXPECT_EQ(s.currentHotspots()[0].objectDisplayName, QStringLiteral("Simulators"));
    EXPECT_EQ(s.personalInsights()[0].objectDisplayName, QStringLiteral("Simulators"));
    EXPECT_TRUE(s.personalInsights()[1].objectDisplayName.isEmpty());

    // The spy is attached after the first telling, so it counts only what the second one reports.
    QSignalSpy changes(&s, &AppState::changed);
    ResultLanguage::retell(s, english);
    EXPECT_EQ(changes.count(), 0) << "nothing to tell again, nothing redrawn";
}
